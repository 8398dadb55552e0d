/*
 * Holds up to two channels of audio, either as floats or as 16-bit values where a gain range marks
 * a span whose stored values still have to be divided by 2^shift. prepareGainMaps sets up the
 * maps, rebuildGainRanges joins the shifts noted there per chunk into ranges, and convertToFloat
 * and getMagnitude apply them on reading. bakeGainRanges writes them into the samples instead.
 * Ranges count from the start of the buffer, so code that moves or replaces 16-bit samples has to
 * move or drop the ranges too.
 */
#include "modules/sampler/RlacSampleBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace runa
{
namespace rlac
{
namespace
{

constexpr float int16ToFloat = 1.0f / 32767.0f;
constexpr int mapSamplesInline = ChunkGainMap::numInlineEntries * ChunkGainMap::chunkSize;

// The cast drops the fraction, so 1.9 gives 1 and -1.9 gives -1. The range is tested first because
// casting NaN or a float outside the target type is undefined; the negated comparison sends NaN
// into the first branch.
int16_t saturate16(float v) noexcept
{
    // the integer part, held to the 16-bit range (NaN gives 0)
    if (!(v > -32768.0f))
        return v != v ? int16_t(0) : int16_t(-32768);

    return v >= 32767.0f ? int16_t(32767) : static_cast<int16_t>(v);
}

// The sum is formed on unsigned values, where overflow is defined as modulo 65536: 32767 + 1 gives
// -32768.
int16_t wrappingSum(int16_t a, int16_t b) noexcept
{
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint16_t>(a) + static_cast<uint16_t>(b)));
}

} // namespace

//==============================================================================
void ChunkGainMap::setOffset(int64_t startSampleInFile) noexcept
{
    // Position 5000 gives 904. A negative position gives a negative offset, which
    // rebuildGainRanges allows for.
    offset = static_cast<int>(startSampleInFile % 4096);
}

void ChunkGainMap::setSize(int numSamples)
{
    numSamples = std::max(0, numSamples);
    const int needed = numSamples <= mapSamplesInline ? numInlineEntries : (numSamples >> 10) + 4;

    // a larger map than ever before allocates; the storage is kept for the next
    useAllocated = needed > numInlineEntries;

    if (useAllocated && numAllocated < needed)
    {
        allocated.reset(new uint8_t[static_cast<size_t>(needed)]);
        numAllocated = needed;
    }

    numEntries = needed;
    // Zeroed on each call, so no shift of the earlier contents survives.
    std::fill(getData(), getData() + numEntries, uint8_t(0));
}

//==============================================================================
bool Int16Buffer::allocate(int numSamples)
{
    // The old memory goes first, so a failed allocation leaves an empty buffer, not the earlier
    // samples. Asking for zero samples counts as success.
    release();

    if (numSamples <= 0)
        return true;

    // aligned_alloc wants a size that is a multiple of the alignment: 5 samples are 10 bytes,
    // rounded up to 16.
    const auto bytes = (static_cast<size_t>(numSamples) * sizeof(int16_t) + 15u) & ~size_t(15);
    auto* p = static_cast<int16_t*>(std::aligned_alloc(16, bytes));

    if (p == nullptr)
        return false;

    std::memset(p, 0, bytes);
    owned.reset(p);
    size = numSamples;
    return true;
}

// The memory stays the caller's and must outlive the reference.
void Int16Buffer::referTo(int16_t* data, int numSamples) noexcept
{
    release();
    outside = data;
    size = data != nullptr ? std::max(0, numSamples) : 0;
}

void Int16Buffer::release() noexcept
{
    owned.reset();
    outside = nullptr;
    size = 0;
}

//==============================================================================
GainRangeList::GainRangeList(GainRangeList&& other) noexcept
{
    *this = std::move(other);
}

GainRangeList& GainRangeList::operator=(GainRangeList&& other) noexcept
{
    if (this != &other)
    {
        std::copy(other.inlineRanges, other.inlineRanges + 16, inlineRanges);
        heap = std::move(other.heap);
        capacity = other.capacity;
        num = other.num;
        // The heap block has moved away, so other is back to its 16 inline slots; a larger
        // capacity would let append write past them.
        other.capacity = 16;
        other.num = 0;
    }

    return *this;
}

