#pragma once

#include "core/data/ComplexDataUIBase.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

#include <array>
#include <atomic>

namespace runa
{

class RingBufferComponentBase;

/** The display buffer that one DSP object writes on the audio thread and any
    number of displays read.

    The writer pushes samples into a multichannel ring (the write buffer)
    without waiting: every write, read and clear makes one attempt at the read
    side of the data lock and is skipped when a resize holds the write side.
    On each event the ring buffer copies the ring, oldest sample first, into
    a read buffer whose channels are script-visible float buffers. Its size
    rules come from an exchangeable property object. It keeps no state.
*/
class SimpleRingBuffer : public ComplexDataUIBase, public ComplexDataUIUpdaterBase::EventListener
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<SimpleRingBuffer>;

    /** Anything that writes into a ring buffer; known only by weak reference. */
    class WriterBase
    {
    public:
        virtual ~WriterBase();

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE(WriterBase)
    };

    /** What a display needs of the buffer: its size rules and properties. */
    class PropertyObject : public juce::ReferenceCountedObject
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<PropertyObject>;

        explicit PropertyObject(WriterBase* writer);
        ~PropertyObject() override;

        virtual int getClassIndex() const { return 0; }

        /** A new display of the buffer, owned by the caller: a ModPlotter by default. */
        virtual RingBufferComponentBase* createComponent();

        /** Corrects value in place; true when it was already valid. Other ids
            answer false and keep the value. */
        virtual bool validateInt(const juce::Identifier& id, int& value) const;

        virtual bool allowModDragger() const { return false; }

        virtual void initialiseRingBuffer(SimpleRingBuffer* b);

        /** "BufferLength" and "NumChannels" read the live size of the buffer. */
        virtual juce::var getProperty(const juce::Identifier& id) const;

        /** Stores the value; a positive size property resizes the buffer. */
        virtual void setProperty(const juce::Identifier& id, const juce::var& newValue);

        virtual void transformReadBuffer(juce::AudioSampleBuffer&) {}

        /** Channel 0 of the read buffer over sampleRange as a path: one point
            per block of samples (the larger excursion of each block, clamped
            to valueRange, drawn at valueRange end - value), scaled to fit
            targetBounds. Empty without a buffer or without read data. */
        virtual juce::Path createPath(juce::Range<int> sampleRange, juce::Range<float> valueRange,
                                      juce::Rectangle<float> targetBounds, double startValue) const;

        juce::Array<juce::Identifier> getPropertyList() const;

    protected:
        /** For validateInt() of a fixed size: "BufferLength" becomes length and
            "NumChannels" numChannels; true when the value differed, false
            for other ids, which keep the value. */
        static bool forceSize(const juce::Identifier& id, int& value, int length, int numChannels);

        /** The property list's own entry, whatever size the buffer has now. */
        juce::var getStoredProperty(const juce::Identifier& id) const { return properties[id]; }

        /** Writes the property list's entry without resizing the buffer. */
        void storeProperty(const juce::Identifier& id, const juce::var& newValue) { properties.set(id, newValue); }

        juce::WeakReference<SimpleRingBuffer> buffer;

    private:
        friend class SimpleRingBuffer;

