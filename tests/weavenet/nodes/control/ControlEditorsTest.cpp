// The editors control nodes show below their parameters, inside a node
// component, fed by real nodes of a network.

#include "frontend/MainController.h"
#include "resources/dialogs/DialogUtilities.h"
#include "tests/weavenet/network/WeavenetTestNodes.h"
#include "tests/weavenet/node/TestNodeComponent.h"
#include "weavenet/network/DspNetwork.h"
#include "weavenet/node/NodeComponentCreator.h"
#include "weavenet/node/Parameter.h"
#include "weavenet/node/PropertyIds.h"
#include "weavenet/node/WeavenetExtraComponent.h"
#include "weavenet/node/WrapperNode.h"
#include "weavenet/nodes/control/BipolarEditor.h"
#include "weavenet/nodes/control/BlendEditor.h"
#include "weavenet/nodes/control/CloneCableEditor.h"
#include "weavenet/nodes/control/ConverterEditor.h"
#include "weavenet/nodes/control/FaderEditor.h"
#include "weavenet/nodes/control/FileAnalyserEditor.h"
#include "weavenet/nodes/control/InputToggleEditor.h"
#include "weavenet/nodes/control/IntensityEditor.h"
#include "weavenet/nodes/control/LogicOpEditor.h"
#include "weavenet/nodes/control/MidiCcEditor.h"
#include "weavenet/nodes/control/MidiLogicEditor.h"
#include "weavenet/nodes/control/MinmaxEditor.h"
#include "weavenet/nodes/control/PmaEditor.h"
#include "weavenet/nodes/control/ResetterEditor.h"
#include "weavenet/nodes/control/SliderbankEditor.h"
#include "weavenet/nodes/control/SmootherEditor.h"
#include "weavenet/nodes/control/TempoDisplay.h"
#include "weavenet/nodes/control/TransportDisplay.h"
#include "weavenet/nodes/control/XyEditor.h"
#include "weavenet/templates/NodePropertyRegistry.h"

#include <array>
#include <set>

namespace weavenet
{
namespace control
{
namespace
{

// Paints the component with its children into a new image and returns it for pixel checks. With
// the default transparent background, the alpha of a pixel tells whether something was painted
// there; tests that judge brightness on a real backdrop pass a dark colour.
juce::Image render(juce::Component& c, const juce::String& name,
                   juce::Colour background = juce::Colours::transparentBlack)
{
    // An image needs at least one pixel each way, so a component without a size still gets a 1 x 1
    // image.
    juce::Image img(juce::Image::ARGB, juce::jmax(1, c.getWidth()), juce::jmax(1, c.getHeight()), true);
    juce::Graphics g(img);
    g.fillAll(background);
    c.paintEntireComponent(g, true);

    // RUNA_WRITE_SNAPSHOTS=1 keeps the images beside the test program
    if (juce::SystemStats::getEnvironmentVariable("RUNA_WRITE_SNAPSHOTS", {}).isNotEmpty())
    {
        // An existing file is deleted first, because a FileOutputStream opens at the end of one
        // and would append the new picture to the old.
        auto f = juce::File::getSpecialLocation(juce::File::currentExecutableFile).getSiblingFile(name + ".png");
        f.deleteFile();
        juce::FileOutputStream out(f);
        juce::PNGImageFormat().writeImageToStream(img, out);
    }

    return img;
}

/** Answers the local cable's name dialog with the proposed name. */
class ProposedNamePresenter : public runa::DialogPresenter
{
public:
    // Installs itself as the current presenter and keeps the one it replaces, which the destructor
    // puts back. Instances must therefore end in the reverse order of their creation, as a local
    // in a block does.
    ProposedNamePresenter() : previous(setCurrent(this)) {}
    ~ProposedNamePresenter() override { setCurrent(previous); }

    // Returns at once with the text the caller proposes, so the code under test goes on as if the
    // user had confirmed the dialog, and no window blocks the run.
    juce::String askForText(const juce::String&, const juce::String&, const juce::String& initialText) override
    {
        return initialText;
    }

private:
    DialogPresenter* previous;
};

class ControlEditorsTest : public test::NetworkTest
{
protected:
    // Takes things down from the outside in: the editor, then the component it sits in, then the
    // network both of them refer to. Releasing the network here also keeps it from outliving the
    // registry member, which is destroyed before the base class.
    ~ControlEditorsTest() override
    {
        editor = nullptr;
        nodeComponent = nullptr;
        holder = nullptr;
    }

    // Puts the nodes in one chain and prepares the network for two channels, 48000 Hz and blocks
    // of 512. The returned pointer belongs to the holder, so it is valid until the holder is
    // cleared or another network is made.
    DspNetwork* build(std::initializer_list<juce::ValueTree> nodes)
    {
        auto* n = make(network("net", node("container.chain", "root", nodes)));
        n->setNumChannels(2);
        n->prepareToPlay(48000.0, 512);
        return n;
    }

    /** The node's own editor inside a node component of the node. */
    template <class E>
    E& place(NodeBase* n)
    {
        // A second call in the same test destroys the editor placed before it, so references to
        // the earlier editor must not be used after this point.
        editor.reset(dynamic_cast<WrapperNode*>(n)->createExtraComponent());
        auto* e = dynamic_cast<E*>(editor.get());
        EXPECT_NE(e, nullptr);
        // The editor is placed in a component of its node, since some editors look to that parent,
        // for example for their colours or for an error check, and behave differently without it.
        nodeComponent = std::make_unique<TestNodeComponent>(n);
        nodeComponent->setSize(editor->getWidth(), editor->getHeight());
        nodeComponent->addAndMakeVisible(*editor);
        return *e;
    }

    static void set(NodeBase* n, const juce::String& parameter, double v)
    {
        n->getParameterFromName(parameter)->getDynamicParameter()->call(v);
    }

