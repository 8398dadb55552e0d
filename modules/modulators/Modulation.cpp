/*
 * Applies modulation values to a destination buffer according to the mode: gain multiplies, pitch
 * multiplies by a frequency factor, pan adds, and global either multiplies or copies. setIntensity
 * hands each new intensity to a smoother, and applyModulationValues draws one intensity per sample
 * from it while a ramp runs, or uses a constant otherwise. The same class feeds an optional
 * plotter, whose pointer is guarded by a lock because plotter and modulation can each be destroyed
 * first.
 */
#include "modules/modulators/Modulation.h"

#include "modules/core/Processor.h"
#include "modules/modulators/ModulatorChain.h"
#include "ui/data/Plotter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace runa
{

namespace modulation_detail
{
// The per-block intensity array lives on the stack; longer blocks go in pieces.
constexpr int MaxIntensityChunk = 256;
} // namespace modulation_detail

//==============================================================================
void Modulation::IntensitySmoother::prepare(float newIntensity, double sampleRate, double seconds) noexcept
{
    // The ramp is counted in whole samples: 0.05 s at 44100 Hz gives 2205. If neither target nor
    // length changes, the call returns early and a running ramp carries on undisturbed.
    const int ramp = static_cast<int>(std::floor(seconds * sampleRate));

    if (getTargetValue() != newIntensity)
        targetValue.store(newIntensity, std::memory_order_relaxed);
    else if (getRampLength() == ramp)
        return;

    rampLength.store(ramp, std::memory_order_relaxed);
    stepsRemaining.store(ramp, std::memory_order_relaxed);

    if (ramp > 0)
        stepSize.store((getTargetValue() - getCurrentValue()) / static_cast<float>(ramp), std::memory_order_relaxed);
    else
        currentValue.store(getTargetValue(), std::memory_order_relaxed);
}

void Modulation::IntensitySmoother::setTarget(float newTarget) noexcept
{
    // Setting the same target again must not restart the ramp, which would stretch it with each
    // call.
    if (newTarget == getTargetValue())
        return;

    targetValue.store(newTarget, std::memory_order_relaxed);
    const int ramp = getRampLength();

    if (ramp > 0)
    {
        // The step starts from the value reached so far, so a change in mid-ramp causes no jump:
        // from 0.2 to 1.0 over 4 samples it is 0.2.
        stepSize.store((newTarget - getCurrentValue()) / static_cast<float>(ramp), std::memory_order_relaxed);
        stepsRemaining.store(ramp, std::memory_order_relaxed);
    }
    else
    {
        currentValue.store(newTarget, std::memory_order_relaxed);
        stepsRemaining.store(0, std::memory_order_relaxed);
    }
}

void Modulation::IntensitySmoother::resetToTarget() noexcept
{
    currentValue.store(getTargetValue(), std::memory_order_relaxed);
    stepsRemaining.store(0, std::memory_order_relaxed);
    // With the length at 0, later targets are taken at once until prepare sets a length again.
    rampLength.store(0, std::memory_order_relaxed);
}

float Modulation::IntensitySmoother::getNextValue() noexcept
{
    const int steps = stepsRemaining.load(std::memory_order_relaxed);

    if (steps <= 0)
        return getTargetValue();

    stepsRemaining.store(steps - 1, std::memory_order_relaxed);

    // The last step returns the target itself, which drops the rounding error of the additions. A
    // ramp from 0 to 1 over 4 samples yields 0.25, 0.5, 0.75 and then exactly 1.
    if (steps - 1 > 0)
    {
        const float next = getCurrentValue() + stepSize.load(std::memory_order_relaxed);
        currentValue.store(next, std::memory_order_relaxed);
        return next;
    }

    currentValue.store(getTargetValue(), std::memory_order_relaxed);
    return getTargetValue();
}

//==============================================================================
Modulation::Modulation(int initialMode)
    : mode(initialMode), intensity(initialMode == PitchMode ? 0.0f : 1.0f),
      bipolar(initialMode == PitchMode || initialMode == PanMode)
{
    modeBroadcaster.sendMessage(juce::dontSendNotification, mode);
}

Modulation::~Modulation()
{
    // The plotter's callback captures this object, so it has to be taken back before the object is
    // gone.
    attachPlotter(nullptr);
}

void Modulation::setMode(int newMode, juce::NotificationType n)
{
    // This method leaves the intensity and the bipolar flag as they are.
    mode = newMode;
    modeBroadcaster.sendMessage(n, newMode);
}

void Modulation::setIntensity(float newIntensity)
{
    intensity.store(newIntensity, std::memory_order_relaxed);
    intensitySmoother.setTarget(newIntensity);
    intensityBroadcaster.sendMessage(juce::sendNotificationAsync, newIntensity);
}

// Pitch is given in semitones and pan in percent: 6 semitones store 0.5, and so does a pan of 50.
// getDisplayIntensity reverses this; an unknown mode ignores the call.
void Modulation::setDisplayIntensity(float displayValue)
{
    switch (mode)
    {
    case GainMode:
    case GlobalMode:
        setIntensity(displayValue);
        break;
    case PitchMode:
        setIntensity(displayValue / 12.0f);
        break;
    case PanMode:
        setIntensity(displayValue / 100.0f);
        break;
    default:
        break;
    }
}

float Modulation::getDisplayIntensity() const noexcept
{
    switch (mode)
    {
    case GainMode:
    case GlobalMode:
        return getIntensity();
    case PitchMode:
        return getIntensity() * 12.0f;
    case PanMode:
        return getIntensity() * 100.0f;
    default:
        return 0.0f;
    }
}

void Modulation::attachPlotter(Plotter* newPlotter)
{
    Plotter* old = nullptr;

    {
        // The write lock waits for a running pushPlotterValues, so after the swap no thread is
        // still adding values to the old plotter.
        ReadWriteSpinLock::ScopedWriteLock sl(plotterLock);
        old = plotter.exchange(newPlotter);
    }

    // This happens outside the lock. Attaching the same plotter again skips it, since its callback
    // is replaced below anyway.
    if (old != nullptr && old != newPlotter)
        old->setDestructionCallback({});

    if (newPlotter == nullptr)
        return;

    newPlotter->setMode(getMode());

    // the modulation takes the callback back when it goes first
    newPlotter->setDestructionCallback(
        [this](Plotter& p)
        {
            ReadWriteSpinLock::ScopedWriteLock sl(plotterLock);
            Plotter* expected = &p;
            // The pointer is cleared only if it still names the dying plotter, so one attached in
            // the meantime stays.
            plotter.compare_exchange_strong(expected, nullptr);
        });

    auto* chain = dynamic_cast<ModulatorChain*>(getProcessor());

    // The text converter belongs to a chain, which is either this processor itself or its parent.
    if (chain == nullptr && getProcessor() != nullptr)
        chain = dynamic_cast<ModulatorChain*>(getProcessor()->getParentProcessor(false));

    if (chain != nullptr && chain->getTableValueConverter())
        newPlotter->setValueToTextConverter(chain->getTableValueConverter());
}

void Modulation::setPlotter(juce::Component* newPlotter)
{
    // A component that is not a Plotter casts to null and so detaches the current one.
    attachPlotter(dynamic_cast<Plotter*>(newPlotter));
}

juce::Component* Modulation::getPlotter() const noexcept
{
    return plotter.load();
}

void Modulation::pushPlotterValues(const float* values, int startSample, int numSamples)
{
    if (values == nullptr || numSamples <= 0 || !shouldUpdatePlotter())
        return;

    // The lock is only tried: while a plotter is being swapped, these values are dropped and the
    // caller does not wait.
    ReadWriteSpinLock::ScopedTryReadLock sl(plotterLock);

    if (!sl.isLocked())
        return;

    if (auto* p = plotter.load())
        p->addValues(values, startSample, numSamples);
}

//==============================================================================
void Modulation::convertOctavesToPitchFactors(float* values, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    if (numSamples == 1)
    {
        values[0] = std::exp2(values[0]);
        return;
    }

    // Only the first and last values are converted and a straight line replaces those between,
    // which saves an exp2 per sample. Values inside the block have no influence on the result.
    const float a = std::exp2(values[0]);
    const float b = std::exp2(values[numSamples - 1]);

    // Nearly equal ends are treated as constant and the whole block gets their mean.
    if (std::abs(b - a) < 0.0003f)
    {
        juce::FloatVectorOperations::fill(values, (a + b) * 0.5f, numSamples);
        return;
    }

    // Dividing by the sample count ends the line one step before b: octaves from 0 to 1 over 4
    // samples give 1, 1.25, 1.5, 1.75.
    const float delta = (b - a) / static_cast<float>(numSamples);

    for (int i = 0; i < numSamples; ++i)
        values[i] = a + static_cast<float>(i) * delta;
}

namespace modulation_detail
{
// One piece of a smoothed block. Pitch pieces only scale the values; the
// block is converted to factors as a whole afterwards.
void applyWithIntensities(int mode, bool bipolar, const float* in, float* v, float* d, int n) noexcept
{
    switch (mode)
    {
    case Modulation::GainMode:
        // The intensity blends between no change and the full value: at 0.5, a value of 0 still
        // leaves a factor of 0.5.
        for (int i = 0; i < n; ++i)
            d[i] *= (1.0f - in[i]) + in[i] * v[i];
        break;
    case Modulation::PitchMode:
        if (bipolar)
        {
            // Bipolar input is spread from 0..1 to -1..1 first, so 0.5 means no shift and 0.75 at
            // full intensity means half an octave up.
            for (int i = 0; i < n; ++i)
                v[i] = (2.0f * v[i] - 1.0f) * in[i];
        }
        else
        {
            for (int i = 0; i < n; ++i)
                v[i] *= in[i];
        }
        break;
    case Modulation::PanMode:
        if (bipolar)
        {
            for (int i = 0; i < n; ++i)
                d[i] += (2.0f * v[i] - 1.0f) * in[i];
        }
        else
        {
            for (int i = 0; i < n; ++i)
                d[i] += in[i] * v[i];
        }
        break;
    case Modulation::GlobalMode:
        if (bipolar)
        {
            // Bipolar global values are passed on as they are; the intensity has no part in them.
            juce::FloatVectorOperations::copy(d, v, n);
        }
        else
        {
            for (int i = 0; i < n; ++i)
                d[i] *= (1.0f - in[i]) + in[i] * v[i];
        }
        break;
    default:
        break;
    }
}

void applyWithConstant(int mode, bool bipolar, float intensity, float* v, float* d, int n) noexcept
{
    using FVO = juce::FloatVectorOperations;

    auto applyGain = [&]()
    {
        // v = I x v + (1 - I), written back before the multiply
        FVO::multiply(v, intensity, n);
        FVO::add(v, 1.0f - intensity, n);
        FVO::multiply(d, v, n);
    };

    switch (mode)
    {
    case Modulation::GainMode:
        applyGain();
        break;
    case Modulation::PitchMode:
        if (bipolar)
        {
            FVO::multiply(v, 2.0f, n);
            FVO::add(v, -1.0f, n);
        }

        // The scaled values are octaves: 1 at full intensity doubles the frequency factor, and 0
        // leaves it at 1.
        FVO::multiply(v, intensity, n);
        Modulation::convertOctavesToPitchFactors(v, n);
        FVO::multiply(d, v, n);
        break;
    case Modulation::PanMode:
        if (bipolar)
        {
            for (int i = 0; i < n; ++i)
                d[i] += (2.0f * v[i] - 1.0f) * intensity;
        }
        else
        {
            FVO::addWithMultiply(d, v, intensity, n);
        }
        break;
    case Modulation::GlobalMode:
        if (bipolar)
            FVO::copy(d, v, n);
        else
            applyGain();
        break;
    default:
        break;
    }
}
} // namespace modulation_detail

// The values buffer doubles as working memory: gain and pitch can overwrite it, so callers must
// not expect their input in it afterwards.
void Modulation::applyModulationValues(float* values, float* destination, int startSample, int numSamples)
{
    if (numSamples <= 0 || values == nullptr || destination == nullptr)
        return;

    float* v = values + startSample;
    float* d = destination + startSample;
    const bool isBipolarNow = isBipolar();

    if (!intensitySmoother.isSmoothing())
    {
        modulation_detail::applyWithConstant(mode, isBipolarNow, getIntensity(), v, d, numSamples);
        return;
    }

    float intensities[modulation_detail::MaxIntensityChunk];

    // A block of 600 samples runs as 256, 256 and 88. If the ramp ends on the way, getNextValue
    // keeps returning the target for the rest.
    for (int offset = 0; offset < numSamples; offset += modulation_detail::MaxIntensityChunk)
    {
        const int n = std::min(modulation_detail::MaxIntensityChunk, numSamples - offset);

        for (int i = 0; i < n; ++i)
            intensities[i] = intensitySmoother.getNextValue();

        modulation_detail::applyWithIntensities(mode, isBipolarNow, intensities, v + offset, d + offset, n);
    }

    if (mode == PitchMode)
    {
        // The conversion draws its line from the first to the last sample, so it has to see the
        // whole block; run per piece, it would give a different curve.
        convertOctavesToPitchFactors(v, numSamples);
        juce::FloatVectorOperations::multiply(d, v, numSamples);
    }
}

} // namespace runa
