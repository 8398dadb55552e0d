/*
 * Changes level, timing, stereo width and balance of up to two channels in place. Attributes are
 * stored in relaxed atomics in the units the audio code needs, and applyEffect() combines them
 * with one value per block from the modulation chains. Gain then ramps per sample, while width and
 * balance stay constant within a block. prepareToPlay() must have run with a valid rate, as it
 * sets up the delay lines, ramps and smoother. The text functions repeat the modulation formulas
 * for displays and read the effect through a weak reference.
 */
#include "modules/effects/GainEffect.h"

#include "core/util/Balance.h"
#include "modules/effects/EffectGains.h"
#include "ui/data/Table.h"

#include <cmath>

namespace runa
{

namespace gain_effect_detail
{
constexpr auto decibelsToGain = &EffectGains::decibelsToGain;
constexpr auto gainToDecibels = &EffectGains::gainToDecibels;

/** The nearest integer, ties to even (12.5 gives 12). */
int roundToEven(float v) noexcept
{
    return static_cast<int>(std::nearbyint(v));
}

// Both ends of the range count, because the largest swing may be negative: samples from -0.8 to
// 0.5 give 0.8. An empty range gives 0.
float peakOf(const float* d, int numSamples) noexcept
{
    if (numSamples <= 0)
        return 0.0f;

    const auto r = juce::FloatVectorOperations::findMinAndMax(d, numSamples);
    return juce::jmax(std::abs(r.getStart()), std::abs(r.getEnd()));
}

/** The effect's attribute when it still exists. */
bool readAttribute(const juce::WeakReference<Processor>& effect, int index, float& value)
{
    if (auto* p = effect.get())
    {
        value = p->getAttribute(index);
        return true;
    }

    return false;
}
} // namespace gain_effect_detail

GainEffect::GainEffect(MainController* mc, const juce::String& id)
    : MasterEffectProcessor(mc, id), leftDelay(std::make_unique<Line>()), rightDelay(std::make_unique<Line>())
{
    for (const char* p : {"Gain", "Delay", "Width", "Balance", "InvertPolarity"})
        parameterNames.add(juce::Identifier(p));

    for (const char* s : {"GainChainShown", "DelayChainShown", "WidthChainShown", "BalanceChainShown"})
        editorStateIdentifiers.add(juce::Identifier(s));

    using Slot = ModulatorChain::BufferedChain;
    // The setups follow the order of InternalChains, whose values index modChains below and in
    // applyEffect().
    addChainSetup({this, "Gain Modulation", Slot::Normal, Modulation::GainMode});
    addChainSetup({this, "Delay Modulation", Slot::Normal, Modulation::GainMode});
    addChainSetup({this, "Width Modulation", Slot::Normal, Modulation::GainMode});
    addChainSetup({this, "Pan Modulation", Slot::Normal, Modulation::PanMode});
    finishChainSetup();

    // The converters capture a weak reference, not this, so one that is called after the effect is
    // gone falls back to the plain table text.
    const juce::WeakReference<Processor> self(this);
    modChains[GainChain].getChain()->setTableValueConverter([self](float v) { return getGainText(self, v); });
    modChains[DelayChain].getChain()->setTableValueConverter([self](float v) { return getDelayText(self, v); });
    modChains[WidthChain].getChain()->setTableValueConverter([self](float v) { return getWidthText(self, v); });
    modChains[BalanceChain].getChain()->setTableValueConverter([self](float v) { return getBalanceText(self, v); });
}

GainEffect::~GainEffect() = default;

// Modulation scales the linear gain and not the decibels, hence the conversion there and back: a
// value of 0.5 at 0 dB shows about -6.0 dB.
juce::String GainEffect::getGainText(const juce::WeakReference<Processor>& effect, float value)
{
    using namespace gain_effect_detail;
    float dB = 0.0f;

    if (!readAttribute(effect, Gain, dB))
        return Table::getDefaultTextValue(value);

    return juce::String(gainToDecibels(decibelsToGain(dB) * value), 1) + " dB";
}

// A delay of 25 ms at a value of 0.5 gives 12.5, which shows as 12 ms.
juce::String GainEffect::getDelayText(const juce::WeakReference<Processor>& effect, float value)
{
    float ms = 0.0f;

    if (!gain_effect_detail::readAttribute(effect, Delay, ms))
        return Table::getDefaultTextValue(value);

    return juce::String(gain_effect_detail::roundToEven(ms * value)) + " ms";
}

// Uses the formula of applyEffect(), where modulation moves between neutral and the set width: 150
// percent at a value of 0.5 shows 125%, and at 0 it shows 100%.
juce::String GainEffect::getWidthText(const juce::WeakReference<Processor>& effect, float value)
{
    float percent = 0.0f;

    if (!gain_effect_detail::readAttribute(effect, Width, percent))
        return Table::getDefaultTextValue(value);

    return juce::String(gain_effect_detail::roundToEven(((percent / 100.0f - 1.0f) * value + 1.0f) * 100.0f)) + "%";
}

juce::String GainEffect::getBalanceText(const juce::WeakReference<Processor>& effect, float value)
{
    float b = 0.0f;

    if (!gain_effect_detail::readAttribute(effect, Balance, b))
        return Table::getDefaultTextValue(value);

    return balanceText(gain_effect_detail::roundToEven(b * value));
}

float GainEffect::getAttribute(int index) const
{
    switch (index)
    {
    // Gain is held as a linear factor and width as 1.0 for 100 percent, so both are converted back
    // to the units applyAttribute() takes.
    case Gain:
        return gain_effect_detail::gainToDecibels(gain);
    case Delay:
        return delay;
    case Width:
        return width * 100.0f;
    case Balance:
        return balance;
    case InvertPolarity:
        return invertPolarity.get() ? 1.0f : 0.0f;
    default:
        return 0.0f;
    }
}

void GainEffect::applyAttribute(int index, float value, dispatch::DispatchType)
{
    switch (index)
    {
    case Gain:
        gain = gain_effect_detail::decibelsToGain(value);
        break;
    case Delay:
        // The milliseconds are kept as the base that modulation scales, and the lines get seconds:
        // 250 becomes 0.25.
        delay = value;
        setDelayTimeOfBothLines(value / 1000.0f);
        break;
    case Width:
        width = value / 100.0f;
        break;
    case Balance:
        balance = value;
        break;
    case InvertPolarity:
        invertPolarity = value != 0.0f;
        break;
    default:
        break;
    }
}

void GainEffect::setDelayTimeOfBothLines(float seconds)
{
    leftDelay->setDelayTimeSeconds(seconds);
    rightDelay->setDelayTimeSeconds(seconds);
}

void GainEffect::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    MasterEffectProcessor::prepareToPlay(sampleRate, samplesPerBlock);

