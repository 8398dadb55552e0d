/*
 * Drives a table editor with synthetic mouse events and checks what happens to the table's points,
 * the handles, the ruler and the painted picture. A fixture owns both table and editor, and its
 * helpers turn editor coordinates into events on the handle found there. At 400 x 200 a point (x,
 * y) lies at pixel (400x, 200 - 200y), so a click at (100, 50) means (0.25, 0.75). Tests that loop
 * over cases call SetUp again for a fresh start. Where handles or the ruler follow changes that
 * arrive later, the message loop has to run before the check.
 */
#include "ui/data/TableEditor.h"

#include "ui/data/SliderPackData.h"

#include "tests/ClipboardLock.h"
#include "tests/resources/dialogs/ScriptedDialogPresenter.h"
#include "tests/ui/data/EditorTestEvents.h"
#include "tests/ui/laf/LookPictures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace runa
{
namespace
{

using namespace editor_test;

/** A 400 x 200 editor on a table rising to a peak at x 0.5 and falling again. */
struct PeakTableEditor : public ::testing::Test
{
    // Also called by tests at the start of each case. The table object stays the same and only
    // gets its three points back, while the editor is a new one, so anything set on the editor
    // before is gone.
    void SetUp() override
    {
        juce::Array<Table::CurvePoint> peak;
        peak.add({0.0f, 0.0f, 0.5f});
        peak.add({0.5f, 1.0f, 0.5f});
        peak.add({1.0f, 0.0f, 0.5f});
        table->replacePoints(peak);
        editor = std::make_unique<TableEditor>(nullptr, table.get());
        editor->setSize(400, 200);
    }

    // Compares handle centres in editor coordinates; the two pixel tolerance absorbs the rounding
    // of the integer bounds. Answers null over empty ground. Handles can be rebuilt by edits, so
    // look them up again instead of keeping the pointer.
    TableEditor::DragPoint* handleNear(float x, float y) const
    {
        for (int i = 0; i < editor->getNumHandles(); ++i)
        {
            auto* h = editor->getHandle(i);

            if (h->getBounds().getCentre().toFloat().getDistanceFrom({x, y}) < 2.0f)
                return h;
        }

        return nullptr;
    }

    /** Press at from (on a handle there, if any), drag to each point, release. */
    void drag(juce::Point<float> from, std::initializer_list<juce::Point<float>> to, int mods = leftButton)
    {
        // A press may delete the handle it hits, as a right click does. The safe pointer then
        // turns null, and the remaining events of the gesture go out relative to the editor
        // instead of to a dead component.
        juce::Component::SafePointer<TableEditor::DragPoint> h(handleNear(from.x, from.y));
        auto event = [&](juce::Point<float> p)
        {
            auto e = mouseAt(*editor, p, mods, from);
            return h != nullptr ? e.getEventRelativeTo(h.getComponent()) : e;
        };

        editor->mouseDown(event(from));

        for (auto p : to)
            editor->mouseDrag(event(p));

        // The release happens at the last drag position, or at the press position when the list is
        // empty, which makes it a plain click.
        editor->mouseUp(event(to.size() > 0 ? *(to.end() - 1) : from));
    }

    void click(juce::Point<float> at, int mods = leftButton) { drag(at, {}, mods); }

    SampleLookupTable::Ptr table = new SampleLookupTable();
    std::unique_ptr<TableEditor> editor;
};

TEST_F(PeakTableEditor, HandlesFollowThePointsAndEdgesAreLarger)
{
    ASSERT_EQ(editor->getNumHandles(), 3);

    // Handles are centred on their points: 20 x 20 around (0, 200) starts at (-10, 190), and the
    // inner 14 x 14 around (200, 0) starts at (193, -7). They may reach outside the editor.
    EXPECT_EQ(editor->getHandle(0)->getBounds(), juce::Rectangle<int>(-10, 190, 20, 20));
    EXPECT_EQ(editor->getHandle(1)->getBounds(), juce::Rectangle<int>(193, -7, 14, 14));
    EXPECT_EQ(editor->getHandle(2)->getBounds(), juce::Rectangle<int>(390, 190, 20, 20));
    EXPECT_TRUE(editor->getHandle(0)->isStartHandle());
    EXPECT_TRUE(editor->getHandle(2)->isEndHandle());
}

TEST_F(PeakTableEditor, ClicksSnapWithinTenPixels)
{
    editor->setSnapPositions(juce::Array<juce::var>{0.25, 0.5});

    struct Case
    {
        float clickX, expectedX;
    };

    // The snap positions 0.25 and 0.5 lie at pixels 100 and 200. 105 and 91 are 5 and 9 pixels
    // away from 100 and snap to it; 112 and 89 are 12 and 11 away and stay where they are.
    for (const auto& c : {Case{105.0f, 100.0f}, Case{112.0f, 112.0f}, Case{91.0f, 100.0f}, Case{89.0f, 89.0f}})
    {
        SetUp();
        // The positions belong to the editor, which SetUp has just replaced, so they are set again
        // for each case.
        editor->setSnapPositions(juce::Array<juce::var>{0.25, 0.5});
        click({c.clickX, 150.0f});

        // Every click falls between the start and the peak, so the new point gets index 1. Its
        // height at pixel 150 is 1 - 150 / 200 = 0.25.
        ASSERT_EQ(table->getNumPoints(), 4) << c.clickX;
        EXPECT_FLOAT_EQ(table->getPoint(1).x, c.expectedX / 400.0f) << c.clickX;
        EXPECT_FLOAT_EQ(table->getPoint(1).y, 0.25f) << c.clickX;
    }

    // a value that is not an array keeps the positions
    editor->setSnapPositions(juce::var(3));
    EXPECT_EQ(editor->snapX(105), 100);
}

TEST_F(PeakTableEditor, DragsKeepEdgesInPlaceAndInnerHandlesInside)
{
    struct Case
    {
        const char* what;
        juce::Point<float> from, to;
        int mods;
        int pointIndex;
        float x, y;
    };

    // Only the clamped coordinate differs from the plain conversion. The start handle dragged to
    // (150, 100) takes the height 0.5 but keeps x 0, while the inner one dragged to x -50 ends at
    // pixel 1, which is 1 / 400, and so never reaches the edge point's x.
    for (const auto& c : {
             Case{"start moves only vertically", {0, 200}, {150, 100}, leftButton, 0, 0.0f, 0.5f},
             Case{"end moves only vertically", {400, 200}, {250, 50}, leftButton, 2, 1.0f, 0.75f},
             Case{"inner stops one pixel from the left", {200, 0}, {-50, 100}, leftButton, 1, 1.0f / 400.0f, 0.5f},
             Case{"inner stops one pixel from the right", {200, 0}, {500, 100}, leftButton, 1, 399.0f / 400.0f, 0.5f},
             Case{"height is limited", {200, 0}, {100, 300}, leftButton, 1, 0.25f, 0.0f},
             Case{"shift keeps the pressed x", {200, 0}, {300, 50}, leftButton | shift, 1, 0.5f, 0.75f},
         })
    {
        SetUp();
        drag(c.from, {c.to}, c.mods);

        ASSERT_EQ(table->getNumPoints(), 3) << c.what;
        EXPECT_FLOAT_EQ(table->getPoint(c.pointIndex).x, c.x) << c.what;
        EXPECT_FLOAT_EQ(table->getPoint(c.pointIndex).y, c.y) << c.what;
    }
}

TEST_F(PeakTableEditor, ARightDragOverTheFullHeightBendsByFourTenths)
{
    struct Case
    {
        float x, startCurve, fromY, toY, expected;
    };

    // A full height drag changes the curve by 0.4, upwards on a rising segment and downwards on a
    // falling one: 0.5 + 0.4 = 0.9 and 0.5 - 0.4 = 0.1. The last two cases would reach 1.2 and
    // -0.2 and are limited to 0 .. 1.
    for (const auto& c : {
             Case{100.0f, 0.5f, 200.0f, 0.0f, 0.9f}, // rising segment, dragged up
             Case{300.0f, 0.5f, 200.0f, 0.0f, 0.1f}, // falling segment, dragged up
             Case{100.0f, 0.5f, 0.0f, 200.0f, 0.1f}, // rising segment, dragged down
             Case{100.0f, 0.8f, 200.0f, 0.0f, 1.0f}, // clamped at 1
             Case{300.0f, 0.2f, 200.0f, 0.0f, 0.0f}, // clamped at 0
         })
    {
        SetUp();
        // The curve of a segment is stored in the point at its right end: point 1 for the part
        // left of the peak at pixel 200, point 2 for the part right of it.
        const auto segmentEnd = c.x < 200.0f ? 1 : 2;
        table->setTablePoint(segmentEnd, table->getPoint(segmentEnd).x, table->getPoint(segmentEnd).y, c.startCurve);
        // The start curve was written to the table directly; rebuilding brings the handles in line
        // before the drag without a run of the message loop.
        editor->rebuildHandles();

        // The drag goes through the halfway height, so the bend has to add up over two events and
        // not depend on their number. No handle lies at the press position, so the editor itself
        // gets the events.
        drag({c.x, c.fromY}, {{c.x, (c.fromY + c.toY) * 0.5f}, {c.x, c.toY}}, rightButton);

        ASSERT_EQ(table->getNumPoints(), 3);
        EXPECT_NEAR(table->getPoint(segmentEnd).curve, c.expected, 1.0e-5f) << c.x << " " << c.startCurve;
        // 3 - segmentEnd is the other segment's end point, 2 for 1 and 1 for 2. Its curve has to
        // stay at 0.5.
        EXPECT_NEAR(table->getPoint(3 - segmentEnd).curve, 0.5f, 1.0e-6f);
    }
}

TEST_F(PeakTableEditor, DeletingLeavesTheEdgeHandles)
{
    for (const auto mods : {rightButton, leftButton | ctrl})
    {
        SetUp();
        // Both gestures that delete an inner point are tried on the two edge points first, which
        // have to survive them.
        click({0, 200}, mods);
        click({400, 200}, mods);
        EXPECT_EQ(table->getNumPoints(), 3);

        click({200, 0}, mods);
        EXPECT_EQ(table->getNumPoints(), 2);
    }

    SetUp();
    auto doubleClick = [this](float x, float y) {
        // The handle is looked up at each call because the first double click may have left other
        // handle objects behind.
        editor->mouseDoubleClick(mouseAt(*editor, {x, y}, leftButton).getEventRelativeTo(handleNear(x, y)));
    };

    doubleClick(0, 200);
    EXPECT_EQ(table->getNumPoints(), 3);
    doubleClick(200, 0);
    EXPECT_EQ(table->getNumPoints(), 2);
}

TEST_F(PeakTableEditor, TheEditModifiersDecideWhichLeftPressDeletes)
{
    const struct
    {
        int editModifiers, pressModifiers;
        bool deletes;
    } cases[] = {
        {ctrl, leftButton | ctrl, true},
        {ctrl, leftButton | ctrl | shift, true},
        {ctrl | shift, leftButton | ctrl, false},
        {ctrl | shift, leftButton | shift, false},
        {ctrl | shift, leftButton | ctrl | shift, true},
        {ctrl | shift, rightButton, true},
    };

    // On a left press all of the edit modifiers have to be held and further ones do no harm: ctrl
    // + shift satisfies ctrl, but ctrl alone does not satisfy ctrl + shift. A right press deletes
    // whatever the modifiers are.
    for (const auto& c : cases)
    {
        SetUp();
        editor->setEditModifiers(juce::ModifierKeys(c.editModifiers));
        // There is no release here: the point has to be gone after the press alone.
        editor->mouseDown(mouseAt(*editor, {200, 0}, c.pressModifiers).getEventRelativeTo(handleNear(200, 0)));
        EXPECT_EQ(table->getNumPoints(), c.deletes ? 2 : 3) << c.editModifiers << " " << c.pressModifiers;
    }
}

TEST_F(PeakTableEditor, EditsGoThroughTheTablesUndoManager)
{
    juce::UndoManager um;
    // The editor was created without an undo manager, so the one set on the table is what records
    // its edits.
    table->setUndoManager(&um);

    click({100, 50});
    ASSERT_EQ(table->getNumPoints(), 4);
    EXPECT_FLOAT_EQ(table->getPoint(1).x, 0.25f);
    EXPECT_FLOAT_EQ(table->getPoint(1).y, 0.75f);

    // Actions join the current transaction until a new one is begun. Without these calls between
    // the steps, one undo could take back several edits together.
    um.beginNewTransaction();
    ASSERT_TRUE(um.undo());
    EXPECT_EQ(table->getNumPoints(), 3);
    EXPECT_EQ(editor->getNumHandles(), 3);

    ASSERT_TRUE(um.redo());
    ASSERT_EQ(table->getNumPoints(), 4);
    EXPECT_FLOAT_EQ(table->getPoint(1).x, 0.25f);

    // a move is undone to where the handle was
    um.beginNewTransaction();
    drag({100, 50}, {{120, 100}});
    EXPECT_FLOAT_EQ(table->getPoint(1).x, 0.3f);
    um.beginNewTransaction();
    ASSERT_TRUE(um.undo());
    EXPECT_FLOAT_EQ(table->getPoint(1).x, 0.25f);
    EXPECT_FLOAT_EQ(table->getPoint(1).y, 0.75f);

    // an undoable delete comes back with its curve
    um.beginNewTransaction();
    // Pixel 50 lies in the segment that ends at the point at pixel 100, so the bend lands in point
    // 1. The single undo below has to restore that point without also taking back the bend.
    editor->bendSegment(50, 100, 2.0f, false);
    const auto bent = table->getPoint(1).curve;
    editor->deleteHandle(handleNear(100, 50), true);
    EXPECT_EQ(table->getNumPoints(), 3);
    um.beginNewTransaction();
    ASSERT_TRUE(um.undo());
    ASSERT_EQ(table->getNumPoints(), 4);
    EXPECT_FLOAT_EQ(table->getPoint(1).x, 0.25f);
    EXPECT_FLOAT_EQ(table->getPoint(1).curve, bent);

    // actions of a deleted editor change nothing
    um.beginNewTransaction();
    click({300, 150});
    ASSERT_EQ(table->getNumPoints(), 5);
    editor.reset();
    um.undo();
    EXPECT_EQ(table->getNumPoints(), 5);
    // The first click's transaction was still recorded below this one. An empty history therefore
    // shows that the undo failed, upon which the UndoManager drops everything.
    EXPECT_FALSE(um.canUndo());
}

TEST_F(PeakTableEditor, TableChangesWaitUntilTheDragEnds)
{
    auto* inner = handleNear(200, 0);
    editor->mouseDown(mouseAt(*editor, {200, 0}).getEventRelativeTo(inner));

    // A new point and a replaced list both reach the editor while the handle is pressed. Running
    // the message loop gives a wrongly early rebuild the chance to happen.
    table->addTablePoint(0.75f, 0.5f);
    table->replacePoints(table->copyPoints());
    runMessageLoop();

    EXPECT_EQ(editor->getNumHandles(), 3);
    // The same object is required, not just one at the same place: a rebuild during the drag would
    // take the pressed handle away from the gesture.
    EXPECT_EQ(editor->getCurrentHandle(), inner);

    editor->mouseUp(mouseAt(*editor, {200, 0}).getEventRelativeTo(inner));
    table->addTablePoint(0.75f, 0.5f);
    table->replacePoints(table->copyPoints());
    runMessageLoop();
    // Four handles are expected, not five, although the point at x 0.75 was added both during and
    // after the drag.
    EXPECT_EQ(editor->getNumHandles(), 4);
}

TEST_F(PeakTableEditor, DisplayValuesMoveTheRuler)
{
    table->getUpdater().sendDisplayValueMessage(0.25f, juce::sendNotificationSync, true);
    EXPECT_FLOAT_EQ(editor->getRulerPosition(), 0.25f);

    // The ruler is limited to the table's width, so 1.5 ends up at 1.
    table->getUpdater().sendDisplayValueMessage(1.5f, juce::sendNotificationSync, true);
    EXPECT_FLOAT_EQ(editor->getRulerPosition(), 1.0f);

    // a new editor starts at the table's last display value
    TableEditor second(nullptr, table.get());
    EXPECT_FLOAT_EQ(second.getRulerPosition(), 1.0f);
}

TEST_F(PeakTableEditor, ValueLabelUsesTheTablesConverters)
{
    table->setXTextConverter([](float x) { return juce::String(x * 10.0f, 1) + " s"; });
    EXPECT_EQ(editor->valueLabelText(0.5f, 0.25f), "5.0 s | 25%");

    // An empty converter replaces the default percent text by the plain number with two decimals.
    table->setYTextConverter({});
    EXPECT_EQ(editor->valueLabelText(0.5f, 0.25f), "5.0 s | 0.25");
}

TEST_F(PeakTableEditor, EditListenersHearGrabDragAndRelease)
{
    struct Recorder : public TableEditor::EditListener
    {
        void handleGrabbed(juce::Point<int> p, float x, float) override
        {
            calls.add("grab " + p.toString() + " " + juce::String(x));
        }
        void handleDragged(juce::Point<int>, float x, float y) override
        {
            calls.add("drag " + juce::String(x) + " " + juce::String(y));
        }
        void handleReleased() override { calls.add("release"); }

        juce::StringArray calls;
    } recorder;

    // Adding the same listener twice must not double its calls, and a single remove is enough to
    // silence it.
    editor->addEditListener(&recorder);
    editor->addEditListener(&recorder);
    drag({200, 0}, {{100, 100}});

    // The grab reports the handle's top left corner in the editor, (193, -7), together with the
    // point's x; the drag reports the new normalised position, 100 / 400 and 1 - 100 / 200.
    EXPECT_EQ(recorder.calls, juce::StringArray({"grab 193, -7 0.5", "drag 0.25 0.5", "release"}));

    // The recorder is a local while the editor lives on in the fixture, so it has to be removed
    // before the test returns.
    editor->removeEditListener(&recorder);
    drag({100, 100}, {{120, 100}});
    EXPECT_EQ(recorder.calls.size(), 3);
}

TEST_F(PeakTableEditor, ADestroyedTablePaintsNoTable)
{
    editor->setUseFlatDesign(true);
    editor->setColour(TableEditor::bgColour, juce::Colours::black);

    const auto withTable = paintOf(*editor);
    EXPECT_EQ(withTable.getPixelAt(200, 2).getARGB(), juce::Colours::white.getARGB()); // the peak's outline

    // This drops the fixture's reference. The editor must not keep the table alive itself, or it
    // would still answer a table here.
    table = nullptr;
    EXPECT_EQ(editor->getAttachedTable(), nullptr);

    const auto img = paintOf(*editor);
    const auto text = coveredArea(img);

    // only the centred text is left: no background, curve or handles
    ASSERT_FALSE(text.isEmpty());
    EXPECT_NEAR(text.getCentreX(), 200, 4);
    EXPECT_NEAR(text.getCentreY(), 100, 4);
    // A painted background would cover all of the 400 x 200 pixels, so the small size proves that
    // only the text was drawn.
    EXPECT_LT(text.getWidth(), 120);
    EXPECT_LT(text.getHeight(), 20);

    // gestures do nothing
    click({100, 50});
    editor->resized();
    EXPECT_EQ(editor->getAttachedTable(), nullptr);
}

TEST_F(PeakTableEditor, CopyAndPasteTheTableAsText)
{
    const runa::test::ClipboardLock clipboard;
    EXPECT_EQ(editor->getObjectTypeName(), "Table Data");

    if (!test::hasWindowDisplay())
        GTEST_SKIP() << test::noDisplayMessage();

    const auto state = table->exportData();
    editor->copyAction();
    EXPECT_EQ(juce::SystemClipboard::getTextFromClipboard(), state);

    // Without a changed table in between, a paste that does nothing would pass as well.
    table->reset();
    editor->pasteAction();
    EXPECT_EQ(table->exportData(), state);
    EXPECT_EQ(editor->getNumHandles(), 3);

    // text the table cannot read leaves it as it is
    juce::SystemClipboard::copyTextToClipboard("not a table");
    editor->pasteAction();
    EXPECT_EQ(table->exportData(), state);
}

TEST_F(PeakTableEditor, TheTouchOverlayBendsAndDeletesTheCurrentHandle)
{
    auto* inner = handleNear(200, 0);
    // The press is not released: it makes the inner handle the current one, which is the handle
    // the overlay works on.
    editor->mouseDown(mouseAt(*editor, {200, 0}).getEventRelativeTo(inner));

    editor->setTouchOverlay(std::make_unique<TableEditor::TouchOverlay>(editor.get()));
    auto* overlay = editor->getTouchOverlay();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->getParentComponent(), editor.get());
    EXPECT_DOUBLE_EQ(overlay->getCurveSlider().getValue(), 0.5);
    EXPECT_TRUE(overlay->getDeleteButton().isVisible());
    EXPECT_EQ(overlay->getCurveSlider().getBounds(), juce::Rectangle<int>(0, 0, 40, 200));
    EXPECT_EQ(overlay->getDeleteButton().getBounds(), juce::Rectangle<int>(150, 0, 50, 50));

    // The synchronous notification makes the new curve arrive in the table before the next line
    // reads it.
    overlay->getCurveSlider().setValue(0.8, juce::sendNotificationSync);
    EXPECT_NEAR(table->getPoint(1).curve, 0.8f, 1.0e-6f);

    overlay->buttonClicked(&overlay->getDeleteButton());
    EXPECT_EQ(table->getNumPoints(), 2);

    // edge handles keep the button hidden
    editor->mouseDown(mouseAt(*editor, {0, 200}).getEventRelativeTo(handleNear(0, 200)));
    // The overlay is laid out again by hand after the edge handle became current; the button's
    // visibility is checked after that.
    overlay->resized();
    EXPECT_FALSE(overlay->getDeleteButton().isVisible());
    // Calling the handler directly gets past the hidden button, so the edge point has to be
    // protected in the handler too.
    overlay->buttonClicked(&overlay->getDeleteButton());
    EXPECT_EQ(table->getNumPoints(), 2);
}

TEST_F(PeakTableEditor, AnotherThreadEditsAndReadsWhileTheEditorPaints)
{
    std::atomic<bool> done{false};

    std::thread writer(
        [&]
        {
            for (int i = 0; i < 300; ++i)
            {
                // Runs through 0 .. 0.99 three times; the last pass, i = 299, leaves 0.99 as both
                // the height and the position read last.
                const auto v = static_cast<float>(i % 100) / 100.0f;
                table->setTablePoint(1, 0.5f, v, 0.5f);
                table->getInterpolatedValue(v, juce::sendNotificationSync);
            }

            done = true;
        });

    while (!done)
    {
        runMessageLoop(5);
        paintOf(*editor);
    }

    writer.join();
    // After the join nothing new arrives, but the last changes may still wait for the message
    // thread. The loop delivers them before the final values are checked.
    runMessageLoop(20);

    EXPECT_EQ(editor->getNumHandles(), 3);
    EXPECT_NEAR(editor->getRulerPosition(), 0.99f, 1.0e-6f);
    EXPECT_NEAR(editor->getHandle(1)->getNormalisedY(), 0.99f, 0.01f);
}

TEST(TableEditor, OtherDataObjectsAreIgnoredAndOwnTableIsUsedWithout)
{
    TableEditor editor;
    ASSERT_NE(editor.getAttachedTable(), nullptr);
    EXPECT_EQ(editor.getAttachedTable()->getNumPoints(), 2);

    auto* own = editor.getAttachedTable();
    SliderPackData::Ptr pack = new SliderPackData();
    // A data object of another kind is ignored, and the editor keeps the two point table it made
    // for itself.
    editor.setComplexDataUIBase(pack.get());
    EXPECT_EQ(editor.getAttachedTable(), own);

    SampleLookupTable::Ptr other = new SampleLookupTable();
    juce::UndoManager um;
    TableEditor withUndo(&um, other.get());
    // The manager given to the editor is handed on to the table, so both answer the same one.
    EXPECT_EQ(other->getUndoManager(true), &um);
    EXPECT_EQ(withUndo.getUndoManager(true), &um);
    EXPECT_EQ(withUndo.getUndoManager(false), nullptr);
}

} // namespace
} // namespace runa
