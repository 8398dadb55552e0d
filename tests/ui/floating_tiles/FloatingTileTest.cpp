/*
 * Exercises a tree of tiles whose panels are built from JSON, laid out, folded, closed, swapped
 * and written back. Most tests make a root tile, give it a size and then content, by type id, by
 * JSON or as a ready-made panel, and reach the children through the container that is the root's
 * current panel. Results are read back from the exported JSON, the layout data of a tile or its
 * buttons. Replacing a tile's content also replaces the container and children below it, so
 * pointers to them are fetched again after such a step.
 */
#include "ui/floating_tiles/FloatingTile.h"

#include "core/gui/TopLevelWindowWithKeyMappings.h"

#include "ui/floating_tiles/EmptyComponent.h"
#include "ui/floating_tiles/FloatingTabComponent.h"
#include "ui/floating_tiles/FloatingTileContainer.h"
#include "ui/floating_tiles/FloatingTilePopup.h"
#include "ui/floating_tiles/ResizableFloatingTileContainer.h"
#include "ui/floating_tiles/SpacerPanel.h"
#include "ui/floating_tiles/VisibilityToggleBar.h"
#include "ui/frontend/JSONEditor.h"

#include "tests/CostGrowth.h"
#include "tests/core/dispatch/DispatchTestHelpers.h"
#include "tests/resources/dialogs/ScriptedDialogPresenter.h"

#include <gtest/gtest.h>

#include <limits>

namespace runa
{
namespace
{

// JUCE returns a void var for text that does not parse, so a typing slip in a test's JSON shows up
// as void data and not as an exception.
juce::var parse(const juce::String& text)
{
    return juce::JSON::parse(text);
}

// Gives values a text form in which the order of properties counts, with at most 8 decimals.
// Comparing two such texts therefore checks names, values and order at once, and a failure prints
// both sides.
juce::String oneLine(const juce::var& v)
{
    return juce::JSON::toString(v, true, 8);
}

/** A panel whose title-bar wish and fixed sizes a test chooses. */
struct ProbePanel : public FloatingTileContent, public juce::Component
{
    // The parent must be the tile that the panel is then put into: the tests pass the same tile
    // here and call setNewContent on it.
    explicit ProbePanel(FloatingTile* parent, bool titleBar = true, int w = 0, int h = 0)
        : FloatingTileContent(parent), wantsTitle(titleBar), fixedWidth(w), fixedHeight(h)
    {
    }

    // An id that the factory does not know. RegistryCreatesEveryTypeUnderItsId relies on this to
    // get option 0, and the tree walk uses it to tell this panel from the others.
    juce::Identifier getTypeId() const override { return "Probe"; }
    bool wantsTitleBar() const override { return wantsTitle; }
    int getFixedWidth() const override { return fixedWidth; }
    int getFixedHeight() const override { return fixedHeight; }
    // Only counts, so a test can compare the number before and after a change without fixing how
    // many notices one change sends.
    void siblingsChanged() override { ++siblingNotices; }

