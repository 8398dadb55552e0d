/*
 * Smooths a parameter value at control rate and reports the result as modulation. A new value
 * becomes the target of the selected smoother; each processing call advances that smoother one
 * step, and an output that moved is published with a flag that handleModulation takes and clears.
 * The rate has to be prepared before smoothing times mean anything, because they are converted to
 * step counts or filter coefficients with it. Values cross threads through relaxed atomics, except
 * in the low pass, whose state is guarded by a spin lock.
 */
#pragma once

#include "core/util/RelaxedAtomic.h"
#include "weavenet/callbacks/StaticCallbacks.h"
#include "weavenet/hosting/ProcessData.h"
#include "weavenet/nodes/control/ModeSelector.h"
#include "weavenet/templates/Mothernode.h"
#include "weavenet/templates/NodeParameters.h"
#include "weavenet/templates/ParameterNodeBase.h"
#include "weavenet/templates/PolyData.h"
#include "weavenet/templates/PolyphonicBase.h"

#include <array>
#include <cmath>

namespace weavenet
{
namespace smoothers
{

using runa::RelaxedAtomic;

/** What every smoother has: the control rate (sample rate / block size:
    one step per processing call), the smoothing time and the switch. */
struct base
{
    virtual ~base() = default;

    // 48000 Hz with blocks of 512 gives 93.75 steps per second. A block size of 0 gives rate 0,
    // which the ramp treats as no smoothing and for which the low pass keeps its coefficients.
    void prepareRate(const PrepareSpecs& ps) noexcept
    {
        controlRate = ps.blockSize > 0 ? ps.sampleRate / static_cast<double>(ps.blockSize) : 0.0;
    }

    RelaxedAtomic<double> controlRate{0.0};
    RelaxedAtomic<double> smoothingTime{0.0};
    RelaxedAtomic<bool> enabled{true};
};

/** No smoothing: the last set value. */
template <int NV>
struct no : public base
{
    // Takes effect at once; the smoothing time and the switch play no part here.
    void set(double x) noexcept { value = static_cast<float>(x); }
    float advance() noexcept { return value; }
    float get() const noexcept { return value; }
    void reset() noexcept {}
    void refreshSmoothingTime() noexcept {}
    void prepare(const PrepareSpecs& ps) noexcept { prepareRate(ps); }

    RelaxedAtomic<float> value{0.0f};
};

/** A linear ramp over the smoothing time, one step per call; the output
    trails the ramp by one step. */
template <int NV>
struct linear_ramp : public base
{
    struct State
    {
        RelaxedAtomic<double> current{0.0};
        RelaxedAtomic<double> target{0.0};
        RelaxedAtomic<double> delta{0.0};
        // One divided by numSteps, or 0 for no steps, so that set needs no division.
        RelaxedAtomic<double> reciprocal{0.0};
        RelaxedAtomic<int> numSteps{0};
        // Steps left in the running ramp, counted down by advance.
        RelaxedAtomic<int> remaining{0};
    };

    void prepare(const PrepareSpecs& ps) noexcept
    {
        // The rate comes first because refreshSmoothingTime reads it.
        prepareRate(ps);
        refreshSmoothingTime();
        states.prepare(ps);
    }

    // One step lasts 1000 / rate ms: at 93.75 steps per second that is 10.67 ms, so 100 ms becomes
    // 9.375, rounded to 9 steps. A time under half a step rounds to 0 and makes set jump. A ramp
    // already running keeps its delta and remaining count; the new length applies from the next
    // set.
    void refreshSmoothingTime() noexcept
    {
        const double rate = controlRate;
        const int steps = rate > 0.0 ? static_cast<int>(std::lround(smoothingTime / (1000.0 / rate))) : 0;

        states.forEachVoice(
            [steps](State& s)
            {
                s.numSteps = steps;
                s.reciprocal = steps > 0 ? 1.0 / static_cast<double>(steps) : 0.0;
            });
    }

    // Starts a full-length ramp from wherever the output is now. From 0 to 1 in 4 steps delta is
    // 0.25; a new target of 0 set at 0.5 gives -0.125 and again takes 4 steps.
    void set(double x) noexcept
    {
        states.forEachVoice(
            [x](State& s)
            {
                if (s.numSteps == 0)
                {
                    s.current = x;
                    s.target = x;
                    s.delta = 0.0;
                }
                else
                {
                    s.target = x;
                    s.delta = (x - s.current) * s.reciprocal;
                }

                s.remaining = s.numSteps.get();
            });
    }