    NodePropertyRegistry::Holder registry;
    std::unique_ptr<TestNodeComponent> nodeComponent;
    // Declared after the node component, so it would also go first if the members were destroyed
    // in their natural order.
    std::unique_ptr<juce::Component> editor;
};

TEST_F(ControlEditorsTest, CrossfaderShowsAtMostEightCurvesAndAHandlePerOutput)
{
    auto* net = build({node("control.xfader", "x")});
    auto* x = net->getNodeWithId("x");
    x->setNodeProperty(PropertyIds::NumParameters, 3);

    auto& e = place<faders::dynamic::editor>(x);
    EXPECT_EQ(e.getBounds(), juce::Rectangle<int>(0, 0, 256, 184));
    // Ticks are made by calling the timer functions directly. The editor then reads the node's
    // state at a known point, and the test does not depend on elapsed time.
    e.timerCallback();
    e.getGraph().timerCallback();
    EXPECT_EQ(e.getGraph().getBounds(), juce::Rectangle<int>(0, 34, 256, 70));
    EXPECT_EQ(e.getModeSelector().getText(), "Linear");
    EXPECT_EQ(e.getGraph().getNumCurves(), 3);

    auto& outputs = e.getOutputEditor();
    outputs.timerCallback();
    ASSERT_EQ(outputs.getNumDragComponents(), 3);

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(outputs.getDragComponent(i)->getText(), juce::String(i + 1));

    // 100 pixels for three handles: 33 each from the left, one pixel left over
    outputs.setSize(100, 60);
    EXPECT_EQ(outputs.getDragComponent(0)->getBounds(), juce::Rectangle<int>(0, 32, 33, 18));
    // Three handles of 33 pixels end at 99; the odd pixel stays unused instead of widening the
    // last handle.
    EXPECT_EQ(outputs.getDragComponent(2)->getBounds().getRight(), 99);

    // wider than high: the number right of the icon
    auto* handle = outputs.getDragComponent(0);
    EXPECT_GE(handle->getTextArea().getX(), handle->getIconArea().getRight());
    handle->setSize(20, 60);
    // At 20 x 60 the handle is higher than wide, so the number moves below the icon, 26 pixels
    // down from its top.
    EXPECT_EQ(handle->getTextArea().getY(), handle->getIconArea().getY() + 26.0f);

    auto description = handle->createDragDescription();
    EXPECT_EQ(description[PropertyIds::ID].toString(), "x");
    // The drag description counts outputs from 0, while the label on the same handle counts from
    // 1.
    EXPECT_EQ(static_cast<int>(description[PropertyIds::ParameterId]), 0);
    EXPECT_TRUE(static_cast<bool>(description[PropertyIds::SwitchTarget]));

    x->setNodeProperty(PropertyIds::NumParameters, 10);
    // The property may go past what the editor can show: with 10 outputs, both the graph and the
    // list of handles stop at 8.
    e.getGraph().rebuild();
    EXPECT_EQ(e.getGraph().getNumCurves(), 8);
    outputs.timerCallback();
    EXPECT_EQ(outputs.getNumDragComponents(), 8);

    // the add button at eight outputs keeps eight
    x->setNodeProperty(PropertyIds::NumParameters, 8);
    // The click is passed straight to the listener function, so the property can be read on the
    // next line without running the message loop.
    outputs.buttonClicked(&outputs.getAddButton());
    EXPECT_EQ(static_cast<int>(x->getNodeProperty(PropertyIds::NumParameters)), 8);
    outputs.buttonClicked(&outputs.getRemoveButton());
    EXPECT_EQ(static_cast<int>(x->getNodeProperty(PropertyIds::NumParameters)), 7);

    set(x, "Value", 0.25);
    e.getGraph().timerCallback();
    EXPECT_DOUBLE_EQ(e.getGraph().getInputValue(), 0.25);
    render(e, "xfader_editor");
}

TEST_F(ControlEditorsTest, CrossfaderCurvesAreScaledToTheTallestOne)
{
    auto* net = build({node("control.xfader", "x")});
    auto* x = net->getNodeWithId("x");
    x->setNodeProperty(PropertyIds::NumParameters, 2);
    auto& e = place<faders::dynamic::editor>(x);
    e.getGraph().timerCallback();

    // "Overlap" of two: both reach 1, so both fill the graph's inner height
    ASSERT_EQ(e.getGraph().getNumCurves(), 2);
    // The inner height leaves 2 pixels free above and below, which is why the curve's bottom edge
    // is expected at the height less 2.
    const float inner = static_cast<float>(e.getGraph().getHeight() - 4);
    EXPECT_NEAR(e.getGraph().getCurve(0).getBounds().getHeight(), inner, 0.01f);
    EXPECT_NEAR(e.getGraph().getCurve(0).getBounds().getBottom(), e.getGraph().getHeight() - 2.0f, 0.01f);
}

TEST_F(ControlEditorsTest, ConnectionEditorListsOnlyOutputsWithConnections)
{
    auto* net = build({node("control.xfader", "x"), node("core.gain", "g")});
    auto* x = net->getNodeWithId("x");
    x->setNodeProperty(PropertyIds::NumParameters, 3);

    using Editor = parameter::ui::dynamic_list_editor::MultiConnectionEditor;
    // With no connections the list has neither editors nor width, so it takes up no room.
    Editor empty(x);
    EXPECT_EQ(empty.getWidth(), 0);
    EXPECT_EQ(empty.getNumEditors(), 0);

    auto target = net->getNodeWithId("g")->getParameterFromName("Gain");
    ASSERT_NE(target, nullptr);
    // Output index 1 is the second of three. The outputs on either side stay unconnected and must
    // not get a column.
    dynamic_cast<WrapperNode*>(x)->addModulationConnection(1, target);

    Editor one(x);
    EXPECT_EQ(one.getNumEditors(), 1);
    EXPECT_EQ(one.getEditor(0)->getName(), "Output 2");
    // One column is 416 pixels wide, a row of 400 and 16 beside it, and one row is 24 high.
    EXPECT_EQ(one.getWidth(), 416);
    EXPECT_EQ(one.getHeight(), 24);
}

// The column needs a list of connections in the tree and adds one if the output has none. During
// an undo, JUCE's UndoManager discards actions performed through it, so the list must be added in
// a way that still works then, or later connections would have no list to go into.
TEST_F(ControlEditorsTest, AColumnOpenedWhileTheNetworkUndoesStillGetsItsConnectionList)
{
    auto* net = build({node("control.xfader", "x"), node("core.gain", "g")});
    net->setEnableUndoManager(true);
    auto* x = net->getNodeWithId("x");
    x->setNodeProperty(PropertyIds::NumParameters, 2);
    auto output = x->getValueTree().getChildWithName(PropertyIds::SwitchTargets).getChild(1);
    // Removed without the undo manager, so that the undo below does not bring the list back and
    // hide the case being tested.
    output.removeChild(output.getChildWithName(PropertyIds::Connections), nullptr);
    ASSERT_FALSE(output.getChildWithName(PropertyIds::Connections).isValid());

    using Editor = parameter::ui::dynamic_list_editor::MultiConnectionEditor;

    /** Opens the column from inside an undo, as a listener of the graph would. */
    struct OpenOnUndo : public juce::UndoableAction
    {
        OpenOnUndo(std::function<void()> f) : open(std::move(f)) {}
        // Does nothing, but has to return true: the undo manager keeps an action for a later undo
        // if its perform succeeds.
        bool perform() override { return true; }
        bool undo() override
        {
            open();
            return true;
        }
        std::function<void()> open;
    };

    // Created inside the undo callback and kept beyond it, so that the column can be checked once
    // the undo is over.
    std::unique_ptr<Editor::WrappedOutputEditor> column;
    auto* um = net->getUndoManager();
    um->beginNewTransaction();
    // The undo manager takes ownership of the action, so it is not deleted here.
    um->perform(new OpenOnUndo([&]() { column = std::make_unique<Editor::WrappedOutputEditor>(x, output, 1, 2); }));
    um->undo();

    ASSERT_NE(column, nullptr);
    EXPECT_TRUE(output.getChildWithName(PropertyIds::Connections).isValid());

    dynamic_cast<WrapperNode*>(x)->addModulationConnection(1, net->getNodeWithId("g")->getParameterFromName("Gain"));
    // The row proves that the column listens to the very list it added, since the connection came
    // after the column was built.
    ASSERT_EQ(column->getOutputEditor()->getNumRows(), 1);
    EXPECT_EQ(column->getOutputEditor()->getRow(0)->getText(), "g.Gain");
}

TEST_F(ControlEditorsTest, ConnectionRowsDeleteAndReplaceTheirConnections)
{
    auto* net = build({node("control.xfader", "x"), node("core.gain", "g1"), node("core.gain", "g2"),
                       node("routing.local_cable", "lc")});
    net->setEnableUndoManager(true);
    auto* x = net->getNodeWithId("x");
    x->setNodeProperty(PropertyIds::NumParameters, 3);
    auto* wrapper = dynamic_cast<WrapperNode*>(x);

    // Adds a connection from the output with the given index, counted from 0, to a parameter of
    // another node.
    const auto connect = [&](int output, const juce::String& id, const juce::String& parameter)
    { wrapper->addModulationConnection(output, net->getNodeWithId(id)->getParameterFromName(parameter)); };

    connect(0, "g1", "Gain");
    connect(0, "lc", "Value");
    connect(2, "g2", "Gain");

    using Editor = parameter::ui::dynamic_list_editor::MultiConnectionEditor;
    Editor all(x);
    // Three outputs give two columns, because the middle one has no connection. A column's
    // position is therefore not its output index: the second column belongs to Output 3.
    ASSERT_EQ(all.getNumEditors(), 2);
    // Two columns of 416 make 832, and the height is that of the longest column, two rows of 24.
    EXPECT_EQ(all.getBounds(), juce::Rectangle<int>(0, 0, 832, 48));
    EXPECT_EQ(all.getEditor(1)->getName(), "Output 3");
    // The column with one row is still 48 high, as high as the list, although its rows need 24.
    EXPECT_EQ(all.getEditor(1)->getBounds(), juce::Rectangle<int>(416, 0, 416, 48));

    auto* first = all.getEditor(0)->getOutputEditor();
    auto* third = all.getEditor(1)->getOutputEditor();
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->getNumRows(), 2);
    EXPECT_EQ(first->getBounds(), juce::Rectangle<int>(0, 0, 400, 48));

    struct Row
    {
        Editor::ConnectionEditor* row;
        juce::String text;
        bool localShown;
        int y;
    };

    // a row to a local cable offers no "local"
    for (const auto& r : {Row{first->getRow(0), "g1.Gain", true, 0}, Row{first->getRow(1), "lc.Value", false, 24},
                          Row{third->getRow(0), "g2.Gain", true, 0}})
    {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(r.row->getText(), r.text);
        EXPECT_EQ(r.row->getBounds(), juce::Rectangle<int>(0, r.y, 400, 24));
        EXPECT_EQ(r.row->getLocalButton().isVisible(), r.localShown);
        // The buttons are 20 x 20 with 2 pixels around them in a row of 24; the delete button ends
        // at 398 of the 400 pixels.
        EXPECT_EQ(r.row->getDeleteButton().getBounds(), juce::Rectangle<int>(378, 2, 20, 20));
        EXPECT_EQ(r.row->getLocalButton().getBounds(), juce::Rectangle<int>(26, 2, 20, 20));
        EXPECT_EQ(r.row->getDeleteButton().getTooltip(), "Remove connection");
        EXPECT_EQ(r.row->getLocalButton().getTooltip(), "Replace connection with local cable node");
    }

    // Output 2 of 3 gives 2 / 3 * 0.6 + 0.2 = 0.6.
    const auto colour = Editor::ConnectionEditor::getRowColour(2, 3);
    EXPECT_NEAR(colour.getHue(), 0.6f, 0.01f);
    EXPECT_NEAR(colour.getFloatAlpha(), 0.4f, 0.01f);
    // A count of 0 would divide by zero in that hue, so it yields a transparent colour instead.
    EXPECT_EQ(Editor::ConnectionEditor::getRowColour(0, 0), juce::Colours::transparentBlack);

    // the picture: both columns, their coloured cells and buttons
    // hue i / n * 0.6 + 0.2 in each colour cell
    const auto img = render(all, "multi_connection_editor");
    EXPECT_NEAR(img.getPixelAt(12, 12).getHue(), 0.2f, 0.02f);
    EXPECT_NEAR(img.getPixelAt(12, 36).getHue(), 0.2f, 0.02f);
    EXPECT_NEAR(img.getPixelAt(416 + 12, 12).getHue(), 0.6f, 0.02f);
    // The colour is 0.4 opaque, and 0.4 * 255 is 102; the background adds nothing because the
    // image starts transparent.
    EXPECT_NEAR(img.getPixelAt(12, 12).getAlpha(), 102, 2);

    // "delete" removes the row's connection as one undoable step; the column stays
    auto connections = x->getValueTree()
                           .getChildWithName(PropertyIds::SwitchTargets)
                           .getChild(2)
                           .getChildWithName(PropertyIds::Connections);
    // The tree handle refers to the shared data, so it shows the removal and the undo without
    // being fetched again.
    ASSERT_EQ(connections.getNumChildren(), 1);
    // triggerClick posts the click instead of performing it, so the message loop has to run before
    // the result can be seen.
    third->getRow(0)->getDeleteButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_EQ(connections.getNumChildren(), 0);
    EXPECT_EQ(third->getNumRows(), 0);
    EXPECT_EQ(third->getHeight(), 0);
    // The column is now empty but stays, so the columns do not shift under the mouse and the undo
    // has a place to bring the row back to.
    EXPECT_EQ(all.getNumEditors(), 2);

