/*
 * Drives a preset browser over a small tree of real files, three levels deep, and checks what its
 * columns list, what its dialogs ask, what ends up on disk and which preset the handler has
 * loaded. The fixture makes a controller with a front interface and the files; a test then calls
 * make() for the browser, after any tag list it needs is set. Selections go from the left column
 * to the right, because a column lists what lies in the folder selected before it. Button clicks
 * are posted as messages, so the message loop has to run between a click and the check of its
 * effect.
 */
#include "ui/frontend/PresetBrowser.h"

#include "frontend/UserPresetHandler.h"
#include "modules/midi/MidiProcessorChain.h"
#include "resources/files/FrontendHandler.h"
#include "resources/presets/UserPresetHelpers.h"
#include "scripting/objects/ScriptBaseMidiProcessor.h"
#include "tests/core/threads/MessageLoopHelpers.h"
#include "tests/modules/synth/TestMasterChain.h"
#include "tests/resources/dialogs/ScriptedDialogPresenter.h"

#include "tests/ui/frontend/SnapshotOutput.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace runa
{
namespace
{

using Handler = MainController::UserPresetHandler;

/** A front interface so that presets can be saved. */
class FrontScript : public ScriptBaseMidiProcessor, public Handler::FrontInterfaceContent
{
public:
    FrontScript(MainController* mc) : ScriptBaseMidiProcessor(mc, "Interface") {}

    juce::Identifier getType() const override { return "FrontScript"; }
    juce::String getDescription() const override { return "front interface"; }
    float getAttribute(int) const override { return 0.0f; }
    void applyAttribute(int, float, dispatch::DispatchType) override {}
    void processEvent(RunaEvent&) override {}
    bool isFrontInterface() const override { return true; }
    // Loading a preset reaches no controls here, so the tests see just the effects on files,
    // handler and browser.
    void restoreAllControlsFromPreset(const juce::ValueTree&) override {}
    juce::String getComponentId(int) const override { return {}; }
};

// Owns the controller, the browser and the preset folder for one test. The browser is left null
// until make() is called.
struct PresetBrowserTest : public ::testing::Test
{
    void SetUp() override
    {
        mc = std::make_unique<test::MasterChainController>();
        mc->getChain().getMidiProcessorChain()->getHandler()->add(new FrontScript(mc.get()), nullptr);
        UserPresetHelpers::installPresetFileFunctions();

        // the test program's own home: emptied for every test
        root = FrontendHandler::getUserPresetDirectory();
        root.deleteRecursively();
        root.createDirectory();
        // The one preset with tags and notes, so the tests on tags, notes and replacing use it.
        // The other presets have neither.
        glass = write("Pads/Warm/Glass Choir.preset", "<Preset Version=\"1.0.0\" Tags=\"Bass;Warm\" Notes=\"Airy\"/>");
        strings = write("Strings/Solo/Strings.preset", "<Preset Version=\"1.0.0\"/>");
        // A hidden file and a text file among the presets: the listing tests expect three presets
        // in all, so neither of these may turn up.
        write("Pads/Warm/.x.preset", "<Preset/>");
        write("Pads/Warm/notes.txt", "x");
        // Sorts before "Glass Choir", which makes it row 0 of the Warm folder and "Glass Choir"
        // row 1. Tests that pass row numbers rely on this.
        write("Pads/Warm/Glass (2).preset", "<Preset Version=\"1.0.0\"/>");
    }

    void TearDown() override
    {
        // The browser goes first because it was built with a pointer to the controller, and the
        // files go last, when neither is left to use them.
        browser = nullptr;
        mc = nullptr;
        root.deleteRecursively();
    }

    // Takes a path below the root, makes the folders it needs and overwrites a file already there.
    juce::File write(const juce::String& path, const juce::String& text)
    {
        auto f = root.getChildFile(path);
        f.getParentDirectory().createDirectory();
        f.replaceWithText(text);
        return f;
    }

    PresetBrowser& make()
    {
        // A second call replaces the browser, which leaves the reference from the first one
        // dangling. The size of 810 x 500 is what the numbers in the layout tests are worked out
        // from.
        browser = std::make_unique<PresetBrowser>(mc.get(), 810, 500, root);
        return *browser;
    }

    /** The browser's child of that type, or null. */
    template <typename T>
    static T* childOf(juce::Component& parent)
    {
        // Looks at direct children only and takes the first that matches, so it suits types the
        // browser holds once, such as its dialog or its tag list.
        for (auto* c : parent.getChildren())
            if (auto* t = dynamic_cast<T*>(c))
                return t;

        return nullptr;
    }

    /** The list's own component of a row. */
    static juce::Component* rowComponent(juce::ListBox& list, int row)
    {
        // With true, the row's position is relative to the list's own corner, which is what
        // getComponentAt expects. A row scrolled out of the list's bounds gives null.
        return list.getComponentAt(list.getRowPosition(row, true).getCentre());
    }

    // The entries in the order the model holds them, so comparing the result checks the sorting as
    // well as the content.
    static juce::StringArray names(PresetBrowserColumn& c)
    {
        juce::StringArray s;

        for (const auto& f : c.getModel().getEntries())
            s.add(f.getFileNameWithoutExtension());

        return s;
    }

    // Selects the bank, the category and the preset in turn, as a user would. For Pads/Warm/Glass
    // Choir.preset, column 0 gets Pads, column 1 gets Pads/Warm and column 2 gets the file itself.
    // The file must therefore lie exactly two folders below the root.
    void load(PresetBrowser& b, const juce::File& f)
    {
        b.getColumn(0)->selectFile(f.getParentDirectory().getParentDirectory(), true);
        b.getColumn(1)->selectFile(f.getParentDirectory(), true);
        b.getColumn(2)->selectFile(f, true);
        ASSERT_TRUE(
            test::runMessageLoopUntil([&] { return mc->getUserPresetHandler().getCurrentlyLoadedFile() == f; }, 10000));
        // The handler already names the file at this point; the extra time lets messages still
        // waiting be handled before a test reads labels and tags.
        test::runMessageLoopFor(50);
    }

    void typeSearch(PresetBrowser& b, const juce::String& text)
    {
        // A synchronous notification runs the label's listeners before setText returns, so the
        // filter is in force at once and no message loop is needed. Setting the text the label
        // already has notifies nobody.
        b.searchBar.inputLabel.setText(text, juce::sendNotificationSync);
    }

    juce::File root, glass, strings;
    // Declared before the browser, so that the browser is destroyed first even where the members
    // are simply destructed in reverse order.
    std::unique_ptr<test::MasterChainController> mc;
    std::unique_ptr<PresetBrowser> browser;
};

TEST_F(PresetBrowserTest, ListsTheFixtureTreeInThreeColumns)
{
    auto& b = make();
    EXPECT_EQ(names(*b.getColumn(0)), juce::StringArray({"Pads", "Strings"}));
    EXPECT_EQ(b.getAllPresets().size(), 3);

    b.getColumn(0)->selectFile(root.getChildFile("Pads"), true);
    EXPECT_EQ(names(*b.getColumn(1)), juce::StringArray({"Warm"}));
    b.getColumn(1)->selectFile(root.getChildFile("Pads/Warm"), true);
    EXPECT_EQ(names(*b.getColumn(2)), juce::StringArray({"Glass (2)", "Glass Choir"}));
    EXPECT_EQ(b.getColumn(2)->getEmptyText(), "");

    // Taking the root from the middle column brings back its prompt, but leaves the last column on
    // the folder it had.
    b.getColumn(1)->setRootFolder({});
    EXPECT_EQ(b.getColumn(1)->getEmptyText(), "Select a Bank");
    EXPECT_EQ(b.getColumn(2)->getRootFolder(), root.getChildFile("Pads/Warm"));
}

TEST_F(PresetBrowserTest, ClickingAPresetLoadsItThroughTheHandler)
{
    auto& b = make();
    load(b, glass);
    EXPECT_EQ(b.currentPresetName(), "Glass Choir");
    EXPECT_EQ(b.notesLabel.getText(), "Airy");
}

TEST_F(PresetBrowserTest, SearchOverPathsHidesTheFolderColumnsUntilCleared)
{
    auto& b = make();

    // Each search replaces the one before without a clear in between. "solo" occurs only in a
    // folder name, so its hit shows that the path below the root is searched, and the lower case
    // "glass" shows that case is ignored.
    const struct
    {
        const char* text;
        juce::StringArray expected;
    } cases[] = {
        {"glass", {"Glass (2)", "Glass Choir"}},
        {"str", {"Strings"}},
        {"solo", {"Strings"}},
        {"nothing", {}},
    };

    for (const auto& c : cases)
    {
        typeSearch(b, c.text);
        EXPECT_TRUE(b.isFilterActive());
        EXPECT_FALSE(b.getColumn(0)->isVisible());
        EXPECT_TRUE(b.getColumn(2)->isResults());
        EXPECT_EQ(names(*b.getColumn(2)), c.expected) << c.text;
    }

    // The last case found nothing, so the text for an empty result is the one shown, not the
    // prompt to select a folder.
    EXPECT_EQ(b.getColumn(2)->getEmptyText(), "No results");
    typeSearch(b, "");
    EXPECT_FALSE(b.isFilterActive());
    EXPECT_TRUE(b.getColumn(0)->isVisible());
    EXPECT_FALSE(b.getColumn(2)->isResults());
}

TEST_F(PresetBrowserTest, TagSelectionFiltersThroughTheTagDatabase)
{
    // "Lead" is a tag the list knows but no preset carries, which gives the tests a tag that
    // matches nothing.
    mc->getUserPresetHandler().setTagList({"Bass", "Warm", "Lead"});
    auto& b = make();

    b.getColumn(2)->tagSelectionChanged({"Warm"});
    b.tagSelectionChanged({"Warm"});
    EXPECT_EQ(names(*b.getColumn(2)), juce::StringArray({"Glass Choir"}));

    // Glass Choir has "Warm" but not "Lead", so the empty list shows that a preset must carry
    // every selected tag, not just one of them.
    b.getColumn(2)->tagSelectionChanged({"Warm", "Lead"});
    EXPECT_TRUE(names(*b.getColumn(2)).isEmpty());
}

TEST_F(PresetBrowserTest, TagListEditsTheLoadedPresetAndReportsSelections)
{
    mc->getUserPresetHandler().setTagList({"Bass", "Warm", "Lead"});
    auto& b = make();
    load(b, glass);

    auto* tags = childOf<TagList>(b);

    ASSERT_NE(tags, nullptr);
    ASSERT_EQ(tags->getNumTags(), 3);
    // The loaded preset carries "Bass;Warm", so tag 0 is active and tag 2, "Lead", is not. Active
    // marks what the preset has, and is apart from being selected as a filter.
    EXPECT_TRUE(tags->getTag(0)->active);
    EXPECT_FALSE(tags->getTag(2)->active);

    // selecting filters, selecting again clears
    tags->toggleTag(*tags->getTag(1));
    EXPECT_EQ(tags->getSelectedTags(), juce::StringArray({"Warm"}));
    EXPECT_TRUE(b.isFilterActive());
    tags->toggleTag(*tags->getTag(1));
    EXPECT_FALSE(b.isFilterActive());

    // in edit mode a press adds or removes the tag in the file
    tags->editButton.triggerClick();
    test::runMessageLoopFor(20);
    ASSERT_TRUE(tags->isEditMode());
    tags->toggleTag(*tags->getTag(2));
    tags->toggleTag(*tags->getTag(0));
    // "Bass;Warm" gains "Lead" from the first press and loses "Bass" from the second. The order
    // matters: a tag that is added goes to the end.
    EXPECT_EQ(PresetMetadata::readPresetTags(glass), juce::StringArray({"Warm", "Lead"}));
    // Presses in edit mode change the file and must leave the filter's selection alone.
    EXPECT_TRUE(tags->getSelectedTags().isEmpty());
}

TEST_F(PresetBrowserTest, FavouritesWriteTheirKeyAndSwitchingOffReturnsToTheColumns)
{
    {
        auto& b = make();
        b.getFavorites().mark(glass, true);

        b.favoriteButton.triggerClick();
        test::runMessageLoopFor(20);
        EXPECT_TRUE(b.isFilterActive());
        EXPECT_EQ(names(*b.getColumn(2)), juce::StringArray({"Glass Choir"}));

        b.favoriteButton.triggerClick();
        test::runMessageLoopFor(20);
        EXPECT_FALSE(b.isFilterActive());
        EXPECT_TRUE(b.getColumn(0)->isVisible());
        // The browser is gone before the database is read, so the check is on what reached the
        // disk. The reference above ends with this block for the same reason.
        browser = nullptr;
    }

    // The key is the path below the root without its extension: separators become underscores and
    // the space in "Glass Choir" is dropped.
    const auto db = root.getChildFile("db.json").loadFileAsString();
    EXPECT_TRUE(db.contains("\"Pads_Warm_GlassChoir\"")) << db;
}

TEST_F(PresetBrowserTest, ItsRowsAndButtonsTellAScriptWhatAnEventIsOn)
{
    auto& b = make();
    b.getColumn(0)->selectFile(root.getChildFile("Pads"), true);
    b.getColumn(1)->selectFile(root.getChildFile("Pads/Warm"), true);

    // Builds a mouse event on the given component, lets the browser add its properties to an empty
    // object and returns that object as one line of JSON. The properties come out in the order
    // they were set, so the expected strings fix that order too.
    const auto propertiesOn = [](PresetBrowser& browser, juce::Component* c, juce::Point<float> at = {2.0f, 2.0f})
    {
        const auto now = juce::Time::getCurrentTime();
        const juce::MouseEvent e(juce::Desktop::getInstance().getMainMouseSource(), at, {}, 0.0f, 0.0f, 0.0f, 0.0f,
                                 0.0f, c, c, now, at, now, 1, false);
        auto* o = new juce::DynamicObject();
        // Holds a reference to the object for as long as it is used, and frees it on return.
        const juce::var keep(o);
        browser.attachAdditionalMouseProperties(e, *o);
        return juce::JSON::toString(keep, true);
    };

    const auto rowOf = [&](int column, int row) { return rowComponent(b.getColumn(column)->getListBox(), row); };
    // Written through JSON so that the path is quoted and escaped in the same way as in the actual
    // result.
    const auto path = [&](const char* p) { return juce::JSON::toString(root.getChildFile(p).getFullPathName()); };

    struct Case
    {
        const char* name;
        juce::Component* on;
        juce::String expected;
    };

    // The row components are looked up while this table is built, so the columns have to be filled
    // before it, and nothing may rebuild the lists until the loop below is done. Rows count from 0
    // in sorted order: "Strings" is row 1 after "Pads", and "Glass Choir" is row 1 after "Glass
    // (2)".
    const Case cases[] = {
        {"a bank row", rowOf(0, 1),
         "{\"target\": \"listItem\", \"rowIndex\": 1, \"columnIndex\": 0, \"file\": " + path("Strings") + "}"},
        {"a category row", rowOf(1, 0),
         "{\"target\": \"listItem\", \"rowIndex\": 0, \"columnIndex\": 1, \"file\": " + path("Pads/Warm") + "}"},
        {"a preset row", rowOf(2, 1),
         "{\"target\": \"listItem\", \"rowIndex\": 1, \"columnIndex\": 2, \"file\": " +
             path("Pads/Warm/Glass Choir.preset") + "}"},
        {"the favourites button", &b.favoriteButton, "{\"target\": \"favoriteButton\", \"buttonState\": false}"},
        {"the Save button", &b.saveButton, "{\"target\": \"saveButton\"}"},
        {"the notes", &b.notesLabel, "{}"},
        {"the browser", &b, "{}"},
    };

    for (const auto& c : cases)
    {
        ASSERT_NE(c.on, nullptr) << c.name;
        EXPECT_EQ(propertiesOn(b, c.on), c.expected) << c.name;
    }

    // a list below its last row is no row
    auto& presets = b.getColumn(2)->getListBox();
    EXPECT_EQ(propertiesOn(b, &presets, {5.0f, static_cast<float>(presets.getHeight() - 2)}), "{}");

    b.favoriteButton.triggerClick();
    test::runMessageLoopFor(20);
    EXPECT_EQ(propertiesOn(b, &b.favoriteButton), "{\"target\": \"favoriteButton\", \"buttonState\": true}");
}

TEST_F(PresetBrowserTest, DialogPromptsAndFileActions)
{
    auto& b = make();
    b.getColumn(0)->selectFile(root.getChildFile("Strings"), true);
    b.getColumn(1)->selectFile(root.getChildFile("Strings/Solo"), true);

    b.confirmDelete(2, strings);
    // The same window serves the later prompts of this test, so the pointer is fetched once and
    // its texts are read again after each new action.
    auto* dialog = childOf<PresetBrowser::ModalWindow>(b);

    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->titleText(), "Delete User Preset");
    EXPECT_EQ(dialog->promptText(), "Are you sure you want to delete the file Strings?");
    dialog->cancelButton.triggerClick();
    test::runMessageLoopFor(20);
    // Cancelling has to leave the file in place and close the dialog, which the next prompt opens
    // again.
    EXPECT_TRUE(strings.existsAsFile());
    EXPECT_FALSE(dialog->isVisible());

    b.confirmDelete(2, strings);
    dialog->okButton.triggerClick();
    test::runMessageLoopFor(20);
    EXPECT_FALSE(strings.existsAsFile());

    // add a category, then rename it
    b.openActionDialog(PresetBrowser::ModalWindow::Add, "New Directory", {}, 1, -1);
    EXPECT_EQ(dialog->titleText(), "Add new Category");
    EXPECT_EQ(dialog->promptText(), "Enter the name");
    // Setting the name without a notification means that nothing happens until OK is pressed,
    // which then takes the name from this label. The new category lands in Strings, the bank
    // selected in column 0.
    dialog->inputLabel.setText("Ensemble", juce::dontSendNotification);
    dialog->okButton.triggerClick();
    test::runMessageLoopFor(20);
    EXPECT_TRUE(root.getChildFile("Strings/Ensemble").isDirectory());

    b.getColumn(1)->selectFile(root.getChildFile("Strings/Ensemble"), true);
    // The row is asked for by file, because the new folder's place depends on the sorting.
    const auto row = b.getColumn(1)->getModel().getIndexForFile(root.getChildFile("Strings/Ensemble"));
    b.openActionDialog(PresetBrowser::ModalWindow::Rename, "Ensemble", root.getChildFile("Strings/Ensemble"), 1, row);
    dialog->inputLabel.setText("Tutti", juce::dontSendNotification);
    dialog->okButton.triggerClick();
    test::runMessageLoopFor(20);
    EXPECT_TRUE(root.getChildFile("Strings/Tutti").isDirectory());
    EXPECT_FALSE(root.getChildFile("Strings/Ensemble").exists());
}

TEST_F(PresetBrowserTest, RenamingTheLoadedPresetAndAskingBeforeReplacing)
{
    auto& b = make();
    load(b, glass);

    // Row 1 of the preset column is Glass Choir. The name is given without an extension, and the
    // file keeps ".preset".
    b.onColumnEntryRenamed(2, 1, "Crystal");
    const auto crystal = glass.getSiblingFile("Crystal.preset");
    EXPECT_TRUE(crystal.existsAsFile());
    EXPECT_FALSE(glass.exists());
    // The handler must follow the rename, or it would go on naming a file that no longer exists.
    EXPECT_EQ(mc->getUserPresetHandler().getCurrentlyLoadedFile(), crystal);
    // The rename changes the order as well: Crystal is now row 0, which is the row renamed next.
    EXPECT_EQ(names(*b.getColumn(2)), juce::StringArray({"Crystal", "Glass (2)"}));

    // onto an existing name: the dialog asks first
    b.onColumnEntryRenamed(2, 0, "Glass (2)");
    EXPECT_TRUE(crystal.existsAsFile());

    auto* dialog = childOf<PresetBrowser::ModalWindow>(b);

    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->promptText(), "Are you sure you want to replace the file Glass (2)?");
}

