#include "scripting/api/ScriptingSlotFX.h"

#include "frontend/MainController.h"
#include "frontend/SuspendHelpers.h"
#include "modules/core/Processor.h"
#include "modules/effects/EffectProcessor.h"
#include "modules/effects/HotswappableProcessor.h"
#include "scripting/api/ScriptingEffect.h"
#include "scripting/objects/JavascriptProcessor.h"
#include "scripting/objects/JavascriptThreadPool.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"

namespace runa
{

struct ScriptingObjects::ScriptingSlotFX::Wrapper
{
    static ScriptingSlotFX& self(ApiClass* o) { return *static_cast<ScriptingSlotFX*>(o); }

    static juce::var setEffect(ApiClass* o, juce::var name) { return self(o).setEffect(name.toString()); }
    static juce::var getCurrentEffect(ApiClass* o) { return self(o).getCurrentEffect(); }

    static juce::var clear(ApiClass* o)
    {
        self(o).clear();
        return juce::var::undefined();
    }

    static juce::var swap(ApiClass* o, juce::var other) { return self(o).swap(other); }
    static juce::var getModuleList(ApiClass* o) { return self(o).getModuleList(); }
    static juce::var getParameterProperties(ApiClass* o) { return self(o).getParameterProperties(); }
    static juce::var getCurrentEffectId(ApiClass* o) { return self(o).getCurrentEffectId(); }
};

ScriptingObjects::ScriptingSlotFX::ScriptingSlotFX(ProcessorWithScriptingContent* p, Processor* m)
    : ModuleHandleFrame(p, m, "Invalid Effect")
{
    using W = Wrapper;

    addFunction(RUNA_API_NAME("setEffect"), W::setEffect);
    addFunction(RUNA_API_NAME("getCurrentEffect"), W::getCurrentEffect);
    addFunction(RUNA_API_NAME("clear"), W::clear);
    addFunction(RUNA_API_NAME("swap"), W::swap);
    addFunction(RUNA_API_NAME("getModuleList"), W::getModuleList);
    addFunction(RUNA_API_NAME("getParameterProperties"), W::getParameterProperties);
    addFunction(RUNA_API_NAME("getCurrentEffectId"), W::getCurrentEffectId);
}

ScriptingObjects::ScriptingSlotFX::~ScriptingSlotFX() = default;

HotswappableProcessor* ScriptingObjects::ScriptingSlotFX::getSlot() const
{
    return dynamic_cast<HotswappableProcessor*>(getModule());
}

juce::var ScriptingObjects::ScriptingSlotFX::setEffect(const juce::String& effectName)
{
    auto* slot = getSlot();

    if (effectName == "undefined" || slot == nullptr)
        return juce::var(new ScriptingEffect(getScriptProcessor(), nullptr));

    {
        auto* mc = getModule()->getMainController();
        const SuspendHelpers::ScopedTicket ticket(mc);

        if (mc != nullptr)
            mc->getJavascriptThreadPool().killVoicesAndExtendTimeout(
                dynamic_cast<JavascriptProcessor*>(getScriptProcessor()), 1000);

        slot->setEffect(effectName, true);
    }

    return juce::var(
        new ScriptingEffect(getScriptProcessor(), dynamic_cast<EffectProcessor*>(slot->getCurrentEffect())));
}

juce::var ScriptingObjects::ScriptingSlotFX::getCurrentEffect()
{
    auto* slot = getSlot();
    auto* fx = slot != nullptr ? dynamic_cast<EffectProcessor*>(slot->getCurrentEffect()) : nullptr;

    if (fx == nullptr)
        return juce::var(static_cast<juce::ReferenceCountedObject*>(nullptr));

    return juce::var(new ScriptingEffect(getScriptProcessor(), fx));
}

void ScriptingObjects::ScriptingSlotFX::clear()
{
    if (auto* slot = getSlot())
        slot->clearEffect();
}

bool ScriptingObjects::ScriptingSlotFX::swap(const juce::var& otherSlot)
{
    auto* slot = getSlot();
    auto* other = dynamic_cast<ScriptingSlotFX*>(otherSlot.getObject());
    auto* otherModule = other != nullptr ? other->getSlot() : nullptr;

    return slot != nullptr && otherModule != nullptr && slot->swap(otherModule);
}

juce::var ScriptingObjects::ScriptingSlotFX::getModuleList() const
{
    juce::Array<juce::var> names;

    if (auto* slot = getSlot())
        for (const auto& name : slot->getModuleList())
            names.add(name);

    return names;
}

juce::var ScriptingObjects::ScriptingSlotFX::getParameterProperties() const
{
    auto* slot = getSlot();
    return slot != nullptr ? slot->getParameterProperties() : juce::var::undefined();
}

juce::String ScriptingObjects::ScriptingSlotFX::getCurrentEffectId() const
{
    auto* slot = getSlot();
    return slot != nullptr ? slot->getCurrentEffectId() : juce::String();
}

} // namespace runa
