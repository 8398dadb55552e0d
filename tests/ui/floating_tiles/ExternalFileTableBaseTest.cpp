/*
 * Tests the pool tables, mostly through the audio file table, on a real controller with wave files
 * written to a temporary folder, and then the preview pages and images those tables show. A file
 * goes from disk into the pool through a reference, the pool tells its listeners by message, and
 * the table takes over the new row count when that message arrives. The tests therefore run the
 * message loop after a change to the pool and before they look at the rows. Menu actions go the
 * other way, from a row to the pool entry behind it. The preview tests need no controller: they
 * build pool entries by hand and check the Markdown text or single pixels.
 */
#include "ui/floating_tiles/ExternalFileTableBase.h"

#include "core/gui/TextInsertTarget.h"
#include "core/platform/Platform.h"
#include "frontend/MainController.h"
#include "frontend/SampleManager.h"
#include "markdown/MarkdownRenderer.h"
#include "resources/files/FrontendHandler.h"
#include "resources/pools/PoolCollection.h"
#include "tests/TemporaryFolder.h"
#include "tests/resources/dialogs/ScriptedDialogPresenter.h"
#include "tests/resources/expansions/ExpansionTestSupport.h"
#include "ui/data/RunaAudioThumbnail.h"
#include "ui/floating_tiles/FloatingTile.h"

#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <limits>
#include <memory>

namespace runa
{
namespace
{

using SD = FileHandlerBase::SubDirectory;

// Gives posted messages 40 ms to arrive. Pool changes reach the table this way, so a check of its
// rows or selection is only meaningful after this call.
void runMessages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(40);
}

// Writes a mono 16-bit sine at half level and returns false if the stream or the writer cannot be
// made. An existing file is deleted first, because a JUCE file stream would otherwise append to
// it.
bool writeWave(const juce::File& f, int numSamples)
{
    f.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> out(f.createOutputStream().release());

    if (out == nullptr)
        return false;

    std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(out.get(), 44100.0, 1, 16, {}, 0));

    if (writer == nullptr)
        return false;

    // The writer owns the stream once it has been created, so the pointer is let go only after the
    // null check. Earlier, a failed writer would leak the stream; without it, the stream would be
    // deleted twice. The writer completes and closes the file when it goes at the end of the
    // function.
    out.release();
    juce::AudioSampleBuffer b(1, numSamples);

    for (int i = 0; i < numSamples; ++i)
        b.setSample(0, i, 0.5f * std::sin((float)i * 0.05f));

    return writer->writeFromAudioSampleBuffer(b, 0, numSamples);
}

// Stands in for a code editor and records the texts it is given. It has to be both a component, to
// be found in a window, and an insert target.
struct FakeCodeEditor : public juce::Component, public TextInsertTarget
{
    void insertTextAtCaret(const juce::String& t) override { inserted.add(t); }
    juce::StringArray inserted;
};

/** A panel of the audio-file table on a tile of a fresh controller, and wave files in a temporary folder. */
class AudioFileTableTest : public ::testing::Test
{
protected:
    // Builds from the outside in, as the tile needs the controller and the panel needs the tile.
    // The messages of the start-up are delivered here, so that a test begins with a settled table.
    void SetUp() override
    {
        folder = test::uniqueTempFolder("AudioFileTableTest");
        folder.createDirectory();
        mc = std::make_unique<MainController>();
        tile = std::make_unique<FloatingTile>(mc.get(), nullptr, juce::var());
        tile->setSize(400, 300);
        panel = std::make_unique<AudioFileTable>(tile.get());
        panel->setSize(400, 300);
        runMessages();
    }

    // Takes things down in the reverse order of their dependence: the handles before the
    // controller whose pool they point into, and the panel before its tile.
    void TearDown() override
    {
        // The handler is global and holds a pointer to this fixture, so it must not outlast the
        // test.
        Platform::setRevealHandler({});
        handles.clear();
        panel.reset();
        tile.reset();
        mc.reset();
        folder.deleteRecursively();
    }

    // Writes the file and names it by its full path, but does not load it: the pool is unchanged
    // until loadFromReference is called.
    PoolReference makeFile(const juce::String& name, int numSamples = 1000)
    {
        const auto f = folder.getChildFile(name);
        EXPECT_TRUE(writeWave(f, numSamples));
        return PoolReference(mc.get(), f.getFullPathName(), SD::AudioFiles);
    }

    /** Loads the file into the panel's pool and keeps it loaded. */
    PoolReference load(const juce::String& name, int numSamples = 1000)
    {
        auto ref = makeFile(name, numSamples);
        // The handle keeps a counted reference to the item. A test that wants the pool empty has
        // to clear the handles as well as the pool.
        handles.add(panel->getPool()->loadFromReference(ref, CacheStrong));
        runMessages();
        return ref;
    }

    /** Collects the files revealed from now on. */
    juce::Array<juce::File>& recordReveals()
    {
        // Takes the place of the system's file browser, and returns true to report success. The
        // list belongs to the fixture, so the returned reference stays valid for the whole test.
        Platform::setRevealHandler(
            [this](const juce::File& f)
            {
                revealedFiles.add(f);
                return true;
            });

        return revealedFiles;
    }

    /** A file-based expansion in the handler's folder, scanned in; returns its folder. */
    juce::File addExpansion(const juce::String& folderName, const juce::String& name)
    {
        auto& handler = mc->getExpansionHandler();
        auto* controller = mc.get();
        // Captures the controller itself and not the fixture. The tests that use this function put
        // an empty function back at the end.
        handler.setCreateFunction([controller](const juce::File& f) { return new Expansion(controller, f); });

        const auto expansionFolder = test::makeExpansionFolder(handler.getExpansionFolder(), folderName, name);
        handler.scanExpansionFolder();
        runMessages();
        // The folder is the handler's and not part of the temporary one, so TearDown does not
        // remove it. Each caller deletes it.
        return expansionFolder;
    }

