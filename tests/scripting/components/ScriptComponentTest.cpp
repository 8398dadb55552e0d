/*
 * Runs small onInit scripts through the real interpreter and checks the components they make, from
 * both the script side and the C++ side. A test compiles a script, which creates or reuses
 * components by name, then reads results as text with eval() or looks the component up with
 * component(). Control callbacks and notices to widgets may arrive later on the message loop, so
 * those tests wait before they check. Components outlive a recompile of the same processor, so
 * tables of cases take a new processor for each row. The panel tests build on the same fixture and
 * add a counted paint routine.
 */
#include "tests/scripting/modules/ScriptModuleFixture.h"

#include "frontend/CustomAutomationData.h"
#include "frontend/MacroControlBroadcaster.h"
#include "frontend/SampleManager.h"
#include "modules/midi/Transposer.h"
#include "modules/modulators/ArrayModulator.h"
#include "modules/modulators/VelocityModulator.h"
#include "modules/sampler/ModulatorSampler.h"
#include "modules/synth/AudioLooper.h"
#include "scripting/components/ScriptButton.h"
#include "scripting/components/ScriptComboBox.h"
#include "scripting/components/ScriptComponent.h"
#include "scripting/components/ScriptImage.h"
#include "scripting/components/ScriptPanel.h"
#include "scripting/components/ScriptSlider.h"
#include "scripting/components/ScriptSliderPack.h"
#include "scripting/components/ScriptWebView.h"
#include "scripting/components/ScriptedViewport.h"
#include "scripting/graphics/DrawActions.h"
#include "scripting/graphics/ScriptedDrawActions.h"
#include "tests/AllocationCounting.h"
#include "ui/data/SliderPackData.h"
#include "ui/frontend/MacroControlledObject.h"
#include "weavenet/routing/GlobalRoutingManager.h"

#include <thread>

namespace runa
{
namespace
{

using Component = ScriptingApi::Content::ScriptComponent;

// Gives the tests access to the content of the current processor. Everything is looked up through
// the processor member, so after useNewProcessor() the same calls reach the new, empty content,
// and component pointers taken earlier belong to the previous one.
class ContentTest : public test::ScriptModuleTest
{
protected:
    ScriptingApi::Content& content() { return *processor->getScriptingContent(); }
    Component* component(const char* name) { return content().getComponentWithName(name); }

    // The callbacks are pairs of a callback index and its source; the tests here pass index 5 for
    // onControl. A failed compile ends this helper, not the calling test, so the checks that
    // follow in the test still run.
    void compileOk(const juce::String& onInit, std::initializer_list<std::pair<int, juce::String>> callbacks = {})
    {
        const auto r = compile(onInit, callbacks);
        ASSERT_TRUE(r.r.wasOk()) << r.r.getErrorMessage() << "\n" << onInit;
    }

    /** A new processor for each case of a table: components outlive compiles. */
    void useNewProcessor()
    {
        // Makes Interface1, Interface2 and so on, and puts each in the master chain's MIDI
        // processor chain. The earlier processors are not removed, so the counter keeps the names
        // apart.
        processor = new JavascriptMidiProcessor(&mc, "Interface" + juce::String(++numProcessors));
        mc.getChain().getMidiProcessorChain()->getHandler()->add(processor, nullptr);
    }

    int numProcessors = 0;

    /** One onInit script and the text an expression gives afterwards. */
    struct Case
    {
        const char* onInit;
        const char* expression;
        const char* expected;
    };

    // N is deduced from the array, so a table can grow without a count to keep up to date. The
    // trace prints the onInit script of a failing row, as a failure inside the loop would
    // otherwise not tell which row it was.
    template <size_t N>
    void expectResults(const Case (&cases)[N])
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.onInit);
            useNewProcessor();
            compileOk(c.onInit);
            EXPECT_EQ(eval(c.expression), c.expected);
        }
    }

    // Runs the message loop in steps of 20 ms until the condition holds, at most 50 times, so
    // about one second. It does not fail when the time is up: the caller has to check the result
    // afterwards.
    void waitFor(const std::function<bool()>& condition)
    {
        for (int i = 0; i < 50 && !condition(); ++i)
            runMessageLoop(20);
    }
};

TEST_F(ContentTest, OnInitScriptsGiveTheirResults)
{
    // Each row is compiled alone and its expression is read as text, so true and false appear as 1
    // and 0 and doubles keep their decimal, as in 20.0. Example: a knob in Frequency mode runs
    // from 20 to 20000 with its middle at 1500, so the normalised value 0.5 gives 1500 and not the
    // arithmetic middle 10010. Default values are held within the range: 5 becomes 1.0 and -3
    // becomes 0.0.
    const Case cases[] = {
        // add or reuse by name
        {"const var A = Content.addKnob('A', 10, 20); const var B = Content.addKnob('A', 30, 40);",
         "Content.getAllComponents('.*').length + ' ' + A.get('x') + ' ' + (A == B)", "1 30 1"},
        {"Content.addKnob('A', 5, 5); var r = Content.addButton('A', 1, 2); var k = r == undefined ? 'none' : 'some';",
         "k + Content.getComponent('A').get('x') + Content.getComponent('A').get('y')", "none12"},
        // lookups
        {"Content.addKnob('Knob1', 0, 0); Content.addKnob('Knob2', 0, 0); Content.addButton('B', 0, 0);",
         "Content.getAllComponents('.*').length + ' ' + Content.getAllComponents('nob').length + ' ' + "
         "Content.getAllComponents('[').length",
         "3 2 0"},
        // a pattern too deep to compile finds nothing; one whose search hits a
        // limit is answered without backtracking
        {"Content.addKnob('Knob1', 0, 0); Content.addKnob('aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa_C3', 0, 0);"
         "var open = '('; var close = ')'; for (var i = 0; i < 15; i++) { open += open; close += close; }",
         "Content.getAllComponents(open + 'Knob1' + close).length + ' ' + "
         "Content.getAllComponents('^(a|aa)+_D3$|nob').length + ' ' + Content.getAllComponents('^a+_C3$').length",
         "0 1 1"},
        // knob modes
        {"const var K = Content.addKnob('K', 0, 0); K.setMode('Frequency');",
         "K.get('min') + ' ' + K.get('max') + ' ' + K.get('stepSize') + K.get('suffix') + ' ' + "
         "Math.round(K.get('middlePosition'))",
         "20.0 20000.0 1.0 Hz 1500"},
        {"const var K = Content.addKnob('K', 0, 0); K.setRange(0, 10, 1); K.setMode('Time');",
         "K.get('mode') + ' ' + K.get('min') + ' ' + K.get('max') + ' ' + K.get('stepSize')", "Time 0.0 10.0 1.0"},
        {"const var K = Content.addKnob('K', 0, 0); K.setMode('linear');", "K.get('mode')", "Linear"},
        {"const var K = Content.addKnob('K', 0, 0); K.setMode('Pan');", "K.get('suffix')", "L"},
        {"const var K = Content.addKnob('K', 0, 0); K.set('defaultValue', 5); const var J = Content.addKnob('J', 0, 0);"
         "J.set('defaultValue', -3);",
         "K.get('defaultValue') + ' ' + J.get('defaultValue')", "1.0 0.0"},
        // normalised values
        {"const var K = Content.addKnob('K', 0, 0); K.set('saveInPreset', false); K.setValue(0.25);",
         "K.getValueNormalized()", "0.25"},
        {"const var K = Content.addKnob('K', 0, 0); K.set('saveInPreset', false); K.setMode('Frequency');"
         "K.setValueNormalized(0.5);",
         "Math.round(K.getValue())", "1500"},
        {"const var K = Content.addKnob('K', 0, 0); K.set('saveInPreset', false); K.set('stepSize', 0);"
         "K.setValue(0.5); K.setValueNormalized(0.9);",
         "K.getValueNormalized() + ' ' + K.getValue()", "0.0 0.5"},
        // range style
        {"const var K = Content.addKnob('K', 0, 0); K.setStyle('Range'); K.setMinValue(0.2); K.setMaxValue(0.8);",
         "K.contains(0.2) + ' ' + K.contains(0.8) + ' ' + K.contains(0.81)", "1 1 0"},
        {"const var K = Content.addKnob('K', 0, 0);", "K.getMinValue() + ' ' + K.getMaxValue() + ' ' + K.contains(0.5)",
         "0.0 1.0 0"},
        // combo boxes
        {"const var C = Content.addComboBox('C', 0, 0); C.set('saveInPreset', false); C.addItem('A'); C.addItem('B');"
         "C.setValue(2);",
         "C.getItemText() + ' ' + C.get('max') + ' ' + C.get('min')", "B 2 1.0"},
        {"const var C = Content.addComboBox('C', 0, 0);", "C.get('max') + ' ' + C.getItemText()", "0 No options"},
        {"const var C = Content.addComboBox('C', 0, 0); C.set('saveInPreset', false); C.setValue(1);",
         "C.getItemText()", "No options"},
        {"const var C = Content.addComboBox('C', 0, 0); C.set('items', '**Head\\nGroup::Sine\\n___\\nSaw');"
         "C.set('useCustomPopup', true); C.set('saveInPreset', false); C.setValue(2);",
         "C.getItemText()", "Saw"},
        {"const var C = Content.addComboBox('C', 0, 0); C.set('items', 'A\\n\\n  \\nB');", "C.get('max')", "2"},
        // labels
        {"const var L = Content.addLabel('Title', 0, 0); L.setValue(5);", "L.getValue()", "Title"},
        {"const var L = Content.addLabel('Title', 0, 0); L.setValue('abc');", "L.getValue() + L.get('text')", "abcabc"},
        {"const var L = Content.addLabel('Title', 0, 0); L.set('text', 12);", "L.getValue()", "12"},
        // base properties
        {"const var K = Content.addKnob('K', 0, 0);",
         "K.get('text') + K.get('visible') + '[' + K.get('processorId') + ']' + K.getAllProperties().length",
         "K1[ ]43"},
        {"const var B = Content.addButton('B', 0, 0);", "B.get('numStrips') + B.get('radioGroup') + B.get('height')",
         "2028"},
        {"const var P = Content.addPanel('P', 0, 0);", "P.getLocalBounds(100).join(',')", "100.0,100.0,0.0,0.0"},
        {"const var K = Content.addKnob('K', 0, 0); K['visible'] = false;", "K.get('visible') + ' ' + K['nope']", "0 "},
    };

    expectResults(cases);
}