// The copy is made while data() still gives the old storage. References to ranges taken before a
// call that grows the list are stale afterwards.
void GainRangeList::reserve(int numRanges)
{
    if (numRanges <= capacity)
        return;

    std::unique_ptr<Range[]> grown(new Range[static_cast<size_t>(numRanges)]);
    std::copy(data(), data() + num, grown.get());
    heap = std::move(grown);
    capacity = numRanges;
}

void GainRangeList::append(const Range& r)
{
    if (num == capacity)
        reserve(capacity * 2);

    data()[num++] = r;
}

void GainRangeList::add(const Range& r)
{
    if (r.start >= r.end)
        return;

    auto* d = data();

    for (int i = 0; i < num; ++i)
    {
        auto& e = d[i];

        if (e.leftShift == r.leftShift && e.rightShift == r.rightShift && (e.end == r.start || e.start == r.end))
        {
            e.start = std::min(e.start, r.start);
            e.end = std::max(e.end, r.end);
            return;
        }
    }

    append(r);
}

// Cuts a span out of the ranges. Removing 40..60 from 0..100 leaves 0..40 in place and appends
// 60..100 at the end, so the list is not sorted by position and its readers must look at all
// entries.
void GainRangeList::remove(int start, int end)
{
    // an empty span touches nothing
    if (start >= end)
        return;

    for (int i = 0; i < num;)
    {
        auto& e = data()[i];

        if (e.end <= start || e.start >= end)
        {
            ++i;
        }
        else if (e.start >= start && e.end <= end)
        {
            // The last range fills the gap and i stays put, so the moved one is examined as well.
            data()[i] = data()[num - 1];
            --num;
        }
        else if (e.start < start && e.end > end)
        {
            Range tail = e;
            tail.start = end;
            // e is shortened before append, which may move the storage and leave e dangling.
            e.end = start;
            append(tail);
            ++i;
        }
        else
        {
            if (e.start < start)
                e.end = start;
            else
                e.start = end;

            ++i;
        }
    }
}

//==============================================================================
RlacSampleBuffer::RlacSampleBuffer() = default;

RlacSampleBuffer::RlacSampleBuffer(bool useFloatStorage, int channels, int numSamples)
    : monoMirror(channels == 1), numChannels(juce::jlimit(0, 2, channels)), useFloat(useFloatStorage)
{
    numSamples = std::max(0, numSamples);

    if (useFloat)
    {
        floatBuffer.setSize(numChannels, numSamples);
        floatBuffer.clear();
        size = numSamples;
    }
    else
    {
        floatBuffer.setSize(numChannels, 0);
        setSize(numChannels, numSamples);
    }

    reserveGainRanges();
}

RlacSampleBuffer::RlacSampleBuffer(float* const* channels, int channelCount, int numSamples)
{
    referTo(channels, channelCount, numSamples);
}

RlacSampleBuffer::RlacSampleBuffer(int16_t* const* channels, int channelCount, int numSamples)
{
    referTo(channels, channelCount, numSamples);
}

// Refers to the caller's channels without copying them, so they have to stay valid while this
// buffer uses them.
void RlacSampleBuffer::referTo(float* const* channels, int channelCount, int numSamples)
{
    monoMirror = channelCount == 1;
    numChannels = juce::jlimit(0, 2, channelCount);
    size = std::max(0, numSamples);
    useFloat = true;
    gainFlag = false;
    gainRanges.clear();
    floatBuffer = juce::AudioBuffer<float>(channels, numChannels, size);
}

void RlacSampleBuffer::referTo(int16_t* const* channels, int channelCount, int numSamples)
{
    monoMirror = channelCount == 1;
    numChannels = juce::jlimit(0, 2, channelCount);
    size = std::max(0, numSamples);
    useFloat = false;
    gainFlag = false;
    gainRanges.clear();

    for (int c = 0; c < 2; ++c)
        ints[c].referTo(c < numChannels ? channels[c] : nullptr, size);
}

