/*
 * Builds a database from a small folder of Markdown pages on disk and checks the item tree, the
 * search, the link lookup and the text and stored forms that come out of it. The fixture writes
 * the pages before each test, a directory generator turns them into a tree, and several tests read
 * that tree through a map keyed by path and anchor. The other tests make items by hand and need no
 * files. Weights tie many expectations together: the root starts at 100, and a child weighs 10
 * less than its parent unless its header says otherwise.
 */
#include "markdown/MarkdownDataBase.h"

#include "core/compression/ZCompressor.h"
#include "markdown/MarkdownContentProcessor.h"
#include "markdown/MarkdownParser.h"
#include "tests/CostGrowth.h"
#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>

namespace runa
{
namespace
{

using Item = MarkdownDataBase::Item;

/** A page folder with YAML headers, readmes, weights, indexes, colours, a
    broken table and CRLF line ends. */
class DocumentationFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        write("Readme.md", "---\nkeywords: Docs\nsummary: All of it\ncolour: #ff2b7fd9\n---\n# Docs\n");
        write("intro.md", "---\nkeywords: Intro\nsummary: First steps\nweight: +20\nicon: star\n---\n"
                          "# Intro\n\nText\n\n## Setup\n\n### Details\n");
        write("notes.txt", "not a page");
        write("guide/Readme.md", "---\nkeywords: Guide\nsummary: The guide\nweight: 50!\n---\n# Guide\n\n"
                                 "## Guide part\n");
        // Carriage returns at the line ends must not reach titles, summaries or anchors: later
        // lookups expect plain "Set Up", "Installing" and "#install".
        write("guide/setup.md", "---\r\nkeywords: Set Up\r\nsummary: Installing\r\n---\r\n# Set Up\r\n\r\n"
                                "## Install\r\n");
        write("order/one.md", "---\nkeywords: One\nsummary: x\nindex: 1\n---\n");
        write("order/two.md", "---\nkeywords: Two\nsummary: x\nindex: 2\n---\n");
        write("order/a9.md", "---\nkeywords: a9\nsummary: x\n---\n");
        write("order/A10.md", "---\nkeywords: A10\nsummary: x\n---\n");
        write("order/Readme.md", "---\nkeywords: Order\nsummary: x\ncolour: #aabbcc\n---\n");
        write("broken.md", "# Before\n\n| a | b |\n|---|\n| 1 |\n\n# After\n");
    }

    void TearDown() override { root.deleteRecursively(); }

    void write(const juce::String& path, const juce::String& text)
    {
        const auto f = root.getChildFile(path);
        f.getParentDirectory().createDirectory();
        // The null line ending stores the text as it stands. The default would turn each line end
        // into a carriage return and line feed, and the difference between the CRLF page and the
        // others would be lost.
        f.replaceWithText(text, false, false, nullptr);
    }

    void build(MarkdownDataBase& db)
    {
        db.setRootDirectory(root);
        db.addItemGenerator(new MarkdownDataBase::DirectoryItemGenerator(root, juce::Colours::red));
        db.build(false);
    }

    /** Every item of the tree with its children (the flat list holds them without). */
    static std::map<juce::String, Item> byPath(MarkdownDataBase& db)
    {
        // The key joins path and anchor, which keeps a page and its headlines apart; emplace keeps
        // the first item if two share a key.
        std::map<juce::String, Item> items;

        db.getRootItem().callRecursive(
            [&](const Item& i)
            {
                items.emplace(i.url.toString(MarkdownLink::Format::PathAndAnchor), i);
                return false;
            });

        return items;
    }

    juce::File root = test::uniqueTempFolder("docfolder");
};

