/*
 * Runs the contentedit functions on the interface of a real script processor and reads many of the
 * outcomes back from the content's property tree. SetUp compiles a script that builds a small
 * component hierarchy, and tree and place look up a component's entry there by its id. Undo goes
 * through the ScriptComponentEditBroadcaster, and the tests that undo select a component first.
 * Components and selection can lag behind the tree, which is why some tests recreate the
 * components or wait in a loop before they look.
 */
#include "tests/scripting/modules/ScriptModuleFixture.h"

#include "scripting/components/ScriptComponent.h"
#include "scripting/objects/ContentEdit.h"
#include "scripting/objects/ScriptComponentEditBroadcaster.h"
#include "tests/resources/dialogs/ScriptedDialogPresenter.h"

namespace runa
{
namespace
{

using Component = ScriptingApi::Content::ScriptComponent;

class ContentEditTest : public test::ScriptModuleTest
{
protected:
    void compileOk(const juce::String& code)
    {
        const auto r = compile(code);
        ASSERT_TRUE(r.r.wasOk()) << r.r.getErrorMessage();
    }

    /** A panel P at (100, 50) with children A at (10, 10) and B; A holds G. */
    void SetUp() override
    {
        // Each parent is added before the components that name it, and x and y are relative to the
        // parent: A shows at 100 + 10, 50 + 10, which is 110, 60 on screen.
        compileOk("Content.addPanel('P', 100, 50);"
                  "Content.addKnob('A', 10, 10).set('parentComponent', 'P');"
                  "Content.addKnob('B', 20, 20).set('parentComponent', 'P');"
                  "Content.addKnob('G', 1, 1).set('parentComponent', 'A');"
                  "Content.addKnob('Knob1', 0, 0); Content.addKnob('Knob2', 0, 0);");
    }

    /** A fresh processor whose interface holds knobs of the given names. */
    void useNewContent(const juce::String& names)
    {
        // From here on content(), c() and tree() work on the new processor, as they go through
        // this member. The counter gives each processor its own name.
        processor = new JavascriptMidiProcessor(&mc, "Interface" + juce::String(++numProcessors));
        mc.getChain().getMidiProcessorChain()->getHandler()->add(processor, nullptr);
        juce::String code;

        // An empty list of names has no tokens, so the compiled code is empty and adds no
        // component.
        for (const auto& n : juce::StringArray::fromTokens(names, " ", ""))
            code << "Content.addKnob('" << n << "', 0, 0);";

        compileOk(code);
    }

    int numProcessors = 0;

    ScriptingApi::Content* content() { return processor->getScriptingContent(); }
    Component* c(const char* name) { return content()->getComponentWithName(name); }
    juce::ValueTree tree(const char* id)
    {
        return contentedit::findComponentTree(content()->getContentProperties(), id);
    }
    ScriptComponentEditBroadcaster& b() { return *mc.getScriptComponentEditBroadcaster(); }

