/*
 * Checks script panels through the widgets that show them: where their paint routines put pixels,
 * which properties arrive, and how clicks and drags get back to the script. Painting and script
 * callbacks may finish later than the call that caused them, so the tests poll or run the message
 * loop before they read a result. Mouse events are made by hand and passed straight to the border
 * panel, without a window. One test changes the child panels from a second thread while the
 * message thread keeps the widgets in step.
 */
#include "tests/scripting/wrappers/ContentComponentFixture.h"

#include "scripting/components/ScriptPanel.h"
#include "scripting/wrappers/PanelWrapper.h"
#include "tests/ui/data/RLottieTestData.h"
#include "ui/data/RLottieAnimation.h"

#include <atomic>
#include <thread>

namespace runa
{
namespace
{

using ScriptPanel = ScriptingApi::Content::ScriptPanel;
using PanelWrapper = ScriptCreatedComponentWrappers::PanelWrapper;

// What a snapshot shows where no panel paints. The tests expect exactly this colour just outside
// the panels.
const juce::Colour background(0xff252525);

class PanelWrapperTest : public test::ContentComponentTest
{
protected:
    PanelWrapper* wrapperOf(const char* name)
    {
        // Uses the component's index in the content as the wrapper's index, so both lists must
        // have the same order. Child panels are reached through the wrapper of their parent
        // instead.
        return dynamic_cast<PanelWrapper*>(contentComponent->getWrapper(content().getComponentIndex(name)));
    }

    ScriptPanel* panel(const char* name) { return dynamic_cast<ScriptPanel*>(component(name)); }

    /** Waits until the snapshot shows the colour at the point. */
    juce::Colour pixelWhenPainted(int x, int y, juce::Colour expected)
    {
        // A new snapshot is taken for every try. If the colour does not appear in time, the pixel
        // as it is gets returned, so the caller's comparison fails with the colour really seen.
        waitFor([&]() { return snapshot().getPixelAt(x, y) == expected; });
        return snapshot().getPixelAt(x, y);
    }

    // The position is relative to c. The press position is the same point and the dragged flag is
    // false, so the event looks like a single click there, even when it is passed to mouseDrag.
    static juce::MouseEvent event(juce::Component* c, juce::Point<float> pos, juce::ModifierKeys mods = {})
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), pos, mods, 0.0f, 0.0f, 0.0f, 0.0f,
                                0.0f, c, c, now, pos, now, 1, false);
    }
};

TEST_F(PanelWrapperTest, PaintedPanelsAndTheirChildrenDrawWhereTheyAre)
{
    // P covers x 100 to 299 and y 50 to 149. The child's position counts from the corner of P, so
    // it covers x 110 to 129 and y 60 to 79.
    compileOk("const var P = Content.addPanel('P', 100, 50); P.set('width', 200); P.set('height', 100);"
              "P.setPaintRoutine(function(g) { g.fillAll(0xffff0000); });"
              "const var C = P.addChildPanel(); C.set('x', 10); C.set('y', 10); C.set('width', 20);"
              "C.set('height', 20); C.setPaintRoutine(function(g) { g.fillAll(0xff00ff00); });");
    open();

    auto* w = wrapperOf("P");
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->getBorderPanel(), nullptr);
    EXPECT_EQ(static_cast<juce::Component*>(w->getBorderPanel())->getName(), "P");
    EXPECT_TRUE(w->getBorderPanel()->isUsingCustomPaintRoutine());
    ASSERT_EQ(w->getNumChildWrappers(), 1);

    // Both paint routines are waited for before the picture below is taken, so that one snapshot
    // can serve all points.
    EXPECT_EQ(pixelWhenPainted(150, 120, juce::Colours::red), juce::Colours::red) << "inside";
    EXPECT_EQ(pixelWhenPainted(110, 60, juce::Colour(0xff00ff00)), juce::Colour(0xff00ff00)) << "child";

    const auto img = snapshot();
    // The points come in pairs on either side of an edge. The right and bottom edges do not belong
    // to a panel: 100 + 200 = 300 is the first column outside P, and 100 + 10 + 20 = 130 is the
    // first red one after the child.
    const struct
    {
        int x, y;
        juce::Colour expected;
    } points[] = {{99, 49, background},           {100, 50, juce::Colours::red},
                  {299, 149, juce::Colours::red}, {300, 150, background},
                  {109, 59, juce::Colours::red},  {129, 79, juce::Colour(0xff00ff00)},
                  {130, 80, juce::Colours::red},  {5, 5, background}};

    for (const auto& p : points)
        EXPECT_EQ(img.getPixelAt(p.x, p.y), p.expected) << p.x << ", " << p.y;
}

