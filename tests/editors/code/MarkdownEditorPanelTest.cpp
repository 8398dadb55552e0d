#include "editors/code/MarkdownEditorPanel.h"
#include "editors/code/MarkdownEditorPopupComponents.h"
#include "markdown/RunaMarkdownPreview.h"
#include "resources/dialogs/DialogUtilities.h"
#include "tests/RenderedImage.h"
#include "tests/TemporaryFolder.h"
#include "tests/core/threads/MessageLoopHelpers.h"
#include "tests/markdown/MarkdownTestHelpers.h"
#include "ui/floating_tiles/FloatingTabComponent.h"
#include "ui/floating_tiles/FloatingTile.h"
#include "ui/floating_tiles/FloatingTilePopup.h"
#include "ui/floating_tiles/TileLayoutBuilder.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

TEST(MarkdownEditorPanelFactory, ServesTheToolbarIconsBySlug)
{
    const juce::StringArray all{"live-preview", "new-file",     "open-file",   "save-file",
                                "create-link",  "create-image", "create-table"};

    const struct
    {
        const char* name;
        bool hasIcon;
    } cases[] = {
        {"unknown", false},     {"live-preview", true},
        {"new-file", true},     {"open-file", true},
        {"save-file", true},    {"create-link", true},
        {"create-image", true}, {"create-table", true},
        {"Create Table", true}, {"", false},
    };

    MarkdownEditorPanel::Factory f;
    EXPECT_EQ(f.getId(), "Markdown Editor");

    juce::Array<juce::Rectangle<float>> bounds;

    for (const auto& c : cases)
    {
        const auto p = f.createPath(c.name);
        EXPECT_EQ(!p.isEmpty(), c.hasIcon) << c.name;
        EXPECT_EQ(f.getIds(), all) << c.name;

        // Two spellings of one icon share their bounds and are stored once, so the number below
        // counts differing shapes and not calls.
        if (c.hasIcon)
            bounds.addIfNotAlreadyThere(p.getBounds());
    }

    // Every icon is drawn, and the slug finds the same one as its name.
    EXPECT_GE(bounds.size(), 5);
    // The display name is turned into the slug before the lookup: "Create Table" becomes
    // "create-table".
    EXPECT_EQ(f.createPath("Create Table").getBounds(), f.createPath("create-table").getBounds());
}

/** Answers every window with OK (or Cancel) and every file chooser with a
    fixed file, and keeps what was asked. */
struct PanelDialogs : public DialogPresenter
{
    // Registers itself as the current presenter and leaves none behind when destroyed, so one
    // instance at a time can be in use.
    PanelDialogs() { DialogPresenter::setCurrent(this); }
    ~PanelDialogs() override { DialogPresenter::setCurrent(nullptr); }

    int runModal(IconAlertWindow& w) override
    {
        titles.add(w.getTitle());
        // 1 stands for OK and 0 for Cancel.
        return yes ? 1 : 0;
    }

    juce::File chooseFileIn(ChooserKind, const juce::String& title, const juce::File&,
                            const juce::String& wildcard) override
    {
        // Title and file pattern are kept as one string, such as "Load file *.md", so a single
        // comparison covers both.
        chooserTitles.add(title + " " + wildcard);
        return chosen;
    }

    bool yes = true;
    // An empty file, as at the start, is the answer of a cancelled chooser.
    juce::File chosen;
    juce::StringArray titles, chooserTitles;
};

using DocFolder = markdown_test::PageFolderHolder;

class MarkdownEditorPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = test::uniqueTempFolder("markdown_editor_panel");
        folder.createDirectory();
        tile.setSize(800, 600);
        tile.setNewContent(MarkdownEditorPanel::getPanelId());
        // The cast gives null if the tile made some other panel, so the tests assert on the
        // pointer before they use it.
        panel = dynamic_cast<MarkdownEditorPanel*>(tile.getCurrentPanel());
    }

    void TearDown() override { folder.deleteRecursively(); }

    juce::File page(const char* name, const juce::String& text)
    {
        auto f = folder.getChildFile(name);
        // The line ending is fixed to "\n", so the bytes on disk are the same on every platform.
        f.replaceWithText(text, false, false, "\n");
        return f;
    }

    juce::File folder;
    // Declared before the tile and therefore destroyed after it, so a window opened while the tile
    // shuts down would still be answered.
    PanelDialogs dialogs;
    FloatingTile tile;
    MarkdownEditorPanel* panel = nullptr;
};

