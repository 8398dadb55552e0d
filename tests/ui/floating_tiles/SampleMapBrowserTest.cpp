/*
 * Checks how a sample list becomes browser columns, how a click fills the next column, and how bad
 * data and saved properties are handled. Each fixture puts the browser on its own tile; a test
 * feeds it JSON through fromDynamicObject, then reads the columns through their models' value
 * trees. Plain strings become sample maps in the first column, while an object's "Columns" array
 * gives its path, one column per level.
 */
#include "ui/floating_tiles/SampleMapBrowser.h"
#include "frontend/MainController.h"
#include "ui/floating_tiles/FloatingTile.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

struct BrowserFixture
{
    BrowserFixture() : tile(&mc, nullptr, {})
    {
        tile.setSize(606, 300);
        tile.setNewContent(SampleMapBrowser::getPanelId());
    }

    SampleMapBrowser* browser() { return dynamic_cast<SampleMapBrowser*>(tile.getCurrentPanel()); }

    /** The names a column lists, joined with commas. */
    juce::String listed(int column)
    {
        juce::StringArray names;
        auto* c = browser()->getColumn(column);

        // A column that does not exist gives an empty string, which lets the empty list be checked
        // like the others.
        for (int i = 0; c != nullptr && i < c->getModel().getNumRows(); ++i)
            names.add(c->getModel().root.getChild(i)["Name"].toString() + "/" +
                      c->getModel().root.getChild(i).getType().toString());

        return names.joinIntoString(",");
    }

    // The controller is declared first because the tile's constructor takes its address; the tile
    // is then also destroyed before it.
    MainController mc;
    FloatingTile tile;
};

TEST(SampleMapBrowser, TheSampleListBuildsColumnsOfFolders)
{
    struct Case
    {
        const char* list;
        int columns;
        const char* firstColumn;
    };

    // Violins and Cellos share one "Strings" directory, so the second list gives a single row in
    // the first column. The third has three entries but two rows: one directory without a name,
    // and x.
    const Case cases[] = {
        {R"(["a", "b", "c"])", 1, "a/SampleMap,b/SampleMap,c/SampleMap"},
        {R"([{"Columns": ["Strings", "Violins"], "ID": "vln"}, {"Columns": ["Strings", "Cellos"], "ID": "vc"}])", 2,
         "Strings/Directory"},
        {R"(["", 3, "x"])", 1, "/Directory,x/SampleMap"},
        {R"([])", 0, ""},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.list);
        BrowserFixture f;
        ASSERT_NE(f.browser(), nullptr);
        f.browser()->fromDynamicObject(juce::JSON::parse(juce::String("{\"SampleList\": ") + c.list + "}"));
        EXPECT_EQ(f.browser()->getNumColumns(), c.columns);
        EXPECT_EQ(f.listed(0), c.firstColumn);
    }
}

TEST(SampleMapBrowser, AClickShowsTheFolderInTheNextColumn)
{
    BrowserFixture f;
    f.browser()->fromDynamicObject(juce::JSON::parse(
        R"({"SampleList": [{"Columns": ["Strings", "Violins"], "ID": "vln"}, {"Columns": ["Strings", "Cellos"], "ID": "vc"}, {"Columns": ["Winds", "Flute"], "ID": "fl"}]})"));

    ASSERT_EQ(f.browser()->getNumColumns(), 2);
    EXPECT_EQ(f.listed(0), "Strings/Directory,Winds/Directory");
    // Nothing is selected after loading, so the second column exists but lists no rows.
    EXPECT_EQ(f.listed(1), "");

    // outside a script interface a click only moves the next column
    f.browser()->getColumn(0)->getModel().itemClicked(0);
    EXPECT_EQ(f.listed(1), "Violins/SampleMap,Cellos/SampleMap");
    // The entry's "ID" travels with the leaf row, which is how a row leads back to its sample map.
    EXPECT_EQ(f.browser()->getColumn(1)->getModel().root.getChild(1)["ID"].toString(), "vc");
    f.browser()->getColumn(0)->getModel().itemClicked(1);
    EXPECT_EQ(f.listed(1), "Flute/SampleMap");

    // columns split the width: x = 3 + i * w, 6 narrower, 3 below the top
    f.browser()->setBounds(0, 0, 606, 300);
    // Each column slot is 606 / 2 = 303 wide, so the second starts at 3 + 303 = 306 and is 303 - 6
    // = 297 wide.
    EXPECT_EQ(f.browser()->getColumn(1)->getBounds(), juce::Rectangle<int>(306, 3, 297, 294));
}

TEST(SampleMapBrowser, InvalidDataLeavesThePanelEmpty)
{
    // The entries break one rule each: "Columns" is not an array, "ID" is not a string, "Columns"
    // is missing.
    for (const char* entry :
         {R"({"Columns": "Strings", "ID": "x"})", R"({"Columns": ["Strings"], "ID": 5})", R"({"ID": "x"})"})
    {
        SCOPED_TRACE(entry);
        BrowserFixture f;
        // Setting the list does not check it; the error comes as a thrown juce::String from
        // rebuild.
        f.browser()->setSampleList({juce::JSON::parse(entry)});

        try
        {
            f.browser()->rebuild();
            ADD_FAILURE() << "no error";
        }
        catch (const juce::String& s)
        {
            EXPECT_EQ(s, "Invalid sample map browser data");
        }

        EXPECT_EQ(f.browser()->getNumColumns(), 0);

        // from layout data the error stays inside the panel
        f.browser()->fromDynamicObject(juce::JSON::parse(juce::String("{\"SampleList\": [\"a\", ") + entry + "]}"));
        EXPECT_EQ(f.browser()->getNumColumns(), 0);
    }
}

TEST(SampleMapBrowser, OnlyChangedKeysAreWritten)
{
    BrowserFixture f;
    auto* b = f.browser();
    EXPECT_EQ(b->getNumDefaultableProperties(), 9);
    EXPECT_EQ(b->getStyleColour(FloatingTileContent::itemColour1), juce::Colour(0xff90ffb1));

    // Keys absent from the loaded data keep their defaults and so are not written back.
    b->fromDynamicObject(juce::JSON::parse("{}"));
    auto saved = b->toDynamicObject();
    EXPECT_FALSE(saved.hasProperty("SamplerId"));
    EXPECT_FALSE(saved.hasProperty("SampleList"));

    b->fromDynamicObject(juce::JSON::parse(R"({"SamplerId": "Sampler1", "SampleList": ["a"]})"));
    saved = b->toDynamicObject();
    EXPECT_EQ(saved["SamplerId"].toString(), "Sampler1");
    EXPECT_EQ(juce::JSON::toString(saved["SampleList"], true), R"(["a"])");
    EXPECT_EQ(b->getTypeId().toString(), "SampleMapBrowser");
}

} // namespace
} // namespace runa
