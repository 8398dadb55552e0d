// How a sample map tells its listeners: on the message thread, coalesced,
// range properties in batches, and safely while listeners come and go on
// other threads.

#include "modules/sampler/ModulatorSampler.h"

#include "frontend/LockHelpers.h"

#include "tests/core/threads/MessageLoopHelpers.h"
#include "tests/modules/synth/TestMasterChain.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace runa
{
namespace
{

// Writes each call down as a short text, so that one string comparison checks the kind, order,
// number and values of the messages. Calls may come from different threads, so the lock guards
// both the texts and the thread flag.
struct RecordingListener : public SampleMap::Listener
{
    // An empty reference leaves just "map:", which is what the maps built by makeMap give.
    void onSampleMapChanged(const PoolReference& r) override { add("map:" + r.getReferenceString()); }

    void onSamplePropertyChanged(ModulatorSamplerSound* s, const juce::Identifier& id, const juce::var& v) override
    {
        add(s->getSampleProperty("FileName").toString() + "." + id.toString() + "=" + v.toString());
    }

    void onSampleCountChanged() override { add("count"); }

    void add(const juce::String& e)
    {
        const std::lock_guard<std::mutex> sl(lock);
        events.add(e);
        // The flag stays set until reset, so a single call on a wrong thread is not hidden by
        // later ones.
        offMessageThread |= !juce::MessageManager::getInstance()->isThisTheMessageThread();
    }

    juce::String get()
    {
        const std::lock_guard<std::mutex> sl(lock);
        return events.joinIntoString(",");
    }

    void reset()
    {
        const std::lock_guard<std::mutex> sl(lock);
        events.clear();
        offMessageThread = false;
    }

    std::mutex lock;
    juce::StringArray events;
    bool offMessageThread = false;
};

// Holds a sampler with a loaded map of three samples, s0 to s2, and one listener. The test body
// runs on the message thread, so queued messages arrive only while a helper runs the message loop.
class SampleMapNotifierTest : public ::testing::Test
{
public:
    SampleMapNotifierTest()
    {
        sampler = new ModulatorSampler(&mc, "Sampler", 4);
        mc.getChain().getHandler()->add(sampler, nullptr);
        map = sampler->getSampleMap();
        // The map is loaded before the listener joins, and settle then drops whatever the load
        // still had queued, so each test starts with an empty record.
        map->load(makeMap(3));
        map->addListener(&listener);
        settle();
    }

    // Members are destroyed in reverse order, the listener before mc. Without this removal the map
    // would keep a pointer to a dead listener.
    ~SampleMapNotifierTest() override { map->removeListener(&listener); }

    static juce::ValueTree makeMap(int numSamples)
    {
        juce::ValueTree v("samplemap");

        for (int i = 0; i < numSamples; ++i)
        {
            juce::ValueTree s("sample");
            s.setProperty("FileName", "s" + juce::String(i), nullptr);
            // a sample with a microphone child is named by the child
            juce::ValueTree mic("file");
            mic.setProperty("FileName", "s" + juce::String(i), nullptr);
            s.appendChild(mic, nullptr);
            v.appendChild(s, nullptr);
        }

        return v;
    }

    // A ValueTree is a handle to shared data, so setting a property on the returned copy edits the
    // live map.
    juce::ValueTree sample(int i) { return map->getValueTree().getChild(i); }

    // lets queued deliveries and the range poll run, then forgets them
    void settle()
    {
        pump(100);
        listener.reset();
    }

    static void pump(int ms) { test::runMessageLoopFor(ms); }

    // Returns as soon as the record matches and so can't see a surplus message that comes later.
    // Tests that must rule one out pump a little longer and compare again.
    bool waitFor(const juce::String& expected)
    {
        return test::runMessageLoopUntil([&] { return listener.get() == expected; }, 5000);
    }

    test::MasterChainController mc;
    ModulatorSampler* sampler = nullptr;
    SampleMap* map = nullptr;
    RecordingListener listener;
};

TEST_F(SampleMapNotifierTest, ChangesFromAnotherThreadArriveCoalescedOnTheMessageThread)
{
    struct Case
    {
        const char* name;
        std::function<void(SampleMapNotifierTest&)> change;
        juce::String expected;
    };

    // The cases share one map, so each must leave three samples behind; the fourth appends a
    // sample at index 3 and removes it again. In the second case s2 is set to 10 and then to 30:
    // it keeps the place of its first change but tells the newest value, hence s2.Pan=30 before
    // s0.Pan=20.
    const Case cases[] = {
        {"a property set twice gives its newest value once",
         [](SampleMapNotifierTest& t)
         {
             t.sample(1).setProperty("Volume", -6, nullptr);
             t.sample(1).setProperty("Volume", -12, nullptr);
         },
         "s1.Volume=-12"},
        {"two sounds keep their order",
         [](SampleMapNotifierTest& t)
         {
             t.sample(2).setProperty("Pan", 10, nullptr);
             t.sample(0).setProperty("Pan", 20, nullptr);
             t.sample(2).setProperty("Pan", 30, nullptr);
         },
         "s2.Pan=30,s0.Pan=20"},
        {"a range property on every sound is one batch",
         [](SampleMapNotifierTest& t)
         {
             for (int i = 0; i < 3; ++i)
                 t.sample(i).setProperty("LoopStart", 100 + i, nullptr);

             t.sample(0).setProperty("LoopStart", 7, nullptr);
         },
         "s0.LoopStart=7,s1.LoopStart=101,s2.LoopStart=102"},
        {"an added and a removed sample give one count message",
         [](SampleMapNotifierTest& t)
         {
             auto tree = t.map->getValueTree();
             tree.appendChild(juce::ValueTree("sample"), nullptr);
             tree.removeChild(3, nullptr);
         },
         "count"},
        {"a microphone child's change is not the sound's",
         [](SampleMapNotifierTest& t) { t.sample(0).getChild(0).setProperty("FileName", "x", nullptr); }, ""},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::thread worker([&] { c.change(*this); });
        // The message loop does not run during the join, so a text recorded by now could only have
        // come from the worker itself.
        worker.join();

        // nothing is told on the changing thread
        EXPECT_EQ(listener.get(), "");
        EXPECT_TRUE(waitFor(c.expected)) << listener.get();
        // For the microphone case the expected text is empty and the wait above ends at once; only
        // this pump gives a wrong message time to show up.
        pump(80);
        EXPECT_EQ(listener.get(), c.expected);
        EXPECT_FALSE(listener.offMessageThread);
        listener.reset();
    }
}

TEST_F(SampleMapNotifierTest, MapMessagesComeFirstAndPendingPropertiesFollowWithTheNextDelivery)
{
    const PoolReference ref(&mc, "{PROJECT_FOLDER}Two.xml", FileHandlerBase::SampleMaps);

    std::thread worker(
        [&]
        {
            // Set before the map message is sent, yet told after it: the first wait below sees the
            // map message alone.
            sample(0).setProperty("Volume", 3, nullptr);
            map->setReference(ref);
            map->getNotifier().sendMapChangeMessage(dispatch::DispatchType::sendNotificationAsync);
        });
    worker.join();

    EXPECT_TRUE(waitFor("map:" + ref.getReferenceString())) << listener.get();

    // This change sets off the next delivery, which tells the pending Volume of s0 before the new
    // one of s1.
    sample(1).setProperty("Volume", 4, nullptr);
    EXPECT_TRUE(waitFor("map:" + ref.getReferenceString() + ",s0.Volume=3,s1.Volume=4")) << listener.get();
}

TEST_F(SampleMapNotifierTest, NotificationTypesDecideWhenTheListenersHear)
{
    using DT = dispatch::DispatchType;

    // Each row gives the record right after the call and the record once the message loop has run.
    // The synchronous types reach the listener on the worker, since the message thread is blocked
    // in join at that time.
    for (const auto& [type, atOnce, later] :
         std::initializer_list<std::tuple<DT, juce::String, juce::String>>{{DT::sendNotificationSync, "count", "count"},
                                                                           {DT::sendNotification, "count", "count"},
                                                                           {DT::sendNotificationAsync, "", "count"},
                                                                           {DT::dontSendNotification, "", ""}})
    {
        SCOPED_TRACE(static_cast<int>(type));
        // The init capture is needed because C++17 lambdas can't capture a structured binding by
        // name.
        std::thread worker([&, type = type] { map->getNotifier().sendSampleAmountChangeMessage(type); });
        worker.join();
        EXPECT_EQ(listener.get(), atOnce);
        pump(80);
        EXPECT_EQ(listener.get(), later);
        listener.reset();
    }
}

TEST_F(SampleMapNotifierTest, ChangesForMissingOrDroppedSoundsAreSkipped)
{
    // The map has the indices 0 to 2, so 3 is one past the end and -1 lies before the start.
    // Volume and LoopStart take the two different ways, single and batched.
    map->getNotifier().addPropertyChange(3, "Volume", 1);
    map->getNotifier().addPropertyChange(-1, "LoopStart", 1);
    pump(80);
    EXPECT_EQ(listener.get(), "");

    // a batched range change of a sound the next map replaced is not told
    sample(0).setProperty("SampleEnd", 500, nullptr);
    // On the message thread load tells its map message at once, before the batch holding SampleEnd
    // is due. The sound of that batch is gone by then.
    map->load(makeMap(1));
    EXPECT_EQ(listener.get(), "map:");
    pump(100);
    EXPECT_EQ(listener.get(), "map:");
}

TEST_F(SampleMapNotifierTest, ARangePropertyOnFiveHundredSoundsIsOneBatchAndFiveHundredCalls)
{
    map->load(makeMap(500));
    settle();

    for (int i = 0; i < 500; ++i)
        sample(i).setProperty("LoopStart", 10 + i, nullptr);

    // Reads the events directly and so takes the listener's lock. The test for at least 500 ends
    // the wait even if too many calls come; the exact count is checked after the pump.
    EXPECT_TRUE(test::runMessageLoopUntil(
        [&]
        {
            const std::lock_guard<std::mutex> sl(listener.lock);
            return listener.events.size() >= 500;
        },
        5000));
    pump(80);

    ASSERT_EQ(listener.events.size(), 500);
    EXPECT_EQ(listener.events[0], "s0.LoopStart=10");
    EXPECT_EQ(listener.events[499], "s499.LoopStart=509");

    const auto sounds = sampler->getSounds();
    // Sound 123 has the value 10 + 123 = 133, so the sounds themselves hold the new values and
    // stand in the order of the map.
    EXPECT_EQ(static_cast<int>(sounds[123]->getSampleProperty("LoopStart")), 133);
}

TEST_F(SampleMapNotifierTest, NestedMemoryRefreshHoldsSendOneMapMessageWhenTheOutermostEnds)
{
    map->load(makeMap(12));
    settle();

    {
        ModulatorSampler::ScopedMemoryRefreshHold outer(*sampler);

        {
            ModulatorSampler::ScopedMemoryRefreshHold inner(*sampler);

            // Deleting index 0 moves the rest down, so ten rounds remove the first ten of twelve
            // sounds and leave two.
            for (int i = 0; i < 10; ++i)
                sampler->deleteSound(0);
        }

        EXPECT_TRUE(sampler->isMemoryRefreshHeld()) << "the inner guard only restores the flag";
        // Time enough for a message to arrive if the end of the inner hold had let one out.
        pump(80);
        EXPECT_EQ(listener.get(), "");
    }

    EXPECT_FALSE(sampler->isMemoryRefreshHeld());
    EXPECT_EQ(sampler->getNumSounds(), 2);
    EXPECT_TRUE(waitFor("map:")) << listener.get();
    pump(80);
    // Neither the ten deletions nor the inner hold add a text of their own, not even a "count".
    EXPECT_EQ(listener.get(), "map:");
}

TEST_F(SampleMapNotifierTest, ChangeWatcherMarksAnyEditUntilTheNextLoadOrClear)
{
    EXPECT_FALSE(map->hasUnsavedChanges());
    // Listeners are not told of a change to a microphone child, but it still counts as an unsaved
    // edit.
    sample(0).getChild(0).setProperty("FileName", "mic", nullptr);
    EXPECT_TRUE(map->hasUnsavedChanges());

    map->load(makeMap(2));
    EXPECT_FALSE(map->hasUnsavedChanges());
    auto tree = map->getValueTree();
    tree.removeChild(0, nullptr);
    EXPECT_TRUE(map->hasUnsavedChanges());

    map->clear(false);
    EXPECT_FALSE(map->hasUnsavedChanges());
}

TEST_F(SampleMapNotifierTest, TheMessageThreadAndScriptLockHoldersBothChangeSamples)
{
    // on the message thread a change is told at once
    sample(1).setProperty("Pan", 1, nullptr);
    EXPECT_EQ(listener.get(), "s1.Pan=1");

    // a script changes samples under the script lock
    std::thread script(
        [&]
        {
            // The lock is held while the property changes and the message thread waits in join, so
            // the change has to be queued without waiting for the message thread.
            const LockHelpers::SafeLock sl(&mc, LockHelpers::Type::ScriptLock);
            sample(0).setProperty("Pan", 2, nullptr);
        });
    script.join();

    EXPECT_TRUE(waitFor("s1.Pan=1,s0.Pan=2")) << listener.get();
}

TEST_F(SampleMapNotifierTest, ListenersMayGoOnOneThreadWhileTheMapLoadsOnAnother)
{
    std::atomic<bool> done{false};
    std::atomic<int> heard{0};

    // slow listeners, so that a removal meets a running call
    struct Slow : public SampleMap::Listener
    {
        // The counter is a reference because a listener lives for one round only, while the total
        // must outlast them all.
        explicit Slow(std::atomic<int>& c) : count(c) {}
        void onSampleMapChanged(const PoolReference&) override { hear(); }
        void onSampleCountChanged() override { hear(); }

        void hear()
        {
            // A call takes 2 ms and a listener stays for about 1 ms, so removals are likely to
            // fall into a running call.
            juce::Thread::sleep(2);
            ++count;
        }

        std::atomic<int>& count;
    };

    std::thread loading(
        [&]
        {
            for (int i = 0; i < 60; ++i)
            {
                // The sizes go round 1, 2, 3. The last round has i = 59, and 1 + 59 % 3 = 3
                // samples, plus the one appended below, give the four sounds expected at the end.
                map->load(makeMap(1 + i % 3));
                juce::ValueTree(map->getValueTree()).appendChild(juce::ValueTree("sample"), nullptr);
                juce::Thread::sleep(5);
            }
        });

    std::thread listening(
        [&]
        {
            while (!done)
            {
                auto l = std::make_unique<Slow>(heard);
                map->addListener(l.get());
                juce::Thread::sleep(1);
                // The listener is destroyed at the end of this round, so the test depends on no
                // call being inside it, or reaching it, once removeListener has returned.
                map->removeListener(l.get());
            }
        });

    // The result is kept and checked only after both joins: leaving the test early would destroy a
    // joinable std::thread, which ends the program.
    const bool ok = test::runMessageLoopUntil([&] { return heard.load() > 0; }, 5000);
    pump(400);
    loading.join();
    pump(100);
    // Set only after the loading has ended and its last messages were pumped, so listeners come
    // and go during the whole of it.
    done = true;
    listening.join();

    EXPECT_TRUE(ok);
    EXPECT_EQ(sampler->getSounds().size(), 4) << "the last map's three samples and the one added to it";
}

} // namespace
} // namespace runa
