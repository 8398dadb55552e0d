#include "weavenet/nodes/analyse/SpecNode.h"

#include "frontend/MainController.h"
#include "weavenet/core/Error.h"
#include "weavenet/hosting/FrameData.h"
#include "weavenet/network/DspNetwork.h"
#include "weavenet/node/NodeComponentCreator.h"
#include "weavenet/templates/NodePropertyRegistry.h"

#include <cmath>

namespace weavenet
{
namespace analyse
{

SpecNode::SpecNode(DspNetwork* n, juce::ValueTree d) : NodeBase(n, d)
{
    NodePropertyRegistry::addNodeId("specs", "UncompileableNode");
}

void SpecNode::prepare(PrepareSpecs ps)
{
    NodeBase::prepare(ps);
    specs = ps;

    try
    {
        checkMidiContext(this);
        midi = true;
    }
    catch (const Error&)
    {
        midi = false;
    }
}

void SpecNode::reset()
{
    for (auto& p : peaks)
        p.store(0.0f, std::memory_order_relaxed);
}

void SpecNode::process(ProcessData& d)
{
    lastTime.store(juce::Time::getMillisecondCounter(), std::memory_order_relaxed);
    const int n = juce::jmin(static_cast<int>(MaxChannels), d.numChannels);

    for (int c = 0; c < n && d.numSamples > 0; ++c)
    {
        const auto range = juce::FloatVectorOperations::findMinAndMax(d.data[c], d.numSamples);
        const auto peak = std::abs(range.getStart()) > std::abs(range.getEnd()) ? range.getStart() : range.getEnd();
        peaks[static_cast<size_t>(c)].store(peak, std::memory_order_relaxed);
    }
}

void SpecNode::processFrame(FrameData& d)
{
    lastTime.store(juce::Time::getMillisecondCounter(), std::memory_order_relaxed);
    const int n = juce::jmin(static_cast<int>(MaxChannels), d.numChannels);

    for (int c = 0; c < n; ++c)
        peaks[static_cast<size_t>(c)].store(d.data[c], std::memory_order_relaxed);
}

float SpecNode::getPeak(int channel) const noexcept
{
    return juce::isPositiveAndBelow(channel, static_cast<int>(MaxChannels))
               ? peaks[static_cast<size_t>(channel)].load(std::memory_order_relaxed)
               : 0.0f;
}

juce::Component* SpecNode::createComponent()
{
    runa::PooledUIUpdater* updater = nullptr;

    if (auto* network = getRootNetwork())
        if (auto* mc = network->getMainController())
            updater = mc->getGlobalUIUpdater();

    return NodeComponentCreator::parameters(this, new Comp(this, updater));
}

juce::Rectangle<int> SpecNode::getPositionInCanvas(juce::Point<int> topLeft) const
{
    return {topLeft.x, topLeft.y, 256, 150};
}

//==============================================================================
SpecNode::Comp::Comp(SpecNode* n, runa::PooledUIUpdater* updater) : SimpleTimer(updater), node(n)
{
    setSize(256, 150);
    start();
}

SpecNode::Comp::~Comp()
{
    stop();
}

void SpecNode::Comp::timerCallback()
{
    repaint();
}

juce::StringArray SpecNode::Comp::getLines() const
{
    auto* n = dynamic_cast<SpecNode*>(node.get());

    if (n == nullptr)
        return {};

    const auto& s = n->getSpecs();
    juce::StringArray lines;
    lines.add("Samplerate: " + juce::String(s.sampleRate, 1));
    lines.add("Blocksize: " + juce::String(s.blockSize));
    lines.add("NumChannels: " + juce::String(s.numChannels));
    lines.add("Polyphonic: " + juce::String(n->isPolyphonic() ? "Yes" : "No"));
    lines.add("MIDI: " + juce::String(n->isMidiAvailable() ? "Yes" : "No"));

    juce::String peaks("Peaks:");

    for (int c = 0; c < juce::jmin(s.numChannels, static_cast<int>(MaxChannels)); ++c)
        peaks << " " << juce::String(n->getPeak(c), 2);

    lines.add(peaks);
    return lines;
}

void SpecNode::Comp::paint(juce::Graphics& g)
{
    g.setColour(juce::Colour(0xff1d1d1d));
    g.fillRoundedRectangle(getLocalBounds().toFloat(), 3.0f);
    g.setColour(juce::Colours::white.withAlpha(0.7f));
    g.setFont(juce::Font(juce::Font::getDefaultMonospacedFontName(), 13.0f, juce::Font::plain));

    auto area = getLocalBounds().reduced(8, 6);

    for (const auto& l : getLines())
        g.drawText(l, area.removeFromTop(20), juce::Justification::centredLeft);
}

} // namespace analyse
} // namespace weavenet