    // Gives the parent and the local position as one string, such as "P 10,10" for A after SetUp.
    // The top tree has no id, so the fallback "root" stands for it.
    juce::String place(const char* id)
    {
        auto t = tree(id);
        return t.getParent().getProperty("id", "root").toString() + " " + t.getProperty("x").toString() + "," +
               t.getProperty("y").toString();
    }
};

TEST_F(ContentEditTest, UniqueIdsRaiseTheTrailingNumber)
{
    struct Case
    {
        const char* present;
        const char* name;
        const char* expected;
    };

    // The number is raised until the id is free: with Panel10 and Panel11 present, Panel10 becomes
    // Panel12. A name without a number gets one even if it is free, so Button becomes Button1 in
    // an empty interface, while the unused Free7 stays as it is.
    const Case cases[] = {
        {"Knob3", "Knob3", "Knob4"},      {"", "Button", "Button1"},
        {"Button1", "Button", "Button2"}, {"Panel10 Panel11", "Panel10", "Panel12"},
        {"", "Free7", "Free7"},
    };

    for (const auto& cs : cases)
    {
        SCOPED_TRACE(cs.name);
        useNewContent(cs.present);
        EXPECT_EQ(contentedit::makeUniqueId(content(), cs.name).toString(), cs.expected);
    }
}

TEST_F(ContentEditTest, ReparentingKeepsThePlaceOnScreen)
{
    // The pointer is fetched once and used across the moves, so reparenting has to keep the
    // component itself alive.
    auto* a = c("A");
    EXPECT_TRUE(contentedit::setParentById(content(), "root", juce::Array<juce::var>{"A"}).wasOk());
    EXPECT_EQ(place("A"), "root 110,60");
    // Moving back subtracts the panel's position: 110 - 100 and 60 - 50 give 10, 10 again.
    EXPECT_TRUE(contentedit::setParentOf(c("P"), juce::Array<juce::var>{juce::var(a)}).wasOk());
    EXPECT_EQ(place("A"), "P 10,10");
    EXPECT_TRUE(contentedit::setParentOf(nullptr, juce::Array<juce::var>{juce::var(a)}).wasOk());
    EXPECT_EQ(place("A"), "root 110,60");
    // the grandchild moved with its parent and kept its local place
    EXPECT_EQ(place("G"), "A 1,1");

    struct Failure
    {
        juce::Result result;
        const char* text;
    };

    // All four calls run while the array is filled, before a message is compared. A var that is no
    // array and an array without a component are told apart, and P cannot go below its own child
    // B, whether the components are given by pointer or by id.
    const Failure failures[] = {
        {contentedit::setParentOf(nullptr, 5), "Invalid var"},
        {contentedit::setParentOf(nullptr, juce::Array<juce::var>{1}), "Nothing done"},
        {contentedit::setParentOf(c("B"), juce::Array<juce::var>{juce::var(c("P"))}),
         "Can't set a child as a parent of its parent"},
        {contentedit::setParentById(content(), "B", juce::Array<juce::var>{"P"}),
         "Can't set a child as a parent of its parent"},
    };

    for (const auto& f : failures)
        EXPECT_EQ(f.result.getErrorMessage(), f.text);

    EXPECT_EQ(place("P"), "root 100,50");
}

TEST_F(ContentEditTest, RenamingUpdatesDirectChildrenAndUndoes)
{
    // Starts a transaction of its own, so the undo below takes back the rename and nothing done
    // earlier.
    b().getUndoManager().beginNewTransaction();
    b().selectOnly(c("P"), false);
    EXPECT_TRUE(contentedit::renameComponent(content(), "P", "Frame"));
    EXPECT_EQ(tree("A").getProperty("parentComponent").toString(), "Frame");
    EXPECT_EQ(tree("B").getProperty("parentComponent").toString(), "Frame");
    // G names A as its parent, and A keeps its id, so this link must not change.
    EXPECT_EQ(tree("G").getProperty("parentComponent").toString(), "A");

    b().undoOrRedo(true);
    EXPECT_TRUE(tree("P").isValid());
    EXPECT_EQ(tree("A").getProperty("parentComponent").toString(), "P");
}

TEST_F(ContentEditTest, RenamingOntoAnExistingIdIsRefused)
{
    if (!test::hasWindowDisplay())
        GTEST_SKIP() << test::noDisplayMessage();

    test::ScriptedDialogPresenter presenter;
    EXPECT_FALSE(contentedit::renameComponent(content(), "Knob1", "Knob2"));
    ASSERT_EQ(presenter.windows.size(), 1u);
    EXPECT_EQ(presenter.windows[0].title, "Existing ID");
    EXPECT_EQ(presenter.windows[0].bodyText, "The ID Knob2 already exists. Pick another one.");
    EXPECT_TRUE(tree("Knob1").isValid());
}

TEST_F(ContentEditTest, TreeEditsGoThroughTheUndoHistory)
{
    struct Case
    {
        const char* name;
        std::function<void()> edit;
        std::function<bool()> changed;
    };

    const Case cases[] = {
        {"remove", [this] { contentedit::removeComponentData(content(), "Knob1"); },
         [this] { return !tree("Knob1").isValid(); }},
        {"delete selection",
         [this]
         {
             b().selectOnly(c("Knob2"), false);
             contentedit::deleteSelection(content(), &b());
         },
         [this] { return !tree("Knob2").isValid() && b().countSelected() == 0; }},
        {"add",
         [this] { contentedit::addComponentData(content(), content()->getContentProperties(), "ScriptButton", "New"); },
         [this] { return static_cast<int>(tree("New").getProperty("width")) == 100; }},
        {"replace",
         [this]
         {
             auto* o = new juce::DynamicObject();
             o->setProperty("id", "Knob1");
             o->setProperty("type", "ScriptSlider");
             o->setProperty("x", 77);
             contentedit::replaceComponentData(content(), "Knob1", juce::var(o), &b().getUndoManager());
         },
         [this] { return static_cast<int>(tree("Knob1").getProperty("x")) == 77; }},
    };

    for (const auto& cs : cases)
    {
        SCOPED_TRACE(cs.name);
        b().selectOnly(c("A"), false); // an edited processor for undo
        // The whole tree is compared as text, so the undo must also restore the order of the
        // children and the untouched properties. That gives the next case the same starting point.
        const auto before = content()->getContentProperties().toXmlString();
        b().getUndoManager().beginNewTransaction();
        cs.edit();
        EXPECT_TRUE(cs.changed());
        // The edit may have cleared the selection, as deleting the selection does, so one is made
        // again before the undo.
        b().selectOnly(c("A"), false);
        b().undoOrRedo(true);
        EXPECT_EQ(content()->getContentProperties().toXmlString(), before);
    }
}

TEST_F(ContentEditTest, DuplicatedPanelLeavesItsCopiesSelected)
{
    // P and A get values of their own to show which of the copies inherit one: P is in the list, A
    // only comes along as its child.
    c("P")->setValue(5);
    c("A")->setValue(0.5);

    contentedit::ComponentList list;
    list.add(c("P"));
    contentedit::duplicateComponents(content(), list, 10, 10, &b().getUndoManager());
    EXPECT_EQ(list.size(), 0);

    EXPECT_EQ(place("P1"), "root 110,60");
    EXPECT_EQ(tree("A1").getProperty("parentComponent").toString(), "P1");
    EXPECT_EQ(tree("B1").getProperty("parentComponent").toString(), "P1");
    EXPECT_EQ(tree("G1").getProperty("parentComponent").toString(), "A1");
    // So far the copies exist only in the tree. The selection follows after the components are
    // recreated from it.
    EXPECT_EQ(b().countSelected(), 0);

    content()->recreateComponentsFromTree();
    ASSERT_TRUE(loopUntil([this] { return b().countSelected() == 4; }));

    juce::StringArray names;

    for (auto* s : b().copySelection())
        names.add(s->getName().toString());

    EXPECT_EQ(names.joinIntoString(" "), "P1 A1 G1 B1");
    EXPECT_EQ(c("P1")->getValue().toString(), "5");
    // only the copies of the given components take over the values
    EXPECT_NE(c("A1")->getValue().toString(), "0.5");
}

TEST_F(ContentEditTest, GeneratedCode)
{
    contentedit::ComponentList one;
    one.add(c("Knob1"));
    EXPECT_EQ(contentedit::declarationCode(one), "const var Knob1 = Content.getComponent(\"Knob1\");\n\n");
    EXPECT_EQ(one.size(), 0);

    // The code generators empty the list, so it is filled again before each call.
    one.add(c("Knob1"));
    EXPECT_EQ(contentedit::callbackCode(one), "\ninline function onKnob1Control(component, value)\n{\n"
                                              "\t//Add your custom logic here...\n};\n\n"
                                              "Content.getComponent(\"Knob1\").setControlCallback(onKnob1Control);\n");

    one.add(c("Knob1"));
    EXPECT_EQ(contentedit::emptyCode(one), "");
    EXPECT_EQ(one.size(), 0);
}

TEST_F(ContentEditTest, VisitWhileStopsAtTheFirstFalse)
{
    juce::StringArray visited;
    // The tree is walked depth first, with a parent before its children. G sits below A, so the
    // walk ends before B and the two loose knobs, and the false result tells the caller that it
    // did not finish.
    const bool all = contentedit::visitWhile(content()->getContentProperties(),
                                             [&](juce::ValueTree& t)
                                             {
                                                 visited.add(t.getProperty("id", "root").toString());
                                                 return t.getProperty("id").toString() != "G";
                                             });

    EXPECT_FALSE(all);
    EXPECT_EQ(visited.joinIntoString(" "), "root P A G");
}

} // namespace
} // namespace runa

