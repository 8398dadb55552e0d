#include "frontend/MainController.h"

#include "core/dispatch/SingleValueSource.h"
#include "frontend/ScopedSoftBypassDisabler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace runa
{
namespace
{

struct Watcher : public ControlledObject
{
    Watcher(MainController* mc, bool reg, std::vector<int>* l, int i) : ControlledObject(mc, reg), log(l), id(i) {}

    void onControllerDestroyed() override
    {
        log->push_back(id);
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
            return false;
        });

    EXPECT_EQ(ids, (std::vector<juce::String>{"modules", "automation"}));
    EXPECT_EQ(&mc.getProcessorDispatchHandler().getRootObject(), &root);
    EXPECT_TRUE(mc.getCustomAutomationSourceManager().isTimerRunning());
}

TEST(MainController, EventIdHandlerWorksOnTheMasterBuffer)
{
    MainController mc;

    mc.getMasterEventBuffer().addEvent(RunaEvent(RunaEvent::Type::NoteOn, 60, 100, 1));
    mc.getEventHandler().assignEventIds();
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
    auto mc = std::make_unique<MainController>();

    Watcher first(mc.get(), true, &log, 1);
    auto early = std::make_unique<Watcher>(mc.get(), true, &log, 2);
    Watcher unregistered(mc.get(), false, &log, 3);
    Watcher last(mc.get(), true, &log, 4);

    EXPECT_EQ(mc->getNumRegisteredObjects(), 3);
    early.reset();
    EXPECT_EQ(mc->getNumRegisteredObjects(), 2);

    mc->unregisterControlledObject(&unregistered); // not listed: nothing happens
    EXPECT_EQ(mc->getNumRegisteredObjects(), 2);

    EXPECT_EQ(first.getMainController(), mc.get());
    mc.reset();

    EXPECT_EQ(log, (std::vector<int>{1, 4}));
    // the objects outlive the controller; their destructors must not reach it
}

TEST(MainController, HookMayDeleteALaterObject)
{
    std::vector<int> log;
    auto mc = std::make_unique<MainController>();
    std::unique_ptr<Watcher> victim;

    struct Killer : public ControlledObject
    {
        Killer(MainController* m, std::unique_ptr<Watcher>& v) : ControlledObject(m, true), target(v) {}
        void onControllerDestroyed() override { target.reset(); }
        std::unique_ptr<Watcher>& target;
    };

    Killer killer(mc.get(), victim);
    victim = std::make_unique<Watcher>(mc.get(), true, &log, 2);
    Watcher survivor(mc.get(), true, &log, 3);

    mc.reset();
    EXPECT_EQ(victim, nullptr);
    EXPECT_EQ(log, (std::vector<int>{3})) << "the deleted object is not called";
}

TEST(MainController, NullControllerIsAllowed)
{
    ControlledObject o(nullptr, true);
    EXPECT_EQ(o.getMainController(), nullptr);
}

TEST(MainController, CustomAutomationSlotsLiveInTheAutomationManager)
{
    MainController mc;
    struct Owner : public dispatch::SourceOwner, public dispatch::ListenerOwner
    {
    } owner;

    dispatch::SingleValueSource<float> slot(mc.getCustomAutomationSourceManager(), &owner, "Volume", 0);
    EXPECT_TRUE(slot.matchesPath(dispatch::HashedPath(dispatch::CharPtr("automation.Volume"))));
    EXPECT_EQ(mc.getProcessorDispatchHandler().getNumSources(), 0);
    EXPECT_EQ(mc.getCustomAutomationSourceManager().getNumSources(), 1);
}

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

    ScopedSoftBypassDisabler withoutController(nullptr);
}

TEST(MainController, DispatchSuspensionsPauseTheRootForTheirScope)
{
    using Reason = MainController::ScopedDispatchSuspension::Reason;

    for (auto reason : {Reason::ProcessorChange, Reason::Reset})
    {
        MainController mc;
        auto& root = mc.getRootDispatcher();

        {
            MainController::ScopedDispatchSuspension outer(mc, reason);
            EXPECT_EQ(root.getState(), dispatch::State::Suspended);

            {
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
    mc.notifyEnvelopesChanged(false);
    EXPECT_TRUE(mc.isChangePending());

    MainController other;
    other.notifyEnvelopesChanged(true); // no master chain: nothing to kill
    EXPECT_TRUE(other.isChangePending());
}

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

    while (!holding.load())
        std::this_thread::yield();

    std::atomic<bool> suspended{false};
    std::thread suspender(
        [&]
        {
            mc.setAudioProcessingSuspended(true);
            suspended.store(true);
        });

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
        EXPECT_EQ(mc.getVoiceAmountMultiplier(), c.expected)
            << "device " << static_cast<int>(c.device) << ", setting " << c.setting;
        EXPECT_EQ(MainController::isMemoryLimitedDevice(),
                  c.device == Device::iPadAUv3 || c.device == Device::iPhoneAUv3);
    }

    MainController::setCurrentDeviceType(Device::Desktop);
}

TEST(MainController, UptimeTransportAndRealtimeFlag)
{
    MainController mc;

    EXPECT_EQ(mc.getUptime(), 0.0);
    mc.advanceUptime(512, 44100.0);
    mc.advanceUptime(512, 44100.0);
    EXPECT_DOUBLE_EQ(mc.getUptime(), 1024.0 / 44100.0);

    // before a prepare there is no rate: nothing is added
    mc.advanceUptime(512, 0.0);
    mc.advanceUptime(512, -1.0);
    EXPECT_DOUBLE_EQ(mc.getUptime(), 1024.0 / 44100.0);

    auto* info = mc.getHostInfoObject();
    ASSERT_NE(info, nullptr);
    EXPECT_FALSE(static_cast<bool>(info->getProperty("isPlaying")));
    EXPECT_EQ(static_cast<double>(info->getProperty("ppqPosition")), 0.0);

    mc.setHostTransport(true, 12.5);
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
    auto& b = mc.getMultiChannelBuffer();

    mc.updateMultiChannelBuffer(4);
    EXPECT_EQ(b.getNumChannels(), 0) << "ignored before the first prepare";
    EXPECT_EQ(mc.getProcessingBufferSize(), -1);
    EXPECT_EQ(mc.getProcessingSampleRate(), -1.0);

    mc.prepareToPlay(0.0, 256);
    mc.prepareToPlay(44100.0, 0);
    EXPECT_EQ(mc.getProcessingBufferSize(), -1) << "invalid arguments are ignored";

    // the block size is limited to the maximum block size
    mc.prepareToPlay(48000.0, 1024);
    EXPECT_EQ(mc.getProcessingBufferSize(), 512);
    EXPECT_EQ(mc.getProcessingSampleRate(), 48000.0);
    EXPECT_EQ(b.getNumChannels(), 2);
    EXPECT_EQ(b.getNumSamples(), 512);

    b.setSample(1, 100, 0.5f);
    mc.updateMultiChannelBuffer(4);
    EXPECT_EQ(b.getNumChannels(), 4);
    EXPECT_EQ(b.getNumSamples(), 512);
    EXPECT_EQ(b.getSample(1, 100), 0.5f) << "resizing keeps the content";
    EXPECT_EQ(b.getSample(3, 100), 0.0f);
}

} // namespace
} // namespace runa
