/*
 * Drives a multipage dialog component from two sides: scripts call its API through compiled onInit
 * code and eval, and the C++ side reads the element list, the state, the broadcast messages and
 * the document that createDialogData builds. Every case first compiles a script that creates the
 * component D, since the helpers look it up by that name. Work that the component defers only
 * shows after the message loop has run or some time has passed, so those cases poll before they
 * check, and the cases that expect no effect wait a fixed while first.
 */
#include "tests/scripting/modules/ScriptModuleFixture.h"

#include "dialogs/MonolithData.h"
#include "dialogs/State.h"
#include "scripting/components/ScriptComponent.h"
#include "scripting/components/ScriptMultipageDialog.h"
#include "tests/TemporaryFolder.h"

#include <thread>

namespace runa
{
namespace
{

using MultipageDialog = ScriptingApi::Content::ScriptMultipageDialog;

class ScriptMultipageDialogTest : public test::ScriptModuleTest
{
protected:
    // Puts the declaration of D in front of onInit, so the given code can use D at once. The
    // assertion returns from this helper only: after a failed compile the calling test goes on.
    void compileOk(const juce::String& onInit)
    {
        const auto r = compile("const var D = Content.addMultipageDialog('D', 0, 0);" + onInit);
        ASSERT_TRUE(r.r.wasOk()) << r.r.getErrorMessage() << "\n" << onInit;
    }

    // Looks D up again on each call, so that no reference is kept across a recompile. Needs an
    // earlier compileOk that created D, because the result is dereferenced.
    MultipageDialog& dialog()
    {
        return *dynamic_cast<MultipageDialog*>(processor->getScriptingContent()->getComponentWithName("D"));
    }

    // Tests the condition before each turn, so it returns at once when the condition already
    // holds. After 100 turns it gives up without a failure, which is why callers check the outcome
    // again.
    void waitFor(const std::function<bool()>& condition)
    {
        for (int i = 0; i < 100 && !condition(); ++i)
            runMessageLoop(10);
    }

    int numStateValues() { return dialog().getOrCreateState().globalState.getDynamicObject()->getProperties().size(); }