// Errors take two ways. A wrong argument in onInit fails the compile and is found in its result,
// while a refused call after onInit is reported to the content and read with
// getLastReportedError().
TEST_F(ContentTest, ErrorsAndReportsOfTheScriptMethods)
{
    auto r = compile("const var B = Content.addButton('B', 0, 0); B.setPopupData({}, 5);");
    EXPECT_TRUE(r.r.getErrorMessage().contains("position must be an array with this structure: [x, y, w, h]"))
        << r.r.getErrorMessage();

    // Compiled on the same processor whose last compile failed, so this also shows that a failed
    // onInit does not block the next one.
    compileOk("const var B = Content.addButton('B', 0, 0); B.setPopupData({}, [10, 20, 100, 50]);");
    auto* b = dynamic_cast<ScriptingApi::Content::ScriptButton*>(component("B"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getPopupPosition(), juce::Rectangle<int>(10, 20, 100, 50));

    eval("Content.addKnob('Late', 0, 0)");
    EXPECT_EQ(content().getComponentWithName("Late"), nullptr) << "no add after onInit";
    EXPECT_EQ(content().getLastReportedError(), "Tried to add a component after onInit()");

    eval("Content.getComponent('Nobody')");
    EXPECT_EQ(content().getLastReportedError(), "Component with name Nobody wasn't found.");

    // Two compiles are needed here: the first calls clear() and adds a knob after it, the second
    // shows that the add methods still work for a later onInit.
    compileOk("Content.clear(); const var K = Content.addKnob('K', 0, 0);");
    compileOk("const var K = Content.addKnob('K', 0, 0);");
    EXPECT_NE(component("K"), nullptr) << "clear leaves the methods for the next compile";
}

TEST_F(ContentTest, MethodsReadTheArgumentsTheyNeedWhateverTheCount)
{
    // The rows give too few or too many arguments. A lookup is strict and answers undefined unless
    // it gets exactly one, whereas an add method takes what it can use: addWebView('W', 10) puts
    // the view at x 10 and y 0, and the surplus arguments of addKnob change nothing.
    const Case cases[] = {
        // lookups with another count than one give undefined, without a report
        {"Content.addKnob('K', 0, 0); var a = Content.getComponent('K', 2); var b = Content.getComponent();"
         "var c = Content.getAllComponents('.*', 1); var d = Content.getAllComponents();",
         "(a == undefined) + ' ' + (b == undefined) + ' ' + (c == undefined) + ' ' + (d == undefined) + ' ' + "
         "Content.getComponent('K').get('id')",
         "1 1 1 1 K"},
        // missing positions read as 0, extra arguments are not read
        {"const var F = Content.addFloatingTile('F'); const var W = Content.addWebView('W', 10);"
         "const var M = Content.addMultipageDialog('M', 4, 5, 6); const var P = Content.addPanel('P', 3, 4, 'x');"
         "const var K = Content.addKnob('K', 1, 2, 3, 4, 5, 6, 7);",
         "[F.get('x'), F.get('y'), W.get('x'), W.get('y'), M.get('x'), M.get('y'), P.get('x'), P.get('y'),"
         " K.get('x'), K.get('y')].join(',')",
         "0,0,10,0,4,5,3,4,1,2"},
        {"Content.setName('N', 'extra'); Content.setHeight(); Content.setWidth(300, 1); var t = Content.isCtrlDown(1);",
         "t + ' ' + (Content.getComponent('N', 'K') == undefined)", "0 1"},
    };

    expectResults(cases);
    EXPECT_TRUE(content().getLastReportedError().isEmpty()) << content().getLastReportedError();
}

TEST_F(ContentTest, ADelayedCallTakesAScriptObjectGivenThirdAsItsThis)
{
    // The two calls differ in their third argument. The knob K becomes this in the first function,
    // so this.get('id') gives K, while the number 3 in the second must not stop the function from
    // running.
    compileOk("const var K = Content.addKnob('K', 0, 0); var self = ''; var plain = 0;"
              "Content.callAfterDelay(5, function() { self = this.get('id'); }, K);"
              "Content.callAfterDelay(5, function() { plain++; }, 3);");

    // The two results are joined, so the wait ends only when both functions have run: K from the
    // first and 1 from the second.
    waitFor([this] { return eval("self + plain") == "K1"; });
    EXPECT_EQ(eval("self"), "K");
    EXPECT_EQ(eval("plain"), "1") << "a number is not made the call's this";
}

TEST_F(ContentTest, VisualGuidesReadTheirColourAsTheColourSettersDo)
{
    compileOk("Content.addVisualGuide([0, 10], 0xff00aaff); Content.addVisualGuide([0, 20], '0xff00ff00');"
              "Content.addVisualGuide([30, 0], '4278190335'); Content.addVisualGuide([1, 2, 3, 4], 'red');");

    const auto& guides = content().getVisualGuides();
    ASSERT_EQ(guides.size(), 4);
    // One colour for each way of writing it: a number, a hex text, a decimal text and a colour
    // name. The decimal text 4278190335 is 0xff0000ff. A name such as red is not read as a colour
    // and gives 0, yet the guide itself is still added.
    const juce::uint32 expected[] = {0xff00aaff, 0xff00ff00, 0xff0000ff, 0};

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(guides[i].colour.getARGB(), expected[i]) << i;
}

TEST_F(ContentTest, ARecompileReusesComponentsAndRestoresSavedValues)
{
    compileOk("const var K = Content.addKnob('K', 10, 20); const var N = Content.addKnob('N', 0, 0);"
              "N.set('saveInPreset', false);");
    // The address is kept to show that the next compile hands out the same object. This works
    // because the processor stays the same.
    auto* k = component("K");
    eval("K.setValue(0.7)");
    eval("N.setValue(0.3)");

    // The same names at new positions. K must take the position from the new script, x = 30, but
    // keep the value set in between: 0.7 times 10, rounded, is the 7 in the result.
    compileOk("const var K = Content.addKnob('K', 30, 40); const var N = Content.addKnob('N', 0, 0);"
              "N.set('saveInPreset', false);");
    EXPECT_EQ(component("K"), k) << "the same component, moved";
    EXPECT_EQ(content().getNumComponents(), 2);
    EXPECT_EQ(content().getContentProperties().getNumChildren(), 2);
    EXPECT_EQ(eval("K.get('x') + ' ' + Math.round(K.getValue() * 10)"), "30 7");

    EXPECT_NE(content().getUpdateWatcher(), nullptr) << "the tree is watched between compiles";
    // Opens an onInit phase by hand, as a compile does, to look at the state in its middle. It has
    // to be closed with endInitialization(), which ends the phase before the fixture goes away.
    content().beginInitialization();
    EXPECT_EQ(content().getUpdateWatcher(), nullptr) << "but not while onInit runs";
    content().endInitialization();
}

TEST_F(ContentTest, PropertyModelStoresOnlyWhatDiffersFromTheDefaults)
{
    // Leaves the property tree with K, T and P at the top and C inside P. The parent checks below
    // count on that order, and the link check on T's range from 2 to 9.
    compileOk("const var K = Content.addKnob('K', 0, 0); const var T = Content.addKnob('T', 0, 0);"
              "T.set('min', 2); T.set('max', 9);"
              "const var P = Content.addPanel('P', 0, 0); const var C = Content.addPanel('C', 0, 0);"
              "C.set('parentComponent', 'P');");
    auto* k = component("K");
    auto tree = k->getPropertyValueTree();

    // Property ids are found by index, base properties first. Index 27 is the mode of a knob, so
    // an added base property would shift the type's own ones and show up here.
    EXPECT_EQ(k->getIdFor(Component::text).toString(), "text");
    EXPECT_EQ(k->getIdFor(Component::parameterId).toString(), "parameterId");
    EXPECT_EQ(k->getIdFor(27).toString(), "mode");

    k->setPropertyChecked("tooltip", "a", true);
    EXPECT_TRUE(tree.hasProperty("tooltip"));
    k->setPropertyChecked("tooltip", "", true);
    EXPECT_FALSE(tree.hasProperty("tooltip")) << "the default is removed";

    // 128 is the knob's default width, and it is stored all the same. Positions and sizes are the
    // exception to the rule that a value equal to its default is dropped.
    k->setPropertyChecked("width", 128, true);
    EXPECT_TRUE(tree.hasProperty("width")) << "positions stay once written";

    k->setPropertyChecked("processorId", "", true);
    EXPECT_TRUE(tree.hasProperty("processorId")) << "the default is one space";

    // The index counts from 0, so Macro 3 gives 2. The name must match in case: macro 3 is not
    // found and gives -2, which stays distinct from the -1 of a knob that has no macro.
    const std::pair<const char*, int> macros[] = {{"Macro 3", 2}, {"macro 3", -2}, {"No MacroControl", -1}};

    for (const auto& [text, index] : macros)
    {
        k->setPropertyChecked("macroControl", text, true);
        EXPECT_EQ(k->getMacroIndex(), index) << text;
    }

    // parents: a descendant is refused, "" goes back to the root
    auto* p = component("P");
    auto* c = component("C");
    EXPECT_EQ(c->getParentScriptComponent(), p);
    // C lies inside P, so making C the parent of P would close a loop. The request is dropped and
    // P stays at the top.
    p->setPropertyChecked("parentComponent", "C", true);
    EXPECT_FALSE(p->hasParentComponent());
    c->setPropertyChecked("parentComponent", "", true);
    EXPECT_FALSE(c->hasParentComponent());
    // K, T and P hold the places 0 to 2, so C, moved back to the top, is appended at 3. It does
    // not return to a place it had before.
    EXPECT_EQ(content().getContentProperties().indexOf(c->getPropertyValueTree()), 3) << "as the last child";

    // links copy the range and hide their properties
    const int before = k->getAllPropertyIds().size();
    // Linking K to T takes over T's maximum of 9, stops K from being saved on its own and shortens
    // its property list. The count taken just before lets the test check that unlinking brings
    // back the hidden properties.
    k->setPropertyChecked("linkedTo", "T", true);
    EXPECT_EQ(static_cast<double>(k->getPropertyValue("max")), 9.0);
    EXPECT_FALSE(static_cast<bool>(k->getPropertyValue("saveInPreset")));
    EXPECT_LT(k->getAllPropertyIds().size(), before);
    EXPECT_EQ(k->resolveIndex("min"), -1) << "no key assignment of a linked property";
    // The value travels from the link's target to the linked knob: T is set and K follows.
    component("T")->setValue(0.5);
    EXPECT_EQ(static_cast<double>(k->getValue()), 0.5);
    k->setPropertyChecked("linkedTo", "", true);
    EXPECT_EQ(k->getAllPropertyIds().size(), before);

    // JSON: priority ids first, then index order
    auto* o = new juce::DynamicObject();
    // The var shares ownership of the object, so the properties set through the plain pointer
    // below are seen in json and the object is freed with it.
    juce::var json(o);
    // max is put in before mode on purpose. Applied in that order, the Frequency mode would
    // replace the 5 with its own 20000, so the mode has to be handled first.
    o->setProperty("max", 5);
    o->setProperty("mode", "Frequency");
    k->setPropertiesFromJSON(json);
    EXPECT_EQ(static_cast<double>(k->getPropertyValue("max")), 5.0) << "the mode did not overwrite the range";

    // The colour is given as a signed int and kept with its sign. 0xFF112233 has its top bit set,
    // so the stored number is below zero.
    k->setColour(0, static_cast<int>(0xFF112233u));
    EXPECT_LT(static_cast<juce::int64>(k->getPropertyValue("bgColour")), 0);

    // the locate check
    k->setSearchedProperty("x");
    // The searched property makes a script's write to it throw a juce::String. The suspender below
    // lifts this for its scope, so the same write passes.
    EXPECT_THROW(k->setPropertyFromScript("x", 3), juce::String);
    {
        const Component::ScopedLocateCheckSuspender s(*k);
        EXPECT_NO_THROW(k->setPropertyFromScript("x", 3));
    }
}

// The look set on P is handed down the parent chain P, Q, B, while O lies beside that chain. The
// script sets up the parents before it gives P the look.
TEST_F(ContentTest, ALocalLookReachesTheComponentsBelowAndAStyleSheetGivesTheTypeClass)
{
    // A local type with the fixture's name hides the one in ContentTest, as this table needs a
    // setup text and a class in place of an expression.
    struct Case
    {
        const char* setup;
        const char* expectedClass;
    };

    // The same layout is run without and with a style sheet in the look. Without one the class
    // stays empty, and with one it is the type's class with a trailing space, which is part of the
    // expected text.
    const Case cases[] = {{"", ""}, {"laf.setInlineStyleSheet('button { color: red; }');", ".scriptpanel "}};

    for (const auto& tc : cases)
    {
        useNewProcessor();
        compileOk(juce::String("const var laf = Content.createLocalLookAndFeel();") + tc.setup +
                  "const var P = Content.addPanel('P', 0, 0); const var Q = Content.addPanel('Q', 0, 0);"
                  "const var B = Content.addButton('B', 0, 0); B.set('parentComponent', 'Q');"
                  "Q.set('parentComponent', 'P'); const var O = Content.addButton('O', 0, 0);"
                  "P.setLocalLookAndFeel(laf);");

        auto* laf = component("P")->getLocalLookAndFeel().getObject();
        ASSERT_NE(laf, nullptr) << tc.setup;
        EXPECT_EQ(component("B")->getLocalLookAndFeel().getObject(), laf) << "at any depth below";
        EXPECT_EQ(component("O")->getLocalLookAndFeel().getObject(), nullptr) << "not beside it";
        EXPECT_EQ(component("P")->getStyleSheetProperties().getProperty("class").toString(),
                  juce::String(tc.expectedClass))
            << tc.setup;

        component("P")->setLocalLookAndFeel(5);
        EXPECT_TRUE(component("P")->getLocalLookAndFeel().isVoid()) << "any other value clears its own";
        // Clearing the look on P leaves B as it was: handing a look down gives the component below
        // a reference of its own, which is not taken back when the parent loses it.
        EXPECT_EQ(component("B")->getLocalLookAndFeel().getObject(), laf);
    }
}

TEST_F(ContentTest, LinkCyclesStop)
{
    // A and B are linked to each other, so a value handed on blindly would go round without end.
    // The value must reach the partner and stop there.
    compileOk("const var A = Content.addKnob('A', 0, 0); const var B = Content.addKnob('B', 0, 0);"
              "A.set('linkedTo', 'B'); B.set('linkedTo', 'A');");
    eval("A.setValue(0.4)");
    EXPECT_EQ(eval("B.getValue()"), "0.4");
}

TEST_F(ContentTest, DeferredMessagesComeOncePerPendingPeriod)
{
    // The callback counts its calls and keeps the last value. Calling changed() in onInit may
    // already run it, which is why the counter is set to 0 before the test proper.
    compileOk("var calls = 0; var last = 0; const var K = Content.addKnob('K', 0, 0);"
              "inline function onK(c, v) { calls++; last = v; } K.setControlCallback(onK); K.changed();");
    eval("calls = 0");

    // Counts the value messages that widgets would get. It is registered after the compile, so
    // messages sent during onInit do not count.
    struct Counter : public SafeChangeListener
    {
        void changeListenerCallback(SafeChangeBroadcaster*) override { ++count; }
        int count = 0;
    } counter;

    auto* k = component("K");
    k->addChangeListener(&counter);

    eval("K.setValue(0.5)");
    eval("K.changed()");
    // Gives a message that should not come enough time to show up. The change and the changed()
    // call made so far stay pending.
    runMessageLoop(100);
    EXPECT_EQ(counter.count, 0) << "the dispatcher waits for makeFrontInterface";
    EXPECT_EQ(eval("calls"), "0");

    // From this call on the pending notices are delivered. The one from before and the two that
    // follow are merged, so the callback runs once, with 0.6 and not 0.5.
    eval("Content.makeFrontInterface(1280, 760)");
    eval("K.setValue(0.6)");
    eval("K.changed()");
    waitFor([&]() { return eval("calls") != "0"; });
    // The wait above ends with the first callback, so this time is left for a second one that must
    // not come.
    runMessageLoop(60);

    EXPECT_EQ(eval("calls"), "1") << "two changed calls, one callback";
    EXPECT_EQ(eval("last"), "0.6") << "with the value current at delivery";
    EXPECT_EQ(counter.count, 1) << "three value changes, one message";

    // The counter lives on the stack and has to be taken off the knob before the test returns.
    k->removeChangeListener(&counter);
}

// A changed control value goes to one receiver. The rows show the order of choice: a macro, a
// module parameter, a global cable or a modulation target each end the search, a module also comes
// before the knob's own callback, and onControl runs when none of them took the value.
TEST_F(ContentTest, TheControlCallbackTakesOneConnectionInOrder)
{
    auto* target = new Transposer(&mc, "Target");
    mc.getChain().getMidiProcessorChain()->getHandler()->add(target, nullptr);

    // Every knob gets one kind of connection. X has both a module parameter and its own callback,
    // to see which wins. M has a maximum of 200, so that the conversion to the macro's range
    // shows. general and own start at -1, a value no row sends.
    compileOk("var general = -1; var own = -1;"
              "const var M = Content.addKnob('M', 0, 0); M.set('macroControl', 'Macro 2'); M.set('max', 200);"
              "const var B = Content.addKnob('B', 0, 0); B.set('processorId', 'Target'); B.set('parameterId', "
              "'Bypass');"
              "const var E = Content.addKnob('E', 0, 0); E.set('processorId', 'Target'); E.set('parameterId', "
              "'Enabled');"
              "const var G = Content.addKnob('G', 0, 0); G.set('processorId', 'GlobalCable');"
              "G.set('parameterId', 'Cutoff');"
              "const var X = Content.addKnob('X', 0, 0); X.set('processorId', 'Target'); X.set('parameterId', "
              "'Bypass');"
              "inline function onX(c, v) { own = v; } X.setControlCallback(onX);"
              "const var Q = Content.addKnob('Q', 0, 0); const var R = Content.addKnob('R', 0, 0);",
              {{5, "function onControl(number, value) { general = value; }"}});

    // Q carries a modulation target with a value function, R one without
    double modulated = -1.0;
    // The function writes to a local by reference, so it must not be called after the test has
    // returned. R gets popup data of the same kind but without a function, to show that the data
    // alone does not take the value.
    auto withFunction = new MacroControlledObject::ModulationPopupData();
    withFunction->valueFunction = [&modulated](double v) { modulated = v; };
    content().getComponentWithName("Q")->setModulationPopupData(withFunction);
    content().getComponentWithName("R")->setModulationPopupData(new MacroControlledObject::ModulationPopupData());

    // The slot is created on first use or found when the script has already made it, so this is
    // the very cable that G drives. The cast gives null for a slot of another kind, hence the
    // check that follows.
    auto cable = dynamic_cast<weavenet::routing::GlobalRoutingManager::Cable*>(
        weavenet::routing::GlobalRoutingManager::getOrCreate(&mc)
            ->getSlotBase("Cutoff", weavenet::routing::GlobalRoutingManager::SlotBase::SlotType::Cable)
            .get());
    ASSERT_NE(cable, nullptr);

    // Stands in for a receiver on the cable and keeps the last value it was sent. It starts at -1,
    // which lies outside the 0 to 1 that the cable carries.
    struct Probe : public weavenet::routing::GlobalRoutingManager::CableTargetBase
    {
        void selectCallback() override {}
        juce::String getTargetId() const override { return "probe"; }
        void sendValue(double v) override { received = v; }
        juce::Path getTargetIcon() const override { return {}; }
        double received = -1.0;
    } probe;

    cable->addTarget(&probe);
    // Resets what the compile and the set-up above may have written, so a -1 read later means that
    // the callback did not run for the row.
    eval("general = -1");
    eval("own = -1");

    struct Case
    {
        const char* name;
        float value;
        std::function<void()> check;
    };

    // The order of the rows matters. B switches the bypass on, E at 0.7 has to switch it off again
    // and E at 0.3 turns it back on, as Enabled is the reverse of Bypass. M sends 200 of 200, the
    // full range, which is 127 on the macro. G sends 1.5, which the cable limits to 1.0. R must
    // come last, because it changes general and the rows before it expect -1.
    const Case cases[] = {
        {"M", 200.0f,
         [&]()
         {
             EXPECT_FLOAT_EQ(mc.getChain().getMacroControlData(1)->getCurrentValue(), 127.0f);
             EXPECT_EQ(eval("general"), "-1") << "no onControl for a macro";
         }},
        {"B", 0.7f, [&]() { EXPECT_TRUE(target->isBypassed()); }},
        {"E", 0.7f, [&]() { EXPECT_FALSE(target->isBypassed()); }},
        {"E", 0.3f, [&]() { EXPECT_TRUE(target->isBypassed()); }},
        {"G", 1.5f,
         [&]()
         {
             EXPECT_DOUBLE_EQ(probe.received, 1.0);
             EXPECT_EQ(eval("general"), "-1");
         }},
        {"X", 0.9f, [&]() { EXPECT_EQ(eval("own"), "-1") << "the module beats the custom callback"; }},
        {"Q", 0.4f,
         [&]()
         {
             EXPECT_DOUBLE_EQ(modulated, static_cast<double>(0.4f));
             EXPECT_EQ(eval("general"), "-1") << "the modulation target ends the callback";
         }},
        {"R", 0.25f, [&]() { EXPECT_EQ(eval("general"), "0.25") << "no value function: onControl runs"; }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The value enters by component index, the same path for every row, so the connection of
        // the knob alone decides where it goes.
        processor->setComponentValue(content().getComponentIndex(c.name), c.value);
        c.check();
    }

    EXPECT_EQ(content().getComponentWithName("G")->getGlobalCableTargetId(), "Control: Interface.G");
    // The probe is a local, so the cable must let go of it before the test ends.
    cable->removeTarget(&probe);
}

TEST_F(ContentTest, ControlTreesAndPresetFilesRoundTrip)
{
    compileOk("const var K = Content.addKnob('K', 0, 0); const var L = Content.addLabel('L', 0, 0);"
              "L.set('saveInPreset', true); const var A = Content.addKnob('A', 0, 0);");
    eval("K.setValue(0.5)");
    eval("L.setValue('JSON[1]')");
    eval("A.setValue([1, 2, 3])");

    // Arrays are stored as text with the prefix JSON, so [1, 2, 3] becomes JSON[1, 2, 3]. The
    // label's text, which begins with that prefix already, is stored as it is and does not get a
    // second one.
    const auto v = content().exportAsValueTree();
    EXPECT_EQ(v.getChildWithProperty("id", "A").getProperty("value").toString(), "JSON[1, 2, 3]");
    EXPECT_EQ(v.getChildWithProperty("id", "L").getProperty("value").toString(), "JSON[1]");

    auto* a = component("A");
    // Overwritten first, so the three elements found afterwards can only come from the stored
    // text.
    a->setValue(0);
    a->restoreFromValueTree(v.getChildWithProperty("id", "A"));
    EXPECT_EQ(a->getValue().size(), 3);

    // A text that is neither a number nor an array is no value for a knob: it is read as 0.0 and
    // does not leave the text in the control.
    juce::ValueTree abc("Control");
    abc.setProperty("value", "abc", nullptr);
    a->restoreFromValueTree(abc);
    EXPECT_EQ(static_cast<double>(a->getValue()), 0.0);

    // a preset value of nested brackets once ended the stack
    juce::ValueTree deep("Control");
    // One million open brackets would take a recursive parser one level deeper for each of them.
    // The restore has to refuse the text, and the conversion gives a void value instead of a
    // partial array.
    deep.setProperty("value", "JSON" + juce::String::repeatedString("[", 1000000), nullptr);
    a->restoreFromValueTree(deep);
    EXPECT_FALSE(a->getValue().isArray());
    EXPECT_TRUE(ScriptingApi::Content::convertStoredValue(deep["value"], false).isVoid());
    a->setValue(0);

    // a whole number a script set is saved as a restore stores it
    eval("K.setValue(1)");
    // Save, restore and save again must give the same XML. The knob was given the whole number 1,
    // so a save that wrote 1 where the restore later writes 1.0 would differ in the second text.
    const auto saved = content().exportAsValueTree();
    content().restoreFromValueTree(saved);
    EXPECT_EQ(content().exportAsValueTree().toXmlString(), saved.toXmlString());

    // equal bounds send 0 to the macro, never NaN
    eval("K.set('macroControl', 'Macro 1')");
    // With both bounds at 1 the range has no width, and scaling the value into the macro would
    // divide zero by zero. The expected macro value is 0.
    eval("K.set('min', 1)");
    eval("K.set('max', 1)");
    juce::ValueTree macroState("Content");
    // exportAsValueTree() gives a new tree for one control, which is wrapped here in the Content
    // node that a whole preset would have.
    macroState.addChild(component("K")->exportAsValueTree(), -1, nullptr);
    content().restoreAllControlsFromPreset(macroState);
    EXPECT_EQ(mc.getChain().getMacroControlData(0)->getCurrentValue(), 0.0f);

    // preset files: an entry replaced in place, the others kept in order
    const juce::TemporaryFile temp(".xml");
    const auto file = temp.getFile();
    // Three entries with the wanted one in the middle, so both a changed order and a lost
    // neighbour would show in the exact text compared below.
    file.replaceWithText("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<Preset>\n  <Content Processor=\"Other\"/>\n"
                         "  <Content Processor=\"Interface\"/>\n  <Content Processor=\"Last\"/>\n</Preset>\n");
    // K and A are taken out of the preset, which leaves the label as the only control in the
    // written entry and keeps the expected file text short.
    eval("K.set('saveInPreset', false)");
    eval("A.set('saveInPreset', false)");
    eval("L.setValue('hi')");
    ASSERT_TRUE(content().storeAllControlsAsPreset(file.getFullPathName()).wasOk());
    EXPECT_EQ(file.loadFileAsString(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<Preset>\n  <Content Processor=\"Other\"/>\n"
              "  <Content Processor=\"Interface\">\n    <Control type=\"ScriptLabel\" id=\"L\" value=\"hi\"/>\n"
              "  </Content>\n  <Content Processor=\"Last\"/>\n</Preset>\n");

    EXPECT_TRUE(content().storeAllControlsAsPreset("../../outside.xml").failed()) << "a relative name stays inside";

    // Cut off in the middle of a tag. Storing has to parse the file before it writes, as the
    // entries of other processors would be lost if it started afresh.
    file.replaceWithText("<Preset><Content");
    EXPECT_TRUE(content().storeAllControlsAsPreset(file.getFullPathName()).failed());
    EXPECT_EQ(file.loadFileAsString(), "<Preset><Content") << "a broken file is left as it was";
}

TEST_F(ContentTest, APropertiesTreeInTheModuleStateIsSanitised)
{
    // Builds the module state as it would be stored: UIData holds ContentProperties, which holds
    // the knob K with the panel P inside, and P holds a node whose type is empty. Numbers are
    // written as texts, as they would be when read from XML.
    juce::ValueTree state("Processor");
    juce::ValueTree ui("UIData");
    juce::ValueTree props("ContentProperties");
    props.setProperty("DeviceType", "Desktop", nullptr);
    juce::ValueTree knob("Component");
    knob.setProperty("type", "ScriptSlider", nullptr);
    knob.setProperty("id", "K", nullptr);
    knob.setProperty("x", "12", nullptr);
    // A number property with a text that is no number is read as 0, while x with the text 12
    // becomes the double 12. The property text stays a string although its content looks like a
    // number, so the conversion goes by property and not by content.
    knob.setProperty("min", "abc", nullptr);
    knob.setProperty("text", "12", nullptr);
    juce::ValueTree child("Component");
    child.setProperty("type", "ScriptPanel", nullptr);
    child.setProperty("id", "P", nullptr);
    juce::ValueTree unknown("Component");
    unknown.setProperty("type", "", nullptr);
    unknown.setProperty("id", "Nobody", nullptr);
    child.addChild(unknown, -1, nullptr);
    knob.addChild(child, -1, nullptr);
    props.addChild(knob, -1, nullptr);
    ui.addChild(props, -1, nullptr);
    state.addChild(ui, -1, nullptr);

    processor->restoreUIData(state);

    // Two components are expected from three nodes: K and P are made, and the node named Nobody is
    // not.
    ASSERT_EQ(content().getNumComponents(), 2) << "the walk stops at a node of no type";
    auto* k = component("K");
    EXPECT_EQ(static_cast<double>(k->getPropertyValue("x")), 12.0);
    EXPECT_TRUE(k->getPropertyValue("x").isDouble());
    EXPECT_EQ(static_cast<double>(k->getPropertyValue("min")), 0.0);
    EXPECT_TRUE(k->getPropertyValue("text").isString());
    EXPECT_EQ(component("P")->getParentScriptComponent(), k);
}

TEST_F(ContentTest, ACustomAutomationSlotAndItsComponentFollowEachOther)
{
    using Slot = MainController::UserPresetHandler::CustomAutomationData;
    Slot::List slots;
    // The slot is given the list it will be part of, its index and its description as JSON. With
    // no connections of its own, the component is the one thing that it drives here.
    slots.add(new Slot(slots, &mc, 0, juce::JSON::parse(R"({"ID":"Volume","min":0,"max":10,"connections":[]})")));
    // Gives the slot a value before any component exists, so the test can see whether a knob that
    // connects later picks it up.
    slots.getFirst()->call(4.0f, juce::sendNotificationSync);
    // The custom model is switched on while the slot list is installed and off again afterwards,
    // so what follows runs on the slots alone, without the custom preset model.
    mc.getUserPresetHandler().setUseCustomUserPresetModel(true, false);
    ASSERT_TRUE(mc.getUserPresetHandler().setCustomAutomationData(slots));
    mc.getUserPresetHandler().setUseCustomUserPresetModel(false, false);

    compileOk("const var K = Content.addKnob('K', 0, 0); K.set('saveInPreset', false); K.set('max', 10);"
              "K.set('automationID', 'Volume'); var general = -1;",
              {{5, "function onControl(number, value) { general = value; }"}});
    EXPECT_EQ(eval("K.getValue()"), "4.0") << "the slot's value at once";

    slots.getFirst()->call(7.0f, juce::sendNotificationSync);
    EXPECT_EQ(eval("K.getValue()"), "7.0") << "and each later one";

    // The other direction: a value set on the component goes to the slot. onControl is declared in
    // the script, so a general still at -1 shows that the slot took its place.
    processor->setComponentValue(content().getComponentIndex("K"), 2.0f);
    EXPECT_FLOAT_EQ(slots.getFirst()->getLastValue(), 2.0f) << "the component drives the slot";
    EXPECT_EQ(eval("general"), "-1") << "instead of onControl";

    // An empty id ends the connection but keeps the value. The slot goes on to 9, and the knob
    // stays at the 2 that it was last set to.
    eval("K.set('automationID', '')");
    EXPECT_FALSE(component("K")->isConnectedToCustomAutomation());
    slots.getFirst()->call(9.0f, juce::sendNotificationSync);
    EXPECT_EQ(eval("K.getValue()"), "2.0");
}

TEST_F(ContentTest, AnAutomationIdGivenBeforeTheSlotsExistConnectsOnceTheyAreMade)
{
    // One row sets the id in onInit, the other stores it in the designer's properties. In both,
    // the knob has its id before the script creates the slot, so the connection has to be made
    // afterwards.
    struct Case
    {
        const char* name;
        bool stored;           // in the designer's properties, else set in onInit
        const char* interface; // the front interface takes its stored ids after onInit
    };

    const Case cases[] = {
        {"set in onInit before the slots", false, ""},
        {"stored in the component's properties", true, "Content.makeFrontInterface(600, 400);"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        useNewProcessor();

        juce::ValueTree props("ContentProperties");
        juce::ValueTree knob("Component");
        knob.setProperty("type", "ScriptSlider", nullptr);
        knob.setProperty("id", "K", nullptr);
        knob.setProperty("max", 10, nullptr);

        if (c.stored)
            knob.setProperty("automationID", "Volume", nullptr);

        props.addChild(knob, -1, nullptr);
        // The node is in place before the compile, so addKnob('K') finds its stored properties
        // instead of starting from the defaults.
        content().installPropertyTree(props, false);

        // The order of the statements is the test: the knob is added and given its id first, and
        // setCustomAutomation creates the slot in the last one.
        compileOk(juce::String(c.interface) +
                  "const var uph = Engine.createUserPresetHandler();"
                  "uph.setUseCustomUserPresetModel(function(o) {}, function(n) { return {}; }, false);"
                  "const var K = Content.addKnob('K', 0, 0);" +
                  (c.stored ? "" : "K.set('automationID', 'Volume');") +
                  "uph.setCustomAutomation([{'ID': 'Volume', 'min': 0, 'max': 10, 'connections': []}]);");
        ASSERT_TRUE(component("K")->isConnectedToCustomAutomation());

        auto slot = mc.getUserPresetHandler().getCustomAutomationData("Volume");
        ASSERT_NE(slot, nullptr);
        // A value sent to the slot must arrive in the knob, which shows a working connection and
        // not just a flag.
        slot->call(7.0f, juce::sendNotificationSync);
        EXPECT_EQ(eval("K.getValue()"), "7.0");

        // once the slots exist an unknown id stays unconnected, and waits for nothing
        const auto before = mc.getUserPresetHandler().getAutomationDefinedBroadcaster().getNumListeners();
        eval("K.set('automationID', 'Missing')");
        EXPECT_FALSE(component("K")->isConnectedToCustomAutomation());
        EXPECT_EQ(mc.getUserPresetHandler().getAutomationDefinedBroadcaster().getNumListeners(), before);
        // The preset handler belongs to the controller and is shared by the rows, so the custom
        // model is switched off here before the next processor compiles.
        mc.getUserPresetHandler().setUseCustomUserPresetModel(false, false);
    }
}

TEST_F(ContentTest, EveryAddMethodCreatesItsType)
{
    // Each row pairs a script method with the type that it must make. The type also serves as the
    // component's name, so it is enough to find the component again after a rebuild.
    const std::pair<const char*, const char*> methods[] = {{"addButton", "ScriptButton"},
                                                           {"addKnob", "ScriptSlider"},
                                                           {"addLabel", "ScriptLabel"},
                                                           {"addComboBox", "ScriptComboBox"},
                                                           {"addTable", "ScriptTable"},
                                                           {"addImage", "ScriptImage"},
                                                           {"addViewport", "ScriptedViewport"},
                                                           {"addPanel", "ScriptPanel"},
                                                           {"addAudioWaveform", "ScriptAudioWaveform"},
                                                           {"addSliderPack", "ScriptSliderPack"},
                                                           {"addFloatingTile", "ScriptFloatingTile"},
                                                           {"addMultipageDialog", "ScriptMultipageDialog"},
                                                           {"addWebView", "ScriptWebView"}};

    juce::String onInit;

    // Gathers the thirteen add calls in one script. The x of 3 and y of 4 differ, so swapped
    // coordinates would be noticed.
    for (const auto& [method, type] : methods)
        onInit << "Content." << method << "('" << type << "', 3, 4);";

    compileOk(onInit);
    ASSERT_EQ(content().getNumComponents(), 13);

    for (const auto& [method, type] : methods)
    {
        SCOPED_TRACE(method);
        auto* c = component(type);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->getObjectName().toString(), type);
        EXPECT_EQ(c->getPosition().getPosition(), juce::Point<int>(3, 4));
        // The type is also written to the node in the property tree. The rebuild below has nothing
        // but this text to tell which component to make.
        EXPECT_EQ(content().getValueTreeForComponent(type).getProperty("type").toString(), type);
    }

    // a rebuild from the properties tree makes the same types again
    content().recreateComponentsFromTree();
    ASSERT_EQ(content().getNumComponents(), 13);

    for (const auto& [method, type] : methods)
        EXPECT_EQ(component(type)->getObjectName().toString(), type);
}

// Document order means that a node and all that lies in it come before the next sibling. B is
// found at mark 2 inside A and not at the top-level mark 5, and D at mark 4 although mark 7 lies
// one level higher. A search level by level would give 5 and 7.
TEST_F(ContentTest, AComponentsNodeIsTheFirstWithItsIdInDocumentOrder)
{
    compileOk("");

    juce::ValueTree root("ContentProperties");
    int nextMark = 0;

    // Adds a node with the next number as its mark and returns it, so calls can be nested. The
    // marks count the nodes in the order they are made, which here is also document order, and
    // tell twins with the same id apart.
    auto node = [&nextMark](juce::ValueTree parent, const juce::var& id)
    {
        juce::ValueTree c("Component");
        c.setProperty("id", id, nullptr);
        c.setProperty("mark", ++nextMark, nullptr);
        parent.addChild(c, -1, nullptr);
        return c;
    };

    auto a = node(root, "A");        // 1
    node(a, "B");                    // 2
    auto c = node(a, "C");           // 3
    node(c, "D");                    // 4
    node(root, "B");                 // 5: a later twin
    auto e = node(root, "E");        // 6
    node(e, "D");                    // 7: a later twin, one level up
    node(root, 7);                   // 8: a number as id
    auto deep = node(root, "Chain"); // 9

    // A chain of 5000 nodes, each inside the last, with the same id. The first of them has mark
    // 10, the one a lookup of Link must return. The node below the chain shows that the search
    // goes down that far.
    for (int i = 0; i < 5000; ++i)
        deep = node(deep, "Link");

    node(deep, "Bottom");

    content().installPropertyTree(root, false);

    // A mark of 0 stands for not found, as the first real mark is 1. The number 7 given as an id
    // is found by the text 7 at mark 8, and an empty id finds nothing.
    const std::pair<const char*, int> cases[] = {{"A", 1},       {"B", 2},     {"C", 3},
                                                 {"D", 4},       {"E", 6},     {"7", 8},
                                                 {"Chain", 9},   {"Link", 10}, {"Bottom", nextMark},
                                                 {"Missing", 0}, {"", 0}};

    for (const auto& [id, mark] : cases)
    {
        SCOPED_TRACE(id);
        const auto found = content().getValueTreeForComponent(id);
        EXPECT_EQ(found.isValid(), mark != 0);
        EXPECT_EQ(static_cast<int>(found.getProperty("mark", 0)), mark);
    }
}

TEST_F(ContentTest, ComponentsWhoseStoredParentIsNotWhereTheyLieAreEachMadeOnce)
{
    compileOk("");

    // siblings in one list, each naming another as its parent: making one moves its node out of the list
    // being walked, into an earlier sibling's branch or a later one's
    struct Case
    {
        const char* name;
        int parentOffset;
    };

    // With the offset -1, C5 names C4 as its parent; with 1 it names C6. Either way the flat list
    // becomes one chain as the components are made, so a loop that counted on fixed places would
    // miss nodes or meet them twice.
    const Case cases[] = {{"each under the one before", -1}, {"each under the one after", 1}};
    constexpr int numComponents = 300;

    for (const auto& [name, parentOffset] : cases)
    {
        SCOPED_TRACE(name);
        juce::ValueTree root("ContentProperties");

        for (int i = 0; i < numComponents; ++i)
        {
            juce::ValueTree c("Component");
            c.setProperty("type", "ScriptSlider", nullptr);
            c.setProperty("id", "C" + juce::String(i), nullptr);
            const auto parent = i + parentOffset;

            // The component at the open end names no parent: C0 with the offset -1, and C299 with
            // the offset 1, since -1 and 300 lie outside the range.
            if (juce::isPositiveAndBelow(parent, numComponents))
                c.setProperty("parentComponent", "C" + juce::String(parent), nullptr);

            root.addChild(c, -1, nullptr);
        }

        // The components are expected to exist right after this call, without a compile.
        content().installPropertyTree(root, true);
        ASSERT_EQ(content().getNumComponents(), numComponents);

        for (int i = 0; i < numComponents; ++i)
        {
            // The node is checked in the tree as well as counted, since a component could exist
            // while its node was left in the flat list. The end without a parent has the root
            // above it, which has no id, hence the empty text.
            const auto node = content().getValueTreeForComponent("C" + juce::String(i));
            ASSERT_TRUE(node.isValid()) << i;
            const auto parent = i + parentOffset;
            const juce::String expectedParent =
                juce::isPositiveAndBelow(parent, numComponents) ? "C" + juce::String(parent) : "";
            EXPECT_EQ(node.getParent().getProperty("id").toString(), expectedParent) << i;
        }
    }
}

TEST_F(ContentTest, AddCallsPlaceTheComponentAtTheOriginForMissingPositions)
{
    // Components may be added during onInit alone, and no script runs here, so the phase is opened
    // by hand and closed at the end.
    content().beginInitialization();

    const std::pair<int, juce::Point<int>> calls[] = {{1, {0, 0}}, {2, {7, 0}}, {3, {7, 9}}};

    for (const auto* method : {"addPanel", "addWebView"})
    {
        // The three arguments are there whatever the count, so a method that read past numArgs
        // would pick up 7 or 9 where 0 is expected. The name is the method without add, for
        // example Panel.
        const juce::var args[] = {juce::String(method).substring(3), 7, 9};

        for (const auto& [numGiven, expected] : calls)
        {
            SCOPED_TRACE(juce::String(method) + " " + juce::String(numGiven));
            int index = -1, numArgs = -1;
            // Does what the interpreter does for a call: it finds the method by name and count,
            // then calls it by index. The call is accepted with one, two or three arguments, and
            // the count must be passed on unchanged.
            ASSERT_TRUE(content().findFunctionForCall(method, numGiven, index, numArgs));
            ASSERT_EQ(numArgs, numGiven);
            const auto result = content().callWrapper(index, args, numArgs);
            auto* c = dynamic_cast<Component*>(result.getObject());
            ASSERT_NE(c, nullptr);
            // The name is the same in the three calls, so the later ones move the component made
            // by the first. The counts run upward, and each position differs from the one before.
            EXPECT_EQ(c->getPosition().getPosition(), expected);
        }
    }

    content().endInitialization();
}

TEST_F(ContentTest, ComponentTypesKeepTheirDefaultsAndValueRules)
{
    struct Case
    {
        const char* onInit;
        const char* expression;
        const char* expected;
    };

    // The rows pin down defaults together with rules that are easy to break. A sliderAmount of 0
    // is stored as 0 while the pack keeps its 8 sliders. An array shorter than the pack changes
    // the first sliders and leaves the rest: after 0.5 for all and then [0.25, 0.75], slider 2 is
    // still 0.5. setValue with three numbers resizes the pack to three.
    const Case cases[] = {
        // tables
        {"const var T = Content.addTable('T', 0, 0);",
         "T.get('width') + ' ' + T.get('height') + ' ' + T.get('tableIndex') + ' ' + T.get('customColours')",
         "100 50 0 0"},
        {"const var T = Content.addTable('T', 0, 0);", "Math.round(T.getTableValue(1.0))", "1"},
        {"const var T = Content.addTable('T', 0, 0); T.setSnapValues(5); T.connectToOtherTable('Mod', 2);",
         "T.get('processorId') + T.get('tableIndex')", "Mod2"},
        // slider packs
        {"const var S = Content.addSliderPack('S', 0, 0);",
         "S.getNumSliders() + ' ' + S.get('stepSize') + ' ' + S.get('defaultValue') + ' ' + S.get('width')",
         "16 0.01 1.0 200"},
        {"const var S = Content.addSliderPack('S', 0, 0); S.set('sliderAmount', 8); var a = S.getNumSliders();"
         "S.set('sliderAmount', 0);",
         "a + ' ' + S.getNumSliders() + ' ' + S.get('sliderAmount')", "8 8 0"},
        {"const var S = Content.addSliderPack('S', 0, 0); S.set('saveInPreset', false); S.setAllValues(0.5);"
         "S.setAllValues([0.25, 0.75]);",
         "S.getSliderValueAt(0) + ' ' + S.getSliderValueAt(1) + ' ' + S.getSliderValueAt(2)", "0.25 0.75 0.5"},
        {"const var S = Content.addSliderPack('S', 0, 0); S.set('saveInPreset', false); S.setSliderAtIndex(3, 0.75);",
         "S.getSliderValueAt(3) + ' ' + S.getSliderValueAt(4)", "0.75 1.0"},
        {"const var S = Content.addSliderPack('S', 0, 0); S.set('saveInPreset', false); S.setValue([1, 2, 3]);",
         "S.getNumSliders() + ' ' + S.getDataAsBuffer()[2]", "3 3.0"},
        {"const var S = Content.addSliderPack('S', 0, 0); S.set('parameterId', 'Gain');",
         "'[' + S.get('parameterId') + ']'", "[]"},
        {"const var S = Content.addSliderPack('S', 0, 0); S.set('saveInPreset', false); S.set('max', 4);"
         "S.setSliderAtIndex(0, 3);",
         "S.getSliderValueAt(0)", "3.0"},
        // audio waveforms
        {"const var W = Content.addAudioWaveform('W', 0, 0);",
         "W.get('width') + ' ' + W.get('sampleIndex') + ' ' + W.get('opaque') + ' ' + W.getRangeEnd()", "200 0 1 0"},
        // images
        {"const var I = Content.addImage('I', 0, 0);",
         "I.get('width') + ' ' + I.get('height') + ' ' + I.get('saveInPreset') + ' ' + I.get('blendMode')",
         "50 50 0 Normal"},
        {"const var I = Content.addImage('I', 0, 0); I.setImageFile('{PROJECT_FOLDER}a.png', true); I.setAlpha(0.5);",
         "I.get('fileName') + ' ' + I.get('alpha')", "{PROJECT_FOLDER}a.png 0.5"},
        // viewports
        {"const var V = Content.addViewport('V', 0, 0);",
         "V.get('width') + ' ' + V.get('scrollBarThickness') + ' ' + V.get('useList') + ' ' + V.get('fontName')",
         "200 16.0 0 Arial"},
        // web views, tiles and dialogs
        {"const var W = Content.addWebView('W', 0, 0);",
         "W.get('saveInPreset') + ' ' + W.get('enablePersistence') + ' ' + W.get('enableCache')", "0 1 0"},
        {"const var F = Content.addFloatingTile('F', 0, 0);",
         "F.get('ContentType') + ' ' + F.get('FontSize') + ' ' + F.get('updateAfterInit')", "Empty 14.0 1"},
        {"const var F = Content.addFloatingTile('F', 0, 0); F.setValue([1, 2]);", "F.getValue().length", "2"},
        {"const var F = Content.addFloatingTile('F', 0, 0); var d = {'Type': 'Keyboard'}; F.setContentData(d);"
         "F.set('Font', 'Lato'); F.set('itemColour', 5);",
         "d.Font + ' ' + d.ColourData.itemColour1 + ' ' + F.get('ContentType')", "Lato 5 Keyboard"},
        {"const var F = Content.addFloatingTile('F', 0, 0); F.set('Data', '{\"a\": 1}'); F.set('Data', '{\"b\": 2}');"
         "F.set('Data', 'nope');",
         "F.get('Data')", "nope"},
        {"const var D = Content.addMultipageDialog('D', 0, 0); D.setValue(5);",
         "D.get('width') + ' ' + D.get('DialogWidth') + ' ' + D.get('StyleSheet') + ' ' + (D.getValue() == undefined)",
         "600 500 Dark 1"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.onInit);
        useNewProcessor();
        compileOk(c.onInit);
        EXPECT_EQ(eval(c.expression), c.expected);
    }
}

TEST_F(ContentTest, ComponentTypesOfferTheirProperties)
{
    compileOk("Content.addTable('T', 0, 0); Content.addImage('I', 0, 0); Content.addWebView('W', 0, 0);"
              "Content.addMultipageDialog('D', 0, 0); Content.addSliderPack('S', 0, 0);");

    struct Case
    {
        const char* component;
        const char* property;
        bool deactivated;
    };

    // Which properties a type offers is part of its interface to the designer. The same property
    // differs by type: min is off for the table but on for the slider pack, and text is off for
    // the web view but on for the dialog.
    const Case cases[] = {{"T", "macroControl", true},
                          {"T", "min", true},
                          {"T", "textColour", true},
                          {"T", "tableIndex", false},
                          {"I", "isPluginParameter", false},
                          {"I", "bgColour", true},
                          {"I", "defaultValue", true},
                          {"W", "text", true},
                          {"W", "tooltip", true},
                          {"W", "visible", false},
                          {"D", "locked", true},
                          {"D", "text", false},
                          {"S", "min", false},
                          {"S", "isPluginParameter", true}};

    for (const auto& c : cases)
        EXPECT_EQ(component(c.component)->isPropertyDeactivated(c.property), c.deactivated)
            << c.component << "." << c.property;

    auto* image = component("I");
    // The index passed on for drawing follows from the place in this list, with Multiply at 3, so
    // a mode put in the middle would shift those after it.
    EXPECT_EQ(image->getPropertyOptions("blendMode").size(), 25);
    image->setPropertyChecked("blendMode", "Multiply", true);
    EXPECT_EQ(dynamic_cast<ScriptingApi::Content::ScriptImage*>(image)->getBlendModeIndex(), 3);
}

TEST_F(ContentTest, DataComponentsOfferTheModulesHoldingTheirData)
{
    auto& chain = mc.getChain();
    // The modules are added before the script runs, one for each kind of data: a table in the
    // velocity modulator, a slider pack in the array modulator, and audio in the looper and the
    // sampler.
    chain.getGainChain()->getHandler()->add(new VelocityModulator(&mc, "Vel", 256, Modulation::GainMode), nullptr);
    chain.getGainChain()->getHandler()->add(new ArrayModulator(&mc, "Arr", 256, Modulation::GainMode), nullptr);
    chain.getHandler()->add(new AudioLooper(&mc, "Loop", 4), nullptr);
    chain.getHandler()->add(new ModulatorSampler(&mc, "Sampler", 4), nullptr);

    compileOk("Content.addTable('T', 0, 0); Content.addSliderPack('S', 0, 0); Content.addAudioWaveform('W', 0, 0);"
              "Content.addKnob('K', 0, 0);");

    const std::pair<const char*, juce::StringArray> cases[] = {
        // a sampler holds tables of its own
        {"T", {"Vel", "Sampler"}},
        {"S", {"Arr"}},
        // the modules with audio files, then the samplers
        {"W", {"Loop", "Sampler"}},
    };

    // Joined to one text, the lists are compared in content and in order, and a failure prints
    // both of them whole.
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(component(name)->getPropertyOptions("processorId").joinIntoString("|"), expected.joinIntoString("|"))
            << name;

    const auto knob = component("K")->getPropertyOptions("processorId");
    EXPECT_TRUE(knob.contains("Arr") && knob.contains("GlobalCable")) << "other components offer every module";
}

TEST_F(ContentTest, AFloatingTileOffersTheFrontendPanelTypes)
{
    compileOk("Content.addFloatingTile('F', 0, 0);");

    // The comparison covers the order too, so a panel type that is added, removed or moved has to
    // be changed here as well.
    const juce::StringArray expected = {"Empty",
                                        "PresetBrowser",
                                        "AboutPagePanel",
                                        "Keyboard",
                                        "PerformanceLabel",
                                        "MidiOverlayPanel",
                                        "ActivityLed",
                                        "CustomSettings",
                                        "MidiSources",
                                        "MidiChannelList",
                                        "TooltipPanel",
                                        "MidiLearnPanel",
                                        "FrontendMacroPanel",
                                        "Plotter",
                                        "AudioAnalyser",
                                        "Waveform",
                                        "FilterDisplay",
                                        "DraggableFilterPanel",
                                        "WavetableWaterfall",
                                        "MPEPanel",
                                        "AHDSRGraph",
                                        "MarkdownPanel",
                                        "MatrixPeakMeter"};

    EXPECT_EQ(component("F")->getPropertyOptions("ContentType"), expected);
}

TEST_F(ContentTest, AViewportListsItsLinesAndSendsItsPosition)
{
    // Four lines with the third one empty. The list keeps the empty line, so the rows stay where
    // the script put them, and the value texts drop it.
    compileOk("const var V = Content.addViewport('V', 0, 0); V.set('items', 'a\\nb\\n\\nd');");
    auto* v = dynamic_cast<ScriptingApi::Content::ScriptedViewport*>(component("V"));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->getItemList().size(), 4) << "empty lines stay in the list";
    EXPECT_EQ(v->getValueToTextConverter().itemList.size(), 3) << "but not in the value texts";

    // The two axes are set one after the other, y first. The broadcast value holds x before y and
    // must still have the 0.25 when x arrives, so setting one axis does not reset the other.
    eval("V.set('viewPositionY', 0.25)");
    eval("V.set('viewPositionX', 0.5)");
    EXPECT_EQ(v->getPositionBroadcaster().getLastValue(), std::make_tuple(0.5, 0.25));
}

TEST_F(ContentTest, ATableViewportMapsShownRowsBackToTheSuppliedOnes)
{
    // Table methods need setTableMode() first. Without it the call is a script error that fails
    // the compile, not a silent -1.
    auto r = compile("const var V = Content.addViewport('V', 0, 0); V.getOriginalRowIndex(0);");
    EXPECT_TRUE(r.r.getErrorMessage().contains("You need to call setTableMode first")) << r.r.getErrorMessage();

    useNewProcessor();
    compileOk("const var V = Content.addViewport('V', 0, 0); V.setTableMode({'Sortable': true});"
              "V.setTableColumns([{'ID': 'name'}, {'ID': 'level'}]);"
              "V.setTableRowData([{'name': 'b', 'level': 2}, {'name': 'c', 'level': 3}, {'name': 'a', 'level': 1}]);");
    auto* v = dynamic_cast<ScriptingApi::Content::ScriptedViewport*>(component("V"));
    ASSERT_NE(v, nullptr);
    ASSERT_NE(v->getTableModel(), nullptr);
    // Sorts upward by the second column, as column numbers start at 1. The levels 2, 3, 1 are then
    // shown as 1, 2, 3, which are the supplied rows 2, 0 and 1. A row before the first or past the
    // last gives -1.
    v->getTableModel()->sortOrderChanged(2, true);
    EXPECT_EQ(eval("V.getOriginalRowIndex(0) + ' ' + V.getOriginalRowIndex(1) + ' ' + V.getOriginalRowIndex(2)"),
              "2 0 1");
    EXPECT_EQ(eval("V.getOriginalRowIndex(-1) + ' ' + V.getOriginalRowIndex(3)"), "-1 -1");

    // rows equal by value map to the first of them
    eval("V.setTableRowData([5, 5, 7])");
    EXPECT_EQ(eval("V.getOriginalRowIndex(0) + ' ' + V.getOriginalRowIndex(1) + ' ' + V.getOriginalRowIndex(2)"),
              "0 0 2");
}

TEST_F(ContentTest, DebuggerTextsAndTheWidth)
{
    compileOk("const var K = Content.addKnob('Knob1', 0, 0); const var B = Content.addButton('B', 0, 0);"
              "const var I = Content.addImage('I', 0, 0);");
    eval("K.setValue(0.5)");
    // The three texts a debugger shows for a component. The image gives an empty value text, and
    // the knob called Knob1 must show its type in the type column, so a name cannot stand in for
    // it.
    const struct
    {
        const char* name;
        const char* nameText;
        const char* valueText;
        const char* dataTypeText;
    } texts[] = {
        {"Knob1", "Knob1", "0.5", "ScriptSlider"}, {"B", "B", "0.0", "ScriptButton"}, {"I", "I", "", "ScriptImage"}};

    for (const auto& t : texts)
    {
        auto* c = component(t.name);
        ASSERT_NE(c, nullptr) << t.name;
        EXPECT_EQ(c->debugNameText(), t.nameText);
        EXPECT_EQ(c->debugValueText(), t.valueText) << t.name;
        EXPECT_EQ(c->debugDataTypeText(), t.dataTypeText) << "the type, not the name";
    }

    EXPECT_EQ(eval("K.getWidth() + ' ' + B.getWidth()"), "128 128") << "the type defaults";
    // The fraction is cut off toward zero: 150.7 gives 150, and -20.9 gives -20 rather than the
    // -21 of rounding. A negative width is returned as it is and not raised to 0.
    eval("K.set('width', 150.7)");
    eval("B.set('width', -20.9)");
    EXPECT_EQ(eval("K.getWidth() + ' ' + B.getWidth()"), "150 -20");
}

TEST_F(ContentTest, ComplexDataComponentsSaveTheirDataAndReferToOthers)
{
    compileOk("const var S = Content.addSliderPack('S', 0, 0); const var R = Content.addSliderPack('R', 0, 0);"
              "const var W = Content.addAudioWaveform('W', 0, 0); const var X = Content.addAudioWaveform('X', 0, 0);");
    auto* s = dynamic_cast<ScriptingApi::Content::ScriptSliderPack*>(component("S"));
    auto* r = dynamic_cast<ScriptingApi::Content::ScriptSliderPack*>(component("R"));

    eval("S.setAllValues(0.25)");
    // The tree of S carries the slider values as data besides the plain value. Restoring it into R
    // is therefore enough to copy the 0.25 into its sliders.
    const auto exported = s->exportAsValueTree();
    EXPECT_TRUE(exported.hasProperty("data"));

    r->restoreFromValueTree(exported);
    EXPECT_EQ(eval("R.getSliderValueAt(5)"), "0.25") << "the values travel as data";

    // R now shows the data of S. When S is then pointed at R neither has an end to reach, and the
    // lookup has to give null and not follow the loop.
    eval("R.referToData(S)");
    EXPECT_EQ(r->getSliderPackData(), s->getSliderPackData());
    eval("S.referToData(R)");
    EXPECT_EQ(s->getSliderPackData(), nullptr) << "two components pointing at each other resolve to nothing";
    // -1 returns S to its own data, which also ends the loop for R, as R still refers to S. The
    // text x is no valid source, so R must keep that reference.
    eval("S.referToData(-1)");
    eval("R.referToData('x')");
    EXPECT_EQ(static_cast<ComplexDataUIBase*>(s->getSliderPackData()), s->getOwnDataObject());
    EXPECT_EQ(static_cast<ComplexDataUIBase*>(r->getSliderPackData()), s->getOwnDataObject())
        << "a text changes nothing";

    juce::ValueTree range("Control");
    range.setProperty("type", "ScriptAudioWaveform", nullptr);
    range.setProperty("id", "W", nullptr);
    // The start lies after the end and both lie beyond the audio, which is empty because no file
    // is loaded. The range has to end up as 0 to 0.
    range.setProperty("rangeStart", 500, nullptr);
    range.setProperty("rangeEnd", 100, nullptr);
    component("W")->restoreFromValueTree(range);
    EXPECT_EQ(eval("W.getRangeStart() + ' ' + W.getRangeEnd()"), "0 0") << "clamped into the empty audio";
}

//==============================================================================
class PanelTest : public ContentTest
{
protected:
    // Like eval(), but returns the value itself, so that a test can get at the object behind an
    // expression. The script lock is held while the expression is evaluated.
    juce::var eval_var(const juce::String& expression)
    {
        const LockHelpers::SafeLock sl(&mc, LockHelpers::Type::ScriptLock);
        return processor->getScriptEngine()->evaluateExpression(expression);
    }

    // Compiles a panel P whose routine counts its runs and fills the area. The repaint is asked
    // for within onInit, and the count straight after it is kept in paintedDuringInit. The extra
    // text is added at the end, so it can use P.
    void compilePanel(const juce::String& extra = {})
    {
        compileOk("var paints = 0; const var P = Content.addPanel('P', 0, 0);"
                  "P.setPaintRoutine(function(g) { paints++; g.fillAll(0xFF000000); });"
                  "P.repaint(); var paintedDuringInit = paints;" +
                  extra);
    }

    ScriptingApi::Content::ScriptPanel* panel()
    {
        return dynamic_cast<ScriptingApi::Content::ScriptPanel*>(component("P"));
    }
};

TEST_F(PanelTest, PaintRoutinesRunOnlyWhenTheyMay)
{
    compilePanel();
    EXPECT_EQ(eval("paintedDuringInit"), "0") << "none during onInit";
    auto* p = panel();
    ASSERT_NE(p, nullptr);
    // Counts are compared with this base, not with fixed numbers, as the compile may itself have
    // led to a paint.
    int base = p->getNumPaintCalls();

    eval("P.repaint()");
    EXPECT_EQ(p->getNumPaintCalls(), base + 1);
    EXPECT_EQ(p->getDrawHandler()->getCurrentActions().size(), 1);

    const char* const hidden[] = {"P.set('visible', false)", "P.set('width', 0)"};

    // Two ways for a panel not to show: invisible, or without width. A repaint in that state is
    // dropped. Both properties are then restored whichever one was changed, so the loop body
    // serves both rows.
    for (const auto* h : hidden)
    {
        eval(h);
        eval("P.repaint()");
        EXPECT_EQ(p->getNumPaintCalls(), base + 1) << h;
        eval("P.set('visible', true)");
        eval("P.set('width', 100)");
        eval("P.repaint()");
        // Setting the properties back may paint as well, so the number of paints is a lower bound.
        // The next line moves the base so that base + 1 is again the present count, which is what
        // the check for the next row expects.
        EXPECT_GE(p->getNumPaintCalls(), base + 2) << "showing again";
        base = p->getNumPaintCalls() - 1;
    }

    // The routine draws first and then calls something that does not exist. The one action drawn
    // before the error must still reach the display, as the flush may not depend on the routine
    // getting to its end.
    compileOk("const var P = Content.addPanel('P', 0, 0);"
              "P.setPaintRoutine(function(g) { g.fillAll(0xFF000000); undefinedCall(); });");
    const int flushes = panel()->getDrawHandler()->getNumFlushes();
    eval("P.repaint()");
    EXPECT_EQ(panel()->getDrawHandler()->getNumFlushes(), flushes + 1) << "flushed although the routine threw";
    EXPECT_EQ(panel()->getDrawHandler()->getCurrentActions().size(), 1);
}

// While the interface sleeps (no editor open) nobody sees a panel: its
// repaints run no paint routine, and waking paints it once for all of them.
TEST_F(PanelTest, ASleepingInterfacePaintsOnlyWhenItWakes)
{
    compilePanel();
    auto* p = panel();
    const int base = p->getNumPaintCalls();
    // Runs the message loop for up to a second until the paint count is reached, and then 30 ms
    // longer, so that a paint too many is seen as well.
    const auto settle = [p](int atLeast)
    {
        for (int i = 0; i < 100 && p->getNumPaintCalls() < atLeast; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(10);

        juce::MessageManager::getInstance()->runDispatchLoopUntil(30);
    };

    content().suspendPanelTimers(true);
    eval("P.repaint(); P.repaint();");
    // A request from another thread takes its own way to the panel and has to be held back too.
    // Joined at once, it has been made before the count is checked. With the two from the script
    // there are three requests for one later paint.
    std::thread([p] { p->repaint(); }).join();
    settle(base + 1);
    EXPECT_EQ(p->getNumPaintCalls(), base) << "asleep";

    content().suspendPanelTimers(false);
    settle(base + 1);
    EXPECT_EQ(p->getNumPaintCalls(), base + 1) << "the skipped repaints, once";
    EXPECT_EQ(p->getDrawHandler()->getCurrentActions().size(), 1);

    // Goes to sleep and wakes without a request in between. The paint on waking depends on a
    // skipped repaint, so a second one here would mean that the mark was not cleared.
    content().suspendPanelTimers(true);
    content().suspendPanelTimers(false);
    settle(base + 2);
    EXPECT_EQ(p->getNumPaintCalls(), base + 1) << "nothing was skipped";

    eval("P.repaint()");
    settle(base + 2);
    EXPECT_EQ(p->getNumPaintCalls(), base + 2) << "awake again";
}

// A repaint from the audio thread may do no more than leave a request. The test counts the
// allocations of three calls and then has the script thread work through what they left.
TEST_F(PanelTest, AnAudioThreadRepaintAllocatesNothingAndPaintsLater)
{
    compilePanel();
    eval("paints = 0");
    auto* p = panel();
    const int before = p->getNumPaintCalls();
    long allocations = -1;

    std::thread audio(
        [&]()
        {
            // The thread declares itself the audio thread, so that repaint() takes the path meant
            // for it. It takes this back before it ends.
            mc.getKillStateHandler().registerAudioThread();
            {
                // The scope holds nothing but the repaints, so allocations made by registering the
                // thread are not counted. The result is copied out before the counter goes.
                const test::ScopedAllocationCounter counter; // the first push from this thread included
                p->repaint();
                p->repaint();
                p->repaint();
                allocations = counter.getNumAllocations();
            }
            mc.getKillStateHandler().unregisterAudioThread();
        });
    audio.join();

    EXPECT_EQ(allocations, 0);

    // the script thread paints each request once at its next wake-up
    mc.getJavascriptThreadPool().pushJob(JavascriptThreadPool::Type::LowPriorityCallback, processor,
                                         [](JavascriptProcessor*) { return juce::Result::ok(); });

    // The test sleeps here and does not run the message loop, so the paints cannot depend on the
    // message thread. It waits up to 1.5 seconds for three of them and then a little longer for a
    // fourth.
    for (int i = 0; i < 150 && p->getNumPaintCalls() < before + 3; ++i)
        juce::Thread::sleep(10);

    juce::Thread::sleep(50);
    EXPECT_EQ(p->getNumPaintCalls(), before + 3) << "once per request";
}

TEST_F(PanelTest, TimersAndCallbacksAfterARecompile)
{
    // Gives the panel each kind of callback, a running timer and an entry in data, so that the
    // second compile, which sets none of them, shows what is carried over.
    compilePanel("P.setTimerCallback(function() {}); P.setMouseCallback(function(e) {});"
                 "P.setFileDropCallback('Drop Only', '*.wav', function(f) {}); P.startTimer(50);"
                 "P.data.x = 5;");
    auto* p = panel();
    EXPECT_TRUE(p->hasTimerCallback());
    EXPECT_EQ(eval("P.data.x"), "5");

    content().suspendPanelTimers(true);
    EXPECT_TRUE(p->isSuspended());
    content().suspendPanelTimers(false);
    EXPECT_FALSE(p->isSuspended());

    // The panel is the same object after the compile, but its paint, timer and mouse callbacks and
    // its data are gone. A script must set them again in each onInit, while the file drop callback
    // survives.
    compileOk("const var P = Content.addPanel('P', 0, 0);");
    EXPECT_EQ(panel(), p);
    EXPECT_FALSE(p->hasTimerCallback());
    EXPECT_FALSE(p->hasMouseCallback());
    EXPECT_FALSE(p->hasPaintRoutine());
    EXPECT_TRUE(p->hasFileDropCallback()) << "only the file drop is left";
    EXPECT_EQ(p->getFileDropWildcard(), "*.wav");
    EXPECT_EQ(eval("P.data.x"), "");
}

// The sample manager tells the loading callback when preloading starts and
// ends, and nothing once the callback is taken away or the script recompiles.
TEST_F(PanelTest, TheLoadingCallbackHearsWhenPreloadingStartsAndEnds)
{
    compilePanel("var states = []; P.setLoadingCallback(function(isPreloading) { states.push(isPreloading ? 'start' : "
                 "'end'); });");
    auto& sm = mc.getSampleManager();
    // Plays one preload: marks it as pending, lets the message loop deliver the start, and then
    // clears it for the end. The wait stops at the expected text, and the last loop gives a
    // surplus call time to arrive before the final check.
    const auto pulse = [&sm, this](const char* expected)
    {
        sm.markLoadingPending();
        runMessageLoop(100);
        sm.clearLoadingPending();
        loopUntil([this, expected] { return eval("states.join(',')") == expected; });
        runMessageLoop(100);
        EXPECT_EQ(eval("states.join(',')"), juce::String(expected));
    };

    pulse("start,end");

    // A value that is no function takes the callback away, so the next preload leaves the list as
    // it was. Setting a function again makes it grow by one start and one end.
    eval("P.setLoadingCallback(0)");
    pulse("start,end");

    eval("P.setLoadingCallback(function(isPreloading) { states.push(isPreloading ? 'start' : 'end'); })");
    pulse("start,end,start,end");

    compileOk("var states = []; const var P = Content.addPanel('P', 0, 0);");
    pulse("");
}

TEST_F(PanelTest, ChildPanelsPopupsAndPopupDataFromScripts)
{
    // Child panels are no members of the content: with one added and removed, getAllComponents
    // still counts 1. Removing works once, and the second call returns 0, as it does for a
    // top-level panel. For popups, showAsPopup(true) closes the others: A and B are shown and then
    // C, which leaves 0 0 1. With false they stay open side by side.
    const Case cases[] = {
        // child panels
        {"const var P = Content.addPanel('P', 0, 0); const var C = P.addChildPanel(); const var D = P.addChildPanel();",
         "P.getChildPanelList().length + ' ' + (P.getChildPanelList()[1] == D) + ' ' + (C.getParentPanel() == P) + ' ' "
         "+ (P.getParentPanel() == undefined) + ' ' + C.get('x') + C.get('y') + ' ' + C.get('width') + "
         "C.get('height')",
         "2 1 1 1 45 10050"},
        {"const var P = Content.addPanel('P', 0, 0); const var C = P.addChildPanel(); var first = C.removeFromParent();"
         "var second = C.removeFromParent();",
         "first + ' ' + second + ' ' + P.getChildPanelList().length + ' ' + (C.getParentPanel() == undefined) + ' ' + "
         "P.removeFromParent() + ' ' + Content.getAllComponents('.*').length",
         "1 0 0 1 0 1"},
        {"const var P = Content.addPanel('P', 0, 0); const var C = P.addChildPanel(); C.addChildPanel();",
         "C.getChildPanelList().length + ' ' + (C.getChildPanelList()[0].getParentPanel() == C)", "1 1"},
        // popups as model state
        {"const var P = Content.addPanel('P', 0, 0); P.set('isPopupPanel', true); var before = P.isVisibleAsPopup();"
         "P.setIsModalPopup(true);",
         "before + ' ' + P.isVisibleAsPopup()", "0 0"},
        {"const var P = Content.addPanel('P', 0, 0); P.showAsPopup(true);", "P.isVisibleAsPopup()", "1"},
        {"const var P = Content.addPanel('P', 0, 0); P.showAsPopup(false); P.closeAsPopup();", "P.isVisibleAsPopup()",
         "0"},
        {"const var A = Content.addPanel('A', 0, 0); const var B = Content.addPanel('B', 0, 0);"
         "const var C = Content.addPanel('C', 0, 0); A.showAsPopup(false); B.showAsPopup(false); C.showAsPopup(true);",
         "A.isVisibleAsPopup() + ' ' + B.isVisibleAsPopup() + ' ' + C.isVisibleAsPopup()", "0 0 1"},
        {"const var A = Content.addPanel('A', 0, 0); const var B = Content.addPanel('B', 0, 0);"
         "A.showAsPopup(false); B.showAsPopup(false);",
         "A.isVisibleAsPopup() + ' ' + B.isVisibleAsPopup()", "1 1"},
    };

    expectResults(cases);

    // a popup panel shows only while it is shown as popup
    compileOk("const var P = Content.addPanel('P', 0, 0); P.set('isPopupPanel', true); P.setIsModalPopup(true);");
    auto* p = panel();
    EXPECT_TRUE(p->isModalPopup());
    EXPECT_FALSE(p->isShowing());
    eval("P.showAsPopup(true)");
    EXPECT_TRUE(p->isShowing());
    eval("P.closeAsPopup()");
    EXPECT_FALSE(p->isShowing());

    // the data stays when the area is refused
    const struct
    {
        const char* area;
        const char* error;
    } areas[] = {{"5", "Rectangle data is not an array"}, {"[1, 2, 3]", "Rectangle array needs 4 elements"}};

    for (const auto& a : areas)
    {
        // The call fails because of its area, and the compile reports it. The data was taken
        // before the area was read, so k is there in spite of the error.
        const auto r = compile(juce::String("const var P = Content.addPanel('P', 0, 0); P.setPopupData({'k': 1}, ") +
                               a.area + ");");
        EXPECT_TRUE(r.r.getErrorMessage().contains(a.error)) << r.r.getErrorMessage();
        EXPECT_EQ(panel()->getPopupData().getProperty("k", 0), juce::var(1)) << a.area;
    }

    compileOk("const var P = Content.addPanel('P', 0, 0); P.setPopupData({'k': 2}, [10, 20, 100, 50]);");
    EXPECT_EQ(panel()->getPopupArea(), juce::Rectangle<int>(10, 20, 100, 50));
    // dragging bounds are kept as given; only an area of four numbers bounds a drag
    const struct
    {
        const char* bounds;
        juce::Rectangle<int> area;
    } drags[] = {{"'text'", {}}, {"[1, 2, 3]", {}}, {"[5, 6, 70, 80]", {5, 6, 70, 80}}};

    // Wrong bounds are no error: the text and the array of three both compile and give an empty
    // area, which does not limit the drag.
    for (const auto& d : drags)
    {
        compileOk(juce::String("const var P = Content.addPanel('P', 0, 0); P.setDraggingBounds(") + d.bounds + ");");
        EXPECT_EQ(panel()->getDragBounds(), d.area) << d.bounds;
    }
}

TEST_F(PanelTest, PanelValuesWithUndoRestoreArraysAndCallTheCallback)
{
    compileOk("var calls = 0; var last; const var P = Content.addPanel('P', 0, 0); P.set('saveInPreset', false);"
              "inline function onP(c, v) { calls++; last = v; } P.setControlCallback(onP);"
              "Content.makeFrontInterface(1280, 760);");
    auto* undo = mc.getControlUndoManager();
    // Empties the history, so that undo() below takes back the one edit made by the script and
    // nothing from the compile.
    undo->clearUndoHistory();

    // The old and the new value are both given by the script. Undo therefore restores [1, 2],
    // although the panel did not hold that value before the call. Each of the three steps, edit,
    // undo and redo, runs the control callback once.
    eval("P.setPanelValueWithUndo([1, 2], [3, 4], 'edit')");
    waitFor([&]() { return eval("calls") == "1"; });
    EXPECT_EQ(eval("calls + ' ' + P.getValue().join(',') + ' ' + last.join(',')"), "1 3,4 3,4");

    {
        // Undo runs script values and is called here from outside the interpreter, so it takes the
        // script lock. The block ends before the wait, because the callback needs the lock to run.
        const LockHelpers::SafeLock sl(&mc, LockHelpers::Type::ScriptLock);
        EXPECT_TRUE(undo->undo());
    }
    waitFor([&]() { return eval("calls") == "2"; });
    EXPECT_EQ(eval("calls + ' ' + P.getValue().join(',')"), "2 1,2");

    {
        const LockHelpers::SafeLock sl(&mc, LockHelpers::Type::ScriptLock);
        EXPECT_TRUE(undo->redo());
    }
    waitFor([&]() { return eval("calls") == "3"; });
    EXPECT_EQ(eval("calls + ' ' + P.getValue().join(',') + ' ' + last.join(',')"), "3 3,4 3,4");

    // a plain number goes through the control event
    undo->clearUndoHistory();
    eval("P.setPanelValueWithUndo(0, 0.5, 'edit')");
    EXPECT_TRUE(undo->canUndo());

    // the event holds the panel weakly
    undo->clearUndoHistory();
    eval("P.addChildPanel()");
    // Watches the child without keeping it alive. The pointer becomes null when the last owner
    // lets go, which is how the test learns that the undo event is not one of them.
    juce::WeakReference<ScriptingApi::Content::ScriptPanel> child(
        dynamic_cast<ScriptingApi::Content::ScriptPanel*>(eval_var("P.getChildPanelList()[0]").getObject()));
    ASSERT_NE(child.get(), nullptr);
    eval("P.getChildPanelList()[0].setPanelValueWithUndo({'a': 1}, {'a': 2}, 'edit')");
    EXPECT_EQ(eval("P.getChildPanelList()[0].getValue().a"), "2");
    eval("P.getChildPanelList()[0].removeFromParent()");
    // the pending notices to the widgets let go of it on the message thread
    waitFor([&]() { return child.get() == nullptr; });
    EXPECT_EQ(child.get(), nullptr);
    const LockHelpers::SafeLock sl(&mc, LockHelpers::Type::ScriptLock);
    // The event finds its panel gone and reports failure. JUCE's undo manager then clears its
    // history, so nothing is left to redo.
    undo->undo();
    EXPECT_FALSE(undo->canRedo()) << "the event failed once the panel was gone";
}

TEST_F(PanelTest, LoadedImagesAndTheirCutOut)
{
    // The file is real because loadImage() takes a path. It is deleted at the end of the test.
    const auto file = juce::File::createTempFile(".png");
    {
        // 40 x 100, the last 20 rows red
        juce::Image img(juce::Image::ARGB, 40, 100, true);
        juce::Graphics g(img);
        g.fillAll(juce::Colours::blue);
        g.setColour(juce::Colours::red);
        g.fillRect(0, 80, 40, 20);
        // The stream belongs to this block and is closed, with its data written out, before the
        // script loads the file.
        juce::FileOutputStream out(file);
        ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(img, out));
    }

    // The path goes into a script string, where a backslash would start an escape.
    const auto path = file.getFullPathName().replace("\\", "/");
    // The same file is loaded twice under one name, which must be harmless, and a file that does
    // not exist must leave its name unloaded. The panel is 20 x 10, half as wide as the image,
    // which decides the size of the section below.
    compileOk("const var P = Content.addPanel('P', 0, 0); P.set('width', 20); P.set('height', 10);"
              "P.loadImage('" +
              path + "', 'strip'); P.loadImage('" + path + "', 'strip'); P.loadImage('/no/such/image.png', 'gone');");
    auto* p = panel();

    EXPECT_EQ(eval("P.isImageLoaded('strip') + ' ' + P.isImageLoaded('gone') + ' ' + P.isImageLoaded('Strip')"),
              "1 0 0");
    ASSERT_TRUE(p->getLoadedImage("strip").isValid());

    // a y offset beyond the bottom shows the last full section
    eval("P.setImage('strip', 0, 95)");
    const auto& actions = p->getDrawHandler()->getCurrentActions();
    // At 20 x 10 the panel shows a section with the same proportions: 40 pixels wide, so 20 high.
    // The image has 100 rows, so the last full section starts at row 80, and the offset 95 is
    // pulled back to it. Its first pixel is red, where the blue part ends at row 79.
    ASSERT_EQ(actions.size(), 1);
    auto* a = dynamic_cast<ScriptedDrawActions::drawImageWithin*>(actions[0].get());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->image.getBounds(), juce::Rectangle<int>(0, 0, 40, 20));
    EXPECT_EQ(a->image.getPixelAt(0, 0), juce::Colours::red);
    EXPECT_EQ(a->area, juce::Rectangle<float>(0.0f, 0.0f, 20.0f, 10.0f));
    EXPECT_TRUE(p->usesClippedFixedImage());

    // both offsets: nothing shown, nothing reported
    content().reportScriptError({});
    // An image strip can be moved along one axis. With both offsets set, the actions shown before
    // are cleared and the content gets no error.
    eval("P.setImage('strip', 3, 4)");
    EXPECT_EQ(p->getDrawHandler()->getCurrentActions().size(), 0);
    EXPECT_EQ(content().getLastReportedError(), "");

    const int paints = p->getNumPaintCalls();
    eval("P.setPaintRoutine(function(g) { g.fillAll(0xFF000000); }); P.repaint();");
    EXPECT_EQ(p->getNumPaintCalls(), paints) << "a fixed image ends painting";

    eval("P.unloadAllImages()");
    EXPECT_EQ(eval("P.isImageLoaded('strip')"), "0");
    file.deleteFile();
}

TEST_F(PanelTest, TheCursorGoesOutThroughTheBroadcaster)
{
    compileOk("const var P = Content.addPanel('P', 0, 0); const var Arrow = Content.createPath();"
              "Arrow.addRectangle([0, 0, 10, 10]);");
    auto* p = panel();

    // The broadcaster holds its listeners weakly, so the receiver must be weakly referenceable. It
    // keeps every cursor it is sent, in order, and the checks at the end go by that order.
    struct Receiver
    {
        std::vector<ScriptingApi::Content::ScriptPanel::MouseCursorInfo> infos;
        JUCE_DECLARE_WEAK_REFERENCEABLE(Receiver)
    } receiver;

    p->getCursorBroadcaster().addListener(
        receiver, [](Receiver& r, ScriptingApi::Content::ScriptPanel::MouseCursorInfo i) { r.infos.push_back(i); });
    // One entry without a change: a new listener is told the present cursor when it is added.
    ASSERT_EQ(receiver.infos.size(), 1u);
    EXPECT_EQ(receiver.infos[0].defaultCursorType, 2);
    EXPECT_EQ(receiver.infos[0].colour, juce::Colours::white);

    eval("P.setMouseCursor(Arrow, 0xFFFF0000, [0.5, 0.5])");
    waitFor([&]() { return receiver.infos.size() == 2; });
    ASSERT_EQ(receiver.infos.size(), 2u);
    EXPECT_EQ(receiver.infos[1].path.getBounds(), juce::Rectangle<float>(0.0f, 0.0f, 10.0f, 10.0f));
    EXPECT_EQ(receiver.infos[1].colour, juce::Colour(0xFFFF0000));
    EXPECT_EQ(receiver.infos[1].hitPointX, 0.5f);

    // An icon that is no path stops the call before it is sent. A bad hit point is reported too,
    // but the cursor still goes out, because the path itself is valid.
    const struct
    {
        const char* call;
        const char* error;
        bool sends;
    } cases[] = {
        {"P.setMouseCursor(5, 0, [0, 0])", "pathIcon is not a path", false},
        {"P.setMouseCursor(Arrow, 0xFFFF0000, [0.1])", "hitPoint must be a [x, y] array", true},
        {"P.setMouseCursor(Arrow, 0xFFFF0000, [1.5, 0])", "hitPoint must be within [0, 0, 1, 1] area", true},
        {"P.setMouseCursor('CrosshairCursor', 0, 0)", "", true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.call);
        content().reportScriptError({});
        const auto before = receiver.infos.size();
        eval(c.call);
        EXPECT_EQ(content().getLastReportedError(), c.error);
        // For the row that sends nothing this waits its full time and then checks that nothing
        // came. The loop after it catches a second message in the other rows.
        waitFor([&]() { return receiver.infos.size() > before; });
        runMessageLoop(50);
        EXPECT_EQ(receiver.infos.size(), before + (c.sends ? 1 : 0));
    }

    // The places follow from the calls: 0 is the first notice, 1 the valid cursor, and 2 to 4 the
    // three rows that send. The row with the wrong icon has no entry, so a change in the table
    // shifts these numbers.
    EXPECT_EQ(receiver.infos[2].hitPointX, 0.5f) << "a short hit point keeps the previous one";
    EXPECT_EQ(receiver.infos[3].hitPointX, 1.5f) << "kept although outside";
    EXPECT_TRUE(receiver.infos[4].path.isEmpty());
    EXPECT_EQ(p->getMouseCursorType(), receiver.infos[4].defaultCursorType);
    p->getCursorBroadcaster().removeListener(&receiver);
}

// One thread writes arrays and another plain numbers to the same value while a third reads it. A
// reader that caught a half-replaced value would see an array of the wrong size or one already
// freed.
TEST_F(ContentTest, ValuesChangingKindOnThreeThreadsAreNeverTorn)
{
    compileOk("const var K = Content.addKnob('K', 0, 0);");
    auto* k = component("K");
    std::atomic<bool> running{true};

    auto writer = [&](bool arrays)
    {
        for (int i = 0; i < 2000; ++i)
        {
            if (arrays)
                k->setValue(juce::Array<juce::var>{i, i + 1});
            else
                k->setValue(static_cast<double>(i));
        }
    };

    std::thread reader(
        [&]()
        {
            while (running.load())
            {
                // The reader keeps its own var, so the array it points into stays alive during the
                // check even when a writer replaces the value.
                const auto v = k->getValue();

                if (auto* a = v.getArray())
                {
                    EXPECT_EQ(a->size(), 2);
                }
            }
        });

    std::thread a(writer, true);
    std::thread b(writer, false);
    a.join();
    b.join();
    // The writers have finished by now, so the reader was active during the whole of their work.
    // It would not end without this flag.
    running.store(false);
    reader.join();
}

// The mouse source and the component under the mouse belong to the message
// thread: another thread gets the message thread's last answer, and asking
// posts a refresh for the next one, so it never reads a component the message
// thread may be deleting.
TEST_F(ContentTest, TheMouseIsReadOffTheMessageThreadFromItsLastAnswer)
{
    compileOk("");
    // A real desktop window is needed, as the mouse source finds the component through the
    // window's peer. The id is what the script call returns as the name.
    auto probe = std::make_unique<juce::Component>();
    probe->setComponentID("Probe");
    probe->setBounds(20, 20, 60, 60);
    probe->addToDesktop(0);
    probe->setVisible(true);

    // the pointer moved through the window's peer, as the display would move it
    auto* peer = probe->getPeer();
    ASSERT_NE(peer, nullptr);
    // The position lies inside the 60 x 60 window. The event goes in synchronously on the message
    // thread, and the next line makes sure that JUCE has the probe under the mouse before the
    // script is asked.
    peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, {30.0f, 30.0f}, {},
                           juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                           juce::Time::currentTimeMillis());
    ASSERT_EQ(juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse(), probe.get());

    // Asks from a thread made for the one call and joined at once, so the message loop does not
    // run in between. The answer must therefore be one that the message thread left earlier.
    const auto fromOtherThread = [this]
    {
        juce::String id;
        std::thread([&] { id = eval("Content.getComponentUnderMouse()"); }).join();
        return id;
    };

    EXPECT_EQ(eval("Content.getComponentUnderMouse()"), "Probe") << "the message thread asks the mouse";
    EXPECT_EQ(fromOtherThread(), "Probe");

    probe = nullptr;
    EXPECT_EQ(fromOtherThread(), "Probe") << "the last answer, until the message thread refreshes it";
    // The loop runs messages between the questions, and each question has asked for a refresh, so
    // after some rounds the deleted probe is no longer named.
    EXPECT_TRUE(loopUntil([&] { return fromOtherThread() != "Probe"; }));
}