    bool wantsTitle;
    int fixedWidth, fixedHeight;
    int siblingNotices = 0;
};

// Null when the tile's panel is not a resizable container. Both "HorizontalTile" and
// "VerticalTile" give one; callers that use the result unchecked have set such a type just before.
ResizableFloatingTileContainer* containerOf(FloatingTile& t)
{
    return dynamic_cast<ResizableFloatingTileContainer*>(t.getCurrentPanel());
}

/** Sizes the root and gives it a stack of that many empty rows. */
ResizableFloatingTileContainer* makeRows(FloatingTile& root, int numRows, int w, int h)
{
    // The size is set before the content, so the rows are added to a tile that already has an area
    // to share out.
    root.setSize(w, h);
    root.setNewContent("HorizontalTile");
    auto* rows = containerOf(root);

    // A new container already holds one empty tile, so the loop only tops up: for 3 rows it adds
    // 2, and for 1 row it adds none. It never removes tiles.
    while (rows->getNumComponents() < numRows)
        rows->addEmptyTile();

    return rows;
}

TEST(FloatingTile, TheEditorsRootTileShowsOnlyItsInterfacePanel)
{
    FloatingTile root(nullptr, nullptr, juce::var());
    EXPECT_TRUE(root.isEmpty()) << "void JSON gives the empty panel";
    EXPECT_EQ(root.getName(), "Empty");

    root.setSize(1280, 760);
    root.setNewContent("InterfacePanel");

    EXPECT_EQ(root.getCurrentContentType(), "InterfacePanel");
    EXPECT_FALSE(root.showTitle());
    EXPECT_EQ(root.getContent()->getBounds(), juce::Rectangle<int>(0, 0, 1280, 760));
    EXPECT_EQ(root.getContentBounds(), root.getLocalBounds());

    // The buttons have different classes, so each is cast to the common base; a braced list in a
    // range-for needs a single element type.
    for (juce::Component* b : {(juce::Component*)root.getCloseButton(), (juce::Component*)root.getMoveButton(),
                               (juce::Component*)root.getFoldButton(), (juce::Component*)root.getResizeButton()})
        EXPECT_FALSE(b->isVisible()) << b->getName();

    // a value that is no tile object gives an empty panel
    root.setContent("InterfacePanel");
    EXPECT_TRUE(root.isEmpty());
}

TEST(FloatingTileLayoutData, AFreshObjectHoldsTheNineDefaultsInOrder)
{
    FloatingTile::LayoutData ld;
    EXPECT_EQ(oneLine(ld.toDynamicObject()),
              R"({"ID": "anonymous", "Size": -0.5, "Folded": 0, "Visible": true, "ForceFoldButton": 0, )"
              R"("ForceShowTitle": 0, "MinSize": -1, "FocusKeyPress": "", "FoldKeyPress": ""})");
    // Nine properties means that 0 to 8 are valid indexes. Index 9 is the first one past the end
    // and must give a null id and a void default instead of failing.
    EXPECT_EQ(ld.getNumDefaultableProperties(), 9);
    EXPECT_TRUE(ld.getDefaultablePropertyId(9).isNull());
    EXPECT_TRUE(ld.getDefaultProperty(9).isVoid());
}

TEST(FloatingTileLayoutData, GettersReadTheObjectOrTheirDefaults)
{
    // The last two members have defaults because most rows leave "MinSize" and "ForceShowTitle"
    // out; those rows then also check the values used for missing properties.
    struct Case
    {
        const char* json;
        const char* id;
        bool absolute, folded, foldable;
        int minSize = -1, forceTitle = 0;
    };

    // numbers beyond the int range are the nearest int
    constexpr int intMax = std::numeric_limits<int>::max(), intMin = std::numeric_limits<int>::min();
    // Only a size above 0 is absolute: 120 is, while 0 and the default -0.5 are not. A negative
    // "Folded" bars folding, 0 means open and anything above is folded. 4294967296.5 is a trap:
    // cutting it to its low 32 bits would give 0, an open tile, whereas the nearest int is
    // positive and so folded. 20.7 loses its fraction and becomes 20, and a number given as a
    // string is limited in the same way.
    const Case cases[] = {
        {R"({})", "anonymous", false, false, true},
        {R"({"ID": ""})", "anonymous", false, false, true},
        {R"({"ID": "Keys", "Size": 120})", "Keys", true, false, true},
        {R"({"Size": 0})", "anonymous", false, false, true},
        {R"({"Folded": -1})", "anonymous", false, false, false},
        {R"({"Folded": 2})", "anonymous", false, true, true},
        {R"({"Folded": true})", "anonymous", false, true, true},
        {R"({"Folded": 1e308, "MinSize": 1e308, "ForceShowTitle": 1e308})", "anonymous", false, true, true, intMax,
         intMax},
        {R"({"Folded": -1e308, "MinSize": -1e308, "ForceShowTitle": -1e308})", "anonymous", false, false, false, intMin,
         intMin},
        {R"({"Folded": 4294967296.5, "MinSize": 20.7, "ForceShowTitle": "99999999999"})", "anonymous", false, true,
         true, 20, intMax},
    };

    for (const auto& c : cases)
    {
        // A new object for each row, so that no value from an earlier row can stand in for a
        // missing property.
        FloatingTile::LayoutData ld;
        ld.fromDynamicObject(parse(c.json));
        EXPECT_EQ(ld.getID().toString(), c.id) << c.json;
        EXPECT_EQ(ld.isAbsolute(), c.absolute) << c.json;
        EXPECT_EQ(ld.isFolded(), c.folded) << c.json;
        EXPECT_EQ(ld.canBeFolded(), c.foldable) << c.json;
        EXPECT_EQ(ld.getMinSize(), c.minSize) << c.json;
        EXPECT_EQ(ld.getForceTitleState(), c.forceTitle) << c.json;
    }

    FloatingTile::LayoutData ld;
    // The true picks the focus key. The command name is stored with a leading "$", which sets it
    // apart from a plain key description such as "F3". As no command of that name can be found
    // from the component, the resulting key is invalid.
    ld.setKeyPress(true, "noSuchCommand");
    EXPECT_EQ(ld.getLayoutDataObject()["FocusKeyPress"].toString(), "$noSuchCommand");
    juce::Component c;
    EXPECT_FALSE(ld.getFocusKeyPress(&c).isValid());

    ld.fromDynamicObject(parse(R"({"FoldKeyPress": "F3"})"));
    EXPECT_EQ(ld.getFoldKeyPress(&c), juce::KeyPress(juce::KeyPress::F3Key));
}

TEST(FloatingTileLayoutData, AWriteWithoutAnObjectCreatesADefaultOneFirst)
{
    FloatingTile::LayoutData ld;
    ld.fromDynamicObject(juce::var());
    // Reading must not create the object: the size comes from the default while the data stays
    // void. Only the write below brings an object into being.
    EXPECT_TRUE(ld.getLayoutDataObject().isVoid());
    EXPECT_DOUBLE_EQ(ld.getCurrentSize(), -0.5);

    ld.setCurrentSize(32);
    auto* o = ld.getLayoutDataObject().getDynamicObject();
    ASSERT_NE(o, nullptr);
    // Nine and not one: the write first fills in all the defaults and then replaces "Size". The
    // object is fetched after the write because there was none before it.
    EXPECT_EQ(o->getProperties().size(), 9);
    EXPECT_EQ((int)o->getProperty("Size"), 32);
}

// The properties stand in the order in which the export writes them. The round-trip test compares
// ordered text, so moving one here would make it fail even though the values are equal.
const char* twoPanelLayout = R"({"Type": "HorizontalTile", "StyleData": {}, "Font": "", "FontSize": 14.0,
  "LayoutData": {"ID": "anonymous", "Size": -0.5, "Folded": -1, "Visible": true, "ForceFoldButton": 0,
                 "ForceShowTitle": 0, "MinSize": -1, "FocusKeyPress": "", "FoldKeyPress": ""},
  "ColourData": {},
  "Content": [
    {"Type": "Spacer", "StyleData": {}, "Font": "", "FontSize": 14.0,
     "LayoutData": {"ID": "anonymous", "Size": -0.5, "Folded": 0, "Visible": true, "ForceFoldButton": 0,
                    "ForceShowTitle": 0, "MinSize": -1, "FocusKeyPress": "", "FoldKeyPress": ""},
     "ColourData": {}},
    {"Type": "Empty", "StyleData": {}, "Font": "", "FontSize": 14.0,
     "LayoutData": {"ID": "anonymous", "Size": -0.5, "Folded": 0, "Visible": true, "ForceFoldButton": 0,
                    "ForceShowTitle": 0, "MinSize": -1, "FocusKeyPress": "", "FoldKeyPress": ""},
     "ColourData": {}}]})";

// Covers what the simpler layout does not: names the layout data has no default for ("Extra",
// "Unknown"), layout objects with only some of the nine properties, colours, a fixed container and
// the toggle bar's own properties. Partial objects must come back partial, so reading may not fill
// in defaults.
const char* threeLevelLayout = R"({"Type": "HorizontalTile", "Title": "Main", "StyleData": {"x": 1},
  "Font": "Oxygen Bold", "FontSize": 13.5,
  "LayoutData": {"ID": "root", "Size": -0.5, "Folded": -1, "Visible": true, "Extra": [1, 2]},
  "ColourData": {"bgColour": "ff000000"}, "Dynamic": false,
  "Content": [
    {"Type": "VerticalTile", "StyleData": {}, "Font": "", "FontSize": 14.0,
     "LayoutData": {"ID": "columns", "Size": -0.7},
     "ColourData": {},
     "Content": [
       {"Type": "VisibilityToggleBar", "StyleData": {}, "Font": "", "FontSize": 14.0,
        "LayoutData": {"ID": "bar", "Size": 32, "Unknown": "kept"},
        "ColourData": {}, "IconIds": ["a"], "Alignment": 36},
       {"Type": "Spacer", "StyleData": {}, "Font": "", "FontSize": 14.0, "LayoutData": {"ID": "a"},
        "ColourData": {"bgColour": "ff123456"}}]},
    {"Type": "Spacer", "StyleData": {}, "Font": "", "FontSize": 14.0,
     "LayoutData": {"ID": "b", "Size": 100, "MinSize": 20}, "ColourData": {}}]})";

