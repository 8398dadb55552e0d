/*
 * Checks how a link's text and a root folder become a type, a URL, an anchor, an extra text and a
 * file. The first three tests build a temporary folder, run tables of links against it and delete
 * it at the end; the last one tries the static text helpers without reading a file. Paths that
 * would leave the root have to give an empty juce::File, and the other tests rely on that same
 * lookup for page texts, file kinds, and parent and child links.
 */
#include "markdown/MarkdownLink.h"
#include "core/platform/Platform.h"

#include "markdown/MarkdownParser.h"

#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

TEST(MarkdownLinkTest, PathsStayInsideTheRoot)
{
    // The root is a folder inside base, so the targets outside it really exist. An empty result
    // then means that the path was refused, not that nothing was found.
    const auto base = test::uniqueTempFolder("mdlink");
    const auto root = base.getChildFile("docs");
    ASSERT_TRUE(root.getChildFile("guide").createDirectory());
    ASSERT_TRUE(root.getChildFile("guide/Readme.md").replaceWithText("# Guide"));
    ASSERT_TRUE(root.getChildFile("page.md").replaceWithText("# Page"));
    ASSERT_TRUE(base.getChildFile("secret.md").replaceWithText("# Outside"));
    // The path of this folder begins with the path of the root, "docs", so comparing bare text
    // without a separator would take it for a folder inside.
    ASSERT_TRUE(base.getChildFile("docs-other").createDirectory());

    using Mode = MarkdownLink::LocateMode;

    struct Case
    {
        const char* path;
        Mode mode;
        juce::File expected;
    };

    // PageMode adds ".md" or takes the readme of a folder; FolderMode gives the folder. Going up
    // is fine while the result stays inside: "/guide/../page" ends at docs/page.md. A file need
    // not exist to be named, as the "~" rows show. juce::File reads a leading "~" as the home
    // folder on macOS and Linux, so the expected file is written "./~.md" to keep it a plain name
    // below the root.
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
    // The page exists above the root, but the link carries neither its type nor its file, so
    // nothing can be read through it.
    EXPECT_EQ(outside.getType(), MarkdownLink::UnresolvedFileOrFolder);
    EXPECT_EQ(outside.getResolvedFile(), juce::File());

    const MarkdownLink inside(root, "guide/../page");
    EXPECT_EQ(inside.getType(), MarkdownLink::MarkdownFile);
    EXPECT_EQ(inside.getResolvedFile(), root.getChildFile("page.md"));

    // a path of many levels is told below the root by its text: a walk up
    // from each level, by recursion, ran out of memory
    const auto deep = juce::String::repeatedString("a/", 200000) + "b";
    // Only the path is worked out here; none of these folders exist.
    EXPECT_EQ(MarkdownLink::locateFile(root, deep, Mode::PageMode), root.getChildFile(deep + ".md"));
    // The deep path has 200001 levels, 200000 times "a" and one "b", so 200002 steps up end one
    // level above the root.
    EXPECT_EQ(MarkdownLink::locateFile(root, deep + "/" + juce::String::repeatedString("../", 200002) + "page",
                                       Mode::PageMode),
              juce::File());
    EXPECT_FALSE(Platform::isBelow(base.getChildFile("docs-other/page.md"), root));
    // The root is not below itself. locateFile still has to accept it, as "/" in FolderMode shows.
    EXPECT_FALSE(Platform::isBelow(root, root));
    EXPECT_TRUE(Platform::isBelow(root.getChildFile("page.md"), root));

    base.deleteRecursively();
}

