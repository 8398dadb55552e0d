/*
 * Drives the edit broadcaster through selecting, changing properties, undoing, connecting
 * parameters and editing JSON, then checks the outcome in the components' properties, the names in
 * the selection and the messages a listener counted. The fixture compiles the same small script
 * before each test, and the expected positions and names come from it. Message counts run on
 * through a test, so each step's expected number builds on the steps before it. JSON popups are
 * caught by a replacement shower, and the tests call the popup's callback in place of a user.
 */
#include "tests/scripting/modules/ScriptModuleFixture.h"

#include "scripting/components/ScriptComponent.h"
#include "scripting/components/ScriptPanel.h"
#include "scripting/objects/ContentEdit.h"
#include "scripting/objects/ScriptComponentEditBroadcaster.h"

namespace runa
{
namespace
{

using Component = ScriptingApi::Content::ScriptComponent;

/** Counts the messages of one processor's edit view. */
struct CountingListener : public ScriptComponentEditListener
{
    using ScriptComponentEditListener::ScriptComponentEditListener;

    void onSelectionChanged() override { ++selectionMessages; }
    void onPropertyChanged(Component* c, const juce::Identifier& id, const juce::var& v) override
    {
        // Kept as text such as "K1.x=100".
        propertyMessages.add(c->getName().toString() + "." + id.toString() + "=" + v.toString());
    }
    void onUndoRedo() override { ++undoRedoMessages; }

    int selectionMessages = 0;
    int undoRedoMessages = 0;
    juce::StringArray propertyMessages;
};

class EditBroadcasterTest : public test::ScriptModuleTest
{
protected:
    void SetUp() override
    {
        // C is a child of P and G a child of C, which makes G a grandchild of P. The knobs K1, K2
        // and K3 start at x = 1, 2 and 3, so a mixed-up value shows.
        const auto r = compile("Content.addPanel('P', 100, 50);"
                               "Content.addKnob('C', 10, 10).set('parentComponent', 'P');"
                               "Content.addKnob('G', 1, 1).set('parentComponent', 'C');"
                               "Content.addKnob('K1', 1, 0); Content.addKnob('K2', 2, 0);"
                               "Content.addKnob('K3', 3, 0); Content.addComboBox('Box', 0, 0);");
        // A fatal failure in SetUp() makes GoogleTest skip the test body, so no test looks up
        // components that were not created.
        ASSERT_TRUE(r.r.wasOk()) << r.r.getErrorMessage();
    }

    Component* c(const char* name) { return processor->getScriptingContent()->getComponentWithName(name); }

    // Joins the names in selection order, for example "K1 K2", so one comparison checks both
    // content and order.
    juce::String selectionNames()
    {
        juce::StringArray names;

        for (auto* s : b().copySelection())
            names.add(s->getName().toString());

        return names.joinIntoString(" ");
    }