    juce::File folder;
    std::unique_ptr<MainController> mc;
    std::unique_ptr<FloatingTile> tile;
    std::unique_ptr<AudioFileTable> panel;
    // Holds what load() has put in the pool, in the order of loading.
    juce::Array<PoolItemRef<juce::AudioSampleBuffer>> handles;
    juce::Array<juce::File> revealedFiles;
};

// A single click without movement at the component's origin. The modifiers alone decide whether it
// counts as a popup click.
juce::MouseEvent clickEvent(juce::Component& c, juce::ModifierKeys mods)
{
    // the event keeps a reference to its source
    static auto source = juce::Desktop::getInstance().getMainMouseSource();
    return juce::MouseEvent(source, {}, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, juce::Time::getCurrentTime(), {},
                            juce::Time::getCurrentTime(), 1, false);
}

// Reduces the entries to plain pairs, so that the tables of all four pool types fit in one list of
// cases.
template <typename Table>
std::vector<std::pair<int, juce::String>> entriesOf()
{
    std::vector<std::pair<int, juce::String>> result;

    for (const auto& e : Table::getRowMenuEntries())
        result.push_back({e.id, e.text});

    return result;
}

} // namespace

// The four tables come from one template and differ only in the pool's name, which appears in the
// last entry and as the panel's type.
TEST(ExternalFileTableMenu, EveryPoolTypeListsItsItemsInOrder)
{
    struct Case
    {
        std::vector<std::pair<int, juce::String>> entries;
        juce::String poolId;
        juce::Identifier typeId;
    };

    const Case cases[] = {
        {entriesOf<AudioFileTable>(), "AudioFilePool", AudioFileTable(nullptr).getTypeId()},
        {entriesOf<ImageFileTable>(), "ImagePool", ImageFileTable(nullptr).getTypeId()},
        {entriesOf<SampleMapFileTable>(), "SampleMapPool", SampleMapFileTable(nullptr).getTypeId()},
        {entriesOf<MidiFileTable>(), "MidiFilePool", MidiFileTable(nullptr).getTypeId()},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.poolId);
        // Stops here if an entry is lacking, as the loop below reads four of them by index.
        ASSERT_EQ(c.entries.size(), 4u);

        // Item 4 stands above item 3: the ids are fixed numbers for the actions and do not follow
        // the order on screen.
        const std::pair<int, juce::String> expected[] = {
            {1, "Properties"}, {2, "Show in Explorer"}, {4, "Reload File"}, {3, "Load all " + c.poolId + " into pool"}};

        for (size_t i = 0; i < 4; ++i)
        {
            EXPECT_EQ(c.entries[i].first, expected[i].first);
            EXPECT_EQ(c.entries[i].second, expected[i].second);
        }

        EXPECT_EQ(c.typeId.toString(), c.poolId);
    }

    EXPECT_EQ(ImageFileTable::getRowMenuEntries()[3].text, "Load all ImagePool into pool");
}

// Without a parent tile there is no controller and so no pool. Every request that needs an entry
// has to return its empty form instead of reading the null pool.
TEST(ExternalFileTableMenu, APanelWithoutPoolHasNoRowsNoDescriptionAndIgnoresActions)
{
    AudioFileTable panel(nullptr);
    EXPECT_EQ(panel.getPool(), nullptr);
    EXPECT_EQ(panel.getTitle(), "AudioFilePool");
    EXPECT_EQ(panel.toDynamicObject()["Type"].toString(), "AudioFilePool");
    EXPECT_EQ(panel.getNumRows(), 0);

    juce::SparseSet<int> rows;
    // The end of a range is not part of it, so this selects row 0 only, a row the panel does not
    // have.
    rows.addRange({0, 1});
    EXPECT_TRUE(panel.getDragSourceDescription(rows).isVoid());
    EXPECT_EQ(panel.createPreviewForRow(0), nullptr);

    bool revealed = false;
    Platform::setRevealHandler([&](const juce::File&) { return revealed = true; });

    // Covers the four menu ids and 0, the result of a dismissed menu.
    for (int id = 0; id <= 4; ++id)
        panel.performRowMenuAction(id, 0);

    // The handler refers to a local variable and has to go before the test returns.
    Platform::setRevealHandler({});
    EXPECT_FALSE(revealed);

    int x = 0, y = 0;
    const auto snapshot = panel.getTable().createSnapshotOfRows({}, x, y);
    EXPECT_EQ(snapshot.getImage().getBounds(), juce::Rectangle<int>(0, 0, 256, 128));
}

// The panel finds the pool by itself through its tile's controller, and has to be on the very same
// object, not on another pool of that type.
TEST_F(AudioFileTableTest, AttachesToTheProjectPoolAndFollowsItsEntries)
{
    auto* pool = panel->getPool();
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool, &mc->getSampleManager().getProjectHandler().getPoolCollection()->getAudioFilePool());
    EXPECT_EQ(panel->getNumRows(), 0);

    // no row to select until the table has taken the pool's new entry
    auto& table = panel->getTable();
    // A table ignores a row it does not have, so nothing is selected yet. The same call succeeds
    // once the load message has updated the row count.
    table.selectRow(0);
    EXPECT_EQ(table.getSelectedRow(), -1);

    const auto a = load("a.wav");
    EXPECT_EQ(panel->getNumRows(), 1);
    table.selectRow(0);
    EXPECT_EQ(table.getSelectedRow(), 0);

    // The handles go first, so that nothing but the pool still holds the item when it is cleared.
    handles.clear();
    pool->clearData();
    runMessages();
    EXPECT_EQ(panel->getNumRows(), 0);
    // The selection has to go with its row.
    EXPECT_EQ(table.getSelectedRow(), -1);
}

