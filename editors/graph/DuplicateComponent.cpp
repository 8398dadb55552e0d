#include "editors/graph/DuplicateComponent.h"

#include "editors/graph/NodeComponentFactory.h"
#include "resources/dialogs/DialogUtilities.h"
#include "weavenet/containers/NodeContainer.h"
#include "weavenet/node/NodeBase.h"
#include "weavenet/node/PropertyIds.h"

namespace weavenet
{

DuplicateComponent::DuplicateComponent(NodeBase* n, int hidden) : node(n), numHidden(hidden)
{
    NodeComponentFactory f;
    icon = f.createPath("clone");
}

float DuplicateComponent::getBoxAlpha(int index)
{
    return juce::jmax(0.2f, 0.9f - 0.1f * static_cast<float>(juce::jmax(0, index)));
}

void DuplicateComponent::drawDuplicateBox(juce::Graphics& g, juce::Rectangle<float> area, float alpha)
{
    const auto header = area.withHeight(juce::jmin(area.getHeight(), 24.0f));

    g.setColour(juce::Colour(0xff353535).withMultipliedAlpha(alpha));
    g.fillRect(area);
    g.setColour(juce::Colour(0xff555555).withMultipliedAlpha(alpha));
    g.drawRect(area, 1.0f);
    g.fillRect(header);
    g.setColour(juce::Colour(0x2b000000));
    g.fillRect(header.withTrimmedLeft(1.0f).withTrimmedTop(1.0f).withTrimmedRight(1.0f));

    const auto below = area.withTrimmedTop(header.getHeight());
    const auto shadow = below.withHeight(juce::jmin(below.getHeight(), 15.0f));

    if (!shadow.isEmpty())
    {
        g.setGradientFill(juce::ColourGradient(juce::Colours::black.withAlpha(0.15f * alpha), 0.0f, shadow.getY(),
                                               juce::Colours::transparentBlack, 0.0f, shadow.getBottom(), false));
        g.fillRect(shadow);
    }
}

std::vector<std::pair<juce::Rectangle<float>, float>> DuplicateComponent::getSlices() const
{
    std::vector<std::pair<juce::Rectangle<float>, float>> slices;
    auto area = getLocalBounds().reduced(10).toFloat();
    const auto k = (float)juce::jmax(numHidden, 1);
    const bool stackDown = getWidth() > getHeight();
    const auto step = juce::jmax((stackDown ? area.getHeight() : area.getWidth()) / k - 1.0f, 6.0f);
    while (!area.isEmpty())
    {
        const auto alpha = getBoxAlpha(static_cast<int>(slices.size()));

        if (stackDown)
        {
            const auto slice = area.removeFromTop(juce::jmin(area.getHeight(), step));
            slices.push_back({slice, alpha});
            area = area.withTrimmedTop(1.0f).withTrimmedLeft(1.0f).withTrimmedRight(1.0f);
        }
        else
        {
            const auto slice = area.removeFromLeft(juce::jmin(area.getWidth(), step));
            slices.push_back({slice, alpha});
            area = area.withTrimmedLeft(1.0f).withTrimmedBottom(1.0f);
        }

        if (area.getWidth() <= 0.0f || area.getHeight() <= 0.0f)
            break;
    }

    return slices;
}

void DuplicateComponent::paint(juce::Graphics& g)
{
    for (const auto& s : getSlices())
        drawDuplicateBox(g, s.first, s.second);

    const auto area = getLocalBounds().reduced(10).toFloat();
    g.setColour(juce::Colours::white.withAlpha(0.8f));
    g.setFont(NodeBase::getEditorFont(14.0f));
    g.drawText("+" + juce::String(numHidden),
               juce::Rectangle<float>(area.getX(), area.getY(), area.getWidth(), juce::jmin(area.getHeight(), 24.0f)),
               juce::Justification::centred);

    if (icon.isEmpty())
        return;

    auto p = icon;
    const auto iconArea = getLocalBounds().toFloat().withSizeKeepingCentre(32.0f, 32.0f);
    p.scaleToFit(iconArea.getX(), iconArea.getY(), iconArea.getWidth(), iconArea.getHeight(), true);

    auto alpha = isMouseOver() ? 0.27f : 0.2f;

    if (isMouseButtonDown())
        alpha += 0.07f;

    g.setColour(juce::Colours::white.withAlpha(alpha));
    g.fillPath(p);

    if (auto* n = node.get())
    {
        g.setFont(juce::Font("Consolas", 14.0f, juce::Font::plain));
        g.drawText("[" + n->getValueTree()[PropertyIds::DisplayedClones].toString() + "]",
                   p.getBounds().translated(0.0f, 24.0f).expanded(30.0f, 0.0f), juce::Justification::centred);
    }
}

void DuplicateComponent::mouseDown(const juce::MouseEvent&)
{
    // the prompt may rebuild the container and delete this component
    auto safeNode = node;
    auto* container = dynamic_cast<NodeContainer*>(safeNode.get());

    if (container == nullptr)
        return;

    const juce::String example("1-3,5,8");
    const auto message = "Enter the range of clones you want to display.  \n> Number of clones: **" +
                         juce::String(container->getNodeTree().getNumChildren()) + "**";
    const auto answer = runa::DialogPresenter::getCurrent().askForText("Enter " + example, message, example);

    if (auto* still = safeNode.get())
        still->getValueTree().setProperty(PropertyIds::DisplayedClones, answer, still->getUndoManager());
}

} // namespace weavenet
