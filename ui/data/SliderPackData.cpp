/*
 * Keeps a resizable array of floats in a reference-counted buffer and reports changes through the
 * pack's updater. A value write stores into the current buffer and posts an index event; a new
 * count or a restored state posts a content event. Undoable writes are wrapped in an action that
 * calls the same setter again with undo switched off. Once a preallocated length is set, the
 * storage is a fixed block and a change of count just resizes the view on it. Events go out after
 * the locks are released.
 */
#include "ui/data/SliderPackData.h"

#include "core/util/FloatSanitizers.h"
#include "core/util/MemoryBlockText.h"
#include "core/util/RelaxedFloatAccess.h"
#include "core/util/StoredNumber.h"

#include <cstring>

namespace runa
{

namespace slider_pack_helpers
{

// a node may write the values while they are read: relaxed atomic accesses
float loadValue(const float* data, int index) noexcept
{
    return RelaxedFloatAccess::load(data + index);
}

// Reads atomically but writes the target plainly, so the target has to be memory that other
// threads cannot reach yet, such as a new block before it is installed.
void copyValues(float* target, const float* source, int numValues) noexcept
{
    for (int i = 0; i < numValues; ++i)
        target[i] = loadValue(source, i);
}

juce::String encodeFloats(const float* data, int numValues)
{
    juce::MemoryOutputStream out;

    for (int i = 0; i < numValues; ++i)
        out.writeFloat(loadValue(data, i));

    return MemoryBlockText::encode(out.getData(), out.getDataSize());
}

} // namespace slider_pack_helpers

//==============================================================================
SliderPackData::SliderPackAction::SliderPackAction(SliderPackData* data, int idx, float oldV, float newV,
                                                   juce::NotificationType n)
    : pack(data), index(idx), oldValue(oldV), newValue(newV), notification(n)
{
}

SliderPackData::SliderPackAction::SliderPackAction(SliderPackData* data, const juce::Array<float>& values,
                                                   juce::NotificationType n)
    : pack(data), notification(n), isWholeArray(true), newValues(values)
{
    if (data != nullptr)
        data->appendValuesTo(oldValues);
}

// Passes false for undo, since true would make the setter build another action instead of writing.
// Returning false for a deleted pack tells the undo manager that nothing was done, so the action
// is not kept.
bool SliderPackData::SliderPackAction::perform()
{
    auto* p = pack.get();

    if (p == nullptr)
        return false;

    if (isWholeArray)
    {
        // The setter sanitises the array it is given in place; a copy leaves the stored values as
        // they were for a later redo.
        auto copy = newValues;
        p->setFromFloatArray(copy, notification, false);
    }
    else
    {
        p->setValue(index, newValue, notification, false);
    }

    return true;
}

// A whole-array undo writes as many values as both sides hold: with 16 old values and a pack since
// cut to 8 sliders, the first 8 are restored and the count stays 8.
bool SliderPackData::SliderPackAction::undo()
{
    auto* p = pack.get();

    if (p == nullptr)
        return false;

    if (isWholeArray)
    {
        auto copy = oldValues;
        p->setFromFloatArray(copy, notification, false);
    }
    else
    {
        p->setValue(index, oldValue, notification, false);
    }

    return true;
}

//==============================================================================
void SliderPackData::Listener::onComplexDataEvent(ComplexDataUIUpdaterBase::EventType t, juce::var v)
{
    auto* pack = connectedPack.get();

    if (t == ComplexDataUIUpdaterBase::EventType::IndexChange)
        valueChanged(pack, StoredNumber::toInt(v));
    else if (t == ComplexDataUIUpdaterBase::EventType::ContentChange)
        numSlidersChanged(pack);
    else if (t == ComplexDataUIUpdaterBase::EventType::DisplayValue)
        displayedIndexChanged(pack, StoredNumber::toInt(v));
}

//==============================================================================
SliderPackData::SliderPackData(juce::UndoManager* um, PooledUIUpdater* updater)
{
    // Creates the first buffer: the pointer is still null, so the count reads 0 and 16 values of
    // the default 1.0 are filled in. Later code that uses the buffer without a null check depends
    // on this.
    setNumSliders(16);
    setUndoManager(um);
    setRange(0.0, 1.0, stepSize);

    if (updater != nullptr)
        attachUpdater(updater);
}

SliderPackData::~SliderPackData()
{
    // Goes first, so that undo actions and listeners with a weak reference see null from here on
    // and not a pack being torn down.
    masterReference.clear();

    // scripts may keep the value buffer longer than the pack: it must not
    // point into the block once that is freed
    if (preallocatedLength > 0 && dataBuffer != nullptr && dataBuffer->getReferenceCount() > 1)
    {
        juce::VariantBuffer::Ptr copy = new juce::VariantBuffer(dataBuffer->getNumSamples());
        slider_pack_helpers::copyValues(copy->getWritePointer(), dataBuffer->getReadPointer(),
                                        dataBuffer->getNumSamples());
        dataBuffer->referToBuffer(copy.get(), 0);
    }
}

int SliderPackData::getNumSliders() const
{
    ReadWriteSpinLock::ScopedReadLock sl(getDataLock());
    return dataBuffer != nullptr ? dataBuffer->getNumSamples() : 0;
}

// Growing from 4 to 6 copies four values and fills two with the default. With a preallocated block
// the count is capped at its length, so asking for 200 from a block of 128 gives 128, and values
// that come into view are what the block holds there, not the default.
void SliderPackData::setNumSliders(int numSliders)
{
    const auto oldCount = getNumSliders();

    if (numSliders <= 0 || numSliders == oldCount)
        return;

    if (preallocatedLength > 0)
    {
        {
            ReadWriteSpinLock::ScopedWriteLock sl(getDataLock());
            dataBuffer->referToData(preallocatedData.get(), juce::jmin(preallocatedLength, numSliders));
        }

        getUpdater().sendContentChangeMessage();
        return;
    }

    juce::VariantBuffer::Ptr newBuffer = new juce::VariantBuffer(numSliders);
    auto* d = newBuffer->getWritePointer();
    const auto numToKeep = juce::jmin(oldCount, numSliders);

    // getValue() checks the index under the lock for each value, so if another thread shrinks the
    // pack meanwhile the loop gets defaults and does not read past the end.
    for (int i = 0; i < numSliders; ++i)
        d[i] = i < numToKeep ? getValue(i) : defaultValue;

    swapBuffer(newBuffer, true);
}

float SliderPackData::getValue(int index) const
{
    ReadWriteSpinLock::ScopedReadLock sl(getDataLock());

    if (dataBuffer != nullptr && juce::isPositiveAndBelow(index, dataBuffer->getNumSamples()))
        return slider_pack_helpers::loadValue(dataBuffer->getReadPointer(), index);

    return defaultValue;
}

void SliderPackData::setValue(int index, float value, juce::NotificationType n, bool useUndo)
{
    if (useUndo)
    {
        if (auto* um = getUndoManager(true))
        {
            um->perform(new SliderPackAction(this, index, getValue(index), value, n));
            return;
        }
    }

    {
        // The read side is enough for writing a float: it keeps the buffer from being exchanged,
        // and the atomic store keeps the value whole. Two writers do not exclude each other, so
        // for the same index the later store wins.
        ReadWriteSpinLock::ScopedReadLock sl(getDataLock());

        if (dataBuffer != nullptr && juce::isPositiveAndBelow(index, dataBuffer->getNumSamples()))
        {
            FloatSanitizers::sanitizeFloatNumber(value);
            RelaxedFloatAccess::store(dataBuffer->getWritePointer() + index, value);
        }
    }

    // Sent outside the lock: a listener may react by changing the count, which needs the write
    // side and would be blocked by a read lock still held here.
    getUpdater().sendIndexChangeMessage(n, index);
}

// With 16 sliders, an array of 20 has its first 16 values sanitised and copied, and an array of 5
// leaves sliders 5 to 15 as they were. The count does not change.
void SliderPackData::setFromFloatArray(juce::Array<float>& values, juce::NotificationType n, bool useUndo)
{
    if (useUndo)
    {
        if (auto* um = getUndoManager(true))
        {
            um->perform(new SliderPackAction(this, values, n));
            return;
        }
    }

    {
        ReadWriteSpinLock::ScopedReadLock sl(getDataLock());

        if (dataBuffer != nullptr)
        {
            const auto numToCopy = juce::jmin(dataBuffer->getNumSamples(), values.size());

            if (numToCopy > 0)
            {
                FloatSanitizers::sanitizeArray(values.getRawDataPointer(), numToCopy);
                auto* d = dataBuffer->getWritePointer();

                for (int i = 0; i < numToCopy; ++i)
                    RelaxedFloatAccess::store(d + i, values.getUnchecked(i));
            }
        }
    }

    getUpdater().sendIndexChangeMessage(n, -1);
}

// Empty arrays and buffers are ignored, so the pack does not drop to zero values. With a
// preallocated block in use, a script buffer is not installed itself: its values are copied into
// the block and the pack keeps its own buffer object.
void SliderPackData::assignValues(const juce::var& value, bool notify)
{
    if (auto* a = value.getArray())
    {
        if (a->isEmpty())
            return;

        juce::VariantBuffer::Ptr newBuffer = new juce::VariantBuffer(a->size());
        auto* d = newBuffer->getWritePointer();

        for (int i = 0; i < a->size(); ++i)
            d[i] = juce::VariantBuffer::sanitise(static_cast<float>(a->getReference(i)));

        swapBuffer(newBuffer, notify);
    }
    else if (auto* b = dynamic_cast<juce::VariantBuffer*>(value.getObject()))
    {
        if (b->getNumSamples() > 0)
            swapBuffer(b, notify);
    }
}

void SliderPackData::appendValuesTo(juce::Array<float>& target) const
{
    ReadWriteSpinLock::ScopedReadLock sl(getDataLock());

    if (dataBuffer != nullptr)
    {
        for (int i = 0; i < dataBuffer->getNumSamples(); ++i)
            target.add(slider_pack_helpers::loadValue(dataBuffer->getReadPointer(), i));
    }
}

// Takes no lock. A caller that holds the read side of the data lock while using the pointer keeps
// the buffer from being exchanged under it.
float* SliderPackData::getDataArray() const noexcept
{
    return dataBuffer != nullptr ? dataBuffer->getWritePointer() : nullptr;
}

juce::var SliderPackData::getDataBuffer() const
{
    // counted under the pointer lock: an exchange on another thread may
    // release the previous buffer at once. Not the data lock, which callers
    // may already hold for reading while a writer waits.
    const juce::SpinLock::ScopedLockType sl(bufferPointerLock);
    return juce::var(dataBuffer.get());
}

void SliderPackData::setRange(double minValue, double maxValue, double step)
{
    range = juce::Range<double>(minValue, juce::jmax(minValue, maxValue));
    stepSize = step;
}

void SliderPackData::setDisplayedIndex(int index)
{
    displayedIndex = index;
    getUpdater().sendDisplayValueIfIdle(static_cast<float>(index));
}

void SliderPackData::sendValueChangeMessage(int index, juce::NotificationType n)
{
    getUpdater().sendIndexChangeMessage(n, index);
}

juce::String SliderPackData::toBase64() const
{
    ReadWriteSpinLock::ScopedReadLock sl(getDataLock());

    if (dataBuffer == nullptr)
        return slider_pack_helpers::encodeFloats(nullptr, 0);

    return slider_pack_helpers::encodeFloats(dataBuffer->getReadPointer(), dataBuffer->getNumSamples());
}

// Asks for at least one whole float: 3 bytes are refused, 4 give one value. The callers' integer
// division drops left-over bytes, so 6 bytes also give one value.
bool SliderPackData::decodeValues(const juce::String& b64, juce::MemoryBlock& mb)
{
    return MemoryBlockText::decode(b64, mb) && mb.getSize() >= sizeof(float);
}

bool SliderPackData::fromBase64(const juce::String& b64)
{
    if (b64.isEmpty())
        return getNumSliders() > 0;

    juce::MemoryBlock mb;

    if (!decodeValues(b64, mb))
        return false;

    const auto numValues = static_cast<int>(mb.getSize() / sizeof(float));
    juce::MemoryInputStream in(mb, false);

    // the same count is restored in place, so that a script keeping the
    // value buffer (an interface showing a node's values) goes on seeing
    // them after a preset load; stored bit for bit, little-endian
    bool restoredInPlace = false;

    {
        ReadWriteSpinLock::ScopedReadLock sl(getDataLock());

        if (dataBuffer != nullptr && dataBuffer->getNumSamples() == numValues)
        {
            auto* d = dataBuffer->getWritePointer();

            for (int i = 0; i < numValues; ++i)
                RelaxedFloatAccess::store(d + i, in.readFloat());

            restoredInPlace = true;
        }
    }

    if (restoredInPlace)
    {
        getUpdater().sendContentChangeMessage();
        return true;
    }

    juce::VariantBuffer::Ptr newBuffer = new juce::VariantBuffer(numValues);
    auto* d = newBuffer->getWritePointer();

    // The stream is still at its start here, because the in-place branch reads from it only when
    // the counts match.
    for (int i = 0; i < numValues; ++i)
        d[i] = in.readFloat();

    swapBuffer(newBuffer, true);
    return true;
}

void SliderPackData::swapBuffer(juce::VariantBuffer::Ptr newBuffer, bool notify)
{
    if (preallocatedLength > 0 && dataBuffer != nullptr)
    {
        // the buffer object stays; only the values move into the block
        const auto numToCopy = juce::jmin(newBuffer->getNumSamples(), preallocatedLength);
        const auto* source = newBuffer->getReadPointer();

        // under the write lock: a node writes into the block under the read side
        ReadWriteSpinLock::ScopedWriteLock sl(getDataLock());

        // A script may hand back the pack's own buffer, whose data is the block itself, and then
        // there is nothing to copy. memmove allows for a buffer that covers another part of the
        // same block.
        if (numToCopy > 0 && source != preallocatedData.get())
            std::memmove(preallocatedData.get(), source, sizeof(float) * static_cast<size_t>(numToCopy));

        dataBuffer->referToData(preallocatedData.get(), juce::jmax(1, numToCopy));
    }
    else
    {
        ReadWriteSpinLock::ScopedWriteLock sl(getDataLock());
        // The outer lock keeps out readers of the values, this one keeps out getDataBuffer(). That
        // method takes no second lock, so the nesting cannot deadlock with it.
        const juce::SpinLock::ScopedLockType pointerLock(bufferPointerLock);
        std::swap(dataBuffer, newBuffer);
    }

    if (notify)
        getUpdater().sendContentChangeMessage();

    // newBuffer now holds the previous buffer (or the one not installed),
    // released only after the content event re-pointed every holder of its
    // raw pointer
}

void SliderPackData::setUsePreallocatedLength(int length)
{
    length = juce::jmax(0, length);

    if (length == preallocatedLength)
        return;

    // Has to be set before swapBuffer() runs: with 0 it installs the owned buffer object, while
    // the old length would send the values back into the block that is about to be freed.
    preallocatedLength = length;

    if (length == 0)
    {
        juce::VariantBuffer::Ptr previous = dataBuffer;
        const auto numValues = getNumSliders();
        juce::VariantBuffer::Ptr owned = new juce::VariantBuffer(numValues);

        if (numValues > 0)
            slider_pack_helpers::copyValues(owned->getWritePointer(), previous->getReadPointer(), numValues);

        swapBuffer(owned, true);

        // a script may still hold the previous buffer object: it shares the
        // new values instead of pointing into the freed block
        previous->referToBuffer(owned.get(), 0);
        preallocatedData.free();
        return;
    }

    juce::HeapBlock<float> newBlock(static_cast<size_t>(length), true);
    // For 16 values and a length of 128, 16 are copied, the other 112 stay zero and the count
    // remains 16. A length of 8 keeps the first 8 values.
    const auto numValues = juce::jmin(getNumSliders(), length);

    if (numValues > 0)
        slider_pack_helpers::copyValues(newBlock.get(), dataBuffer->getReadPointer(), numValues);

    {
        ReadWriteSpinLock::ScopedWriteLock sl(getDataLock());
        std::swap(preallocatedData, newBlock);
        dataBuffer->referToData(preallocatedData.get(), juce::jmax(1, numValues));
    }

    // newBlock holds the previous block, freed only once nothing refers to it
    getUpdater().sendContentChangeMessage();
}

void SliderPackData::addListener(Listener* l)
{
    if (l == nullptr)
        return;

    // Set before registering, so an event that arrives at once finds its pack. A listener has one
    // such reference: adding it to a second pack makes its callbacks report that one.
    l->connectedPack = this;
    getUpdater().addEventListener(l);
}

void SliderPackData::removeListener(Listener* l)
{
    if (l == nullptr)
        return;

    getUpdater().removeEventListener(l);
}

juce::String SliderPackData::base64FromValueArray(const juce::var& valueArray)
{
    juce::Array<float> values;

    if (auto* a = valueArray.getArray())
    {
        for (const auto& v : *a)
            values.add(static_cast<float>(v));
    }

    return slider_pack_helpers::encodeFloats(values.getRawDataPointer(), values.size());
}

// The floats are widened to double, so a stored 0.1 comes back to the script as about
// 0.1000000015.
juce::var SliderPackData::valueArrayFromBase64(const juce::String& b64)
{
    juce::Array<juce::var> result;
    juce::MemoryBlock mb;

    if (b64.isNotEmpty() && decodeValues(b64, mb))
    {
        juce::MemoryInputStream in(mb, false);

        for (size_t i = 0; i < mb.getSize() / sizeof(float); ++i)
            result.add(static_cast<double>(in.readFloat()));
    }

    return result;
}

} // namespace runa
