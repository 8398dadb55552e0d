/*
 * Checks how a followed link becomes page text: a parser asks its resolvers in order of priority,
 * takes the first answer that is not empty, and otherwise shows an error text naming the link. The
 * fixture writes a small folder of pages, which the file, database and table-of-contents resolvers
 * read. Small fakes record what the parser shows and what would be opened in a browser. The later
 * tests drive a real renderer through history, anchors and the search for links at a point; they
 * call getHeightForWidth before they ask for positions.
 */
#include "markdown/DatabaseCrawler.h"
#include "markdown/MarkdownRenderer.h"

#include "core/compression/ZCompressor.h"

#include "tests/core/platform/FakeUrlOpener.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

/** A parser that counts what following a link does to it. */
struct CountingParser : public MarkdownParser
{
    // Only stores the text and does not parse it, so a test sees exactly what gotoLink hands over
    // and how often.
    void setNewText(const juce::String& t) override
    {
        text = t;
        ++numTexts;
    }

    void jumpToCurrentAnchor() override { ++numJumps; }

    juce::String text;
    int numTexts = 0, numJumps = 0;
};

// Gives the same fixed text for each link. Empty content means it has no answer, which sends the
// parser on to the next resolver.
struct NamedResolver : public MarkdownParser::LinkResolver
{
    NamedResolver(const juce::String& idToUse, int prio, const juce::String& answer)
        : id(idToUse), priority(prio), content(answer)
    {
    }

    juce::String getContent(const MarkdownLink&) override { return content; }
    // The parser argument goes unused, since this resolver holds no reference to the parser it
    // serves.
    LinkResolver* clone(MarkdownParser*) const override { return new NamedResolver(id, priority, content); }
    juce::Identifier getId() const override { return id; }
    int getPriority() const override { return priority; }

    juce::String id;
    int priority;
    juce::String content;
};

class LinkResolverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // createTempFile only picks a free name and creates nothing, so the folder has to be made
        // before its children.
        root = juce::File::createTempFile("docs");
        root.createDirectory();
        root.getChildFile("guide").createDirectory();
        // The Windows line ends are on purpose: FollowingLinks expects them as plain line feeds.
        root.getChildFile("guide/setup.md").replaceWithText("# Setup\r\nFirst\r\n");
        root.getChildFile("plain.md").replaceWithText("Plain page");
        // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 cannot continue one, so this page is not
        // valid UTF-8. The array has no closing zero, so sizeof gives just the five bytes of the
        // page.
        const char broken[] = {'#', ' ', '\xc3', '\x28', '\n'};
        root.getChildFile("broken.md").replaceWithData(broken, sizeof(broken));
        root.getChildFile("images").createDirectory();
        root.getChildFile("images/icon_plain.md").replaceWithText("an icon is no page");
        // This page lies beside the root, where "/../secret" would find it if a link could climb
        // out.
        root.getParentDirectory().getChildFile("secret.md").replaceWithText("secret");
    }

    void TearDown() override
    {
        root.deleteRecursively();
        // The page beside the root is not reached by the recursive delete and needs its own.
        root.getParentDirectory().getChildFile("secret.md").deleteFile();
    }

    juce::File root;
};

TEST_F(LinkResolverTest, ResolversAreSortedUniqueAndAskedInOrder)
{
    CountingParser parser;
    ASSERT_EQ(parser.getNumLinkResolvers(), 1);
    EXPECT_EQ(parser.getLinkResolver(0)->getId().toString(), "DefaultLinkResolver");

    // Higher priorities come first and equal ones keep the order in which they were added. The
    // second "low" is dropped for its id, although its priority of 9 would have put it in front.
    parser.setLinkResolver(new NamedResolver("empty", 5, {}));
    parser.setLinkResolver(new NamedResolver("low", 1, "low text"));
    parser.setLinkResolver(new NamedResolver("alsoLow", 1, "also low"));
    parser.setLinkResolver(new NamedResolver("low", 9, "dropped"));

    juce::StringArray order;
    for (int i = 0; i < parser.getNumLinkResolvers(); ++i)
        order.add(parser.getLinkResolver(i)->getId().toString());

    EXPECT_EQ(order, juce::StringArray({"empty", "low", "alsoLow", "DefaultLinkResolver"}));
    // "empty" is asked first with priority 5 and has no answer, so "low" gives the text and
    // "alsoLow" has no say.
    EXPECT_EQ(parser.resolveLink(MarkdownLink({}, "/a")), "low text");

    parser.clearResolvers();
    // With the added resolvers gone the link still gets an error text, and that text names the
    // anchor too.
    EXPECT_EQ(parser.resolveLink(MarkdownLink({}, "/a#b")), "Can't resolve link /a#b");
}

