/*
 * Drives MouseCallbackComponent with hand-made mouse and file events and compares the objects its
 * listeners receive with tables of expected values. MouseDriver turns short step lists into
 * toolkit events and calls the component's handlers directly, while Recorder stores what comes
 * back in order of arrival. Tests that involve a popup menu create a ScriptedDialogPresenter
 * before the press, so the menu is answered from menuAnswer or onMenu and can be inspected
 * afterwards. The long-press test also runs the message loop, because its second message arrives
 * only after a delay, and the tile popup test builds a small component tree around the component.
 */
#include "ui/frontend/MouseCallbackComponent.h"
#include "scripting/interpreter/DebugInformation.h"

#include "frontend/MainController.h"
#include "ui/floating_tiles/ComponentWithBackendConnection.h"
#include "ui/floating_tiles/FloatingTile.h"
#include "ui/floating_tiles/FloatingTilePopup.h"

#include "tests/core/threads/MessageLoopHelpers.h"
#include "tests/modules/synth/TestMasterChain.h"
#include "tests/resources/dialogs/ScriptedDialogPresenter.h"

#include <gtest/gtest.h>

#include <vector>

namespace runa
{
namespace
{

// Appends each received object to an array, so an index in the array is the order of arrival.
// Mouse and file objects are kept apart, which lets a test also assert that the other channel
// stayed silent.
struct Recorder : public MouseCallbackComponent::Listener
{
    void mouseCallback(const juce::var& obj) override { mouse.add(obj); }
    void fileDropCallback(const juce::var& obj) override { files.add(obj); }

    juce::Array<juce::var> mouse, files;
};

// The gestures a table row can ask for. Left and right presses and releases have separate values
// because the button is part of what the messages report.
enum class Step
{
    Down,
    RightDown,
    Drag,
    Up,
    RightUp,
    Move,
    Enter,
    Exit,
    DoubleClick
};

// One gesture and the position in the component's own coordinates where it happens. A row may
// leave the position out, as in {Step::Enter}, and then gets 0, 0.
struct StepAt
{
    Step step;
    int x = 0, y = 0;
};

/** Feeds synthetic mouse events to a component as the toolkit would: drags and
    releases carry the press position and button of the last press. */
struct MouseDriver
{
    explicit MouseDriver(juce::Component& target) : c(target) {}

    // Builds an event from the given position and the remembered downPos. The last argument, pos
    // != downPos, is the flag for whether the mouse has moved since the press: after a press at
    // 10, 10 a drag to 20, 15 sets it, while a release at the press point does not.
    juce::MouseEvent make(juce::Point<int> pos, int mods, int clicks = 1) const
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), pos.toFloat(),
                                juce::ModifierKeys(mods), juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f,
                                0.0f, &c, &c, now, downPos.toFloat(), now, clicks, pos != downPos);
    }

    // Performs one gesture by calling the matching handler. Presses store position and button
    // first, since make() reads downPos and later drags reuse both.
    void run(const StepAt& s)
    {
        const juce::Point<int> p(s.x, s.y);
        constexpr int left = juce::ModifierKeys::leftButtonModifier;
        constexpr int right = juce::ModifierKeys::rightButtonModifier;

        switch (s.step)
        {
        case Step::Down:
        case Step::RightDown:
            downPos = p;
            button = s.step == Step::Down ? left : right;
            c.mouseDown(make(p, button));
            break;
        // Leaves downPos alone, so successive drags are all measured from the original press and
        // not from the previous drag.
        case Step::Drag:
            c.mouseDrag(make(p, button));
            break;
        case Step::Up:
            c.mouseUp(make(p, left));
            break;
        case Step::RightUp:
            c.mouseUp(make(p, right));
            break;
        // Without a pressed button the press position has to follow the pointer. Otherwise the old
        // downPos would differ from p and the event would count as dragged.
        case Step::Move:
            downPos = p;
            c.mouseMove(make(p, 0));
            break;
        case Step::Enter:
            downPos = p;
            c.mouseEnter(make(p, 0));
            break;
        case Step::Exit:
            downPos = p;
            c.mouseExit(make(p, 0));
            break;
        case Step::DoubleClick:
            downPos = p;
            c.mouseDoubleClick(make(p, left, 2));
            break;
        }
    }

    void run(const std::vector<StepAt>& steps)
    {
        for (const auto& s : steps)
            run(s);
    }

    // Held by reference, so the component must outlive the driver.
    juce::Component& c;
    // Starts at 0, 0 and is carried between run() calls. A test that checks state between a press
    // and its drag therefore has to keep using the same driver.
    juce::Point<int> downPos;
    int button = juce::ModifierKeys::leftButtonModifier;
};