TEST_F(ContentTest, SliderRangeStyleAndModifiers)
{
    // The range methods depend on the style. With Range, both ends count as inside: 0.2 and 0.6
    // are contained, while 0.19 and 0.61 are not. In the default style, setting the ends has no
    // effect, and the knob answers 0.0 and 1.0 and contains nothing.
    const Case cases[] = {
        {"const var S = Content.addKnob('S', 0, 0); S.setStyle('Range'); S.setMinValue(0.2); S.setMaxValue(0.6);",
         "S.contains(0.2) + ' ' + S.contains(0.6) + ' ' + S.contains(0.61) + ' ' + S.contains(0.19)", "1 1 0 0"},
        {"const var S = Content.addKnob('S', 0, 0); S.setMinValue(0.3); S.setMaxValue(0.4);",
         "S.getMinValue() + ' ' + S.getMaxValue() + ' ' + S.contains(0.35)", "0.0 1.0 0"},
        // an unknown style is stored but keeps the style number
        {"const var S = Content.addKnob('S', 0, 0); S.setStyle('Range'); S.setMinValue(0.3); S.setStyle('Diagonal');",
         "S.get('style') + ' ' + S.getMinValue()", "Diagonal 0.3"},
        {"const var S = Content.addKnob('S', 0, 0); S.setRange(-2, 8, 0.5);",
         "S.get('min') + ' ' + S.get('max') + ' ' + S.get('stepSize')", "-2.0 8.0 0.5"},
        {"const var S = Content.addKnob('S', 0, 0); const var m = S.createModifiers();",
         "m.cmdDown + ' ' + m.ctrlDown + ' ' + m.noKeyModifier + ' ' + m.doubleClick + ' ' + m.TextInput",
         "2 2 1024 512 TextInput"},
    };

    expectResults(cases);

    // Modifiers are numbers that can be added together, and a second call for the same action
    // replaces the first. 516 is doubleClick, 512 in the table above, plus 4 for altDown, without
    // a trace of shiftDown.
    compileOk("const var S = Content.addKnob('S', 0, 0); const var m = S.createModifiers();"
              "S.setModifiers(m.FineTune, m.shiftDown); S.setModifiers(m.FineTune, m.altDown + m.doubleClick);");
    auto* s = dynamic_cast<ScriptingApi::Content::ScriptSlider*>(component("S"));
    ASSERT_NE(s, nullptr);
    auto* modifiers = s->getModifiers().getDynamicObject();
    ASSERT_NE(modifiers, nullptr);
    EXPECT_EQ(modifiers->getProperties().size(), 1);
    EXPECT_EQ(static_cast<int>(modifiers->getProperty("FineTune")), 516);
}