TEST_F(DocumentationFolder, GivesItemsWithWeightsTitlesAndHeadlineChildren)
{
    MarkdownDataBase db;
    build(db);
    auto items = byPath(db);

    ASSERT_EQ(db.getRootItem().children.size(), 1u);
    const auto& top = db.getRootItem().children[0];
    EXPECT_EQ(top.tocString, "Docs");
    // The root weighs 100 and each level down takes off 10, so the start folder has 90 and a page
    // in it 80.
    EXPECT_EQ(top.getWeight(), 90);

    EXPECT_EQ(items.count("/notes"), 0u) << "only pages and folders";
    EXPECT_EQ(items.count("/guide/readme"), 0u) << "a readme is its folder";

    const auto& guide = items.at("/guide");
    EXPECT_EQ(guide.tocString, "Guide");
    EXPECT_EQ(guide.description, "The guide");
    // The "50!" in the readme sets the weight outright instead of adding to the inherited 80.
    // Below it the steps go on from there: 40 for the page and 30 for its headline.
    EXPECT_EQ(guide.getWeight(), 50);
    EXPECT_EQ(items.at("/guide/setup").getWeight(), 40);
    EXPECT_EQ(items.at("/guide/setup#install").getWeight(), 30);

    const auto& intro = items.at("/intro");
    EXPECT_EQ(intro.getWeight(), 100) << "80 + 20";
    EXPECT_EQ(intro.icon, "star");
    EXPECT_EQ(intro.url.getType(), MarkdownLink::MarkdownFile);

    // the title headline adds no child; level 3 headlines have no title
    ASSERT_EQ(intro.children.size(), 2u);
    EXPECT_EQ(intro.children[0].tocString, "Setup");
    EXPECT_EQ(intro.children[0].url.toString(MarkdownLink::Format::PathAndAnchor), "/intro#setup");
    EXPECT_EQ(intro.children[0].getWeight(), 90) << "the page weighs 100";
    EXPECT_EQ(intro.children[1].tocString, "");

    // the readme's headlines become anchors of the folder
    EXPECT_EQ(items.count("/guide#guide-part"), 1u);
    EXPECT_EQ(items.at("/guide#guide-part").index, 0);

    // a page with a broken table keeps the headlines before the error
    const auto& broken = items.at("/broken");
    EXPECT_EQ(broken.tocString, "");
    ASSERT_GE(broken.children.size(), 1u);
    EXPECT_EQ(broken.children[0].tocString, "Before");
}

// The pages with an index come first, by its number. The two without follow in natural order,
// where case is ignored and 9 sorts before 10; a plain character comparison would put A10 first.
TEST_F(DocumentationFolder, OrdersByIndexThenNaturallyAndInheritsColours)
{
    MarkdownDataBase db;
    build(db);
    auto items = byPath(db);

    const auto& order = items.at("/order");
    juce::StringArray titles;

    for (const auto& c : order.children)
        titles.add(c.tocString);

    EXPECT_EQ(titles.joinIntoString(","), "One,Two,a9,A10");

    const juce::Colour docs(0xff2b7fd9);
    EXPECT_EQ(db.getRootItem().children[0].colour, docs);
    EXPECT_EQ(items.at("/guide").colour, docs) << "a folder without colour takes the start folder's";
    EXPECT_EQ(items.at("/order").colour, juce::Colour(0xffaabbcc)) << "six digits are opaque";
    EXPECT_EQ(items.at("/intro").colour, juce::Colours::red) << "pages get the generator's colour";
    EXPECT_EQ(items.at("/guide/setup#install").colour, juce::Colours::red);
}

// Search text and keywords are compared without case, spaces or brackets, so "(SETUP)" finds "Set
// Up". The folder name in the page's path is not searched, which is why "guide" finds nothing.
TEST_F(DocumentationFolder, SearchesPreparedTexts)
{
    MarkdownDataBase db;
    build(db);
    auto items = byPath(db);
    const auto& setup = items.at("/guide/setup");

    EXPECT_TRUE(setup.matchesSearch("set up"));
    EXPECT_TRUE(setup.matchesSearch("(SETUP)"));
    EXPECT_TRUE(setup.matchesSearch("install"));
    EXPECT_FALSE(setup.matchesSearch("guide"));
    EXPECT_TRUE(setup.matchesSearch(""));
    EXPECT_TRUE(setup.matchesSearch("setup" + juce::String::repeatedString("x", 95)) == false);

    Item longKeyword;
    // The keyword has exactly 64 characters, so a search for 100 of the same letter matches only
    // because the search text is shortened to that length before it is compared.
    longKeyword.keywords.add(juce::String::repeatedString("a", 64));
    EXPECT_TRUE(longKeyword.matchesSearch(juce::String::repeatedString("a", 100))) << "cut to 64 characters";

    const auto sorted = MarkdownDataBase::sortByWeight("", db.getFlatItemList());
    for (size_t i = 1; i < sorted.size(); ++i)
        EXPECT_GE(sorted[i - 1].getWeight(), sorted[i].getWeight());
}

