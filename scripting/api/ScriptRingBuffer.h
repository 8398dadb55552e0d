#pragma once

#include "scripting/api/ScriptComplexDataReferenceBase.h"

namespace runa
{

class SimpleRingBuffer;

/** The script reference of a display ring buffer ("DisplayBuffer"). The
    buffers it hands out hold the ring buffer's channel storage by counted
    reference, so a resize leaves them valid (showing the old samples). */
class ScriptingObjects::ScriptRingBuffer : public ScriptComplexDataReferenceBase
{
public:
    ScriptRingBuffer(ProcessorWithScriptingContent* p, int index, ProcessorWithExternalData* holder = nullptr);
    ~ScriptRingBuffer() override;

    juce::Identifier objectTypeId() const override { return "DisplayBuffer"; }

    /** Channel 0 of the read buffer; an empty buffer when unbound. */
    juce::var getReadBuffer() const;

    /** Channel 0 at another length: the midpoint of each group's minimum
        and maximum when the groups hold two samples or more. Unbound: zeros
        of that length. */
    juce::var getResizedBuffer(int length, int mode) const;

    juce::var createPath(const juce::var& targetArea, const juce::var& sourceRange, double startValue) const;
    void setRingBufferProperties(const juce::var& properties);

    /** Into one buffer (channel 0) or an array of one buffer per channel;
        items of the wrong size or kind are skipped. */
    void copyReadBuffer(const juce::var& target) const;
    void setActive(bool shouldBeActive);

    SimpleRingBuffer* getRingBuffer() const;

private:
    JUCE_DECLARE_NON_COPYABLE(ScriptRingBuffer)
};

} // namespace runa