// Columns 2 and 3 are fixed at 50, so the first gets 400 - 50 - 50 = 300.
TEST_F(AudioFileTableTest, LayoutGivesTheFirstColumnTheRestOfTheWidth)
{
    panel->setSize(400, 300);
    panel->resized();

    auto& header = panel->getTable().getHeader();
    EXPECT_EQ(header.getColumnWidth(1), 300);
    EXPECT_EQ(header.getColumnWidth(2), 50);
    EXPECT_EQ(header.getColumnWidth(3), 50);
    EXPECT_EQ(header.getNumColumns(true), 3);
    EXPECT_EQ(header.getColumnName(3), "References");

    // The strip on top is 32 high: a button of 24 with 4 above and below. The table takes the
    // remaining 300 - 32 = 268.
    EXPECT_EQ(panel->getTable().getBounds(), juce::Rectangle<int>(0, 32, 400, 268));
    EXPECT_EQ(panel->getPreviewButton().getBounds(), juce::Rectangle<int>(368, 4, 28, 24));
    // Ends where the preview button starts, at 340 + 28 = 368. It has its place in the layout
    // although it is hidden.
    EXPECT_EQ(panel->getReloadButton().getBounds(), juce::Rectangle<int>(340, 4, 28, 24));
    EXPECT_TRUE(panel->getPreviewButton().isVisible());
    EXPECT_FALSE(panel->getReloadButton().isVisible());

    EXPECT_EQ(panel->getPool()->getStatistics(), "Size: 0 (0.00 MB)");
}

// Runs the layout for each state of the tile. A title bar moves strip and table down by 18, from
// 32 to 50 and from 4 to 22, and the table loses the same height.
TEST_F(AudioFileTableTest, TheStripAndTableFollowTheHoldingTilesTitleBarAndFolding)
{
    struct Case
    {
        int forceTitle;
        bool folded;
        juce::Rectangle<int> table, preview;
    };

    // 2 forces the title bar on, 1 forces it off
    const Case cases[] = {
        {1, false, {0, 32, 400, 268}, {368, 4, 28, 24}},
        {2, false, {0, 50, 400, 250}, {368, 22, 28, 24}},
        {1, true, {0, 0, 0, 0}, {4, 4, 0, 0}},
    };

    for (const auto& c : cases)
    {
        tile->getLayoutData().setForceShowTitle(c.forceTitle);
        tile->getLayoutData().setFoldState(c.folded ? 1 : 0);
        // The layout data is only read during a layout, so it is set first and the layout is then
        // run by hand.
        panel->resized();
        EXPECT_EQ(panel->getTable().getBounds(), c.table) << c.forceTitle << " " << c.folded;
        EXPECT_EQ(panel->getPreviewButton().getBounds(), c.preview) << c.forceTitle << " " << c.folded;
    }
}

// The expected colours are blended the same way as the painting does it: first the tint of an odd
// row, then the darkening of a selected one.
TEST_F(AudioFileTableTest, OddRowsAreTintedAndSelectedRowsDarkened)
{
    struct Case
    {
        int row;
        bool selected;
        juce::Colour expected;
    };

    const auto black = juce::Colours::black;
    // On black the tint of row 1 gives 13 of 255. Row 3 darkens this by 0x44, or 68 of 255, to
    // about 10, so it differs from row 1 and from row 2, which stays black.
    const Case cases[] = {
        {0, false, black},
        {1, false, black.overlaidWith(juce::Colour(0x0dffffff))},
        {2, true, black.overlaidWith(juce::Colour(0x44000000))},
        {3, true, black.overlaidWith(juce::Colour(0x0dffffff)).overlaidWith(juce::Colour(0x44000000))},
    };

    for (const auto& c : cases)
    {
        juce::Image img(juce::Image::RGB, 10, 10, true);
        {
            juce::Graphics g(img);
            g.fillAll(black);
            panel->paintRowBackground(g, c.row, 10, 10, c.selected);
        }

        const auto p = img.getPixelAt(5, 5);
        // One step of tolerance for rounding in the blending.
        EXPECT_NEAR(p.getRed(), c.expected.getRed(), 1) << c.row;
        EXPECT_NEAR(p.getGreen(), c.expected.getGreen(), 1) << c.row;
    }
}

// dismissAllActiveMenus returns whether a menu was open, which serves as the check here and closes
// the menu at the same time.
TEST_F(AudioFileTableTest, OnlyAPopupClickOpensTheRowMenu)
{
    load("a.wav");

    if (!test::hasWindowDisplay())
        GTEST_SKIP() << "no display";

    panel->addToDesktop(0);
    // the menu window exists as soon as the click returns (it may close itself later without focus)
    panel->cellClicked(0, 1, clickEvent(*panel, juce::ModifierKeys::leftButtonModifier));
    EXPECT_FALSE(juce::PopupMenu::dismissAllActiveMenus());

    panel->cellClicked(0, 1, clickEvent(*panel, juce::ModifierKeys::rightButtonModifier));
    EXPECT_TRUE(juce::PopupMenu::dismissAllActiveMenus());
    runMessages();

    // dismissing did nothing to the pool
    EXPECT_EQ(panel->getNumRows(), 1);
    panel->removeFromDesktop();
}

// Three actions, one of which may reveal a file: row 5 does not exist, and item 0 means that
// nothing was chosen.
TEST_F(AudioFileTableTest, ShowInExplorerRevealsTheRowsFile)
{
    load("a.wav");
    const auto b = load("b.wav");

    auto& revealed = recordReveals();

    panel->performRowMenuAction(AudioFileTable::ShowInExplorerItem, 1);
    panel->performRowMenuAction(AudioFileTable::ShowInExplorerItem, 5);
    panel->performRowMenuAction(0, 1);

    ASSERT_EQ(revealed.size(), 1);
    EXPECT_EQ(revealed[0], b.getFile());
}