namespace runa
{
namespace
{

TEST_F(ContentEditTest, FindingAPropertySetterStopsTheCompileThereThenRecompiles)
{
    compileOk("const var K = Content.addKnob('K', 0, 0);\nK.set('text', 'Gain');");

    contentedit::findPropertySetter(c("K"), "text");
    // A copy, because the recompile that follows replaces the processor's last result.
    const auto first = processor->getLastResult();
    EXPECT_TRUE(first.failed());
    EXPECT_TRUE(first.getErrorMessage().contains("Here...")) << first.getErrorMessage();

    // The test starts no compile here: the second one follows from findPropertySetter and may
    // finish later.
    ASSERT_TRUE(loopUntil([this] { return processor->getLastResult().wasOk(); }));

    // the mark is gone: a further compile passes the assignment
    compileOk("const var K = Content.addKnob('K', 0, 0);\nK.set('text', 'Gain');");
    EXPECT_EQ(c("K")->getPropertyValue("text").toString(), "Gain");
}

TEST_F(ContentEditTest, ReplacingThePropertyTreeDropsTheComponentsAndRebuildsOnRequest)
{
    juce::ValueTree fresh("ContentProperties");
    juce::ValueTree knob("Component");
    knob.setProperty("type", "ScriptSlider", nullptr).setProperty("id", "Fresh", nullptr);
    fresh.appendChild(knob, nullptr);

    ASSERT_TRUE(contentedit::replacePropertyTree(content(), fresh, false).wasOk());
    EXPECT_EQ(content()->getNumComponents(), 0);
    // Two juce::ValueTree objects are equal only if they share the same data, so this shows that
    // the content uses the given tree and not a copy.
    EXPECT_EQ(content()->getContentProperties(), fresh);
    ASSERT_NE(content()->getUpdateWatcher(), nullptr) << "a watcher on the new tree";

    ASSERT_TRUE(contentedit::replacePropertyTree(content(), fresh, true).wasOk());
    EXPECT_EQ(content()->getNumComponents(), 1);
    EXPECT_NE(c("Fresh"), nullptr);

    // an invalid tree leaves everything as it was
    EXPECT_TRUE(contentedit::replacePropertyTree(content(), {}, true).failed());
    EXPECT_EQ(content()->getContentProperties(), fresh);
    EXPECT_NE(c("Fresh"), nullptr);
}

TEST_F(ContentEditTest, ShowingADefinitionComplainsOnlyWithoutAScriptVariable)
{
    if (!test::hasWindowDisplay())
        GTEST_SKIP() << test::noDisplayMessage();

    compileOk("const var Found = Content.addKnob('Found', 0, 0); Content.addKnob('Loose', 0, 0);");

    struct Case
    {
        const char* name;
        size_t messages;
    };

    // Found has a script variable, Loose is a component without one, and nobody is a name the
    // script does not add.
    const Case cases[] = {{"Found", 0}, {"Loose", 1}, {"nobody", 1}};

    for (const auto& cs : cases)
    {
        test::ScriptedDialogPresenter presenter;
        contentedit::showDefinition(c(cs.name));
        ASSERT_EQ(presenter.windows.size(), cs.messages) << cs.name;

        if (cs.messages > 0)
        {
            EXPECT_EQ(presenter.windows[0].title, "Can't find script location");
            EXPECT_EQ(presenter.windows[0].bodyText, "The variable definition can't be found");
        }
    }
}

} // namespace
} // namespace runa