TEST_F(LinkResolverTest, FollowingLinks)
{
    CountingParser parser;
    parser.setLinkResolver(new MarkdownParser::FileLinkResolver(root));

    juce::StringArray opened;
    // The file resolver sorts ahead of the default one, which therefore moves from index 0 to 1.
    // Its callback is replaced so that the test opens no real browser.
    auto* defaultResolver = dynamic_cast<MarkdownParser::DefaultLinkResolver*>(parser.getLinkResolver(1));
    ASSERT_NE(defaultResolver, nullptr);
    defaultResolver->openInBrowser = [&](const juce::String& address) { opened.add(address); };

    // a page of the folder, with its line endings made plain
    parser.gotoLink(MarkdownLink(root, "/guide/setup"));
    EXPECT_EQ(parser.text, "# Setup\nFirst\n");
    EXPECT_EQ(parser.numJumps, 1);

    // the page shown again only jumps to the anchor
    parser.gotoLink(MarkdownLink(root, "/guide/setup#first"));
    EXPECT_EQ(parser.numTexts, 1);
    EXPECT_EQ(parser.numJumps, 2);
    EXPECT_EQ(parser.getLastLink().getAnchor(), "#first");

    // a web link opens the browser and keeps the page
    parser.gotoLink(MarkdownLink(root, "https://example.com/page"));
    EXPECT_EQ(opened, juce::StringArray({"https://example.com/page"}));
    EXPECT_EQ(parser.numTexts, 1);

    struct Case
    {
        const char* link;
        const char* textStart;
    };

    // The missing page gets an error text in place of a page. The others do exist on disk and are
    // refused for a reason: one lies outside the root, one has the path of an icon and one is not
    // valid UTF-8.
    const Case cases[] = {
        {"/plain", "Plain page"},
        {"/missing", "Can't resolve link /missing"},
        {"/../secret", "Can't resolve link"},
        {"/images/icon_plain", "Can't resolve link"},
        {"/broken", "Can't resolve link"},
    };

    for (const auto& c : cases)
    {
        parser.gotoLink(MarkdownLink(root, c.link));
        EXPECT_TRUE(parser.text.startsWith(c.textStart)) << c.link << ": " << parser.text;
    }
}

TEST_F(LinkResolverTest, AWebLinkReachesTheOpenerAsItIsAndNoShell)
{
    // Takes the place of the system's opener and reports the arguments it was started with. The
    // whole address has to arrive as one argument, neither split nor expanded. ${IFS} gives a
    // shell a blank without writing one in the address.
    test::FakeUrlOpener opener;
    const auto marker = opener.getMarkerFile("injected").getFullPathName();

    // inside a shell's double quotes, both would create the marker file
    for (const auto& address :
         {"https://example.com/a$(touch${IFS}" + marker + ")b", "https://example.com/`touch${IFS}" + marker + "`"})
    {
        SCOPED_TRACE(address);
        MarkdownRenderer renderer("[click](" + address + ")");
        renderer.gotoLink(MarkdownLink(root, address));

        EXPECT_EQ(opener.waitForArguments(), juce::StringArray(address));
        EXPECT_FALSE(juce::File(marker).exists());
        EXPECT_EQ(renderer.getText(), "[click](" + address + ")") << "the page stays";
    }
}

