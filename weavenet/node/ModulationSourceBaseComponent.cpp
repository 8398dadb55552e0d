#include "weavenet/node/ModulationSourceBaseComponent.h"

#include "ui/widgets/ZoomableViewport.h"
#include "weavenet/containers/NodeContainer.h"
#include "weavenet/node/MacroPropertyEditor.h"
#include "weavenet/node/ModulationSourceNode.h"
#include "weavenet/node/NodeComponentCreator.h"
#include "weavenet/node/PropertyIds.h"

namespace weavenet
{

namespace data
{
namespace ui
{
namespace pimpl
{

complex_ui_laf::complex_ui_laf()
{
    setColour(runa::ModPlotter::backgroundColour, juce::Colour(0xff262626));
    setColour(runa::ModPlotter::pathColour, juce::Colour(0xffaaaaaa));
}

} // namespace pimpl
} // namespace ui
} // namespace data

namespace modulation_source_component_cpp
{

float getDisplayScale()
{
    if (auto* d = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return static_cast<float>(d->scale);

    return 1.0f;
}

} // namespace modulation_source_component_cpp

ModulationSourceBaseComponent::ModulationSourceBaseComponent(runa::PooledUIUpdater* updater) : SimpleTimer(updater)
{
    const float scale = modulation_source_component_cpp::getDisplayScale();
    const int size = juce::roundToInt(28.0f * scale);
    juce::Image cursor(juce::Image::ARGB, size, size, true);

    {
        juce::Graphics g(cursor);
        auto p = dragPath;
        p.scaleToFit(0.0f, 0.0f, static_cast<float>(size), static_cast<float>(size), true);
        g.setColour(juce::Colours::white.withAlpha(0.9f));
        g.fillPath(p);
    }

    setMouseCursor(juce::MouseCursor(juce::ScaledImage(cursor, scale), {14, 14}));
    setRepaintsOnMouseActivity(true);
    setSize(DefaultWidth, DefaultHeight);
}

ModulationSourceBaseComponent::~ModulationSourceBaseComponent() = default;

ModulationSourceNode* ModulationSourceBaseComponent::getSourceNodeFromParent() const
{
    if (!searched)
    {
        if (auto* n = NodeComponentInterface::findNodeOf(this))
        {

            if (auto* container = dynamic_cast<NodeContainer*>(n))
            {
                n = nullptr;

                for (auto* c : container->getNodeList())
                {
                    if (c->getValueTree()[PropertyIds::FactoryPath].toString().fromFirstOccurrenceOf(
                            ".", false, false) == "locked_mod")
                    {
                        n = c;
                        break;
                    }
                }
            }

            sourceNode = dynamic_cast<ModulationSourceNode*>(n);
            searched = true;
        }
    }

    return dynamic_cast<ModulationSourceNode*>(sourceNode.get());
}

bool ModulationSourceBaseComponent::shouldDrawText(float reducedWidth, float textWidth)
{
    return 0.8f * reducedWidth > textWidth;
}

juce::Font ModulationSourceBaseComponent::getHintFont()
{
    return juce::Font("Lato", 14.0f, juce::Font::bold);
}

juce::Colour ModulationSourceBaseComponent::getBaseColour() const
{
    auto c = juce::Colour(0xff717171);

    if (isMouseOver(true))
        c = c.withBrightness(juce::jmin(1.0f, c.getBrightness() * 1.4f));

    if (isMouseButtonDown(true))
        c = c.withBrightness(juce::jmin(1.0f, c.getBrightness() * 1.4f));

    return c;
}

void ModulationSourceBaseComponent::paint(juce::Graphics& g)
{
    const auto c = getBaseColour();
    const auto b = getLocalBounds().toFloat().reduced(1.0f);

    g.setColour(c);
    g.drawRoundedRectangle(b, b.getHeight() * 0.5f, 1.0f);
    g.fillPath(dragPath);

    if (auto* s = getSourceNodeFromParent(); s != nullptr && !s->isUsingNormalisedRange())
        g.fillPath(unscaledPath);

    const auto f = getHintFont();

    if (shouldDrawText(b.getWidth(), f.getStringWidthFloat(getHintText())))
    {
        g.setFont(f);
        g.drawText(getHintText(), b, juce::Justification::centred, true);
    }
}

void ModulationSourceBaseComponent::resized()
{
    const float side = static_cast<float>(juce::jmin(getWidth(), getHeight()));
    const float w = static_cast<float>(getWidth());

    dragIconArea = juce::Rectangle<float>(0.0f, 0.0f, side, side).reduced(4.0f);
    unscaledArea = juce::Rectangle<float>(w - side, 0.0f, side, side).reduced(4.0f);

    dragPath.scaleToFit(dragIconArea.getX(), dragIconArea.getY(), dragIconArea.getWidth(), dragIconArea.getHeight(),
                        true);
    unscaledPath.scaleToFit(unscaledArea.getX(), unscaledArea.getY(), unscaledArea.getWidth(), unscaledArea.getHeight(),
                            true);

    const auto icon = dragPath.getBounds();
    getProperties().set("circleOffsetX", icon.getWidth() * 0.5f + icon.getX() - w * 0.5f);
    getProperties().set("circleOffsetY", -0.5f * static_cast<float>(getHeight()) - 3.0f);
}

juce::var ModulationSourceBaseComponent::createDragDescription() const
{
    auto* s = getSourceNodeFromParent();

    if (s == nullptr)
        return {};

    auto* o = new juce::DynamicObject();
    o->setProperty(PropertyIds::ID, s->getId());
    o->setProperty(PropertyIds::Automated, true);
    return juce::var(o);
}

void ModulationSourceBaseComponent::mouseDown(const juce::MouseEvent& e)
{
    repaint();

    if (!e.mods.isRightButtonDown())
        return;

    auto* s = getSourceNodeFromParent();
    auto* vp = findParentComponentOfClass<runa::ZoomableViewport>();

    if (s == nullptr || vp == nullptr)
        return;

    auto* editor = new MacroPropertyEditor(s, s->getValueTree(), PropertyIds::ModulationTargets);
    editor->setName("Edit Modulation Targets");
    vp->setCurrentModalWindow(editor, vp->getLocalArea(this, getLocalBounds()));
}

void ModulationSourceBaseComponent::mouseDrag(const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        return;

    auto description = createDragDescription();

    if (description.isVoid())
        return;

    runa::ZoomableViewport::checkDragScroll(e, false);
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor(this);

    if (container == nullptr || container->isDragAndDropActive())
        return;

    const float scale = modulation_source_component_cpp::getDisplayScale();
    const int size = juce::roundToInt(28.0f * scale);
    container->startDragging(description, this,
                             juce::ScaledImage(juce::Image(juce::Image::ARGB, size, size, true), scale));
}

void ModulationSourceBaseComponent::mouseUp(const juce::MouseEvent& e)
{
    runa::ZoomableViewport::checkDragScroll(e, true);
    repaint();
}

juce::Path ModulationSourceBaseComponent::createDragIcon()
{
    // a socket: outer ring with a dot in its centre
    juce::Path p;
    p.addEllipse(0.0f, 0.0f, 24.0f, 24.0f);
    p.addEllipse(3.0f, 3.0f, 18.0f, 18.0f);
    p.addEllipse(8.0f, 8.0f, 8.0f, 8.0f);
    p.setUsingNonZeroWinding(false);
    return p;
}

juce::Path ModulationSourceBaseComponent::createUnscaledMarker()
{
    // two bars crossed out by a slash: a value outside 0..1
    juce::Path p;
    p.addRectangle(2.0f, 8.0f, 20.0f, 3.0f);
    p.addRectangle(2.0f, 13.0f, 20.0f, 3.0f);
    p.addQuadrilateral(15.0f, 2.0f, 18.0f, 2.0f, 9.0f, 22.0f, 6.0f, 22.0f);
    return p;
}

//==============================================================================

ModulationSourcePlotter::ModulationSourcePlotter(runa::PooledUIUpdater* updater)
    : ModulationSourceBaseComponent(updater)
{
    plotter.setLookAndFeel(&laf);
    plotter.setColour(runa::ModPlotter::backgroundColour, laf.findColour(runa::ModPlotter::backgroundColour));
    plotter.setColour(runa::ModPlotter::pathColour, laf.findColour(runa::ModPlotter::pathColour));
    addAndMakeVisible(plotter);
    setSize(DefaultWidth, DefaultHeight);
    start();
}

ModulationSourcePlotter::~ModulationSourcePlotter()
{
    stop();
    plotter.setLookAndFeel(nullptr);
}

void ModulationSourcePlotter::resized()
{
    ModulationSourceBaseComponent::resized();
    plotter.setBounds(getLocalBounds());
}

void ModulationSourcePlotter::timerCallback()
{
    // a node without a colour of its own keeps the look's colour
    if (auto* n = NodeComponentInterface::findNodeOf(this); n != nullptr && !n->getColour().isTransparent())
        plotter.setColour(runa::ModPlotter::pathColour, n->getColour());

    stop();
}

} // namespace weavenet
