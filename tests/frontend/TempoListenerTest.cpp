/*
 * Checks how a controller tells its tempo listeners about tempo, transport and time signature. A
 * RecordingListener turns callbacks into strings, so a test can compare what arrived and in which
 * order. Registering delivers the current state straight away, which is why tests that look at
 * later changes clear the recorded calls first. The remaining tests cover the registration rules:
 * duplicates, removal from inside a callback, listeners destroyed while registered, and the lock
 * state during the first notifications.
 */
#include "core/objects/TempoListener.h"

#include "frontend/MainController.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace runa
{
namespace
{

// Callbacks it does not override, such as onBeatChange, leave no entry. Numbers go through
// juce::String, so 93.5 reads "tempo 93.5" and 6.0 reads "play 6".
struct RecordingListener : public TempoListener
{
    void tempoChanged(double newTempo) override { calls.push_back("tempo " + juce::String(newTempo).toStdString()); }

    void onTransportChange(bool isPlaying, double ppqPosition) override
    {
        calls.push_back(std::string(isPlaying ? "play " : "stop ") + juce::String(ppqPosition).toStdString());
    }

    void onSignatureChange(int numerator, int denominator) override
    {
        calls.push_back("signature " + std::to_string(numerator) + "/" + std::to_string(denominator));
    }

    std::vector<std::string> calls;
};

// A listener hears only what it overrides: the others do nothing, not even
// pass the call on to the one it overrides.
TEST(TempoListener, EveryNotificationDoesNothingByDefault)
{
    struct TempoOnly : public TempoListener
    {
        void tempoChanged(double newTempo) override { tempos.push_back(newTempo); }
        std::vector<double> tempos;
    };

    TempoOnly l;
    TempoListener& base = l;
    base.onTransportChange(true, 1.0);
    base.onResync(2.0);
    base.onBeatChange(3, true);
    base.onGridChange(4, 12, false);
    base.onSignatureChange(3, 4);
    EXPECT_TRUE(l.tempos.empty());

    base.tempoChanged(100.0);
    EXPECT_EQ(l.tempos, std::vector<double>{100.0});
}

TEST(TempoListener, WeakReferencesReadNullOnceTheListenerIsGone)
{
    auto l = std::make_unique<TempoListener>();
    // The weak reference does not own the listener, so the reset below destroys it and the
    // reference has to notice.
    const juce::WeakReference<TempoListener> ref(l.get());
    EXPECT_EQ(ref.get(), l.get());

    l = nullptr;
    EXPECT_EQ(ref.get(), nullptr);
}

TEST(TempoListener, ANewListenerHearsTheCurrentStateAtOnce)
{
    struct Case
    {
        double bpm;
        std::string expectedTempo;
    };

    // Zero and negative tempos are expected to arrive as 120, the tempo a new controller also has
    // in the next test.
    for (const auto& c : {Case{93.5, "tempo 93.5"}, Case{0.0, "tempo 120"}, Case{-4.0, "tempo 120"}})
    {
        SCOPED_TRACE(c.bpm);
        MainController mc;
        mc.setBpm(c.bpm);
        mc.setHostTransport(true, 6.0);
        mc.setHostTimeSignature(3, 4);

        // Registered after the state was set, so the recorded calls come from addTempoListener.
        // Their order, tempo, signature, transport, is part of the check.
        RecordingListener l;
        mc.addTempoListener(&l);

        const std::vector<std::string> expected = {c.expectedTempo, "signature 3/4", "play 6"};
        EXPECT_EQ(l.calls, expected);

        mc.removeTempoListener(&l);
    }
}

TEST(TempoListener, TheControllerSendsChangesToItsListeners)
{
    MainController mc;
    RecordingListener l;

    mc.addTempoListener(&l);
    // The second registration must not count, or later changes would be recorded twice.
    mc.addTempoListener(&l);
    EXPECT_EQ(mc.getNumTempoListeners(), 1);
    l.calls.clear();

    mc.setBpm(120.0);                // unchanged
    mc.setBpm(140.0);                // tempo
    mc.setHostTransport(false, 1.0); // play state unchanged
    mc.setHostTransport(true, 2.0);  // play
    mc.setHostTimeSignature(4, 4);   // unchanged
    mc.setHostTimeSignature(7, 8);   // signature

    const std::vector<std::string> expected = {"tempo 140", "play 2", "signature 7/8"};
    EXPECT_EQ(l.calls, expected);

    // both parts of the signature are kept
    RecordingListener late;
    mc.addTempoListener(&late);
    EXPECT_EQ(late.calls[1], "signature 7/8");
    mc.removeTempoListener(&late);

    mc.removeTempoListener(&l);
    EXPECT_EQ(mc.getNumTempoListeners(), 0);

    mc.setBpm(90.0);
    EXPECT_EQ(l.calls.size(), expected.size());
}

TEST(TempoListener, TheFirstNotificationsRunOutsideTheAudioLock)
{
    // another thread (the audio thread) must be able to take the audio lock
    // while a new listener hears the current state
    struct LockProbe : public TempoListener
    {
        explicit LockProbe(MainController& c) : mc(c) {}

        void tempoChanged(double) override
        {
            // Needs a second thread: a re-entrant lock such as JUCE's CriticalSection would let
            // the notifying thread in even while it holds the lock. Joining makes lockWasFree
            // readable in the test body.
            std::thread other(
                [this]
                {
                    if (mc.getLock().tryEnter())
                    {
                        lockWasFree = true;
                        mc.getLock().exit();
                    }
                });
            other.join();
        }

        MainController& mc;
        bool lockWasFree = false;
    };

    MainController mc;
    LockProbe probe(mc);
    mc.addTempoListener(&probe);
    EXPECT_TRUE(probe.lockWasFree);
    mc.removeTempoListener(&probe);
}

TEST(TempoListener, AListenerMayRemoveListenersWhileItIsTold)
{
    struct SelfRemover : public TempoListener
    {
        void tempoChanged(double newTempo) override
        {
            ++numCalls;

            // While mc is null, as during registration, a call is just counted.
            if (mc != nullptr && newTempo == 150.0)
            {
                // removes itself and adds more, which may move the list
                mc->removeTempoListener(this);

                for (auto& l : added)
                    mc->addTempoListener(&l);
            }
        }

        MainController* mc = nullptr;
        int numCalls = 0;
        RecordingListener added[64];
    };

    MainController mc;
    SelfRemover remover;
    RecordingListener after;

    mc.addTempoListener(&remover);
    mc.addTempoListener(&after);
    remover.mc = &mc;

    mc.setBpm(150.0);
    // One call came from registering and one from the change to 150. The 65 listeners left are the
    // 64 added ones and after.
    EXPECT_EQ(remover.numCalls, 2);
    EXPECT_EQ(mc.getNumTempoListeners(), 65);

    mc.setBpm(151.0);
    EXPECT_EQ(remover.numCalls, 2);
    EXPECT_EQ(after.calls.back(), "tempo 151");

    for (auto& l : remover.added)
        mc.removeTempoListener(&l);

    mc.removeTempoListener(&after);
}

TEST(TempoListener, AListenerMayGoWithoutRemovingItself)
{
    MainController mc;
    RecordingListener survivor;

    {
        // Destroyed at the end of this scope while still registered; the tempo change below must
        // pass over it and reach survivor.
        RecordingListener gone;
        mc.addTempoListener(&gone);
    }

    mc.addTempoListener(&survivor);
    survivor.calls.clear();

    mc.setBpm(100.0);
    EXPECT_EQ(survivor.calls, std::vector<std::string>{"tempo 100"});
}

} // namespace
} // namespace runa
