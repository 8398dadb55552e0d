/*
 * Links a processor to the sound generator that owns it and, through that, to the chain that keeps
 * scheduled events. The owner's chain is looked up on each call; without an owner nothing is
 * scheduled and a timestamp change reports false.
 */
#include "modules/midi/MidiProcessor.h"

#include "modules/midi/MidiProcessorChain.h"
#include "modules/synth/ModulatorSynth.h"

namespace runa
{

MidiProcessor::MidiProcessor(MainController* mc, const juce::String& id) : Processor(mc, id, 1) {}

MidiProcessor::~MidiProcessor()
{
    ownerSynth = nullptr;
    masterReference.clear();
}

juce::Colour MidiProcessor::getColour() const
{
    return juce::Colour(0xFFC65638u);
}

juce::Path MidiProcessor::getIcon() const
{
    // a round five-pin connector
    juce::Path p;
    p.addEllipse(0.0f, 0.0f, 100.0f, 100.0f);
    // Even-odd filling makes the second circle a hole: radius 50 less 42 leaves a ring 8 wide, and
    // a pin, lying inside three shapes, is filled again.
    p.setUsingNonZeroWinding(false);
    p.addEllipse(8.0f, 8.0f, 84.0f, 84.0f);

    const float pins[5][2] = {{22.0f, 50.0f}, {29.0f, 29.0f}, {50.0f, 20.0f}, {71.0f, 29.0f}, {78.0f, 50.0f}};

    for (const auto& pin : pins)
        p.addEllipse(pin[0] - 5.0f, pin[1] - 5.0f, 10.0f, 10.0f);

    p.addRectangle(42.0f, 76.0f, 16.0f, 8.0f);
    return p;
}

void MidiProcessor::addEventsToBuffer(RunaEventBuffer&, int) {}

void MidiProcessor::setOwnerSynth(ModulatorSynth* newOwner)
{
    ownerSynth = newOwner;
}

MidiProcessorChain* MidiProcessor::getOwnerChain() const noexcept
{
    return ownerSynth != nullptr ? ownerSynth->getMidiProcessorChain() : nullptr;
}

void MidiProcessor::addArtificialEvent(const RunaEvent& e)
{
    if (auto* chain = getOwnerChain())
        chain->addArtificialEvent(e);
}

bool MidiProcessor::setArtificialTimestamp(std::uint16_t eventId, int timestamp)
{
    auto* chain = getOwnerChain();

    if (chain == nullptr)
        return false;

    for (auto& e : chain->getFutureBuffer())
    {
        if (e.getEventId() == eventId)
        {
            // Changed in place without sorting; the chain sorts its scheduled events before it
            // moves the due ones into a block.
            e.setTimeStamp(timestamp);
            return true;
        }
    }

    return false;
}

} // namespace runa