TEST_F(ContentTest, SliderModesGiveTheirValueTexts)
{
    struct TextCase
    {
        const char* mode;
        double value;
        const char* text;
    };

    // The precision depends on the size of the number: 25 Hz keeps a decimal, 440 Hz has none, and
    // 2500 is shown as 2.5 kHz. Pan gives the side as a letter in place of a sign, so -0.5 is 50L,
    // and the centre is 0L.
    const TextCase toText[] = {
        {"Frequency", 25.0, "25.0 Hz"}, {"Frequency", 440.0, "440 Hz"}, {"Frequency", 2500.0, "2.5 kHz"},
        {"Time", 250.4, "250ms"},       {"Time", 1500.0, "1.5s"},       {"Pan", 0.0, "0L"},
        {"Pan", -0.5, "50L"},           {"Pan", 0.25, "25R"},           {"NormalizedPercentage", 0.456, "46%"}};

    // The way back also takes what a user may type, such as 2.5k without the Hz or -30 for a pan
    // without a letter, which gives -0.3.
    const TextCase toValue[] = {{"Frequency", 2500.0, "2.5k"}, {"Frequency", 440.0, "440 Hz"},
                                {"Time", 1500.0, "1.5s"},      {"Time", 20.0, "20ms"},
                                {"Pan", -0.3, "-30"},          {"NormalizedPercentage", 0.5, "50%"}};

    // Returns a copy of the converter, so it can still be used after the next call has replaced
    // the processor.
    auto converterFor = [&](const char* mode)
    {
        useNewProcessor();
        compileOk("const var S = Content.addKnob('S', 0, 0); S.setMode('" + juce::String(mode) + "');");
        return component("S")->getValueToTextConverter();
    };

    for (const auto& c : toText)
    {
        SCOPED_TRACE(juce::String(c.mode) + " " + juce::String(c.value));
        const auto conv = converterFor(c.mode);
        ASSERT_TRUE(conv.active);
        // The unit is part of the text that the mode makes, so a suffix here would show it twice.
        EXPECT_TRUE(conv.suffix.isEmpty());
        EXPECT_DOUBLE_EQ(conv.stepSize, 0.01);
        EXPECT_EQ(conv.valueToText(c.value), c.text);
    }

    for (const auto& c : toValue)
    {
        SCOPED_TRACE(juce::String(c.mode) + " " + c.text);
        EXPECT_NEAR(converterFor(c.mode).textToValue(c.text), c.value, 1e-9);
    }

    // These modes have no special text form, and the converter says so through active. The caller
    // must then format the number by itself.
    for (const char* mode : {"Linear", "Decibel", "Discrete"})
        EXPECT_FALSE(converterFor(mode).active) << mode;
}

