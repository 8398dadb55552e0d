/*
 * Runs audio through a chain of in-place stages, with parameter changes and processing meeting in
 * atomics and two kinds of spin lock. Attribute setters derive targets such as the autogain factor
 * and the gain, and the audio callback glides towards them. Filter coefficients change under the
 * lock of their pair, while the active oversampler, its latency and the dry delay change together
 * under oversamplerLock. prepareToPlay must run before any audio is processed, because it sizes
 * the dry buffer that also limits the chunk length. The same shaper objects serve the audio path,
 * the autogain measurement and the display curve.
 */
#include "modules/effects/ShapeFX.h"

#include "core/util/StoredNumber.h"
#include "modules/effects/EffectGains.h"

#include <cmath>

namespace runa
{

namespace
{

/** Infinite, NaN and denormal factors are 0. */
float sanitizeFactor(float v) noexcept
{
    return std::isfinite(v) && std::fpclassify(v) != FP_SUBNORMAL ? v : 0.0f;
}

/** Pieces the per-sample gains are built in on the stack. */
constexpr int GainPieceSize = 64;

} // namespace

//==============================================================================
void ShapeFX::ShaperBase::processBlock(float* left, float* right, int numSamples)
{
    // Makes one virtual call per sample and channel. TableShaper relies on this version, while the
    // other shapers override it with tighter loops.
    for (int i = 0; i < numSamples; ++i)
    {
        left[i] = getSingleValue(left[i]);
        right[i] = getSingleValue(right[i]);
    }
}

void ShapeFX::FuncShaper::processBlock(float* left, float* right, int numSamples)
{
    const auto f = function;

    for (int i = 0; i < numSamples; ++i)
        left[i] = f(left[i]);

    for (int i = 0; i < numSamples; ++i)
        right[i] = f(right[i]);
}

void ShapeFX::InternalSaturator::setAmount(float c) noexcept
{
    // outside 0..0.999 the curve divides by zero somewhere in -1..1
    const float a = std::isfinite(c) ? juce::jlimit(0.0f, 0.999f, c) : 0.0f;
    amount = a;
    // Grows steeply near the upper limit: an amount of 0.5 gives 2, and 0.99 gives 198.
    factor = 2.0f * a / (1.0f - a);
}

float ShapeFX::InternalSaturator::getSingleValue(float x)
{
    // One read serves both numerator and denominator, so a concurrent setAmount cannot mix two
    // curves in one result. With k = 2 an input of 0.5 gives 1.5 / 2 = 0.75, and an input of 1
    // stays at 1 for any k.
    const float k = factor;
    return (1.0f + k) * x / (1.0f + k * std::abs(x));
}

void ShapeFX::InternalSaturator::processBlock(float* left, float* right, int numSamples)
{
    const float k = factor;

    for (int i = 0; i < numSamples; ++i)
        left[i] = (1.0f + k) * left[i] / (1.0f + k * std::abs(left[i]));

    for (int i = 0; i < numSamples; ++i)
        right[i] = (1.0f + k) * right[i] / (1.0f + k * std::abs(right[i]));
}

float ShapeFX::TableShaper::getSingleValue(float x)
{
    const float* t = parent.getCurveData();

    if (t == nullptr)
        return x;

    // Maps |x| to a position between 0 and 511: 0.5 gives 255.5, halfway between entries 255 and
    // 256. Inputs beyond 1 hold the last entry, and clamping i1 keeps the read inside the table
    // when p is exactly 511. The sign factor mirrors the curve for negative input and makes 0 come
    // out as 0 whatever the first entry holds.
    const float p = juce::jmin(std::abs(x), 1.0f) * 511.0f;
    const int i0 = static_cast<int>(p);
    const int i1 = juce::jmin(i0 + 1, 511);
    const float alpha = p - static_cast<float>(i0);
    return ShapeFunctions::sign(x) * (t[i0] + alpha * (t[i1] - t[i0]));
}

//==============================================================================
ShapeFX::FilterPair::FilterPair()
{
    // second order from the start, so no coefficient change reallocates state
    for (auto& f : filters)
    {
        f.coefficients = juce::dsp::IIR::Coefficients<float>::makeLowPass(44100.0, 1000.0f);
        f.reset();
    }
}

// Takes b0, b1, b2, a0, a1, a2 and stores five values divided by a0, since the JUCE filter keeps
// no a0 and assumes it is 1. Writing into the existing coefficient objects avoids an allocation,
// and the lock stops process from running with a half-written set.
void ShapeFX::FilterPair::setCoefficients(const std::array<float, 6>& c)
{
    const juce::SpinLock::ScopedLockType sl(lock);
    const float a0 = 1.0f / c[3];

    for (auto& f : filters)
    {
        auto* raw = f.coefficients->getRawCoefficients();
        raw[0] = c[0] * a0;
        raw[1] = c[1] * a0;
        raw[2] = c[2] * a0;
        raw[3] = c[4] * a0;
        raw[4] = c[5] * a0;
    }
}

void ShapeFX::FilterPair::process(float* left, float* right, int numSamples)
{
    const juce::SpinLock::ScopedLockType sl(lock);
    float* channels[2] = {left, right};

    for (int c = 0; c < 2; ++c)
    {
        auto& f = filters[c];

        for (int i = 0; i < numSamples; ++i)
            channels[c][i] = f.processSample(channels[c][i]);

        // Needed because processSample, unlike JUCE's block processing, leaves denormal filter
        // state in place, which can slow down the processing of near silence.
        f.snapToZero();
    }
}

void ShapeFX::FilterPair::reset()
{
    const juce::SpinLock::ScopedLockType sl(lock);

    for (auto& f : filters)
        f.reset();
}

//==============================================================================
ShapeFX::ShapeFX(MainController* mc, const juce::String& id)
    : MasterEffectProcessor(mc, id), LookupTableProcessor(mc, 1)
{
    using F = ShapeFunctions;

    // Fills the gaps in the mode numbers, such as 0, 9 to 31 and 33, with a linear shaper. Any
    // mode below numModes therefore yields a valid object, which callers of getShaper rely on when
    // they use the result unchecked.
    for (int i = 0; i < numModes; ++i)
    {
        shapers[static_cast<size_t>(i)] = std::make_unique<FuncShaper>(&F::Linear);
        shapeNames.add("unused");
    }

    const auto setShape = [this](int index, const char* name, ShaperBase* s)
    {
        shapers[static_cast<size_t>(index)].reset(s);
        shapeNames.set(index, name);
    };

    setShape(LinearMode, "Linear", new FuncShaper(&F::Linear));
    setShape(AtanMode, "Atan", new FuncShaper(&F::Atan));
    setShape(TanhMode, "Tanh", new FuncShaper(&F::Tanh));
    setShape(SinMode, "Sin", new FuncShaper(&F::Sin));
    setShape(AsinhMode, "Asinh", new FuncShaper(&F::Asinh));
    // The shaper array owns this object. The raw pointer is kept so that updateAutogain can set
    // its amount without a cast.
    saturator = new InternalSaturator();
    setShape(SaturateMode, "Saturate", saturator);
    setShape(SquareMode, "Square", new FuncShaper(&F::Square));
    setShape(SquareRootMode, "SquareRoot", new FuncShaper(&F::SquareRoot));
    setShape(CurveMode, "Curve", new TableShaper(*this));

    finishChainSetup();

    tableUpdater = std::make_unique<TableUpdater>(*this);
    getTableUnchecked(0)->addListener(tableUpdater.get());

    for (const char* p : {"BiasLeft", "BiasRight", "HighPass", "LowPass", "Mode", "Oversampling", "Gain", "Reduce",
                          "Autogain", "LimitInput", "Drive", "Mix", "BypassFilters"})
        parameterNames.add(juce::Identifier(p));

    updateParameterSlots();

    // Has no stages and no latency, so setOversamplingStages can treat the case without
    // oversampling like the others.
    oversamplers[0] = std::make_unique<juce::dsp::Oversampling<float>>(2);

    for (int s = 1; s <= MaxOversamplingStages; ++s)
        oversamplers[static_cast<size_t>(s)] = std::make_unique<juce::dsp::Oversampling<float>>(
            2, static_cast<size_t>(s), juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, false, false);

    // Both calls need the shapers and oversamplers built above: the first measures the current
    // shape, the second resets an oversampler and reads its latency.
    updateAutogain();
    setOversamplingStages(0);

    for (auto* r : {&wetLeft, &wetRight})
        r->setCurrentAndTargetValue(1.0f);

    for (auto* r : {&dryLeft, &dryRight})
        r->setCurrentAndTargetValue(0.0f);

    gainSmoother.setPreviousOutput(1.0f);
    autogainSmoother.setPreviousOutput(1.0f);
    reductionRamp.setCurrentAndTargetValue(1.0f);
}

ShapeFX::~ShapeFX()
{
    // The table must drop its pointer to the updater before the updater is destroyed, or a later
    // change of points could call a deleted listener.
    getTableUnchecked(0)->removeListener(tableUpdater.get());
    tableUpdater = nullptr;
}

const float* ShapeFX::getCurveData() const
{
    auto* t = getTableUnchecked(0);
    return t != nullptr ? t->readData() : nullptr;
}

ShapeFX::ShaperBase* ShapeFX::getShaper(int index) const
{
    return juce::isPositiveAndBelow(index, static_cast<int>(numModes)) ? shapers[static_cast<size_t>(index)].get()
                                                                       : nullptr;
}

int ShapeFX::getStagesForFactor(float factor) noexcept
{
    // Written as a negation so that NaN also ends here. The cap in the return line keeps infinity
    // out of the integer conversion. A factor of 3 has log2 1.58 and gives 2 stages, and 100
    // rounds to 7 and is limited to 4.
    if (!(factor > 1.0f))
        return 0;

    return juce::jlimit(0, MaxOversamplingStages, juce::roundToInt(std::log2(juce::jmin(factor, 1.0e6f))));
}

//==============================================================================
float ShapeFX::getAttribute(int index) const
{
    switch (index)
    {
    case BiasLeft:
        return biasLeft;
    case BiasRight:
        return biasRight;
    case HighPass:
        return highPass;
    case LowPass:
        return lowPass;
    case Mode:
        return static_cast<float>(mode.get());
    case Oversampling:
        return oversampling;
    case Gain:
        return EffectGains::gainToDecibels(gain);
    case Reduce:
        return reduce;
    case Autogain:
        return autogain ? 1.0f : 0.0f;
    case LimitInput:
        return limitInput ? 1.0f : 0.0f;
    case Drive:
        return drive;
    case Mix:
        return mix;
    case BypassFilters:
        return bypassFilters ? 1.0f : 0.0f;
    default:
        return 0.0f;
    }
}

float ShapeFX::getDefaultAttribute(int index) const
{
    switch (index)
    {
    case HighPass:
        return 20.0f;
    case LowPass:
        return 20000.0f;
    case Mode:
    case Oversampling:
    case Autogain:
    case LimitInput:
    case Mix:
        return 1.0f;
    default:
        return 0.0f;
    }
}

void ShapeFX::applyAttribute(int index, float value, dispatch::DispatchType)
{
    switch (index)
    {
    case BiasLeft:
        biasLeft = value;
        break;
    case BiasRight:
        biasRight = value;
        break;
    case HighPass:
    case LowPass:
        (index == HighPass ? highPass : lowPass) = std::isfinite(value) ? juce::jmax(20.0f, value) : 20.0f;

        // Without a sample rate there is nothing to compute yet. The stored frequency is used when
        // prepareToPlay calls updateFilters.
        if (Processor::getSampleRate() > 0.0)
            updateFilters();
        break;
    case Mode:
        // a mode without an entry in the table keeps the previous one
        if (value >= 0.0f && value < static_cast<float>(numModes))
            mode = StoredNumber::toInt(value);

        updateAutogain();
        break;
    case Oversampling:
    {
        // NaN fails the comparison and becomes 1, like values below 1.
        const float factor = value >= 1.0f ? value : 1.0f;

        if (factor == oversampling.get())
            break;

        oversampling = factor;
        // The factor is stored as set, but the oversampler is exchanged when the stage count
        // differs. Going from 3 to 4 stays at 2 stages, so the filter state and dry delay are left
        // alone.
        const int stages = getStagesForFactor(factor);

        if (stages != activeStages.get())
            setOversamplingStages(stages);
        break;
    }
    case Gain:
        gain = EffectGains::decibelsToGain(value);
        updateAutogain();
        break;
    case Reduce:
        reduce = std::isfinite(value) ? value : 0.0f;
        break;
    case Autogain:
        autogain = value > 0.5f;
        updateAutogain();
        break;
    case LimitInput:
        limitInput = value > 0.5f;
        break;
    case Drive:
        drive = value;
        break;
    case Mix:
        mix = std::isfinite(value) ? value : 1.0f;
        break;
    case BypassFilters:
        bypassFilters = value > 0.5f;
        break;
    default:
        break;
    }
}

// Must run after a change of mode, gain or the autogain switch, as its results depend on all
// three. The saturator is set first because the measurement below may read it.
void ShapeFX::updateAutogain()
{
    const float g = gain;
    const int m = mode;

    if (m == SaturateMode)
    {
        float dB = g > 0.0f ? 20.0f * std::log10(g) : -100.0f;
        dB = dB < -100.0f ? -100.0f : dB;
        // A gain of 60 dB gives 0.99 and 30 dB gives 0.495. At 0 dB and below the amount ends at
        // 0, which makes the saturator linear.
        saturator->setAmount(juce::jmin(dB * 0.99f / 60.0f, 0.999f));
    }

    float factor = 1.0f;

    if (autogain)
    {
        auto* s = getShaper(m);
        double sum = 0.0;

        // Measures the shape at 128 points from 0 to g and inverts twice the mean level. The
        // linear shape with g = 1 sums to 64 and gives a factor of 1, and g = 2 sums to 128 and
        // gives 0.5. A shape that is 0 throughout would give infinity, which sanitizeFactor turns
        // into 0, muting the wet path.
        for (int i = 0; i < 128; ++i)
            sum += std::abs(s->getSingleValue(static_cast<float>(i) / 127.0f * g));

        factor = sanitizeFactor(static_cast<float>(1.0 / (sum / 64.0)));
    }

    autogainFactor = factor;
    gainTarget = sanitizeFactor(g);
}

void ShapeFX::updateFilters()
{
    const double sr = Processor::getSampleRate();

    if (sr <= 0.0)
        return;

    // Keeps the cutoff below half the sample rate, where the filter design is valid. At 32000 Hz
    // the limit is 15968, so a low-pass set to 20000 Hz runs at 15968 Hz.
    const float nyquistLimit = static_cast<float>(sr * 0.499);
    using AC = juce::dsp::IIR::ArrayCoefficients<float>;
    lowPassPair.setCoefficients(AC::makeLowPass(sr, juce::jmin(nyquistLimit, lowPass.get())));
    highPassPair.setCoefficients(AC::makeHighPass(sr, juce::jmin(nyquistLimit, highPass.get())));
}

// Callers must not hold oversamplerLock, as a JUCE spin lock is not re-entrant. The lock makes the
// stage count, latency and dry delay change between two runs of the shaping stage and not during
// one.
void ShapeFX::setOversamplingStages(int stages)
{
    const juce::SpinLock::ScopedLockType sl(oversamplerLock);

    activeStages = stages;
    auto& os = *oversamplers[static_cast<size_t>(stages)];
    // Clears filter history left from the last time this oversampler was active.
    os.reset();

    const int newLatency = juce::roundToInt(os.getLatencyInSamples());
    latency = newLatency;

    for (auto& d : dryDelay)
        d.setDelayTimeSamples(newLatency);

    // The ramp steps at the oversampled rate, so its length no longer fits. The audio thread
    // rebuilds it, as it may be using the ramp now.
    resetReductionRamp = true;
}

void ShapeFX::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    MasterEffectProcessor::prepareToPlay(sampleRate, samplesPerBlock);

