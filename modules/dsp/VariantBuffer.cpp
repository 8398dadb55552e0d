/*
 * Implements a float buffer that either owns its samples or views samples held elsewhere, plus the
 * functions scripts call on it. The samples pointer and size always change together in pointTo(),
 * while ownedData, referencedBuffer and retiredStorage decide what stays alive behind them.
 * Re-pointing therefore follows a fixed order: secure the new source, move the pointer, then let
 * releaseStorage() free or retire the old storage. Script calls arrive through native functions
 * that find the buffer in thisObject, clamp their arguments and forward to the class or compute
 * the result themselves. The factory at the end recycles pooled buffers as views, using the
 * reference count to tell which are free.
 */
#include "modules/dsp/VariantBuffer.h"

#include "core/util/FloatSanitizers.h"
#include "core/util/MemoryBlockText.h"
#include "core/util/RelaxedFloatAccess.h"
#include "core/util/StoredNumber.h"
#include "modules/dsp/PitchDetection.h"

#include <cmath>
#include <cstring>

namespace variant_buffer_cpp
{
/** The largest absolute sample, as the toolkit's audio buffer measures it. */
float magnitudeOf(const float* data, int numSamples)
{
    const auto r = juce::FloatVectorOperations::findMinAndMax(data, numSamples);
    // Negating both ends covers a range on either side of zero: for samples between -0.8 and 0.5
    // the result is 0.8.
    return juce::jmax(r.getStart(), -r.getStart(), r.getEnd(), -r.getEnd());
}
} // namespace variant_buffer_cpp

