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

TEST(MarkdownLinkTest, FilesAndFileTextsOfALink)
{
    const auto base = test::uniqueTempFolder("mdlink_files");
    const auto root = base.getChildFile("docs");
    ASSERT_TRUE(root.getChildFile("guide").createDirectory());
    ASSERT_TRUE(root.getChildFile("guide/Readme.md").replaceWithText("# Guide\r\n\r\nText"));
    ASSERT_TRUE(root.getChildFile("page.md").replaceWithText("---\r\nkeywords: Page\r\n---\r\n# Page\r\n"));
    ASSERT_TRUE(root.getChildFile("bytes.md").replaceWithData("\xff\xfe\x00", 3));

    using F = MarkdownLink::Format;
    using K = MarkdownLink::FileType;

    struct Case
    {
        const char* link;
        const char* content;
        const char* withoutHeader;
        const char* header;
    };

    const Case texts[] = {
        {"/page", "---\nkeywords: Page\n---\n# Page\n", "# Page\n", "---\nkeywords: Page\n---\n"},
        {"/guide", "# Guide\n\nText", "# Guide\n\nText", ""},
        {"/missing", "", "", ""},
        {"/bytes", "", "", ""},
        {"http://example.com/page.md", "", "", ""},
        {"/images/icon_warning", "", "", ""},
    };

    for (const auto& c : texts)
    {
        const MarkdownLink link(root, c.link);
        EXPECT_EQ(link.toString(F::FileContent), juce::String(c.content)) << c.link;
        EXPECT_EQ(link.toString(F::FileContentWithoutHeader), juce::String(c.withoutHeader)) << c.link;
        EXPECT_EQ(link.toString(F::FileHeader), juce::String(c.header)) << c.link;
    }

    // a link made without root reads the page below the root given
    EXPECT_EQ(MarkdownLink({}, "/guide").toString(F::FileContent, root), "# Guide\n\nText");

    struct FileCase
    {
        const char* link;
        K kind;
        juce::File expected;
    };

    const FileCase files[] = {
        {"/guide", K::FolderFile, root.getChildFile("guide")},
        {"/guide", K::MarkdownFile, root.getChildFile("guide/Readme.md")},
        {"/guide#intro", K::HtmlPageFile, root.getChildFile("guide/index.html")},
        {"/missing", K::MarkdownFile, root.getChildFile("missing.md")},
        {"/images/icon_warning:64px", K::PictureFile, root.getChildFile("images/icon_warning.png")},
        {"/pictures/a.png", K::PictureFile, root.getChildFile("pictures/a.png")},
        {"/page", K::MarkdownFile, root.getChildFile("page.md")},
        {"/../secret", K::FolderFile, juce::File()},
    };

    for (const auto& c : files)
        EXPECT_EQ(MarkdownLink(root, c.link).getFile(c.kind, root), c.expected) << c.link;

    EXPECT_EQ(MarkdownLink(root, "/page").withAnchorText("install").getAnchor(), "#install");
    EXPECT_EQ(MarkdownLink(root, "/page#a").withAnchorText({}).toString(F::Full), "/page");

    base.deleteRecursively();
}

} // namespace
} // namespace runa