TEST(FloatingTile, LayoutsReadWriteAndReadToEqualJson)
{
    for (const auto* text : {twoPanelLayout, threeLevelLayout})
    {
        const auto data = parse(text);
        ASSERT_TRUE(data.isObject());

        FloatingTile tile(nullptr, nullptr, data);
        // Setting a size runs a layout pass before the export. The pass may place the tiles but
        // must leave the stored sizes alone, or the texts below would differ.
        tile.setSize(600, 400);
        const auto written = tile.exportAsJSON();
        // The exported text is parsed again before the comparison, so both sides are formatted by
        // the same call and differences in line breaks or spacing do not matter.
        EXPECT_EQ(oneLine(parse(written)), oneLine(data));

        FloatingTile again(nullptr, nullptr, juce::var());
        // The second trip goes through loadFromJSON into a tile that already has content, whereas
        // the first one used the constructor. Both ways must end in the same tree.
        ASSERT_TRUE(again.loadFromJSON(written));
        EXPECT_EQ(oneLine(parse(again.exportAsJSON())), oneLine(data));
    }

    // the layout object is adopted, not copied
    const auto data = parse(threeLevelLayout);
    FloatingTile tile(nullptr, nullptr, data);
    // Compares the object pointers. Because the object is shared, a later change of the tile's
    // layout can also be seen through the caller's data.
    EXPECT_EQ(tile.getLayoutData().getLayoutDataObject().getDynamicObject(), data["LayoutData"].getDynamicObject());
}

TEST(FloatingTile, APanelInATileAlwaysWritesItsLayoutData)
{
    // read without "LayoutData", the tile has no layout object; it is written all the same
    FloatingTile tile(nullptr, nullptr, parse(R"({"Type": "Spacer"})"));
    ASSERT_TRUE(tile.getLayoutData().getLayoutDataObject().isVoid());

    const auto written = tile.getCurrentPanel()->toDynamicObject();
    // Asking hasProperty matters here: indexing a var by a missing name also gives void, so the
    // next check alone would pass if the property had been left out.
    ASSERT_TRUE(written.getDynamicObject()->hasProperty("LayoutData"));
    EXPECT_TRUE(written["LayoutData"].isVoid());

    FloatingTile again(nullptr, nullptr, juce::var());
    // The void value is written as null in the text and comes back as void, so the missing layout
    // object is not turned into a default one by a save and a load.
    ASSERT_TRUE(again.loadFromJSON(tile.exportAsJSON()));
    EXPECT_TRUE(again.getLayoutData().getLayoutDataObject().isVoid()) << tile.exportAsJSON();
    EXPECT_EQ(again.getCurrentContentType(), "Spacer");
}

TEST(FloatingTile, BrokenOrTooDeepLayoutsNeverFail)
{
    FloatingTile tile;
    tile.setNewContent("Spacer");
    EXPECT_FALSE(tile.loadFromJSON("{\"Type\": "));
    EXPECT_EQ(tile.getCurrentContentType(), "Spacer") << "text that does not parse changes nothing";

    // a chain of containers thousands deep: tiles past the limit stay empty
    juce::String deep;

    for (int i = 0; i < 3000; ++i)
        deep << R"({"Type": "HorizontalTile", "Content": [)";

    deep << "{}";

    for (int i = 0; i < 3000; ++i)
        deep << "]}";

    EXPECT_FALSE(tile.loadFromJSON(deep)) << "refused before it is read";

    // the same as a value built in code, as scripts hand them over
    juce::var value(new juce::DynamicObject());
    // The raw pointer follows the innermost object. It stays valid because each child is held by
    // the "Content" array of its parent, and the outermost object by the value itself.
    auto* inner = value.getDynamicObject();

    for (int i = 0; i < 3000; ++i)
    {
        inner->setProperty("Type", "VerticalTile");
        juce::var child(new juce::DynamicObject());
        inner->setProperty("Content", juce::Array<juce::var>({child}));
        inner = child.getDynamicObject();
    }

    // Unlike the text above, a value is not refused as a whole. It is built down to the limit and
    // cut off there.
    tile.setContent(value);
    int depth = 0;

    // Follows the first child at each level and counts the tiles that have children. The first
    // tile without any ends the loop, so the result is the number of nested containers.
    for (auto* t = &tile; t != nullptr && t->hasChildren(); t = t->getChildTile(0))
        ++depth;

    EXPECT_EQ(depth, FloatingTile::MaxNestingDepth);

    // Each of these is valid JSON of the wrong shape: an array, a number or an empty string as the
    // type, and a number where the children belong. The tile must still end up with some panel.
    for (const auto* bad : {"[]", R"({"Type": 5})", R"({"Type": ""})", R"({"Content": 3, "Type": "Tabs"})"})
    {
        tile.setContent(parse(bad));
        EXPECT_NE(tile.getContent(), nullptr) << bad;
    }
}

TEST(FloatingTile, ALayoutOfMoreTilesThanTheBoundIsRefusedAndChangesNothing)
{
    // a tab container of two spacers is three tiles; the root is one more
    const auto tabs = [](int n)
    {
        juce::String t(R"({"Type": "VerticalTile", "Content": [)");

        for (int i = 0; i < n; ++i)
            t << (i > 0 ? "," : "") << R"({"Type": "Tabs", "Content": [{"Type": "Spacer"}, {"Type": "Spacer"}]})";

        return t + "]}";
    };

    // The division rounds down, so this is the largest number of groups that fits. Were the bound
    // 100, (100 - 1) / 3 = 33 groups would make 1 + 99 = 100 tiles and be accepted, while 34
    // groups would make 103 and be refused.
    const int fit = (FloatingTile::MaxNumTiles - 1) / 3;
    EXPECT_TRUE(FloatingTile::parseJSON(tabs(fit)).isObject());
    EXPECT_TRUE(FloatingTile::parseJSON(tabs(fit + 1)).isVoid());

    FloatingTile root;
    root.setSize(800, 600);
    // Gives the tile content that can be recognised. The whole export is compared afterwards, so a
    // load that emptied or partly replaced the tile before refusing would be noticed.
    ASSERT_TRUE(root.loadFromJSON(R"({"Type": "Spacer", "LayoutData": {"ID": "kept"}})"));
    const auto before = root.exportAsJSON();
    EXPECT_FALSE(root.loadFromJSON(tabs(fit + 1)));
    EXPECT_EQ(root.exportAsJSON(), before);
}

