#include "markdown/MarkdownPreview.h"

#include "markdown/MarkdownDatabaseHolder.h"
#include "resources/dialogs/DialogUtilities.h"
#include "ui/laf/PopupLookAndFeel.h"

namespace runa
{

namespace
{

juce::Path arrow(bool left)
{
    juce::Path p;
    p.startNewSubPath(left ? 60.0f : 40.0f, 20.0f);
    p.lineTo(left ? 30.0f : 70.0f, 50.0f);
    p.lineTo(left ? 60.0f : 40.0f, 80.0f);
    return p;
}

/** Icons are lines stroked 10 wide unless said otherwise. */
juce::Path stroked(const juce::Path& p, float thickness = 10.0f)
{
    return PathFactory::createOutline(p, thickness);
}

} // namespace

juce::Path MarkdownPreview::TopbarPaths::createPath(const juce::String& name)
{
    const auto id = name.startsWith("http") ? name : MarkdownLink::makeUrlId(MarkdownLink::cleanPath(name));
    juce::Path p;

    for (auto* known :
         {"back", "forward", "search", "home", "drag", "select", "sun", "night", "book", "rebuild", "edit", "lock"})
        addId(known);

    if (id == "back" || id == "forward")
        return stroked(arrow(id == "back"));

    if (id == "search")
    {
        p.addEllipse(10.0f, 10.0f, 56.0f, 56.0f);
        p.startNewSubPath(60.0f, 60.0f);
        p.lineTo(90.0f, 90.0f);
        return stroked(p);
    }

    if (id == "home")
    {
        p.startNewSubPath(15.0f, 50.0f);
        p.lineTo(50.0f, 15.0f);
        p.lineTo(85.0f, 50.0f);
        p.startNewSubPath(25.0f, 45.0f);
        p.lineTo(25.0f, 85.0f);
        p.lineTo(75.0f, 85.0f);
        p.lineTo(75.0f, 45.0f);
        return stroked(p);
    }

    if (id == "drag")
    {
        p.startNewSubPath(50.0f, 10.0f);
        p.lineTo(50.0f, 90.0f);
        p.startNewSubPath(10.0f, 50.0f);
        p.lineTo(90.0f, 50.0f);
        return stroked(p);
    }

    if (id == "select")
    {
        p.startNewSubPath(35.0f, 10.0f);
        p.lineTo(65.0f, 10.0f);
        p.startNewSubPath(50.0f, 10.0f);
        p.lineTo(50.0f, 90.0f);
        p.startNewSubPath(35.0f, 90.0f);
        p.lineTo(65.0f, 90.0f);
        return stroked(p);
    }

    if (id == "sun")
    {
        p.addEllipse(30.0f, 30.0f, 40.0f, 40.0f);

        for (int i = 0; i < 8; ++i)
        {
            const auto a = juce::MathConstants<float>::twoPi * (float)i / 8.0f;
            juce::Path ray;
            ray.startNewSubPath(50.0f + 30.0f * std::cos(a), 50.0f + 30.0f * std::sin(a));
            ray.lineTo(50.0f + 45.0f * std::cos(a), 50.0f + 45.0f * std::sin(a));
            p.addPath(stroked(ray, 8.0f));
        }

        return p;
    }

    if (id == "night")
    {
        p.addCentredArc(50.0f, 50.0f, 32.0f, 32.0f, 0.0f, juce::MathConstants<float>::pi * 0.15f,
                        juce::MathConstants<float>::pi * 1.35f, true);
        return stroked(p, 16.0f);
    }

    if (id == "book")
    {
        p.addRectangle(15.0f, 15.0f, 70.0f, 70.0f);
        p.startNewSubPath(50.0f, 15.0f);
        p.lineTo(50.0f, 85.0f);
        return stroked(p);
    }

    if (id == "rebuild")
    {
        p.addCentredArc(50.0f, 50.0f, 35.0f, 35.0f, 0.0f, 0.5f, juce::MathConstants<float>::twoPi - 0.3f, true);
        juce::Path head;
        head.addTriangle(50.0f, 0.0f, 70.0f, 15.0f, 50.0f, 30.0f);
        auto result = stroked(p);
        result.addPath(head);
        return result;
    }

    if (id == "edit")
    {
        p.startNewSubPath(20.0f, 80.0f);
        p.lineTo(75.0f, 25.0f);
        auto result = stroked(p, 14.0f);
        result.addTriangle(12.0f, 88.0f, 15.0f, 72.0f, 28.0f, 85.0f);
        return result;
    }

    if (id == "lock")
    {
        p.addRoundedRectangle(20.0f, 45.0f, 60.0f, 45.0f, 6.0f);
        juce::Path bow;
        bow.addCentredArc(50.0f, 45.0f, 20.0f, 25.0f, 0.0f, -juce::MathConstants<float>::halfPi,
                          juce::MathConstants<float>::halfPi, true);
        p.addPath(stroked(bow));
        return p;
    }

    return {};
}

MarkdownPreview::Topbar::Topbar(MarkdownPreview& p)
    : parent(p), tocButton("TOC", this, factory), homeButton("Home", this, factory), backButton("Back", this, factory),
      forwardButton("Forward", this, factory), lightSchemeButton("Sun", this, factory, "Night"),
      selectButton("Select", this, factory, "Drag"), refreshButton("Rebuild", this, factory),
      editButton("Edit", this, factory, "Lock")
{
    searchPath = factory.createPath("Search");

    selectButton.setClickingTogglesState(true);
    editButton.setClickingTogglesState(true);
    lightSchemeButton.setToggleModeWithColourChange(true);

    for (auto* b : {&homeButton, &tocButton, &backButton, &forwardButton, &lightSchemeButton})
        addAndMakeVisible(*b);

    addAndMakeVisible(searchBar);

    for (auto* b : {&selectButton, &editButton, &refreshButton})
        addAndMakeVisible(*b);

    for (auto* b : {&tocButton, &lightSchemeButton, &selectButton})
    {
        b->offColour = juce::Colours::white.withAlpha(0.8f);
        b->onColour = juce::Colours::white;
        b->setColours(juce::Colours::white.withAlpha(0.8f), juce::Colours::white, juce::Colours::white);
        b->refresh();
    }

    searchBar.setColour(juce::Label::backgroundColourId, juce::Colour(0x22000000));
    searchBar.setFont(getCurrentRegularFont(parent.getStyleData().fontSize));
    searchBar.setEditable(true, false, false);
    searchBar.setColour(juce::Label::textColourId, juce::Colours::white);
    searchBar.setColour(juce::Label::textWhenEditingColourId, juce::Colours::white);
    searchBar.setColour(juce::TextEditor::textColourId, juce::Colours::white);
    searchBar.setColour(juce::CaretComponent::caretColourId, juce::Colours::white);
    searchBar.setColour(juce::TextEditor::highlightColourId, juce::Colour(0xff90ffb1));
    searchBar.setColour(juce::TextEditor::highlightedTextColourId, juce::Colours::black);
    searchBar.setColour(juce::TextEditor::focusedOutlineColourId, juce::Colour(0xff90ffb1));
    searchBar.addListener(this);
}

MarkdownPreview::Topbar::~Topbar()
{
    searchBar.removeListener(this);
}

void MarkdownPreview::Topbar::editorShown(juce::Label*, juce::TextEditor& editor)
{
    editor.addListener(this);
    editor.addKeyListener(this);
    showSearchResults();
}

void MarkdownPreview::Topbar::editorHidden(juce::Label*, juce::TextEditor& editor)
{
    editor.removeListener(this);
    editor.removeKeyListener(this);
}

void MarkdownPreview::Topbar::textEditorTextChanged(juce::TextEditor& editor)
{
    if (auto* r = parent.getSearchResults())
        r->setSearchString(editor.getText());
}

void MarkdownPreview::Topbar::textEditorEscapeKeyPressed(juce::TextEditor&)
{
    parent.closeSearchResults();
}

bool MarkdownPreview::Topbar::keyPressed(const juce::KeyPress& key, juce::Component*)
{
    if (key == juce::KeyPress('f', juce::ModifierKeys::commandModifier, 0))
    {
        showSearchResults();
        return true;
    }

    if (key == juce::KeyPress::tabKey)
    {
        if (auto* r = parent.getSearchResults())
        {
            juce::Component::SafePointer<SearchResults> safe(r);
            juce::MessageManager::callAsync(
                [safe]
                {
                    if (safe != nullptr)
                        safe->nextButton.triggerClick();
                });
        }

        return true;
    }

    return false;
}

void MarkdownPreview::Topbar::showSearchResults()
{
    if (parent.getSearchResults() != nullptr)
        return;

    parent.currentSearchResults = std::make_unique<SearchResults>(*this);
    auto* r = parent.currentSearchResults.get();
    parent.addAndMakeVisible(*r);

    const auto corner = parent.getLocalPoint(this, searchBar.getBounds().getBottomLeft());
    r->setBounds(corner.x, corner.y, searchBar.getWidth(), 24);

    auto* editor = searchBar.getCurrentTextEditor();
    r->setSearchString(editor != nullptr ? editor->getText() : searchBar.getText());
    r->timerCallback();
}

MarkdownPreview::Topbar::SearchResults::SearchResults(Topbar& t)
    : parent(t), nextButton("Forward", this, factory), prevButton("Back", this, factory),
      shadower(juce::DropShadow(juce::Colours::black.withAlpha(0.5f), 10, {}))
{
    addAndMakeVisible(nextButton);
    addAndMakeVisible(prevButton);
    addAndMakeVisible(pageLabel);
    pageLabel.setEditable(false);
    pageLabel.setColour(juce::Label::backgroundColourId, juce::Colour(0xffff0000).withAlpha(0.3f));
    pageLabel.setColour(juce::Label::textColourId, juce::Colours::white);
    pageLabel.setFont(getCurrentRegularFont(t.parent.getStyleData().fontSize));
    shadower.setOwner(this);
}

void MarkdownPreview::Topbar::SearchResults::setSearchString(const juce::String& s)
{
    searchString = s;
    startTimer(200);
}

void MarkdownPreview::Topbar::SearchResults::timerCallback()
{
    stopTimer();
    pageMatches.clearQuick();

    for (const auto& r : parent.parent.getRenderer().searchInContent(searchString))
        pageMatches.add(r);
    pageMatchIndex = -1;
    updatePageLabel();
    parent.parent.repaint();

    // no documentation database lists pages: only the row of page matches
    const int contentHeight = 20;
    setSize(getWidth(), contentHeight + (pageMatches.isEmpty() ? 0 : 32));
    resized();
}

void MarkdownPreview::Topbar::SearchResults::updatePageLabel()
{
    pageLabel.setText(pageMatches.isEmpty() ? juce::String("No matches")
                                            : "Search in current page:" + juce::String(pageMatchIndex + 1) + "/" +
                                                  juce::String(pageMatches.size()),
                      juce::dontSendNotification);
}

void MarkdownPreview::Topbar::SearchResults::buttonClicked(juce::Button* b)
{
    const int n = pageMatches.size();

    if (n == 0)
        return;

    if (b == &nextButton)
        pageMatchIndex = pageMatchIndex + 1 >= n ? 0 : pageMatchIndex + 1;
    else if (b == &prevButton)
        pageMatchIndex = pageMatchIndex - 1 < 0 ? n - 1 : pageMatchIndex - 1;

    setSize(getWidth(), 32);
    parent.parent.getPage().scrollToSearchResult(
        juce::isPositiveAndBelow(pageMatchIndex, n) ? pageMatches[pageMatchIndex] : juce::Rectangle<float>());
    updatePageLabel();
}

void MarkdownPreview::Topbar::SearchResults::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xff333333));
    g.fillAll(juce::Colours::black.withAlpha(0.1f));
}