TEST_F(ContentTest, ComboItemTextsAndLabelEditing)
{
    struct ComboCase
    {
        const char* items;
        bool customPopup;
        int value;
        const char* expected;
    };

    // headers and separators are no items in a custom popup; its sub-menu prefix is dropped
    const ComboCase cases[] = {{"A\nB", false, 3, "No options"},
                               {"A\nB", false, -1, "No options"},
                               {"A\nB", false, 0, ""},
                               {"A\n\nB", false, 2, "B"},
                               {"**Head**\nGroup::One\n___\nTwo", true, 1, "One"},
                               {"**Head**\nGroup::One\n___\nTwo", true, 2, "Two"},
                               {"**Head**\nGroup::One\n___\nTwo", false, 2, "Group::One"},
                               {"Group::Sub::One", true, 1, "Sub::One"}};

    compileOk("const var C = Content.addComboBox('C', 0, 0);");
    auto* combo = dynamic_cast<ScriptingApi::Content::ScriptComboBox*>(component("C"));
    ASSERT_NE(combo, nullptr);

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.items + juce::String(" ") + juce::String(c.value));
        // One combo box serves all the rows. The items and the popup kind are set before the
        // value, as both decide which text a value stands for.
        combo->setPropertyChecked("items", c.items, true);
        combo->setPropertyChecked("useCustomPopup", c.customPopup, true);
        combo->setValue(c.value);
        EXPECT_EQ(eval("C.getItemText()"), c.expected);
    }

    combo->setPropertyChecked("items", "A", true);
    // The new item goes on a line of its own, and max follows the number of items, so B can be
    // chosen at once.
    eval("C.addItem('B')");
    EXPECT_EQ(eval("C.get('items').split('\\n').length + ' ' + C.get('min') + ' ' + C.get('max')"), "2 1.0 2");

    useNewProcessor();
    compileOk("const var L = Content.addLabel('L', 0, 0); L.setEditable(false);");
    EXPECT_EQ(eval("L.get('editable')"), "0");
    eval("L.setEditable(true)");
    EXPECT_EQ(eval("L.get('editable')"), "0") << "only onInit may change it";
}

