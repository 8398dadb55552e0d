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

    Every buffer carries ten script methods as function properties:
    "normalise", "toCharString", "detectPitch", "indexOfPeak", "toBase64",
    "fromBase64", "getMagnitude", "getRMSLevel", "trim" and "getPeakRange".
*/
class VariantBuffer : public DynamicObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<VariantBuffer>;

    /** The script object "Buffer": "create" makes new buffers, "referTo"
        hands out views into existing ones from a fixed pool, so that scripts
        can make views in callbacks without allocating. */
    class Factory : public DynamicObject
    {
    public:
        explicit Factory(int poolSize);

        /** The first pooled buffer that only the pool holds, or null. */
        VariantBuffer* getFreeBuffer() const noexcept;

    private:
        static juce::var create(const juce::var::NativeFunctionArgs& args);
        static juce::var referTo(const juce::var::NativeFunctionArgs& args);

        juce::Array<VariantBuffer::Ptr> pool;

        JUCE_DECLARE_NON_COPYABLE(Factory)
    };

    /** The largest byte count fromBase64() restores (44,100 samples). */
    static constexpr int MaxBase64Bytes = 176403;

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

    /** Scales the samples so that the peak becomes the gain (0 .. 1); a
        silent buffer stays silent. */
    void normalise(float gain = 1.0f);

    /** Two characters from "(" to "}" (without the backslash) per block of
        size / numChars samples: the larger excursion of the block within
        low .. high. */
    juce::String toCharString(int numChars, float low = 0.0f, float high = 1.0f) const;

    /** "Buffer" and the samples as little-endian floats in the memory-block
        text form. */
    juce::String toBase64() const;

    /** Restores the samples from toBase64() text: false (nothing changed)
        for text without the prefix or that does not decode; throws "Too big"
        for more than MaxBase64Bytes bytes, before anything is allocated. A
        new sample count gives the buffer storage of its own; the same count
        is overwritten in place. */
    bool fromBase64(const juce::String& text);

    /** A new buffer without the first and the last samples given. */
    Ptr trim(int numToDropAtStart, int numToDropAtEnd) const;

    /** Index of the first sample with the largest magnitude in the range. */
    int indexOfPeak(int start, int numSamples) const;

    static float sanitise(float value) noexcept;

private:
    void addMethods();
    void releaseStorage();
    juce::String indexError(const char* kind, int index) const;
    void pointTo(float* data, int numSamples);
    bool ownsSamplesOf(const VariantBuffer* other) const noexcept;

    // always refers to ownedData, to the referenced buffer's samples or to
    // foreign samples. A plain pointer: the toolkit's audio buffer marks
    // itself written on every write pointer it hands out, a write that
    // threads sharing the samples (a script and a node's data slot) raced on.
    float* samples = nullptr;
    int size = 0;
    Ptr referencedBuffer;
    juce::HeapBlock<float> ownedData;

    // what the buffer held before, kept while views may still point into it
    Ptr retiredStorage;

    JUCE_DECLARE_WEAK_REFERENCEABLE(VariantBuffer)
    JUCE_DECLARE_NON_COPYABLE(VariantBuffer)
};

} // namespace juce