// One property check: the index of the message in arrival order, the property name and the value
// it must hold.
struct Expected
{
    int message;
    const char* property;
    juce::var value;
};

// One row of the level table: the level to set, the gestures to play, how many messages must
// arrive, and which properties must or must not be in them.
struct LevelCase
{
    const char* level;
    std::vector<StepAt> steps;
    int numMessages;
    std::vector<Expected> expected;
    // Checked against every message of the row, not against one index, so a property named here
    // must be absent throughout.
    std::vector<const char*> neverSet;
};

// Sets the device type for the lifetime of a scope. The type is set through static calls and would
// otherwise stay in force for later tests; the destructor also runs when a failed ASSERT returns
// early.
struct DeviceTypeScope
{
    explicit DeviceTypeScope(MainController::DeviceType t) { MainController::setCurrentDeviceType(t); }
    ~DeviceTypeScope() { MainController::resetDeviceType(); }
};

} // namespace

// Plays each row on a fresh component and compares count and contents. Gestures that the level
// does not cover must produce nothing: at "Clicks Only", enter, press, drag and release give two
// messages, the press as 0 and the release as 1. In the dragging row the press is at 10, 10, so a
// drag to 20, 15 reports dragX 10 and dragY 5, and one to x = 150 leaves the 100 wide component,
// so insideDrag becomes 0.
TEST(MouseCallbackComponent, EachLevelSendsWhatItNames)
{
    const std::vector<LevelCase> cases = {
        {"No Callbacks", {{Step::Enter}, {Step::Down, 5, 5}, {Step::Up, 5, 5}, {Step::Move}}, 0, {}, {}},
        {"Context Menu", {{Step::Enter}, {Step::Down, 5, 5}, {Step::Up, 5, 5}, {Step::Move}}, 0, {}, {}},
        {"Not a level", {{Step::Down, 5, 5}, {Step::Up, 5, 5}}, 0, {}, {}},
        {"Clicks Only",
         {{Step::Enter}, {Step::Down, 5, 6}, {Step::Drag, 9, 9}, {Step::Up, 5, 6}},
         2,
         {{0, "clicked", true},
          {0, "mouseUp", false},
          {0, "x", 5},
          {0, "y", 6},
          {0, "rightClick", false},
          {1, "mouseUp", true},
          {1, "clicked", false}},
         {"hover", "drag", "dragX", "insideDrag", "isDragOnly"}},
        {"Clicks Only",
         {{Step::RightDown, 3, 4}, {Step::RightUp, 3, 4}},
         2,
         {{0, "rightClick", true}, {0, "clicked", true}, {1, "rightClick", true}, {1, "mouseUp", true}},
         {}},
        {"Clicks Only", {{Step::DoubleClick, 7, 8}}, 1, {{0, "doubleClick", true}, {0, "clicked", false}}, {}},
        {"Clicks & Hover",
         {{Step::Enter, 1, 1}, {Step::Move, 2, 2}, {Step::Exit, 0, 0}},
         2,
         {{0, "hover", true}, {1, "hover", false}},
         {"drag", "dragX"}},
        {"All Callbacks",
         {{Step::Move, 2, 2}, {Step::Move, 3, 3}, {Step::Exit, 99, 0}},
         3,
         {{0, "hover", true}, {1, "x", 3}, {1, "hover", true}, {2, "hover", false}},
         {}},
        {"Clicks, Hover & Dragging", {{Step::Move, 2, 2}}, 0, {}, {}},
        {"Clicks, Hover & Dragging",
         {{Step::Down, 10, 10}, {Step::Drag, 20, 15}, {Step::Drag, 150, 10}, {Step::Up, 150, 10}},
         4,
         {{0, "drag", false},
          {0, "isDragOnly", false},
          {1, "drag", true},
          {1, "dragX", 10},
          {1, "dragY", 5},
          {1, "isDragOnly", true},
          {1, "insideDrag", 1},
          {1, "mouseDownX", 10},
          {2, "insideDrag", 0},
          {3, "mouseUp", true}},
         {}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.level) + ", " + juce::String(static_cast<int>(c.steps.size())) + " steps");
        MouseCallbackComponent comp;
        comp.setSize(100, 50);
        comp.setCallbackLevel(c.level);
        Recorder r;
        comp.addMouseCallbackListener(&r);

        MouseDriver(comp).run(c.steps);

        // Has to be an ASSERT, as the checks below index into the array by message number.
        ASSERT_EQ(r.mouse.size(), c.numMessages);

        for (const auto& e : c.expected)
        {
            SCOPED_TRACE(juce::String("message ") + juce::String(e.message) + ": " + e.property);
            const auto& obj = r.mouse[e.message];
            // A missing property would read as a void value, so presence is checked before the
            // value.
            ASSERT_TRUE(obj.hasProperty(e.property));
            EXPECT_EQ(obj[e.property].toString(), e.value.toString());
            // Comparing text alone cannot tell a boolean from a number, because true and 1 both
            // become "1". This keeps "insideDrag" an integer and "drag" a boolean.
            EXPECT_EQ(obj[e.property].isBool(), e.value.isBool());
        }

        for (const auto& obj : r.mouse)
            for (auto* p : c.neverSet)
                EXPECT_FALSE(obj.hasProperty(p)) << p;
    }
}