TEST_F(ContentTest, SliderPackSettersAndTheirCallbacks)
{
    compileOk("const var P = Content.addSliderPack('P', 0, 0); P.set('sliderAmount', 8);"
              "var calls = 0; var last = 5;"
              "inline function onP(c, v) { calls = calls + 1; last = v; } P.setControlCallback(onP);");
    // Lets callbacks from the compile arrive before the counter is reset, or they would be taken
    // for the result of the calls below.
    runMessageLoop(100);
    eval("calls = 0");
    // Three values are about to be given to eight sliders, so slider 3 is the first that must keep
    // what it had.
    const auto before = eval("P.getSliderValueAt(3)");
    eval("P.setAllValues([0.1, 0.2, 0.3])");

    EXPECT_EQ(eval("calls"), "0") << "the callback waits for the event";
    waitFor([&]() { return eval("calls") != "0"; });
    runMessageLoop(50);
    EXPECT_EQ(eval("calls"), "1");
    // -1 stands for a change of the whole pack, where one slider has no index to report. last
    // began at 5 in the script, so the value must come from the callback.
    EXPECT_EQ(eval("last"), "-1");
    EXPECT_EQ(eval("Math.round(P.getSliderValueAt(2) * 10)"), "3");
    EXPECT_EQ(eval("P.getSliderValueAt(3)"), before) << "only as many sliders as values";

    eval("calls = 0");
    eval("P.setSliderAtIndex(4, 0.7)");
    runMessageLoop(100);
    EXPECT_EQ(eval("calls"), "0") << "setting one slider runs no callback";
    // The qualified call reads the value of the base class and not that of the slider pack. It
    // holds the index of the slider that was set, 4, and not the 0.7.
    EXPECT_EQ(static_cast<int>(component("P")->Component::getValue()), 4);

    // Switches off the callback for whole-pack changes. The values are still written, as the last
    // check shows with slider 7.
    eval("P.setAllValueChangeCausesCallback(false)");
    eval("P.setAllValues(0.5)");
    runMessageLoop(100);
    EXPECT_EQ(eval("calls"), "0");
    EXPECT_EQ(eval("P.getSliderValueAt(7)"), "0.5");
}

