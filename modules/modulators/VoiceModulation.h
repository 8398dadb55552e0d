#pragma once

#include "modules/modulators/Modulation.h"

namespace runa
{

/** Per-voice bookkeeping of a modulation: the voice count, the voice started
    last and the voice being rendered (-1 while none is). */
class VoiceModulation : public virtual Modulation
{
public:
    VoiceModulation(int numVoicesToUse, int initialMode) : Modulation(initialMode), numVoices(numVoicesToUse) {}
    ~VoiceModulation() override = default;

    /** Starts the voice and returns its start value. */
    virtual float startVoice(int voiceIndex) = 0;

    virtual void stopVoice(int voiceIndex) = 0;

    /** Stops every voice. */
    virtual void allNotesOff()
    {
        for (int i = 0; i < numVoices; ++i)
            stopVoice(i);
    }

    int getNumVoices() const noexcept { return numVoices; }

    int getLastStartedVoice() const noexcept { return lastStartedVoice; }
    void setLastStartedVoice(int voiceIndex) noexcept { lastStartedVoice = voiceIndex; }

    int getCurrentVoice() const noexcept { return currentVoice; }
    void setCurrentVoice(int voiceIndex) noexcept { currentVoice = voiceIndex; }

private:
    int lastStartedVoice = 0;
    int currentVoice = -1;
    const int numVoices;
};

} // namespace runa
