/*
 * Drives the edit switch of RunaMarkdownPreview and checks what it does to dialogs, settings file,
 * updates and surrounding tiles. EditingLayout builds a small tile row around a real preview and
 * holder, while a scripted presenter supplies the answers and records the windows. Each test
 * scripts the answers first, then calls enableEditing and reads the recorded titles. The whole
 * fixture is skipped where no window display is available.
 */
#include "markdown/RunaMarkdownPreview.h"

#include "markdown/ProjectDocDatabaseHolder.h"
#include "tests/RenderedImage.h"
#include "tests/TemporaryFolder.h"
#include "tests/resources/dialogs/ScriptedDialogPresenter.h"
#include "ui/floating_tiles/FloatingTile.h"
#include "ui/floating_tiles/FloatingTileContainer.h"
#include "ui/floating_tiles/FloatingTileContent.h"
#include "ui/floating_tiles/TileLayoutBuilder.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

/** Two tiles and the preview's own tile in a row, the preview's holder on an
    application data folder of its own. */
struct EditingLayout
{
    explicit EditingLayout(const juce::File& appData) : holder(nullptr, appData), preview(holder)
    {
        // The root gets its size first, so the preview can take real bounds from its panel below.
        root.setSize(900, 500);
        root.setNewContent("HorizontalTile");
        // Drops any tiles the new container starts with, so the three spacers added next sit at
        // indices 0, 1 and 2.
        static_cast<FloatingTileContainer*>(root.getCurrentPanel())->removeAllTiles();

        TileLayoutBuilder builder(&root);
        builder.addChild(0, "Spacer");
        builder.addChild(0, "Spacer");
        previewTile = builder.getTile(builder.addChild(0, "Spacer"));

        auto* panel = dynamic_cast<juce::Component*>(previewTile->getCurrentPanel());
        // Adding a child does not pass ownership in JUCE; the preview stays a member of this
        // struct.
        panel->addAndMakeVisible(preview);
        preview.setBounds(panel->getLocalBounds());
        builder.finalizeAndReturnRoot();
    }

    // Valid for indices 0 to 2, with the preview's tile at 2. The static cast relies on the
    // constructor having set a HorizontalTile as the root's content.
    bool tileVisible(int i) const
    {
        auto* c = static_cast<FloatingTileContainer*>(root.getCurrentPanel());
        return c->getComponent(i)->getLayoutData().isVisible();
    }

    juce::String title() const { return previewTile->getCurrentPanel()->getBestTitle(); }

    // The order of these members matters. The preview takes a reference to the holder, so the
    // holder is built before it, and being last the preview is destroyed first, while its parent
    // panel and the holder still exist.
    FloatingTile root;
    FloatingTile* previewTile = nullptr;
    ProjectDocDatabaseHolder holder;
    RunaMarkdownPreview preview;
};

class RunaMarkdownPreviewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from here, so the folder is not created. TearDown still runs after a
        // skip.
        if (!test::hasWindowDisplay())
            GTEST_SKIP() << test::noDisplayMessage();

        appData.createDirectory();
    }

    void TearDown() override { appData.deleteRecursively(); }

    // The runa-modules subfolder is what makes the folder pass as the repository root; without it
    // the choice is answered with "Invalid folder".
    juce::File makeRepository(bool withModules) const
    {
        auto repo = appData.getChildFile("runa_documentation");
        repo.createDirectory();

        if (withModules)
            repo.getChildFile("runa-modules").createDirectory();

        return repo;
    }

    // Titles in the order the windows were shown, so a test can compare a whole sequence of
    // dialogs at once.
    juce::StringArray shownTitles() const
    {
        juce::StringArray t;

        for (const auto& w : dialogs.windows)
            t.add(w.title);

        return t;
    }

    juce::File appData = test::uniqueTempFolder("runa_preview_editing");
    test::ScriptedDialogPresenter dialogs;
};

