/*
 * Checks the controller that owns the engine's shared services: dispatching, registered objects,
 * device settings, transport, processing buffers, keyboard input, preset loading, audio preview,
 * undo and look and feel. Simple state is tested on a bare controller without a master chain,
 * while tests that load presets, render blocks or add synths use a BlockController. Many
 * operations depend on whether audio has run yet, so several tests first render a block or keep an
 * audio thread going. The device type and the look and feel factory are static and shared by
 * controllers, so tests that change them put them back.
 */
#include "frontend/MainController.h"

#include "core/dispatch/SingleValueSource.h"
#include "frontend/KillStateHandler.h"
#include "frontend/PluginBypassHandler.h"
#include "frontend/SampleManager.h"
#include "frontend/ScopedSoftBypassDisabler.h"
#include "tests/frontend/BlockProcessingTestHelpers.h"
#include "ui/data/RunaRLottieManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace runa
{
namespace
{

// Writes its id to a shared log when the controller goes away, so the order and number of calls
// can be compared. The log is not owned and has to outlive the watcher's callback.
struct Watcher : public ControlledObject
{
    Watcher(MainController* mc, bool reg, std::vector<int>* l, int i) : ControlledObject(mc, reg), log(l), id(i) {}

    void onControllerDestroyed() override
    {
        log->push_back(id);
        // A hook that looks up the current controller finds null and cannot reach the one being
        // torn down by that route.
        EXPECT_EQ(MainController::getCurrentMainController(), nullptr) << "cleared before the objects are told";
    }

    std::vector<int>* log;
    int id;
};

TEST(MainController, DispatchMembersAreBuiltInOrder)
{
    MainController mc;

    auto& root = mc.getRootDispatcher();
    EXPECT_EQ(root.getUpdater(), mc.getGlobalUIUpdater());
    EXPECT_EQ(root.getState(), dispatch::State::Running);
    EXPECT_FALSE(root.isUsingHighPriorityThread());
    EXPECT_EQ(root.getNumSourceManagers(), 2);

    std::vector<juce::String> ids;
    root.callForAllSourceManagers(
        [&](dispatch::SourceManager& m)
        {
            ids.push_back(m.getDispatchId().toString());
            // Returning false keeps the iteration going, which is why both managers end up in the
            // list.
            return false;
        });

    // The managers are listed in the order in which they were registered, so this also pins the
    // construction order of the two members.
    EXPECT_EQ(ids, (std::vector<juce::String>{"modules", "automation"}));
    EXPECT_EQ(&mc.getProcessorDispatchHandler().getRootObject(), &root);
    EXPECT_TRUE(mc.getCustomAutomationSourceManager().isTimerRunning());
}

TEST(MainController, EventIdHandlerWorksOnTheMasterBuffer)
{
    MainController mc;

    mc.getMasterEventBuffer().addEvent(RunaEvent(RunaEvent::Type::NoteOn, 60, 100, 1));
    mc.getEventHandler().assignEventIds();
    // The event is put in without an id, and the first id handed out is 1. The handler changes the
    // master buffer in place and leaves the output buffer alone.
    EXPECT_EQ(mc.getMasterEventBuffer().getEvent(0).getEventId(), 1);
    EXPECT_TRUE(mc.getOutputEventBuffer().isEmpty());
}

TEST(MainController, CurrentControllerIsTheLiveOne)
{
    {
        MainController mc;
        EXPECT_EQ(MainController::getCurrentMainController(), &mc);
    }

    EXPECT_EQ(MainController::getCurrentMainController(), nullptr);
}

TEST(MainController, RegisteredObjectsAreToldOnceInOrder)
{
    std::vector<int> log;
    // Held by pointer so that the controller can be destroyed while the watchers on the stack are
    // still alive.
    auto mc = std::make_unique<MainController>();

    Watcher first(mc.get(), true, &log, 1);
    auto early = std::make_unique<Watcher>(mc.get(), true, &log, 2);
    Watcher unregistered(mc.get(), false, &log, 3);
    Watcher last(mc.get(), true, &log, 4);

    EXPECT_EQ(mc->getNumRegisteredObjects(), 3);
    // Destroying a registered object takes it off the list, so the count falls from 3 to 2 and id
    // 2 is missing from the log later.
    early.reset();
    EXPECT_EQ(mc->getNumRegisteredObjects(), 2);

    mc->unregisterControlledObject(&unregistered); // not listed: nothing happens
    EXPECT_EQ(mc->getNumRegisteredObjects(), 2);

    EXPECT_EQ(first.getMainController(), mc.get());
    mc.reset();

    // Id 3 was not registered and id 2 is gone, which leaves 1 and 4 in the order of registration.
    EXPECT_EQ(log, (std::vector<int>{1, 4}));
    // the objects outlive the controller; their destructors must not reach it
}

// Objects may be deleted by the hook of another one while the controller is walking its list, so
// the walk must not rely on entries it has not reached yet.
TEST(MainController, HookMayDeleteALaterObject)
{
    std::vector<int> log;
    auto mc = std::make_unique<MainController>();
    std::unique_ptr<Watcher> victim;

    struct Killer : public ControlledObject
    {
        Killer(MainController* m, std::unique_ptr<Watcher>& v) : ControlledObject(m, true), target(v) {}
        void onControllerDestroyed() override { target.reset(); }
        // A reference to the caller's pointer, because the victim is created after the killer.
        std::unique_ptr<Watcher>& target;
    };

    // Registered first so that its hook runs before the victim's turn. With the order swapped, the
    // victim would already have written its id.
    Killer killer(mc.get(), victim);
    victim = std::make_unique<Watcher>(mc.get(), true, &log, 2);
    Watcher survivor(mc.get(), true, &log, 3);

    mc.reset();
    EXPECT_EQ(victim, nullptr);
    EXPECT_EQ(log, (std::vector<int>{3})) << "the deleted object is not called";
}

TEST(MainController, NullControllerIsAllowed)
{
    // Asks to be registered although there is no controller; both the constructor and the
    // destructor have to cope with that.
    ControlledObject o(nullptr, true);
    EXPECT_EQ(o.getMainController(), nullptr);
}

TEST(MainController, CustomAutomationSlotsLiveInTheAutomationManager)
{
    MainController mc;
    struct Owner : public dispatch::SourceOwner, public dispatch::ListenerOwner
    {
    } owner;

    // Declared after its owner and the controller, so it is destroyed before either of them and
    // can still leave its manager.
    dispatch::SingleValueSource<float> slot(mc.getCustomAutomationSourceManager(), &owner, "Volume", 0);
    // The full path is the manager's id followed by the slot's id, joined with a dot.
    EXPECT_TRUE(slot.matchesPath(dispatch::HashedPath(dispatch::CharPtr("automation.Volume"))));
    EXPECT_EQ(mc.getProcessorDispatchHandler().getNumSources(), 0);
    EXPECT_EQ(mc.getCustomAutomationSourceManager().getNumSources(), 1);
}

// Each disabler remembers the state it found and puts that back, instead of switching the bypass
// on. Nested scopes therefore keep it off until the outermost one ends.
TEST(MainController, SoftBypassDisablersRestoreWhatTheyFound)
{
    MainController mc;
    EXPECT_TRUE(mc.isSoftBypassEnabled());

    {
        ScopedSoftBypassDisabler outer(&mc);
        EXPECT_FALSE(mc.isSoftBypassEnabled());

        {
            ScopedSoftBypassDisabler inner(&mc);
            EXPECT_FALSE(mc.isSoftBypassEnabled());
        }

        EXPECT_FALSE(mc.isSoftBypassEnabled()) << "the inner one found it off";
    }

    EXPECT_TRUE(mc.isSoftBypassEnabled());

    // Without a controller the guard has nothing to switch, and both ends of its life must accept
    // that.
    ScopedSoftBypassDisabler withoutController(nullptr);
}

TEST(MainController, DispatchSuspensionsPauseTheRootForTheirScope)
{
    using Reason = MainController::ScopedDispatchSuspension::Reason;

    // Both reasons lead to the same suspended state, and each round starts with a new controller
    // in the running state.
    for (auto reason : {Reason::ProcessorChange, Reason::Reset})
    {
        MainController mc;
        auto& root = mc.getRootDispatcher();

        {
            MainController::ScopedDispatchSuspension outer(mc, reason);
            EXPECT_EQ(root.getState(), dispatch::State::Suspended);

            {
                // Ends right away, so the check after it sees what its destructor left behind.
                MainController::ScopedDispatchSuspension inner(mc, Reason::ProcessorChange);
            }

            EXPECT_EQ(root.getState(), dispatch::State::Suspended) << "the inner one changed nothing";
        }

        EXPECT_EQ(root.getState(), dispatch::State::Running);
    }
}

TEST(MainController, EnvelopeChangeOnlyFlagsWithoutKillingVoices)
{
    MainController mc;
    EXPECT_FALSE(mc.isChangePending());
    // The argument says whether voices are to be killed; the change is flagged in either case.
    mc.notifyEnvelopesChanged(false);
    EXPECT_TRUE(mc.isChangePending());

    MainController other;
    other.notifyEnvelopesChanged(true); // no master chain: nothing to kill
    EXPECT_TRUE(other.isChangePending());
}

// Once the suspending call returns, no block may still be in progress, so the caller can change
// what the audio thread uses. The test stands in for a block by holding the audio lock on another
// thread.
TEST(MainController, SuspendingProcessingWaitsForTheRunningBlock)
{
    MainController mc;
    std::atomic<bool> holding{false};
    std::atomic<bool> release{false};

    // a "block" holds the audio lock
    std::thread block(
        [&]
        {
            const juce::ScopedLock sl(mc.getLock());
            holding.store(true);

            while (!release.load())
                std::this_thread::yield();
        });

    // The suspender may not start before the lock is really held, or it would get through without
    // waiting.
    while (!holding.load())
        std::this_thread::yield();

    std::atomic<bool> suspended{false};
    std::thread suspender(
        [&]
        {
            mc.setAudioProcessingSuspended(true);
            suspended.store(true);
        });

    // Gives the suspender time to reach the lock. If it starts late, the flag is still false, so a
    // slow machine does not make the check fail.
    juce::Thread::sleep(20);
    EXPECT_FALSE(suspended.load()) << "it waits for the block";
    release.store(true);

    block.join();
    suspender.join();
    EXPECT_TRUE(mc.isAudioProcessingSuspended());

    mc.setAudioProcessingSuspended(false);
    EXPECT_FALSE(mc.isAudioProcessingSuspended());
}

TEST(MainController, VoiceAmountMultiplierFollowsDeviceAndSetting)
{
    using Device = MainController::DeviceType;

    struct Case
    {
        Device device;
        int setting;
        float expected;
    };

    // Settings 1, 2, 4 and 8 give 1 / setting, so 8 becomes 0.125. Other settings such as 0, 3 or
    // 16 fall back to 1.0. The two AUv3 devices use 0.25 whatever the setting is.
    const Case cases[] = {
        {Device::Desktop, 1, 1.0f},   {Device::Desktop, 2, 0.5f},   {Device::Desktop, 4, 0.25f},
        {Device::Desktop, 8, 0.125f}, {Device::Desktop, 3, 1.0f},   {Device::Desktop, 0, 1.0f},
        {Device::Desktop, 16, 1.0f},  {Device::iPad, 8, 0.125f},    {Device::iPhone, 2, 0.5f},
        {Device::iPadAUv3, 1, 0.25f}, {Device::iPadAUv3, 8, 0.25f}, {Device::iPhoneAUv3, 2, 0.25f},
    };

    MainController mc;
    EXPECT_EQ(mc.getVoiceAmountSetting(), 1);

    for (const auto& c : cases)
    {
        MainController::setCurrentDeviceType(c.device);
        mc.setVoiceAmountSetting(c.setting);
        // An exact comparison is fine here, as the expected factors are powers of two and have
        // exact float values.
        EXPECT_EQ(mc.getVoiceAmountMultiplier(), c.expected)
            << "device " << static_cast<int>(c.device) << ", setting " << c.setting;
        EXPECT_EQ(MainController::isMemoryLimitedDevice(),
                  c.device == Device::iPadAUv3 || c.device == Device::iPhoneAUv3);
    }

    // The device type is static and would carry over into later tests.
    MainController::setCurrentDeviceType(Device::Desktop);
}

TEST(MainController, DeviceTypeNamesAndBounds)
{
    using Device = MainController::DeviceType;

    struct Case
    {
        Device device;
        const char* name;
        juce::Rectangle<int> bounds;
    };

    // The last entry is a value outside the enum, which gives an empty name and empty bounds
    // instead of falling back to the desktop ones.
    const Case cases[] = {
        {Device::Desktop, "Desktop", {0, 0, 1024, 768}},      {Device::iPad, "iPad", {0, 0, 1024, 768}},
        {Device::iPadAUv3, "iPadAUv3", {0, 0, 1024, 335}},    {Device::iPhone, "iPhone", {0, 0, 568, 320}},
        {Device::iPhoneAUv3, "iPhoneAUv3", {0, 0, 568, 172}}, {static_cast<Device>(7), "", {}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        MainController::setCurrentDeviceType(c.device);
        // An index of -1 asks for the name of the current device. Further down, -2 and 5 are out
        // of range and give an empty string.
        EXPECT_EQ(MainController::getDeviceTypeName(-1), c.name);
        EXPECT_EQ(MainController::getDefaultDeviceBounds(), c.bounds);
    }

    MainController::resetDeviceType();
    EXPECT_EQ(MainController::getCurrentDeviceType(), Device::Desktop);
    EXPECT_EQ(MainController::getDeviceTypeName(3), "iPhone");
    EXPECT_EQ(MainController::getDeviceTypeName(5), "");
    EXPECT_EQ(MainController::getDeviceTypeName(-2), "");

    // The name has to occur in the file name without its extension, with matching case.
    // "Main_iPhone" counts, "main_iphone" does not.
    for (const auto& [file, has] :
         std::initializer_list<std::pair<const char*, bool>>{{"/tmp/Main_iPhone.js", true},
                                                             {"/tmp/main_iphone.js", false},
                                                             {"/tmp/Desktop.js", true},
                                                             {"/tmp/iPad/Main.js", false}, // the folder does not count
                                                             {"/tmp/Main.iPad", false}})   // nor the extension
    {
        SCOPED_TRACE(file);
        EXPECT_EQ(MainController::fileNameHasDeviceType(juce::File(file)), has);
    }
}

TEST(MainController, UptimeTransportAndRealtimeFlag)
{
    MainController mc;

    EXPECT_EQ(mc.getUptime(), 0.0);
    mc.advanceUptime(512, 44100.0);
    mc.advanceUptime(512, 44100.0);
    // Two blocks of 512 samples at 44100 Hz add up to about 0.0232 seconds.
    EXPECT_DOUBLE_EQ(mc.getUptime(), 1024.0 / 44100.0);

    // before a prepare there is no rate: nothing is added
    mc.advanceUptime(512, 0.0);
    mc.advanceUptime(512, -1.0);
    EXPECT_DOUBLE_EQ(mc.getUptime(), 1024.0 / 44100.0);

    // The object is fetched once and read again after the transport changes, so the controller has
    // to update it in place and not replace it.
    auto* info = mc.getHostInfoObject();
    ASSERT_NE(info, nullptr);
    EXPECT_FALSE(static_cast<bool>(info->getProperty("isPlaying")));
    EXPECT_EQ(static_cast<double>(info->getProperty("ppqPosition")), 0.0);

    mc.setHostTransport(true, 12.5);
    // Checks the type too, as a number would also pass the cast to bool in the next line.
    EXPECT_TRUE(info->getProperty("isPlaying").isBool());
    EXPECT_TRUE(static_cast<bool>(info->getProperty("isPlaying")));
    EXPECT_EQ(static_cast<double>(info->getProperty("ppqPosition")), 12.5);

    EXPECT_EQ(mc.getBpm(), 120.0);
    mc.setBpm(93.5);
    EXPECT_EQ(mc.getBpm(), 93.5);

    EXPECT_FALSE(mc.isNonRealtime());
    mc.setNonRealtime(true);
    EXPECT_TRUE(mc.isNonRealtime());
}

TEST(MainController, MultiChannelBufferWaitsForTheFirstPrepare)
{
    MainController mc;
    // The reference is kept through the whole test: preparing and resizing change this buffer and
    // do not swap it for another one.
    auto& b = mc.getMultiChannelBuffer();

    mc.updateMultiChannelBuffer(4);
    EXPECT_EQ(b.getNumChannels(), 0) << "ignored before the first prepare";
    // Before a valid prepare the processing values are -1, which tells "not prepared" apart from a
    // real rate or size.
    EXPECT_EQ(mc.getProcessingBufferSize(), -1);
    EXPECT_EQ(mc.getProcessingSampleRate(), -1.0);

    // One invalid argument is enough to refuse the whole call: first a rate of 0, then a block
    // size of 0.
    mc.prepareToPlay(0.0, 256);
    mc.prepareToPlay(44100.0, 0);
    EXPECT_EQ(mc.getProcessingBufferSize(), -1) << "invalid arguments are ignored";

    // the block size is limited to the maximum block size
    mc.prepareToPlay(48000.0, 1024);
    EXPECT_EQ(mc.getProcessingBufferSize(), 512);
    EXPECT_EQ(mc.getProcessingSampleRate(), 48000.0);
    // The request for 4 channels made before the prepare was dropped and not kept for later, so
    // the buffer starts in stereo.
    EXPECT_EQ(b.getNumChannels(), 2);
    EXPECT_EQ(b.getNumSamples(), 512);

    b.setSample(1, 100, 0.5f);
    mc.updateMultiChannelBuffer(4);
    EXPECT_EQ(b.getNumChannels(), 4);
    EXPECT_EQ(b.getNumSamples(), 512);
    EXPECT_EQ(b.getSample(1, 100), 0.5f) << "resizing keeps the content";
    // Channels added by the resize start silent.
    EXPECT_EQ(b.getSample(3, 100), 0.0f);
}

TEST(MainController, KeyboardColoursOnlyForTheColouredKeys)
{
    MainController mc;
    auto& keys = mc.getKeyboardState();

    // Key 126 is the highest one that takes a colour; 127 and -1 are dropped without touching a
    // neighbour.
    mc.setKeyboardColour(126, juce::Colours::red);
    mc.setKeyboardColour(127, juce::Colours::blue); // outside: ignored
    mc.setKeyboardColour(-1, juce::Colours::blue);

    EXPECT_EQ(keys.getColourForSingleKey(126), juce::Colours::red);
    EXPECT_EQ(keys.getColourForSingleKey(127), juce::Colour(0x00000000));

    mc.setLowestKeyToDisplay(-20); // no range check
    EXPECT_EQ(keys.getLowestKey(), -20);
}

TEST(MainController, KeyboardNotesReachTheMasterChainLikeMidiInput)
{
    test::BlockController mc;
    mc.prepareToPlay(48000.0, 256);

    // Renders one block without MIDI input and returns the events left in the master chain's
    // buffer. They are copied out, because the next block reuses that buffer.
    const auto blockEvents = [&mc]
    {
        juce::MidiBuffer midi;
        auto b = test::makeConstantBuffer(256);
        mc.processBlockCommon(b, midi);

        std::vector<RunaEvent> events;

        for (const auto& e : mc.getChain().getEventBuffer())
            events.push_back(e);

        return events;
    };

    EXPECT_TRUE(blockEvents().empty());

    mc.getKeyboardState().noteOn(1, 69, 1.0f);
    // Queued after the note and expected after it in the block as well. The value 12288 lies
    // halfway between the centre 8192 and the top of the 14-bit wheel range.
    mc.getKeyboardState().addPendingMessage(juce::MidiMessage::pitchWheel(1, 12288));
    const auto played = blockEvents();
    // Asserted, since the next lines index into the vector.
    ASSERT_EQ(played.size(), 2u);
    EXPECT_TRUE(played[0].isNoteOn());
    EXPECT_EQ(played[0].getNoteNumber(), 69);
    EXPECT_TRUE(played[1].isPitchWheel());

    EXPECT_TRUE(blockEvents().empty()) << "each message reaches one block";

    mc.getKeyboardState().noteOff(1, 69, 0.0f);
    const auto released = blockEvents();
    ASSERT_EQ(released.size(), 1u);
    EXPECT_TRUE(released[0].isNoteOff());
    EXPECT_EQ(released[0].getNoteNumber(), 69);
}

TEST(MainController, AllNotesOffWithoutKillingOnlyRecordsTheRequest)
{
    MainController mc;
    EXPECT_FALSE(mc.checkAndResetAllNotesOffRequest());
    mc.allNotesOff(false);
    // Reading the request clears it, so the code that handles it acts once for each call.
    EXPECT_TRUE(mc.checkAndResetAllNotesOffRequest());
    EXPECT_FALSE(mc.checkAndResetAllNotesOffRequest()) << "read once";

    EXPECT_FALSE(mc.checkAndResetMidiInputFlag()) << "no MIDI input yet";
    EXPECT_EQ(mc.getNumActiveVoices(), 0);
    mc.allNotesOff(true); // no master chain: nothing to kill
}

TEST(MainController, ScalarMembersStartAtTheirDefaults)
{
    MainController mc;
    EXPECT_EQ(mc.getGlobalPitchFactor(), 1.0);
    EXPECT_EQ(mc.getGlobalMidiPlaybackRatio(), 1.0);
    EXPECT_EQ(mc.getMaximumBlockSize(), 512);
    EXPECT_EQ(mc.getOversamplingFactor(), 1);
    EXPECT_EQ(mc.getMinimumSampleRate(), 0.0);
    // The host values start at 0, unlike the processing values, which start at -1.
    EXPECT_EQ(mc.getHostBlockSize(), 0);
    EXPECT_EQ(mc.getHostSampleRate(), 0.0);
    EXPECT_EQ(mc.getCpuUsage(), 0.0f);
    // A position of -1 means that no preview is playing; 0 would already be the first sample.
    EXPECT_EQ(mc.getPreviewBufferPosition(), -1);
    EXPECT_FALSE(mc.isBeingDestroyed());
    EXPECT_FALSE(mc.isInsideAudioRendering());
    EXPECT_TRUE(mc.isTimerRunning()) << "the undo-transaction timer";
    EXPECT_TRUE(mc.getPluginBypassHandler().isTimerRunning());
    EXPECT_EQ(mc.getMasterClock().getSyncMode(), TransportClock::SyncMode::Inactive);
    EXPECT_FALSE(mc.getMasterClock().isGridEnabled());
    EXPECT_EQ(mc.getMasterClock().getClockGrid(), 19);
    EXPECT_NE(mc.getGlobalVariableObject(), nullptr);
}

// Decides by the tree's type whether a preset is loaded. A SynthChain is taken directly or from
// inside a snippet, and a missing ID is replaced by a default one. For other types the controller
// keeps its fresh "Master Chain".
TEST(MainController, PresetContainersByType)
{
    struct Case
    {
        juce::ValueTree tree;
        juce::String expectedId;
    };

    const auto chainTree = [](const juce::String& type, const juce::String& id)
    {
        juce::ValueTree v("Processor");
        v.setProperty("Type", type, nullptr);
        v.setProperty("ID", id, nullptr);
        return v;
    };

    juce::ValueTree snippet("extended_snippet");
    snippet.addChild(chainTree("SynthChain", "FromSnippet"), -1, nullptr);

    juce::ValueTree withoutId("Processor");
    withoutId.setProperty("Type", "SynthChain", nullptr);

    const Case cases[] = {
        {chainTree("SynthChain", "Loaded"), "Loaded"},
        {snippet, "FromSnippet"},
        {withoutId, "MainSynthChain"},
        {chainTree("StreamingSampler", "Ignored"), "Master Chain"},
        {juce::ValueTree("Preset"), "Master Chain"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.expectedId);
        // A new controller for each case, so "Master Chain" cannot be a leftover of an earlier
        // load.
        test::BlockController mc;
        mc.loadPresetFromValueTree(c.tree);
        EXPECT_EQ(mc.getChain().getId(), c.expectedId);
        // Both flags have to be down after refused trees too, or the controller would look busy
        // from then on.
        EXPECT_FALSE(mc.isBuildingModules());
        EXPECT_FALSE(mc.getSampleManager().isLoadingPending());
    }
}

TEST(MainController, PresetLoadRepreparesWithTheHostValues)
{
    test::BlockController mc;
    mc.prepareToPlay(44100.0, 256);
    // The host rate of 44100 lies below this minimum, so the engine runs at twice the rate: 88200
    // Hz, with blocks of 2 * 256 = 512 samples.
    mc.setMinimumSampleRate(88200.0);
    ASSERT_EQ(mc.getOversamplingFactor(), 2);
    ASSERT_EQ(mc.getProcessingSampleRate(), 88200.0);

    juce::ValueTree v("Processor");
    v.setProperty("Type", "SynthChain", nullptr);
    v.setProperty("ID", "Loaded", nullptr);
    mc.loadPresetFromValueTree(v);

    EXPECT_EQ(mc.getChain().getId(), "Loaded");
    // The load has to prepare with the host's 44100 and 256. Passing the processing values back in
    // would turn 88200 into the host rate.
    EXPECT_EQ(mc.getProcessingSampleRate(), 88200.0) << "still twice the host rate";
    EXPECT_EQ(mc.getProcessingBufferSize(), 512);
    EXPECT_EQ(mc.getHostSampleRate(), 44100.0);
}

TEST(MainController, AStringThrownWhileBuildingEndsTheLoadWithoutAStuckLoading)
{
    // Counts the prepare calls so that it can throw at a chosen one.
    struct Thrower
    {
        int numPrepares = 0;
        JUCE_DECLARE_WEAK_REFERENCEABLE(Thrower)
    };

    test::BlockController mc;
    mc.prepareToPlay(44100.0, 256);
    // This has to hold for the test to mean anything: with the engine running, a later step could
    // clear the loading flag and hide that the load itself left it set.
    ASSERT_FALSE(mc.getKillStateHandler().isActive()) << "no block yet: nothing ends the loading later";

    // the reset prepares first, the re-prepare after the build throws
    Thrower thrower;
    mc.getSpecBroadcaster().addListener(
        thrower,
        [](Thrower& t, double, int)
        {
            // The first call belongs to the reset and has to succeed, so that the new chain is
            // already in place when the second one throws.
            if (++t.numPrepares == 2)
                throw juce::String("broken module");
        },
        false);

    juce::ValueTree v("Processor");
    v.setProperty("Type", "SynthChain", nullptr);
    v.setProperty("ID", "Partial", nullptr);
    mc.loadPresetFromValueTree(v);

    EXPECT_EQ(thrower.numPrepares, 2);
    EXPECT_EQ(mc.getChain().getId(), "Partial") << "the tree may stay partly built";
    EXPECT_FALSE(mc.isBuildingModules());
    EXPECT_FALSE(mc.getSampleManager().isLoadingPending());

    // The listener is a local that is destroyed before the controller, so it leaves the
    // broadcaster first.
    mc.getSpecBroadcaster().removeListener(&thrower);
}

TEST(MainController, ResetBringsTheControllerBack)
{
    test::BlockController mc;
    mc.prepareToPlay(48000.0, 128);

    // Sets a value in each place the reset has to clear, all of them different from the defaults
    // checked below.
    mc.setKeyboardColour(60, juce::Colours::green);
    mc.getGlobalVariableObject()->setProperty("x", 1);
    mc.getMasterClock().setSyncMode(TransportClock::SyncMode::SyncInternal);
    mc.getMasterClock().setClockGrid(true, 3);

    juce::ValueTree tree("t");
    mc.getControlUndoManager()->beginNewTransaction();
    tree.setProperty("a", 1, mc.getControlUndoManager());
    // Makes sure there is something to undo, or the check after the reset would pass without the
    // history being cleared.
    ASSERT_TRUE(mc.getControlUndoManager()->canUndo());

    mc.clearPreset(0);

    EXPECT_EQ(mc.getKeyboardState().getColourForSingleKey(60), juce::Colour(0x00000000));
    EXPECT_FALSE(mc.getGlobalVariableObject()->hasProperty("x"));
    EXPECT_EQ(mc.getMasterClock().getSyncMode(), TransportClock::SyncMode::Inactive);
    EXPECT_FALSE(mc.getMasterClock().isGridEnabled());
    EXPECT_FALSE(mc.getControlUndoManager()->canUndo());
    EXPECT_EQ(mc.getProcessingBufferSize(), 128) << "prepared again with the host values";
}

TEST(MainController, PreviewBuffersUpToTheLimitGoInAtOnce)
{
    // Records each state change and the length of the buffer that came with it.
    struct PreviewRecorder : public MainController::BufferPreviewListener
    {
        void previewStateChanged(bool isPlaying, const juce::AudioSampleBuffer& b) override
        {
            states.push_back(isPlaying);
            lastLength = b.getNumSamples();
        }

        std::vector<bool> states;
        int lastLength = -1;
    };

    for (int length : {MainController::MaxPreviewBufferSizeOffLoadingThread,
                       MainController::MaxPreviewBufferSizeOffLoadingThread + 1})
    {
        SCOPED_TRACE(length);
        test::BlockController mc;
        mc.prepareToPlay(48000.0, 512);

        PreviewRecorder l;
        mc.addPreviewListener(&l);
        // Added a second time on purpose: a duplicate neither gets another first call nor a second
        // call when playback starts.
        mc.addPreviewListener(&l);
        EXPECT_EQ(l.states, std::vector<bool>{false}) << "told once, at once";

        juce::AudioSampleBuffer b(1, length);
        // JUCE does not clear a newly allocated audio buffer, so it is silenced before use.
        b.clear();
        mc.setBufferToPlay(b, 96000.0);

        // the engine has not run, so even the long one was installed by the
        // kill-and-call step at once
        EXPECT_EQ(mc.getPreviewBufferPosition(), 0);
        EXPECT_EQ(mc.getPreviewBuffer().getNumSamples(), length);
        // The buffer has 96000 Hz and the engine runs at 48000 Hz, so the reader moves 96000 /
        // 48000 = 2 samples per output sample.
        EXPECT_EQ(mc.getPreviewBufferSpeed(), 2.0);
        EXPECT_EQ(l.states, (std::vector<bool>{false, true}));
        EXPECT_EQ(l.lastLength, length);

        // Stopping starts a fade instead of ending the preview at once.
        mc.stopBufferToPlay();
        EXPECT_TRUE(mc.isPreviewFading());
        // The recorder is destroyed before the controller, so it has to be removed while it still
        // exists.
        mc.removePreviewListener(&l);
    }
}

TEST(MainController, LongPreviewWaitsForTheLoadingThreadWhileAudioRuns)
{
    test::BlockController mc;
    mc.prepareToPlay(48000.0, 256);

    std::atomic<bool> stop{false};
    std::thread audio(
        [&]
        {
            juce::MidiBuffer midi;

            while (!stop.load())
            {
                auto b = test::makeConstantBuffer(256);
                mc.processBlockCommon(b, midi);
                juce::Thread::sleep(1);
            }
        });

    // Until the kill state handler has seen blocks, the engine does not count as running and the
    // long buffer would go in directly.
    while (!mc.getKillStateHandler().isInitialised())
        juce::Thread::sleep(1);

    juce::AudioSampleBuffer shortOne(1, 100);
    shortOne.clear();
    // The audio thread keeps rendering here, yet the new length can be read right after the call.
    mc.setBufferToPlay(shortOne, 48000.0);
    EXPECT_EQ(mc.getPreviewBuffer().getNumSamples(), 100) << "short buffers go in at once";

    juce::AudioSampleBuffer longOne(1, MainController::MaxPreviewBufferSizeOffLoadingThread + 1);
    longOne.clear();
    mc.setBufferToPlay(longOne, 48000.0);

    // the loading thread swaps the buffer under the audio lock
    const auto previewLength = [&]
    {
        const juce::ScopedLock sl(mc.getLock());
        return mc.getPreviewBuffer().getNumSamples();
    };

    // Polls for up to about five seconds. The length stays at 100 until the loading thread has
    // installed the long buffer.
    for (int i = 0; i < 5000 && previewLength() == 100; ++i)
        juce::Thread::sleep(1);

    stop.store(true);
    audio.join();
    EXPECT_EQ(mc.getPreviewBuffer().getNumSamples(), MainController::MaxPreviewBufferSizeOffLoadingThread + 1);
}

// The voice limit of a synth is its own setting times the controller's multiplier: 64 * 1/4 = 16.
// Changing the setting alone does not touch existing synths.
TEST(MainController, RebuiltVoiceLimitsFollowTheMultiplier)
{
    test::BlockController mc;
    auto* synth = mc.addSynth("Voices");
    synth->setAttribute(ModulatorSynth::VoiceLimit, 64.0f, dispatch::DispatchType::sendNotificationSync);
    ASSERT_EQ(synth->getEffectiveVoiceLimit(), 64);

    mc.setVoiceAmountSetting(4);
    EXPECT_EQ(synth->getEffectiveVoiceLimit(), 64) << "only a rebuild applies it";
    mc.rebuildVoiceLimits();
    EXPECT_EQ(synth->getEffectiveVoiceLimit(), 16);
}

TEST(MainController, ClearingWhileBeingDestroyedResetsAtOnce)
{
    test::BlockController mc;
    mc.prepareToPlay(48000.0, 256);

    // a block on an audio thread: the engine now runs, so work that is not
    // urgent would wait for the sample-loading thread
    std::thread audio(
        [&mc]
        {
            auto b = test::makeConstantBuffer(256);
            juce::MidiBuffer midi;
            mc.processBlockCommon(b, midi);
        });
    // One finished block is enough: the engine still counts as running after the thread has ended,
    // which the next line makes sure of.
    audio.join();
    ASSERT_TRUE(mc.getKillStateHandler().isAudioRunning());

    mc.setKeyboardColour(10, juce::Colours::red);
    // From here on the reset may not be handed to another thread, which could come too late for a
    // controller that is going away.
    mc.markBeingDestroyed();
    EXPECT_TRUE(mc.isBeingDestroyed());

    mc.clearPreset(0);
    // Checked without waiting, so a reset that was merely queued would fail here.
    EXPECT_EQ(mc.getKeyboardState().getColourForSingleKey(10), juce::Colour(0x00000000));
}

TEST(MainController, EachTimerTickStartsANewUndoStep)
{
    MainController mc;
    auto* um = mc.getControlUndoManager();
    juce::ValueTree tree("t");

    tree.setProperty("a", 1, um);
    tree.setProperty("b", 2, um); // same tick: one step
    // Called by hand, as the test does not run the message loop that drives the real timer.
    mc.timerCallback();
    tree.setProperty("c", 3, um);

    // Takes back "c" alone, because the tick closed the step before it. The second undo then
    // removes "a" and "b" together.
    um->undo();
    EXPECT_FALSE(tree.hasProperty("c"));
    EXPECT_TRUE(tree.hasProperty("b"));

    um->undo();
    EXPECT_FALSE(tree.hasProperty("a"));
    EXPECT_FALSE(tree.hasProperty("b"));
}

TEST(MainController, TheAnimationManagerIsMadeAndInitialisedOnceOnFirstUse)
{
    MainController mc;
    // Sized before the threads start, so each one writes to its own element and the vector does
    // not move underneath them.
    std::vector<RLottieManager*> seen(4, nullptr);

    {
        std::vector<std::thread> threads;

        for (auto& m : seen)
            threads.emplace_back([&mc, &m] { m = mc.getRLottieManager(); });

        // The results may be read only after the joins, and leaving the scope with a joinable
        // thread would end the program.
        for (auto& t : threads)
            t.join();
    }

    ASSERT_NE(seen[0], nullptr);

    for (auto* m : seen)
        EXPECT_EQ(m, seen[0]);

    // An empty status together with no overlay message shows that the initialisation reported no
    // problem.
    EXPECT_TRUE(seen[0]->getStatusText().isEmpty());
    EXPECT_FALSE(mc.hasOverlayMessage());

    auto* framework = dynamic_cast<RunaRLottieManager*>(seen[0]);
    ASSERT_NE(framework, nullptr);
    EXPECT_EQ(framework->getMainController(), &mc);
}

TEST(MainController, StyledComboBoxesTakeTheInstalledLookAndThePopupColours)
{
    struct InstalledLook : public juce::LookAndFeel_V4
    {
    };

    int made = 0;
    // Made before the factory is installed and not asked for its look until the factory is gone,
    // so it shows what a controller does without one.
    MainController plain;
    // Setting a factory returns the one that was installed before. It is put back at the end, as
    // the factory is shared by later controllers.
    auto installed = MainController::setGlobalLookAndFeelFactory(
        [&made](MainController&)
        {
            ++made;
            return std::make_unique<InstalledLook>();
        });

    {
        MainController mc;
        juce::ComboBox first, second;
        mc.styleComboBox(first);
        mc.styleComboBox(second);

        EXPECT_NE(dynamic_cast<InstalledLook*>(&first.getLookAndFeel()), nullptr);
        EXPECT_EQ(&second.getLookAndFeel(), &first.getLookAndFeel()) << "one look per controller";
        // Two boxes were styled, but the look is made once and then reused. The count also shows
        // that the other controller has not asked for one yet.
        EXPECT_EQ(made, 1);

        const std::pair<int, juce::uint32> colours[] = {{0xff123532, 0x00000000},
                                                        {0xff123533, 0x66333333},
                                                        {0xff123534, 0xfb111111},
                                                        {0xff123535, juce::Colours::white.withAlpha(0.3f).getARGB()},
                                                        {0xff123536, 0xffffffff}};

        for (const auto& [id, argb] : colours)
        {
            // Asks whether the colour was set on the box itself; the lookup in the next line alone
            // could also be answered by the look and feel.
            EXPECT_TRUE(first.isColourSpecified(id)) << juce::String::toHexString(id);
            EXPECT_EQ(first.findColour(id).getARGB(), argb) << juce::String::toHexString(id);
        }

        first.setLookAndFeel(nullptr);
        second.setLookAndFeel(nullptr);
    }

    MainController::setGlobalLookAndFeelFactory({});
    EXPECT_EQ(dynamic_cast<InstalledLook*>(&plain.getGlobalLookAndFeel()), nullptr)
        << "without a factory JUCE's own look";
    MainController::setGlobalLookAndFeelFactory(std::move(installed));
}

} // namespace
} // namespace runa
