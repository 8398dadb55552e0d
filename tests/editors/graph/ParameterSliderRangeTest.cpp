/*
 * Exercises the range editor that opens over a parameter knob, then the knob labels, the parameter
 * popup and the parameter bar of containers. The fixture builds a small network with one connected
 * and one free knob, shows it in a graph and finds the knobs by walking the component tree. Tests
 * send made-up mouse events to the editor and call its timer callback by hand, so fades and zooms
 * can be counted in steps. Results are read from the parameter's value tree, from the display
 * range or from snapshots. Updates that arrive asynchronously need runMessages before a check, and
 * the graph and the network are also destroyed in both orders.
 */
#include "editors/graph/ContainerComponent.h"
#include "editors/graph/DspNetworkGraph.h"
#include "editors/graph/MacroParameterSlider.h"
#include "editors/graph/ParameterPopup.h"
#include "editors/graph/ParameterSlider.h"
#include "tests/resources/dialogs/ScriptedDialogPresenter.h"
#include "tests/weavenet/network/WeavenetTestNodes.h"

#include <gtest/gtest.h>

namespace weavenet
{
namespace test
{
namespace
{

using RC = ParameterSlider::RangeComponent;

/** Answers the preset name prompt and records it. */
class RangeNamePresenter : public runa::test::ScriptedDialogPresenter
{
public:
    // Records the prompt before answering, so a test can check the exact wording. An empty name
    // stands for a cancelled prompt.
    juce::String askForText(const juce::String& title, const juce::String& message, const juce::String& preset) override
    {
        asked.add(title + "|" + message + "|" + preset);
        return name;
    }

    juce::String name = "Half";
    juce::StringArray asked;
};

/** A chain with a macro "Macro" that drives "g1"'s "Value"; "g2" is free. */
class ParameterSliderRangeTest : public NetworkTest
{
protected:
    // Builds the whole tree before the network is made from it. The connection sits below the
    // macro and names its target by node and parameter id, which makes "g1" a driven knob. The
    // messages at the end let the graph finish its pending updates before a test looks for knobs.
    // One test calls this again for its second round, so it must be able to start from a null
    // graph.
    void SetUp() override
    {
        auto root = node("container.chain", "net", {node("math.mul", "g1"), node("math.mul", "g2")});
        root.setProperty(PropertyIds::ShowParameters, true, nullptr);

        juce::ValueTree connection(PropertyIds::Connection);
        connection.setProperty(PropertyIds::NodeId, "g1", nullptr);
        connection.setProperty(PropertyIds::ParameterId, "Value", nullptr);
        juce::ValueTree connections(PropertyIds::Connections);
        connections.addChild(connection, -1, nullptr);

        juce::ValueTree macro(PropertyIds::Parameter);
        macro.setProperty(PropertyIds::ID, "Macro", nullptr);
        macro.setProperty(PropertyIds::MinValue, 0.0, nullptr);
        macro.setProperty(PropertyIds::MaxValue, 1.0, nullptr);
        macro.setProperty(PropertyIds::Value, 0.5, nullptr);
        macro.addChild(connections, -1, nullptr);
        juce::ValueTree parameters(PropertyIds::Parameters);
        parameters.addChild(macro, -1, nullptr);
        root.addChild(parameters, -1, nullptr);

        net = make(network("net", root));
        net->setEnableUndoManager(true);
        graph = std::make_unique<DspNetworkGraph>(net);
        runMessages();
    }

    // Drops the graph while the base class still exists. Tests that have already cleared it pass
    // through here without effect.
    void TearDown() override { graph = nullptr; }

    static void runMessages(int ms = 50) { juce::MessageManager::getInstance()->runDispatchLoopUntil(ms); }

    // Searches the graph depth first and matches on the id of the node that owns the parameter.
    // The search does not stop at a hit, so with several knobs on one node the last one found
    // would win; the nodes used here are looked up for their single "Value" knob. The pointer
    // belongs to the graph and is null if nothing matches.
    ParameterSlider* sliderOf(const juce::String& nodeId)
    {
        ParameterSlider* found = nullptr;
        std::function<void(juce::Component&)> visit = [&](juce::Component& c)
        {
            for (auto* child : c.getChildren())
            {
                // A slider without a parameter is skipped, as it has no parent node to compare.
                if (auto* s = dynamic_cast<ParameterSlider*>(child))
                    if (auto* p = s->getParameter(); p != nullptr && p->getParentNode()->getId() == nodeId)
                        found = s;

                visit(*child);
            }
        };
        visit(*graph);
        return found;
    }

    /** Opens a sticky editor on the knob of a node and lets it fade in. */
    RC* open(const juce::String& nodeId, bool autoClose = false)
    {
        auto* s = sliderOf(nodeId);

        if (s == nullptr)
            return nullptr;

        // A second call for the same node leads to an editor with fresh state, so pointers from an
        // earlier call should not be used afterwards.
        s->showRangeComponent(autoClose);
        auto* rc = s->getRangeComponent();

        // Steps the fade by hand instead of waiting for the real timer, so the editor is fully
        // shown when it is returned.
        while (rc->isFadingIn())
            rc->timerCallback();

        return rc;
    }

