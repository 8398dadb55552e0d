/*
 * Tests the dialog system from its property names, element registry and style sheets up to whole
 * dialogs. Most dialog tests parse a JSON document, build a State on it and a Dialog on both, then
 * navigate, cancel or write values and check the global state, the exported JSON or the recorded
 * callbacks. Clicks, host callbacks and job results arrive through the message loop, so a test has
 * to run it before looking. Where State and Dialog are locals, the State is declared first and so
 * outlives its dialog. Two tests measure how cost grows with the input.
 */
#include "dialogs/Dialog.h"

#include "core/gui/SafeAsyncCall.h"
#include "css/ComponentSelectors.h"
#include "css/Parser.h"
#include "dialogs/ComponentWithSideTab.h"
#include "dialogs/Container.h"
#include "dialogs/DefaultStyleSheets.h"
#include "dialogs/Factory.h"
#include "dialogs/HtmlElement.h"
#include "dialogs/LabelledComponent.h"
#include "dialogs/MarkdownText.h"
#include "dialogs/PropertyIds.h"
#include "resources/dialogs/DialogUtilities.h"
#include "scripting/interpreter/JsonReader.h"
#include "tests/CostGrowth.h"
#include "tests/RenderedImage.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>

namespace runa::multipage
{
namespace
{

juce::var parse(const juce::String& json)
{
    return juce::JSON::parse(json);
}

void runMessages(int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(ms);
}

juce::File corpusFolder()
{
    return juce::File(RUNA_CSS_CORPUS_DIR);
}

TEST(PropertyIdsTest, TheVocabularyAndItsRefreshScopes)
{
    const auto ids = PropertyIds::createIdObject();
    // A new id changes this count and moves the last index, 88, used below.
    EXPECT_EQ(ids.getDynamicObject()->getProperties().size(), 89);
    EXPECT_EQ(ids["ValueMode"].toString(), "ValueMode");
    EXPECT_EQ(PropertyIds::getAll()[0], "ActionType");
    EXPECT_EQ(PropertyIds::getAll()[88], "Wildcard");
    EXPECT_EQ(PropertyIds::Text.toString(), "Text");

    // The scope says how much has to be rebuilt when a property changes. An id outside the
    // vocabulary gets Dialog, the same as ID and Children.
    const std::pair<const char*, UpdateScope> cases[] = {
        {"Text", UpdateScope::Element},         {"Autofocus", UpdateScope::Element},
        {"Folded", UpdateScope::Parent},        {"Height", UpdateScope::Parent},
        {"Visibility", UpdateScope::Container}, {"Class", UpdateScope::Style},
        {"Style", UpdateScope::Style},          {"ID", UpdateScope::Dialog},
        {"Children", UpdateScope::Dialog},      {"NotAnId", UpdateScope::Dialog}};

    for (const auto& [id, scope] : cases)
        EXPECT_EQ(PropertyIds::getUpdateScope(id), scope) << id;
}

TEST(FactoryTest, TheRegistryListsAndColours)
{
    Factory f;
    const auto ids = f.getIdList();
    ASSERT_EQ(ids.size(), 41);
    EXPECT_EQ(ids.joinIntoString(",").substring(0, 26), "Branch,FileSelector,Choice");
    EXPECT_TRUE(ids.joinIntoString(",").endsWith("DirectoryScanner,ClipboardLoader,CoallascatedTask"));

    const auto categories = f.getCategoryList();
    // The category headings are entries of their own between the type names. That explains 45
    // entries here against 41 ids: the four categories named in the cases below make up the
    // difference.
    const juce::StringArray start{"**UI Elements**", "FileSelector", "Choice", "ColourChooser", "Button",
                                  "TextInput",       "CodeEditor",   "Table",  "TagList",       "**Layout**"};

    for (int i = 0; i < start.size(); ++i)
        EXPECT_EQ(categories[i], start[i]) << i;

    EXPECT_EQ(categories.size(), 45);
    EXPECT_TRUE(categories.contains("**Constants**"));

    // A colour does not make a type an element or action: EventLogger has one and is neither. An
    // unregistered type gets a zero colour and its own name as the category, so getCategoryName()
    // does not show by itself whether a type exists.
    const std::tuple<const char*, juce::uint32, bool, const char*> cases[] = {
        {"Skip", 0xff9cc05b, true, "Actions"},
        {"RelativeFileLoader", 0x00000000, false, "Constants"},
        {"TextInput", 0xffbe6093, true, "UI Elements"},
        {"EventLogger", 0xff7eb7c5, false, "Layout"},
        {"NoSuchType", 0x00000000, false, "NoSuchType"}};

    for (const auto& [type, colour, uiOrAction, category] : cases)
    {
        EXPECT_EQ(f.getCategoryColour(type).getARGB(), colour) << type;
        EXPECT_EQ(f.isUIElementOrAction(type), uiOrAction) << type;
        EXPECT_EQ(f.getCategoryName(type), category) << type;
    }

    EXPECT_TRUE(f.createPath("help").isEmpty());
    // A missing or empty "Type" gives null, while an unknown name below gives an info object
    // without a creator. A caller therefore has to check both the pointer and hasCreator().
    EXPECT_EQ(f.create(parse(R"({"ID": "x"})")), nullptr);
    EXPECT_EQ(f.create(parse(R"({"Type": ""})")), nullptr);

    const auto unknown = parse(R"({"Type": "NoSuchType"})");
    const auto info = f.create(unknown);
    ASSERT_NE(info, nullptr);
    EXPECT_FALSE(info->hasCreator());
    // Compares the object pointers: the info refers to the document's own object and not to a
    // copy, so an edit through one is seen through the other.
    EXPECT_EQ(info->data.getDynamicObject(), unknown.getDynamicObject());
}

TEST(DefaultStyleSheetsTest, TheTemplatesParseAndMatchTheCorpus)
{
    const char* files[] = {"dialog-none", "dialog-property-editor", "dialog-raw-html",
                           "dialog-dark", "dialog-bright",          "dialog-modal-popup"};

    // RUNA_UPDATE_CSS_CORPUS=1 writes the templates into the corpus
    const auto update = juce::SystemStats::getEnvironmentVariable("RUNA_UPDATE_CSS_CORPUS", {}).isNotEmpty();

    // The index is both the enum value and the position in files, so the two orders have to agree.
    for (int i = 0; i < 6; ++i)
    {
        const auto code = DefaultStyleSheets::getCode(static_cast<DefaultStyleSheets::StyleTemplate>(i));

        // Written with "\n" line ends and without a byte order mark, so that the comparison at the
        // end of the loop reads back the same text.
        if (update)
            corpusFolder().getChildFile(juce::String(files[i]) + ".css").replaceWithText(code, false, false, "\n");

        simple_css::Parser p(code);
        const auto r = p.parse();
        EXPECT_TRUE(r.wasOk()) << files[i] << ": " << r.getErrorMessage();
        EXPECT_EQ(code, corpusFolder().getChildFile(juce::String(files[i]) + ".css").loadFileAsString()) << files[i];
    }

    using T = DefaultStyleSheets::StyleTemplate;
    const auto dark = DefaultStyleSheets::getCode(T::Dark);
    const auto bright = DefaultStyleSheets::getCode(T::Bright);
    // Bright is the whole of Dark followed by its own rules. In CSS the later of two equally
    // specific rules wins, so the appended ones override the dark ones.
    EXPECT_TRUE(bright.startsWith(dark));
    EXPECT_TRUE(bright.substring(dark.length()).contains(".modal-popup { background: #aaa;"));

    // an unknown template is Base and the common blocks
    const auto none = DefaultStyleSheets::getCode(T::None);
    const auto nine = DefaultStyleSheets::getCode(static_cast<T>(9));
    EXPECT_TRUE(nine.startsWith(none));
    // trimStart() drops the white space that separates the base from the first common block.
    EXPECT_TRUE(nine.substring(none.length()).trimStart().startsWith(".popup {"));
    EXPECT_FALSE(none.contains(".popup"));

    EXPECT_EQ(DefaultStyleSheets::getTemplateNames().indexOf("ModalPopup"), 5);
}

TEST(SafeCallTest, ComponentWalksStopEarlyAndPostedCallsSkipDeletedTargets)
{
    juce::Component root;
    juce::TextButton a, b, c;

    for (auto* x : {&a, &b, &c})
        root.addChildComponent(x);

    juce::StringArray visited;
    // Returning true from the callback ends the walk and makes callRecursive return true. b is the
    // second match, so c is not visited, and root is passed over because it is no TextButton.
    const auto found = callRecursive<juce::TextButton>(&root,
                                                       [&](juce::TextButton* t)
                                                       {
                                                           visited.add(t == &a ? "a" : t == &b ? "b" : "c");
                                                           return t == &b;
                                                       });
    EXPECT_TRUE(found);
    EXPECT_EQ(visited.joinIntoString(","), "a,b");

    auto posted = std::make_unique<juce::Component>();
    int calls = 0;
    // With true as the last argument the calls are posted instead of made at once, so the result
    // is false before any callback has run. The component is deleted before the loop gets to them,
    // and the count has to stay at 0.
    EXPECT_FALSE(callRecursive<juce::Component>(
        posted.get(),
        [&](juce::Component*)
        {
            ++calls;
            return false;
        },
        true));
    posted = nullptr;
    runMessages(20);
    EXPECT_EQ(calls, 0);
}

//==============================================================================

/** Three "List" pages: a column of a text input and a button, a branch
    chosen by "mode", and a closing text. */
const char* const threePages = R"({
  "Properties": {"Header": "Install QuarnOrvel", "Subtitle": "Three steps"},
  "LayoutData": {"StyleSheet": "Dark", "ConfirmClose": false, "DialogWidth": 600, "DialogHeight": 420},
  "Children": [
    {"Type": "List", "ID": "first", "Children": [
      {"Type": "SimpleText", "Text": "Where should it go?"},
      {"Type": "Column", "Children": [
        {"Type": "TextInput", "ID": "folder", "Text": "Folder", "Value": "/opt/quarn"},
        {"Type": "Button", "ID": "extras", "Text": "Extras", "ButtonType": "Toggle"}]}]},
    {"Type": "List", "Children": [
      {"Type": "Branch", "ID": "mode", "Children": [
        {"Type": "SimpleText", "Text": "Standard"},
        {"Type": "SimpleText", "Text": "Custom"},
        {"Type": "TextInput", "ID": "custom", "Text": "Custom path", "Required": true}]}]},
    {"Type": "List", "Children": [{"Type": "SimpleText", "Text": "Done", "Class": "a  .b c"}]}]})";

