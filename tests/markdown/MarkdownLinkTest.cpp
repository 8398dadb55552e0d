#include "markdown/MarkdownLink.h"

#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

TEST(MarkdownLinkTest, PathsStayInsideTheRoot)
{
    const auto base = test::uniqueTempFolder("mdlink");
    const auto root = base.getChildFile("docs");
    ASSERT_TRUE(root.getChildFile("guide").createDirectory());
    ASSERT_TRUE(root.getChildFile("guide/Readme.md").replaceWithText("# Guide"));
    ASSERT_TRUE(root.getChildFile("page.md").replaceWithText("# Page"));
    ASSERT_TRUE(base.getChildFile("secret.md").replaceWithText("# Outside"));
    ASSERT_TRUE(base.getChildFile("docs-other").createDirectory());

    using Mode = MarkdownLink::LocateMode;

    struct Case
    {
        const char* path;
        Mode mode;
        juce::File expected;
    };

    const Case cases[] = {
        {"/page", Mode::PageMode, root.getChildFile("page.md")},
        {"/guide", Mode::PageMode, root.getChildFile("guide/Readme.md")},
        {"/guide", Mode::FolderMode, root.getChildFile("guide")},
        {"/guide/../page", Mode::PageMode, root.getChildFile("page.md")},
        {"/", Mode::FolderMode, root},
        {"/../secret", Mode::PageMode, juce::File()},
        {"/images/~.gif", Mode::PageMode, root.getChildFile("images/~.md")},
        {"~", Mode::PageMode, root.getChildFile("./~.md")},
        {"../secret.md", Mode::PageMode, juce::File()},
        {"/guide/../../secret", Mode::PageMode, juce::File()},
        {"/..", Mode::FolderMode, juce::File()},
        {"/../docs-other", Mode::FolderMode, juce::File()},
    };

    for (const auto& c : cases)
        EXPECT_EQ(MarkdownLink::locateFile(root, c.path, c.mode), c.expected) << c.path;

    // an absolute path is no way out either
    EXPECT_EQ(MarkdownLink::locateFile(root, "/" + base.getChildFile("secret.md").getFullPathName(), Mode::PageMode),
              juce::File());

    // a link to a page above the root stays unresolved
    const MarkdownLink outside(root, "../secret");
    EXPECT_EQ(outside.getType(), MarkdownLink::UnresolvedFileOrFolder);
    EXPECT_EQ(outside.getResolvedFile(), juce::File());

    const MarkdownLink inside(root, "guide/../page");
    EXPECT_EQ(inside.getType(), MarkdownLink::MarkdownFile);
    EXPECT_EQ(inside.getResolvedFile(), root.getChildFile("page.md"));

    base.deleteRecursively();
}

} // namespace
} // namespace runa