TEST_F(LinkResolverTest, AnchorLinksGoBackToTheirParser)
{
    MarkdownRenderer renderer("# One\n\ntext\n\n# Two\n\nmore");
    renderer.getHeightForWidth(300.0f);
    renderer.gotoLink(MarkdownLink({}, "#two"));

    EXPECT_EQ(renderer.getLastLink().getAnchor(), "#two");
    EXPECT_EQ(renderer.getText(), "# One\n\ntext\n\n# Two\n\nmore") << "the page stays";
}

TEST_F(LinkResolverTest, HistoryGoesBackAndForward)
{
    MarkdownRenderer renderer("");
    renderer.setLinkResolver(new MarkdownParser::FileLinkResolver(root));
    // True asks for the way back and false for the way forward; a new renderer has neither.
    EXPECT_FALSE(renderer.canNavigate(true));

    renderer.gotoLink(MarkdownLink(root, "/plain"));
    renderer.scrolled({0, 120, 100, 100});
    renderer.gotoLink(MarkdownLink(root, "/guide/setup"));
    EXPECT_EQ(renderer.getText(), "# Setup\nFirst\n");
    EXPECT_TRUE(renderer.canNavigate(true));
    EXPECT_FALSE(renderer.canNavigate(false));

    renderer.navigate(true);
    EXPECT_EQ(renderer.getText(), "Plain page");
    // A step back restores the link along with the text, so later links are compared with the page
    // really shown.
    EXPECT_EQ(renderer.getLastLink().getUrl(), "/plain");

    renderer.navigate(false);
    EXPECT_EQ(renderer.getText(), "# Setup\nFirst\n");

    // a new link after going back drops the way forward
    renderer.navigate(true);
    // A link that finds no page is a step in the history like any other.
    renderer.gotoLink(MarkdownLink(root, "/missing"));
    EXPECT_FALSE(renderer.canNavigate(false));
}

TEST_F(LinkResolverTest, LinksAndAnchorsOnThePage)
{
    MarkdownRenderer renderer("# Intro\n\nSee [the setup](/guide/setup) here.\n\n## Next Steps\n\nend");
    const juce::Rectangle<float> area(10.0f, 20.0f, 400.0f, 1000.0f);
    // The layout uses the width of the area passed to getLinkAt below, so that the hit test and
    // the layout agree on where lines break.
    renderer.getHeightForWidth(area.getWidth());

    // Anchor positions count from the top of the page, not of the area: "#intro" is at 0 although
    // the area starts at 20. An unknown anchor gives -1, which no headline can have.
    const auto nextY = renderer.getAnchorY("#next-steps");
    EXPECT_GT(nextY, 0.0f);
    EXPECT_EQ(renderer.getAnchorY("#intro"), 0.0f);
    EXPECT_EQ(renderer.getAnchorY("#nothing"), -1.0f);
    EXPECT_EQ(renderer.getAnchorForY((int)nextY + 40), "#next-steps");
    EXPECT_EQ(renderer.getAnchorForY((int)nextY - 1), "") << "the first headline names no anchor";

    // scan the paragraph's line for the link
    const auto paragraphY = area.getY() + (renderer.getAnchorY("#intro") + nextY) * 0.5f;
    juce::StringArray found;

    // Steps of two pixels find the link wherever the font places it. The many points that hit it
    // add its URL once.
    for (float x = area.getX(); x < area.getRight(); x += 2.0f)
    {
        for (float y = area.getY(); y < area.getY() + nextY; y += 2.0f)
        {
            const auto link = renderer.getLinkAt({x, y}, area, root);

            if (link.isValid())
                found.addIfNotAlreadyThere(link.getUrl());
        }
    }

    EXPECT_EQ(found, juce::StringArray({"/guide/setup"}));
    EXPECT_FALSE(renderer.getLinkAt({area.getX() + 1.0f, paragraphY + 200.0f}, area, root).isValid());
    EXPECT_FALSE(renderer.getLinkAt({0.0f, 0.0f}, area, root).isValid()) << "above the area";
}