namespace juce
{

VariantBuffer::VariantBuffer(int numSamples)
{
    // A negative size from a script becomes an empty buffer instead of a huge allocation after the
    // cast to size_t.
    const auto numToOwn = juce::jmax(0, numSamples);

    if (numToOwn > 0)
        ownedData.calloc(static_cast<size_t>(numToOwn));

    pointTo(ownedData.get(), numToOwn);
    addMethods();
}

VariantBuffer::VariantBuffer(float* data, int numSamples)
{
    pointTo(data, numSamples);
    addMethods();
}

VariantBuffer::VariantBuffer(VariantBuffer* other, int offset, int count)
{
    // Nothing is held yet, so releaseStorage(), called within referToBuffer(), returns at once.
    pointTo(nullptr, 0);
    referToBuffer(other, offset, count);
    addMethods();
}

VariantBuffer::~VariantBuffer()
{
    // Weak references must read as null before the members they could reach are destroyed.
    masterReference.clear();
}

// Sets pointer and size as a pair and leaves ownership alone; the caller must make sure that
// something keeps the data alive. Null data or a size below 1 gives the shared placeholder with
// size 0, so size, not the pointer, tells whether there are samples.
void VariantBuffer::pointTo(float* data, int numSamples)
{
    // an empty buffer still refers to something valid
    static float emptyData = 0.0f;

    const bool isEmpty = data == nullptr || numSamples <= 0;
    samples = isEmpty ? &emptyData : data;
    size = isEmpty ? 0 : numSamples;
}

// Follows the chain of references from the other buffer towards the storage and reports whether
// this buffer is on it. The other buffer itself counts as the first link, so a buffer owns its own
// samples here.
bool VariantBuffer::ownsSamplesOf(const VariantBuffer* other) const noexcept
{
    for (auto* b = other; b != nullptr; b = b->referencedBuffer.get())
    {
        if (b == this)
            return true;
    }

    return false;
}

void VariantBuffer::referToBuffer(VariantBuffer* other, int offset, int count)
{
    if (other == nullptr)
    {
        referToData(nullptr, 0);
        return;
    }

    const auto otherSize = other->size;
    // The offset is clamped first and the count then shortened to what is left: with 10 samples,
    // offset 8 and count 5 give start 8 and 2 samples. A negative count takes everything up to the
    // end.
    const auto start = juce::jlimit(0, otherSize, offset);
    const auto maxCount = otherSize - start;
    const auto numSamples = count < 0 ? maxCount : juce::jmin(count, maxCount);
    auto* data = numSamples > 0 ? other->samples + start : nullptr;

    if (ownsSamplesOf(other))
    {
        // the other buffer is this one or a view into it: its samples live in
        // what this buffer holds now, so keep that and only narrow the view
        // (a counted reference here would also never be released)
        pointTo(data, numSamples);
        return;
    }

    // The other buffer may be held only through the reference that releaseStorage() is about to
    // drop, for example when this buffer views a view of it. The extra reference bridges that gap
    // until referencedBuffer takes over.
    Ptr keepAlive(other);
    pointTo(data, numSamples);
    releaseStorage();
    referencedBuffer = keepAlive;
}

void VariantBuffer::referToData(float* data, int numSamples)
{
    // data inside the current samples stays valid only while whatever holds
    // them is kept
    const auto* current = getReadPointer();
    // Must be worked out before pointTo() overwrites the samples pointer and size it compares
    // against.
    const bool insideCurrent = data != nullptr && current != nullptr && data >= current && data < current + size;

    pointTo(data, numSamples);

    if (!insideCurrent)
        releaseStorage();
}

// Gives up what the buffer holds, in one of two ways. With at most one reference to this buffer
// the storage is freed at once; with more, it moves into a helper object. Callers re-point the
// samples beforehand, so these never refer to freed memory.
void VariantBuffer::releaseStorage()
{
    if (ownedData == nullptr && referencedBuffer == nullptr)
        return;

    // views made from this buffer point into what it holds: while anyone
    // else holds it, the storage stays alive with it
    if (getReferenceCount() > 1)
    {
        // The swaps move the storage without copying samples, so pointers held by views stay
        // valid. Storage retired earlier moves into the new helper as well, which forms a chain
        // and keeps every older block alive after repeated replacements.
        Ptr retired = new VariantBuffer(0);
        std::swap(retired->ownedData, ownedData);
        std::swap(retired->referencedBuffer, referencedBuffer);
        std::swap(retired->retiredStorage, retiredStorage);
        retiredStorage = retired;
        return;
    }

    ownedData.free();
    referencedBuffer = nullptr;
}

float VariantBuffer::sanitise(float value) noexcept
{
    runa::FloatSanitizers::sanitizeFloatNumber(value);
    return value;
}

// Returns null for an empty buffer rather than the placeholder's address, so callers check the
// size before they do arithmetic on the pointer.
float* VariantBuffer::getWritePointer() noexcept
{
    return size > 0 ? samples : nullptr;
}

const float* VariantBuffer::getReadPointer() const noexcept
{
    return size > 0 ? samples : nullptr;
}

juce::String VariantBuffer::toDebugString() const
{
    juce::String s;
    s << "Buffer (size: " << juce::String(size) << ")";

    if (size > 0)
    {
        // Summed as double to limit rounding over long buffers. Samples 0.5 and -1 give a sum of
        // 1.25 and an RMS of 0.791.
        double sum = 0.0;

        for (int i = 0; i < size; ++i)
            sum += samples[i] * samples[i];

        s << ", Max: " << juce::String(variant_buffer_cpp::magnitudeOf(samples, size), 3);
        s << ", RMS: " << juce::String(static_cast<float>(std::sqrt(sum / size)), 3);
    }

    return s;
}

// The kind carries its own trailing space: "get " yields "Invalid get sample index", an empty kind
// yields "Invalid sample index".
juce::String VariantBuffer::indexError(const char* kind, int index) const
{
    return toDebugString() + " Error: Invalid " + juce::String(kind) + "sample index: " + juce::String(index);
}

juce::var VariantBuffer::getSample(int index) const
{
    // One test rejects negative indices, indices past the end and every index into an empty
    // buffer.
    if (!juce::isPositiveAndBelow(index, size))
        throw indexError("get ", index);

    return static_cast<double>(runa::RelaxedFloatAccess::load(samples + index));
}

void VariantBuffer::setSample(int index, float newValue)
{
    if (!juce::isPositiveAndBelow(index, size))
        throw indexError("set ", index);

    runa::RelaxedFloatAccess::store(samples + index, sanitise(newValue));
}

float VariantBuffer::loadSample(int index) const
{
    if (!juce::isPositiveAndBelow(index, size))
        throw indexError("", index);

    return runa::RelaxedFloatAccess::load(samples + index);
}

void VariantBuffer::storeSample(int index, float newValue)
{
    if (!juce::isPositiveAndBelow(index, size))
        throw indexError("", index);

    runa::RelaxedFloatAccess::store(samples + index, newValue);
}

// The reference is valid only while the buffer keeps its current storage, and writes through it
// are neither sanitised nor atomic.
float& VariantBuffer::sampleRef(int index)
{
    if (!juce::isPositiveAndBelow(index, size))
        throw indexError("", index);

    return samples[index];
}

VariantBuffer& VariantBuffer::operator+=(float value)
{
    if (size > 0)
        juce::FloatVectorOperations::add(getWritePointer(), sanitise(value), size);

    return *this;
}

VariantBuffer& VariantBuffer::operator-=(float value)
{
    if (size > 0)
        juce::FloatVectorOperations::add(getWritePointer(), -sanitise(value), size);

    return *this;
}

// A NaN or infinite factor is sanitised to 0 and so silences the buffer, whereas the same operand
// leaves the samples as they are in an addition.
VariantBuffer& VariantBuffer::operator*=(float value)
{
    if (size > 0)
        juce::FloatVectorOperations::multiply(getWritePointer(), sanitise(value), size);

    return *this;
}

// The other buffer may be longer; only its first size samples are used. Unlike a number operand,
// its samples are not sanitised, and neither is the result.
VariantBuffer& VariantBuffer::operator+=(const VariantBuffer& other)
{
    if (other.size < size)
        throw juce::String("second buffer too small: " + juce::String(size));

    if (size > 0)
        juce::FloatVectorOperations::add(getWritePointer(), other.getReadPointer(), size);

    return *this;
}

VariantBuffer& VariantBuffer::operator-=(const VariantBuffer& other)
{
    if (other.size < size)
        throw juce::String("second buffer too small: " + juce::String(size));

    if (size > 0)
        juce::FloatVectorOperations::subtract(getWritePointer(), other.getReadPointer(), size);

    return *this;
}

VariantBuffer& VariantBuffer::operator*=(const VariantBuffer& other)
{
    if (other.size < size)
        throw juce::String("second buffer too small: " + juce::String(other.size));

    if (size > 0)
        juce::FloatVectorOperations::multiply(getWritePointer(), other.getReadPointer(), size);

    return *this;
}

VariantBuffer& VariantBuffer::operator<<(float value)
{
    if (size > 0)
        juce::FloatVectorOperations::fill(getWritePointer(), sanitise(value), size);

    return *this;
}

VariantBuffer& VariantBuffer::operator<<(const VariantBuffer& source)
{
    if (source.size < size)
        throw juce::String("second buffer too small: " + juce::String(size));

    // Assigning a buffer to itself needs no copy but still sanitises the samples.
    if (size > 0 && &source != this)
    {
        juce::FloatVectorOperations::copy(getWritePointer(), source.getReadPointer(), size);
        runa::FloatSanitizers::sanitizeArray(getWritePointer(), size);
    }
    else if (size > 0)
    {
        runa::FloatSanitizers::sanitizeArray(getWritePointer(), size);
    }

    return *this;
}

void VariantBuffer::operator>>(VariantBuffer& destination) const
{
    if (destination.size < size)
        throw juce::String("destination buffer too small: " + juce::String(size));

    if (size > 0 && &destination != this)
        juce::FloatVectorOperations::copy(destination.getWritePointer(), getReadPointer(), size);

    // Covers the whole destination, so samples behind the copied part are sanitised too, even when
    // this buffer is empty.
    if (destination.size > 0)
        runa::FloatSanitizers::sanitizeArray(destination.getWritePointer(), destination.size);
}

void VariantBuffer::fillWith(float value)
{
    if (size > 0)
        juce::FloatVectorOperations::fill(getWritePointer(), value, size);
}

void VariantBuffer::normalise(float gain)
{
    if (size <= 0)
        return;

    const auto peak = variant_buffer_cpp::magnitudeOf(samples, size);

    // The test avoids dividing by zero for silence. With a peak of 0.5 and a gain of 1 every
    // sample is doubled.
    if (peak > 0.0f)
        juce::FloatVectorOperations::multiply(getWritePointer(), gain / peak, size);
}

juce::String VariantBuffer::toCharString(int numChars, float low, float high) const
{
    if (size <= 0)
        return {};

    // Keeping the number within 1 and size makes blockLength at least 1; a block length of 0 would
    // never advance the loop below. The division rounds down, so there can be more blocks than
    // requested: 11 samples and 4 requested give length 2 and six blocks, the last with one
    // sample.
    numChars = juce::jlimit(1, size, numChars < 2 ? 1 : numChars);
    const auto blockLength = size / numChars;
    const auto* data = getReadPointer();

    juce::String result;
    result.preallocateBytes(static_cast<size_t>(2 * (size / blockLength + 1)));

    // Code 92 is the backslash. Shifting it and all higher codes up by one leaves it out and maps
    // 40 to 124 onto 40 to 125.
    auto toCode = [](int code) { return static_cast<juce::juce_wchar>(code >= 92 ? code + 1 : code); };

    for (int start = 0; start < size; start += blockLength)
    {
        const auto range =
            juce::FloatVectorOperations::findMinAndMax(data + start, juce::jmin(blockLength, size - start));
        // Keeps the sign of the larger excursion; when both sides are equal the positive one wins.
        const auto e = std::abs(range.getStart()) > range.getEnd() ? range.getStart() : range.getEnd();

        // a range without width puts every block at its bottom
        auto h = 0.0f;

        if (high != low)
            h = (juce::jlimit(juce::jmin(low, high), juce::jmax(low, high), e) - low) / (high - low) * 84.0f;

        // The first character holds the whole steps of h, the second the remainder in steps of
        // 1/84. With the range 0 to 1, a value of 0.3 gives h = 25.2, hence code 65 and, from 0.2
        // * 84 = 16.8, code 56: "A8".
        result << juce::String::charToString(toCode(40 + static_cast<int>(h)));
        result << juce::String::charToString(toCode(40 + static_cast<int>(84.0f * (h - std::floor(h)))));
    }

    return result;
}

juce::String VariantBuffer::toBase64() const
{
    return "Buffer" + runa::MemoryBlockText::encode(getReadPointer(), sizeof(float) * static_cast<size_t>(size));
}

bool VariantBuffer::fromBase64(const juce::String& text)
{
    if (!text.startsWith("Buffer"))
        return false;

    const auto encoded = text.substring(6);

    // the count before "." is checked before the text is decoded
    std::uint64_t numBytes = 0;

    for (auto p = encoded.getCharPointer(); !p.isEmpty() && *p != '.'; ++p)
    {
        if (*p < '0' || *p > '9')
            return false;

        numBytes = numBytes * 10 + static_cast<std::uint64_t>(*p - '0');

        // Checking after each digit keeps the count small enough that the next multiplication by
        // 10 cannot overflow, however many digits the text has.
        if (numBytes > static_cast<std::uint64_t>(MaxBase64Bytes))
            throw juce::String("Too big");
    }

    juce::MemoryBlock mb;

    if (!runa::MemoryBlockText::decode(encoded, mb))
        return false;

    // Bytes that do not fill a whole float are dropped: 10 bytes give 2 samples.
    const auto numSamples = static_cast<int>(mb.getSize() / sizeof(float));

    if (numSamples != size)
    {
        // The new block is allocated and pointed to before the old storage goes. releaseStorage()
        // leaves ownedData empty, and the swap then hands over the block without moving it, so the
        // samples pointer stays right.
        juce::HeapBlock<float> newData(static_cast<size_t>(numSamples), true);
        pointTo(newData.get(), numSamples);
        releaseStorage();
        std::swap(ownedData, newData);
    }

    // With an unchanged count this writes into the current samples, so views of them, or the owner
    // of foreign samples, see the restored values. They are copied without sanitising.
    if (numSamples > 0)
        std::memcpy(getWritePointer(), mb.getData(), sizeof(float) * static_cast<size_t>(numSamples));

    return true;
}

VariantBuffer::Ptr VariantBuffer::trim(int numToDropAtStart, int numToDropAtEnd) const
{
    if (size <= 0)
        return new VariantBuffer(0);

    // Negative counts drop nothing. The start always leaves at least one sample, but the end may
    // take all that remain: of 10 samples, (12, 0) leaves 1 and (3, 20) leaves none.
    const auto s = numToDropAtStart >= 0 ? juce::jmin(size - 1, numToDropAtStart) : 0;
    const auto e = numToDropAtEnd >= 0 ? juce::jmin(size - s, numToDropAtEnd) : 0;
    const auto numRemaining = size - s - e;

    Ptr result = new VariantBuffer(numRemaining);

    if (numRemaining > 0)
        juce::FloatVectorOperations::copy(result->getWritePointer(), getReadPointer() + s, numRemaining);

    return result;
}

// The caller must keep the range inside the buffer, as rangeOf() does for scripts. Starting the
// peak at -1 lets the first sample of a silent range win, and the strict comparison keeps the
// earliest of equal peaks. An empty range returns start without reading data.
int VariantBuffer::indexOfPeak(int start, int numSamples) const
{
    const auto* data = getReadPointer();
    auto index = 0;
    auto peak = -1.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto m = std::abs(data[start + i]);

        if (m > peak)
        {
            peak = m;
            index = i;
        }
    }

