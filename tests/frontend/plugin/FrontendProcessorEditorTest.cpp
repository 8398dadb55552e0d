// The plug-in editor on the real plug-in processor: size and scale, its
// layers, the overlay and debug-log strip, and opening and closing many
// editors, one after another and side by side.

#include "frontend/plugin/FrontendProcessorEditor.h"
#include "core/logging/DebugLogger.h"
#include "core/logging/DebugLoggerComponent.h"
#include "frontend/OverlayMessageBroadcaster.h"
#include "frontend/plugin/FrontendFactory.h"
#include "frontend/plugin/FrontendProcessor.h"
#include "modules/midi/MidiProcessorChain.h"
#include "modules/synth/ModulatorSynthChain.h"
#include "scripting/api/Content.h"
#include "scripting/modules/JavascriptMidiProcessor.h"
#include "tests/RenderedImage.h"
#include "tests/TemporaryFolder.h"
#include "tests/core/threads/MessageLoopHelpers.h"
#include "ui/floating_tiles/FloatingTile.h"
#include "ui/frontend/DeactiveOverlay.h"
#include "ui/laf/GlobalRunaLookAndFeel.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <typeinfo>
#include <vector>

namespace runa
{
namespace
{

/** Counts how often a component's bounds were set. */
struct BoundsWatcher : public juce::ComponentListener
{
    // Moves and resizes count alike, so one setBounds() call that changes both adds one.
    void componentMovedOrResized(juce::Component&, bool, bool) override { ++numCalls; }
    int numCalls = 0;
};

// Provides one processor per test and opens editors on it as needed. The editors are locals of the
// test bodies and are therefore gone before TearDown() destroys the processor they refer to.
class FrontendProcessorEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = test::uniqueTempFolder("runa-editor-test");
        ASSERT_TRUE(folder.createDirectory());

        auto* p = createFrontendProcessor(nullptr, nullptr);
        processor.reset(dynamic_cast<FrontendProcessor*>(p));
        ASSERT_NE(processor, nullptr);
    }

    void TearDown() override
    {
        // The order matters: the processor goes first, then the message loop runs to work off
        // messages still pending, and the folder is deleted last because the debug logger may have
        // been writing into it.
        processor = nullptr;
        test::runMessageLoopFor(20);
        folder.deleteRecursively();
    }

    std::unique_ptr<FrontendProcessorEditor> openEditor()
    {
        return std::make_unique<FrontendProcessorEditor>(*processor);
    }

    /** The size an editor opens with at the scale on the main display. */
    static juce::Rectangle<int> expectedOpenSize(float scale)
    {
        // Multiplies in float and cuts off the fraction, as the editor is expected to do.
        // Rounding, or calculating in double, would be off by a pixel at some scales.
        auto size = [](float s)
        { return juce::Rectangle<int>(static_cast<int>(1280.0f * s), static_cast<int>(760.0f * s)); };

        const auto* d = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();

        // Repeats the editor's decision for the machine the test runs on. A display that is too
        // low replaces the requested scale with 0.85 instead of multiplying the two. Without any
        // display the requested scale stands.
        if (d != nullptr &&
            FrontendProcessorEditor::needsSmallerScale(d->scale, d->userArea.getHeight(), size(scale).getHeight()))
            return size(0.85f);

        return size(scale);
    }

    // The processor is itself the settings manager and the overlay broadcaster. Settings and
    // messages therefore outlast an editor and are found by the next one opened in the same test.
    GlobalSettingManager& settings() { return *processor; }
    OverlayMessageBroadcaster& overlay() { return *processor; }

    /** The product's interface script, compiled. */
    JavascriptMidiProcessor* frontInterface()
    {
        // Compiles first, so that the script has set up its interface by the time it is looked up.
        // The result is null if there is no front interface or if it is of another type, and the
        // tests check for that.
        processor->compileDeferredScripts();
        return dynamic_cast<JavascriptMidiProcessor*>(
            JavascriptMidiProcessor::findFrontInterfaceProcessor(processor.get()));
    }

    /** The editor's size at its current scale for an unscaled interface size. */
    static juce::Point<int> scaled(const FrontendProcessorEditor& editor, int w, int h)
    {
        // Asks the editor for its scale instead of assuming 1, since a low display may have opened
        // it at 0.85.
        const auto s = editor.getScaleFactor();
        return {static_cast<int>(static_cast<float>(w) * s), static_cast<int>(static_cast<float>(h) * s)};
    }