TEST_F(PresetBrowserTest, AVisibleColumnPicksUpFilesCopiedFromOutside)
{
    auto& b = make();
    b.setBounds(0, 0, 810, 500);
    // The browser is put on the desktop and shown, because the test is about a column that can be
    // seen.
    b.addToDesktop(0);
    b.setVisible(true);
    b.getColumn(0)->selectFile(root.getChildFile("Pads"), true);
    b.getColumn(1)->selectFile(root.getChildFile("Pads/Warm"), true);
    EXPECT_EQ(names(*b.getColumn(2)).size(), 2);

    write("Pads/Warm/Added Later.preset", "<Preset/>");
    // Called by hand, so the test need not wait for the timer. The new file sorts before the other
    // two.
    b.getColumn(2)->timerCallback();
    EXPECT_EQ(names(*b.getColumn(2)), juce::StringArray({"Added Later", "Glass (2)", "Glass Choir"}));
}

TEST_F(PresetBrowserTest, TypedNamesMustBePlain)
{
    if (!test::hasWindowDisplay())
        GTEST_SKIP() << test::noDisplayMessage();

    // Has to exist before the first message is shown, as it collects the windows that are counted
    // below.
    test::ScriptedDialogPresenter presenter;
    auto& b = make();
    b.getColumn(0)->selectFile(root.getChildFile("Pads"), true);

    for (const auto* name : {"../Out", "a/b", "..", "."})
    {
        b.addEntry(1, name);
        b.onColumnEntryRenamed(0, 0, name);
    }

    // Four names, each tried once as a new category and once as a new name for the bank, give
    // eight messages: every attempt is refused with one window.
    EXPECT_EQ(presenter.windows.size(), 8u);
    // Renaming the bank Pads to "../Out" would put it beside the root, and adding "a/b" as a
    // category would make a folder "a" in Pads. Neither may have happened, and Pads must still
    // have its name.
    EXPECT_FALSE(root.getParentDirectory().getChildFile("Out").exists());
    EXPECT_FALSE(root.getChildFile("Pads/a").exists());
    EXPECT_TRUE(root.getChildFile("Pads").isDirectory());
}