    ScriptComponentEditBroadcaster& b() { return *mc.getScriptComponentEditBroadcaster(); }
};

TEST_F(EditBroadcasterTest, SelectionKeepsParentsAndDropsTheirDirectChildren)
{
    struct Case
    {
        std::vector<const char*> clicks;
        const char* expected;
    };

    // P with C leaves P in either order of clicks. G and P both stay, because G's direct parent is
    // C. A second click on K1 neither adds it twice nor moves it.
    const Case cases[] = {
        {{"P", "C"}, "P"}, {{"C", "P"}, "P"}, {{"G", "P"}, "G P"}, {{"G", "C"}, "C"}, {{"K1", "K2", "K1"}, "K1 K2"},
    };

    for (const auto& cs : cases)
    {
        SCOPED_TRACE(cs.expected);
        // The broadcaster is shared by all rows, so each one must start from an empty selection.
        b().deselectAll(false);

        for (auto* name : cs.clicks)
            b().selectComponent(c(name), false);

        EXPECT_EQ(selectionNames(), cs.expected);
    }
}

TEST_F(EditBroadcasterTest, SelectionOperationsAndTheirMessages)
{
    CountingListener l(processor);
    l.registerAtBroadcaster();
    // A second registration has no effect: the counts below rise by one per message, and the
    // single unregister at the end is enough.
    l.registerAtBroadcaster();

    // With nothing selected, null counts as the first selected component.
    EXPECT_TRUE(b().isFirstSelected(nullptr));

    b().selectComponent(c("K1"), true);
    b().selectComponent(c("K1"), true); // already selected: no message
    b().selectComponent(nullptr, true);
    b().deselectComponent(nullptr, true);
    EXPECT_EQ(l.selectionMessages, 1);
    EXPECT_TRUE(b().isEditing(processor));

    // an equal list changes nothing and is emptied
    auto same = b().copySelection();
    // The list is passed by reference and emptied by the call even when nothing changes, so a
    // caller must not use it afterwards.
    b().replaceSelection(same, true);
    EXPECT_EQ(same.size(), 0);
    EXPECT_EQ(l.selectionMessages, 1);

    const auto cmd = juce::ModifierKeys(juce::ModifierKeys::commandModifier);
    // With the command modifier a click toggles: K2 is added, then K1 is removed, and null changes
    // nothing. The plain click on K3 replaces the selection. These three changes take the count
    // from 1 to 4.
    b().selectWithModifiers(c("K2"), cmd, true);
    EXPECT_EQ(selectionNames(), "K1 K2");
    b().selectWithModifiers(c("K1"), cmd, true);
    EXPECT_EQ(selectionNames(), "K2");
    b().selectWithModifiers(nullptr, cmd, true);
    EXPECT_EQ(selectionNames(), "K2");
    b().selectWithModifiers(c("K3"), {}, true);
    EXPECT_EQ(selectionNames(), "K3");
    EXPECT_EQ(l.selectionMessages, 4);

    // K1 is added to the selected K3 but comes first, since the script creates it earlier.
    b().selectAndSortByContentOrder(c("K1"));
    EXPECT_EQ(selectionNames(), "K1 K3");
    EXPECT_EQ(l.selectionMessages, 5);

    // a view of another processor is not told; a gone view is dropped
    auto* other = new JavascriptMidiProcessor(&mc, "Other");
    mc.getChain().getMidiProcessorChain()->getHandler()->add(other, nullptr);
    CountingListener otherView(other);
    otherView.registerAtBroadcaster();
    {
        // Goes out of scope while still registered, so the next notification has to cope with a
        // listener that no longer exists.
        CountingListener gone(processor);
        gone.registerAtBroadcaster();
    }
    b().notifySelectionListeners();
    EXPECT_EQ(l.selectionMessages, 6);
    EXPECT_EQ(otherView.selectionMessages, 0);

    l.unregisterFromBroadcaster();
    b().deselectAll(true);
    EXPECT_EQ(l.selectionMessages, 6);
}

TEST_F(EditBroadcasterTest, UndoRestoresEachComponentsOwnValue)
{
    CountingListener l(processor);
    l.registerAtBroadcaster();

    for (auto* name : {"K1", "K2", "K3"})
        b().selectComponent(c(name), false);

    // Opens one transaction for all three changes, so a single undo takes them back together.
    b().getUndoManager().beginNewTransaction();
    // One value goes to three components with different old values; undo can give "1 2 3" only if
    // each change remembers its own.
    b().changePropertyOfSelection("x", 100, true);

    const auto xs = [this]()
    {
        return c("K1")->getPropertyValue("x").toString() + " " + c("K2")->getPropertyValue("x").toString() + " " +
               c("K3")->getPropertyValue("x").toString();
    };

    EXPECT_EQ(xs(), "100 100 100");
    // each change tells every selected component once
    EXPECT_EQ(l.propertyMessages.size(), 9);

    b().undoOrRedo(true);
    EXPECT_EQ(xs(), "1 2 3");
    b().undoOrRedo(false);
    EXPECT_EQ(xs(), "100 100 100");
    b().undoOrRedo(true);
    EXPECT_EQ(xs(), "1 2 3");
    EXPECT_EQ(l.undoRedoMessages, 3);

    // Separates the offset from the earlier change in the undo history.
    b().getUndoManager().beginNewTransaction();
    b().offsetPropertyOfSelection("x", 5, false);
    EXPECT_EQ(xs(), "6.0 7.0 8.0"); // offsets are doubles

    // The offset above could still be undone, so this shows that resetting the controller empties
    // the history.
    mc.resetController(0);
    EXPECT_FALSE(b().getUndoManager().canUndo());
}

// Both directions report failure for a null component. JUCE's UndoManager does not store an action
// whose perform() returns false.
TEST_F(EditBroadcasterTest, AChangeOfANullComponentFails)
{
    ScriptComponentEditBroadcaster::PropertyChange change(&b(), nullptr, "x", 5, false);
    EXPECT_FALSE(change.perform());
    EXPECT_FALSE(change.undo());
}

TEST_F(EditBroadcasterTest, DescriptionTexts)
{
    // Null stands for the whole selection, which has no single old value to show; with a component
    // the text names it and its current value, here 2.
    EXPECT_EQ(ScriptComponentEditBroadcaster::describePropertyChange(nullptr, "x", 10),
              "Property Change for selection: x -> 10");
    EXPECT_EQ(ScriptComponentEditBroadcaster::describePropertyChange(c("K2"), "x", 10), "K2.x: 2 -> 10");
}

TEST_F(EditBroadcasterTest, ConnectingTheTargetConfiguresIt)
{
    struct Case
    {
        const char* component;
        double skew;
        const char* mode;
        const char* property;
        juce::var expected;
    };

    // A skew of 2 on the range 0 to 1 puts the middle where v^2 = 0.5, at about 0.7071. With skew
    // 1 the middle position stays as it was, so K2's expected value is read here, before anything
    // is connected.
    const Case cases[] = {
        {"K1", 2.0, "", "middlePosition", 0.7071067811865476},
        {"K2", 1.0, "", "middlePosition", c("K2")->getPropertyValue("middlePosition")},
        {"K3", 1.0, "Frequency", "mode", "Frequency"},
        {"Box", 1.0, "", "items", "One\nTwo"},
        {"K1", 1.0, "", "text", "Gain"},
        {"K1", 1.0, "", "processorId", "Net"},
        {"K1", 1.0, "", "parameterId", "Level"},
        {"K1", 1.0, "", "max", 1.0},
    };

    struct Owner
    {
        JUCE_DECLARE_WEAK_REFERENCEABLE(Owner)
    } owner;

    int targetMessages = 0;
    // Starts as a component that no row connects, so a message that never arrives is noticed.
    Component* lastTarget = c("P");
    b().getConnectionTargetBroadcaster().addListener(
        owner,
        [&](Owner&, Component* t)
        {
            ++targetMessages;
            lastTarget = t;
        },
        false);

    for (const auto& cs : cases)
    {
        SCOPED_TRACE(juce::String(cs.component) + " " + cs.property);
        // Exactly one component is selected when the mode is switched on, which makes it the
        // connection target.
        b().selectOnly(c(cs.component), false);
        b().setConnectionMode(true);
        ASSERT_EQ(b().getConnectionTarget(), c(cs.component));
        EXPECT_EQ(lastTarget, c(cs.component));

        ParameterConnectionData d;
        d.processorId = "Net";
        d.parameterId = "Level";
        d.name = "Gain";
        d.min = 0.0;
        d.max = 1.0;
        d.skew = cs.skew;
        d.modeName = cs.mode;
        d.itemNames = juce::StringArray{"One", "Two"};
        b().connectTargetToParameter(d);

        const auto v = c(cs.component)->getPropertyValue(cs.property);

        // Numbers are compared with a tolerance, because the middle position is calculated;
        // everything else is compared as text.
        if (v.isDouble() || cs.expected.isDouble())
            EXPECT_NEAR(static_cast<double>(v), static_cast<double>(cs.expected), 1e-12);
        else
            EXPECT_EQ(v.toString(), cs.expected.toString());

        EXPECT_EQ(b().getConnectionTarget(), nullptr);
        EXPECT_EQ(lastTarget, nullptr);
        // Connecting clears the target but leaves the mode on, so the row switches it off itself
        // before the next one.
        EXPECT_TRUE(b().isConnectionModeOn());
        b().setConnectionMode(false);
    }

    // Each of the eight rows sets a target and clears it, which gives at least 16 messages.
    EXPECT_GE(targetMessages, 2 * static_cast<int>(std::size(cases)));

    // several selected: the target stays; the current target again clears it
    b().setConnectionTarget(c("K3"));
    b().selectOnly(c("K1"), false);
    b().selectComponent(c("K2"), false);
    b().setConnectionMode(true);
    EXPECT_EQ(b().getConnectionTarget(), c("K3"));
    // Setting the same target a second time works as a toggle and clears it.
    b().setConnectionTarget(c("K3"));
    EXPECT_EQ(b().getConnectionTarget(), nullptr);

    // no target: nothing happens
    b().connectTargetToParameter({});
    // The listener captures locals of this test by reference, while the broadcaster lives on in
    // the fixture, so it is removed before they end.
    b().getConnectionTargetBroadcaster().removeListener(&owner);
}

/** Installs a shower that keeps the popups asked for. */
struct CapturedPopups
{
    CapturedPopups()
    {
        // The setter is static and returns the shower used so far, which is kept for the
        // destructor.
        old = ScriptComponentEditBroadcaster::setJSONPopupShower(
            [this](const ScriptComponentEditBroadcaster::JSONPopup& p)
            {
                popups.push_back(p);
                return true;
            });
    }