// Collects messages of different kinds, including one from a popup menu, and looks up each of
// their properties in the published name list. A property added to a message without being added
// to the list fails here.
TEST(MouseCallbackComponent, EveryPropertyAMessageCarriesIsANamedOne)
{
    MouseCallbackComponent comp;
    comp.setSize(100, 50);
    comp.setCallbackLevel("All Callbacks");
    comp.setPopupMenuItems({"One", "Two"});
    comp.setPopupOnRightClick(true);
    Recorder r;
    comp.addMouseCallbackListener(&r);
    test::ScriptedDialogPresenter presenter;
    presenter.menuAnswer = 1;

    // Five gestures give five messages at this level. The last one is the menu's answer, since the
    // popup is bound to the right button.
    MouseDriver(comp).run({{Step::Enter}, {Step::Down, 1, 1}, {Step::Drag, 4, 4}, {Step::Up}, {Step::RightDown}});

    const auto& names = MouseCallbackComponent::getCallbackPropertyNames();
    ASSERT_EQ(names.size(), 20);
    ASSERT_EQ(r.mouse.size(), 5);

    for (const auto& obj : r.mouse)
        for (const auto& p : obj.getDynamicObject()->getProperties())
            EXPECT_TRUE(names.contains(p.name)) << p.name.toString();
}

// Ties the debug view of the event object to the name list: same count, same order, each name
// prefixed with "event.". Reordering the list changes the rows as well, and the fixed check on
// index 7 catches that.
TEST(MouseCallbackComponent, TheEventObjectListsItsPropertiesInItsOwnOrder)
{
    const MouseCallbackComponent::EventDebugObject event;
    const auto& names = MouseCallbackComponent::getCallbackPropertyNames();

    EXPECT_EQ(event.objectTypeId(), juce::Identifier("event"));
    EXPECT_EQ(event.instanceId(), juce::Identifier("event"));
    EXPECT_EQ(event.debugKind(), 2);
    EXPECT_FALSE(event.debugWatchable());
    ASSERT_EQ(event.debugChildCount(), names.size());

    for (int i = 0; i < names.size(); ++i)
    {
        const auto row = event.debugChildAt(i);
        ASSERT_NE(row, nullptr) << i;
        EXPECT_EQ(row->nameText(), "event." + names[i].toString());
    }

    EXPECT_EQ(event.debugChildAt(7)->nameText(), "event.mouseUp");
    // Valid rows run from 0 to 19, so 20 is the first index past the end and yields null.
    EXPECT_EQ(event.debugChildAt(20), nullptr);
    EXPECT_EQ(event.memberInfo("hover")->dataTypeText(), "bool");
    EXPECT_EQ(event.memberInfo("nothing"), nullptr);
}

