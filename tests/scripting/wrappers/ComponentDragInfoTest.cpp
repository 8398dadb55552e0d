/*
 * Tests drags that scripts start from panels, from the request through drawing and target checks
 * to the drop callback. A recording content component stands between the drag code and JUCE: it
 * notes what would be dragged, reports a running drag from then on and returns a mouse position
 * set by the test. The fixture compiles a script with two panels and a drag description, opens the
 * recorder on it and sends the request. Drawing happens after the request returns, so the tests
 * pump the message loop until a start is recorded. The last test covers external file drags, which
 * need no recorder.
 */
#include "tests/scripting/wrappers/ContentComponentFixture.h"

#include "scripting/components/ScriptPanel.h"
#include "scripting/wrappers/ComponentDragInfo.h"

namespace runa
{
namespace
{

/** Records the drag it is asked to start, runs as if JUCE's drag were
    active from then on, and places the mouse where the test says. */
class DragRecorder : public ScriptContentComponent
{
public:
    using ScriptContentComponent::ScriptContentComponent;

    // Once set, the flag stays set for the recorder's life, so a test that needs a fresh drag has
    // to open a new recorder.
    bool isDragOperationRunning() const override { return started; }
    juce::Point<float> getMouseScreenPosition() const override { return mouse; }

    void startDragOperation(const juce::var&, juce::Component* source, const juce::ScaledImage& image,
                            const juce::Point<int>* offset) override
    {
        started = true;
        ++numStarts;
        sourceComponent = source;
        dragImage = image;
        // The offset is optional and comes as a pointer, so its value is copied here and its
        // absence is recorded apart from a zero offset.
        hasOffset = offset != nullptr;
        imageOffset = offset != nullptr ? *offset : juce::Point<int>();
    }

    bool started = false;
    int numStarts = 0;
    juce::Component* sourceComponent = nullptr;
    juce::ScaledImage dragImage;
    bool hasOffset = false;
    juce::Point<int> imageOffset;
    juce::Point<float> mouse;
};

class DragTest : public test::ContentComponentTest
{
protected:
    // Takes the drag description as a script object literal. The script is compiled before the
    // recorder is created, so the recorder is built on content that already has both panels.
    DragRecorder& openWith(const juce::String& description)
    {
        // Panel1 starts at x = 200 and Source at 0, which lets the target test move the mouse from
        // one to the other.
        compileOk("var seenArea = []; var result = []; var asked = [];"
                  "const var Panel1 = Content.addPanel('Panel1', 200, 0);"
                  "const var Source = Content.addPanel('Source', 0, 0);"
                  "const var drag = " +
                  description + ";");
        return open<DragRecorder>();
    }

    // Sends the request for Source and returns whether it was handled, which doesn't say that a
    // drag started. It waits at most 30 rounds for the start, so callers check numStarts
    // themselves.
    bool start(DragRecorder& c)
    {
        auto d = evalVar("drag");
        const bool handled = c.onDragRequest(0, component("Source"), d);
        waitFor([&]() { return c.numStarts > 0; }, 30);
        return handled;
    }