void MarkdownPreview::Topbar::SearchResults::resized()
{
    const bool shown = !pageMatches.isEmpty();

    for (auto* c : std::initializer_list<juce::Component*>{&nextButton, &prevButton, &pageLabel})
        c->setVisible(shown);

    if (!shown)
        return;

    auto row = getLocalBounds().removeFromTop(juce::jmin(32, getHeight()));
    nextButton.setBounds(row.removeFromRight(32).reduced(6));
    prevButton.setBounds(row.removeFromRight(32).reduced(6));
    pageLabel.setBounds(row);
}

void MarkdownPreview::Topbar::buttonClicked(juce::Button* b)
{
    if (b == &refreshButton)
        parent.requestRebuild();
    else if (b == &editButton)
        parent.enableEditing(editButton.getToggleState());
    else if (b == &backButton || b == &forwardButton)
        parent.getRenderer().navigate(b == &backButton);
    else if (b == &tocButton)
        parent.setTocVisible(parent.tocHidden);
    else if (b == &lightSchemeButton)
    {
        parent.setStyleData(lightSchemeButton.getToggleState() ? MarkdownStyle::createBrightStyle() : MarkdownStyle());
        lightSchemeButton.refresh();
    }
    else if (b == &selectButton)
        parent.setSelectMode(selectButton.getToggleState());
}

