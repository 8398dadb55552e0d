#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace runa
{
namespace rlac
{

/** The gain shifts of one 16-bit channel, one byte per 1024-sample chunk of
    the RLAC blocks it was decoded from: a chunk with shift g holds its
    samples multiplied by 2^g. */
class ChunkGainMap
{
public:
    static constexpr int chunkSize = 1024;
    static constexpr int numInlineEntries = 16;

    /** Where buffer sample 0 lies within its 4096-sample block: the start
        modulo 4096, with the sign of the start. */
    void setOffset(int64_t startSampleInFile) noexcept;
    int getOffset() const noexcept { return offset; }

    /** Makes room for the chunks of numSamples samples counted from the
        block start (offset plus buffer size) and zeroes every entry. */
    void setSize(int numSamples);

    int getNumEntries() const noexcept { return numEntries; }
    uint8_t* getData() noexcept { return useAllocated ? allocated.get() : inlineGains; }
    const uint8_t* getData() const noexcept { return useAllocated ? allocated.get() : inlineGains; }

    /** The entry, or 0 outside the map. */
    uint8_t getGain(int entry) const noexcept
    {
        return entry >= 0 && entry < numEntries ? getData()[entry] : uint8_t(0);
    }

    /** The shift of buffer sample i: entry (i + offset) / 1024. */
    uint8_t getGainForSample(int sample) const noexcept
    {
        const int at = sample + offset;
        return at >= 0 ? getGain(at / chunkSize) : uint8_t(0);
    }

    void setActive(bool shouldBeActive) noexcept { active = shouldBeActive; }
    bool isActive() const noexcept { return active; }

    uint8_t threshold = 0;
    uint8_t mode = 0;

private:
    int offset = 0;
    uint8_t inlineGains[numInlineEntries] = {};
    std::unique_ptr<uint8_t[]> allocated;
    int numAllocated = 0;
    bool useAllocated = false;
    int numEntries = numInlineEntries;
    bool active = false;
};

/** One channel of 16-bit samples: an owned, zeroed, 16-byte aligned array
    or a view of memory owned elsewhere, with its chunk gain map. */
class Int16Buffer
{
public:
    Int16Buffer() = default;
    Int16Buffer(Int16Buffer&&) noexcept = default;
    Int16Buffer& operator=(Int16Buffer&&) noexcept = default;

    /** A zeroed array of numSamples; on failure the buffer stays empty. */
    bool allocate(int numSamples);

    /** Refers to memory owned elsewhere; releases the owned array. */
    void referTo(int16_t* data, int numSamples) noexcept;

    void release() noexcept;

    int getSize() const noexcept { return size; }

    /** The sample's address, or nullptr for an empty buffer. */
    int16_t* getData(int sample = 0) const noexcept
    {
        auto* d = outside != nullptr ? outside : owned.get();
        return d != nullptr ? d + sample : nullptr;
    }

    ChunkGainMap& getGainMap() noexcept { return gainMap; }
    const ChunkGainMap& getGainMap() const noexcept { return gainMap; }

    uint8_t flags = 0;

private:
    struct AlignedFree
    {
        void operator()(int16_t* p) const noexcept { std::free(p); }
    };

    std::unique_ptr<int16_t, AlignedFree> owned;
    int16_t* outside = nullptr;
    int size = 0;
    ChunkGainMap gainMap;
};

/** Sample spans whose 16-bit values were multiplied by a power of two:
    [start, end) of channel 0 by 2^leftShift and of channel 1 by
    2^rightShift. Sixteen entries live inline. */
class GainRangeList
{
public:
    struct Range
    {
        uint8_t leftShift = 0;
        uint8_t rightShift = 0;
        int32_t start = 0;
        int32_t end = 0;
    };

    GainRangeList() = default;
    GainRangeList(GainRangeList&& other) noexcept;
    GainRangeList& operator=(GainRangeList&& other) noexcept;

    void reserve(int numRanges);
    void clear() noexcept { num = 0; }

    int size() const noexcept { return num; }
    bool isEmpty() const noexcept { return num == 0; }
    const Range& operator[](int i) const noexcept { return data()[i]; }
    const Range* begin() const noexcept { return data(); }
    const Range* end() const noexcept { return data() + num; }

    /** Widens an entry of the same shifts that touches r, else appends r. */
    void add(const Range& r);

    /** Drops, shortens or splits the entries so that none covers [start, end). */
    void remove(int start, int end);

private:
    Range* data() noexcept { return heap != nullptr ? heap.get() : inlineRanges; }
    const Range* data() const noexcept { return heap != nullptr ? heap.get() : inlineRanges; }
    void append(const Range& r);

    Range inlineRanges[16];
    std::unique_ptr<Range[]> heap;
    int capacity = 16;
    int num = 0;

    JUCE_DECLARE_NON_COPYABLE(GainRangeList)
};

/** One or two channels of samples, stored as floats or, at half the
    memory, as 16-bit values whose chunk gains are remembered as maps while
    decoding and as ranges afterwards, and applied whenever they become
    floats. A 16-bit sample v with shift g stands for v * (1 / 32767) * 2^-g.

    Copies and additions work between buffers of the same kind only. */
class RlacSampleBuffer
{
public:
    /** No channels, no samples, float storage. */
    RlacSampleBuffer();

    RlacSampleBuffer(bool useFloatStorage, int numChannels, int numSamples);

    /** Float storage over numChannels arrays owned elsewhere. */
    RlacSampleBuffer(float* const* channels, int numChannels, int numSamples);

    /** 16-bit storage over numChannels arrays owned elsewhere. */
    RlacSampleBuffer(int16_t* const* channels, int numChannels, int numSamples);

    /** A view of source from offset on, with its own empty gain maps and
        ranges; it must not outlive the source. */
    RlacSampleBuffer(RlacSampleBuffer& source, int offset);

    /** Makes this a view of source from offset on, or of arrays owned
        elsewhere, keeping the storage of its gain maps and ranges for the
        next decode. */
    void referTo(RlacSampleBuffer& source, int offset);
    void referTo(float* const* channels, int numChannels, int numSamples);
    void referTo(int16_t* const* channels, int numChannels, int numSamples);

    RlacSampleBuffer(RlacSampleBuffer&& other) noexcept;
    RlacSampleBuffer& operator=(RlacSampleBuffer&& other) noexcept;

    bool isFloatingPoint() const noexcept { return useFloat; }
    int getNumChannels() const noexcept { return numChannels; }
    int getNumSamples() const noexcept { return size; }

    /** Channel 1 reads give channel 0 (one-channel sources). */
    void setMonoMirror(bool shouldMirror) noexcept { monoMirror = shouldMirror; }
    bool isMonoMirrored() const noexcept { return monoMirror; }

    /** Grows to the nearest integer of numSamples * factor and clears, when smaller. */
    void growAndClear(int numSamples, double factor);
    void growAndClear(int numSamples);

    /** New storage of the current kind; contents are not kept. */
    void setSize(int newNumChannels, int numSamples);

    void clear();
    void clear(int start, int count);

    /** A float or int16_t pointer, or nullptr (see the mono mirror). */
    const void* getReadPointer(int channel, int start = 0) const noexcept;
    void* getWritePointer(int channel, int start = 0) noexcept;

    void copyFrom(const RlacSampleBuffer& source, int destStart, int sourceStart, int count);
    void addFrom(const RlacSampleBuffer& source, int destStart, int sourceStart, int count);

    /** The gain applies to float buffers only; 16-bit values are added unscaled. */
    void addFromWithGain(const RlacSampleBuffer& source, int destStart, int sourceStart, int count, float gain);

    void applyGainRamp(int channel, int start, int count, float startGain, float endGain);
    void applyGammaRamp(int channel, int start, int count, float startGain, float endGain, float gamma);

    /** The largest absolute float value in the span, gains applied. */
    float getMagnitude(int start, int count) const;

    void reverse(int start, int count);

    /** Writes count floats from start on into each destination. */
    void convertToFloat(float* const* destinations, int numDestinations, int start, int count) const;

    /** Applies the gain ranges to the 16-bit values themselves and empties
        them; keepFloatCopy also leaves the float values in the float buffer. */
    void bakeGainRanges(bool keepFloatCopy);

    /** Before a 16-bit decode that starts at this file sample. */
    void prepareGainMaps(int64_t startSampleInFile);

    /** After a decode: turns the gain maps over [0, numSamples) into ranges. */
    void rebuildGainRanges(int numSamples);

    void clearGainRanges(int start, int end);
    bool hasGainRanges() const noexcept { return !gainRanges.isEmpty(); }

    /** Takes over the ranges of source, a view of this buffer at offset. */
    void addGainRangesFrom(const RlacSampleBuffer& source, int offset);

    const GainRangeList& getGainRanges() const noexcept { return gainRanges; }
    bool hasRebuiltGains() const noexcept { return gainFlag; }

    juce::AudioBuffer<float>& getFloatBuffer() noexcept { return floatBuffer; }
    const juce::AudioBuffer<float>& getFloatBuffer() const noexcept { return floatBuffer; }
    Int16Buffer& getInt16Buffer(int channel) noexcept { return ints[channel & 1]; }
    const Int16Buffer& getInt16Buffer(int channel) const noexcept { return ints[channel & 1]; }
    ChunkGainMap& getGainMap(int channel) noexcept { return ints[channel & 1].getGainMap(); }
    const ChunkGainMap& getGainMap(int channel) const noexcept { return ints[channel & 1].getGainMap(); }

private:
    const int16_t* int16Channel(int channel) const noexcept;
    int clampCount(int start, int count) const noexcept;
    void reserveGainRanges();

    bool monoMirror = false;
    GainRangeList gainRanges;
    int numChannels = 0;
    int size = 0;
    bool gainFlag = false;
    bool useFloat = true;
    juce::AudioBuffer<float> floatBuffer;
    Int16Buffer ints[2];

    JUCE_DECLARE_NON_COPYABLE(RlacSampleBuffer)
};

} // namespace rlac
} // namespace runa