TEST_F(PanelWrapperTest, PropertiesReachTheWidget)
{
    // Both item colours are the same, so the filled panel has one colour throughout and a single
    // pixel can be compared exactly.
    compileOk("const var P = Content.addPanel('P', 0, 0); P.set('min', 0); P.set('max', 10);"
              "P.set('stepSize', 0.5); P.set('tooltip', 'tip'); P.set('itemColour', 0xff112233);"
              "P.set('itemColour2', 0xff112233); P.set('textColour', 0xff778899); P.set('borderSize', 0);"
              "P.set('borderRadius', 0); P.set('allowCallbacks', 'Clicks & Hover');"
              "const var Q = Content.addPanel('Q', 200, 0); Q.set('allowCallbacks', 'Not a level');");
    open();

    auto* bp = wrapperOf("P")->getBorderPanel();
    const auto range = bp->getControlRange();
    EXPECT_EQ(range.start, 0.0);
    EXPECT_EQ(range.end, 10.0);
    EXPECT_EQ(range.interval, 0.5);
    EXPECT_EQ(bp->getTooltip(), "tip");
    EXPECT_EQ(bp->getCallbackLevel(), 3);
    EXPECT_EQ(wrapperOf("Q")->getBorderPanel()->getCallbackLevel(), 0) << "unknown names select the first";

    // min not below max keeps the range
    evalVar("P.set('min', 5); P.set('max', 5);");
    runMessageLoop(80);
    // Just the end of the range is checked. Between the two calls min is 5 and max still 10, which
    // is a valid range, so the start may already have moved.
    EXPECT_EQ(bp->getControlRange().end, 10.0);

    // without a paint routine the panel is filled with its colours
    EXPECT_EQ(pixelWhenPainted(50, 25, juce::Colour(0xff112233)), juce::Colour(0xff112233));
}

TEST_F(PanelWrapperTest, ClicksReachTheScriptWithTheirPosition)
{
    // looseCallback is kept in a variable so that it can be fetched later for a panel that is made
    // in C++ instead of by the script.
    compileOk("var events = []; const var P = Content.addPanel('P', 100, 50);"
              "P.set('allowCallbacks', 'Clicks Only');"
              "P.setMouseCallback(function(e) { events.push(e); });"
              "var looseCallback = function(e) { events.push(e); };");
    open();

    auto* bp = wrapperOf("P")->getBorderPanel();
    bp->mouseDown(event(bp, {12.0f, 7.0f}));
    bp->mouseUp(event(bp, {12.0f, 7.0f}));
    waitFor([&]() { return static_cast<int>(evalVar("events.length")) >= 1; });

    ASSERT_GE(static_cast<int>(evalVar("events.length")), 1);
    EXPECT_TRUE(static_cast<bool>(evalVar("events[0].clicked")));
    // The position counts from the panel's own corner: 12, not 112, although the panel stands at x
    // 100.
    EXPECT_EQ(static_cast<int>(evalVar("events[0].x")), 12);
    EXPECT_EQ(static_cast<int>(evalVar("events[0].y")), 7);

    // a panel the content does not list gets nothing
    ScriptPanel::Ptr loose = new ScriptPanel(processor, &content(), "Loose", 0, 0, 100, 50);
    loose->setMouseCallback(evalVar("looseCallback"));
    // The panel was constructed directly and not through Content.addPanel, so the content has no
    // entry for it. It gets a wrapper of its own, and its callback level is set on the widget.
    PanelWrapper looseWrapper(contentComponent.get(), loose.get());
    auto* lbp = looseWrapper.getBorderPanel();
    lbp->setCallbackLevel("Clicks Only");
    const int before = static_cast<int>(evalVar("events.length"));
    lbp->mouseDown(event(lbp, {5.0f, 5.0f}));
    lbp->mouseUp(event(lbp, {5.0f, 5.0f}));
    // That something does not happen cannot be waited for, so the loop runs for a fixed time in
    // which a wrong event would have arrived.
    runMessageLoop(100);
    EXPECT_EQ(static_cast<int>(evalVar("events.length")), before);

    // while its own callback still works
    loose->deliverMouseEvent(juce::var(new juce::DynamicObject()));
    // The event was handed to the script panel itself, past the widget. This shows that the
    // callback works and that the silence above came from the missing entry in the content.
    waitFor([&]() { return static_cast<int>(evalVar("events.length")) > before; });
    EXPECT_EQ(static_cast<int>(evalVar("events.length")), before + 1);
}