    net->getUndoManager()->undo();
    EXPECT_EQ(connections.getNumChildren(), 1);
    // The rows are fetched again after each change, since the row that was deleted is not the one
    // the undo creates.
    ASSERT_EQ(third->getNumRows(), 1);
    EXPECT_EQ(third->getRow(0)->getText(), "g2.Gain");

    // "local" puts a cable pair between the output and its target
    {
        // The presenter lives just long enough to cover the click and the message loop that
        // delivers it, because the dialog is asked for in there.
        ProposedNamePresenter presenter;
        first->getRow(0)->getLocalButton().triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    }

    ASSERT_EQ(first->getNumRows(), 2);
    // The direct connection to g1 is gone, so the row that was second moves up, and the new
    // cable's row comes last. The new cable got its name from the proposal, hence the check of the
    // ending alone.
    EXPECT_EQ(first->getRow(0)->getText(), "lc.Value");
    EXPECT_TRUE(first->getRow(1)->getText().endsWith(".Value"));
    EXPECT_FALSE(first->getRow(1)->getLocalButton().isVisible());

    // a single column follows its output: a new connection adds a row
    Editor::WrappedOutputEditor single(x, x->getValueTree().getChildWithName(PropertyIds::SwitchTargets).getChild(1), 1,
                                       3);
    // A column can be built for an output that has no connections yet; it then starts without
    // rows.
    EXPECT_FALSE(single.hasConnections);
    EXPECT_EQ(single.getName(), "Output 2");
    connect(1, "g1", "Gain");
    // The new row appears without a rebuild by the test, through the column's own listening to the
    // tree.
    ASSERT_EQ(single.getOutputEditor()->getNumRows(), 1);
    EXPECT_EQ(single.getOutputEditor()->getRow(0)->getText(), "g1.Gain");
}

TEST_F(ControlEditorsTest, ThirtyConnectionsScrollInAColumnOf500Pixels)
{
    auto* net = build({node("control.xfader", "x"), node("core.gain", "g")});
    auto* x = net->getNodeWithId("x");
    x->setNodeProperty(PropertyIds::NumParameters, 1);

    auto connections = parameter::ui::dynamic_list_editor::getConnectionTree(
        x, x->getValueTree().getChildWithName(PropertyIds::SwitchTargets).getChild(0));

    // The children go straight into the tree, so the same target can be repeated 30 times to fill
    // the column.
    for (int i = 0; i < 30; ++i)
    {
        juce::ValueTree c(PropertyIds::Connection);
        c.setProperty(PropertyIds::NodeId, "g", nullptr);
        c.setProperty(PropertyIds::ParameterId, "Gain", nullptr);
        connections.addChild(c, -1, nullptr);
    }

    using Editor = parameter::ui::dynamic_list_editor::MultiConnectionEditor;
    Editor e(x);
    ASSERT_EQ(e.getNumEditors(), 1);
    EXPECT_EQ(e.getBounds(), juce::Rectangle<int>(0, 0, 416, 500));
    auto* column = e.getEditor(0);
    // 30 rows of 24 make 720 pixels. The column stops at 500, so the viewport shows part of them
    // and scrolls the rest.
    EXPECT_EQ(column->getOutputEditor()->getHeight(), 720);
    EXPECT_EQ(column->getViewport().getBounds(), juce::Rectangle<int>(0, 0, 416, 500));
    EXPECT_EQ(column->getOutputEditor()->getRow(29)->getY(), 29 * 24);
}

TEST_F(ControlEditorsTest, LogicEditorDotsFollowTheInputsAndTheOperator)
{
    auto* net = build({node("control.logic_op", "l")});
    auto* l = net->getNodeWithId("l");
    auto& e = place<logic_op_editor>(l);
    EXPECT_EQ(e.getBounds(), juce::Rectangle<int>(0, 0, 256, 60));

    struct Case
    {
        double left, right, op;
        bool on;
    };

    // an input of exactly 0.5 is off
    for (const auto& c : {Case{1.0, 0.5, 0.0, false}, Case{1.0, 1.0, 0.0, true}, Case{1.0, 0.5, 1.0, true},
                          Case{0.5, 0.5, 1.0, false}, Case{1.0, 1.0, 2.0, false}, Case{0.0, 1.0, 2.0, true}})
    {
        set(l, "Left", c.left);
        set(l, "Right", c.right);
        set(l, "Operator", c.op);
        // The dots show what the last tick read, so a tick is needed after the parameters change.
        e.timerCallback();
        EXPECT_EQ(e.isOutputOn(), c.on) << c.left << " " << c.right << " " << c.op;
        EXPECT_EQ(logic_op_editor::getOperatorName(e.getOperator()),
                  juce::StringArray({"AND", "OR", "XOR"})[(int)c.op]);
    }

    // An operator outside the three names yields an empty text instead of reading past the list.
    EXPECT_EQ(logic_op_editor::getOperatorName(3), juce::String());
    EXPECT_EQ(logic_op_editor::getOperatorName(-1), juce::String());

    EXPECT_EQ(e.getDragHandle().getBounds(), juce::Rectangle<int>(185, 16, 56, 28));
    // The circles lie 6 pixels inside their boxes. The input box runs from 28 to 141, so the left
    // one starts at 34 and the right one ends at 135; the output circle ends at 235, 6 short of
    // the drag handle's right edge.
    const auto [lc, rc, oc] = e.getCircles();
    EXPECT_EQ(lc, juce::Rectangle<float>(34, 22, 16, 16));
    EXPECT_EQ(rc, juce::Rectangle<float>(119, 22, 16, 16));
    EXPECT_EQ(oc, juce::Rectangle<float>(219, 22, 16, 16));
    EXPECT_EQ(e.getInputBox(), juce::Rectangle<float>(28, 16, 113, 28));

    // XOR with both inputs on: both inputs dotted, the output empty
    set(l, "Left", 1.0);
    set(l, "Right", 1.0);
    set(l, "Operator", 2.0);
    e.timerCallback();
    const auto img = render(e, "logic_op_editor");
    // Judges a circle by the pixel at its centre. The outline is drawn whether the state is on or
    // off, so the centre is where the two differ.
    auto lit = [&img](juce::Rectangle<float> c)
    {
        const auto p = c.getCentre().roundToInt();
        return img.getPixelAt(p.x, p.y).getBrightness() > 0.7f;
    };
    EXPECT_TRUE(lit(lc));
    EXPECT_TRUE(lit(rc));
    EXPECT_FALSE(lit(oc));
}

TEST_F(ControlEditorsTest, BlendDotSitsAtAlphaAndShowsTheBlendedValue)
{
    auto* net = build({node("control.blend", "b")});
    auto* b = net->getNodeWithId("b");
    auto& e = place<blend_editor>(b);
    EXPECT_EQ(e.getBounds(), juce::Rectangle<int>(0, 0, 256, 50));
    EXPECT_EQ(e.getDragHandle().getBounds(), juce::Rectangle<int>(26, 9, 32, 32));
    EXPECT_EQ(e.getBoxArea(), juce::Rectangle<float>(126, 15, 90, 20));
    EXPECT_EQ(e.getTextArea(), juce::Rectangle<float>(130, 39, 82, 12));

    struct Case
    {
        double alpha, value1, value2;
        float dotX;
        const char* text;
    };

    // the dot moves over the inner width less its own diameter (82 - 12)
    for (const auto& c : {Case{0.25, 0.0, 1.0, 147.5f, "0.25"}, Case{0.0, 0.3, 1.0, 130.0f, "0.30"},
                          Case{1.0, 0.3, -2.0, 200.0f, "-2.00"}, Case{0.5, 1.0, 2.0, 165.0f, "1.50"}})
    {
        set(b, "Alpha", c.alpha);
        set(b, "Value1", c.value1);
        set(b, "Value2", c.value2);
        e.timerCallback();
        // The inner box starts at 130 and leaves the dot 70 pixels to travel: alpha 0.25 gives 130
        // + 17.5 = 147.5, and alpha 1 gives 200.
        EXPECT_EQ(e.getDotArea(), juce::Rectangle<float>(c.dotX, 19, 12, 12)) << c.alpha;
        // The text is the blend of both values, not alpha: 1 and 2 at alpha 0.5 read 1.50. It has
        // two decimals, and a value below zero keeps its sign.
        EXPECT_EQ(e.getValueText(), c.text) << c.alpha;
    }

    // a node without a colour draws its dot in white
    set(b, "Alpha", 0.25);
    set(b, "Value1", 0.0);
    set(b, "Value2", 1.0);
    e.timerCallback();
    const auto img = render(e, "blend_editor", juce::Colour(0xff282828));
    // The centre of the dot at alpha 0.25: 147.5 + 6 across and 19 + 6 down.
    const auto dot = img.getPixelAt(153, 25);
    EXPECT_GT(dot.getBrightness(), 0.9f);
    EXPECT_LT(dot.getSaturation(), 0.1f);
}

TEST_F(ControlEditorsTest, IntensityAndBipolarCurvesFollowTheirParameters)
{
    auto* net = build({node("control.intensity", "i"), node("control.bipolar", "b")});
    auto* i = net->getNodeWithId("i");
    auto& ie = place<intensity_editor>(i);
    set(i, "Intensity", 0.5);
    set(i, "Value", 1.0);
    ie.timerCallback();

    // both fill the graph area; for an input of 1 the value curve is the whole curve
    const auto area = ie.getGraphArea().reduced(10.0f);
    // The graph area is taken in by 10 pixels on each side, and the curve touches all four sides
    // of what remains.
    EXPECT_EQ(ie.getFullPath().getBounds(), area);
    EXPECT_NEAR(ie.getValuePath().getLength(), ie.getFullPath().getLength(), 0.01f);
    set(i, "Value", 0.5);
    ie.timerCallback();
    // At half the input the value curve covers about the first half of the full one; 0.6 leaves
    // room for its bend.
    EXPECT_LT(ie.getValuePath().getLength(), ie.getFullPath().getLength() * 0.6f);
    render(ie, "intensity_editor");

    auto* b = net->getNodeWithId("b");
    // This replaces the intensity editor, so ie is dead from here on.
    auto& be = place<bipolar_editor>(b);
    set(b, "Scale", 1.0);
    set(b, "Value", 0.25);
    be.timerCallback();
    EXPECT_FALSE(be.getFullPath().isEmpty());
    // The solid part of the bipolar curve starts at the centre. For 0.25 it covers the quarter of
    // the span between there and the value, well under the half allowed here.
    EXPECT_LT(be.getValuePath().getLength(), be.getFullPath().getLength() * 0.5f);
    render(be, "bipolar_editor");
}

TEST_F(ControlEditorsTest, MultiplyAddArcsFollowValueMultiplyAndAdd)
{
    using scaled = pma_editor<multilogic::pma>;
    using unscaled = pma_editor<multilogic::pma_unscaled>;

    // Takes the data object by value and returns the filled copy, so both kinds of node data can
    // be set up by the same lambda.
    auto fill = [](auto d, double v, double m, double a)
    {
        d.value = v;
        d.multiply = m;
        d.add = a;
        return d;
    };

    auto data = [&](double v, double m, double a) { return fill(multilogic::pma(), v, m, a); };
    auto unscaledData = [&](double v, double m, double a) { return fill(multilogic::pma_unscaled(), v, m, a); };

    const runa::ParameterRange unit(0.0, 1.0), two(0.0, 2.0);
    auto pqv = [](const auto& pos) { return std::array<double, 3>{pos.p, pos.q, pos.v}; };

    // On the range, v is the value, p the value times multiply, and q the output after add. For
    // 0.8, 0.5 and 0.1 this gives 0.8, 0.4 and 0.5. With 1.0 + 0.4 on 0..2 the scaled node clamps
    // the sum to 1 first, so q is 1 / 2 = 0.5, while the unscaled one keeps 1.4 and shows 0.7.
    const struct
    {
        const char* name;
        std::array<double, 3> got, expected; // p, q, v
    } cases[] = {
        {"half", pqv(scaled::getPositions(data(0.5, 1.0, 0.0), unit)), {0.5, 0.5, 0.5}},
        {"clamped output", pqv(scaled::getPositions(data(1.0, 1.0, 0.4), unit)), {1.0, 1.0, 1.0}},
        {"unscaled, unit range", pqv(unscaled::getPositions(unscaledData(1.0, 1.0, 0.4), unit)), {1.0, 1.0, 1.0}},
        {"clamped before the range", pqv(scaled::getPositions(data(1.0, 1.0, 0.4), two)), {0.5, 0.5, 0.5}},
        {"unscaled on 0..2", pqv(unscaled::getPositions(unscaledData(1.0, 1.0, 0.4), two)), {0.5, 0.7, 0.5}},
        {"multiplied", pqv(scaled::getPositions(data(0.8, 0.5, 0.1), unit)), {0.4, 0.5, 0.8}},
    };

    for (const auto& c : cases)
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(c.got[i], c.expected[i], 1e-9) << c.name << " "
                                                       << "pqv"[i];

    // The labels are the start, the arithmetic middle and the end: (20 + 20000) / 2 = 10010. The
    // step decides the decimals, two for 0.01 and one for 1.0, and a step of 0 also gives one.
    EXPECT_EQ(scaled::getLabels(runa::ParameterRange(20.0, 20000.0, 1.0)).joinIntoString(" "), "20.0 10010.0 20000.0");
    EXPECT_EQ(scaled::getLabels(runa::ParameterRange(0.0, 1.0, 0.01)).joinIntoString(" "), "0.00 0.50 1.00");
    EXPECT_EQ(scaled::getLabels(runa::ParameterRange(0.0, 1.0, 0.0)).joinIntoString(" "), "0.0 0.5 1.0");

    const juce::Rectangle<float> square(0.0f, 0.0f, 85.0f, 85.0f);
    EXPECT_TRUE(scaled::createArc(square, 0.3, 0.3).isEmpty());
    // The whole span 0..1 is an arc of 5 radians on a radius of 42.5, which is 212.5 pixels long;
    // 0.2 to 0.8 is 3 radians of it.
    EXPECT_NEAR(scaled::createArc(square, 0.0, 1.0).getLength(), 42.5f * 5.0f, 0.5f) << "5 radians of the circle";
    EXPECT_NEAR(scaled::createArc(square, 0.8, 0.2).getLength(), 42.5f * 3.0f, 0.5f) << "either order";

    // the node's editor: its "Value" range labels it, the handle sits below the centre
    auto* net = build({node("control.pma", "p")});
    auto* p = net->getNodeWithId("p");
    auto& e = place<scaled>(p);
    EXPECT_EQ(e.getBounds(), juce::Rectangle<int>(0, 0, 300, 120));
    // The offset is 2 less half the height: 2 - 60 = -58, and at a height of 100 it is 2 - 50 =
    // -48. The handle sits 5 pixels below the middle at both sizes.
    EXPECT_DOUBLE_EQ((double)e.getProperties()["circleOffsetY"], -58.0);
    EXPECT_EQ(e.getHandlePath().getBounds().getCentre().roundToInt(), juce::Point<int>(150, 65));
    e.setSize(200, 100);
    EXPECT_DOUBLE_EQ((double)e.getProperties()["circleOffsetY"], -48.0);
    EXPECT_EQ(e.getHandlePath().getBounds().getCentre().roundToInt(), juce::Point<int>(100, 55));
    e.setSize(300, 120);

    auto valueTree = p->getParameterFromName("Value")->getTreeData();
    // The range is changed in the parameter's tree after the editor was made, so the editor must
    // read it from there rather than keep the one it started with.
    runa::ParameterRange::storeToValueTree(valueTree, runa::ParameterRange(0.0, 2.0, 0.01), nullptr);
    EXPECT_EQ(e.getDisplayRange().end, 2.0);

    set(p, "Value", 1.0);
    set(p, "Add", 0.4);
    const auto img = render(e, "pma_editor");

    // the output ring (light grey, 4 px on the 75 square) is drawn to half of its span
    int outputPixels = 0;

    for (int y = 0; y < img.getHeight(); ++y)
        for (int x = 0; x < img.getWidth(); ++x)
            if (const auto c = img.getPixelAt(x, y); c.getAlpha() > 200 && c.getRed() > 0xc0 && c.getBlue() > 0xc0 &&
                                                     std::abs(c.getRed() - c.getGreen()) < 8)
                ++outputPixels;

    EXPECT_GT(outputPixels, 100);
    // Half the arc is 2.5 radians on a radius of 37.5, 4 pixels thick: 375 pixels, with a fifth
    // added for the edges. The value 1.0 on the range 0..2 is what puts the ring at half.
    EXPECT_LT(outputPixels, 4.0 * 37.5 * 2.5 * 1.2) << "about half of the 5-radian arc";
}

TEST_F(ControlEditorsTest, MinmaxPresetsWriteSwappedBoundsForAnInvertedRange)
{
    auto* net = build({node("control.minmax", "m")});
    auto* m = net->getNodeWithId("m");
    auto& e = place<minmax_editor>(m);
    EXPECT_EQ(e.getBounds(), juce::Rectangle<int>(0, 0, 256, 128));

    runa::ParameterRange r(20.0, 100.0, 0.0, 1.0);
    // The range itself keeps start below end and carries its direction in this flag; the node has
    // no such flag, so the direction shows up as a minimum above the maximum.
    r.inverted = true;
    e.applyRange(r);

    // Reads the stored value from the parameter's tree, which is where a preset has to write for
    // the change to be kept with the network.
    auto value = [m](const char* id)
    { return static_cast<double>(m->getParameterFromName(id)->getTreeData()[PropertyIds::Value]); };
    EXPECT_DOUBLE_EQ(value("Minimum"), 100.0);
    EXPECT_DOUBLE_EQ(value("Maximum"), 20.0);
    EXPECT_DOUBLE_EQ(value("Polarity"), 1.0);

    set(m, "Minimum", 0.0);
    set(m, "Maximum", 1.0);
    set(m, "Polarity", 0.0);
    set(m, "Value", 0.5);
    e.timerCallback();
    EXPECT_FALSE(e.getFullPath().isEmpty());
    EXPECT_FALSE(e.getValuePath().isEmpty());
    render(e, "minmax_editor");

    // start equal to end: no curves
    set(m, "Maximum", 0.0);
    e.timerCallback();
    EXPECT_TRUE(e.getFullPath().isEmpty());
    // Equal bounds leave no span to divide by, so both curves are cleared, not left over from the
    // tick before.
    EXPECT_TRUE(e.getValuePath().isEmpty());
}

TEST_F(ControlEditorsTest, MinmaxCurvesOutsideANodeComponentAreTransparent)
{
    auto* net = build({node("control.minmax", "m")});
    auto* m = net->getNodeWithId("m");
    // Held by its own pointer and given no parent, unlike an editor from place, so it finds no
    // node component above it.
    std::unique_ptr<juce::Component> loose(dynamic_cast<WrapperNode*>(m)->createExtraComponent());
    auto* e = dynamic_cast<minmax_editor*>(loose.get());
    ASSERT_NE(e, nullptr);
    set(m, "Value", 1.0);
    e->timerCallback();
    // The path exists, so an image without the curve is down to its colour and not to a missing
    // path.
    ASSERT_FALSE(e->getFullPath().isEmpty());

    // nothing but the node box and the range text: no pixel of the curve
    auto img = render(*e, "minmax_loose");
    const auto curve = e->getValuePath().getBounds().toNearestInt().reduced(2);
    int bright = 0;

    // Samples every second pixel each way inside the curve's bounds. The limit of 40 leaves room
    // for the range text that crosses this area.
    for (int y = curve.getY(); y < curve.getBottom(); y += 2)
        for (int x = curve.getX(); x < curve.getRight(); x += 2)
            bright += img.getPixelAt(x, y).getBrightness() > 0.6f ? 1 : 0;

    EXPECT_LT(bright, 40);
}

TEST_F(ControlEditorsTest, SmootherDotLightsWhileTheValueMoves)
{
    auto* net = build({node("control.smoothed_parameter", "s")});
    auto* s = net->getNodeWithId("s");
    auto& e = place<smoothers::dynamic_base::editor>(s);
    EXPECT_EQ(e.getBounds(), juce::Rectangle<int>(0, 0, 200, 58));

    // A tick before a value has been set gives the colour of the resting state to compare with.
    e.timerCallback();
    EXPECT_EQ(e.getDotColour(), juce::Colour(0xff808080));
    EXPECT_EQ(e.getModeSelector().getNumItems(), 3);
    EXPECT_EQ(e.getModeSelector().getText(), "Linear Ramp");

    set(s, "Value", 0.7);
    juce::AudioBuffer<float> b(2, 512);
    b.clear();
    ProcessData d;
    // JUCE returns a pointer to constant channel pointers, while ProcessData wants a plain
    // float**, hence the cast.
    d.data = const_cast<float**>(b.getArrayOfWritePointers());
    d.numChannels = 2;
    d.numSamples = 512;
    bool lit = false;

    // The smoothing advances with the processed audio, so a tick follows each block and one lit
    // tick is enough. Four blocks of 512 cover about 43 ms at 48000 Hz.
    for (int block = 0; block < 4 && !lit; ++block)
    {
        net->process(d);
        e.timerCallback();
        lit = e.getDotColour() == juce::Colour(0xff90ffb1);
    }

    EXPECT_TRUE(lit);
    render(e, "smoother_editor");
}

TEST_F(ControlEditorsTest, MidiValuesByMode)
{
    midi_logic::dynamic d;
    // The mode logic is usable without a node behind it, so the events can be passed in directly
    // here.
    d.initialise(nullptr);

    runa::RunaEvent on69(runa::RunaEvent::Type::NoteOn, 69, 127, 1);
    runa::RunaEvent off69(runa::RunaEvent::Type::NoteOff, 69, 0, 1);
    runa::RunaEvent on127(runa::RunaEvent::Type::NoteOn, 127, 64, 1);
    runa::RunaEvent cc(runa::RunaEvent::Type::Controller, 1, 64, 1);

    struct Case
    {
        const char* mode;
        const runa::RunaEvent* event;
        bool produced;
        double value;
    };

    // The return value tells whether the event gave a value at all. In Gate a note-off is an event
    // of its own and gives 0, while in Velocity it gives nothing, so the last velocity stays.
    // NoteNumber is note / 127, and Frequency is 440 / 20000 = 0.022 for note 69.
    for (const auto& c :
         {Case{"Gate", &on69, true, 1.0}, Case{"Gate", &off69, true, 0.0}, Case{"Gate", &cc, false, 0.0},
          Case{"Velocity", &on69, true, 1.0}, Case{"Velocity", &off69, false, 0.0},
          Case{"NoteNumber", &on127, true, 1.0}, Case{"Frequency", &on69, true, 0.022},
          Case{"Frequency", &cc, false, 0.0}, Case{"Random", &cc, false, 0.0}})
    {
        d.mode.setMode(c.mode);
        // Starts outside the range of results, so a value left unwritten would fail the
        // comparison.
        double v = -1.0;
        EXPECT_EQ(d.getMidiValue(*c.event, v), c.produced) << c.mode;

        if (c.produced)
        {
            EXPECT_NEAR(v, c.value, 1e-9) << c.mode;
        }
    }

    d.mode.setMode("Random");
    double first = -1.0, second = -1.0;
    ASSERT_TRUE(d.getMidiValue(on69, first));
    ASSERT_TRUE(d.getMidiValue(on69, second));
    EXPECT_TRUE(first >= 0.0 && first < 1.0);
    EXPECT_NE(first, second);

    // a text that names no mode keeps the current one
    d.mode.setMode("Velocity");
    // Names are compared with their case, so this text is not the mode Velocity in another
    // spelling.
    d.mode.setMode("velocity");
    EXPECT_EQ(d.getMode(), midi_logic::dynamic::Velocity);
}

TEST_F(ControlEditorsTest, MidiValueEditorShowsTheNodesValue)
{
    // The MIDI node goes inside a midichain, the container through which the event of the block
    // reaches it.
    auto* net = build({node("container.midichain", "mc", {node("control.midi", "m")})});
    auto* m = net->getNodeWithId("m");
    auto& e = place<midi_logic::dynamic::editor>(m);
    EXPECT_EQ(e.getBounds(), juce::Rectangle<int>(0, 0, 256, 58));
    EXPECT_EQ(e.getModeSelector().getNumItems(), 5);
    EXPECT_EQ(e.getMeter().getBounds(), juce::Rectangle<int>(0, 0, 256, 8));
    EXPECT_EQ(e.getModeSelector().getBounds(), juce::Rectangle<int>(0, 26, 100, 24));

    m->setNodeProperty("Mode", "Velocity");
    runa::RunaEvent on(runa::RunaEvent::Type::NoteOn, 60, 127, 1);
    juce::AudioBuffer<float> b(2, 512);
    b.clear();
    ProcessData d;
    d.data = const_cast<float**>(b.getArrayOfWritePointers());
    d.numChannels = 2;
    d.numSamples = 512;
    // The block points at the local event and does not copy it here, so the event has to live
    // until process returns.
    d.events = &on;
    d.numEvents = 1;
    net->process(d);

    e.getMeter().timerCallback();
    // A velocity of 127 is the top of the range and becomes exactly 1. The meter shows it after
    // its own tick, not as soon as the block is processed.
    EXPECT_FLOAT_EQ(e.getMeter().getLeftValue(), 1.0f);
    render(e, "midi_editor");
}

TEST_F(ControlEditorsTest, ClonePlotHasAPointPerClone)
{
    auto* net = build({node("control.clone_cable", "c")});
    auto* c = net->getNodeWithId("c");
    auto& e = place<duplilogic::dynamic::editor>(c);
    EXPECT_EQ(e.getBounds(), juce::Rectangle<int>(0, 0, 150, 236));
    e.timerCallback();

    // One clone plots no point at all, while the other counts get one each. Going from 100 down to
    // 1 and up to 8 also shows that points of an earlier count are not kept.
    for (auto [count, points] : {std::pair<int, int>{100, 100}, {1, 0}, {8, 8}})
    {
        set(c, "NumClones", count);
        set(c, "Value", 0.5);
        render(e, "clone_cable_editor");
        EXPECT_EQ(e.getNumPoints(), points) << count;
    }
}

TEST_F(ControlEditorsTest, XyPadShowsTheOutputsWithATrail)
{
    auto* net = build({node("control.xy", "xy")});
    auto* n = net->getNodeWithId("xy");
    auto& e = place<xy_editor>(n);

    EXPECT_EQ(e.getBounds(), juce::Rectangle<int>(0, 0, 200, 210));
    EXPECT_EQ(e.getYHandle().getBounds(), juce::Rectangle<int>(174, 2, 24, 168));
    EXPECT_EQ(e.getXHandle().getBounds(), juce::Rectangle<int>(2, 174, 168, 24));
    EXPECT_EQ(e.getXHandle().getText(), "X");
    EXPECT_EQ(e.getYHandle().getText(), "Y");
    EXPECT_EQ(e.getPadArea(), juce::Rectangle<float>(1, 1, 170, 170));

    struct Case
    {
        double x, y;
        juce::Rectangle<float> dot;
    };

    // y grows upwards; outputs past 0..1 are clamped
    const Case cases[] = {
        {0.0, 0.0, {1, 147, 24, 24}},
        {1.0, 1.0, {147, 1, 24, 24}},
        {3.0, 1.0, {147, 1, 24, 24}},
        {0.5, 1.0, {74, 1, 24, 24}},
    };

    for (const auto& c : cases)
    {
        set(n, "X", c.x);
        set(n, "Y", c.y);
        e.timerCallback();
        EXPECT_EQ(e.getDotArea(e.getCurrentPoint()), c.dot) << c.x << " " << c.y;
    }

    // the trail keeps the last 19 positions, the most recent first
    EXPECT_EQ(e.getTrail().size(), 4);
    // The trail holds the points before the current one: after the tick at x 0.5, its first entry
    // is still that of the tick before. The x of 3 was clamped to 1, and y is stored downwards, so
    // a y of 1 appears as 0.
    EXPECT_EQ(e.getTrail()[0], juce::Point<float>(1.0f, 0.0f));

    // More ticks than the trail can hold, so the oldest entries have to be dropped.
    for (int i = 0; i < 30; ++i)
        e.timerCallback();

    EXPECT_EQ(e.getTrail().size(), xy_editor::MaxTrail);

    // a constant output: the trail has no length
    juce::Point<float> farthest;
    EXPECT_EQ(e.createTrailPath(farthest).getLength(), 0.0f);

    set(n, "X", 0.0);
    set(n, "Y", 0.0);

    // Ten ticks move the dot along the diagonal, while the trail still holds older points from the
    // top edge.
    for (int i = 0; i < 10; ++i)
    {
        set(n, "X", i / 9.0);
        set(n, "Y", i / 9.0);
        e.timerCallback();
    }

    EXPECT_GT(e.createTrailPath(farthest).getLength(), 100.0f);
    // The farthest point is found by distance, not by age: it is the centre of the dot at 0, 0,
    // which is 1 + 12 across and 147 + 12 down.
    EXPECT_EQ(farthest, juce::Point<float>(13.0f, 159.0f));

    const auto img = render(e, "xy_editor");
    const auto dot = e.getDotArea(e.getCurrentPoint()).getCentre().roundToInt();
    EXPECT_GT(img.getPixelAt(dot.x, dot.y).getAlpha(), 200);
}

TEST_F(ControlEditorsTest, XyPadDragWritesBothParameters)
{
    auto* net = build({node("control.xy", "xy")});
    auto* n = net->getNodeWithId("xy");
    auto& e = place<xy_editor>(n);

    struct Case
    {
        float px, py;
        double x, y;
    };

    // the inner edges are 12 pixels inside the pad; beyond the pad values leave 0..1
    const Case cases[] = {
        {13.0f, 159.0f, 0.0, 0.0},
        {159.0f, 13.0f, 1.0, 1.0},
        {86.0f, 86.0f, 0.5, 0.5},
        {232.0f, 232.0f, 1.5, -0.5},
    };

    for (const auto& c : cases)
    {
        const juce::Point<float> pos(c.px, c.py);
        // A made-up event whose position and mouse-down position are equal, so the result comes
        // from where the mouse is and not from how far it has moved.
        e.mouseDrag(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), pos, {}, 0.0f, 0.0f, 0.0f, 0.0f,
                                     0.0f, &e, &e, juce::Time::getCurrentTime(), pos, juce::Time::getCurrentTime(), 1,
                                     true));
        EXPECT_DOUBLE_EQ(n->getParameterFromIndex(0)->getTreeData()[PropertyIds::Value], c.x) << c.px;
        EXPECT_DOUBLE_EQ(n->getParameterFromIndex(1)->getTreeData()[PropertyIds::Value], c.y) << c.py;
    }