    return start + index;
}

namespace variant_buffer_methods
{

// Null when the script calls the function on an object that is not a buffer; each caller has its
// own fallback for that.
VariantBuffer* thisBuffer(const juce::var::NativeFunctionArgs& a)
{
    return dynamic_cast<VariantBuffer*>(a.thisObject.getObject());
}

bool has(const juce::var::NativeFunctionArgs& a, int index)
{
    return index < a.numArguments;
}

/** count: min(argument, n) limited to 0; start: min(argument, n - count)
    limited to 0. */
juce::Range<int> rangeOf(const juce::var::NativeFunctionArgs& a, int firstArgument, int n)
{
    // The count comes first because it limits the start. A range that is too long is moved, not
    // shortened: with 10 samples, start 8 and count 5 select 5 to 10, where referToBuffer() would
    // select 8 to 10.
    const auto count =
        has(a, firstArgument + 1) ? juce::jlimit(0, n, runa::StoredNumber::toInt(a.arguments[firstArgument + 1])) : n;
    const auto start =
        has(a, firstArgument) ? juce::jlimit(0, n - count, runa::StoredNumber::toInt(a.arguments[firstArgument])) : 0;
    return {start, start + count};
}

juce::var normalise(const juce::var::NativeFunctionArgs& a)
{
    if (auto* b = thisBuffer(a))
    {
        auto gain = 1.0f;

        // The argument is in decibels. The gain is limited to 1, so positive values act like 0 dB,
        // and -1000 dB or less gives 0.
        if (has(a, 0))
            gain =
                juce::jlimit(0.0f, 1.0f, juce::Decibels::decibelsToGain(static_cast<float>(a.arguments[0]), -1000.0f));

        b->normalise(gain);
    }

    return 0;
}

juce::var toCharString(const juce::var::NativeFunctionArgs& a)
{
    auto* b = thisBuffer(a);

    if (b == nullptr)
        return juce::var::undefined();

    // Without an argument each sample becomes a block of its own. A range argument that is not an
    // array of at least two values leaves the limits at 0 and 1.
    const auto numChars = has(a, 0) ? runa::StoredNumber::toInt(a.arguments[0]) : b->getNumSamples();
    auto low = 0.0f, high = 1.0f;

    if (has(a, 1))
    {
        if (auto* r = a.arguments[1].getArray(); r != nullptr && r->size() >= 2)
        {
            low = static_cast<float>(r->getReference(0));
            high = static_cast<float>(r->getReference(1));
        }
    }

    return b->toCharString(numChars, low, high);
}

juce::var detectPitch(const juce::var::NativeFunctionArgs& a)
{
    auto* b = thisBuffer(a);

    if (b == nullptr)
        return 0;

    if (!has(a, 0))
        throw juce::String("samplerate expected as first argument");

    const auto n = b->getNumSamples();
    const auto r = rangeOf(a, 1, n);

    if (r.isEmpty())
        return 0.0;

    // The audio buffer only wraps the existing samples. It spans all n of them because the start
    // passed on counts from the beginning of the buffer.
    float* channels[1] = {b->getWritePointer()};
    const juce::AudioBuffer<float> view(channels, 1, n);
    return runa::PitchDetection::detectPitchOfRange(view, r.getStart(), r.getLength(),
                                                    static_cast<double>(a.arguments[0]));
}

juce::var indexOfPeak(const juce::var::NativeFunctionArgs& a)
{
    auto* b = thisBuffer(a);

    if (b == nullptr)
        return 0;

    // The index returned counts from the start of the buffer, not of the range; an empty buffer
    // gives 0.
    const auto r = rangeOf(a, 0, b->getNumSamples());
    return b->indexOfPeak(r.getStart(), r.getLength());
}

juce::var toBase64(const juce::var::NativeFunctionArgs& a)
{
    if (auto* b = thisBuffer(a))
        return b->toBase64();

    return 0;
}

juce::var fromBase64(const juce::var::NativeFunctionArgs& a)
{
    auto* b = thisBuffer(a);

    if (b == nullptr)
        return 0;

    if (!has(a, 0))
        throw juce::String("expected string");

    return b->fromBase64(a.arguments[0].toString());
}

/** Minimum and maximum of the range the arguments select; 0 and 0 for none. */
juce::Range<float> minAndMaxOf(const VariantBuffer& b, const juce::var::NativeFunctionArgs& a)
{
    if (b.getNumSamples() == 0)
        return {};

    const auto r = rangeOf(a, 0, b.getNumSamples());

    if (r.isEmpty())
        return {};

    return juce::FloatVectorOperations::findMinAndMax(b.getReadPointer() + r.getStart(), r.getLength());
}

juce::var getMagnitude(const juce::var::NativeFunctionArgs& a)
{
    auto* b = thisBuffer(a);

    if (b == nullptr)
        return 0;

    const auto m = minAndMaxOf(*b, a);
    return static_cast<double>(juce::jmax(m.getEnd(), -m.getStart()));
}

juce::var getRMSLevel(const juce::var::NativeFunctionArgs& a)
{
    auto* b = thisBuffer(a);

    if (b == nullptr || b->getNumSamples() == 0)
        return 0;

    const auto r = rangeOf(a, 0, b->getNumSamples());
    const auto* data = b->getReadPointer() + r.getStart();
    double sum = 0.0;

    for (int i = 0; i < r.getLength(); ++i)
        sum += data[i] * data[i];

    // Dividing only for a non-empty range avoids 0 / 0. The value is rounded to float before it is
    // returned as a double.
    return r.isEmpty() ? 0.0 : static_cast<double>(static_cast<float>(std::sqrt(sum / r.getLength())));
}

juce::var trim(const juce::var::NativeFunctionArgs& a)
{
    auto* b = thisBuffer(a);

    if (b == nullptr)
        return juce::var::undefined();

    // The returned var takes its own reference before the temporary pointer from trim() goes away,
    // so the new buffer survives.
    return b
        ->trim(has(a, 0) ? runa::StoredNumber::toInt(a.arguments[0]) : 0,
               has(a, 1) ? runa::StoredNumber::toInt(a.arguments[1]) : 0)
        .get();
}

juce::var getPeakRange(const juce::var::NativeFunctionArgs& a)
{
    juce::Range<float> m;

    if (auto* b = thisBuffer(a))
        m = minAndMaxOf(*b, a);

    juce::Array<juce::var> result;
    result.add(static_cast<double>(m.getStart()));
    result.add(static_cast<double>(m.getEnd()));
    return result;
}

} // namespace variant_buffer_methods

