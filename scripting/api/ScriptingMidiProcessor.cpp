/*
 * Lets a script control a MIDI processor through a handle. The constructor registers the callable
 * names, and apart from the player conversion they all lead to wrappers inherited from
 * ModuleHandleFrame. For element access, resolveIndex() turns a key into the index that
 * assignByIndex() takes, and the write then follows the same path as a setAttribute call.
 */
#include "scripting/api/ScriptingMidiProcessor.h"

#include "modules/midi/MidiPlayer.h"
#include "scripting/api/ScriptedMidiPlayer.h"
#include "scripting/interpreter/VarKind.h"

namespace runa
{

ScriptingObjects::ScriptingMidiProcessor::ScriptingMidiProcessor(ProcessorWithScriptingContent* p, MidiProcessor* m)
    : ModuleHandleFrame(p, m, "Invalid MidiProcessor")
{
    addFunction(RUNA_API_NAME("setAttribute"), callSetAttribute);
    addFunction(RUNA_API_NAME("getAttribute"), callGetAttribute);
    addFunction(RUNA_API_NAME("setBypassed"), callSetBypassed);
    addFunction(RUNA_API_NAME("isBypassed"), callIsBypassed);
    addFunction(RUNA_API_NAME("exportState"), callExportState);
    addFunction(RUNA_API_NAME("restoreState"), callRestoreState);
    addFunction(RUNA_API_NAME("getId"), callGetId);
    addFunction(RUNA_API_NAME("restoreScriptControls"), callRestoreScriptControls);
    addFunction(RUNA_API_NAME("exportScriptControls"), callExportScriptControls);
    addFunction(RUNA_API_NAME("getNumAttributes"), callGetNumAttributes);
    addFunction(RUNA_API_NAME("getAttributeId"), callGetAttributeId);
    addFunction(RUNA_API_NAME("getAttributeIndex"), callGetAttributeIndex);
    addFunction(RUNA_API_NAME("asMidiPlayer"), callAsMidiPlayer);
    // Has to stay last: it fills in only the shared names not registered by then. The second
    // argument leaves getModulatorChain out for this handle.
    addModuleFunctions(true, false);
}

ScriptingObjects::ScriptingMidiProcessor::~ScriptingMidiProcessor() = default;

juce::var ScriptingObjects::ScriptingMidiProcessor::asMidiPlayer() const
{
    // Casting before the validity check is harmless, because a dynamic_cast of null gives null and
    // both cases end in undefined below.
    auto* mp = dynamic_cast<MidiPlayer*>(getModule());

    if (!checkValidObject() || mp == nullptr)
        return juce::var::undefined();

    return juce::var(new ScriptedMidiPlayer(getScriptProcessor(), mp));
}

void ScriptingObjects::ScriptingMidiProcessor::assignByIndex(int index, const juce::var& newValue)
{
    setAttribute(index, static_cast<float>(static_cast<double>(newValue)));
}

juce::var ScriptingObjects::ScriptingMidiProcessor::readByIndex(int) const
{
    // The index is ignored, so a script that wants an attribute's value has to call getAttribute
    // instead.
    return 1.0;
}

int ScriptingObjects::ScriptingMidiProcessor::resolveIndex(const juce::var& key) const
{
    return key.isString() ? getAttributeIndex(key.toString()) : VarKind::toInt(key);
}

juce::var ScriptingObjects::ScriptingMidiProcessor::callAsMidiPlayer(ApiClass* handle)
{
    return static_cast<ScriptingMidiProcessor*>(handle)->asMidiPlayer();
}

} // namespace runa
