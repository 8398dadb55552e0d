// A script effect whose script builds, through the interpreter, table,
// slider-pack, audio-file and display-buffer nodes; their data editors are
// shown inside real node components, zoomed and recoloured. Most slot-menu
// cases run on a copy of the script's network whose holder hosts two tables;
// one runs on a table the effect's own script registers.

#include "editors/graph/NodeComponent.h"
#include "scripting/modules/JavascriptMasterEffect.h"
#include "tests/RenderedImage.h"
#include "tests/resources/dialogs/ScriptedDialogPresenter.h"
#include "tests/scripting/modules/ScriptEffectFixture.h"
#include "tests/ui/data/EditorTestEvents.h"
#include "ui/data/ModPlotter.h"
#include "ui/data/TableEditor.h"
#include "weavenet/hosting/OpaqueNode.h"
#include "weavenet/network/DspNetwork.h"
#include "weavenet/node/OpaqueNodeDataHolder.h"
#include "weavenet/node/PropertyIds.h"
#include "weavenet/node/WrapperNode.h"

#include <atomic>
#include <thread>

namespace runa
{
namespace test
{
namespace
{

namespace wn = weavenet;
namespace ids = weavenet::PropertyIds;
using wn::data::ui::pimpl::editor_base;
using DataType = kolt::ExternalData::DataType;

/** A network holder that hosts two shared tables. */
class TableHost : public wn::test::TestHolder, public kolt::ExternalDataHolderWithForcedUpdate
{
public:
    // Two tables make the indices 0 and 1 valid, which the slot menu shows as "#1" and "#2".
    TableHost()
    {
        for (int i = 0; i < 2; ++i)
            tables.add(new SampleLookupTable());
    }

    int getNumDataObjects(DataType t) const override { return t == DataType::Table ? tables.size() : 0; }
    // The juce array returns null for an index outside its range, so a slot set to index 2 finds
    // no table here.
    Table* getTable(int i) override { return tables[i].get(); }
    SliderPackData* getSliderPack(int) override { return nullptr; }
    MultiChannelAudioBuffer* getAudioFile(int) override { return nullptr; }
    FilterDataObject* getFilterData(int) override { return nullptr; }
    SimpleRingBuffer* getDisplayBuffer(int) override { return nullptr; }
    // Reports success without touching the tables, so their number stays at two.
    bool removeDataObject(DataType, int) override { return true; }

    // The array shares ownership of the tables. Replacing an entry with set() drops the host's
    // reference to the old table but tells no slot about it, which the forced update test relies
    // on.
    juce::ReferenceCountedArray<SampleLookupTable> tables;
};

// Sets up two networks with the same nodes: the one the script builds, whose holder is the effect,
// and a copy whose holder is the TableHost. Tests put editors on a shared board with show() or
// place(), let pending messages run with settle() and then check bounds, slot properties or
// pixels.
class NodeDataEditorTest : public ScriptEffectTest
{
protected:
    void SetUp() override
    {
        fx = addEffectOnNewSynth<JavascriptMasterEffect>("ScriptFX", "Script FX1", 48000.0, BlockSize);
        ASSERT_NE(fx, nullptr);

        const juce::String script = "const var n = Engine.createDspNetwork(\"net\");\n"
                                    "n.createAndAdd(\"math.table\", \"t1\", \"net\");\n"
                                    "n.createAndAdd(\"math.table\", \"t2\", \"net\");\n"
                                    "n.createAndAdd(\"math.pack\", \"p\", \"net\");\n"
                                    "n.createAndAdd(\"core.file_player\", \"f\", \"net\");\n"
                                    "n.createAndAdd(\"core.peak\", \"pk\", \"net\");\n";

        // The script has to compile before the active network is fetched, since it is the script
        // that creates it.
        const auto r = compile(*fx, {{0, script}});
        ASSERT_TRUE(r.wasOk()) << r.getErrorMessage();
        network = fx->getActiveNetwork();
        ASSERT_NE(network, nullptr);
        network->setEnableUndoManager(true);

        // The deep copy of the tree keeps the two networks apart: a property set on a node of one
        // does not reach the node with the same id in the other.
        hosted = host.getOrCreate(network->getValueTree().createCopy());
        ASSERT_NE(hosted, nullptr);
        hosted->setEnableUndoManager(true);
    }

    // Releases from the outside in: data editors first, then the node components that contain
    // them, then the holders whose slots they show. The opaque nodes the holders were built from
    // go later, with the fixture's members.
    void TearDown() override
    {
        extras.clear();
        components.clear();
        holders.clear();
    }

    /** The node's data editor inside a node component of the board. */
    editor_base* show(const juce::String& id, int x, int y, wn::DspNetwork* from = nullptr)
    {
        auto* n = (from != nullptr ? from : network)->getNodeWithId(id);
        // The cast also yields null for a null node, so an unknown id and a node that is no
        // wrapper both end in a null result.
        auto* w = dynamic_cast<wn::WrapperNode*>(n);

        if (w == nullptr)
            return nullptr;

        // place() takes ownership before the cast, so a component of another type is still
        // released at teardown even though the caller gets null.
        return dynamic_cast<editor_base*>(place(n, w->createExtraComponent(), x, y));
    }

