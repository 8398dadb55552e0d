/*
 * Checks that a scoped ticket takes one of the kill state handler's suspension tickets when built
 * and gives it back when its scope ends. Each test owns a controller and a block pump, and runs
 * one block before expecting valid tickets, because the handler hands none out earlier. The
 * handler's ticket count is the shared measure: it shows whether a move, a swap, a refusal or use
 * from several threads loses a ticket or returns one twice.
 */
#include "frontend/SuspendHelpers.h"
#include "frontend/KillStateHandler.h"
#include "frontend/MainController.h"

#include "tests/frontend/FrontendTestHelpers.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace runa
{
namespace
{

using test::BlockPump;
using test::KillState;
using Handler = MainController::KillStateHandler;

TEST(ScopedTicket, IsTakenOnlyWhileTheHandlerIsActive)
{
    MainController mc;
    auto& h = mc.getKillStateHandler();
    BlockPump pump(mc);

    {
        SuspendHelpers::ScopedTicket before(&mc);
        EXPECT_FALSE(before.isValid()) << "no audio block yet";
        SuspendHelpers::ScopedTicket none(nullptr);
        EXPECT_FALSE(none.isValid());
    }

    pump.runBlocks(1);

    {
        SuspendHelpers::ScopedTicket t(&mc);
        EXPECT_TRUE(t.isValid());
        EXPECT_EQ(h.getNumTickets(), 1);
    }

    EXPECT_EQ(h.getNumTickets(), 0);

    // a ticket that outlives a host restore still goes back
    {
        // The ticket is taken before the restore begins and destroyed while it is still on, so its
        // return has to work in that state too.
        SuspendHelpers::ScopedTicket t(&mc);
        h.setRestoringState(true);
    }

    h.setRestoringState(false);
    EXPECT_EQ(h.getNumTickets(), 0);
    // One state comes back per block. A ticket left over from the restore would show here as a
    // fade-out instead of two running blocks.
    EXPECT_EQ(pump.runBlocks(2), (std::vector<KillState>{KillState::Running, KillState::Running}));
}

TEST(ScopedTicket, MovingKeepsExactlyOneTicketOutstanding)
{
    MainController mc;
    auto& h = mc.getKillStateHandler();
    BlockPump pump(mc);
    pump.runBlocks(1);

    SuspendHelpers::ScopedTicket a(&mc);
    const auto number = a.getTicket();

    SuspendHelpers::ScopedTicket moved(std::move(a));
    EXPECT_FALSE(a.isValid());
    EXPECT_EQ(moved.getTicket(), number);
    EXPECT_EQ(h.getNumTickets(), 1);

    {
        SuspendHelpers::ScopedTicket other(&mc);
        const auto otherNumber = other.getTicket();
        EXPECT_EQ(h.getNumTickets(), 2);

        other = std::move(moved); // exchanged: moved now holds other's ticket
        EXPECT_EQ(other.getTicket(), number);
        EXPECT_EQ(moved.getTicket(), otherNumber);

        // Swapping back decides which ticket the inner scope returns: other ends with otherNumber,
        // so the count drops from 2 to 1 and moved still owns number for the steps below.
        other.swap(moved);
        EXPECT_EQ(other.getTicket(), otherNumber);
    }

    EXPECT_EQ(h.getNumTickets(), 1);

    using Item = SuspendHelpers::Suspended<int>;
    {
        // The item takes over the ticket, so the count stays 1 through both moves and reaches 0
        // only when the item's scope closes.
        Item queued(5, std::move(moved));
        EXPECT_EQ(h.getNumTickets(), 1);
        Item later(std::move(queued));
        EXPECT_EQ(later.item, 5);
        EXPECT_EQ(h.getNumTickets(), 1);
    }

    EXPECT_EQ(h.getNumTickets(), 0);
}

// Threads ask for and return tickets while blocks run: the engine may only
// leave Running when a ticket is out, and ends up running once all are back.
TEST(ScopedTicket, TicketsFromManyThreadsWhileBlocksRun)
{
    MainController mc;
    auto& h = mc.getKillStateHandler();
    BlockPump pump(mc);
    pump.runBlocks(1);
    pump.startContinuous(0);

    std::vector<std::thread> threads;

    // Each thread holds at most one ticket at a time, so the 2000 requests never have more than
    // four outstanding.
    for (int i = 0; i < 4; ++i)
    {
        threads.emplace_back(
            [&]
            {
                for (int n = 0; n < 500; ++n)
                {
                    SuspendHelpers::ScopedTicket t(&mc);
                    EXPECT_TRUE(t.isValid());
                    std::this_thread::yield();
                }
            });
    }

    for (auto& t : threads)
        t.join();

    EXPECT_EQ(h.getNumTickets(), 0);

    const auto end = juce::Time::getMillisecondCounter() + 20000;

    // The count is already 0, but the state follows only as blocks are processed, so the pump has
    // to keep running until this wait ends.
    while (h.getState() != KillState::Running && juce::Time::getMillisecondCounter() < end)
        juce::Thread::sleep(1);

    pump.stopContinuous();
    EXPECT_EQ(h.getState(), KillState::Running);
}

// A full ticket table refuses: the scoped ticket then holds nothing, says so,
// and gives nothing back at its end; once a slot is free tickets come again.
TEST(ScopedTicket, FullTableRefusesTheTicket)
{
    MainController mc;
    auto& h = mc.getKillStateHandler();
    BlockPump pump(mc);
    pump.runBlocks(1);

    std::vector<uint16_t> held;

    // These are raw ticket numbers without a scope, so each must be returned by hand.
    for (int i = 0; i < Handler::MaxTickets; ++i)
        held.push_back(h.requestNewTicket());

    ASSERT_EQ(h.getNumTickets(), Handler::MaxTickets);

    {
        SuspendHelpers::ScopedTicket refused(&mc);
        EXPECT_FALSE(refused.isValid());
        EXPECT_TRUE(refused.wasRefused());

        // The refusal moves along with the ticket state: the target reports it and the source no
        // longer does.
        SuspendHelpers::ScopedTicket moved(std::move(refused));
        EXPECT_TRUE(moved.wasRefused());
        EXPECT_FALSE(refused.wasRefused());
        EXPECT_EQ(h.getNumTickets(), Handler::MaxTickets);
    }

    EXPECT_EQ(h.getNumTickets(), Handler::MaxTickets) << "a refused ticket returns nothing";

    ASSERT_TRUE(h.returnTicket(held.back()));
    held.pop_back();

    {
        // Takes the slot just freed, which fills the table again; its end leaves MaxTickets - 1,
        // exactly the numbers still in held.
        SuspendHelpers::ScopedTicket t(&mc);
        EXPECT_TRUE(t.isValid());
        EXPECT_FALSE(t.wasRefused());
        EXPECT_EQ(h.getNumTickets(), Handler::MaxTickets);
    }

    for (auto t : held)
        EXPECT_TRUE(h.returnTicket(t));

    EXPECT_EQ(h.getNumTickets(), 0);

    SuspendHelpers::ScopedTicket inactive(nullptr);
    EXPECT_FALSE(inactive.wasRefused()) << "no handler: nothing was asked for";
}

} // namespace
} // namespace runa