TEST_F(ContentTest, AKnobDrivesItsGlobalCable)
{
    using RM = weavenet::routing::GlobalRoutingManager;
    // Sets the processor twice in a row. Connecting again must replace the old entry, so one entry
    // is expected on the cable and not two.
    compileOk("const var G = Content.addKnob('G', 0, 0); G.set('processorId', 'GlobalCable');"
              "G.set('processorId', 'GlobalCable'); G.set('parameterId', 'A');");

    auto cable = [&](const char* id)
    { return dynamic_cast<RM::Cable*>(RM::getOrCreate(&mc)->getSlotBase(id, RM::SlotBase::SlotType::Cable).get()); };

    // Counts how often the knob is on the cable by its target id. Entries can be null when their
    // target has gone, so they are skipped.
    auto entriesOf = [&](const char* id)
    {
        int n = 0;

        for (auto& t : cable(id)->getTargetList())
            if (t != nullptr && t->getTargetId() == "Control: Interface.G")
                ++n;

        return n;
    };

    EXPECT_EQ(entriesOf("A"), 1);

    struct Probe : public RM::CableTargetBase
    {
        void selectCallback() override {}
        juce::String getTargetId() const override { return "probe"; }
        void sendValue(double v) override { received.add(v); }
        juce::Path getTargetIcon() const override { return {}; }
        juce::Array<double> received;
    } probe;

    // A new target may be told the cable's present value when it is added. The list is cleared so
    // that it holds just the three values sent below.
    cable("A")->addTarget(&probe);
    probe.received.clear();
    const int index = content().getComponentIndex("G");

    for (const float v : {1.5f, -2.0f, 0.25f})
        processor->setComponentValue(index, v);

    // Values outside 0 to 1 are limited on their way into the cable: 1.5 becomes 1.0, -2 becomes
    // 0.0, and 0.25 passes unchanged.
    EXPECT_EQ(probe.received, juce::Array<double>({1.0, 0.0, 0.25}));

    // the icon marks the connection in target lists
    for (auto& t : cable("A")->getTargetList())
        if (auto* target = dynamic_cast<RM::CableTargetBase*>(t.get()); target != nullptr && target != &probe)
        {
            EXPECT_FALSE(target->getTargetIcon().isEmpty());
        }

    // Changing the id moves the knob from one cable to the other. Without the removal it would go
    // on driving A, and the probe there would get a fourth value.
    eval("G.set('parameterId', 'B')");
    EXPECT_EQ(entriesOf("A"), 0);
    EXPECT_EQ(entriesOf("B"), 1);
    processor->setComponentValue(index, 0.5f);
    EXPECT_EQ(probe.received.size(), 3) << "the old cable hears nothing more";

    eval("G.set('processorId', '')");
    EXPECT_EQ(entriesOf("B"), 0);
    // The probe is a local of this test and is still on cable A, so it is taken off before it goes
    // out of scope.
    cable("A")->removeTarget(&probe);
}

