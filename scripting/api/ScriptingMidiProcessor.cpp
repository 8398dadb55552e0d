#include "scripting/api/ScriptingMidiProcessor.h"

#include "modules/core/Processor.h"
#include "modules/midi/MidiProcessor.h"

namespace runa
{

namespace scripting_midi_processor_cpp
{

struct Wrapper
{
    static juce::var setAttribute(ApiClass* o, juce::var index, juce::var value)
    {
        static_cast<ScriptingObjects::ScriptingMidiProcessor*>(o)->setAttribute(
            static_cast<int>(index), static_cast<float>(static_cast<double>(value)));
        return juce::var::undefined();
    }

    static juce::var restoreState(ApiClass* o, juce::var state)
    {
        static_cast<ScriptingObjects::ScriptingMidiProcessor*>(o)->restoreState(state.toString());
        return juce::var::undefined();
    }
};

} // namespace scripting_midi_processor_cpp

ScriptingObjects::ScriptingMidiProcessor::ScriptingMidiProcessor(ProcessorWithScriptingContent* p, MidiProcessor* m)
    : ConstScriptingObject(p, ModuleHandleFrame::getNumConstants(m)), moduleWasGiven(m != nullptr), module(m)
{
    ModuleHandleFrame::initialise(*this, m, "Invalid MidiProcessor");

    using W = scripting_midi_processor_cpp::Wrapper;
    addFunction("setAttribute", W::setAttribute);
    addFunction("restoreState", W::restoreState);
}

ScriptingObjects::ScriptingMidiProcessor::~ScriptingMidiProcessor() = default;

void ScriptingObjects::ScriptingMidiProcessor::setAttribute(int index, float newValue)
{
    if (checkValidObject())
        ModuleHandleFrame::setAttribute(module.get(), index, newValue, getDefaultAttributeNotification());
}

void ScriptingObjects::ScriptingMidiProcessor::restoreState(const juce::String& base64State)
{
    if (checkValidObject())
        ModuleHandleFrame::restoreState(module.get(), base64State);
}

} // namespace runa
