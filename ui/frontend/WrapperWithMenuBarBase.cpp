/*
 * Lays out a row of owned components above a zoomable viewport and keeps a bookmark selector in
 * step with a value tree. rebuildMenuBar() empties the row and lets the subclass refill it through
 * fillMenuBar(), which uses the append functions; resized() then places the items from left to
 * right. A timer polls the buttons that mirror outside state and repaints those that changed.
 */
#include "ui/frontend/WrapperWithMenuBarBase.h"

namespace runa
{

WrapperWithMenuBarBase::ButtonWithStateFunction::~ButtonWithStateFunction() = default;

WrapperWithMenuBarBase::WrapperWithMenuBarBase(juce::Component* content)
{
    viewport.setNewContent(content, nullptr);
    addAndMakeVisible(viewport);
    viewport.addZoomListener(this);
    viewport.setMaxZoomFactor(1.5f);
    // Set only after the first content is in place, because fillMenuBar() is still pure virtual
    // during this constructor. The bar stays empty until rebuildMenuBar() is called.
    viewport.contentFunction = [this](juce::Component*) { rebuildMenuBar(); };
    startTimer(100);
}

WrapperWithMenuBarBase::~WrapperWithMenuBarBase()
{
    // Cleared first, so that a content change during teardown can't reach fillMenuBar() once the
    // subclass is gone.
    viewport.contentFunction = {};
    viewport.removeZoomListener(this);

    if (bookmarkBox != nullptr)
        bookmarkBox->setLookAndFeel(nullptr);

    // laf is declared after menuItems and so is destroyed before it. The box has to let go of laf
    // and be deleted while laf still exists.
    menuItems.clear();
}

void WrapperWithMenuBarBase::rebuildMenuBar()
{
    if (bookmarkBox != nullptr)
        bookmarkBox->setLookAndFeel(nullptr);

    menuItems.clear();
    // The box was owned by menuItems and is now deleted. The null pointer makes a late watcher
    // callback return early in refreshBookmarkList().
    bookmarkBox = nullptr;
    fillMenuBar();
    resized();
}

void WrapperWithMenuBarBase::appendSpacer(int width)
{
    appendComponent(new Spacer(width));
}

void WrapperWithMenuBarBase::appendComponent(juce::Component* c)
{
    addAndMakeVisible(c);
    menuItems.add(c);
}

void WrapperWithMenuBarBase::appendBookmarkBox()
{
    auto* box = new juce::ComboBox();
    box->setLookAndFeel(&laf);
    box->addListener(this);
    GlobalRunaLookAndFeel::setDefaultColoursForTextEditorPopup(*box);
    bookmarkBox = box;

    bookmarkWatcher.setCallback(getBookmarksRoot(), valuetree::AsyncMode::Coalesced,
                                [this](juce::ValueTree&, bool) { refreshBookmarkList(getBookmarksRoot(), true); });

    refreshBookmarkList(getBookmarksRoot(), true);
    box->setSize(100, barHeight);
    appendComponent(box);
}

void WrapperWithMenuBarBase::refreshBookmarkList(juce::ValueTree bookmarksRoot, bool)
{
    if (bookmarkBox == nullptr)
        return;

    juce::StringArray entries;

    for (auto c : bookmarksRoot)
        entries.add(c["ID"].toString());

    entries.add("Add new bookmark");

    const auto selected = bookmarkBox->getSelectedId();
    bookmarkBox->clear(juce::dontSendNotification);
    bookmarkBox->addItemList(entries, 1);
    // Clearing and restoring without notification keeps comboBoxChanged() from applying a bookmark
    // on each refresh. Ids start at 1 because 0 means no selection.
    bookmarkBox->setSelectedId(selected, juce::dontSendNotification);
}

void WrapperWithMenuBarBase::comboBoxChanged(juce::ComboBox* c)
{
    if (c != bookmarkBox || c->getSelectedItemIndex() < 0)
        return;

    // The last entry is the "Add new bookmark" command: with two bookmarks it has index 2 of three
    // items. createBookmark() answers with the index to select, or -1 to leave the box without a
    // selection.
    if (c->getSelectedItemIndex() == c->getNumItems() - 1)
    {
        const auto i = createBookmark();

        if (i == -1)
            c->setSelectedId(0, juce::dontSendNotification);
        else
            c->setSelectedItemIndex(i, juce::dontSendNotification);

        return;
    }

    const auto child = getBookmarksRoot().getChildWithProperty("ID", c->getText());

    if (child.isValid())
    {
        juce::StringArray ids;
        // The bookmark's "Value" is a list separated by semicolons, so "a;b" is applied as the two
        // ids a and b.
        ids.addTokens(child["Value"].toString(), ";", "");
        applyBookmark(ids);
    }
}

void WrapperWithMenuBarBase::timerCallback()
{
    for (auto* item : menuItems)
    {
        if (!hasValidContent())
            return;

        if (auto* b = dynamic_cast<ButtonWithStateFunction*>(item))
            if (b->hasStateChanged())
                item->repaint();
    }
}

void WrapperWithMenuBarBase::resized()
{
    auto area = getLocalBounds();
    const auto bar = area.removeFromTop(juce::jmin(barHeight, getHeight()));
    auto x = bar.getX();
    auto free = getWidth();

    for (auto* item : menuItems)
    {
        item->setTopLeftPosition(x, bar.getY());
        // Each item takes its width plus a 3 px gap, but never more than what is left. In a bar
        // 100 px wide, items of 60 and 50 px start at 0 and 63, and later ones all start at 100,
        // beyond the visible area.
        const auto step = juce::jmin(item->getWidth() + 3, free);
        x += step;
        free -= step;
    }

    viewport.setBounds(area);

    if (afterLayoutFunction)
        afterLayoutFunction(viewport.getContentComponent());
}

void WrapperWithMenuBarBase::paint(juce::Graphics& g)
{
    const auto bar = getLocalBounds().removeFromTop(juce::jmin(barHeight, getHeight()));
    g.setColour(juce::Colour(0xff333333));
    g.fillRect(bar);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0x06ffffff), 0.0f, float(bar.getY()), juce::Colour(0x10000000),
                                           0.0f, float(bar.getBottom()), false));
    g.fillRect(bar);
    g.setColour(juce::Colour(0x10ffffff));
    g.drawHorizontalLine(bar.getY(), 0.0f, float(getWidth()));
    g.setColour(juce::Colour(0x58000000));
    g.drawHorizontalLine(bar.getBottom() - 1, 0.0f, float(getWidth()));
}

} // namespace runa