    const int blockSize = juce::jmax(1, samplesPerBlock);
    dryBuffer.setSize(2, blockSize);

    for (auto* s : {&gainSmoother, &autogainSmoother})
    {
        s->prepareToPlay(sampleRate);
        s->setSmoothingTime(40.0f);
    }

    for (auto* r : {&wetLeft, &dryLeft, &wetRight, &dryRight})
        r->reset(sampleRate, 0.04);

    // Jumps to the stored mix, so playback starts without a fade from older values.
    wetLeft.setCurrentAndTargetValue(mix);
    wetRight.setCurrentAndTargetValue(mix);
    dryLeft.setCurrentAndTargetValue(1.0f - mix);
    dryRight.setCurrentAndTargetValue(1.0f - mix);

    for (auto& d : dryDelay)
        d.setSampleRate(sampleRate);

    {
        // The scope releases the lock before setOversamplingStages takes it again. All
        // oversamplers are prepared, not just the active one, so a later change of factor needs no
        // allocation.
        const juce::SpinLock::ScopedLockType sl(oversamplerLock);

        for (auto& os : oversamplers)
            os->initProcessing(static_cast<size_t>(blockSize));
    }

    // Runs again with an unchanged count to clear the state, reapply the delay and have the
    // reduction ramp rebuilt for the new sample rate.
    setOversamplingStages(activeStages);

