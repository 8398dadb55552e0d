/*
 * Renders each voice from two oscillators and holds the parameters that shape them. Pitch,
 * waveform and pulse width are pushed into the voices when set; pan and mix are read while mixing.
 * A note start turns the note and the pitch ratios into base increments, which computeBlock()
 * scales per sample, writing the first oscillator left and the second right. After gain modulation
 * mixVoice() blends and pans the two, then the effect chain runs. Pitch ratios and the second
 * oscillator's switch take effect at the next note start.
 */
#include "modules/synth/WaveSynth.h"

#include "core/util/Balance.h"
#include "frontend/MainController.h"
#include "modules/effects/EffectProcessorChain.h"
#include "modules/modulators/LfoModulator.h"
#include "modules/modulators/ModulatorChain.h"

#include <cmath>

namespace runa
{

namespace wave_synth_detail
{
double noteFrequency(int noteNumber) noexcept
{
    // Equal temperament around note 69 at 440 Hz: note 57 gives 440 * 2^(-12 / 12) = 220 Hz.
    return 440.0 * std::pow(2.0, (noteNumber - 69) / 12.0);
}

/** The phase a note started at an offset has reached. */
double startPhase(int offset, double sampleRate, double increment) noexcept
{
    if (offset == 0 || increment == 0.0 || sampleRate <= 0.0)
        return 0.0;

    const double t = static_cast<double>(offset) / sampleRate / increment;
    return t - std::floor(t);
}
} // namespace wave_synth_detail

//==============================================================================
WaveSynthVoice::WaveSynthVoice(WaveSynth* owner) : ModulatorSynthVoice(owner), waveSynth(owner)
{
    oscillator1.setShape(PolyBlepOscillator::Shape::Sawtooth);
    oscillator2.setShape(PolyBlepOscillator::Shape::Sawtooth);
}

void WaveSynthVoice::startNote(int midiNoteNumber, float velocity, juce::SynthesiserSound* s, int pitchWheel)
{
    ModulatorSynthVoice::startNote(midiNoteNumber, velocity, s, pitchWheel);

    // Kept for the whole note, so switching the second oscillator does not move a sounding voice
    // between the two render paths.
    secondOscillatorOn = waveSynth->isSecondOscillatorEnabled();

    auto* mc = waveSynth->getMainController();
    const double globalPitch = mc != nullptr ? mc->getGlobalPitchFactor() : 1.0;
    const double f = wave_synth_detail::noteFrequency(midiNoteNumber + getTransposeAmount()) * globalPitch;

    // A reused voice must not carry over the pitch factor of its previous note, as computeBlock()
    // multiplies both increments by pitchDelta.
    pitchDelta = 1.0;
    startPitchDelta = 1.0;

    const int offset = getCurrentEvent().getStartOffset();

    // The increment is in cycles per sample: 441 Hz at 44100 Hz gives 0.01. It is set before the
    // phase, whose calculation reads it back.
    oscillator1.setBaseIncrement(f * pitchRatio1 / oscillator1.getSampleRate());
    oscillator1.setPhase(
        wave_synth_detail::startPhase(offset, oscillator1.getSampleRate(), oscillator1.getBaseIncrement()));

    if (secondOscillatorOn)
    {
        oscillator2.setBaseIncrement(f * pitchRatio2 / oscillator2.getSampleRate());
        oscillator2.setPhase(
            wave_synth_detail::startPhase(offset, oscillator2.getSampleRate(), oscillator2.getBaseIncrement()));
    }
}

void WaveSynthVoice::computeBlock(int startSample, int numSamples)
{
    // These values are indexed from the start of the buffer, hence startSample + i below; the
    // second oscillator's values are fetched from startSample on and take i alone.
    const float* pitchValues = waveSynth->getVoicePitchValues();
    // slot 3: the chains after gain and pitch
    const auto& osc2Chain = waveSynth->getModulationChains()[3];
    const float* osc2Values = osc2Chain.getVoiceValues(startSample);
    const double osc2Constant = osc2Chain.getConstantValue();
    const double u = pitchDelta;
    const bool sync = waveSynth->isHardSyncOn();

    float* left = voiceBuffer.getWritePointer(0, startSample);
    float* right = voiceBuffer.getWritePointer(1, startSample);

    const double base1 = oscillator1.getBaseIncrement();
    const double base2 = oscillator2.getBaseIncrement();

    for (int i = 0; i < numSamples; ++i)
    {
        const double p = pitchValues != nullptr ? static_cast<double>(pitchValues[startSample + i]) : 1.0;
        oscillator1.setIncrement(u * p * base1);

        if (secondOscillatorOn)
        {
            // Without per-sample values the chain's constant factor applies. With p = 2, q = 1.5
            // and u = 1 the second oscillator runs at 3 times its base increment.
            const double q = osc2Values != nullptr ? static_cast<double>(osc2Values[i]) : osc2Constant;
            oscillator2.setIncrement(u * p * q * base2);

            left[i] = oscillator1.getSample();
            right[i] = oscillator2.getSample();

            // The second oscillator advances before a sync reset; the other way round it would
            // step on from 0 and the next sample would miss the start of its cycle.
            oscillator2.advance();

            if (oscillator1.advance() && sync)
                oscillator2.setPhase(0.0);
        }
        else
        {
            // One oscillator fills both channels, and mixVoice() is skipped below, so neither mix
            // nor pan acts on this voice.
            left[i] = right[i] = oscillator1.getSample();
            oscillator1.advance();
        }
    }

    applyGainModulation(startSample, numSamples, false);

    if (secondOscillatorOn)
        waveSynth->mixVoice(voiceBuffer, startSample, numSamples);

    waveSynth->getEffectChain()->renderVoice(getVoiceIndex(), voiceBuffer, startSample, numSamples);
}

void WaveSynthVoice::setCurrentPlaybackSampleRate(double newRate)
{
    if (newRate > 0.0)
    {
        // The increment is converted while the old rate is still set: 0.01 at 44100 Hz becomes
        // 0.005 at 88200 Hz, both 441 Hz. A rate of 0 or less leaves the oscillators alone.
        for (auto* o : {&oscillator1, &oscillator2})
        {
            o->setBaseIncrement(o->getSampleRate() * o->getBaseIncrement() / newRate);
            o->setSampleRate(newRate);
        }
    }

    ModulatorSynthVoice::setCurrentPlaybackSampleRate(newRate);
}

//==============================================================================
WaveSynth::WaveSynth(MainController* mc, const juce::String& id, int numVoices) : ModulatorSynth(mc, id, numVoices)
{
    for (const char* p :
         {"OctaveTranspose1", "WaveForm1", "Detune1", "Pan1", "OctaveTranspose2", "WaveForm2", "Detune2", "Pan2", "Mix",
          "EnableSecondOscillator", "PulseWidth1", "PulseWidth2", "HardSync", "SemiTones1", "SemiTones2"})
        parameterNames.add(juce::Identifier(p));

    editorStateIdentifiers.add("MixChainShown");
    updateParameterSlots();

    LfoModulator::getTables();
    setValueTransform([](float v) { return 2.0f * v - 1.0f; });

    for (int i = 0; i < numVoices; ++i)
        addVoice(new WaveSynthVoice(this));

    addSound(new WaveSound());

    // The order matters: mixVoice() reads slot 2 as the mix and computeBlock() reads slot 3 as the
    // second oscillator's pitch, both behind the gain and pitch chains.
    addChainSetup({this, "Mix Modulation", ModulatorChain::BufferedChain::Normal, Modulation::GainMode});
    addChainSetup({this, "Osc2 Pitch Modulation", ModulatorChain::BufferedChain::Normal, Modulation::PitchMode});
    finishChainSetup();

    for (int i = 2; i < 4; ++i)
        modChains[i].setCheckForConstantValues(true);

    modChains[2].getChain()->setColour(juce::Colour(77, 84, 179));
}

WaveSynth::~WaveSynth() = default;

Processor* WaveSynth::getChild(int processorIndex)
{
    // Child indexes of the two own chains start at numInternalChains, their modChains slots at 2:
    // MixModulation goes to slot 2, Osc2PitchChain to slot 3. Other indexes belong to the base
    // class.
    if (processorIndex == MixModulation || processorIndex == Osc2PitchChain)
        return modChains[processorIndex - MixModulation + 2].getChain();

    return ModulatorSynth::getChild(processorIndex);
}

const Processor* WaveSynth::getChild(int processorIndex) const
{
    return const_cast<WaveSynth*>(this)->getChild(processorIndex);
}

float WaveSynth::getAttribute(int index) const
{
    switch (index)
    {
    case OctaveTranspose1:
        return static_cast<float>(octaveTranspose1.get());
    case WaveForm1:
        return static_cast<float>(waveForm1.get());
    case Detune1:
        return detune1;
    case Pan1:
        return pan1;
    case OctaveTranspose2:
        return static_cast<float>(octaveTranspose2.get());
    case WaveForm2:
        return static_cast<float>(waveForm2.get());
    case Detune2:
        return detune2;
    case Pan2:
        return pan2;
    case Mix:
        return mix;
    case EnableSecondOscillator:
        return enableSecondOscillator.get() ? 1.0f : 0.0f;
    case PulseWidth1:
        return static_cast<float>(pulseWidth1.get());
    case PulseWidth2:
        return static_cast<float>(pulseWidth2.get());
    case HardSync:
        return hardSync.get() ? 1.0f : 0.0f;
    case SemiTones1:
        return static_cast<float>(semiTones1.get());
    case SemiTones2:
        return static_cast<float>(semiTones2.get());
    default:
        return index < numModulatorSynthParameters ? ModulatorSynth::getAttribute(index) : -1.0f;
    }
}

float WaveSynth::getDefaultAttribute(int index) const
{
    switch (index)
    {
    case WaveForm1:
    case WaveForm2:
        // 3 is the sawtooth in getShapeForWaveform().
        return 3.0f;
    case Mix:
    case PulseWidth1:
    case PulseWidth2:
        return 0.5f;
    case EnableSecondOscillator:
        return 1.0f;
    default:
        if (index < numModulatorSynthParameters)
            return ModulatorSynth::getDefaultAttribute(index);

        return index < numWaveSynthParameters ? 0.0f : -1.0f;
    }
}

void WaveSynth::applyAttribute(int index, float value, dispatch::DispatchType n)
{
    // a value beyond the int range (or NaN) has no truncation: it reads 0
    const auto truncated = [](float v) { return std::isfinite(v) && std::abs(v) < 1.0e9f ? static_cast<int>(v) : 0; };

    // Pitch cases store the value before updatePitchRatio(), which reads the parameters back.
    // Whole-number parameters drop the fraction toward zero: 2.9 gives 2 and -2.9 gives -2.
    switch (index)
    {
    case OctaveTranspose1:
        octaveTranspose1 = truncated(value);
        updatePitchRatio(0);
        break;
    case SemiTones1:
        semiTones1 = truncated(value);
        updatePitchRatio(0);
        break;
    case Detune1:
        detune1 = value;
        updatePitchRatio(0);
        break;
    case OctaveTranspose2:
        octaveTranspose2 = truncated(value);
        updatePitchRatio(1);
        break;
    case SemiTones2:
        semiTones2 = truncated(value);
        updatePitchRatio(1);
        break;
    case Detune2:
        detune2 = value;
        updatePitchRatio(1);
        break;
    case WaveForm1:
        setWaveformOfVoices(0, truncated(value));
        break;
    case WaveForm2:
        setWaveformOfVoices(1, truncated(value));
        break;
    case Pan1:
        pan1 = value;
        break;
    case Pan2:
        pan2 = value;
        break;
    case Mix:
        mix = value;
        break;
    case EnableSecondOscillator:
        enableSecondOscillator = value > 0.5f;
        break;
    case PulseWidth1:
        setPulseWidthOfVoices(0, value);
        break;
    case PulseWidth2:
        setPulseWidthOfVoices(1, value);
        break;
    case HardSync:
        hardSync = value > 0.5f;
        break;
    default:
        if (index < numModulatorSynthParameters)
            ModulatorSynth::applyAttribute(index, value, n);
        break;
    }
}

double WaveSynth::getPitchRatio(int oscillatorIndex) const noexcept
{
    const bool first = oscillatorIndex == 0;
    const double semis = first ? semiTones1.get() : semiTones2.get();
    const double octave = first ? octaveTranspose1.get() : octaveTranspose2.get();
    const double cents = first ? detune1.get() : detune2.get();
    // The three factors multiply: 12 semitones, 1 octave and 0 cents give 2 * 2 * 1 = 4. With all
    // at 0 the ratio is 1.
    return std::pow(2.0, semis / 12.0) * std::pow(2.0, octave) * std::pow(2.0, cents / 1200.0);
}

void WaveSynth::updatePitchRatio(int oscillatorIndex)
{
    // The ratio is computed first, so the lock is held just for the writes. Sounding notes keep
    // their pitch until startNote() reads the ratio again.
    const double ratio = getPitchRatio(oscillatorIndex);
    auto* mc = getMainController();
    const juce::ScopedLock sl(mc->getLock());

    for (int i = 0; i < getNumVoices(); ++i)
        if (auto* v = dynamic_cast<WaveSynthVoice*>(getVoice(i)))
            v->setPitchRatio(oscillatorIndex, ratio);
}

bool WaveSynth::getShapeForWaveform(int waveform, PolyBlepOscillator::Shape& shape) noexcept
{
    using Shape = PolyBlepOscillator::Shape;
    static constexpr Shape shapes[] = {Shape::Sine,           Shape::Triangle,       Shape::Sawtooth,
                                       Shape::Rectangle,      Shape::Noise,          Shape::TriangularPulse,
                                       Shape::ModifiedSquare, Shape::FixedTrapezoid, Shape::VariableTrapezoid};

    // Waveform values count from 1, the array from 0: 3 reads shapes[2], the sawtooth. On false
    // the shape stays as the caller passed it.
    if (waveform < 1 || waveform > 9)
        return false;

    shape = shapes[waveform - 1];
    return true;
}

void WaveSynth::setWaveformOfVoices(int oscillatorIndex, int waveform)
{
    (oscillatorIndex == 0 ? waveForm1 : waveForm2) = waveform;

    PolyBlepOscillator::Shape shape;

    // An unknown value is still stored and returned by getAttribute(), but the voices keep their
    // last shape.
    if (getShapeForWaveform(waveform, shape))
        for (int i = 0; i < getNumVoices(); ++i)
            if (auto* v = dynamic_cast<WaveSynthVoice*>(getVoice(i)))
                v->getOscillator(oscillatorIndex).setShape(shape);

    triggerTableUpdate();
}

void WaveSynth::setPulseWidthOfVoices(int oscillatorIndex, double width)
{
    // Clamped before it is stored, so getAttribute() returns what the voices use: 1.7 becomes 1.0,
    // and NaN or infinity becomes 0.5.
    const double w = std::isfinite(width) ? juce::jlimit(0.0, 1.0, width) : 0.5;
    (oscillatorIndex == 0 ? pulseWidth1 : pulseWidth2) = w;

    for (int i = 0; i < getNumVoices(); ++i)
        if (auto* v = dynamic_cast<WaveSynthVoice*>(getVoice(i)))
            v->getOscillator(oscillatorIndex).setPulseWidth(w);
}

void WaveSynth::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    ModulatorSynth::prepareToPlay(sampleRate, samplesPerBlock);