    // Without a valid rate the lines, ramps and smoother keep their earlier setup.
    if (sampleRate <= 0.0)
        return;

    for (auto* line : {leftDelay.get(), rightDelay.get()})
    {
        line->setSampleRate(sampleRate);
        line->setFadeTimeSamples(samplesPerBlock);
    }

    for (auto* ramp : {&leftGain, &rightGain})
    {
        // Sets the ramp length, 2205 samples at 44100 Hz, then jumps to the stored gain so that
        // playback does not start with a ramp from an old value.
        ramp->reset(sampleRate, 0.05);
        ramp->setCurrentAndTargetValue(gain);
    }

    // The smoother advances once per applyEffect() call, so its rate is blocks per second: 44100
    // Hz with blocks of 512 gives about 86. The check prevents a division by zero.
    if (samplesPerBlock > 0)
        balanceSmoother.prepareToPlay(sampleRate / samplesPerBlock);

    balanceSmoother.setSmoothingTime(1000.0f);
}

void GainEffect::applyEffect(juce::AudioSampleBuffer& buffer, int startSample, int numSamples)
{
    const int numChannels = juce::jmin(2, buffer.getNumChannels());

    if (numChannels == 0 || numSamples <= 0)
        return;

    // Read first, because JUCE drops the cleared flag as soon as a write pointer is taken; the
    // output meters at the end still need it.
    const bool clear = buffer.hasBeenCleared();

    if (invertPolarity.get() && !clear)
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            juce::FloatVectorOperations::multiply(buffer.getWritePointer(c), -1.0f, buffer.getNumSamples());

    // Sampled once per block; the 50 ms ramps hide the steps between blocks.
    const float g = modChains[GainChain].getValueAt(startSample) * gain;
    leftGain.setTargetValue(g);
    rightGain.setTargetValue(g);

    const float delayMs = delay;

    if (const float d = modChains[DelayChain].getValueAt(startSample); d != 1.0f)
        setDelayTimeOfBothLines(d * delayMs / 1000.0f);

    Line* lines[2] = {leftDelay.get(), rightDelay.get()};
    // Each channel needs its own ramp, since applyGain() advances it. With a shared one, the right
    // channel would start where the left one ended.
    juce::SmoothedValue<float>* ramps[2] = {&leftGain, &rightGain};

    for (int c = 0; c < numChannels; ++c)
    {
        float* d = buffer.getWritePointer(c, startSample);

        // Modulation only scales the base delay, so a base of 0 means no delay whatever the chain
        // gives, and the lines can be skipped.
        if (delayMs != 0.0f)
            lines[c]->processBlock(d, numSamples);

        ramps[c]->applyGain(d, numSamples);
    }

    if (numChannels == 2)
    {
        float* l = buffer.getWritePointer(0, startSample);
        float* r = buffer.getWritePointer(1, startSample);

        if (const float w = width; w != 1.0f)
        {
            // Moves the width between 1 and its set value: a width of 0 with a chain value of 0.5
            // gives 0.5, and a chain value of 0 leaves the stereo image alone.
            const float m = modChains[WidthChain].getValueAt(startSample);
            const float w2 = m == 1.0f ? w : (w - 1.0f) * m + 1.0f;

            for (int i = 0; i < numSamples; ++i)
            {
                // For l = 1 and r = 0, a factor of 0 gives 0.5 on both sides (mono), 1 gives the
                // input back and 2 gives 1.5 and -0.5. Both parts are computed before either
                // sample is overwritten.
                const float mid = (l[i] + r[i]) * 0.5f;
                const float side = (r[i] - l[i]) * w2 * 0.5f;
                l[i] = mid - side;
                r[i] = mid + side;
            }
        }

        // Only the set balance is smoothed; the chain value is multiplied in afterwards and acts
        // at once.
        float b = balanceSmoother.smooth(balance);

        if (modChains[BalanceChain].getChain()->needsProcessing())
            b *= modChains[BalanceChain].getValueAt(startSample);

        const float gl = balanceGain(b, true);
        const float gr = balanceGain(b, false);

        // Equal gains mean no shift to either side, and the channels are left as they are.
        if (gl != gr)
        {
            juce::FloatVectorOperations::multiply(l, gl, numSamples);
            juce::FloatVectorOperations::multiply(r, gr, numSamples);
        }
    }

    // Starts from the current values so that only the two output peaks are replaced.
    auto values = getDisplayValues();
    values.outL = clear ? 0.0f : gain_effect_detail::peakOf(buffer.getReadPointer(0, startSample), numSamples);
    values.outR =
        clear || numChannels < 2 ? 0.0f : gain_effect_detail::peakOf(buffer.getReadPointer(1, startSample), numSamples);
    setDisplayValues(values);
}

juce::ValueTree GainEffect::saveToValueTree() const
{
    auto v = MasterEffectProcessor::saveToValueTree();

    // Stores the values in attribute units (dB, ms, percent), which setAttribute() takes back on
    // loading.
    for (int i = 0; i < numParameters; ++i)
        v.setProperty(getParameterId(i), getAttribute(i), nullptr);

    return v;
}

void GainEffect::loadFromValueTree(const juce::ValueTree& v)
{
    MasterEffectProcessor::loadFromValueTree(v);

    // Going through setAttribute() runs the same conversions as a parameter change and also passes
    // the delay time on to both lines.
    for (int i = 0; i < numParameters; ++i)
        setAttribute(i, static_cast<float>(v.getProperty(getParameterId(i), getDefaultAttribute(i))),
                     dispatch::DispatchType::dontSendNotification);
}

} // namespace runa
