/*
 * Gives scripts the read side of a display ring buffer: its samples, a shortened or stretched
 * copy, a path drawn from it and its properties. The ring is resolved anew for each call, and
 * without one the calls return an empty result or do nothing. The data lock covers reading the
 * ring, the read buffer lock the swap of its channel storage; where both are needed, the data lock
 * is taken first.
 */
#include "scripting/api/ScriptRingBuffer.h"

#include "modules/dsp/VariantBuffer.h"
#include "scripting/graphics/PathObject.h"
#include "scripting/graphics/ScriptConversions.h"
#include "scripting/interpreter/IntegerClass.h"
#include "scripting/interpreter/VarKind.h"
#include "ui/data/SimpleRingBuffer.h"

namespace runa
{

namespace ring_buffer_reference_cpp
{

juce::VariantBuffer* toBuffer(const juce::var& v)
{
    return dynamic_cast<juce::VariantBuffer*>(v.getObject());
}

struct Wrapper
{
    static ScriptingObjects::ScriptRingBuffer& self(ApiClass* o)
    {
        return *static_cast<ScriptingObjects::ScriptRingBuffer*>(o);
    }

    static juce::var getReadBuffer(ApiClass* o) { return self(o).getReadBuffer(); }

    static juce::var createPath(ApiClass* o, juce::var area, juce::var range, juce::var startValue)
    {
        return self(o).createPath(area, range, static_cast<double>(startValue));
    }

    static juce::var getResizedBuffer(ApiClass* o, juce::var length, juce::var mode)
    {
        return self(o).getResizedBuffer(VarKind::toInt(length), VarKind::toInt(mode));
    }

    static juce::var setRingBufferProperties(ApiClass* o, juce::var properties)
    {
        self(o).setRingBufferProperties(properties);
        return juce::var::undefined();
    }

    static juce::var copyReadBuffer(ApiClass* o, juce::var target)
    {
        self(o).copyReadBuffer(target);
        return juce::var::undefined();
    }

