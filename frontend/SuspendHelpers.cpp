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
        mc = mc_;
        ticket = ksh.requestNewTicket();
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
}

SuspendHelpers::ScopedTicket::ScopedTicket(ScopedTicket&& other) noexcept : mc(other.mc), ticket(other.ticket)
{
    other.mc = nullptr;
    other.ticket = 0;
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
}

} // namespace runa