    // Returns the value from before the step. After a set from 0 to 1 in 4 steps the calls give 0,
    // 0.25, 0.5, 0.75 and then 1. While disabled it returns the target and leaves the ramp where
    // it is.
    float advance() noexcept
    {
        auto& s = states.get();

        if (!enabled)
            return static_cast<float>(s.target.get());

        const double v = s.current;

        if (s.remaining > 0)
        {
            s.current = v + s.delta;
            s.remaining = s.remaining - 1;
        }

        return static_cast<float>(v);
    }

    // Ends the ramp at its target, so the next advance returns the target.
    void reset() noexcept
    {
        states.forEachVoice(
            [](State& s)
            {
                s.current = s.target.get();
                s.remaining = 0;
                s.delta = 0.0;
            });
    }

    // After an advance this is already one step ahead of what that call returned.
    float get() noexcept
    {
        auto& s = states.get();
        return static_cast<float>(enabled ? s.current.get() : s.target.get());
    }

    PolyData<State, NV> states;
};

/** A one-pole low pass with the smoothing time as its time constant; it
    stops once the output is within 0.001 of the target. The coefficients
    and the filter step share a spin lock per state. */
template <int NV>
struct low_pass : public base
{
    struct State
    {
        // True while the output still has to move; when false, advance returns the target without
        // filtering.
        bool smoothing = false;
        float current = 0.0f;
        float target = 0.0f;
        juce::SpinLock lock;
        // False for a smoothing time of 0, which makes advance go straight to the target.
        bool active = false;
        float rate = -1.0f;
        float time = 0.0f;
        float a0 = 1.0f;
        float b1 = 0.0f;
        // The previous filter output, which advance feeds back.
        float y1 = 0.0f;
    };

    void prepare(const PrepareSpecs& ps) noexcept
    {
        prepareRate(ps);
        refreshSmoothingTime();
        states.prepare(ps);
    }

    // Uses 1000 / time as the cutoff in Hz: 100 ms is 10 Hz, and at 93.75 steps per second b =
    // exp(-2 pi x 10 / 93.75), about 0.51. a0 and b add up to 1, so the filter settles on the
    // target itself. With no rate or no time the old coefficients stay; the initial 1 and 0 pass
    // the target through.
    void refreshSmoothingTime() noexcept
    {
        const auto rate = static_cast<float>(controlRate.get());
        const auto time = static_cast<float>(smoothingTime.get());

        states.forEachVoice(
            [rate, time](State& s)
            {
                const juce::SpinLock::ScopedLockType sl(s.lock);
                s.rate = rate;
                s.time = time;
                s.active = time != 0.0f;

                if (rate > 0.0f && s.active)
                {
                    const auto b = std::exp(-2.0f * juce::MathConstants<float>::pi * (1000.0f / time) / rate);
                    s.a0 = 1.0f - b;
                    s.b1 = -b;
                }
            });
    }

    void set(double x) noexcept
    {
        const auto f = static_cast<float>(x);

        states.forEachVoice(
            [f](State& s)
            {
                const juce::SpinLock::ScopedLockType sl(s.lock);

                // Repeating the same target leaves the running filter alone.
                if (f != s.target)
                {
                    s.target = f;
                    s.smoothing = f != s.current;
                }
            });
    }

    // b1 is stored negative, so subtracting it adds the feedback. With b = 0.51 a move from 0 to 1
    // gives about 0.49, 0.74, 0.87. Once the distance is under 0.001 the flag drops, and the next
    // call returns the exact target.
    float advance() noexcept
    {
        auto& s = states.get();
        const juce::SpinLock::ScopedLockType sl(s.lock);

        if (!enabled || !s.smoothing)
            return s.target;

        const float y = s.active ? s.a0 * s.target - s.b1 * s.y1 : s.target;
        s.y1 = y;
        s.smoothing = std::abs(y - s.target) >= 0.001f;
        s.current = y;
        return y;
    }

    // The filter memory has to follow the target too; otherwise the next set would start from the
    // old output.
    void reset() noexcept
    {
        states.forEachVoice(
            [](State& s)
            {
                const juce::SpinLock::ScopedLockType sl(s.lock);
                s.current = s.target;
                s.smoothing = false;
                s.y1 = s.target;
            });
    }

