#pragma once

#include "core/util/RelaxedAtomic.h"
#include "modules/modulators/Modulator.h"
#include "modules/modulators/VoiceModulation.h"

#include <vector>

namespace runa
{

/** A modulator that computes one value per voice when the voice starts.

    A note-on computes the pending value; starting a voice hands it to that
    voice. Concrete types implement calculateVoiceStartValue() and, as the
    most derived class, construct the virtual Modulation base with the mode.
*/
class VoiceStartModulator : public Modulator, public VoiceModulation
{
public:
    VoiceStartModulator(MainController* mc, const juce::String& id, int numVoices, int mode);
    ~VoiceStartModulator() override;

    Processor* getChild(int) override { return nullptr; }
    const Processor* getChild(int) const override { return nullptr; }
    int getNumChildren() const override { return 0; }

    Processor* getProcessor() override { return this; }

    /** Note-ons compute the pending value; other events are ignored. */
    void handleEvent(const RunaEvent& e) override;

    /** The voice takes the pending value (which is used up with the consume
        flag) and returns it. */
    float startVoice(int voiceIndex) override;

    /** The voice's value becomes -1. */
    void stopVoice(int voiceIndex) override;

    /** The voice's value; -1 after the voice stopped. */
    virtual float getVoiceStartValue(int voiceIndex) const;

    virtual float calculateVoiceStartValue(const RunaEvent& e) = 0;

    float getPendingValue() const noexcept { return pendingValue; }

    /** The value the next voice start takes (for types that compute it
        elsewhere than on note-ons). */
    void setPendingValue(float newValue) noexcept { pendingValue = newValue; }
    bool hasNoPendingValue() const noexcept { return pendingValue == -1.0f; }
    void setConsumePendingValue(bool shouldConsume) noexcept { consumePendingValue = shouldConsume; }

    /** The processor state, then "Intensity" and, unless in gain mode,
        "Bipolar". */
    juce::ValueTree saveToValueTree() const override;
    void loadFromValueTree(const juce::ValueTree& v) override;

private:
    float pendingValue = 1.0f;
    // set by a global modulator container on its thread while voices start
    RelaxedAtomic<bool> consumePendingValue{false};
    std::vector<float> voiceValues;
};

} // namespace runa
