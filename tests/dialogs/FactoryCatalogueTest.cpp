/*
 * Drives the element factory through small JSON pages and compares what comes out with tables of
 * expected values. The tables cover the type names and their grouping, the class family each name
 * builds, the descriptions shown in the editor, the properties filled in during construction,
 * placeholder content and infos made in code. The elements are mostly reached through the dialog
 * that the fixture builds from the JSON; some tests call the factory directly when they need to
 * keep hold of the object that is passed in. Adding or renaming a type means updating several of
 * these tables together.
 */
#include "dialogs/Factory.h"

#include "dialogs/BackgroundTask.h"
#include "dialogs/CodeEditor.h"
#include "dialogs/Constants.h"
#include "dialogs/Container.h"
#include "dialogs/DownloadTask.h"
#include "dialogs/LabelledComponent.h"
#include "dialogs/MarkdownText.h"
#include "tests/RenderedImage.h"
#include "tests/dialogs/DialogFixture.h"

namespace runa::multipage::test
{

class FactoryCatalogueTest : public DialogFixture
{
protected:
    /** A page holding one element of the type (with the extra properties),
        and that element. */
    Dialog::PageBase* single(const juce::String& type, const juce::String& extra = {})
    {
        // The extra text is spliced in behind the Text property, so it has to bring its own
        // leading comma. For "Skip" and the trigger used below the page reads [{"Type": "Skip",
        // "Text": "t", "EventTrigger": "OnCall"}].
        makePage(R"([{"Type": ")" + type + R"(", "Text": "t")" + extra + "}]");
        auto* list = dialog->getCurrentPage();

        // The cast passes over child components that are not page elements. The first element
        // found is returned, and a page without one gives null, which the caller has to check.
        for (auto* c : list->getChildren())
            if (auto* p = dynamic_cast<Dialog::PageBase*>(c))
                return p;

        return nullptr;
    }
};

TEST_F(FactoryCatalogueTest, TheEditorListGroupsTheTypesInRegistrationOrder)
{
    // StringArray equality depends on order, so a type registered at another position fails here
    // even if the set of names is the same. The entries in asterisks are the four group headings;
    // the other 41 are type names. RelativeFileLoader is listed under the constants although the
    // next test finds it to be an immediate action, so group and class family need not agree.
    const juce::StringArray expected{"**UI Elements**",
                                     "FileSelector",
                                     "Choice",
                                     "ColourChooser",
                                     "Button",
                                     "TextInput",
                                     "CodeEditor",
                                     "Table",
                                     "TagList",
                                     "**Layout**",
                                     "Branch",
                                     "Column",
                                     "Spacer",
                                     "Image",
                                     "HtmlElement",
                                     "List",
                                     "SimpleText",
                                     "MarkdownText",
                                     "Placeholder",
                                     "EventLogger",
                                     "**Actions**",
                                     "Skip",
                                     "Launch",
                                     "DummyWait",
                                     "LambdaTask",
                                     "DownloadTask",
                                     "UnzipTask",
                                     "CommandLineTask",
                                     "RlacDecoder",
                                     "AppDataFileWriter",
                                     "HttpRequest",
                                     "FileAction",
                                     "CopyAsset",
                                     "CopySiblingFile",
                                     "JavascriptFunction",
                                     "ClipboardLoader",
                                     "CoallascatedTask",
                                     "**Constants**",
                                     "RelativeFileLoader",
                                     "ProjectInfo",
                                     "PluginDirectories",
                                     "PersistentSettings",
                                     "OperatingSystem",
                                     "FileLogger",
                                     "DirectoryScanner"};

    EXPECT_EQ(Factory().getCategoryList(), expected);
}

TEST_F(FactoryCatalogueTest, EveryTypeBuildsItsKindOfElement)
{
    // The families are told apart by base class. Other collects the elements that match none of
    // the four casts below, such as Spacer, Image or Table.
    enum Kind
    {
        Labelled,
        Layout,
        Immediate,
        Task,
        Constant,
        Other
    };

    // The casts are tried in order and the first match decides, so an element that fitted two
    // families would be reported as the earlier one. Adding a family means placing its cast with
    // that in mind.
    auto kindOf = [](Dialog::PageBase* p)
    {
        if (dynamic_cast<factory::LabelledComponent*>(p) != nullptr)
            return Labelled;
        if (dynamic_cast<factory::Container*>(p) != nullptr)
            return Layout;
        if (dynamic_cast<factory::BackgroundTask*>(p) != nullptr)
            return Task;
        if (dynamic_cast<factory::ImmediateAction*>(p) != nullptr)
            return Immediate;
        if (dynamic_cast<factory::Constants*>(p) != nullptr)
            return Constant;
        return Other;
    };

    const std::pair<const char*, Kind> cases[] = {
        {"Branch", Layout},
        {"FileSelector", Labelled},
        {"Choice", Labelled},
        {"ColourChooser", Labelled},
        {"Column", Layout},
        {"Spacer", Other},
        {"Image", Other},
        {"HtmlElement", Other},
        {"List", Layout},
        {"SimpleText", Other},
        {"MarkdownText", Other},
        {"Placeholder", Other},
        {"Button", Labelled},
        {"TextInput", Labelled},
        {"Skip", Immediate},
        {"Launch", Immediate},
        {"DummyWait", Task},
        {"LambdaTask", Task},
        {"DownloadTask", Task},
        {"UnzipTask", Task},
        {"CommandLineTask", Task},
        {"RlacDecoder", Task},
        {"AppDataFileWriter", Immediate},
        {"RelativeFileLoader", Immediate},
        {"HttpRequest", Task},
        {"CodeEditor", Labelled},
        {"FileAction", Immediate},
        {"ProjectInfo", Constant},
        {"PluginDirectories", Constant},
        {"PersistentSettings", Constant},
        {"CopyAsset", Task},
        {"CopySiblingFile", Task},
        {"OperatingSystem", Constant},
        {"EventLogger", Other},
        {"FileLogger", Constant},
        {"JavascriptFunction", Immediate},
        {"Table", Other},
        {"TagList", Other},
        {"DirectoryScanner", Constant},
        {"ClipboardLoader", Immediate},
        {"CoallascatedTask", Task},
    };

    // Comparing the sizes first makes a newly registered type without a row here fail, instead of
    // going unnoticed. It is an assertion, so the loop does not run with an incomplete table.
    ASSERT_EQ(static_cast<int>(std::size(cases)), Factory().getIdList().size());

    for (const auto& [type, kind] : cases)
    {
        // "OnCall" keeps the actions from running while the page is built
        auto* p = single(type, R"(, "EventTrigger": "OnCall")");
        // Stops before the pointer is used below; the streamed type names the row that failed.
        ASSERT_NE(p, nullptr) << type;
        // The info object is the JSON the element was built from, so this shows that the element
        // found belongs to this row.
        EXPECT_EQ(p->getInfoObject()["Type"].toString(), type);
        EXPECT_EQ(kindOf(p), kind) << type;

        // constants and spacers take no room on the page
        if (kind == Constant || juce::String(type) == "Spacer")
        {
            EXPECT_EQ(p->getHeight(), 0) << type;
        }
    }

    // the names match exactly
    EXPECT_EQ(Factory().create(juce::JSON::parse(R"({"Type": "textinput"})"))->hasCreator(), false);
}

TEST_F(FactoryCatalogueTest, ActionsAndConstantsDescribeThemselves)
{
    // The extra text is inserted after the EventTrigger property and, like in single(), starts
    // with a comma when it is not empty.
    struct Case
    {
        const char* type;
        const char* extra;
        const char* description;
    };

    const Case cases[] = {
        {"AppDataFileWriter", R"(, "ID": "link")", "writeAppDataFile(link)"},
        {"ClipboardLoader", R"(, "Target": "field")", "loadClipboard(field)"},
        {"CoallascatedTask", "", "CoallascatedTask"},
        {"CommandLineTask", "", "CommandLineTask"},
        {"CopyAsset", "", "CopyAsset"},
        {"CopySiblingFile", "", "CopySiblingFile"},
        {"DownloadTask", "", "Download Task"},
        {"DummyWait", "", "Dummy Wait"},
        {"FileAction", "", "FileAction"},
        {"RlacDecoder", "", "RLAC Decoder"},
        {"HttpRequest", "", "HttpRequest"},
        {"JavascriptFunction", "", "function() {...}"},
        {"LambdaTask", "", "Lambda Task"},
        {"Launch", R"(, "Text": "$site/help")", "launch(\"https://example.org/help\")"},
        {"RelativeFileLoader", "", "FileLoader"},
        {"Skip", "", "skipPage()"},
        {"UnzipTask", "", "Unzip Action"},
        {"DirectoryScanner", "", "Directory Scanner"},
        {"FileLogger", "", "FileLogger"},
        {"OperatingSystem", "", "Operating System"},
        {"PersistentSettings", "", "PersistentSettings"},
        {"PluginDirectories", "", "Plugin Directories"},
        {"ProjectInfo", "", "Project Info"},
    };

    for (const auto& c : cases)
    {
        // The second argument is the global state of the dialog, where the $site of the Launch row
        // is looked up.
        makePage(R"([{"Type": ")" + juce::String(c.type) + R"(", "EventTrigger": "OnCall")" + c.extra + "}]",
                 R"({"site": "https://example.org"})");
        Dialog::PageBase* p = nullptr;

        // The assignment inside the condition leaves the pointer at the first element found. If no
        // child is an element it ends as null, both casts below fail, and the row is reported by
        // the last branch.
        for (auto* child : dialog->getCurrentPage()->getChildren())
            if ((p = dynamic_cast<Dialog::PageBase*>(child)) != nullptr)
                break;

        // Actions and constants have separate base classes that each offer getDescription, hence
        // the two casts. ADD_FAILURE does not return, so one wrong row does not hide the results
        // of the rows after it.
        if (auto* a = dynamic_cast<factory::Action*>(p))
            EXPECT_EQ(a->getDescription(), c.description) << c.type;
        else if (auto* k = dynamic_cast<factory::Constants*>(p))
            EXPECT_EQ(k->getDescription(), c.description) << c.type;
        else
            ADD_FAILURE() << c.type << " is neither an action nor a constant";
    }

    // the editor view shows the condition on the ID
    makePage(R"([{"Type": "Skip", "ID": "jump", "EventTrigger": "OnCall"},
                 {"Type": "Skip", "EventTrigger": "OnCall"}])");
    juce::StringArray captions;

    for (auto* child : dialog->getCurrentPage()->getChildren())
        if (auto* a = dynamic_cast<factory::Action*>(child))
            captions.add(a->getCaption());

    // The first action has the ID "jump", so its description is wrapped in a condition on that
    // name. The second has no ID and shows the bare description after the same prefix.
    EXPECT_EQ(captions, juce::StringArray({"Action: if (jump) { skipPage(); }", "Action: skipPage()"}));
}

TEST_F(FactoryCatalogueTest, ConstructionFillsMissingProperties)
{
    // This text has to match the script that the factory fills in character by character,
    // including the tabs and the final semicolon.
    const auto defaultScript = juce::String("function onResponse(status, obj)\n"
                                            "{\n"
                                            "\tif(status == 200)\n"
                                            "\t{\n"
                                            "\t\treturn \"\";\n"
                                            "\t}\n"
                                            "\telse\n"
                                            "\t{\n"
                                            "\t\treturn \"some error\";\n"
                                            "\t}\n"
                                            "};");

    // Each row names a type, the properties it starts with, and the value one property should have
    // after construction.
    struct Case
    {
        const char* type;
        const char* extra;
        const char* property;
        juce::var expected;
    };

    // An empty Code is treated differently by type: JavascriptFunction keeps an explicit empty
    // string and fills in its hint when the property is absent, while HttpRequest replaces both an
    // absent and an empty Code with the default script. CallOnNext is an input that turns into the
    // OnSubmit trigger.
    const Case cases[] = {
        {"Skip", "", "EventTrigger", "OnPageLoad"},
        {"DummyWait", R"(, "CallOnNext": true)", "EventTrigger", "OnSubmit"},
        {"JavascriptFunction", "", "Code", "// Enter the code here..."},
        {"JavascriptFunction", R"(, "Code": "")", "Code", ""},
        {"CommandLineTask", "", "Code", ""},
        {"HttpRequest", "", "Code", defaultScript},
        {"HttpRequest", R"(, "Code": "")", "Code", defaultScript},
        {"HttpRequest", "", "Parameters", "{}"},
        {"HttpRequest", R"(, "Parameters": "{\"a\": 1}")", "Parameters", R"({"a": 1})"},
    };

    for (const auto& c : cases)
    {
        // the page's own copy of the object is what the element completed
        makePage(R"([{"Type": ")" + juce::String(c.type) + "\"" + c.extra + R"(, "EventTrigger": "OnCall"}])");
        auto* p = dynamic_cast<Dialog::PageBase*>(dialog->getCurrentPage()->getChildComponent(0));
        ASSERT_NE(p, nullptr) << c.type;

        // The page above was built with "OnCall", so it can't show which trigger is filled in when
        // none is given. These rows build a second element from an object without one.
        if (juce::String(c.property) == "EventTrigger")
        {
            // built without a trigger of its own
            auto obj = juce::JSON::parse(R"({"Type": ")" + juce::String(c.type) + "\"" + c.extra + "}");
            // A juce::var holding an object shares it by reference count, so the properties added
            // during construction can be read from obj afterwards.
            std::unique_ptr<Dialog::PageBase> e(Factory().create(*dialog, 400, obj));
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(obj[c.property], c.expected) << c.type << c.extra;
            // In the DummyWait row CallOnNext has been turned into the trigger and removed; in the
            // Skip row it was never there.
            EXPECT_FALSE(obj.hasProperty("CallOnNext"));
            // Skips the comparison below, which would read "OnCall" from the page's element.
            continue;
        }

        EXPECT_EQ(p->getInfoObject()[c.property], c.expected) << c.type << c.extra;
    }