TEST_F(MarkdownEditorPanelTest, IsARegisteredPanelWithItsToolbarAboveTheEditor)
{
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(tile.getCurrentContentType(), "Markdown Editor");

    // The tile may have a title area of its own, so the expected positions are counted from the
    // top of its content.
    const int top = tile.getContentBounds().getY();

    // Buttons are 26 wide and 46 apart within a group, with 20 more between groups: 168 + 46 + 20
    // = 234 for the first creator. The settings button hangs on the right edge, at 800 - 36 = 764,
    // which leaves a margin of 10.
    const struct
    {
        const char* name;
        const char* tooltip;
        int x;
    } buttons[] = {
        {"Live Preview", "Enable live preview of the editor's content", 10},
        {"New File", "Create new file", 76},
        {"Open File", "Open a file", 122},
        {"Save File", "Save a file", 168},
        {"Create Link", "Create a link", 234},
        {"Create image", "Create a image link", 280},
        {"Create Table", "Create a table", 326},
        {"Show Settings", "Show settings", 800 - 36},
    };

    for (const auto& b : buttons)
    {
        auto* button = panel->getToolbarButton(b.name);
        ASSERT_NE(button, nullptr) << b.name;
        EXPECT_EQ(button->getTooltip(), b.tooltip) << b.name;
        EXPECT_EQ(button->getBounds(), juce::Rectangle<int>(b.x, top + 10, 26, 26)) << b.name;
        EXPECT_TRUE(button->isVisible()) << b.name;
    }

    auto* live = panel->getToolbarButton("Live Preview");
    EXPECT_TRUE(live->getClickingTogglesState());
    EXPECT_FALSE(live->getToggleState());

    ASSERT_NE(panel->getFullEditor(), nullptr);
    // The toolbar takes 46 pixels, the button's 26 and a margin of 10 above and below, and the
    // editor gets the rest.
    EXPECT_EQ(panel->getEditor()->getBounds(), juce::Rectangle<int>(0, top + 46, 800, 600 - top - 46));

    // a wide tile keeps the editor at 2000 pixels, centred
    tile.setSize(2400, 600);
    // The 400 pixels left over are split evenly, so the editor starts at 200.
    EXPECT_EQ(panel->getEditor()->getBounds(), juce::Rectangle<int>(200, top + 46, 2000, 600 - top - 46));

    tile.setSize(900, 500);
    panel->loadText("# Heading\n\nSome *text* and a [link](/docs).\n\n| a | b |\n| --- | --- |\n");
    const auto img = test::renderOnBlack(tile, "markdown_editor_panel.png");
    // The image is black before painting, so another colour near the left edge shows that the
    // editor has filled its background.
    EXPECT_NE(img.getPixelAt(5, top + 100), juce::Colours::black);
}

TEST_F(MarkdownEditorPanelTest, TheCreatorButtonsOpenTheirPopupBelowTheButton)
{
    ASSERT_NE(panel, nullptr);
    tile.setVisible(true);

    const struct
    {
        const char* button;
        const char* title;
    } cases[] = {{"Create Link", "Link creator"}, {"Create Table", "Create table"}, {"Create image", "Create Image"}};

    for (const auto& c : cases)
    {
        // The handler is called directly and not through triggerClick, so the popup is there at
        // once, without a turn of the message loop.
        panel->buttonClicked(panel->getToolbarButton(c.button));
        auto* popup = tile.getCurrentFloatingPanel();
        ASSERT_NE(popup, nullptr) << c.button;
        auto* creator = dynamic_cast<MarkdownEditorPopupComponents::Base*>(popup->getContent());
        ASSERT_NE(creator, nullptr) << c.button;
        EXPECT_EQ(creator->getTitle(), c.title);
        EXPECT_GT(popup->getY(), panel->getToolbarButton(c.button)->getBounds().getCentreY()) << c.button;
    }

    tile.showComponentAsPopup(nullptr, nullptr, {});
}

