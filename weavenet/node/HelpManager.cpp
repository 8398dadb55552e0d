/*
 * Keeps a node's comment as rendered markdown and draws it next to or below the node, or shrinks
 * it to a button. Changes to the node's tree trigger an asynchronous update, which compares
 * comment and colour with the last applied values and rebuilds only what differs. The renderer,
 * the measured size and the collapsed flag are shared state: layout asks for the size, listeners
 * hear when it changes while expanded, and painting uses the same margins that the size includes.
 */
#include "weavenet/node/HelpManager.h"

#include "frontend/MainController.h"
#include "markdown/MarkdownRenderer.h"
#include "markdown/ProjectDocDatabaseHolder.h"
#include "ui/laf/RunaShapeButton.h"
#include "weavenet/containers/NodeContainer.h"
#include "weavenet/network/DspNetwork.h"
#include "weavenet/node/NodeBase.h"
#include "weavenet/node/PropertyIds.h"

namespace weavenet
{

namespace
{
const juce::String moreText = " [...] (click to show full content)";

// Only the first line is shown; the suffix is added whenever something was cut off, so "a\nb"
// becomes "a" plus the suffix while "a" stays as it is.
juce::String createTooltip(const juce::String& text)
{
    auto firstLine = text.upToFirstOccurrenceOf("\n", false, false);

    if (firstLine.length() < text.length())
        firstLine << moreText;

    return firstLine;
}
} // namespace

HelpManager::Listener::~Listener()
{
    masterReference.clear();
}

HelpManager::HelpManager(NodeBase* p, juce::ValueTree nodeTree) : parent(p), data(nodeTree)
{
    // The first update is deferred like all later ones, so the comment, colour and size are not
    // filled in yet when the constructor returns.
    data.addListener(this);
    triggerAsyncUpdate();
}

HelpManager::~HelpManager()
{
    // A pending update would run on a destroyed object, so it is cancelled before anything else is
    // torn down.
    cancelPendingUpdate();
    data.removeListener(this);
    masterReference.clear();
}

juce::Path HelpManager::createPath(const juce::String&)
{
    // A speech bubble with three text lines.
    juce::Path bubble;
    bubble.addRoundedRectangle(0.0f, 0.0f, 20.0f, 14.0f, 3.0f);
    bubble.startNewSubPath(5.0f, 14.0f);
    bubble.lineTo(5.0f, 19.0f);
    bubble.lineTo(10.0f, 14.0f);
    bubble.closeSubPath();

    juce::Path lines;
    // Each bar is 1.5 high and centred on its y; the last one is shorter, like the end of a
    // paragraph.
    for (float y : {4.0f, 7.0f, 10.0f})
        lines.addRectangle(4.0f, y - 0.75f, y == 10.0f ? 7.0f : 12.0f, 1.5f);

    // Even-odd filling turns the bars into holes, because they lie inside the bubble. With
    // non-zero winding they could merge into its solid shape.
    bubble.setUsingNonZeroWinding(false);
    bubble.addPath(lines);
    return bubble;
}

juce::Font HelpManager::getWidthFont()
{
    return NodeBase::getEditorFont(14.0f);
}

// Collapsed, a comment takes a fixed 30 by 30 for the button, and no comment takes nothing.
// Expanded, the margins are added to the text size: a text of 200 by 80 gives 230 by 100.
juce::Rectangle<float> HelpManager::getHelpSize() const
{
    if (collapsed)
        return (width != 0.0f || height != 0.0f) ? juce::Rectangle<float>(0.0f, 0.0f, 30.0f, 30.0f)
                                                 : juce::Rectangle<float>();

    if (height > 0.0f)
        return {0.0f, 0.0f, width + 30.0f, height + 20.0f};

    return {};
}

// In a horizontal serial container the neighbours sit to the side, so the comment goes below. Any
// other parent, or none, puts it beside the node.
bool HelpManager::isBelowNode() const
{
    if (parent == nullptr)
        return false;

    if (auto* s = dynamic_cast<SerialNode*>(parent->getParentNode()))
        return !s->isVertical();

    return false;
}

void HelpManager::addHelpListener(Listener* l)
{
    listeners.addIfNotAlreadyThere(l);
}

void HelpManager::removeHelpListener(Listener* l)
{
    listeners.removeAllInstancesOf(l);
}

void HelpManager::valueTreePropertyChanged(juce::ValueTree& t, const juce::Identifier& id)
{
    // The listener also hears about changes in child trees, so the tree itself is compared and not
    // just the property name. Several changes in a row collapse into one update.
    if (t == data && (id == PropertyIds::Comment || id == PropertyIds::NodeColour))
        triggerAsyncUpdate();
}

void HelpManager::handleAsyncUpdate()
{
    const auto comment = data[PropertyIds::Comment].toString();

    // The seen flag forces the first pass through even if the comment is empty and so equal to the
    // initial text.
    if (!commentSeen || comment != markdownText)
    {
        commentSeen = true;
        setComment(comment);
    }

    const auto colour = data[PropertyIds::NodeColour];

    if (!colourSeen || colour != lastColour)
    {
        colourSeen = true;
        lastColour = colour;
        setColour(colour);
    }
}

void HelpManager::setComment(const juce::String& text)
{
    markdownText = text;
    tooltip = createTooltip(text);

    if (button != nullptr)
        button->setTooltip(tooltip);

    const auto f = getWidthFont();
    width = 0.0f;

    // The longest line plus 10 sets the width, capped at 300: a line measuring 120 gives 130, one
    // measuring 450 gives 300 and has to wrap. The width must be final before rebuildRenderer,
    // which derives the height from it.
    if (text.isNotEmpty())
        for (const auto& line : juce::StringArray::fromLines(text))
            width = juce::jmax(width, f.getStringWidthFloat(line) + 10.0f);

    width = juce::jmin(width, 300.0f);

    rebuildRenderer();
}

void HelpManager::setColour(const juce::var& value)
{
    highlightColour = juce::Colour(static_cast<juce::uint32>(parseIntFromVar(value)));

    // A fully transparent value such as 0 counts as no colour and falls back to the default.
    if (highlightColour.isTransparent())
        highlightColour = juce::Colour(defaultColour);

    if (renderer != nullptr)
    {
        // The style is changed on a copy, so it has to be set again, and the text parsed anew to
        // pick it up. The headline colour does not affect the size, so listeners only repaint.
        auto s = renderer->getStyleData();
        s.headlineColour = highlightColour;
        renderer->setStyleData(s);
        renderer->parse();

        for (auto& l : listeners)
            if (l != nullptr)
                l->repaintHelp();
    }
}

runa::MarkdownDatabaseHolder* HelpManager::getDocumentationHolder() const
{
    return renderer != nullptr ? renderer->getDatabaseHolder() : nullptr;
}

void HelpManager::rebuildRenderer()
{
    if (button != nullptr)
        button->setVisible(collapsed);

    if (markdownText.isEmpty())
    {
        renderer.reset();
        height = 0.0f;
    }
    else
    {
        renderer = std::make_unique<runa::MarkdownRenderer>(markdownText);

        if (auto* network = parent != nullptr ? parent->getRootNetwork() : nullptr)
            if (auto* mc = network->getMainController())
                renderer->setDatabaseHolder(mc->getProjectDocHolder());

        auto s = renderer->getStyleData();
        s.headlineColour = highlightColour;
        s.fontSize = 15.0f;
        renderer->setStyleData(s);
        renderer->parse();
        height = renderer->getHeightForWidth(width);
    }

    // While collapsed the new size is not reported; the button's click handler reports it when the
    // comment is opened.
    if (!collapsed)
        for (auto& l : listeners)
            if (l != nullptr)
                l->helpChanged(width + 30.0f, height);
}

void HelpManager::addHelpButton(juce::Component* nodeComponent)
{
    // The button outlives the component it was placed on, so it is first taken off the old parent.
    // This comes before the early return, so a comment that has become empty leaves no button
    // behind.
    if (button != nullptr)
        if (auto* p = button->getParentComponent())
            p->removeChildComponent(button.get());

    if (markdownText.isEmpty() || nodeComponent == nullptr)
        return;

    bool showComments = false;

    if (parent != nullptr)
        if (auto* network = parent->getRootNetwork())
            showComments = static_cast<bool>(network->getValueTree()[PropertyIds::ShowComments]);

    if (button == nullptr)
    {
        button = std::make_unique<runa::RunaShapeButton>("comment", nullptr, *this);
        button->setTooltip(tooltip);

        // The click handler holds a weak reference and does nothing once the manager is gone.
        juce::WeakReference<HelpManager> safe(this);
        button->onClick = [safe]()
        {
            if (auto* hm = safe.get())
            {
                hm->collapsed = false;
                hm->button->setVisible(false);

                // The editor lays its nodes out again when told of the new size.
                for (auto& l : hm->listeners)
                    if (l != nullptr)
                        l->helpChanged(hm->width + 30.0f, hm->height);
            }
        };
    }

    nodeComponent->addChildComponent(button.get());
    // Each call resets the state from the network's ShowComments property, so a comment opened by
    // a click closes again if that is off. With no network to ask, the comment starts collapsed.
    collapsed = !showComments;
    button->setVisible(collapsed);
}

void HelpManager::render(juce::Graphics& g, juce::Rectangle<float> area)
{
    if (renderer == nullptr || area.isEmpty())
        return;

    if (collapsed)
    {
        if (button != nullptr)
        {
            const auto b = area.reduced(3.0f).toNearestInt();

            // This runs during painting, so the bounds are touched only when they differ; setting
            // them each time could trigger further repaints.
            if (button->getBounds() != b)
                button->setBounds(b);
        }

        return;
    }

    // Leaves a gap of 10 on the side facing the node. Beside a node, an area of 230 by 100 becomes
    // 220 by 100, and the inset of 10 below leaves 200 by 80, exactly the measured text size.
    if (isBelowNode())
        area.removeFromTop(juce::jmin(10.0f, area.getHeight()));
    else
        area.removeFromLeft(juce::jmin(10.0f, area.getWidth()));

    // The default colour is replaced by black for the background, so only a colour chosen for the
    // node tints it.
    const auto fill = highlightColour == juce::Colour(defaultColour) ? juce::Colours::black : highlightColour;
    g.setColour(fill.withAlpha(0.1f));
    g.fillRoundedRectangle(area, 2.0f);

    auto textArea = area.reduced(10.0f);
    textArea.setWidth(juce::jmax(0.0f, textArea.getWidth()));
    textArea.setHeight(juce::jmax(0.0f, textArea.getHeight()));
    renderer->draw(g, textArea);
}

} // namespace weavenet
