#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace runa
{

class MainController;

/** The host's block entry of the main controller.

    Blocks larger than the smaller of the host's prepared block size and the
    maximum block size are cut into chunks of that size (the last one
    shorter); each chunk refers to the host channels at its offset and gets
    the host MIDI events inside it, moved to the chunk start. Events the
    controller writes for MIDI out during chunks land in this renderer's MIDI
    buffer and are dropped; the host MIDI buffer is left as it came.
*/
class HostBlockRenderer
{
public:
    /** Bytes of chunk MIDI reserved up front; events beyond it are dropped. */
    static constexpr int MidiCapacityBytes = 16384;

    explicit HostBlockRenderer(MainController& mc);

    /** The host's prepare: clears the fixed-block mark and prepares the
        controller with the sample rate and the smaller of the maximum block
        size and the host's block size. */
    void prepareToPlay(double sampleRate, int samplesPerBlock);

    /** The block size the host is known to keep (set once a host block of
        exactly the prepared size arrives). */
    bool isFixedBlockSize() const noexcept { return fixedBlockSize; }

    /** One host block. While the controller is suspended the output is
        cleared and nothing renders. */
    void processHostBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages);

    /** The chunk length: the smaller of the host's prepared block size and
        the maximum block size. */
    int getChunkLength() const noexcept;

    /** Replaces target with the events of source in [start, start +
        numSamples), moved to the chunk start; events that would take target
        past capacityBytes are dropped. */
    static void copyEventsOfChunk(const juce::MidiBuffer& source, juce::MidiBuffer& target, int start, int numSamples,
                                  int capacityBytes) noexcept;

private:
    MainController& mc;
    juce::MidiBuffer chunkMidi;
    bool fixedBlockSize = false;

    JUCE_DECLARE_NON_COPYABLE(HostBlockRenderer)
};

} // namespace runa