TEST_F(MarkdownEditorPanelTest, LoadsFilesAndTextAndRefusesTextThatIsNotUtf8)
{
    ASSERT_NE(panel, nullptr);
    const auto f = page("intro.md", "# Intro\n");

    EXPECT_TRUE(panel->loadFile(f));
    EXPECT_EQ(panel->getDocument().getAllContent(), "# Intro\n");
    EXPECT_EQ(panel->getCurrentFile(), f);
    EXPECT_EQ(panel->getBestTitle(), "Editor - intro.md");

    // A lead byte in UTF-8 must be followed by continuation bytes: in the first file a line break
    // comes instead, in the second the text ends. A zero byte is refused as well.
    const struct
    {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } broken[] = {
        {"latin1.md", {'c', 'a', 'f', 0xe9, '\n'}},
        {"cut.md", {'a', 0xc3}},
        {"zero.md", {'a', 0, 'b'}},
    };

    for (const auto& c : broken)
    {
        const auto bad = folder.getChildFile(c.name);
        // Written as raw data, since writing it as text would encode it again and make it valid.
        bad.replaceWithData(c.bytes.data(), c.bytes.size());
        dialogs.titles.clear();

        EXPECT_FALSE(panel->loadFile(bad)) << c.name;
        EXPECT_EQ(dialogs.titles, juce::StringArray{"Can't open file"}) << c.name;
        // A refused file changes nothing: text and current file stay those of the last good load,
        // so a later save can't put the old text into the refused file.
        EXPECT_EQ(panel->getDocument().getAllContent(), "# Intro\n") << c.name;
        EXPECT_EQ(panel->getCurrentFile(), f) << c.name;
    }

    EXPECT_FALSE(panel->loadFile(folder.getChildFile("missing.md")));

    // Loading plain text drops the current file, so the title loses its file name and the next
    // save has to ask where to write.
    panel->loadText("plain");
    EXPECT_EQ(panel->getDocument().getAllContent(), "plain");
    EXPECT_EQ(panel->getCurrentFile(), juce::File());
    EXPECT_EQ(panel->getBestTitle(), "Editor");
}

TEST_F(MarkdownEditorPanelTest, NewFileNeedsAValidUrlAsItsName)
{
    ASSERT_NE(panel, nullptr);

    // The name has to do as a URL too: a space or a capital letter is enough to refuse it, and
    // then no file is made.
    const struct
    {
        const char* name;
        bool made;
    } cases[] = {
        {"My Page.md", false},
        {"Upper.md", false},
        {"good-page.md", true},
    };

    for (const auto& c : cases)
    {
        dialogs.titles.clear();
        dialogs.chosen = folder.getChildFile(c.name);
        // triggerClick posts the click and returns, so the chooser opens once the message loop
        // runs.
        panel->getToolbarButton("New File")->triggerClick();
        test::runMessageLoopFor(20);

        EXPECT_EQ(dialogs.chooserTitles[dialogs.chooserTitles.size() - 1], "Create new file *.md");
        EXPECT_EQ(dialogs.chosen.existsAsFile(), c.made) << c.name;
        EXPECT_EQ(dialogs.titles.contains("No valid URL"), !c.made) << c.name;
    }

    // The accepted name came last, so the editor now holds the new page, whose header takes its
    // keyword from the file name without the extension.
    const auto text = panel->getDocument().getAllContent();
    EXPECT_TRUE(text.contains("keywords: good-page")) << text;
    EXPECT_TRUE(text.contains("summary:  New file")) << text;
    EXPECT_EQ(panel->getBestTitle(), "Editor - good-page.md");

    // Cancelling the chooser does nothing.
    dialogs.chosen = juce::File();
    panel->getToolbarButton("New File")->triggerClick();
    test::runMessageLoopFor(20);
    EXPECT_EQ(panel->getCurrentFile(), folder.getChildFile("good-page.md"));
}