    juce::File folder;
    std::unique_ptr<FrontendProcessor> processor;
};

TEST(FrontendProcessorEditorFit, SmallDisplaysOpenAtTheSmallerScale)
{
    struct Case
    {
        double displayScale;
        int usableHeight;
        int editorHeight;
        bool shrinks;
    };

    // An editor 760 high needs 40 more pixels: 800 is enough, 799 is not. The rows with a display
    // scale of 1.5 never shrink, not even at a usable height of 100, and neither does a usable
    // height of 0.
    const Case cases[] = {
        {1.0, 790, 760, true},  {1.0, 800, 760, false}, {1.0, 799, 760, true}, {1.5, 790, 760, false},
        {1.5, 100, 760, false}, {1.0, 0, 760, false},   {1.0, 480, 760, true},
    };

    for (const auto& c : cases)
        EXPECT_EQ(FrontendProcessorEditor::needsSmallerScale(c.displayScale, c.usableHeight, c.editorHeight), c.shrinks)
            << c.displayScale << " " << c.usableHeight;
}

TEST_F(FrontendProcessorEditorTest, SizeFollowsTheScaleFactorInSinglePrecision)
{
    struct Case
    {
        float scale;
        int width;
        int height;
    };

    // The row for 0.65 shows why the precision matters: 760 * 0.65 is 494 on paper, but in float
    // it lands just below and is cut to 493. At 0.21 the fractions of 268.8 and 159.6 are dropped.
    const Case cases[] = {{1.0f, 1280, 760}, {0.85f, 1088, 646}, {0.65f, 832, 493}, {0.21f, 268, 159}};

    auto editor = openEditor();

    for (const auto& c : cases)
    {
        editor->setScaleFactor(c.scale, true);
        EXPECT_EQ(editor->getWidth(), c.width) << c.scale;
        EXPECT_EQ(editor->getHeight(), c.height) << c.scale;
        EXPECT_EQ(editor->getScaleFactor(), c.scale);

        // the children keep the unscaled size inside the scaled container
        EXPECT_EQ(editor->getContainer()->getBounds(), juce::Rectangle<int>(0, 0, 1280, 760));
        // The scale lives in the container's transform alone. Child components are laid out in
        // unscaled coordinates and must not be scaled again.
        EXPECT_EQ(editor->getContainer()->getTransform(), juce::AffineTransform::scale(c.scale));
    }
}

TEST_F(FrontendProcessorEditorTest, OpensAtTheGlobalScaleFactor)
{
    for (const float scale : {1.0f, 0.85f, 0.65f})
    {
        // No editor is open at this point, so nobody needs a notification; the next editor reads
        // the value when it is created.
        settings().setGlobalScaleFactor(scale, juce::dontSendNotification);
        auto editor = openEditor();

        const auto expected = expectedOpenSize(scale);
        EXPECT_EQ(editor->getWidth(), expected.getWidth()) << scale;
        EXPECT_EQ(editor->getHeight(), expected.getHeight()) << scale;
    }
}

TEST_F(FrontendProcessorEditorTest, ScaleFactorsNotAbove02AreIgnored)
{
    auto editor = openEditor();
    editor->setScaleFactor(0.65f, true);

    // The limit itself, 0.2, is refused as well. NaN is in the list because every ordered
    // comparison with it is false: a test for "too small" would let it through, while a test for
    // "above 0.2" stops it.
    for (const float bad : {0.2f, 0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()})
    {
        editor->setScaleFactor(bad, true);
        EXPECT_EQ(editor->getScaleFactor(), 0.65f) << bad;
        EXPECT_EQ(editor->getWidth(), 832) << bad;
    }

    editor->setScaleFactor(0.21f, false);
    EXPECT_EQ(editor->getScaleFactor(), 0.21f);

    // a stored setting that is not above 0.2 opens at the normal scale
    editor = nullptr;
    settings().setGlobalScaleFactor(0.1, juce::dontSendNotification);
    editor = openEditor();

    // Which of the two it is depends on the height of the display. The widths are 1280 or 1088,
    // both above 1000, whereas the stored 0.1 would have given 128.
    EXPECT_TRUE(editor->getScaleFactor() == 1.0f || editor->getScaleFactor() == 0.85f);
    EXPECT_GT(editor->getWidth(), 1000);
}