    // Positions are relative to the editor, which is both the event's component and its original
    // component. The press time equals the event time and the click count is 1; only the dragged
    // flag tells a drag from a still mouse.
    static juce::MouseEvent event(RC& rc, juce::Point<float> pos, juce::Point<float> down, juce::ModifierKeys mods = {},
                                  bool dragged = false)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), pos, mods,
                                juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &rc, &rc, now, down,
                                now, 1, dragged);
    }

    /** Presses at a point, drags by (dx, dy) and optionally releases. */
    static void drag(RC& rc, juce::Point<float> from, float dx, float dy, juce::ModifierKeys mods = {},
                     bool release = true)
    {
        // The press carries no modifiers; they apply to the drag and the release. Without the
        // release the drag stays uncommitted, which lets a test look at the state in the middle of
        // it.
        rc.mouseDown(event(rc, from, from));
        const auto to = from.translated(dx, dy);
        rc.mouseDrag(event(rc, to, from, mods, true));

        if (release)
            rc.mouseUp(event(rc, to, from, mods, true));
    }

    // Reads the tree and not the slider, so it shows what was really stored. A missing property
    // reads as 0.
    static double prop(ParameterSlider& s, const juce::Identifier& id) { return (double)s.getParameterTree()[id]; }

    static juce::Point<float> maxEdge(RC& rc)
    {
        const auto b = rc.getBarArea(true);
        return {b.getRight(), b.getCentreY()};
    }

    static juce::Point<float> minEdge(RC& rc)
    {
        const auto b = rc.getBarArea(true);
        return {b.getX(), b.getCentreY()};
    }

    // Also looks into submenus. The result points into the menu passed in, so that menu must live
    // as long as the item is used; a temporary one lasts only to the end of the full expression.
    static const juce::PopupMenu::Item* findItem(const juce::PopupMenu& m, const juce::String& text)
    {
        for (juce::PopupMenu::MenuItemIterator it(m, true); it.next();)
            if (it.getItem().text == text)
                return &it.getItem();

        return nullptr;
    }

    // Writes an image at double scale into the working directory for viewing; nothing compares it.
    // The old file is deleted first because a JUCE file output stream appends to an existing file.
    static void render(juce::Component& c, const juce::String& name)
    {
        auto image = c.createComponentSnapshot(c.getLocalBounds(), true, 2.0f);
        const auto png = juce::File::getCurrentWorkingDirectory().getChildFile(name + ".png");
        png.deleteFile();
        juce::FileOutputStream out(png);
        juce::PNGImageFormat().writeImageToStream(image, out);
    }

    // Not an owner: clearing the holder of the base class destroys the network, and this pointer
    // is dangling from then on.
    DspNetwork* net = nullptr;
    std::unique_ptr<DspNetworkGraph> graph;
};

TEST_F(ParameterSliderRangeTest, AMaxEdgeDragMovesTheMaximumAndTheBarZoomsBackInElevenSteps)
{
    auto* rc = open("g2");
    ASSERT_NE(rc, nullptr);
    auto* s = sliderOf("g2");
    const auto oldMax = prop(*s, PropertyIds::MaxValue);
    const auto oldMin = prop(*s, PropertyIds::MinValue);
    // The same bar gives three answers: its right edge moves the maximum, its middle bends the
    // skew, and a point outside the editor does nothing.
    EXPECT_EQ(rc->getDragModeAt(maxEdge(*rc)), RC::MaxDrag);
    EXPECT_EQ(rc->getDragModeAt(rc->getBarArea(true).getCentre()), RC::SkewDrag);
    EXPECT_EQ(rc->getDragModeAt({-5.0f, 5.0f}), RC::NoDrag);

    // Half the drawing width to the left halves the span, so a range of 0 to 1 becomes 0 to 0.5.
    // Right after the release the bar still ends at 0.5 of the old range, and the running timer
    // then stretches it to full width.
    drag(*rc, maxEdge(*rc), -rc->getDrawingArea().getWidth() * 0.5f, 0.0f);
    EXPECT_NEAR(prop(*s, PropertyIds::MaxValue), oldMin + (oldMax - oldMin) * 0.5, 1e-9);
    EXPECT_NEAR(rc->getDisplayRange().end, 0.5, 1e-9);
    EXPECT_TRUE(rc->isTimerRunning());

    int steps = 0;

    // The cap of 100 ends the loop if the timer never stops, and the count check below then fails.
    while (rc->isTimerRunning() && steps < 100)
    {
        rc->timerCallback();
        ++steps;
    }

    EXPECT_EQ(steps, 11);
    EXPECT_EQ(rc->getDisplayRange().start, 0.0);
    EXPECT_EQ(rc->getDisplayRange().end, 1.0);
    // The zoom only moves the display; the stored maximum must be the one the drag left.
    EXPECT_NEAR(prop(*s, PropertyIds::MaxValue), oldMin + (oldMax - oldMin) * 0.5, 1e-9);

    // one committed drag is one undo step back to the old maximum
    net->getUndoManager(true)->undo();
    EXPECT_EQ(prop(*s, PropertyIds::MaxValue), oldMax);
}