    auto composite = juce::JSON::parse(R"({"Type": "CoallascatedTask"})");
    std::unique_ptr<Dialog::PageBase> e(Factory().create(*dialog, 400, composite));
    // An assertion, because getArray() returns null for a value that is not an array and the next
    // line dereferences it.
    ASSERT_TRUE(composite["Children"].isArray());
    EXPECT_EQ(composite["Children"].getArray()->size(), 0);
}

TEST_F(FactoryCatalogueTest, APlaceholderShowsItsRegisteredContentOrNamesItsType)
{
    // Counts its initialisations and fails its check with a fixed text, so the test can see both
    // that the placeholder initialised the content and that the content's result reaches the
    // caller.
    struct Recorded : public PlaceholderContentBase
    {
        Recorded(Dialog& d, const juce::var& obj) : PlaceholderContentBase(d, obj) {}

        void postInit() override { ++inits; }
        juce::Result checkGlobalState(const juce::var&) override { return juce::Result::fail("not ready"); }

        int inits = 0;
    };

    // The placeholder asks for the content type "Meter"; the rows below vary what is registered
    // under which name.
    const auto document =
        R"({"Children": [{"Type": "List", "Children": [{"Type": "Placeholder", "ID": "p", "ContentType": "Meter"}]}]})";

    // An empty registered name means that nothing is registered. The custom flag tells whether the
    // recorded content is expected to show up.
    struct Case
    {
        const char* registered;
        bool returnsContent;
        bool custom;
    };

    // Only the second row supplies content for "Meter". Nothing registered, a creator that returns
    // null and a creator under another name lead to the dummy content.
    const Case cases[] = {{"", false, false}, {"Meter", true, true}, {"Meter", false, false}, {"Other", true, false}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.registered) + (c.returnsContent ? " with content" : " without content"));
        // The dialog was constructed with a reference to the current state, so it is released
        // before that state is replaced.
        dialog = nullptr;
        doc = juce::JSON::parse(document);
        state = new State(doc);
        // Built by hand instead of through makePage, because the content type has to be registered
        // between constructing the dialog and building its page.
        dialog = std::make_unique<Dialog>(doc, *state, true);

        if (juce::String(c.registered).isNotEmpty())
        {
            const bool returns = c.returnsContent;
            dialog->registerContentType(c.registered,
                                        [returns](Dialog& d, const juce::var& obj) -> PlaceholderContentBase*
                                        { return returns ? new Recorded(d, obj) : nullptr; });
        }

        dialog->setSize(600, 400);
        dialog->applyStyle();
        // Builds the page with the creators registered above, so this has to come after
        // registerContentType.
        dialog->refreshCurrentPage();

        auto* p = find<factory::Placeholder>("p");
        ASSERT_NE(p, nullptr);

        if (c.custom)
        {
            auto* r = dynamic_cast<Recorded*>(&p->getContent());
            ASSERT_NE(r, nullptr);
            // Exactly one postInit call is expected; a second one would run the setup of real
            // content twice.
            EXPECT_EQ(r->inits, 1);
            // The failure comes from the content, so this shows that the placeholder passes the
            // check on instead of answering by itself.
            EXPECT_EQ(p->check(state->globalState).getErrorMessage(), "not ready");
        }
        else
        {
            auto* dummy = dynamic_cast<DummyContent*>(&p->getContent());
            ASSERT_NE(dummy, nullptr);
            // The name comes from the ContentType property, so the text is the same when another
            // type is registered.
            EXPECT_EQ(dummy->getText(), "Placeholder for Meter");
            EXPECT_TRUE(p->check(state->globalState).wasOk());
            EXPECT_GE(p->getHeight(), 32);
            // The dummy fills the placeholder completely, starting at its origin.
            EXPECT_EQ(p->getContent().getBounds(), p->getLocalBounds());
        }
    }

    // Draws the dialog left by the last row, which shows the dummy content.
    runa::test::renderOnBlack(*dialog, "multipage_placeholder.png");
}

