#include "scripting/api/GlobalCableReference.h"

#include "frontend/MainController.h"
#include "modules/core/Processor.h"
#include "scripting/objects/DebugableObjectBase.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "weavenet/routing/ProcessorParameterTarget.h"

#include <cmath>

namespace runa
{

namespace
{
PooledUIUpdater* cableUpdaterOf(ProcessorWithScriptingContent* p)
{
    return p != nullptr && p->getMainController() != nullptr ? p->getMainController()->getGlobalUIUpdater() : nullptr;
}
} // namespace

ScriptingObjects::GlobalCableReference::Callback::Callback(GlobalCableReference& p, const juce::var& f,
                                                           bool isSynchronous)
    : SimpleTimer(cableUpdaterOf(p.getScriptProcessor())), parent(p), function(p.getScriptProcessor(), f, 1),
      synchronous(isSynchronous)
{
    start();

    if (auto* sp = parent.getProcessor())
        targetId = sp->getId() + ".";

    if (!f.isObject() || (synchronous && !isRealtimeSafe(f)))
    {
        stop();
        return;
    }

    if (auto* d = dynamic_cast<DebugableObjectBase*>(f.getObject()))
    {
        targetId << d->debugNameText();
        const auto l = d->debugLocation();
        locationFile = l.fileName;
        locationCharacter = l.charNumber;
    }

    function.setHighPriority(true);

    if (auto* c = parent.getCable())
    {
        attached = true;
        c->addTarget(this);
    }

    if (synchronous)
        stop();
    else
        start();
}

ScriptingObjects::GlobalCableReference::Callback::~Callback()
{
    if (auto* c = parent.getCable())
        c->removeTarget(this);

    stop();
}

bool ScriptingObjects::GlobalCableReference::Callback::isRealtimeSafe(const juce::var& f)
{
    auto* d = dynamic_cast<DebugableObjectBase*>(f.getObject());
    return d != nullptr && d->objectTypeId() == juce::Identifier("InlineFunction");
}

juce::Path ScriptingObjects::GlobalCableReference::Callback::getTargetIcon() const
{
    juce::Path p;
    p.startNewSubPath(0.0f, 0.5f);
    p.quadraticTo(0.25f, 0.0f, 0.5f, 0.5f);
    p.quadraticTo(0.75f, 1.0f, 1.0f, 0.5f);
    return p;
}

void ScriptingObjects::GlobalCableReference::Callback::sendValue(double n)
{
    // The inversion belongs to "getValue" only.
    const auto v = parent.range.convertFrom0to1(n, false);

    if (synchronous)
    {
        juce::var arg(v);
        function.callSync(&arg, 1);
        return;
    }

    const auto f = (float)v;
    const auto last = lastValue.load(std::memory_order_relaxed);

    if (f != last || std::isnan(f) || std::isnan(last))
    {
        lastValue.store(f, std::memory_order_relaxed);
        pending.store(1, std::memory_order_relaxed);
    }
}

void ScriptingObjects::GlobalCableReference::Callback::timerCallback()
{
    if (synchronous || pending.exchange(0, std::memory_order_relaxed) != 1)
        return;

    juce::var arg((double)lastValue.load(std::memory_order_relaxed));
    function.call(&arg, 1);
}

ScriptingObjects::GlobalCableReference::GlobalCableReference(ProcessorWithScriptingContent* p, const juce::var& c)
    : ConstScriptingObject(p, 0), cable(dynamic_cast<Cable*>(c.getObject()) != nullptr ? c : juce::var())
{
    addFunction("getValue", callGetValue);
    addFunction("setValue", callSetValue);
    addFunction("registerCallback", callRegisterCallback);
}

ScriptingObjects::GlobalCableReference::~GlobalCableReference()
{
    callbacks.clear();

    if (auto* c = getCable())
        for (auto* t : parameterTargets)
            c->removeTarget(t);

    parameterTargets.clear();
}

double ScriptingObjects::GlobalCableReference::getValue() const
{
    const auto* c = getCable();
    return range.convertFrom0to1(c != nullptr ? c->getValue() : 0.0, true);
}

void ScriptingObjects::GlobalCableReference::setValue(double value)
{
    const auto n = range.convertTo0to1(value, true);

    if (auto* c = getCable())
        c->sendValue(nullptr, n);
}

ScriptingObjects::GlobalCableReference::Callback*
ScriptingObjects::GlobalCableReference::registerCallback(const juce::var& f, bool synchronous)
{
    return callbacks.add(new Callback(*this, f, synchronous));
}

ProcessorParameterTarget*
ScriptingObjects::GlobalCableReference::connectToModuleParameter(Processor* module, int parameterIndex,
                                                                 const ParameterRange& targetRange, int steps)
{
    auto* c = getCable();

    if (c == nullptr || module == nullptr)
        return nullptr;

    for (auto* t : parameterTargets)
        c->removeTarget(t);

    parameterTargets.clear();

    auto* t = parameterTargets.add(new ProcessorParameterTarget(module, parameterIndex, targetRange, steps));
    c->addTarget(t);
    return t;
}

juce::var ScriptingObjects::GlobalCableReference::callGetValue(ApiClass* handle)
{
    return static_cast<GlobalCableReference*>(handle)->getValue();
}

juce::var ScriptingObjects::GlobalCableReference::callSetValue(ApiClass* handle, juce::var value)
{
    static_cast<GlobalCableReference*>(handle)->setValue((double)value);
    return juce::var::undefined();
}

juce::var ScriptingObjects::GlobalCableReference::callRegisterCallback(ApiClass* handle, juce::var f,
                                                                       juce::var synchronous)
{
    static_cast<GlobalCableReference*>(handle)->registerCallback(f, (bool)synchronous);
    return juce::var::undefined();
}

} // namespace runa