    if (sampleRate > 0.0)
    {
        updateFilters();
        highPassPair.reset();
        lowPassPair.reset();
        dcPair.setCoefficients(juce::dsp::IIR::ArrayCoefficients<float>::makeHighPass(sampleRate, 30.0f));
        dcPair.reset();
    }

    limiter.setAttack(0.03);
    limiter.setRelease(100.0);
    limiter.setThresh(-0.5);
    limiter.prepare(sampleRate);
}

//==============================================================================
void ShapeFX::applyEffect(juce::AudioSampleBuffer& buffer, int startSample, int numSamples)
{
    const int maxChunk = dryBuffer.getNumSamples();

    if (buffer.getNumChannels() < 2 || maxChunk == 0)
        return;

    // the oversamplers and the dry buffer are prepared for one block
    while (numSamples > 0)
    {
        // With a prepared size of 512, a call with 1200 samples is split into 512, 512 and 176.
        const int n = juce::jmin(numSamples, maxChunk);
        processChunk(buffer, startSample, n);
        startSample += n;
        numSamples -= n;
    }
}

void ShapeFX::processChunk(juce::AudioSampleBuffer& buffer, int startSample, int numSamples)
{
    float* l = buffer.getWritePointer(0, startSample);
    float* r = buffer.getWritePointer(1, startSample);
    float* dl = dryBuffer.getWritePointer(0);
    float* dr = dryBuffer.getWritePointer(1);
    // Read once, so the input filters and the DC filter are switched together within a chunk.
    const bool filtersOn = !bypassFilters;

    const float wet = mix;

    // The four mix ramps are always set together, so the target of one stands for all. A mix of
    // 0.25 gives dry ramps a target of 0.75.
    if (wetLeft.getTargetValue() != wet)
    {
        wetLeft.setTargetValue(wet);
        wetRight.setTargetValue(wet);
        dryLeft.setTargetValue(1.0f - wet);
        dryRight.setTargetValue(1.0f - wet);
    }

    // 1. the dry copy
    for (int i = 0; i < numSamples; ++i)
    {
        // Must come before the filters, which overwrite the input in place. The dry gain is
        // applied here, so the final mix adds these samples unscaled.
        dl[i] = l[i] * dryLeft.getNextValue();
        dr[i] = r[i] * dryRight.getNextValue();
    }

    // 2. input filters
    if (filtersOn)
    {
        highPassPair.process(l, r, numSamples);
        lowPassPair.process(l, r, numSamples);
    }

    // 3. and 4. input gain and bias
    const float gainTargetValue = gainTarget, bl = biasLeft, br = biasRight;

    for (int offset = 0; offset < numSamples; offset += GainPieceSize)
    {
        float g[GainPieceSize];
        const int n = juce::jmin(GainPieceSize, numSamples - offset);
        // The smoother works in place: the piece is filled with the target and comes back as the
        // gain for each sample. Bias is added after the gain and is therefore not scaled by it.
        std::fill(g, g + n, gainTargetValue);
        gainSmoother.smoothBlockLocked(g, n);

        for (int i = 0; i < n; ++i)
        {
            l[offset + i] = l[offset + i] * g[i] + bl;
            r[offset + i] = r[offset + i] * g[i] + br;
        }
    }

    // 5. the input limiter
    if (limitInput)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            double a = l[i], b = r[i];
            limiter.process(a, b);
            l[i] = static_cast<float>(a);
            r[i] = static_cast<float>(b);
        }
    }

    // 6. the shaping stage
    {
        // Held through the whole stage, so the oversampler, its stage count and the dry delay
        // cannot be changed halfway through.
        const juce::SpinLock::ScopedLockType sl(oversamplerLock);
        const float reduction = reduce;
        const float factor = autogainFactor;

        if (resetReductionRamp.exchange(false))
        {
            // applyBitReduction takes one ramp value per oversampled frame. At 48000 Hz with 2
            // stages the rate is 192000, so 40 ms takes 7680 steps.
            const double rate = Processor::getSampleRate() * static_cast<double>(1 << activeStages.get());

            if (rate > 0.0)
                reductionRamp.reset(rate, 0.04);

            reductionRamp.setCurrentAndTargetValue(factor);
        }
        else if (reductionRamp.getTargetValue() != factor)
            reductionRamp.setTargetValue(factor);

        auto* shaper = getShaper(mode);
        const int stages = activeStages;

        if (stages == 0)
        {
            shaper->processBlock(l, r, numSamples);
            applyBitReduction(l, r, numSamples, reduction);
        }
        else
        {
            auto& os = *oversamplers[static_cast<size_t>(stages)];
            juce::dsp::AudioBlock<float> block(buffer);
            auto sub = block.getSubBlock(static_cast<size_t>(startSample), static_cast<size_t>(numSamples))
                           .getSubsetChannelBlock(0, 2);
            // The upsampled block lives in the oversampler and is shaped there. processSamplesDown
            // then writes the result back through sub, which covers the same samples as l and r.
            auto up = os.processSamplesUp(sub);
            const int numUp = static_cast<int>(up.getNumSamples());
            shaper->processBlock(up.getChannelPointer(0), up.getChannelPointer(1), numUp);
            applyBitReduction(up.getChannelPointer(0), up.getChannelPointer(1), numUp, reduction);
            os.processSamplesDown(sub);

            // Delays the dry copy by the rounded latency of the wet path, as the two would
            // otherwise comb-filter when mixed.
            if (latency > 0)
            {
                dryDelay[0].processBlock(dl, numSamples);
                dryDelay[1].processBlock(dr, numSamples);
            }
        }
    }

    // 7. the DC filter
    if (filtersOn)
        dcPair.process(l, r, numSamples);

    // 8. autogain
    if (autogain)
    {
        const float target = autogainFactor;

        for (int offset = 0; offset < numSamples; offset += GainPieceSize)
        {
            float g[GainPieceSize];
            const int n = juce::jmin(GainPieceSize, numSamples - offset);
            std::fill(g, g + n, target);
            autogainSmoother.smoothBlockLocked(g, n);

            for (int i = 0; i < n; ++i)
            {
                l[offset + i] *= g[i];
                r[offset + i] *= g[i];
            }
        }
    }

    // 9. the mix
    for (int i = 0; i < numSamples; ++i)
    {
        l[i] = l[i] * wetLeft.getNextValue() + dl[i];
        r[i] = r[i] * wetRight.getNextValue() + dr[i];
    }
}