TEST_F(ParameterSliderRangeTest, EdgeDragsNeverCrossAndSnapToQuartersWithCtrl)
{
    struct Case
    {
        bool maxEdge;
        float fraction;
        bool ctrl;
        double start, end;
    };

    // Fractions are parts of the drawing width. Pulling the maximum by -0.99 would leave 0.01 but
    // stops at 0.05, and pushing the minimum by 1.2 stops at 0.95, so a gap of 0.05 stays. With
    // Ctrl the edge goes to the nearest quarter: 1 - 0.3 = 0.7 becomes 0.75, 0.6 becomes 0.5 and 1
    // - 0.1 = 0.9 goes back to 1.
    for (auto c :
         {Case{true, -0.99f, false, 0.0, 0.05}, Case{false, 1.2f, false, 0.95, 1.0}, Case{true, -0.3f, true, 0.0, 0.75},
          Case{false, 0.6f, true, 0.5, 1.0}, Case{true, -0.1f, true, 0.0, 1.0}})
    {
        // The drags are never released, so each case depends on the reopened editor starting at 0
        // to 1 again.
        auto* rc = open("g2");
        const auto from = c.maxEdge ? maxEdge(*rc) : minEdge(*rc);
        const auto mods = c.ctrl ? juce::ModifierKeys(juce::ModifierKeys::ctrlModifier) : juce::ModifierKeys();
        drag(*rc, from, rc->getDrawingArea().getWidth() * c.fraction, 0.0f, mods, false);
        EXPECT_NEAR(rc->getDisplayRange().start, c.start, 1e-6) << c.fraction;
        EXPECT_NEAR(rc->getDisplayRange().end, c.end, 1e-6) << c.fraction;
    }
}

TEST_F(ParameterSliderRangeTest, SkewDragsDoubleOverTheHeightStopAtAFloorAndReturnToTheStart)
{
    auto* rc = open("g2");
    auto* s = sliderOf("g2");
    const auto centre = rc->getBarArea(true).getCentre();
    const auto h = rc->getDrawingArea().getHeight();

    struct Case
    {
        float dy;
        double skew;
    };

    // The factor is 2 to the power of -dy / h: one height up gives 2, one height down gives 0.5. A
    // hundred heights down would be almost zero and is held at 0.001. No movement gives 1 again.
    for (auto c : {Case{-h, 2.0}, Case{h, 0.5}, Case{h * 100.0f, 0.001}, Case{0.0f, 1.0}})
    {
        rc->mouseDown(event(*rc, centre, centre));
        // Moves away first, so that the second drag proves the factor is taken from the distance
        // to the press point. If the steps added up, the case with dy 0 would not end at 1.
        rc->mouseDrag(event(*rc, centre.translated(0.0f, h * 0.3f), centre, {}, true));
        rc->mouseDrag(event(*rc, centre.translated(0.0f, c.dy), centre, {}, true));
        EXPECT_NEAR(prop(*s, PropertyIds::SkewFactor), c.skew, 1e-9) << c.dy;
        rc->mouseUp(event(*rc, centre.translated(0.0f, c.dy), centre, {}, true));
        runMessages(20);
        // back to the old skew for the next case
        rc->handleMenuResult(RC::ResetSkew);
        runMessages(20);
    }
}

TEST_F(ParameterSliderRangeTest, AConnectedKnobTakesClicksButNoValueDragsAndCopiesItsRangeToTheSource)
{
    auto* rc = open("g1");
    auto* s = sliderOf("g1");
    ASSERT_TRUE(rc->getConnectionSource().isValid());

    const auto area = rc->getDrawingArea();
    // A quarter along the width and 4 pixels below the drawing area, which is the row where a
    // press sets the value.
    const juce::Point<float> left(area.getX() + area.getWidth() * 0.25f, area.getBottom() + 4.0f);
    rc->mouseDown(event(*rc, left, left));
    EXPECT_EQ(rc->getDragMode(), RC::ValueDrag);
    const auto clicked = s->getValue();
    // The knob is driven by a macro, yet a single press still sets its value, here to the point at
    // 0.25 of the range.
    EXPECT_NEAR(clicked, s->getKnobRange().convertFrom0to1(0.25, true), 1e-6);
    // Moves on by half the width to 0.75. For a connected knob the value must stay where the press
    // put it.
    rc->mouseDrag(event(*rc, left.translated(area.getWidth() * 0.5f, 0.0f), left, {}, true));
    EXPECT_EQ(s->getValue(), clicked);
    rc->mouseUp(event(*rc, left, left));

    auto menu = rc->createMenu();
    ASSERT_NE(findItem(menu, "Copy range to source"), nullptr);
    EXPECT_TRUE(findItem(menu, "Copy range to source")->isEnabled);

    auto tree = s->getParameterTree();
    tree.setProperty(PropertyIds::MaxValue, 4.0, nullptr);
    // Lets the changed maximum reach the editor before it is copied.
    runMessages();
    rc->handleMenuResult(RC::CopyToSource);
    // The macro is the first parameter of the root and started with a maximum of 1, so 4 can only
    // come from the copy.
    auto macro = net->getRootNode()->getValueTree().getChildWithName(PropertyIds::Parameters).getChild(0);
    EXPECT_EQ((double)macro[PropertyIds::MaxValue], 4.0);

    auto* free = open("g2");
    EXPECT_FALSE(free->getConnectionSource().isValid());
    auto freeMenu = free->createMenu();
    // For a free knob the entry remains in the menu but is disabled, as there is no source to copy
    // to.
    EXPECT_FALSE(findItem(freeMenu, "Copy range to source")->isEnabled);
}