TEST(MarkdownLinkTest, FilesAndFileTextsOfALink)
{
    const auto base = test::uniqueTempFolder("mdlink_files");
    const auto root = base.getChildFile("docs");
    ASSERT_TRUE(root.getChildFile("guide").createDirectory());
    ASSERT_TRUE(root.getChildFile("guide/Readme.md").replaceWithText("# Guide\r\n\r\nText"));
    // Header and page are written with Windows line ends, while the texts expected below have
    // plain line feeds.
    ASSERT_TRUE(root.getChildFile("page.md").replaceWithText("---\r\nkeywords: Page\r\n---\r\n# Page\r\n"));
    // 0xFF occurs in no UTF-8 text, so the file counts as having no content. The length is passed
    // by hand because one of the bytes is zero.
    ASSERT_TRUE(root.getChildFile("bytes.md").replaceWithData("\xff\xfe\x00", 3));

    using F = MarkdownLink::Format;
    using K = MarkdownLink::FileType;

    // In each row the header followed by the text without header gives the whole content, so no
    // character is lost or doubled at the cut.
    struct Case
    {
        const char* link;
        const char* content;
        const char* withoutHeader;
        const char* header;
    };

    // Web links and icons have no page below the root and give empty texts, just like a page that
    // is not there.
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

    // getFile tells where a file of the wanted kind belongs, whether it exists or not.
    struct FileCase
    {
        const char* link;
        K kind;
        juce::File expected;
    };

    // One link gives a different file for each kind: "/guide" is the folder, its readme or its
    // index.html. The anchor and the size text are cut off first, so "icon_warning:64px" becomes
    // icon_warning.png. A path out of the root gives no file for any name.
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

    // The "#" is added to a bare text, and an empty text removes the anchor. Both calls return a
    // new link.
    EXPECT_EQ(MarkdownLink(root, "/page").withAnchorText("install").getAnchor(), "#install");
    EXPECT_EQ(MarkdownLink(root, "/page#a").withAnchorText({}).toString(F::Full), "/page");

    base.deleteRecursively();
}