// Functions that share a name with a class member are qualified in the table, because inside a
// member function the plain name would find the member first.
void VariantBuffer::addMethods()
{
    using namespace variant_buffer_methods;

    struct Method
    {
        juce::Identifier name;
        juce::var::NativeFunction function;
    };

    // the names are made once: every buffer of a script's pool gets them
    static const Method methods[] = {{"normalise", variant_buffer_methods::normalise},
                                     {"toCharString", variant_buffer_methods::toCharString},
                                     {"detectPitch", detectPitch},
                                     {"indexOfPeak", variant_buffer_methods::indexOfPeak},
                                     {"toBase64", variant_buffer_methods::toBase64},
                                     {"fromBase64", variant_buffer_methods::fromBase64},
                                     {"getMagnitude", getMagnitude},
                                     {"getRMSLevel", getRMSLevel},
                                     {"trim", variant_buffer_methods::trim},
                                     {"getPeakRange", getPeakRange}};

    for (const auto& m : methods)
        setMethod(m.name, m.function);
}

//==============================================================================
VariantBuffer::Factory::Factory(int poolSize)
{
    // The pool is filled up front with empty buffers, each at a reference count of 1, which is how
    // getFreeBuffer() recognises a free one.
    for (int i = 0; i < poolSize; ++i)
        pool.add(new VariantBuffer(0));

    setMethod("create", create);
    setMethod("referTo", referTo);
}

