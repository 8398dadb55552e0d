/*
 * Filters either each voice or the whole buffer, depending on whether a modulation chain holds a
 * per-voice modulator. handlerChanged() keeps that choice in one flag. While it is set,
 * applyEffect() runs each voice through the poly bank; while it is clear, applyEffect() only
 * rearms a countdown, and renderBlock() runs the buffer through the mono bank until the countdown
 * ends. Both paths turn chain values into filter factors in fillRenderData(). Attributes reach the
 * mono bank at once but the poly bank only while the flag is set, so a switch has to push them
 * again.
 */
#include "modules/effects/PolyFilterEffect.h"

#include "modules/synth/ModulatorSynth.h"
#include "modules/synth/ModulatorSynthVoice.h"

#include <cmath>

namespace runa
{

namespace poly_filter_detail
{

double decibelsToGain(double dB) noexcept
{
    // -100 dB and below count as silence; -6 dB gives about 0.5.
    return dB > -100.0 ? std::pow(10.0, dB / 20.0) : 0.0;
}

juce::String defaultTableText(float v)
{
    return juce::String(juce::roundToInt(v * 100.0f)) + "%";
}

} // namespace poly_filter_detail

juce::String PolyFilterEffect::getFrequencyText(double hz)
{
    // 25 gives "25.0 Hz", 440.4 gives "440 Hz" and 1500 gives "1.5 kHz".
    if (hz < 30.0)
        return juce::String(hz, 1) + " Hz";

    if (hz < 1000.0)
        return juce::String(juce::roundToInt(hz)) + " Hz";

    return juce::String(hz / 1000.0, 1) + " kHz";
}

PolyFilterEffect::PolyFilterEffect(MainController* mc, const juce::String& id, int numVoices)
    : VoiceEffectProcessor(mc, id, numVoices), monoBank(1), polyBank(numVoices)
{
    using BC = ModulatorChain::BufferedChain;

    // The chains are addressed later by index, so the order of these calls must match the chain
    // constants.
    addChainSetup({this, "Frequency Modulation", BC::Normal, Modulation::GainMode});
    addChainSetup({this, "Gain Modulation", BC::Normal, Modulation::GainMode});
    addChainSetup({this, "Bipolar Freq Modulation", BC::Normal, Modulation::PanMode});
    addChainSetup({this, "Q Modulation", BC::Normal, Modulation::GainMode});

    for (const char* name : {"Gain", "Frequency", "Q", "Mode", "Quality", "BipolarIntensity"})
        parameterNames.add(juce::Identifier(name));

    finishChainSetup();

    // Listening to each chain's handler is what tells handlerChanged() that modulators have come
    // or gone.
    for (int i = 0; i < numInternalChains; ++i)
        if (auto* c = getModulationChain(i))
            c->getHandler()->addListener(this);

    // The text converters can outlive this effect, so they capture a weak reference and show a
    // plain percentage once it is gone.
    juce::WeakReference<Processor> self(this);

    const auto frequencyText = [self](float v) -> juce::String
    {
        if (auto* p = self.get())
            return getFrequencyText(20.0 + (p->getAttribute(Frequency) - 20.0) * v);

        return poly_filter_detail::defaultTableText(v);
    };

    const auto gainText = [self](float v) -> juce::String
    {
        if (auto* p = self.get())
            return juce::String(p->getAttribute(Gain) * (v - 0.5f) * 2.0f, 1) + " dB";

        return poly_filter_detail::defaultTableText(v);
    };

    if (auto* c = getModulationChain(FrequencyChain))
        c->setTableValueConverter(frequencyText);

    if (auto* c = getModulationChain(GainChain))
        c->setTableValueConverter(gainText);

    if (auto* c = getModulationChain(BipolarFrequencyChain))
        c->setTableValueConverter(frequencyText);

    for (const char* state : {"FrequencyChainShown", "GainChainShown", "BipolarFreqChainShown"})
        editorStateIdentifiers.add(juce::Identifier(state));

    updateParameterSlots();
}

PolyFilterEffect::~PolyFilterEffect()
{
    // Mirrors the constructor, so that no handler keeps a pointer to a destroyed listener.
    for (int i = 0; i < numInternalChains; ++i)
        if (auto* c = getModulationChain(i))
            c->getHandler()->removeListener(this);
}

float PolyFilterEffect::getAttribute(int index) const
{
    switch (index)
    {
    case Gain:
        return gainDb.load();
    case Frequency:
        return frequency.load();
    case Q:
        return q.load();
    case Mode:
        return static_cast<float>(mode.load());
    case Quality:
        return static_cast<float>(getRenderQuality());
    case BipolarIntensity:
        return bipolarIntensity.load();
    default:
        return 1.0f;
    }
}

float PolyFilterEffect::getDefaultAttribute(int index) const
{
    switch (index)
    {
    case Gain:
        return 0.0f;
    case Frequency:
        return 20000.0f;
    case Q:
        return 1.0f;
    case Mode:
        return static_cast<float>(FilterBank::StateVariableLP);
    case Quality:
        return 256.0f;
    case BipolarIntensity:
        return 0.0f;
    default:
        return 1.0f;
    }
}

void PolyFilterEffect::applyAttribute(int index, float value, dispatch::DispatchType)
{
    // A NaN or infinity is dropped here, before it can reach the filter banks.
    if (!std::isfinite(value))
        return;

    const bool poly = polyphonic.load();

    switch (index)
    {
    case Gain:
    {
        gainDb = value;
        // The attribute stays in decibels, while the banks take a linear factor.
        const auto g = static_cast<float>(poly_filter_detail::decibelsToGain(value));
        monoBank.setGain(g);

        if (poly)
            polyBank.setGain(g);

        break;
    }
    case Frequency:
        frequency = value;
        monoBank.setFrequency(value);

        if (poly)
            polyBank.setFrequency(value);

        break;
    case Q:
        q = value;
        monoBank.setQ(value);

        if (poly)
            polyBank.setQ(value);

        break;
    case Mode:
    {
        // Limited before the cast, because converting a float outside the int range is undefined
        // behaviour.
        const int m = static_cast<int>(juce::jlimit(-1.0e6f, 1.0e6f, value));
        mode = m;
        monoBank.setMode(m);

        if (poly)
            polyBank.setMode(m);

        break;
    }
    case Quality:
        setRenderQuality(static_cast<int>(juce::jlimit(0.0f, 65536.0f, value)));
        break;
    case BipolarIntensity:
    {
        const float v = juce::jlimit(-1.0f, 1.0f, value);
        bipolarIntensity = v;
        // The ramp is stepped in fillRenderData() and reset in prepareToPlay(), and its steps are
        // not atomic, so all three places take this lock.
        const juce::SpinLock::ScopedLockType sl(rampLock);
        intensityRamp.setTargetValue(v);
        break;
    }
    default:
        break;
    }
}

void PolyFilterEffect::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    VoiceEffectProcessor::prepareToPlay(sampleRate, samplesPerBlock);