    // Takes ownership of the extra component and returns it for convenience. With null it returns
    // early and leaves no empty node component on the board.
    juce::Component* place(wn::NodeBase* n, juce::Component* extra, int x, int y)
    {
        if (extra == nullptr)
            return nullptr;

        auto* nc = components.add(new wn::NodeComponent(n));
        // Leaves 10 pixels at the left, right and bottom and 30 at the top. An editor of 512 by
        // 130 gets a node component of 532 by 170.
        nc->setBounds(x, y, extra->getWidth() + 20, extra->getHeight() + 40);
        extra->setTopLeftPosition(10, 30);
        // A juce component does not own its children, so the extra goes into its own array as well
        // as into the node component.
        nc->addAndMakeVisible(extras.add(extra));
        board.addAndMakeVisible(nc);
        return extra;
    }

    /** A script effect whose script registers table 0 and builds a network
        with one table node "t1"; null when the compile fails. */
    JavascriptMasterEffect* addSharedTableEffect(const juce::String& id)
    {
        // Table 0 registered here is what the slot menu later offers as "#1".
        const juce::String script = "const var shared = Engine.createAndRegisterTableData(0);\n"
                                    "const var n = Engine.createDspNetwork(\"net\");\n"
                                    "n.createAndAdd(\"math.table\", \"t1\", \"net\");\n";

        auto* p = addEffectOnNewSynth<JavascriptMasterEffect>("ScriptFX", id, 48000.0, BlockSize);

        // The order of the tests matters: a missing effect must not be compiled, and the network
        // exists only after a successful compile.
        if (p == nullptr || !compile(*p, {{0, script}}).wasOk() || p->getActiveNetwork() == nullptr)
            return nullptr;

        return p;
    }

    // Converts through all parents in between, because snapshots are taken of the board and pixel
    // positions must be in its coordinates.
    juce::Rectangle<int> inBoard(juce::Component* c) { return board.getLocalArea(c, c->getLocalBounds()); }

    /** The pixels of the row brighter than the threshold. */
    static int countBright(const juce::Image& img, juce::Rectangle<int> area, float threshold)
    {
        // Works for a rectangle of any height. The right and bottom bounds are exclusive, and
        // pixels outside the image read as transparent and are not counted.
        int n = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += img.getPixelAt(x, y).getBrightness() > threshold ? 1 : 0;

        return n;
    }

    // Runs the message loop for 30 ms. Needed after triggerClick(), which posts the click instead
    // of running it at once, and before checking anything else that arrives as a message.
    static void settle() { juce::MessageManager::getInstance()->runDispatchLoopUntil(30); }

    juce::Image snapshot(const char* name, int height = 700)
    {
        // 1100 pixels hold two columns: a node at x 560 with a 512-pixel editor ends at 1092.
        board.setSize(1100, height);
        return renderOnBlack(board, name);
    }

