/*
 * Tests the file selector both as a plain row and as an element on a dialog page. The row turns a
 * typed path or a chooser answer into its current file and announces the change through a
 * broadcaster, and the element stores the announced file in the global state. A scripted presenter
 * answers in place of the native choosers and questions. Clicks, choosers and announcements arrive
 * through the message loop, so the tests run messages before they look at a result.
 */
#include "dialogs/FileSelector.h"

#include "tests/RenderedImage.h"
#include "tests/core/threads/MessageLoopHelpers.h"
#include "tests/dialogs/DialogFixture.h"
#include "tests/resources/dialogs/ScriptedDialogPresenter.h"

namespace runa::multipage
{
namespace
{

using factory::FileSelector;

/** The files a selector announced. */
struct Announced
{
    // Keeps a reference to the selector, which therefore has to outlive this object. The tests
    // declare it after the selector, so it is destroyed first and can still remove itself from the
    // broadcaster.
    explicit Announced(factory::BetterFileSelector& s) : selector(s)
    {
        selector.fileBroadcaster.addListener(
            *this, [](Announced& a, const juce::File& f) { a.files.add(f); }, false);
    }

    ~Announced() { selector.fileBroadcaster.removeListener(this); }

    factory::BetterFileSelector& selector;
    juce::Array<juce::File> files;

    JUCE_DECLARE_WEAK_REFERENCEABLE(Announced)
};

class FileSelectorTest : public test::DialogFixture
{
protected:
    // Returns an empty string when the page passes, since a successful result has no message.
    juce::String check() { return dialog->checkCurrentPage().getErrorMessage(); }

    struct TempFolder
    {
        // Removes the folder with its contents when the fixture ends, also when a test stopped at
        // a failed assertion.
        ~TempFolder() { f.deleteRecursively(); }
        juce::File getFile() const { return f; }

