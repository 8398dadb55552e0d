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

    addFunction("getId", callGetId);
    addFunction("setAttribute", callSetAttribute);
    addFunction("setBypassed", callSetBypassed);
    addFunction("getAttribute", callGetAttribute);
    addFunction("getAttributeId", callGetAttributeId);
    addFunction("getAttributeIndex", callGetAttributeIndex);
    addFunction("isBypassed", callIsBypassed);
    addFunction("isSuspended", W::isSuspended);
    addFunction("getCurrentLevel", W::getCurrentLevel);
    addFunction("exportState", callExportState);
    addFunction("restoreState", callRestoreState);
    addFunction("restoreScriptControls", callRestoreScriptControls);
    addFunction("exportScriptControls", callExportScriptControls);
    addFunction("getNumAttributes", callGetNumAttributes);
    addFunction("getModulatorChain", callGetModulatorChain);
    addFunction("addModulator", callAddModulator);
    addFunction("addGlobalModulator", callAddGlobalModulator);
    addFunction("addStaticGlobalModulator", callAddStaticGlobalModulator);
    addModuleFunctions(true, true);
}

ScriptingObjects::ScriptingEffect::~ScriptingEffect() = default;

void ScriptingObjects::ScriptingEffect::restoreState(const juce::String& base64State)
{
    if (!checkValidObject() || !valueTreeFromBase64(base64State).isValid())
        return;

    auto* mc = getModule()->getMainController();
    const SuspendHelpers::ScopedTicket ticket(mc);

    if (mc != nullptr)
        mc->getJavascriptThreadPool().killVoicesAndExtendTimeout(
            dynamic_cast<JavascriptProcessor*>(getScriptProcessor()), 1000);

    ModuleHandleFrame::restoreState(base64State);
}

bool ScriptingObjects::ScriptingEffect::isSuspended() const
{
    auto* fx = dynamic_cast<EffectProcessor*>(getModule());
    return checkValidObject() && fx != nullptr && fx->canSuspendOnSilence() && fx->isSuspended();
}

float ScriptingObjects::ScriptingEffect::getCurrentLevel(bool leftChannel) const
{
    if (!checkValidObject())
        return 0.0f;

    const auto v = getModule()->getDisplayValues();
    return leftChannel ? v.outL : v.outR;
}

} // namespace runa