    float get() noexcept
    {
        auto& s = states.get();
        const juce::SpinLock::ScopedLockType sl(s.lock);
        return s.current;
    }

    PolyData<State, NV> states;
};

/** The face of the switchable smoother that its editor sees. */
struct dynamic_base : public base
{
    enum Mode
    {
        NoSmoothing,
        LinearRamp,
        LowPass
    };

    class editor;

    dynamic_base() : mode({"NoSmoothing", "Linear Ramp", "Low Pass"}, "Linear Ramp") {}
    // Weak references have to read null before the object's members are destroyed.
    ~dynamic_base() override { masterReference.clear(); }

    /** The selected smoother: any mode but the first and the last is the ramp. */
    int getSmoother() const noexcept { return current.get(); }

    // The last input, kept so that modeChanged can hand it to a newly selected smoother.
    RelaxedAtomic<double> value{0.0};
    control::ModeSelector mode;
    RelaxedAtomic<int> changed{0};
    RelaxedAtomic<float> lastOutput{0.0f};
    // Starts as the ramp, matching the default text given to mode.
    RelaxedAtomic<int> current{LinearRamp};

    JUCE_DECLARE_WEAK_REFERENCEABLE(dynamic_base)
};

/** The smoother "Mode" selects: "NoSmoothing", "Linear Ramp" (also for any
    other text) or "Low Pass". A switch jumps to the last input. */
template <int NV>
struct dynamic : public dynamic_base
{
    void initialise(NodeBase* n)
    {
        mode.initialise(n, [this](int m) { modeChanged(m); });
    }

    // Prepares all three smoothers, not just the selected one, so that a later switch finds its
    // control rate set.
    void prepare(const PrepareSpecs& ps) noexcept
    {
        prepareRate(ps);
        noSmoother.prepare(ps);
        ramp.prepare(ps);
        lowPass.prepare(ps);
    }

    // Only the selected smoother receives the input; modeChanged brings another one up to date
    // when it is selected.
    void set(double x) noexcept
    {
        value = x;
        forCurrent([x](auto& s) { s.set(x); });
    }

    void reset() noexcept
    {
        forCurrent([](auto& s) { s.reset(); });
    }

    // Each smoother has its own copy of the time. Comparing first avoids recomputing the states
    // when nothing changed, while a smoother that was not selected when the time changed catches
    // up here.
    void refreshSmoothingTime() noexcept
    {
        const double t = smoothingTime;

        forCurrent(
            [t](auto& s)
            {
                if (s.smoothingTime.get() != t)
                {
                    s.smoothingTime = t;
                    s.refreshSmoothingTime();
                }
            });
    }

    // While disabled the last output is held and no smoother moves. Otherwise an output that
    // differs is stored for get and marked in changed.
    float advance() noexcept
    {
        if (!enabled)
            return lastOutput;

        const float y = forCurrent([](auto& s) { return s.advance(); });

        if (y != lastOutput.get())
        {
            lastOutput = y;
            changed = 1;
        }

        return y;
    }

    float get() const noexcept { return lastOutput; }

    // The flag is copied into each smoother because their own advance functions test it.
    void setEnabled(bool shouldBeEnabled) noexcept
    {
        enabled = shouldBeEnabled;
        noSmoother.enabled = shouldBeEnabled;
        ramp.enabled = shouldBeEnabled;
        lowPass.enabled = shouldBeEnabled;
    }

private:
    // The order matters: current goes first because the calls below act on the selected smoother,
    // and the time precedes set because the ramp's set reads its step count. The final reset turns
    // the move to the last input into a jump.
    void modeChanged(int m) noexcept
    {
        current = m == NoSmoothing ? NoSmoothing : (m == LowPass ? LowPass : LinearRamp);
        refreshSmoothingTime();
        const double v = value;
        forCurrent(
            [v](auto& s)
            {
                s.set(v);
                s.reset();
            });
    }

    // Calls f with the selected smoother. The return type is deduced, so f must return the same
    // type for all three.
    template <class F>
    auto forCurrent(F&& f) noexcept
    {
        switch (current.get())
        {
        case NoSmoothing:
            return f(noSmoother);
        case LowPass:
            return f(lowPass);
        default:
            return f(ramp);
        }
    }