// Finding a buffer does not reserve it: it counts as free until someone takes a reference, so a
// second call before that returns the same one.
VariantBuffer* VariantBuffer::Factory::getFreeBuffer() const noexcept
{
    for (auto& b : pool)
    {
        if (b->getReferenceCount() == 1)
            return b.get();
    }

    return nullptr;
}

juce::var VariantBuffer::Factory::create(const juce::var::NativeFunctionArgs& a)
{
    if (dynamic_cast<Factory*>(a.thisObject.getObject()) == nullptr)
        throw juce::String("Factory Object is wrong");

    // Any number of arguments other than one gives an empty buffer. The result is a fresh
    // allocation and does not come from the pool.
    return new VariantBuffer(a.numArguments == 1 ? runa::StoredNumber::toInt(a.arguments[0]) : 0);
}

juce::var VariantBuffer::Factory::referTo(const juce::var::NativeFunctionArgs& a)
{
    auto* f = dynamic_cast<Factory*>(a.thisObject.getObject());

    if (f == nullptr)
        throw juce::String("Factory Object is wrong");

    auto* other = a.numArguments > 0 ? dynamic_cast<VariantBuffer*>(a.arguments[0].getObject()) : nullptr;

    if (other == nullptr)
        throw juce::String("Referenced object is not a buffer");

    // A free buffer has a reference count of 1, so re-pointing it makes releaseStorage() drop the
    // old reference without allocating a helper.
    auto* b = f->getFreeBuffer();

    if (b == nullptr)
        throw juce::String("Buffer stack size reached!");

    if (a.numArguments == 1)
        b->referToBuffer(other, 0);
    else if (a.numArguments == 2)
        b->referToBuffer(other, runa::StoredNumber::toInt(a.arguments[1]));
    else if (a.numArguments == 3)
        b->referToBuffer(other, runa::StoredNumber::toInt(a.arguments[1]), runa::StoredNumber::toInt(a.arguments[2]));

    // The var raises the count to 2 and so takes the buffer out of the free ones. Once scripts let
    // go it is free again, but it keeps its last source alive until it is reused.
    return b;
}

} // namespace juce