        // a name of its own: tests of this fixture run side by side in other
        // processes, and a merely unused name may be taken by one of them
        juce::File f = juce::File::getSpecialLocation(juce::File::tempDirectory)
                           .getChildFile("file_selector_test_" + juce::Uuid().toDashedString());
    } folder;
};

TEST_F(FileSelectorTest, ValidationCreatesFoldersAndRefusesRoots)
{
    // Neither level exists yet, so the check has to create the parent folder as well.
    const auto missing = folder.getFile().getChildFile("new").getChildFile("sub");

    makePage(R"([{"Type": "FileSelector", "ID": "dir", "Directory": true, "Required": true}])");
    auto* dir = find<FileSelector>("dir");
    ASSERT_NE(dir, nullptr);
    // The false suppresses the change notification, so the path gets from the editor into the
    // state through the page check alone.
    dir->fileSelector.editor.setText(missing.getFullPathName(), false);
    EXPECT_EQ(check(), "");
    EXPECT_TRUE(missing.isDirectory());
    EXPECT_EQ(value("dir").toString(), missing.getFullPathName());

    // The root exists and is a directory, but it is refused with the same message as an empty
    // choice.
    dir->fileSelector.editor.setText("/", false);
    EXPECT_EQ(check(), "You need to select a directory");

    // a relative text names no file
    dir->fileSelector.editor.setText("relative/path", false);
    EXPECT_EQ(check(), "You need to select a directory");

    makePage(R"([{"Type": "FileSelector", "ID": "f", "Required": true}])");
    EXPECT_EQ(check(), "You need to select a file");

    makePage(R"([{"Type": "FileSelector", "ID": "save", "Required": true, "SaveFile": true}])");
    const auto target = folder.getFile().getChildFile("out.txt");
    find<FileSelector>("save")->fileSelector.editor.setText(target.getFullPathName(), false);
    // A file to save need not exist yet. The check accepts the path without creating the file, and
    // after it the state still holds no value for the ID.
    EXPECT_EQ(check(), "");
    EXPECT_TRUE(value("save").isVoid());
    EXPECT_FALSE(target.exists());

    // Without Required an empty selector passes.
    makePage(R"([{"Type": "FileSelector", "ID": "optional"}])");
    EXPECT_EQ(check(), "");
}

TEST_F(FileSelectorTest, BrowseAsksThePresenterAndStoresAtOnce)
{
    ASSERT_TRUE(folder.getFile().createDirectory());
    runa::test::ScriptedDialogPresenter presenter;
    // The answer that the presenter gives when a chooser is opened.
    presenter.chosenFile = folder.getFile();

    // The Code property binds the element to the function named "chosen", which is registered on
    // the state below and collects the values passed to it.
    makePage(
        R"([{"Type": "FileSelector", "ID": "dir", "Directory": true, "Text": "Target", "Code": "{BIND::chosen}"}])");

    juce::StringArray events;
    state->setCustomFunction("chosen",
                             [&](const juce::var::NativeFunctionArgs& a)
                             {
                                 events.add(a.arguments[1].toString());
                                 return juce::var();
                             });

    auto* dir = find<FileSelector>("dir");
    // triggerClick() posts the click instead of running it at once, so messages have to run before
    // the chooser appears.
    dir->fileSelector.browseButton.triggerClick();
    test::runMessages(20);

    ASSERT_EQ(presenter.choosers.size(), 1u);
    EXPECT_EQ(presenter.choosers[0].kind, DialogPresenter::ChooserKind::Folder);
    EXPECT_EQ(presenter.choosers[0].title, "Select directory");
    // The value is there without a page check, so a choice is stored as soon as it is made.
    EXPECT_EQ(value("dir").toString(), folder.getFile().getFullPathName());
    EXPECT_EQ(events.joinIntoString(","), folder.getFile().getFullPathName());

    // a cancelled chooser changes nothing
    presenter.chosenFile = juce::File();
    dir->fileSelector.browseButton.triggerClick();
    test::runMessages(20);
    ASSERT_EQ(presenter.choosers.size(), 2u);
    // The second chooser starts from the folder chosen before. An empty file stands for a
    // cancelled chooser, so the stored value stays as it was.
    EXPECT_EQ(presenter.choosers[1].start, folder.getFile());
    EXPECT_EQ(value("dir").toString(), folder.getFile().getFullPathName());
}

TEST_F(FileSelectorTest, BrowseModesWithScriptedAnswers)
{
    using Kind = DialogPresenter::ChooserKind;
    const auto empty = folder.getFile().getChildFile("empty");
    const auto full = folder.getFile().getChildFile("full");
    const auto file = full.getChildFile("a.txt");
    ASSERT_TRUE(empty.createDirectory());
    ASSERT_TRUE(full.createDirectory());
    ASSERT_TRUE(file.replaceWithText("x"));

    // The answers are used one after another as choosers open, and ok is the reply to the question
    // about a folder that is not empty. An empty result means that nothing is selected at the end.
    struct Case
    {
        const char* name;
        bool directory, save;
        std::vector<juce::File> answers;
        bool ok;
        Kind kind;
        const char* title;
        int numChoosers, numQuestions;
        juce::File result;
    };

    // The question comes up just for a folder to save into that has contents. The row with the
    // empty folder has ok set to false, so a question asked by mistake would reject it and fail
    // the row. After a refusal the chooser opens again: the answers full and empty with ok false
    // give two choosers, one question and the empty folder as the result.
    const Case cases[] = {
        {"folder to read, not empty", true, false, {full}, true, Kind::Folder, "Select directory", 1, 0, full},
        {"empty folder to save into", true, true, {empty}, false, Kind::Folder, "Select directory", 1, 0, empty},
        {"full folder confirmed", true, true, {full}, true, Kind::Folder, "Select directory", 1, 1, full},
        {"full folder refused, then the chooser closed",
         true,
         true,
         {full, {}},
         false,
         Kind::Folder,
         "Select directory",
         2,
         1,
         {}},
        {"full folder refused, then an empty one",
         true,
         true,
         {full, empty},
         false,
         Kind::Folder,
         "Select directory",
         2,
         1,
         empty},
        {"file to save", false, true, {file}, true, Kind::SaveFile, "Select file to save", 1, 0, file},
        {"file to open", false, false, {file}, true, Kind::LoadFile, "Select file to open", 1, 0, file},
        {"cancelled", false, false, {{}}, true, Kind::LoadFile, "Select file to open", 1, 0, {}}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        runa::test::ScriptedDialogPresenter presenter;
        presenter.chosenFiles = c.answers;
        presenter.okCancelAnswer = c.ok;

        // The selector works without a dialog here, so the announcements can be watched directly.
        factory::BetterFileSelector selector("f", {}, c.directory, c.save, "*.txt");
        Announced announced(selector);

        selector.browse();
        EXPECT_TRUE(announced.files.isEmpty()) << "announced later";
        // the chooser, the question and the announcement each come a message later
        runa::test::runMessageLoopUntil(
            [&]
            {
                // Waits for the minimum counts. A row without a result expects no announcement, so
                // its wait ends with the choosers and questions.
                return static_cast<int>(presenter.choosers.size()) >= c.numChoosers &&
                       presenter.numOkCancel >= c.numQuestions &&
                       announced.files.size() >= (c.result == juce::File() ? 0 : 1);
            },
            3000);
        // The wait above ends as soon as the counts are reached, while the checks below compare
        // them exactly. Running further messages lets a surplus chooser or announcement arrive and
        // be noticed.
        test::runMessages(20); // late extras

        ASSERT_EQ(static_cast<int>(presenter.choosers.size()), c.numChoosers);
        EXPECT_EQ(presenter.choosers[0].kind, c.kind);
        EXPECT_EQ(presenter.choosers[0].title, c.title);
        EXPECT_EQ(presenter.choosers[0].wildcard, "*.txt");
        EXPECT_EQ(presenter.numOkCancel, c.numQuestions);
        EXPECT_EQ(selector.currentFile, c.result);
        // An empty file has an empty path, so the same comparison also covers the rows that end
        // without a selection.
        EXPECT_EQ(selector.editor.getText(), c.result.getFullPathName());
        EXPECT_EQ(announced.files.size(), c.result == juce::File() ? 0 : 1);

        if (c.numQuestions > 0)
        {
            EXPECT_EQ(presenter.okCancelTitle, "Use existing directory");
            EXPECT_EQ(presenter.okCancelText, "The directory you've selected is not empty. Press OK to continue "
                                              "anyway or cancel to choose an empty directory");
        }
    }

    // the same folder again is not announced a second time
    runa::test::ScriptedDialogPresenter presenter;
    // The selector starts with this folder and the presenter answers with it again, so the current
    // file does not change.
    presenter.chosenFile = full;
    factory::BetterFileSelector selector("f", full, true, false, {});
    Announced announced(selector);
    selector.browse();
    test::runMessages(20);
    EXPECT_TRUE(announced.files.isEmpty());
    EXPECT_EQ(presenter.choosers[0].start, full);
}

TEST_F(FileSelectorTest, TypedPathsAndPlaceholders)
{
    factory::BetterFileSelector folderRow("d", {}, true, false, {});
    factory::BetterFileSelector fileRow("f", {}, false, false, {});
    // The hint depends on whether the row selects folders or files.
    EXPECT_EQ(folderRow.editor.getTextToShowWhenEmpty(), "No folder selected");
    EXPECT_EQ(fileRow.editor.getTextToShowWhenEmpty(), "No file selected");
    EXPECT_FALSE(fileRow.editor.isMultiLine());
    // Pins the child order with the editor before the button, so code that reaches the children by
    // index depends on it.
    EXPECT_EQ(fileRow.getChildComponent(0), &fileRow.editor);
    EXPECT_EQ(fileRow.getChildComponent(1), &fileRow.browseButton);

    Announced announced(fileRow);

    // The entries run one after another on the same row, so each starts from the file left by the
    // one before. The relative text keeps /tmp/typed.txt, and the empty text clears the selection.
    const std::pair<const char*, juce::File> cases[] = {{"/tmp/typed.txt", juce::File("/tmp/typed.txt")},
                                                        {"relative.txt", juce::File("/tmp/typed.txt")},
                                                        {"", juce::File()}};

    for (const auto& [text, expected] : cases)
    {
        fileRow.editor.setText(text, false);
        // setText() above sends no notification, so this call is what applies the text, as the
        // return key does.
        fileRow.textEditorReturnKeyPressed(fileRow.editor);
        test::runMessages(10);
        EXPECT_EQ(fileRow.currentFile, expected) << text;
    }

    // One announcement comes from the absolute path and one from clearing the row.
    EXPECT_EQ(announced.files.size(), 2) << "the relative text is ignored";

    // typing a path into an element stores it
    makePage(R"([{"Type": "FileSelector", "ID": "f", "Text": "Target"},
                 {"Type": "FileSelector", "ID": "d", "Text": "Folder", "Directory": true}])");
    runa::test::renderOnBlack(*dialog, "multipage_file_selector.png");
    // The same steps on an element of a page, where the announced file also has to reach the
    // global state.
    auto* element = find<FileSelector>("f");
    element->fileSelector.editor.setText("/tmp/elsewhere.txt", false);
    element->fileSelector.textEditorReturnKeyPressed(element->fileSelector.editor);
    test::runMessages(20);
    EXPECT_EQ(value("f").toString(), "/tmp/elsewhere.txt");
}

TEST_F(FileSelectorTest, StoredValuesShowPathsAndSpecialLocations)
{
    // A stored value may be a number standing for a special location or a text with variables. The
    // number 0 gives the home folder, and "/opt/$product/data" with the product "quarn" gives
    // "/opt/quarn/data". The number 14 and the text "~/x" lead to no file.
    makePage(R"([{"Type": "FileSelector", "ID": "home"},
                 {"Type": "FileSelector", "ID": "path"},
                 {"Type": "FileSelector", "ID": "windowsOnly"},
                 {"Type": "FileSelector", "ID": "relative"}])",
             R"({"home": 0, "path": "/opt/$product/data", "product": "quarn", "windowsOnly": 14, "relative": "~/x"})");

    EXPECT_EQ(find<FileSelector>("home")->fileSelector.currentFile,
              juce::File::getSpecialLocation(juce::File::userHomeDirectory));
    EXPECT_EQ(find<FileSelector>("path")->fileSelector.editor.getText(), "/opt/quarn/data");
    EXPECT_EQ(find<FileSelector>("windowsOnly")->fileSelector.currentFile, juce::File());
    EXPECT_EQ(find<FileSelector>("relative")->fileSelector.currentFile, juce::File());

    // The numbers are stored in documents, so changing what they map to would change the meaning
    // of values saved earlier.
    EXPECT_EQ(FileSelector::getSpecialLocation(15),
              juce::File::getSpecialLocation(juce::File::globalApplicationsDirectory));
    EXPECT_EQ(FileSelector::getSpecialLocation(9), juce::File::getSpecialLocation(juce::File::tempDirectory));

    // A negative number, 14 and the tested numbers above 15 give an empty file, so a value without
    // a location behaves like no selection.
    for (const int number : {-1, 14, 16, 17, 99})
        EXPECT_EQ(FileSelector::getSpecialLocation(number), juce::File()) << number;
}

} // namespace
} // namespace runa::multipage