    no<NV> noSmoother;
    linear_ramp<NV> ramp;
    low_pass<NV> lowPass;
};

} // namespace smoothers

namespace control
{

/** The face of the smoothed parameter that the smoother editor uses. */
struct smoothed_parameter_base : public mothernode
{
    virtual smoothers::dynamic_base* getSmootherObject() = 0;
};

/** "control.smoothed_parameter" (Normalised 1) and its unscaled twin (0):
    "Value" smoothed by the selected smoother, one step per processing
    call, reported when the output moves. */
template <int NV, class SmootherType, int Normalised>
struct smoothed_parameter_pimpl : public pimpl::templated_mode, public polyphonic_base, public smoothed_parameter_base
{
    static constexpr int NumVoices = NV;
    static constexpr bool isPolyphonic = NV > 1;
    static constexpr bool isNormalisedModulation = Normalised == 1;

    smoothed_parameter_pimpl() : pimpl::templated_mode(getNodeId(), "smoothers"), polyphonic_base(getNodeId(), false)
    {
        NodePropertyRegistry::addNodeId(getNodeId(), "TemplateArgumentIsPolyphonic");

        if constexpr (Normalised == 0)
            pimpl::no_mod_normalisation(getNodeId(), {"Value"});
    }

    // Static because the constructor needs it for its base classes, before the object itself
    // exists.
    static juce::Identifier getNodeId()
    {
        return Normalised == 1 ? "smoothed_parameter" : "smoothed_parameter_unscaled";
    }

    smoothers::dynamic_base* getSmootherObject() override { return &smoother; }

    void initialise(NodeBase* n) { smoother.initialise(n); }
    void prepare(PrepareSpecs& ps) { smoother.prepare(ps); }

    // Sets pending even if the value is unchanged, so the next handleModulation reports. The
    // dynamic smoother's get is the output of its last advance, so the target it jumped to appears
    // with the next step.
    void reset() noexcept
    {
        smoother.reset();
        published = smoother.get();
        pending = 1;
    }

    // One step however many samples the block holds, in line with a control rate derived from the
    // block size. The audio is not touched.
    void process(ProcessData&) noexcept { step(); }

    template <size_t C>
    void processFrame(std::array<float, C>&) noexcept
    {
        step();
    }

    // Taking the flag also clears it, so several changes between two calls are reported once, with
    // the latest value. When it returns false, v is left as it was.
    bool handleModulation(double& v) noexcept
    {
        if (pending.exchange(0) == 0)
            return false;

        v = static_cast<double>(published.get());
        return true;
    }

    template <int P>
    void setParameter(double v)
    {
        // A NaN would stay in the low pass, whose output feeds back into itself.
        if (std::isnan(v))
            return;

        if constexpr (P == 0)
            smoother.set(v);
        else if constexpr (P == 1)
        {
            if (v != smoother.smoothingTime.get())
            {
                smoother.smoothingTime = v;
                smoother.refreshSmoothingTime();
            }
        }
        else
        {
            const bool on = v > 0.5;
            // Read before setEnabled overwrites it. Only a change from off to on resets, so the
            // output goes to the last input instead of resuming an old ramp; sending "on" again
            // does not disturb a running one.
            const bool wasOn = smoother.enabled;
            smoother.setEnabled(on);

            if (on && !wasOn)
                smoother.reset();
        }
    }

    void createParameters(ParameterDescriptionList& list)
    {
        using N = NodeParameters;
        using S = smoothed_parameter_pimpl;
        // The second template argument of each callback selects the branch in setParameter, so the
        // numbers must stay in step with it.
        N::add(list, "Value", {0.0, 1.0}, N::linear(), 0.0, this, StaticCallbacks::setParameter<S, 0>);
        N::add(list, "SmoothingTime", {0.1, 1000.0, 0.1}, N::linear(), 100.0, this,
               StaticCallbacks::setParameter<S, 1>);
        N::add(list, "Enabled", {0.0, 1.0, 1.0}, N::linear(), 1.0, this, StaticCallbacks::setParameter<S, 2>);
    }

    SmootherType smoother;

private:
    // When disabled, advance is skipped and the dynamic smoother's get keeps returning its last
    // output, so nothing new is published. The comparison is exact: a settled output raises no
    // flag.
    void step() noexcept
    {
        if (smoother.enabled)
            smoother.advance();

        const float y = smoother.get();

        if (y != published.get())
        {
            published = y;
            pending = 1;
        }
    }

    runa::RelaxedAtomic<int> pending{0};
    runa::RelaxedAtomic<float> published{0.0f};
};

} // namespace control
} // namespace weavenet