// The callback is made at the click and called by hand later, so the test can change the pool in
// between as if the menu had stayed open. It has to find its entry by reference and not by row,
// and only in the pool it was made for.
TEST_F(AudioFileTableTest, AMenuResultActsOnTheClickedEntryOfThePoolAttachedAtTheClick)
{
    load("a.wav");
    const auto b = load("b.wav");

    auto& revealed = recordReveals();

    const auto show = (int)AudioFileTable::ShowInExplorerItem;

    // dismissed, then chosen
    auto callback = panel->createRowMenuCallback(1);
    callback(0);
    EXPECT_TRUE(revealed.isEmpty());
    callback(show);
    ASSERT_EQ(revealed.size(), 1);
    EXPECT_EQ(revealed[0], b.getFile());

    // the entry moved to another row while the menu was open
    callback = panel->createRowMenuCallback(1);
    // Clears the pool and loads b before a, so that b moves from row 1 to row 0. A callback that
    // kept the row number would now reveal a.wav.
    auto* pool = panel->getPool();
    handles.clear();
    pool->clearData();
    handles.add(pool->loadFromReference(b, CacheStrong));
    load("a.wav");
    ASSERT_EQ(pool->getReference(0), b);
    callback(show);
    ASSERT_EQ(revealed.size(), 2);
    EXPECT_EQ(revealed[1], b.getFile());

    // the entry left the pool: nothing, not the entry that took its row
    callback = panel->createRowMenuCallback(0);
    // The callback belongs to b at row 0. After the reload this row holds a.wav, which must not be
    // revealed in its place.
    handles.clear();
    pool->clearData();
    load("a.wav");
    callback(show);
    EXPECT_EQ(revealed.size(), 2);

    // another pool was attached, or the panel went: nothing
    auto& handler = mc->getExpansionHandler();
    const auto expansionFolder = addExpansion("BetaFolder", "Beta");

    callback = panel->createRowMenuCallback(0);
    // Attaches the panel to the expansion's pool. The callback from before the switch still
    // belongs to the project pool.
    ASSERT_TRUE(handler.setCurrentExpansion("Beta"));
    runMessages();
    ASSERT_NE(panel->getPool(), pool);
    callback(show);
    callback((int)AudioFileTable::LoadAllFilesItem);
    EXPECT_EQ(revealed.size(), 2);
    // Load all must not have run on the project pool either: it holds the one file it had.
    EXPECT_EQ(pool->getNumLoadedFiles(), 1);

    ASSERT_TRUE(handler.setCurrentExpansion(""));
    runMessages();
    callback = panel->createRowMenuCallback(0);
    // The callback now outlives its panel and has to notice this before it uses it. TearDown
    // resets the panel again, which does nothing on an empty pointer.
    panel.reset();
    callback(show);
    EXPECT_EQ(revealed.size(), 2);

    handles.clear();
    handler.setCreateFunction({});
    expansionFolder.deleteRecursively();
}

// Reloading writes into the existing entry, so holders of the item see the new data without asking
// the pool again. The raw pointer below stays valid for this reason.
TEST_F(AudioFileTableTest, ReloadingAFileThatWasRemovedKeepsTheEntry)
{
    const auto a = load("a.wav", 500);
    auto* entry = handles[0].get();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->data.getNumSamples(), 500);

    // a changed file is read again into the same entry
    ASSERT_TRUE(writeWave(a.getFile(), 800));
    // 800 samples instead of 500 show that the file was read again and not taken from the cache.
    panel->performRowMenuAction(AudioFileTable::ReloadFileItem, 0);
    EXPECT_EQ(panel->getNumRows(), 1);
    EXPECT_EQ(entry->data.getNumSamples(), 800);

    ASSERT_TRUE(a.getFile().deleteFile());
    // The file is gone, so there is nothing to read. The row stays, and the entry keeps the 800
    // samples of the last good read.
    panel->performRowMenuAction(AudioFileTable::ReloadFileItem, 0);
    runMessages();

    EXPECT_EQ(panel->getNumRows(), 1);
    EXPECT_EQ(panel->getPool()->getReference(0), a);
    EXPECT_EQ(entry->data.getNumSamples(), 800);
}

// The expected list does not contain outside.wav, which was loaded before: the action empties the
// pool and then fills it from its folder, so the rows match the folder afterwards.
TEST_F(AudioFileTableTest, LoadAllReadsEveryFileOfThePoolsFolder)
{
    load("outside.wav");

    const auto projectFolder = FrontendHandler::getAdditionalAudioFilesDirectory();
    ASSERT_TRUE(writeWave(projectFolder.getChildFile("one.wav"), 100));
    ASSERT_TRUE(writeWave(projectFolder.getChildFile("two.wav"), 100));

    panel->performRowMenuAction(AudioFileTable::LoadAllFilesItem, 0);
    runMessages();

    juce::StringArray names;
    for (int i = 0; i < panel->getNumRows(); ++i)
        names.add(panel->getPool()->getReference(i).getFile().getFileName());

    // Sorted here, so that the test does not depend on the order in which the folder is read.
    names.sort(false);
    EXPECT_EQ(names, juce::StringArray({"one.wav", "two.wav"}));
    // This is the project's folder and not the fixture's temporary one, so it has to be removed
    // here, or its files would show up in later tests.
    projectFolder.deleteRecursively();
}

// The description is the reference's own value with the full path added as a fifth property, and
// it is void without a selection.
TEST_F(AudioFileTableTest, DragDescriptionIsTheFirstSelectedRowsReference)
{
    load("a.wav");
    const auto b = load("b.wav");

    EXPECT_TRUE(panel->getDragSourceDescription({}).isVoid());

    juce::SparseSet<int> rows;
    // Starts at row 1 and ends before row 2, so the description has to be that of b.wav.
    rows.addRange({1, 2});
    const auto d = panel->getDragSourceDescription(rows);
    ASSERT_TRUE(d.isObject());

    const juce::Identifier keys[] = {"HashCode", "Mode", "Reference", "Type", "File"};
    const auto& props = d.getDynamicObject()->getProperties();
    ASSERT_EQ(props.size(), 5);

    // Checks the order of the keys as well as their names.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(props.getName(i), keys[i]);

    EXPECT_EQ(d["Reference"].toString(), b.getReferenceString());
    EXPECT_EQ(d["File"].toString(), b.getFile().getFullPathName());
}