TEST_F(RunaMarkdownPreviewTest, SwitchingOnFirstSetsUpTheRepositoryFolder)
{
    enum Chosen
    {
        Nothing,
        NoRepository,
        Repository
    };

    // An answer of 1 accepts the setup question and 0 declines it. Choosing no folder still
    // switches editing on but stores nothing, whereas a wrong folder keeps editing off.
    const struct
    {
        const char* name;
        int answer;
        Chosen chosen;
        juce::StringArray titles;
        bool editing, stored;
    } cases[] = {
        {"declined", 0, Repository, {"Setup documentation repository for editing"}, false, false},
        {"no folder chosen", 1, Nothing, {"Setup documentation repository for editing"}, true, false},
        {"not the repository root",
         1,
         NoRepository,
         {"Setup documentation repository for editing", "Invalid folder"},
         false,
         false},
        {"the repository root", 1, Repository, {"Setup documentation repository for editing", "Success"}, true, true},
    };

    for (const auto& c : cases)
    {
        // Each case starts from an empty folder; a repository stored by an earlier case would
        // suppress the setup question.
        appData.deleteRecursively();
        appData.createDirectory();
        dialogs.windows.clear();
        dialogs.answer = c.answer;
        // An empty file plays the part of a chooser closed without a choice.
        dialogs.chosenFile = c.chosen == Nothing ? juce::File() : makeRepository(c.chosen == Repository);

        EditingLayout l(appData);
        // Sets the button as a click would, but without notifying listeners, so enableEditing runs
        // once, from the next line. In the refused cases the button then has to be switched back
        // off.
        l.preview.getTopbar().editButton.setToggleState(true, juce::dontSendNotification);
        l.preview.enableEditing(true);

        EXPECT_EQ(shownTitles(), c.titles) << c.name;
        EXPECT_EQ(l.preview.isEditingEnabled(), c.editing) << c.name;
        EXPECT_EQ(l.preview.getTopbar().editButton.getToggleState(), c.editing) << c.name;
        EXPECT_EQ(l.holder.getDocSettingsFile().existsAsFile(), c.stored) << c.name;
        EXPECT_EQ(l.preview.getLastUpdate() != nullptr, c.editing) << c.name << ": every change starts an update";

        if (c.stored)
        {
            EXPECT_EQ(dialogs.windows.back().iconType, 0) << c.name;
            EXPECT_EQ(l.holder.getDocumentationRootFolder(), dialogs.chosenFile) << c.name;
            EXPECT_EQ(l.holder.getDocumentationCacheFolder(), appData.getChildFile("Documentation")) << c.name;

            // a new session reads the folder back
            ProjectDocDatabaseHolder next(nullptr, appData);
            // The second holder knows nothing but the data folder, so the path must have come from
            // the settings file.
            EXPECT_EQ(next.getRepositoryFolder(), dialogs.chosenFile) << c.name;
        }
        else
        {
            EXPECT_EQ(l.holder.getDocumentationRootFolder(), appData.getChildFile("Documentation")) << c.name;
        }

        if (c.chosen == NoRepository && c.answer == 1)
        {
            EXPECT_EQ(dialogs.windows.back().iconType, 3) << c.name;
        }
    }
}