TEST_F(FrontendProcessorEditorTest, SameScaleWithoutForceChangesNothing)
{
    auto editor = openEditor();
    // The editor may have opened at 0.85 on a low display. Forcing 1.0 makes sure that the
    // unforced call below really asks for the current scale.
    editor->setScaleFactor(1.0f, true);

    BoundsWatcher watcher;
    auto* logger = editor->getLoggerComponent();
    logger->addComponentListener(&watcher);
    // Deliberately wrong bounds that any new layout would overwrite. Setting them notifies the
    // watcher too, so its counter is reset afterwards.
    logger->setBounds(1, 2, 3, 4);
    watcher.numCalls = 0;

    editor->setScaleFactor(1.0f, false);
    EXPECT_EQ(logger->getBounds(), juce::Rectangle<int>(1, 2, 3, 4));

    editor->setScaleFactor(1.0f, true);
    // The strip is 90 high and sits at the bottom, 760 - 90 = 670. The single call counted below
    // means that a layout sets the bounds once, with no intermediate position.
    EXPECT_EQ(logger->getBounds(), juce::Rectangle<int>(0, 670, 1280, 90));
    EXPECT_EQ(watcher.numCalls, 1);

    // The watcher is declared after the editor and so is destroyed before it. Left registered, it
    // would be a dangling listener while the editor closes.
    logger->removeComponentListener(&watcher);
}

TEST_F(FrontendProcessorEditorTest, FollowsTheGlobalScaleFactor)
{
    auto editor = openEditor();

    // The synchronous change has arrived when the call returns. The asynchronous one below needs
    // the message loop, so the test waits for the width, for two seconds at most.
    settings().setGlobalScaleFactor(0.65, juce::sendNotificationSync);
    EXPECT_EQ(editor->getWidth(), 832);
    EXPECT_EQ(editor->getHeight(), 493);

    settings().setGlobalScaleFactor(1.0, juce::sendNotificationAsync);
    EXPECT_TRUE(test::runMessageLoopUntil([&] { return editor->getWidth() == 1280; }, 2000));
    EXPECT_EQ(editor->getHeight(), 760);
}

TEST_F(FrontendProcessorEditorTest, FollowsTheInterfaceSizeTheScriptSets)
{
    auto* ui = frontInterface();
    ASSERT_NE(ui, nullptr);
    auto& content = *ui->getScriptingContent();

    // an interface of another size opens an editor of that size
    content.makeFrontInterface(600, 400);
    auto editor = openEditor();
    // The bottom right corner equals the size only while the editor is at the origin, so this one
    // comparison checks position and size.
    EXPECT_EQ(editor->getBounds().getBottomRight(), scaled(*editor, 600, 400));
    EXPECT_EQ(editor->getContainer()->getBounds(), juce::Rectangle<int>(0, 0, 600, 400));
    // The result is not used. The call is there to have the interface in the tile before the
    // editor is drawn, without waiting for a message.
    editor->getRootTile();
    test::renderOnBlack(*editor, "EditorOfA600x400Interface.png");

    struct Case
    {
        const char* name;
        std::function<void()> change;
        int width, height;
        float scale;
    };

    // The rows build on each other: each starts from the size and scale the previous one left. The
    // scale of 0.5 thus also applies to the last two, and the width of 0 is expected to leave 700
    // x 300 as it was.
    const Case cases[] = {
        {"wider", [&] { content.setWidth(700); }, 700, 400, 1.0f},
        {"at another scale", [&] { settings().setGlobalScaleFactor(0.5, juce::sendNotificationSync); }, 700, 400, 0.5f},
        {"lower", [&] { content.setHeight(300); }, 700, 300, 0.5f},
        {"a width of 0 keeps the size", [&] { content.setWidth(0); }, 700, 300, 0.5f},
    };

    // Makes the scale in the first row hold on a low display too, where the editor would have
    // opened at 0.85.
    editor->setScaleFactor(1.0f, true);

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.change();
        // Size changes can reach the editor as messages, so they get time to arrive before
        // anything is compared.
        test::runMessageLoopFor(50);
        EXPECT_EQ(editor->getScaleFactor(), c.scale);
        EXPECT_EQ(editor->getBounds().getBottomRight(), scaled(*editor, c.width, c.height));
        EXPECT_EQ(editor->getRootTile()->getBounds(), juce::Rectangle<int>(0, 0, c.width, c.height));
        // The strip is placed in unscaled coordinates as well. For the height of 300 its top is at
        // 300 - 90 = 210, at any scale.
        EXPECT_EQ(editor->getLoggerComponent()->getBounds(),
                  juce::Rectangle<int>(0, c.height - FrontendProcessorEditor::LoggerHeight, c.width,
                                       FrontendProcessorEditor::LoggerHeight));
    }
}