TEST_F(PresetBrowserTest, SaveThenCancelKeepsTheFileAndReplaceKeepsNotesAndTags)
{
    auto& b = make();
    load(b, glass);
    const auto before = glass.loadFileAsString();
    // The new state is written to this file beside the preset first, so the preset itself stays
    // untouched until the question is answered.
    const auto temp = glass.getSiblingFile(PresetBrowser::temporaryFileName);

    b.saveButton.triggerClick();
    test::runMessageLoopFor(50);
    ASSERT_TRUE(temp.existsAsFile());

    auto* dialog = childOf<PresetBrowser::ModalWindow>(b);

    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->promptText(), "Are you sure you want to replace the file Glass Choir?");
    dialog->cancelButton.triggerClick();
    test::runMessageLoopFor(20);
    // Comparing the whole text shows that cancelling changed nothing in the preset, and the
    // temporary file has to go as well.
    EXPECT_EQ(glass.loadFileAsString(), before);
    EXPECT_FALSE(temp.exists());

    b.saveButton.triggerClick();
    test::runMessageLoopFor(50);
    dialog->okButton.triggerClick();
    test::runMessageLoopFor(20);
    EXPECT_FALSE(temp.exists());
    // Something new was really written, so the notes and tags checked next were carried over into
    // the new file and are not just the old file left in place.
    EXPECT_NE(glass.loadFileAsString(), before);
    EXPECT_EQ(PresetMetadata::readPresetNotes(glass), "Airy");
    EXPECT_EQ(PresetMetadata::readPresetTags(glass), juce::StringArray({"Bass", "Warm"}));
}

