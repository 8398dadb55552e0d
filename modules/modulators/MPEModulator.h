#pragma once

#include "frontend/MidiControllerAutomationHandler.h"
#include "modules/modulators/EnvelopeModulator.h"

namespace runa
{

/** The envelope that MPE gestures drive.

    It bypasses itself unless MPE is on and the controller's MPE data has it
    connected. Gesture tracking is not part of this build: a playing voice
    passes unchanged (value 1).
*/
class MPEModulator : public EnvelopeModulator, public MidiControllerAutomationHandler::MPEData::Listener
{
public:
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

    /** Puts every attribute back to its default. */
    void resetToDefault();

    void onMpeModeChange(bool isEnabled) override;
    void onModulatorConnectionChange(MPEModulator* m, bool wasConnected) override;
    void onMpeDataRestored() override;

private:
    MidiControllerAutomationHandler::MPEData* getMPEData();

    /** Bypassed unless MPE is on and this modulator is connected. */
    void refreshBypassState();

    MPEState* stateFor(int voiceIndex) const;
};

} // namespace runa