// The editor listens to the size of one interface at a time. followFrontInterface() has to drop
// the old listener and add the new one, or a hidden interface could still resize the editor.
TEST_F(FrontendProcessorEditorTest, AnotherFrontInterfaceIsFollowedOnceAsked)
{
    auto* ui = frontInterface();
    ASSERT_NE(ui, nullptr);
    auto editor = openEditor();
    editor->setScaleFactor(1.0f, true);
    EXPECT_EQ(editor->getBounds().getBottomRight(), juce::Point<int>(1280, 760));

    // what the preset of a full-instrument expansion brings: another interface
    auto* other = new JavascriptMidiProcessor(processor.get(), "Other");
    processor->getMainSynthChain()->getMidiProcessorChain()->getHandler()->add(other, nullptr);
    ui->addToFront(false);
    other->getScriptingContent()->makeFrontInterface(600, 400);

    editor->followFrontInterface();
    EXPECT_EQ(editor->getBounds().getBottomRight(), juce::Point<int>(600, 400));

    // the interface let go no longer sizes the editor; the new one does
    ui->getScriptingContent()->setWidth(900);
    other->getScriptingContent()->setHeight(500);
    test::runMessageLoopFor(50);
    // Only the new interface's height of 500 got through. The width is still 600, although the old
    // interface was set to 900 in the meantime.
    EXPECT_EQ(editor->getBounds().getBottomRight(), juce::Point<int>(600, 500));
    EXPECT_EQ(ui->getScriptingContent()->getInterfaceSizeBroadcaster().getNumListeners(), 0);

    // The same has to hold on closing: an editor that stayed registered would be called after its
    // deletion.
    editor = nullptr;
    EXPECT_EQ(other->getScriptingContent()->getInterfaceSizeBroadcaster().getNumListeners(), 0);
}

TEST_F(FrontendProcessorEditorTest, LayersOfTheEditor)
{
    auto editor = openEditor();
    editor->setScaleFactor(1.0f, true);

    auto* container = editor->getContainer();
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->getParentComponent(), editor.get());

    auto* tile = editor->getRootTile();
    ASSERT_NE(tile, nullptr);
    EXPECT_TRUE(tile->isRootTile());
    EXPECT_EQ(tile->getParentComponent(), container);
    EXPECT_EQ(tile->getCurrentContentType(), "InterfacePanel");
    EXPECT_EQ(tile->getMainController(), static_cast<MainController*>(processor.get()));
    EXPECT_EQ(tile->getBounds(), juce::Rectangle<int>(0, 0, 1280, 760));

    EXPECT_EQ(editor->getBackendRootWindow(), nullptr);
    EXPECT_EQ(editor->getMainController(), static_cast<MainController*>(processor.get()));

    // The progress overlay belongs to the editor, but the processor keeps a pointer to it while
    // the editor is open. That pointer has to be cleared on closing, which the last line of this
    // test checks.
    auto* progress = editor->getProgressOverlay();
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->getParentComponent(), container);
    EXPECT_FALSE(progress->isVisible());
    EXPECT_EQ(processor->getOverlay(), progress);
    EXPECT_EQ(progress->getBounds(), juce::Rectangle<int>(0, 0, 1280, 760));

    auto* logger = editor->getLoggerComponent();
    ASSERT_NE(logger, nullptr);
    EXPECT_EQ(logger->getParentComponent(), container);
    EXPECT_EQ(logger->getBounds(), juce::Rectangle<int>(0, 670, 1280, 90));

    // the desktop draws with the editor's look and feel, the framework's global one, while it is open
    EXPECT_EQ(typeid(juce::Desktop::getInstance().getDefaultLookAndFeel()), typeid(GlobalRunaLookAndFeel));

    // Drawing into an image needs no window, so the painted result can be checked without putting
    // the editor on the desktop.
    juce::Image image(juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
    juce::Graphics g(image);
    editor->paintEntireComponent(g, false);
    // the product's interface paints its own background over the content's plain grey
    EXPECT_TRUE(image.getPixelAt(10, 10).isOpaque()) << "the front interface's content";
    EXPECT_NE(image.getPixelAt(10, 10), juce::Colour(0xff252525)) << "the front interface's content";

    editor = nullptr;
    EXPECT_EQ(processor->getOverlay(), nullptr);
}