    static juce::var setActive(ApiClass* o, juce::var shouldBeActive)
    {
        self(o).setActive(static_cast<bool>(shouldBeActive));
        return juce::var::undefined();
    }
};

} // namespace ring_buffer_reference_cpp

ScriptingObjects::ScriptRingBuffer::ScriptRingBuffer(ProcessorWithScriptingContent* p, int index,
                                                     ProcessorWithExternalData* holder)
    : ScriptComplexDataReferenceBase(p, index, DataType::DisplayBuffer, holder)
{
    using W = ring_buffer_reference_cpp::Wrapper;

    addFunction(RUNA_API_NAME("getReadBuffer"), W::getReadBuffer);
    addFunction(RUNA_API_NAME("createPath"), W::createPath);
    addFunction(RUNA_API_NAME("getResizedBuffer"), W::getResizedBuffer);
    addFunction(RUNA_API_NAME("setRingBufferProperties"), W::setRingBufferProperties);
    addFunction(RUNA_API_NAME("copyReadBuffer"), W::copyReadBuffer);
    addFunction(RUNA_API_NAME("setActive"), W::setActive);
}

ScriptingObjects::ScriptRingBuffer::~ScriptRingBuffer() = default;

SimpleRingBuffer* ScriptingObjects::ScriptRingBuffer::getRingBuffer() const
{
    return SimpleRingBuffer::fromComplexData(getDataObject());
}

// Hands out the first channel's own buffer, not a copy, so its values can change after the call.
// The returned variant holds a reference, which keeps the storage alive once the lock is released.
juce::var ScriptingObjects::ScriptRingBuffer::getReadBuffer() const
{
    if (auto* rb = getRingBuffer())
    {
        // the channel buffers are swapped under this lock when the ring is reshaped
        const juce::ScopedLock sl(rb->getReadBufferLock());
        const auto channels = rb->getChannelBuffers();

        if (auto* list = channels.getArray(); list != nullptr && !list->isEmpty())
            return list->getReference(0);
    }

    return juce::var(new juce::VariantBuffer(0));
}

juce::var ScriptingObjects::ScriptRingBuffer::getResizedBuffer(int length, int) const
{
    if (length < 1)
        return juce::var(new juce::VariantBuffer(0));

    const auto source = getReadBuffer();
    auto* src = ring_buffer_reference_cpp::toBuffer(source);
    const auto readLength = src != nullptr ? src->getNumSamples() : 0;

    // With equal lengths the live buffer itself is returned, so a script that writes to the result
    // writes to the ring's channel buffer.
    if (readLength == length)
        return source;

    auto* resized = new juce::VariantBuffer(length);
    juce::var result(resized);

    if (readLength == 0)
        return result;

    // The stride is the number of source samples per output sample. From 11 samples to 4 it is
    // 2.75 with groups of 3; positions 0, 2.75, 5.5 and 8.25 start the groups at 0, 2, 5 and 8, so
    // sample 2 counts in two of them.
    const auto stride = static_cast<float>(readLength) / static_cast<float>(length);
    const auto groupSize = juce::roundToInt(stride);
    const auto* data = src->getReadPointer();
    float position = 0.0f;

    // the source is held by reference: a refresh may change values, never the storage
    for (int i = 0; i < length && position < static_cast<float>(readLength); ++i, position += stride)
    {
        const auto first = static_cast<int>(position);

        if (first >= readLength)
            break;

        float value;

        // Below two source samples per step there is no group to merge, and the sample at the
        // truncated position is taken: 4 to 8 gives a stride of 0.5 and indices 0, 0, 1, 1, 2, 2,
        // 3, 3.
        if (stride < 2.0f)
        {
            value = data[first];
        }
        else
        {
            // The position is a running float sum and can drift, so the count is cut to what is
            // left in the source.
            const auto count = juce::jmin(groupSize, readLength - first);
            const auto mm = juce::FloatVectorOperations::findMinAndMax(data + first, count);
            // Midpoint of the group's lowest and highest value: -0.2 and 0.6 give 0.8 * 0.5 - 0.2
            // = 0.2.
            value = (mm.getEnd() - mm.getStart()) * 0.5f + mm.getStart();
        }

        resized->setSample(i, value);
    }

    return result;
}

juce::var ScriptingObjects::ScriptRingBuffer::createPath(const juce::var& targetArea, const juce::var& sourceRange,
                                                         double startValue) const
{
    const auto area = ScriptConversions::rectangleFromVar(targetArea);
    const auto source = ScriptConversions::rectangleFromVar(sourceRange);

    auto* path = new PathObject(getScriptProcessor());
    juce::var result(path);

    if (auto* rb = getRingBuffer())
    {
        const ReadWriteSpinLock::ScopedReadLock sl(rb->getDataLock());

        // The source rectangle serves as a record: width is the first sample, x the lowest value
        // and y the highest. With width 100 and a read buffer of 64 samples, end is raised to 100
        // and the sample range is empty.
        const auto start =
            juce::jmax(0, RunaJavascriptEngine::RootObject::IntegerClass::truncateToInt(source.getWidth()));
        const auto end = juce::jmax(start, rb->getReadBuffer().getNumSamples());
        // x = -2 and y = 0.5 become the range -1 to 0.5; a y below minValue is raised to it, so
        // the range can't be reversed.
        const auto minValue = juce::jmax(source.getX(), -1.0f);
        const auto maxValue = juce::jmax(juce::jmin(source.getY(), 1.0f), minValue);

        if (auto po = rb->getPropertyObject())
            path->getPath() = po->createPath({start, end}, {minValue, maxValue}, area, startValue);
    }

    return result;
}

void ScriptingObjects::ScriptRingBuffer::setRingBufferProperties(const juce::var& properties)
{
    auto* rb = getRingBuffer();
    auto* object = properties.getDynamicObject();

    if (rb == nullptr || object == nullptr)
        return;

    // a copy: a property change may run code that changes the object
    const auto values = object->getProperties();

    for (const auto& nv : values)
        rb->setProperty(nv.name, nv.value);
}

void ScriptingObjects::ScriptRingBuffer::copyReadBuffer(const juce::var& target) const
{
    auto* rb = getRingBuffer();

    if (rb == nullptr)
        return;

    const ReadWriteSpinLock::ScopedReadLock sl(rb->getDataLock());
    // Kept as a reference, so the size test inside copyChannel sees a reshape that happened after
    // length was read.
    const auto& readBuffer = rb->getReadBuffer();
    const auto length = readBuffer.getNumSamples();

    // Copies one channel if the item is a buffer of exactly the read length and skips it silently
    // otherwise. With 512 samples, a list holding buffers of 512 and 256 gets just the first one
    // filled.
    auto copyChannel = [&](const juce::var& item, int channel)
    {
        auto* b = ring_buffer_reference_cpp::toBuffer(item);

        if (b == nullptr || b->getNumSamples() != length || length == 0)
            return;

        const juce::ScopedLock rl(rb->getReadBufferLock());

        // the read buffer may have been reshaped since the size was read
        if (readBuffer.getNumSamples() == length && channel < readBuffer.getNumChannels())
            juce::FloatVectorOperations::copy(b->getWritePointer(), readBuffer.getReadPointer(channel), length);
    };

    if (ring_buffer_reference_cpp::toBuffer(target) != nullptr)
    {
        copyChannel(target, 0);
        return;
    }

    if (auto* list = target.getArray())
    {
        // The list needs one entry per channel, or nothing is copied at all.
        if (list->size() != readBuffer.getNumChannels())
            return;

        for (int i = 0; i < list->size(); ++i)
            copyChannel(list->getReference(i), i);
    }
}

void ScriptingObjects::ScriptRingBuffer::setActive(bool shouldBeActive)
{
    if (auto* rb = getRingBuffer())
        rb->setActive(shouldBeActive);
}

} // namespace runa