// The placeholder is 128 high and an audio preview 150, so the size alone tells which of the two
// was returned.
TEST_F(AudioFileTableTest, DragImageIsThePreviewOrThePlaceholder)
{
    auto& table = panel->getTable();
    int x = 0, y = 0;

    // no entry at row 0: the reference is empty
    auto snapshot = table.createSnapshotOfRows({}, x, y);
    EXPECT_EQ(x, 256);
    EXPECT_EQ(y, 128);
    EXPECT_EQ(snapshot.getImage().getBounds(), juce::Rectangle<int>(0, 0, 256, 128));
    EXPECT_EQ(snapshot.getScale(), 1.0);

    const auto a = load("a.wav");
    // The set of rows is empty here too, and the image is still that of the entry at row 0.
    snapshot = table.createSnapshotOfRows({}, x, y);
    EXPECT_EQ(snapshot.getImage().getBounds(), juce::Rectangle<int>(0, 0, 256, 150));

    // the file went: the reference is no longer valid
    ASSERT_TRUE(a.getFile().deleteFile());
    // The entry is still in the pool with its audio data, but the reference is checked again for
    // each image and no longer finds its file.
    snapshot = table.createSnapshotOfRows({}, x, y);
    EXPECT_EQ(snapshot.getImage().getBounds(), juce::Rectangle<int>(0, 0, 256, 128));
}

// The insertion takes three conditions: an editor that still exists, an entry at the row, and a
// reference whose file is there.
TEST_F(AudioFileTableTest, DoubleClickInsertsAValidReferenceIntoTheLastEditor)
{
    const auto a = load("a.wav");
    const auto b = load("b.wav");
    const auto event = clickEvent(*panel, juce::ModifierKeys::leftButtonModifier);

    // no editor: nothing happens
    panel->cellDoubleClicked(0, 1, event);

    juce::Component holder;
    auto editor = std::make_unique<FakeCodeEditor>();
    holder.addAndMakeVisible(*editor);
    // Names the holder and not the editor, so the table has to look among the component's children
    // for something that takes text.
    mc->setLastActiveEditor(&holder);

    panel->cellDoubleClicked(0, 1, event);
    ASSERT_EQ(editor->inserted.size(), 1);
    EXPECT_EQ(editor->inserted[0], a.getReferenceString());

    ASSERT_TRUE(b.getFile().deleteFile());
    // b.wav still has its row, but its file is gone. The text count stays at one.
    panel->cellDoubleClicked(1, 1, event);
    EXPECT_EQ(editor->inserted.size(), 1);

    // the editor went: the weak reference reads as none
    mc->setLastActiveEditor(editor.get());
    editor.reset();
    EXPECT_EQ(mc->getLastActiveEditor(), nullptr);
    panel->cellDoubleClicked(0, 1, event);
}

// The rows are read from the pool by index, so the pool's order is the table's order. b.wav was
// loaded first and stays first, although sorting by name would put a.wav there.
TEST_F(AudioFileTableTest, SortingTheHeaderKeepsThePoolsOrder)
{
    const auto b = load("b.wav");
    const auto a = load("a.wav");

    auto& header = panel->getTable().getHeader();
    header.setSortColumnId(1, true);
    runMessages();
    EXPECT_EQ(header.getSortColumnId(), 1);

    auto* pool = panel->getPool();
    EXPECT_EQ(pool->getReference(0), b);
    EXPECT_EQ(pool->getReference(1), a);
    EXPECT_EQ(pool->getEntryTextData(0)[0], b.getReferenceString());
}

// Checks the page in pieces, from the file's head to the picture at the end. Two spaces before a
// line break are Markdown's forced line break and therefore part of the expected text.
TEST_F(AudioFileTableTest, PropertiesPageOfARow)
{
    const auto a = load("a.wav");
    auto preview = panel->createPreviewForRow(0);
    ASSERT_NE(preview, nullptr);

    const auto text = preview->createMarkdownText();
    EXPECT_TRUE(text.startsWith("### File  \n**File:** " + a.getFile().getFullPathName() + "  \n"));
    EXPECT_TRUE(text.contains("**Reference:** `" + a.getReferenceString() + "`  \n"));
    EXPECT_TRUE(text.contains("**Hashcode:** " + juce::String(a.getHashCode()) + "  \n"));
    EXPECT_TRUE(text.contains("### Metadata  \n**SampleRate**: 44100"));
    EXPECT_TRUE(text.endsWith("### Preview  \n![preview](/images/preview)  \n"));
    EXPECT_EQ(preview->getWidth(), 256);
    // The height comes from the rendered text at this width plus 20 pixels, so it follows the
    // content.
    EXPECT_EQ(preview->getHeight(), (int)preview->getRenderer().getHeightForWidth(256.0f) + 20);
}

// The pool belongs to the controller and outlives the panel. The panel has to take itself off the
// listener list, or the next load message would call a destroyed object.
TEST_F(AudioFileTableTest, TeardownLeavesThePool)
{
    auto* pool = panel->getPool();
    const int before = pool->getNumListeners();
    EXPECT_GE(before, 1);

    panel.reset();
    EXPECT_EQ(pool->getNumListeners(), before - 1);

    // messages after the panel went reach nobody
    handles.add(pool->loadFromReference(makeFile("a.wav"), CacheStrong));
    runMessages();
    EXPECT_EQ(pool->getNumLoadedFiles(), 1);
}

