#pragma once

#include "core/events/RunaEvent.h"
#include "weavenet/core/PolyHandler.h"
#include "weavenet/kolt/VoiceResetter.h"

#include <array>

namespace runa
{

/** The voices a polyphonic script module has started in its network, each
    with the event that started it, so that later events reach the network
    under the right voice indexes.

    256 slots; at most 255 are counted. A start while 255 are counted writes
    slot 255, which the next such start overwrites. Removal moves the last
    counted entry into the freed slot. Audio thread only, no lock.

    The network type needs reset() and handleRunaEvent(RunaEvent&).
*/
class NetworkVoiceStack
{
public:
    static constexpr int NumSlots = 256;
    static constexpr int MaxCount = NumSlots - 1;

    struct Entry
    {
        int voiceIndex = 0;
        RunaEvent event;
    };

    /** Stores the voice, resets the network under it (with the resetter's
        starting voice set to it) and sends it the event. */
    template <class Network>
    void startVoice(Network& network, PolyHandler& handler, int voiceIndex, const RunaEvent& e)
    {
        slots[static_cast<size_t>(count)] = {voiceIndex, e};
        count = juce::jmin(count + 1, MaxCount);

        const VoiceScope vs(handler, voiceIndex);

        if (auto* r = handler.getVoiceResetter())
        {
            const auto previous = r->getStartingVoice();
            r->setStartingVoice(voiceIndex);
            network.reset();
            r->setStartingVoice(previous);
        }
        else
            network.reset();

        auto copy = e;
        network.handleRunaEvent(copy);
    }

    /** Drops the first entry of the voice; nothing when there is none. */
    void resetVoice(int voiceIndex) noexcept;

    /** Zeroes every counted entry. */
    void clear() noexcept;

    /** Routes an event to the voices it concerns (note-ons are not sent:
        voice starts send them). */
    template <class Network>
    void handleRunaEvent(Network& network, PolyHandler& handler, const RunaEvent& e)
    {
        using T = RunaEvent::Type;

        switch (e.getType())
        {
        case T::NoteOn:
            return;
        case T::NoteOff:
            for (int i = 0; i < count; ++i)
                if (slots[static_cast<size_t>(i)].event.getEventId() == e.getEventId())
                    sendUnder(network, handler, slots[static_cast<size_t>(i)].voiceIndex, e);
            return;
        case T::AllNotesOff:
            for (int i = 0; i < count; ++i)
            {
                auto off = slots[static_cast<size_t>(i)].event;
                off.setType(T::NoteOff);
                off.setVelocity(0);
                sendUnder(network, handler, slots[static_cast<size_t>(i)].voiceIndex, off);
            }
            return;
        case T::Controller:
        case T::PitchBend:
        case T::Aftertouch:
            if (count == 0)
            {
                auto copy = e;
                network.handleRunaEvent(copy);
                return;
            }

            for (int i = 0; i < count; ++i)
                if (slots[static_cast<size_t>(i)].event.getChannel() == e.getChannel())
                    sendUnder(network, handler, slots[static_cast<size_t>(i)].voiceIndex, e);
            return;
        default:
            for (int i = 0; i < count; ++i)
                sendUnder(network, handler, slots[static_cast<size_t>(i)].voiceIndex, e);
            return;
        }
    }

    int getNumActiveVoices() const noexcept { return count; }

    /** Whether a counted entry holds the voice. */
    bool containsVoice(int voiceIndex) const noexcept;

    const Entry& getSlot(int index) const noexcept { return slots[static_cast<size_t>(index)]; }

private:
    /** Sets the handler's voice while it lives, when the handler is
        polyphonic; back to -1 afterwards, also on an exception. */
    struct VoiceScope
    {
        VoiceScope(PolyHandler& h, int voiceIndex) noexcept : handler(h), active(h.isEnabled())
        {
            if (active)
                handler.setVoiceIndex(voiceIndex);
        }

        ~VoiceScope()
        {
            if (active)
                handler.setVoiceIndex(-1);
        }

        PolyHandler& handler;
        const bool active;
    };

    template <class Network>
    static void sendUnder(Network& network, PolyHandler& handler, int voiceIndex, const RunaEvent& e)
    {
        const VoiceScope vs(handler, voiceIndex);
        auto copy = e;
        network.handleRunaEvent(copy);
    }

    std::array<Entry, NumSlots> slots{};
    int count = 0;
};

} // namespace runa