class DialogTest : public ::testing::Test
{
protected:
    // Leaves doc and state set to those of the latest call, so a test that calls it twice reads
    // the second State afterwards. The returned dialog belongs to the test body and goes before
    // these two members do.
    std::unique_ptr<Dialog> makeDialog(const juce::String& json)
    {
        doc = parse(json);
        state = new State(doc);
        auto d = std::make_unique<Dialog>(doc, *state, true);
        d->setFinishCallback(
            [this]
            {
                ++finished;
                finishTime = juce::Time::getMillisecondCounter();
            });
        d->applyStyle();
        d->refreshCurrentPage();
        return d;
    }

    // Records each "onFinish" call: the success flag in one array and the second argument, or a
    // void value when there is none, in the other. It registers on the current state, so
    // makeDialog has to come first and a second makeDialog drops the binding.
    void bindFinish()
    {
        state->setCustomFunction("onFinish",
                                 [this](const juce::var::NativeFunctionArgs& a)
                                 {
                                     onFinish.add(a.arguments[0]);
                                     onFinishValues.add(a.numArguments > 1 ? a.arguments[1] : juce::var());
                                     return juce::var();
                                 });
    }

    // the state fires "onFinish" when it goes: it goes first
    int finished = 0;
    juce::uint32 finishTime = 0;
    // Keep these above state: C++ destroys members in reverse order, so the function from
    // bindFinish can still append to them while the State is going.
    juce::Array<juce::var> onFinish, onFinishValues;
    juce::var doc;
    State::Ptr state;
};