TEST_F(PresetBrowserTest, AFailedMoveKeepsTheReplacedPreset)
{
    if (!test::hasWindowDisplay())
        GTEST_SKIP() << test::noDisplayMessage();

    test::ScriptedDialogPresenter presenter;
    auto& b = make();

    // nothing can be moved over a folder that holds something
    const auto target = root.getChildFile("Pads/Warm/Keep.preset");
    const auto inside = target.getChildFile("content.txt");
    // The target is a folder that only looks like a preset by its name.
    target.createDirectory();
    inside.replaceWithText("kept");
    const auto replacement = glass.getSiblingFile(PresetBrowser::temporaryFileName);
    replacement.replaceWithText("<Preset/>");

    // The first file is to take the place of the second once OK is pressed.
    b.confirmReplace(replacement, target);

    childOf<PresetBrowser::ModalWindow>(b)->okButton.triggerClick();

    test::runMessageLoopFor(20);

    EXPECT_EQ(inside.loadFileAsString(), "kept");
    ASSERT_EQ(presenter.windows.size(), 1u);
    EXPECT_EQ(presenter.windows[0].title, "Error");
    // The temporary file is removed even though the move failed, while the target keeps its
    // content.
    EXPECT_FALSE(replacement.exists());
}

TEST_F(PresetBrowserTest, LayoutTable)
{
    auto& b = make();
    // The top row for a width of 810: the save button ends at 807, 3 pixels from the edge. The
    // favourites button starts at 103, where the button before it ends, and ends at 133; after a
    // gap of 10 the search bar runs from 143 to 707, which makes 564.
    EXPECT_EQ(b.saveButton.getBounds(), juce::Rectangle<int>(707, 6, 100, 30));
    EXPECT_EQ(b.moreButton.getBounds(), juce::Rectangle<int>(3, 6, 100, 30));
    EXPECT_EQ(b.favoriteButton.getBounds(), juce::Rectangle<int>(103, 6, 30, 30));
    EXPECT_EQ(b.searchBar.getBounds(), juce::Rectangle<int>(143, 6, 564, 30));

    PresetBrowser::Options o;
    // Three numbers are no rectangle, so they are ignored and the button stays where the default
    // layout puts it. Four numbers, as set further down, are taken.
    o.saveButtonBounds = {1, 2, 3};
    o.showNotesLabel = false;
    b.applyOptions(o);
    EXPECT_EQ(b.saveButton.getBounds(), juce::Rectangle<int>(707, 6, 100, 30));
    EXPECT_EQ(b.getColumn(0)->getY(), 42);

    o.saveButtonBounds = {10, 20, 30, 40};
    b.applyOptions(o);
    EXPECT_EQ(b.saveButton.getBounds(), juce::Rectangle<int>(10, 20, 30, 40));

    // The close button needs room above the top row: the button at y 6 moves to 35, and the
    // columns move from 42 to 72.
    b.setShowCloseButton(true);
    EXPECT_EQ(b.moreButton.getBounds(), juce::Rectangle<int>(3, 35, 100, 30));
    EXPECT_EQ(b.saveButton.getY(), 35);
    EXPECT_EQ(b.getColumn(0)->getY(), 72);
    b.setShowCloseButton(false);

    // Counts outside 1 to 3 are brought to the nearest end, so 0 and -2 become 1, and 4 becomes 3.
    const struct
    {
        int requested, result;
    } columns[] = {{0, 1}, {-2, 1}, {4, 3}, {2, 2}};

    for (const auto& c : columns)
    {
        b.setNumColumns(c.requested);
        EXPECT_EQ(b.getNumColumns(), c.result);
        // Presets always stay in column 2. The bank column shows from two columns up, and the
        // category column only with three.
        EXPECT_EQ(b.getColumn(0)->isVisible(), c.result > 1);
        EXPECT_EQ(b.getColumn(1)->isVisible(), c.result > 2);
    }

    // With no folder columns there is nothing to select, so the preset column lists the presets of
    // all folders together.
    b.setNumColumns(1);
    EXPECT_EQ(names(*b.getColumn(2)), juce::StringArray({"Glass (2)", "Glass Choir", "Strings"}));

    o.numColumns = 3;
    // Two ratios for three columns do not fit, so the width is shared equally: 810 / 3 = 270, less
    // 4 is 266.
    o.columnWidthRatio = {0.5, 2.0};
    b.applyOptions(o);
    EXPECT_EQ(b.getColumn(0)->getWidth(), 266);

    // One ratio for each column is used as given: 0.2 of 810 is 162 and 0.3 is 243, each less 4.
    o.columnWidthRatio = {0.2, 0.3, 0.5};
    b.applyOptions(o);
    EXPECT_EQ(b.getColumn(0)->getWidth(), 162 - 4);
    EXPECT_EQ(b.getColumn(1)->getWidth(), 243 - 4);

    // With nothing left in the top row, the columns move up to the top of the browser.
    o.showSaveButton = o.showFolderButton = o.showFavoriteIcon = o.showSearchBar = false;
    b.applyOptions(o);
    EXPECT_EQ(b.getColumn(0)->getY(), 2);
}