TEST_F(DocumentationFolder, FindsLinksAndWritesTheSearchIndex)
{
    MarkdownDataBase db;
    build(db);

    // page links are looked up by path and anchor; other links come back as parsed
    struct Case
    {
        const char* text;
        MarkdownLink::Type type;
        bool hasRoot;
    };

    // The fourth path has the form of a page link but names no item, so it stays unresolved and
    // gets no root. The one above it is a folder link, as a readme's headlines belong to the
    // folder.
    const Case cases[] = {{"/guide/setup", MarkdownLink::MarkdownFile, true},
                          {"/guide/setup#install", MarkdownLink::MarkdownFile, true},
                          {"/guide#guide-part", MarkdownLink::Folder, true},
                          {"/guide/nothing", MarkdownLink::UnresolvedFileOrFolder, false},
                          {"#install", MarkdownLink::SimpleAnchor, false},
                          {"https://x.invalid/a", MarkdownLink::WebContent, false},
                          {"/images/icon_star", MarkdownLink::Icon, false},
                          {"/guide/setup.png", MarkdownLink::Image, false}};

    for (const auto& c : cases)
    {
        const auto found = db.findLink(c.text);
        EXPECT_EQ(found.getType(), c.type) << c.text;
        EXPECT_EQ(found.getRoot() == root, c.hasRoot) << c.text;
    }

    const auto index = db.createSearchIndex();
    ASSERT_TRUE(index.isArray());

    bool found = false;
    for (const auto& e : *index.getArray())
    {
        // The key of a headline joins its page's title and its own. The values follow from the
        // fixture: weight 50 for the guide, 40 for the page, 30 here, and the generator's red
        // written without its alpha.
        if (e["key"].toString() == "Set Up: Install")
        {
            found = true;
            EXPECT_EQ(e["url"].toString(), "guide/setup.html#install");
            EXPECT_EQ((int)e["weight"], 30);
            EXPECT_EQ(e["color"].toString(), "#FF0000");
        }
    }

    EXPECT_TRUE(found);
}

TEST_F(DocumentationFolder, AnItemMadeFromALinkBuildsItsSubtree)
{
    const Item guide(MarkdownLink(root, "/guide"));
    EXPECT_EQ(guide.tocString, "Guide");
    EXPECT_EQ(guide.description, "The guide");

    juce::StringArray children;

    for (const auto& c : guide.children)
        children.add(c.url.toString(MarkdownLink::Format::PathAndAnchor) + "=" + c.tocString);

    // The folder holds Readme.md and setup.md. Unlike in the generated tree, the readme is counted
    // as an entry here.
    EXPECT_EQ(children.size(), 2) << "every entry of the folder";
    EXPECT_TRUE(children.contains("/guide/setup=Set Up")) << "a page with its header";

    const Item intro(MarkdownLink(root, "/intro"));
    EXPECT_EQ(intro.tocString, "Intro");
    ASSERT_EQ(intro.children.size(), 2u) << "the page's headlines below its title";
    EXPECT_EQ(intro.children[0].url.toString(MarkdownLink::Format::PathAndAnchor), "/intro#setup");

    const Item missing(MarkdownLink(root, "/nothing"));
    EXPECT_TRUE(missing.children.empty());
    EXPECT_EQ(missing.tocString, "");

    // a folder linked into itself is not walked again
    if (root.getChildFile("guide/loop").createSymbolicLink(root.getChildFile("guide"), true))
    {
        // The guide folder now has a third entry that points back to the folder, yet the count
        // stays at two. Where the platform refuses to create the link, this check is skipped.
        EXPECT_EQ(Item(MarkdownLink(root, "/guide")).children.size(), 2u);
    }
}

