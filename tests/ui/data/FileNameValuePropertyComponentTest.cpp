/*
 * Checks how a path gets from the row's text editor or browse button into the juce::Value behind
 * it. Typed text passes through the return key and focus handlers, which write it to the value
 * only if it is acceptable; a browsed file comes from a scripted presenter and is written to both
 * value and editor. The handlers are called directly, so no window or message loop is needed. A
 * fixture supplies a real folder and file, because acceptance depends on what exists on disk.
 */
#include "ui/data/FileNameValuePropertyComponent.h"

#include "tests/TemporaryFolder.h"
#include "tests/resources/dialogs/ScriptedDialogPresenter.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

// Gives each test its own folder with one file in it. If SetUp fails, the test body is skipped but
// TearDown still runs and deletes what was created.
class FileNameValuePropertyComponentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = test::uniqueTempFolder("runa-filename-property");
        ASSERT_TRUE(folder.createDirectory());
        existingFile = folder.getChildFile("tool.exe");
        ASSERT_TRUE(existingFile.replaceWithText("x"));
    }

    void TearDown() override { folder.deleteRecursively(); }

    juce::File folder, existingFile;
};

// Mode 1 asks for folders and mode 2 for files, yet typed text follows one rule in both: an
// existing folder passes even in mode 2, and an existing file is refused there. A file can be
// taken through the browse button.
TEST_F(FileNameValuePropertyComponentTest, TypedTextIsTakenOnlyWhenEmptyOrAnExistingFolder)
{
    struct Case
    {
        const char* what;
        juce::String typed;
        int mode;
        bool accepted;
    };

    const Case cases[] = {
        {"relative path", "some/relative/folder", 1, false},
        {"existing folder", folder.getFullPathName(), 1, true},
        {"existing folder in file mode", folder.getFullPathName(), 2, true},
        {"existing file in file mode", existingFile.getFullPathName(), 2, false},
        {"missing folder", folder.getChildFile("missing").getFullPathName(), 1, false},
        {"empty text", "", 1, true},
    };

    for (const auto& c : cases)
    {
        // Both ways of finishing an edit have to apply the same rule. Value and component are new
        // for each pass, so an accepted text cannot leak into the next one.
        for (const bool byReturnKey : {true, false})
        {
            juce::Value v(juce::var("/previous/path"));
            FileNameValuePropertyComponent p("Global Sample Path", {}, c.mode, v);
            auto& inner = p.getFilenameComponent();
            auto& editor = inner.getEditor();
            EXPECT_EQ(editor.getText(), "/previous/path") << c.what;

            // Set without notification, so that the handler called below is what commits the text.
            editor.setText(c.typed, juce::dontSendNotification);

            if (byReturnKey)
                inner.textEditorReturnKeyPressed(editor);
            else
                inner.textEditorFocusLost(editor);

            EXPECT_EQ(v.toString(), c.accepted ? c.typed : juce::String("/previous/path")) << c.what;
            // a rejected text stays in the editor
            EXPECT_EQ(editor.getText(), c.typed) << c.what;
        }
    }
}

TEST_F(FileNameValuePropertyComponentTest, EmptyFieldShowsThePlaceholder)
{
    // The value must be empty here, since the placeholder appears only in an empty editor.
    juce::Value v(juce::var(""));
    FileNameValuePropertyComponent p("Global Sample Path", {}, 1, v);
    EXPECT_EQ(p.getFilenameComponent().getEditor().getTextToShowWhenEmpty(), "No folder selected");
}

TEST_F(FileNameValuePropertyComponentTest, BrowseAsksTheChooserOfTheModeAndTakesTheChoice)
{
    struct Case
    {
        int mode;
        DialogPresenter::ChooserKind kind;
        bool chooseSomething;
    };

    const Case cases[] = {{1, DialogPresenter::ChooserKind::Folder, true},
                          {2, DialogPresenter::ChooserKind::LoadFile, true},
                          {2, DialogPresenter::ChooserKind::LoadFile, false}};

    for (const auto& c : cases)
    {
        // The presenter has to exist before the click, as it answers the chooser and records the
        // request.
        test::ScriptedDialogPresenter presenter;
        const auto chosen = c.mode == 1 ? folder : existingFile;
        // An empty juce::File stands for a cancelled dialog.
        presenter.chosenFile = c.chooseSomething ? chosen : juce::File();

        juce::Value v(juce::var("/previous/path"));
        FileNameValuePropertyComponent p("External Editor Path", {}, c.mode, v);
        auto& inner = p.getFilenameComponent();
        inner.buttonClicked(&inner.getBrowseButton());

        // Asserted, not just expected, because the next lines index the first entry.
        ASSERT_EQ(presenter.choosers.size(), 1u);
        EXPECT_EQ(presenter.choosers[0].kind, c.kind);
        // The title is the same in both modes, even when a file is asked for.
        EXPECT_EQ(presenter.choosers[0].title, "Select Folder");
        EXPECT_TRUE(presenter.choosers[0].wildcard.isEmpty());

        // After a cancel both value and editor keep the previous path.
        const auto expected = c.chooseSomething ? chosen.getFullPathName() : juce::String("/previous/path");
        EXPECT_EQ(v.toString(), expected);
        EXPECT_EQ(inner.getEditor().getText(), expected);
    }
}

TEST_F(FileNameValuePropertyComponentTest, NarrowRowGivesTheWholeWidthToTheButton)
{
    struct Case
    {
        int width, buttonWidth, editorWidth;
    };

    // 200 px split into a 60 px button, a 135 px editor and the 5 px left between them. At 50 px
    // the button takes everything and the editor shrinks to width 0, never to a negative one.
    const Case cases[] = {{50, 50, 0}, {200, 60, 135}};

    for (const auto& c : cases)
    {
        juce::Value v;
        FileNameValuePropertyComponent p("Path", {}, 1, v);
        auto& inner = p.getFilenameComponent();
        inner.setSize(c.width, 25);
        EXPECT_EQ(inner.getBrowseButton().getWidth(), c.buttonWidth) << c.width;
        EXPECT_EQ(inner.getEditor().getWidth(), c.editorWidth) << c.width;
        EXPECT_EQ(p.getPreferredHeight(), 25);
    }
}

} // namespace
} // namespace runa