    // The installed lambda holds this object's address, so it must be replaced before the object
    // goes; later tests also get the former shower back.
    ~CapturedPopups() { ScriptComponentEditBroadcaster::setJSONPopupShower(old); }

    ScriptComponentEditBroadcaster::JSONPopupShower old;
    std::vector<ScriptComponentEditBroadcaster::JSONPopup> popups;
};

TEST_F(EditBroadcasterTest, SelectionJSONEditsReplaceTheSelectedTrees)
{
    CapturedPopups shown;
    b().editSelectionAsJSON(nullptr);
    EXPECT_TRUE(shown.popups.empty()) << "nothing for an empty selection";

    b().selectOnly(c("P"), false);
    b().selectComponent(c("K1"), false);
    b().editSelectionAsJSON(nullptr);
    ASSERT_EQ(shown.popups.size(), 1u);

    // Refers into the vector, so no further popup may be captured while it is in use.
    const auto& p = shown.popups[0];
    EXPECT_EQ(p.name, "Editing JSON");
    EXPECT_TRUE(p.fireOnEveryChange);
    ASSERT_EQ(p.value.size(), 2);
    EXPECT_EQ(p.value[0]["id"].toString(), "P");
    EXPECT_EQ(p.value[0]["childComponents"].size(), 1) << "the child's tree goes with it";
    EXPECT_EQ(p.value[1]["id"].toString(), "K1");

    auto* content = processor->getScriptingContent();
    // Looks the tree up anew on each call, because an edit replaces trees and a handle kept from
    // before could still show the old one.
    auto tree = [content](const char* id)
    { return contentedit::findComponentTree(content->getContentProperties(), juce::String(id)); };
    // Noted before the edit to prove later that K1 kept its place among its siblings.
    const int index = content->getContentProperties().indexOf(tree("K1"));

    // one element fewer than selected: only the first tree changes; a no-array changes nothing
    b().getUndoManager().beginNewTransaction();
    // Copies by way of text, since a juce::var shares its objects and arrays: editing a plain copy
    // would change the popup's own value too.
    auto edited = juce::JSON::parse(juce::JSON::toString(p.value));
    edited[0].getDynamicObject()->setProperty("x", 77);
    edited.getArray()->removeLast();
    p.callback(edited);
    p.callback(juce::var("not an array"));

    EXPECT_EQ((int)tree("P").getProperty("x"), 77);
    EXPECT_TRUE(tree("G").isValid());
    EXPECT_EQ(content->getContentProperties().indexOf(tree("K1")), index);

    // Both callbacks fell into the transaction opened above, so one undo brings x from 77 back to
    // 100.
    b().undoOrRedo(true);
    EXPECT_EQ((int)tree("P").getProperty("x"), 100);
}

TEST_F(EditBroadcasterTest, DataEditorsOfPanelsApplyOnCommit)
{
    CapturedPopups shown;
    b().selectOnly(c("K1"), false);
    EXPECT_FALSE(b().editFirstSelectedData(nullptr)) << "a knob has no data editor";

    auto* panel = dynamic_cast<ScriptingApi::Content::ScriptPanel*>(c("P"));
    ASSERT_NE(panel, nullptr);
    // Put there to tell replacing from merging: after the commit this property must be gone.
    panel->getDataObject().getDynamicObject()->setProperty("old", 1);

    b().selectOnly(panel, false);
    ASSERT_TRUE(b().editFirstSelectedData(nullptr));
    ASSERT_EQ(shown.popups.size(), 1u);
    EXPECT_EQ(shown.popups[0].name, "Editing Panel.data (non-persistent!)");
    EXPECT_FALSE(shown.popups[0].fireOnEveryChange);

    // Calling the callback stands for the user's commit. The data object is then fetched again, so
    // the check sees what the panel holds now.
    shown.popups[0].callback(juce::JSON::parse(R"({"fresh": 2})"));
    const auto data = panel->getDataObject();
    EXPECT_FALSE(data.hasProperty("old"));
    EXPECT_EQ((int)data["fresh"], 2);

    shown.popups[0].callback(juce::var(5));
    EXPECT_EQ((int)panel->getDataObject()["fresh"], 2) << "a value that is no object changes nothing";
}

} // namespace
} // namespace runa