    // no room to drag: nothing is written, never a non-finite value
    for (const auto& size : {juce::Point<int>(44, 100), juce::Point<int>(100, 64), juce::Point<int>(50, 60)})
    {
        e.setSize(size.x, size.y);
        EXPECT_FALSE(e.getDragValues({10.0f, 10.0f}).has_value()) << size.toString();
    }

    e.setSize(55, 65);
    // One pixel more than the limit in each direction leaves a range of 1, which can be divided
    // by.
    EXPECT_TRUE(e.getDragValues({13.0f, 13.0f}).has_value());
}

TEST_F(ControlEditorsTest, TempoDisplayShowsTheSyncedTimeAndBlinksAtIt)
{
    auto* net = build({node("control.tempo_sync", "t")});
    auto* t = net->getNodeWithId("t");
    set(t, "Enabled", 0.0);
    set(t, "UnsyncedTime", 500.0);
    auto& e = place<TempoDisplay>(t);
    EXPECT_EQ(e.getBounds(), juce::Rectangle<int>(0, 0, 200, 40));

    // the first tick toggles at once, then about every 500 ms in 30 ms ticks
    const juce::uint32 start = 100000;
    std::vector<juce::uint32> toggles;
    bool last = e.isBlinkOn();

    for (juce::uint32 now = start; now < start + 1600; now += 30)
    {
        e.update(now);

        if (e.isBlinkOn() != last)
            toggles.push_back(now - start);

        last = e.isBlinkOn();
    }

    EXPECT_DOUBLE_EQ(e.getTime(), 500.0);
    // With ticks 30 ms apart, the first one at or after 500 ms is at 510. The next interval counts
    // from that toggle, so the following ones come at 1020 and 1530.
    EXPECT_EQ(toggles, (std::vector<juce::uint32>{0, 510, 1020, 1530}));
    render(e, "tempo_display");

    struct Case
    {
        double ms;
        const char* text;
    };

    // The fraction is cut off, not rounded: 333.7 reads 333.
    for (const auto& c : {Case{500.0, "500 ms"}, Case{333.7, "333 ms"}, Case{0.0, "0 ms"}})
        EXPECT_EQ(TempoDisplay::getTimeText(c.ms), c.text);

    // a 10 ms time toggles on every tick
    set(t, "UnsyncedTime", 10.0);
    int changes = 0;

    // The range holds ten ticks. Each is at least 10 ms after the one before, so the state flips
    // every time; last still carries the state from the first loop, which makes the first flip
    // count.
    for (juce::uint32 now = start + 2000; now < start + 2300; now += 30)
    {
        e.update(now);
        changes += e.isBlinkOn() != last ? 1 : 0;
        last = e.isBlinkOn();
    }

    EXPECT_EQ(changes, 10);
}