TEST_F(RunaMarkdownPreviewTest, EveryChangeStartsOneUpdateAndRetitlesTheTile)
{
    const auto repo = makeRepository(true);
    EditingLayout l(appData);
    // Stored up front, so switching on has nothing to ask and the updates can be checked on their
    // own.
    ASSERT_TRUE(l.holder.storeRepositoryFolder(repo).wasOk());

    l.preview.enableEditing(true);
    EXPECT_TRUE(shownTitles().isEmpty()) << "a set-up repository is not asked for again";
    auto* first = l.preview.getLastUpdate();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isImmediate());
    EXPECT_TRUE(first->isEditing());
    EXPECT_EQ(l.title(), "Preview");
    EXPECT_TRUE(l.tileVisible(0));
    EXPECT_TRUE(l.tileVisible(1));

    l.preview.enableEditing(true);
    // An unchanged pointer shows that no second update replaced the first.
    EXPECT_EQ(l.preview.getLastUpdate(), first) << "an unchanged state does nothing";
    EXPECT_TRUE(shownTitles().isEmpty());

    // Switching off asks whether to update the local cache. With 1 the update is not immediate and
    // shows its dialog, with 0 it runs immediately.
    const struct
    {
        int answer;
        bool immediate;
    } offCases[] = {{1, false}, {0, true}};

    for (const auto& c : offCases)
    {
        dialogs.windows.clear();
        dialogs.answer = c.answer;
        l.preview.enableEditing(false);

        EXPECT_EQ(shownTitles(), juce::StringArray{"Update local cached documentation"});
        auto* update = l.preview.getLastUpdate();
        ASSERT_NE(update, nullptr);
        EXPECT_EQ(update->isImmediate(), c.immediate) << "a yes shows the dialog";
        EXPECT_FALSE(update->isEditing());
        EXPECT_FALSE(l.preview.isEditingEnabled());
        EXPECT_EQ(l.title(), "RUNA Documentation");
        // Leaving edit mode hides the two neighbours and keeps the preview's own tile at index 2.
        EXPECT_FALSE(l.tileVisible(0));
        EXPECT_FALSE(l.tileVisible(1));
        EXPECT_TRUE(l.tileVisible(2));

        dialogs.windows.clear();
        // Switches back on so that the next case has a change to make; without this its
        // enableEditing(false) would do nothing.
        l.preview.enableEditing(true);
        EXPECT_TRUE(shownTitles().isEmpty());
        EXPECT_TRUE(l.tileVisible(0));
    }

    auto* panel = l.preview.getParentComponent();
    // Hiding and showing the neighbours changes the room for the tile, and the preview was sized
    // just once, in the constructor, so it is fitted to its panel again before rendering.
    l.preview.setBounds(panel->getLocalBounds());
    l.preview.setNewText("# Editing\n\nThis page opens in an editor tab.\n", true);
    const auto img = test::renderOnBlack(l.root, "markdown_preview_editing.png");
    // The image starts out black, so another colour near the right edge shows that something was
    // painted there.
    EXPECT_NE(img.getPixelAt(img.getWidth() - 20, 30), juce::Colours::black);
}

TEST_F(RunaMarkdownPreviewTest, AStoredPathThatIsNoFolderIsReportedAndLeftAlone)
{
    const auto missing = appData.getChildFile("gone");

    {
        EditingLayout l(appData);
        const auto repo = makeRepository(true);
        ASSERT_TRUE(l.holder.storeRepositoryFolder(repo).wasOk());
        repo.deleteRecursively();
        // Written by hand because storeRepositoryFolder refuses a missing folder. The inner block
        // ends here, so the layout below starts with a new holder that finds this path in the
        // file.
        ASSERT_TRUE(l.holder.getDocSettingsFile().replaceWithText("<DocSettings><DocRepository value=\"" +
                                                                  missing.getFullPathName() + "\"/></DocSettings>"));
    }

    EditingLayout l(appData);
    const auto before = l.holder.getDocSettingsFile().loadFileAsString();
    // Declines the setup question, so nothing may replace the stored path.
    dialogs.answer = 0;
    l.preview.enableEditing(true);

    // The order counts: the bad path is reported first, then a new setup is offered.
    EXPECT_EQ(shownTitles(),
              (juce::StringArray{"Invalid documentation folder", "Setup documentation repository for editing"}));
    EXPECT_TRUE(dialogs.windows.front().bodyText.contains(missing.getFullPathName()));
    EXPECT_FALSE(missing.exists()) << "never created";
    EXPECT_EQ(l.holder.getDocSettingsFile().loadFileAsString(), before) << "never written";
    EXPECT_FALSE(l.preview.isEditingEnabled());
}

} // namespace
} // namespace runa