        juce::NamedValueSet properties;
        juce::WeakReference<WriterBase> writer;
    };

    static constexpr int MaxChannels = 16;

    /** Single-sample writes notify once every this many + 1 samples. */
    static constexpr int SingleSampleNotificationInterval = 1024;

    /** Rings at least this long are read oldest sample first. */
    static constexpr int UnrollThreshold = 4096;

    SimpleRingBuffer();
    ~SimpleRingBuffer() override;

    bool fromBase64String(const juce::String&) override { return true; }
    juce::String toBase64String() const override { return {}; }

    /** Corrects the size through the property object, then reallocates and
        clears the ring and sends a content change after releasing the write
        lock. acquireLock false: the caller holds the write lock, and the
        change goes out under it. */
    void setRingBufferSize(int numChannels, int numSamples, bool acquireLock = true);

    /** A constant value into every channel; false when nothing was written
        (the lock was busy or the ring is empty). */
    bool write(double value, int numSamples);

    /** Blocks of samples; at most the ring's channel count is used. */
    void write(const float** data, int numChannels, int numSamples);

    void write(const juce::AudioSampleBuffer& b, int startSample, int numSamples);

    /** Copies the ring into target; answers the samples written since the last
        read (0 in period mode or when the lock was busy). */
    int read(juce::AudioSampleBuffer& target);

    void clear();

    /** Rebuilds the channel buffers and points target at them. */
    void setupReadBuffer(juce::AudioSampleBuffer& target);

    const juce::AudioSampleBuffer& getReadBuffer() const noexcept { return readBuffer; }
    juce::AudioSampleBuffer& getReadBuffer() noexcept { return readBuffer; }
    const juce::AudioSampleBuffer& getWriteBuffer() const noexcept { return internalBuffer; }
    juce::AudioSampleBuffer& getWriteBuffer() noexcept { return internalBuffer; }

    juce::CriticalSection& getReadBufferLock() noexcept { return readBufferLock; }

    /** An array of the channel buffers. */
    juce::var getChannelBuffers() const;

    void setActive(bool shouldBeActive) noexcept { active = shouldBeActive; }
    bool isActive() const noexcept { return active.load(); }

    void setSamplerate(double newSampleRate) noexcept { sampleRate = newSampleRate; }
    double getSamplerate() const noexcept { return sampleRate.load(); }

    /** Samples per period in period mode (0 or less: off). Writers set it and
        reset the period write position. */
    void setPeriodLength(double newPeriodLength) noexcept { periodLength = newPeriodLength; }
    double getPeriodLength() const noexcept { return periodLength.load(); }
    void setPeriodWritePosition(double newPosition) noexcept { periodWritePosition = newPosition; }
    double getPeriodWritePosition() const noexcept { return periodWritePosition; }

    int getDisplayLength() const noexcept;

    int getWriteIndex() const noexcept { return writeIndex.load(); }
    int getNumAvailableSamples() const noexcept { return numAvailable.load(); }

    /** The index the current writer announced. */
    void setPropertyIndex(int newIndex) noexcept { propertyIndex = newIndex; }
    int getPropertyIndex() const noexcept { return propertyIndex; }

    void setPropertyObject(PropertyObject* newObject);

    /** Makes the property object of a property index; null for unknown ones. */
    using PropertyObjectFactory = PropertyObject* (*)(int propertyIndex, SimpleRingBuffer* b);

    /** The node graph installs its factory here; this layer cannot see the node classes. */
    static void setPropertyObjectFactory(PropertyObjectFactory f) noexcept;

    /** Installs a new property object when the current one's class index
        differs from the announced property index: the factory's object for
        that index, or a default one that keeps the current writer. */
    void refreshPropertyObject();

    /** Owners call this on the buffer they handed to a writer; null does nothing. */
    static void refreshPropertyObject(SimpleRingBuffer* b)
    {
        if (b != nullptr)
            b->refreshPropertyObject();
    }
    PropertyObject::Ptr getPropertyObject() const { return properties; }

    void setProperty(const juce::Identifier& id, const juce::var& newValue);
    juce::var getProperty(const juce::Identifier& id) const;
    juce::Array<juce::Identifier> getIdentifiers() const;

    bool validateLength(int& newLength) const;
    bool validateChannels(int& newNumChannels) const;

    void setCurrentWriter(WriterBase* w) { currentWriter = w; }
    WriterBase* getCurrentWriter() const { return currentWriter.get(); }
    bool isCurrentWriter(WriterBase* w) const { return w != nullptr && currentWriter.get() == w; }

    /** The object as a ring buffer, or null for another kind of data. */
    static SimpleRingBuffer* fromComplexData(ComplexDataUIBase* d) { return dynamic_cast<SimpleRingBuffer*>(d); }

    void onComplexDataEvent(ComplexDataUIUpdaterBase::EventType t, juce::var v) override;

private:
    // Writers and readers overlap inside their read scopes of the data lock:
    // a write claims the ring or is skipped while a read or clear has it; a
    // read or clear waits for the write in progress.
    enum class Access
    {
        Idle,
        Writing,
        Reading
    };

    struct ScopedReadAccess
    {
        explicit ScopedReadAccess(SimpleRingBuffer& b) noexcept;
        ~ScopedReadAccess();
        SimpleRingBuffer& buffer;
    };

    bool tryStartWriting() noexcept;
    void finishAccess() noexcept;

    void postAvailableSamples() noexcept;
    void sendResizeMessage();
    void writePeriodic(const float** data, int numChannelsToCopy, int numSamples) noexcept;

    juce::CriticalSection readBufferLock;
    int propertyIndex = 0;
    std::atomic<juce::Thread::ThreadID> resizeMessageThread{nullptr};
    juce::WeakReference<WriterBase> currentWriter;
    PropertyObject::Ptr properties;
    std::atomic<double> sampleRate{-1.0};
    std::atomic<bool> active{true};
    juce::AudioSampleBuffer readBuffer;
    std::array<float*, MaxChannels> channelData{};
    juce::Array<juce::var> channelBuffers;
    std::atomic<int> access{static_cast<int>(Access::Idle)};
    std::atomic<int> numAvailable{0};
    std::atomic<int> writeIndex{0};
    std::atomic<double> periodLength{-1.0};
    double periodWritePosition = 0.0;
    juce::AudioSampleBuffer internalBuffer;
    int updateCounter = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE(SimpleRingBuffer)
    JUCE_DECLARE_NON_COPYABLE(SimpleRingBuffer)
};

} // namespace runa
