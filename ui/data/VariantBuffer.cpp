#include "ui/data/VariantBuffer.h"

#include "core/util/FloatSanitizers.h"

namespace juce
{

VariantBuffer::VariantBuffer(int numSamples) : buffer(1, juce::jmax(0, numSamples)), size(juce::jmax(0, numSamples))
{
    buffer.clear();
}

VariantBuffer::~VariantBuffer()
{
    masterReference.clear();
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
    if (!juce::isPositiveAndBelow(index, size))
        throw indexError("get ", index);

    return static_cast<double>(buffer.getSample(0, index));
}

void VariantBuffer::setSample(int index, float newValue)
{
    if (!juce::isPositiveAndBelow(index, size))
        throw indexError("set ", index);

    buffer.setSample(0, index, sanitise(newValue));
}

float& VariantBuffer::sampleRef(int index)
{
    if (!juce::isPositiveAndBelow(index, size))
        throw indexError("", index);

    return buffer.getWritePointer(0)[index];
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

    if (destination.size > 0)
        runa::FloatSanitizers::sanitizeArray(destination.getWritePointer(), destination.size);
}

void VariantBuffer::fillWith(float value)
{
    if (size > 0)
        juce::FloatVectorOperations::fill(getWritePointer(), value, size);
}

} // namespace juce