TEST_F(ControlEditorsTest, TransportDisplayFollowsTheMasterClock)
{
    auto* net = build({node("control.transport", "t")});
    auto* t = net->getNodeWithId("t");
    auto& e = place<TransportDisplay>(t);
    EXPECT_EQ(e.getBounds(), juce::Rectangle<int>(0, 0, 128, 32));
    EXPECT_EQ(e.getIconArea(), juce::Rectangle<float>(4, 4, 24, 24));
    EXPECT_EQ(e.getDragHandle().getBounds(), juce::Rectangle<int>(32, 0, 96, 32));

    // the controller comes from the first controlled parent
    struct ControlledParent : public juce::Component, public runa::ControlledObject
    {
        explicit ControlledParent(runa::MainController* m) : ControlledObject(m) {}
    };

    // The controller is declared before the window that refers to it, so the window is destroyed
    // first.
    runa::MainController mc;
    ControlledParent window(&mc);
    // The node component moves into the window without changing its owner. When the window ends it
    // lets go of the child, and the fixture still deletes it.
    window.addAndMakeVisible(*nodeComponent);
    auto& clock = mc.getMasterClock();
    // Leaves the clock to its own internal state, since there is no host playhead in this test.
    clock.setSyncMode(runa::MasterClock::SyncMode::InternalOnly);

    struct Case
    {
        bool start;
        const char* icon;
    };

    for (const auto& c : {Case{true, "Start"}, Case{false, "Stop"}, Case{true, "Start"}})
    {
        clock.changeState(0, true, c.start);
        // The state change is a request with a time stamp; the clock takes it over while
        // processing a block, so a block has to run before the editor's tick.
        clock.processAndCheckGrid(512, clock.createInternalPlayHead());
        e.timerCallback();
        EXPECT_EQ(e.getIconName(), c.icon);
    }

    const auto img = render(e, "transport_display");
    EXPECT_GT(img.getPixelAt(16, 16).getAlpha(), 100);
}

