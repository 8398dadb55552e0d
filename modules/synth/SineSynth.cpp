/*
 * Generates polyphonic sine tones from a shared table, tuned by a ratio and optionally bent by a
 * wave shaper. Attribute changes are stored in relaxed atomics; a pitch attribute also makes
 * updateRatio push a new ratio to the voices, which use it at their next note start. Saturation is
 * read by the voices in each block instead, so it affects sounding notes. Rendering runs from
 * table lookup through the shaper and gain modulation to the voice effects. The display repeats
 * the shaper formula on one cycle of its own.
 */
#include "modules/synth/SineSynth.h"

#include "frontend/MainController.h"
#include "modules/dsp/SharedSineTable.h"
#include "modules/effects/EffectProcessorChain.h"

#include <cmath>

namespace runa
{

namespace sine_synth_detail
{
// Equal temperament around note 69 at 440 Hz: note 81 gives 440 * 2^(12 / 12) = 880 Hz. Numbers
// outside the MIDI range work too, which matters because the transpose amount is added before the
// call.
double noteFrequency(int noteNumber) noexcept
{
    return 440.0 * std::pow(2.0, (noteNumber - 69) / 12.0);
}

/** (1 + k) x / (1 + k |x|) over a block. */
void shape(float* d, int numSamples, float k) noexcept
{
    // The curve leaves 0, 1 and -1 where they are and lifts what lies between, so a full-scale
    // sine gains harmonics but no peak level. With k = 2, an input of 0.5 becomes 3 * 0.5 / (1 + 2
    // * 0.5) = 0.75. With k = 0 the signal is unchanged.
    for (int i = 0; i < numSamples; ++i)
        d[i] = (1.0f + k) * d[i] / (1.0f + k * std::abs(d[i]));
}
} // namespace sine_synth_detail

//==============================================================================
SineSynthVoice::SineSynthVoice(SineSynth* owner)
    : ModulatorSynthVoice(owner), sineSynth(owner), sineTable(SharedSineTable::acquire())
{
}

// Balances the acquire in the constructor; the table pointer must not be used after this.
SineSynthVoice::~SineSynthVoice()
{
    SharedSineTable::release();
}

void SineSynthVoice::startNote(int midiNoteNumber, float velocity, juce::SynthesiserSound* s, int pitchWheel)
{
    ModulatorSynthVoice::startNote(midiNoteNumber, velocity, s, pitchWheel);

    const int note = midiNoteNumber + getTransposeAmount();
    auto* mc = sineSynth != nullptr ? sineSynth->getMainController() : nullptr;
    const double globalPitch = mc != nullptr ? mc->getGlobalPitchFactor() : 1.0;
    // The fallback keeps the division below defined if a note starts before a sample rate is set.
    const double rate = getSampleRate() > 0.0 ? getSampleRate() : 44100.0;

    uptime = static_cast<double>(getCurrentEvent().getStartOffset());
    // The step is in table entries per output sample. At 44100 Hz, note 69 with a ratio and global
    // pitch of 1 moves by 440 / 44100 of the table per sample, so one pass through the table is
    // one period. Ratio and global pitch are fixed here for the whole note; later movement comes
    // only from the pitch values in computeBlock.
    pitchDelta = sine_synth_detail::noteFrequency(note) / rate * static_cast<double>(SharedSineTable::Size) *
                 frequencyRatio.get() * globalPitch;
    startPitchDelta = pitchDelta;
}

void SineSynthVoice::computeBlock(int startSample, int numSamples)
{
    const float* pitchValues = sineSynth->getVoicePitchValues();
    float* left = voiceBuffer.getWritePointer(0, startSample);

    for (int i = 0; i < numSamples; ++i)
    {
        // The integer part of the phase picks the entry and the fraction blends it with the next:
        // a phase of 10.25 gives 0.75 of entry 10 and 0.25 of entry 11. The masks wrap both
        // indices, so uptime can run on past the table's end and the last entry blends into the
        // first.
        const int e = static_cast<int>(uptime);
        const float alpha = static_cast<float>(uptime - static_cast<double>(e));
        const float a = sineTable[e & SharedSineTable::Mask];
        const float b = sineTable[(e + 1) & SharedSineTable::Mask];
        left[i] = (1.0f - alpha) * a + alpha * b;

        // The pitch values are indexed from the start of the whole block, unlike left, which
        // already points at startSample. No values means no modulation, a factor of 1.
        const double p = pitchValues != nullptr ? static_cast<double>(pitchValues[startSample + i]) : 1.0;
        uptime += p * pitchDelta;
    }

    // The amount is read once, so a change from another thread cannot give the test and the
    // formula different values. Zero skips the shaper, which would not alter the signal.
    if (const float amount = sineSynth->getSaturation(); amount != 0.0f)
    {
        // An amount of 1 would divide by zero in the next line, so it is replaced by 0.99, giving
        // k = 198. An amount of 0.5 gives k = 2.
        const float a = amount == 1.0f ? 0.99f : amount;
        sine_synth_detail::shape(left, numSamples, 2.0f * a / (1.0f - a));
    }

    // Gain follows the shaper, so an envelope changes the loudness and not the amount of
    // distortion.
    applyGainModulation(startSample, numSamples, true);
    sineSynth->getEffectChain()->renderVoice(getVoiceIndex(), voiceBuffer, startSample, numSamples);
}

//==============================================================================
SineSynth::Documentation::Documentation()
{
    setTitle("Sine Wave Generator");

    addLine("A simple and lightweight sine wave generator. It can be used to drive a FM Synthesiser, or stacked "
            "together for Additive Synthesis or used as simple enhancement of another sound.");
    addLine("It has two operating modes for the pitch definition :");
    addLine({});
    addLine("- **Musical**: in octaves / semitones.");
    addLine("- **Harmonics**: as harmonics compared to the root frequency.Use this mode for additive synthesis(it will "
            "allow to define the harmonic structure of the resulting sound more clearly.)");
    addLine({});
    addLine("> It also has a internal Wave - Shaper effect, that allows to quickly add some harmonics to dirten up the "
            "sound.");

    addParameter({OctaveTranspose,
                  "OctaveTranspose",
                  "Octave Transpose",
                  "If the mode is set to Musical, this defines the coarse frequency.",
                  {}});
    addParameter({SemiTones,
                  "SemiTones",
                  "Semitones",
                  "If the mode is set to Musical, this defines the fine frequency in semitones.",
                  {}});
    addParameter({UseFreqRatio,
                  "UseFreqRatio",
                  "Use Frequency Ratio",
                  "Toggles between the two modes for the pitch definition.",
                  {}});
    addParameter({CoarseFreqRatio,
                  "CoarseFreqRatio",
                  "Coarse Ratio",
                  "If the mode is set to Harmonics, this defines the harmonic index(1 being the root frequency).",
                  {}});
    addParameter({FineFreqRatio,
                  "FineFreqRatio",
                  "Fine Ratio",
                  "If the mode is set to Harmonics, this defines the fine frequency(as factor).",
                  {}});
    addParameter({SaturationAmount,
                  "SaturationAmount",
                  "Saturation",
                  "The saturation amount for the internal wave shaper.Use this to quickly add some harmonics.",
                  {}});
}

SineSynth::SineSynth(MainController* mc, const juce::String& id, int numVoices) : ModulatorSynth(mc, id, numVoices)
{
    // Keep these names in the order of SpecialParameters, since attributes are addressed by index.
    for (const char* p :
         {"OctaveTranspose", "SemiTones", "UseFreqRatio", "CoarseFreqRatio", "FineFreqRatio", "SaturationAmount"})
        parameterNames.add(juce::Identifier(p));

    updateParameterSlots();

    for (int i = 0; i < numVoices; ++i)
        addVoice(new SineSynthVoice(this));

    addSound(new SineWaveSound());
    finishChainSetup();
}

SineSynth::~SineSynth() = default;

ProcessorDocumentation* SineSynth::makeDocumentation() const
{
    return new Documentation();
}

float SineSynth::getAttribute(int index) const
{
    switch (index)
    {
    case OctaveTranspose:
        return static_cast<float>(octaveTranspose.get());
    case SemiTones:
        return static_cast<float>(semiTones.get());
    case UseFreqRatio:
        return useFreqRatio.get() ? 1.0f : 0.0f;
    case CoarseFreqRatio:
        return coarseFreqRatio;
    case FineFreqRatio:
        return fineFreqRatio;
    case SaturationAmount:
        return saturation;
    default:
        // The own indices start at numModulatorSynthParameters, so smaller ones belong to the base
        // class.
        return index < numModulatorSynthParameters ? ModulatorSynth::getAttribute(index) : -1.0f;
    }
}

float SineSynth::getDefaultAttribute(int index) const
{
    if (index < numModulatorSynthParameters)
        return ModulatorSynth::getDefaultAttribute(index);

    // A coarse ratio of 1 is the root frequency; the remaining own attributes default to 0.
    if (index == CoarseFreqRatio)
        return 1.0f;

    return index < numSineSynthParameters ? 0.0f : -1.0f;
}

void SineSynth::applyAttribute(int index, float value, dispatch::DispatchType n)
{
    // a value beyond the int range (or NaN) has no truncation: it reads 0
    const auto truncated = [](float v) { return std::isfinite(v) && std::abs(v) < 1.0e9f ? static_cast<int>(v) : 0; };

    switch (index)
    {
    // Truncation goes toward zero: 1.9 becomes 1 and -1.9 becomes -1.
    case OctaveTranspose:
        octaveTranspose = truncated(value);
        break;
    case SemiTones:
        semiTones = truncated(value);
        break;
    case UseFreqRatio:
        useFreqRatio = value > 0.5f;
        break;
    case CoarseFreqRatio:
        coarseFreqRatio = value;
        break;
    case FineFreqRatio:
        fineFreqRatio = value;
        break;
    case SaturationAmount:
    {
        // above 1, or at -1 and below, the shaper would divide by zero
        const float a = std::isfinite(value) ? juce::jlimit(0.0f, 1.0f, value) : 0.0f;
        saturation = a;

        // The display has its own cap, so full saturation gives a finite k of 2 * 0.999 / 0.001 =
        // 1998.
        const float c = juce::jmin(0.999f, a);
        displayShapeCoefficient = 2.0f * c / (1.0f - c);
        triggerTableUpdate();
        // Saturation has no part in the pitch, so the ratio update at the end is skipped.
        return;
    }
    default:
        if (index < numModulatorSynthParameters)
            ModulatorSynth::applyAttribute(index, value, n);

        return;
    }

    // Reached only by the five pitch attributes. It runs for both modes, because getFrequencyRatio
    // picks the ones that count.
    updateRatio();
}

double SineSynth::getFrequencyRatio() const noexcept
{
    // One octave and 7 semitones give 2^(7 / 12 + 1), about 3.0. The coarse and fine ratios are
    // ignored in this mode.
    if (!useFreqRatio.get())
        return std::pow(2.0, static_cast<double>(semiTones.get()) / 12.0 + static_cast<double>(octaveTranspose.get()));

    const double coarse = coarseFreqRatio.get();
    const double fine = fineFreqRatio.get();
    const double d = coarse - 1.0;

    if (d == 0.0)
        return 1.0 + fine;

    // Above 1 the coarse value is the harmonic number itself, so 3 with a fine value of 0.5 gives
    // 3.5. Below 1 each step down halves the frequency: 0 gives 2^-1 = 0.5 and -1 gives 0.25. Both
    // branches meet at 1, and fine is added, not multiplied.
    return d > 0.0 ? coarse + fine : std::pow(2.0, d) + fine;
}

void SineSynth::updateRatio()
{
    const double ratio = getFrequencyRatio();

    // Voices start with a ratio of 1, which matches the default attributes, so the constructor
    // need not call this.
    for (int i = 0; i < getNumVoices(); ++i)
        if (auto* v = dynamic_cast<SineSynthVoice*>(getVoice(i)))
            v->setFrequencyRatio(ratio);
}

juce::ValueTree SineSynth::saveToValueTree() const
{
    auto v = ModulatorSynth::saveToValueTree();

    // Only the own attributes are written here; the base class call has already saved its part.
    for (int i = OctaveTranspose; i < numSineSynthParameters; ++i)
        v.setProperty(getParameterId(i), getAttribute(i), nullptr);

    return v;
}

void SineSynth::loadFromValueTree(const juce::ValueTree& v)
{
    ModulatorSynth::loadFromValueTree(v);

    // A property absent from the tree is loaded as 0.
    for (int i = OctaveTranspose; i < numSineSynthParameters; ++i)
        setAttribute(i, static_cast<float>(v.getProperty(getParameterId(i), 0.0f)),
                     dispatch::DispatchType::dontSendNotification);
}

void SineSynth::getWaveformTableValues(int, const float*& values, int& numValues, float& normalise)
{
    const float k = displayShapeCoefficient;

    for (int i = 0; i < DisplaySize; ++i)
    {
        // Dividing by 64 spreads one full cycle over the 128 points: point 32 is the positive peak
        // and point 96 the negative one.
        const float x = std::sin(juce::MathConstants<float>::pi * static_cast<float>(i) / 64.0f);
        displayTable[i] = (k + 1.0f) * x / (k * std::abs(x) + 1.0f);
    }

    // The caller gets a pointer into this object, not a copy, so the next call overwrites the
    // values and they end with the generator.
    values = displayTable;
    numValues = DisplaySize;
    // The shaper keeps peaks at 1, so no scaling is needed whatever the saturation.
    normalise = 1.0f;
}

} // namespace runa
