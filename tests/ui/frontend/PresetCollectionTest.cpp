#include "ui/frontend/PresetCollection.h"

#include "tests/AddressSpaceLimit.h"
#include "tests/ClipboardBytes.h"
#include "tests/TemporaryFolder.h"
#include "tests/core/valuetree/ClaimingTree.h"
#include "tests/resources/dialogs/ScriptedDialogPresenter.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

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

    static juce::ValueTree child(const juce::String& path)
    {
        juce::ValueTree c("Preset");
        c.setProperty("FilePath", path, nullptr);
        c.setProperty("Version", "1", nullptr);
        return c;
    }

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

        const auto target = base.getChildFile("other");
        target.deleteRecursively();
        target.createDirectory();
        const auto r = PresetCollection::writeCollection(target, {}, decoded, false);
        EXPECT_EQ(r.imported, 2);
        EXPECT_TRUE(r.refused.isEmpty());

        const auto copy = target.getChildFile("Pads/Warm/Glass Choir.preset").loadFileAsString();
        EXPECT_TRUE(copy.contains("Tags=\"Bass;Warm\"")) << copy;
        EXPECT_FALSE(copy.contains("FilePath")) << copy;
    }
}

TEST_F(CollectionFolder, ClipboardTextNeedsBothMarkersExactly)
{
    juce::String error;
    const auto good = PresetCollection::toClipboardText(PresetCollection::packPresets(root, {}, error));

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
    ASSERT_TRUE(outside.getChildFile("link").createSymbolicLink(root.getChildFile("Escape"), true));

    juce::ValueTree tree("PresetCollection");
    const char* refused[] = {"../x.preset",      "/tmp/abs.preset",    "C:/x.preset", "Pads/../../x.preset", "",
                             "Escape/in.preset", "Pads\\..\\x.preset", "Pads/evil.sh"};

    for (auto* p : refused)
        tree.appendChild(child(p), nullptr);

    tree.appendChild(child("New/Fine.preset"), nullptr);

    const auto r = PresetCollection::writeCollection(root, {}, tree, true);
    EXPECT_EQ(r.imported, 1);
    EXPECT_EQ(r.refused.size(), int(std::size(refused)));
    EXPECT_TRUE(root.getChildFile("New/Fine.preset").existsAsFile());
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
    EXPECT_TRUE(deep == juce::File());
    EXPECT_EQ(error, "it leads out of the preset folder");

    const auto path = juce::String::repeatedString("a/", 1000) + "x.preset";
    EXPECT_TRUE(PresetCollection::resolveTarget(root, {}, path, error) == root.getChildFile(path));
}

TEST_F(CollectionFolder, ImportIntoACategoryIsFlatAndKeepsExistingUnlessReplacing)
{
    const auto category = root.getChildFile("Pads/Warm");
    juce::ValueTree tree("PresetCollection");
    tree.appendChild(child("Strings/Solo/Cello.preset"), nullptr);
    tree.appendChild(child("Pads/Warm/Glass Choir.preset"), nullptr);

    auto r = PresetCollection::writeCollection(root, category, tree, false);
    EXPECT_EQ(r.imported, 1);
    EXPECT_EQ(r.skipped, 1);
    EXPECT_TRUE(category.getChildFile("Cello.preset").existsAsFile());
    EXPECT_TRUE(category.getChildFile("Glass Choir.preset").loadFileAsString().contains("Notes"));

    r = PresetCollection::writeCollection(root, category, tree, true);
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
    EXPECT_EQ(r.imported, 1);
    EXPECT_EQ(r.skipped, 1);
    EXPECT_TRUE(target.loadFileAsString().contains("first"));
    EXPECT_EQ(countFiles(root), before + 1);

    r = PresetCollection::writeCollection(root, {}, tree, true);
    EXPECT_EQ(r.imported, 2);
    EXPECT_TRUE(target.loadFileAsString().contains("second"));
    EXPECT_EQ(countFiles(root), before + 1);
}

TEST_F(CollectionFolder, UnparsablePresetStopsTheExport)
{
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
        juce::GZIPCompressorOutputStream zipper(out, 9);
        zipper << test::nestedArraysClaimingTheBytesLeft(60 << 20, "PresetCollection");
    }

    const auto bytes = out.getMemoryBlock();
    ASSERT_LT(bytes.getSize(), 100u << 10);

    GTEST_FLAG_SET(death_test_style, "fast");

    const auto readUnderTheLimit = [&]
    {
        test::limitAddressSpace(test::addressSpaceInUse() + test::spareAddressSpace);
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
    const auto text = PresetCollection::toClipboardText(PresetCollection::packPresets(root, {}, error));

    PresetCollection::importFromClipboardText(root, {}, text);
    ASSERT_EQ(presenter.windows.size(), 3u);
    EXPECT_EQ(presenter.windows[0].title, "Import Presets");
    EXPECT_EQ(presenter.windows[1].title, "Replace existing presets");
    EXPECT_EQ(presenter.windows[2].title, "Successful");
    EXPECT_EQ(presenter.windows[2].bodyText, "2 presets were imported from the collection");

    presenter.windows.clear();
    PresetCollection::importFromClipboardText(root, {}, text + "\n");
    ASSERT_EQ(presenter.windows.size(), 1u);
    EXPECT_EQ(presenter.windows[0].title, "No preset data found in clipboard");
}

} // namespace
} // namespace runa