void MarkdownPreview::Topbar::labelTextChanged(juce::Label* l)
{
    const auto text = l->getText();

    if (!text.startsWithChar('/'))
        return;

    l->setText({}, juce::dontSendNotification);
    parent.gotoLink(MarkdownLink(parent.getRootDirectory(), text));
}

void MarkdownPreview::Topbar::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xff444444));
    g.setColour(juce::Colours::white.withAlpha(0.7f));
    g.fillPath(searchPath);
}

void MarkdownPreview::Topbar::resized()
{
    const int parts = parent.getShownParts();
    auto row = getLocalBounds();
    const int h = getHeight();

    auto place = [&](juce::Component& c, bool fromLeft)
    {
        const auto square = fromLeft ? row.removeFromLeft(h) : row.removeFromRight(h);
        c.setBounds(square.reduced(12));
    };

    homeButton.setVisible(false);

    tocButton.setVisible((parts & PartToc) != 0);
    if (tocButton.isVisible())
        place(tocButton, true);

    refreshButton.setVisible(true);
    if ((parts & PartEdit) != 0)
        place(refreshButton, true);

    backButton.setVisible((parts & PartBackForward) != 0);
    forwardButton.setVisible(backButton.isVisible());
    if (backButton.isVisible())
    {
        place(backButton, true);
        place(forwardButton, true);
    }

    lightSchemeButton.setVisible((parts & (PartNightMode | PartHeader)) != 0);
    if (lightSchemeButton.isVisible())
        place(lightSchemeButton, true);

    place(selectButton, true);

    editButton.setVisible((parts & PartEdit) != 0);
    if (editButton.isVisible())
        place(editButton, false);

    if ((parts & PartSearch) != 0)
    {
        searchPath = factory.createPath("Search");
        const auto iconArea = row.removeFromLeft(h).reduced(12).toFloat();
        searchPath.applyTransform(searchPath.getTransformToScaleToFit(iconArea, true));
        searchBar.setVisible(true);
        searchBar.setBounds(row.reduced(5));
    }
    else
    {
        searchBar.setVisible(false);
        searchPath.clear();
    }
}

