#pragma once

#include "core/objects/ControlledObject.h"
#include "weavenet/hosting/ParameterRange.h"
#include "weavenet/routing/GlobalRoutingManager.h"

namespace runa
{

class Processor;

/** Drives one module parameter from a global cable, optionally smoothed over
    a number of received values. The module is held weakly: values for a
    deleted module are dropped. The cable it drives owns it. */
class ProcessorParameterTarget : public weavenet::routing::GlobalRoutingManager::CableTargetBase,
                                 public ControlledObject
{
public:
    /** steps of 0 or less: every value is handed on at once. */
    ProcessorParameterTarget(Processor* module, int parameterIndex, const ParameterRange& targetRange, int steps);
    ~ProcessorParameterTarget() override;

    /** The number of received values that a smoothing of ms milliseconds
        spans on a module running blocks of blockSize at sampleRate. */
    static int getNumSteps(double ms, double sampleRate, int blockSize) noexcept;

    void selectCallback() override {}
    juce::String getTargetId() const override { return targetId; }
    juce::Path getTargetIcon() const override;

    /** Hands on the value from before this step (limited to 0..1, mapped
        through the target range) and moves one step towards n. */
    void sendValue(double n) override;

    double getCurrentValue() const noexcept { return current; }

    /** Null once the module is gone. */
    Processor* getModule() const { return module.get(); }
    int getParameterIndex() const noexcept { return parameterIndex; }

private:
    const int parameterIndex;
    const ParameterRange targetRange;
    juce::WeakReference<Processor> module;
    juce::String targetId;
    double current = 0.0;
    double target = 0.0;
    double delta = 0.0;
    double stepFactor = 0.0;
    int steps = 0;
    int countdown = 0;
};

} // namespace runa