TEST(MarkdownLinkTest, TypesQueriesAndDerivedLinks)
{
    const auto base = test::uniqueTempFolder("mdlink_derived");
    const auto root = base.getChildFile("docs");
    ASSERT_TRUE(root.getChildFile("guide").createDirectory());
    ASSERT_TRUE(root.getChildFile("guide/Readme.md").replaceWithText("# Guide"));
    ASSERT_TRUE(root.getChildFile("guide/setup.md").replaceWithText("---\nkeywords: Setting Up\nsummary: s\n---\n# S"));
    ASSERT_TRUE(root.getChildFile("page.md").replaceWithText("# Page"));
    // The type follows from the ending of the name and the content is not looked at, so plain text
    // will do for a picture.
    ASSERT_TRUE(root.getChildFile("pic.png").replaceWithText("not a picture"));

    struct Case
    {
        MarkdownLink link;
        const char* name;
        bool pictureOrWeb, exists, existsBelowRoot;
    };

    // Without an argument, targetExists accepts web links, icons and anchors as present. Given a
    // root it wants a real file or folder below it, so these three turn false, while the rootless
    // "page" turns true because page.md is found there.
    const Case cases[] = {
        {{}, "invalid", false, false, false},
        {MarkdownLink("page", MarkdownLink::Rootless), "rootless", false, false, true},
        {MarkdownLink(root, "missing"), "fileOrFolder", false, false, false},
        {MarkdownLink(root, "page"), "file", false, true, true},
        {MarkdownLink(root, "guide"), "folder", false, true, true},
        {MarkdownLink(root, "#Install"), "anchor", false, true, false},
        {MarkdownLink(root, "https://example.com/a"), "web", true, true, false},
        {MarkdownLink(root, "/images/icon_info:24px"), "icon", true, true, false},
        {MarkdownLink(root, "pic.png"), "image", true, true, true},
        {MarkdownLink(root, "missing.svg"), "svg", true, false, false},
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ(c.link.getLinkTypeName(), juce::String(c.name));
        EXPECT_EQ(c.link.isPictureOrWeb(), c.pictureOrWeb) << c.name;
        EXPECT_EQ(c.link.targetExists(), c.exists) << c.name;
        EXPECT_EQ(c.link.targetExists(root), c.existsBelowRoot) << c.name;
    }

    // the type given overrides the detected one, unless it asks to keep it
    EXPECT_EQ(MarkdownLink("pics/a", MarkdownLink::Image).getType(), MarkdownLink::Image);
    EXPECT_EQ(MarkdownLink("pics/a", MarkdownLink::KeepDetectedType).getType(), MarkdownLink::UnresolvedFileOrFolder);

    // This text holds all parts at once: the path "/guide/setup", the anchor "#step-one" and the
    // extra text "x".
    const MarkdownLink guide(root, "guide"), setup(root, "guide/setup#Step One:x");
    // Only the paths are compared; root, anchor and extra text may differ.
    EXPECT_TRUE(setup.hasSamePath(MarkdownLink({}, "/guide/setup")));
    EXPECT_FALSE(setup.hasSamePath(guide));
    EXPECT_TRUE(setup.isInside(guide));
    EXPECT_FALSE(guide.isInside(setup)) << "a page holds nothing";

    // The title comes from the keywords in the page's header, whereas getPrettyName uses the last
    // part of the path.
    EXPECT_EQ(setup.getTitle(), "Setting Up");
    EXPECT_EQ(setup.readPageHeader(root).getFirstValue("summary"), "s");
    EXPECT_EQ(setup.getPrettyName(), "Setup");
    EXPECT_EQ(MarkdownLink(root, "page").getTitle(), "Page");
    // The anchor goes behind ".html" and the extra text is left out, since it has no place in a
    // web address.
    EXPECT_EQ(setup.getHtmlPath("https://docs/"), "https://docs/guide/setup.html#step-one");

    // The colon may be given or left out and is not stored. A new extra text replaces the old one,
    // so "x" is gone from the full text below.
    EXPECT_EQ(setup.withExtraText(":64px").getExtraString(), "64px");
    EXPECT_EQ(setup.withExtraText("50%").toString(MarkdownLink::Format::Full), "/guide/setup#step-one:50%");

    // a link made without root finds its page once it is parsed below one
    const auto rootless = MarkdownLink({}, "guide/setup").withPayload("p");
    // True looks the link up again below the new root, which finds the page. False only sets the
    // root, so the type stays unresolved until somebody asks for it. The payload survives the
    // move.
    const auto rooted = rootless.withRootFolder(root, true);
    EXPECT_EQ(rooted.getType(), MarkdownLink::MarkdownFile);
    EXPECT_EQ(rooted.getResolvedFile(), root.getChildFile("guide/setup.md"));
    EXPECT_EQ(rooted.getPayload(), "p");
    const auto moved = rootless.withRootFolder(root, false);
    EXPECT_EQ(moved.getRoot(), root);
    EXPECT_EQ(moved.getType(), MarkdownLink::UnresolvedFileOrFolder);

    // The flag chooses between a page below the path and an anchor on it; both turn the name into
    // lower case with dashes.
    EXPECT_EQ(guide.makeChildLink("Setup", false).getResolvedFile(), root.getChildFile("guide/setup.md"));
    EXPECT_EQ(guide.makeChildLink("First Steps", true).toString(MarkdownLink::Format::Full), "/guide#first-steps");

    // The first step up only drops the anchor and extra text, the next goes to the folder and
    // another one to the root. A link that is nothing but an anchor has no path to go up from, so
    // its parent is invalid.
    EXPECT_EQ(setup.makeParentLink().toString(MarkdownLink::Format::Full), "/guide/setup");
    EXPECT_EQ(setup.makeParentLink().makeParentLink(), guide);
    EXPECT_EQ(guide.makeParentLink().getType(), MarkdownLink::Folder);
    EXPECT_EQ(guide.makeParentLink().getResolvedFile(), root);
    EXPECT_FALSE(MarkdownLink(root, "#a").makeParentLink().isValid());

    struct Pending
    {
        const char* text;
        bool resolved;
        MarkdownLink::Type type;
        juce::File file;
    };

    // For a folder this lookup stores the readme as the resolved file, not the folder itself.
    const Pending pending[] = {
        {"guide", true, MarkdownLink::Folder, root.getChildFile("guide/Readme.md")},
        {"page", true, MarkdownLink::MarkdownFile, root.getChildFile("page.md")},
        {"missing", false, MarkdownLink::UnresolvedFileOrFolder, {}},
    };

    for (const auto& c : pending)
    {
        // resolvePendingType changes the link in place, so each case starts with a new one made
        // without a root.
        MarkdownLink l({}, c.text);
        EXPECT_EQ(l.resolvePendingType(root), c.resolved) << c.text;
        EXPECT_EQ(l.getType(), c.type) << c.text;
        EXPECT_EQ(l.getResolvedFile(), c.file) << c.text;
    }

    auto page = MarkdownLink(root, "page");
    // A link that was resolved when it was made needs no root and reports success at once.
    EXPECT_TRUE(page.resolvePendingType({}));

    EXPECT_EQ(MarkdownLink::pageOrReadme(root, "/guide"), root.getChildFile("guide/Readme.md"));
    EXPECT_EQ(MarkdownLink::pageOrReadme(root, "/page"), root.getChildFile("page.md"));
    EXPECT_EQ(MarkdownLink::pageOrReadme(root, "/missing"), juce::File());
    // "/page" is a page and not a folder, so there is no readme to look for.
    EXPECT_EQ(MarkdownLink::readmeOfFolder(root, "/page"), juce::File());

    base.deleteRecursively();
}