TEST_F(ControlEditorsTest, InputToggleLightsTheForwardedValue)
{
    auto* net = build({node("control.input_toggle", "t")});
    auto* t = net->getNodeWithId("t");
    auto& e = place<input_toggle_editor>(t);
    EXPECT_EQ(e.getBounds(), juce::Rectangle<int>(0, 0, 300, 59));
    EXPECT_EQ(e.getDragHandle().getBounds(), juce::Rectangle<int>(0, 10, 300, 24));

    // The width is split into three cells of 100, and each bar keeps 3 pixels free on both sides
    // of its cell. The first cell holds no bar.
    const auto [a, b] = e.getBarAreas();
    EXPECT_EQ(a, juce::Rectangle<float>(103, 44, 94, 5));
    EXPECT_EQ(b, juce::Rectangle<float>(203, 44, 94, 5));

    struct Case
    {
        double input;
        bool first;
    };

    // exactly 0.5 forwards "Value2"
    for (const auto& c : {Case{0.49, true}, Case{0.5, false}, Case{0.0, true}, Case{1.0, false}})
    {
        set(t, "Input", c.input);
        // No tick comes between the parameter and this check, so the state is read from the node
        // at the moment of asking.
        EXPECT_EQ(e.isFirstForwarded(), c.first) << c.input;

        const auto img = render(e, "input_toggle_editor");
        const auto lit = (c.first ? a : b).getCentre().roundToInt();
        const auto dim = (c.first ? b : a).getCentre().roundToInt();
        // The picture has a transparent background, so the opacity at a bar's centre is the bar's
        // own: nearly full for the forwarded input and faint for the other.
        EXPECT_GT(img.getPixelAt(lit.x, lit.y).getAlpha(), 200) << c.input;
        EXPECT_LT(img.getPixelAt(dim.x, dim.y).getAlpha(), 80) << c.input;
    }
}

TEST_F(ControlEditorsTest, ResetterFlashesWhenItFiresAndDecaysToItsFloor)
{
    auto* net = build({node("control.resetter", "r")});
    auto* r = net->getNodeWithId("r");
    auto& e = place<resetter_editor>(r);
    EXPECT_EQ(e.getBounds(), juce::Rectangle<int>(0, 0, 100, 30));
    EXPECT_EQ(e.getIndicatorArea(), juce::Rectangle<float>(73, 3, 24, 24));

    // nothing fired: from 0 straight to the floor
    e.timerCallback();
    // The decay of 0 is still 0, which is below the floor, so the floor takes over on the first
    // tick.
    EXPECT_FLOAT_EQ(e.getFlashAlpha(), 0.1f);

    set(r, "Value", 1.0);
    e.timerCallback();
    EXPECT_FLOAT_EQ(e.getFlashAlpha(), 0.7f);

    // 0.7 × 0.8^n reaches the floor within nine ticks
    std::vector<float> decay;

    for (int i = 0; i < 10; ++i)
    {
        e.timerCallback();
        decay.push_back(e.getFlashAlpha());
    }

    EXPECT_NEAR(decay[0], 0.56f, 1e-6f);
    // The eighth decay is 0.7 * 0.8^8 = 0.117, still above the floor; the ninth would be 0.094 and
    // is held at 0.1.
    EXPECT_GT(decay[7], 0.1f);
    EXPECT_FLOAT_EQ(decay[8], 0.1f);
    EXPECT_FLOAT_EQ(decay[9], 0.1f);

    set(r, "Value", 1.0);
    e.timerCallback();
    // A second firing with the same value of 1 flashes again, so the editor must follow the firing
    // itself and not a change of the value.
    EXPECT_FLOAT_EQ(e.getFlashAlpha(), 0.7f);
    render(e, "resetter_editor");
}