// Infos made in code carry only their type and build exactly that class.
TEST_F(FactoryCatalogueTest, InfosMadeInCodeBuildTheirType)
{
    // An empty page is enough here: the elements are created directly and need the dialog just as
    // their host.
    makePage("[]");

    using Info = Dialog::PageInfo;
    using Check = std::function<bool(Dialog::PageBase*)>;

    // Takes a typed null pointer purely to carry the class into the lambda. The pointer is not
    // read; decltype turns it into the target of the cast, so a Button argument gives a check that
    // passes for a factory::Button or a class derived from it.
    auto is = [](auto* typed)
    { return Check([](Dialog::PageBase* p) { return dynamic_cast<decltype(typed)>(p) != nullptr; }); };

    const std::tuple<const char*, Info::Ptr, Check> cases[] = {
        {"Button", Info::createInfo<factory::Button>(), is((factory::Button*)nullptr)},
        {"Choice", Info::createInfo<factory::Choice>(), is((factory::Choice*)nullptr)},
        {"CodeEditor", Info::createInfo<factory::CodeEditor>(), is((factory::CodeEditor*)nullptr)},
        {"ColourChooser", Info::createInfo<factory::ColourChooser>(), is((factory::ColourChooser*)nullptr)},
        {"List", Info::createInfo<factory::List>(), is((factory::List*)nullptr)},
        {"MarkdownText", Info::createInfo<factory::MarkdownText>(), is((factory::MarkdownText*)nullptr)},
        {"TextInput", Info::createInfo<factory::TextInput>(), is((factory::TextInput*)nullptr)}};

    for (const auto& [type, info, isType] : cases)
    {
        SCOPED_TRACE(type);
        ASSERT_NE(info, nullptr);
        auto* data = info->data.getDynamicObject();
        ASSERT_NE(data, nullptr);
        // One property means that createInfo added nothing beside the type; defaults come in
        // later, when the element is built.
        EXPECT_EQ(data->getProperties().size(), 1);
        EXPECT_EQ(info->data["Type"].toString(), type);
        // Sends the data through the factory, so the name written by createInfo also has to be one
        // that the factory accepts.
        EXPECT_EQ(info->data["Type"].toString(), Factory().create(info->data)->data["Type"].toString());

        // The element is made outside a page, so the test owns it and releases it at the end of
        // the pass.
        std::unique_ptr<Dialog::PageBase> element(info->create(*dialog, 300));
        EXPECT_TRUE(isType(element.get()));
    }
}

} // namespace runa::multipage::test