TEST_F(AudioFileTableTest, AttachingAgainRegistersOnce)
{
    auto* pool = panel->getPool();
    const int before = pool->getNumListeners();

    // attaching again leaves the old registration
    panel->attachToCurrentPool();
    // A second registration would show as a higher count here, and would leave one behind when the
    // panel goes.
    EXPECT_EQ(pool->getNumListeners(), before);
    EXPECT_EQ(panel->getPool(), pool);
}

// Switching the expansion moves the panel's registration from one pool to the other, which the
// listener counts on both sides show.
TEST_F(AudioFileTableTest, FollowsTheCurrentExpansion)
{
    auto& handler = mc->getExpansionHandler();
    const auto expansionFolder = addExpansion("AlphaFolder", "Alpha");
    ASSERT_EQ(handler.getNumExpansions(), 1);

    auto* projectPool = panel->getPool();
    const int projectListeners = projectPool->getNumListeners();

    ASSERT_TRUE(handler.setCurrentExpansion("Alpha"));
    runMessages();

    auto* expansionPool = &handler.getExpansion(0)->getPoolCollection()->getAudioFilePool();
    EXPECT_EQ(panel->getPool(), expansionPool);
    EXPECT_EQ(projectPool->getNumListeners(), projectListeners - 1);
    EXPECT_EQ(expansionPool->getNumListeners(), 1);

    // the menu acts on the pool attached now
    EXPECT_EQ(panel->getNumRows(), 0);
    handles.add(projectPool->loadFromReference(makeFile("p.wav"), CacheStrong));
    runMessages();
    // A change in the project pool has to leave the table alone while it shows the expansion's
    // pool.
    EXPECT_EQ(panel->getNumRows(), 0);

    EXPECT_TRUE(handler.setCurrentExpansion(""));
    runMessages();
    EXPECT_EQ(panel->getPool(), projectPool);
    // The file loaded in the meantime appears now, so attaching reads the pool's present content
    // and does not rely on messages received earlier.
    EXPECT_EQ(panel->getNumRows(), 1);
    EXPECT_EQ(expansionPool->getNumListeners(), 0);

    // The items are released and the factory is cleared before the folder of the expansion is
    // deleted.
    handles.clear();
    handler.setCreateFunction({});
    expansionFolder.deleteRecursively();
}

TEST_F(AudioFileTableTest, PropertiesOpensTheRowsPageInACallOutBox)
{
    const auto a = load("a.wav");

    if (!test::hasWindowDisplay())
        GTEST_SKIP() << "no display";

    // Looks through the windows on the desktop, because the menu action opens the box without
    // returning it.
    auto findBox = []() -> juce::CallOutBox*
    {
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* box = dynamic_cast<juce::CallOutBox*>(desktop.getComponent(i)))
                return box;

        return nullptr;
    };

    panel->addToDesktop(0);
    panel->setVisible(true);
    panel->performRowMenuAction(AudioFileTable::PropertiesItem, 0);

    auto* box = findBox();
    ASSERT_NE(box, nullptr);

    AudioFileTable::PreviewComponent* preview = nullptr;

    for (auto* child : box->getChildren())
        if (auto* p = dynamic_cast<AudioFileTable::PreviewComponent*>(child))
            preview = p;

    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->createMarkdownText().contains(a.getReferenceString()));

    box->dismiss();
    // The box deletes itself through a message after dismiss(), so its pointer must not be used
    // from here on.
    runMessages();
    EXPECT_EQ(findBox(), nullptr);
    panel->removeFromDesktop();
}

//==============================================================================
// Preview pages and images

TEST(ExternalFilePreview, PageOfEmbeddedEntriesAndOfEntriesWithoutMetadata)
{
    using Entry = PoolEntry<juce::Image>;

    // An entry built without a pool, and what its page has to say about the file and the metadata.
    struct Case
    {
        PoolReference ref;
        juce::var metadata;
        juce::String fileLine;
        bool hasMetadata;
    };

    // The var in the second case takes a counted reference to this object and deletes it with the
    // last one.
    auto* meta = new juce::DynamicObject();
    meta->setProperty("Size", "4x2");
    // The name already ends with a colon and a space. It is printed unchanged, which is why the
    // expected line further down has two colons.
    meta->setProperty("Non-retina size: ", "2x1");

    const auto absolute = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("nowhere.png");

    // The casts choose between the constructors that take a pool and a controller, as a bare
    // nullptr would fit both. Metadata that is a plain text and not an object gives no metadata
    // section.
    const Case cases[] = {
        {PoolReference(static_cast<PoolBase*>(nullptr), "{PROJECT_FOLDER}knob.png", SD::Images), juce::var(),
         "**File:** Embedded  \n", false},
        {PoolReference(static_cast<const MainController*>(nullptr), absolute.getFullPathName(), SD::Images),
         juce::var(meta), "**File:** " + absolute.getFullPathName() + "  \n", true},
        {PoolReference(static_cast<PoolBase*>(nullptr), "{PROJECT_FOLDER}a.png", SD::Images), juce::var("text"),
         "**File:** Embedded  \n", false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.ref.getReferenceString());
        Entry::Ptr entry = new Entry(c.ref);
        entry->additionalData = c.metadata;

        ImageFileTable::PreviewComponent preview(entry.get());
        const auto text = preview.createMarkdownText();

        EXPECT_TRUE(text.startsWith("### File  \n" + c.fileLine)) << text;
        EXPECT_TRUE(text.contains("**Reference:** `" + c.ref.getReferenceString() + "`  \n"));
        EXPECT_EQ(text.contains("### Metadata"), c.hasMetadata);
        EXPECT_TRUE(text.endsWith("### Preview  \n![preview](/images/preview)  \n"));

        if (c.hasMetadata)
        {
            EXPECT_TRUE(text.contains("### Metadata  \n**Size**: 4x2  \n**Non-retina size: **: 2x1  \n### Preview"));
        }
    }

    // A page without an entry has no text but keeps its width, so the layout around it does not
    // collapse.
    ImageFileTable::PreviewComponent empty(nullptr);
    EXPECT_TRUE(empty.createMarkdownText().isEmpty());
    EXPECT_EQ(empty.getWidth(), 256);
}