TEST_F(ControlEditorsTest, MidiCcFlashesOnEveryNewValueAndSettlesAtHalf)
{
    auto* net = build({node("container.midichain", "m", {node("control.midi_cc", "cc")})});
    auto* cc = net->getNodeWithId("cc");
    auto& e = place<midi_cc_editor>(cc);
    EXPECT_EQ(e.getBounds(), juce::Rectangle<int>(0, 0, 256, 32));
    EXPECT_EQ(e.getDragHandle().getBounds(), juce::Rectangle<int>(0, 8, 256, 24));
    EXPECT_EQ(e.getPillArea(), juce::Rectangle<float>(0, 0, 256, 8));

    // the first value already differs from the 0 the editor starts with
    set(cc, "DefaultValue", 0.0);
    e.timerCallback();
    EXPECT_FLOAT_EQ(e.getAlpha(), 0.5f);
    EXPECT_TRUE(e.hasCheckedMidi());
    // The node sits in a midichain, so the check that has just run records no placement error.
    EXPECT_FALSE(net->getErrorHandler().hasError(cc, Error::NoSuitableParent));

    // value 0 still shows a circle of the bar height
    EXPECT_EQ(e.getBarArea(), juce::Rectangle<float>(2, 2, 4, 4));

    set(cc, "DefaultValue", 1.0);
    e.timerCallback();
    EXPECT_FLOAT_EQ(e.getAlpha(), 1.0f);
    // The pill is 256 x 8 with a margin of 2, which leaves 252 x 4 for the bar. A value of 0.5
    // fills 126, and for small values the width stays at the height, 4.
    EXPECT_EQ(e.getBarArea(), juce::Rectangle<float>(2, 2, 252, 4));

    // a constant value decays to the floor and stays there
    for (int i = 0; i < 10; ++i)
        e.timerCallback();

    EXPECT_FLOAT_EQ(e.getAlpha(), 0.5f);

    set(cc, "DefaultValue", 0.5);
    e.timerCallback();
    EXPECT_FLOAT_EQ(e.getAlpha(), 1.0f);
    EXPECT_EQ(e.getBarArea(), juce::Rectangle<float>(2, 2, 126, 4));
    render(e, "midi_cc_editor", juce::Colour(0xff282828));
}

TEST_F(ControlEditorsTest, MidiCcOutsideAMidiChainRecordsItsPlacementError)
{
    struct Case
    {
        const char* container;
        bool error;
    };

    for (const auto& c : {Case{"container.chain", true}, Case{"container.midichain", false}})
    {
        // The editor and component from the previous case refer to its network, so they go before
        // make replaces that network.
        editor = nullptr;
        nodeComponent = nullptr;
        auto* net =
            make(network(c.error ? "outside" : "inside",
                         node("container.chain", "root", {node(c.container, "c", {node("control.midi_cc", "cc")})})));
        auto* cc = net->getNodeWithId("cc");
        // The error is planted in both cases, so the case inside the midichain shows that the
        // check takes an error back as well as reporting one.
        net->getErrorHandler().addError(cc, Error(Error::NoSuitableParent, 0, 0));

        auto& e = place<midi_cc_editor>(cc);
        e.timerCallback();
        EXPECT_EQ(net->getErrorHandler().hasError(cc, Error::NoSuitableParent), c.error) << c.container;

        // the check runs once: a cleared error stays cleared
        net->getErrorHandler().removeError(cc);
        // A repeated check would bring the error back in the outer case, where the placement is
        // still wrong.
        e.timerCallback();
        EXPECT_FALSE(net->getErrorHandler().hasError(cc, Error::NoSuitableParent)) << c.container;
    }
}

TEST_F(ControlEditorsTest, MidiCcChecksOnlyOnceItSitsInANodeComponent)
{
    auto* net = build({node("control.midi_cc", "cc")});
    auto* cc = net->getNodeWithId("cc");
    std::unique_ptr<juce::Component> c(dynamic_cast<WrapperNode*>(cc)->createExtraComponent());
    auto* e = dynamic_cast<midi_cc_editor*>(c.get());
    ASSERT_NE(e, nullptr);
    // Without a node component above it the editor postpones its check and does not use it up, so
    // the first tick after being placed still performs it.
    e->timerCallback();
    EXPECT_FALSE(e->hasCheckedMidi());

    TestNodeComponent holderComponent(cc);
    holderComponent.addAndMakeVisible(*e);
    e->timerCallback();
    EXPECT_TRUE(e->hasCheckedMidi());
    EXPECT_TRUE(net->getErrorHandler().hasError(cc, Error::NoSuitableParent));
    // The pointer above owns the editor, so it is taken out of the component again before either
    // of them is destroyed.
    holderComponent.removeChildComponent(e);
}

TEST_F(ControlEditorsTest, SliderbankShowsItsPackAboveItsOutputs)
{
    auto* net = build({node("control.sliderbank", "b")});
    auto* b = net->getNodeWithId("b");
    auto& e = place<sliderbank_editor>(b);
    EXPECT_EQ(e.getBounds(), juce::Rectangle<int>(0, 0, 256, 200));
    ASSERT_NE(e.getPackEditor(), nullptr);
    EXPECT_EQ(e.getPackEditor()->getBounds(), juce::Rectangle<int>(0, 0, 256, 130));
    // The pack takes the upper 130 pixels and the outputs the remaining 70 of the 200.
    EXPECT_EQ(e.getOutputEditor().getBounds(), juce::Rectangle<int>(0, 130, 256, 70));
    render(e, "sliderbank_editor", juce::Colour(0xff282828));
}

TEST_F(ControlEditorsTest, ConverterPrintsTheInputAndItsConversionWithUnits)
{
    using E = conversion_logic::dynamic::editor;
    auto* net = build({node("control.converter", "c")});
    auto* c = net->getNodeWithId("c");
    auto& e = place<E>(c);
    e.timerCallback();
    EXPECT_EQ(e.getBounds(), juce::Rectangle<int>(0, 0, 128, 82));
    EXPECT_EQ(e.getModeSelector().getBounds(), juce::Rectangle<int>(0, 0, 128, 24));
    EXPECT_EQ(e.getDragHandle().getBounds(), juce::Rectangle<int>(0, 54, 128, 28));
    EXPECT_EQ(e.getTextArea(), juce::Rectangle<float>(0, 24, 128, 30));
    EXPECT_EQ(e.getModeSelector().getText(), "Ms2Freq");

    set(c, "Value", 500.0);
    // A period in milliseconds becomes a frequency as 1000 / ms, so 500 ms give 2 Hz and 250 ms
    // give 4 Hz.
    EXPECT_EQ(e.getText(), "500.0ms -> 2.0Hz");
    set(c, "Value", 250.0);
    EXPECT_EQ(e.getText(), "250.0ms -> 4.0Hz");

    struct Units
    {
        const char* mode;
        const char* in;
        const char* out;
    };

    // only "Ms2Samples" puts a space before its unit
    for (const auto& u : {Units{"Ms2Samples", "ms", " smp"}, Units{"Freq2Samples", "Hz", "smp"},
                          Units{"Pitch2St", "", "st"}, Units{"db2Gain", "dB", ""}, Units{"Nope", "", ""}})
    {
        // A name that is not in the list has index -1, which must give two empty units and not an
        // access before the first mode.
        const auto [in, out] = E::getUnits(conversion_logic::dynamic::getModes().indexOf(u.mode));
        EXPECT_EQ(in, u.in) << u.mode;
        EXPECT_EQ(out, u.out) << u.mode;
    }

    render(e, "converter_editor", juce::Colour(0xff282828));
}

TEST_F(ControlEditorsTest, ConverterModesGiveTheInputARangeOfTheirOwn)
{
    auto* net = build({node("control.converter", "c")});
    auto* c = net->getNodeWithId("c");
    auto& e = place<conversion_logic::dynamic::editor>(c);
    e.timerCallback();
    // The handle shares its data with the parameter, so it shows each new range without being
    // fetched again.
    auto tree = c->getParameterFromIndex(0)->getTreeData();

    struct Case
    {
        const char* mode;
        double start, end, interval;
        double centre; // the value in the middle of the range
    };

    for (const auto& r :
         {Case{"Freq2Ms", 20, 20000, 0.1, 1000}, Case{"St2Pitch", -12, 12, 1, 0}, Case{"Pitch2Cent", 0.5, 2, 0, 1},
          Case{"db2Gain", -100, 0, 0.1, -12}, Case{"Samples2Ms", 0, 44100, 1, 22050}})
    {
        // The synchronous notification makes the editor store the mode and the range before the
        // next line reads them.
        e.getModeSelector().setText(r.mode, juce::sendNotificationSync);
        // Rebuilds the stored range with a step of 0, so the middle can be compared without being
        // rounded to the step.
        const juce::NormalisableRange<double> range((double)tree[PropertyIds::MinValue],
                                                    (double)tree[PropertyIds::MaxValue], 0.0,
                                                    (double)tree[PropertyIds::SkewFactor]);
        EXPECT_DOUBLE_EQ(range.start, r.start) << r.mode;
        EXPECT_DOUBLE_EQ(range.end, r.end) << r.mode;
        EXPECT_DOUBLE_EQ((double)tree[PropertyIds::StepSize], r.interval) << r.mode;
        // The middle checks the skew. On 20..20000 it is 1000, far below the arithmetic 10010,
        // while for 0..44100 it is 22050 and the range is linear.
        EXPECT_NEAR(range.convertFrom0to1(0.5), r.centre, 1e-9) << r.mode;
        EXPECT_EQ(c->getNodeProperty("Mode").toString(), r.mode);
    }

    // a text that names no mode leaves the range alone
    e.getModeSelector().setText("Nope", juce::sendNotificationSync);
    // The maximum is still that of the last case, Samples2Ms.
    EXPECT_DOUBLE_EQ((double)tree[PropertyIds::MaxValue], 44100.0);
}

