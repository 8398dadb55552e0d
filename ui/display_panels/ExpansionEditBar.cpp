#include "ui/display_panels/ExpansionEditBar.h"

#include "core/gui/ModalBaseWindow.h"
#include "frontend/MainController.h"
#include "markdown/MarkdownLink.h"
#include "resources/dialogs/DialogUtilities.h"
#include "ui/display_panels/ExpansionEncodingWindow.h"
#include "ui/display_panels/ExpansionPopupBase.h"
#include "ui/floating_tiles/FloatingTile.h"

namespace runa
{

juce::Path ExpansionPathFactory::createPath(const juce::String& name)
{
    static const char* const names[] = {"filebased", "intermediate", "encrypted", "new",   "open",
                                        "rebuild",   "undo",         "redo",      "encode"};

    for (auto* n : names)
        addId(n);

    const auto url = MarkdownLink::sanitizeUrl(name);
    juce::Path p;

    if (url == "filebased" || url == "open")
    {
        p.addRoundedRectangle(0.0f, 0.25f, 1.0f, 0.75f, 0.08f);
        p.addRectangle(0.0f, 0.1f, 0.45f, 0.2f);
    }
    else if (url == "intermediate")
    {
        p.addEllipse(0.0f, 0.0f, 1.0f, 1.0f);
        p.addEllipse(0.3f, 0.3f, 0.4f, 0.4f);
        p.setUsingNonZeroWinding(false);
    }
    else if (url == "encrypted")
    {
        p.addRoundedRectangle(0.1f, 0.45f, 0.8f, 0.55f, 0.08f);
        p.addRectangle(0.25f, 0.1f, 0.12f, 0.35f);
        p.addRectangle(0.63f, 0.1f, 0.12f, 0.35f);
        p.addRectangle(0.25f, 0.0f, 0.5f, 0.12f);
    }
    else if (url == "new")
        p = createLineIcon({{0.5f, 0.0f, 0.5f, 1.0f}, {0.0f, 0.5f, 1.0f, 0.5f}}, 0.15f);
    else if (url == "rebuild")
    {
        p.addCentredArc(0.5f, 0.5f, 0.45f, 0.45f, 0.0f, 0.6f, 5.6f, true);
        juce::PathStrokeType(0.12f).createStrokedPath(p, p);
        p.addTriangle(0.78f, 0.0f, 1.0f, 0.3f, 0.65f, 0.32f);
    }
    else if (url == "undo" || url == "redo")
    {
        p.addTriangle(0.0f, 0.5f, 0.4f, 0.2f, 0.4f, 0.8f);
        p.addRectangle(0.4f, 0.42f, 0.6f, 0.16f);

        if (url == "redo")
            p.applyTransform(juce::AffineTransform::scale(-1.0f, 1.0f, 0.5f, 0.5f));
    }
    else if (url == "encode")
        p = createLineIcon({{0.3f, 0.2f, 0.0f, 0.5f},
                            {0.0f, 0.5f, 0.3f, 0.8f},
                            {0.7f, 0.2f, 1.0f, 0.5f},
                            {1.0f, 0.5f, 0.7f, 0.8f},
                            {0.6f, 0.1f, 0.4f, 0.9f}},
                           0.12f);

    return p;
}

//==============================================================================

ExpansionEditBar::ExpansionEditBar(FloatingTile* parent) : FloatingTileContent(parent)
{
    const std::pair<const char*, const char*> tools[] = {{"New", "Create a new expansion pack folder"},
                                                         {"Edit", "Edit the current expansion"},
                                                         {"Rebuild", "Refresh the expansion pack data"},
                                                         {"Encode", "Encode this expansion pack"}};

    for (const auto& [name, tip] : tools)
    {
        auto* b = buttons.add(new RunaShapeButton(name, this, factory));
        b->setTooltip(tip);
    }

    addAndMakeVisible(selector);
    selector.addListener(this);
    selector.setTextWhenNothingSelected("Select Expansion");
    selector.setTextWhenNoChoicesAvailable("No Expansions available");

    if (auto* mc = getMainController())
        mc->styleComboBox(selector);

    rebuildItems();

    if (auto* h = getHandler())
        h->addListener(this);

    for (auto* b : buttons)
        addAndMakeVisible(b);
}

ExpansionEditBar::~ExpansionEditBar()
{
    if (auto* h = getHandler())
        h->removeListener(this);

    selector.removeListener(this);
}

ExpansionHandler* ExpansionEditBar::getHandler() const
{
    auto* mc = getMainController();
    return mc != nullptr ? &mc->getExpansionHandler() : nullptr;
}

juce::Button* ExpansionEditBar::getButton(const juce::String& name) const
{
    for (auto* b : buttons)
        if (b->getName() == name)
            return b;

    return nullptr;
}

void ExpansionEditBar::rebuildItems()
{
    selector.clear(juce::dontSendNotification);
    selector.addItem("No expansion", noExpansionId);

    if (auto* h = getHandler())
        for (int i = 0; i < h->getNumExpansions(); ++i)
            if (auto* e = h->getExpansion(i))
                selector.addItem(e->getProperty("Name"), i + 1);
}

void ExpansionEditBar::currentExpansionChanged(Expansion* e)
{
    selector.setText(e != nullptr ? e->getProperty("Name") : juce::String("No expansion"), juce::dontSendNotification);
}

void ExpansionEditBar::comboBoxChanged(juce::ComboBox*)
{
    auto* h = getHandler();

    if (h == nullptr)
        return;

    const auto text = selector.getText();
    h->setCurrentExpansion(text == "No expansion" ? juce::String() : text);
}

void ExpansionEditBar::showPopup(juce::Component* popup, juce::Button* b)
{
    auto* tile = findParentComponentOfClass<FloatingTile>();

    if (tile == nullptr)
    {
        delete popup;
        return;
    }

    tile->showComponentAsPopup(popup, this, {b->getX() + b->getWidth() / 2, b->getY() + b->getHeight() / 2 + 20});
}

void ExpansionEditBar::buttonClicked(juce::Button* b)
{
    auto* mc = getMainController();
    auto* h = getHandler();

    if (mc == nullptr || h == nullptr)
        return;

    const auto name = b->getName();

    if (name == "New")
    {
        const auto folder = DialogPresenter::getCurrent().chooseFileIn(
            DialogPresenter::ChooserKind::Folder, "Create new Expansion", h->getExpansionFolder(), {});

        if (folder != juce::File())
            h->addNewExpansion(folder);

        rebuildItems();
    }
    else if (name == "Edit" || name == "Rebuild")
    {
        std::unique_ptr<ExpansionPopupBase> popup;

        if (name == "Edit")
            popup = std::make_unique<ExpansionEditPopup>(mc);
        else
            popup = std::make_unique<ExpansionHandlerPopup>(mc);

        popup->rebuildContent();
        showPopup(popup.release(), b);
    }
    else if (name == "Encode")
    {
        auto* window = new ExpansionEncodingWindow(mc, h->getCurrentExpansion(), false, true);
        window->showInModalWindow(this, 0);

        // without a window to show it in there is nothing to show it over
        if (!window->isShownInWindow())
            delete window;
    }
}

void ExpansionEditBar::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xff333333));
}

void ExpansionEditBar::resized()
{
    const auto h = getHeight();
    const auto bh = juce::jmax(0, h - 6);
    auto remaining = juce::jmax(0, getWidth() - 6);
    auto x = 3;

    const auto place = [&](juce::Button* b, int bx)
    {
        const auto w = juce::jmin(remaining, h);
        b->setBounds(bx, 3, w, bh);
        return w;
    };

    auto w = place(getButton("New"), x);
    x += w;
    remaining -= w;

    const auto gap = juce::jmin(remaining, 15);
    x += gap;
    remaining -= gap;

    auto right = x + remaining;

    for (auto* n : {"Encode", "Edit", "Rebuild"})
    {
        const auto bw = juce::jmin(remaining, h);
        getButton(n)->setBounds(right - bw, 3, bw, bh);
        right -= bw;
        remaining -= bw;
    }

    const auto space = remaining;
    selector.setBounds(x - 1, 2, juce::jmax(0, space + 2 - juce::jmin(space, 15)), bh + 2);
}

} // namespace runa
