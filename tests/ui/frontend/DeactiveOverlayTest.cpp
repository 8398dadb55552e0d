/*
 * Checks how DeactiveOverlay turns the states sent by a controller into one text and a set of
 * buttons. Messages go through the controller's OverlayMessageBroadcaster and arrive on the
 * message loop, while setState and overlayChanged act on the overlay directly. Several states can
 * be active at once, and rules decide whose text is shown and what the buttons do. The fixture
 * points the app-data folder at a temporary one, because choosing a sample folder stores a link
 * there.
 */
#include "ui/frontend/DeactiveOverlay.h"

#include "core/gui/ModalBaseWindow.h"
#include "frontend/SampleManager.h"
#include "frontend/dialogs/SampleDataImporter.h"
#include "resources/files/FrontendHandler.h"
#include "tests/TemporaryFolder.h"
#include "tests/core/threads/MessageLoopHelpers.h"
#include "tests/modules/synth/TestMasterChain.h"
#include "tests/resources/dialogs/ScriptedDialogPresenter.h"

#include "tests/ui/frontend/SnapshotOutput.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace runa
{
namespace
{

using Overlay = OverlayMessageBroadcaster;

// Keeps the environment variable, the temporary folder and the controller together, so that each
// test starts fresh and leaves nothing behind.
class DeactiveOverlayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // the sample folder link goes into the app-data folder
        folder = test::uniqueTempFolder("runa-overlay-test");
        ASSERT_TRUE(folder.createDirectory());

        // The value is copied into a String, because the pointer from getenv may no longer hold it
        // after setenv.
        if (const char* old = std::getenv("XDG_CONFIG_HOME"))
            previousConfigHome = old;

        // Set before the controller is made, so that a lookup of the folder during its
        // construction already ends up in the temporary one.
        setenv("XDG_CONFIG_HOME", folder.getChildFile("config").getFullPathName().toRawUTF8(), 1);
        mc = std::make_unique<test::MasterChainController>();
    }

    void TearDown() override
    {
        // The controller goes while the variable still points to the temporary folder; after that
        // the old value can come back and the folder can be deleted.
        mc = nullptr;

        // An empty earlier value counts as none, and the variable is then removed.
        if (previousConfigHome.isNotEmpty())
            setenv("XDG_CONFIG_HOME", previousConfigHome.toRawUTF8(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");

        folder.deleteRecursively();
    }

    // Reads mc at each call, so it follows a test that puts a new controller there.
    OverlayMessageBroadcaster& broadcaster() { return *mc; }

    /** Sends the message and lets the message thread deliver it. */
    void send(DeactiveOverlay& o, int state, const juce::String& text)
    {
        // Delivery is asynchronous. The wait ends when the state is active or after two seconds
        // and reports no failure itself, so the caller's checks have to show it.
        broadcaster().sendOverlayMessage(state, text);
        test::runMessageLoopUntil([&] { return o.isStateActive(state); }, 2000);
    }

    juce::File folder;
    juce::String previousConfigHome;
    std::unique_ptr<test::MasterChainController> mc;
};

TEST_F(DeactiveOverlayTest, ShowsTheFixedTextOrTheSendersTextOfEachState)
{
    // What one state is expected to show when it is the active one.
    struct Case
    {
        int state;
        bool showsSenderText;
        bool offersFolder;
        bool canBeDismissed;
    };

    // The three custom states show the sender's text, the other four a fixed one. Missing samples
    // can be dismissed, samples that were not installed can't, though both offer the folder
    // choice.
    const Case cases[] = {
        {Overlay::AppDataDirectoryNotFound, false, false, false},
        {Overlay::SamplesNotInstalled, false, true, false},
        {Overlay::SamplesNotFound, false, true, true},
        {Overlay::IllegalBufferSize, false, false, false},
        {Overlay::CustomErrorMessage, true, false, true},
        {Overlay::CustomInformation, true, false, true},
        {Overlay::CriticalCustomErrorMessage, true, false, false},
    };

    for (const auto& c : cases)
    {
        // a new overlay shows the controller's last message, so each case has its own
        mc = std::make_unique<test::MasterChainController>();

        // Local to the loop body, so it is gone before the next round replaces the controller it
        // refers to.
        DeactiveOverlay o(mc.get());
        o.setSize(1280, 760);
        EXPECT_FALSE(o.isVisible()) << c.state;

        send(o, c.state, "sender text");

        EXPECT_TRUE(o.isVisible()) << c.state;
        EXPECT_EQ(o.getShownState(), c.state);
        // "sender text" is sent with every state, so the fixed texts also show that a sender can't
        // replace them.
        EXPECT_EQ(o.getShownText(), c.showsSenderText ? juce::String("sender text") : Overlay::getStateText(c.state))
            << c.state;
        EXPECT_EQ(o.getDescriptionLabel().getText(), o.getShownText());
        EXPECT_EQ(o.getInstallButton().isVisible(), c.state == Overlay::SamplesNotInstalled) << c.state;
        EXPECT_EQ(o.getChooseFolderButton().isVisible(), c.offersFolder) << c.state;
        EXPECT_EQ(o.getDismissButton().isVisible(), c.canBeDismissed) << c.state;

        juce::Image image(juce::Image::ARGB, 1280, 760, true);
        juce::Graphics g(image);
        // Paints each state once while it is active; the pixels are not compared.
        o.paintEntireComponent(g, false);

        o.clearAllStates();
        EXPECT_FALSE(o.isVisible()) << c.state;
        // -1 stands for no state.
        EXPECT_EQ(o.getShownState(), -1);
    }
}

TEST_F(DeactiveOverlayTest, AMessageSentBeforeTheOverlayExistedIsShownAtOnce)
{
    broadcaster().sendOverlayMessage(Overlay::CustomErrorMessage, "early");
    // Delivers the message while no overlay exists. The one made next can't receive it as an event
    // and has to take it from the controller.
    test::runMessageLoopFor(20);

    DeactiveOverlay o(mc.get());
    EXPECT_TRUE(o.isVisible());
    EXPECT_EQ(o.getShownText(), "early");
}

TEST_F(DeactiveOverlayTest, IgnoreClearsTheMessagesAndNeverTheCriticalOne)
{
    DeactiveOverlay o(mc.get());
    o.setSize(800, 500);

    send(o, Overlay::CustomInformation, "info");
    EXPECT_EQ(o.getDismissButton().getButtonText(), "OK");
    // The information stays active below the error: the error now decides the text, and the button
    // changes from "OK" to "Ignore".
    send(o, Overlay::CustomErrorMessage, "error");
    EXPECT_EQ(o.getShownText(), "error");
    EXPECT_EQ(o.getDismissButton().getButtonText(), "Ignore");
    EXPECT_EQ(o.getFadeLevel(), 10);

    // one press clears both messages; the overlay goes one tick later
    o.getDismissButton().triggerClick();
    // The click is posted as a message, so the loop runs until both states are gone.
    test::runMessageLoopUntil([&] { return !o.hasActiveStates(); }, 2000);
    EXPECT_TRUE(o.isVisible());
    test::runMessageLoopUntil([&] { return !o.isVisible(); }, 2000);
    EXPECT_FALSE(o.isVisible());

    // the critical state can only be cleared by the owner
    o.setState(Overlay::CriticalCustomErrorMessage, true);
    EXPECT_FALSE(o.getDismissButton().isVisible());
    EXPECT_FALSE(o.getChooseFolderButton().isVisible());
}

TEST_F(DeactiveOverlayTest, RulesOfSeveralStatesInOrder)
{
    DeactiveOverlay o(mc.get());
    o.setSize(800, 500);

    // the state-10 rule comes after the state-12 one; the text is state 10's
    send(o, Overlay::CustomErrorMessage, "error");
    send(o, Overlay::SamplesNotFound, "");
    EXPECT_EQ(o.getShownText(), Overlay::getStateText(Overlay::SamplesNotFound));
    EXPECT_TRUE(o.getChooseFolderButton().isVisible());
    EXPECT_TRUE(o.getDismissButton().isVisible());
    // The buttons are stacked, with the dismiss button 40 pixels below the folder button. The text
    // has to stay clear of them.
    EXPECT_EQ(o.getDismissButton().getY(), o.getChooseFolderButton().getY() + 40);
    EXPECT_FALSE(o.getDescriptionLabel().getBounds().intersects(o.getChooseFolderButton().getBounds()));

    // Ignore with 12 active clears the messages only; the next press ignores the missing samples
    o.getDismissButton().triggerClick();
    // Waits for the one state and not for an overlay without states, since SamplesNotFound stays
    // active after this press.
    test::runMessageLoopUntil([&] { return !o.isStateActive(Overlay::CustomErrorMessage); }, 2000);
    EXPECT_TRUE(o.isStateActive(Overlay::SamplesNotFound));

    // Set to false first, so that the true read below must come from the second press.
    mc->getSampleManager().getProjectHandler().setAllSamplesFound(false);
    o.getDismissButton().triggerClick();
    test::runMessageLoopUntil([&] { return !o.hasActiveStates(); }, 2000);
    EXPECT_TRUE(mc->getSampleManager().getProjectHandler().areAllSamplesFound());

    // the critical state hides every button
    o.setState(Overlay::SamplesNotInstalled, true);
    EXPECT_TRUE(o.getInstallButton().isVisible());
    o.setState(Overlay::CriticalCustomErrorMessage, true);
    EXPECT_FALSE(o.getInstallButton().isVisible());
}

TEST_F(DeactiveOverlayTest, OneBlurredSnapshotPerAppearance)
{
    // Declared before the overlay, so the child is destroyed first and leaves a parent that still
    // exists.
    juce::Component parent;
    parent.setSize(300, 200);
    DeactiveOverlay o(mc.get());
    parent.addAndMakeVisible(o);
    o.setBounds(parent.getLocalBounds());

    send(o, Overlay::CustomInformation, "info");
    // The snapshot is not there as soon as the state is active, so it gets a wait of its own. It
    // has the overlay's width of 300.
    test::runMessageLoopUntil([&] { return o.getProcessedSnapshot().isValid(); }, 2000);
    ASSERT_TRUE(o.getProcessedSnapshot().isValid());
    EXPECT_EQ(o.getProcessedSnapshot().getWidth(), 300);

    juce::Image image(juce::Image::ARGB, 300, 200, true);
    {
        // The block ends the Graphics object, and with it the drawing, before the image is used
        // again.
        juce::Graphics g(image);
        o.paintEntireComponent(g, false);
    }

    // the state-10 screen, to look at
    o.setState(Overlay::CustomInformation, false);
    o.setState(Overlay::SamplesNotFound, true);
    // Larger than the parent, which doesn't matter here because the overlay is painted on its own.
    o.setSize(800, 500);
    juce::Image shot(juce::Image::ARGB, 800, 500, true);
    {
        juce::Graphics g(shot);
        o.paintEntireComponent(g, false);
    }
    test::writeSnapshotIfAsked(shot, "overlay-state-10.png");
}

TEST_F(DeactiveOverlayTest, StatesWithoutMeaningAreIgnored)
{
    DeactiveOverlay o(mc.get());

    // One value below the range, the first one past its end and one far beyond it. Each must be
    // turned away without becoming active, and asking for its text must give an empty string.
    for (const int state : {-1, DeactiveOverlay::MaxStates, 1 << 30})
    {
        o.overlayChanged(state, "odd");
        EXPECT_FALSE(o.hasActiveStates()) << state;
        EXPECT_TRUE(o.getTextForState(state).isEmpty());
    }

    // only states 0 to 13 have a meaning
    o.overlayChanged(20, "unknown state");
    EXPECT_FALSE(o.hasActiveStates());
}

TEST_F(DeactiveOverlayTest, ChoosingTheSampleFolderLinksItAndChecksTheSamplesAgain)
{
    DeactiveOverlay o(mc.get());
    send(o, Overlay::SamplesNotFound, "The sample x was not found.");

    // The folder isn't created here; the check for a directory below shows that the choice creates
    // it.
    const auto chosen = folder.getChildFile("My Samples");
    juce::StringArray told;

    // Answers at once in place of a dialog, with the path captured by value.
    o.setFolderChooser([chosen](std::function<void(const juce::File&)> done) { done(chosen); });
    o.setNotifier([&told](const juce::String& text) { told.add(text); });

    o.getChooseFolderButton().triggerClick();
    // The notice is what the test waits for; the folder, the link and the state are read after it.
    test::runMessageLoopUntil([&] { return !told.isEmpty(); }, 2000);

    EXPECT_TRUE(chosen.isDirectory());
    // The link is read back from the app-data folder, which SetUp moved into the temporary one.
    EXPECT_EQ(FrontendHandler::getGlobalSampleFolder(), chosen);

    // the controller has no sample maps, so every sample is there now
    EXPECT_TRUE(mc->getSampleManager().getProjectHandler().areAllSamplesFound());
    EXPECT_FALSE(o.isStateActive(Overlay::SamplesNotFound));
    EXPECT_FALSE(o.isVisible());

    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains("new instance"));

    // a cancelled choice changes nothing
    o.setFolderChooser([](std::function<void(const juce::File&)> done) { done(juce::File()); });
    // An empty juce::File stands for a cancelled choice. It must not lead to a second notice, so
    // the count stays at 1.
    o.relocateSampleFolder(juce::File());
    EXPECT_EQ(told.size(), 1);
}

TEST_F(DeactiveOverlayTest, UnregistersWhenDeleted)
{
    // Compared as a difference, so listeners that the controller may already have don't matter.
    const int before = broadcaster().getNumOverlayListeners();

    {
        // The block ends the overlay's life, and its destructor has to take it off the list.
        // Otherwise the message sent below would go to a deleted object.
        DeactiveOverlay o(mc.get());
        EXPECT_EQ(broadcaster().getNumOverlayListeners(), before + 1);
    }

    EXPECT_EQ(broadcaster().getNumOverlayListeners(), before);

    // a delivery after that reaches nobody and nothing breaks
    broadcaster().sendOverlayMessage(Overlay::CustomInformation, "late");
    test::runMessageLoopFor(20);
}

// "Install Samples" opens the archive import dialog over the editor around
// the overlay; the dialog asks for the archive and the folder first.
TEST_F(DeactiveOverlayTest, InstallSamplesOpensTheImportDialogOverTheEditor)
{
    // A component that is also a ModalBaseWindow, which is what the overlay needs around it to
    // open a dialog. It doesn't own the controller, which has to outlive it.
    struct Editor : public juce::Component, public ModalBaseWindow
    {
        explicit Editor(MainController* c) : controller(c) {}
        MainController* getMainControllerToUse() override { return controller; }
        MainController* controller;
    };

    const auto archive = folder.getChildFile("Resources.rr1");
    const auto target = folder.getChildFile("Samples");
    // The archive just has to exist: the test looks at the opened dialog and never unpacks
    // anything, so one letter will do.
    ASSERT_TRUE(archive.replaceWithText("x"));
    ASSERT_TRUE(target.createDirectory());

    test::ScriptedDialogPresenter presenter;
    // The order counts: the first chooser is answered with the archive, the second with the
    // folder.
    presenter.chosenFiles = {archive, target};

    Editor editor(mc.get());
    editor.setSize(600, 400);
    DeactiveOverlay o(mc.get());
    editor.addAndMakeVisible(o);
    o.setBounds(editor.getLocalBounds());
    send(o, Overlay::SamplesNotInstalled, {});

    // Called directly and not through triggerClick, so the dialog is already open on the next
    // line.
    o.buttonClicked(&o.getInstallButton());
    ASSERT_TRUE(editor.hasModalComponent());
    auto* importer = dynamic_cast<SampleDataImporter*>(editor.getModalComponent());
    ASSERT_NE(importer, nullptr);
    EXPECT_TRUE(importer->isShownInWindow());
    EXPECT_EQ(importer->getName(), "Install Sample Archive");
    EXPECT_EQ(importer->getArchive(), archive);
    EXPECT_EQ(importer->getSampleFolder(), target);

    ASSERT_EQ(presenter.choosers.size(), 2u);
    EXPECT_EQ(presenter.choosers[0].title, "Choose the Sample Archive");
    EXPECT_EQ(presenter.choosers[0].wildcard, "*.rr1");
    EXPECT_EQ(presenter.choosers[1].kind, DialogPresenter::ChooserKind::Folder);
    // Two windows were shown along with the two choosers; the second is the one that asks for the
    // sample folder.
    ASSERT_EQ(presenter.windows.size(), 2u);
    EXPECT_EQ(presenter.windows[1].title, "Choose the Sample location folder");

    // Takes the dialog down while editor, overlay and presenter are all still there.
    editor.removeModalComponent();

    // outside an editor there is nothing to show it over
    DeactiveOverlay alone(mc.get());
    // Without a parent the press opens nothing, not even a chooser, so the count stays at the two
    // from before.
    alone.buttonClicked(&alone.getInstallButton());
    EXPECT_EQ(presenter.choosers.size(), 2u);
}

} // namespace
} // namespace runa