TEST(FloatingTile, ALayoutOfManyTilesCostsItsSize)
{
    // n tiles in the shapes layouts take: one wide row, rows of two columns,
    // tabs of two panels, chains as deep as tiles nest
    const auto spacers = [](int n)
    {
        // Each spacer gets its own ID, s0, s1 and so on, so the tiles are not all alike to code
        // that looks them up by ID.
        juce::String t;

        for (int i = 0; i < n; ++i)
            t << (i > 0 ? "," : "") << R"({"Type": "Spacer", "LayoutData": {"ID": "s)" << i << R"("}})";

        return t;
    };

    // The head must end inside an open "Content" array, as the closing brackets for it are added
    // here after the inner text.
    const auto repeated = [](int n, const juce::String& head, const juce::String& inner)
    {
        juce::String t;

        for (int i = 0; i < n; ++i)
            t << (i > 0 ? "," : "") << head << inner << "]}";

        return t;
    };

    // Each shape turns a tile count into a layout text. The lambdas capture the two helpers above
    // by reference, which holds because the helpers live until the test ends.
    const std::pair<const char*, std::function<juce::String(int)>> shapes[] = {
        {"wide", [&](int n) { return R"({"Type": "VerticalTile", "Content": [)" + spacers(n) + "]}"; }},
        {"rows",
         [&](int n)
         {
             // Here n counts the spacers: for n = 80 there are 40 rows of 2, which makes 80
             // spacers in 40 inner containers below one outer container.
             return R"({"Type": "VerticalTile", "Content": [)" +
                    repeated(n / 2, R"({"Type": "HorizontalTile", "Content": [)", spacers(2)) + "]}";
         }},
        {"tabs",
         [&](int n)
         {
             return R"({"Type": "VerticalTile", "Content": [)" +
                    repeated(n / 2, R"({"Type": "Tabs", "Content": [)", spacers(2)) + "]}";
         }},
        {"deep",
         [&](int n)
         {
             juce::String chain = spacers(1);

             // Wraps one spacer in 24 containers from the inside out, in alternating directions.
             // The innermost is a "VerticalTile" (d = 0) and the outermost a "HorizontalTile" (d =
             // 23).
             for (int d = 0; d < 24; ++d)
                 chain = juce::String(d % 2 ? R"({"Type": "HorizontalTile", "Content": [)"
                                            : R"({"Type": "VerticalTile", "Content": [)") +
                         chain + "]}";

             juce::String t;

             // Each chain has about 24 tiles, so n / 24 of them keep the total near n: for n = 80
             // that is 3 chains of 25 tiles.
             for (int i = 0; i < n / 24; ++i)
                 t << (i > 0 ? "," : "") << chain;

             return R"({"Type": "HorizontalTile", "Content": [)" + t + "]}";
         }},
    };

    for (const auto& shape : shapes)
    {
        const auto& text = shape.second;
        const auto growth = test::costGrowthAtFourTimes(
            [&](int n)
            {
                FloatingTile root;
                root.setSize(800, 600);
                // In a lambda, a failed ASSERT leaves only the lambda and not the test, which is
                // also why the lambda must return void.
                ASSERT_TRUE(root.loadFromJSON(text(n)));
                // A size different from the first one is needed, as JUCE does not call resized()
                // when the size stays the same. The measured cost thus covers loading, a second
                // layout and the export.
                root.setSize(810, 590);
                EXPECT_FALSE(root.exportAsJSON().isEmpty());
            },
            80);

        // The bound applies to how the cost grows with the number of tiles and not to a time, so a
        // slow machine does not fail the test by itself.
        EXPECT_LT(growth, test::linearGrowthBound) << shape.first;
    }
}

TEST(FloatingTile, TabsPastTheShownOnesAreKeptAndWrittenBack)
{
    juce::String text = R"({"Type": "Tabs", "Content": [)";
    // Any number above the limit would do; 40 more leaves a clear group of tabs that are stored
    // but not shown.
    const int n = FloatingTabComponent::MaxShownTabs + 40;

    for (int i = 0; i < n; ++i)
        text << (i > 0 ? "," : "") << R"({"Type": "Spacer", "Title": "t)" << i << R"("})";

    text << "]}";

    FloatingTile root;
    root.setSize(800, 600);
    ASSERT_TRUE(root.loadFromJSON(text));

    auto* tabs = dynamic_cast<FloatingTabComponent*>(root.getCurrentPanel());
    ASSERT_NE(tabs, nullptr);
    // Both the tabs and the child tiles stop at the limit, so the surplus exists only as data
    // until it is written out.
    EXPECT_EQ(tabs->getNumTabs(), FloatingTabComponent::MaxShownTabs);
    EXPECT_EQ(tabs->getNumComponents(), FloatingTabComponent::MaxShownTabs);

    const auto written = parse(root.exportAsJSON());
    // The export has all n entries again. The title of the last one shows that the surplus follows
    // the shown tabs in its old order, with its own data intact.
    ASSERT_EQ(written["Content"].size(), n);
    EXPECT_EQ(written["Content"][n - 1]["Title"].toString(), "t" + juce::String(n - 1));

    FloatingTile again;
    ASSERT_TRUE(again.loadFromJSON(root.exportAsJSON()));
    EXPECT_EQ(again.exportAsJSON(), root.exportAsJSON());
}