TEST_F(DialogTest, AnEmptyDocumentGetsTheDefaults)
{
    auto d = makeDialog("{}");

    // A document without "Children" is given one empty List page, which the export below also
    // contains.
    EXPECT_EQ(d->getNumPages(), 1);
    EXPECT_EQ(d->getWidth(), 800);
    EXPECT_EQ(d->getHeight(), 600);
    EXPECT_EQ(d->getLayoutSettings().styleSheet, "Dark");
    EXPECT_TRUE(d->getLayoutSettings().confirmClose);
    EXPECT_EQ(d->getStyleData().backgroundColour.getARGB(), 0xff333333u);
    EXPECT_NE(dynamic_cast<factory::List*>(d->getCurrentPage()), nullptr);

    const auto exported = d->exportAsJSON();
    EXPECT_EQ(exported["Properties"]["Header"].toString(), "Header");
    EXPECT_EQ(exported["Properties"]["BinaryName"].toString(), "My Binary");
    EXPECT_EQ(exported["Properties"].getDynamicObject()->getProperties().size(), 9);
    EXPECT_EQ(exported["LayoutData"]["CloseMessage"].toString(), "Do you want to close this popup?");
    EXPECT_EQ(exported["Children"][0]["Type"].toString(), "List");
    EXPECT_EQ(exported["GlobalState"].getDynamicObject()->getProperties().size(), 0);

    // footer: Cancel, a spacer, Previous, Next
    auto& footer = d->getFooter();
    ASSERT_EQ(footer.getNumChildComponents(), 4);
    EXPECT_EQ(footer.getChildComponent(0), &d->cancelButton);
    EXPECT_EQ(footer.getChildComponent(2), &d->prevButton);
    EXPECT_EQ(footer.getChildComponent(3), &d->nextButton);
    // The only page is also the last one, and on the last page the button reads "Finish" instead
    // of "Next".
    EXPECT_EQ(d->nextButton.getButtonText(), "Finish");
}

TEST_F(DialogTest, PartialObjectsKeepTheirOwnDefaults)
{
    // The example texts such as "Header" are used when the whole "Properties" object is missing.
    // Once it is there, a missing key is just empty. In "LayoutData" a missing key keeps its own
    // default, hence a height of 600. "Children" as an object instead of an array still gives one
    // page.
    auto d = makeDialog(R"({"Properties": {"Subtitle": "s"}, "LayoutData": {"DialogWidth": 500}, "Children": {}})");

    EXPECT_EQ(d->exportAsJSON()["Properties"]["Header"].toString(), "");
    EXPECT_EQ(d->getWidth(), 500);
    EXPECT_EQ(d->getHeight(), 600);
    EXPECT_EQ(d->getNumPages(), 1);

    const Dialog::LayoutSettings l;
    // The centre of the area is (510, 410); taking off half of 800 x 600 gives (110, 110). The
    // area's own offset of 10 is part of that.
    EXPECT_EQ(l.getCentredBounds({10, 10, 1000, 800}), juce::Rectangle<int>(110, 110, 800, 600));
}