// Builds one page node; the caller adds child pages as child nodes. The null arguments mean that
// no undo manager records the changes.
juce::ValueTree item(const juce::String& url, const juce::String& content)
{
    juce::ValueTree t("Item");
    t.setProperty("URL", url, nullptr);
    t.setProperty("LinkType", 3, nullptr);
    t.setProperty("Content", content, nullptr);
    return t;
}

TEST_F(LinkResolverTest, PackedDatabaseAnswersFromItsOwnFolderAndFollowsUpdates)
{
    auto root2 = root.getChildFile("other");
    root2.createDirectory();

    auto tree = item("/", "");
    auto guide = item("/guide", "Guide page");
    guide.appendChild(item("/guide/setup", "Setup page"), nullptr);
    tree.appendChild(guide, nullptr);

    zstd::ZCompressor<zstd::NoDictionaryProvider<void>> compressor(2, 19);
    auto file = root.getChildFile("content.dat");
    ASSERT_TRUE(compressor.compress(tree, file).wasOk());
    // This file cannot be unpacked, so the resolver of the second folder has to answer with
    // nothing and must not borrow pages from the first.
    root2.getChildFile("content.dat").replaceWithText("not a frame");

    DatabaseCrawler::Resolver first(root);
    DatabaseCrawler::Resolver second(root2);
    DatabaseCrawler::Resolver sameFolder(root);

    // The anchor plays no part in the lookup, and the page is found although its node lies below
    // that of "/guide".
    EXPECT_EQ(first.getContent(MarkdownLink({}, "/guide/setup#install")), "Setup page");
    EXPECT_EQ(sameFolder.getContent(MarkdownLink({}, "/guide")), "Guide page");
    EXPECT_EQ(second.getContent(MarkdownLink({}, "/guide")), "") << "another folder's pages are its own";
    EXPECT_EQ(first.getContent(MarkdownLink({}, "/nowhere")), "");
    EXPECT_EQ(first.getContent(MarkdownLink({}, "/")), "") << "an empty content lets the search go on";

    // an updated file is read again
    tree.getChildWithProperty("URL", "/guide").setProperty("Content", "New guide", nullptr);
    ASSERT_TRUE(compressor.compress(tree, file).wasOk());
    // Two quick writes may carry the same time stamp, so it is moved five seconds ahead to make
    // the change visible.
    file.setLastModificationTime(juce::Time::getCurrentTime() + juce::RelativeTime::seconds(5));
    EXPECT_EQ(sameFolder.getContent(MarkdownLink({}, "/guide")), "New guide");
}

TEST_F(LinkResolverTest, FolderWithoutReadmeListsWhatItHolds)
{
    const auto guide = root.getChildFile("guide");
    guide.createDirectory();
    guide.getChildFile("setup.md").replaceWithText("Setup text");
    // The name only begins like a readme, so it is listed as a page and does not replace the list.
    guide.getChildFile("readme-old.md").replaceWithText("old");
    guide.getChildFile("extras").createDirectory();

    MarkdownParser::FolderTocCreator toc(root);
    // Names become titles, as "readme-old" becomes "Readme Old", while the links keep the file
    // names. The two blanks at each line's end are a Markdown line break.
    EXPECT_EQ(toc.getContent(MarkdownLink(root, "/guide")), "## Content of Guide  \n"
                                                            "[Extras](/guide/extras)  \n"
                                                            "[Readme Old](/guide/readme-old)  \n"
                                                            "[Setup](/guide/setup)  \n");
    EXPECT_EQ(toc.getContent(MarkdownLink(root, "/guide/setup")), "") << "pages are not listed";

    // Once the folder has a readme, its text replaces the list, here with the Windows line ends
    // kept.
    guide.getChildFile("Readme.md").replaceWithText("# Guide\r\nown page");
    EXPECT_EQ(toc.getContent(MarkdownLink(root, "/guide")), "# Guide\r\nown page");
}

} // namespace
} // namespace runa