TEST(FloatingTile, RegistryCreatesEveryTypeUnderItsId)
{
    FloatingTileContent::Factory all;
    all.registerAllPanelTypes();
    // 40 of its own and the markdown editor, which the test program's set-up
    // registers as the plug-in's does; the graph editor's panels are not offered
    ASSERT_EQ(all.getIdList().size(), 41);
    EXPECT_TRUE(all.getIdList().contains("Markdown Editor"));

    FloatingTile tile;

    // Asking for one of these ids gives a spacer, just like an unknown id, so a layout that names
    // them still loads.
    for (auto* id : {"DspNetworkGraph", "NodePropertyPanel", "FaustEditorPanel"})
    {
        EXPECT_FALSE(all.getIdList().contains(id)) << id;
        tile.setNewContent(id);
        EXPECT_EQ(tile.getCurrentPanel()->getTypeId().toString(), "Spacer") << id;
    }

    // The same tile is used for all ids, so each panel type is also replaced by the next one while
    // the loop runs.
    for (const auto& id : all.getIdList())
    {
        tile.setNewContent(id);
        ASSERT_NE(tile.getCurrentPanel(), nullptr) << id.toString();
        EXPECT_EQ(tile.getCurrentPanel()->getTypeId(), id);
    }

    // The frontend list has its own order and starts with "Empty", while the full list starts with
    // "Spacer".
    FloatingTileContent::Factory frontend;
    frontend.registerFrontendPanelTypes();
    const auto& ids = frontend.getIdList();
    ASSERT_EQ(ids.size(), 23);
    EXPECT_EQ(ids.getFirst().toString(), "Empty");
    EXPECT_EQ(ids[1].toString(), "PresetBrowser");
    EXPECT_EQ(ids[2].toString(), "AboutPagePanel");
    EXPECT_EQ(ids[21].toString(), "MarkdownPanel");
    EXPECT_EQ(ids.getLast().toString(), "MatrixPeakMeter");

    // The first place matters: unknown ids fall back to it, as the checks below show. Inserting a
    // type ahead of "Spacer" would change what such layouts load.
    EXPECT_EQ(all.getIdList()[0].toString(), "Spacer");
    EXPECT_EQ(all.getIdList()[35].toString(), "InterfacePanel");
    EXPECT_EQ(all.getIdList()[37].toString(), "GlobalConnectorStreamingSampler");

    // unknown ids give the first type; missing types the empty panel
    tile.setNewContent("NoSuchPanel");
    EXPECT_EQ(tile.getCurrentContentType(), "Spacer");
    tile.setContent(parse(R"({"Type": "NoSuchPanel"})"));
    EXPECT_EQ(tile.getCurrentContentType(), "Spacer");
    tile.setContent(parse(R"({"Title": "x"})"));
    EXPECT_TRUE(tile.isEmpty());

    struct OptionCase
    {
        const char* id;
        int option;
    };

    // Option numbers are not places in the id list: "InterfacePanel" is at index 35 of the list
    // but has option 26. The two must not be used for each other.
    for (const auto& c : {OptionCase{"Plotter", 29}, OptionCase{"Empty", 1}, OptionCase{"InterfacePanel", 26},
                          OptionCase{"Tabs", 7}, OptionCase{"ImagePool", 46}})
    {
        tile.setNewContent(c.id);
        EXPECT_EQ(all.getOptionForPanel(&tile), c.option) << c.id;
    }

    tile.setNewContent(new ProbePanel(&tile));
    EXPECT_EQ(all.getOptionForPanel(&tile), 0) << "not registered";
    // No tile at all gives the same option as a tile with the empty panel, while a panel of
    // unregistered type gives 0.
    EXPECT_EQ(all.getOptionForPanel(nullptr), 1);

    EXPECT_EQ(FloatingTileContent::Factory::createIconDrawable(1), nullptr);
    EXPECT_NE(FloatingTileContent::Factory::createIconDrawable(2), nullptr);
    EXPECT_TRUE(FloatingTileContent::Factory::getIconPath(35).isEmpty());
    EXPECT_EQ(FloatingTileContent::Factory::getIconPath(16).toString(),
              FloatingTileContent::Factory::getIconPath(21).toString());
}

TEST(FloatingTile, TitleBarRule)
{
    struct Case
    {
        const char* json;
        bool title;
    };

    // a root tile holding a container
    const Case cases[] = {
        {R"({"Type": "HorizontalTile", "Title": "Rows", "LayoutData": {"Folded": -1}})", true},
        {R"({"Type": "HorizontalTile", "LayoutData": {"Folded": -1}})", false},
        {R"({"Type": "HorizontalTile", "LayoutData": {"Folded": 0}})", true},
        {R"({"Type": "HorizontalTile", "Dynamic": false, "Title": "Rows", "LayoutData": {}})", false},
        {R"({"Type": "HorizontalTile", "Dynamic": false, "LayoutData": {"ForceShowTitle": 2}})", true},
        {R"({"Type": "Spacer", "LayoutData": {"ForceShowTitle": 2}})", true},
        {R"({"Type": "Spacer", "LayoutData": {}})", false},
    };

    // Read in order, the rows show what outweighs what. A dynamic container shows its bar for a
    // title or when it can be folded (0, not -1). "Dynamic": false hides the bar even with a
    // title, and "ForceShowTitle": 2 shows it in spite of that. A root spacer has none unless
    // forced.
    for (const auto& c : cases)
    {
        FloatingTile root(nullptr, nullptr, parse(c.json));
        root.setSize(300, 200);
        EXPECT_EQ(root.showTitle(), c.title) << c.json;
    }

    // children of a stack
    FloatingTile root;
    auto* rows = makeRows(root, 2, 300, 400);
    auto* child = rows->getComponent(0);
    child->setNewContent(new ProbePanel(child));

    EXPECT_TRUE(child->showTitle());
    child->setNewContent(new ProbePanel(child, false));
    EXPECT_FALSE(child->showTitle()) << "the panel declines";

    // The panel still declines the bar at this point, so the fold state outweighs the panel's
    // wish.
    child->getLayoutData().setFoldState(1);
    EXPECT_TRUE(child->showTitle()) << "a folded tile in a stack keeps its title bar";
    // A forced state of 1 hides the bar and 2 shows it. It is set while the tile is folded, which
    // proves that the forced state comes before the fold rule.
    child->getLayoutData().setForceShowTitle(1);
    EXPECT_FALSE(child->showTitle());
}

TEST(FloatingTile, TitleBarButtonsLineUpFromTheRight)
{
    FloatingTile root;
    auto* rows = makeRows(root, 2, 400, 300);
    // Layout mode is switched on at the root and applies to the child tile, whose move and resize
    // buttons depend on it.
    root.setLayoutModeEnabled(true);

    auto* tile = rows->getComponent(0);
    tile->setNewContent(new ProbePanel(tile));

    struct Case
    {
        int width;
        int closeX;
        bool moveShown;
        int moveX;
    };

    // Each button takes an 18 pixel step from the right. At width 40 the close button is at 40 -
    // 18 = 22 and the move button at 22 - 18 = 4, where it is hidden. At width 60 they are at 42
    // and 24, and both show.
    for (const auto& c : {Case{40, 22, false, 4}, Case{60, 42, true, 24}})
    {
        tile->setSize(c.width, 100);
        // These three say which buttons the tile wants, whatever its width. The checks after them
        // show that a wanted button can still be hidden for lack of room, though it is given its
        // position.
        ASSERT_TRUE(tile->shouldShowCloseButton());
        ASSERT_TRUE(tile->shouldShowMoveButton());
        ASSERT_TRUE(tile->shouldShowResizeButton());
        EXPECT_EQ(tile->getCloseButton()->getX(), c.closeX);
        EXPECT_TRUE(tile->getCloseButton()->isVisible());
        EXPECT_EQ(tile->getMoveButton()->getX(), c.moveX);
        EXPECT_EQ(tile->getMoveButton()->isVisible(), c.moveShown);
        EXPECT_FALSE(tile->getResizeButton()->isVisible());
    }

    // outside layout mode a panel in a stack still shows its close button
    root.setLayoutModeEnabled(false);
    // At 200 pixels there is room for the move button, so it is layout mode and not the width that
    // hides it now.
    tile->setSize(200, 100);
    EXPECT_TRUE(tile->getCloseButton()->isVisible());
    EXPECT_FALSE(tile->getMoveButton()->isVisible());
}