// A stored size beyond the int range is the nearest in the sizes a window may
// have; NaN (or what is no number) keeps the default.
TEST(DialogLayoutSettings, StoredSizesBeyondTheIntRangeAreTheNearestWindowSize)
{
    struct Case
    {
        juce::var width;
        int expected;
    };

    // Text is read as a number, so "99999999999" is clamped like 1.0e308. Infinity is clamped too
    // and only NaN falls back to the default. A fraction is cut off rather than rounded: 700.9
    // gives 700.
    const Case cases[] = {{1.0e308, 8192},
                          {-1.0e308, 0},
                          {std::numeric_limits<double>::infinity(), 8192},
                          {std::numeric_limits<double>::quiet_NaN(), 800},
                          {"99999999999", 8192},
                          {700.9, 700}};

    for (const auto& c : cases)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty("DialogWidth", c.width);
        o->setProperty("DialogHeight", c.width);
        Dialog::LayoutSettings l;
        l.fromVar(juce::var(o));
        EXPECT_EQ(l.dialogWidth, c.expected) << c.width.toString();
        // An expected 800 marks the NaN case, where the height keeps its own default of 600. This
        // works as long as no other case expects 800.
        EXPECT_EQ(l.dialogHeight, c.expected == 800 ? 600 : c.expected) << c.width.toString();
    }
}

TEST_F(DialogTest, NavigationWithProgressValidationAndFinish)
{
    auto d = makeDialog(threePages);
    bindFinish();

    juce::StringArray loads;
    // Registered after makeDialog has shown the first page, so the load of page 0 is not in the
    // list.
    state->setCustomFunction("onPageLoad",
                             [&](const juce::var::NativeFunctionArgs& a)
                             {
                                 loads.add(a.arguments[0].toString());
                                 return juce::var();
                             });

    EXPECT_EQ(d->getProgressText(), "Step 1 / 3");
    // The progress is the page index over the last index: 0/2, 1/2 and 2/2 for three pages.
    EXPECT_DOUBLE_EQ(d->getProgress(), 0.0);
    EXPECT_EQ(d->nextButton.getButtonText(), "Next");
    EXPECT_EQ(state->globalState["folder"].toString(), "/opt/quarn");

    ASSERT_TRUE(d->navigate(true));
    EXPECT_EQ(d->getProgressText(), "Step 2 / 3");
    EXPECT_DOUBLE_EQ(d->getProgress(), 0.5);
    EXPECT_EQ(d->nextButton.getButtonText(), "Next");

    // "mode" 5 selects no branch: the page stays and the branch is marked
    state->globalState.getDynamicObject()->setProperty("mode", 5);
    // The value was written straight into the global state, so the page is rebuilt for the branch
    // to pick it up.
    d->refreshCurrentPage();
    EXPECT_FALSE(d->navigate(true));
    EXPECT_EQ(state->currentPageIndex, 1);
    EXPECT_EQ(d->getErrorMessage(), "No branch selected");
    auto* branch = dynamic_cast<factory::Branch*>(d->findPageBaseForID("mode"));
    ASSERT_NE(branch, nullptr);
    EXPECT_TRUE(branch->isCurrentErrorElement());
    EXPECT_TRUE(simple_css::getSelectorString(*branch).contains(".error"));
    EXPECT_TRUE(branch->isHelpShown());

    // the third branch is a required field: the deepest failure is marked
    state->globalState.getDynamicObject()->setProperty("mode", 2);
    d->refreshCurrentPage();
    EXPECT_FALSE(d->navigate(true));
    // The branch contains the input, and both lie on the failing path. The mark goes to the input,
    // which is the one the user has to fill in.
    auto* custom = dynamic_cast<factory::TextInput*>(d->findPageBaseForID("custom"));
    ASSERT_NE(custom, nullptr);
    EXPECT_TRUE(custom->isCurrentErrorElement());

    custom->editor.setText("/srv", true);
    ASSERT_TRUE(d->navigate(true));
    EXPECT_EQ(d->getProgressText(), "Step 3 / 3");
    EXPECT_DOUBLE_EQ(d->getProgress(), 1.0);
    EXPECT_EQ(d->nextButton.getButtonText(), "Finish");
    // Page 1 is loaded by the first navigation and by each of the two refreshes, page 2 by the
    // last navigation. The two refused navigations load nothing.
    EXPECT_EQ(loads.joinIntoString(","), "1,1,1,2");

    const auto t0 = juce::Time::getMillisecondCounter();
    // Going forward from the last page finishes the dialog: "onFinish" runs inside this call,
    // while the host's callback waits for a timer and has not run yet.
    EXPECT_TRUE(d->navigate(true));
    ASSERT_EQ(onFinish.size(), 1);
    EXPECT_TRUE(static_cast<bool>(onFinish[0]));
    EXPECT_EQ(finished, 0);

    // Waits for at most 200 steps of 10 ms, about 2 s, and stops as soon as the callback has run.
    for (int i = 0; i < 200 && finished == 0; ++i)
        runMessages(10);

    EXPECT_EQ(finished, 1);
    // JUCE's timer thread counts a new timer down from its last wake-up, up to 100 ms before
    EXPECT_GE(finishTime - t0, 500u);
    // Both values are unsigned 32-bit, so the difference stays right even if the millisecond
    // counter wraps between them.
    EXPECT_LT(finishTime - t0, 1500u);

    // back without checks
    EXPECT_TRUE(d->navigate(false));
    EXPECT_EQ(state->currentPageIndex, 1);
}

