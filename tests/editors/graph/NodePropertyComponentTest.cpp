/*
 * Checks the rows that edit one node property each: which editor a property name leads to, and how
 * text moves between that editor and the value tree. Plain tests build a row straight from a loose
 * property tree with no node, while the fixture tests go through a real network, a property editor
 * or a compiled script. Text is put into the editors without notification and committed by calling
 * the listener callbacks directly, so each write has a known cause. Changes that travel from the
 * tree to the editor, and button clicks, need the message loop to run before they can be checked.
 */
#include "editors/graph/NodePropertyComponent.h"
#include "editors/graph/PropertyEditor.h"
#include "scripting/modules/JavascriptMasterEffect.h"
#include "tests/scripting/modules/ScriptEffectFixture.h"
#include "tests/weavenet/network/WeavenetTestNodes.h"
#include "weavenet/node/PropertyIds.h"

#include <gtest/gtest.h>

namespace weavenet
{
namespace test
{
namespace
{

// Returns a loose tree with no parent. It is reference counted, so a test that keeps its copy sees
// what the row writes.
juce::ValueTree property(const juce::String& id, const juce::var& value)
{
    juce::ValueTree p(PropertyIds::Property);
    p.setProperty(PropertyIds::ID, id, nullptr);
    p.setProperty(PropertyIds::Value, value, nullptr);
    return p;
}

TEST(NodePropertyComponent, TheNameAfterTheLastDotPicksTheEditor)
{
    // Every case tests all three casts against its kind, so an editor of a second type fails as
    // well as a missing one.
    enum Kind
    {
        Toggle,
        Combo,
        Text
    };

    // The part after the last dot must match as a whole. "FillMode.Code" gives "Code" and a text
    // editor although it starts with a toggle name, and "Mode" is no toggle although "FillMode"
    // ends with it.
    const std::pair<const char*, Kind> cases[] = {
        {"FillMode", Toggle},
        {"custom.UseResetValue", Toggle},
        {"UseFreqDomain", Toggle},
        {"Callback", Combo},
        {"Code", Text},
        {"FillMode.Code", Text},
        {"Mode", Text},
    };

    for (auto [id, kind] : cases)
    {
        SCOPED_TRACE(id);
        NodePropertyComponent row(property(id, "1"), nullptr);
        EXPECT_EQ(row.getName(), id);
        EXPECT_EQ(row.getPreferredHeight(), 25);
        auto* editor = row.getComp().getEditor();
        EXPECT_EQ(dynamic_cast<juce::TextButton*>(editor) != nullptr, kind == Toggle);
        EXPECT_EQ(dynamic_cast<juce::ComboBox*>(editor) != nullptr, kind == Combo);
        EXPECT_EQ(dynamic_cast<juce::TextEditor*>(editor) != nullptr, kind == Text);

        // The row has no layout of its own here, so the size is set by hand to see the editor fill
        // its parent.
        row.getComp().setSize(120, 25);
        EXPECT_EQ(editor->getBounds(), juce::Rectangle<int>(0, 0, 120, 25));
    }
}

TEST(NodePropertyComponent, EditorsAndTheValueStayInStep)
{
    auto text = property("Code", "a");
    NodePropertyComponent textRow(text, nullptr);
    auto* t = dynamic_cast<juce::TextEditor*>(textRow.getComp().getEditor());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getText(), "a");

    // Without a notification the new text stays in the editor, so the tree can only change through
    // the return key callback below.
    t->setText("b", juce::dontSendNotification);
    textRow.getComp().textEditorReturnKeyPressed(*t);
    EXPECT_EQ(text[PropertyIds::Value].toString(), "b");

    // Escape has to bring back the last committed text "b", not the "a" the row was built with.
    t->setText("typed", juce::dontSendNotification);
    textRow.getComp().textEditorEscapeKeyPressed(*t);
    EXPECT_EQ(t->getText(), "b");
    EXPECT_EQ(text[PropertyIds::Value].toString(), "b");

    t->setText("c", juce::dontSendNotification);
    textRow.getComp().textEditorFocusLost(*t);
    EXPECT_EQ(text[PropertyIds::Value].toString(), "c");

    text.setProperty(PropertyIds::Value, "from elsewhere", nullptr);
    // The editor follows the tree asynchronously, so its text is read only after messages have
    // been dispatched.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    EXPECT_EQ(t->getText(), "from elsewhere");

    auto callback = property("Callback", "onTimer");
    NodePropertyComponent comboRow(callback, nullptr);
    auto* c = dynamic_cast<juce::ComboBox*>(comboRow.getComp().getEditor());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->getText(), "onTimer");
    // With a null node there is no script to take functions from, yet the combo box must still
    // show the stored name as its text.
    EXPECT_EQ(c->getNumItems(), 0) << "no script owns the node";
    callback.setProperty(PropertyIds::Value, "onNote", nullptr);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    EXPECT_EQ(c->getText(), "onNote");

    auto fill = property("FillMode", false);
    NodePropertyComponent toggleRow(fill, nullptr);
    auto* b = dynamic_cast<juce::TextButton*>(toggleRow.getComp().getEditor());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getButtonText(), "Enabled");
    EXPECT_FALSE(b->getToggleState());
    // triggerClick posts the click instead of running it, so the value is still false until the
    // loop has run.
    b->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    EXPECT_TRUE(static_cast<bool>(fill[PropertyIds::Value]));
}

class NodePropertyRowsTest : public NetworkTest
{
};