MarkdownPreview::InternalComponent::InternalComponent(MarkdownPreview& p) : parent(p), renderer(p.renderer) {}

void MarkdownPreview::InternalComponent::setNewText(const juce::String& text, bool scrollToTop)
{
    highlightArea = {};
    renderer.setStyleData(style);
    renderer.addListener(this);
    renderer.setNewText(text);

    if (scrollToTop)
        scrollRequested(0.0f);

    repaint();
}

void MarkdownPreview::InternalComponent::scrollToSearchResult(juce::Rectangle<float> area)
{
    highlightArea = area;
    parent.viewport.setViewPosition(0, juce::roundToInt(juce::jmax(0.0f, area.getY() - 32.0f)));
    repaint();
}

void MarkdownPreview::InternalComponent::setStyleData(const MarkdownStyle& s)
{
    style = s;
    renderer.setStyleData(style);
    markdownParsed();
}

int MarkdownPreview::InternalComponent::getTextHeight()
{
    return (int)renderer.getHeightForWidth((float)getWidth());
}

void MarkdownPreview::InternalComponent::setZoomFactor(float zoom)
{
    zoom = juce::jlimit(0.5f, 3.0f, zoom);

    if (zoom == zoomFactor)
        return;

    zoomFactor = zoom;
    const auto& vp = parent.viewport;
    const auto topAnchor = renderer.getAnchorForY((float)vp.getViewPositionY());
    const int width =
        juce::jmin(juce::roundToInt(zoom * (float)maxPageWidth), vp.getWidth() - vp.getScrollBarThickness());

    const auto wasLocked = renderer.isScrollLocked();
    renderer.setScrollLock(true);
    style.fontSize = zoom * 18.0f;

    if (width != getWidth())
        setSize(juce::jmax(0, width), getHeight());

    renderer.setStyleData(style);
    markdownParsed();
    renderer.setScrollLock(wasLocked);

    // the headline above the view stays at its top
    renderer.scrollToY(juce::jmax(0.0f, renderer.getAnchorY(topAnchor)));
}