TEST_F(DialogTest, CancelWithoutConfirmationFiresOnFinishFalse)
{
    auto d = makeDialog(threePages);
    bindFinish();

    d->cancel();

    // "onFinish" runs at once with the global values; the host's callback is posted
    ASSERT_EQ(onFinish.size(), 1);
    EXPECT_FALSE(static_cast<bool>(onFinish[0]));
    // The script function receives the live global object itself, not a copy of it.
    EXPECT_EQ(onFinishValues[0].getDynamicObject(), state->globalState.getDynamicObject());
    EXPECT_FALSE(d->isModalPageShown());
    EXPECT_EQ(finished, 0);
    runMessages(30);
    EXPECT_EQ(finished, 1);

    // the callback runs at most once
    d->cancelButton.triggerClick();
    runMessages(30);
    // The script function has no such limit: the second cancel calls it again with false, while
    // the host's count stays at 1.
    EXPECT_EQ(onFinish.size(), 2);
    EXPECT_EQ(finished, 1);
}

TEST_F(DialogTest, CancelWithConfirmationAsksFirst)
{
    // "ConfirmClose" is not given and defaults to true, so cancelling opens the question instead
    // of closing.
    auto d = makeDialog(R"({"LayoutData": {"CloseMessage": "Really?"}})");
    bindFinish();

    d->cancelButton.triggerClick();
    runMessages(20);
    // While the question is open nothing has been reported: "onFinish" has to wait for the answer.
    EXPECT_TRUE(d->isModalPageShown());
    EXPECT_EQ(onFinish.size(), 0);

    // a list of the default list properties holding the message as markdown
    auto* content = d->getModalContent();
    ASSERT_NE(dynamic_cast<factory::List*>(content), nullptr);
    EXPECT_EQ(content->getInfoObject()["Text"].toString(), "Title");
    EXPECT_FALSE(static_cast<bool>(content->getInfoObject()["Foldable"]));
    runa::test::renderOnBlack(*d, "multipage_close_confirmation.png");
    bool shown = false;
    // The callback returns false throughout, so the walk covers the whole content, and shown
    // becomes true if one of the markdown texts matches.
    callRecursive<juce::Component>(content,
                                   [&](juce::Component* c)
                                   {
                                       if (auto* md = dynamic_cast<factory::MarkdownText*>(c))
                                           shown |= md->getInfoObject()["Text"].toString() == "Really?";
                                       return false;
                                   });
    EXPECT_TRUE(shown);

    // Return accepts the question, and the dialog then closes as it does without one: "onFinish"
    // gets false at once and the host's callback follows through the loop.
    EXPECT_TRUE(d->keyPressed(juce::KeyPress(juce::KeyPress::returnKey)));
    runMessages(30);
    ASSERT_EQ(onFinish.size(), 1);
    EXPECT_FALSE(static_cast<bool>(onFinish[0]));
    EXPECT_EQ(finished, 1);
}

TEST_F(DialogTest, ValuesAreWrittenUndoablyAndLogged)
{
    auto d = makeDialog(threePages);
    auto* input = dynamic_cast<factory::TextInput*>(d->findPageBaseForID("folder"));
    ASSERT_NE(input, nullptr);

    input->writeState("/usr/local");
    // Writing the same value again must not add an undo step. If it did, the single undo() below
    // would leave "/usr/local" in place.
    input->writeState("/usr/local");
    EXPECT_EQ(state->globalState["folder"].toString(), "/usr/local");

    ASSERT_TRUE(d->getUndoManager().undo());
    EXPECT_EQ(state->globalState["folder"].toString(), "/opt/quarn");
    ASSERT_TRUE(d->getUndoManager().redo());
    EXPECT_EQ(state->globalState["folder"].toString(), "/usr/local");

    // The second item of a log entry is its text. The redo was the last write, so the entry shows
    // the value it restored.
    EXPECT_EQ(std::get<1>(state->eventLogger.getLastValue()), "state.folder = \"/usr/local\"");

    // a stored value wins over "Value" when the page is built again
    d->refreshCurrentPage();
    EXPECT_EQ(state->globalState["folder"].toString(), "/usr/local");
}

TEST_F(DialogTest, ContainersScopeTheirChildrenAndClasses)
{
    auto d = makeDialog(R"({"Children": [{"Type": "List", "ID": "opts", "UseChildState": true, "Children": [
        {"Type": "TextInput", "ID": "name", "Value": "x"},
        {"Type": "SimpleText", "Text": "t", "Class": "a  .b c"},
        {"Type": "Button", "ID": "flag", "Value": false}]}]})");

    // With "UseChildState" the values go into an object named after the list's ID instead of the
    // top level. The text element has no ID and leaves no entry, while a false default is stored
    // like other values.
    EXPECT_EQ(juce::JSON::toString(state->globalState, true), R"({"opts": {"name": "x", "flag": false}})");

    // The text has no ID, so it is looked up by its object in doc. This needs the dialog to work
    // on that same object.
    auto* text = dynamic_cast<factory::SimpleText*>(d->findPageBaseForInfoObject(doc["Children"][0]["Children"][1]));
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(text->getNumChildComponents(), 1);
    auto& shown = *text->getChildComponent(0);
    // Extra spaces are dropped and the leading dot is optional, so "a  .b c" gives the three
    // classes a, b and c. They are set on the inner component that shows the text, not on the
    // element around it.
    EXPECT_TRUE(simple_css::getSelectorString(shown).endsWith(" .a .b .c")) << simple_css::getSelectorString(shown);
}