TEST(DocumentationItem, WeightsFollowTheTree)
{
    struct Case
    {
        const char* weightText;
        int absolute, delta;
    };

    // An exclamation mark sets the absolute weight, a leading sign sets the delta, and a bare
    // number such as "7" sets neither. In the absolute column -1 means that no weight was fixed.
    const Case cases[] = {{"50!", 50, 0}, {"+20", -1, 20}, {"-5", -1, -5}, {"7", -1, 0}, {"", -1, 0}};

    for (const auto& c : cases)
    {
        Item i;
        i.applyWeightText(c.weightText);
        EXPECT_EQ(i.absoluteWeight, c.absolute) << c.weightText;
        EXPECT_EQ(i.deltaWeight, c.delta) << c.weightText;
    }

    // a subtree built first is re-based when it is added
    Item grandChild, child, root;
    child.addChild(grandChild);
    child.children[0].addChild(Item());
    root.addChild(child);
    // Before it is added, child weighs 100 as the top of its own tree. Adding it must pass the new
    // base down through both lower levels, giving 90, 80 and 70.
    EXPECT_EQ(root.children[0].getWeight(), 90);
    EXPECT_EQ(root.children[0].children[0].getWeight(), 80);
    EXPECT_EQ(root.children[0].children[0].children[0].getWeight(), 70);

    // copies point their children to themselves
    const auto copy = root;
    // A parent pointer copied as it stands would lead back into root's tree, and would dangle once
    // root is gone.
    EXPECT_EQ(copy.children[0].getParent(), &copy);
    EXPECT_EQ(copy.children[0].children[0].getParent(), &copy.children[0]);
    EXPECT_EQ(copy.getParent(), nullptr);
}

// Stored numbers beyond the int range (or NaN) read as the nearest int, and
// weights near the range's ends stay in it when children are weighed.
TEST(DocumentationItem, StoredNumbersAreTheNearestIntAndWeightsStayInTheRange)
{
    using dl = std::numeric_limits<double>;
    constexpr int intMax = std::numeric_limits<int>::max(), intMin = std::numeric_limits<int>::min();

    struct Case
    {
        juce::var index, delta, absolute;
        int expectedIndex, expectedWeight, expectedChildWeight;
    };

    // In the first row weight and delta are both cut to the largest int and their sum is held
    // there too, so the child gets 10 less. In the second, 10 below the smallest int would
    // overflow, so the child stays at that smallest value. Not-a-number falls back to index -1 and
    // weight 100. The last row has no fixed weight (-1): 100 + 5 = 105, and 95 for the child.
    const Case cases[] = {
        {1.0e308, 1.0e308, 1.0e308, intMax, intMax, intMax - 10},
        {-1.0e308, -1.0e308, -1.0e308, intMin, intMin, intMin},
        {dl::quiet_NaN(), dl::quiet_NaN(), dl::quiet_NaN(), -1, 100, 90},
        {"99999999999", intMax - 5, intMax - 5, intMax, intMax, intMax - 10},
        {3, 5, -1, 3, 105, 95},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.index.toString() + " " + c.delta.toString());
        juce::ValueTree tree("Item"), childTree("Item");
        tree.setProperty("Index", c.index, nullptr)
            .setProperty("DeltaWeight", c.delta, nullptr)
            .setProperty("AbsoluteWeight", c.absolute, nullptr)
            .setProperty("LinkType", c.index, nullptr);
        tree.appendChild(childTree, nullptr);

        Item item;
        item.loadFromValueTree(tree);
        EXPECT_EQ(item.index, c.expectedIndex);
        EXPECT_EQ(item.getWeight(), c.expectedWeight);
        ASSERT_EQ(item.children.size(), 1u);
        EXPECT_EQ(item.children[0].getWeight(), c.expectedChildWeight);

        // Adding a child in code must weigh it by the same rules as loading it, so the same limits
        // are checked along this second path.
        Item added;
        added.absoluteWeight = item.absoluteWeight;
        added.deltaWeight = item.deltaWeight;
        added.addChild(Item());
        EXPECT_EQ(added.children[0].getWeight(), c.expectedChildWeight);
    }

    // the page header's texts
    const std::pair<const char*, int> weightTexts[] = {
        {"-2147483648", intMin}, {"-99999999999", intMin}, {"+99999999999", intMax}};

    // The first text is the smallest int itself. Its digits without the sign, 2147483648, do not
    // fit an int, so reading them as a positive int and negating afterwards would go wrong.
    for (const auto& [text, delta] : weightTexts)
    {
        Item i;
        i.applyWeightText(text);
        EXPECT_EQ(i.deltaWeight, delta) << text;
    }

    Item pinned;
    pinned.applyWeightText("99999999999!");
    EXPECT_EQ(pinned.absoluteWeight, intMax);
}

