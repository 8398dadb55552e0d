/*
 * Checks how a macro value from 0 to 127 is spread over the parameters connected to it, and how
 * connections are made, moved, saved, reset and dropped. The tests build a fresh controller with
 * two synths, connect their cutoff to a macro, set the macro and read the attribute back from the
 * synth. Setup is done without notifications, so listeners record just what the call under test
 * causes. Additions reach listeners at once, while removals may need the message loop to run. The
 * last two tests use real threads to cover the locking between applying a value, editing a
 * connection and telling listeners.
 */
#include "frontend/MacroControlBroadcaster.h"

#include "frontend/CustomAutomationData.h"
#include "frontend/UserPresetHandler.h"
#include "tests/AllocationCounting.h"
#include "tests/frontend/ControllerWithChain.h"
#include "tests/frontend/FrontendTestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace runa
{
namespace
{

using test::ControllerWithChain;
using test::ParamSynth;

// Gives a test two synths with distinct ids and short access to macros by zero-based index. The
// synth pointers come from the controller's chain and are not owned here, so they are of no use
// once the module is removed.
struct MacroSetup
{
    MacroSetup() : synth(mc.addSynth("Synth1")), other(mc.addSynth("Synth2")) {}

    MacroControlBroadcaster& macros() { return mc.getChain(); }
    // Dereferences the lookup directly, so i must be within 0 to 7; the lookup gives null outside
    // that range.
    MacroControlBroadcaster::MacroControlData& macro(int i) { return *macros().getMacroControlData(i); }

    /** Connects the cutoff of s to macro i with the sweep range. */
    void connect(int i, ParamSynth* s, double low, double high, double skew = 1.0, bool inverted = false)
    {
        juce::NormalisableRange<double> r(low, high);
        r.skew = skew;
        macro(i).addConnection(s, s->getCutoffIndex(), "Cutoff", {}, r, true, false, juce::dontSendNotification);
        // A new connection goes to the end of the list, so the last index is the one just added.
        // This also holds in exclusive mode, where older entries are dropped first.
        macro(i).getConnection(macro(i).getNumConnections() - 1)->setInverted(inverted);
    }

    float cutoff(ParamSynth* s) const { return s->getAttribute(s->getCutoffIndex()); }

    ControllerWithChain mc;
    // Declared after mc because members are initialised in declaration order, and both synths are
    // added through mc in the constructor.
    ParamSynth* synth;
    ParamSynth* other;
};

// Keeps the macro index and the added or removed flag of each notification, in order of arrival.
// The processor is left out, as it may no longer exist when a removal is told.
struct Recorder : public MacroControlBroadcaster::MacroConnectionListener
{
    void macroConnectionUpdated(int macroIndex, Processor*, int, bool wasAdded) override
    {
        calls.emplace_back(macroIndex, wasAdded);
    }

    std::vector<std::pair<int, bool>> calls;
};

TEST(MacroControlBroadcaster, EightMacrosWithDefaultNames)
{
    MacroSetup s;

    for (int i = 0; i < 8; ++i)
    {
        ASSERT_NE(s.macros().getMacroControlData(i), nullptr);
        // Indices start at 0 but the names count from 1, so index 0 is "Macro 1" and index 7 is
        // "Macro 8".
        EXPECT_EQ(s.macro(i).getName(), "Macro " + juce::String(i + 1));
        EXPECT_EQ(s.macro(i).getCurrentValue(), 0.0f);
    }

    EXPECT_EQ(s.macros().getMacroControlData(8), nullptr);
    EXPECT_EQ(s.macros().getMacroControlData(-1), nullptr);
    // Asking an empty macro for its first connection gives null, so callers can probe without
    // checking the count first.
    EXPECT_EQ(s.macro(0).getConnection(0), nullptr);
}

TEST(MacroControlBroadcaster, MacroValuesSweepTheirConnections)
{
    struct Case
    {
        double low, high, skew;
        bool inverted;
        float macroValue;
        float expected;
    };

    // The value is divided by 127, limited to 0..1, flipped if inverted, skewed and then mapped to
    // low..high. For 63.5 with skew 0.5 that is 0.5, raised to 1 / 0.5 = 2, so 0.25. The values
    // 200 and -5 end at the range limits 0.8 and 0.2, and the inverted 127 becomes 0 and lands on
    // low.
    const Case cases[] = {
        {0.2, 0.8, 1.0, false, 127.0f, 0.8f}, {0.2, 0.8, 1.0, false, 0.0f, 0.2f},   {0.2, 0.8, 1.0, true, 127.0f, 0.2f},
        {0.0, 1.0, 0.5, false, 63.5f, 0.25f}, {0.2, 0.8, 1.0, false, 200.0f, 0.8f}, {0.2, 0.8, 1.0, false, -5.0f, 0.2f},
    };

    for (const auto& c : cases)
    {
        MacroSetup s;
        s.connect(2, s.synth, c.low, c.high, c.skew, c.inverted);
        s.macros().setMacroControl(2, c.macroValue, juce::dontSendNotification);

        EXPECT_NEAR(s.cutoff(s.synth), c.expected, 1e-6f) << c.low << ".." << c.high << " at " << c.macroValue;
        EXPECT_EQ(s.macro(2).getCurrentValue(), c.macroValue) << "the stored value is not limited";
    }
}

TEST(MacroControlBroadcaster, ConnectingMovesAnAttributeBetweenMacros)
{
    MacroSetup s;
    Recorder r;
    s.macros().addMacroConnectionListener(&r);

    // macro 2 holds another module's connection of the same name first
    s.connect(1, s.other, 0.0, 1.0);
    // Both connections of macro index 1 are now named "Cutoff", with the one of Synth2 in front.
    // The order decides which of them the next call takes away.
    s.connect(1, s.synth, 0.0, 1.0);

    // Connects by module id instead of pointer, and looks through the other macros for a
    // connection that has to give way.
    s.macros().connectParameter(4, "Synth1", s.synth->getCutoffIndex(), "Cutoff", {}, {0.0, 1.0}, true);
    EXPECT_EQ(s.macro(4).getNumConnections(), 1);
    ASSERT_EQ(s.macro(1).getNumConnections(), 1);
    EXPECT_EQ(s.macro(1).getConnection(0)->getProcessor(), s.synth) << "the first match by name goes";
    EXPECT_EQ(r.calls, (std::vector<std::pair<int, bool>>{{4, true}})) << "the addition is told at once";
    EXPECT_TRUE(test::runMessageLoopUntil([&] { return r.calls.size() == 2; })) << "the removal later";
    EXPECT_EQ(r.calls[1], std::make_pair(1, false));

    // Synth1's cutoff is now held by macro indices 1 and 4, and the search returns the first it
    // meets. Synth2 lost its entry, so its search gives -1.
    EXPECT_EQ(s.macros().findMacroForAttribute(s.synth, s.synth->getCutoffIndex()), 1) << "the lowest macro";
    EXPECT_EQ(s.macros().findMacroForAttribute(s.other, s.other->getCutoffIndex()), -1);
    EXPECT_EQ(s.macros().findMacroForAttribute(s.synth, s.synth->getEnv2Index()), -1);

    // an unknown module does nothing
    s.macros().connectParameter(0, "Nope", 0, "Gain", {}, {0.0, 1.0}, true);
    EXPECT_EQ(s.macro(0).getNumConnections(), 0);
}

TEST(MacroControlBroadcaster, ExclusiveModeKeepsTheFirstConnection)
{
    MacroSetup s;
    auto* third = s.mc.addSynth("Synth3");
    auto* fourth = s.mc.addSynth("Synth4");

    s.connect(0, s.synth, 0.0, 1.0);
    s.connect(0, s.other, 0.0, 1.0);
    s.connect(0, third, 0.0, 1.0);

    // Switched on after three connections exist, so the next addition has to shrink a list that is
    // already too long: three become the first one plus the new one.
    s.mc.getMacroSettings().setExclusive(true);
    s.connect(0, fourth, 0.0, 1.0);

    ASSERT_EQ(s.macro(0).getNumConnections(), 2);
    EXPECT_EQ(s.macro(0).getConnection(0)->getProcessor(), s.synth);
    EXPECT_EQ(s.macro(0).getConnection(1)->getProcessor(), fourth);
}

// Macro values may be applied on the audio thread, where an allocation could block. Macro 0
// therefore gets a plain, a skewed and inverted, and a custom automation connection, so that each
// kind of target is covered by the count.
TEST(MacroControlBroadcaster, ApplyingAValueAllocatesNothing)
{
    MacroSetup s;
    s.connect(0, s.synth, 0.0, 1.0);
    s.connect(0, s.other, 0.2, 0.8, 0.5, true);

    using Slot = MainController::UserPresetHandler::CustomAutomationData;
    auto& presets = s.mc.getUserPresetHandler();
    presets.setUseCustomUserPresetModel(true, false);
    Slot::List slots;
    slots.add(new Slot(slots, &s.mc, 0, juce::JSON::parse(R"({"ID":"Amount","min":0,"max":4,"connections":[]})")));
    ASSERT_TRUE(presets.setCustomAutomationData(slots));
    s.macro(0).addConnection(s.synth, 0, "Amount", {}, juce::NormalisableRange<double>(0.0, 4.0), true, true,
                             juce::dontSendNotification);

    // One call ahead of the counter, so that anything set up once on first use is not counted.
    s.macros().setMacroControl(0, 1.0f, juce::dontSendNotification);

    for (float v : {0.0f, 64.0f, 127.0f})
    {
        // A new counter for each value, so a failure names the value that allocated.
        test::ScopedAllocationCounter counter;
        s.macros().setMacroControl(0, v, juce::dontSendNotification);
        EXPECT_EQ(counter.getNumAllocations(), 0) << v;
    }

    // The last value was 127, the top of the sweep: 1.0 for the plain range, the low end 0.2 for
    // the inverted one and the maximum 4 for the slot.
    EXPECT_EQ(s.cutoff(s.synth), 1.0f);
    EXPECT_FLOAT_EQ(s.cutoff(s.other), 0.2f);
    EXPECT_EQ(slots[0]->getLastValue(), 4.0f);
}

TEST(MacroControlBroadcaster, MacroControlsRoundTrip)
{
    juce::ValueTree saved("Processor");

    {
        // This setup is destroyed before the restored one is built, so the tree has to hold
        // everything needed and cannot lean on living modules.
        MacroSetup s;
        s.macro(0).setName("Brightness");
        s.connect(0, s.synth, 0.25, 0.75, 0.5, true);
        s.connect(3, s.other, 0.0, 1.0);
        s.macro(3).getConnection(0)->setReadOnly(false);
        s.macros().setMacroControl(0, 100.0f, juce::dontSendNotification);
        s.macros().saveMacros(saved);
    }

    const auto mcTree = saved.getChildWithName("macro_controls");
    ASSERT_TRUE(mcTree.isValid());
    // A child is written for each of the eight macros, including those without connections, as
    // loading matches children to macros by position.
    ASSERT_EQ(mcTree.getNumChildren(), 8);

    const auto first = mcTree.getChild(0);
    EXPECT_EQ(first.getProperty("name").toString(), "Brightness");
    EXPECT_EQ(static_cast<double>(first.getProperty("value")), 100.0);
    // No MIDI controller was assigned, which is stored as -1 and not left out.
    EXPECT_EQ(static_cast<int>(first.getProperty("midi_cc")), -1);
    ASSERT_EQ(first.getNumChildren(), 1);

    const auto c = first.getChild(0);
    EXPECT_TRUE(c.hasType("controlled_parameter"));
    const char* order[] = {"id",   "parameter", "parameter_name", "min",      "max",      "low",
                           "high", "skew",      "step",           "inverted", "readonly", "converter"};

    // Asserted before the loop, since the loop reads the property names by index. The order is
    // checked as well as the set of names.
    ASSERT_EQ(c.getNumProperties(), 12);

    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(c.getPropertyName(i).toString(), order[i]);

    EXPECT_EQ(c.getProperty("id").toString(), "Synth1");
    EXPECT_EQ(static_cast<double>(c.getProperty("low")), 0.25);
    EXPECT_EQ(static_cast<double>(c.getProperty("skew")), 0.5);
    EXPECT_TRUE(static_cast<bool>(c.getProperty("inverted")));

    MacroSetup restored;
    restored.macros().loadMacros(saved, true);
    EXPECT_EQ(restored.macro(0).getName(), "Brightness");
    EXPECT_EQ(restored.macro(0).getCurrentValue(), 100.0f);
    ASSERT_EQ(restored.macro(0).getNumConnections(), 1);
    // Compared with the synth of the new setup: the saved id "Synth1" was looked up in the chain
    // that does the loading.
    EXPECT_EQ(restored.macro(0).getConnection(0)->getProcessor(), restored.synth);
    EXPECT_FALSE(restored.macro(3).getConnection(0)->isReadOnly());

    // inverted sweep 0.25..0.75 with skew 0.5 at 100 / 127
    const auto expected = static_cast<float>(juce::NormalisableRange<double>(0.25, 0.75, 0.0, 0.5)
                                                 .convertFrom0to1(1.0 - static_cast<double>(100.0f / 127.0f)));
    // 100 / 127 is about 0.787, inverted 0.213, squared by the skew 0.045, which gives 0.25 + 0.5
    // * 0.045, about 0.273. The cutoff was not set by hand here, so this also shows that loading
    // applies the stored value to its connections.
    EXPECT_NEAR(restored.cutoff(restored.synth), expected, 1e-6f);

    juce::ValueTree again("Processor");
    restored.macros().saveMacros(again);
    EXPECT_TRUE(again.isEquivalentTo(saved));
}

TEST(MacroControlBroadcaster, LoadingFollowsIdsAndNames)
{
    MacroSetup s;
    s.connect(5, s.synth, 0.0, 1.0);

    juce::ValueTree saved("Processor");
    s.macros().saveMacros(saved);
    auto mcTree = saved.getChildWithName("macro_controls");

    // three macros in the tree: the others keep their state
    while (mcTree.getNumChildren() > 3)
        mcTree.removeChild(mcTree.getNumChildren() - 1, nullptr);

    // A ValueTree is a handle to shared data, so children appended to macro0 also appear in the
    // saved tree.
    auto macro0 = mcTree.getChild(0);
    auto moved = juce::ValueTree("controlled_parameter");
    moved.setProperty("id", "Synth2", nullptr);
    moved.setProperty("parameter", 0, nullptr); // now names Gain, not Env2
    moved.setProperty("parameter_name", "Env2", nullptr);
    macro0.appendChild(moved, nullptr);

    // No module has the id "Renamed", as after a module got a new id since the save.
    auto renamed = juce::ValueTree("controlled_parameter");
    renamed.setProperty("id", "Renamed", nullptr);
    renamed.setProperty("parameter", 0, nullptr);
    renamed.setProperty("parameter_name", "Gain", nullptr);
    macro0.appendChild(renamed, nullptr);

    s.macros().loadMacros(saved, false);
    EXPECT_EQ(s.macro(5).getNumConnections(), 1) << "not in the tree: kept";

    // Both children become connections, even the one whose module is not found. It stays in the
    // list with a null processor, so users of a connection must check for that.
    ASSERT_EQ(s.macro(0).getNumConnections(), 2);
    EXPECT_EQ(s.macro(0).getConnection(0)->getAttributeIndex(), s.other->getEnv2Index()) << "re-pointed by name";
    EXPECT_EQ(s.macro(0).getConnection(1)->getProcessor(), nullptr);

    juce::ValueTree again("Processor");
    s.macros().saveMacros(again);
    EXPECT_EQ(again.getChildWithName("macro_controls").getChild(0).getNumChildren(), 1)
        << "a connection without its module is not saved";
}

TEST(MacroControlBroadcaster, DestroyedModulesLoseTheirConnections)
{
    MacroSetup s;
    Recorder r;
    s.macros().addMacroConnectionListener(&r);

    s.connect(0, s.other, 0.0, 1.0);
    s.connect(2, s.other, 0.0, 1.0);
    s.connect(2, s.synth, 0.0, 1.0);

    // Deletes the synth, so s.other must not be used from here on. The connections are gone when
    // the call returns, without the message loop.
    s.mc.getChain().getHandler()->remove(s.other, true);

    EXPECT_EQ(s.macro(0).getNumConnections(), 0);
    ASSERT_EQ(s.macro(2).getNumConnections(), 1);
    EXPECT_EQ(s.macro(2).getConnection(0)->getProcessor(), s.synth);

    // The condition stays false, so the loop runs for its full time and a late removal message
    // would have its chance to arrive.
    test::runMessageLoopUntil([] { return false; }, 100);
    EXPECT_TRUE(r.calls.empty()) << "the module is gone when the removals are told";
}

TEST(MacroControlBroadcaster, ResettingRestoresDefaults)
{
    MacroSetup s;
    s.macro(1).setName("Drive");
    s.connect(1, s.synth, 0.5, 1.0);
    s.macros().setMacroControl(1, 127.0f, juce::dontSendNotification);
    EXPECT_EQ(s.cutoff(s.synth), 1.0f);

    s.macros().resetAllMacros();
    EXPECT_EQ(s.macro(1).getName(), "Macro 2");
    EXPECT_EQ(s.macro(1).getCurrentValue(), 0.0f);
    EXPECT_EQ(s.macro(1).getNumConnections(), 0);
    // The sweep is 0.5 to 1.0, so a macro value of 0 leaves the cutoff at the low end 0.5.
    // Dropping the connection before resetting the value would have left it at 1.0.
    EXPECT_EQ(s.cutoff(s.synth), 0.5f) << "the connection got the value 0 before it went";

    // names set for the front end survive loading
    s.mc.getMacroSettings().setFrontEndMacrosEnabled(true);
    s.macro(1).setName("Drive");
    // The same reset gave back "Macro 2" above; with front end macros enabled it keeps the name.
    s.macros().resetMacro(1);
    EXPECT_EQ(s.macro(1).getName(), "Drive");
}

TEST(MacroControlBroadcaster, ConnectionSettersWaitForAMacroBeingApplied)
{
    MacroSetup s;
    s.connect(0, s.synth, 0.0, 1.0);
    // The pointer stays valid during the loops because no connection is added or removed while the
    // thread runs.
    auto* c = s.macro(0).getConnection(0);

    std::atomic<bool> stop{false};
    std::thread audio(
        [&]
        {
            for (int i = 0; !stop.load(); ++i)
                s.macro(0).setValue(static_cast<float>(i % 128));
        });

    for (int i = 0; i < 500; ++i)
    {
        // The divisors 2, 3 and 5 mix the settings in changing combinations. The start is at most
        // 0.25 and the end at least 0.75, so the range stays in order at each step.
        c->setInverted(i % 2 == 0);
        c->setSweepStart(i % 3 == 0 ? 0.25 : 0.0);
        c->setSweepEnd(i % 5 == 0 ? 0.75 : 1.0);
    }

    stop.store(true);
    audio.join();

    // the setters of a restored connection take its macro's lock too
    s.macro(1).loadFromValueTree(s.macro(0).saveToValueTree());
    ASSERT_EQ(s.macro(1).getNumConnections(), 1);
    s.macro(1).getConnection(0)->setInverted(true);
    s.macro(1).getConnection(0)->setSweepStart(0.25);
    // The last pass with i = 499 left a plain 0..1 sweep, which macro 1 took over. Inverted and
    // with its start at 0.25, the top value 127 lands on 0.25.
    s.macro(1).setValue(127.0f);
    EXPECT_FLOAT_EQ(s.cutoff(s.synth), 0.25f);
}

TEST(MacroControlBroadcaster, RemovalListenersDoNotHoldTheConnectionLock)
{
    // a listener reads the connections again; a writer on another thread
    // must get through meanwhile, or a nested read would deadlock with it
    struct WriterStarter : public MacroControlBroadcaster::MacroConnectionListener
    {
        explicit WriterStarter(MacroControlBroadcaster::MacroControlData& m) : macro(m) {}

        void macroConnectionUpdated(int, Processor*, int, bool wasAdded) override
        {
            if (wasAdded)
                return;

            // Shared with the writer, so the flag still exists if the writer gets through after
            // this callback has timed out and returned.
            auto written = std::make_shared<std::atomic<bool>>(false);
            auto& lock = macro.getConnectionLock();

            // joined by the test: a writer held up by our caller's lock
            // only gets through once the caller returns
            writers.emplace_back(
                [written, &lock]
                {
                    ReadWriteSpinLock::ScopedWriteLock sl(lock);
                    written->store(true);
                });

            // With a limit of two seconds a held lock shows up as false in the results instead of
            // hanging the test.
            const auto deadline = juce::Time::getMillisecondCounter() + 2000;

            while (!written->load() && juce::Time::getMillisecondCounter() < deadline)
                std::this_thread::yield();

            writerGotThrough.push_back(written->load());
        }

        MacroControlBroadcaster::MacroControlData& macro;
        std::vector<std::thread> writers;
        std::vector<bool> writerGotThrough;
    };

    MacroSetup s;
    s.connect(0, s.synth, 0.0, 1.0);
    s.connect(0, s.other, 0.0, 1.0);

    WriterStarter l(s.macro(0));
    s.macros().addMacroConnectionListener(&l);

    // Sent synchronously, so both callbacks run inside this call, one for each removed index.
    s.macro(0).removeConnections({0, 1}, juce::sendNotificationSync);

    // Needed before the listener is destroyed: destroying a std::thread that is still joinable
    // ends the program.
    for (auto& t : l.writers)
        t.join();

    EXPECT_EQ(l.writerGotThrough, (std::vector<bool>{true, true}));
    EXPECT_EQ(s.macro(0).getNumConnections(), 0);

    s.macros().removeMacroConnectionListener(&l);
}

} // namespace
} // namespace runa
