// Tool access to the full code editor, the watch table's column visibility and
// the broadcaster display's value expression.

#include "editors/script/EditorAccess.h"

#include "editors/code/FullEditor.h"
#include "editors/watch/ScriptWatchTable.h"
#include "scripting/api/ScriptBroadcasterDisplay.h"
#include "tests/scripting/api/ScriptCodeFixture.h"

namespace runa
{
namespace
{

TEST(EditorAccess, FindsTheEditorAroundAComponent)
{
    juce::CodeDocument doc;
    doc.replaceAllContent("var alpha = beta.gamma;\nline2\n");
    mcl::FullEditor::WithDocument holder(doc);
    auto& full = holder.getEditor();
    juce::Component inside;
    full.addAndMakeVisible(inside);

    juce::Component panel;
    panel.addAndMakeVisible(holder);

    EXPECT_EQ(EditorAccess::findFullEditor(nullptr), nullptr);
    EXPECT_EQ(EditorAccess::findFullEditor(&full), &full);
    EXPECT_EQ(EditorAccess::findFullEditor(&inside), &full);
    // the first direct child
    EXPECT_EQ(EditorAccess::findFullEditor(&holder), &full);
    // not a grandchild
    EXPECT_EQ(EditorAccess::findFullEditor(&panel), nullptr);

    EXPECT_EQ(&EditorAccess::getDocument(&inside), &doc);

    // one undoable selection change
    auto* um = full.editor.getTextDocument().getUndoManager();
    um->beginNewTransaction();
    EditorAccess::placeCaret(&inside, juce::CodeDocument::Position(doc, 0, 14));
    EXPECT_EQ(EditorAccess::getCaretPosition(&inside).getPosition(), 14);
    EXPECT_EQ(EditorAccess::getSelectedText(&inside), "");
    EXPECT_FALSE(EditorAccess::getCurrentToken(&inside).isEmpty());

    EditorAccess::insertTextAtCarets(&inside, "x");
    EXPECT_EQ(doc.getLine(0), "var alpha = bexta.gamma;\n");

    juce::Component lonely;
    auto& empty = EditorAccess::getDocument(&lonely);
    EXPECT_EQ(&empty, &EditorAccess::getDocument(nullptr));
    EXPECT_EQ(empty.getNumCharacters(), 0);
    EXPECT_EQ(EditorAccess::getCaretPosition(&lonely).getPosition(), 0);
    EXPECT_EQ(EditorAccess::getCurrentToken(&lonely), "");
    EditorAccess::insertTextAtCarets(&lonely, "nothing");
    EXPECT_EQ(empty.getNumCharacters(), 0);
}

TEST(EditorAccess, WatchTableColumnVisibility)
{
    ScriptWatchTable table;
    const auto all = table.getColumnVisibility();
    ASSERT_TRUE(all.isArray());
    EXPECT_EQ(juce::JSON::toString(all, true), "[\"\", \"Type\", \"Data Type\", \"Name\", \"Value\"]");

    table.setColumnVisibility(juce::Array<juce::var>{"Name", "Value"});
    EXPECT_EQ(juce::JSON::toString(table.getColumnVisibility(), true), "[\"Name\", \"Value\"]");

    // a value that is no list changes nothing
    table.setColumnVisibility("Type");
    EXPECT_EQ(juce::JSON::toString(table.getColumnVisibility(), true), "[\"Name\", \"Value\"]");

    table.setColumnVisibility(all);
    EXPECT_EQ(table.getColumnVisibility(), all);
}

class BroadcasterValueTest : public test::ScriptCodeTest
{
};

TEST_F(BroadcasterValueTest, ValueFieldIsEvaluatedAsAList)
{
    compileOk("const var bc = Engine.createBroadcaster({id: 'bc', args: ['a', 'b']});");
    juce::var bcValue;
    {
        const LockHelpers::SafeLock sl(&mc, LockHelpers::Type::ScriptLock);
        bcValue = processor->getScriptEngine()->evaluateExpression("bc");
    }
    auto* bc = dynamic_cast<ScriptingObjects::ScriptBroadcaster*>(bcValue.getObject());
    ASSERT_NE(bc, nullptr);

    ScriptingObjects::ScriptBroadcaster::Display display(bc, processor);
    display.getValueLine().setText("1, 2", juce::dontSendNotification);
    EXPECT_EQ(display.getValueExpression(), "[1, 2]");

    juce::JavascriptEngine engine;
    const auto list = engine.evaluate(display.getValueExpression());
    ASSERT_TRUE(list.isArray());
    EXPECT_EQ(list.size(), 2);
    EXPECT_TRUE(display.postTypedValues(display.getValueLine().getText()));
}

} // namespace
} // namespace runa
