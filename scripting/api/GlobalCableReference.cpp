/*
 * Gives a script a handle to read, write and route one global cable. The functions registered in
 * the constructor cast the ApiClass pointer back to the handle and forward to its typed methods.
 * The cable carries normalised values, and the handle's range converts them on the way in and out;
 * callbacks read that same range for each value they receive. Callbacks and the dummy target
 * belong to the handle and detach themselves when destroyed, while macro and parameter targets are
 * handed to the cable and stay there after the handle goes. The cable is looked up on each use,
 * and a missing one means nothing to do or a value of 0.
 */
#include "scripting/api/GlobalCableReference.h"

#include "frontend/MacroControlBroadcaster.h"
#include "frontend/MainController.h"
#include "modules/core/Processor.h"
#include "modules/doc/ProcessorHelpers.h"
#include "modules/modulators/Modulator.h"
#include "modules/synth/GlobalModulatorContainer.h"
#include "modules/synth/ModulatorSynthChain.h"
#include "scripting/interpreter/VarKind.h"
#include "scripting/objects/DebugableObjectBase.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "ui/laf/ChainBarPathFactory.h"
#include "weavenet/routing/ProcessorParameterTarget.h"

#include <cmath>

namespace runa
{

namespace
{
// Runs in the callback's initialiser list, before its body can check anything, so a missing
// processor or controller has to give a null updater here.
PooledUIUpdater* cableUpdaterOf(ProcessorWithScriptingContent* p)
{
    return p != nullptr && p->getMainController() != nullptr ? p->getMainController()->getGlobalUIUpdater() : nullptr;
}
} // namespace

// The callback keeps a plain reference to the handle and reads its range and cable through it, so
// it must not outlive the handle; the handle's callbacks array owns it for that reason.
ScriptingObjects::GlobalCableReference::Callback::Callback(GlobalCableReference& p, const juce::var& f,
                                                           bool isSynchronous)
    : SimpleTimer(cableUpdaterOf(p.getScriptProcessor())), parent(p), function(p.getScriptProcessor(), f, 1),
      synchronous(isSynchronous)
{
    start();

    if (auto* sp = parent.getProcessor())
        targetId = sp->getId() + ".";

    // A value that is no object, or a synchronous request for a function that is not an inline
    // function, leaves the callback detached: the timer stops, addTarget is never reached and
    // isAttached() stays false. The object itself still exists in the handle's array.
    if (!f.isObject() || (synchronous && !isRealtimeSafe(f)))
    {
        stop();
        return;
    }

    // A function without debug information keeps the bare "id." as its target id.
    if (auto* d = dynamic_cast<DebugableObjectBase*>(f.getObject()))
    {
        targetId << d->debugNameText();
        const auto l = d->debugLocation();
        locationFile = l.fileName;
        locationCharacter = l.charNumber;
    }

    function.setHighPriority(true);

    // Attaching comes after the function, its priority and the target id are set, so a value the
    // cable sends from here on meets a callback that is ready for it.
    if (auto* c = parent.getCable())
    {
        attached = true;
        c->addTarget(this);
    }

    // A synchronous callback does its work inside sendValue and has nothing to collect on a tick,
    // so its timer stays off.
    if (synchronous)
        stop();
    else
        start();
}

ScriptingObjects::GlobalCableReference::Callback::~Callback()
{
    // Detaching comes first, so that the cable no longer holds a pointer to this target while the
    // rest of it is torn down.
    if (auto* c = parent.getCable())
        c->removeTarget(this);

    stop();
}

// Decided by the object's type name alone. A value without an object gives a null pointer to the
// cast and so counts as not safe.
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

// Runs on the thread that sends the value. The value is mapped with the range the handle has at
// that moment, so a later setRange affects the next value without registering again. With a linear
// range of 20 to 120, an incoming 0.25 becomes 45.
void ScriptingObjects::GlobalCableReference::Callback::sendValue(double n)
{
    // The inversion belongs to "getValue" only.
    const auto v = parent.range.convertFrom0to1(n, false);

    // The synchronous path has no repetition filter: the function runs for each value sent, even
    // an unchanged one.
    if (synchronous)
    {
        juce::var arg(v);
        function.callSync(&arg, 1);
        return;
    }

    const auto f = (float)v;
    const auto last = lastValue.load(std::memory_order_relaxed);

    // Just a changed value raises the flag; a NaN counts as changed. The comparison starts from 0,
    // so a first value that maps to 0 raises nothing. Values arriving between two ticks overwrite
    // each other: 0.2, 0.5 and 0.7 lead to one call with 0.7.
    if (f != last || std::isnan(f) || std::isnan(last))
    {
        lastValue.store(f, std::memory_order_relaxed);
        pending.store(1, std::memory_order_relaxed);
    }
}

void ScriptingObjects::GlobalCableReference::Callback::timerCallback()
{
    // The flag is taken down before the value is read, so a value stored afterwards raises it
    // again and is picked up by the next tick.
    if (synchronous || pending.exchange(0, std::memory_order_relaxed) != 1)
        return;

    // The value was stored as a float, so the script sees it in float precision, for example 0.1
    // as roughly 0.1000000015.
    juce::var arg((double)lastValue.load(std::memory_order_relaxed));
    function.call(&arg, 1);
}

// This runs while the handle's own members are still being built. It needs the cable member to be
// initialised already, so cable must stay declared before dummyTarget.
ScriptingObjects::GlobalCableReference::DummyTarget::DummyTarget(GlobalCableReference& p) : parent(p)
{
    if (auto* c = parent.getCable())
        c->addTarget(this);
}

ScriptingObjects::GlobalCableReference::DummyTarget::~DummyTarget()
{
    if (auto* c = parent.getCable())
        c->removeTarget(this);
}

// Built anew on each call, unlike a callback's id, which is fixed when the callback is
// constructed.
juce::String ScriptingObjects::GlobalCableReference::DummyTarget::getTargetId() const
{
    auto* sp = parent.getProcessor();
    return (sp != nullptr ? sp->getId() : juce::String()) + "." + parent.debugNameText() + " (Script Reference)";
}

juce::Path ScriptingObjects::GlobalCableReference::DummyTarget::getTargetIcon() const
{
    return ChainBarPathFactory().createPath("script");
}

// A value that holds something other than a cable is replaced by an empty one, so getCable()
// returns null and wrappedObjectExists() is false. The kept value holds a counted reference, which
// keeps the cable object alive as long as the handle.
ScriptingObjects::GlobalCableReference::GlobalCableReference(ProcessorWithScriptingContent* p, const juce::var& c)
    : ConstScriptingObject(p, 0), cable(dynamic_cast<Cable*>(c.getObject()) != nullptr ? c : juce::var())
{
    addFunction(RUNA_API_NAME("getValue"), callGetValue);
    addFunction(RUNA_API_NAME("setValue"), callSetValue);
    addFunction(RUNA_API_NAME("registerCallback"), callRegisterCallback);

    addFunction(RUNA_API_NAME("getValueNormalised"),
                [](ApiClass* h) -> juce::var { return static_cast<GlobalCableReference*>(h)->getValueNormalised(); });
    addFunction(RUNA_API_NAME("setValueNormalised"),
                [](ApiClass* h, juce::var v) -> juce::var
                {
                    static_cast<GlobalCableReference*>(h)->setValueNormalised(static_cast<double>(v));
                    return juce::var::undefined();
                });
    addFunction(RUNA_API_NAME("setRange"),
                [](ApiClass* h, juce::var min, juce::var max) -> juce::var
                {
                    static_cast<GlobalCableReference*>(h)->setRange(static_cast<double>(min), static_cast<double>(max));
                    return juce::var::undefined();
                });
    addFunction(RUNA_API_NAME("setRangeWithSkew"),
                [](ApiClass* h, juce::var min, juce::var max, juce::var middle) -> juce::var
                {
                    static_cast<GlobalCableReference*>(h)->setRangeWithSkew(
                        static_cast<double>(min), static_cast<double>(max), static_cast<double>(middle));
                    return juce::var::undefined();
                });
    addFunction(RUNA_API_NAME("setRangeWithStep"),
                [](ApiClass* h, juce::var min, juce::var max, juce::var step) -> juce::var
                {
                    static_cast<GlobalCableReference*>(h)->setRangeWithStep(
                        static_cast<double>(min), static_cast<double>(max), static_cast<double>(step));
                    return juce::var::undefined();
                });
    addFunction(RUNA_API_NAME("deregisterCallback"),
                [](ApiClass* h, juce::var f) -> juce::var
                { return static_cast<GlobalCableReference*>(h)->deregisterCallback(f); });
    addFunction(RUNA_API_NAME("connectToModuleParameter"),
                [](ApiClass* h, juce::var id, juce::var p, juce::var data) -> juce::var
                {
                    static_cast<GlobalCableReference*>(h)->connectToModuleParameter(id.toString(), p, data);
                    return juce::var::undefined();
                });
    addFunction(RUNA_API_NAME("connectToGlobalModulator"),
                [](ApiClass* h, juce::var id, juce::var add) -> juce::var
                {
                    static_cast<GlobalCableReference*>(h)->connectToGlobalModulator(id.toString(),
                                                                                    static_cast<bool>(add));
                    return juce::var::undefined();
                });
    addFunction(RUNA_API_NAME("connectToMacroControl"),
                [](ApiClass* h, juce::var index, juce::var isTarget, juce::var filter) -> juce::var
                {
                    static_cast<GlobalCableReference*>(h)->connectToMacroControl(
                        VarKind::toInt(index), static_cast<bool>(isTarget), static_cast<bool>(filter));
                    return juce::var::undefined();
                });
}

namespace
{
/** Sets one macro from the cable's value; owned by the cable. */
struct MacroCableTarget : public weavenet::routing::GlobalRoutingManager::CableTargetBase
{
    // The macro data may be null here; sendValue looks it up again when a value arrives.
    MacroCableTarget(MacroControlBroadcaster* b, int index, bool filter)
        : filterRepetitions(filter), macroIndex(index), broadcaster(b),
          data(b != nullptr ? b->getMacroControlData(index) : nullptr)
    {
    }

