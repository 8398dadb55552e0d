/*
 * Checks what a content component shows for a compiled script: how widgets nest, which component
 * lies at a point, and how popups, text inputs, macro connections and screenshots behave. A test
 * compiles its script first and then calls open() for the component; widget() and component() give
 * the two sides of one script name, and snapshot() gives pixels to compare. Changes made through
 * eval() reach the widgets later, so the tests pump the message loop with waitFor() or
 * runMessageLoop() before they look. Two tests hold the script lock on a second thread, to show
 * that it can finish while the message thread is blocked.
 */
#include "tests/scripting/wrappers/ContentComponentFixture.h"

#include "frontend/MacroControlBroadcaster.h"
#include "frontend/MacroSettings.h"
#include "modules/synth/ModulatorSynthChain.h"
#include "scripting/api/ScriptFile.h"
#include "scripting/components/ScriptPanel.h"
#include "scripting/wrappers/TextInputData.h"
#include "tests/TemporaryFolder.h"

#include <future>
#include <thread>

namespace runa
{
namespace
{

using ContentComponentTest = test::ContentComponentTest;

juce::Colour pixel(const juce::Image& img, int x, int y)
{
    return img.getPixelAt(x, y);
}

TEST_F(ContentComponentTest, WidgetsAreNestedByParentWhenTheParentComesFirst)
{
    compileOk("const var P = Content.addPanel('P', 100, 50); const var K = Content.addKnob('K', 10, 10);"
              "K.set('parentComponent', 'P'); const var H = Content.addKnob('H', 0, 0); H.set('visible', false);");
    auto& c = open();

    ASSERT_EQ(c.getNumWrappers(), 3);
    ASSERT_NE(widget("K"), nullptr);
    EXPECT_EQ(widget("K")->getParentComponent(), widget("P"));
    // K's bounds are relative to P, so its place in the content is 100 + 10 across and 50 + 10
    // down.
    EXPECT_EQ(c.getLocalArea(widget("P"), widget("K")->getBounds()).getPosition(), juce::Point<int>(110, 60));
    EXPECT_FALSE(widget("H")->isVisible());
    // This point lies in K and in P, and the inner one wins. The next one, (105, 55), is inside P
    // but left of and above K's corner at (110, 60).
    EXPECT_EQ(c.scriptComponentAt({115, 65}), component("K"));
    EXPECT_EQ(c.scriptComponentAt({105, 55}), component("P"));
    EXPECT_EQ(c.scriptComponentOf(widget("P")), component("P"));
    EXPECT_EQ(c.scriptComponentAt({5, 5}), nullptr) << "H is hidden";

    // the background shows where no widget draws
    const auto img = snapshot();
    EXPECT_EQ(pixel(img, 300, 300), juce::Colour(0xff252525));
}

TEST_F(ContentComponentTest, SelectionQueriesSkipLockedComponents)
{
    compileOk("const var A = Content.addPanel('A', 0, 0); A.set('width', 100); A.set('height', 100);"
              "const var B = Content.addPanel('B', 50, 50); B.set('width', 100); B.set('height', 100);"
              "const var L = Content.addPanel('L', 60, 60); L.set('locked', true);"
              "const var H = Content.addPanel('H', 70, 70); H.set('visible', false);");
    auto& c = open();

    juce::Array<ScriptComponent*> found;
    // A spans 0 to 100 and B 50 to 150 both ways, while L and H start at 60 and 70, so the point
    // is in reach of all four. Only the lock keeps L out.
    c.collectUnlockedAt(found, {75, 75});
    EXPECT_EQ(found, juce::Array<ScriptComponent*>({component("H"), component("B"), component("A")}))
        << "last first; visibility plays no part";

    // The array still holds three entries from the call before; expecting two shows that the call
    // starts it afresh. The area begins at 90 and ends at 290, so A (up to 100) and B (up to 150)
    // both stick out of it.
    c.collectTouchedByArea(found, {90, 90, 200, 200});
    EXPECT_EQ(found, juce::Array<ScriptComponent*>({component("B"), component("A")}))
        << "touched, not contained; hidden and locked ones left out";

    // The area now spans 40 to 240 and holds B's 50 to 150 completely, while A crosses its edge at
    // 40. Only a component cut by the edge counts as touched.
    c.collectTouchedByArea(found, {40, 40, 200, 200});
    EXPECT_EQ(found, juce::Array<ScriptComponent*>({component("A")})) << "B lies inside the area";
    EXPECT_EQ(c.contentColour(), content().getColour());
}

TEST_F(ContentComponentTest, AChildListedBeforeItsParentStaysOffScreen)
{
    compileOk("const var K = Content.addKnob('K', 10, 10); const var P = Content.addPanel('P', 100, 50);"
              "K.set('parentComponent', 'P');");
    auto& c = open();

    ASSERT_EQ(c.getNumWrappers(), 2);
    ASSERT_NE(widget("K"), nullptr);
    // The wrapper exists but its widget hangs nowhere, because P had no widget yet when K was
    // built. A parent has to come earlier in the content than its children.
    EXPECT_EQ(widget("K")->getParentComponent(), nullptr);
    EXPECT_EQ(widget("P")->getParentComponent(), &c);
}

TEST_F(ContentComponentTest, PropertyChangesMoveAndHideWidgets)
{
    compileOk("Content.makeFrontInterface(600, 400); const var P = Content.addPanel('P', 100, 50);"
              "const var K = Content.addKnob('K', 10, 10);");
    auto& c = open();

    eval("K.set('x', 40)");
    eval("K.set('visible', false)");
    eval("P.set('enabled', false)");
    eval("K.set('parentComponent', 'P')");
    // The wait asks only for visibility and the enabled state. Parent and x are checked straight
    // after it, so they must have arrived by then too.
    waitFor([&]() { return !widget("K")->isVisible() && !widget("P")->isEnabled(); });

    EXPECT_EQ(widget("K")->getParentComponent(), widget("P"));
    // The script's x counts from whichever parent the widget has, so 40 stays 40 when K moves
    // under P.
    EXPECT_EQ(widget("K")->getX(), 40);
    EXPECT_FALSE(widget("K")->isVisible());
    EXPECT_FALSE(widget("P")->isEnabled());

    eval("K.set('parentComponent', '')");
    waitFor([&]() { return widget("K")->getParentComponent() == &c; });
    EXPECT_EQ(widget("K")->getParentComponent(), &c);
}

TEST_F(ContentComponentTest, RebuildingShowsTheTextOverADarkenedBackground)
{
    compileOk("const var P = Content.addPanel('P', 0, 0);");
    auto& c = open(200, 100);

    // Starting a rebuild drops the wrappers at once, without waiting for the message loop.
    c.onRebuildStateChanged(true);
    EXPECT_EQ(c.getNumWrappers(), 0);
    EXPECT_TRUE(c.isRebuilding());

    const auto img = snapshot();
    // Mixing in 80 % black leaves a fifth of 0x25: 37 * 0.2 is about 7. The comparison allows one
    // step for rounding.
    const auto dimmed = juce::Colour(0xff252525).interpolatedWith(juce::Colours::black, 0.8f);
    EXPECT_LE(std::abs(pixel(img, 2, 2).getRed() - dimmed.getRed()), 1);

    int white = 0;

    // The content is 200 by 100, so this 80 by 20 block surrounds its centre. Counting bright
    // pixels keeps the check independent of the exact glyph shapes.
    for (int x = 60; x < 140; ++x)
        for (int y = 40; y < 60; ++y)
            white += pixel(img, x, y).getBrightness() > 0.9f ? 1 : 0;

    EXPECT_GT(white, 20) << "Rebuilding... is drawn in the middle";

    c.onRebuildStateChanged(false);
    EXPECT_EQ(pixel(snapshot(), 2, 2), juce::Colour(0xff252525));
}

TEST_F(ContentComponentTest, EachCompileBuildsTheWrappersAgain)
{
    compileOk("const var A = Content.addKnob('A', 0, 0); const var B = Content.addButton('B', 0, 0);");
    auto& c = open();
    // A SafePointer turns null when its component is deleted. A plain pointer could not tell the
    // old widget from a new one at the same address.
    juce::Component::SafePointer<juce::Component> old(widget("A"));

    for (int i = 0; i < 20; ++i)
    {
        // Each pass puts A at x = i, so the widget must stand at 19 after the loop. One left over
        // from an earlier pass would show a smaller x.
        compileOk("const var A = Content.addKnob('A', " + juce::String(i) +
                  ", 0); const var B = Content.addButton('B', 0, 0);");
        ASSERT_EQ(c.getNumWrappers(), 2);
    }

    EXPECT_EQ(old.getComponent(), nullptr) << "the first widget was thrown away";
    EXPECT_EQ(widget("A")->getX(), 19);
    EXPECT_EQ(c.getNumChildComponents(), 3) << "two widgets and the overlay";
}

TEST_F(ContentComponentTest, KeyPressesRunTheFirstMatchingCallback)
{
    compileOk("var got = ''; Content.setKeyPressCallback({keyCode: 65, character: 'a'}, function(e) { got += '1'; });"
              "Content.setKeyPressCallback({keyCode: 65, character: 'b'}, function(e) { got += '2'; });");
    auto& c = open();

    // The character 'z' fits neither callback, yet the press is handled: the key code decides, not
    // the character. The shifted press below has the right code but is refused for its modifier.
    EXPECT_TRUE(c.keyPressed(juce::KeyPress(65, juce::ModifierKeys(), 'z')));
    EXPECT_FALSE(c.keyPressed(juce::KeyPress(66)));
    EXPECT_FALSE(c.keyPressed(juce::KeyPress(65, juce::ModifierKeys::shiftModifier, 'a')));
    waitFor([&]() { return eval("got") != ""; });
    // The extra loop time gives the second callback a chance to run by mistake, which would make
    // the text "12".
    runMessageLoop(30);
    EXPECT_EQ(eval("got"), "1");
}

TEST_F(ContentComponentTest, AStaleMacroConnectionIsRemovedOnce)
{
    // index 3 held "Knob1" when the connection was made; now it holds "Knob2"
    compileOk("Content.addKnob('K0', 0, 0); Content.addKnob('K1', 0, 0); Content.addKnob('K2', 0, 0);"
              "Content.addKnob('Knob2', 0, 0);");
    auto* chain = mc.getMacroSettings().getMacroChain();
    ASSERT_NE(chain, nullptr);
    auto* macro = chain->getMacroControlData(0);
    // Both connections are added before open(), so building the wrappers is what compares index
    // with name. Index 3 now carries another name and its connection goes; index 1 is still "K1"
    // and stays.
    macro->addConnection(processor, 3, "Knob1", {}, {0.0, 1.0}, false, false, juce::dontSendNotification);
    macro->addConnection(processor, 1, "K1", {}, {0.0, 1.0}, false, false, juce::dontSendNotification);

    auto& c = open();
    ASSERT_EQ(macro->getNumConnections(), 1);
    EXPECT_EQ(macro->getConnection(0)->getParameterName(), "K1") << "a name that matches stays";

    // Building again must not remove the connection that matched the first time.
    c.rebuildFromContent(processor->getScriptingContent());
    EXPECT_EQ(macro->getNumConnections(), 1);
}

TEST_F(ContentComponentTest, AModalPopupDimsTheRestAndClosesOnClick)
{
    compileOk("const var P = Content.addPanel('P', 100, 100); P.set('width', 50); P.set('height', 50);"
              "const var Q = Content.addPanel('Q', 300, 100);");
    auto& c = open();
    auto& overlay = c.getModalOverlay();
    auto* w = c.getWrapper(0);
    auto* panel = dynamic_cast<ScriptingApi::Content::ScriptPanel*>(component("P"));

    c.showPopupPanel(w, true);
    ASSERT_TRUE(overlay.isVisible());
    EXPECT_TRUE(panel->isVisibleAsPopup());
    EXPECT_EQ(overlay.getBounds(), c.getLocalBounds());
    // The popup's widget has to be above the overlay among the children, or it would be dimmed
    // with the rest and the overlay would get its clicks.
    EXPECT_GT(c.getIndexOfChildComponent(widget("P")), c.getIndexOfChildComponent(&overlay));

    // Alpha 0x99 is 153 of 255, or 60 % black, so 0x25 (37) falls to about 15.
    const auto dimmed = juce::Colour(0xff252525).overlaidWith(juce::Colour(0x99000000));
    EXPECT_EQ(pixel(snapshot(), 10, 10), dimmed);

    // the same panel again changes nothing
    c.showPopupPanel(w, true);
    EXPECT_TRUE(overlay.isVisible());

    const auto now = juce::Time::getCurrentTime();
    // The event is built by hand as a single click at (5, 5), which is on the overlay and well
    // away from P at 100 to 150.
    overlay.mouseDown(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {5.0f, 5.0f}, {}, 0.0f, 0.0f,
                                       0.0f, 0.0f, 0.0f, &overlay, &overlay, now, {5.0f, 5.0f}, now, 1, false));
    EXPECT_FALSE(overlay.isVisible());
    EXPECT_FALSE(panel->isVisibleAsPopup());
    EXPECT_EQ(pixel(snapshot(), 10, 10), juce::Colour(0xff252525));
}

TEST_F(ContentComponentTest, APopupWhoseWidgetGoesTakesTheOverlayWithIt)
{
    compileOk("const var P = Content.addPanel('P', 100, 100);");
    auto& c = open();

    c.showPopupPanel(c.getWrapper(0), true);
    ASSERT_TRUE(c.getModalOverlay().isVisible());

    // Compiling again throws away the wrapper whose panel is the popup. The overlay must go with
    // it, or it would keep dimming an interface that has no popup left to close.
    compileOk("const var P = Content.addPanel('P', 100, 100);");
    EXPECT_FALSE(c.getModalOverlay().isVisible());
    EXPECT_EQ(pixel(snapshot(), 10, 10), juce::Colour(0xff252525));
}

TEST_F(ContentComponentTest, TextInputsAreShownAndFinishedOnce)
{
    compileOk("Content.makeFrontInterface(600, 400); const var P = Content.addPanel('P', 10, 10);"
              "var calls = 0; var got = [];"
              "inline function onText(ok, text) { calls++; got = [ok, text]; }");
    auto& c = open();

    struct Case
    {
        const char* properties;
        juce::Rectangle<int> bounds;
        const char* parentName;
    };

    // Without a usable width the editor becomes a bar across the content, 600 wide and 20 high,
    // centred at (400 - 20) / 2 = 190. With a width it takes the given bounds, counted from the
    // named parent; an unknown parent falls back to the content.
    const Case cases[] = {
        {"{width: 0, text: 'abc'}", {0, 190, 600, 20}, ""},
        {"{x: 5, y: 6, width: 70, height: 30, parentComponent: 'P'}", {5, 6, 70, 30}, "P"},
        {"{parentComponent: 'Nobody'}", {0, 190, 600, 20}, ""},
    };

    for (const auto& tc : cases)
    {
        SCOPED_TRACE(tc.properties);
        eval(juce::String("Content.showModalTextInput(") + tc.properties + ", onText)");
        // The input finished in the last pass may still be the current one, so the wait also asks
        // for one that is not done.
        waitFor([&]() { return c.getCurrentTextInput() != nullptr && !c.getCurrentTextInput()->done; });

        auto* input = dynamic_cast<TextInputData*>(c.getCurrentTextInput());
        ASSERT_NE(input, nullptr);
        auto* editor = input->getEditor();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->getBounds(), tc.bounds);
        EXPECT_EQ(editor->getParentComponent()->getName(), juce::String(tc.parentName));
        input->finish(false);
    }

