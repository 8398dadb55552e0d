/*
 * Exercises the node graph editor of a DSP network: layout, icons, menus, clipboard snippets,
 * undo, painting and the JSON editor. The fixtures build one small network, hand it to a graph
 * component and then compare the network's value tree with copies taken earlier, so the tree is
 * the state that the graph, the actions and the undo manager share. Part of the editor's work
 * arrives through the message loop, which is why tests pump messages between an edit and the check
 * of its result. Snippets travel as text: a marker word followed by an encoded tree, which is
 * decoded, given new ids and inserted. Some tests also write PNG pictures of what they drew.
 */
#include "core/util/MemoryBlockText.h"
#include "core/valuetree/VarTreeConversion.h"
#include "editors/graph/ContainerComponent.h"
#include "editors/graph/DspNetworkGraph.h"
#include "editors/graph/DspNetworkPathFactory.h"
#include "editors/graph/KeyboardPopup.h"
#include "editors/graph/LockedContainerExtraComponent.h"
#include "editors/graph/NodeComponent.h"
#include "editors/graph/NodeComponentFactory.h"
#include "editors/graph/NodePopupEditor.h"
#include "editors/graph/SerialNodeComponent.h"
#include "editors/graph/WrapperWithMenuBar.h"
#include "tests/ClipboardBytes.h"
#include "tests/ClipboardLock.h"
#include "tests/TemporaryFolder.h"
#include "tests/resources/dialogs/ScriptedDialogPresenter.h"
#include "tests/weavenet/network/WeavenetTestNodes.h"
#include "ui/frontend/JSONEditor.h"
#include "ui/laf/PopupLookAndFeel.h"
#include "ui/widgets/ZoomableViewport.h"
#include "weavenet/node/HelpManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace weavenet
{
namespace test
{
namespace
{

// Fixture for tests that need a whole network. The tests rely on the exact shape built by
// makeChain, so adding a node there changes expected counts, indices and ids further down.
class GraphEditorTest : public NetworkTest
{
protected:
    // Builds five nodes: the root "net" holds g1, g2 and "inner" in that order, and "inner" holds
    // g3. Child indices 0 to 2 and the total of five ids are used as fixed numbers by the tests.
    DspNetwork* makeChain()
    {
        auto* n = make(network("net", node("container.chain", "net",
                                           {node("test.gain", "g1"), node("test.gain", "g2"),
                                            node("container.chain", "inner", {node("test.gain", "g3")})})));
        // The undo manager is switched on here for all callers, since several tests ask the
        // network for it, treat null as a failure and step back through it.
        n->setEnableUndoManager(true);
        return n;
    }

    // Runs the message loop for the given number of milliseconds so that deferred work can be
    // delivered. A check placed before this call sees the state before that work, and some tests
    // use exactly that to prove an action is deferred.
    static void runMessages(int ms = 50) { juce::MessageManager::getInstance()->runDispatchLoopUntil(ms); }
};

TEST(GraphEditorSizes, ColumnsFollowTheParameterCount)
{
    // The column count does not grow steadily with the parameter count: 5 parameters take 5
    // columns, 6 take 3 (two full rows), 9 take 3 (three full rows) and 14 take only 2. A plain
    // cap at five columns would therefore fail at 6, 7, 8, 9 and 14.
    const std::pair<int, int> cases[] = {{0, 0}, {1, 1}, {2, 2},  {3, 3},  {4, 4},  {5, 5},  {6, 3}, {7, 4},
                                         {8, 4}, {9, 3}, {10, 5}, {11, 5}, {13, 5}, {14, 2}, {15, 5}};

    for (auto [n, c] : cases)
        EXPECT_EQ(NodeBase::getParameterGridColumns(n), c) << n << " parameters";
}

TEST(GraphEditorIcons, SlugsAndSharedShapes)
{
    NodeComponentFactory f;
    EXPECT_FALSE(f.createPath("2on").isEmpty()) << "the slug drops the leading digit";
    // Names with a shape of their own must give the same path as the shared shape, compared
    // through the text form of the path. An icon that was merely similar would not pass.
    EXPECT_EQ(f.createPath("fix32").toString(),
              NodeComponentFactory::createShape(NodeComponentFactory::Shape::Fix).toString());
    EXPECT_EQ(f.createPath("frame").toString(),
              NodeComponentFactory::createShape(NodeComponentFactory::Shape::Frame).toString());
    // Two pairs of names share one drawing each, so changing the icon of one name has to change
    // the other as well.
    EXPECT_EQ(f.createPath("on").toString(), f.createPath("soft_bypass").toString());
    EXPECT_EQ(f.createPath("goto").toString(), f.createPath("drag").toString());
    EXPECT_TRUE(f.createPath("unknown").isEmpty());
    // Only a handful of names were requested above, one of them unknown, yet the full list of 26
    // is expected. The number has to be updated whenever this factory gains or loses an icon.
    EXPECT_EQ(f.getIds().size(), 26) << "every own id is recorded by any call";
    EXPECT_EQ(f.getId(), "Weavenet");

    DspNetworkPathFactory toolbar;
    EXPECT_EQ(toolbar.getDescription().size(), 32);

    // Each described button must have a drawable icon under the name in its url field, so an entry
    // added without a matching path fails here and prints that name.
    for (const auto& d : toolbar.getDescription())
        EXPECT_FALSE(toolbar.createPath(d.url).isEmpty()) << d.url;

    // Unlike the node factory above, this one records no ids, even after a path has been created
    // for all 32 descriptions.
    EXPECT_TRUE(toolbar.getIds().isEmpty());
}

TEST_F(GraphEditorTest, PlainNodeBoundsAndContainerLayout)
{
    auto* n = makeChain();
    auto* g1 = n->getNodeWithId("g1");
    // Both rectangles start at (-10, -10), so the origin of a node's content lies 10 pixels inside
    // its bounds. Without parameter columns the node is wide and flat (276 by 44); with one column
    // it is narrower and taller (120 by 110).
    EXPECT_EQ(NodeComponent::getBoundsForColumns(g1, 0), juce::Rectangle<int>(-10, -10, 276, 44));
    EXPECT_EQ(NodeComponent::getBoundsForColumns(g1, 1), juce::Rectangle<int>(-10, -10, 120, 110));

    DspNetworkGraph graph(n);
    auto* root = dynamic_cast<SerialNodeComponent*>(graph.getRootComponent());
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->getChildNodeComponents().size(), 3);
    // The first child's expected top edge is asked from the node itself, with (10, 58) as the
    // top-left position, so the test does not repeat the node's own offset.
    const auto firstY = g1->getPositionInCanvas({10, 58}).getY();
    EXPECT_EQ(root->getChildNodeComponents()[0]->getY(), firstY) << "first child below the header";
    // The ruler before the first child covers firstY - 7 up to firstY - 2, which leaves 2 pixels
    // of air above the child. Its width of 20 less than the container gives a 10 pixel margin on
    // either side.
    EXPECT_EQ(root->getInsertRuler(0), juce::Rectangle<int>(10, firstY - 7, root->getWidth() - 20, 5));
    // Index 3 equals the number of children and so stands for the place after the last one. That
    // ruler is measured from the container's bottom edge: it starts 31 pixels above it and, being
    // 5 high, ends 26 above it.
    EXPECT_EQ(root->getInsertRuler(3), juce::Rectangle<int>(10, root->getHeight() - 31, root->getWidth() - 20, 5));
    EXPECT_FALSE(root->getWorkspaceButton().isVisible()) << "the shown root has no root button";
}

TEST_F(GraphEditorTest, ThreeNodesInOneCycleRebuildOnce)
{
    auto* n = makeChain();
    DspNetworkGraph graph(n);
    // Lets work left over from building the graph finish first; otherwise a rebuild caused by
    // construction could be counted together with the one under test.
    runMessages();
    const auto before = graph.getNumRebuilds();
    auto nodes = n->getRootNode()->getValueTree().getChildWithName(PropertyIds::Nodes);

    // The children go straight into the tree without an undo manager, and index -1 appends them.
    // No messages run between the three additions, so they all fall into one cycle and may cost
    // one rebuild in total, not three.
    for (auto id : {"a", "b", "c"})
        nodes.addChild(node("test.gain", id), -1, nullptr);

    runMessages();
    EXPECT_EQ(graph.getNumRebuilds(), before + 1);
}

TEST_F(GraphEditorTest, FoldingKeepsTheComponents)
{
    auto* n = makeChain();
    DspNetworkGraph graph(n);
    runMessages();
    // Only the address is kept, for an identity check: folding g2 must leave the component of its
    // sibling g1 in place instead of building a new one.
    auto* first = graph.getComponent(n->getNodeWithId("g1"));
    n->getNodeWithId("g2")->setTreeProperty(PropertyIds::Folded, true);
    runMessages();
    EXPECT_EQ(graph.getComponent(n->getNodeWithId("g1")), first);
}

TEST_F(GraphEditorTest, SubRootTwiceIsOneTransaction)
{
    auto* n = makeChain();
    DspNetworkGraph graph(n);
    auto* inner = n->getNodeWithId("inner");
    // The second call names the root that is already shown, so it must add no action: the current
    // transaction holds one, not two. Otherwise a user would have to undo twice to leave the
    // sub-root.
    graph.setCurrentRootNode(inner, true, false);
    graph.setCurrentRootNode(inner, true, false);
    EXPECT_EQ(graph.getRootUndoManager().getNumActionsInCurrentTransaction(), 1);
    EXPECT_EQ(graph.getShownRoot(), inner);
    // The canvas height follows the shown root: the height of the inner node's rectangle plus 80
    // pixels, so it is not taken from the whole network while a sub-root is shown.
    EXPECT_EQ(graph.getHeight(), inner->getPositionInCanvas({10, 10}).getHeight() + 80);
    EXPECT_TRUE(n->isSignalDisplayEnabled()) << "a sub-root shows the signal";

    // Undoing the single change leads back to the network's real root, and the undo buttons are
    // hidden again there.
    graph.getRootUndoManager().undo();
    EXPECT_EQ(graph.getShownRoot(), n->getRootNode());
    EXPECT_FALSE(graph.getRootUndoButtons().isVisible());
}

TEST_F(GraphEditorTest, CopiedSnippetDecodesToAnEqualTree)
{
    auto* n = makeChain();
    auto* inner = n->getNodeWithId("inner");
    const auto text = DspNetworkGraph::Actions::createSnippet(inner);
    ASSERT_TRUE(text.startsWith("WeaveNet"));
    // Cuts everything up to and including the marker, matching its case, and decodes the rest. The
    // round trip must keep ids too, because new ids are given on insertion and not on copying.
    const auto tree = runa::base64ToValueTree(text.fromFirstOccurrenceOf("WeaveNet", false, false), true);
    EXPECT_TRUE(tree.isEquivalentTo(inner->getValueTree()));
}

/** A small snippet whose gzip data inflates past the reader's cap. */
juce::String inflatingSnippet()
{
    juce::MemoryOutputStream packed;
    {
        // The inner scope matters: the compressor writes its remaining data when it is destroyed,
        // so it has to go out of scope before the packed bytes are read. Encoding them earlier
        // would produce a cut stream.
        juce::GZIPCompressorOutputStream zipper(packed, 9);
        juce::HeapBlock<char> zeros(1 << 20, true);

        // 65 writes of 1 MiB of zeros make 65 MiB of plain data. Zeros compress extremely well, so
        // the resulting text stays small and its length alone does not give away how far it
        // inflates.
        for (int i = 0; i < 65; ++i)
            zipper.write(zeros.get(), 1 << 20);
    }

    return "WeaveNet" + runa::MemoryBlockText::encode(packed.getData(), packed.getDataSize());
}

TEST(NodeSnippet, OutsideTextGivesNoTree)
{
    // This tree encodes and decodes without trouble but has the wrong type, so it tests the check
    // on the decoded tree and not the decoder itself.
    juce::ValueTree notANode("Parameter");
    notANode.setProperty("ID", "x", nullptr);
    juce::ValueTree aNode("Node");
    aNode.setProperty("ID", "x", nullptr);
    const auto valid = runa::writeValueTreeAsBase64(aNode, true);
    // Shows that the same kind of payload is accepted when its text is intact. Without this, a
    // decoder that refused everything would pass all the cases below.
    ASSERT_TRUE(KeyboardPopup::decodeSnippet("WeaveNet" + valid).isValid());

    // broken UTF-8: a cut sequence whose walk swallows the two bytes before
    // the marker, and one at the very end
    const juce::String cases[] = {"",
                                  "WeaveNet",
                                  "WeaveNet!!garbage",
                                  "garbage",
                                  "WeaveNet" + runa::writeValueTreeAsBase64(notANode, true),
                                  inflatingSnippet(),
                                  runa::test::clipboardBytes({}, "\xe0", "abWeaveNetXY" + valid),
                                  runa::test::clipboardBytes("WeaveNet" + valid, "\xfd", {}),
                                  runa::test::clipboardBytes("WeaveNet", "\xfd", {})};

    // A failing case is identified by its byte length, because some of these texts are not valid
    // UTF-8 and one is empty.
    for (const auto& text : cases)
        EXPECT_FALSE(KeyboardPopup::decodeSnippet(text).isValid()) << text.getNumBytesAsUTF8();
}

TEST_F(GraphEditorTest, CopiedNodeInsertsFromThePopupWithNewIds)
{
    // Held until the test ends, since the copy, the popup's reading and the later overwrite all
    // use the one system clipboard, which other processes can change as well.
    const runa::test::ClipboardLock clipboard;
    auto* n = makeChain();
    DspNetworkGraph graph(n);
    n->addToSelection(n->getNodeWithId("inner"), 0);
    // Copies through the keyboard path, so the shortcut, the selection and the snippet writer are
    // tested together. The assertion stops here if nothing handled the key, as the popup would
    // then read whatever the clipboard held before.
    ASSERT_TRUE(graph.keyPressed(juce::KeyPress('c', juce::ModifierKeys::commandModifier, 0)));

    // The popup reads the clipboard while building its rows, so it has to be created after the
    // copy. Index 0 is the insert position, which is why the new node is looked up as the first
    // child below.
    KeyboardPopup popup(n->getRootNode(), 0);
    auto& items = popup.getList().items;
    ASSERT_FALSE(items.isEmpty());
    ASSERT_EQ(items[0]->entry.type, 0) << "the clipboard row comes first";
    EXPECT_EQ(items[0]->entry.displayString, "inner");

    // the clipboard changes after the rows were built: the row's tree counts
    juce::SystemClipboard::copyTextToClipboard("something else");
    popup.addNodeAndClose(items[0]->entry);
    runMessages();

    auto nodes = n->getRootNode()->getValueTree().getChildWithName(PropertyIds::Nodes);
    // Three original children plus the inserted one. The size is asserted before child 0 is read,
    // so the checks that follow really look at the inserted node.
    ASSERT_EQ(nodes.getNumChildren(), 4);
    auto inserted = nodes.getChild(0);
    EXPECT_NE(inserted[PropertyIds::ID].toString(), "inner");
    EXPECT_EQ(inserted[PropertyIds::FactoryPath].toString(), "container.chain");
    EXPECT_EQ(inserted.getChildWithName(PropertyIds::Nodes).getNumChildren(), 1);
    // Renaming has to reach nested nodes as well: the copy of "inner" brings its own g3, which
    // would otherwise clash with the g3 still in the network.
    EXPECT_NE(inserted.getChildWithName(PropertyIds::Nodes).getChild(0)[PropertyIds::ID].toString(), "g3");
}

TEST_F(GraphEditorTest, KeysAndActionsEditThroughTheUndoManager)
{
    auto* n = makeChain();
    // A deep copy is needed, since a plain ValueTree is only a handle to shared data and would
    // follow every edit, making the comparison at the end meaningless.
    const auto before = n->getValueTree().createCopy();
    DspNetworkGraph graph(n);
    auto* g2 = n->getNodeWithId("g2");

    n->addToSelection(g2, 0);
    EXPECT_TRUE(DspNetworkGraph::Actions::toggleBypass(graph));
    EXPECT_TRUE(g2->isBypassed());
    EXPECT_TRUE(DspNetworkGraph::Actions::foldSelection(graph));
    EXPECT_TRUE(graph.keyPressed(juce::KeyPress(juce::KeyPress::upKey))) << "up selects the previous node";
    EXPECT_TRUE(n->getSelection().isSelected(n->getNodeWithId("g1")));

    n->getSelection().deselectAll();
    n->addToSelection(n->getNodeWithId("g1"), 0);
    // Shift extends the selection to two nodes. Arrow keys refuse this selection, while the delete
    // key below acts on it.
    n->addToSelection(g2, juce::ModifierKeys::shiftModifier);
    EXPECT_FALSE(DspNetworkGraph::Actions::handleArrowKey(graph, juce::KeyPress(juce::KeyPress::downKey)))
        << "two selected nodes: no arrow";

    EXPECT_TRUE(graph.keyPressed(juce::KeyPress(juce::KeyPress::deleteKey)));
    // A deleted node may still be found by its id, so the test accepts either outcome: the lookup
    // gives null, or the node is found but no longer sits in the root container.
    EXPECT_EQ(n->getNodeWithId("g2") != nullptr && n->isInRootContainer(n->getNodeWithId("g2")), false);
    EXPECT_FALSE(graph.keyPressed(juce::KeyPress('y', juce::ModifierKeys::commandModifier, 0)))
        << "only the key code Y redoes";

    auto* um = n->getUndoManager();
    ASSERT_NE(um, nullptr);

    // Bypassing, folding and deleting may be spread over several transactions, so everything is
    // undone until nothing is left. The tree must then match the copy, which fails if one of the
    // edits went around the undo manager.
    while (um->canUndo())
        um->undo();

    EXPECT_TRUE(n->getValueTree().isEquivalentTo(before));
}

TEST_F(GraphEditorTest, CanvasPaintsItsColours)
{
    auto* n = makeChain();
    DspNetworkGraph graph(n);
    n->addToSelection(n->getNodeWithId("g1"), 0);
    runMessages();
    auto image = graph.createComponentSnapshot(graph.getLocalBounds(), true, 1.0f);
    const auto png = runa::test::pictureFile("graph-canvas.png");
    juce::FileOutputStream out(png);
    juce::PNGImageFormat().writeImageToStream(image, out);

    // Pixel (2, 2) lies in the corner of the canvas, outside the root container, and shows the
    // plain background colour that the next check is compared with.
    EXPECT_EQ(image.getPixelAt(2, 2).getARGB(), 0xff1d1d1du);
    auto* root = graph.getRootComponent();
    // A point near the container's lower right corner, 6 pixels in from the right edge and 40 up
    // from the bottom. A position tied to the container's size keeps working when the layout
    // grows.
    const auto p = root->getPosition() + juce::Point<int>(root->getWidth() - 6, root->getHeight() - 40);
    EXPECT_NE(image.getPixelAt(p.x, p.y).getARGB(), 0xff1d1d1du) << "the container is drawn";
}

TEST_F(GraphEditorTest, PaintingReadsLevelsWhileAudioRenders)
{
    auto* n = makeChain();
    n->setNumChannels(2);
    // Preparation comes before the audio thread starts, and its 2 channels and 64 samples match
    // the block which that thread processes.
    n->prepareToPlay(44100.0, 64);
    ASSERT_TRUE(n->isPrepared());
    n->setCpuProfiling(true);
    DspNetworkGraph graph(n);
    DspNetworkGraph::Actions::toggleSignalDisplay(graph);
    ASSERT_TRUE(n->isSignalDisplayEnabled());

    // Atomic because the main thread writes it while the audio thread reads it. With a plain bool
    // this would be a data race and the loop might never see the change.
    std::atomic<bool> stop{false};
    // The lambda captures locals by reference, so the thread must be joined before they go out of
    // scope. Put no ASSERT between here and the join: it would return early and destroy a joinable
    // thread, which ends the whole process.
    std::thread audio(
        [&]
        {
            Block b(2, 64);

            while (!stop.load())
            {
                auto d = b.data();
                n->process(d);
            }
        });

    // Twenty snapshots are painted while the other thread keeps processing, so that reading and
    // storing of levels can overlap. The images are thrown away, as only the concurrent access
    // matters.
    for (int i = 0; i < 20; ++i)
    {
        auto image = graph.createComponentSnapshot(graph.getLocalBounds(), true, 1.0f);
        juce::ignoreUnused(image);
    }

    stop = true;
    // Levels are checked after the join, when no further processing can change them between two
    // expectations.
    audio.join();

    EXPECT_GT(n->getNodeWithId("g1")->getLevelValue(0, 1), 0.0f) << "levels were stored";
    auto* root = dynamic_cast<ContainerComponent*>(graph.getRootComponent());
    ASSERT_NE(root, nullptr);
    EXPECT_GT(root->getSignalThickness(0, 0, true), 0.0f);
    // The root has three children, so index 7 is out of range and must yield a thickness of zero
    // instead of an access past the end.
    EXPECT_EQ(root->getSignalThickness(7, 0, true), 0.0f) << "no such child";
}

// Adds helpers for comparing ids and menus and for writing pictures to the chain fixture.
class GraphEditorActionsTest : public GraphEditorTest
{
protected:
    // Lists the ids of the nodes in the root tree first and then those of nodes that exist but are
    // not in it. Including the second group lets a test notice a node that was created and then
    // left behind by a failed paste.
    static juce::StringArray allIds(DspNetwork& n)
    {
        juce::StringArray ids;

        for (auto* node : n.getNodesInRootTree())
            ids.add(node->getId());

        for (auto* node : n.getListOfUnusedNodes())
            ids.add(node->getId());

        return ids;
    }

    static void writePng(const juce::Image& image, const juce::String& name)
    {
        const auto png = juce::File::getCurrentWorkingDirectory().getChildFile(name);
        // A FileOutputStream continues at the end of an existing file, so an old picture has to be
        // deleted first. Otherwise the new data would be appended and viewers would go on showing
        // the old image.
        png.deleteFile();
        juce::FileOutputStream out(png);
        juce::PNGImageFormat().writeImageToStream(image, out);
    }

    /** The menu's items drawn one below the other by the popup look-and-feel. */
    static juce::Image renderMenu(const juce::PopupMenu& m)
    {
        runa::PopupLookAndFeel laf;
        const int w = 300, h = 24;
        int rows = 0;

        // A first pass counts the rows, because the image height has to be known before anything
        // can be drawn.
        for (juce::PopupMenu::MenuItemIterator it(m); it.next();)
            ++rows;

        // An empty menu would give a height of 0, so at least one pixel row is kept to have a
        // valid image to draw into.
        juce::Image image(juce::Image::ARGB, w, juce::jmax(1, rows * h), true);
        juce::Graphics g(image);
        laf.drawPopupMenuBackground(g, w, image.getHeight());
        int y = 0;

        for (juce::PopupMenu::MenuItemIterator it(m); it.next(); y += h)
        {
            const auto& item = it.getItem();
            // Restores the origin after each row. Without it the offsets would add up: the third
            // row would land at 0 + 24 + 48 = 72 instead of 48.
            juce::Graphics::ScopedSaveState s(g);
            g.setOrigin({0, y});

            if (item.isSectionHeader)
                laf.drawPopupMenuSectionHeader(g, {0, 0, w, h}, item.text);
            else
                laf.drawPopupMenuItem(g, {0, 0, w, h}, item.isSeparator, item.isEnabled, false, item.isTicked, false,
                                      item.text, {}, nullptr, nullptr);
        }

        return image;
    }

    // The parts of a menu item that the tests compare: result id, visible text and whether it can
    // be chosen.
    struct Row
    {
        int id;
        juce::String text;
        bool enabled;
    };

    // Flattens a menu into rows in display order and drops section headers. Separators are not
    // filtered, so one added to a tested menu appears as an extra row and fails the size check.
    static std::vector<Row> rowsOf(const juce::PopupMenu& m)
    {
        std::vector<Row> rows;

        for (juce::PopupMenu::MenuItemIterator it(m); it.next();)
            if (!it.getItem().isSectionHeader)
                rows.push_back({it.getItem().itemID, it.getItem().text, it.getItem().isEnabled});

        return rows;
    }
};

TEST_F(GraphEditorActionsTest, IconFactoriesRegisterEachKnownNameOnce)
{
    auto* n = makeChain();
    // The graph is created here because it owns the root undo buttons, which are one of the five
    // icon sources under test.
    DspNetworkGraph graph(n);
    KeyboardPopup::Factory popupIcons;
    ContainerComponent::MacroToolbar::Factory macroIcons;
    HelpManager help(n->getNodeWithId("g1"), n->getNodeWithId("g1")->getValueTree());
    LockedContainerExtraComponent locked(n->getNodeWithId("inner"));
    auto& undoButtons = graph.getRootUndoButtons();

    // Holds a reference to each factory, so the objects above have to outlive the table. The names
    // are those requested, while the registered list is what the factory should report afterwards;
    // it is empty for the two factories that give an icon for any name.
    const struct
    {
        runa::PathFactory& factory;
        juce::String id;
        juce::StringArray names;
        juce::StringArray registered;
        bool unknownNamesGetAnIcon;
    } cases[] = {
        {popupIcons, "", {"help"}, {"help"}, false},
        {macroIcons, "ParameterEditIcons", {"add", "drag"}, {"add", "drag"}, false},
        {help, "", {"help", "anything"}, {}, true},
        {locked, "", {"goto", "lock"}, {"goto", "lock"}, false},
        {undoButtons, "", {"undo", "redo"}, {}, true},
    };

    for (const auto& c : cases)
    {
        // Asks for each name twice, so a factory that records an id on every request would end up
        // with duplicates and fail the comparison below.
        for (int round = 0; round < 2; ++round)
            for (const auto& name : c.names)
                EXPECT_FALSE(c.factory.createPath(name).isEmpty()) << c.id << " " << name;

        EXPECT_EQ(c.factory.getId(), c.id);
        EXPECT_EQ(c.factory.createPath("no such icon").isEmpty(), !c.unknownNamesGetAnIcon) << c.names[0];
        EXPECT_EQ(c.factory.createPath("Help").isEmpty(), !c.unknownNamesGetAnIcon) << "names are case-sensitive";

        // the owners ask for their own icons first: the full list is the known names, each once
        auto registered = c.factory.getIds();
        // Both lists are sorted before comparing, so the order in which names were registered does
        // not matter, while missing, extra or repeated names still do.
        registered.sort(false);
        auto expected = c.registered;
        expected.sort(false);
        EXPECT_EQ(registered, expected) << c.names[0];
    }

    // one arrow for every name but "undo", which is the arrow turned by pi
    const auto redo = undoButtons.createPath("redo");
    EXPECT_EQ(undoButtons.createPath("anything").toString(), redo.toString());
    auto turned = redo;
    turned.applyTransform(juce::AffineTransform::rotation(juce::MathConstants<float>::pi));
    EXPECT_EQ(undoButtons.createPath("undo").toString(), turned.toString());

    // the five sets side by side, each icon in a 32 pixel cell
    juce::Image image(juce::Image::ARGB, 32 * 9, 32, true);
    juce::Graphics g(image);
    g.fillAll(juce::Colour(0xff262626));
    g.setColour(juce::Colours::white);
    int x = 0;

    for (const auto& c : cases)
        for (const auto& name : c.names)
        {
            auto p = c.factory.createPath(name);
            // Fits the icon into 24 by 24 pixels with 4 pixels of space around it in the 32 pixel
            // cell, keeping its proportions.
            p.scaleToFit((float)x + 4.0f, 4.0f, 24.0f, 24.0f, true);
            g.fillPath(p);
            x += 32;
        }

    writePng(image, "graph-editor-icons.png");
}

TEST_F(GraphEditorActionsTest, MenusListTheirIdsAndTexts)
{
    auto* n = makeChain();
    DspNetworkGraph graph(n);

    // The rows stand in display order, not in id order: 14 comes before 13 and 18 before 16. The
    // explode entry is disabled because "inner" holds no nested network.
    const std::vector<Row> wrapRows = {{10, "Wrap into DSP Network", true},
                                       {11, "Wrap into chain", true},
                                       {14, "Wrap into frame processing container", true},
                                       {13, "Wrap into multichannel container", true},
                                       {12, "Wrap into split container", true},
                                       {15, "Wrap into fix32 container", true},
                                       {18, "Wrap into clone container", true},
                                       {16, "Wrap into midichain container", true},
                                       {17, "Wrap into nomidi container", true},
                                       {19, "Wrap into soft bypass container", true},
                                       {20, "Wrap into 4x oversample container", true},
                                       {7, "Explode DSP Network", false},
                                       {8, "Replace local cable connections", true}};

    const struct
    {
        const char* name;
        // The menu is stored ready built. For the first case the comma expression selects "inner"
        // before the menu is created, since the wrap menu depends on the current selection.
        juce::PopupMenu menu;
        std::vector<Row> rows;
    } cases[] = {
        {"wrap-container",
         (n->addToSelection(n->getNodeWithId("inner"), 0), DspNetworkGraph::WrapperWithMenuBar::createWrapMenu(graph)),
         wrapRows},
        {"export",
         NodePopupEditor::createMenu("export"),
         {{1, "Export as custom CPP class", true},
          {2, "Export as project CPP class", true},
          {3, "Export as Base64 snippet", true},
          {4, "Export as template", true},
          {5, "Create screenshot", true}}},
        {"move",
         NodePopupEditor::createMenu("wrap"),
         {{11, "Wrap into chain", true},
          {12, "Wrap into split", true},
          {13, "Wrap into multi", true},
          {14, "Wrap into frame", true},
          {15, "Wrap into fix32", true},
          {16, "Wrap into midichain", true},
          {18, "Wrap into clone", true},
          {17, "Wrap into nomidi", true},
          {19, "Wrap into soft bypass", true},
          {20, "Wrap into oversample4", true}}},
        {"surround",
         NodePopupEditor::createMenu("surround"),
         {{21, "Surround with feedback", true}, {22, "Surround with M/S", true}}},
    };

    for (const auto& c : cases)
    {
        const auto rows = rowsOf(c.menu);
        // Asserted instead of expected, because the loop below uses one index for both lists and
        // would read past the shorter one.
        ASSERT_EQ(rows.size(), c.rows.size()) << c.name;

        for (size_t i = 0; i < rows.size(); ++i)
        {
            EXPECT_EQ(rows[i].id, c.rows[i].id) << c.name << " " << i;
            EXPECT_EQ(rows[i].text, c.rows[i].text) << c.name << " " << i;
            EXPECT_EQ(rows[i].enabled, c.rows[i].enabled) << c.name << " " << c.rows[i].text;
        }

        writePng(renderMenu(c.menu), juce::String("graph-menu-") + c.name + ".png");
    }

    // a node that is no container cannot become a network
    n->addToSelection(n->getNodeWithId("g1"), 0);
    EXPECT_FALSE(rowsOf(DspNetworkGraph::WrapperWithMenuBar::createWrapMenu(graph)).front().enabled);
}

TEST_F(GraphEditorActionsTest, PasteTakesTheSnippetAfterTheMarkerWithNewIds)
{
    auto* n = makeChain();
    auto* root = n->getRootNode();

    // a copy of "inner" whose parameter drives its own "g3"
    auto snippet = n->getNodeWithId("inner")->getValueTree().createCopy();
    // The tree is put together by hand as parameter, connections, connection, with the target id
    // g3. That id must be rewritten with the node's new one, or the pasted parameter would drive
    // the original g3.
    juce::ValueTree connection(PropertyIds::Connection);
    connection.setProperty(PropertyIds::NodeId, "g3", nullptr);
    connection.setProperty(PropertyIds::ParameterId, "Gain", nullptr);
    juce::ValueTree connections(PropertyIds::Connections);
    connections.appendChild(connection, nullptr);
    juce::ValueTree parameter(PropertyIds::Parameter);
    parameter.setProperty(PropertyIds::ID, "P", nullptr);
    parameter.appendChild(connections, nullptr);
    snippet.getOrCreateChildWithName(PropertyIds::Parameters, nullptr).appendChild(parameter, nullptr);

    // Text in front of the marker is allowed and skipped, so a snippet still works when it was
    // copied along with some surrounding words.
    const auto text = "copied: WeaveNet" + runa::writeValueTreeAsBase64(snippet, true);
    auto* pasted = DspNetworkGraph::Actions::pasteSnippet(root, 1, text);
    ASSERT_NE(pasted, nullptr);

    auto nodes = root->getValueTree().getChildWithName(PropertyIds::Nodes);
    ASSERT_EQ(nodes.getNumChildren(), 4);
    EXPECT_EQ(nodes.getChild(1), pasted->getValueTree()) << "inserted at the index";
    EXPECT_TRUE(n->getSelection().isSelected(juce::WeakReference<NodeBase>(pasted)));
    EXPECT_EQ(n->getSelection().getNumSelected(), 1);

    const auto ids = allIds(*n);
    // Five nodes from the fixture plus the pasted container and its child make seven. Comparing
    // this with the list freed of duplicates shows that no id occurs twice.
    EXPECT_EQ(ids.size(), 7);
    auto unique = ids;
    unique.removeDuplicates(false);
    EXPECT_EQ(unique.size(), ids.size()) << ids.joinIntoString(" ");

    const auto newG3 = pasted->getValueTree().getChildWithName(PropertyIds::Nodes).getChild(0)[PropertyIds::ID];
    EXPECT_NE(newG3.toString(), "g3");
    EXPECT_EQ(pasted->getValueTree()
                  .getChildWithName(PropertyIds::Parameters)
                  .getChild(0)
                  .getChildWithName(PropertyIds::Connections)
                  .getChild(0)[PropertyIds::NodeId],
              newG3)
        << "the connection follows the new id";
}

TEST_F(GraphEditorActionsTest, TextThatDoesNotDecodeOrCreatePastesNothing)
{
    // Created before any paste, so that error windows raised by failing pastes are collected in
    // its list and can be examined at the end.
    runa::test::ScriptedDialogPresenter dialogs;
    auto* n = makeChain();
    auto* root = n->getRootNode();

    juce::ValueTree notANode(PropertyIds::Parameter);
    notANode.setProperty(PropertyIds::ID, "x", nullptr);
    // The first child can be built and the second cannot. This checks that a paste failing halfway
    // also removes the part it had already created.
    auto unknownChild = node("container.chain", "c", {node("test.gain", "fresh"), node("nowhere.nothing", "x")});

    // ids that collide with the network's and a child without a factory path
    juce::ValueTree noPath(PropertyIds::Node);
    noPath.setProperty(PropertyIds::ID, "g1", nullptr);
    auto collidingWithoutPath = node("container.chain", "net", {});
    collidingWithoutPath.getOrCreateChildWithName(PropertyIds::Nodes, nullptr).appendChild(noPath, nullptr);
    auto collidingInner = node("container.chain", "inner", {node("test.gain", "g3")});
    // A ValueTree can have only one parent, and noPath already belongs to the tree above, so a
    // copy is appended here.
    collidingInner.getChildWithName(PropertyIds::Nodes).appendChild(noPath.createCopy(), nullptr);

    // a parameter that drives the network's own "g1", in a container that cannot be built
    auto drivingOutside = node("container.chain", "net", {});
    drivingOutside.getOrCreateChildWithName(PropertyIds::Nodes, nullptr).appendChild(noPath.createCopy(), nullptr);
    juce::ValueTree connection(PropertyIds::Connection);
    connection.setProperty(PropertyIds::NodeId, "g1", nullptr);
    connection.setProperty(PropertyIds::ParameterId, "Gain", nullptr);
    juce::ValueTree parameter(PropertyIds::Parameter);
    parameter.setProperty(PropertyIds::ID, "P", nullptr);
    parameter.getOrCreateChildWithName(PropertyIds::Connections, nullptr).appendChild(connection, nullptr);
    drivingOutside.getOrCreateChildWithName(PropertyIds::Parameters, nullptr).appendChild(parameter, nullptr);

    // The cases go from text without a usable payload, through trees of the wrong type and nodes
    // that cannot be built, to oversized input. The last one is 8 characters longer than
    // maxSnippetLength, because the marker is added to a payload of that length.
    const juce::String cases[] = {
        "",
        "some text",
        "WeaveNet",
        "WeaveNet!!not base64",
        "WeaveNet" + runa::writeValueTreeAsBase64(notANode, true),
        "WeaveNet" + runa::writeValueTreeAsBase64(node("nowhere.nothing", "x"), true),
        "WeaveNet" + runa::writeValueTreeAsBase64(unknownChild, true),
        "WeaveNet" + runa::writeValueTreeAsBase64(collidingWithoutPath, true),
        "WeaveNet" + runa::writeValueTreeAsBase64(collidingInner, true),
        "WeaveNet" + runa::writeValueTreeAsBase64(drivingOutside, true),
        inflatingSnippet(),
        "WeaveNet" + juce::String::repeatedString("A", KeyboardPopup::maxSnippetLength),
    };

    const auto before = n->getValueTree().createCopy();
    const auto idsBefore = allIds(*n);
    auto* um = n->getUndoManager();
    ASSERT_NE(um, nullptr);
    // Opens an empty transaction, so any action recorded during the loop shows up as a count above
    // zero and cannot be mistaken for an earlier edit.
    um->beginNewTransaction();
    const auto undoBefore = um->getUndoDescriptions();

    for (const auto& text : cases)
    {
        EXPECT_EQ(DspNetworkGraph::Actions::pasteSnippet(root, 0, text), nullptr) << text.substring(0, 40);
        EXPECT_TRUE(n->getValueTree().isEquivalentTo(before)) << text.substring(0, 40) << "\n"
                                                              << n->getValueTree().toXmlString();
        // The tree comparison alone would miss a node object that was created but never inserted;
        // the id list includes unused nodes and reveals it.
        EXPECT_EQ(allIds(*n), idsBefore) << "no node is left behind: " << text.substring(0, 40);
        EXPECT_EQ(um->getNumActionsInCurrentTransaction(), 0) << "nothing to undo: " << text.substring(0, 40);
        EXPECT_EQ(um->getUndoDescriptions(), undoBefore);
    }

    // the children that cannot be built are reported once the paste is done
    runMessages();
    ASSERT_FALSE(dialogs.windows.empty());
    bool named = false;

    // Each window must be an error, but only one of them has to name the factory path that could
    // not be found, since the cases fail for different reasons.
    for (const auto& w : dialogs.windows)
    {
        EXPECT_EQ(w.title, "Error");
        named = named || w.bodyText.contains("nowhere.nothing");
    }

    EXPECT_TRUE(named);
}

TEST_F(GraphEditorActionsTest, AnAppliedValueReplacesTheNodeWithUndo)
{
    auto* n = makeChain();
    auto* g1 = n->getNodeWithId("g1");
    const auto before = g1->getValueTree().createCopy();

    juce::DynamicObject::Ptr object(new juce::DynamicObject());
    object->setProperty(PropertyIds::ID, "g1");
    object->setProperty(PropertyIds::FactoryPath, "test.gain");
    object->setProperty(PropertyIds::Comment, "applied");

    // Four values that must change nothing: no value, an empty array, the object without an array
    // around it, and an array whose element is a number. Only an array with an object in it is
    // applied.
    const juce::var ignored[] = {juce::var(), juce::var(juce::Array<juce::var>()), juce::var(object.get()),
                                 juce::var(juce::Array<juce::var>{5})};

    EXPECT_FALSE(DspNetworkGraph::Actions::applyToNode(nullptr, juce::Array<juce::var>{object.get()}));

    for (const auto& v : ignored)
    {
        EXPECT_FALSE(DspNetworkGraph::Actions::applyToNode(g1, v)) << juce::JSON::toString(v);
        EXPECT_TRUE(g1->getValueTree().isEquivalentTo(before)) << juce::JSON::toString(v);
    }

    // Starts a fresh transaction so that the single undo below takes back the whole replacement
    // and nothing before it.
    n->getUndoManager()->beginNewTransaction();
    ASSERT_TRUE(DspNetworkGraph::Actions::applyToNode(g1, juce::Array<juce::var>{object.get()}));
    // The pointer g1 is still used after the replacement, so the same node object has to carry the
    // new properties, and after the undo the old ones.
    EXPECT_EQ(g1->getValueTree()[PropertyIds::Comment].toString(), "applied");
    n->getUndoManager()->undo();
    EXPECT_TRUE(g1->getValueTree().isEquivalentTo(before));
}

TEST_F(GraphEditorActionsTest, TheJsonEditorOfTheOnlySelectedNodeWritesEveryAppliedEditBack)
{
    auto* n = makeChain();
    auto* g1 = n->getNodeWithId("g1");
    runa::ZoomableViewport viewport(new DspNetworkGraph(n));
    viewport.setSize(1000, 800);
    auto& graph = *dynamic_cast<DspNetworkGraph*>(viewport.getContentComponent());
    runMessages();

    EXPECT_FALSE(DspNetworkGraph::Actions::editJson(graph)) << "nothing selected";
    n->addToSelection(g1, 0);
    n->addToSelection(n->getNodeWithId("g2"), juce::ModifierKeys::shiftModifier);
    EXPECT_FALSE(DspNetworkGraph::Actions::editJson(graph)) << "two selected";
    // A refused call must not leave an empty window open, so the viewport is checked before the
    // valid attempt.
    EXPECT_EQ(viewport.getCurrentModalWindow(), nullptr);

    // Selecting g1 without modifiers drops g2 from the selection, which leaves the one node that
    // the editor requires.
    n->addToSelection(g1, 0);
    ASSERT_TRUE(DspNetworkGraph::Actions::editJson(graph));
    ASSERT_NE(viewport.getCurrentModalWindow(), nullptr);
    auto* editor = dynamic_cast<runa::JSONEditor*>(viewport.getCurrentModalWindow()->getContent());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->getName(), "Editing JSON");
    EXPECT_EQ(editor->getWidth(), 400);
    EXPECT_EQ(editor->getHeight(), 400);
    EXPECT_FALSE(editor->getCodeEditor().isReadOnly());

    auto shown = juce::JSON::parse(editor->getDocument().getAllContent());
    // The document is an array with one object, the same form that applyToNode accepts, so edited
    // text can be applied without rewrapping.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0][PropertyIds::ID].toString(), "g1");

    // each apply writes, and each is undone by itself; a later selection does not redirect it
    const auto before = g1->getValueTree().createCopy();
    // With nothing selected, the edits below can reach g1 only if the editor remembered its node
    // when it was opened.
    n->getSelection().deselectAll();

    for (auto* comment : {"first", "second"})
    {
        // The element is a reference-counted object, so setting the property changes it in place
        // and the next toString of the array contains the new comment.
        shown[0].getDynamicObject()->setProperty(PropertyIds::Comment, comment);
        editor->getDocument().replaceAllContent(juce::JSON::toString(shown));
        // One transaction per apply is what makes the two undo steps below separate: the first
        // returns to "first", the second to the original tree.
        n->getUndoManager()->beginNewTransaction();
        ASSERT_TRUE(editor->apply());
        EXPECT_EQ(g1->getValueTree()[PropertyIds::Comment].toString(), comment);
    }

    n->getUndoManager()->undo();
    EXPECT_EQ(g1->getValueTree()[PropertyIds::Comment].toString(), "first");
    n->getUndoManager()->undo();
    EXPECT_TRUE(g1->getValueTree().isEquivalentTo(before));
    // Closes the editor window before the viewport and graph are destroyed. The editor pointer
    // must not be used after this.
    viewport.setCurrentModalWindow(nullptr, {});
}

TEST_F(GraphEditorActionsTest, ExplodingANestedNetworkPutsACopyWithUniqueIdsInItsPlace)
{
    auto* n = makeChain();
    auto* g1 = n->getNodeWithId("g1");
    EXPECT_FALSE(DspNetworkGraph::Actions::explodeNetwork(g1)) << "no nested network";
    EXPECT_FALSE(DspNetworkGraph::Actions::explodeNetwork(nullptr));

    // The nested network contains one id that is taken outside, g2, and two that are free, emb and
    // x. Only the taken one should be changed in the copy.
    auto inner = network("emb", node("container.chain", "emb", {node("test.gain", "g2"), node("test.gain", "x")}));
    auto* embedded = holder->addEmbeddedNetwork(n, inner, nullptr);
    g1->setEmbeddedNetwork(embedded);

    // This is a live handle to the network's child list, so later checks see changes without
    // fetching it again, while the copy on the next line stays as it was.
    const auto nodes = n->getRootNode()->getValueTree().getChildWithName(PropertyIds::Nodes);
    const auto before = nodes.createCopy();
    n->getUndoManager()->beginNewTransaction();
    ASSERT_TRUE(DspNetworkGraph::Actions::explodeNetwork(g1));
    EXPECT_TRUE(nodes.isEquivalentTo(before)) << "the tree is replaced later, on the message thread";

    runMessages();
    // The count stays the same because the copy takes the place of g1 at index 0 and is not added
    // next to it.
    ASSERT_EQ(nodes.getNumChildren(), before.getNumChildren());
    const auto copy = nodes.getChild(0);
    EXPECT_EQ(copy[PropertyIds::ID].toString(), "emb");
    const auto children = copy.getChildWithName(PropertyIds::Nodes);
    ASSERT_EQ(children.getNumChildren(), 2);
    EXPECT_NE(children.getChild(0)[PropertyIds::ID].toString(), "g2") << "g2 is taken in the outer network";
    EXPECT_EQ(children.getChild(1)[PropertyIds::ID].toString(), "x");
    EXPECT_TRUE(inner.getChild(0).getChildWithName(PropertyIds::Nodes).getChild(0)[PropertyIds::ID] == "g2")
        << "the nested network keeps its tree";

    auto* made = n->getNodeWithId("emb");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getParentNode(), n->getRootNode());
    // The new container becomes the only selected item, so a following command acts on it and not
    // on the node it replaced.
    ASSERT_EQ(n->getSelection().getNumSelected(), 1);
    EXPECT_EQ(n->getSelection().getSelectedItem(0).get(), made);

    n->getUndoManager()->undo();
    EXPECT_TRUE(nodes.isEquivalentTo(before));

    // the wrap menu's "Explode DSP Network" of the node's component does the same
    DspNetworkGraph graph(n);
    runMessages();
    auto* nc = graph.getComponent(g1);
    ASSERT_NE(nc, nullptr);
    // 7 is the id of the explode row in the wrap menu. The call goes through the component's menu
    // handler, so it checks that the id is routed to the same action.
    nc->handlePopupMenuResult(7);
    runMessages();
    EXPECT_EQ(nodes.getChild(0).getChildWithName(PropertyIds::Nodes).getNumChildren(), 2);
}