    if (sampleRate > 0.0)
    {
        const juce::SpinLock::ScopedLockType sl(rampLock);
        // The ramp moves once per rendered piece, not per sample, so its rate is divided by the
        // piece size. At 48000 Hz and 64 samples that is 750 steps per second, or 37 steps for 50
        // ms.
        intensityRamp.reset(sampleRate / static_cast<double>(SubBlockSize), 0.05);
        // Starts at the stored intensity, so playback does not begin with a glide.
        intensityRamp.setCurrentAndTargetValue(bipolarIntensity.load());
    }

    monoBank.setSampleRate(sampleRate);
    polyBank.setSampleRate(sampleRate);
}

// Only active voice-start modulators and envelopes count here, and a bypassed chain counts as
// having none. The module passed as leaving is ignored.
bool PolyFilterEffect::chainHasVoiceModulation(int chainIndex, const Processor* leaving) const
{
    auto* c = const_cast<PolyFilterEffect*>(this)->getModulationChain(chainIndex);

    if (c == nullptr || c->isBypassed())
        return false;

    const auto& h = c->getModulatorHandler();

    for (int i = 0; i < h.getActiveVoiceStartModulators().size(); ++i)
        if (auto* m = h.getActiveVoiceStartModulators()[i]; m != nullptr && m != leaving)
            return true;

    for (int i = 0; i < h.getActiveEnvelopes().size(); ++i)
        if (auto* m = h.getActiveEnvelopes()[i]; m != nullptr && m != leaving)
            return true;

    return false;
}