TEST_F(ControlEditorsTest, FileAnalyserShowsItsModesAboveTheAudioFile)
{
    auto* net = build({node("control.file_analyser", "f")});
    auto* f = net->getNodeWithId("f");
    auto& e = place<file_analysers::dynamic::editor>(f);
    EXPECT_EQ(e.getBounds(), juce::Rectangle<int>(0, 0, 500, 128));
    EXPECT_EQ(e.getModeSelector().getBounds(), juce::Rectangle<int>(0, 0, 500, 28));
    ASSERT_NE(e.getAudioFileEditor(), nullptr);
    EXPECT_EQ(e.getAudioFileEditor()->getBounds(), juce::Rectangle<int>(0, 28, 500, 100));
    EXPECT_EQ(e.getModeSelector().getNumItems(), 3);
    EXPECT_EQ(e.getModeSelector().getText(), "Peak");
    // The editor changes when the mode or the file does, so it does not poll with a timer.
    EXPECT_FALSE(e.isTimerRunning());

    // Selecting by index has to store the mode's name, not the index, in the node property.
    e.getModeSelector().setSelectedItemIndex(2, juce::sendNotificationSync);
    EXPECT_EQ(f->getNodeProperty("Mode").toString(), "Length");
    render(e, "file_analyser_editor");
}

TEST_F(ControlEditorsTest, BipolarSolidPartRunsBetweenTheCentreAndTheValue)
{
    auto* net = build({node("control.bipolar", "b")});
    auto* b = net->getNodeWithId("b");
    auto& e = place<bipolar_editor>(b);
    EXPECT_EQ(e.getGraphArea(), juce::Rectangle<float>(19, 0, 218, 218));
    set(b, "Scale", 1.0);
    set(b, "Gamma", 1.0);

    struct Case
    {
        double value;
        float insideX, outsideX; // on the solid part, and off it
    };

    for (const auto& c : {Case{0.7, 0.6f, 0.4f}, Case{0.3, 0.4f, 0.6f}})
    {
        set(b, "Value", c.value);
        e.timerCallback();

        // the curve spans the unit square; with scale 1 and gamma 1 it is the diagonal
        const auto unit = e.getFullPath().getBounds();
        // Gives the point on the diagonal for a position of 0..1. The y is turned round, because
        // image coordinates grow downwards.
        auto at = [&unit](float x)
        { return juce::Point<float>(unit.getX() + x * unit.getWidth(), unit.getY() + (1.0f - x) * unit.getHeight()); };
        const auto& solid = e.getValuePath();
        // the ends of the open span are left out: a column short on each side
        EXPECT_NEAR(solid.getLength(), 0.2f * at(0.0f).getDistanceFrom(at(1.0f)), 4.0f) << c.value;

        juce::Point<float> nearest;
        // A point on the solid part has itself as its nearest point, within a pixel. The other
        // point lies 0.1 of the diagonal beyond the centre, so its nearest point is the end of the
        // solid part, clearly farther away.
        solid.getNearestPoint(at(c.insideX), nearest);
        EXPECT_LT(nearest.getDistanceFrom(at(c.insideX)), 1.0f) << c.value;
        solid.getNearestPoint(at(c.outsideX), nearest);
        EXPECT_GT(nearest.getDistanceFrom(at(c.outsideX)), 10.0f) << c.value;
    }

    render(e, "bipolar_editor_07", juce::Colour(0xff282828));
}

TEST_F(ControlEditorsTest, MinmaxDrawsNothingForAnEmptyRangeAndStairsForAStep)
{
    auto* net = build({node("control.minmax", "m")});
    auto* m = net->getNodeWithId("m");
    auto& e = place<minmax_editor>(m);

    // the distinct heights of the curve's line points
    auto levels = [](const juce::Path& p)
    {
        // The heights are rounded to a hundredth of a pixel, so that float noise on one stair does
        // not count as several levels.
        std::set<float> ys;

        for (juce::Path::Iterator i(p); i.next();)
            if (i.elementType == juce::Path::Iterator::lineTo)
                ys.insert(std::round(i.y1 * 100.0f) / 100.0f);

        return ys.size();
    };

    struct Case
    {
        double minimum, maximum, step;
        bool empty;
        size_t maxLevels;
    };

    // Steps include both ends: 0..10 by 1 has 11 levels and 0..1 by 0.25 has 5. Without a step the
    // curve is smooth and may have a level for each of its points. Equal bounds give no curve.
    for (const auto& c : {Case{0.0, 10.0, 1.0, false, 11}, Case{0.0, 1.0, 0.25, false, 5}, Case{3.0, 3.0, 0.0, true, 0},
                          Case{0.0, 1.0, 0.0, false, 200}})
    {
        set(m, "Minimum", c.minimum);
        set(m, "Maximum", c.maximum);
        set(m, "Step", c.step);
        set(m, "Value", 0.5);
        e.timerCallback();
        EXPECT_EQ(e.getFullPath().isEmpty(), c.empty) << c.minimum << " " << c.maximum;
        EXPECT_EQ(e.getValuePath().isEmpty(), c.empty) << c.minimum << " " << c.maximum;

        if (!c.empty)
        {
            EXPECT_LE(levels(e.getFullPath()), c.maxLevels) << c.step;
            // More than one level rules out a flat line, which would pass the upper limit as well.
            EXPECT_GT(levels(e.getFullPath()), 1u) << c.step;
        }
    }

    set(m, "Minimum", 0.0);
    set(m, "Maximum", 10.0);
    set(m, "Step", 1.0);
    e.timerCallback();
    render(e, "minmax_editor_steps", juce::Colour(0xff282828));
}

// A script recompile or an undone creation frees the node while its editor
// still waits for a tick or a repaint: the editor must find nothing to read.
TEST_F(ControlEditorsTest, EditorsWhoseNodeIsGoneTickAndPaintQuietly)
{
    const char* paths[] = {"control.pma",        "control.pma_unscaled",   "control.xy",
                           "control.blend",      "control.logic_op",       "control.bipolar",
                           "control.intensity",  "control.minmax",         "control.input_toggle",
                           "control.midi_cc",    "control.resetter",       "control.converter",
                           "control.sliderbank", "control.file_analyser",  "control.tempo_sync",
                           "control.transport",  "control.xfader",         "control.clone_cable",
                           "control.midi",       "envelope.voice_manager", "dynamics.updown_comp"};

    auto root = node("container.chain", "root");
    juce::ValueTree children(PropertyIds::Nodes);

    // The ids follow the position in the list, e0, e1 and so on, so the loops below can find each
    // node and name its path in a failure.
    for (int i = 0; i < juce::numElementsInArray(paths); ++i)
        children.addChild(node(paths[i], "e" + juce::String(i)), -1, nullptr);

    root.addChild(children, -1, nullptr);
    auto* net = make(network("net", root));
    net->setNumChannels(2);
    net->prepareToPlay(48000.0, 512);

    juce::Component board;
    board.setSize(600, 400);
    board.setVisible(true);
    // Declared after the board, so the editors are destroyed before the component that shows them.
    std::vector<std::unique_ptr<juce::Component>> editors;

    for (int i = 0; i < juce::numElementsInArray(paths); ++i)
    {
        SCOPED_TRACE(paths[i]);
        auto* w = dynamic_cast<WrapperNode*>(net->getNodeWithId("e" + juce::String(i)));
        ASSERT_NE(w, nullptr);
        editors.emplace_back(w->createExtraComponent());
        ASSERT_NE(editors.back(), nullptr);
        board.addAndMakeVisible(*editors.back());
    }

    // From here on the network and its nodes are gone, while the editors made from them are still
    // alive on the board.
    holder = nullptr;
    int clicked = 0;

    for (int i = 0; i < juce::numElementsInArray(paths); ++i)
    {
        SCOPED_TRACE(paths[i]);
        auto& e = *editors[static_cast<size_t>(i)];

        // The cast looks from the component to a second base class and gives null for an editor
        // that has no such timer, which is then just clicked and painted.
        if (auto* t = dynamic_cast<runa::PooledUIUpdater::SimpleTimer*>(&e))
            t->timerCallback();

        // the panic button, the output list's buttons and the like
        juce::Array<juce::Button*> buttons;
        fillChildComponentList(buttons, &e);

        for (auto* b : buttons)
            if (b->onClick)
                b->onClick();

        clicked += buttons.size();

        juce::Image img(juce::Image::ARGB, juce::jmax(1, e.getWidth()), juce::jmax(1, e.getHeight()), true);
        juce::Graphics g(img);
        e.paintEntireComponent(g, true);
    }

    // Shows that the search found buttons at all; without them the loop above would pass without
    // having called a single one.
    EXPECT_GT(clicked, 0);
}

} // namespace
} // namespace control
} // namespace weavenet