TEST_F(ParameterSliderRangeTest, TheRangeButtonOfAConnectedKnobOpensAStickyEditorThroughTheWindow)
{
    graph->setTopLeftPosition(0, 0);
    // Gives the graph a native window, so the click below takes the normal route from the peer to
    // the button instead of a direct call.
    graph->addToDesktop(0);
    graph->setVisible(true);
    runMessages(100);

    for (const auto* id : {"g1", "g2"})
    {
        SCOPED_TRACE(id);
        auto* s = sliderOf(id);
        ASSERT_NE(s, nullptr);
        // The disabled knob is the interesting case: its range button must still react while the
        // slider around it does not.
        EXPECT_EQ(s->isEnabled(), juce::String(id) == "g2") << "a connected knob is disabled";

        ParameterSlider::RangeButton* button = nullptr;

        for (auto* c : s->getChildren())
            if (auto* b = dynamic_cast<ParameterSlider::RangeButton*>(c))
                button = b;

        ASSERT_NE(button, nullptr);
        auto* peer = graph->getPeer();
        ASSERT_NE(peer, nullptr);
        const auto screen = button->localPointToGlobal(button->getLocalBounds().getCentre()).toFloat();
        auto mouse = juce::Desktop::getInstance().getMainMouseSource();
        mouse.setScreenPosition(screen);

        // The three states make up one click: the mouse moves over the button, the left button
        // goes down, then it comes up.
        for (const auto mods :
             {juce::ModifierKeys(), juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), juce::ModifierKeys()})
        {
            peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, peer->globalToLocal(screen), mods,
                                   0.0f, 0.0f, juce::Time::currentTimeMillis());
            runMessages(20);
        }

        auto* rc = s->getRangeComponent();
        ASSERT_NE(rc, nullptr);
        // An editor opened by the button stays until it is closed, unlike one that goes when the
        // mouse leaves.
        EXPECT_FALSE(rc->isAutoClose());
        // The editor is a sibling of the knob and not its child.
        EXPECT_EQ(rc->getParentComponent(), s->getParentComponent());
    }
}

TEST_F(ParameterSliderRangeTest, OpenEditorsAndPostedRemovalsOutliveNeitherTheGraphNorTheNetwork)
{
    // each order with a typing editor, a fading one whose removal is posted and a
    // text box removal posted by a focus loss
    for (const bool networkFirst : {false, true})
    {
        SCOPED_TRACE(networkFirst ? "network first" : "graph first");

        // The first round leaves neither graph nor network, so the second one has to build both
        // again.
        if (graph == nullptr)
            SetUp();

        auto* typing = open("g2");
        typing->showTextEditor(RC::MaxDrag);
        ASSERT_NE(typing->getTextEditor(), nullptr);
        // Only posts the removal of the text box. No messages are dispatched in this round before
        // the teardown, so it is still pending when its target goes.
        typing->textEditorFocusLost(*typing->getTextEditor());

        auto* fading = open("g1", true);
        fading->startClosing();

        // Runs the fade to its end by hand; the cap keeps a timer that never stops from hanging
        // the test.
        for (int i = 0; i < 100 && fading->isTimerRunning(); ++i)
            fading->timerCallback();

        ASSERT_FALSE(fading->isTimerRunning()) << "the removal is posted";

        if (networkFirst)
        {
            // The graph and its editors now stand without a network. A timer tick and a full paint
            // are the two things that could still reach for it.
            holder = nullptr;
            typing->timerCallback();
            // At least one pixel each way, since an image needs a size even if the graph has none.
            juce::Image img(juce::Image::ARGB, juce::jmax(1, graph->getWidth()), juce::jmax(1, graph->getHeight()),
                            true);
            juce::Graphics g(img);
            graph->paintEntireComponent(g, false);
        }

        graph = nullptr;
        // Delivers the posted removals after the components are gone, where a callback holding a
        // plain pointer would touch freed memory.
        runMessages(200);
        // Ends the network in the graph-first round; in the other round the holder is already
        // empty.
        holder = nullptr;
        runMessages();
    }
}