// Checks that each listener owns the object it was given: neither another listener's change nor a
// later press may alter it.
TEST(MouseCallbackComponent, ListenersKeepWhatTheyWereGiven)
{
    MouseCallbackComponent comp;
    comp.setSize(100, 50);
    comp.setCallbackLevel("Clicks Only");
    Recorder first, second;
    comp.addMouseCallbackListener(&first);
    comp.addMouseCallbackListener(&second);
    // Adding the same listener twice must not deliver twice, which is why one press leaves exactly
    // one entry in first.
    comp.addMouseCallbackListener(&first);

    MouseDriver driver(comp);
    driver.run({Step::Down, 5, 6});

    ASSERT_EQ(first.mouse.size(), 1);
    ASSERT_EQ(second.mouse.size(), 1);

    // One listener changing its object leaves the other's alone.
    first.mouse[0].getDynamicObject()->setProperty("x", 1000);
    EXPECT_EQ(static_cast<int>(second.mouse[0]["x"]), 5);

    // A later press does not reach an object handed out before.
    driver.run({Step::RightDown, 40, 30});

    ASSERT_EQ(second.mouse.size(), 2);
    EXPECT_EQ(static_cast<int>(second.mouse[0]["x"]), 5);
    EXPECT_FALSE(static_cast<bool>(second.mouse[0]["rightClick"]));
    EXPECT_EQ(static_cast<int>(second.mouse[1]["x"]), 40);
    EXPECT_TRUE(static_cast<bool>(second.mouse[1]["rightClick"]));
}

// A listener may be destroyed without being removed first. The component has to notice that on the
// next message and still reach the listeners behind it.
TEST(MouseCallbackComponent, ListenersThatWentAreSkipped)
{
    MouseCallbackComponent comp;
    comp.setCallbackLevel("Clicks Only");
    Recorder stays;
    auto goes = std::make_unique<Recorder>();
    comp.addMouseCallbackListener(goes.get());
    comp.addMouseCallbackListener(&stays);
    // Destroyed while still registered, and registered ahead of stays, so the component meets the
    // dead entry before the live one.
    goes.reset();

    MouseDriver(comp).run({Step::Down});
    EXPECT_EQ(stays.mouse.size(), 1);

    comp.removeMouseCallbackListener(&stays);
    MouseDriver(comp).run({Step::Down});
    EXPECT_EQ(stays.mouse.size(), 1);
}

// The listener owns the component and destroys it from inside the callback, once for a click and
// once for a file drop. After the callback returns, the component must touch neither its own
// members nor the rest of its listener list.
TEST(MouseCallbackComponent, AListenerMayDeleteTheComponent)
{
    struct Deleter : public MouseCallbackComponent::Listener
    {
        void mouseCallback(const juce::var&) override { owned.reset(); }
        void fileDropCallback(const juce::var&) override { owned.reset(); }
        std::unique_ptr<MouseCallbackComponent> owned;
    };

    for (const bool forFiles : {false, true})
    {
        SCOPED_TRACE(forFiles ? "file drop" : "click");
        Deleter deleter;
        deleter.owned = std::make_unique<MouseCallbackComponent>();
        auto* comp = deleter.owned.get();
        comp->setCallbackLevel("Clicks Only");
        comp->setFileCallbackLevel("Drop Only", "*.wav");
        comp->setPopupData(juce::JSON::parse("{}"), {0, 0, 10, 10});
        Recorder after;
        // The order matters: the deleter is called first, so anything that reaches after was sent
        // by a component that no longer exists.
        comp->addMouseCallbackListener(&deleter);
        comp->addMouseCallbackListener(&after);

        if (forFiles)
            comp->filesDropped({"/tmp/a.wav"}, 1, 1);
        else
            MouseDriver(*comp).run({Step::Down, 5, 5});

        // From here comp dangles, so only the two listeners are examined.
        EXPECT_EQ(deleter.owned, nullptr);
        EXPECT_TRUE(after.mouse.isEmpty());
        EXPECT_TRUE(after.files.isEmpty());
    }
}