    // mixVoice() needs a scratch buffer as long as the block. A sample rate of -1 skips the
    // growth.
    if (sampleRate != -1.0)
        increaseBufferIfNeeded(scratchBuffer, samplesPerBlock);
}

void WaveSynth::mixVoice(juce::AudioBuffer<float>& voiceBuffer, int startSample, int numSamples) noexcept
{
    // A short scratch buffer leaves the voice unmixed, with the oscillators still split left and
    // right, rather than write past its end.
    if (scratchBuffer.getNumSamples() < startSample + numSamples)
        return;

    float* sl = scratchBuffer.getWritePointer(0, startSample);
    float* sr = scratchBuffer.getWritePointer(1, startSample);
    float* l = voiceBuffer.getWritePointer(0, startSample);
    float* r = voiceBuffer.getWritePointer(1, startSample);

    // Each output channel needs both oscillators, so they are copied out before the voice buffer
    // is overwritten.
    juce::FloatVectorOperations::copy(sl, l, numSamples);
    juce::FloatVectorOperations::copy(sr, r, numSamples);

    const auto& mixSlot = modChains[2];

    if (const float* m = mixSlot.getVoiceValues(startSample))
    {
        for (int i = 0; i < numSamples; ++i)
        {
            // The mix value weights the second oscillator, the rest goes to the first: 0.25 gives
            // 0.25 and 0.75.
            sr[i] *= m[i];
            sl[i] *= 1.0f - m[i];
        }
    }
    else
    {
        // An active chain without per-sample values gives one constant for the block and replaces
        // the mix parameter, which counts only while the chain has nothing to process.
        const float value = mixSlot.getChain()->needsProcessing() ? mixSlot.getConstantValue() : mix.get();
        juce::FloatVectorOperations::multiply(sr, value, numSamples);
        juce::FloatVectorOperations::multiply(sl, 1.0f - value, numSamples);
    }

    const float l1 = balanceGain(pan1, true), r1 = balanceGain(pan1, false);
    const float l2 = balanceGain(pan2, true), r2 = balanceGain(pan2, false);

    for (int i = 0; i < numSamples; ++i)
    {
        l[i] = sl[i] * l1 + sr[i] * l2;
        r[i] = sl[i] * r1 + sr[i] * r2;
    }
}