TEST_F(ParameterSliderRangeTest, TheMenuResetsInvertsSetsTheDefaultAndOffersSavedPresetsOnlyInItsEditor)
{
    RangeNamePresenter presenter;
    auto* rc = open("g2");
    auto* s = sliderOf("g2");

    auto menu = rc->createMenu();
    // The skew is untouched so far, so there is nothing to reset. "Make sticky" is ticked because
    // the editor was opened without auto close.
    EXPECT_FALSE(findItem(menu, "Reset skew")->isEnabled);
    EXPECT_TRUE(findItem(menu, "Make sticky")->isTicked);
    EXPECT_FALSE(findItem(menu, "Invert range")->isTicked);

    rc->handleMenuResult(RC::InvertRange);
    runMessages();
    EXPECT_TRUE(runa::ParameterRange::isInverted(s->getParameterTree()));
    EXPECT_TRUE(findItem(rc->createMenu(), "Invert range")->isTicked);
    rc->handleMenuResult(RC::ResetRange);
    runMessages();
    EXPECT_FALSE(runa::ParameterRange::isInverted(s->getParameterTree()));

    auto tree = s->getParameterTree();
    tree.setProperty(PropertyIds::Value, 0.75, nullptr);
    // Takes the current value, 0.75, as the new default.
    rc->handleMenuResult(RC::SetDefault);
    EXPECT_EQ((double)tree[PropertyIds::DefaultValue], 0.75);

    const auto before = rc->getPresets().getNumPresets();
    rc->handleMenuResult(RC::SavePreset);
    ASSERT_EQ(presenter.asked.size(), 1);
    // Title, message and suggested name are joined by bars, so the one string covers the whole
    // prompt.
    EXPECT_EQ(presenter.asked[0], "Enter name for Range|Enter the unique Name for the Range.\nCamelCase is "
                                  "recommended.|Range");
    ASSERT_EQ(rc->getPresets().getNumPresets(), before + 1);
    EXPECT_NE(findItem(rc->createMenu(), "Half"), nullptr);
    // The preset was made from the current range, so it matches and carries the tick at once.
    EXPECT_TRUE(findItem(rc->createMenu(), "Half")->isTicked);

    // An empty name counts as a cancelled prompt and must leave the number of presets as it was.
    presenter.name = {};
    rc->handleMenuResult(RC::SavePreset);
    EXPECT_EQ(rc->getPresets().getNumPresets(), before + 1);

    // The reopened editor no longer lists "Half": a saved preset lasts only as long as the editor
    // it was saved in.
    auto* next = open("g2");
    EXPECT_EQ(findItem(next->createMenu(), "Half"), nullptr);

    tree.setProperty(PropertyIds::MaxValue, 8.0, nullptr);
    // Choosing preset number 5000 ends with a range of 0 to 1, which also replaces the maximum of
    // 8 set just before.
    next->handleMenuResult(RC::PresetOffset + 5000);
    EXPECT_EQ((double)tree[PropertyIds::MinValue], 0.0);
    EXPECT_EQ((double)tree[PropertyIds::MaxValue], 1.0);
}

TEST_F(ParameterSliderRangeTest, TypedLimitsAndMiddleValuesChangeTheRange)
{
    auto* rc = open("g2");
    auto* s = sliderOf("g2");
    auto tree = s->getParameterTree();
    tree.setProperty(PropertyIds::MinValue, 0.0, nullptr);
    tree.setProperty(PropertyIds::MaxValue, 10.0, nullptr);
    tree.setProperty(PropertyIds::SkewFactor, 1.0, nullptr);
    runMessages();

    struct Case
    {
        int target;
        juce::String initial, typed;
        juce::Identifier id;
        double expected;
    };

    // The cases build on each other, so their order matters. The first two turn 0 to 10 into 2 to
    // 8, whose middle is 5. Typing 3.5 puts the middle at (3.5 - 2) / 6 = 0.25, a skew of log(0.5)
    // / log(0.25) = 0.5. The last case therefore starts with 2 + 6 * 0.25 = 3.5, and 9 lies
    // outside the range, so the skew stays at 0.5.
    for (auto c : {Case{RC::MaxDrag, s->getTextFromValue(10.0), "8", PropertyIds::MaxValue, 8.0},
                   Case{RC::MinDrag, s->getTextFromValue(0.0), "2", PropertyIds::MinValue, 2.0},
                   Case{RC::SkewDrag, "5", "3.5", PropertyIds::SkewFactor, std::log(0.5) / std::log(0.25)},
                   Case{RC::SkewDrag, juce::String(2.0 + 6.0 * std::pow(0.5, 2.0)), "9", PropertyIds::SkewFactor, 0.5}})
    {
        // Lets the limits from the previous case reach the slider before the next text box takes
        // its initial text from them.
        runMessages();
        rc->showTextEditor(c.target);
        ASSERT_NE(rc->getTextEditor(), nullptr);
        EXPECT_EQ(rc->getTextEditor()->getText(), c.initial);
        rc->getTextEditor()->setText(c.typed, juce::dontSendNotification);
        rc->textEditorReturnKeyPressed(*rc->getTextEditor());
        EXPECT_NEAR((double)tree[c.id], c.expected, 1e-9) << c.typed;
        runMessages();
        // The text box is gone once the messages have run.
        EXPECT_EQ(rc->getTextEditor(), nullptr);
    }
}