TEST(DocumentationItem, ItemsMovedOntoAPageTakeItsLinkWithTheirAnchor)
{
    struct Case
    {
        const char* page;
        const char* item;
        const char* moved;
    };

    // the anchor's first character stands for the "#"
    const Case cases[] = {{"/guide", "/guide/readme#setup", "/guide#setup"},
                          {"/guide", "/guide/readme##twice", "/guide#twice"},
                          {"/guide", "/guide/readme#", "/guide"},
                          {"/guide", "/guide/readme", "/guide"},
                          {"/guide#part", "/guide/readme#setup", "/guide#part#setup"}};

    for (const auto& c : cases)
    {
        MarkdownLink page({}, c.page);
        page.setLinkType(MarkdownLink::Folder);

        Item item(MarkdownLink({}, c.item), "Item");
        item.index = 3;
        Item child(MarkdownLink({}, "/guide/readme#child"), "Child");
        child.index = 5;
        item.addChild(child);

        // Moving replaces path and type with the page's and puts the item's anchor behind them, so
        // a page link that already has an anchor ends up with two, as in the last row. Indexes go
        // back to 0 in the item and its child alike.
        MarkdownDataBase::DirectoryItemGenerator::moveOntoPage(item, page);
        EXPECT_EQ(item.url.toString(MarkdownLink::Format::Full), c.moved) << c.item;
        EXPECT_EQ(item.url.getType(), MarkdownLink::Folder) << "a copy of the page's link";
        EXPECT_EQ(item.index, 0);
        EXPECT_EQ(item.children[0].url.toString(MarkdownLink::Format::PathAndAnchor), juce::String(c.page) + "#child");
        EXPECT_EQ(item.children[0].index, 0);
    }
}