TEST_F(PresetBrowserTest, TheListAreaTakesItsOffsetWithOrWithoutEditButtons)
{
    auto& b = make();

    // Without an offset the list is (4, 4, 192, 282). Its height loses the button offset, and 28
    // more if the buttons are shown: 282 - 10 - 28 = 244. The four offsets are then added to x, y,
    // width and height, so {5, 6, -10, 4} gives (9, 10, 182, 286). An empty array counts as four
    // zeros.
    const struct
    {
        bool buttons;
        int buttonOffset;
        juce::Array<juce::var> offset;
        juce::Rectangle<int> list;
    } cases[] = {
        // the list area of a 200 x 300 column is (1, 1, 198, 298), less the 28 pixel button strip
        {true, 10, {0, 0, 0, 0}, {4, 4, 192, 244}},
        {false, 10, {0, 0, 0, 0}, {4, 4, 192, 272}},
        {false, 0, {5, 6, -10, 4}, {9, 10, 182, 286}},
        {true, 10, {0, 10, 0, -20}, {4, 14, 192, 224}},
        {false, 0, {}, {4, 4, 192, 282}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.buttons ? "buttons " : "no buttons ") + juce::String(c.buttonOffset));
        PresetBrowser::Options o;
        o.showEditButtons = c.buttons;
        o.editButtonOffset = c.buttonOffset;
        o.listAreaOffset = c.offset;
        b.applyOptions(o);

        auto* column = b.getColumn(2);
        // Applying the options lays the columns out for the browser's own size, so the size the
        // table assumes is set afterwards.
        column->setSize(200, 300);
        EXPECT_EQ(column->getListBox().getBounds(), c.list);
    }

    // the whole browser without edit buttons, to be looked at
    PresetBrowser::Options o;
    o.showEditButtons = false;
    b.applyOptions(o);
    load(b, glass);
    test::writeSnapshotIfAsked(b.createComponentSnapshot(b.getLocalBounds()), "preset-browser-no-edit-buttons.png");
}

