// The connection rows of the modulation-target editor.

#include "weavenet/node/MacroPropertyEditor.h"
#include "tests/TemporaryFolder.h"
#include "tests/weavenet/network/WeavenetTestNodes.h"
#include "weavenet/network/DspNetwork.h"
#include "weavenet/node/PropertyIds.h"

#include <gtest/gtest.h>

namespace weavenet
{
namespace test
{
namespace
{

using Row = MacroPropertyEditor::ConnectionEditor;

// Builds a connection that has no parent yet. Nothing checks that the node or the parameter
// exists, which the tests use to name a missing target.
juce::ValueTree connection(const juce::String& nodeId, const juce::String& parameterId)
{
    juce::ValueTree c("Connection");
    c.setProperty(PropertyIds::NodeId, nodeId, nullptr);
    c.setProperty(PropertyIds::ParameterId, parameterId, nullptr);
    return c;
}

// Checks the static helpers on trees built by hand, so no network or editor is needed.
TEST(MacroPropertyRows, TextColourAndListHeight)
{
    // source rows name the parameter above the connection and the node above that
    juce::ValueTree node("Node"), params("Parameters"), param("Parameter"), conns("Connections");
    node.setProperty(PropertyIds::ID, "lfo", nullptr);
    param.setProperty(PropertyIds::ID, "Rate", nullptr);
    node.appendChild(params, nullptr);
    params.appendChild(param, nullptr);
    param.appendChild(conns, nullptr);
    auto c = connection("osc1", "Frequency");
    conns.appendChild(c, nullptr);
    EXPECT_EQ(Row::getRowText(c, false), "osc1.Frequency");
    EXPECT_EQ(Row::getRowText(c, true), "lfo.Rate");

    // The first three are accepted as colours: a number, a string in hex and a string in decimal,
    // where 4278190081 is 0xff000001. The last two, a value with zero alpha and a double, are
    // passed over, and the colour of the enclosing node 0xffaabbcc is used.
    const std::pair<juce::var, juce::uint32> colours[] = {
        {(juce::int64)0xff102030, 0xff102030u}, {"0xff405060", 0xff405060u},   {"4278190081", 0xff000001u},
        {(juce::int64)0x00ffffff, 0xffaabbccu}, {juce::var(1.5), 0xffaabbccu},
    };

    for (const auto& [value, expected] : colours)
    {
        SCOPED_TRACE(value.toString());
        juce::ValueTree root("Network"), outer("Node"), inner("Node");
        // The root gets a colour that none of the cases expects, so reading it by mistake would
        // show.
        root.setProperty(PropertyIds::NodeColour, (juce::int64)0xff000000, nullptr);
        outer.setProperty(PropertyIds::NodeColour, (juce::int64)0xffaabbcc, nullptr);
        inner.setProperty(PropertyIds::NodeColour, value, nullptr);
        root.appendChild(outer, nullptr);
        outer.appendChild(inner, nullptr);
        EXPECT_EQ(Row::findRowColour(inner), expected);
    }

    // Without a parent this node is itself the root, so its own colour is ignored and the result
    // is 0.
    juce::ValueTree lone("Node");
    lone.setProperty(PropertyIds::NodeColour, (juce::int64)0xff112233, nullptr);
    EXPECT_EQ(Row::findRowColour(lone), 0u) << "the root is never read";

    // From one to five rows the height follows 100 + 110 * n, so five give 650. Six would give 760
    // but stop at the limit of 700, and an empty list takes just 10.
    for (auto [n, h] : {std::pair{0, 10}, {1, 210}, {5, 650}, {6, 700}, {8, 700}})
        EXPECT_EQ(MacroPropertyEditor::getListHeight(n), h) << n;
}

class MacroPropertyEditorTest : public NetworkTest
{
};

// Walks one editor through its life: layout, search, deletion by button and removal straight from
// the tree. The steps build on each other, as each leaves the rows that the next one counts.
TEST_F(MacroPropertyEditorTest, RowsFollowTheSearchAndTheConnectionTree)
{
    auto* n = make(network("net", node("container.chain", "net", {node("test.gain", "g"), node("test.gain", "h")})));
    auto* g = n->getNodeWithId("g");
    auto targets = g->getValueTree().getOrCreateChildWithName(PropertyIds::ModulationTargets, nullptr);

    // The first two point to a node in the network; osc1 does not exist there. A connection to a
    // missing node still gets its row, only without a colour.
    for (auto [id, p] : {std::pair{"h", "Gain"}, {"h", "Smoothing"}, {"osc1", "Frequency"}})
        targets.appendChild(connection(id, p), nullptr);

    g->getRootNetwork()->getNodeWithId("h")->getValueTree().setProperty(PropertyIds::NodeColour,
                                                                        (juce::int64)0xff336699, nullptr);

    MacroPropertyEditor editor(g, g->getValueTree(), PropertyIds::ModulationTargets);
    EXPECT_EQ(editor.getNumConnections(), 3);
    ASSERT_NE(editor.getPropertyEditor(), nullptr) << "the node's property rows sit on top";
    // 430 is the list height for three rows, 100 + 3 * 110, with the property rows added on top.
    EXPECT_EQ(editor.getHeight(), 430 + editor.getPropertyEditor()->getHeight());
    EXPECT_EQ(editor.getPropertyEditor()->getBounds().getTopLeft(), juce::Point<int>());
    ASSERT_EQ(editor.getRows().size(), 3);

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(editor.getRows()[i]->getBounds(), juce::Rectangle<int>(0, 84 + i * 34, 400, 24));

    EXPECT_EQ(editor.getContent().getHeight(), 84 + 3 * 34);
    EXPECT_EQ(editor.getRows()[0]->getColour(), 0xff336699u);
    EXPECT_EQ(editor.getRows()[2]->getColour(), 0u) << "no node osc1";

    auto& row = *editor.getRows()[0];
    // The row is 400 wide, so the button ends 2 pixels before its right edge: 400 - 2 - 20 = 378.
    EXPECT_EQ(row.deleteButton.getBounds(), juce::Rectangle<int>(378, 2, 20, 20));
    EXPECT_EQ(row.gotoButton.getBounds(), juce::Rectangle<int>(2, 2, 20, 20));
    EXPECT_EQ(row.localButton.getBounds(), juce::Rectangle<int>(26, 2, 20, 20));
    EXPECT_EQ(row.deleteButton.getTooltip(), "Delete connection");

    // The search ignores case and looks at node and parameter together: "H." finds h.Gain and
    // h.Smoothing, while an empty term keeps all rows.
    const std::pair<const char*, int> searches[] = {{"", 3}, {"H.", 2}, {"smooth", 1}, {"FREQ", 1}, {"x", 0}};

    for (auto [term, count] : searches)
    {
        editor.getContent().searchBox.setText(term, true);
        // The change of text reaches the list through the message loop, so it has to run before
        // the rows are counted.
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
        EXPECT_EQ(editor.getRows().size(), count) << term;
    }

    // The last search left no rows. Clearing it brings all three back, without which the index
    // used for the delete below would not exist.
    editor.getContent().searchBox.setText({}, true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(10);

    // a delete click removes the tree later, undoably; the row goes with it
    n->setEnableUndoManager(true);
    n->getUndoManager()->beginNewTransaction();
    // Deletes h.Smoothing, so osc1.Frequency moves up to index 1. The click is delivered as a
    // message, hence the dispatch loop after it.
    editor.getRows()[1]->deleteButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(30);
    EXPECT_EQ(targets.getNumChildren(), 2);
    EXPECT_EQ(editor.getNumConnections(), 2);
    ASSERT_EQ(editor.getRows().size(), 2);
    EXPECT_EQ(Row::getRowText(editor.getRows()[1]->getConnection(), false), "osc1.Frequency");

    // No message loop is run here: the rows follow a change of the tree at once.
    targets.removeChild(0, nullptr);
    EXPECT_EQ(editor.getRows().size(), 1);

    juce::Image img(juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    {
        // The scope ends the drawing context before the image is saved and its pixels are read.
        juce::Graphics gr(img);
        gr.fillAll(juce::Colour(0xff262626));
        editor.paintEntireComponent(gr, true);
    }

    const auto png = runa::test::pictureFile("macro-rows.png");
    juce::FileOutputStream out(png);
    juce::PNGImageFormat().writeImageToStream(img, out);
    EXPECT_NE(img.getPixelAt(200, 84 + 2), img.getPixelAt(200, 84 + 30)) << "the row is drawn";
}

} // namespace
} // namespace test
} // namespace weavenet