    // Declared before the arrays of editors and holders, so the shared tables are destroyed after
    // them.
    TableHost host;
    wn::DspNetwork* hosted = nullptr;
    juce::Component board;
    // Declared before the holders, which are built from references to these nodes and so have to
    // be destroyed first.
    juce::OwnedArray<wn::OpaqueNode> opaqueNodes;
    juce::OwnedArray<wn::OpaqueNodeDataHolder> holders;
    juce::OwnedArray<juce::Component> components;
    juce::OwnedArray<juce::Component> extras;
    JavascriptMasterEffect* fx = nullptr;
    wn::DspNetwork* network = nullptr;
};

// Compares the layout numbers with and without a drag source. Bounds are taken with zero origin
// because place() moves the editor to (10, 30) inside its node component.
TEST_F(NodeDataEditorTest, EditorsWrapTheStockComponentsInBothLayouts)
{
    // Rows 180 pixels apart leave a gap of 10 below node components that are 170 high.
    auto* table = show("t1", 0, 0);
    auto* pack = show("p", 0, 180);
    auto* audio = show("f", 0, 360);
    auto* peak = show("pk", 560, 0);
    ASSERT_TRUE(table != nullptr && pack != nullptr && audio != nullptr && peak != nullptr);

    auto* tableEditor = dynamic_cast<TableEditor*>(table->getDataEditor());
    ASSERT_NE(tableEditor, nullptr);
    EXPECT_EQ(tableEditor->getEditModifiers(),
              juce::ModifierKeys(juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier))
        << "a Ctrl-click in the graph selects nodes";
    EXPECT_NE(dynamic_cast<SliderPack*>(pack->getDataEditor()), nullptr);
    auto* audioEditor = dynamic_cast<XYZMultiChannelAudioBufferEditor*>(audio->getDataEditor());
    ASSERT_NE(audioEditor, nullptr);
    EXPECT_GE(audioEditor->getButtons().size(), 3) << "single sample, sample map and SFZ";

    // without a drag source: 28-pixel margins, the button low in the right one
    for (auto* e : {table, pack, audio})
    {
        EXPECT_EQ(e->getBounds().withZeroOrigin(), juce::Rectangle<int>(0, 0, 512, 130));
        EXPECT_EQ(e->getDragger(), nullptr);
        // 512 less two margins of 28 leaves 456, and 130 less the 3 pixels at the top leaves 127.
        EXPECT_EQ(e->getDataEditor()->getBounds(), juce::Rectangle<int>(28, 3, 456, 127));
        // The button sits 3 pixels from the right and bottom edges, 487 + 22 = 509 and 105 + 22 =
        // 127, which centres it in the 28-pixel margin.
        EXPECT_EQ(e->getMenuButton().getBounds(), juce::Rectangle<int>(487, 105, 22, 22));
    }

    // a modulation source's display: the plotter's own size, the strip below
    auto* plotter = dynamic_cast<ModPlotter*>(peak->getDataEditor());
    ASSERT_NE(plotter, nullptr);
    ASSERT_NE(peak->getDragger(), nullptr);
    EXPECT_EQ(peak->getBounds().withZeroOrigin(), juce::Rectangle<int>(0, 0, 256, 80));
    // The plotter ends at 42, which leaves a strip of 38 pixels for the button and the drag
    // source.
    EXPECT_EQ(plotter->getBounds(), juce::Rectangle<int>(0, 3, 256, 39));
    EXPECT_EQ(peak->getMenuButton().getBounds(), juce::Rectangle<int>(231, 55, 22, 22));
    // The drag source keeps 30 pixels free on both sides, 256 - 60 = 196, so it clears the menu
    // button that starts at 231.
    EXPECT_EQ(peak->getDragger()->getBounds(), juce::Rectangle<int>(30, 54, 196, 24));

    // a table with the drag source at 512 by 130
    auto* slot = table->getSlot();
    auto* dragged = dynamic_cast<editor_base*>(
        place(network->getNodeWithId("t1"), editor_base::create(nullptr, slot, true), 560, 180));
    ASSERT_NE(dragged, nullptr);
    EXPECT_EQ(dragged->getBounds().withZeroOrigin(), juce::Rectangle<int>(0, 0, 512, 130));
    // The same strip of 38 pixels is taken off the height here: 3 + 89 = 92, and 130 - 92 = 38.
    // Without side margins the table uses the full width.
    EXPECT_EQ(dragged->getDataEditor()->getBounds(), juce::Rectangle<int>(0, 3, 512, 89));
    EXPECT_EQ(dragged->getMenuButton().getBounds(), juce::Rectangle<int>(487, 105, 22, 22));
    EXPECT_EQ(dragged->getDragger()->getBounds(), juce::Rectangle<int>(30, 104, 452, 24));

    // the node reports the size its editor takes
    auto* w = dynamic_cast<wn::WrapperNode*>(network->getNodeWithId("pk"));
    // The reported height is 10 more than the 80 pixels of the editor itself.
    EXPECT_EQ(w->getExtraComponentBounds(), juce::Rectangle<int>(0, 0, 256, 90));

    auto img = snapshot("node_data_editors.png");
    const auto tableArea = inBoard(table->getDataEditor());
    // Sampling every second pixel both ways gives 228 * 64 = 14592 samples, so the limit of 1000
    // asks for about 7 % of them to be lit.
    int lit = 0;

    for (int y = tableArea.getY(); y < tableArea.getBottom(); y += 2)
        for (int x = tableArea.getX(); x < tableArea.getRight(); x += 2)
            lit += img.getPixelAt(x, y).getBrightness() > 0.05f ? 1 : 0;

    EXPECT_GT(lit, 1000) << "the table editor draws its box and curve";
}

// Drives the switch through the real menu button with a scripted answer, then compares data,
// toggle state and pixels before and after an undo.
TEST_F(NodeDataEditorTest, SlotMenuSwitchesToSharedDataUndoablyWithFrameAndBadge)
{
    auto* table = show("t1", 0, 0, hosted);
    ASSERT_NE(table, nullptr);
    auto* slot = table->getSlot();
    ASSERT_EQ(hosted->getExternalDataHolder(), &host);
    auto* embedded = slot->getCurrentData();

    // a second node on shared table 2, whose object the host then replaces
    auto* second = show("t2", 0, 180, hosted);
    ASSERT_NE(second, nullptr);
    // Set without an undo manager, so this preparation leaves no step in the history that the undo
    // below could hit.
    second->getSlot()->getDataTree().setProperty(ids::Index, 1, nullptr);
    settle();
    // Swapping the object in the host sends no notification, so the second slot still holds the
    // old table. The next check fixes that starting point; without it the forced update could not
    // be told from a slot that was already up to date.
    host.tables.set(1, new SampleLookupTable());
    EXPECT_NE(second->getSlot()->getCurrentData(), host.getTable(1));

    // Starts a transaction of its own, so that one undo() takes back just the switch.
    hosted->getUndoManager()->beginNewTransaction();
    ScriptedDialogPresenter presenter;
    std::vector<std::pair<int, bool>> shown;
    // Records id and tick of the items and answers with item 3. Item 1 is the embedded data and
    // the shared slots start at 2, so the index is the id minus 2 and item 3 selects index 1.
    presenter.onMenu = [&shown](const juce::PopupMenu& m)
    {
        for (juce::PopupMenu::MenuItemIterator it(m); it.next();)
            shown.push_back({it.getItem().itemID, it.getItem().isTicked});

        return 3;
    };

    table->getMenuButton().triggerClick();
    settle();

    ASSERT_EQ(presenter.menus.size(), 1u);
    EXPECT_EQ(presenter.menus[0], juce::StringArray({"Embedded", "External Table Slot #1", "External Table Slot #2",
                                                     "Add new external Table"}));
    const std::vector<std::pair<int, bool>> expectedItems{{1, true}, {2, false}, {3, false}, {4, false}};
    EXPECT_EQ(shown, expectedItems);

    // Index 1 stands for "External Table Slot #2", while -1 means embedded data.
    EXPECT_EQ(static_cast<int>(slot->getDataTree()[ids::Index]), 1);
    EXPECT_EQ(slot->getCurrentData(), host.getTable(1));
    EXPECT_EQ(table->getCurrentData(), host.getTable(1));
    EXPECT_TRUE(table->getMenuButton().getToggleState());

    // the switch's forced update took the second node to the host's new table
    EXPECT_EQ(second->getSlot()->getCurrentData(), host.getTable(1));
    EXPECT_EQ(second->getCurrentData(), host.getTable(1));

    // the dashed white frame around the data editor and the slot number
    const auto frame = inBoard(table->getDataEditor());
    const auto topEdge = frame.withHeight(1);
    // A patch of 16 by 14 pixels, 5 in from the top left corner, where the slot number is drawn.
    const auto badge = frame.reduced(5).withSize(16, 14);
    auto img = snapshot("node_data_editor_external.png");
    // These counts include what the table itself draws there. The same areas are counted again
    // after the undo, and the difference leaves the frame and the badge.
    const int externalEdge = countBright(img, topEdge, 0.3f);
    const int externalBadge = countBright(img, badge, 0.6f);

    // the ticked entry follows; undo goes back to the embedded table
    shown.clear();
    // The presenter answers 3 again and so picks the entry that is already ticked. The index stays
    // at 1, and a single undo still leads back to -1.
    table->getMenuButton().triggerClick();
    settle();
    EXPECT_TRUE(shown[2].second);
    EXPECT_FALSE(shown[0].second);

    hosted->getUndoManager()->undo();
    settle();
    EXPECT_EQ(static_cast<int>(slot->getDataTree()[ids::Index]), -1);
    EXPECT_EQ(slot->getCurrentData(), embedded);
    EXPECT_EQ(table->getCurrentData(), embedded);
    EXPECT_FALSE(table->getMenuButton().getToggleState());

    img = snapshot("node_data_editor_embedded.png");
    const int embeddedEdge = countBright(img, topEdge, 0.3f);
    const int embeddedBadge = countBright(img, badge, 0.6f);

    // 3 on and 2 off: about 60 % of the edge is lit by the dashes
    EXPECT_GT(externalEdge - embeddedEdge, frame.getWidth() / 2);
    // For the 456-pixel edge the two limits are 228 and 364 lit pixels, around the 274 that 60 %
    // would give.
    EXPECT_LT(externalEdge - embeddedEdge, frame.getWidth() * 4 / 5);
    EXPECT_GT(externalBadge - embeddedBadge, 15) << "\"#2\" at the top left";
}

/** One block of a constant input through the network's nodes. */
float processedValue(wn::DspNetwork& n, float input)
{
    // The buffer is processed in place, so the input is overwritten by the result. The sample read
    // lies in the middle of the block on the first channel.
    juce::AudioBuffer<float> b(2, 64);

    for (int c = 0; c < b.getNumChannels(); ++c)
        juce::FloatVectorOperations::fill(b.getWritePointer(c), input, b.getNumSamples());

    n.process(b, nullptr);
    return b.getSample(0, 32);
}

// Follows one shared table through the editor, the node, the script, undo and redo, and saving and
// loading, and checks that they all end up at the same object.
TEST_F(NodeDataEditorTest, TheEffectsRegisteredTableIsChosenEditedProcessedAndRestored)
{
    auto* owner = addSharedTableEffect("Shared FX");
    ASSERT_NE(owner, nullptr);
    auto* net = owner->getActiveNetwork();
    ASSERT_NE(net, nullptr);
    net->setEnableUndoManager(true);
    // Here the effect itself is the network's data holder, so the slot menu lists the tables its
    // script has registered.
    ASSERT_EQ(net->getExternalDataHolder(), static_cast<kolt::ExternalDataHolder*>(owner));
    ASSERT_EQ(owner->getNumDataObjects(DataType::Table), 1);
    auto* sharedTable = dynamic_cast<SampleLookupTable*>(owner->getTable(0));
    ASSERT_NE(sharedTable, nullptr);

    auto* editor = show("t1", 0, 0, net);
    ASSERT_NE(editor, nullptr);
    auto* slot = editor->getSlot();
    auto* embedded = slot->getCurrentData();
    // Taken before the switch, as the value the node must return to after the undo.
    const float embeddedOut = processedValue(*net, 0.5f);

    // "#1" in the slot menu
    net->getUndoManager()->beginNewTransaction();
    ScriptedDialogPresenter presenter;
    // Item 2 is the first shared slot, 2 - 2 = index 0.
    presenter.onMenu = [](const juce::PopupMenu&) { return 2; };
    editor->getMenuButton().triggerClick();
    settle();

    ASSERT_EQ(presenter.menus.size(), 1u);
    EXPECT_EQ(presenter.menus[0], juce::StringArray({"Embedded", "External Table Slot #1", "Add new external Table"}));
    EXPECT_EQ(static_cast<int>(slot->getDataTree()[ids::Index]), 0);
    EXPECT_EQ(slot->getCurrentData(), sharedTable);
    EXPECT_EQ(editor->getCurrentData(), sharedTable);

    // the start point dragged to the top in the editor: a flat table at 1
    auto* tableEditor = dynamic_cast<TableEditor*>(editor->getDataEditor());
    ASSERT_NE(tableEditor, nullptr);
    EXPECT_EQ(tableEditor->getAttachedTable(), sharedTable);
    auto* start = tableEditor->getHandle(0);
    ASSERT_NE(start, nullptr);
    // The handle's bounds are relative to the table editor, so the mouse positions are in the
    // editor's coordinates too.
    const auto from = start->getBounds().getCentre().toFloat();
    // Keeps x and goes to y 0, the top edge, so the drag changes just the height of the point.
    const auto to = juce::Point<float>(from.x, 0.0f);
    using editor_test::mouseAt;
    // The events are made in editor coordinates and then converted to the handle, as if the drag
    // had begun on it. The down position is passed along with the drag and the release.
    tableEditor->mouseDown(mouseAt(*tableEditor, from).getEventRelativeTo(start));
    tableEditor->mouseDrag(mouseAt(*tableEditor, to, editor_test::leftButton, from).getEventRelativeTo(start));
    tableEditor->mouseUp(mouseAt(*tableEditor, to, editor_test::leftButton, from).getEventRelativeTo(start));
    settle();

    // Halfway between the end points the value is 1 only when both are at the top; a straight ramp
    // from 0 to 1 would give 0.5 here.
    EXPECT_NEAR(sharedTable->getInterpolatedValue(0.5, juce::dontSendNotification), 1.0f, 0.01f);
    EXPECT_NEAR(processedValue(*net, 0.5f), 1.0f, 0.01f) << "the node reads the effect's table";
    EXPECT_NEAR(eval(*owner, "shared.getTableValueNormalised(0.5)"), 1.0, 0.01) << "and so does the script";

    // undo takes the node back to its own table, redo to the shared one
    net->getUndoManager()->undo();
    settle();
    EXPECT_EQ(static_cast<int>(slot->getDataTree()[ids::Index]), -1);
    EXPECT_EQ(slot->getCurrentData(), embedded);
    // The drag changed the shared table and not the embedded one, so the output is exactly the
    // value from before the switch.
    EXPECT_FLOAT_EQ(processedValue(*net, 0.5f), embeddedOut);
    net->getUndoManager()->redo();
    settle();
    EXPECT_EQ(slot->getCurrentData(), sharedTable);

    // saved with the effect; a new effect restores the slot count and the
    // node's choice, and its script takes the same table
    extras.clear();
    components.clear();
    // The editors are deleted first, and the state still holds the table count and the node's
    // choice.
    auto state = owner->saveToValueTree();
    EXPECT_EQ(static_cast<int>(state["NumTables"]), 1);

    auto* restored = addEffectOnNewSynth<JavascriptMasterEffect>("ScriptFX", "Restored FX", 48000.0, BlockSize);
    ASSERT_NE(restored, nullptr);
    // Nothing is compiled explicitly here: loading the state has to bring back the script, run it
    // and restore the network.
    restored->loadFromValueTree(state);
    settle();
    ASSERT_TRUE(restored->isCompiledOk()) << restored->getLastResult().getErrorMessage();
    ASSERT_EQ(restored->getNumDataObjects(DataType::Table), 1);
    auto* restoredNet = restored->getActiveNetwork();
    ASSERT_NE(restoredNet, nullptr);
    auto* again = show("t1", 0, 0, restoredNet);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(static_cast<int>(again->getSlot()->getDataTree()[ids::Index]), 0);
    EXPECT_EQ(again->getSlot()->getCurrentData(), restored->getTable(0));
    // Moving both end points to 0.25 makes the table flat, so the node gives 0.25 for any input.
    // This shows that script and node share the restored table.
    eval(*restored, "shared.setTablePoint(0, 0.0, 0.25, 0.5)");
    eval(*restored, "shared.setTablePoint(1, 1.0, 0.25, 0.5)");
    EXPECT_NEAR(processedValue(*restoredNet, 0.5f), 0.25f, 0.01f);

    // a broken count restores no objects and loses nothing else
    auto broken = state.createCopy();
    // Text in place of the number. The one table found further down comes from the script, which
    // registers slot 0 when it runs.
    broken.setProperty("NumTables", "many", nullptr);
    auto* third = addEffectOnNewSynth<JavascriptMasterEffect>("ScriptFX", "Broken FX", 48000.0, BlockSize);
    ASSERT_NE(third, nullptr);
    third->loadFromValueTree(broken);
    settle();
    EXPECT_TRUE(third->isCompiledOk());
    ASSERT_NE(third->getActiveNetwork(), nullptr);
    EXPECT_NE(third->getActiveNetwork()->getNodeWithId("t1"), nullptr);
    EXPECT_EQ(third->getNumDataObjects(DataType::Table), 1) << "only the script's own";
}

// Switches slots, registers tables and saves on this thread while another thread keeps processing
// blocks.
TEST_F(NodeDataEditorTest, TheEffectsTableIsChosenAndRegisteredWhileTheNetworkProcesses)
{
    auto* owner = addSharedTableEffect("Shared FX");
    ASSERT_NE(owner, nullptr);
    auto* net = owner->getActiveNetwork();
    auto* editor = show("t1", 0, 0, net);
    ASSERT_NE(editor, nullptr);

    std::atomic<bool> done{false};
    std::atomic<int> blocks{0};
    // The lambda uses the locals by reference, so the thread has to be joined before they go out
    // of scope. Until then the loop below must not leave the test early: an ASSERT that returned
    // would destroy a joinable thread and end the process.
    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> b(2, 64);

            while (!done.load())
            {
                b.clear();
                net->process(b, nullptr);
                ++blocks;
            }
        });