TEST_F(PanelWrapperTest, ADragWritesXThenYAsIntegers)
{
    compileOk("const var P = Content.addPanel('P', 100, 50); P.set('allowDragging', true);");
    open();

    struct Recorder : public juce::ValueTree::Listener
    {
        // Notes name, value and type in the order of the changes, so both the order of x and y and
        // their being integers can be read from one line of text.
        void valueTreePropertyChanged(juce::ValueTree& t, const juce::Identifier& id) override
        {
            changes.add(id.toString() + "=" + t[id].toString() + (t[id].isInt() ? "i" : "?"));
        }
        juce::StringArray changes;
    } recorder;

    // JUCE keeps listeners with the ValueTree object they were added to, not with the shared data,
    // so this copy has to stay alive while the recorder listens.
    auto tree = panel("P")->getPropertyValueTree();
    tree.addListener(&recorder);

    auto* bp = wrapperOf("P")->getBorderPanel();
    bp->mouseDown(event(bp, {10.0f, 10.0f}));
    bp->mouseDrag(event(bp, {25.6f, 40.2f})); // JUCE's dragger rounds
    tree.removeListener(&recorder);

    // The mouse moved by 15.6 and 30.2, so the panel goes to 100 + 15.6 = 115.6, rounded to 116,
    // and to 50 + 30.2 = 80.2, rounded to 80.
    EXPECT_EQ(recorder.changes.joinIntoString(" "), "x=116i y=80i");
    EXPECT_EQ(panel("P")->getPosition().getTopLeft(), juce::Point<int>(116, 80));
}

TEST_F(PanelWrapperTest, AModalPopupComesOverTheOverlayAndGoesWithItsCloseButton)
{
    compileOk("Content.makeFrontInterface(600, 400);"
              "const var P = Content.addPanel('P', 100, 100); P.set('isPopupPanel', true);"
              "P.setIsModalPopup(true); P.setPaintRoutine(function(g) { g.fillAll(0xffff0000); });");
    auto& c = open();
    auto* bp = wrapperOf("P")->getBorderPanel();
    // A popup panel stays hidden when the interface opens, until the script shows it.
    EXPECT_FALSE(bp->isVisible());

    evalVar("P.showAsPopup(true)");
    waitFor([&]() { return c.getModalOverlay().isVisible(); });
    ASSERT_TRUE(c.getModalOverlay().isVisible());
    EXPECT_TRUE(bp->isVisible());

    // The expected colour is computed with the same blending the overlay uses, black at the alpha
    // of 0x99 over the background, so it matches without a tolerance.
    const auto dimmed = background.overlaidWith(juce::Colour(0x99000000));
    // Pure red inside the popup shows that it lies above the overlay; below it, the red would be
    // darkened like the background.
    EXPECT_EQ(pixelWhenPainted(150, 120, juce::Colours::red), juce::Colours::red);
    EXPECT_EQ(snapshot().getPixelAt(10, 10), dimmed);

    // A triggered click arrives through the message queue, so the overlay is still there when this
    // call returns.
    bp->getCloseButton().triggerClick();
    waitFor([&]() { return !c.getModalOverlay().isVisible(); });
    EXPECT_FALSE(c.getModalOverlay().isVisible());
    EXPECT_FALSE(panel("P")->isVisibleAsPopup());
    // Gives the interface time to repaint before the two pixels are read without polling.
    runMessageLoop(50);
    EXPECT_EQ(snapshot().getPixelAt(10, 10), background);
    EXPECT_EQ(snapshot().getPixelAt(150, 120), background);
}

TEST_F(PanelWrapperTest, ChildPanelsComeAndGoWhileTheInterfaceRuns)
{
    // C is declared here so that the later evaluations can assign the child to it and remove it
    // again.
    compileOk("const var P = Content.addPanel('P', 0, 0); var C;");
    open();
    auto* w = wrapperOf("P");

    evalVar("C = P.addChildPanel();");
    waitFor([&]() { return w->getNumChildWrappers() == 1; });
    ASSERT_EQ(w->getNumChildWrappers(), 1);
    EXPECT_EQ(w->getBorderPanel()->getNumChildComponents(), 2) << "the close button and the child";

    // the same announcement again adds nothing
    const auto child = panel("P")->getChildPanel(0);
    // An announcement can reach a wrapper that has already built the child, so a second one for
    // the same panel must not add another widget.
    w->childComponentAdded(child.get());
    EXPECT_EQ(w->getNumChildWrappers(), 1);

    // The script panel is removed at once and the call returns true; the widget follows later,
    // hence the wait.
    EXPECT_TRUE(static_cast<bool>(evalVar("C.removeFromParent()")));
    waitFor([&]() { return w->getNumChildWrappers() == 0; });
    EXPECT_EQ(w->getNumChildWrappers(), 0);
    EXPECT_EQ(w->getBorderPanel()->getNumChildComponents(), 1);
}