TEST_F(ParameterSliderRangeTest, AShiftClickTypesThePartUnderTheMouse)
{
    graph->setSize(600, 400);
    auto* rc = open("g2");
    auto* s = sliderOf("g2");
    auto tree = s->getParameterTree();
    tree.setProperty(PropertyIds::MinValue, 0.0, nullptr);
    tree.setProperty(PropertyIds::MaxValue, 1.0, nullptr);
    tree.setProperty(PropertyIds::SkewFactor, 1.0, nullptr);
    tree.setProperty(PropertyIds::Value, 0.25, nullptr);
    runMessages();

    const auto bar = rc->getBarArea(true);
    // Centred, 4 pixels above the lower edge, which puts it in the value row.
    const juce::Point<float> row((float)rc->getWidth() * 0.5f, (float)rc->getHeight() - 4.0f);

    const struct
    {
        const char* name;
        juce::Point<float> position;
        juce::String text;
    } cases[] = {
        {"min", minEdge(*rc).translated(5.0f, 0.0f), s->getTextFromValue(s->getMinimum())},
        {"max", maxEdge(*rc).translated(-5.0f, 0.0f), s->getTextFromValue(s->getMaximum())},
        {"middle", bar.getCentre(), "0.5"},
        {"value", row, s->getTextFromValue(s->getValue())},
    };

    for (const auto& c : cases)
    {
        // The text box of the previous case is still open here, so a new press also has to switch
        // it to the part now under the mouse.
        rc->mouseDown(event(*rc, c.position, c.position, juce::ModifierKeys::shiftModifier));
        auto* editor = rc->getTextEditor();
        ASSERT_NE(editor, nullptr) << c.name;
        EXPECT_EQ(editor->getText(), c.text) << c.name;
        EXPECT_EQ(editor->getHighlightedText(), c.text) << c.name << ": all of it selected";
        // The box takes the lowest 24 pixels, or the full height if the editor is lower than that.
        EXPECT_EQ(editor->getBounds(), rc->getLocalBounds().removeFromBottom(juce::jmin(24, rc->getHeight())))
            << c.name;
        EXPECT_EQ(editor->findColour(juce::Label::outlineWhenEditingColourId), juce::Colour(0xff90ffb1));
        EXPECT_EQ(editor->findColour(juce::TextEditor::backgroundColourId), juce::Colours::transparentBlack);
        EXPECT_FLOAT_EQ(editor->getFont().getHeight(), 14.0f);
        render(*rc, juce::String("range_entry_") + c.name);
    }

    // outside the overlay the editor goes, later
    const juce::Point<float> outside(-5.0f, -5.0f);
    rc->mouseDown(event(*rc, outside, outside, juce::ModifierKeys::shiftModifier));
    // The removal is posted, so directly after the press the box must still exist.
    EXPECT_NE(rc->getTextEditor(), nullptr);
    runMessages();
    EXPECT_EQ(rc->getTextEditor(), nullptr);

    // a click without Shift opens none
    rc->mouseDown(event(*rc, bar.getCentre(), bar.getCentre()));
    rc->mouseUp(event(*rc, bar.getCentre(), bar.getCentre()));
    EXPECT_EQ(rc->getTextEditor(), nullptr);
}

TEST_F(ParameterSliderRangeTest, AnAutoClosingEditorFadesOutHalfASecondAfterTheMouseLeaves)
{
    auto* rc = open("g2", true);
    auto* s = sliderOf("g2");
    // The knob is made invisible while its editor covers it and gets its alpha back at the end.
    EXPECT_EQ(s->getAlpha(), 0.0f);
    const juce::Point<float> outside(-10.0f, -10.0f);

    rc->mouseExit(event(*rc, outside, outside));
    // A tick directly after leaving is too early to start closing, and coming back stops the timer
    // altogether.
    rc->timerCallback();
    EXPECT_FALSE(rc->isClosing());
    rc->mouseEnter(event(*rc, {5.0f, 5.0f}, {5.0f, 5.0f}));
    EXPECT_FALSE(rc->isTimerRunning());

    rc->mouseExit(event(*rc, outside, outside));
    // Just over the half second of delay. The sleep blocks the message thread, so the tick below
    // is the one that notices the time.
    juce::Thread::sleep(520);
    rc->timerCallback();
    EXPECT_TRUE(rc->isClosing());
    // That tick only starts the closing; the alpha begins to fall with the next one.
    EXPECT_EQ(rc->getEditorAlpha(), 1.0f);

    int steps = 0;

    while (rc->isTimerRunning() && steps < 100)
    {
        rc->timerCallback();
        ++steps;
    }

    EXPECT_EQ(steps, 7);
    EXPECT_LT(rc->getEditorAlpha(), 0.1f);
    // The last step leaves the removal to the message loop, so the editor is gone only after this.
    runMessages(200);
    EXPECT_EQ(s->getRangeComponent(), nullptr);
    EXPECT_EQ(s->getAlpha(), 1.0f);
}