    // the slot menu between embedded and "#1", new slots registered by the
    // script and the state saved, all on this thread
    for (int i = 0; i < 200; ++i)
    {
        // Even steps choose item 1, embedded, and odd steps item 2, the shared table. The last
        // step is 199, so the slot ends on the shared table.
        editor->performMenuItem(1 + i % 2);

        // Runs at 0, 20 and so on up to 180: ten registrations for the indices 1 to 10. With table
        // 0 from the script that makes the 11 expected below.
        if (i % 20 == 0)
            eval(*owner, "Engine.createAndRegisterTableData(" + juce::String(1 + i / 20) + ")");

        if (i % 25 == 0)
        {
            EXPECT_TRUE(owner->saveToValueTree().hasProperty("NumTables"));
        }

        // Steps 50, 100 and 150 wait for 1, 2 and 3 finished blocks. This makes the two threads
        // overlap even when the audio thread starts late, since the loop could otherwise finish
        // before the first block.
        if (i % 50 == 0)
            while (blocks.load() < i / 50)
                std::this_thread::yield();
    }

    // The flag and the join come before the checks, so the final state is read with no other
    // thread running.
    done = true;
    audio.join();

    EXPECT_EQ(editor->getSlot()->getCurrentData(), owner->getTable(0));
    EXPECT_EQ(owner->getNumDataObjects(DataType::Table), 11);
    EXPECT_GT(blocks.load(), 0);
}

// Builds menus directly and passes item ids to performMenuItem(), with no button or message loop
// in between.
TEST_F(NodeDataEditorTest, MenusOfEachKindAndTheirChoices)
{
    auto* table = show("t1", 0, 0, hosted);
    auto* pack = show("p", 0, 180, hosted);
    auto* peak = show("pk", 560, 0, hosted);
    ASSERT_TRUE(table != nullptr && pack != nullptr && peak != nullptr);

    auto& opaque = *opaqueNodes.add(new wn::OpaqueNode());
    // The count per data type decides which slots the holder creates; one filter gives one slot at
    // index 0.
    opaque.numDataObjects[static_cast<int>(DataType::Filter)] = 1;
    auto* holder = holders.add(new wn::OpaqueNodeDataHolder(opaque, hosted->getNodeWithId("t2")));
    // The drag source is asked for with true and still left out, as the next check shows. The
    // local pointer deletes the editor at the end of the test, before TearDown() clears the holder
    // it shows.
    std::unique_ptr<editor_base> filter(editor_base::create(nullptr, holder->getSlot(0), true));
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->getDragger(), nullptr) << "filters have no drag source";
    EXPECT_NE(dynamic_cast<FilterGraph*>(filter->getDataEditor()), nullptr);