TEST_F(DialogTest, ExportDropsOnValueAndRoundTrips)
{
    // a font by name: the style reads back as it was written
    auto json = parse(threePages);
    json.getDynamicObject()->setProperty("StyleData", parse(R"({"Font": "Lato", "BoldFont": "Lato"})"));
    auto d = makeDialog(juce::JSON::toString(json));

    // A juce::var shares its object when copied, so setting a property through page changes the
    // live document in doc.
    auto page = doc["Children"][0];
    page.getDynamicObject()->setProperty("onValue", "live");
    page["Children"][1]["Children"][0].getDynamicObject()->setProperty("onValue", 1);
    // The removal has to reach objects inside arrays of the global state as well, and must leave
    // their other keys, such as "keep", in place.
    state->globalState.getDynamicObject()->setProperty("list", parse(R"([{"onValue": 2, "keep": 3}])"));

    const auto first = d->exportAsJSON();
    const auto second = d->exportAsJSON();
    const auto text = juce::JSON::toString(first);

    EXPECT_FALSE(text.contains("onValue"));
    EXPECT_TRUE(text.contains("\"keep\""));
    EXPECT_EQ(text, juce::JSON::toString(second));
    // The export strips a copy: the live document keeps its "onValue".
    EXPECT_TRUE(page.hasProperty("onValue"));

    // key order of the written document
    juce::StringArray keys;

    for (const auto& nv : first.getDynamicObject()->getProperties())
        keys.add(nv.name.toString());

    // The order is fixed, since the round trip below compares whole texts and a different order
    // would make equal documents differ.
    EXPECT_EQ(keys.joinIntoString(","), "StyleData,Properties,LayoutData,GlobalState,Children,Assets");

    // read back: the same document again
    State::Ptr s2 = new State(first);
    // Built from the exported object without a page being shown, so the text compared next depends
    // on reading and writing alone.
    Dialog d2(first, *s2, true);
    EXPECT_EQ(juce::JSON::toString(d2.exportAsJSON()), text);
}

TEST_F(DialogTest, FontsOfAssetsAreWrittenAsReferences)
{
    juce::MemoryBlock font;

    if (!juce::File("/usr/share/fonts/truetype/lato/Lato-Regular.ttf").loadFileAsData(font))
        GTEST_SKIP() << "no Lato on this machine";

    juce::MemoryBlock frame;
    // The asset's "Data" is expected in the compressed form that compressBlock makes, not as the
    // raw font bytes.
    ASSERT_TRUE(Asset::compressBlock(font, frame).wasOk());

    auto document = parse(R"({"StyleData": {"Font": "${lato}"}, "Assets": [{"Type": 2, "ID": "lato"}]})");
    document["Assets"][0].getDynamicObject()->setProperty("Data", frame);

    State::Ptr s = new State(document);
    Dialog d(document, *s, true);
    const auto exported = d.exportAsJSON();
    // The font came in through an asset ID in "${...}", and it has to go out the same way. With
    // the typeface name instead, the document would depend on the font being installed where it is
    // opened.
    EXPECT_EQ(exported["StyleData"]["Font"].toString(), "${lato}");

    State::Ptr s2 = new State(exported);
    Dialog d2(exported, *s2, true);
    // The second dialog has just the exported document to go by, so equal names show that the
    // asset travelled with it and the reference was resolved again.
    EXPECT_EQ(d2.getStyleData().f.getTypefaceName(), d.getStyleData().f.getTypefaceName());
}

TEST_F(DialogTest, IconsAndPageEdits)
{
    auto d = makeDialog(threePages);

    // "retry" has a path but is not listed among the known names, while "help" is listed once
    // however often it is asked for.
    EXPECT_FALSE(d->createPath("retry").isEmpty());
    EXPECT_FALSE(d->getKnownIconNames().contains("retry"));
    d->createPath("help");
    d->createPath("help");
    EXPECT_EQ(d->getKnownIconNames().joinIntoString(","), "help");
    EXPECT_TRUE(d->createPath("unknown").isEmpty());

    // The pages are 0 to 2, so 3 is out of range and the current page stays.
    d->setCurrentPage(3);
    EXPECT_EQ(state->currentPageIndex, 0);

    auto single = makeDialog("{}");
    EXPECT_TRUE(single->removeCurrentPage());
    EXPECT_EQ(single->getNumPages(), 0);
    // state now belongs to the second dialog. With its only page removed the index is -1, so code
    // that uses the index has to allow for a dialog without pages.
    EXPECT_EQ(state->currentPageIndex, -1);
}