TEST(MarkdownLinkTest, TextHelpers)
{
    struct SizeCase
    {
        const char* text;
        double expected;
    };

    // A percentage comes back as a negative share, 50% as -0.5, which lets a caller tell it from a
    // width in pixels by the sign alone.
    for (const auto& c : {SizeCase{"50%", -0.5}, SizeCase{"64px", 64.0}, SizeCase{"120", 120.0}, SizeCase{"", 0.0}})
        EXPECT_DOUBLE_EQ(MarkdownLink::parseSizeText(c.text), c.expected) << c.text;

    EXPECT_EQ(MarkdownLink::lastPathPart("/a/b/last#anchor"), "last");
    // The old anchor is dropped before the new part is joined, otherwise the name would land
    // behind "#old".
    EXPECT_EQ(MarkdownLink::joinLinkPath("/guide#old", "First Steps", false), "/guide/first-steps");
    EXPECT_EQ(MarkdownLink::joinLinkPath("/guide", "Part Two", true), "/guide#part-two");
    // The anchor starts at the first "#" and runs to the end, further "#" signs included.
    EXPECT_EQ(MarkdownLink::anchorOf("/a#b#c"), "#b#c");
    EXPECT_EQ(MarkdownLink::withoutAnchor("/a#b"), "/a");
    EXPECT_EQ(MarkdownLink::extraTextOf("a.png:50%"), "50%");
    EXPECT_EQ(MarkdownLink::withoutExtraText("a.png:50%"), "a.png");

    const juce::String page = "---\nkeywords: K\n---\n# Body\n";
    // The header includes its closing line and line feed, so the rest begins right at the body.
    EXPECT_EQ(MarkdownLink::extractPageHeader(page), "---\nkeywords: K\n---\n");
    EXPECT_EQ(MarkdownLink::stripPageHeader(page), "# Body\n");
    EXPECT_EQ(MarkdownLink::extractPageHeader("# No header"), "");
    EXPECT_EQ(MarkdownLink::stripPageHeader("# No header"), "# No header");

    // Case does not matter, but the whole name has to match and not just its beginning.
    EXPECT_TRUE(MarkdownLink::isReadmeFile(juce::File("/x/README.md")));
    EXPECT_FALSE(MarkdownLink::isReadmeFile(juce::File("/x/readme-not.md")));
    EXPECT_TRUE(MarkdownLink::hasPictureExtension("a.GIF"));
    // An ending in capitals counts, one in mixed case does not.
    EXPECT_FALSE(MarkdownLink::hasPictureExtension("a.Png"));

    // The list holds two numbers and is still shown as empty brackets: only the kind of a
    // container is written, never its items.
    juce::Array<juce::var> list{1, 2};
    struct CodeCase
    {
        juce::var value;
        const char* expected;
    };

    const CodeCase code[] = {{juce::var(new juce::DynamicObject()), "`{}`"},
                             {juce::var(list), "`[]`"},
                             {true, "`true`"},
                             {false, "`false`"},
                             {2.5, "2.5"},
                             {"text", "text"},
                             {"", "`\"\"`"}};

    for (const auto& c : code)
        EXPECT_EQ(MarkdownLink::valueAsCodeText(c.value), juce::String(c.expected)) << c.expected;
}

} // namespace
} // namespace runa