// With a menu shown, the press sends a single message that carries the choice in place of
// "clicked". Results count from 1, so answer 2 gives "Two". Answer 0, a menu closed without a
// choice, still sends a message, with result 0 and an empty text.
TEST(MouseCallbackComponent, PopupMenusAnswerWithTheChosenItem)
{
    struct PopupCase
    {
        const char* level;
        bool rightButton;
        // The menu opens only for the button chosen here: a left press with this set to true shows
        // none, and neither does a right press at "No Callbacks".
        bool popupOnRightClick;
        int answer;
        bool menuShown;
        juce::var result;
        juce::String itemText;
    };

    const std::vector<PopupCase> cases = {
        {"Clicks Only", true, true, 2, true, 2, "Two"},    {"Clicks Only", true, true, 0, true, 0, ""},
        {"Context Menu", true, true, 3, true, 3, "Three"}, {"Clicks Only", false, false, 1, true, 1, "One"},
        {"Clicks Only", false, true, 2, false, {}, {}},    {"No Callbacks", true, true, 2, false, {}, {}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.level) + (c.rightButton ? " right" : " left") + " answer " +
                     juce::String(c.answer));
        test::ScriptedDialogPresenter presenter;
        presenter.menuAnswer = c.answer;

        MouseCallbackComponent comp;
        comp.setSize(100, 50);
        comp.setCallbackLevel(c.level);
        comp.setPopupMenuItems({"One", "Two", "Three"});
        comp.setPopupOnRightClick(c.popupOnRightClick);
        Recorder r;
        comp.addMouseCallbackListener(&r);

        MouseDriver(comp).run({c.rightButton ? Step::RightDown : Step::Down, 5, 5});

        ASSERT_EQ(presenter.menus.size(), c.menuShown ? 1u : 0u);

        // The remaining checks read a menu and its answer, which these rows do not have.
        if (!c.menuShown)
            continue;

        EXPECT_EQ(presenter.menus[0], juce::StringArray({"One", "Two", "Three"}));
        ASSERT_EQ(r.mouse.size(), 1);
        const auto& obj = r.mouse[0];
        EXPECT_FALSE(obj.hasProperty("clicked"));
        EXPECT_EQ(static_cast<int>(obj["result"]), static_cast<int>(c.result));
        EXPECT_EQ(obj["itemText"].toString(), c.itemText);
        EXPECT_EQ(static_cast<bool>(obj["rightClick"]), c.rightButton);
    }
}

// Opens the same menu twice, before and after turning alignment on, and records the ticked item
// and the target component each time.
TEST(MouseCallbackComponent, TheMenuTicksTheActiveItemAndFollowsTheAlignment)
{
    test::ScriptedDialogPresenter presenter;
    std::vector<int> ticked;
    presenter.onMenu = [&ticked](const juce::PopupMenu& m)
    {
        for (juce::PopupMenu::MenuItemIterator it(m); it.next();)
            if (it.getItem().isTicked)
                ticked.push_back(it.getItem().itemID);

        // Zero stands for no choice, which is enough because only the menu itself is examined.
        return 0;
    };

    MouseCallbackComponent comp;
    comp.setCallbackLevel("Context Menu");
    comp.setPopupMenuItems({"A", "B", "C"});
    comp.setActivePopupItem(1);

    MouseDriver(comp).run({Step::RightDown});
    comp.setAlignPopupToComponent(true);
    MouseDriver(comp).run({Step::RightDown});

    // The active item is an index from 0 while menu item IDs count from 1, so index 1 ticks "B"
    // with ID 2. Two entries mean exactly one tick in each of the two menus.
    EXPECT_EQ(ticked, std::vector<int>({2, 2}));
    ASSERT_EQ(presenter.menuTargets.size(), 2u);
    EXPECT_EQ(presenter.menuTargets[0], nullptr);
    EXPECT_EQ(presenter.menuTargets[1], &comp);
}

// Runs through the listed levels with a menu that would open on a right press. Neither a menu nor
// a right-click message may result, whatever the level.
TEST(MouseCallbackComponent, IgnoredRightClicksDoNothingAtAnyLevel)
{
    test::ScriptedDialogPresenter presenter;
    presenter.menuAnswer = 1;

    for (const auto& level : MouseCallbackComponent::getCallbackLevels(false))
    {
        SCOPED_TRACE(level);
        MouseCallbackComponent comp;
        comp.setSize(100, 50);
        comp.setCallbackLevel(level);
        comp.setPopupMenuItems({"One"});
        comp.setIgnoreRightClicks(true);
        Recorder r;
        comp.addMouseCallbackListener(&r);

        MouseDriver(comp).run({{Step::RightDown, 5, 5}, {Step::DoubleClick, 5, 5}});

        // Only the double click (not a right-button message) may come through.
        for (const auto& obj : r.mouse)
            EXPECT_FALSE(static_cast<bool>(obj["rightClick"]));

        // Whether the double click is sent depends on the level, so zero or one message is
        // accepted; a second could only come from the right press.
        EXPECT_LE(r.mouse.size(), 1);
    }

    EXPECT_TRUE(presenter.menus.empty());
}

