#include "scripting/api/ScriptingSynth.h"

#include "modules/core/Chain.h"
#include "modules/sampler/ModulatorSampler.h"
#include "modules/synth/ModulatorSynth.h"
#include "scripting/api/Content.h"
#include "scripting/api/Sampler.h"
#include "scripting/api/ScriptRoutingMatrix.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"

namespace runa
{

struct ScriptingObjects::ScriptingSynth::Wrapper
{
    static ScriptingSynth& self(ApiClass* o) { return *static_cast<ScriptingSynth*>(o); }

    static juce::var getChildSynthByIndex(ApiClass* o, juce::var index)
    {
        return juce::var(self(o).getChildSynthByIndex(static_cast<int>(index)));
    }

    static juce::var getCurrentLevel(ApiClass* o, juce::var left)
    {
        return self(o).getCurrentLevel(static_cast<bool>(left));
    }

    static juce::var asSampler(ApiClass* o) { return self(o).asSampler(); }
    static juce::var getRoutingMatrix(ApiClass* o) { return self(o).getRoutingMatrix(); }
};

ScriptingObjects::ScriptingSynth::ScriptingSynth(ProcessorWithScriptingContent* p, ModulatorSynth* m)
    : ModuleHandleFrame(p, m, "Invalid Effect")
{
    using W = Wrapper;

    addFunction(RUNA_API_NAME("getId"), callGetId);
    addFunction(RUNA_API_NAME("setAttribute"), callSetAttribute);
    addFunction(RUNA_API_NAME("getAttribute"), callGetAttribute);
    addFunction(RUNA_API_NAME("getAttributeId"), callGetAttributeId);
    addFunction(RUNA_API_NAME("getAttributeIndex"), callGetAttributeIndex);
    addFunction(RUNA_API_NAME("setBypassed"), callSetBypassed);
    addFunction(RUNA_API_NAME("isBypassed"), callIsBypassed);
    addFunction(RUNA_API_NAME("getChildSynthByIndex"), W::getChildSynthByIndex);
    addFunction(RUNA_API_NAME("getCurrentLevel"), W::getCurrentLevel);
    addFunction(RUNA_API_NAME("exportState"), callExportState);
    addFunction(RUNA_API_NAME("restoreState"), callRestoreState);
    addFunction(RUNA_API_NAME("getNumAttributes"), callGetNumAttributes);
    addFunction(RUNA_API_NAME("addModulator"), callAddModulator);
    addFunction(RUNA_API_NAME("getModulatorChain"), callGetModulatorChain);
    addFunction(RUNA_API_NAME("addGlobalModulator"), callAddGlobalModulator);
    addFunction(RUNA_API_NAME("addStaticGlobalModulator"), callAddStaticGlobalModulator);
    addFunction(RUNA_API_NAME("asSampler"), W::asSampler);
    addFunction(RUNA_API_NAME("getRoutingMatrix"), W::getRoutingMatrix);
    addModuleFunctions(false, true);
}

ScriptingObjects::ScriptingSynth::~ScriptingSynth() = default;

juce::String ScriptingObjects::ScriptingSynth::debugValueText() const
{
    auto* s = dynamic_cast<ModulatorSynth*>(getModule());
    return juce::String(s != nullptr ? s->getNumActiveVoices() : 0) + " voices";
}

ScriptingObjects::ScriptingSynth* ScriptingObjects::ScriptingSynth::getChildSynthByIndex(int index) const
{
    auto* sp = getScriptProcessor();
    auto* content = sp != nullptr ? sp->getScriptingContent() : nullptr;

    if (content == nullptr || !content->isAllowedToCreateComponents())
    {
        reportCallOutsideCallback("getChildSynth()", "onInit");
        return new ScriptingSynth(sp, nullptr);
    }

    ModulatorSynth* child = nullptr;

    if (auto* chain = dynamic_cast<Chain*>(getModule()))
        if (juce::isPositiveAndBelow(index, chain->getHandler()->getNumProcessors()))
            child = dynamic_cast<ModulatorSynth*>(chain->getHandler()->getProcessor(index));

    return new ScriptingSynth(sp, child);
}

float ScriptingObjects::ScriptingSynth::getCurrentLevel(bool leftChannel) const
{
    if (!checkValidObject())
        return 0.0f;

    const auto v = getModule()->getDisplayValues();
    return leftChannel ? v.outL : v.outR;
}

juce::var ScriptingObjects::ScriptingSynth::asSampler() const
{
    auto* module = getModule();

    // a gone module gives a sampler object bound to nothing, whose calls report it
    if (module == nullptr || dynamic_cast<ModulatorSampler*>(module) != nullptr)
        return juce::var(new ScriptingApi::Sampler(getScriptProcessor(), dynamic_cast<ModulatorSampler*>(module)));

    return juce::var::undefined();
}

juce::var ScriptingObjects::ScriptingSynth::getRoutingMatrix() const
{
    return juce::var(new ScriptRoutingMatrix(getScriptProcessor(), getModule()));
}

} // namespace runa