TEST_F(PresetBrowserTest, PartsDrawWithTheBrowsersLookOrItsEmbeddedDefault)
{
    auto& b = make();
    auto& embedded = b.getPresetBrowserLookAndFeel();
    auto* column = b.getColumn(2);

    juce::LookAndFeel_V4 plain;
    // A plain look and feel has none of the preset browser's drawing methods, so the browser and
    // its columns fall back to the embedded one.
    b.setLookAndFeel(&plain);
    EXPECT_EQ(&b.getPresetBrowserLookAndFeel(), &embedded);
    EXPECT_EQ(&column->getPresetBrowserLookAndFeel(), &embedded);

    DefaultPresetBrowserLookAndFeel other;
    other.highlightColour = juce::Colours::orange;
    b.setLookAndFeel(&other);
    // The cast gives the address of the interface part of the object, which is what the getter
    // returns and may differ from the address of the whole.
    EXPECT_EQ(&column->getPresetBrowserLookAndFeel(), static_cast<PresetBrowserLookAndFeelMethods*>(&other));

    // Both looks are locals and die before the browser, which the fixture owns, so the browser
    // must let go of them here.
    b.setLookAndFeel(nullptr);
}

TEST_F(PresetBrowserTest, RendersToAnImage)
{
    mc->getUserPresetHandler().setTagList({"Bass", "Warm", "Lead"});
    auto& b = make();
    PresetBrowser::Options o;
    b.applyOptions(o);
    load(b, glass);

    const auto image = b.createComponentSnapshot(b.getLocalBounds());
    EXPECT_EQ(image.getWidth(), 810);

    test::writeSnapshotIfAsked(image, "preset-browser.png");
}

} // namespace
} // namespace runa
