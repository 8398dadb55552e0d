/*
 * Packs a folder of presets into one tree, sends it through clipboard text or bytes and writes it
 * back to disk, checking that this is lossless, stays inside the preset folder and survives bad
 * input or a kill. Each entry carries its place in a FilePath property, which decides where an
 * import puts it. The import reports how many entries it imported, how many it skipped as existing
 * and which it refused. The fixture keeps the preset root inside a larger temporary folder, so
 * that a file written outside the root can be noticed. Some tests run in a forked child, since
 * they end the process or limit its memory.
 */
#include "ui/frontend/PresetCollection.h"

#include "tests/AddressSpaceLimit.h"
#include "tests/ClipboardBytes.h"
#include "tests/TemporaryFolder.h"
#include "tests/core/valuetree/ClaimingTree.h"
#include "tests/resources/dialogs/ScriptedDialogPresenter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace runa
{
namespace
{

// Holds two presets in two banks. "Glass Choir" has notes, which entries made by child() lack, so
// the word "Notes" in a file tells the old content from an imported one.
struct CollectionFolder : public ::testing::Test
{
    void SetUp() override
    {
        base = test::uniqueTempFolder("runa-preset-collection");
        root = base.getChildFile("root");
        ASSERT_TRUE(root.createDirectory());
        write("Pads/Warm/Glass Choir.preset", "<Preset Tags=\"Bass;Warm\" Notes=\"n\"/>");
        write("Strings/Solo/Cello.preset", "<Preset Version=\"1\"/>");
    }

    void TearDown() override { base.deleteRecursively(); }

    juce::File write(const juce::String& path, const juce::String& text)
    {
        auto f = root.getChildFile(path);
        f.getParentDirectory().createDirectory();
        f.replaceWithText(text);
        return f;
    }

    // One entry of a collection, as small as an import accepts it. The path goes in as given, so
    // tests can use it for bad paths too.
    static juce::ValueTree child(const juce::String& path)
    {
        juce::ValueTree c("Preset");
        c.setProperty("FilePath", path, nullptr);
        c.setProperty("Version", "1", nullptr);
        return c;
    }

    // Counts the folder's own files and those of all folders below it, hidden ones included, so
    // that work files left by an import show up in the count.
    int countFiles(const juce::File& folder) const
    {
        return folder.getNumberOfChildFiles(juce::File::findFiles, "*") + [&]
        {
            int n = 0;
            for (const auto& d : folder.findChildFiles(juce::File::findDirectories, true))
                n += d.getNumberOfChildFiles(juce::File::findFiles, "*");
            return n;
        }();
    }

    juce::File base, root;
};

TEST_F(CollectionFolder, ExportThenImportRoundTripsWithoutTheFilePath)
{
    juce::String error;
    const auto tree = PresetCollection::packPresets(root, {}, error);
    ASSERT_TRUE(tree.isValid()) << error;
    ASSERT_EQ(tree.getNumChildren(), 2);
    EXPECT_EQ(tree.getChild(0)["FilePath"].toString(), "Pads/Warm/Glass Choir.preset");

    const auto text = PresetCollection::toClipboardText(tree);
    juce::String title;
    const auto fromText = PresetCollection::fromClipboardText(text, title);
    const auto bytes = PresetCollection::toBytes(tree);
    const auto fromBytes = PresetCollection::fromBytes(bytes.getData(), bytes.getSize());

    for (const auto& decoded : {fromText, fromBytes})
    {
        ASSERT_TRUE(decoded.isEquivalentTo(tree));

        // Emptied for each of the two decoded trees: the import does not replace, so files from
        // the first round would make the second skip both presets.
        const auto target = base.getChildFile("other");
        target.deleteRecursively();
        target.createDirectory();
        const auto r = PresetCollection::writeCollection(target, {}, decoded, false);
        EXPECT_EQ(r.imported, 2);
        EXPECT_TRUE(r.refused.isEmpty());

        const auto copy = target.getChildFile("Pads/Warm/Glass Choir.preset").loadFileAsString();
        EXPECT_TRUE(copy.contains("Tags=\"Bass;Warm\"")) << copy;
        // The path belongs to the collection only and must not end up in the preset file.
        EXPECT_FALSE(copy.contains("FilePath")) << copy;
    }
}

TEST_F(CollectionFolder, ClipboardTextNeedsBothMarkersExactly)
{
    juce::String error;
    const auto good = PresetCollection::toClipboardText(PresetCollection::packPresets(root, {}, error));

    // Text that does not start and end exactly with the markers counts as no preset data, so even
    // one space or newline around it is too much. With both markers but content that cannot be
    // decoded it is corrupt. Malformed bytes are reported as corrupt too, even where they stand
    // before the start marker.
    const struct
    {
        juce::String text;
        const char* title;
    } cases[] = {
        {good + "\n", "No preset data found in clipboard"},
        {" " + good, "No preset data found in clipboard"},
        {"[START_PRESETS][END_PRESETS]", "Preset Data is corrupt"},
        {"[START_PRESETS]12.garbage[END_PRESETS]", "Preset Data is corrupt"},
        {"[START_PRESETS]", "No preset data found in clipboard"},
        // bytes as the clipboard gives them: a cut sequence before the end marker, a stray byte first
        {test::clipboardBytes("[START_PRESETS]", "\xe0", "[END_PRESETS]"), "Preset Data is corrupt"},
        {test::clipboardBytes("", "\xfd", good), "Preset Data is corrupt"},
    };

    for (const auto& c : cases)
    {
        juce::String title;
        EXPECT_FALSE(PresetCollection::fromClipboardText(c.text, title).isValid()) << c.text;
        EXPECT_EQ(title, c.title) << c.text;
    }

    const char junk[] = "\x78\x9c garbage";
    EXPECT_FALSE(PresetCollection::fromBytes(junk, sizeof(junk)).isValid());
}

TEST_F(CollectionFolder, CraftedPathsWriteNothingOutsideTheRoot)
{
    const auto outside = base.getChildFile("outside");
    outside.createDirectory();
    ASSERT_TRUE(outside.getChildFile("link").createDirectory());
    // Makes Escape in the root a link to a folder outside it. A path through it has no ".." in it
    // and still leads out, so checking the text of a path is not enough.
    ASSERT_TRUE(outside.getChildFile("link").createSymbolicLink(root.getChildFile("Escape"), true));

    juce::ValueTree tree("PresetCollection");
    // Paths that climb out at the start or in the middle, with slashes or backslashes, that are
    // absolute or name a drive, that go through the link, and one inside the root that has no
    // preset extension.
    const char* refused[] = {"../x.preset",      "/tmp/abs.preset",    "C:/x.preset", "Pads/../../x.preset", "",
                             "Escape/in.preset", "Pads\\..\\x.preset", "Pads/evil.sh"};

    for (auto* p : refused)
        tree.appendChild(child(p), nullptr);

    // A good entry after all the bad ones shows that a refusal does not stop the rest of the
    // import.
    tree.appendChild(child("New/Fine.preset"), nullptr);

    const auto r = PresetCollection::writeCollection(root, {}, tree, true);
    EXPECT_EQ(r.imported, 1);
    EXPECT_EQ(r.refused.size(), int(std::size(refused)));
    EXPECT_TRUE(root.getChildFile("New/Fine.preset").existsAsFile());
    // The root lies in the base folder, so the difference is the number of files outside the root.
    EXPECT_EQ(countFiles(base) - countFiles(root), 0);
    EXPECT_FALSE(base.getChildFile("x.preset").exists());
}

TEST_F(CollectionFolder, DeepPathsBecomeOneFileInOneStep)
{
    // a file made per folder level parses the whole path each time (minutes
    // here) before the path, too long for the system, is refused
    juce::String error;
    const auto deep =
        PresetCollection::resolveTarget(root, {}, juce::String::repeatedString("a/", 400000) + "x.preset", error);
    // An empty file stands for a refusal, with the reason in the error text.
    EXPECT_TRUE(deep == juce::File());
    EXPECT_EQ(error, "it leads out of the preset folder");

    // A thousand levels make 2,008 characters below the root, which is still a usable path, so
    // depth alone is no reason to refuse.
    const auto path = juce::String::repeatedString("a/", 1000) + "x.preset";
    EXPECT_TRUE(PresetCollection::resolveTarget(root, {}, path, error) == root.getChildFile(path));
}

TEST_F(CollectionFolder, ImportIntoACategoryIsFlatAndKeepsExistingUnlessReplacing)
{
    // With a category given, only the file name of an entry's path counts:
    // Strings/Solo/Cello.preset becomes Pads/Warm/Cello.preset.
    const auto category = root.getChildFile("Pads/Warm");
    juce::ValueTree tree("PresetCollection");
    tree.appendChild(child("Strings/Solo/Cello.preset"), nullptr);
    tree.appendChild(child("Pads/Warm/Glass Choir.preset"), nullptr);

    auto r = PresetCollection::writeCollection(root, category, tree, false);
    // Cello is new to this category and is written; Glass Choir is there already and is skipped,
    // with its notes intact.
    EXPECT_EQ(r.imported, 1);
    EXPECT_EQ(r.skipped, 1);
    EXPECT_TRUE(category.getChildFile("Cello.preset").existsAsFile());
    EXPECT_TRUE(category.getChildFile("Glass Choir.preset").loadFileAsString().contains("Notes"));

    r = PresetCollection::writeCollection(root, category, tree, true);
    // Both are there by now, so both are replaced, and the notes are gone with the old Glass
    // Choir.
    EXPECT_EQ(r.imported, 2);
    EXPECT_FALSE(category.getChildFile("Glass Choir.preset").loadFileAsString().contains("Notes"));
}

TEST_F(CollectionFolder, APathNamedTwiceKeepsTheFirstOrTakesTheLastAndLeavesNoWorkFiles)
{
    // presets are written first and put in place together at the end
    juce::ValueTree tree("PresetCollection");
    const auto target = root.getChildFile("Twice/Same.preset");

    for (const auto* version : {"first", "second"})
    {
        auto c = child("Twice/Same.preset");
        c.setProperty("Version", version, nullptr);
        tree.appendChild(c, nullptr);
    }

    const auto before = countFiles(root);
    auto r = PresetCollection::writeCollection(root, {}, tree, false);
    // The second entry has to be skipped although the first is not yet in its place, so the import
    // must also know the paths it has taken itself.
    EXPECT_EQ(r.imported, 1);
    EXPECT_EQ(r.skipped, 1);
    EXPECT_TRUE(target.loadFileAsString().contains("first"));
    // One more file than before, hidden ones counted, means that no work file stayed behind.
    EXPECT_EQ(countFiles(root), before + 1);

    r = PresetCollection::writeCollection(root, {}, tree, true);
    // Counts entries, not files: both were taken, and the later one is what remains in the single
    // file.
    EXPECT_EQ(r.imported, 2);
    EXPECT_TRUE(target.loadFileAsString().contains("second"));
    EXPECT_EQ(countFiles(root), before + 1);
}

/** The hidden files below a folder, by their paths below it. */
juce::StringArray hiddenFiles(const juce::File& folder)
{
    juce::StringArray names;

    for (const auto& entry : juce::RangedDirectoryIterator(folder, true, ".*", juce::File::findFiles))
        names.add(entry.getFile().getRelativePathFrom(folder));

    // Sorted because a directory is read in no fixed order, and the names are compared as one
    // joined string.
    names.sort(false);
    return names;
}

/** A file named as an import names its preset for the moment it replaces
    another: after its own inode. */
juce::File nameAfterItsInode(const juce::File& f, const juce::String& targetName)
{
    // The inode number becomes part of the name: with inode 4711 and the target "Cello.preset" it
    // is ".Cello.preset.4711.import". Moving the file within its folder keeps its inode, so the
    // name stays true. An empty file is returned if either step fails.
    struct stat info;
    const auto named = ::stat(f.getFullPathName().toRawUTF8(), &info) == 0
                           ? f.getSiblingFile("." + targetName + "." +
                                              juce::String(static_cast<juce::uint64>(info.st_ino)) + ".import")
                           : juce::File();
    return named != juce::File() && f.moveFileTo(named) ? named : juce::File();
}

// Files of the user's named like an import's work files are never taken for
// them; what an interrupted import left, named after its own inode, goes at
// the next import.
TEST_F(CollectionFolder, AnImportTakesNoFileOfTheUsersForItsWorkFilesAndClearsWhatAnInterruptedOneLeft)
{
    const auto folder = root.getChildFile("Strings/Solo");
    // Close to the names of work files, but the number is not the file's own inode, or the number
    // or the leading dot is absent.
    const char* users[] = {".Cello.preset.0.import",  ".Cello.preset.1.import", ".Cello.preset.0.work",
                           ".Cello.preset.12.import", ".Cello.preset.import",   "Cello.preset.0.import"};

    for (const auto* name : users)
        ASSERT_TRUE(folder.getChildFile(name).replaceWithText(juce::String("mine: ") + name));

    // one the user keeps a second link to is the user's too
    const auto left = nameAfterItsInode(write("Strings/Solo/a", "<Preset Version=\"left\"/>"), "Cello.preset");
    const auto linked = nameAfterItsInode(write("Strings/Solo/b", "<Preset Version=\"linked\"/>"), "Viola.preset");
    ASSERT_TRUE(left.existsAsFile() && linked.existsAsFile());
    // A second hard link to the same inode: the name alone would mark the file as a leftover, and
    // the extra link is what keeps it.
    ASSERT_EQ(::link(linked.getFullPathName().toRawUTF8(), folder.getChildFile("kept").getFullPathName().toRawUTF8()),
              0);

    juce::ValueTree tree("PresetCollection");
    tree.appendChild(child("Strings/Solo/Cello.preset"), nullptr);
    tree.appendChild(child("Strings/Solo/Viola.preset"), nullptr);

    for (const bool replace : {true, false})
    {
        SCOPED_TRACE(replace ? "replacing" : "keeping");
        const auto r = PresetCollection::writeCollection(root, {}, tree, replace);
        // The replacing round comes first and creates Viola, so in the second round both presets
        // exist and none is imported.
        EXPECT_EQ(r.imported, replace ? 2 : 0);
        EXPECT_TRUE(r.refused.isEmpty()) << r.refused.joinIntoString("\n");

        for (const auto* name : users)
            EXPECT_EQ(folder.getChildFile(name).loadFileAsString(), juce::String("mine: ") + name);

        EXPECT_FALSE(left.exists()) << "left by an interrupted import";
        EXPECT_TRUE(linked.existsAsFile());

        juce::StringArray expected(users, static_cast<int>(std::size(users)));
        expected.add(linked.getFileName());
        // Has no leading dot, so the search for hidden files does not find it.
        expected.removeString("Cello.preset.0.import");
        expected.sort(false);
        juce::StringArray found;

        for (const auto& f : hiddenFiles(folder))
            found.add(juce::File::createFileWithoutCheckingPath("/" + f).getFileName());

        EXPECT_EQ(found.joinIntoString("|"), expected.joinIntoString("|"));
    }

    // The content comes from the collection and not from the leftover file, whose version was
    // "left".
    EXPECT_TRUE(folder.getChildFile("Cello.preset").loadFileAsString().contains("Version=\"1\""));
}

// An import killed at any moment leaves each preset whole, old or new, and no
// work file that the next import does not clear.
void importAndBeKilled(const juce::File& root, const juce::ValueTree& tree, int delayUs)
{
    // The kill comes from a second thread, so it can strike at any point of the import running in
    // this one. SIGKILL cannot be caught, so no cleanup runs.
    std::thread(
        [delayUs]
        {
            std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
            ::kill(::getpid(), SIGKILL);
        })
        .detach();

    PresetCollection::writeCollection(root, {}, tree, true);
    // An import that finishes early waits here for the kill, so the process still ends by the
    // signal. The exit after it is reached only if the kill never came, and then fails the test.
    std::this_thread::sleep_for(std::chrono::seconds(10));
    ::_exit(0);
}

TEST_F(CollectionFolder, AnImportKilledAtAnyMomentLeavesWholePresetsAndNoWorkFiles)
{
    {
        // Tries whether the folder's file system can make a file without a name, and skips the
        // test where it cannot. The file disappears when it is closed.
        const int fd = ::open(root.getFullPathName().toRawUTF8(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);

        if (fd < 0)
            GTEST_SKIP() << "the temporary folder's file system has no unnamed files";

        ::close(fd);
    }

    // forked, not started anew: the killed import writes into this test's folder
    const auto style = GTEST_FLAG_GET(death_test_style);
    // The flag holds for the whole test program, so its old value is kept and put back at the end.
    GTEST_FLAG_SET(death_test_style, "fast");
    const auto folder = root.getChildFile("Many");
    juce::ValueTree tree("PresetCollection");

    for (int i = 0; i < 600; ++i)
    {
        auto c = child("Many/P" + juce::String(i) + ".preset");
        c.setProperty("Version", "new", nullptr);
        tree.appendChild(c, nullptr);
    }

    // From no delay to 80 milliseconds, so that the kill falls into different stages of the
    // import.
    for (const int delayUs : {0, 2000, 5000, 10000, 20000, 40000, 80000})
    {
        SCOPED_TRACE(delayUs);
        // Each round starts from the same state: of the 600 presets, the 300 with even numbers
        // exist as "old" and the others not at all.
        folder.deleteRecursively();

        // every other preset there already, to be replaced
        for (int i = 0; i < 600; i += 2)
            write("Many/P" + juce::String(i) + ".preset", "<Preset Version=\"old\"/>");

        EXPECT_EXIT(importAndBeKilled(root, tree, delayUs), ::testing::KilledBySignal(SIGKILL), "");

        // A preset may still be absent after the kill, but one that is there must parse and be
        // wholly old or wholly new.
        for (const auto& f : folder.findChildFiles(juce::File::findFiles, false, "*.preset"))
        {
            const auto xml = juce::parseXML(f);
            ASSERT_NE(xml, nullptr) << f.getFileName();
            EXPECT_TRUE(xml->getStringAttribute("Version") == "old" || xml->getStringAttribute("Version") == "new");
        }

        // at most the one linked under its inode's name when the kill came, which the next import clears
        const auto left = hiddenFiles(folder);
        EXPECT_LE(left.size(), 1) << left.joinIntoString(" ");
        // An empty collection writes nothing, so whatever disappears here was cleared as a
        // leftover.
        PresetCollection::writeCollection(root, {}, juce::ValueTree("PresetCollection"), true);
        EXPECT_TRUE(hiddenFiles(folder).isEmpty()) << hiddenFiles(folder).joinIntoString(" ");
    }

    GTEST_FLAG_SET(death_test_style, style);
}

TEST_F(CollectionFolder, UnparsablePresetStopsTheExport)
{
    // The tag is never closed. One such file stops the whole export, so that nobody gets a
    // collection that silently lacks a preset, and the error names its full path.
    const auto bad = write("Pads/Warm/Bad.preset", "<Preset");
    juce::String error;
    EXPECT_FALSE(PresetCollection::packPresets(root, {}, error).isValid());
    EXPECT_EQ(error, "The preset " + bad.getFullPathName() + " could not be found");
}

// A collection of 60 KB whose tree inflates to 60 MB of nested arrays that
// claim the bytes left is refused in a child whose address space leaves
// 256 MB: read as claimed, it asked for a quarter of a terabyte.
TEST(PresetCollectionBytes, ACollectionThatClaimsMoreThanTheMemoryLeftIsRefused)
{
    if (test::sanitizersReserveAddressSpace)
        GTEST_SKIP() << "the sanitizers reserve more address space than any limit leaves";

    juce::MemoryOutputStream out;

    {
        // The block ends the compressor's life before the bytes are taken, since the last of its
        // output is written when it is destroyed.
        juce::GZIPCompressorOutputStream zipper(out, 9);
        zipper << test::nestedArraysClaimingTheBytesLeft(60 << 20, "PresetCollection");
    }

    const auto bytes = out.getMemoryBlock();
    // Makes sure that the input really is small, under 102,400 bytes, while it inflates to 60 MB.
    ASSERT_LT(bytes.getSize(), 100u << 10);

    GTEST_FLAG_SET(death_test_style, "fast");

    const auto readUnderTheLimit = [&]
    {
        // The limit is set in the forked child, so the other tests keep their memory. It is
        // counted from what is in use already, as the child starts with all that the parent had.
        test::limitAddressSpace(test::addressSpaceInUse() + test::spareAddressSpace);
        // Exit code 0 means the collection was refused and 1 that it was accepted; a crash gives
        // neither, so it fails the test as well.
        std::_Exit(PresetCollection::fromBytes(bytes.getData(), bytes.getSize()).isValid() ? 1 : 0);
    };

    EXPECT_EXIT(readUnderTheLimit(), ::testing::ExitedWithCode(0), "");
}

TEST_F(CollectionFolder, ClipboardImportAsksTwiceAndReports)
{
    if (!test::hasWindowDisplay())
        GTEST_SKIP() << test::noDisplayMessage();

    test::ScriptedDialogPresenter presenter;
    juce::String error;
    // Packed from the presets already in the root, so every one of them exists when it is imported
    // again, and the second question is asked.
    const auto text = PresetCollection::toClipboardText(PresetCollection::packPresets(root, {}, error));

    PresetCollection::importFromClipboardText(root, {}, text);
    // The question whether to import, the one whether to replace, and the report.
    ASSERT_EQ(presenter.windows.size(), 3u);
    EXPECT_EQ(presenter.windows[0].title, "Import Presets");
    EXPECT_EQ(presenter.windows[1].title, "Replace existing presets");
    EXPECT_EQ(presenter.windows[2].title, "Successful");
    EXPECT_EQ(presenter.windows[2].bodyText, "2 presets were imported from the collection");

    presenter.windows.clear();
    PresetCollection::importFromClipboardText(root, {}, text + "\n");
    // The extra newline breaks the end marker, so the import stops with one message and asks
    // nothing.
    ASSERT_EQ(presenter.windows.size(), 1u);
    EXPECT_EQ(presenter.windows[0].title, "No preset data found in clipboard");
}

} // namespace
} // namespace runa
