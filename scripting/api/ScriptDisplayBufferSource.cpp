/*
 * Hands out script references to a module's display buffers by index, holding the module weakly.
 * Each successful call creates a new ScriptRingBuffer for the slot.
 */
#include "scripting/api/ScriptDisplayBufferSource.h"

#include "scripting/api/ScriptRingBuffer.h"
#include "scripting/interpreter/VarKind.h"

#include "modules/data/ProcessorWithExternalData.h"

namespace runa
{

namespace script_display_buffer_source_cpp
{
juce::var getDisplayBuffer(ApiClass* o, juce::var index)
{
    return static_cast<ScriptingObjects::ScriptDisplayBufferSource*>(o)->getDisplayBuffer(VarKind::toInt(index));
}
} // namespace script_display_buffer_source_cpp

ScriptingObjects::ScriptDisplayBufferSource::ScriptDisplayBufferSource(ProcessorWithScriptingContent* p,
                                                                       ProcessorWithExternalData* h)
    : ConstScriptingObject(p, 0), holder(h)
{
    addFunction(RUNA_API_NAME("getDisplayBuffer"), script_display_buffer_source_cpp::getDisplayBuffer);
}

ScriptingObjects::ScriptDisplayBufferSource::~ScriptDisplayBufferSource() = default;

juce::var ScriptingObjects::ScriptDisplayBufferSource::getDisplayBuffer(int index) const
{
    auto* h = holder.get();

    // The unsigned casts let one comparison reject both ends: -1 becomes 4294967295, which is not
    // below the buffer count. With two buffers, only 0 and 1 pass. The holder is tested first
    // because the count is read from it.
    if (h == nullptr || static_cast<unsigned>(index) >=
                            static_cast<unsigned>(h->getNumDataObjects(kolt::ExternalData::DataType::DisplayBuffer)))
        return juce::var::undefined();

    return juce::var(new ScriptRingBuffer(getScriptProcessor(), index, h));
}

} // namespace runa
