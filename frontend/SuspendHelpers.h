#pragma once

#include <cstdint>
#include <utility>

namespace runa
{

class MainController;

/** Suspension tickets in scoped form.

    While any ticket is outstanding the audio engine fades out and stays
    silent; it fades back in on the block after the last one is returned.
*/
struct SuspendHelpers
{
    /** Holds one suspension ticket for its lifetime.

        A ticket is only taken while the controller's kill-state handler is
        active (an audio block was seen, no host restore runs, not shut down);
        otherwise the ticket is empty. An active handler with a full ticket
        table refuses the ticket (wasRefused()). Movable, not copyable.
    */
    class ScopedTicket
    {
    public:
        ScopedTicket() noexcept = default;
        explicit ScopedTicket(MainController* mc);
        ~ScopedTicket();

        /** Takes over the other's ticket and leaves it empty. */
        ScopedTicket(ScopedTicket&& other) noexcept;

        /** Exchanges the tickets: the one held before lives on in the other. */
        ScopedTicket& operator=(ScopedTicket&& other) noexcept;

        void swap(ScopedTicket& other) noexcept;

        bool isValid() const noexcept { return ticket != 0; }

        /** The handler was active but refused the ticket (its table is full):
            this ticket cannot keep the engine suspended. */
        bool wasRefused() const noexcept { return refused; }
        uint16_t getTicket() const noexcept { return ticket; }

        ScopedTicket(const ScopedTicket&) = delete;
        ScopedTicket& operator=(const ScopedTicket&) = delete;

    private:
        MainController* mc = nullptr;
        uint16_t ticket = 0;
        bool refused = false;
    };

    /** The ticket kind that holds nothing. */
    struct FreeTicket
    {
        FreeTicket() noexcept = default;
        explicit FreeTicket(MainController*) noexcept {}
    };

    /** A queued work item paired with its ticket; both live and die together,
        so a queued item keeps the engine suspended exactly as long as it waits. */
    template <typename ItemType, typename TicketType = ScopedTicket>
    struct Suspended
    {
        Suspended() = default;

        Suspended(ItemType&& i, TicketType&& t) : item(std::move(i)), ticket(std::move(t)) {}

        Suspended(Suspended&&) noexcept = default;
        Suspended& operator=(Suspended&&) noexcept = default;

        ItemType item;
        TicketType ticket;
    };
};

} // namespace runa
