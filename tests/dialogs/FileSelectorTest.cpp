#include "dialogs/FileSelector.h"

#include "tests/dialogs/DialogFixture.h"
#include "tests/resources/dialogs/ScriptedDialogPresenter.h"

namespace runa::multipage
{
namespace
{

using factory::FileSelector;

class FileSelectorTest : public test::DialogFixture
{
protected:
    juce::String check() { return dialog->checkCurrentPage().getErrorMessage(); }

    struct TempFolder
    {
        ~TempFolder() { f.deleteRecursively(); }
        juce::File getFile() const { return f; }

        juce::File f =
            juce::File::getSpecialLocation(juce::File::tempDirectory).getNonexistentChildFile("file_selector_test", "");
    } folder;
};

TEST_F(FileSelectorTest, ValidationCreatesFoldersAndRefusesRoots)
{
    const auto missing = folder.getFile().getChildFile("new").getChildFile("sub");

    makePage(R"([{"Type": "FileSelector", "ID": "dir", "Directory": true, "Required": true}])");
    auto* dir = find<FileSelector>("dir");
    ASSERT_NE(dir, nullptr);
    dir->fileSelector.editor.setText(missing.getFullPathName(), false);
    EXPECT_EQ(check(), "");
    EXPECT_TRUE(missing.isDirectory());
    EXPECT_EQ(value("dir").toString(), missing.getFullPathName());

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
    EXPECT_EQ(check(), "");
    EXPECT_TRUE(value("save").isVoid());
    EXPECT_FALSE(target.exists());

    makePage(R"([{"Type": "FileSelector", "ID": "optional"}])");
    EXPECT_EQ(check(), "");
}

TEST_F(FileSelectorTest, BrowseAsksThePresenterAndStoresAtOnce)
{
    ASSERT_TRUE(folder.getFile().createDirectory());
    runa::test::ScriptedDialogPresenter presenter;
    presenter.chosenFile = folder.getFile();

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
    dir->fileSelector.browseButton.triggerClick();
    test::runMessages(20);

    ASSERT_EQ(presenter.choosers.size(), 1u);
    EXPECT_EQ(presenter.choosers[0].kind, DialogPresenter::ChooserKind::Folder);
    EXPECT_EQ(presenter.choosers[0].title, "Target");
    EXPECT_EQ(value("dir").toString(), folder.getFile().getFullPathName());
    EXPECT_EQ(events.joinIntoString(","), folder.getFile().getFullPathName());

    // a cancelled chooser changes nothing
    presenter.chosenFile = juce::File();
    dir->fileSelector.browseButton.triggerClick();
    test::runMessages(20);
    ASSERT_EQ(presenter.choosers.size(), 2u);
    EXPECT_EQ(presenter.choosers[1].start, folder.getFile());
    EXPECT_EQ(value("dir").toString(), folder.getFile().getFullPathName());
}

TEST_F(FileSelectorTest, StoredValuesShowPathsAndSpecialLocations)
{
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

    EXPECT_EQ(FileSelector::getSpecialLocation(15),
              juce::File::getSpecialLocation(juce::File::globalApplicationsDirectory));
    EXPECT_EQ(FileSelector::getSpecialLocation(9), juce::File::getSpecialLocation(juce::File::tempDirectory));

    for (const int number : {-1, 14, 16, 17, 99})
        EXPECT_EQ(FileSelector::getSpecialLocation(number), juce::File()) << number;
}

} // namespace
} // namespace runa::multipage