RlacSampleBuffer::RlacSampleBuffer(RlacSampleBuffer& source, int offset)
{
    referTo(source, offset);
}

// Makes a view from offset to the source's end, so writes land in the source's memory. The view
// starts without gain ranges; those gathered in it reach the source through addGainRangesFrom with
// the same offset.
void RlacSampleBuffer::referTo(RlacSampleBuffer& source, int offset)
{
    monoMirror = source.monoMirror;
    numChannels = source.numChannels;
    useFloat = source.useFloat;
    gainFlag = false;
    gainRanges.clear();
    offset = juce::jlimit(0, source.size, offset);
    size = source.size - offset;

    if (useFloat)
    {
        if (numChannels > 0 && source.floatBuffer.getNumChannels() >= numChannels)
            floatBuffer =
                juce::AudioBuffer<float>(source.floatBuffer.getArrayOfWritePointers(), numChannels, offset, size);
        else
            size = 0;

        return;
    }

    for (int c = 0; c < 2; ++c)
    {
        auto& s = source.ints[c];
        // A mono source's second channel has size 0, and at offset == size nothing is left to
        // point at; both end as a null reference of size 0.
        ints[c].referTo(s.getSize() > offset ? s.getData(offset) : nullptr, s.getSize() - offset);
    }
}

RlacSampleBuffer::RlacSampleBuffer(RlacSampleBuffer&& other) noexcept
{
    *this = std::move(other);
}

RlacSampleBuffer& RlacSampleBuffer::operator=(RlacSampleBuffer&& other) noexcept
{
    if (this != &other)
    {
        monoMirror = other.monoMirror;
        gainRanges = std::move(other.gainRanges);
        numChannels = other.numChannels;
        size = other.size;
        gainFlag = other.gainFlag;
        useFloat = other.useFloat;
        floatBuffer = std::move(other.floatBuffer);
        ints[0] = std::move(other.ints[0]);
        ints[1] = std::move(other.ints[1]);
        other.ints[0].release();
        other.ints[1].release();
        other.numChannels = 0;
        other.size = 0;
    }

    return *this;
}

// Makes room for one range per chunk touched. 14 whole chunks and a rest, starting inside a chunk,
// touch at most 16, and 17 slots are reserved; below 14 the 16 slots are enough. rebuildGainRanges
// can then fill an empty list without allocating.
void RlacSampleBuffer::reserveGainRanges()
{
    const int chunks = size / ChunkGainMap::chunkSize;
    gainRanges.reserve(chunks >= 14 ? chunks + 3 : 16);
}

// With size 100, start 90 and count 30 give 10. A negative count comes back unchanged for a valid
// start, so callers test for <= 0 and not just 0.
int RlacSampleBuffer::clampCount(int start, int count) const noexcept
{
    if (start < 0 || start >= size)
        return 0;

    return std::min(count, size - start);
}

// For 1000 samples and factor 1.5 the target is 1500. Growing discards the contents; a buffer
// already large enough keeps both its size and its samples.
void RlacSampleBuffer::growAndClear(int numSamples, double factor)
{
    const int target = juce::roundToInt(static_cast<double>(numSamples) * factor);
    const int current = useFloat ? floatBuffer.getNumSamples() : ints[0].getSize();

    if (current < target)
    {
        setSize(numChannels, target);
        clear();
    }
}

void RlacSampleBuffer::growAndClear(int numSamples)
{
    growAndClear(numSamples, 1.0);
}

void RlacSampleBuffer::setSize(int newNumChannels, int numSamples)
{
    numChannels = juce::jlimit(0, 2, newNumChannels);
    numSamples = std::max(0, numSamples);

    if (useFloat)
    {
        floatBuffer.setSize(numChannels, numSamples, false, true, false);
        size = floatBuffer.getNumSamples();
        return;
    }

    ints[0].allocate(numSamples);
    ints[1].allocate(numChannels == 2 ? numSamples : 0);

    // The maps described the discarded samples; prepareGainMaps sets them up again.
    for (auto& c : ints)
        c.getGainMap() = ChunkGainMap();

    gainRanges.clear();
    gainFlag = false;
    size = ints[0].getSize();
}