void PolyFilterEffect::handlerChanged(Chain::Handler::Listener::EventType t, Processor* p)
{
    // a module being removed is still filed as active
    const Processor* leaving = t == Chain::Handler::Listener::ProcessorDeleted ? p : nullptr;
    bool poly = false;

    for (int i = 0; i < numInternalChains; ++i)
        poly = poly || chainHasVoiceModulation(i, leaving);

    // Most handler events leave the choice unchanged, and then the banks need no update.
    if (poly == polyphonic.load())
        return;

    // Must be set before the loop below, since applyAttribute() reads the flag to decide whether
    // the poly bank gets the value.
    polyphonic = poly;

    // the banks skipped while the flag was off catch up
    for (const auto index : {Frequency, Q, Gain, Mode})
        applyAttribute(index, getAttribute(index), dispatch::DispatchType::dontSendNotification);
}

void PolyFilterEffect::startVoice(int voiceIndex, const RunaEvent& e)
{
    VoiceEffectProcessor::startVoice(voiceIndex, e);
    // Done in both modes, so the voice's filter does not start with the state of an earlier note.
    polyBank.resetVoice(voiceIndex);

    // The mono bank is reset only when it was idle. While it is still filtering, a new note joins
    // the running state, as a reset would cut into the sound of the other voices.
    if (!polyphonic.load() && !monoActive.load())
    {
        monoBank.reset();
        keepAlive = KeepAliveBlocks;
    }

    monoActive = true;
}

// Converts raw chain values into the factors and offset for one piece, and advances the intensity
// ramp by one step. The wholeBuffer flag marks the shared path, where the chains' display values
// are updated too.
void PolyFilterEffect::fillRenderData(FilterBank::RenderData& r, float freqValue, float gainValue, float bipolarValue,
                                      float qValue, bool wholeBuffer)
{
    r.frequencyModFactor = freqValue;

    if (wholeBuffer)
        modChains[FrequencyChain].setDisplayValue(freqValue);

    float intensity = 0.0f;

    {
        const juce::SpinLock::ScopedLockType sl(rampLock);
        intensity = intensityRamp.getNextValue();
    }

    if (intensity != 0.0f)
    {
        auto* c = modChains[BipolarFrequencyChain].getChain();
        // An idle bipolar chain adds no offset, whatever value was passed in.
        const float v = c != nullptr && c->needsProcessing() ? bipolarValue : 0.0f;

        if (wholeBuffer)
            modChains[BipolarFrequencyChain].setDisplayValue(v);

        r.frequencyModOffset = intensity * v;
    }

    // The bank already applies the Gain attribute, so this is a correction relative to it. With
    // Gain at 12 dB, a value of 1 changes nothing, 0.5 takes off 6 dB and 0 takes off all 12.
    const double m = (static_cast<double>(gainValue) - 1.0) * gainDb.load();
    r.gainModFactor = poly_filter_detail::decibelsToGain(m);
    r.qModFactor = qValue;
}

double PolyFilterEffect::getDisplayFrequency(const FilterBank::RenderData& r) const noexcept
{
    // Maps 20 to 20000 Hz onto 0 to 1, adds the offset, scales and maps back: 10010 Hz with no
    // offset and a factor of 0.5 gives 20 + 0.5 x 0.5 x 19980 = 5015 Hz.
    return 20.0 + ((frequency.load() - 20.0) / 19980.0 + r.frequencyModOffset) * r.frequencyModFactor * 19980.0;
}

// Reads the value shared by all voices at this offset; a chain that supplies none yields its
// neutral value.
float PolyFilterEffect::getMonophonicValue(int chainIndex, int offset) const
{
    const auto& slot = modChains[chainIndex];

    if (const auto* mono = slot.getMonophonicValues(offset))
        return *mono;

    auto* c = slot.getChain();
    return c != nullptr ? c->getNeutralValue() : 1.0f;
}