TEST_F(NodePropertyRowsTest, ThePropertyEditorShowsNodePropertiesUndoably)
{
    auto* n = make(network("net", node("container.chain", "net", {node("test.gain", "g")})));
    n->setEnableUndoManager(true);
    auto* g = n->getNodeWithId("g");
    auto props = g->getPropertyTree();
    // Added without the undo manager, so the undo further down cannot remove the property itself.
    // It must also exist before the editor is built, as the row is looked up right after.
    props.addChild(property("Code", "x"), -1, nullptr);

    PropertyEditor editor(g, false, g->getValueTree(), {PropertyIds::ID}, true);
    NodePropertyComponent* row = nullptr;

    for (auto* c : editor.getPanel().getChildren())
        if (auto* r = dynamic_cast<NodePropertyComponent*>(c); r != nullptr && r->getName() == "Code")
            row = r;

    ASSERT_NE(row, nullptr);
    auto* t = dynamic_cast<juce::TextEditor*>(row->getComp().getEditor());
    ASSERT_NE(t, nullptr);

    // Opens a fresh transaction so that one undo takes back only the typed "y" and returns to "x".
    n->getUndoManager()->beginNewTransaction();
    t->setText("y", juce::dontSendNotification);
    row->getComp().textEditorReturnKeyPressed(*t);
    EXPECT_EQ(props.getChildWithProperty(PropertyIds::ID, "Code")[PropertyIds::Value].toString(), "y");
    n->getUndoManager()->undo();
    EXPECT_EQ(props.getChildWithProperty(PropertyIds::ID, "Code")[PropertyIds::Value].toString(), "x");

    // text still being typed when the rows go is kept
    {
        // No return key or focus loss is sent in this block. Destroying the editor at its end is
        // what has to write "typed" to the tree.
        PropertyEditor closing(g, false, g->getValueTree(), {PropertyIds::ID}, true);

        for (auto* c : closing.getPanel().getChildren())
            if (auto* r = dynamic_cast<NodePropertyComponent*>(c); r != nullptr && r->getName() == "Code")
                if (auto* typing = dynamic_cast<juce::TextEditor*>(r->getComp().getEditor()))
                    typing->setText("typed", juce::dontSendNotification);
    }

    EXPECT_EQ(props.getChildWithProperty(PropertyIds::ID, "Code")[PropertyIds::Value].toString(), "typed");
}

TEST_F(NodePropertyRowsTest, TwoColumnRowsGetTheLightBackground)
{
    auto* n = make(network("net", node("container.chain", "net", {node("test.gain", "g")})));
    auto* g = n->getNodeWithId("g");
    const juce::Colour light(0xffaaaaaa);

    // The second pass shows that the light colour comes from the two column flag and is not simply
    // the default.
    for (const bool twoColumns : {true, false})
    {
        PropertyEditor editor(g, twoColumns, g->getValueTree(), {PropertyIds::ID}, false);
        int rows = 0;

        for (auto* c : editor.getPanel().getChildren())
            if (auto* row = dynamic_cast<juce::PropertyComponent*>(c))
            {
                ++rows;
                EXPECT_EQ(row->findColour(juce::TextPropertyComponent::backgroundColourId) == light, twoColumns)
                    << row->getName();

                // A row without children gives null here and is checked by its own background
                // alone.
                if (auto* first = row->getChildComponent(0))
                {
                    EXPECT_EQ(first->findColour(juce::ComboBox::backgroundColourId) == light, twoColumns)
                        << row->getName();
                }
            }

        // Without a row the colour checks above would never run and the test would pass for
        // nothing.
        EXPECT_GT(rows, 0);
    }
}

class CallbackRowTest : public runa::test::ScriptEffectTest
{
};

TEST_F(CallbackRowTest, TheComboListsTheOwningScriptsFunctions)
{
    auto* fx = addEffectOnNewSynth<runa::JavascriptMasterEffect>("ScriptFX", "Script FX1", 48000.0, BlockSize);
    ASSERT_NE(fx, nullptr);
    // Of the three functions only the two inline ones are expected in the list, the one in the
    // namespace with its prefix "N.". The plain function must be left out.
    const juce::String script = "inline function onValue(v) {}\n"
                                "namespace N { inline function reset() {} }\n"
                                "function plain() {}\n"
                                "const var n = Engine.createDspNetwork(\"net\");\n"
                                "n.createAndAdd(\"math.mul\", \"m\", \"net\");\n";
    const auto r = compile(*fx, {{0, script}});
    ASSERT_TRUE(r.wasOk()) << r.getErrorMessage();
    auto* m = fx->getActiveNetwork()->getNodeWithId("m");
    ASSERT_NE(m, nullptr);

    auto callback = property("Callback", "N.reset");
    NodePropertyComponent row(callback, m);
    auto* c = dynamic_cast<juce::ComboBox*>(row.getComp().getEditor());
    ASSERT_NE(c, nullptr);

    juce::StringArray items;

    // Joins id and text, so the comparison covers order and numbering too. Ids start at 1 because
    // a JUCE combo box keeps 0 for no selection.
    for (int i = 0; i < c->getNumItems(); ++i)
        items.add(juce::String(c->getItemId(i)) + ":" + c->getItemText(i));

    EXPECT_EQ(items, juce::StringArray({"1:onValue", "2:N.reset"}));
    EXPECT_EQ(c->getText(), "N.reset");

    // The synchronous notification writes the value before the next line reads it, so no message
    // loop is needed.
    c->setSelectedId(1, juce::sendNotificationSync);
    EXPECT_EQ(callback[PropertyIds::Value].toString(), "onValue");
}

} // namespace
} // namespace test
} // namespace weavenet
