#include "ui/frontend/DeactiveOverlay.h"

#include "frontend/SampleManager.h"
#include "resources/files/FrontendHandler.h"
#include "tests/TemporaryFolder.h"
#include "tests/core/threads/MessageLoopHelpers.h"
#include "tests/modules/synth/TestMasterChain.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace runa
{
namespace
{

using Overlay = OverlayMessageBroadcaster;

class DeactiveOverlayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // the sample folder link goes into the app-data folder
        folder = test::uniqueTempFolder("runa-overlay-test");
        ASSERT_TRUE(folder.createDirectory());

        if (const char* old = std::getenv("XDG_CONFIG_HOME"))
            previousConfigHome = old;

        setenv("XDG_CONFIG_HOME", folder.getChildFile("config").getFullPathName().toRawUTF8(), 1);
        mc = std::make_unique<test::MasterChainController>();
    }

    void TearDown() override
    {
        mc = nullptr;

        if (previousConfigHome.isNotEmpty())
            setenv("XDG_CONFIG_HOME", previousConfigHome.toRawUTF8(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");

        folder.deleteRecursively();
    }

    OverlayMessageBroadcaster& broadcaster() { return *mc; }

    /** Sends the message and lets the message thread deliver it. */
    void send(DeactiveOverlay& o, int state, const juce::String& text)
    {
        broadcaster().sendOverlayMessage(state, text);
        test::runMessageLoopUntil([&] { return o.isStateActive(state); }, 2000);
    }

    juce::File folder;
    juce::String previousConfigHome;
    std::unique_ptr<test::MasterChainController> mc;
};

TEST_F(DeactiveOverlayTest, ShowsTheFixedTextOrTheSendersTextOfEachState)
{
    struct Case
    {
        int state;
        bool showsSenderText;
        bool offersFolder;
        bool canBeDismissed;
    };

    const Case cases[] = {
        {Overlay::AppDataDirectoryNotFound, false, false, false},
        {Overlay::SamplesNotInstalled, false, true, false},
        {Overlay::SamplesNotFound, false, true, false},
        {Overlay::IllegalBufferSize, false, false, false},
        {Overlay::CustomErrorMessage, true, false, true},
        {Overlay::CustomInformation, true, false, true},
        {Overlay::CriticalCustomErrorMessage, true, false, false},
    };

    for (const auto& c : cases)
    {
        // a new overlay shows the controller's last message, so each case has its own
        mc = std::make_unique<test::MasterChainController>();

        DeactiveOverlay o(mc.get());
        o.setSize(1280, 760);
        EXPECT_FALSE(o.isVisible()) << c.state;

        send(o, c.state, "sender text");

        EXPECT_TRUE(o.isVisible()) << c.state;
        EXPECT_EQ(o.getShownState(), c.state);
        EXPECT_EQ(o.getShownText(), c.showsSenderText ? juce::String("sender text") : Overlay::getStateText(c.state))
            << c.state;
        EXPECT_EQ(o.getChooseFolderButton().isVisible(), c.offersFolder) << c.state;
        EXPECT_EQ(o.getDismissButton().isVisible(), c.canBeDismissed) << c.state;

        juce::Image image(juce::Image::ARGB, 1280, 760, true);
        juce::Graphics g(image);
        o.paintEntireComponent(g, false);

        o.clearAllStates();
        EXPECT_FALSE(o.isVisible()) << c.state;
        EXPECT_EQ(o.getShownState(), -1);
    }
}

TEST_F(DeactiveOverlayTest, AMessageSentBeforeTheOverlayExistedIsShownAtOnce)
{
    broadcaster().sendOverlayMessage(Overlay::CustomErrorMessage, "early");
    test::runMessageLoopFor(20);

    DeactiveOverlay o(mc.get());
    EXPECT_TRUE(o.isVisible());
    EXPECT_EQ(o.getShownText(), "early");
}

TEST_F(DeactiveOverlayTest, DismissingShowsTheNextStateAndNeverTheCriticalOne)
{
    DeactiveOverlay o(mc.get());

    send(o, Overlay::CustomInformation, "info");
    send(o, Overlay::CustomErrorMessage, "error");
    EXPECT_EQ(o.getShownText(), "error");

    o.getDismissButton().triggerClick();
    test::runMessageLoopUntil([&] { return !o.isStateActive(Overlay::CustomErrorMessage); }, 2000);
    EXPECT_EQ(o.getShownText(), "info");

    o.getDismissButton().triggerClick();
    test::runMessageLoopUntil([&] { return !o.isVisible(); }, 2000);
    EXPECT_FALSE(o.hasActiveStates());

    // the critical state can only be cleared by the owner
    o.setState(Overlay::CriticalCustomErrorMessage, true);
    EXPECT_FALSE(o.getDismissButton().isVisible());
}

TEST_F(DeactiveOverlayTest, StatesWithoutMeaningAreIgnored)
{
    DeactiveOverlay o(mc.get());

    for (const int state : {-1, DeactiveOverlay::MaxStates, 1 << 30})
    {
        o.overlayChanged(state, "odd");
        EXPECT_FALSE(o.hasActiveStates()) << state;
        EXPECT_TRUE(o.getTextForState(state).isEmpty());
    }

    o.overlayChanged(20, "unknown state");
    EXPECT_TRUE(o.isVisible());
    EXPECT_EQ(o.getShownText(), "unknown state");
}

TEST_F(DeactiveOverlayTest, ChoosingTheSampleFolderLinksItAndChecksTheSamplesAgain)
{
    DeactiveOverlay o(mc.get());
    send(o, Overlay::SamplesNotFound, "The sample x was not found.");

    const auto chosen = folder.getChildFile("My Samples");
    juce::StringArray told;

    o.setFolderChooser([chosen](std::function<void(const juce::File&)> done) { done(chosen); });
    o.setNotifier([&told](const juce::String& text) { told.add(text); });

    o.getChooseFolderButton().triggerClick();
    test::runMessageLoopUntil([&] { return !told.isEmpty(); }, 2000);

    EXPECT_TRUE(chosen.isDirectory());
    EXPECT_EQ(FrontendHandler::getGlobalSampleFolder(), chosen);

    // the controller has no sample maps, so every sample is there now
    EXPECT_TRUE(mc->getSampleManager().getProjectHandler().areAllSamplesFound());
    EXPECT_FALSE(o.isStateActive(Overlay::SamplesNotFound));
    EXPECT_FALSE(o.isVisible());

    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains("new instance"));

    // a cancelled choice changes nothing
    o.setFolderChooser([](std::function<void(const juce::File&)> done) { done(juce::File()); });
    o.relocateSampleFolder(juce::File());
    EXPECT_EQ(told.size(), 1);
}

TEST_F(DeactiveOverlayTest, UnregistersWhenDeleted)
{
    const int before = broadcaster().getNumOverlayListeners();

    {
        DeactiveOverlay o(mc.get());
        EXPECT_EQ(broadcaster().getNumOverlayListeners(), before + 1);
    }

    EXPECT_EQ(broadcaster().getNumOverlayListeners(), before);

    // a delivery after that reaches nobody and nothing breaks
    broadcaster().sendOverlayMessage(Overlay::CustomInformation, "late");
    test::runMessageLoopFor(20);
}

} // namespace
} // namespace runa
