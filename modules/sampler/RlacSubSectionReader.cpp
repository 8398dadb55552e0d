/*
 * Presents a window of frames of an RLAC reader as a reader of its own. The constructor finds the
 * ReaderState behind the source, and every read adds startOffset and goes on to that source, so no
 * audio data is kept here. readSamples and readMaxLevels go through the source's JUCE interface,
 * while readIntoSampleBuffer calls the state directly and so does its own clearing.
 */
#include "modules/sampler/RlacSubSectionReader.h"

#include <algorithm>

namespace runa
{
namespace rlac
{

RlacSubSectionReader::RlacSubSectionReader(juce::AudioFormatReader* sourceReader, juce::int64 startFrame,
                                           juce::int64 numFrames)
    : juce::AudioFormatReader(nullptr, sourceReader != nullptr ? sourceReader->getFormatName() : "RLAC"),
      startOffset(startFrame), source(sourceReader), state(dynamic_cast<ReaderState*>(sourceReader))
{
    // Clearing source as well means that either pointer can be tested to recognise the empty
    // section.
    if (state == nullptr)
    {
        source = nullptr;
        return;
    }

    sampleRate = source->sampleRate;
    bitsPerSample = source->bitsPerSample;
    numChannels = source->numChannels;
    usesFloatingPointData = source->usesFloatingPointData;
    // The section ends with the source at the latest: 4096 frames from 9000 on in a source of
    // 10000 give 1000, and a start past the end gives 0.
    lengthInSamples = std::max<juce::int64>(0, std::min(numFrames, source->lengthInSamples - startFrame));
    oldLayout = state->getHeader().oldLayout;
}

bool RlacSubSectionReader::readSamples(int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                       juce::int64 startSampleInFile, int numSamples)
{
    if (source == nullptr)
        return false;

    // what lies beyond the section's end is silence and not asked for
    const auto inside = static_cast<int>(
        juce::jlimit<juce::int64>(0, numSamples, lengthInSamples - std::max<juce::int64>(0, startSampleInFile)));
    const size_t sampleBytes = state->deliversFloats() ? sizeof(float) : sizeof(int16_t);

    // With 1000 frames in the section, 200 read from 900 on give inside = 100, and the last 100
    // are zeroed here.
    for (int c = 0; c < numDestChannels; ++c)
        if (destChannels[c] != nullptr && inside < numSamples)
            juce::zeromem(reinterpret_cast<char*>(destChannels[c]) +
                              sampleBytes * static_cast<size_t>(startOffsetInDestBuffer + inside),
                          sampleBytes * static_cast<size_t>(numSamples - inside));

    if (inside == 0)
        return true;

    return source->readSamples(destChannels, numDestChannels, startOffsetInDestBuffer, startOffset + startSampleInFile,
                               inside);
}

void RlacSubSectionReader::readMaxLevels(juce::int64 startSample, juce::int64 numSamples, juce::Range<float>* results,
                                         int numChannelsToRead)
{
    if (source == nullptr)
    {
        for (int c = 0; c < numChannelsToRead; ++c)
            results[c] = {};

        return;
    }

    startSample = std::max<juce::int64>(0, startSample);
    // A start past the end makes this negative, which the next call turns into an empty span.
    numSamples = std::min(numSamples, lengthInSamples - startSample);
    source->readMaxLevels(startOffset + startSample, std::max<juce::int64>(0, numSamples), results, numChannelsToRead);
}

bool RlacSubSectionReader::readIntoSampleBuffer(RlacSampleBuffer& target, int targetStart, int frames,
                                                juce::int64 sectionStart)
{
    if (state == nullptr || targetStart < 0)
        return false;

    frames = std::min(frames, target.getNumSamples() - targetStart);

    if (frames <= 0)
        return true;

    auto fileStart = sectionStart + startOffset;

    // frames before the file's start are silence
    if (fileStart < 0)
    {
        // At fileStart -100, 512 frames become 100 cleared ones and 412 decoded from file frame 0.
        const auto lead = static_cast<int>(std::min<juce::int64>(frames, -fileStart));
        target.clear(targetStart, lead);
        targetStart += lead;
        frames -= lead;
        fileStart = 0;
    }

    bool ok = true;

    if (frames > 0)
        ok = oldLayout ? state->readRawFrames(target, targetStart, fileStart, frames)
                       : state->decodeFrames(target, targetStart, fileStart, frames);

    // The flag is only ever raised here; lowering it is left to the caller.
    if (target.getNumChannels() == 1 || state->getNumFileChannels() == 1)
        target.setMonoMirror(true);

    return ok;
}

} // namespace rlac
} // namespace runa
