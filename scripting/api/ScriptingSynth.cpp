#include "scripting/api/ScriptingSynth.h"

#include "modules/core/Chain.h"
#include "modules/synth/ModulatorSynth.h"
#include "scripting/api/Content.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"

namespace runa
{

ScriptingObjects::ScriptingSynth::ScriptingSynth(ProcessorWithScriptingContent* p, ModulatorSynth* m)
    : ModuleHandleFrame(p, m, "Invalid Effect")
{
    addFunction("setAttribute", callSetAttribute);
    addFunction("restoreState", callRestoreState);
    addFunction("addModulator", callAddModulator);
    addFunction("getChildSynthByIndex", callGetChildSynthByIndex);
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

juce::var ScriptingObjects::ScriptingSynth::callGetChildSynthByIndex(ApiClass* handle, juce::var index)
{
    return juce::var(static_cast<ScriptingSynth*>(handle)->getChildSynthByIndex(static_cast<int>(index)));
}

} // namespace runa
