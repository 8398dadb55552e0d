/*
 * Turns a host block of any length into calls of the controller's processBlockCommon() that stay
 * within the chunk length. A block that fits goes through whole with the host's own MIDI buffer; a
 * longer one is walked in steps, with chunkMidi refilled for each step. The chunk length is read
 * for each block from the sizes the controller holds.
 */
#include "frontend/HostBlockRenderer.h"

#include "frontend/MainController.h"

namespace runa
{

HostBlockRenderer::HostBlockRenderer(MainController& mc_) : mc(mc_)
{
    // Reserved here so that filling the buffer during rendering needs no allocation;
    // copyEventsOfChunk() is given the same size as its limit.
    chunkMidi.ensureSize(MidiCapacityBytes);
}

void HostBlockRenderer::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    // After a new prepare, a block of exactly the prepared length has to arrive again before the
    // size counts as fixed.
    fixedBlockSize = false;
    mc.prepareToPlay(sampleRate, juce::jmin(mc.getMaximumBlockSize(), samplesPerBlock));
}

int HostBlockRenderer::getChunkLength() const noexcept
{
    const int maxBlock = mc.getMaximumBlockSize();
    const int hostBlock = mc.getHostBlockSize();
    return hostBlock > 0 ? juce::jmin(hostBlock, maxBlock) : maxBlock;
}

void HostBlockRenderer::copyEventsOfChunk(const juce::MidiBuffer& source, juce::MidiBuffer& target, int start,
                                          int numSamples, int capacityBytes) noexcept
{
    target.clear();

    const int end = start + numSamples;

    for (auto it = source.findNextSamplePosition(start); it != source.cend(); ++it)
    {
        const auto m = *it;

        if (m.samplePosition >= end)
            break;

        // what MidiBuffer stores per event: position, size, data
        const int needed = static_cast<int>(sizeof(int32_t) + sizeof(uint16_t)) + m.numBytes;

        // A 3-byte note event needs 4 + 2 + 3 = 9 bytes, so 16384 bytes hold 1820 of them. The
        // first event that does not fit ends the copy, so smaller ones after it are dropped too.
        if (target.data.size() + needed > capacityBytes)
            break;

        target.addEvent(m.data, m.numBytes, m.samplePosition - start);
    }
}

void HostBlockRenderer::processHostBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    if (mc.isAudioProcessingSuspended())
    {
        buffer.clear();
        midiMessages.clear();
        return;
    }

    const int numSamples = buffer.getNumSamples();
    const int chunkLength = getChunkLength();

    if (numSamples == mc.getHostBlockSize())
        fixedBlockSize = true;

    if (numSamples <= chunkLength)
    {
        mc.processBlockCommon(buffer, midiMessages);
        return;
    }

    auto* const* channels = buffer.getArrayOfWritePointers();
    const int numChannels = buffer.getNumChannels();

    // 1200 samples with a chunk length of 512 give the starts 0, 512 and 1024 with the lengths
    // 512, 512 and 176.
    for (int start = 0; start < numSamples; start += chunkLength)
    {
        const int thisChunk = juce::jmin(chunkLength, numSamples - start);

        // refers to the host's channels: no allocation for up to 32 channels
        juce::AudioBuffer<float> chunk(channels, numChannels, start, thisChunk);

        mc.chunkOffset.store(start);
        copyEventsOfChunk(midiMessages, chunkMidi, start, thisChunk, MidiCapacityBytes);
        mc.processBlockCommon(chunk, chunkMidi);
    }

    // Back to 0, so a later block that goes through whole does not run with the last chunk's
    // offset.
    mc.chunkOffset.store(0);
}

} // namespace runa