TEST_F(DialogTest, TwoDialogsShareOneState)
{
    auto d = makeDialog(threePages);
    {
        // A dialog enters itself in the state's list when it is built and leaves it when it is
        // destroyed, so the count falls back to 1 after this block.
        Dialog second(doc, *state, true);
        EXPECT_EQ(state->currentDialogs.size(), 2);
    }

    EXPECT_EQ(state->currentDialogs.size(), 1);
    EXPECT_EQ(state->getFirstDialog(), d.get());
}

TEST_F(DialogTest, DeepDocumentsFailToParseAndDeepContainersStop)
{
    // Starts as 1, so that the void value checked below shows that a failed parse clears the
    // result instead of leaving the old value.
    juce::var result = 1;
    const auto deepText = juce::String::repeatedString("[", 5000) + juce::String::repeatedString("]", 5000);
    const auto r = State::parseJSON(deepText, result);
    EXPECT_TRUE(r.failed());
    EXPECT_TRUE(result.isVoid());
    EXPECT_TRUE(State::parseJSON(R"({"Children": [[[1]]]})", result).wasOk());

    // built in code, past the bound of the text check
    auto leaf = parse(R"({"Type": "List", "ID": "leaf"})");
    auto top = leaf;

    // Each round puts the previous list inside a new one, so "leaf" ends up below 300 lists.
    for (int i = 0; i < 300; ++i)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty("Type", "List");
        o->setProperty("Children", juce::Array<juce::var>({top}));
        top = juce::var(o);
    }

    auto document = juce::var(new juce::DynamicObject());
    document.getDynamicObject()->setProperty("Children", juce::Array<juce::var>({top}));
    State::Ptr s = new State(document);
    Dialog d(document, *s, true);
    d.refreshCurrentPage();

    int depth = 0;
    callRecursive<factory::Container>(&d,
                                      [&](factory::Container* c)
                                      {
                                          depth = juce::jmax(depth, c->getNestingDepth());
                                          return false;
                                      });
    // Containers are built down to the bound and no further. "leaf" lies below it, so no component
    // exists for it and the lookup gives null, although the document still contains it.
    EXPECT_EQ(depth, State::MaxNestingDepth);
    EXPECT_EQ(d.findPageBaseForID("leaf"), nullptr);
}

TEST(DialogDocumentText, AStateOfManyValuesIsReadInTimeThatGrowsWithIt)
{
    auto document = [](int count)
    {
        juce::MemoryOutputStream text;
        text << "{\"GlobalState\": {";

        for (int i = 0; i < count; ++i)
            text << (i == 0 ? "" : ", ") << "\"v" << i << "\": " << i;

        text << "}, \"Children\": []}";
        return text.toString();
    };

    juce::var read;
    ASSERT_TRUE(State::parseJSON(document(3), read).wasOk());
    EXPECT_EQ(static_cast<int>(read["GlobalState"]["v2"]), 2);

    std::map<int, juce::String> texts;
    // Comparing each new name with the ones before it would make the work grow with the square of
    // the count: four times the names would cost about sixteen times as much. The bound rules that
    // out.
    const auto growth = runa::test::costGrowthAtFourTimes(
        [&](int n)
        {
            juce::var result;
            EXPECT_TRUE(State::parseJSON(texts.try_emplace(n, document(n)).first->second, result).wasOk());
        },
        8000);

    EXPECT_LT(growth, runa::test::linearGrowthBound);

    // a text of more names than the readers keep fails with the reader's message
    const auto r = State::parseJSON(document(JsonReader::maximumDistinctNames + 10), read);
    EXPECT_TRUE(r.getErrorMessage().contains("distinct property names")) << r.getErrorMessage();
}

TEST_F(DialogTest, JobsHoldTheButtonsAndASideTabHostShowsItsFirstPage)
{
    auto d = makeDialog(threePages);

    struct GateJob : public State::Job
    {
        GateJob(State& s) : Job(s, {}) {}
        juce::Result run() override
        {
            // Keeps the job running until the test signals, so that the buttons can be checked
            // while it is at work. The limit of 5 s keeps a failing test from hanging.
            gate.wait(5000);
            return juce::Result::ok();
        }
        juce::WaitableEvent gate;
    };

    // This reference keeps the job alive, so that its gate can still be signalled whatever the
    // state does with its own.
    juce::ReferenceCountedObjectPtr<GateJob> j = new GateJob(*state);
    // Asks for a step forward once the job is done, which is why the page index goes from 0 to 1
    // without a call to navigate().
    state->navigateOnFinish = true;
    state->addJob(j.get());
    EXPECT_FALSE(d->nextButton.isEnabled());
    EXPECT_FALSE(d->prevButton.isEnabled());

    j->gate.signal();

    for (int i = 0; i < 200 && state->getCurrentJob() != nullptr; ++i)
        runMessages(5);

    // The buttons and the waiting navigation may follow after the job has left the state, so the
    // loop runs a little longer.
    runMessages(30);
    EXPECT_TRUE(d->nextButton.isEnabled());
    EXPECT_EQ(state->currentPageIndex, 1) << "the waiting navigation went on";

    struct Host : public SideTabHost
    {
        bool setSideTab(State*, Dialog*) override { return true; }
        void refreshSideTab() override { ++refreshes; }
        std::unique_ptr<Dialog> createSideDialog() override
        {
            return std::make_unique<Dialog>(juce::JSON::parse(threePages), *sideState, true);
        }

        State::Ptr sideState = new State(juce::var());
        int refreshes = 0;
    };

    Host host;
    host.setSize(400, 300);
    // Calls createSideDialog(), keeps the dialog it returns, fits it to the host's bounds and
    // shows page 0.
    host.showSideDialog();
    ASSERT_NE(host.getSideDialog(), nullptr);
    EXPECT_EQ(host.getSideDialog()->getBounds(), host.getLocalBounds());
    EXPECT_EQ(host.sideState->currentPageIndex, 0);
    EXPECT_NE(host.getSideDialog()->getCurrentPage(), nullptr);

    // F5 in the side dialog is passed on to its host, which counts the refresh.
    EXPECT_TRUE(host.getSideDialog()->keyPressed(juce::KeyPress(juce::KeyPress::F5Key)));
    EXPECT_EQ(host.refreshes, 1);
    EXPECT_FALSE(host.propertyEditorSheets.isEmpty());
}