TEST_F(GraphEditorActionsTest, ThePrepareSettingsCheckRecordsTheFirstMismatch)
{
    auto* n = makeChain();
    DspNetworkGraph graph(n);
    auto* g1 = n->getNodeWithId("g1");
    auto* nc = graph.getComponent(g1);
    ASSERT_NE(nc, nullptr);

    const auto specs = [](int channels, double rate, int block)
    {
        PrepareSpecs ps;
        ps.numChannels = channels;
        ps.sampleRate = rate;
        ps.blockSize = block;
        return ps;
    };

    // Channels are compared first, then sample rate, then block size, and only the first
    // difference is reported. The second case differs in all three but yields only the channel
    // mismatch 2 against 1. If either side is all zero, nothing is compared.
    const struct
    {
        PrepareSpecs expected, actual;
        Error error;
    } cases[] = {
        {specs(2, 44100.0, 512), specs(2, 44100.0, 512), {}},
        {specs(2, 44100.0, 512), specs(1, 48000.0, 64), {Error::ChannelMismatch, 2, 1}},
        {specs(2, 44100.0, 512), specs(2, 48000.0, 64), {Error::SampleRateMismatch, 44100, 48000}},
        {specs(2, 44100.0, 512), specs(2, 44100.0, 64), {Error::BlockSizeMismatch, 512, 64}},
        {specs(0, 0.0, 0), specs(1, 48000.0, 64), {}},
        {specs(2, 44100.0, 512), specs(0, 0.0, 0), {}},
    };

    for (const auto& c : cases)
    {
        // an earlier error goes first
        n->getErrorHandler().addError(g1, Error(Error::InitialisationError, 0, 0));
        nc->setSpecsToCheck(c.expected, c.actual);
        EXPECT_TRUE(nc->isSpecCheckPending());
        EXPECT_TRUE(n->getErrorHandler().hasError(g1, Error::InitialisationError)) << "checked later";
        // The check waits for the message loop, so the pending flag and the old error are tested
        // before this call and the outcome after it.
        runMessages(20);
        EXPECT_FALSE(nc->isSpecCheckPending());

        const auto e = n->getErrorHandler().getErrorForNode(g1);
        EXPECT_EQ(e.error, c.error.error) << c.actual.numChannels << " " << c.actual.blockSize;
        EXPECT_EQ(e.expected, c.error.expected);
        EXPECT_EQ(e.actual, c.error.actual);
    }
}

