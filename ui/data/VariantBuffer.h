#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace juce
{

/** The float buffer scripts hold in a variable: one channel of samples that
    RunaScript indexes like an array and combines with arithmetic operators.

    Held in a var as a reference-counted object, and declared here next to
    the value classes scripts exchange although it belongs to the framework.
    Index errors and size errors throw a String, which the interpreter turns
    into a script error. Values written through an index and the number
    operands of the arithmetic are sanitised: zero, denormal, infinite and
    NaN values become 0.
*/
class VariantBuffer : public DynamicObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<VariantBuffer>;

    /** Own storage of size samples, all 0. */
    explicit VariantBuffer(int numSamples);

    /** Refers to foreign samples without copying; the owner keeps them alive
        and re-points this buffer when they move. Null data gives size 0. */
    VariantBuffer(float* data, int numSamples);

    /** Refers to count samples of the other buffer from offset (-1: up to its
        end) and keeps the other buffer alive. The range is clamped into it. */
    VariantBuffer(VariantBuffer* other, int offset, int count = -1);

    ~VariantBuffer() override;

    /** Replaces the current storage or reference with a range of the other
        buffer, clamped into it; a null buffer leaves this one empty. */
    void referToBuffer(VariantBuffer* other, int offset, int count = -1);

    /** Releases own storage and refers to the foreign samples; null data
        leaves the buffer empty. */
    void referToData(float* data, int numSamples);

    int getNumSamples() const noexcept { return size; }

    /** The sample as a number; throws for an index outside 0 .. size-1. */
    juce::var getSample(int index) const;

    /** Stores the sanitised value; throws for a bad index. */
    void setSample(int index, float newValue);

    /** A sample for in-place use; throws for a bad index. */
    float& sampleRef(int index);

    /** Relaxed atomic 32-bit read and write of one sample, for buffers that
        another thread writes (a slider pack's values); throw for a bad
        index like sampleRef(). The write stores the value as it comes. */
    float loadSample(int index) const;
    void storeSample(int index, float newValue);

    float* getWritePointer() noexcept;
    const float* getReadPointer() const noexcept;

    /** "Buffer (size: n)" and, with samples, ", Max: peak, RMS: rms". */
    juce::String toDebugString() const;

    // Arithmetic: each changes this buffer in place.
    VariantBuffer& operator+=(float value);
    VariantBuffer& operator-=(float value);
    VariantBuffer& operator*=(float value);
    VariantBuffer& operator+=(const VariantBuffer& other);
    VariantBuffer& operator-=(const VariantBuffer& other);
    VariantBuffer& operator*=(const VariantBuffer& other);

    /** Fills every sample with the sanitised value. */
    VariantBuffer& operator<<(float value);

    /** Copies the other buffer's first samples into this one, then sanitises. */
    VariantBuffer& operator<<(const VariantBuffer& source);

    /** Copies this buffer into the start of the destination, then sanitises it. */
    void operator>>(VariantBuffer& destination) const;

    /** Fills every sample with the value as it comes (not sanitised). */
    void fillWith(float value);

    static float sanitise(float value) noexcept;

private:
    juce::String indexError(const char* kind, int index) const;
    void pointTo(float* data, int numSamples);
    bool ownsSamplesOf(const VariantBuffer* other) const noexcept;

    // always refers to ownedData, to the referenced buffer's samples or to
    // foreign samples
    juce::AudioBuffer<float> buffer;
    int size = 0;
    Ptr referencedBuffer;
    juce::HeapBlock<float> ownedData;

    JUCE_DECLARE_WEAK_REFERENCEABLE(VariantBuffer)
    JUCE_DECLARE_NON_COPYABLE(VariantBuffer)
};

} // namespace juce