TEST_F(MarkdownEditorPanelTest, OpenAndSaveAskBeforeOverwritingAndCtrlSSavesLater)
{
    ASSERT_NE(panel, nullptr);
    const auto f = page("page.md", "old");

    dialogs.chosen = f;
    panel->getToolbarButton("Open File")->triggerClick();
    test::runMessageLoopFor(20);
    EXPECT_EQ(dialogs.chooserTitles[dialogs.chooserTitles.size() - 1], "Load file *.md");
    EXPECT_EQ(panel->getDocument().getAllContent(), "old");

    panel->getDocument().replaceAllContent("new\r\ntext");

    // Saving over an existing file asks first. After a no the disk keeps the old text; after a yes
    // the new text is written with its \r\n turned into \n.
    const struct
    {
        bool yes;
        const char* onDisk;
    } answers[] = {{false, "old"}, {true, "new\ntext"}};

    for (const auto& a : answers)
    {
        dialogs.yes = a.yes;
        dialogs.titles.clear();
        panel->getToolbarButton("Save File")->triggerClick();
        test::runMessageLoopFor(20);
        EXPECT_EQ(dialogs.titles, juce::StringArray{"Overwrite file"});
        EXPECT_EQ(f.loadFileAsString(), a.onDisk);
    }

    // Ctrl+S clicks "Save File" after the key was handled.
    panel->getDocument().replaceAllContent("by key");

    // Upper case counts too, as with caps lock on. The presenter still says yes from the last
    // answer above, so the overwrite question is accepted.
    for (auto key : {'s', 'S'})
    {
        f.replaceWithText("old");
        EXPECT_TRUE(panel->keyPressed(juce::KeyPress(key, juce::ModifierKeys::ctrlModifier, 0)));
        // The key is reported as handled while the file is still old: the save runs as a posted
        // click, on the next turn of the message loop.
        EXPECT_EQ(f.loadFileAsString(), "old");
        test::runMessageLoopFor(20);
        EXPECT_EQ(f.loadFileAsString(), "by key");
    }

    // Without Ctrl the key is not taken, so the letter can still be typed.
    EXPECT_FALSE(panel->keyPressed(juce::KeyPress('s')));

    // Text without a file goes to the chosen one; a cancelled chooser writes nothing.
    panel->loadText("loose");
    dialogs.chosen = juce::File();
    panel->getToolbarButton("Save File")->triggerClick();
    test::runMessageLoopFor(20);
    EXPECT_EQ(panel->getCurrentFile(), juce::File());

    // This file doesn't exist yet. After the save it becomes the current file, so the next save
    // has a target.
    dialogs.chosen = folder.getChildFile("loose.md");
    panel->getToolbarButton("Save File")->triggerClick();
    test::runMessageLoopFor(20);
    EXPECT_EQ(dialogs.chooserTitles[dialogs.chooserTitles.size() - 1], "Save file *.md");
    EXPECT_EQ(dialogs.chosen.loadFileAsString(), "loose");
    EXPECT_EQ(panel->getCurrentFile(), dialogs.chosen);
}

TEST_F(MarkdownEditorPanelTest, F5RendersTheConnectedPreviewAgain)
{
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->keyPressed(juce::KeyPress(juce::KeyPress::F5Key))) << "also without a preview";
    EXPECT_FALSE(panel->findPreview());

    DocFolder holder(folder);
    MarkdownPreview preview(holder);
    panel->setPreview(&preview);
    ASSERT_NE(panel->getSyncer(), nullptr);
    EXPECT_TRUE(panel->findPreview());

    // The timer is stopped by hand, so that finding it running afterwards shows that F5 started
    // it.
    panel->getSyncer()->stopTimer();
    EXPECT_TRUE(panel->keyPressed(juce::KeyPress(juce::KeyPress::F5Key)));
    EXPECT_TRUE(panel->getSyncer()->isTimerRunning());
    EXPECT_EQ(panel->getSyncer()->getTimerInterval(), 500);
    EXPECT_FALSE(panel->keyPressed(juce::KeyPress('a')));

    // The preview is a local and goes before the panel does. Disconnecting it also removes the
    // syncer, so nothing is left that could use it.
    panel->setPreview(nullptr);
    EXPECT_EQ(panel->getSyncer(), nullptr);
}

