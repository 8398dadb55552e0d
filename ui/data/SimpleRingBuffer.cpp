/*
 * Moves samples from a writer into a ring and from there into a read buffer that displays draw. A
 * write() claims the ring, copies, releases it and posts the sample count; the resulting event
 * reaches onComplexDataEvent(), which calls read() to copy the ring and lets the property object
 * transform the copy. createPath() then turns that copy into a curve. Two guards share the ring:
 * the data lock keeps a resize apart from everything else, and the access flag keeps a write apart
 * from a read or clear. Sizes pass through the property object's validateInt() before the ring is
 * reallocated.
 */
#include "ui/data/SimpleRingBuffer.h"

#include "core/util/FloatSanitizers.h"
#include "core/util/StoredNumber.h"
#include "modules/dsp/VariantBuffer.h"
#include "ui/data/ModPlotter.h"

#include <cmath>
#include <thread>
#include <utility>

namespace runa
{

namespace ring_buffer_helpers
{

const juce::Identifier bufferLengthId("BufferLength");
const juce::Identifier numChannelsId("NumChannels");

// copies count samples to dst[offset..], dropping what does not fit
void copyClipped(float* dst, int dstLength, int offset, const float* src, int count) noexcept
{
    // An offset at or past the end gives zero or less, so nothing is copied. With dstLength 512,
    // offset 500 and count 20, 12 samples are copied and 8 are dropped.
    const auto numToCopy = juce::jmin(count, dstLength - offset);

    if (numToCopy > 0)
        juce::FloatVectorOperations::copy(dst + offset, src, numToCopy);
}

} // namespace ring_buffer_helpers

//==============================================================================
SimpleRingBuffer::WriterBase::~WriterBase()
{
    // Makes existing weak references to this writer answer null from here on, before the object is
    // gone.
    masterReference.clear();
}

//==============================================================================
SimpleRingBuffer::PropertyObject::PropertyObject(WriterBase* w) : writer(w) {}

SimpleRingBuffer::PropertyObject::~PropertyObject() = default;

RingBufferComponentBase* SimpleRingBuffer::PropertyObject::createComponent()
{
    return new ModPlotter();
}

// The return value tells whether the input was already valid, not whether it is usable now: a
// length of 100 becomes 512 and answers false. Callers that only want the correction can ignore
// the result.
bool SimpleRingBuffer::PropertyObject::validateInt(const juce::Identifier& id, int& value) const
{
    const auto before = value;

    if (id == ring_buffer_helpers::bufferLengthId)
        value = juce::jlimit(512, 131072, value);
    else if (id == ring_buffer_helpers::numChannelsId)
        value = juce::jlimit(1, 2, value);
    else
        return false;

    return value == before;
}

// The result has the opposite sense to validateInt(): true means the value had to be changed.
bool SimpleRingBuffer::PropertyObject::forceSize(const juce::Identifier& id, int& value, int length, int numChannels)
{
    const auto before = value;

    if (id == ring_buffer_helpers::bufferLengthId)
        value = length;
    else if (id == ring_buffer_helpers::numChannelsId)
        value = numChannels;
    else
        return false;

    return value != before;
}

void SimpleRingBuffer::PropertyObject::initialiseRingBuffer(SimpleRingBuffer* b)
{
    // The ring holds a counted reference to this object, so the way back is a weak one; a counted
    // one would form a cycle that keeps both alive.
    buffer = b;
}

juce::var SimpleRingBuffer::PropertyObject::getProperty(const juce::Identifier& id) const
{
    if (auto* b = buffer.get())
    {
        if (id == ring_buffer_helpers::bufferLengthId)
            return b->getWriteBuffer().getNumSamples();

        if (id == ring_buffer_helpers::numChannelsId)
            return b->getWriteBuffer().getNumChannels();
    }

    return properties[id];
}

// The value is stored as given, before any correction. With the default rules, setting
// "BufferLength" to 100 stores 100 but makes a ring of 512, and getProperty() then answers 512.
void SimpleRingBuffer::PropertyObject::setProperty(const juce::Identifier& id, const juce::var& newValue)
{
    properties.set(id, newValue);

    if (auto* b = buffer.get())
    {
        const auto v = StoredNumber::toInt(newValue);

        // Zero, negative and non-positive converted values stay in the list but leave the ring as
        // it is.
        if (v <= 0)
            return;

        // The other dimension is taken from the live ring. On an empty ring with the default
        // rules, a length of 1024 arrives with 0 channels, which setRingBufferSize() corrects to
        // 1.
        if (id == ring_buffer_helpers::bufferLengthId)
            b->setRingBufferSize(b->getWriteBuffer().getNumChannels(), v, true);
        else if (id == ring_buffer_helpers::numChannelsId)
            b->setRingBufferSize(v, b->getWriteBuffer().getNumSamples(), true);
    }
}

juce::Path SimpleRingBuffer::PropertyObject::createPath(juce::Range<int> sampleRange, juce::Range<float> valueRange,
                                                        juce::Rectangle<float> targetBounds, double startValue) const
{
    juce::Path p;
    auto* b = buffer.get();

    if (b == nullptr)
        return p;

    const auto& rb = b->getReadBuffer();

    if (rb.getNumChannels() == 0 || rb.getNumSamples() == 0)
        return p;

    const auto length = sampleRange.getLength();
    const auto width = juce::roundToInt(targetBounds.getWidth());
    // 4096 samples on a width of 400 give 10 samples per point. The minimum of 1 keeps the loop
    // below moving when there are fewer samples than pixels.
    const auto samplesPerPoint = juce::jmax(1, width > 0 ? length / width : length);

    p.preallocateSpace(3 * (length / samplesPerPoint + 4));

    const auto valueStart = valueRange.getStart();
    const auto valueEnd = valueRange.getEnd();
    const auto startY = valueEnd - (valueEnd - valueStart) * static_cast<float>(startValue);

    // The first two sub-paths draw nothing; they stretch the path's bounds over the value range,
    // so that scaleToFit() does not blow up a quiet signal to full height. The third is where the
    // curve starts. With a range of 0..1 and a startValue of 0, startY is 1, the bottom edge.
    p.startNewSubPath(0.0f, valueStart);
    p.startNewSubPath(0.0f, valueEnd);
    p.startNewSubPath(0.0f, startY);

    const auto* data = rb.getReadPointer(0);
    const auto end = juce::jmin(sampleRange.getEnd(), rb.getNumSamples());

    for (int i = sampleRange.getStart(); i < sampleRange.getEnd(); i += samplesPerPoint)
    {
        // only samples the read buffer holds
        const auto first = juce::jmax(0, i);
        // Zero or negative once the block lies past the read data; such blocks are drawn with the
        // value 0, so the curve still covers the whole sampleRange.
        const auto numInBlock = juce::jmin(samplesPerPoint, end - first);
        auto value = 0.0f;

        if (numInBlock > 0)
        {
            const auto mm = juce::FloatVectorOperations::findMinAndMax(data + first, numInBlock);
            // Keeps the sign of the larger excursion: a minimum of -0.8 and a maximum of 0.5 give
            // -0.8. On a tie the maximum wins.
            value = std::abs(mm.getStart()) > std::abs(mm.getEnd()) ? mm.getStart() : mm.getEnd();
            FloatSanitizers::sanitizeFloatNumber(value);
        }

        value = valueRange.clipValue(value);
        p.lineTo(static_cast<float>(i - sampleRange.getStart()), valueEnd - value);
    }

    p.lineTo(static_cast<float>(length), startY);

    const auto bounds = p.getBounds();

    // An empty range can leave bounds without width or height, which no scale factor could fit to
    // the target; the path is then returned unscaled.
    if (bounds.getWidth() > 0.0f && bounds.getHeight() > 0.0f)
        p.scaleToFit(targetBounds.getX(), targetBounds.getY(), targetBounds.getWidth(), targetBounds.getHeight(),
                     false);

    return p;
}

juce::Array<juce::Identifier> SimpleRingBuffer::PropertyObject::getPropertyList() const
{
    juce::Array<juce::Identifier> ids;

    for (const auto& nv : properties)
        ids.add(nv.name);

    return ids;
}

//==============================================================================
SimpleRingBuffer::SimpleRingBuffer()
{
    // first listener of its own bus: the read buffer is filled before any display hears an event
    getUpdater().addEventListener(this);
    // The new object has no stored sizes, so the ring stays at zero channels and samples, and
    // writes are refused until a size is set.
    setPropertyObject(new PropertyObject(nullptr));
}

// The listener is removed first, so the bus no longer calls into an object that is being
// destroyed.
SimpleRingBuffer::~SimpleRingBuffer()
{
    getUpdater().removeEventListener(this);
    masterReference.clear();
}

void SimpleRingBuffer::setRingBufferSize(int numChannels, int numSamples, bool acquireLock)
{
    // Only the correction matters here, so the results are ignored. With the default rules a
    // request for 0 samples becomes 512, which means this call cannot empty the ring while such an
    // object is installed.
    if (properties != nullptr)
    {
        properties->validateInt(ring_buffer_helpers::bufferLengthId, numSamples);
        properties->validateInt(ring_buffer_helpers::numChannelsId, numChannels);
    }

    // the read buffer points into a table of MaxChannels channel pointers
    numChannels = juce::jlimit(0, static_cast<int>(MaxChannels), numChannels);
    numSamples = juce::jmax(0, numSamples);

    // The comparison uses the corrected size. When it matches, the content and counters are kept
    // and no content change is sent.
    if (numChannels == internalBuffer.getNumChannels() && numSamples == internalBuffer.getNumSamples())
        return;

    // Writers may still point into the old ring: it is freed only after the
    // content change has re-pointed them. The change goes out after the data
    // lock is released, as listeners may take that lock while the update bus
    // is locked; a caller that holds the lock itself (acquireLock false)
    // sends under it.
    juce::AudioSampleBuffer ring(numChannels, numSamples);
    ring.clear();

    {
        ReadWriteSpinLock::ScopedWriteLock sl(getDataLock(), acquireLock);

        // ring keeps the old one from here on
        std::swap(internalBuffer, ring);
        // Reset under the write lock together with the swap: an old write index could lie beyond
        // the end of a shorter ring.
        numAvailable = 0;
        writeIndex = 0;
        updateCounter = 0;

        // Takes the read buffer lock while the data lock is held, the reverse of
        // onComplexDataEvent(). That does not deadlock because read() only tries the data lock and
        // gives up; a blocking lock there would change this.
        setupReadBuffer(readBuffer);
    }

    sendResizeMessage();
}

void SimpleRingBuffer::sendResizeMessage()
{
    const auto thisThread = juce::Thread::getCurrentThreadId();

    // a listener resizing again while this thread announces a resize sends no
    // second change; a resize on another thread still sends its own
    if (resizeMessageThread.load() == thisThread)
        return;

    juce::Thread::ThreadID noThread = nullptr;
    // Fails when another thread is announcing a resize. This thread then sends its message
    // unmarked, and must not reset the slot afterwards, since it belongs to the other thread.
    const auto guarded = resizeMessageThread.compare_exchange_strong(noThread, thisThread);

    getUpdater().sendContentChangeMessage();

    if (guarded)
        resizeMessageThread = nullptr;
}

// Block writes in period mode do not advance this count, so the value sent is no measure of new
// data there.
void SimpleRingBuffer::postAvailableSamples() noexcept
{
    getUpdater().sendDisplayValueIfIdle(static_cast<float>(numAvailable.load()));
}

bool SimpleRingBuffer::write(double value, int numSamples)
{
    ReadWriteSpinLock::ScopedTryReadLock sl(getDataLock());

    if (!sl.isLocked())
        return false;

    // Read only after the lock is held, as a resize may change both before that.
    const auto length = internalBuffer.getNumSamples();
    const auto numChannels = internalBuffer.getNumChannels();

    if (length == 0 || numSamples <= 0)
        return false;

    const auto v = static_cast<float>(value);

    // Comes after the early returns, so none of them can leave the ring claimed.
    if (!tryStartWriting())
        return false;

    if (numSamples == 1)
    {
        auto index = writeIndex.load();

        for (int c = 0; c < numChannels; ++c)
            internalBuffer.setSample(c, index, v);

        if (++index >= length)
            index = 0;

        // The index is stored before the claim is released, so the next reader finds an index that
        // matches the samples.
        writeIndex = index;
        ++numAvailable;
        finishAccess();

        // The old counter value is compared, so the 1025th single-sample write posts and the count
        // starts again.
        if (updateCounter++ >= SingleSampleNotificationInterval)
        {
            postAvailableSamples();
            updateCounter = 0;
        }

        return true;
    }

    auto index = writeIndex.load();
    // With a length of 1024, an index of 1000 and 50 samples, 24 go to the end of the ring and 26
    // to its start, and the next index is 26.
    const auto beforeWrap = juce::jmin(length - index, numSamples);

    if (beforeWrap > 0)
    {
        for (int c = 0; c < numChannels; ++c)
            juce::FloatVectorOperations::fill(internalBuffer.getWritePointer(c, index), v, beforeWrap);

        index += beforeWrap;

        if (index >= length)
            index = 0;
    }

    const auto remainder = numSamples - juce::jmax(0, beforeWrap);

    // A remainder longer than the ring fills it once, which is enough for a constant. With 2476
    // samples left and a length of 1024, the index ends at 2476 % 1024 = 428.
    if (remainder > 0)
    {
        for (int c = 0; c < numChannels; ++c)
            juce::FloatVectorOperations::fill(internalBuffer.getWritePointer(c), v, juce::jmin(remainder, length));

        index = (index + remainder) % length;
    }

    writeIndex = index;
    numAvailable += numSamples;
    // Must come before the post: read() spins until the claim is idle, so a read made on this
    // thread while it still holds the claim would never return.
    finishAccess();
    postAvailableSamples();
    return true;
}

// Overlays successive periods from the start of the ring. The caller holds the data lock and the
// write claim and has checked that the period is above 0. The write index and the available count
// are not touched; the position lives in periodWritePosition.
void SimpleRingBuffer::writePeriodic(const float** data, int numChannelsToCopy, int numSamples) noexcept
{
    const auto p = periodLength.load();
    const auto length = internalBuffer.getNumSamples();
    int offset = 0;

    while (offset < numSamples)
    {
        // a period shorter than one sample still moves on by one sample per chunk
        const auto chunk = juce::jmin(numSamples - offset, juce::jmax(1, static_cast<int>(p)));

        // The part of the chunk before the period ends; the rest starts again at 0. With a period
        // of 100.5, a position of 90 and a chunk of 100, 10 samples go to index 90 and 90 to index
        // 0. The lower limit covers a period that was shortened below the current position.
        const auto first = juce::jlimit(0, chunk, static_cast<int>(p - periodWritePosition));
        const auto position = static_cast<int>(std::round(periodWritePosition));

        // a period longer than the ring only keeps what fits
        for (int c = 0; c < numChannelsToCopy; ++c)
        {
            auto* dst = internalBuffer.getWritePointer(c);
            ring_buffer_helpers::copyClipped(dst, length, position, data[c] + offset, first);
            ring_buffer_helpers::copyClipped(dst, length, 0, data[c] + offset + first, chunk - first);
        }

        // Keeps the fraction, so periods of non-integer length do not drift: 90 + 100 with a
        // period of 100.5 leaves 89.5.
        periodWritePosition = std::fmod(periodWritePosition + chunk, p);
        offset += chunk;
    }
}

void SimpleRingBuffer::write(const float** data, int numChannels, int numSamples)
{
    ReadWriteSpinLock::ScopedTryReadLock sl(getDataLock());

    if (!sl.isLocked())
        return;

    const auto length = internalBuffer.getNumSamples();

    // The claim is tried last, so a return for an empty ring or null data leaves nothing to
    // release.
    if (length == 0 || data == nullptr || !tryStartWriting())
        return;

    // An empty block writes nothing but still posts the count below.
    if (numSamples > 0)
    {
        const auto numToCopy = juce::jmin(internalBuffer.getNumChannels(), numChannels);

        if (periodLength.load() > 0.0)
        {
            writePeriodic(data, numToCopy, numSamples);
        }
        else
        {
            auto index = writeIndex.load();
            const auto beforeWrap = juce::jmin(length - index, numSamples);

            for (int c = 0; c < numToCopy; ++c)
                juce::FloatVectorOperations::copy(internalBuffer.getWritePointer(c, index), data[c], beforeWrap);

            index += beforeWrap;

            if (index >= length)
                index = 0;

            const auto remainder = numSamples - beforeWrap;

            if (remainder > 0)
            {
                for (int c = 0; c < numToCopy; ++c)
                {
                    juce::FloatVectorOperations::copy(internalBuffer.getWritePointer(c), data[c] + beforeWrap,
                                                      juce::jmin(remainder, length));
                }

                index = (index + remainder) % length;
            }

            writeIndex = index;
            numAvailable += numSamples;
        }
    }

    finishAccess();
    postAvailableSamples();
}

void SimpleRingBuffer::write(const juce::AudioSampleBuffer& b, int startSample, int numSamples)
{
    // The whole block is rejected if it reaches outside the source; it is not shortened.
    if (startSample < 0 || numSamples <= 0 || startSample + numSamples > b.getNumSamples())
        return;

    // A fixed array on the stack, so no memory is allocated on the writing thread. The pointers
    // already include startSample.
    std::array<const float*, MaxChannels> channels{};
    const auto numChannels = juce::jmin(b.getNumChannels(), static_cast<int>(MaxChannels));

    for (int c = 0; c < numChannels; ++c)
        channels[static_cast<size_t>(c)] = b.getReadPointer(c, startSample);

    write(channels.data(), numChannels, numSamples);
}

int SimpleRingBuffer::read(juce::AudioSampleBuffer& target)
{
    ReadWriteSpinLock::ScopedTryReadLock sl(getDataLock());

    if (!sl.isLocked())
        return 0;

    // Declared after the lock, so it is destroyed first: the claim is back to idle before a
    // waiting resize can get the write side.
    const ScopedReadAccess claim(*this);

    const auto length = internalBuffer.getNumSamples();
    const auto numChannels = juce::jmin(target.getNumChannels(), internalBuffer.getNumChannels());
    const auto targetLength = target.getNumSamples();
    const auto p = periodLength.load();

    if (p > 0.0)
    {
        // In period mode the newest period sits at the start of the ring, so there is nothing to
        // unroll. The rest of target keeps its content.
        const auto numToCopy = juce::jmin(static_cast<int>(std::round(p)), length);

        for (int c = 0; c < numChannels; ++c)
        {
            ring_buffer_helpers::copyClipped(target.getWritePointer(c), targetLength, 0,
                                             internalBuffer.getReadPointer(c), numToCopy);
        }

        return 0;
    }

    // The next position to be overwritten, hence the oldest sample. With a length of 8192 and an
    // index of 1000, samples 1000 to 8191 go to the start of target and 0 to 999 follow at 7192.
    const auto index = writeIndex.load();

    for (int c = 0; c < numChannels; ++c)
    {
        auto* dst = target.getWritePointer(c);
        const auto* src = internalBuffer.getReadPointer(c);

        if (length >= UnrollThreshold)
        {
            ring_buffer_helpers::copyClipped(dst, targetLength, 0, src + index, length - index);
            ring_buffer_helpers::copyClipped(dst, targetLength, length - index, src, index);
        }
        else
        {
            // Short rings are copied in storage order, so the newest sample is the one before the
            // write index, not the last one.
            ring_buffer_helpers::copyClipped(dst, targetLength, 0, src, length);
        }

        FloatSanitizers::sanitizeArray(dst, juce::jmin(length, targetLength));
    }

    // Fetches and resets the count in one step. A read that was skipped for the lock leaves it
    // alone, so the next one reports those samples too.
    return numAvailable.exchange(0);
}

// Sends no event, so the read buffer keeps its old content until the next one. The period write
// position is left as it is.
void SimpleRingBuffer::clear()
{
    ReadWriteSpinLock::ScopedTryReadLock sl(getDataLock());

    if (!sl.isLocked())
        return;

    const ScopedReadAccess claim(*this);
    internalBuffer.clear();
    numAvailable = 0;
    writeIndex = 0;
    updateCounter = 0;
}

bool SimpleRingBuffer::tryStartWriting() noexcept
{
    auto expected = static_cast<int>(Access::Idle);
    // The strong form does not fail spuriously, so a failure means the ring is really taken; the
    // weak form could drop a block for no reason.
    return access.compare_exchange_strong(expected, static_cast<int>(Access::Writing));
}

void SimpleRingBuffer::finishAccess() noexcept
{
    // An unconditional store, so only the holder of the claim may call this.
    access.store(static_cast<int>(Access::Idle));
}

SimpleRingBuffer::ScopedReadAccess::ScopedReadAccess(SimpleRingBuffer& b) noexcept : buffer(b)
{
    // a writer never waits, so this wait is one block copy at most
    auto expected = static_cast<int>(Access::Idle);

    while (!buffer.access.compare_exchange_weak(expected, static_cast<int>(Access::Reading)))
    {
        // A failed exchange writes the state it found into expected. Without this reset the next
        // attempt would accept Writing as the expected state and take the ring from the writer.
        expected = static_cast<int>(Access::Idle);
        std::this_thread::yield();
    }
}

SimpleRingBuffer::ScopedReadAccess::~ScopedReadAccess()
{
    buffer.finishAccess();
}

void SimpleRingBuffer::setupReadBuffer(juce::AudioSampleBuffer& target)
{
    const juce::ScopedLock sl(readBufferLock);

    const auto numChannels = internalBuffer.getNumChannels();
    const auto length = internalBuffer.getNumSamples();

    // With the size unchanged the same buffers stay in use, so scripts that hold them keep seeing
    // new data.
    if (target.getNumChannels() == numChannels && target.getNumSamples() == length)
        return;

    juce::Array<juce::var> newBuffers;
    std::array<float*, MaxChannels> newData{};

    if (length > 0)
    {
        for (int c = 0; c < numChannels; ++c)
        {
            auto* vb = new juce::VariantBuffer(length);
            newData[static_cast<size_t>(c)] = vb->getWritePointer();
            newBuffers.add(juce::var(vb));
        }
    }

    // After the swap newBuffers holds the old buffers until the function returns, so target's old
    // memory lives until target has been pointed elsewhere.
    channelBuffers.swapWith(newBuffers);
    channelData = newData;

    if (length > 0 && numChannels > 0)
        target.setDataToReferTo(channelData.data(), numChannels, length);
    else
        target = juce::AudioSampleBuffer();
}

juce::var SimpleRingBuffer::getChannelBuffers() const
{
    // The array is a copy but its entries refer to the shared buffers. One fetched before a resize
    // goes on holding the old buffers, which are no longer filled.
    return juce::var(channelBuffers);
}

int SimpleRingBuffer::getDisplayLength() const noexcept
{
    const auto p = periodLength.load();
    const auto length = internalBuffer.getNumSamples();

    // The same rounding and limit as in read(): a period of 100.5 gives 101 samples, or the ring's
    // length if that is shorter.
    if (p > 0.0)
        return juce::jmin(length, static_cast<int>(std::round(p)));

    return length;
}

void SimpleRingBuffer::setPropertyObject(PropertyObject* newObject)
{
    properties = newObject;

    if (properties == nullptr)
        return;

    properties->initialiseRingBuffer(this);

    auto length = internalBuffer.getNumSamples();
    auto numChannels = internalBuffer.getNumChannels();
    bool sizeWasTaken = false;
    const auto ids = properties->getPropertyList();

    // Stored sizes count only while the ring has none; a ring that is already sized keeps its own,
    // subject to the new object's rules.
    if (length == 0 && ids.contains(ring_buffer_helpers::bufferLengthId))
    {
        // the stored value: with the buffer attached the getter reports the live size
        length = StoredNumber::toInt(properties->properties[ring_buffer_helpers::bufferLengthId]);
        sizeWasTaken = true;
    }

    if (numChannels == 0 && ids.contains(ring_buffer_helpers::numChannelsId))
    {
        numChannels = StoredNumber::toInt(properties->properties[ring_buffer_helpers::numChannelsId]);
        sizeWasTaken = true;
    }

    // The first true result skips the remaining checks, so length may still be uncorrected here.
    // That is enough, because setRingBufferSize() validates both values again.
    if (properties->validateInt(ring_buffer_helpers::numChannelsId, numChannels) ||
        properties->validateInt(ring_buffer_helpers::bufferLengthId, length) || sizeWasTaken)
    {
        setRingBufferSize(numChannels, length, true);
    }

    getUpdater().sendDisplayValueIfIdle(0.0f);
    clear();
}

namespace
{
std::atomic<SimpleRingBuffer::PropertyObjectFactory> propertyObjectFactory{nullptr};
}

void SimpleRingBuffer::setPropertyObjectFactory(PropertyObjectFactory f) noexcept
{
    propertyObjectFactory.store(f);
}

void SimpleRingBuffer::refreshPropertyObject()
{
    // A missing property object counts as index 0, so with 0 announced nothing is installed.
    const auto currentIndex = properties != nullptr ? properties->getClassIndex() : 0;

    if (currentIndex == propertyIndex)
        return;

    PropertyObject::Ptr created;

    if (auto f = propertyObjectFactory.load())
        created = f(propertyIndex, this);

    // Reached when no factory is installed or when it answers null for the index.
    if (created == nullptr)
        created = new PropertyObject(getCurrentWriter());

    setPropertyObject(created.get());
}

void SimpleRingBuffer::setProperty(const juce::Identifier& id, const juce::var& newValue)
{
    if (properties != nullptr)
        properties->setProperty(id, newValue);
}

juce::var SimpleRingBuffer::getProperty(const juce::Identifier& id) const
{
    return properties != nullptr ? properties->getProperty(id) : juce::var();
}

juce::Array<juce::Identifier> SimpleRingBuffer::getIdentifiers() const
{
    return properties != nullptr ? properties->getPropertyList() : juce::Array<juce::Identifier>();
}

// False means either that newLength was corrected or that there is no property object, in which
// case it is unchanged.
bool SimpleRingBuffer::validateLength(int& newLength) const
{
    return properties != nullptr && properties->validateInt(ring_buffer_helpers::bufferLengthId, newLength);
}

bool SimpleRingBuffer::validateChannels(int& newNumChannels) const
{
    return properties != nullptr && properties->validateInt(ring_buffer_helpers::numChannelsId, newNumChannels);
}

void SimpleRingBuffer::onComplexDataEvent(ComplexDataUIUpdaterBase::EventType t, juce::var)
{
    if (t == ComplexDataUIUpdaterBase::EventType::ContentChange)
    {
        // Usually finds the size already matching, as setRingBufferSize() has rebuilt the buffers
        // under the data lock, and then returns without replacing them.
        setupReadBuffer(readBuffer);
        return;
    }

    // Held over both the copy and the transform, so code that takes the same lock does not see a
    // half-filled or untransformed buffer.
    const juce::ScopedLock sl(readBufferLock);
    read(readBuffer);

    // With a reference count of one there is no second owner to show the result to, so the
    // transform is skipped.
    if (properties != nullptr && getReferenceCount() > 1)
        properties->transformReadBuffer(readBuffer);
}

} // namespace runa