void RlacSampleBuffer::clear()
{
    if (useFloat)
    {
        floatBuffer.clear();
        return;
    }

    for (auto& c : ints)
        if (c.getSize() > 0)
            std::fill(c.getData(), c.getData() + c.getSize(), int16_t(0));

    gainRanges.clear();
}

void RlacSampleBuffer::clear(int start, int count)
{
    count = clampCount(start, count);

    if (count <= 0)
        return;

    if (useFloat)
    {
        floatBuffer.clear(start, count);
        return;
    }

    for (auto& c : ints)
        if (c.getSize() >= start + count)
            std::fill(c.getData(start), c.getData(start) + count, int16_t(0));

    // Zeros need no shift, and a range left here would lower samples written to this span later.
    gainRanges.remove(start, start + count);
}

// Reading is lenient about channels: float storage wraps the number, and 16-bit storage answers
// channel 1 with channel 0 when mono or mirrored. start must already be in range.
const void* RlacSampleBuffer::getReadPointer(int channel, int start) const noexcept
{
    if (numChannels == 0)
        return nullptr;

    if (useFloat)
        return floatBuffer.getReadPointer(channel % numChannels, start);

    if (channel == 0)
        return ints[0].getData(start);

    if (channel == 1)
        return numChannels == 2 && !monoMirror ? ints[1].getData(start) : ints[0].getData(start);

    return nullptr;
}

// Unlike reading, a channel that does not exist gives null, so asking for channel 1 of a mono
// buffer does not alter channel 0 a second time.
void* RlacSampleBuffer::getWritePointer(int channel, int start) noexcept
{
    if (channel < 0 || channel >= numChannels)
        return nullptr;

    if (useFloat)
        return floatBuffer.getWritePointer(channel, start);

    return start >= 0 && start < ints[channel].getSize() ? ints[channel].getData(start) : nullptr;
}

const int16_t* RlacSampleBuffer::int16Channel(int channel) const noexcept
{
    return static_cast<const int16_t*>(getReadPointer(channel));
}

// Copies the stored values with their shifts unapplied, which is why the matching ranges have to
// follow. Both buffers need the same kind of storage, otherwise nothing is copied, and 16-bit
// spans must not overlap, as memcpy is used.
void RlacSampleBuffer::copyFrom(const RlacSampleBuffer& source, int destStart, int sourceStart, int count)
{
    if (source.useFloat != useFloat || destStart < 0 || sourceStart < 0)
        return;

    count = std::min({count, size - destStart, source.size - sourceStart});

    if (count <= 0)
        return;

    for (int c = 0; c < numChannels; ++c)
    {
        const int from = c == 1 && source.numChannels < 2 ? 0 : c;

        if (useFloat)
            floatBuffer.copyFrom(c, destStart, source.floatBuffer, from, sourceStart, count);
        else if (auto* d = static_cast<int16_t*>(getWritePointer(c, destStart)))
            std::memcpy(d, source.int16Channel(from) + sourceStart, static_cast<size_t>(count) * sizeof(int16_t));
    }

    if (useFloat)
        return;

    // Old ranges of the span go first, or they would lower the new samples too.
    gainRanges.remove(destStart, destStart + count);
    const bool sourceIsMono = source.monoMirror || source.numChannels < 2;
    const int move = destStart - sourceStart;

    for (const auto& r : source.gainRanges)
    {
        // A range 100..300 copied from 200 for 50 samples to position 0 is cut to 200..250 and,
        // with move = -200, lands at 0..50.
        const int s = std::max(r.start, sourceStart), e = std::min(r.end, sourceStart + count);

        if (s >= e || (r.leftShift == 0 && r.rightShift == 0))
            continue;

        // a mirrored source's second channel is its first
        gainRanges.add({r.leftShift, sourceIsMono ? r.leftShift : r.rightShift, s + move, e + move});
    }
}

void RlacSampleBuffer::addFrom(const RlacSampleBuffer& source, int destStart, int sourceStart, int count)
{
    addFromWithGain(source, destStart, sourceStart, count, 1.0f);
}