    // Cancelled inputs call back as well, three in all. They must have arrived before the counter
    // is reset, or a late one would be added to the next count.
    waitFor([&]() { return eval("calls") == "3"; });
    eval("calls = 0");

    // return then escape: one call with true and the text; the font is the bold one at 14
    eval("Content.showModalTextInput({fontName: '', fontSize: 30, text: 'hello'}, onText)");
    waitFor([&]() { return c.getCurrentTextInput() != nullptr && !c.getCurrentTextInput()->done; });
    auto* input = dynamic_cast<TextInputData*>(c.getCurrentTextInput());
    ASSERT_NE(input, nullptr);
    EXPECT_FLOAT_EQ(input->getEditor()->getFont().getHeight(), 14.0f);
    EXPECT_TRUE(input->getEditor()->getFont().isBold());

    input->finish(true);
    // Only the first finish() counts. The editor is gone right after it, while the callback still
    // arrives later with true and the text.
    input->finish(false);
    EXPECT_EQ(input->getEditor(), nullptr);
    waitFor([&]() { return eval("calls") != "0"; });
    runMessageLoop(50);
    EXPECT_EQ(eval("calls + ' ' + got.join(',')"), "1 1,hello");
}

TEST_F(ContentComponentTest, AnOpenInputGoesAwayOffTheMessageThreadWithoutWaiting)
{
    compileOk("Content.makeFrontInterface(600, 400); inline function onText(ok, text) {}");
    auto& c = open();
    eval("Content.showModalTextInput({}, onText)");
    waitFor([&]() { return c.getCurrentTextInput() != nullptr; });
    // One child is the overlay and the other the text editor; the script adds no widgets.
    ASSERT_EQ(c.getNumChildComponents(), 2);

    // only this test keeps the input once the content has forgotten it
    ScriptingApi::Content::TextInputDataBase::Ptr input = c.getCurrentTextInput();
    // The content and the component each hold the input. The null message clears the first and the
    // rebuild the second, which leaves the local pointer as the last owner.
    content().getTextInputBroadcaster().sendMessage(juce::dontSendNotification, nullptr);
    c.rebuildFromContent(processor->getScriptingContent());
    ASSERT_EQ(c.getCurrentTextInput(), nullptr);

    // the last reference dies on another thread while lock 1 is held and the message thread waits
    std::thread other(
        [&]()
        {
            const LockHelpers::SafeLock sl(&mc, LockHelpers::Type::ScriptLock);
            input = nullptr;
        });
    // The message thread is blocked here. If destroying the input waited for that thread, neither
    // would go on; the editor's removal has to be posted and is carried out by the loop below.
    other.join();

    runMessageLoop(30);
    EXPECT_EQ(c.getNumChildComponents(), 1) << "the editor went on the message thread";
}