TEST_F(FrontendProcessorEditorTest, TheInterfaceIsBuiltOnceTheEditorShowsOrAMessageLater)
{
    // Building the interface is put off, so that an editor which is made and deleted at once does
    // not pay for it. Showing the editor or running one round of messages is enough to trigger it.
    struct Case
    {
        const char* name;
        bool show;
        bool runMessages;
        bool built;
    };

    // a host probing for an editor makes one and deletes it at once
    const Case cases[] = {{"made and deleted at once", false, false, false},
                          {"a message later", false, true, true},
                          {"shown", true, false, true}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto editor = openEditor();

        if (c.show)
        {
            editor->addToDesktop(0);
            editor->setVisible(true);
        }

        if (c.runMessages)
            test::runMessageLoopFor(20);

        EXPECT_EQ(editor->isInterfaceBuilt(), c.built);
        // Takes the tile from the container's children instead of calling getRootTile(), which in
        // the layer test above returns a tile that already has its interface. Asking that way
        // could change the very state this test looks at.
        auto* tile = dynamic_cast<FloatingTile*>(editor->getContainer()->getChildComponent(0));
        ASSERT_NE(tile, nullptr);
        EXPECT_EQ(tile->getCurrentContentType() == "InterfacePanel", c.built);
    }
}

TEST_F(FrontendProcessorEditorTest, DebugLogStripIsVisibleExactlyWhileLogging)
{
    auto& logger = processor->getDebugLogger();
    // Has to come before logging starts, so that the log is written to the test's folder, which
    // TearDown() removes.
    logger.setApplicationDataFolder(folder);

    auto editor = openEditor();
    EXPECT_FALSE(editor->getLoggerComponent()->isVisible());

    logger.startLogging();
    EXPECT_TRUE(editor->getLoggerComponent()->isVisible());

    // This editor opens in the middle of logging. It gets no start notification and must take the
    // current state over when it is created.
    auto second = openEditor();
    EXPECT_TRUE(second->getLoggerComponent()->isVisible());

    logger.stopLogging();
    EXPECT_FALSE(editor->getLoggerComponent()->isVisible());
    EXPECT_FALSE(second->getLoggerComponent()->isVisible());
}

TEST_F(FrontendProcessorEditorTest, DeactivationOverlayShowsTheControllersMessages)
{
    auto editor = openEditor();
    auto* d = editor->getDeactiveOverlay();
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(d->getParentComponent(), editor->getContainer());

    overlay().sendOverlayMessage(OverlayMessageBroadcaster::CustomErrorMessage, "Something went wrong");
    // The overlay appears by way of the message loop, so the test waits for it. The editor opened
    // later gets no such wait: it has to pick up the message that is already there while it is
    // being created.
    ASSERT_TRUE(test::runMessageLoopUntil([&] { return d->isVisible(); }, 2000));
    EXPECT_EQ(d->getShownText(), "Something went wrong");

    // an editor opened later shows the message at once
    auto later = openEditor();
    ASSERT_NE(later->getDeactiveOverlay(), nullptr);
    EXPECT_TRUE(later->getDeactiveOverlay()->isVisible());
    EXPECT_EQ(later->getDeactiveOverlay()->getShownText(), "Something went wrong");
}

TEST_F(FrontendProcessorEditorTest, NoDefaultOverlayWhenAScriptTookOverTheMessages)
{
    // Set before the editor opens, which then has no overlay at all. Code that uses
    // getDeactiveOverlay() has to expect null, and so does the layout run below.
    overlay().setShowDefaultOverlay(false);
    auto editor = openEditor();
    EXPECT_EQ(editor->getDeactiveOverlay(), nullptr);

    // laid out without it
    editor->setScaleFactor(0.85f, true);
    EXPECT_EQ(editor->getWidth(), 1088);
}

TEST_F(FrontendProcessorEditorTest, OpenGLSettingAttachesAContextUntilTheEditorCloses)
{
    settings().useOpenGL = true;

    // Repeated so that an attached context also has to be detached cleanly before the next editor
    // attaches its own. The editor is put on the desktop because a context needs a real window.
    for (int i = 0; i < 3; ++i)
    {
        auto editor = openEditor();
        EXPECT_TRUE(editor->isOpenGLEnabled());

        editor->addToDesktop(0);
        editor->setVisible(true);
        test::runMessageLoopFor(50);
    }

    settings().useOpenGL = false;
    auto plain = openEditor();
    EXPECT_FALSE(plain->isOpenGLEnabled());
}