void MarkdownPreview::InternalComponent::markdownParsed()
{
    if (getWidth() <= 0)
        return;

    const int h = getTextHeight();

    if (h != getHeight())
        setSize(getWidth(), h);

    repaint();
}

void MarkdownPreview::InternalComponent::scrollRequested(float y)
{
    if (!renderer.isScrollLocked())
        parent.viewport.setViewPosition(0, juce::roundToInt(y));
}

void MarkdownPreview::InternalComponent::paint(juce::Graphics& g)
{
    g.fillAll(style.backgroundColour);
    renderer.draw(g, {0.0f, 0.0f, (float)getWidth(), renderer.getHeightForWidth((float)getWidth())});

    if (highlightArea.getWidth() > 0.0f && highlightArea.getHeight() > 0.0f)
    {
        g.setColour(juce::Colour(0xffff0000));
        g.drawRoundedRectangle(highlightArea, 2.0f, 2.0f);
    }
}

void MarkdownPreview::InternalComponent::resized()
{
    markdownParsed();
}

MarkdownLink MarkdownPreview::InternalComponent::getLinkAt(juce::Point<float> position)
{
    return renderer.getLinkAt(position, getLocalBounds().toFloat(), parent.getRootDirectory());
}

void MarkdownPreview::InternalComponent::mouseMove(const juce::MouseEvent& e)
{
    const auto link = getLinkAt(e.position);
    setTooltip(link.isValid() ? link.getUrl() + link.getAnchor() : juce::String());
    setMouseCursor(link.isValid() ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}

void MarkdownPreview::InternalComponent::mouseExit(const juce::MouseEvent&)
{
    setMouseCursor(juce::MouseCursor::NormalCursor);
}

void MarkdownPreview::InternalComponent::mouseDown(const juce::MouseEvent& e)
{
    parent.closeSearchResults();

    if (!e.mods.isRightButtonDown())
        return;

    juce::PopupMenu m;
    m.addItem(1, "Back", renderer.canNavigate(true));
    m.addItem(2, "Forward", renderer.canNavigate(false));
    m.addItem(1002, "Copy link");

    PopupLookAndFeel plaf;
    m.setLookAndFeel(&plaf);
    const auto result = PopupLookAndFeel::showAtComponent(m, this, false);

    if (result == 1 || result == 2)
        renderer.navigate(result == 1);
    else if (result == 1002)
    {
        const auto& link = renderer.getLastLink();
        juce::SystemClipboard::copyTextToClipboard(link.getUrl() + renderer.getAnchorForY(e.position.y));
    }
}

void MarkdownPreview::InternalComponent::mouseUp(const juce::MouseEvent& e)
{
    if (!e.mods.isLeftButtonDown() || e.mouseWasDraggedSinceMouseDown())
        return;

    const auto link = getLinkAt(e.position);

    if (link.isValid())
        parent.gotoLink(link);
}

void MarkdownPreview::InternalComponent::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& d)
{
    if (e.mods.isCommandDown())
        setZoomFactor(zoomFactor + d.deltaY * 0.2f);
    else
        juce::Component::mouseWheelMove(e, d);
}

void MarkdownPreview::InternalComponent::mouseMagnify(const juce::MouseEvent&, float scale)
{
    setZoomFactor(zoomFactor * scale);
}

MarkdownPreview::CustomViewport::CustomViewport(MarkdownPreview& p) : parent(p)
{
    fader.addScrollBarToAnimate(getVerticalScrollBar());
    setScrollBarThickness(13);
}

void MarkdownPreview::CustomViewport::visibleAreaChanged(const juce::Rectangle<int>& newVisibleArea)
{
    parent.renderer.scrolled(newVisibleArea);
}