TEST_F(PanelWrapperTest, FixedImageWindowsAndZeroSizedPanels)
{
    const auto file = juce::File::createTempFile(".png");
    {
        // 100 x 400: blue, the last 50 rows red
        juce::Image img(juce::Image::ARGB, 100, 400, true);
        // The drawing context and the stream end with this block, so the file is complete before
        // the script loads it.
        juce::Graphics g(img);
        g.fillAll(juce::Colours::blue);
        g.setColour(juce::Colours::red);
        g.fillRect(0, 350, 100, 50);
        juce::FileOutputStream out(file);
        ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(img, out));
    }

    const auto path = file.getFullPathName();
    // The image is as wide as P and is shown unscaled, one 50 row window at a time. Z gets the
    // same image but has no width.
    compileOk("const var P = Content.addPanel('P', 0, 0); P.set('width', 100); P.set('height', 50);"
              "P.loadImage('" +
              path +
              "', 'strip'); P.setImage('strip', 0, 380);"
              "const var Z = Content.addPanel('Z', 200, 0); Z.set('width', 0); Z.loadImage('" +
              path + "', 'strip'); Z.setImage('strip', 0, 10);");
    open();

    EXPECT_TRUE(wrapperOf("P")->getBorderPanel()->isUsingCustomPaintRoutine());
    // An offset of 380 would make the window end at 430, past the 400 rows of the image. It is
    // moved back to 350, so rows 350 to 399 are shown, all of them red.
    EXPECT_EQ(pixelWhenPainted(50, 25, juce::Colours::red), juce::Colours::red) << "window limited to 400 - 50";
    EXPECT_EQ(panel("Z")->getDrawHandler()->getCurrentActions().size(), 0) << "no width: an empty cut-out";
    file.deleteFile();
}

TEST_F(PanelWrapperTest, AnimationsAreDrawnByTheWidget)
{
    compileOk("const var P = Content.addPanel('P', 0, 0); P.set('width', 200); P.set('height', 100);");
    open();
    auto* p = panel("P");
    auto* bp = wrapperOf("P")->getBorderPanel();

    // JSON::toString puts the animation text in quotes and escapes it, which makes it a valid
    // string literal inside the script call.
    evalVar(juce::String("P.setAnimation(") + juce::JSON::toString(test::slidingSquareJson) + ");");
    ASSERT_NE(p->getAnimation(), nullptr);
    // The widget draws the very object the script panel holds, so a frame set by script needs no
    // copying.
    EXPECT_EQ(bp->getAnimation(), p->getAnimation());
    EXPECT_EQ(p->getAnimation()->getScaleFactor(), 2.0f);
    EXPECT_TRUE(static_cast<bool>(evalVar("P.getAnimationData().active")));
    EXPECT_EQ(static_cast<int>(evalVar("P.getAnimationData().numFrames")), p->getAnimation()->getNumFrames());

    evalVar("P.setAnimationFrame(100000);");
    // A frame past the end is limited to the number of frames itself, not to one less.
    EXPECT_EQ(static_cast<int>(evalVar("P.getAnimationData().currentFrame")), p->getAnimation()->getNumFrames());

    evalVar("P.setAnimation('');");
    EXPECT_EQ(p->getAnimation(), nullptr);
    EXPECT_EQ(bp->getAnimation(), nullptr);
    // Without an animation the fields still exist and read as zero. The conversion to double lets
    // the flag and the numbers share one check.
    for (const auto* field : {"active", "currentFrame", "numFrames", "frameRate"})
        EXPECT_EQ(static_cast<double>(evalVar(juce::String("P.getAnimationData().") + field)), 0.0) << field;
}