    const auto texts = [](const juce::PopupMenu& m)
    {
        juce::StringArray s;

        for (juce::PopupMenu::MenuItemIterator it(m); it.next();)
            s.add(it.getItem().isSeparator ? juce::String("---") : it.getItem().text);

        return s;
    };

    // The host reports no objects for these three types, so no line for an existing slot stands
    // between "Embedded" and "Add new".
    EXPECT_EQ(texts(pack->createMenu()), juce::StringArray({"Embedded", "Add new external SliderPack"}));
    EXPECT_EQ(texts(filter->createMenu()),
              juce::StringArray({"Embedded", "Add new external Filter", "---", "Show in big popup"}));
    EXPECT_EQ(texts(peak->createMenu()), juce::StringArray({"Embedded", "Add new external DisplayBuffer", "---",
                                                            "Edit Properties", "Show in big popup"}));

    // the items that do nothing here leave the slot alone
    for (int id : {0, editor_base::MenuShowInBigPopup, editor_base::MenuEditProperties})
    {
        peak->performMenuItem(id);
        EXPECT_EQ(static_cast<int>(peak->getSlot()->getDataTree()[ids::Index]), -1) << id;
    }

    // choosing the ticked item again keeps the data, clears code 13 only
    auto* node = hosted->getNodeWithId("t1");
    auto& errors = hosted->getErrorHandler();
    // Two different errors on the same node, so the check can tell clearing one code from clearing
    // them all.
    errors.addError(node, wn::Error(wn::Error::BufferReused, 0, 0));
    errors.addError(node, wn::Error(wn::Error::WrongControlType, 0, 0));
    auto* before = table->getSlot()->getCurrentData();
    table->performMenuItem(editor_base::MenuEmbedded);
    EXPECT_EQ(table->getSlot()->getCurrentData(), before);
    EXPECT_FALSE(errors.hasError(node, wn::Error::BufferReused));
    EXPECT_TRUE(errors.hasError(node, wn::Error::WrongControlType));