// A drag is of interest only with a known level, at least one pattern and a single file that
// matches. Case is ignored, patterns may be separated by semicolons or commas and may be quoted,
// and two matching files are still refused. The level then decides which of enter, move, exit and
// drop are reported. The mouse level is never set here, so file messages do not depend on it.
TEST(MouseCallbackComponent, FilesComeThroughOnlyWhenOneMatchingFileIsDragged)
{
    struct FileCase
    {
        const char* level;
        const char* wildcards;
        juce::StringArray files;
        bool interested;
        juce::StringArray actions; // what arrives for enter, move, exit and drop
    };

    const juce::String wav = "/tmp/takes/Guitar.wav";

    const std::vector<FileCase> cases = {
        {"Drop Only", "*.wav", {wav}, true, {"drop"}},
        {"Drop & Hover", "*.wav", {wav}, true, {"enter", "exit", "drop"}},
        {"All Callbacks", "*.wav", {wav}, true, {"enter", "move", "exit", "drop"}},
        {"Drop Only", "*.WAV", {wav}, true, {"drop"}},
        {"Drop Only", "*.aif; *.wav", {wav}, true, {"drop"}},
        {"Drop Only", "'*.aif', \"*.wav\"", {wav}, true, {"drop"}},
        {"Drop Only", "*.aif", {wav}, false, {}},
        {"Drop Only", "*.wav", {wav, "/tmp/takes/Bass.wav"}, false, {}},
        {"Drop Only", "", {wav}, false, {}},
        {"No Callbacks", "*.wav", {wav}, false, {}},
        {"Drop Everything", "*.wav", {wav}, false, {}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.level) + " / " + c.wildcards + " / " + c.files.joinIntoString(","));
        MouseCallbackComponent comp;
        comp.setSize(100, 50);
        comp.setFileCallbackLevel(c.level, c.wildcards);
        Recorder r;
        comp.addMouseCallbackListener(&r);

        ASSERT_EQ(comp.isInterestedInFileDrag(c.files), c.interested);

        // The toolkit only sends the rest to an interested target.
        if (!c.interested)
            continue;

        comp.fileDragEnter(c.files, 10, 11);
        comp.fileDragMove(c.files, 12, 13);
        comp.fileDragExit(c.files);
        comp.filesDropped(c.files, 14, 15);

        juce::StringArray arrived;

        for (const auto& obj : r.files)
        {
            EXPECT_EQ(obj["fileName"].toString(), wav);

            // Drop is tested first because a drop message also has "hover" set and would otherwise
            // be taken for an enter or a move. Those two look alike and are told apart by x, which
            // is 10 for the enter and 12 for the move.
            if (static_cast<bool>(obj["drop"]))
                arrived.add("drop");
            else if (!static_cast<bool>(obj["hover"]))
                arrived.add("exit");
            else
                arrived.add(static_cast<int>(obj["x"]) == 10 ? "enter" : "move");
        }

        EXPECT_EQ(arrived, c.actions);
        EXPECT_TRUE(r.mouse.isEmpty());

        // The drop is the last event sent, so its message is the last entry.
        const auto& drop = r.files.getReference(r.files.size() - 1);
        EXPECT_EQ(static_cast<int>(drop["x"]), 14);
        EXPECT_EQ(static_cast<int>(drop["y"]), 15);
        EXPECT_TRUE(static_cast<bool>(drop["hover"]));
    }
}

// The numeric level is the position of the name: "Drop Only" is 0 and "All Callbacks" is 3, with
// -1 for an unknown name. The calls build on each other, as the second check relies on the
// patterns left by the first.
TEST(MouseCallbackComponent, FileLevelsAndPatternsFollowTheirTexts)
{
    MouseCallbackComponent comp;

    // Spaces and quotes are stripped and the empty entry between the two commas is dropped,
    // leaving three patterns in their written order.
    comp.setFileCallbackLevel("All Callbacks", " *.wav ;'*.aif',, \"*.mp3\" ");
    EXPECT_EQ(comp.getFileCallbackLevel(), 3);
    EXPECT_EQ(comp.getFileExtensions(), juce::StringArray({"*.wav", "*.aif", "*.mp3"}));

    // An unknown name lets nothing through and keeps the patterns.
    comp.setFileCallbackLevel("Everything", "*.txt");
    EXPECT_EQ(comp.getFileCallbackLevel(), -1);
    EXPECT_EQ(comp.getFileExtensions().size(), 3);

    // Unlike an unknown level, a known one with empty text does replace the patterns, so the list
    // ends up empty.
    comp.setFileCallbackLevel("Drop Only", "");
    EXPECT_EQ(comp.getFileCallbackLevel(), 0);
    EXPECT_TRUE(comp.getFileExtensions().isEmpty());
}