TEST_F(DialogTest, TextQuestionsGoThroughThePresenter)
{
    struct Answering : public DialogPresenter
    {
        juce::String askForText(const juce::String& title, const juce::String&, const juce::String& initial) override
        {
            asked << title << ":" << initial;
            return answer;
        }

        juce::String asked, answer;
    };

    auto d = makeDialog("{}");
    Answering presenter;
    // setCurrent() returns the presenter it replaces. That one is put back at the end because this
    // one is a local; the checks between are EXPECTs, since a failed ASSERT would return before
    // that.
    auto* before = DialogPresenter::setCurrent(&presenter);

    presenter.answer = "Rename";
    EXPECT_EQ(d->getStringFromModalInput("Page name", "Page 1"), "Rename");
    presenter.answer = {};
    // An empty answer comes back as empty text and is not replaced by the initial "x".
    EXPECT_EQ(d->getStringFromModalInput("Again", "x"), "");
    // Both questions are appended without a separator: "Page name:Page 1" and then "Again:x".
    EXPECT_EQ(presenter.asked, "Page name:Page 1Again:x");

    DialogPresenter::setCurrent(before);
}

TEST_F(DialogTest, ScreenshotsOfTheTemplates)
{
    for (const auto* sheet : {"Dark", "Bright"})
    {
        auto json = parse(threePages);
        // json["LayoutData"] refers to the object inside json, so the change is part of the text
        // that makeDialog parses.
        json["LayoutData"].getDynamicObject()->setProperty("StyleSheet", sheet);
        auto d = makeDialog(juce::JSON::toString(json));
        d->resized();
        runMessages(30);

        const auto img =
            test::renderOnBlack(*d, ("multipage_dialog_" + juce::String(sheet).toLowerCase() + ".png").toRawUTF8());
        // Takes a point at the left edge, halfway down. Red there would mean that the sheet's
        // "body" rule did not reach the dialog, as the last case shows.
        const auto corner = img.getPixelAt(2, img.getHeight() / 2);
        EXPECT_NE(corner, juce::Colour(0xffff0000)) << sheet;
    }

    // without a "body" rule the dialog paints red
    auto d = makeDialog(R"({"LayoutData": {"StyleSheet": "Neon"}})");
    const auto img = test::renderOnBlack(*d, "multipage_dialog_no_body.png");
    EXPECT_EQ(img.getPixelAt(5, 5), juce::Colour(0xffff0000));
}

TEST(DialogContainers, AContainerOfManyChildrenIsTakenDownInTimeThatGrowsWithThem)
{
    State::Ptr state = new State(juce::var());
    Dialog dialog(juce::var(), *state, true);
    dialog.setSize(600, 400);

    // Builds a list of count spacers through the shared factory, as a dialog would, but leaves it
    // outside the page tree. The children are counted after postInit(), so a list that was not
    // filled cannot pass for one that is quickly deleted.
    auto makeList = [&](int count)
    {
        juce::MemoryOutputStream text;
        text << R"({"Type": "List", "Children": [)";

        for (int i = 0; i < count; ++i)
            text << (i == 0 ? "" : ",") << R"({"Type": "Spacer"})";

        text << "]}";
        std::unique_ptr<Dialog::PageBase> list(
            Factory::getShared().create(dialog, 600, juce::JSON::parse(text.toString())));
        list->postInit();
        EXPECT_EQ(list->getNumChildComponents(), count);
        return list;
    };

    // built before, so that only their deletion is timed
    std::map<int, std::vector<std::unique_ptr<Dialog::PageBase>>> lists;
    const auto growth = runa::test::costGrowthAtFourTimes(
        [&](int n)
        {
            // Keyed by size, so each size has its own stock of lists. What is left over goes
            // before dialog, since lists is declared after it and its elements were created on
            // that dialog.
            auto& built = lists[n];

            if (built.empty())
                for (int i = 0; i < 3; ++i)
                    built.push_back(makeList(n));

            built.pop_back();
        },
        4000);

    // If each child were searched for among its siblings on removal, deleting a list would take
    // time in proportion to the square of its length and break this bound.
    EXPECT_LT(growth, runa::test::linearGrowthBound);
    state->finish();
}

} // namespace
} // namespace runa::multipage