TEST(DocumentationItem, TextFormsAreExact)
{
    Item page(MarkdownLink({}, "/a/page"), "Page");
    // The type has to be set before the texts are made: a page's address ends in its name and
    // ".html" while a folder's leads to an index page, and this link has no file to tell which it
    // is.
    page.url.setLinkType(MarkdownLink::MarkdownFile);
    page.colour = juce::Colour(0xff102030);
    Item child(MarkdownLink({}, "/a/page#part"), "Part");
    child.url.setLinkType(MarkdownLink::MarkdownFile);
    page.addChild(child);

    // Spaces and line ends count, as the whole text is compared. Addresses lose their leading
    // slash, the page's colour loses its alpha, and the child, which was given no colour, is
    // written as black instead of taking the page's.
    EXPECT_EQ(page.generateHtmlToc(),
              "<details><summary style=\"padding-left: 10px; border-left: 3px solid #102030\"><a "
              "href=\"a/page.html\">Page</a>\n</summary>\n<details><summary style=\"padding-left: 10px; border-left: "
              "3px solid #000000\"><a href=\"a/page.html#part\">Part</a>\n</summary>\n</details>\n</details>\n");

    EXPECT_EQ(juce::JSON::toString(page.toJsonObject(), true),
              "{\"URL\": \"a/page.html\", \"Title\": \"Page\", \"Colour\": \"#102030\", \"Children\": [{\"URL\": "
              "\"a/page.html#part\", \"Title\": \"Part\", \"Colour\": \"#000000\", \"Children\": []}]}");

    MarkdownPageHeader h;
    h.items = {{"keywords", {"A", " B "}}, {"summary", {"S"}}};
    EXPECT_EQ(h.toYamlText(), "---\nkeywords: \n- A\n- B\nsummary: S\n---\n");
    EXPECT_NO_THROW(h.validate());
    EXPECT_EQ(h.takeFirstTwo().items.size(), 2u);

    // validate wants the keywords first and then a summary with exactly one value. The message
    // names what stands in the place, then what belongs there; in the second row nothing stands
    // there, so it begins with the semicolon.
    const std::pair<std::vector<MarkdownPageHeader::Item>, const char*> invalid[] = {
        {{{"summary", {"x"}}}, "summary; expected: keywords"},
        {{{"keywords", {"k"}}}, "; expected: summary"},
        {{{"keywords", {"k"}}, {"summary", {"a", "b"}}}, "summary value not single string"}};

    for (const auto& [items, message] : invalid)
    {
        MarkdownPageHeader bad;
        bad.items = items;

        try
        {
            bad.validate();
            ADD_FAILURE() << message;
        }
        catch (const juce::String& s)
        {
            EXPECT_EQ(s, message);
        }
    }
}

TEST(DocumentationItem, TheStoredFormLoadsBackEqual)
{
    Item root(MarkdownLink({}, "/"), "Root");
    Item page(MarkdownLink({}, "/guide"), "Guide");
    page.url.setLinkType(MarkdownLink::Folder);
    page.keywords = {"Guide", "Start"};
    page.description = "About";
    page.colour = juce::Colour(0x80112233);
    page.icon = "star";
    page.index = 3;
    page.absoluteWeight = 40;
    page.alwaysOpen = true;
    page.addChild(Item(MarkdownLink({}, "/guide#part"), "Part"));
    root.addChild(page);

    Item loaded;
    loaded.loadFromValueTree(root.createValueTree());

    std::vector<Item> a, b;
    root.addToList(a);
    loaded.addToList(b);
    // Both lists run from parent to child, so equal positions mean the same item: 0 is the root, 1
    // the page, 2 its part.
    ASSERT_EQ(a.size(), b.size());

    for (size_t i = 0; i < a.size(); ++i)
    {
        EXPECT_EQ(a[i].tocString, b[i].tocString);
        EXPECT_EQ(a[i].url, b[i].url);
        EXPECT_EQ(a[i].url.getType(), b[i].url.getType());
        EXPECT_EQ(a[i].keywords, b[i].keywords);
        EXPECT_EQ(a[i].description, b[i].description);
        EXPECT_EQ(a[i].colour, b[i].colour);
        EXPECT_EQ(a[i].icon, b[i].icon);
        EXPECT_EQ(a[i].index, b[i].index);
        EXPECT_EQ(a[i].alwaysOpen, b[i].alwaysOpen);
        EXPECT_EQ(a[i].getWeight(), b[i].getWeight());
        EXPECT_EQ(b[i].url.getRoot(), juce::File());
    }

    EXPECT_EQ(b[2].url.getType(), MarkdownLink::Folder) << "an unresolved child takes its parent's type";

    juce::ValueTree noColour("Item");
    noColour.setProperty("Colour", "", nullptr);
    Item plain;
    plain.loadFromValueTree(noColour);
    EXPECT_TRUE(plain.colour.isTransparent());
    EXPECT_EQ(plain.url.getType(), MarkdownLink::UnresolvedFileOrFolder) << "the stored type's default";
}