// The renderer asks its image providers for the preview link, and this one answers any link with
// the entry's picture. It must not keep the entry alive.
TEST(ExternalFilePreview, ImageProviderAnswersWithTheLiveEntrysPreview)
{
    using Entry = PoolEntry<juce::Image>;
    Entry::Ptr entry = new Entry(PoolReference(static_cast<PoolBase*>(nullptr), "{PROJECT_FOLDER}x.png", SD::Images));
    entry->data = juce::Image(juce::Image::ARGB, 400, 200, true);

    ImageFileTable::PreviewComponent preview(entry.get());
    auto& renderer = preview.getRenderer();

    MarkdownParser::ImageProvider* provider = nullptr;

    for (int i = 0; i < renderer.getNumImageProviders(); ++i)
        if (renderer.getImageProvider(i)->getId() == juce::Identifier("PoolPreviewImageProvider"))
            provider = renderer.getImageProvider(i);

    ASSERT_NE(provider, nullptr);
    // The provider has to stand at the front of the list, ahead of the others.
    EXPECT_EQ(renderer.getImageProvider(0), provider);

    const MarkdownLink anyLink({}, "/images/whatever");
    EXPECT_EQ(provider->getImage(anyLink, 200.0f).getBounds(), juce::Rectangle<int>(0, 0, 200, 100));

    // the page shows the picture: its height is part of the component's
    EXPECT_GT(preview.getHeight(), 128);

    MarkdownRenderer other("x");
    // The caller owns the copy. It has to be attached to the new parser while still answering for
    // the same entry.
    std::unique_ptr<MarkdownParser::ImageProvider> copy(provider->clone(&other));
    EXPECT_EQ(copy->getId(), provider->getId());
    EXPECT_EQ(copy->getParentParser(), &other);
    EXPECT_EQ(copy->getImage(anyLink, 100.0f).getWidth(), 100);

    // Drops the only counted reference. The page, its provider and the copy all have to see that
    // the entry is gone and return an invalid image.
    entry = nullptr;
    EXPECT_FALSE(provider->getImage(anyLink, 200.0f).isValid());
    EXPECT_FALSE(copy->getImage(anyLink, 200.0f).isValid());
}

TEST(ExternalFilePreview, ImagePreviewSizes)
{
    struct Case
    {
        int w, h;
        float width;
        juce::Rectangle<int> expected;
    };

    // The two narrow pictures differ in shape. 200 x 2000 is ten times as high as wide, so its top
    // 200 x 400 is cut out. 200 x 800 is only four times as high and is scaled as a whole: 500 /
    // 800 = 0.625 gives 125 x 500.
    const Case cases[] = {
        {2000, 3000, 256.0f, {0, 0, 256, 384}}, // wider than asked: scaled to the width
        {200, 2000, 256.0f, {0, 0, 200, 400}},  // tall: the top part, twice as high as wide
        {100, 50, 256.0f, {0, 0, 100, 50}},     // small: as it is
        {200, 800, 256.0f, {0, 0, 125, 500}},   // high: at most 500 high
        {0, 0, 256.0f, {0, 0, 256, 150}},       // no picture: the placeholder
    };

    for (const auto& c : cases)
    {
        PoolEntry<juce::Image> entry(PoolReference{});

        // A width of 0 leaves the entry with the empty image it was built with.
        if (c.w > 0)
            entry.data = juce::Image(juce::Image::ARGB, c.w, c.h, true);

        EXPECT_EQ(PoolTableHelpers::getPreviewImage(&entry, c.width).getBounds(), c.expected) << c.w << "x" << c.h;
    }

    // Without an entry the placeholder takes the requested width and keeps its height of 150.
    EXPECT_EQ(PoolTableHelpers::getPreviewImage(static_cast<const PoolEntry<juce::Image>*>(nullptr), 64.0f).getBounds(),
              juce::Rectangle<int>(0, 0, 64, 150));
}