// Lookups by index return a null identifier on either side of the table instead of reading past
// it. Action 10 is the last valid one, so 11 is the nearest index that must fail.
TEST(MouseCallbackComponent, NamesOutsideTheTablesAreEmpty)
{
    EXPECT_EQ(MouseCallbackComponent::getCallbackLevelAsIdentifier(4).toString(), "Drag");
    EXPECT_TRUE(MouseCallbackComponent::getCallbackLevelAsIdentifier(6).isNull());
    EXPECT_TRUE(MouseCallbackComponent::getCallbackLevelAsIdentifier(-1).isNull());
    EXPECT_EQ(MouseCallbackComponent::getActionAsIdentifier(10).toString(), "Nothing");
    EXPECT_TRUE(MouseCallbackComponent::getActionAsIdentifier(11).isNull());
}

// Drags the component once per row and checks where it ends up and what the constrainer's listener
// was told.
TEST(MouseCallbackComponent, DraggingStaysInsideTheArea)
{
    struct BoundsRecorder : public MouseCallbackComponent::RectangleConstrainer::Listener
    {
        void boundsChanged(const juce::Rectangle<int>& b) override { bounds.add(b); }
        juce::Array<juce::Rectangle<int>> bounds;
    };

    // The bounds before the drag, the allowed area, the distance dragged and the bounds expected
    // afterwards.
    struct DragCase
    {
        juce::Rectangle<int> start;
        juce::Rectangle<int> area;
        juce::Point<int> move;
        juce::Rectangle<int> end;
    };

    // In the second row x would become 10 + 70 = 80 and the right edge 130, so x is pulled back to
    // 100 - 50 = 50; likewise y becomes 80. In the first row the component is wider than the area
    // and cannot fit, so its right edge is kept at 100 and x is 100 - 150 = -50. An empty area
    // means no limit, as the last row shows.
    const std::vector<DragCase> cases = {
        {{0, 0, 150, 20}, {0, 0, 100, 100}, {20, 0}, {-50, 0, 150, 20}},
        {{10, 10, 50, 20}, {0, 0, 100, 100}, {70, 85}, {50, 80, 50, 20}},
        {{10, 10, 50, 20}, {0, 0, 100, 100}, {-40, -40}, {0, 0, 50, 20}},
        {{10, 10, 50, 20}, {}, {200, 5}, {210, 15, 50, 20}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.end.toString());
        juce::Component parent;
        parent.setSize(400, 400);
        MouseCallbackComponent comp;
        comp.setBounds(c.start);
        parent.addAndMakeVisible(comp);
        comp.setDraggable(true);
        BoundsRecorder r;
        comp.setDraggingArea(c.area, &r);

        MouseDriver driver(comp);
        driver.run({Step::Down, 5, 5});
        // The press was at 5, 5, so adding the move to 5 makes the distance from the press equal
        // to c.move.
        driver.run({Step::Drag, 5 + c.move.x, 5 + c.move.y});
        driver.run({Step::Up});

        EXPECT_EQ(comp.getBounds(), c.end);
        // A single notification for the single drag: setting the area, pressing and releasing must
        // not report bounds.
        ASSERT_EQ(r.bounds.size(), 1);
        EXPECT_EQ(r.bounds[0], c.end);
        EXPECT_FALSE(comp.isAlwaysOnTop());
    }
}