TEST(DocumentationItem, ADeepStoredTreeLoadsAndListsInTimeThatGrowsWithIt)
{
    // a chain of pages, each one level below the last, with a few leaves at its end
    const auto chain = [](int depth)
    {
        juce::ValueTree root("Item");
        root.setProperty("URL", "/", nullptr);
        // ValueTree is a handle to shared data, so moving node down the chain leaves root pointing
        // at the top of the same tree.
        auto node = root;

        for (int d = 0; d < depth; ++d)
        {
            juce::ValueTree c("Item");
            c.setProperty("URL", "/d" + juce::String(d), nullptr);
            c.setProperty("Description", "x", nullptr);
            node.appendChild(c, nullptr);
            node = c;
        }

        for (int i = 0; i < 8; ++i)
        {
            juce::ValueTree leaf("Item");
            leaf.setProperty("URL", "/leaf/" + juce::String(i), nullptr);
            node.appendChild(leaf, nullptr);
        }

        return root;
    };

    const auto loadAndList = [](const juce::ValueTree& tree)
    {
        Item root;
        root.loadFromValueTree(tree);
        std::vector<Item> list;
        root.addToList(list);
        return list;
    };

    const auto list = loadAndList(chain(300));
    // The root, 300 chained pages and 8 leaves make 309 entries. The root takes position 0, so
    // page d299 is at 300 and the leaves fill 301 to 308. The last leaf lies 301 levels down,
    // which takes 3010 off the root's 100.
    ASSERT_EQ(list.size(), 309u);
    EXPECT_EQ(list[300].url.toString(MarkdownLink::Format::Path), "/d299");
    EXPECT_EQ(list[308].getWeight(), 100 - 3010) << "weights still follow the tree";

    for (const auto& entry : list)
        EXPECT_FALSE(entry.hasChildren()) << "each item is listed once, not again inside its parents";

    // the trees are made first: the toolkit's own appends walk up the chain
    const std::map<int, juce::ValueTree> trees{{1000, chain(1000)}, {4000, chain(4000)}};
    // The helper runs the work at 1000 and at four times that, the two sizes in the map; at()
    // throws for any other. Linear work grows about fourfold between them, quadratic work about
    // sixteenfold.
    EXPECT_LT(test::costGrowthAtFourTimes([&](int depth) { loadAndList(trees.at(depth)); }, 1000),
              test::linearGrowthBound);
}

TEST_F(DocumentationFolder, PlaceholderPagesAreWrittenOnce)
{
    const auto existing = root.getChildFile("intro.md");
    const auto before = existing.loadFileAsString();
    // The name gets the page's file ending, which leads to the file that is already there. That
    // file is returned with its text unchanged.
    EXPECT_EQ(MarkdownDataBase::createPlaceholderPage(root, "intro", "x"), existing);
    EXPECT_EQ(existing.loadFileAsString(), before);

    // For a readme the title comes from the folder: "new-folder" becomes "New Folder". The folder
    // does not exist yet and is made by the call.
    const auto made = MarkdownDataBase::createPlaceholderPage(root.getChildFile("new-folder"), "Readme", "");
    const auto lines = juce::StringArray::fromLines(made.loadFileAsString());
    EXPECT_EQ(lines[1], "keywords: New Folder");
    EXPECT_EQ(lines[2], "summary:  [Enter summary]");
    EXPECT_EQ(lines[3], "author:   ");
    EXPECT_TRUE(lines[4].startsWith("modified: "));
    EXPECT_EQ(lines[7], "![warning](/images/icon_warning:64px)  ");
    EXPECT_TRUE(made.loadFileAsString().endsWith("learn more.  \n"));

    // A folder path reads the header from its Readme.md, and a path without a file gives a header
    // with no items.
    EXPECT_EQ(MarkdownDataBase::readHeaderOfPage(root, "/guide").getTitleKeyword(), "Guide");
    EXPECT_EQ(MarkdownDataBase::readHeaderOfPage(root, "/guide/setup").getSummary(), "Installing");
    EXPECT_TRUE(MarkdownDataBase::readHeaderOfPage(root, "/missing").items.empty());
}

} // namespace
} // namespace runa
