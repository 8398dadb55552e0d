#pragma once

// A small concrete sound generator for the tests of the module tree: a synth
// with N voices and one sound that applies to every note, channel and
// velocity, whose voices write a known signal so that gains, fades, pitch and
// sums can be checked exactly.

#include "modules/synth/ModulatorSynth.h"
#include "modules/synth/ModulatorSynthSound.h"
#include "modules/synth/ModulatorSynthVoice.h"
#include "tests/modules/modulators/TestModulators.h"

namespace runa
{
namespace test
{

/** Applies to every note, channel and velocity; counts the velocity tests. */
class TestSound : public ModulatorSynthSound
{
public:
    bool appliesToNote(int) override { return true; }
    bool appliesToChannel(int) override { return true; }

    bool appliesToVelocity(int velocity) override
    {
        lastVelocity = velocity;
        return true;
    }

    int lastVelocity = -1;
};

/** Writes a known signal into both channels of its voice buffer and applies
    the owner's gain modulation to it.

    Constant: every sample is `level`. Ramp: a phase that starts at 0 with the
    note and advances per sample by the pitch delta times the owner's pitch
    value of that sample (1 when constant), so pitch modulation shows in the
    output. The pitch delta after startNote() is 1.0.
*/
class TestVoice : public ModulatorSynthVoice
{
public:
    enum class Signal
    {
        Constant,
        Ramp
    };

    explicit TestVoice(ModulatorSynth* owner) : ModulatorSynthVoice(owner) {}

    void startNote(int midiNoteNumber, float velocity, juce::SynthesiserSound* s, int pitchWheel) override
    {
        ModulatorSynthVoice::startNote(midiNoteNumber, velocity, s, pitchWheel);
        pitchDelta = 1.0;
        ++numStarts;
    }

    void computeBlock(int startSample, int numSamples) override
    {
        const float* pitchValues = getOwnerSynth()->getVoicePitchValues();
        lastPitchDelta = pitchDelta;
        lastPitchValue = pitchValues != nullptr ? pitchValues[startSample] : -1.0f;

        float* l = voiceBuffer.getWritePointer(0, startSample);
        float* r = voiceBuffer.getWritePointer(1, startSample);

        for (int i = 0; i < numSamples; ++i)
        {
            float v = level;

            if (signal == Signal::Ramp)
            {
                v = static_cast<float>(uptime);
                const double p = pitchValues != nullptr ? static_cast<double>(pitchValues[startSample + i]) : 1.0;
                uptime += pitchDelta * p;
            }

            l[i] = v;
            r[i] = v;
        }

        applyGainModulation(startSample, numSamples, false);
        ++numBlocks;
    }

    Signal signal = Signal::Constant;
    float level = 1.0f;

    double lastPitchDelta = 0.0;
    float lastPitchValue = -1.0f;
    int numStarts = 0;
    int numBlocks = 0;
};

/** A sound generator with numVoices TestVoices and one TestSound.

    With a gain envelope (the default) its gain chain holds a TestEnvelope of
    value 1 that plays from note-on to note-off, so a released voice ends in
    the block of its note-off and a held voice renders exactly `level`.
*/
class TestSynth : public ModulatorSynth
{
public:
    static juce::Identifier getClassType() { return "TestSynth"; }

    TestSynth(MainController* mc, const juce::String& id, int numVoices, bool withGainEnvelope = true)
        : ModulatorSynth(mc, id, numVoices)
    {
        for (int i = 0; i < numVoices; ++i)
            addVoice(new TestVoice(this));

        sound = new TestSound();
        addSound(sound);

        finishChainSetup();

        if (withGainEnvelope)
        {
            envelope = new TestEnvelope(mc, "TestGate", numVoices, Modulation::GainMode, 1.0f);
            getGainChain()->getHandler()->add(envelope, nullptr);
        }
    }

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getDescription() const override { return "test synth"; }

    TestVoice* getTestVoice(int index) const { return dynamic_cast<TestVoice*>(getVoice(index)); }

    /** The active voices' indexes, in active-list order. */
    juce::Array<int> getActiveVoiceIndexes() const
    {
        juce::Array<int> indexes;

        for (auto* v : getActiveVoices())
            if (v != nullptr && v->isActive())
                indexes.add(v->getVoiceIndex());

        return indexes;
    }

    TestSound* sound = nullptr;
    TestEnvelope* envelope = nullptr;
};

//==============================================================================
/** Events for the synth tests: a note-on or note-off with an event id and a
    timestamp. */
inline RunaEvent makeNote(bool on, int note, int eventId, int timeStamp = 0, int velocity = 127, int channel = 1)
{
    RunaEvent e(on ? RunaEvent::Type::NoteOn : RunaEvent::Type::NoteOff, static_cast<std::uint8_t>(note),
                static_cast<std::uint8_t>(on ? velocity : 0), static_cast<std::uint8_t>(channel));
    e.setEventId(static_cast<std::uint16_t>(eventId));
    e.setTimeStamp(timeStamp);
    return e;
}

inline RunaEvent withTimeStamp(RunaEvent e, int timeStamp)
{
    e.setTimeStamp(timeStamp);
    return e;
}

/** A fixture with a main controller that renders sound generators block by
    block and advances the controller's uptime after each block. */
class SynthRenderTest : public ModuleTest
{
protected:
    static constexpr double SampleRate = 48000.0;
    static constexpr int BlockSize = 512;

    /** A prepared TestSynth at unity gain. */
    TestSynth* makeSynth(int numVoices = 8, bool withGainEnvelope = true, const juce::String& id = "Synth")
    {
        auto* s = make<TestSynth>(id, numVoices, withGainEnvelope);
        s->setAttribute(ModulatorSynth::Gain, 1.0f, dispatch::DispatchType::dontSendNotification);
        s->prepareToPlay(SampleRate, BlockSize);
        return s;
    }

    /** Renders one block of numSamples into a cleared stereo buffer. */
    juce::AudioBuffer<float> render(ModulatorSynth& s, std::initializer_list<RunaEvent> events = {},
                                    int numSamples = BlockSize, int numChannels = 2)
    {
        RunaEventBuffer b;

        for (const auto& e : events)
            b.addEvent(e);

        return render(s, b, numSamples, numChannels);
    }

    juce::AudioBuffer<float> render(ModulatorSynth& s, const RunaEventBuffer& events, int numSamples = BlockSize,
                                    int numChannels = 2)
    {
        juce::AudioBuffer<float> out(numChannels, numSamples);
        out.clear();
        s.renderBlock(out, events);
        mc->advanceUptime(numSamples, s.getSampleRate());
        return out;
    }
};

} // namespace test
} // namespace runa
