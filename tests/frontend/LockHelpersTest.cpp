#include "frontend/LockHelpers.h"
#include "frontend/KillStateHandler.h"
#include "frontend/MainController.h"
#include "frontend/SampleManager.h"

#include "tests/frontend/FrontendTestHelpers.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace runa
{
namespace
{

using Type = LockHelpers::Type;
using Reason = LockHelpers::BadLockException::Reason;

constexpr int Granted = -1;

/** Takes the held locks in order with SafeLock, then asks the guarded getter
    for the requested one: Granted or the refusal reason. */
int tryAfterHolding(MainController& mc, const std::vector<Type>& held, Type requested)
{
    std::vector<std::unique_ptr<LockHelpers::SafeLock>> scopes;

    for (auto t : held)
    {
        scopes.push_back(std::make_unique<LockHelpers::SafeLock>(&mc, t));
        EXPECT_TRUE(scopes.back()->holdsLock()) << "setup lock " << LockHelpers::getLockName(static_cast<int>(t));
    }

    try
    {
        mc.getLockChecked(requested);
        return Granted;
    }
    catch (const LockHelpers::BadLockException& e)
    {
        EXPECT_EQ(e.lockType, static_cast<int>(requested));
        return e.reason;
    }
}

struct OrderCase
{
    std::vector<Type> held;
    Type requested;
    int expected;
};

TEST(LockHelpers, GuardedGetterFollowsTheLockOrder)
{
    const auto deadlock = static_cast<int>(Reason::PossibleDeadlock);
    const auto same = static_cast<int>(Reason::LockedBySameThread);
    const auto iterating = static_cast<int>(Reason::SampleLockWhileIterating);

    const std::vector<OrderCase> cases = {
        {{}, Type::ScriptLock, Granted},
        {{}, Type::SampleLock, Granted},
        {{}, Type::IteratorLock, Granted},
        {{}, Type::AudioLock, Granted},
        {{Type::ScriptLock}, Type::SampleLock, Granted},
        {{Type::ScriptLock, Type::SampleLock}, Type::AudioLock, Granted},
        {{Type::IteratorLock}, Type::AudioLock, Granted},
        {{Type::AudioLock}, Type::IteratorLock, Granted}, // iterating inside the audio lock is allowed
        {{Type::AudioLock}, Type::SampleLock, deadlock},
        {{Type::AudioLock}, Type::ScriptLock, deadlock},
        {{Type::SampleLock}, Type::ScriptLock, deadlock},
        {{Type::IteratorLock}, Type::SampleLock, deadlock},
        {{Type::SampleLock}, Type::IteratorLock, iterating},
        {{Type::ScriptLock, Type::SampleLock}, Type::IteratorLock, iterating},
        {{Type::AudioLock}, Type::AudioLock, same},
        {{Type::ScriptLock}, Type::ScriptLock, same},
    };

    MainController mc;

    for (const auto& c : cases)
    {
        SCOPED_TRACE(LockHelpers::getLockName(static_cast<int>(c.requested)) + " after " +
                     juce::String(static_cast<int>(c.held.size())) + " held");

        // on the message thread ...
        EXPECT_EQ(tryAfterHolding(mc, c.held, c.requested), c.expected);

        // ... and on a thread of no known role
        int onWorker = -100;
        std::thread worker([&] { onWorker = tryAfterHolding(mc, c.held, c.requested); });
        worker.join();
        EXPECT_EQ(onWorker, c.expected);

        for (int t = 1; t < 5; ++t)
            EXPECT_EQ(mc.getKillStateHandler().getLockOwner(static_cast<Type>(t)), ThreadRole::Free);
    }
}

TEST(LockHelpers, MessageLockIsAlwaysRefused)
{
    MainController mc;

    EXPECT_EQ(tryAfterHolding(mc, {}, Type::MessageLock), static_cast<int>(Reason::LockedBySameThread));

    int onWorker = -100;
    std::thread worker([&] { onWorker = tryAfterHolding(mc, {}, Type::MessageLock); });
    worker.join();
    EXPECT_EQ(onWorker, static_cast<int>(Reason::WhyULockMessageThread));

    LockHelpers::SafeLock sl(&mc, Type::MessageLock);
    EXPECT_FALSE(sl.holdsLock());
}

TEST(LockHelpers, AnyLockIsRefusedWhileAWorkerHoldsTheMessageManagerLock)
{
    MainController mc;
    std::atomic<bool> done{false};
    std::vector<int> reasons;

    std::thread worker(
        [&]
        {
            {
                const juce::MessageManagerLock mml;

                for (auto t : {Type::ScriptLock, Type::SampleLock, Type::IteratorLock, Type::AudioLock})
                    reasons.push_back(tryAfterHolding(mc, {}, t));

                LockHelpers::SafeLock sl(&mc, Type::AudioLock);
                reasons.push_back(sl.holdsLock() ? 1 : 0);
            }

            done.store(true);
        });

    // the worker's lock is granted by the message loop
    EXPECT_TRUE(test::runMessageLoopUntil([&] { return done.load(); }));
    worker.join();

    const auto locked = static_cast<int>(Reason::MessageThreadIsLocked);
    EXPECT_EQ(reasons, (std::vector<int>{locked, locked, locked, locked, 0}));
}

TEST(LockHelpers, NestedScopeOfTheSameLockTakesNothing)
{
    MainController mc;
    auto& ksh = mc.getKillStateHandler();

    {
        LockHelpers::SafeLock outer(&mc, Type::AudioLock);
        ASSERT_TRUE(outer.holdsLock());

        {
            LockHelpers::SafeLock inner(&mc, Type::AudioLock);
            EXPECT_FALSE(inner.holdsLock());
            EXPECT_TRUE(inner.isOwnedByCaller());
        }

        EXPECT_EQ(ksh.getLockOwner(Type::AudioLock), ThreadRole::MessageThread) << "the inner end frees nothing";
        EXPECT_TRUE(ksh.isLockedByCurrentThread(Type::AudioLock));
    }

    EXPECT_EQ(ksh.getLockOwner(Type::AudioLock), ThreadRole::Free);
}

TEST(LockHelpers, RefusedScopeTakesNothingAndThrowsNothing)
{
    MainController mc;
    auto& ksh = mc.getKillStateHandler();

    LockHelpers::SafeLock audio(&mc, Type::AudioLock);

    {
        LockHelpers::SafeLock sample(&mc, Type::SampleLock); // against the order
        EXPECT_FALSE(sample.holdsLock());
        EXPECT_FALSE(sample.isOwnedByCaller());
        EXPECT_EQ(ksh.getLockOwner(Type::SampleLock), ThreadRole::Free);
    }

    {
        LockHelpers::SafeLock unlocked(&mc, Type::IteratorLock, false);
        EXPECT_FALSE(unlocked.holdsLock());
        EXPECT_EQ(ksh.getLockOwner(Type::IteratorLock), ThreadRole::Free);
    }

    LockHelpers::SafeLock iterator(&mc, Type::IteratorLock);
    EXPECT_TRUE(iterator.holdsLock());
}

TEST(LockHelpers, ErrorTextNamesLockAndReason)
{
    struct Case
    {
        int type, reason;
        const char* text;
    };

    const Case cases[] = {
        {4, 3, "Error at acquiring AudioLock: PossibleDeadlock"},
        {0, 1, "Error at acquiring MessageLock: WhyULockMessageThread"},
        {1, 0, "Error at acquiring ScriptLock: LockedBySameThread"},
        {3, 4, "Error at acquiring IteratorLock: SampleLockWhileIterating"},
        {2, 2, "Error at acquiring SampleLock: MessageThreadIsLocked"},
        {9, 7, "Error at acquiring : "},
    };

    for (const auto& c : cases)
        EXPECT_EQ(LockHelpers::BadLockException(c.type, c.reason).getErrorMessage(), juce::String(c.text));
}

TEST(LockHelpers, UnguardedGetterNamesTheLocks)
{
    MainController mc;

    EXPECT_EQ(&mc.getLockUnchecked(Type::AudioLock), &mc.getLock());
    EXPECT_EQ(&mc.getLockUnchecked(Type::IteratorLock), &mc.getIteratorLock());
    EXPECT_EQ(&mc.getLockUnchecked(Type::SampleLock), &mc.getSampleManager().getSampleLock());

    auto* script = &mc.getLockUnchecked(Type::ScriptLock);
    auto* other = &mc.getLockUnchecked(Type::MessageLock);

    EXPECT_NE(script, other);
    EXPECT_NE(script, &mc.getLock());
    EXPECT_EQ(other, &mc.getLockUnchecked(static_cast<Type>(42)));

    MainController second;
    EXPECT_NE(&second.getLock(), &mc.getLock());
    EXPECT_EQ(&second.getLockUnchecked(Type::MessageLock), other) << "one shared section for unknown types";
}

TEST(LockHelpers, ThreadIdentityIsTheMessageManagerOnlyOnTheMessageThread)
{
    EXPECT_EQ(LockHelpers::currentThreadIdentity(), juce::MessageManager::getInstance());

    void* onWorker = nullptr;
    juce::Thread::ThreadID workerId = nullptr;

    std::thread worker(
        [&]
        {
            onWorker = LockHelpers::currentThreadIdentity();
            workerId = juce::Thread::getCurrentThreadId();
        });

    worker.join();
    EXPECT_EQ(onWorker, workerId);
}

// Two threads of the same role (here two unknown threads) must not both count
// as the owner of one lock: the counter below is only exact when they exclude
// each other. Other threads meanwhile keep asking for locks against the order.
TEST(LockHelpers, ThreadsOfOneRoleExcludeEachOther)
{
    MainController mc;
    constexpr int rounds = 2000;

    int unguardedCounter = 0; // plain int: a race here is a fault (and a TSan report)
    std::atomic<int> refusals{0};
    std::atomic<int> orderedRounds{0};

    auto audioUser = [&]
    {
        for (int i = 0; i < rounds; ++i)
        {
            LockHelpers::SafeLock sl(&mc, Type::AudioLock);
            ASSERT_TRUE(sl.holdsLock());
            ++unguardedCounter;

            LockHelpers::SafeLock refused(&mc, Type::SampleLock);

            if (!refused.holdsLock())
                refusals.fetch_add(1);
        }
    };

    auto orderedUser = [&]
    {
        for (int i = 0; i < rounds; ++i)
        {
            LockHelpers::SafeLock sample(&mc, Type::SampleLock);
            LockHelpers::SafeLock iterator(&mc, Type::IteratorLock);
            LockHelpers::SafeLock audio(&mc, Type::AudioLock);

            if (sample.holdsLock() && !iterator.holdsLock() && audio.holdsLock())
            {
                ++unguardedCounter;
                orderedRounds.fetch_add(1);
            }
        }
    };

    std::vector<std::thread> threads;
    threads.emplace_back(audioUser);
    threads.emplace_back(audioUser);
    threads.emplace_back(orderedUser);

    for (auto& t : threads)
        t.join();

    EXPECT_EQ(refusals.load(), 2 * rounds);
    EXPECT_EQ(orderedRounds.load(), rounds) << "the iterator lock inside the sample lock is refused every time";
    EXPECT_EQ(unguardedCounter, 3 * rounds);

    for (int t = 1; t < 5; ++t)
        EXPECT_EQ(mc.getKillStateHandler().getLockOwner(static_cast<Type>(t)), ThreadRole::Free);
}

} // namespace
} // namespace runa