juce::ValueTree WaveSynth::saveToValueTree() const
{
    auto v = ModulatorSynth::saveToValueTree();

    // loadFromValueTree() walks the same list; a parameter missing from either one would not
    // survive saving and loading.
    for (int i : {OctaveTranspose1, SemiTones1, OctaveTranspose2, SemiTones2, Detune1, Detune2, WaveForm1, WaveForm2,
                  Pan1, Pan2, Mix, EnableSecondOscillator, PulseWidth1, PulseWidth2, HardSync})
        v.setProperty(getParameterId(i), getAttribute(i), nullptr);

    return v;
}

void WaveSynth::loadFromValueTree(const juce::ValueTree& v)
{
    ModulatorSynth::loadFromValueTree(v);

    for (int i : {OctaveTranspose1, SemiTones1, OctaveTranspose2, SemiTones2, Detune1, Detune2, WaveForm1, WaveForm2,
                  Pan1, Pan2, Mix, EnableSecondOscillator, PulseWidth1, PulseWidth2, HardSync})
        setAttribute(i, static_cast<float>(v.getProperty(getParameterId(i), 0.0f)),
                     dispatch::DispatchType::dontSendNotification);
}

void WaveSynth::getWaveformTableValues(int displayIndex, const float*& values, int& numValues, float& normalise)
{
    const auto& t = LfoModulator::getTables();
    // Entries line up with the shapes in getShapeForWaveform(). Five tables serve nine waveforms:
    // 6 is drawn as a triangle, 7 as a square, 8 and 9 as a saw.
    const float* tables[] = {t.sine, t.triangle, t.saw, t.square, t.randomDisplay, t.triangle, t.square, t.saw, t.saw};
    const int waveform = displayIndex == 1 ? waveForm2.get() : waveForm1.get();

    if (waveform < 1 || waveform > 9)
    {
        // A null pointer and length 0 tell the caller there is nothing to draw; normalise is left
        // untouched here, so check numValues first.
        values = nullptr;
        numValues = 0;
        return;
    }

    values = tables[waveform - 1];
    numValues = LfoModulator::TableSize;
    normalise = 1.0f;
}

} // namespace runa