// Checks that each type of data has its own picture, with its own height: 128 for a sample map,
// 200 for MIDI and 150 for audio.
TEST(ExternalFilePreview, SampleMapMidiAndAudioPreviews)
{
    PoolEntry<juce::ValueTree> map(PoolReference{});
    map.data = juce::ValueTree("samplemap");
    juce::ValueTree sample("sample");
    sample.setProperty("LoKey", 0, nullptr).setProperty("HiKey", 63, nullptr);
    sample.setProperty("LoVel", 0, nullptr).setProperty("HiVel", 127, nullptr);
    map.data.appendChild(sample, nullptr);

    const auto mapImage = PoolTableHelpers::getPreviewImage(&map, 256.0f);
    EXPECT_EQ(mapImage.getBounds(), juce::Rectangle<int>(0, 0, 256, 128));
    // 256 pixels for 128 keys make 2 pixels per key. The sample's keys 0 to 63 end at x = 127, so
    // x = 60 is inside, and x = 200, which is key 100, is outside.
    EXPECT_GT(mapImage.getPixelAt(60, 60).getAlpha(), 0);  // inside the sample's keys
    EXPECT_EQ(mapImage.getPixelAt(200, 60).getAlpha(), 0); // outside

    PoolEntry<SharedFileReference<juce::MidiFile>> midi(PoolReference{});
    juce::MidiMessageSequence track;
    track.addEvent(juce::MidiMessage::noteOn(1, 60, 1.0f), 0.0);
    track.addEvent(juce::MidiMessage::noteOff(1, 60), 480.0);
    // The note needs its matching note-off to have a length that can be drawn.
    track.updateMatchedPairs();
    midi.data.get()->addTrack(track);
    midi.data.get()->setTicksPerQuarterNote(96);

    const auto midiImage = PoolTableHelpers::getPreviewImage(&midi, 128.0f);
    EXPECT_EQ(midiImage.getBounds(), juce::Rectangle<int>(0, 0, 128, 200));
    EXPECT_GT(midiImage.getPixelAt(64, 100).getAlpha(), 0);

    PoolEntry<juce::AudioSampleBuffer> audio(PoolReference{});
    // An entry without samples gives an image of the same size as one with audio.
    EXPECT_EQ(PoolTableHelpers::getPreviewImage(&audio, 256.0f).getBounds(), juce::Rectangle<int>(0, 0, 256, 150));
    audio.data.setSize(2, 1000);
    audio.data.clear();
    // A value that is not a number must not spoil the drawing: the image keeps its normal size.
    audio.data.setSample(0, 10, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(PoolTableHelpers::getPreviewImage(&audio, 256.0f).getBounds(), juce::Rectangle<int>(0, 0, 256, 150));
}

// The ranges come from a stored tree and can hold any number. Each is brought into 0 to 127 before
// it becomes a rectangle.
TEST(ExternalFilePreview, SampleMapRangesOutsideMidiAreClamped)
{
    struct Case
    {
        // Kept as var, so that integers, 64-bit integers and doubles reach the preview in the type
        // they would have in a tree. An empty point of -1 means that there is no such pixel to
        // check.
        juce::var loKey, hiKey, loVel, hiVel;
        juce::Point<int> filled, empty;
    };

    // In the first case both keys become 127, drawn at x = 254 and 255, so x = 100 stays empty. In
    // the third, cutting 2^40 down to 32 bits would give 0 for both keys and leave x = 100 empty,
    // so the limits have to be applied to the wide value.
    const Case cases[] = {
        // both keys past 127: the topmost key only
        {100000, 200000, 0, 127, {255, 60}, {100, 60}},
        // extremes and non-numbers span the whole map
        {std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), -1.0e300, 1.0e300, {200, 60}, {-1, -1}},
        {juce::var(-(juce::int64(1) << 40)), juce::var(juce::int64(1) << 40), 0, 127, {100, 60}, {-1, -1}},
        {0,
         127,
         std::numeric_limits<double>::quiet_NaN(),
         std::numeric_limits<double>::infinity(),
         {100, 60},
         {-1, -1}},
    };

    for (const auto& c : cases)
    {
        PoolEntry<juce::ValueTree> map(PoolReference{});
        map.data = juce::ValueTree("samplemap");
        juce::ValueTree sample("sample");
        sample.setProperty("LoKey", c.loKey, nullptr).setProperty("HiKey", c.hiKey, nullptr);
        sample.setProperty("LoVel", c.loVel, nullptr).setProperty("HiVel", c.hiVel, nullptr);
        map.data.appendChild(sample, nullptr);

        const auto image = PoolTableHelpers::getPreviewImage(&map, 256.0f);
        ASSERT_EQ(image.getBounds(), juce::Rectangle<int>(0, 0, 256, 128)) << c.loKey.toString();
        EXPECT_GT(image.getPixelAt(c.filled.x, c.filled.y).getAlpha(), 0) << c.loKey.toString();

        if (c.empty.x >= 0)
        {
            EXPECT_EQ(image.getPixelAt(c.empty.x, c.empty.y).getAlpha(), 0) << c.loKey.toString();
        }
    }
}

// The 150 rows are shared among the channels, and each channel has lines at a quarter and three
// quarters of its part. One channel gives 37.5 and 112.5. Two channels of 75 rows give 18.75 and
// 56.25, then 93.75 and 131.25.
TEST(ExternalFilePreview, AudioPreviewHasQuarterLinesPerChannel)
{
    struct Case
    {
        int channels;
        std::vector<int> lineRows;
        std::vector<int> emptyRows;
    };

    const Case cases[] = {
        {1, {37, 112}, {10, 60, 140}},
        {2, {18, 56, 93, 131}, {5, 30, 110, 145}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.channels);
        juce::AudioSampleBuffer quiet(c.channels, 1000);
        // With silence no waveform reaches the rows that are checked, so what is found there is
        // the lines.
        quiet.clear();

        const auto img = RunaAudioThumbnail::createImage(quiet, 400);
        ASSERT_EQ(img.getBounds(), juce::Rectangle<int>(0, 0, 400, 150));

        for (int y : c.lineRows)
            EXPECT_GT(img.getPixelAt(200, y).getAlpha(), 0) << y;

        for (int y : c.emptyRows)
            EXPECT_EQ(img.getPixelAt(200, y).getAlpha(), 0) << y;
    }

    // A width of 0 gives an invalid image.
    EXPECT_FALSE(RunaAudioThumbnail::createImage(juce::AudioSampleBuffer(1, 10), 0).isValid());
}

// An unknown name gives an empty path and adds no id to the list.
TEST(ExternalFilePreview, IconFactoryKnowsPreviewAndReload)
{
    PoolTableHelpers::Factory f;
    EXPECT_EQ(f.getId(), "Pool Table Icons");
    EXPECT_FALSE(f.createPath("preview").isEmpty());
    EXPECT_FALSE(f.createPath("reload").isEmpty());
    EXPECT_TRUE(f.createPath("other").isEmpty());
    EXPECT_EQ(f.getIds(), juce::StringArray({"preview", "reload"}));
}

// A request for an unknown name is enough to fill the list of ids, and a later request must not
// add them a second time.
TEST(ExternalFilePreview, IconFactoryRecordsItsWholeSetOnFirstRequest)
{
    PoolTableHelpers::Factory f;
    EXPECT_TRUE(f.createPath("other").isEmpty());
    EXPECT_EQ(f.getIds(), juce::StringArray({"preview", "reload"}));
    f.createPath("reload");
    EXPECT_EQ(f.getIds(), juce::StringArray({"preview", "reload"}));
}

} // namespace runa
