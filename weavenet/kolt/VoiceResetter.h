#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace kolt
{
namespace Types
{

/** The interface through which nodes end voices of their polyphonic host.

    The host hands it to its nodes by weak reference through the voice
    handler. While the host starts a voice it stores that voice in the
    starting-voice field, so nodes can tell a reset of the starting voice
    from a reset of a sounding one.
*/
class VoiceResetter
{
public:
    virtual ~VoiceResetter();

    /** A node ended one voice, or all voices when allVoices is true. */
    virtual void onVoiceReset(bool allVoices, std::int32_t voiceIndex) = 0;

    virtual std::int32_t getNumActiveVoices() const = 0;

    /** True when the nodes decide themselves when voices end. */
    virtual bool isVoiceResetActive() const = 0;

    std::int32_t getStartingVoice() const noexcept { return startingVoice; }
    void setStartingVoice(std::int32_t voiceIndex) noexcept { startingVoice = voiceIndex; }

protected:
    /** The voice being started, -1 when none. */
    std::int32_t startingVoice = -1;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE(VoiceResetter)
};

} // namespace Types
} // namespace kolt