    // "Add new external" asks the host for one past its last
    table->performMenuItem(4);
    // Item 4 gives index 4 - 2 = 2, while the host's tables have the indices 0 and 1.
    EXPECT_EQ(static_cast<int>(table->getSlot()->getDataTree()[ids::Index]), 2);
}

// a node built outside the network (the creation popup's preview) keeps its
// slot switches out of the network's history; a node of the network records them
TEST_F(NodeDataEditorTest, ASlotSwitchIsUndoableOnlyForANodeOfTheNetwork)
{
    // Declared outside the block below, so the holder and the node outlive the switch and the
    // editor built on them.
    wn::NodeBase::Holder temporary;
    wn::NodeBase::Ptr outside;
    {
        // While this object lives, nodes the network creates go to the temporary holder. The scope
        // closes right after the creation, so the rest of the test sees the network's own holder
        // again.
        wn::DspNetwork::ScopedNodeHolderSwitch s(*hosted, &temporary);
        outside = dynamic_cast<wn::NodeBase*>(hosted->create("math.table", "preview").getObject());
    }

    auto* w = dynamic_cast<wn::WrapperNode*>(outside.get());
    ASSERT_NE(w, nullptr);
    auto* preview = dynamic_cast<editor_base*>(place(w, w->createExtraComponent(), 0, 0));
    ASSERT_NE(preview, nullptr);
    auto* inside = show("t1", 0, 180, hosted);
    ASSERT_NE(inside, nullptr);

    auto* um = hosted->getUndoManager();

    for (auto* editor : {preview, inside})
    {
        // Starts from an empty history for both editors, so canUndo() reflects just the switch
        // that follows.
        um->clearUndoHistory();
        // Item 3 selects index 1 for both nodes; the difference has to show in the history alone.
        editor->performMenuItem(3);
        EXPECT_EQ(static_cast<int>(editor->getSlot()->getDataTree()[ids::Index]), 1);
        EXPECT_EQ(um->canUndo(), editor == inside) << um->getUndoDescription();
    }

    // The preview node and its holder are locals and are gone by the time TearDown() runs, so the
    // components that show the node are deleted here.
    extras.clear();
    components.clear();
}

