/*
 * Measures the signal at one place in the network and prints it with the settings that place was
 * prepared with. The processing calls read the samples and publish one peak per channel through
 * relaxed atomics, so the display can fetch them without a lock. A pooled timer repaints the
 * component, and each paint builds the whole text afresh from the node. The component holds the
 * node weakly and shows no text once it is gone.
 */
#include "weavenet/nodes/analyse/SpecNode.h"

#include "frontend/MainController.h"
#include "ui/laf/WeavenetComboBoxLookAndFeel.h"
#include "weavenet/core/Error.h"
#include "weavenet/core/PolyHandler.h"
#include "weavenet/hosting/FrameData.h"
#include "weavenet/kolt/Types.h"
#include "weavenet/kolt/VoiceResetter.h"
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

    // checkMidiContext() throws for a place without MIDI. Here that is an answer to display and
    // not a failure, so the error ends in this function.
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
    // The time is stamped even for a block without samples or channels; the peaks then keep their
    // earlier values.
    lastTime.store(juce::Time::getMillisecondCounter(), std::memory_order_relaxed);
    const int n = juce::jmin(static_cast<int>(MaxChannels), d.numChannels);

    for (int c = 0; c < n && d.numSamples > 0; ++c)
    {
        const auto range = juce::FloatVectorOperations::findMinAndMax(d.data[c], d.numSamples);
        // The peak keeps its sign: a block from -0.8 to 0.5 stores -0.8. The strict comparison
        // makes -0.5 to 0.5 store 0.5.
        const auto peak = std::abs(range.getStart()) > std::abs(range.getEnd()) ? range.getStart() : range.getEnd();
        peaks[static_cast<size_t>(c)].store(peak, std::memory_order_relaxed);
    }
}

void SpecNode::processFrame(FrameData& d)
{
    lastTime.store(juce::Time::getMillisecondCounter(), std::memory_order_relaxed);
    const int n = juce::jmin(static_cast<int>(MaxChannels), d.numChannels);

    // A frame has one sample per channel, so the sample itself is stored and replaces the one
    // before; no maximum over several frames is kept.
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
    // Stays null without a root network or a main controller; the component is then still created,
    // with a null updater.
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
    // Stopping first keeps the timer from calling into a component whose members are being
    // destroyed.
    stop();
}

void SpecNode::Comp::timerCallback()
{
    repaint();
}

juce::AttributedString SpecNode::Comp::createText() const
{
    juce::AttributedString text;
    // The weak reference turns null when the node is deleted, and paint() then draws the empty
    // text.
    auto* n = dynamic_cast<SpecNode*>(node.get());

    if (n == nullptr)
        return text;

    const auto labelFont = NodeBase::getEditorFont(14.0f);
    const juce::Font valueFont("Consolas", 14.0f, juce::Font::plain);
    const auto labelColour = juce::Colours::white.withAlpha(0.6f);
    const auto valueColour = juce::Colours::white.withAlpha(0.9f);

    auto add = [&](const juce::String& label, const juce::String& value)
    {
        text.append(label, labelFont, labelColour);
        text.append(value, valueFont, valueColour);
    };

    const auto& s = n->getSpecs();
    const bool poly = s.polyHandler != nullptr && s.polyHandler->isEnabled();

    add("Channel Amount: ", juce::String(s.numChannels) + "\n");
    add("Samplerate: ", juce::String(juce::roundToInt(s.sampleRate)) + " | ");
    add("Block Size: ", juce::String(s.blockSize) + "\n");
    add("MIDI: ", n->isMidiAvailable() ? "true | " : "false |");
    add("Polyphony: ", poly ? "true\n" : "false\n");

    if (poly)
    {
        auto* r = s.polyHandler->getVoiceResetter();
        add("NumActiveVoices: ", juce::String(r != nullptr ? static_cast<int>(r->getNumActiveVoices()) : 0) + "\n");
    }

    juce::StringArray values;

    // The limit is the size of the peak array: a node prepared with 20 channels prints 16 values.
    for (int c = 0; c < juce::jlimit(0, static_cast<int>(MaxChannels), s.numChannels); ++c)
        values.add(kolt::Types::getCppValueString(n->getPeak(c), kolt::Types::ID::Float));

    add("Values: ", "[ " + values.joinIntoString(", ") + " ]\n");
    return text;
}

juce::Rectangle<float> SpecNode::Comp::getTextBox() const
{
    return getLocalBounds().reduced(10).toFloat();
}

void SpecNode::Comp::paint(juce::Graphics& g)
{
    // the node component draws the header, its outline and the selection
    const auto b = getLocalBounds();
    g.fillAll(juce::Colour(0xff353535));

    const auto shadow = b.withHeight(juce::jmin(b.getHeight(), 15)).toFloat();
    g.setGradientFill(juce::ColourGradient(juce::Colours::black.withAlpha(0.15f), 0.0f, shadow.getY(),
                                           juce::Colours::transparentBlack, 0.0f, shadow.getBottom(), false));
    g.fillRect(shadow);

    g.setColour(juce::Colour(0x69181818));
    g.drawRect(b.withTrimmedLeft(2).withTrimmedRight(2).withTrimmedTop(1).withTrimmedBottom(2), 1);

    // At 256 x 150 the box is 236 x 130, and the text's own margin of 10 leaves it 216 x 110.
    const auto box = getTextBox();
    runa::WeavenetComboBoxLookAndFeel::drawNodeBackground(g, box, false);
    createText().draw(g, box.reduced(10.0f));
}

} // namespace analyse
} // namespace weavenet