    void selectCallback() override {}
    juce::String getTargetId() const override { return "Macro " + juce::String(macroIndex + 1); }

    juce::Path getTargetIcon() const override
    {
        juce::Path p;
        p.addEllipse(0.0f, 0.0f, 1.0f, 1.0f);
        p.addTriangle(0.5f, 0.2f, 0.3f, 0.7f, 0.7f, 0.7f);
        return p;
    }

    void sendValue(double normalisedValue) override
    {
        // The weak reference is empty when the data was not found at construction or has been
        // deleted since, so the lookup is repeated by index.
        if (data.get() == nullptr && broadcaster != nullptr)
            data = broadcaster->getMacroControlData(macroIndex);

        // Limits first, then scales without rounding: 0.5 gives 63.5, and 1.3 gives 127.
        const auto m = juce::jlimit(0.0f, 1.0f, static_cast<float>(normalisedValue)) * 127.0f;

        if (filterRepetitions && m == lastMacroValue)
            return;

        if (auto* d = data.get())
        {
            // Remembered only when the macro really receives the value. A value that arrives while
            // the data is missing is therefore not filtered out as a repetition when it comes
            // again.
            lastMacroValue = m;
            d->setValue(m);
        }
    }

    const bool filterRepetitions;
    // Lies below the 0 to 127 range, so the first value passes the repetition filter even if it is
    // 0.
    float lastMacroValue = -1.0f;
    const int macroIndex;
    MacroControlBroadcaster* broadcaster;
    juce::WeakReference<MacroControlBroadcaster::MacroControlData> data;
};
} // namespace

void ScriptingObjects::GlobalCableReference::connectToMacroControl(int macroIndex, bool macroIsTarget,
                                                                   bool filterRepetitions)
{
    auto* c = getCable();

    // With macroIsTarget false nothing changes; targets connected earlier stay on the cable.
    if (!macroIsTarget || c == nullptr)
        return;

    // Removing before adding keeps one target per macro on the cable. The search covers the
    // cable's owned targets, so it also finds those connected through another handle to the same
    // cable.
    c->removeOwnedTargets(
        [macroIndex](weavenet::routing::GlobalRoutingManager::CableTargetBase& t)
        {
            auto* m = dynamic_cast<MacroCableTarget*>(&t);
            return m != nullptr && (macroIndex == -1 || m->macroIndex == macroIndex);
        });

    if (macroIndex == -1)
        return;

    auto* sp = getScriptProcessor();
    auto* mc = sp != nullptr ? sp->getMainController() : nullptr;
    MacroControlBroadcaster* b = mc != nullptr ? mc->getMainSynthChain() : nullptr;
    c->addOwnedTarget(std::make_unique<MacroCableTarget>(b, macroIndex, filterRepetitions));
}

// An unknown id, a processor that is no modulator, or a modulator whose parent is no global
// modulator container ends the call silently. The container gets the value holding the cable, not
// a bare pointer.
void ScriptingObjects::GlobalCableReference::connectToGlobalModulator(const juce::String& modulatorId, bool addToMod)
{
    auto* sp = getScriptProcessor();
    auto* mc = sp != nullptr ? sp->getMainController() : nullptr;

    if (mc == nullptr || getCable() == nullptr)
        return;

    auto* m = dynamic_cast<Modulator*>(ProcessorHelpers::findProcessorById(mc->getMainSynthChain(), modulatorId));

    if (m == nullptr)
        return;

    if (auto* container = dynamic_cast<GlobalModulatorContainer*>(m->getParentProcessor(true)))
        container->connectToGlobalCable(m, cable, addToMod);
}

ScriptingObjects::GlobalCableReference::~GlobalCableReference()
{
    // Each callback detaches through the handle's getCable(), so they are deleted while the
    // handle's members are still intact.
    callbacks.clear();
}

// Without a cable the normalised value 0 is still mapped, so a linear range of 20 to 120 that is
// not inverted reads as 20, not 0.
double ScriptingObjects::GlobalCableReference::getValue() const
{
    const auto* c = getCable();
    return range.convertFrom0to1(c != nullptr ? c->getValue() : 0.0, true);
}

void ScriptingObjects::GlobalCableReference::setValue(double value)
{
    // Passes true as getValue does, so a value written here is read back in the same orientation
    // when the range is inverted.
    const auto n = range.convertTo0to1(value, true);

    if (auto* c = getCable())
        c->sendValue(nullptr, n);
}

double ScriptingObjects::GlobalCableReference::getValueNormalised() const
{
    const auto* c = getCable();
    return c != nullptr ? c->getValue() : 0.0;
}

// Bypasses the range, and the value is not limited to 0..1 here.
void ScriptingObjects::GlobalCableReference::setValueNormalised(double normalisedValue)
{
    if (auto* c = getCable())
        c->sendValue(nullptr, normalisedValue);
}

namespace
{
// a range that cannot map: the script is told and the previous range stays
void checkCableRange(double min, double max, double third)
{
    // Tested before the equality below, because a NaN never compares equal and would pass it.
    if (!std::isfinite(min) || !std::isfinite(max) || !std::isfinite(third))
        throw juce::String("The cable range needs finite numbers");

    // Equal limits would make the mapping divide by zero. A minimum above the maximum is accepted.
    if (min == max)
        throw juce::String("The cable range needs a minimum that differs from the maximum");
}
} // namespace

void ScriptingObjects::GlobalCableReference::setRange(double min, double max)
{
    // The range has no third number here, so 0.0 fills the slot and passes the finite test.
    checkCableRange(min, max, 0.0);
    range = ParameterRange(min, max);
    range.checkIfIdentity();
}

void ScriptingObjects::GlobalCableReference::setRangeWithSkew(double min, double max, double middle)
{
    // Checks all three numbers before setRange replaces anything, so a middle that is not finite
    // leaves the previous range untouched.
    checkCableRange(min, max, middle);
    setRange(min, max);
    range.symmetricSkew = false;

    // Solves proportion^skew = 0.5. For 0 to 100 with middle 25 the proportion is 0.25 and the
    // skew log(0.5) / log(0.25) = 0.5; a middle of 50 gives 1, which is linear. A proportion
    // outside 0..1 can yield NaN here, and the test below discards it.
    const auto proportion = (middle - min) / (max - min);
    const auto skew = std::log(0.5) / std::log(proportion);

    // a middle outside (min, max) has no finite positive skew
    if (proportion > 0.0 && proportion < 1.0 && std::isfinite(skew) && skew > 0.0)
        range.skew = skew;

    // Repeated because setRange ran it on the linear range, before the skew was set.
    range.checkIfIdentity();
}

void ScriptingObjects::GlobalCableReference::setRangeWithStep(double min, double max, double step)
{
    checkCableRange(min, max, step);
    // Builds a fresh range, so a skew set earlier does not carry over.
    range = ParameterRange(min, max, step);
    range.checkIfIdentity();
}

bool ScriptingObjects::GlobalCableReference::deregisterCallback(const juce::var& f)
{
    if (!f.isObject())
        return false;

    for (int i = 0; i < callbacks.size(); ++i)
    {
        if (callbacks[i]->matches(f))
        {
            // Removing deletes the callback, whose destructor detaches it from the cable. The loop
            // ends here, so a function registered twice needs two calls.
            callbacks.remove(i);
            return true;
        }
    }

    return false;
}

// Works on the cable's owned targets, not on a list in the handle, so it also reaches parameter
// targets attached through other handles. Macro targets fail the cast and stay.
void ScriptingObjects::GlobalCableReference::removeParameterTargets(
    const std::function<bool(ProcessorParameterTarget&)>& pick)
{
    if (auto* c = getCable())
        c->removeOwnedTargets(
            [&pick](weavenet::routing::GlobalRoutingManager::CableTargetBase& t)
            {
                auto* p = dynamic_cast<ProcessorParameterTarget*>(&t);
                return p != nullptr && pick(*p);
            });
}

void ScriptingObjects::GlobalCableReference::connectToModuleParameter(const juce::String& moduleId,
                                                                      const juce::var& parameter,
                                                                      const juce::var& targetData)
{
    // A string is always a parameter name, so it is kept out of the test for the number -1.
    if (moduleId.isEmpty() && !parameter.isString() && VarKind::toInt(parameter) == -1)
    {
        removeParameterTargets([](ProcessorParameterTarget&) { return true; });
        return;
    }

    auto* sp = getScriptProcessor();
    auto* mc = sp != nullptr ? sp->getMainController() : nullptr;
    auto* root = mc != nullptr ? mc->getMainSynthChain() : nullptr;
    auto* module = root != nullptr ? ProcessorHelpers::findProcessorById(root, moduleId) : nullptr;
    auto* c = getCable();

    // Returns before anything is removed, so an unknown module id leaves the existing connections
    // alone.
    if (module == nullptr || c == nullptr)
        return;

    const int index = parameter.isString() ? module->getParameterIndex(juce::Identifier(parameter.toString()))
                                           : VarKind::toInt(parameter);

    // Index 3 takes off just this module's targets for parameter 3, so the new one replaces them.
    // An index of -1, whether passed in or returned by the name lookup, clears the whole module
    // and adds nothing.
    removeParameterTargets([&](ProcessorParameterTarget& t)
                           { return t.getModule() == module && (index == -1 || t.getParameterIndex() == index); });

    if (index == -1)
        return;

    const auto targetRange = ParameterRange::fromVar(targetData, ParameterRange::NodeParameters);
    // A missing "SmoothingTime" reads as 0. The step count is computed once, from the module's
    // sample rate and block size at the time of connecting.
    const auto steps = ProcessorParameterTarget::getNumSteps(static_cast<double>(targetData["SmoothingTime"]),
                                                             module->getSampleRate(), module->getBlockSize());

    c->addOwnedTarget(std::make_unique<ProcessorParameterTarget>(module, index, targetRange, steps));
}

// The handle keeps ownership of the returned pointer, which dies with deregisterCallback or the
// handle. Duplicates are not filtered, and a callback that refused to attach is stored and
// returned too, so check isAttached().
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

    // Unlike the script form, this clears the cable's parameter targets for all modules, not just
    // the given one.
    removeParameterTargets([](ProcessorParameterTarget&) { return true; });

    auto owned = std::make_unique<ProcessorParameterTarget>(module, parameterIndex, targetRange, steps);
    // Taken before the move, which empties owned. The pointer is valid until the cable frees the
    // target.
    auto* t = owned.get();
    c->addOwnedTarget(std::move(owned));
    return t;
}

// The cast is unchecked: the handle must be the GlobalCableReference that registered this
// function.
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
