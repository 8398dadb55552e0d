/*
 * Lets scripts control an effect module and read its suspension state and output level. Most
 * script functions go to the shared call functions of the module handle; only the suspension and
 * level queries have adapters here. Restoring a state is the one operation with a strict order:
 * the text is checked, a suspension ticket is taken, the voices are stopped, and only then does
 * the base class apply the state. A separate object publishes the filter mode names as numbered
 * constants.
 */
#include "scripting/api/ScriptingEffect.h"

#include "frontend/MainController.h"
#include "frontend/SuspendHelpers.h"
#include "modules/effects/EffectProcessor.h"
#include "scripting/objects/JavascriptProcessor.h"
#include "scripting/objects/JavascriptThreadPool.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"

namespace runa
{

namespace scripting_effect_cpp
{
struct Wrapper
{
    // Valid only for objects whose constructor registered these functions, because the cast does
    // no run-time check.
    static ScriptingObjects::ScriptingEffect& self(ApiClass* o)
    {
        return *static_cast<ScriptingObjects::ScriptingEffect*>(o);
    }

    static juce::var isSuspended(ApiClass* o) { return self(o).isSuspended(); }

    static juce::var getCurrentLevel(ApiClass* o, juce::var left)
    {
        return self(o).getCurrentLevel(static_cast<bool>(left));
    }
};

// A name's position is the number scripts receive: LowPass is 0, StateVariableLP is 6 and RingMod
// is 17. Inserting or moving an entry renumbers those after it and changes what existing scripts
// select, so the order has to stay as it is.
const char* const filterModeNames[] = {"LowPass",
                                       "HighPass",
                                       "LowShelf",
                                       "HighShelf",
                                       "Peak",
                                       "ResoLow",
                                       "StateVariableLP",
                                       "StateVariableHP",
                                       "MoogLP",
                                       "OnePoleLowPass",
                                       "OnePoleHighPass",
                                       "StateVariablePeak",
                                       "StateVariableNotch",
                                       "StateVariableBandPass",
                                       "Allpass",
                                       "LadderFourPoleLP",
                                       "LadderFourPoleHP",
                                       "RingMod"};
// Derived from the table, giving 18 now, so the constant count passed to the base class and the
// loop bound follow when a name is appended.
constexpr int numFilterModes = static_cast<int>(sizeof(filterModeNames) / sizeof(filterModeNames[0]));
} // namespace scripting_effect_cpp

ScriptingObjects::ScriptingEffect::FilterModeObject::FilterModeObject(ProcessorWithScriptingContent* p)
    : ConstScriptingObject(p, scripting_effect_cpp::numFilterModes)
{
    for (int i = 0; i < scripting_effect_cpp::numFilterModes; ++i)
        addConstant(scripting_effect_cpp::filterModeNames[i], i);
}

ScriptingObjects::ScriptingEffect::ScriptingEffect(ProcessorWithScriptingContent* p, Processor* m)
    : ModuleHandleFrame(p, m, "Invalid Effect")
{
    using W = scripting_effect_cpp::Wrapper;

    addFunction(RUNA_API_NAME("getId"), callGetId);
    addFunction(RUNA_API_NAME("setAttribute"), callSetAttribute);
    addFunction(RUNA_API_NAME("setBypassed"), callSetBypassed);
    addFunction(RUNA_API_NAME("getAttribute"), callGetAttribute);
    addFunction(RUNA_API_NAME("getAttributeId"), callGetAttributeId);
    addFunction(RUNA_API_NAME("getAttributeIndex"), callGetAttributeIndex);
    addFunction(RUNA_API_NAME("isBypassed"), callIsBypassed);
    addFunction(RUNA_API_NAME("isSuspended"), W::isSuspended);
    addFunction(RUNA_API_NAME("getCurrentLevel"), W::getCurrentLevel);
    addFunction(RUNA_API_NAME("exportState"), callExportState);
    addFunction(RUNA_API_NAME("restoreState"), callRestoreState);
    addFunction(RUNA_API_NAME("restoreScriptControls"), callRestoreScriptControls);
    addFunction(RUNA_API_NAME("exportScriptControls"), callExportScriptControls);
    addFunction(RUNA_API_NAME("getNumAttributes"), callGetNumAttributes);
    addFunction(RUNA_API_NAME("getModulatorChain"), callGetModulatorChain);
    addFunction(RUNA_API_NAME("addModulator"), callAddModulator);
    addFunction(RUNA_API_NAME("addGlobalModulator"), callAddGlobalModulator);
    addFunction(RUNA_API_NAME("addStaticGlobalModulator"), callAddStaticGlobalModulator);
    addModuleFunctions(true, true);
}

ScriptingObjects::ScriptingEffect::~ScriptingEffect() = default;

// Overrides a virtual method, so a call through the base class also gets the suspension and the
// wait before the state changes.
void ScriptingObjects::ScriptingEffect::restoreState(const juce::String& base64State)
{
    // The text is decoded here just to test it. An unreadable state therefore returns before the
    // audio is interrupted, and the base class receives the original text.
    if (!checkValidObject() || !valueTreeFromBase64(base64State).isValid())
        return;

    auto* mc = getModule()->getMainController();
    // The ticket lives until the end of the method, so the suspension also covers the base class's
    // restore below. In a narrower scope it would end before the state is applied.
    const SuspendHelpers::ScopedTicket ticket(mc);

    // Voices are stopped while the ticket is already held. The cast gives null when the script
    // processor is not a JavascriptProcessor.
    if (mc != nullptr)
        mc->getJavascriptThreadPool().killVoicesAndExtendTimeout(
            dynamic_cast<JavascriptProcessor*>(getScriptProcessor()), 1000);

    ModuleHandleFrame::restoreState(base64State);
}

bool ScriptingObjects::ScriptingEffect::isSuspended() const
{
    // Casting a null module gives null, so doing this before the validity check is harmless. A
    // module of another type also ends up as false.
    auto* fx = dynamic_cast<EffectProcessor*>(getModule());
    return checkValidObject() && fx != nullptr && fx->canSuspendOnSilence() && fx->isSuspended();
}

// Reads the display values afresh on each call, and returns silence (0) once the module is gone.
float ScriptingObjects::ScriptingEffect::getCurrentLevel(bool leftChannel) const
{
    if (!checkValidObject())
        return 0.0f;

    const auto v = getModule()->getDisplayValues();
    return leftChannel ? v.outL : v.outR;
}

} // namespace runa
