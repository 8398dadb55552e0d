/*
 * Holds one channel of float samples, kept in own memory, in another buffer or in foreign memory,
 * and gives checked access and arithmetic on them. Construction and re-pointing go through
 * pointTo(), which sets the address and the size together for the rest of the code. A view holds a
 * counted reference to the buffer it looks into, so views can chain. Size and index checks come
 * before the first write, so a thrown error leaves the samples unchanged.
 */
#include "ui/data/VariantBuffer.h"

#include "core/util/FloatSanitizers.h"
#include "core/util/RelaxedFloatAccess.h"

namespace juce
{

VariantBuffer::VariantBuffer(int numSamples)
{
    const auto numToOwn = juce::jmax(0, numSamples);

    if (numToOwn > 0)
        ownedData.calloc(static_cast<size_t>(numToOwn));

    pointTo(ownedData.get(), numToOwn);
}

VariantBuffer::VariantBuffer(float* data, int numSamples)
{
    pointTo(data, numSamples);
}

VariantBuffer::VariantBuffer(VariantBuffer* other, int offset, int count)
{
    pointTo(nullptr, 0);
    referToBuffer(other, offset, count);
}

VariantBuffer::~VariantBuffer()
{
    // Weak references to this object turn null here, before its members are destroyed.
    masterReference.clear();
}

// Releases nothing; the callers decide what happens to ownedData and referencedBuffer. Null data
// or a count of 0 or less selects the shared placeholder with size 0.
void VariantBuffer::pointTo(float* data, int numSamples)
{
    // an empty buffer still refers to something valid, so that the audio
    // buffer never owns (and never allocates) storage of its own
    static float emptyData = 0.0f;

    const bool isEmpty = data == nullptr || numSamples <= 0;
    float* channels[1] = {isEmpty ? &emptyData : data};
    size = isEmpty ? 0 : numSamples;
    buffer.setDataToReferTo(channels, 1, size);
}

// Walks from the other buffer down its chain of references. If C views B and B views A, A finds
// itself after C and B; for an unrelated buffer the walk ends at null.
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
    // With 10 samples, offset 8 and count 5, start is 8, maxCount 2 and numSamples 2. Offset -3
    // starts at 0, and offset 10 leaves no samples, so data is null and the view is empty.
    const auto start = juce::jlimit(0, otherSize, offset);
    const auto maxCount = otherSize - start;
    const auto numSamples = count < 0 ? maxCount : juce::jmin(count, maxCount);
    auto* data = numSamples > 0 ? other->buffer.getWritePointer(0) + start : nullptr;

    if (ownsSamplesOf(other))
    {
        // the other buffer is this one or a view into it: its samples live in
        // what this buffer holds now, so keep that and only narrow the view
        // (a counted reference here would also never be released)
        pointTo(data, numSamples);
        return;
    }

    // After the swap keepAlive holds the old buffer and releases it on return, when this buffer no
    // longer points at its samples. Own storage is freed after the re-pointing for the same
    // reason.
    Ptr keepAlive(other);
    pointTo(data, numSamples);
    std::swap(referencedBuffer, keepAlive);
    ownedData.free();
}

void VariantBuffer::referToData(float* data, int numSamples)
{
    // data inside the current samples stays valid only while whatever holds
    // them is kept
    const auto* current = getReadPointer();
    // Must be worked out before pointTo() changes the size. With 100 current samples, data at
    // current + 20 counts as inside and keeps the storage or reference; data at current + 100
    // counts as outside.
    const bool insideCurrent = data != nullptr && current != nullptr && data >= current && data < current + size;

    pointTo(data, numSamples);

    if (!insideCurrent)
    {
        ownedData.free();
        referencedBuffer = nullptr;
    }
}

float VariantBuffer::sanitise(float value) noexcept
{
    runa::FloatSanitizers::sanitizeFloatNumber(value);
    return value;
}

float* VariantBuffer::getWritePointer() noexcept
{
    return size > 0 ? buffer.getWritePointer(0) : nullptr;
}

const float* VariantBuffer::getReadPointer() const noexcept
{
    return size > 0 ? buffer.getReadPointer(0) : nullptr;
}

juce::String VariantBuffer::toDebugString() const
{
    juce::String s;
    s << "Buffer (size: " << juce::String(size) << ")";

    if (size > 0)
    {
        s << ", Max: " << juce::String(buffer.getMagnitude(0, 0, size), 3);
        s << ", RMS: " << juce::String(buffer.getRMSLevel(0, 0, size), 3);
    }

    return s;
}

juce::String VariantBuffer::indexError(const char* kind, int index) const
{
    return toDebugString() + " Error: Invalid " + juce::String(kind) + "sample index: " + juce::String(index);
}

juce::var VariantBuffer::getSample(int index) const
{
    // Index -1 and an index equal to size both fail, and with size 0 every index does, so the
    // placeholder is not read.
    if (!juce::isPositiveAndBelow(index, size))
        throw indexError("get ", index);

    return static_cast<double>(runa::RelaxedFloatAccess::load(buffer.getReadPointer(0) + index));
}

void VariantBuffer::setSample(int index, float newValue)
{
    if (!juce::isPositiveAndBelow(index, size))
        throw indexError("set ", index);

    runa::RelaxedFloatAccess::store(buffer.getWritePointer(0) + index, sanitise(newValue));
}

float VariantBuffer::loadSample(int index) const
{
    if (!juce::isPositiveAndBelow(index, size))
        throw indexError("", index);

    return runa::RelaxedFloatAccess::load(buffer.getReadPointer(0) + index);
}

void VariantBuffer::storeSample(int index, float newValue)
{
    if (!juce::isPositiveAndBelow(index, size))
        throw indexError("", index);

    runa::RelaxedFloatAccess::store(buffer.getWritePointer(0) + index, newValue);
}

// The reference is plain memory: writes through it are neither sanitised nor atomic, and it is
// valid only until this buffer's samples are released or moved.
float& VariantBuffer::sampleRef(int index)
{
    if (!juce::isPositiveAndBelow(index, size))
        throw indexError("", index);

    return buffer.getWritePointer(0)[index];
}

// Only the operand is sanitised, not the sums: adding NaN adds 0, but a NaN already in the buffer
// stays.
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

VariantBuffer& VariantBuffer::operator*=(float value)
{
    if (size > 0)
        juce::FloatVectorOperations::multiply(getWritePointer(), sanitise(value), size);

    return *this;
}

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

    // Copying onto itself is skipped, but the sanitising still runs, so a buffer sent to itself
    // gets its invalid values replaced in place.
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

    // Covers the whole destination, not only the copied part: with 3 samples sent into 5, the last
    // 2 are not overwritten but are sanitised too. This also happens when the source is empty.
    if (destination.size > 0)
        runa::FloatSanitizers::sanitizeArray(destination.getWritePointer(), destination.size);
}

void VariantBuffer::fillWith(float value)
{
    if (size > 0)
        juce::FloatVectorOperations::fill(getWritePointer(), value, size);
}

} // namespace juce