    // The id serves twice: it selects the bound function and is also its first argument.
    // NativeFunctionArgs only points at the array, so args has to live until the call returns.
    juce::var call(const juce::String& id, const juce::var& value)
    {
        juce::var args[2] = {id, value};
        return dialog().getOrCreateState().callCustomFunction(id, juce::var::NativeFunctionArgs({}, args, 2));
    }
};

TEST_F(ScriptMultipageDialogTest, PagesAndElementsByIndex)
{
    compileOk("var p = D.addPage();"
              "var b = D.add(p, D.types.Button, {'ID': 'b', 'Text': 'Go', 'Extra': 3});"
              "var bad = D.add(5, 'Button', {'ID': 'c'});"
              "var notObject = D.add(p, 'Button', 4);"
              "var unknown = D.add(p, 'NoSuchType', {'ID': 'u'});"
              "var m = D.addModalPage();"
              "var inModal = D.add(m, 'TextInput', {'ID': 't'});"
              "function onGo(id, v) {}"
              "var bound = D.add(p, 'Button', {'ID': 'g', 'Callback': onGo});");

    // Indices count pages and elements in one sequence: page 0, b 1, unknown 2, modal page 3,
    // inModal 4, bound 5. The two refused calls, one with a parent index 5 that does not exist yet
    // and one with a number for the object, give -1 and use up no index.
    EXPECT_EQ(eval("[p, b, bad, notObject, unknown, m, inModal, bound].join(',')"), "0,1,-1,-1,2,3,4,5");
    EXPECT_EQ(eval("D.types.Button + D.ids.Text + D.ids.ValueMode"), "ButtonTextValueMode");
    // the factory's 41 types, from "Branch" to "CoallascatedTask"
    EXPECT_EQ(eval("D.types.Branch + D.types.CoallascatedTask"), "BranchCoallascatedTask");

    const auto& elements = dialog().getElements();
    // Eight calls less the two refused ones. Page 0 has three children, as the element of unknown
    // type is kept too.
    ASSERT_EQ(elements.size(), 6);
    const auto children = elements[0]["Children"];
    ASSERT_EQ(children.size(), 3);
    EXPECT_EQ(children[0]["Type"].toString(), "Button");
    EXPECT_EQ(static_cast<int>(children[0]["Extra"]), 3);
    EXPECT_EQ(children[1]["Type"].toString(), "NoSuchType");
    // A function given as Callback is stored as a bind text under Code, built from the function's
    // name, and the Callback property itself is gone.
    EXPECT_EQ(children[2]["Code"].toString(), "{BIND::onGo}");
    EXPECT_FALSE(children[2].hasProperty("Callback"));
    EXPECT_EQ(elements[3]["Children"][0]["ID"].toString(), "t");

    // the document holds the normal pages only, with the component's settings
    compileOk("D.addPage(); D.addModalPage(); D.set('text', 'Welcome'); D.set('DialogWidth', 640);");
    // The second compile adds one normal and one modal page. One child therefore shows that the
    // modal page is left out and that the pages of the first compile are not carried over.
    const auto doc = dialog().createDialogData({});
    EXPECT_EQ(doc["Children"].size(), 1);
    EXPECT_EQ(doc["Properties"]["Header"].toString(), "Welcome");
    EXPECT_TRUE(doc["Properties"]["ProjectName"].toString().isNotEmpty());
    EXPECT_FALSE(static_cast<bool>(doc["Properties"]["UseGlobalAppData"]));
    EXPECT_EQ(static_cast<int>(doc["LayoutData"]["DialogWidth"]), 640);
    EXPECT_EQ(doc["LayoutData"]["StyleSheet"].toString(), "Dark");
    // Read as a 64-bit number because 0xFF90FFB1 is above the largest 32-bit int. The script sets
    // neither this colour nor the style sheet, so both are defaults.
    EXPECT_EQ(static_cast<juce::int64>(doc["StyleData"]["headlineColour"]), 0xFF90FFB1);
}

TEST_F(ScriptMultipageDialogTest, PropertyOptions)
{
    compileOk("");
    EXPECT_EQ(dialog().getPropertyOptions("StyleSheet").joinIntoString(","),
              "None,Property Editor,RawHTML,Dark,Bright,ModalPopup");

    const auto fonts = dialog().getPropertyOptions("Font");
    ASSERT_GE(fonts.size(), 2);
    EXPECT_EQ(fonts[0], "Oxygen");
    EXPECT_EQ(fonts[1], "Source Code Pro");
}

TEST_F(ScriptMultipageDialogTest, BadIndicesChangeNothing)
{
    // The list holds two elements, so 7 and 9 lie past its end and -1 before it. The index p is
    // valid but names a normal page, not one from addModalPage.
    compileOk("var p = D.addPage(); D.add(p, 'TextInput', {'ID': 'x'});"
              "D.setElementProperty(7, 'Text', 'no'); D.setElementValue(-1, 5); D.setElementValue(9, 5);"
              "D.showModalPage(p, {}, function(i, s) {});");

    EXPECT_EQ(dialog().getElements().size(), 2);
    EXPECT_EQ(numStateValues(), 0);
    EXPECT_EQ(eval("typeof D.getElementProperty(1, 'ID')"), "void") << "nothing, whatever the element holds";
    // Both calls give 1 although neither index is a page, so the return value does not tell
    // whether the page changed. That is read from currentPageIndex, after the loop has had time
    // for deferred work.
    EXPECT_EQ(eval("D.navigate(3, false)"), "1");
    EXPECT_EQ(eval("D.navigate(-1, true)"), "1");
    runMessageLoop(50);
    EXPECT_EQ(dialog().getOrCreateState().currentPageIndex, 0);

    // the value of a valid element lands in the state under its id
    eval("D.setElementValue(1, 'typed')");
    EXPECT_EQ(eval("D.getState().x"), "typed");
}

TEST_F(ScriptMultipageDialogTest, BindingsGiveTheirTextAndCallMode)
{
    // The checks below split these modes in two: 911, 913 and true run inside the call, while 912
    // and false only have to arrive later.
    compileOk("var calls = [];"
              "function f(id, v) { calls.push(id + ':' + v); }"
              "var texts = [D.bindCallback('sync', f, 911), D.bindCallback('hi', f, 913), D.bindCallback('t', f, true),"
              "             D.bindCallback('async', f, 912), D.bindCallback('no', f, false)];");

    EXPECT_EQ(eval("texts.join(',')"), "{BIND::sync},{BIND::hi},{BIND::t},{BIND::async},{BIND::no}");

    dialog().createDialogData({});

    // the synchronous modes run before the call returns
    for (const auto* id : {"sync", "hi", "t"})
        EXPECT_TRUE(call(id, 1).isVoid());

    // Read without any wait and compared as a whole, so both the order and the immediate run are
    // checked.
    EXPECT_EQ(eval("calls.join(',')"), "sync:1,hi:1,t:1");

    for (const auto* id : {"async", "no"})
    {
        // The call is made from another thread and joined, so the id and the captured fixture stay
        // valid while it runs.
        std::thread t([&] { call(id, 2); });
        t.join();
    }

    // Five entries are the three synchronous calls plus these two. The checks after the loop use
    // contains, so the two late entries may arrive in either order.
    for (int i = 0; i < 200 && eval("calls.length") != "5"; ++i)
        juce::Thread::sleep(5);

    EXPECT_TRUE(eval("calls.join(',')").contains("async:2"));
    EXPECT_TRUE(eval("calls.join(',')").contains("no:2"));
}

TEST_F(ScriptMultipageDialogTest, ShowAndCancelDriveVisibleAndTheFinishFunction)
{
    // Starts hidden, so that show has a change to make.
    compileOk("var finished = 0; D.set('visible', false); D.addPage();"
              "D.bindCallback('onFinish', function(id, v) { finished++; }, 911);");

    auto& state = dialog().getOrCreateState();
    // A marker in the state tells the two forms of show apart: it survives show(false) and is gone
    // after show(true).
    state.globalState.getDynamicObject()->setProperty("kept", 1);

    eval("D.show(false)");
    waitFor(
        [&]
        { return static_cast<bool>(dialog().getPropertyValueAt(ScriptingApi::Content::ScriptComponent::visible)); });
    EXPECT_EQ(eval("D.get('visible')"), "1");
    EXPECT_EQ(eval("D.getState().kept"), "1");

    // a hide runs the finish step once
    dialog().createDialogData({});
    eval("D.cancel()");
    waitFor([&] { return eval("finished") == "1"; });
    EXPECT_EQ(eval("D.get('visible')"), "0");
    EXPECT_EQ(eval("finished"), "1");
    // The dialog is already hidden, so a second cancel must not run the finish function again. The
    // loop turns give a wrong late call time to show up before the count is read.
    eval("D.cancel()");
    runMessageLoop(50);
    EXPECT_EQ(eval("finished"), "1");

    eval("D.show(true)");
    waitFor([&] { return eval("D.get('visible')") == "1"; });
    EXPECT_EQ(numStateValues(), 0);
}

TEST_F(ScriptMultipageDialogTest, AppearanceChangesResendShowOnlyWhileShown)
{
    compileOk("D.addPage();");
    auto& b = dialog().getMessageBroadcaster();
    juce::Array<int> messages;
    // The broadcaster needs a listener object it can refer to weakly. The probe is removed at the
    // end, before it and the captured messages array go out of scope.
    struct Probe
    {
        JUCE_DECLARE_WEAK_REFERENCEABLE(Probe)
    } probe;
    b.addListener(
        probe, [&](Probe&, MultipageDialog::Backdrop::MessageType m) { messages.add(m); }, false);

    eval("D.set('DialogWidth', 300)");
    eval("D.sendRepaintMessage()");
    runMessageLoop(50);
    EXPECT_TRUE(messages.isEmpty());

    eval("D.show(false)");
    eval("D.set('DialogWidth', 320)");
    eval("D.set('x', 5)");
    eval("D.sendRepaintMessage()");
    runMessageLoop(50);
    // Four calls give three messages: show sends 1, the new DialogWidth sends 1 again, the change
    // of x sends nothing, and the repaint request sends 2. The same width and repaint calls sent
    // nothing before the show.
    EXPECT_EQ(messages, juce::Array<int>({1, 1, 2}));

    b.removeListener(&probe);
}

TEST_F(ScriptMultipageDialogTest, MonolithExportReadsBackIntoTheSameDocument)
{
    const auto folder = test::uniqueTempFolder("multipage");
    ASSERT_TRUE(folder.createDirectory());
    const auto target = folder.getChildFile("dialog.dat");
    // Old content makes sure that the export replaces the file instead of adding to it.
    target.replaceWithText("old");

    compileOk("var p = D.addPage(); D.add(p, 'TextInput', {'ID': 'name', 'Text': 'Name'}); D.set('text', 'Hi');"
              "var text = D.exportAsMonolith(123);"
              "var toFile = D.exportAsMonolith(FileSystem.fromAbsolutePath('" +
              target.getFullPathName() + "'));");

    EXPECT_EQ(eval("toFile"), "");

    juce::MemoryBlock mb;
    // JUCE's own Base64 form starts with the byte count and a dot, so it has to be read by
    // MemoryBlock and not by a standard decoder. The next check looks at that decimal prefix.
    ASSERT_TRUE(mb.fromBase64Encoding(eval("text")));
    EXPECT_TRUE(eval("text").upToFirstOccurrenceOf(".", false, false).containsOnly("0123456789"));

    juce::MemoryInputStream in(mb, false);
    const auto fromText = multipage::readDialogDataFile(in);
    EXPECT_EQ(fromText["Properties"]["Header"].toString(), "Hi");
    EXPECT_EQ(fromText["Children"][0]["Children"][0]["ID"].toString(), "name");

    juce::FileInputStream fin(target);
    ASSERT_TRUE(fin.openedOk());
    EXPECT_EQ(juce::JSON::toString(multipage::readDialogDataFile(fin)), juce::JSON::toString(fromText));

    // a data file replaces the pages; a broken one falls back to them
    compileOk("D.addPage(); D.loadFromDataFile(FileSystem.fromAbsolutePath('" + target.getFullPathName() + "'));");
    // The script's own page is empty, so an element with the id "name" can only come from the
    // file.
    EXPECT_EQ(dialog().createDialogData({})["Children"][0]["Children"][0]["ID"].toString(), "name");

    // Nothing is recompiled after this write, so createDialogData has to read the file again on
    // each call to notice it. The fallback is the one empty page added by the script.
    target.replaceWithText("broken");
    const auto fallback = dialog().createDialogData({});
    EXPECT_EQ(fallback["Children"].size(), 1);
    EXPECT_EQ(fallback["Children"][0]["Children"].size(), 0);
    folder.deleteRecursively();
}

TEST_F(ScriptMultipageDialogTest, ResetEmptiesTheListsAndTheState)
{
    compileOk("var p = D.addPage(); D.add(p, 'Button', {'ID': 'b'}); D.bindCallback('x', function(a, b) {}, true);");
    dialog().getOrCreateState().globalState.getDynamicObject()->setProperty("b", true);

    eval("D.resetDialog()");
    EXPECT_TRUE(dialog().getElements().isEmpty());
    EXPECT_EQ(numStateValues(), 0);
    // Numbering starts at 0 again after a reset, so indices a script kept from before no longer
    // name the same elements.
    EXPECT_EQ(eval("D.addPage()"), "0");
    EXPECT_EQ(dialog().getCurrentMessage(), MultipageDialog::Backdrop::Hide);
}

} // namespace
} // namespace runa