TEST(FloatingTile, ClosingEmptiesTheTileThenRemovesIt)
{
    FloatingTile root;
    auto* rows = makeRows(root, 2, 400, 300);
    ASSERT_EQ(rows->getNumComponents(), 2);

    auto* tile = rows->getComponent(1);
    // Content, size and ID all differ from a new tile's, so the comparison after the first close
    // shows that the layout data is reset along with the panel.
    tile->setNewContent("Spacer");
    tile->getLayoutData().setCurrentSize(120);
    tile->getLayoutData().setID("custom");

    tile->close();
    ASSERT_EQ(rows->getNumComponents(), 2);
    EXPECT_TRUE(tile->isEmpty());
    EXPECT_EQ(oneLine(tile->getLayoutData().toDynamicObject()), oneLine(FloatingTile::LayoutData().toDynamicObject()));

    // The tile is already empty, so this close takes it out of the container. The pointer is not
    // used after this.
    tile->close();
    EXPECT_EQ(rows->getNumComponents(), 1);

    // the only child shows no close button once it is empty
    EXPECT_FALSE(rows->getComponent(0)->shouldShowCloseButton());

    // a tile whose close button toggles visibility hides instead
    rows->addEmptyTile();
    // This tile is empty and has a sibling, so without the switch below the close would remove it.
    // The count staying at 2 shows that it was only hidden.
    auto* toggled = rows->getComponent(1);
    toggled->setCloseTogglesVisibility(true);
    toggled->close();
    EXPECT_FALSE(toggled->getLayoutData().isVisible());
    EXPECT_EQ(rows->getNumComponents(), 2);
}

TEST(FloatingTile, FoldingKeepsOneRelativeChildUnfolded)
{
    FloatingTile root;
    auto* rows = makeRows(root, 3, 400, 300);

    auto* a = rows->getComponent(0);
    auto* b = rows->getComponent(1);
    auto* c = rows->getComponent(2);
    // An absolute size takes c out of the rule, as only relative tiles can fill the space left
    // over. That leaves a and b, and one of them must stay open.
    c->getLayoutData().setCurrentSize(50);

    // The result is the tile that changed: a itself, since b is still open to take up the space.
    EXPECT_EQ(a->toggleFold(), a);
    EXPECT_TRUE(a->isFolded());

    // b is the last unfolded relative child: folding it unfolds a
    EXPECT_EQ(b->toggleFold(), a);
    // Both tiles changed, yet the call returned a, the one opened to make up for b. A caller
    // cannot take the result to be the tile that was folded.
    EXPECT_TRUE(b->isFolded());
    EXPECT_FALSE(a->isFolded());

    // the only visible child folds its container's tile, or nothing when none can fold
    b->getLayoutData().setVisible(false);
    c->getLayoutData().setVisible(false);
    EXPECT_EQ(a->toggleFold(), nullptr) << "the root's container cannot fold";

    root.setNewContent("VerticalTile");
    auto* columns = containerOf(root);
    // A second column gives the inner tile an open relative sibling, without which folding it
    // would break the rule tested above.
    columns->addEmptyTile();
    auto* inner = columns->getComponent(0);
    inner->setNewContent("HorizontalTile");
    // State 0 allows folding; with a negative state the call below could not fold this tile. Its
    // container has just one child, so folding that child is passed up to here.
    inner->getLayoutData().setFoldState(0);
    auto* innerChild = containerOf(*inner)->getComponent(0);
    EXPECT_EQ(innerChild->toggleFold(), inner);
    EXPECT_TRUE(inner->isFolded());
}

TEST(FloatingTile, SwapContainerTypeReversesTheChildren)
{
    FloatingTile root;
    auto* rows = makeRows(root, 3, 300, 300);

    for (int i = 0; i < 3; ++i)
    {
        rows->getComponent(i)->getLayoutData().setID("t" + juce::String(i));
        // The sizes become -0.2, -0.4 and -0.6. None of them is -0.5, so finding -0.5 in each
        // child afterwards proves that sizes are reset and not carried over.
        rows->getComponent(i)->getLayoutData().setCurrentSize(-0.2 * (i + 1));
    }

    root.swapContainerType("VerticalTile");
    // Fetched again because the root now holds a different container; the old rows pointer must
    // not be used from here on.
    auto* columns = containerOf(root);
    ASSERT_NE(columns, nullptr);
    // A "VerticalTile" sets its children side by side, so isVertical is false for it despite the
    // name.
    EXPECT_FALSE(columns->isVertical());
    ASSERT_EQ(columns->getNumComponents(), 3);

    for (int i = 0; i < 3; ++i)
    {
        const auto& ld = columns->getComponent(i)->getLayoutData();
        // The children t0, t1, t2 come out as t2, t1, t0, which is why index i expects number 2 -
        // i.
        EXPECT_EQ(ld.getID().toString(), "t" + juce::String(2 - i));
        EXPECT_DOUBLE_EQ(ld.getCurrentSize(), -0.5);
    }
}

TEST(FloatingTile, MoveMenuActsOnlyOnALiveTile)
{
    FloatingTile root;
    makeRows(root, 2, 300, 300);

    const auto menu = FloatingTile::MoveButton::createMenu(root);
    // The true makes the iterator go into submenus as well, so their items appear in the list too.
    juce::PopupMenu::MenuItemIterator it(menu, true);
    juce::StringArray items;

    while (it.next())
    {
        const auto& item = it.getItem();
        // Writes each item as its id, then "-" if it is disabled and "*" if it is ticked, so "5-*"
        // is item 5, ticked and not selectable. Order and state are thus checked with one string.
        items.add(juce::String(item.itemID) + (item.isEnabled ? "" : "-") + (item.isTicked ? "*" : ""));
    }

    EXPECT_EQ(items.joinIntoString(" "), "1 2 0 7 5-* 6");

    auto callback = FloatingTile::MoveButton::createMenuCallback(root);
    callback(FloatingTile::MoveButton::VerticalTileItem);
    EXPECT_EQ(root.getCurrentContentType(), "VerticalTile");

    auto* child = containerOf(root)->getComponent(0);
    // The callback is made once and called twice, so it must look at the tile's state on each call
    // and not when it is created.
    auto swap = FloatingTile::MoveButton::createMenuCallback(*child);
    swap(FloatingTile::MoveButton::SwapPosition);
    EXPECT_TRUE(child->getLayoutData().isSwapping());
    swap(FloatingTile::MoveButton::SwapPosition);
    EXPECT_FALSE(child->getLayoutData().isSwapping()) << "twice leaves swap mode";

    {
        auto doomed = std::make_unique<FloatingTile>();
        auto late = FloatingTile::MoveButton::createMenuCallback(*doomed);
        // The tile is destroyed between making the callback and calling it, as can happen while a
        // menu is open. The callback must therefore not hold a plain reference to the tile.
        doomed = nullptr;
        late(FloatingTile::MoveButton::HorizontalTileItem); // the tile has gone: nothing happens
    }
}