TEST_F(ParameterSliderRangeTest, PaintsTheCurveTheValuePillAndTheEdgeHighlight)
{
    graph->setSize(600, 400);
    auto* rc = open("g2");
    auto* s = sliderOf("g2");
    auto tree = s->getParameterTree();
    tree.setProperty(PropertyIds::SkewFactor, 0.4, nullptr);
    tree.setProperty(PropertyIds::Value, 0.3, nullptr);
    runMessages();
    // a press in the value row holds the value mode while it paints
    const juce::Point<float> row((float)rc->getWidth() * 0.5f, (float)rc->getHeight() - 4.0f);
    rc->mouseDown(event(*rc, row, row));
    render(*rc, "range_editor_value");
    // Taken before the release, while the value mode is held. A scale of 1 makes image pixels
    // equal to component coordinates, which the pixel check at the end relies on.
    auto lit = rc->createComponentSnapshot(rc->getLocalBounds(), true, 1.0f);
    rc->mouseUp(event(*rc, row, row));

    auto* connected = open("g1");
    // Uses the same point in the connected editor, so the two snapshots differ by the connection
    // and not by the place of the press.
    connected->mouseDown(event(*connected, row, row));
    render(*connected, "range_editor_connected");
    auto dark = connected->createComponentSnapshot(connected->getLocalBounds(), true, 1.0f);
    connected->mouseUp(event(*connected, row, row));

    const auto from = maxEdge(*rc);
    // Not released, so that the edge is still held while the image is drawn.
    drag(*rc, from, -rc->getDrawingArea().getWidth() * 0.3f, 0.0f, {}, false);
    render(*rc, "range_editor_edge_drag");

    // a pixel in the pill row: lit for the free knob, dark for the connected one
    const int y = rc->getHeight() - 12;
    // The margin of 0.2 asks for a visible difference and not just a slightly different shade.
    EXPECT_GT(lit.getPixelAt(6, y).getBrightness(), dark.getPixelAt(6, y).getBrightness() + 0.2f);
}

TEST_F(ParameterSliderRangeTest, KnobLabelsShowTheIdAndTheValueOnlyWhileHovered)
{
    auto* s = sliderOf("g2");
    ParameterKnobLookAndFeel::SliderLabel* label = nullptr;

    for (auto* c : s->getChildren())
        if (auto* l = dynamic_cast<ParameterKnobLookAndFeel::SliderLabel*>(c))
            label = l;

    ASSERT_NE(label, nullptr);
    runMessages();
    EXPECT_EQ(label->getText(), "Value");

    // a value change while not hovered keeps the name
    auto tree = s->getParameterTree();
    tree.setProperty(PropertyIds::Value, 0.25, nullptr);
    runMessages();
    EXPECT_EQ(label->getText(), "Value");

    // while typing, a resize keeps the typed text
    label->showEditor();
    ASSERT_NE(label->getCurrentTextEditor(), nullptr);
    label->getCurrentTextEditor()->setText("0.7", juce::dontSendNotification);
    // One extra pixel is enough to trigger a resize while the editor is open.
    label->setSize(label->getWidth() + 1, label->getHeight());
    EXPECT_EQ(label->getCurrentTextEditor()->getText(), "0.7");
    // Passing true discards the typed text, so 0.7 never reaches the parameter.
    label->hideEditor(true);
}

TEST_F(ParameterSliderRangeTest, ThePopupHoldsOneKnobPerRootParameterAndOutlivesItsNetwork)
{
    // The popup is tested with the network alone, so the graph goes first.
    graph = nullptr;
    auto popup = std::make_unique<ParameterPopup>(net);
    EXPECT_EQ(popup->getName(), "net Parameters");
    ASSERT_EQ(popup->getNumSliders(), 1);
    // Knobs are 128 wide and the popup has room for at least two: one or two knobs give 256, three
    // give 3 * 128 = 384.
    EXPECT_EQ(popup->getWidth(), 256);
    EXPECT_EQ(popup->getSlider(0)->getBounds(), juce::Rectangle<int>(0, 10, 128, 76));

    auto parameters = net->getRootNode()->getValueTree().getChildWithName(PropertyIds::Parameters);

    for (auto [id, width] : {std::pair<const char*, int>{"Second", 256}, {"Third", 384}})
    {
        juce::ValueTree p(PropertyIds::Parameter);
        p.setProperty(PropertyIds::ID, id, nullptr);
        parameters.addChild(p, -1, nullptr);
        runMessages();
        EXPECT_EQ(popup->getWidth(), width) << id;
    }

    EXPECT_EQ(popup->getNumSliders(), 3);
    // The third knob starts after two others, at 2 * 128.
    EXPECT_EQ(popup->getSlider(2)->getX(), 256);
    render(*popup, "parameter_popup");

    // Destroys the network below the open popup. The raw pointer is cleared as well, since it
    // would dangle.
    holder = nullptr;
    net = nullptr;
    // The timer tick is where the popup notices the loss: it drops its knobs and stops the timer,
    // and must still paint when empty.
    popup->timerCallback();
    EXPECT_EQ(popup->getNumSliders(), 0);
    EXPECT_FALSE(popup->isTimerRunning());
    render(*popup, "parameter_popup_empty");
}

/** Answers the parameter name prompts in turn. */
class ParameterNamePresenter : public runa::test::ScriptedDialogPresenter
{
public:
    // The prompt is added first, so the count less one is the index of its answer. A list that is
    // not empty must therefore hold an answer for every prompt; an empty list cancels each one.
    juce::String askForText(const juce::String& title, const juce::String& message, const juce::String&) override
    {
        asked.add(title + "|" + message);
        return answers.isEmpty() ? juce::String() : answers.getReference(asked.size() - 1);
    }

    juce::StringArray answers, asked;
};