void RlacSampleBuffer::addFromWithGain(const RlacSampleBuffer& source, int destStart, int sourceStart, int count,
                                       float gain)
{
    if (source.useFloat != useFloat || destStart < 0 || sourceStart < 0)
        return;

    count = std::min({count, size - destStart, source.size - sourceStart});

    if (count <= 0)
        return;

    for (int c = 0; c < numChannels; ++c)
    {
        const int from = c == 1 && source.numChannels < 2 ? 0 : c;

        if (useFloat)
        {
            floatBuffer.addFrom(c, destStart, source.floatBuffer, from, sourceStart, count, gain);
        }
        else if (auto* d = static_cast<int16_t*>(getWritePointer(c, destStart)))
        {
            const auto* s = source.int16Channel(from) + sourceStart;

            for (int i = 0; i < count; ++i)
                d[i] = wrappingSum(d[i], s[i]);
        }
    }
}

// Scales the stored values only; a gain range is a plain factor applied later, so it stays as it
// is. Steps follow the requested count, so a ramp cut off by the buffer's end keeps its slope.
void RlacSampleBuffer::applyGainRamp(int channel, int start, int count, float startGain, float endGain)
{
    const int n = clampCount(start, count);

    if (n <= 0 || channel < 0 || channel >= numChannels)
        return;

    if (useFloat)
    {
        // the step follows the requested count, as the float ramp does
        const float step = (endGain - startGain) / static_cast<float>(count);

        // Silence stays silence, and asking for a write pointer would reset the flag that marks
        // the buffer as cleared.
        if (floatBuffer.hasBeenCleared())
            return;

        if (startGain == endGain)
        {
            floatBuffer.applyGain(channel, start, n, startGain);
            return;
        }

        auto* d = floatBuffer.getWritePointer(channel, start);
        float g = startGain;

        for (int i = 0; i < n; ++i, g += step)
            d[i] *= g;

        return;
    }

    auto* d = static_cast<int16_t*>(getWritePointer(channel, start));

    if (d == nullptr)
        return;

    // Here the last sample gets endGain: 5 samples from 0 to 1 use 0, 0.25, 0.5, 0.75 and 1,
    // whereas the float ramp above ends at 0.8. A single sample gets startGain, without a division
    // by zero.
    const float step = count > 1 ? (endGain - startGain) / static_cast<float>(count - 1) : 0.0f;
    float g = startGain;

    for (int i = 0; i < n; ++i, g += step)
        d[i] = saturate16(static_cast<float>(d[i]) * g);
}

void RlacSampleBuffer::applyGammaRamp(int channel, int start, int count, float startGain, float endGain, float gamma)
{
    if (gamma == 1.0f)
    {
        applyGainRamp(channel, start, count, startGain, endGain);
        return;
    }

    const int n = clampCount(start, count);
    auto* d = n > 0 ? getWritePointer(channel, start) : nullptr;

    if (d == nullptr)
        return;

    for (int i = 0; i < n; ++i)
    {
        const float t = static_cast<float>(i) / static_cast<float>(count);
        // Halfway through a ramp from 0 to 1 with gamma 2, t is 0.5 and the gain 0.25. t stays
        // below 1, so the ramp stops one step short of endGain. A negative base with a fractional
        // gamma gives NaN, which saturate16 turns into 0.
        const float g = std::pow(t * (endGain - startGain) + startGain, gamma);

        if (useFloat)
            static_cast<float*>(d)[i] *= g;
        else
            static_cast<int16_t*>(d)[i] = saturate16(static_cast<float>(static_cast<int16_t*>(d)[i]) * g);
    }
}

