/*
 * Shows a row of sliders for the parameters of a network's root node and keeps it current. A
 * listener on the parameter tree calls rebuild() when parameters come or go, and the timer
 * repaints the sliders. Once the network is gone, the sliders are dropped and a message takes
 * their place.
 */
#include "editors/graph/ParameterPopup.h"

#include "editors/graph/NodeComponent.h"
#include "editors/graph/ParameterSlider.h"
#include "weavenet/network/DspNetwork.h"
#include "weavenet/node/NodeBase.h"
#include "weavenet/node/PropertyIds.h"

namespace weavenet
{

ParameterPopup::ParameterPopup(DspNetwork* n)
    : SimpleTimer(n != nullptr ? NodeComponent::getUIUpdater(n->getRootNode()) : nullptr), network(n)
{
    start();
    setName((n != nullptr ? n->getId() : juce::String()) + " Parameters");
    rebuild();

    // The Parameters child is created if missing, without an undo step, so there is a tree to
    // listen to even before the first parameter exists.
    if (n != nullptr && n->getRootNode() != nullptr)
        parameterListener.setCallback(
            n->getRootNode()->getValueTree().getOrCreateChildWithName(PropertyIds::Parameters, nullptr),
            runa::valuetree::AsyncMode::Asynchronously, [this](juce::ValueTree&, bool) { rebuild(); });
}

ParameterPopup::~ParameterPopup()
{
    // Stopping first keeps the timer away from sliders that are being destroyed.
    stop();
    sliders.clear();
}

void ParameterPopup::rebuild()
{
    sliders.clear();
    auto* n = network.get();
    auto* root = n != nullptr ? n->getRootNode() : nullptr;

    if (root == nullptr)
        return;

    const auto num = root->getNumParameters();

    for (int i = 0; i < num; i++)
    {
        sliders.push_back(std::make_unique<ParameterSlider>(root, i));
        addAndMakeVisible(*sliders.back());
    }

    // Room for at least two columns: none or one parameter gives 256 pixels, three give 384.
    setSize(juce::jmax(2, num) * 128, 96);
    // setSize calls resized() only if the size changes. Going from one parameter to two keeps 256,
    // and the new sliders would stay without bounds.
    resized();
}

void ParameterPopup::timerCallback()
{
    if (network.get() != nullptr)
    {
        for (auto& s : sliders)
            s->repaint();

        return;
    }

    // Runs once, since the timer stops itself here; the repaint brings up the message.
    sliders.clear();
    stop();
    repaint();
}

void ParameterPopup::paint(juce::Graphics& g)
{
    if (!sliders.empty())
        return;

    g.setColour(juce::Colours::white.withAlpha(0.3f));
    g.setFont(NodeBase::getEditorFont(14.0f));
    g.drawText("No parameters available", getLocalBounds(), juce::Justification::centred);
}

void ParameterPopup::resized()
{
    auto b = getLocalBounds();
    // Clamped, so a popup lower than 20 pixels does not produce a negative height.
    const auto h = juce::jmax(0, getHeight() - 20);

    for (auto& s : sliders)
    {
        auto column = b.removeFromLeft(juce::jmin(b.getWidth(), 128));
        s->setBounds(column.getX(), 10, column.getWidth(), h);
    }
}

} // namespace weavenet