// Calls timerCallback() directly instead of waiting for the timer, which makes the number of ticks
// exact.
TEST_F(NodeDataEditorTest, EditorsFollowColourZoomAndTheirSlotsLifetime)
{
    auto* table = show("t1", 0, 0);
    ASSERT_NE(table, nullptr);
    auto* node = network->getNodeWithId("t1");
    auto* hostedNode = hosted->getNodeWithId("t1");

    // The colour is stored as a 64-bit integer because 0xff3388cc does not fit into a signed
    // 32-bit one.
    node->getValueTree().setProperty(ids::NodeColour, static_cast<juce::int64>(0xff3388cc), nullptr);
    table->timerCallback();
    EXPECT_EQ(table->getDataEditor()->findColour(editor_base::NodeColourId), juce::Colour(0xff3388cc));

    // one relayout per change of zoom, none for ticks in between
    EXPECT_EQ(table->getNumZoomLayouts(), 0);

    // The scale starts at 1, so the changes are 1 to 1.5, 1.5 to 2 and 2 to 1: three layouts for
    // five ticks.
    for (float scale : {1.5f, 1.5f, 2.0f, 2.0f, 1.0f})
    {
        // The transform is set on the board, so the editor has to find the scale through its
        // parents.
        board.setTransform(juce::AffineTransform::scale(scale));
        table->timerCallback();
    }

    EXPECT_EQ(table->getNumZoomLayouts(), 3);

    // a slot deleted under its editor: nothing is drawn for it, ticks and
    // teardown skip it, the weak references are empty
    auto& opaque = *opaqueNodes.add(new wn::OpaqueNode());
    opaque.numDataObjects[static_cast<int>(DataType::Table)] = 1;
    // Kept as a plain pointer and not added to the holders, because the test deletes it while its
    // editors are alive.
    auto* holder = new wn::OpaqueNodeDataHolder(opaque, hostedNode);
    auto* editor =
        dynamic_cast<editor_base*>(place(hostedNode, editor_base::create(nullptr, holder->getSlot(0), false), 560, 0));
    ASSERT_NE(editor, nullptr);
    wn::OpaqueNodeDataHolder::Editor holderEditor(holder, nullptr, false);
    auto* inner = holderEditor.getEditor(0);
    // Both editors show the same slot, so one property change has to move both to the host's
    // second table.
    holder->getSlot(0)->getDataTree().setProperty(ids::Index, 1, nullptr);
    settle();
    EXPECT_EQ(editor->getCurrentData(), host.getTable(1));
    EXPECT_EQ(inner->getCurrentData(), host.getTable(1));
    delete holder;

    EXPECT_EQ(editor->getSlot(), nullptr);
    EXPECT_EQ(inner->getSlot(), nullptr);
    EXPECT_EQ(holderEditor.getObject(), nullptr);
    // A tick and a paint after the slot has gone have to pass without it; the snapshot covers the
    // paint.
    editor->timerCallback();
    snapshot("node_data_editor_orphan.png");
}

