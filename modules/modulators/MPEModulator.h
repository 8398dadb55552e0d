#pragma once

#include "frontend/MidiControllerAutomationHandler.h"
#include "modules/data/LookupTableProcessor.h"
#include "modules/modulators/EnvelopeModulator.h"

#include <array>
#include <atomic>

namespace runa
{

/** The envelope that MPE gestures drive.

    Each voice follows one gesture of the note that started it (pressure,
    controller 74, pitch bend, note-on or note-off velocity): the gesture
    value passes the curve table and becomes the voice's target, which the
    voice approaches through a one-pole smoother. In monophonic mode one
    state follows the gestures of all 16 channels combined.

    It bypasses itself unless MPE is on and the controller's MPE data has it
    connected. Nothing allocates or locks on the audio thread: the states
    exist from construction and the active list is a fixed array.
*/
class MPEModulator : public EnvelopeModulator,
                     public LookupTableProcessor,
                     public MidiControllerAutomationHandler::MPEData::Listener
{
public:
    enum Parameters
    {
        GestureCC = EnvelopeModulator::numParameters,
        SmoothingTime,
        DefaultValue,
        SmoothedIntensity,
        numParameters
    };

    enum Gesture
    {
        Press = 1,
        Slide,
        Glide,
        Stroke,
        Lift
    };

    /** The per-voice state. */
    struct MPEState : public ModulatorState
    {
        explicit MPEState(int voiceIndex) : ModulatorState(voiceIndex) {}

        /** Jumps to start and heads for target. */
        void init(float start, float newTarget, bool smoothing) noexcept;

        void clear() noexcept;

        int channel = -1;

        /** The key is down and the state follows gestures. */
        bool playing = false;

        /** Released while its target was exactly 0. */
        bool releasedAtZero = false;

        float current = 0.0f;
        float target = 0.0f;
        float lastOutput = 0.0f;
        float startValue = 0.0f;
    };

    /** Registers with the MPE data, which tells its listeners that the list
        of MPE modulators changed. */
    MPEModulator(MainController* mc, const juce::String& id, int numVoices, int mode);
    ~MPEModulator() override;

    static juce::Identifier getClassType() { return "MPEModulator"; }

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "MPE Modulator"; }
    juce::String getDescription() const override
    {
        return "A modulator that uses MPE messages to create a polyphonic modulation signal.";
    }

    Processor* getChild(int) override { return nullptr; }
    const Processor* getChild(int) const override { return nullptr; }

    void prepareToPlay(double sampleRate, int samplesPerBlock) override;

    /** Note-ons store the channel and velocity for the next voice start;
        gesture events move the playing voices of their channel (every
        voice in monophonic mode). */
    void handleEvent(const RunaEvent& e) override;

    /** Returns the start value: the default value, scaled by the velocity for
        Press. */
    float startVoice(int voiceIndex) override;
    void stopVoice(int voiceIndex) override;

    /** True in monophonic mode, with an intensity below 1 and for unknown
        voices; else false once a voice released at target 0 has reached 0. */
    bool isPlaying(int voiceIndex) const override;
    void reset(int voiceIndex) override;

    ModulatorState* createSubclassedState(int voiceIndex) const override { return new MPEState(voiceIndex); }

    void calculateBlock(int startSample, int numSamples) override;

    /** Index 4 and 5 in the mode's units (semitones, pan percent). */
    float getAttribute(int index) const override;

    /** Gesture 1 in gain mode, else 3; smoothing 200 ms; default value 0 in
        pitch mode, 0.5 for Slide or Glide, else 0; intensity 1 in gain mode,
        else 0. */
    float getDefaultAttribute(int index) const override;

    void applyAttribute(int index, float value, dispatch::DispatchType n) override;

    /** The envelope state, then attributes 2 to 5 by name and "Table" (the
        table's text form); a missing key restores 0. */
    juce::ValueTree saveToValueTree() const override;
    void loadFromValueTree(const juce::ValueTree& v) override;

    /** Puts every attribute and the table back to their defaults. */
    void resetToDefault();

    void onMpeModeChange(bool isEnabled) override;
    void onModulatorConnectionChange(MPEModulator* m, bool wasConnected) override;
    void onMpeDataRestored() override;

    /** The state's smoothing factor b per sample (0: values jump). */
    float getSmoothingCoefficient() const noexcept { return coefficient.load(std::memory_order_relaxed); }

    /** The table value at x, or x without a table. */
    float lookUp(float x);

private:
    static constexpr int MaxActiveStates = 255;
    static constexpr int NumChannels = 16;

    MidiControllerAutomationHandler::MPEData* getMPEData();

    /** Bypassed unless MPE is on and this modulator is connected. */
    void refreshBypassState();

    MPEState* stateFor(int voiceIndex) const;

    void setSmoothingTime(float ms);
    void updateCoefficient();

    /** Every state back to idle; in monophonic mode the monophonic state is
        the one active entry. */
    void resetAllVoices();

    void clearMonophonicStore() noexcept;

    /** The combined value of all channels after channel c moved to x. */
    float combineMonophonic(int c, float x) noexcept;

    void addActive(MPEState* s) noexcept;
    void removeActive(MPEState* s) noexcept;

    void updateTableTexts();

    int gesture = 0;
    float smoothingTime = -1.0f;
    float defaultValue = 0.0f;

    std::atomic<float> coefficient{0.0f};

    int lastNoteOnChannel = -1;
    float strokeValue = 0.0f;
    int monophonicVoiceCount = 0;

    std::array<MPEState*, MaxActiveStates + 1> activeStates{};
    int numActiveStates = 0;

    std::array<float, NumChannels> pressValues{}, slideValues{}, glideValues{};
};

} // namespace runa