// Header, Body with its child and Plain lie side by side without overlapping, so every checked
// pixel belongs to one panel or to the background.
TEST_F(PanelWrapperTest, AnInterfaceOfPaintedPanelsRendersToAPicture)
{
    compileOk("Content.makeFrontInterface(1280, 760);"
              "const var Header = Content.addPanel('Header', 0, 0); Header.set('width', 1280);"
              "Header.set('height', 60);"
              "Header.setPaintRoutine(function(g) { g.fillAll(0xff303a48); g.setColour(0xffe0e0e0);"
              "  g.setFont('Default', 28); g.drawAlignedText('QuarnOrvel', [20, 0, 400, 60], 'left'); });"
              "const var Body = Content.addPanel('Body', 40, 100); Body.set('width', 560); Body.set('height', 600);"
              "Body.setPaintRoutine(function(g) { g.setColour(0xff4a5a30);"
              "  g.fillRoundedRectangle([0, 0, 560, 600], 12); g.setColour(0xffffffff);"
              "  g.drawRoundedRectangle([1, 1, 558, 598], 12, 2); });"
              "const var Inner = Body.addChildPanel(); Inner.set('x', 40); Inner.set('y', 40);"
              "Inner.set('width', 200); Inner.set('height', 200);"
              "Inner.setPaintRoutine(function(g) { g.setColour(0xffd08020); g.fillEllipse([0, 0, 200, 200]); });"
              "const var Plain = Content.addPanel('Plain', 680, 100); Plain.set('width', 560);"
              "Plain.set('height', 600); Plain.set('itemColour', 0xff205080); Plain.set('itemColour2', 0xff102040);"
              "Plain.set('textColour', 0xffa0c0ff); Plain.set('borderSize', 4); Plain.set('borderRadius', 20);");
    auto& c = open(1280, 760);

    // The results are dropped, as these calls serve to wait until Inner and Header are painted. If
    // one times out, the points below report the wrong colour.
    pixelWhenPainted(140, 240, juce::Colour(0xffd08020));
    pixelWhenPainted(10, 10, juce::Colour(0xff303a48));

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile("painted-panels.png");
    ASSERT_TRUE(c.writeScreenshot(file, c.getLocalBounds().toFloat()).wasOk());
    const auto img = juce::ImageFileFormat::loadFrom(file);
    ASSERT_EQ(img.getBounds(), juce::Rectangle<int>(0, 0, 1280, 760));

    // The second point lies in Body below its child. The third is 40 pixels below the centre of
    // the ellipse at (180, 240), well within its radius of 100. The fourth falls in the gap
    // between Body, which ends at x 600, and Plain, which starts at 680.
    const struct
    {
        int x, y;
        juce::Colour expected;
    } points[] = {{10, 10, juce::Colour(0xff303a48)},
                  {300, 650, juce::Colour(0xff4a5a30)},
                  {180, 280, juce::Colour(0xffd08020)},
                  {620, 400, background},
                  {1270, 750, background}};

    for (const auto& p : points)
        EXPECT_EQ(img.getPixelAt(p.x, p.y), p.expected) << p.x << ", " << p.y;
}

TEST_F(PanelWrapperTest, TheScriptThreadAddsAndRemovesChildrenWhileTheWidgetsFollow)
{
    compileOk("const var P = Content.addPanel('P', 0, 0);");
    open();
    auto* w = wrapperOf("P");
    // The counted pointer keeps the panel alive while the other thread works on it.
    ScriptPanel::Ptr p = panel("P");

    std::atomic<bool> done{false};
    std::thread scriptSide(
        [&]()
        {
            // Children with an even number are removed right after being added, so 100 of the 200
            // remain. Additions and removals close together mean that a child can be gone before
            // the message thread gets to it.
            for (int i = 0; i < 200; ++i)
            {
                const auto child = p->addChildPanel();

                if (i % 2 == 0)
                    if (auto* c = dynamic_cast<ScriptPanel*>(child.getObject()))
                        c->removeFromParent();
            }

            done = true;
        });

    // The message loop has to keep running while the thread works, so that wrappers are made and
    // dropped at the same time as the list changes. Joining straight away would leave the message
    // thread blocked until all changes were made.
    while (!done)
        runMessageLoop(1);

    scriptSide.join();
    // The last changes may still be waiting in the message queue when the thread has ended.
    waitFor([&]() { return w->getNumChildWrappers() == p->getNumChildPanels(); });
    EXPECT_EQ(p->getNumChildPanels(), 100);
    EXPECT_EQ(w->getNumChildWrappers(), 100);
}

} // namespace
} // namespace runa
