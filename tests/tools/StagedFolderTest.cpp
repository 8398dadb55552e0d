// A folder of outputs that shows only once all of them are whole: the target
// is as it was until the commit, and a commit that cannot finish takes back
// what it moved.

#include "tools/StagedFolder.h"
#include "tests/TemporaryFolder.h"
#include "tests/tools/FolderSnapshot.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

class StagedFolderTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }

    static void write(const juce::File& file, const juce::String& text)
    {
        ASSERT_TRUE(file.getParentDirectory().createDirectory());
        ASSERT_TRUE(file.replaceWithText(text));
    }

    const juce::File folder = test::uniqueTempFolder("runa_staged_folder");
};

TEST_F(StagedFolderTest, TheCommitReplacesFilesOfTheSameNamesAndKeepsTheOthers)
{
    const auto target = folder.getChildFile("set");
    write(target.getChildFile("a.wav"), "old a");
    write(target.getChildFile("font/b.wav"), "old b");
    write(target.getChildFile("font/kept.wav"), "kept");

    StagedFolder staged(target);
    juce::String error;
    ASSERT_TRUE(staged.create(error)) << error;
    write(staged.getStaging().getChildFile("a.wav"), "new a");
    write(staged.getStaging().getChildFile("font/b.wav"), "new b");
    write(staged.getStaging().getChildFile("other/c.wav"), "new c");
    EXPECT_EQ(target.getChildFile("a.wav").loadFileAsString(), "old a") << "shown before the commit";

    ASSERT_TRUE(staged.commit(error)) << error;
    EXPECT_EQ(target.getChildFile("a.wav").loadFileAsString(), "new a");
    EXPECT_EQ(target.getChildFile("font/b.wav").loadFileAsString(), "new b");
    EXPECT_EQ(target.getChildFile("font/kept.wav").loadFileAsString(), "kept");
    EXPECT_EQ(target.getChildFile("other/c.wav").loadFileAsString(), "new c");
    EXPECT_EQ(test::snapshot(target).size(), 6u) << "the staging folder stays";
}

TEST_F(StagedFolderTest, ACommitThatCannotFinishLeavesTheTargetAsItWas)
{
    const auto target = folder.getChildFile("set");
    write(target.getChildFile("a.wav"), "old a");
    write(target.getChildFile("b.wav"), "old b");
    // a folder where a file would go, met after the other files have moved
    ASSERT_TRUE(target.getChildFile("z.wav").createDirectory());
    const auto before = test::snapshot(folder);

    StagedFolder staged(target);
    juce::String error;
    ASSERT_TRUE(staged.create(error)) << error;

    for (const auto* name : {"a.wav", "b.wav", "c.wav", "z.wav"})
        write(staged.getStaging().getChildFile(name), "new");

    EXPECT_FALSE(staged.commit(error));
    EXPECT_TRUE(error.contains("a folder of that name is there")) << error;
    EXPECT_EQ(test::snapshot(folder), before);
}

TEST_F(StagedFolderTest, WithoutACommitNothingIsLeftNotEvenTheFoldersMadeForIt)
{
    const auto target = folder.getChildFile("new/deeper/set");
    {
        StagedFolder staged(target);
        juce::String error;
        ASSERT_TRUE(staged.create(error)) << error;
        write(staged.getStaging().getChildFile("a.wav"), "new");
    }
    EXPECT_EQ(test::snapshot(folder), (std::map<juce::String, juce::String>{}));

    // committed, the target is the staging folder renamed, and its folders stay
    StagedFolder staged(target);
    juce::String error;
    ASSERT_TRUE(staged.create(error)) << error;
    write(staged.getStaging().getChildFile("a.wav"), "new");
    ASSERT_TRUE(staged.commit(error)) << error;
    EXPECT_EQ(target.getChildFile("a.wav").loadFileAsString(), "new");
    EXPECT_EQ(test::snapshot(folder).size(), 4u);

    // a file in the way is named
    write(folder.getChildFile("file"), "a file");
    StagedFolder blocked(folder.getChildFile("file/set"));
    EXPECT_FALSE(blocked.create(error));
    EXPECT_TRUE(error.contains("is a file, not a folder")) << error;
}

} // namespace
} // namespace runa
