#pragma once

#include "frontend/MidiControllerAutomationHandler.h"
#include "modules/data/LookupTableProcessor.h"
#include "modules/modulators/EnvelopeModulator.h"

namespace runa
{

/** The envelope that MPE gestures drive.

    It bypasses itself unless MPE is on and the controller's MPE data has it
    connected. Gesture tracking is not part of this build: a playing voice
    passes unchanged (value 1); the gesture settings and the curve table are
    stored for editors.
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

        bool playing = false;
    };

    /** Registers with the MPE data, which tells its listeners that the list
        of MPE modulators changed. */
    MPEModulator(MainController* mc, const juce::String& id, int numVoices, int mode);
    ~MPEModulator() override;

    static juce::Identifier getClassType() { return "MPEModulator"; }

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "MPE Modulator"; }
    juce::String getDescription() const override { return "A modulator driven by MPE gestures."; }

    Processor* getChild(int) override { return nullptr; }
    const Processor* getChild(int) const override { return nullptr; }

    float startVoice(int voiceIndex) override;
    void stopVoice(int voiceIndex) override;
    bool isPlaying(int voiceIndex) const override;
    void reset(int voiceIndex) override;

    ModulatorState* createSubclassedState(int voiceIndex) const override { return new MPEState(voiceIndex); }

    void calculateBlock(int startSample, int numSamples) override;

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

private:
    MidiControllerAutomationHandler::MPEData* getMPEData();

    /** Bypassed unless MPE is on and this modulator is connected. */
    void refreshBypassState();

    MPEState* stateFor(int voiceIndex) const;

    int gesture = 0;
    float smoothingTime = 200.0f;
    float defaultValue = 0.0f;
};

} // namespace runa