// Holding a left press on a touch device adds a right click after a delay. The three parts share
// one component and recorder, so message counts accumulate and each part depends on the ones
// before it.
TEST(MouseCallbackComponent, ALongPressOnATouchDeviceIsARightClick)
{
    const DeviceTypeScope iPad(MainController::DeviceType::iPad);
    test::ScriptedDialogPresenter presenter;
    presenter.menuAnswer = 1;

    MouseCallbackComponent comp;
    comp.setSize(100, 50);
    comp.setCallbackLevel("Clicks Only");
    Recorder r;
    comp.addMouseCallbackListener(&r);
    MouseDriver driver(comp);

    // Without items the right click arrives as a click; its release is not sent.
    driver.run({Step::Down, 5, 5});
    // The press sends its plain click at once as message 0, and the held press adds the right
    // click as message 1. The timeout only bounds the wait if that never comes.
    ASSERT_TRUE(test::runMessageLoopUntil([&r] { return r.mouse.size() == 2; }, 5000));
    EXPECT_FALSE(static_cast<bool>(r.mouse[0]["rightClick"]));
    EXPECT_TRUE(static_cast<bool>(r.mouse[1]["rightClick"]));
    EXPECT_TRUE(static_cast<bool>(r.mouse[1]["clicked"]));
    driver.run({Step::Up, 5, 5});
    EXPECT_EQ(r.mouse.size(), 2);

    // With items it opens the menu (the left press itself is a plain click).
    comp.setPopupMenuItems({"Copy"});
    comp.setPopupOnRightClick(true);
    // Message 2 is this press and message 3 the menu's answer. No release follows, so the next
    // part also shows that a new press starts over and its release is not swallowed.
    driver.run({Step::Down, 5, 5});
    ASSERT_TRUE(test::runMessageLoopUntil([&presenter] { return presenter.menus.size() == 1; }, 5000));
    ASSERT_EQ(r.mouse.size(), 4);
    EXPECT_EQ(r.mouse[3]["itemText"].toString(), "Copy");
    EXPECT_TRUE(static_cast<bool>(r.mouse[3]["rightClick"]));

    // A release before the second is up cancels it and is sent.
    comp.setPopupMenuItems({});
    driver.run({Step::Down, 5, 5});
    driver.run({Step::Up, 5, 5});
    // Waits longer than the long-press delay, so a timer that the release failed to stop would
    // show up as an extra message.
    test::runMessageLoopFor(1300);
    ASSERT_EQ(r.mouse.size(), 6);
    EXPECT_TRUE(static_cast<bool>(r.mouse[5]["mouseUp"]));
    EXPECT_FALSE(static_cast<bool>(r.mouse[5]["rightClick"]));
    EXPECT_TRUE(presenter.menus.size() == 1);
}

// With popup data set, a press opens a floating tile over the root tile and the next press closes
// it. Level "Context Menu" sends no click messages, which shows that the tile popup does not
// depend on them.
TEST(MouseCallbackComponent, PressesOpenAndCloseATilePopup)
{
    // The least an editor needs to offer for a popup: it is a parent component with a backend
    // connection that supplies a root tile.
    struct EditorStandIn : public juce::Component, public ComponentWithBackendConnection
    {
        explicit EditorStandIn(MainController* mc) : root(mc, nullptr, {})
        {
            setSize(600, 400);
            root.setBounds(getLocalBounds());
            addAndMakeVisible(root);
        }

        // Returning null is enough here, since the popup is opened through the root tile and not
        // through the window.
        BackendRootWindow* getBackendRootWindow() override { return nullptr; }
        const BackendRootWindow* getBackendRootWindow() const override { return nullptr; }
        FloatingTile* getRootTile() override { return &root; }

        FloatingTile root;
    };

    // Declared before the editor and the component so that it is destroyed after them; the root
    // tile is built with a pointer to it.
    test::MasterChainController mc;
    EditorStandIn editor(&mc);

    MouseCallbackComponent comp;
    comp.setBounds(20, 20, 100, 50);
    editor.root.addAndMakeVisible(comp);
    comp.setCallbackLevel("Context Menu");
    comp.setPopupData(juce::JSON::parse("{\"Type\": \"Note\"}"), {10, 20, 200, 100});

    MouseDriver driver(comp);
    driver.run({Step::Down, 5, 5});

    auto* popup = editor.root.getCurrentFloatingPanel();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(comp.getCurrentPopup(), popup);
    EXPECT_EQ(popup->getTarget(), &comp);
    auto* content = dynamic_cast<FloatingTile*>(popup->getContent());
    ASSERT_NE(content, nullptr);
    // The popup's tile must work with the same controller as the root tile it was opened from.
    EXPECT_EQ(content->getMainController(), &mc);
    // Width and height come from the last two numbers of the rectangle given to setPopupData.
    EXPECT_EQ(content->getWidth(), 200);
    EXPECT_EQ(content->getHeight(), 100);
    EXPECT_FALSE(content->isOpaque());

    // The press closes the popup, so the popup and content pointers from above must not be used
    // after it.
    driver.run({Step::Down, 5, 5});
    EXPECT_EQ(editor.root.getCurrentFloatingPanel(), nullptr);
    EXPECT_EQ(comp.getCurrentPopup(), nullptr);

    // Outside an editor no popup opens.
    FloatingTile bareTile;
    bareTile.setSize(300, 300);
    MouseCallbackComponent loose;
    loose.setSize(50, 50);
    bareTile.addAndMakeVisible(loose);
    loose.setCallbackLevel("Context Menu");
    loose.setPopupData(juce::JSON::parse("{}"), {0, 0, 100, 100});
    MouseDriver(loose).run({Step::Down, 5, 5});
    EXPECT_EQ(bareTile.getCurrentFloatingPanel(), nullptr);
}

} // namespace runa
