/*
 * Tests the full editor, which puts a code map and a fold map next to a text editor, through its
 * settings file, its buttons and shortcuts, the sticky lines and its use in a markdown panel.
 * Tests that call open get a new editor over a new document. loadSettings applies a file and makes
 * it the target of later saves, so it comes before saveSetting wherever a file is expected to
 * change. saveSetting starts from a component inside the full editor, applies the value at once
 * and updates that one key. The settings tests share a temporary folder made anew for each test.
 */
#include "editors/code/MarkdownEditorPanel.h"
#include "scripting/interpreter/JsonReader.h"
#include "tests/TemporaryFolder.h"
#include "tests/editors/code/FullEditorFixture.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace mcl
{
namespace test
{
namespace
{

/** A folder in which no new file can be made, even by root; false where the file system refuses. */
bool makeFolderImmutable(const juce::File& folder, bool immutable)
{
    // The attribute calls work on an open descriptor, and read access to the directory is enough
    // to get one.
    const int fd = ::open(folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY);

    if (fd < 0)
        return false;

    int flags = 0;
    // The current flags are read first so that only the immutable bit changes and the folder's
    // other attributes survive.
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;

    if (ok)
    {
        flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        // Setting this flag needs a special privilege besides support by the file system, so
        // failure is an ordinary result that callers must handle.
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }

    ::close(fd);
    return ok;
}

class FullEditorSettings : public FullEditorTest
{
protected:
    void SetUp() override
    {
        FullEditorTest::SetUp();
        folder = runa::test::uniqueTempFolder("full_editor");
        folder.createDirectory();
    }

    void TearDown() override
    {
        // Entries of an immutable folder cannot be deleted, so the flag has to go before the
        // clean-up. This also runs after a failed or skipped test.
        makeFolderImmutable(folder, false);
        folder.deleteRecursively();
        FullEditorTest::TearDown();
    }

    // Gives six words in a fixed order, with a dash for each switch that is off; the map width is
    // there even when the map is hidden. "breaks 150 - hover autoshow sticky" means that
    // everything but the map is on. It reads the current editor, so open must have been called.
    juce::String state()
    {
        auto& e = *full;
        return juce::StringArray{e.editor.getLineBreaksEnabled() ? "breaks" : "-",
                                 juce::String(e.getMapWidth()),
                                 e.codeMap.isVisible() ? "map" : "-",
                                 e.codeMap.isHoverPreviewEnabled() ? "hover" : "-",
                                 e.editor.getAutoshowAutocomplete() ? "autoshow" : "-",
                                 e.editor.getShowStickyLines() ? "sticky" : "-"}
            .joinIntoString(" ");
    }

    juce::File folder;
};

TEST_F(FullEditorSettings, LoadTable)
{
    struct Case
    {
        const char* content; // null: no file
        const char* expected;
    };

    // Each setting is changed away from its default of the first row. The last three files hold an
    // array instead of an object, JSON that breaks off, and text with two stray bytes in front;
    // all of them leave the defaults in place.
    const Case cases[] = {
        {nullptr, "breaks 150 - hover autoshow sticky"},
        {"{}", "breaks 150 - hover autoshow sticky"},
        {"{\"LineBreaks\": false}", "- 150 - hover autoshow sticky"},
        {"{\"MapWidth\": 75, \"EnableMap\": true}", "breaks 75 map hover autoshow sticky"},
        {"{\"EnableHover\": false}", "breaks 150 - - autoshow sticky"},
        {"{\"AutoAutocomplete\": false}", "breaks 150 - hover - sticky"},
        {"{\"ShowStickyLines\": false}", "breaks 150 - hover autoshow -"},
        {"[1, 2, 3]", "breaks 150 - hover autoshow sticky"},
        {"{\"LineBreaks\": fal", "breaks 150 - hover autoshow sticky"},
        {"\xff\xfe{\"LineBreaks\": false}", "breaks 150 - hover autoshow sticky"},
    };

    for (const auto& c : cases)
    {
        // A new editor for each case keeps values of the previous one from showing up in the
        // result.
        open("int x;\n");
        const auto file = folder.getChildFile("settings.json");
        // The file of the previous case has to go, or the case without content would load it.
        file.deleteFile();

        if (c.content != nullptr)
            file.replaceWithData(c.content, strlen(c.content));

        full->loadSettings(file);
        EXPECT_EQ(state(), c.expected) << (c.content != nullptr ? c.content : "no file");
    }
}

TEST_F(FullEditorSettings, SaveKeepsOtherKeysAndAppliesAtOnce)
{
    auto& fe = open("int x;\n");
    const auto file = folder.getChildFile("settings.json");
    file.replaceWithText("{\"Theme\": \"dark\", \"MapWidth\": 75}");
    fe.loadSettings(file);

    FullEditor::saveSetting(&fe.codeMap, "EnableMap", true);
    EXPECT_TRUE(fe.codeMap.isVisible());
    // The width came from the file while the map was still hidden and takes effect once the map is
    // shown.
    EXPECT_EQ(fe.codeMap.getWidth(), 75);

    juce::var saved;
    ASSERT_TRUE(runa::JsonReader::parse(file.loadFileAsString(), saved).wasOk());
    EXPECT_EQ(saved["Theme"].toString(), "dark");
    EXPECT_EQ((int)saved["MapWidth"], 75);
    EXPECT_TRUE((bool)saved["EnableMap"]);
    EXPECT_FALSE(file.loadFileAsString().contains("\r"));

    // a broken file starts a new object with only the key
    file.replaceWithText("not json");
    FullEditor::saveSetting(&fe.editor, "LineBreaks", false);
    EXPECT_FALSE(fe.editor.getLineBreaksEnabled());
    // Parsing the file and printing it on one line makes the comparison independent of the layout
    // on disk.
    EXPECT_EQ(juce::JSON::toString(juce::JSON::parse(file), true), "{\"LineBreaks\": false}");

    // a caller outside a full editor stores nothing
    juce::Component outside;
    FullEditor::saveSetting(&outside, "MapWidth", 10);
    EXPECT_FALSE(file.loadFileAsString().contains("MapWidth"));
}

TEST_F(FullEditorSettings, WithoutAFileNothingIsWrittenButTheValueApplies)
{
    auto& fe = open("int x;\n");
    // An empty file object means that there is nowhere to store settings.
    fe.loadSettings({});
    FullEditor::saveSetting(&fe.editor, "MapWidth", 75);
    EXPECT_EQ(fe.getMapWidth(), 75);
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFiles), 0);
}

TEST_F(FullEditorSettings, AFailedWriteLeavesTheOldFile)
{
    auto& fe = open("int x;\n");
    const auto file = folder.getChildFile("settings.json");
    file.replaceWithText("{\n  \"MapWidth\": 75\n}");
    const auto old = file.loadFileAsString();
    fe.loadSettings(file);

    // The immutable flag is tried first because root is not held back by permission bits;
    // read-only is the fallback for other users.
    if (!makeFolderImmutable(folder, true) && !folder.setReadOnly(true))
        GTEST_SKIP() << "the folder cannot be made unwritable here";

    // Trying to create a file is the real test of the set-up, for instance when the fallback
    // reported success but the user is root.
    if (folder.getChildFile("probe").create().wasOk())
        GTEST_SKIP() << "the folder stays writable here";

    FullEditor::saveSetting(&fe.editor, "EnableMap", true);
    EXPECT_TRUE(fe.codeMap.isVisible());
    // The folder only refuses new entries, while the old file itself could still be written to.
    // Its unchanged text therefore shows that a save does not write into it directly.
    EXPECT_EQ(file.loadFileAsString(), old);
}

TEST_F(FullEditorTest, ButtonsFloatOverTheTopRightCorner)
{
    auto& fe = open("int x;\n");
    const int w = fe.getWidth();
    // In the 800 pixel wide window the code map button spans 754 to 778 and the fold map button
    // 722 to 746, which leaves a gap of 8 between them.
    EXPECT_EQ(fe.getCodeMapButton().getBounds(), juce::Rectangle<int>(w - 46, 4, 24, 24));
    EXPECT_EQ(fe.getFoldMapButton().getBounds(), juce::Rectangle<int>(w - 78, 4, 24, 24));

    for (auto size : {juce::Point<int>(20, 300), juce::Point<int>(40, 6), juce::Point<int>(0, 0)})
    {
        fe.setSize(size.x, size.y);

        for (auto* b : {&fe.getCodeMapButton(), &fe.getFoldMapButton()})
        {
            EXPECT_GE(b->getWidth(), 0) << size.toString();
            EXPECT_GE(b->getHeight(), 0) << size.toString();
        }
    }

    // At a width of 20 both offsets from the right edge would be negative, so the buttons shrink
    // to nothing.
    fe.setSize(20, 300);
    EXPECT_EQ(fe.getCodeMapButton().getWidth(), 0);
    EXPECT_EQ(fe.getFoldMapButton().getWidth(), 0);
}

TEST_F(FullEditorTest, OneMapAfterAClickAndTheShortcutOverlay)
{
    auto& fe = open(script(300));
    auto& goggles = fe.getCodeMapButton();
    auto& toc = fe.getFoldMapButton();
    const int w = fe.getWidth();

    EXPECT_FALSE(fe.codeMap.isVisible());
    EXPECT_FALSE(fe.foldMap.isVisible());

    click(goggles);
    EXPECT_TRUE(fe.codeMap.isVisible());
    EXPECT_EQ(fe.codeMap.getBounds(), juce::Rectangle<int>(w - 150, 0, 150, fe.getHeight()));
    EXPECT_EQ(fe.editor.getWidth(), w - 150);
    EXPECT_FALSE(fe.editor.getVerticalScrollBar().isVisible());

    // A click on one button closes the other map, unlike the shortcut further down.
    click(toc);
    EXPECT_FALSE(fe.codeMap.isVisible());
    EXPECT_TRUE(fe.foldMap.isVisible());
    EXPECT_FALSE(fe.foldMap.getItems().isEmpty());
    EXPECT_EQ(fe.foldMap.getWidth(), fe.foldMap.getBestWidth());
    EXPECT_EQ(fe.editor.getWidth(), w - fe.foldMap.getBestWidth());
    // The window system delivers focus changes with a delay, so they are awaited rather than
    // checked at once.
    ASSERT_TRUE(loopUntil([&] { return fe.foldMap.hasKeyboardFocus(true); }));

    click(goggles);
    EXPECT_TRUE(fe.codeMap.isVisible());
    EXPECT_FALSE(fe.foldMap.isVisible());
    ASSERT_TRUE(loopUntil([&] { return fe.editor.hasKeyboardFocus(true); }));

    // ctrl+R opens the fold map over the text and leaves the code map open
    EXPECT_TRUE(press('r', ctrl));
    EXPECT_TRUE(fe.codeMap.isVisible());
    EXPECT_TRUE(fe.foldMap.isVisible());
    // The editor keeps the width it had with the code map alone; the fold map lies on top of the
    // text, with its right edge against the code map.
    EXPECT_EQ(fe.editor.getWidth(), w - 150);
    EXPECT_EQ(fe.foldMap.getRight(), w - 150);
    EXPECT_TRUE(fe.foldMap.getBounds().intersects(fe.editor.getBounds()));

    runa::editor_test::savePicture(fe, "full_editor.png");

    // the window knows both commands besides the text editor's
    for (auto* id : {"show_fold_map", "show_full_search", "show_search"})
        EXPECT_TRUE(runa::TopLevelWindowWithKeyMappings::getFirstKeyPress(&fe, id).isValid()) << id;

    EXPECT_EQ(runa::TopLevelWindowWithKeyMappings::getFirstKeyPress(&fe, "show_full_search"),
              K('f', ctrl | shift, 'F'));
}

TEST_F(FullEditorTest, StickyLinesComeFromTheFoldMap)
{
    // A class in this script takes 23 lines: two to open, four functions of five lines each and
    // one to close.
    auto& fe = open(script(300));
    // The fold map stays hidden in this test, so its items are built by an explicit call before
    // the sticky lines are read.
    fe.foldMap.rebuild();

    // the second class starts at row 23, its first function at 25; row 27 is inside both
    fe.editor.scrollToTopLine(26);
    runLoop(20);
    const auto lines = fe.editor.getStickyLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], 23);
    EXPECT_EQ(lines[1], 25);

    FullEditor::saveSetting(&fe.editor, "ShowStickyLines", false);
    EXPECT_TRUE(fe.editor.getStickyLines().isEmpty());
}

TEST_F(FullEditorTest, TheCreatorGivesAnEditorToTheMarkdownPanel)
{
    // Declared before the panel so that it outlives the editor, which works directly on this
    // document.
    juce::CodeDocument markdown;
    markdown.replaceAllContent("# Title\n");

    runa::MarkdownEditorPanel panel;
    panel.setSize(600, 400);
    panel.setEditor(runa::TextInsertTarget::createFullEditor(markdown));

    auto* fe = dynamic_cast<FullEditor::WithDocument*>(panel.getEditor());
    ASSERT_NE(fe, nullptr);
    EXPECT_EQ(fe->getBounds(), panel.getLocalBounds().withTrimmedTop(46)) << "below the toolbar";

    auto* target = dynamic_cast<runa::TextInsertTarget*>(panel.getEditor());
    ASSERT_NE(target, nullptr);
    // The caret of a new editor is at the start, so the text lands before the heading, and it
    // shows up in the caller's document.
    target->insertTextAtCaret("Intro ");
    EXPECT_EQ(markdown.getAllContent(), "Intro # Title\n");

    panel.setEditor(nullptr);
}

} // namespace
} // namespace test
} // namespace mcl
