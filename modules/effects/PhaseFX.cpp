/*
 * Sends two channels through all-pass cascades and adds the input back, which cuts notches that
 * move with the modulation. applyAttribute() only stores a value and raises a flag; applyEffect()
 * takes the flags, moves the two frequency ramps one step per call and hands the range to both
 * phasers. For each sample the modulation value then places the filter coefficient within that
 * range. The phasers need the sample rate from prepareToPlay() before the range has an effect.
 */
#include "modules/effects/PhaseFX.h"

#include "modules/effects/PolyFilterEffect.h"
#include "ui/data/Table.h"

namespace runa
{

void PhaseFX::Phaser::setSampleRate(double newSampleRate)
{
    sampleRate = newSampleRate;
    updateLimits();
}

void PhaseFX::Phaser::setRange(float lowerHz, float upperHz) noexcept
{
    // Sorting lets either frequency be the higher one; position 0 is the lower limit in both
    // cases.
    lower = juce::jmin(lowerHz, upperHz);
    upper = juce::jmax(lowerHz, upperHz);
    updateLimits();
}

void PhaseFX::Phaser::updateLimits() noexcept
{
    // The rate is -1 until it is set, and the limits stay at zero until then.
    if (sampleRate <= 0.0)
        return;

    const auto nyquist = static_cast<float>(sampleRate * 0.5);
    // Limits are fractions of the Nyquist frequency: 441 Hz at 44100 Hz becomes 0.02.
    lowerLimit = lower / nyquist;
    upperLimit = upper / nyquist;
}

void PhaseFX::Phaser::setPosition(float m) noexcept
{
    const float a = lowerLimit + (upperLimit - lowerLimit) * m;
    // A fraction of 0.02 gives 0.98 / 1.02, about 0.96, and a fraction of 1 gives 0.
    coefficient = (1.0f - a) / (1.0f + a);
}

float PhaseFX::Phaser::process(float x) noexcept
{
    // The feedback is the cascade's previous output, one sample late and without the added input.
    float v = x + feedback * last;

    for (auto& state : states)
    {
        // Each stage computes y[n] = c * y[n-1] + v[n-1] - c * v[n]; its single state holds the
        // part that comes from the previous sample.
        const float y = state - coefficient * v;
        state = y * coefficient + v;
        v = y;
    }

    last = v;
    return v + x;
}

PhaseFX::PhaseFX(MainController* mc, const juce::String& id) : MasterEffectProcessor(mc, id)
{
    using Slot = ModulatorChain::BufferedChain;
    addChainSetup({this, "Phase Modulation", Slot::Normal, Modulation::GainMode});

    for (const char* p : {"Frequency1", "Frequency2", "Feedback", "Mix"})
        parameterNames.add(juce::Identifier(p));

    editorStateIdentifiers.add("PhaseModulationChainShown");
    finishChainSetup();
    modChains[PhaseModulationChain].setCheckForConstantValues(true);

    // The converter may be called after the effect is gone, so it holds a weak reference and
    // getPhaseText() falls back to the plain table text.
    const juce::WeakReference<Processor> self(this);
    modChains[PhaseModulationChain].getChain()->setTableValueConverter([self](float v)
                                                                       { return getPhaseText(self, v); });

    const float initial[numParameters] = {400.0f, 1600.0f, 0.7f, 1.0f};

    for (int i = 0; i < numParameters; ++i)
        values[i] = initial[i];

    for (auto& r : ramps)
        r.reset(0);
}

PhaseFX::~PhaseFX() = default;

juce::String PhaseFX::getPhaseText(const juce::WeakReference<Processor>& effect, float value)
{
    if (auto* p = effect.get())
    {
        const float f1 = p->getAttribute(Frequency1), f2 = p->getAttribute(Frequency2);
        // With the initial 400 and 1600 Hz, a value of 0.5 gives 1000 Hz, shown as "1.0 kHz".
        return PolyFilterEffect::getFrequencyText((f2 - f1) * value + f1);
    }

    return Table::getDefaultTextValue(value);
}

float PhaseFX::getAttribute(int index) const
{
    return juce::isPositiveAndBelow(index, static_cast<int>(numParameters)) ? values[index].get() : 1.0f;
}

void PhaseFX::applyAttribute(int index, float value, dispatch::DispatchType)
{
    if (!juce::isPositiveAndBelow(index, static_cast<int>(numParameters)))
        return;

    values[index] = value;

    // the ramps and phasers take the change on the rendering thread
    if (index == Frequency1 || index == Frequency2)
        rangeChanged = true;
    else if (index == Feedback)
        feedbackChanged = true;
}

void PhaseFX::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    MasterEffectProcessor::prepareToPlay(sampleRate, samplesPerBlock);

    if (sampleRate <= 0.0 || sampleRate == lastSampleRate)
        return;

    lastSampleRate = sampleRate;

    for (int i = 0; i < 2; ++i)
    {
        // The ramps advance once per block, so 50 ms is counted in blocks: 48000 Hz and 512
        // samples give 4 steps.
        ramps[i].reset(static_cast<int>(0.05 * sampleRate / juce::jmax(1, samplesPerBlock)));
        ramps[i].setTargetValue(values[Frequency1 + i]);
        phasers[i].setSampleRate(sampleRate);
    }

    // Makes the next applyEffect() pass the stored feedback on, which covers the initial value set
    // in the constructor.
    feedbackChanged = true;
}

void PhaseFX::applyEffect(juce::AudioSampleBuffer& buffer, int startSample, int numSamples)
{
    // Both channel pointers are taken below, so a buffer with fewer than two channels is left as
    // it is.
    if (buffer.getNumChannels() < 2 || numSamples <= 0)
        return;

    // The flag is cleared before the values are read, so a change arriving meanwhile raises it
    // again for the next block.
    if (rangeChanged.exchange(false))
        for (int i = 0; i < 2; ++i)
            if (ramps[i].getTargetValue() != values[Frequency1 + i])
                ramps[i].setTargetValue(values[Frequency1 + i]);

    if (feedbackChanged.exchange(false))
        for (auto& p : phasers)
            p.setFeedback(0.99f * values[Feedback]);

    const float f1 = ramps[0].getNextValue(), f2 = ramps[1].getNextValue();

    for (auto& p : phasers)
        p.setRange(f1, f2);

    const auto& slot = modChains[PhaseModulationChain];
    const float* mod = slot.getVoiceValues(startSample);
    const float constant = slot.getConstantValue();
    const float mix = values[Mix];
    float* d[2] = {buffer.getWritePointer(0, startSample), buffer.getWritePointer(1, startSample)};

    for (int i = 0; i < numSamples; ++i)
    {
        // Without per-sample values the chain's constant value serves the whole range.
        const float m = mod != nullptr ? mod[i] : constant;

        for (int c = 0; c < 2; ++c)
        {
            phasers[c].setPosition(m);
            const float x = d[c][i];
            d[c][i] = (1.0f - mix) * x + mix * phasers[c].process(x);
        }
    }
}

juce::ValueTree PhaseFX::saveToValueTree() const
{
    auto v = MasterEffectProcessor::saveToValueTree();
    writeAttributes(v, numParameters);
    return v;
}

void PhaseFX::loadFromValueTree(const juce::ValueTree& v)
{
    MasterEffectProcessor::loadFromValueTree(v);
    readAttributes(v, numParameters);
}

} // namespace runa
