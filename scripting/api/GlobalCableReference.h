#pragma once

#include "core/threads/PooledUIUpdater.h"
#include "scripting/api/ScriptingObjects.h"
#include "scripting/objects/WeakCallbackHolder.h"
#include "weavenet/hosting/ParameterRange.h"
#include "weavenet/routing/GlobalRoutingManager.h"

#include <atomic>
#include <functional>

namespace runa
{

class ProcessorParameterTarget;

/** A script's handle of one global cable: reads and writes it in the units
    of its range and owns the callbacks and parameter targets it attaches. */
class ScriptingObjects::GlobalCableReference : public ConstScriptingObject
{
public:
    using Cable = weavenet::routing::GlobalRoutingManager::Cable;

    /** Calls a script function with each new value of the cable: at once on
        the sending thread (synchronous; only for a real-time safe function,
        an inline function) or once per 30 ms tick of the controller's
        updater with the latest value (asynchronous). */
    class Callback : public weavenet::routing::GlobalRoutingManager::CableTargetBase,
                     public PooledUIUpdater::SimpleTimer
    {
    public:
        Callback(GlobalCableReference& parent, const juce::var& function, bool synchronous);
        ~Callback() override;

        void selectCallback() override {}
        juce::String getTargetId() const override { return targetId; }
        juce::Path getTargetIcon() const override;

        void sendValue(double normalisedValue) override;
        void timerCallback() override;

        /** Whether the cable calls this callback. */
        bool isAttached() const noexcept { return attached; }

        /** Whether the callback calls this function object. */
        bool matches(const juce::var& f) const { return function.matches(f); }

        /** Script functions that may run on any thread: inline functions. */
        static bool isRealtimeSafe(const juce::var& function);

    private:
        GlobalCableReference& parent;
        WeakCallbackHolder function;
        const bool synchronous;
        std::atomic<int> pending{0};
        std::atomic<float> lastValue{0.0f};
        juce::String targetId;
        juce::String locationFile;
        int locationCharacter = 0;
        bool attached = false;
    };

    /** Lists the handle among its cable's targets, so that routing views show
        that a script holds the cable; it ignores the values. */
    class DummyTarget : public weavenet::routing::GlobalRoutingManager::CableTargetBase
    {
    public:
        explicit DummyTarget(GlobalCableReference& parent);
        ~DummyTarget() override;

        void selectCallback() override {}

        /** The script processor's id, ".", the handle's name and " (Script Reference)". */
        juce::String getTargetId() const override;
        juce::Path getTargetIcon() const override;
        void sendValue(double) override {}

    private:
        GlobalCableReference& parent;

        JUCE_DECLARE_NON_COPYABLE(DummyTarget)
    };

    /** cable: a value holding the cable, or empty. */
    GlobalCableReference(ProcessorWithScriptingContent* p, const juce::var& cable);
    ~GlobalCableReference() override;

    juce::Identifier objectTypeId() const override { return "GlobalCable"; }
    bool wrappedObjectExists() const override { return getCable() != nullptr; }

    /** "getValue": the cable's value in the handle's range (inverted where the range is). */
    double getValue() const;

    /** "setValue": puts the value, mapped to 0..1, on the cable. */
    void setValue(double value);

    double getValueNormalised() const;
    void setValueNormalised(double normalisedValue);

    /** Linear min..max, not inverted. */
    void setRange(double min, double max);

    /** Skewed so that middle sits at the centre; a middle outside (min, max)
        leaves the range linear. */
    void setRangeWithSkew(double min, double max, double middle);
    void setRangeWithStep(double min, double max, double step);

    /** "registerCallback". */
    Callback* registerCallback(const juce::var& function, bool synchronous);

    /** Deletes the first callback of that function object. */
    bool deregisterCallback(const juce::var& function);

    /** With macroIsTarget: takes the cable's macro targets of that macro (all
        for -1) off, then, unless -1, adds one that sets the macro to the
        cable's value times 127 (once per value with filterRepetitions). */
    void connectToMacroControl(int macroIndex, bool macroIsTarget, bool filterRepetitions);

    /** Sends the values of the modulator with that id into the cable (or
        stops), when the modulator is one of a global modulator container;
        nothing for any other id. */
    void connectToGlobalModulator(const juce::String& modulatorId, bool addToMod);

    /** The script form: an empty id with -1 takes every parameter target of
        the handle off; otherwise the targets of the module (with that index
        unless -1) are replaced by one with the range and "SmoothingTime" of
        targetData. */
    void connectToModuleParameter(const juce::String& moduleId, const juce::var& parameter,
                                  const juce::var& targetData);

    /** Takes the cable's earlier parameter targets off and frees them, then
        attaches a new one, which gets the cable's value at once. The cable
        owns it: it stays when the handle goes. */
    ProcessorParameterTarget* connectToModuleParameter(Processor* module, int parameterIndex,
                                                       const ParameterRange& targetRange, int steps);

    void setRange(const ParameterRange& newRange) { range = newRange; }
    const ParameterRange& getRange() const noexcept { return range; }

    Cable* getCable() const { return dynamic_cast<Cable*>(cable.getObject()); }

private:
    static juce::var callGetValue(ApiClass* handle);
    static juce::var callSetValue(ApiClass* handle, juce::var value);
    static juce::var callRegisterCallback(ApiClass* handle, juce::var function, juce::var synchronous);

    /** Takes the cable's parameter targets that pick chooses off and frees them. */
    void removeParameterTargets(const std::function<bool(ProcessorParameterTarget&)>& pick);

    juce::var cable;
    DummyTarget dummyTarget{*this};
    ParameterRange range;
    juce::OwnedArray<Callback> callbacks;

    JUCE_DECLARE_NON_COPYABLE(GlobalCableReference)
};

} // namespace runa