MarkdownPreview::MarkdownPreview(MarkdownDatabaseHolder& h)
    : MarkdownContentProcessor(h), renderer(""), viewport(*this), internalComponent(*this), topbar(*this),
      rootDirectory(h.getDocumentationRootFolder())
{
    renderer.setDatabaseHolder(&h);
    viewport.setViewedComponent(&internalComponent, false);
    viewport.setScrollOnDragMode(juce::Viewport::ScrollOnDragMode::all);
    addAndMakeVisible(viewport);
    addAndMakeVisible(toc);
    addAndMakeVisible(topbar);
    setWantsKeyboardFocus(true);

    h.registerDocumentationProviders(*this);
    resolversUpdated();
    internalComponent.setNewText(" ", true);
}

MarkdownPreview::~MarkdownPreview()
{
    renderer.removeListener(&internalComponent);
}

void MarkdownPreview::resolversUpdated()
{
    renderer.clearResolvers();

    for (int i = 0; i < getNumLinkResolvers(); ++i)
        renderer.setLinkResolver(getLinkResolver(i)->clone(&renderer));

    for (int i = 0; i < getNumImageProviders(); ++i)
        renderer.setImageProvider(getImageProvider(i)->clone(&renderer));
}

void MarkdownPreview::setNewText(const juce::String& text, bool scrollToTop)
{
    internalComponent.setNewText(text, scrollToTop);
}

void MarkdownPreview::gotoLink(const MarkdownLink& link)
{
    renderer.gotoLink(link);
}

void MarkdownPreview::setShownParts(int parts)
{
    shownParts = parts;
    resized();
}

void MarkdownPreview::setTocWidth(int width)
{
    tocWidth = width;
    resized();
}

void MarkdownPreview::setTocBackgroundColour(juce::Colour c)
{
    tocColour = c;
    toc.colour = c;
    toc.repaint();
}

void MarkdownPreview::setTocVisible(bool shouldBeVisible)
{
    tocHidden = !shouldBeVisible;
    resized();
}

void MarkdownPreview::setStyleData(const MarkdownStyle& s)
{
    internalComponent.setStyleData(s);
    repaint();
}

void MarkdownPreview::setSelectMode(bool on)
{
    viewport.setScrollOnDragMode(on ? juce::Viewport::ScrollOnDragMode::never : juce::Viewport::ScrollOnDragMode::all);
}

juce::Rectangle<int> MarkdownPreview::getTopbarArea() const
{
    return topbar.isVisible() ? topbar.getBounds() : juce::Rectangle<int>();
}

juce::Rectangle<int> MarkdownPreview::getTocArea() const
{
    return toc.isVisible() ? toc.getBounds() : juce::Rectangle<int>();
}

void MarkdownPreview::editCurrentPage(const MarkdownLink&, bool) {}

void MarkdownPreview::requestRebuild() {}

void MarkdownPreview::enableEditing(bool) {}

void MarkdownPreview::mouseDown(const juce::MouseEvent&)
{
    closeSearchResults();
}

bool MarkdownPreview::keyPressed(const juce::KeyPress& key)
{
    if (key == juce::KeyPress('f', juce::ModifierKeys::commandModifier, 0))
    {
        topbar.searchBar.showEditor();
        return true;
    }

    return false;
}

void MarkdownPreview::paint(juce::Graphics& g)
{
    g.fillAll(getStyleData().backgroundColour);
}

void MarkdownPreview::resized()
{
    auto b = getLocalBounds();

    topbar.setVisible((shownParts & PartHeader) != 0);

    if (topbar.isVisible())
        topbar.setBounds(b.removeFromTop(juce::jmin(topbarHeight, b.getHeight())));

    toc.setVisible((shownParts & PartToc) != 0 && !tocHidden);

    if (toc.isVisible())
        toc.setBounds(b.removeFromLeft(juce::jmin(tocWidth > 0 ? tocWidth : defaultTocWidth, b.getWidth())));

    b.removeFromLeft(juce::jmin(32, b.getWidth()));
    b.removeFromTop(juce::jmin(16, b.getHeight()));
    b.removeFromRight(juce::jmin(16, b.getWidth()));
    b.removeFromBottom(juce::jmin(16, b.getHeight()));
    viewport.setBounds(b);

    const int width = juce::jlimit(0, maxPageWidth, viewport.getWidth() - viewport.getScrollBarThickness());
    internalComponent.setSize(width, juce::jmax(1, internalComponent.getHeight()));
    internalComponent.markdownParsed();
}

} // namespace runa