    // The members of a drag description without the enclosing braces, so that a test can append
    // its own, such as an area. The paint routine stores the area it was given and the drag
    // callback its two arguments, for the tests to read back.
    static constexpr const char* functions = "paintRoutine: function(g, info) { g.fillAll(0xffff0000); "
                                             "seenArea = info.area; },"
                                             "dragCallback: function(valid, id) { result = [valid, id]; }";
};

TEST_F(DragTest, TheAreaGivesAPlaceholderAndTheImageSize)
{
    auto& c = openWith(juce::String("{") + functions + ", area: [10, 10, 50, 20], offset: [-3.7, 4.9]}");
    ASSERT_TRUE(start(c));

    ASSERT_EQ(c.numStarts, 1);
    ASSERT_NE(c.sourceComponent, nullptr);
    // With an area the dragged component is an invisible child of Source's widget, placed over the
    // area, and not the widget itself.
    EXPECT_EQ(c.sourceComponent->getParentComponent(), widget("Source"));
    EXPECT_EQ(c.sourceComponent->getBounds(), juce::Rectangle<int>(10, 10, 50, 20));
    EXPECT_FALSE(c.sourceComponent->isVisible());
    EXPECT_EQ(c.sourceComponent, c.getCurrentDrag()->getPlaceholder());
    // The paint routine sees the area from its own origin: [10, 10, 50, 20] arrives as 0, 0, 50,
    // 20.
    EXPECT_EQ(eval("seenArea.join(',')"), "0,0,50.0,20.0");

    const auto& img = c.dragImage.getImage();
    EXPECT_EQ(img.getWidth(), 50);
    EXPECT_EQ(img.getHeight(), 20);
    EXPECT_EQ(img.getPixelAt(25, 10), juce::Colour(0xffff0000)) << "the paint routine's drawing";
    ASSERT_TRUE(c.hasOffset);
    // The fractions are cut towards zero, so -3.7 gives -3 and 4.9 gives 4; rounding would give -4
    // and 5.
    EXPECT_EQ(c.imageOffset, juce::Point<int>(-3, 4));

    // a second start while one runs is refused and changes nothing
    auto d = evalVar("drag");
    EXPECT_FALSE(c.onDragRequest(0, component("Panel1"), d));
    EXPECT_EQ(c.numStarts, 1);
}

TEST_F(DragTest, PanelsAskTheShownContentToDragThem)
{
    // no interface shows the content: nothing takes the request, still true
    compileOk("const var P = Content.addPanel('P', 0, 0);");
    EXPECT_EQ(eval("P.startInternalDrag({area: [0, 0, 10, 10]})"), "1");

    auto& c = openWith(juce::String("{") + functions + ", area: [10, 10, 50, 20]}");
    EXPECT_EQ(eval("Source.startInternalDrag(drag)"), "1");
    waitFor([&]() { return c.numStarts > 0; }, 30);
    ASSERT_EQ(c.numStarts, 1);
    EXPECT_EQ(c.sourceComponent->getParentComponent(), widget("Source"));

    // while that drag runs the request is not taken
    EXPECT_EQ(eval("Panel1.startInternalDrag(drag)"), "1");
    EXPECT_EQ(c.numStarts, 1);
}

TEST_F(DragTest, WithoutAnAreaTheWholeSourceIsDragged)
{
    // An empty area counts as none, and an offset that is no array as no offset.
    auto& c = openWith(juce::String("{") + functions + ", area: [0, 0, 0, 0], offset: 'nonsense'}");
    component("Source")->setPosition(0, 0, 40, 30);
    // Rebuilds so that Source's widget exists at its new size of 40 by 30 before the drag draws
    // it.
    c.rebuildFromContent(processor->getScriptingContent());
    ASSERT_TRUE(start(c));

    EXPECT_EQ(c.sourceComponent, widget("Source"));
    EXPECT_EQ(eval("seenArea.join(',')"), "0.0,0.0,40.0,30.0");
    EXPECT_EQ(c.dragImage.getImage().getWidth(), 40);
    EXPECT_FALSE(c.hasOffset);
}

TEST_F(DragTest, AScaledParentDoublesTheImage)
{
    auto& c = openWith(juce::String("{") + functions + ", area: [0, 0, 50, 20]}");
    // The recorder belongs to the fixture, so holder must not own it; it is taken out again before
    // holder goes out of scope.
    juce::Component holder;
    holder.addAndMakeVisible(c);
    c.setTransform(juce::AffineTransform::scale(2.0f));
    ASSERT_TRUE(start(c));

    // At scale 2 the 50 by 20 area is drawn as 100 by 40 pixels, and the scale of 2 stored with
    // the image keeps its logical size at 50 by 20.
    EXPECT_EQ(c.dragImage.getImage().getWidth(), 100);
    EXPECT_EQ(c.dragImage.getImage().getHeight(), 40);
    EXPECT_DOUBLE_EQ(c.dragImage.getScale(), 2.0);
    holder.removeChildComponent(&c);
}

TEST_F(DragTest, AnInvalidTargetReachesTheDropCallback)
{
    auto& c =
        openWith(juce::String("{") + functions + ", isValid: function(id) { asked.push(id); return id != 'Panel1'; }}");
    ASSERT_TRUE(start(c));
    // The position in here stays at its default throughout; the target follows the recorder's
    // mouse position instead.
    const juce::DragAndDropTarget::SourceDetails details(evalVar("drag"), nullptr, {});

    // over empty space: no target
    c.mouse = {150.0f, 300.0f};
    EXPECT_FALSE(c.isInterestedInDragSource(details));
    EXPECT_EQ(c.getCurrentDrag()->getTargetId(), "");

    // over the source itself: valid
    c.mouse = {5.0f, 5.0f};
    EXPECT_TRUE(c.isInterestedInDragSource(details));
    EXPECT_EQ(c.getCurrentDrag()->getTargetId(), "Source");

    // Moving onto a panel asks it to repaint even when the script refuses it as a target.
    const int repaintsBefore = component("Panel1")->getRepaintRequests();
    c.mouse = {210.0f, 10.0f};
    EXPECT_FALSE(c.isInterestedInDragSource(details));
    EXPECT_GT(component("Panel1")->getRepaintRequests(), repaintsBefore);

    // the stored answer while the target stays the same
    EXPECT_FALSE(c.isInterestedInDragSource(details));
    // Three queries over panels led to two calls of isValid, one for each new target, and empty
    // space led to none.
    EXPECT_EQ(eval("asked.join(',')"), "Source,Panel1");

    juce::var under;
    // With action 3 the var is an output: it receives the id of the component under the drag, and
    // no source is needed.
    EXPECT_TRUE(c.onDragRequest(3, nullptr, under));
    EXPECT_EQ(under.toString(), "Panel1");
    EXPECT_EQ(content().getComponentUnderDrag(), "Panel1");

    c.itemDropped(details);
    EXPECT_EQ(c.getCurrentDrag(), nullptr);
    waitFor([&]() { return eval("result.length") != "0"; });
    // Joining the array writes false as 0.
    EXPECT_EQ(eval("result.join(',')"), "0,Panel1") << "false and the target";
}

TEST_F(DragTest, RequestsWithoutADragAreNotHandled)
{
    auto& c = openWith(juce::String("{") + functions + "}");

    EXPECT_FALSE(content().refreshDragImage());
    EXPECT_EQ(content().getComponentUnderDrag(), "");

    // without a drag callback the drag never draws nor starts
    compileOk("const var Source = Content.addPanel('Source', 0, 0);"
              "const var drag = {paintRoutine: function(g, info) { g.fillAll(0xffff0000); }};");
    auto d = evalVar("drag");
    // The request counts as handled although the description can't start a drag.
    EXPECT_TRUE(c.onDragRequest(0, component("Source"), d));
    runMessageLoop(50);
    EXPECT_EQ(c.numStarts, 0);

    // the end of the operation deletes the drag; a refresh then answers false
    c.dragOperationEnded(juce::DragAndDropTarget::SourceDetails({}, nullptr, {}));
    EXPECT_EQ(c.getCurrentDrag(), nullptr);
    EXPECT_FALSE(content().refreshDragImage());
}

TEST_F(DragTest, ARefreshRedrawsTheRunningDrag)
{
    auto& c = openWith(juce::String("{") + functions + ", area: [0, 0, 10, 10]}");
    ASSERT_TRUE(start(c));
    const int before = eval("seenArea.length").getIntValue();
    // Emptied so that a full array afterwards proves the paint routine ran again.
    eval("seenArea = []");

    EXPECT_TRUE(content().refreshDragImage());
    EXPECT_EQ(eval("seenArea.length").getIntValue(), before);
    EXPECT_EQ(c.numStarts, 1) << "a refresh replaces the image of the running drag";
}

TEST_F(DragTest, PanelsStartDragsFromTheScript)
{
    auto& c = openWith(juce::String("{") + functions + ", area: [0, 0, 10, 10]}");

    EXPECT_EQ(eval("Source.startInternalDrag(drag)"), "1");
    waitFor([&]() { return c.numStarts > 0; }, 30);
    ASSERT_EQ(c.numStarts, 1);
    EXPECT_EQ(c.sourceComponent->getParentComponent(), widget("Source"));

    EXPECT_EQ(eval("Panel1.startInternalDrag(drag)"), "1") << "always true, though a drag runs";
    runMessageLoop(50);
    EXPECT_EQ(c.numStarts, 1);
}

TEST_F(DragTest, ExternalFileDragsTakeTextsAndFiles)
{
    const auto dir = juce::File::getSpecialLocation(juce::File::tempDirectory);
    compileOk("const var P = Content.addPanel('P', 0, 0); var finished = 0;"
              "const var dir = FileSystem.fromAbsolutePath('" +
              dir.getFullPathName() + "');");

    struct Case
    {
        // A script expression, evaluated once for the list of files and once as the argument of
        // the call.
        const char* files;
        const char* started;
        juce::StringArray dragged;
    };

    // Texts and file objects are kept in order and other entries dropped: the last array loses 3
    // and {} and keeps three paths. With no usable entry the call answers 0.
    const Case cases[] = {
        {"[]", "0", {}},
        {"5", "0", {}},
        {"'/a.wav'", "1", {"/a.wav"}},
        {"dir", "1", {dir.getFullPathName()}},
        {"['/a.wav', 3, dir, {}, '/b.txt']", "1", {"/a.wav", dir.getFullPathName(), "/b.txt"}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.files);
        EXPECT_EQ(ScriptingApi::Content::ScriptPanel::getFilesToDrag(evalVar(c.files)), c.dragged);
        EXPECT_EQ(eval(juce::String("P.startExternalFileDrag(") + c.files + ", true, function() { finished++; })"),
                  c.started);
    }

    // the drags themselves run on the message thread, and never more than once each
    runMessageLoop(100);
    // Three of the cases answer 1, so three is the most that can finish. The bound also holds
    // where the platform completes none of the drags.
    EXPECT_LE(eval("finished").getIntValue(), 3);
}

} // namespace
} // namespace runa