void PolyFilterEffect::applyEffect(int voiceIndex, juce::AudioSampleBuffer& buffer, int startSample, int numSamples)
{
    if (!polyphonic.load())
    {
        // A rendering voice only signals that there is sound to filter; renderBlock() does the
        // filtering on the shared buffer.
        keepAlive = KeepAliveBlocks;
        return;
    }

    FilterBank::RenderData r(buffer, voiceIndex, startSample, numSamples);
    fillRenderData(r, modChains[FrequencyChain].getValueAt(startSample), modChains[GainChain].getValueAt(startSample),
                   modChains[BipolarFrequencyChain].getValueAt(startSample),
                   modChains[ResonanceChain].getValueAt(startSample), false);

    // Many voices render in turn, but only the one chosen in getCurrentCoefficients() may set the
    // displayed values.
    if (polyBank.getDisplayVoiceIndex() == voiceIndex)
        polyBank.setDisplayModValues(getDisplayFrequency(r), static_cast<float>(r.gainModFactor));

    polyBank.renderPoly(r);
}

void PolyFilterEffect::renderBlock(juce::AudioSampleBuffer& buffer, int startSample, int numSamples)
{
    const auto fill = [this](FilterBank::RenderData& r, int offset)
    {
        fillRenderData(r, getMonophonicValue(FrequencyChain, offset), getMonophonicValue(GainChain, offset),
                       getMonophonicValue(BipolarFrequencyChain, offset), getMonophonicValue(ResonanceChain, offset),
                       true);
    };

    if (polyphonic.load() || !monoActive.load())
    {
        // Nothing is filtered here: a piece of length 0 serves only to work out the display
        // values.
        FilterBank::RenderData r(buffer, -1, startSample, 0);
        fill(r, startSample);
        monoBank.setDisplayModValues(getDisplayFrequency(r), getMonophonicValue(GainChain, startSample));
        return;
    }

    int pos = startSample;
    int remaining = numSamples;

    while (remaining > 0)
    {
        int n = 0;

        // Finishes a piece left incomplete by the previous block, so pieces stay on a fixed grid.
        // With 64-sample pieces and blocks of 100, the first block splits into 64 and 36, the next
        // into 28, 64 and 8.
        if (subBlockPhase != 0)
            n = juce::jmin(SubBlockSize - subBlockPhase, remaining);
        else
            n = remaining >= SubBlockSize ? SubBlockSize : remaining;

        FilterBank::RenderData r(buffer, -1, pos, n);
        fill(r, pos);
        monoBank.setDisplayModValues(getDisplayFrequency(r), static_cast<float>(r.gainModFactor));
        monoBank.renderMono(r);

        subBlockPhase = (subBlockPhase + n) % SubBlockSize;
        pos += n;
        remaining -= n;
    }

    // Counts blocks since a voice last rendered, which lets the filter ring out before the mono
    // path goes idle.
    if (--keepAlive <= 0)
    {
        keepAlive = 0;
        monoActive = false;
    }
}

FilterDataObject::CoefficientData PolyFilterEffect::getCurrentCoefficients() const
{
    // Looked up on demand and kept, then looked up again if the reference has become null.
    if (ownerSynth.get() == nullptr)
        ownerSynth = const_cast<PolyFilterEffect*>(this)->getParentProcessor(true);

    if (polyphonic.load())
    {
        if (auto* s = dynamic_cast<ModulatorSynth*>(ownerSynth.get()))
        {
            auto* v = s->getLastStartedVoice();

            // Without an active voice the poly bank has nothing current to show, so the mono
            // bank's coefficients are returned.
            if (v != nullptr && s->getNumActiveVoices() > 0)
            {
                // Also selects the voice whose modulation applyEffect() reports from now on.
                const_cast<FilterBank&>(polyBank).setDisplayVoiceIndex(v->getVoiceIndex());
                return polyBank.getCoefficients();
            }
        }
    }

    return monoBank.getCoefficients();
}

juce::ValueTree PolyFilterEffect::saveToValueTree() const
{
    auto v = VoiceEffectProcessor::saveToValueTree();

    for (int i = 0; i < numParameters; ++i)
        v.setProperty(getParameterId(i), getAttribute(i), nullptr);

    return v;
}

void PolyFilterEffect::loadFromValueTree(const juce::ValueTree& v)
{
    VoiceEffectProcessor::loadFromValueTree(v);

    for (int i = 0; i < numParameters; ++i)
    {
        // A property that is missing or not finite is restored as 0.
        const double d = static_cast<double>(v.getProperty(getParameterId(i), 0.0));
        setAttribute(i, static_cast<float>(std::isfinite(d) ? d : 0.0), dispatch::DispatchType::dontSendNotification);
    }
}

} // namespace runa