TEST(FloatingTile, ResizeButtonTogglesAbsoluteAndRelativeSizes)
{
    FloatingTile root;
    auto* rows = makeRows(root, 2, 200, 600);

    auto* tile = rows->getComponent(0);
    tile->getLayoutData().setCurrentSize(150);
    // Changing the layout data alone does not move the tiles in this test; the refresh gives the
    // tile its new height before the button reads it.
    rows->refreshLayout();

    FloatingTile::ResizeButton::toggleAbsoluteSize(*tile);
    // Relative sizes are stored as negative fractions of the container: 150 of 600 pixels is 0.25,
    // hence -0.25.
    EXPECT_DOUBLE_EQ(tile->getLayoutData().getCurrentSize(), -0.25);

    FloatingTile::ResizeButton::toggleAbsoluteSize(*tile);
    EXPECT_DOUBLE_EQ(tile->getLayoutData().getCurrentSize(), tile->getHeight());
    EXPECT_GT(tile->getLayoutData().getCurrentSize(), 0.0);

    FloatingTile single;
    FloatingTile::ResizeButton::toggleAbsoluteSize(single);
    EXPECT_DOUBLE_EQ(single.getLayoutData().getCurrentSize(), -0.5) << "outside a resizable container: nothing";
}

TEST(FloatingTile, FixedSizesFollowTheContainersAxis)
{
    FloatingTile root;
    root.setSize(300, 300);

    // Children of a "VerticalTile" stand side by side, so the fixed width of 32 counts. In a
    // "HorizontalTile" they are stacked, and the fixed height of 26 counts.
    for (const auto& [type, expected] : {std::pair<const char*, int>{"VerticalTile", 32}, {"HorizontalTile", 26}})
    {
        root.setNewContent(type);
        auto* child = containerOf(root)->getComponent(0);
        child->setNewContent(new ProbePanel(child, true, 32, 26));
        EXPECT_EQ(child->getCurrentPanel()->getFixedSizeForOrientation(), expected) << type;
        // Setting the panel also writes its fixed size into the tile's layout data as a positive,
        // and so absolute, size.
        EXPECT_DOUBLE_EQ(child->getLayoutData().getCurrentSize(), expected) << type;
    }

    // A root tile lies in no container and so has no axis to choose by; the result is 0 even
    // though the panel has both fixed sizes.
    root.setNewContent(new ProbePanel(&root, true, 32, 26));
    EXPECT_EQ(root.getCurrentPanel()->getFixedSizeForOrientation(), 0);
}

TEST(FloatingTile, SiblingsHearOfChangesAndTreesAreWalkedInOrder)
{
    FloatingTile root;
    auto* rows = makeRows(root, 1, 300, 300);
    auto* first = rows->getComponent(0);
    auto* probe = new ProbePanel(first);
    first->setNewContent(probe);
    // Noted first, because putting the panel in may already have sent notices.
    const auto before = probe->siblingNotices;

    rows->addEmptyTile();
    EXPECT_GT(probe->siblingNotices, before);

    rows->getComponent(1)->setNewContent("VerticalTile");
    juce::StringArray order;
    // Visits a container before its children and finishes one child's branch before the next.
    // Returning false keeps the walk going. The last "Empty" is the tile that the new inner
    // container starts with.
    root.forEachPanel(
        [&order](FloatingTileContent* p)
        {
            order.add(p->getTypeId().toString());
            return false;
        });
    EXPECT_EQ(order.joinIntoString(","), "HorizontalTile,Probe,VerticalTile,Empty");
    EXPECT_EQ(FloatingTile::collectPanels<ResizableFloatingTileContainer>(&root).size(), 2u);
    EXPECT_EQ(root.getChildTile(5), nullptr);
    EXPECT_EQ(rows->getComponent(1)->getChildTile(0)->getRootFloatingTile(), &root);

    // moving tiles only changes the list
    rows->addEmptyTile();
    auto* a = rows->getComponent(0);
    auto* b = rows->getComponent(1);
    auto* c = rows->getComponent(2);
    // With a, b, c in the list, moving index 2 to 0 gives c, a, b. The next move has a target of
    // 5, past the end, which puts c last again. A source of 7 does not exist, so the last move
    // changes nothing.
    rows->moveTile(2, 0);
    EXPECT_EQ(rows->getComponent(0), c);
    EXPECT_EQ(rows->getComponent(1), a);
    rows->moveTile(0, 5);
    EXPECT_EQ(rows->getComponent(2), c);
    EXPECT_EQ(rows->getComponent(0), a);
    EXPECT_EQ(rows->getComponent(1), b);
    rows->moveTile(7, 0);
    EXPECT_EQ(rows->getComponent(0), a);
}

TEST(FloatingTile, TheRootHandlesFoldKeysOfShowingTiles)
{
    FloatingTile root;
    auto* rows = makeRows(root, 2, 300, 300);
    auto* a = rows->getComponent(0);
    // Writes straight into the shared layout object. This needs the tile to have one: for void
    // layout data getDynamicObject would return null.
    a->getLayoutData().getLayoutDataObject().getDynamicObject()->setProperty("FoldKeyPress", "F3");
    const juce::KeyPress f3(juce::KeyPress::F3Key);

    EXPECT_FALSE(root.keyPressed(f3)) << "a tile that does not show takes no keys";

    // JUCE counts a component as showing only when it is visible and belongs to a window, so the
    // root is put on the desktop before the keys are tried again.
    root.addToDesktop(0);
    root.setVisible(true);
    EXPECT_FALSE(a->keyPressed(f3)) << "only the root handles keys";
    EXPECT_TRUE(root.keyPressed(f3));
    EXPECT_TRUE(a->isFolded());
    EXPECT_FALSE(root.keyPressed(juce::KeyPress(juce::KeyPress::F4Key)));
    root.removeFromDesktop();
}