TEST_F(NodeDataEditorTest, EditorsTakeTheColourWhenPlacedAndKeepTheDatasClock)
{
    auto* node = network->getNodeWithId("t2");
    // Set before the editor exists, so the colour cannot arrive through a change message.
    node->getValueTree().setProperty(ids::NodeColour, static_cast<juce::int64>(0xff33cc88), nullptr);

    // placed in its node component: the colour is there before any tick
    auto* table = show("t2", 0, 0);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->getDataEditor()->findColour(editor_base::NodeColourId), juce::Colour(0xff33cc88));

    auto* data = table->getCurrentData();
    ASSERT_NE(data, nullptr);
    // The clock belongs to the data's updater, which is shared by the editors of that data. A
    // second editor that passed on its null clock would take it away from the first.
    auto* clock = data->getUpdater().getGlobalUIUpdater();
    ASSERT_NE(clock, nullptr);

    // a second editor without a clock of its own leaves the data's clock alone
    std::unique_ptr<editor_base> second(editor_base::create(nullptr, table->getSlot(), false));
    ASSERT_NE(second, nullptr);
    // Gives work posted by the new editor time to run before the clock is compared again.
    settle();
    EXPECT_EQ(data->getUpdater().getGlobalUIUpdater(), clock);
}

// Runs through tables of declared objects and compares the resulting layout with fixed rectangles.
TEST_F(NodeDataEditorTest, CompiledNodesShowOneEditorPerDeclaredObject)
{
    auto* parent = network->getNodeWithId("t2");

    struct Case
    {
        std::vector<std::pair<DataType, int>> declared;
        bool dragger;
        juce::Rectangle<int> size;
        std::vector<juce::Rectangle<int>> editors;
    };

    // One object fills 512 by 130, two stand side by side at 220 each, and three are stacked at
    // full width, 3 * 130 = 390. The drag handle adds 38 to the height, 130 + 38 = 168, and with
    // no objects it is all that remains, at width 0.
    const Case cases[] = {
        {{{DataType::Table, 1}}, false, {0, 0, 512, 130}, {{0, 0, 512, 130}}},
        {{{DataType::Table, 2}}, false, {0, 0, 440, 130}, {{0, 0, 220, 130}, {220, 0, 220, 130}}},
        {{{DataType::Table, 1}, {DataType::SliderPack, 1}, {DataType::Filter, 1}},
         false,
         {0, 0, 512, 390},
         {{0, 0, 512, 130}, {0, 130, 512, 130}, {0, 260, 512, 130}}},
        {{{DataType::SliderPack, 1}, {DataType::AudioFile, 1}},
         true,
         {0, 0, 440, 168},
         {{0, 0, 220, 130}, {220, 0, 220, 130}}},
        {{}, true, {0, 0, 0, 38}, {}},
    };

    int y = 0;

    for (const auto& c : cases)
    {
        // The owned array stores pointers, so this reference stays valid when later cases add more
        // nodes.
        auto& opaque = *opaqueNodes.add(new wn::OpaqueNode());

        for (const auto& [type, count] : c.declared)
            opaque.numDataObjects[static_cast<int>(type)] = count;

        auto* holder = holders.add(new wn::OpaqueNodeDataHolder(opaque, parent));
        auto* e = new wn::OpaqueNodeDataHolder::Editor(holder, mc->getGlobalUIUpdater(), c.dragger);
        place(parent, e, 0, y);
        // The node component is 40 higher than its editor, so 50 leaves a gap of 10 between the
        // cases.
        y += e->getHeight() + 50;

        SCOPED_TRACE(c.size.toString());
        EXPECT_EQ(e->getBounds().withZeroOrigin(), c.size);
        // The outer editor runs no timer of its own; the inner ones checked below do.
        EXPECT_FALSE(e->isTimerRunning());
        // Has to stop the test on a mismatch, because the loop below indexes the expected
        // rectangles by editor number.
        ASSERT_EQ(e->getNumEditors(), static_cast<int>(c.editors.size()));

        for (int i = 0; i < e->getNumEditors(); ++i)
        {
            EXPECT_EQ(e->getEditor(i)->getBounds(), c.editors[i]);
            EXPECT_TRUE(e->getEditor(i)->isTimerRunning());

            // audio files bring their drag source; nothing else does
            const bool audio = holder->getSlot(i)->getDataType() == DataType::AudioFile;
            EXPECT_EQ(e->getEditor(i)->getDragger() != nullptr, audio);
        }

        if (c.dragger)
        {
            // The handle fills the lowest 28 of the 38 added pixels over the whole width.
            EXPECT_EQ(e->getDragHandle()->getBounds(),
                      juce::Rectangle<int>(0, c.size.getHeight() - 28, c.size.getWidth(), 28));
        }
    }

    // By now y is the sum of all rows, so the image is high enough for every case.
    snapshot("node_data_holder_editors.png", y);
}

} // namespace
} // namespace test
} // namespace runa