TEST_F(ContentTest, AKnobOnAGlobalCableIsOfferedTheCablesIds)
{
    using RM = weavenet::routing::GlobalRoutingManager;
    compileOk("const var G = Content.addKnob('G', 0, 0); const var P = Content.addKnob('P', 0, 0);");
    const juce::Identifier parameterId("parameterId");
    // Asking for the options must work before a routing manager exists. It is made by
    // getOrCreate() below, after this check.
    EXPECT_TRUE(component("G")->getPropertyOptions(parameterId).isEmpty()) << "no connection, no manager";

    auto manager = RM::getOrCreate(&mc);
    manager->getSlotBase("Cutoff", RM::SlotBase::SlotType::Cable);
    manager->getSlotBase("Drive", RM::SlotBase::SlotType::Cable);
    // A signal slot beside the two cables, to show that the list goes by kind. It would otherwise
    // be offered after Drive.
    manager->getSlotBase("Sig", RM::SlotBase::SlotType::Signal);
    eval("G.set('processorId', 'GlobalCable')");

    EXPECT_EQ(component("G")->getPropertyOptions(parameterId).joinIntoString(","), "Cutoff,Drive")
        << "in the order they were made, signals left out";
    EXPECT_TRUE(component("P")->getPropertyOptions(parameterId).isEmpty()) << "a knob on no cable";
}

TEST_F(ContentTest, WebViewCallsReturnBeforeTheyArrive)
{
    compileOk("const var W = Content.addWebView('W', 0, 0); W.evaluate('first', 'run()'); W.callFunction('f', 3);");
    auto* view = dynamic_cast<ScriptingApi::Content::ScriptWebView*>(component("W"));
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->getWebViewData(), nullptr);
    // Refers to the list itself and not to a copy, so the wait below sees it grow.
    const auto& kept = view->getWebViewData()->getPersistentCalls();
    // The script has run both calls by now, but no message loop has, so nothing can have been
    // delivered. The calls come in later, in the order they were made.
    EXPECT_TRUE(kept.empty());
    waitFor([&]() { return kept.size() == 2; });
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].second, "run()");
    // callFunction() arrives as script text with its argument written in, so f and 3 give f(3);,
    // while evaluate() passes its text on unchanged.
    EXPECT_EQ(kept[1].second, "f(3);");
}

} // namespace
} // namespace runa