/** A window layout of a tab container with the preview in its root tile. */
struct PreviewLayout
{
    explicit PreviewLayout(const juce::File& root, bool withTabs) : holder(root), preview(holder)
    {
        tile.setSize(800, 600);

        if (withTabs)
            TileLayoutBuilder(&tile).setNewContent(0);

        // The preview becomes a child of the root tile, beside any tab container, so it can reach
        // the tile through its parents.
        tile.addChildComponent(preview);
    }

    std::vector<MarkdownEditorPanel*> editors() { return FloatingTile::collectPanels<MarkdownEditorPanel>(&tile); }

    FloatingTile tile;
    // Declared before the preview, which is built on it. Destruction runs in reverse, so the
    // preview goes first, then the holder and the tile.
    DocFolder holder;
    RunaMarkdownPreview preview;
};

TEST_F(MarkdownEditorPanelTest, EditCurrentPageAddsAnEditorTab)
{
    {
        PreviewLayout noTabs(folder, false);
        // Without a tab container there is no place for an editor, and the call does nothing.
        noTabs.preview.editCurrentPage({}, true);
        EXPECT_TRUE(noTabs.editors().empty());
    }

    PreviewLayout layout(folder, true);
    layout.preview.setNewText("# Shown\n", true);
    layout.preview.editCurrentPage({}, true);

    auto editors = layout.editors();
    ASSERT_EQ(editors.size(), 1u);
    // With true the editor receives the text the preview currently shows, and no file, so its
    // title stays plain "Editor".
    EXPECT_EQ(editors[0]->getDocument().getAllContent(), layout.preview.getRenderer().getCurrentText(true));
    EXPECT_EQ(editors[0]->getPreview(), &layout.preview);
    EXPECT_NE(editors[0]->getSyncer(), nullptr);
    EXPECT_EQ(editors[0]->getBestTitle(), "Editor");

    // A missing page is created only after a yes.
    const MarkdownLink link(folder, "/fresh-page");
    dialogs.yes = false;
    // After a no neither the tab nor the file is made, so declining leaves no trace.
    layout.preview.editCurrentPage(link, false);
    EXPECT_EQ(layout.editors().size(), 1u);
    EXPECT_FALSE(folder.getChildFile("fresh-page.md").existsAsFile());

    dialogs.yes = true;
    dialogs.titles.clear();
    layout.preview.editCurrentPage(link, false);
    EXPECT_EQ(dialogs.titles, juce::StringArray{"No file found"});
    // The list is a snapshot of the layout, so it is collected again after each call that may add
    // a tab.
    editors = layout.editors();
    ASSERT_EQ(editors.size(), 2u);
    EXPECT_EQ(editors[1]->getCurrentFile(), folder.getChildFile("fresh-page.md"));
    EXPECT_TRUE(editors[1]->getDocument().getAllContent().contains("Please enter a brief description."));
    EXPECT_EQ(editors[1]->getBestTitle(), "Editor - fresh-page.md");

    // An existing page opens as it is.
    const auto existing = page("known.md", "# Known\n");
    // The link has no extension and is resolved to known.md. The page exists, so it opens in a
    // third tab with that as its current file.
    layout.preview.editCurrentPage(MarkdownLink(folder, "/known"), false);
    editors = layout.editors();
    ASSERT_EQ(editors.size(), 3u);
    EXPECT_EQ(editors[2]->getCurrentFile(), existing);
}

} // namespace
} // namespace runa
