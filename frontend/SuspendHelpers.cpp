#include "frontend/SuspendHelpers.h"

#include "frontend/KillStateHandler.h"
#include "frontend/MainController.h"

namespace runa
{

SuspendHelpers::ScopedTicket::ScopedTicket(MainController* mc_)
{
    if (mc_ == nullptr)
        return;

    auto& ksh = mc_->getKillStateHandler();

    if (ksh.isActive())
    {
        ticket = ksh.requestNewTicket();
        refused = ticket == 0;

        if (!refused)
            mc = mc_;
    }
}

SuspendHelpers::ScopedTicket::~ScopedTicket()
{
    // A held ticket is always returned, also when the handler went inactive
    // meanwhile (a host restore): kept, it would hold the engine suspended
    // once the handler is active again.
    if (mc != nullptr && ticket != 0)
        mc->getKillStateHandler().returnTicket(ticket);

    mc = nullptr;
    ticket = 0;
    refused = false;
}

SuspendHelpers::ScopedTicket::ScopedTicket(ScopedTicket&& other) noexcept
    : mc(other.mc), ticket(other.ticket), refused(other.refused)
{
    other.mc = nullptr;
    other.ticket = 0;
    other.refused = false;
}

SuspendHelpers::ScopedTicket& SuspendHelpers::ScopedTicket::operator=(ScopedTicket&& other) noexcept
{
    swap(other);
    return *this;
}

void SuspendHelpers::ScopedTicket::swap(ScopedTicket& other) noexcept
{
    std::swap(mc, other.mc);
    std::swap(ticket, other.ticket);
    std::swap(refused, other.refused);
}

} // namespace runa