TEST_F(ContentComponentTest, ScreenshotsReplaceTheFileOnlyWhenComplete)
{
    compileOk("Content.makeFrontInterface(600, 400); const var P = Content.addPanel('P', 0, 0);");
    open();
    struct Folder
    {
        // The destructor also runs when an ASSERT leaves the test early, so the folder does not
        // stay behind.
        ~Folder() { f.deleteRecursively(); }
        juce::File f = test::uniqueTempFolder("screenshot");
    } folder;

    ASSERT_TRUE(folder.f.createDirectory());
    const auto target = folder.f.getChildFile("shot.png");
    ASSERT_TRUE(target.replaceWithText("old"));
    const juce::var dir(new ScriptingObjects::ScriptFile(processor, folder.f));
    const juce::var area = juce::Array<juce::var>{10.4, 20.6, 99.7, 50.2};

    // the script thread asks under lock 1 while the message thread waits for it
    auto scriptSide = std::async(std::launch::async,
                                 [&]()
                                 {
                                     const LockHelpers::SafeLock sl(&mc, LockHelpers::Type::ScriptLock);
                                     // The area 99.7 by 50.2 becomes a picture of 100 by 50
                                     // pixels, and the name "shot.txt" is saved as "shot.png".
                                     content().createScreenshot(area, dir, "shot.txt");
                                 });
    // No messages are handled during this wait, so a script side that needs the message thread
    // runs into the limit. The loop below is needed even then, because the future's destructor
    // blocks until the task ends.
    const bool inTime = scriptSide.wait_for(std::chrono::seconds(5)) == std::future_status::ready;

    // a thread stuck on the message thread gets it back before the test fails
    while (scriptSide.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        runMessageLoop(10);

    ASSERT_TRUE(inTime) << "the script thread waited for the message thread";
    // The old text is three bytes long, so a larger file means that the picture has replaced it.
    waitFor([&]() { return target.getSize() > 3; });

    const auto img = juce::ImageFileFormat::loadFrom(target);
    ASSERT_TRUE(img.isValid());
    EXPECT_EQ(img.getWidth(), 100);
    EXPECT_EQ(img.getHeight(), 50);
    // inside the panel: its default fill over the background
    const auto fill = juce::Colour(0xff252525).overlaidWith(juce::Colour(0x30000000));
    EXPECT_NEAR(img.getPixelAt(50, 25).getRed(), fill.getRed(), 1);
    EXPECT_EQ(img.getPixelAt(50, 25).getRed(), img.getPixelAt(50, 25).getBlue());
    EXPECT_FALSE(target.getSiblingFile("shot.png.part").exists());

    // a write that fails leaves the old file and is reported
    ASSERT_TRUE(target.getSiblingFile("shot.png.part").getChildFile("blocker").create());
    juce::MemoryBlock before, after;
    ASSERT_TRUE(target.loadFileAsData(before));
    // A folder with a file in it now occupies the name of the part file, so the picture cannot be
    // written there. The target must keep its bytes, since it is replaced only from a finished
    // part file.
    const auto r = contentComponent->writeScreenshot(target, {0.0f, 0.0f, 20.0f, 20.0f});
    EXPECT_TRUE(r.failed());
    ASSERT_TRUE(target.loadFileAsData(after));
    EXPECT_EQ(after, before);

    // Through the content there is no result to look at; the failure shows up later as a reported
    // error.
    content().createScreenshot(area, dir, "shot");
    waitFor([&]() { return content().getLastReportedError().isNotEmpty(); });
    EXPECT_TRUE(content().getLastReportedError().contains("screenshot"));
}

TEST_F(ContentComponentTest, AnInterfaceWithGuidesInputAndPopupRendersToAPicture)
{
    compileOk("Content.makeFrontInterface(640, 360); const var P = Content.addPanel('P', 220, 120);"
              "P.set('width', 200); P.set('height', 120); Content.addVisualGuide([0, 60], 0xffff8800);"
              "Content.addVisualGuide([320, 0], 0xff00aaff); Content.addVisualGuide([20, 200, 100, 80], 0xff00ff00);"
              "inline function onText(ok, text) {}"
              "Content.showModalTextInput({x: 20, y: 20, width: 180, height: 24, text: 'typed text'}, onText);");
    auto& c = open(640, 360);
    waitFor([&]() { return c.getCurrentTextInput() != nullptr; });
    runMessageLoop(30);

    // Both pictures go to the working directory and are left there, so they can be looked at after
    // the run.
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile("content-component.png");
    ASSERT_TRUE(c.writeScreenshot(file, c.getLocalBounds().toFloat()).wasOk());
    const auto plain = juce::ImageFileFormat::loadFrom(file);
    ASSERT_EQ(plain.getBounds(), juce::Rectangle<int>(0, 0, 640, 360));
    EXPECT_EQ(plain.getPixelAt(100, 60), juce::Colour(0xffff8800)) << "horizontal guide";
    // P spans 220 to 420 across and 120 to 240 down, so the vertical guide is sampled below it, at
    // y = 300. The other points lie on the line y = 60 and on the rectangle's left edge at x = 20.
    EXPECT_EQ(plain.getPixelAt(320, 300), juce::Colour(0xff00aaff)) << "vertical guide";
    EXPECT_EQ(plain.getPixelAt(20, 240), juce::Colour(0xff00ff00)) << "rectangle guide";

    c.showPopupPanel(c.getWrapper(0), true);
    const auto dimmedFile = file.getSiblingFile("content-component-popup.png");
    ASSERT_TRUE(c.writeScreenshot(dimmedFile, c.getLocalBounds().toFloat()).wasOk());
    const auto dimmed = juce::ImageFileFormat::loadFrom(dimmedFile);
    ASSERT_EQ(dimmed.getBounds(), plain.getBounds());
    EXPECT_EQ(dimmed.getPixelAt(600, 340), juce::Colour(0xff252525).overlaidWith(juce::Colour(0x99000000)));
}

TEST_F(ContentComponentTest, AnOtherChangeOfTheModuleRefreshesEveryWidget)
{
    compileOk("Content.makeFrontInterface(600, 400); Content.addKnob('K0', 10, 10);"
              "Content.addKnob('K1', 150, 10); Content.addButton('B2', 300, 10);");
    open();
    const char* names[] = {"K0", "K1", "B2"};
    juce::Array<juce::Point<int>> positions;

    for (auto* n : names)
    {
        ASSERT_NE(widget(n), nullptr) << n;
        positions.add(widget(n)->getPosition());
        // The widget is moved behind the script's back. No property has changed, so only a full
        // refresh can bring it back to the stored position.
        widget(n)->setTopLeftPosition(500, 300);
    }

    processor->sendChangeMessage(0, dispatch::DispatchType::sendNotificationAsync);
    waitFor([&]() { return widget("B2")->getPosition() == positions[2]; });

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(widget(names[i])->getPosition(), positions[i]) << names[i];
}

} // namespace
} // namespace runa