void ShapeFX::applyBitReduction(float* left, float* right, int numSamples, float bits)
{
    if (bits == 0.0f)
        return;

    // Higher values of bits give coarser steps: 8 gives c = 256, and 14 gives c = 4 with steps of
    // 0.25.
    const float c = std::pow(2.0f, 16.0f - bits);
    const float half = 0.5f / c;

    for (int i = 0; i < numSamples; ++i)
    {
        // Fetched before the test for 0, so the ramp keeps moving and can leave 0 again.
        const float g = reductionRamp.getNextValue();

        // a muted wet path (autogain factor 0) has nothing to quantise
        if (g == 0.0f)
        {
            left[i] = right[i] = 0.0f;
            continue;
        }

        // Quantises at the level after autogain and divides the factor out again, because autogain
        // is applied later. Results sit in the middle of a step: with c = 4 and g = 1, 0.3 becomes
        // ceil(1.2) / 4 - 0.125 = 0.375.
        left[i] = (std::ceil(g * left[i] * c) / c - half) / g;
        right[i] = (std::ceil(g * right[i] * c) / c - half) / g;
    }
}

//==============================================================================
void ShapeFX::updateDisplayCurve()
{
    const float g = gain;

    // Spans the input from -g to just below g: index 0 gives -g, 256 gives 0 and 511 gives about
    // 0.996 g.
    for (int i = 0; i < DisplaySize; ++i)
        displayCurve[static_cast<size_t>(i)] = (static_cast<float>(i) / DisplaySize * 2.0f - 1.0f) * g;

    // processBlock needs two channels, so a copy stands in for the right one and its result is not
    // used.
    displayScratch = displayCurve;
    getShaper(mode)->processBlock(displayCurve.data(), displayScratch.data(), DisplaySize);
    displayNormalise = autogainFactor.get();
    triggerTableUpdate();
}

void ShapeFX::getWaveformTableValues(int, const float*& values, int& numValues, float& normalise)
{
    // Hands out a pointer to the member array, not a copy, so it is valid as long as the effect
    // exists and shows later updates.
    values = displayCurve.data();
    numValues = DisplaySize;
    normalise = displayNormalise;
}

juce::ValueTree ShapeFX::saveToValueTree() const
{
    auto v = MasterEffectProcessor::saveToValueTree();
    v.setProperty("Curve", getTableUnchecked(0)->exportData(), nullptr);
    writeAttributes(v, numParameters);
    return v;
}

void ShapeFX::loadFromValueTree(const juce::ValueTree& v)
{
    MasterEffectProcessor::loadFromValueTree(v);
    // Restored ahead of the attributes, so an autogain measurement made while they load reads the
    // new curve.
    getTableUnchecked(0)->restoreData(v.getProperty("Curve").toString());
    readAttributes(v, numParameters);
}

} // namespace runa