float RlacSampleBuffer::getMagnitude(int start, int count) const
{
    count = clampCount(start, count);

    if (count <= 0)
        return 0.0f;

    if (useFloat)
        return floatBuffer.getMagnitude(start, count);

    const int end = start + count;
    const bool mirrored = monoMirror || numChannels < 2;
    float magnitude = 0.0f;

    for (int c = 0; c < (mirrored ? 1 : 2); ++c)
    {
        const auto* d = int16Channel(c);

        if (d == nullptr)
            continue;

        // walk the span in pieces of one shift each
        for (int pos = start; pos < end;)
        {
            // With a range 100..200, the span 50..250 splits into 50..100, 100..200 and 200..250.
            // The whole list is searched for each piece because it is unsorted. An end is taken
            // only if it lies after pos, so the walk always advances.
            int shift = 0, pieceEnd = end;

            for (const auto& r : gainRanges)
            {
                if (r.start <= pos && pos < r.end)
                {
                    shift = c == 0 ? r.leftShift : r.rightShift;
                    pieceEnd = std::min(pieceEnd, r.end);
                }
                else if (r.start > pos)
                {
                    pieceEnd = std::min(pieceEnd, r.start);
                }
            }

            // Samples are widened to int before abs, so that -32768 has a positive counterpart.
            int peak = 0;

            for (int i = pos; i < pieceEnd; ++i)
                peak = std::max(peak, std::abs(static_cast<int>(d[i])));

            // A peak of 16384 under shift 2 counts as about 0.5 * 0.25 = 0.125.
            magnitude =
                std::max(magnitude, static_cast<float>(peak) * int16ToFloat * std::exp2(-static_cast<float>(shift)));
            pos = pieceEnd;
        }
    }

    return magnitude;
}

void RlacSampleBuffer::reverse(int start, int count)
{
    count = clampCount(start, count);

    if (count <= 0)
        return;

    // Ranges are tied to positions, so reversing the samples under them would put shifts on the
    // wrong ones. Baking covers the whole buffer, not just the reversed span.
    if (!useFloat && (gainFlag || hasGainRanges()))
        bakeGainRanges(false);

    for (int c = 0; c < numChannels; ++c)
    {
        if (auto* d = getWritePointer(c, start))
        {
            if (useFloat)
                std::reverse(static_cast<float*>(d), static_cast<float*>(d) + count);
            else if (ints[c].getSize() >= start + count)
                std::reverse(static_cast<int16_t*>(d), static_cast<int16_t*>(d) + count);
        }
    }
}

void RlacSampleBuffer::convertToFloat(float* const* destinations, int numDestinations, int start, int count) const
{
    count = clampCount(start, count);

    if (count <= 0 || destinations == nullptr || numChannels == 0)
        return;

    if (useFloat)
    {
        for (int c = 0; c < numDestinations; ++c)
            if (destinations[c] != nullptr)
                juce::FloatVectorOperations::copy(destinations[c], floatBuffer.getReadPointer(c % numChannels, start),
                                                  count);
        return;
    }

    const bool mirrored = monoMirror || numChannels < 2;
    const int end = start + count;

    for (int c = 0; c < std::min(numDestinations, 2); ++c)
    {
        auto* d = destinations[c];

        if (d == nullptr)
            continue;

        // Channel 0 is finished by now, shifts included, so its result can be copied. Without a
        // first destination, the code below works out channel 1 from the first channel's samples
        // and left shifts.
        if (c == 1 && mirrored && destinations[0] != nullptr)
        {
            juce::FloatVectorOperations::copy(d, destinations[0], count);
            continue;
        }

        const auto* s = int16Channel(c) + start;

        for (int i = 0; i < count; ++i)
            d[i] = static_cast<float>(s[i]) * int16ToFloat;

        for (const auto& r : gainRanges)
        {
            const int shift = c == 0 || mirrored ? r.leftShift : r.rightShift;
            const int a = std::max(r.start, start), b = std::min(r.end, end);

            if (shift != 0 && a < b)
                juce::FloatVectorOperations::multiply(d + (a - start), std::exp2(-static_cast<float>(shift)), b - a);
        }
    }
}