TEST_F(GraphEditorActionsTest, FitAndSelectionZoomAddTheirMargins)
{
    auto* n = makeChain();
    auto* graph = new DspNetworkGraph(n);
    runa::ZoomableViewport viewport(graph);
    viewport.setSize(800, 600);
    runMessages();

    auto* root = graph->getRootComponent();
    ASSERT_NE(root, nullptr);
    // The fit area is the root's rectangle with 20 pixels added on every side; the selection zoom
    // further down adds only 10.
    EXPECT_EQ(DspNetworkGraph::Actions::getFitArea(*graph), root->getBounds().expanded(20));
    EXPECT_TRUE(DspNetworkGraph::Actions::getSelectionZoomArea(*graph).isEmpty()) << "nothing selected";

    auto* g1 = graph->getComponent(n->getNodeWithId("g1"));
    auto* g3 = graph->getComponent(n->getNodeWithId("g3"));
    ASSERT_NE(g1, nullptr);
    ASSERT_NE(g3, nullptr);
    n->addToSelection(n->getNodeWithId("g1"), 0);
    // The command modifier adds g3 to the selection and keeps g1, so the area has to span both
    // nodes.
    n->addToSelection(n->getNodeWithId("g3"), juce::ModifierKeys::commandModifier);
    // g3 sits inside the nested container, so its own bounds are relative to a different parent
    // than those of g1. Both are converted to graph coordinates before the union is taken, as
    // mixing the two systems would give a wrong rectangle.
    const auto both =
        graph->getLocalArea(g1, g1->getLocalBounds()).getUnion(graph->getLocalArea(g3, g3->getLocalBounds()));
    EXPECT_EQ(DspNetworkGraph::Actions::getSelectionZoomArea(*graph), both.expanded(10));

    EXPECT_TRUE(DspNetworkGraph::Actions::fitToContent(*graph));
    EXPECT_TRUE(DspNetworkGraph::Actions::zoomToSelection(*graph));
}

} // namespace
} // namespace test
} // namespace weavenet