TEST_F(FrontendProcessorEditorTest, TwoEditorsKeepTheTimersRunningUntilTheSecondCloses)
{
    auto first = openEditor();
    auto second = openEditor();
    EXPECT_EQ(processor->getNumActiveEditors(), 2);
    EXPECT_FALSE(processor->areInterfaceTimersSuspended());

    first = nullptr;
    EXPECT_EQ(processor->getNumActiveEditors(), 1);
    // The timers are suspended some time after the last editor closes, not at once. The wait gives
    // a suspension wrongly started by the first editor the time to show up.
    test::runMessageLoopFor(700);
    EXPECT_FALSE(processor->areInterfaceTimersSuspended());

    second = nullptr;
    EXPECT_EQ(processor->getNumActiveEditors(), 0);
    EXPECT_TRUE(test::runMessageLoopUntil([&] { return processor->areInterfaceTimersSuspended(); }, 3000));
}

/** Safe pointers to the component and everything below it. */
void collectComponents(juce::Component& c, juce::Array<juce::Component::SafePointer<juce::Component>>& list)
{
    // A SafePointer turns null when its component is deleted, so the list can be checked after the
    // editors are gone without touching freed memory.
    list.add(&c);

    for (auto* child : c.getChildren())
        collectComponents(*child, list);
}

TEST_F(FrontendProcessorEditorTest, OpeningAndClosingManyEditorsLeavesNothingBehind)
{
    auto& desktop = juce::Desktop::getInstance();
    // The counts are compared with what was there before, not with zero, because the processor or
    // the desktop may hold entries of their own.
    const int componentsBefore = desktop.getNumComponents();
    const int scaleListenersBefore = settings().getNumScaleFactorListeners();
    const int overlayListenersBefore = overlay().getNumOverlayListeners();
    auto& sizes = frontInterface()->getScriptingContent()->getInterfaceSizeBroadcaster();
    const int sizeListenersBefore = sizes.getNumListeners();

    juce::Array<juce::Component::SafePointer<juce::Component>> created;

    auto openClose = [&](int count, int sideBySide)
    {
        for (int i = 0; i < count; ++i)
        {
            // The vector lives inside the loop, so the editors of one round are closed before the
            // next round opens. Otherwise the counts below would grow from round to round.
            std::vector<std::unique_ptr<FrontendProcessorEditor>> open;

            for (int j = 0; j < sideBySide; ++j)
            {
                open.push_back(openEditor());
                open.back()->addToDesktop(juce::ComponentPeer::windowHasTitleBar);
                open.back()->setVisible(true);
                collectComponents(*open.back(), created);
            }

            test::runMessageLoopFor(5);
            EXPECT_EQ(processor->getNumActiveEditors(), sideBySide);
            // Each open editor accounts for exactly one listener at each broadcaster and one
            // window on the desktop. Its child components are not counted by the desktop.
            EXPECT_EQ(settings().getNumScaleFactorListeners(), scaleListenersBefore + sideBySide);
            EXPECT_EQ(overlay().getNumOverlayListeners(), overlayListenersBefore + sideBySide);
            EXPECT_EQ(sizes.getNumListeners(), sizeListenersBefore + sideBySide);
            EXPECT_EQ(desktop.getNumComponents(), componentsBefore + sideBySide);
        }

        test::runMessageLoopFor(20);
    };

    // Together this opens 20 * 1 + 10 * 2 = 40 editors. The check below for more than 400
    // components, over ten per editor, makes sure the loop after it has something to look at and
    // does not pass on a nearly empty list.
    openClose(20, 1);
    openClose(10, 2);

    // every component an editor made went with it
    EXPECT_GT(created.size(), 40 * 10);

    for (const auto& c : created)
        EXPECT_EQ(c.getComponent(), nullptr);

    EXPECT_EQ(processor->getNumActiveEditors(), 0);
    EXPECT_EQ(desktop.getNumComponents(), componentsBefore);
    EXPECT_EQ(settings().getNumScaleFactorListeners(), scaleListenersBefore);
    EXPECT_EQ(overlay().getNumOverlayListeners(), overlayListenersBefore);
    EXPECT_EQ(sizes.getNumListeners(), sizeListenersBefore);
    EXPECT_EQ(processor->getOverlay(), nullptr);

    // the desktop does not keep the look and feel of a closed editor
    EXPECT_NE(typeid(desktop.getDefaultLookAndFeel()), typeid(juce::LookAndFeel_V3));
}

} // namespace
} // namespace runa