TEST_F(ParameterSliderRangeTest, TheContainerBarAddsNewParametersAndRebuildsOnRenames)
{
    // Casting to a reference throws if the root is no container, which fails the test at once.
    auto& bar = dynamic_cast<ContainerComponent&>(*graph->getRootComponent()).getParameterComponent();
    ASSERT_EQ(bar.getNumKnobs(), 1);
    EXPECT_NE(dynamic_cast<MacroParameterSlider*>(bar.getKnob(0)), nullptr);
    auto* toolbar = dynamic_cast<ContainerComponent::MacroToolbar*>(bar.leftComponent.get());
    ASSERT_NE(toolbar, nullptr);
    EXPECT_TRUE(toolbar->addButton.isVisible());

    ParameterNamePresenter presenter;
    // "Macro" exists already, so the first two answers are refused, each with a message window,
    // and "Depth" ends the loop. That makes three prompts but only two windows, and the later
    // prompts ask for a new name.
    presenter.answers = {"Macro", "Macro", "Depth"};
    toolbar->addParameter();
    EXPECT_EQ(presenter.asked.joinIntoString(";"), "Enter Parameter|Enter the parameter name;Enter "
                                                   "Parameter|Enter a new parameter name;Enter Parameter|Enter a new "
                                                   "parameter name");
    ASSERT_EQ(presenter.windows.size(), 2u);
    EXPECT_EQ(presenter.windows[0].title, "Already there");
    EXPECT_EQ(presenter.windows[0].bodyText, "The parameter Macro already exists. You need to be more creative.");
    runMessages();
    EXPECT_EQ(bar.getNumKnobs(), 2);
    render(bar, "container_bar");

    // a cancelled prompt adds nothing; a rename rebuilds at once
    presenter.answers.clear();
    presenter.asked.clear();
    toolbar->addParameter();
    runMessages();
    EXPECT_EQ(bar.getNumKnobs(), 2);

    // No messages are run before the check, so the rename has to rebuild the knobs synchronously.
    // The knob is fetched again because a rebuild replaces the old one.
    bar.parameterTree.getChild(0).setProperty(PropertyIds::ID, "Renamed", nullptr);
    ASSERT_NE(dynamic_cast<MacroParameterSlider*>(bar.getKnob(0)), nullptr);
    EXPECT_EQ(dynamic_cast<MacroParameterSlider*>(bar.getKnob(0))->getSlider().getName(), "Renamed");

    // connections coming and going keep the knobs
    bar.getKnob(0)->getProperties().set("kept", true);
    auto connections = bar.parameterTree.getChild(0).getChildWithName(PropertyIds::Connections);
    connections.removeChild(0, nullptr);
    // Gives a posted rebuild the chance to run, as the check would otherwise come too early to
    // catch it.
    runMessages();
    EXPECT_TRUE(bar.getKnob(0)->getProperties()["kept"]);
}

TEST_F(ParameterSliderRangeTest, FixedParameterContainersShowPlainKnobsAndNoButtons)
{
    graph = nullptr;
    auto root = node("container.chain", "net2", {node("container.branch", "split", {node("math.mul", "m")})});
    root.setProperty(PropertyIds::ShowParameters, true, nullptr);
    // The inner container needs its own flag; the one on the root does not show the parameters of
    // its children.
    root.getChildWithName(PropertyIds::Nodes).getChild(0).setProperty(PropertyIds::ShowParameters, true, nullptr);
    auto* n = make(network("net2", root));
    DspNetworkGraph g(n);
    runMessages();

    ContainerComponent* split = nullptr;
    // Walks the components in the same way as sliderOf, but looks for the container by the id of
    // its node.
    std::function<void(juce::Component&)> visit = [&](juce::Component& c)
    {
        for (auto* child : c.getChildren())
        {
            if (auto* cc = dynamic_cast<ContainerComponent*>(child); cc != nullptr && cc->getNode()->getId() == "split")
                split = cc;

            visit(*child);
        }
    };
    visit(g);
    ASSERT_NE(split, nullptr);

    auto& bar = split->getParameterComponent();
    auto* toolbar = dynamic_cast<ContainerComponent::MacroToolbar*>(bar.leftComponent.get());
    ASSERT_NE(toolbar, nullptr);
    EXPECT_FALSE(toolbar->addButton.isVisible());
    EXPECT_FALSE(toolbar->dragButton.isVisible());

    const auto numKnobs = bar.getNumKnobs();

    // Works for any number of knobs; with none, the loop has nothing to check.
    for (int i = 0; i < numKnobs; i++)
        EXPECT_EQ(dynamic_cast<MacroParameterSlider*>(bar.getKnob(i)), nullptr);

    juce::ValueTree extra(PropertyIds::Parameter);
    extra.setProperty(PropertyIds::ID, "Extra", nullptr);
    // Puts a parameter into the tree behind the back of the hidden button. The number of knobs
    // must stay the same, as this container has a fixed set.
    bar.parameterTree.addChild(extra, -1, nullptr);
    runMessages();
    EXPECT_EQ(bar.getNumKnobs(), numKnobs);

    if (numKnobs == 0)
    {
        bar.setSize(300, 106);
        render(bar, "container_bar_empty");
    }
}

} // namespace
} // namespace test
} // namespace weavenet