TEST(FloatingTile, TheRootCyclesTabsWithTheKeyOfTheirCommand)
{
    struct Window : juce::Component, TopLevelWindowWithKeyMappings
    {
        juce::File getKeyPressSettingFile() const override { return {}; }
    } window;

    // Declared after the window, so it is destroyed first and takes itself out of its parent while
    // the window still exists.
    FloatingTile root;
    window.setSize(300, 300);
    window.addAndMakeVisible(root);
    root.setBounds(0, 0, 300, 300);
    window.addToDesktop(0);
    window.setVisible(true);

    const juce::KeyPress cycle('t', juce::ModifierKeys::ctrlModifier, 0);
    // The command must be registered before a layout refers to it by name, as "CycleKeyPress" and
    // "FocusKeyPress" find the key through it.
    TopLevelWindowWithKeyMappings::addShortcut(&window, "Tiles", "cycleTabs", "Next tab", cycle);

    // the second child takes the same key as its focus key
    struct Case
    {
        const char* cycleKeyPress;
        int currentTab;
        bool handled;
        int tabAfterwards;
    };

    // With the command set, cycling comes before the focus key: 1 goes to 2, and 2 wraps round to
    // 0. With an empty or unknown command, the second child takes the key while it is shown, so
    // the press is handled and tab 1 stays. From tab 0 that child is hidden, so nobody takes the
    // key.
    for (const auto& c : {Case{"cycleTabs", 1, true, 2}, Case{"cycleTabs", 2, true, 0}, Case{"", 1, true, 1},
                          Case{"noSuchCommand", 1, true, 1}, Case{"", 0, false, 0}})
    {
        SCOPED_TRACE(juce::String(c.cycleKeyPress) + " from " + juce::String(c.currentTab));
        root.setContent(parse(juce::String(R"({"Type": "Tabs", "CycleKeyPress": ")") + c.cycleKeyPress +
                              R"(", "CurrentTab": )" + juce::String(c.currentTab) + R"(, "Content": [
            {"Type": "Spacer", "LayoutData": {"Folded": 1}},
            {"Type": "Spacer", "LayoutData": {"FocusKeyPress": "$cycleTabs"}},
            {"Type": "Spacer"}]})"));

        auto* tabs = dynamic_cast<FloatingTabComponent*>(root.getCurrentPanel());
        ASSERT_NE(tabs, nullptr);
        ASSERT_EQ(tabs->getNumTabs(), 3);
        EXPECT_FALSE(tabs->getComponent(0)->isFolded()) << "children of tabs never fold";
        EXPECT_EQ(tabs->getCurrentTabIndex(), c.currentTab);

        EXPECT_EQ(root.keyPressed(cycle), c.handled);
        EXPECT_EQ(tabs->getCurrentTabIndex(), c.tabAfterwards);
        // The export follows the tab now shown, not the one that was loaded, while the command
        // name is written back as it was given, even if unknown.
        EXPECT_EQ((int)tabs->toDynamicObject()["CurrentTab"], c.tabAfterwards);
        EXPECT_EQ(tabs->toDynamicObject()["CycleKeyPress"].toString(), c.cycleKeyPress);
    }

    window.removeFromDesktop();
}

TEST(FloatingTile, SwappingMovesPanelsButNeverAParentWithItsChild)
{
    FloatingTile root;
    auto* rows = makeRows(root, 2, 300, 300);
    auto* a = rows->getComponent(0);
    auto* b = rows->getComponent(1);
    a->setNewContent("Spacer");
    a->getLayoutData().setCurrentSize(50);

    {
        // Takes the place of the real dialogs for this block and records them, so the test can
        // read the message without a window waiting for a click.
        test::ScriptedDialogPresenter presenter;
        root.swapWith(a);
        EXPECT_EQ(root.getCurrentPanel(), rows);
        // The message is delivered through the message loop, so the test runs it for up to 2
        // seconds. The ASSERT also guards the access to the first window below.
        ASSERT_TRUE(dispatch::test::runMessageLoopUntil([&] { return !presenter.windows.empty(); }, 2000));
        EXPECT_EQ(presenter.windows[0].title, "Error");
        EXPECT_EQ(presenter.windows[0].bodyText, "Can't swap parents with their children");
        EXPECT_EQ(presenter.windows[0].iconType, 3);
    }

    // Kept to show that the swap moves the panel object itself instead of building a new one, and
    // that the panel's parent is then updated to the new tile.
    auto* spacer = a->getCurrentPanel();
    a->swapWith(b);
    EXPECT_EQ(b->getCurrentPanel(), spacer);
    EXPECT_EQ(spacer->getParentShell(), b);
    EXPECT_TRUE(a->isEmpty());
    EXPECT_DOUBLE_EQ(a->getLayoutData().getCurrentSize(), 50) << "sizes stay with the tiles";
}

TEST(FloatingTile, EditJsonShowsTheEditorAsAPopupAndAppliesToThePanel)
{
    FloatingTile root;
    auto* rows = makeRows(root, 2, 600, 500);
    auto* tile = rows->getComponent(0);
    tile->setNewContent("Spacer");

    auto* editor = dynamic_cast<JSONEditor*>(tile->editJSON());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->getName(), "JSON Editor");
    EXPECT_EQ(editor->getBounds().getWidth(), 300);
    ASSERT_NE(root.getCurrentPopup(), nullptr) << "popups live on the root";
    EXPECT_EQ(root.getCurrentPopup()->getContent(), editor);

    juce::String error;
    // Replaces the editor's way of reporting, so the message lands in a local string. The string
    // is captured by reference and has to outlive the calls to apply.
    editor->showError = [&error](const juce::String& message) { error = message; };

    editor->getDocument().replaceAllContent(R"({"Type": "Spacer", "Title": "Edited"})");
    EXPECT_TRUE(editor->apply());
    // The panel is asked for through the tile each time, since applying JSON may replace the panel
    // object.
    EXPECT_EQ(tile->getCurrentPanel()->getBestTitle(), "Edited");

    editor->getDocument().replaceAllContent(R"({"Title": )");
    // The result is true even though the text does not parse. A failure can be seen only through
    // showError, so callers cannot rely on the return value.
    EXPECT_TRUE(editor->apply());
    EXPECT_TRUE(error.isNotEmpty());
    EXPECT_EQ(tile->getCurrentPanel()->getBestTitle(), "Edited") << "a parse error changes nothing";
}

} // namespace
} // namespace runa