// Divides the stored values by their shifts and drops the ranges, after which the samples can be
// read without them. Low bits are lost, so the optional float copy is made first, while values and
// ranges are still whole.
void RlacSampleBuffer::bakeGainRanges(bool keepFloatCopy)
{
    if (useFloat)
        return;

    if (keepFloatCopy)
    {
        floatBuffer.setSize(numChannels, size, false, false, true);
        convertToFloat(floatBuffer.getArrayOfWritePointers(), numChannels, 0, size);
    }

    const bool mirrored = monoMirror || numChannels < 2;

    for (const auto& r : gainRanges)
    {
        for (int c = 0; c < (mirrored ? 1 : 2); ++c)
        {
            const int shift = c == 0 ? r.leftShift : r.rightShift;
            const int a = std::max(0, r.start), b = std::min(r.end, ints[c].getSize());

            if (shift == 0 || a >= b)
                continue;

            // the shifted value, truncated toward zero like the float form
            auto* d = ints[c].getData();
            // Division goes toward zero where a right shift would not: -5 / 2 is -2, but -5 >> 1
            // is -3. The limit of 30 keeps 1 << shift inside an int, and a 16-bit value divided by
            // that is 0 anyway.
            const int divisor = 1 << std::min(shift, 30);

            for (int i = a; i < b; ++i)
                d[i] = static_cast<int16_t>(d[i] / divisor);
        }
    }

    gainRanges.clear();
    gainFlag = false;
}

void RlacSampleBuffer::prepareGainMaps(int64_t startSampleInFile)
{
    for (auto& c : ints)
    {
        auto& map = c.getGainMap();
        map.setOffset(startSampleInFile);
        // The map also has to cover the samples between the offset's origin and the buffer's
        // start, so setOffset must come first.
        map.setSize(map.getOffset() + size);
        map.setActive(false);
    }

    // float buffers keep no ranges: their gains are applied while decoding
    if (!useFloat)
        reserveGainRanges();
}

// Turns the shifts per chunk into ranges in buffer positions, with one run for neighbouring chunks
// of equal shifts. It just adds to the list, so ranges of earlier samples have to be cleared
// beforehand.
void RlacSampleBuffer::rebuildGainRanges(int numSamples)
{
    gainFlag = true;
    numSamples = std::min(numSamples, size);

    const auto& left = ints[0].getGainMap();
    const auto& right = ints[1].getGainMap();
    const bool mirrored = monoMirror || numChannels < 2;
    const int offset = left.getOffset();

    GainRangeList::Range run;
    bool hasRun = false;

    const auto flush = [&]
    {
        if (hasRun && (run.leftShift != 0 || run.rightShift != 0))
            gainRanges.add(run);
    };

    for (int pos = 0; pos < numSamples;)
    {
        const int at = pos + offset;
        const int chunk = at >= 0 ? at / ChunkGainMap::chunkSize : -1;
        // With an offset inside chunk 0, the first piece ends at chunkSize - offset. With an
        // offset of -5, the first 5 samples lie before any chunk and form a piece of their own.
        const int pieceEnd =
            std::min(numSamples, chunk >= 0 ? (chunk + 1) * ChunkGainMap::chunkSize - offset : -offset);
        const uint8_t l = left.getGain(chunk);
        // Mirrored buffers use the left shift for both channels, so the right one is held at 0 and
        // cannot split a run.
        const uint8_t r = mirrored ? uint8_t(0) : right.getGain(chunk);

        if (hasRun && run.leftShift == l && run.rightShift == r)
        {
            run.end = pieceEnd;
        }
        else
        {
            flush();
            run = {l, r, pos, pieceEnd};
            hasRun = true;
        }

        pos = pieceEnd;
    }

    // The last run has no successor to flush it.
    flush();
}

void RlacSampleBuffer::clearGainRanges(int start, int end)
{
    if (start <= 0 && end >= size)
        gainRanges.clear();
    else
        gainRanges.remove(start, end);
}

// Takes over a part's ranges at its place in this buffer: with offset 500, 0..100 becomes
// 500..600. The span is cleared first, so old ranges do not act on top of the new ones.
void RlacSampleBuffer::addGainRangesFrom(const RlacSampleBuffer& source, int offset)
{
    clearGainRanges(offset, offset + source.size);

    for (const auto& r : source.gainRanges)
        gainRanges.add({r.leftShift, r.rightShift, r.start + offset, r.end + offset});

    gainFlag = gainFlag || source.gainFlag;
}

} // namespace rlac
} // namespace runa
