// A script effect whose script builds, through the interpreter, a crossfader
// driving three gains, a clone container of eight gains with a clone cable,
// a send and receive pair and two local cables of one name; the network
// processes 48 kHz blocks and every node's editor shows what it does.

#include "editors/graph/NodeComponent.h"
#include "scripting/modules/JavascriptMasterEffect.h"
#include "tests/scripting/modules/ScriptEffectFixture.h"
#include "weavenet/network/DspNetwork.h"
#include "weavenet/node/Parameter.h"
#include "weavenet/node/PropertyIds.h"
#include "weavenet/node/WrapperNode.h"
#include "weavenet/nodes/control/CloneCableEditor.h"
#include "weavenet/nodes/control/FaderEditor.h"
#include "weavenet/nodes/routing/DynamicCableEditor.h"
#include "weavenet/routing/LocalCableEditor.h"

namespace runa
{
namespace test
{
namespace
{

namespace wn = weavenet;
namespace ids = weavenet::PropertyIds;

/** RUNA_WRITE_SNAPSHOTS=1 keeps the picture beside the test program. */
void writeScenarioSnapshot(const juce::Image& img, const char* name)
{
    // A non-empty value is what counts, so "0" also switches the writing on. With the variable
    // unset or empty, the tests still paint their boards but leave no file behind.
    if (juce::SystemStats::getEnvironmentVariable("RUNA_WRITE_SNAPSHOTS", {}).isEmpty())
        return;

    auto f = juce::File::getSpecialLocation(juce::File::currentExecutableFile).getSiblingFile(name);
    // An existing file would be opened with the write position at its end, so the new picture
    // would land behind the old bytes and a reader would go on showing the old one.
    f.deleteFile();
    juce::FileOutputStream out(f);
    juce::PNGImageFormat().writeImageToStream(img, out);
}

// SetUp compiles the script below before each test, so a test starts with a live network. It then
// calls process() to move values and audio, show() to put editors on its board, and reads the
// nodes through gain(). A failed ASSERT in SetUp makes gtest skip the test body, which is why the
// tests use fx and network without checking them again.
class NodeEditorsScenarioTest : public ScriptEffectTest
{
protected:
    void SetUp() override
    {
        synth = new TestSynth(mc.get(), "Synth", 8);
        mc->getChain().getHandler()->add(synth, nullptr);
        fx = createEffect<JavascriptMasterEffect>("ScriptFX", "Script FX1", synth);
        ASSERT_NE(fx, nullptr);
        synth->getEffectChain()->getHandler()->add(fx, nullptr);
        // The rate and block size are set before the script is compiled, so they are already known
        // when the script creates its network. process() has to use the same BlockSize.
        mc->prepareToPlay(48000.0, BlockSize);

        // The order of the script matters. NumParameters is raised to 3 before the gains connect,
        // and "i - 1" turns g1 to g3 into outputs 0 to 2. The clones are added before NumClones
        // asks for eight of them, and the receive exists before the send names it. The clone cable
        // is connected to cg1 alone, and the test checks that the other active clones follow. The
        // values of xf and cc come last, when their connections are in place.
        juce::String script = "const var n = Engine.createDspNetwork(\"net\");\n"
                              "n.createAndAdd(\"control.xfader\", \"xf\", \"net\");\n"
                              "n.get(\"xf\").set(\"NumParameters\", 3);\n"
                              "for (i = 1; i <= 3; i++)\n"
                              "{\n"
                              "    n.createAndAdd(\"core.gain\", \"g\" + i, \"net\");\n"
                              "    n.get(\"g\" + i).getParameter(\"Gain\").addConnectionFrom({\"ID\": \"xf\", "
                              "\"ParameterId\": i - 1});\n"
                              "}\n"
                              "n.createAndAdd(\"container.clone\", \"cl\", \"net\");\n"
                              "for (i = 1; i <= 8; i++)\n"
                              "    n.createAndAdd(\"container.chain\", \"c\" + i, \"cl\");\n"
                              "for (i = 1; i <= 8; i++)\n"
                              "    n.createAndAdd(\"core.gain\", \"cg\" + i, \"c\" + i);\n"
                              "n.get(\"cl\").getParameter(\"NumClones\").setValueSync(8);\n"
                              "n.createAndAdd(\"control.clone_cable\", \"cc\", \"net\");\n"
                              "n.get(\"cg1\").getParameter(\"Gain\").addConnectionFrom(\"cc\");\n"
                              "n.createAndAdd(\"routing.send\", \"s\", \"net\");\n"
                              "n.createAndAdd(\"routing.receive\", \"r\", \"net\");\n"
                              "n.get(\"r\").getParameter(\"Feedback\").setValueSync(0.5);\n"
                              "n.get(\"s\").set(\"Connection\", \"r\");\n"
                              "n.createAndAdd(\"routing.local_cable\", \"l1\", \"net\");\n"
                              "n.createAndAdd(\"routing.local_cable\", \"l2\", \"net\");\n"
                              "n.get(\"l1\").set(\"LocalId\", \"a\");\n"
                              "n.get(\"l2\").set(\"LocalId\", \"a\");\n"
                              "n.get(\"xf\").getParameter(\"Value\").setValueSync(0.5);\n"
                              "n.get(\"cc\").getParameter(\"Value\").setValueSync(0.75);\n";

        const auto r = compile(*fx, {{0, script}});
        ASSERT_TRUE(r.wasOk()) << r.getErrorMessage();
        network = fx->getActiveNetwork();
        ASSERT_NE(network, nullptr);
    }

    // Feeds a constant 0.25 on both channels, so the network is never given silence, which the
    // check of the send's meter relies on.
    void process(int numBlocks)
    {
        juce::AudioBuffer<float> b(2, BlockSize);

        for (int i = 0; i < numBlocks; ++i)
        {
            // The network gets pointers straight into b, so what it writes replaces the input.
            // Without refilling, the gains would be applied again to the output of the block
            // before.
            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::fill(b.getWritePointer(c), 0.25f, BlockSize);

            wn::ProcessData d;
            d.data = const_cast<float**>(b.getArrayOfWritePointers());
            d.numChannels = 2;
            d.numSamples = BlockSize;
            network->process(d);
        }
    }

    // Reads the value the parameter holds now, in its display units. The id must name a node that
    // has a "Gain" parameter, as nothing here checks for null.
    double gain(const juce::String& id) const
    {
        return network->getNodeWithId(id)->getParameterFromName("Gain")->getDynamicParameter()->getDisplayValue();
    }

    // Converts through the range of the same parameter that gain() reads, so both sides of a
    // comparison share one unit and no test has to repeat the range of a gain.
    double expectedGain(const juce::String& id, double normalised) const
    {
        return network->getNodeWithId(id)->getParameterFromName("Gain")->getDynamicParameter()->fromNormalised(
            normalised);
    }

    /** The node's editor inside a node component, placed at (x, y) in the board. */
    juce::Component* show(juce::Component& board, const juce::String& id, int x, int& y)
    {
        auto* n = network->getNodeWithId(id);
        auto* nc = new wn::NodeComponent(n);
        std::unique_ptr<juce::Component> extra;

        // Local cables are asked for first because their editor is constructed here directly from
        // the node, while a wrapper node makes its own through createExtraComponent().
        if (auto* c = dynamic_cast<wn::routing::local_cable_base*>(n))
            extra = std::make_unique<wn::routing::local_cable_base::editor>(*c, nullptr);
        else if (auto* w = dynamic_cast<wn::WrapperNode*>(n))
            extra.reset(w->createExtraComponent());

        if (extra == nullptr)
            return nullptr;

        // The editor sits at (10, 30), which leaves a margin of 10 at the left, right and bottom
        // and 30 at the top. A 256 x 184 editor gets a 276 x 224 component, and y moves on by 234
        // for the next one.
        nc->setBounds(x, y, extra->getWidth() + 20, extra->getHeight() + 40);
        extra->setTopLeftPosition(10, 30);
        nc->addAndMakeVisible(extra.get());
        board.addAndMakeVisible(nc);
        components.add(nc);
        // Ownership passes to extras here, and components holds the node component. The board owns
        // neither, and the returned pointer is valid until TearDown.
        auto* e = extra.release();
        extras.add(e);
        y += nc->getHeight() + 10;
        return e;
    }

    void TearDown() override
    {
        // The editors go first, while the node components that are their parents still exist. Left
        // to the destructor, the order would be reversed, as members are destroyed from the last
        // declared to the first.
        extras.clear();
        components.clear();
    }

    juce::OwnedArray<juce::Component> extras;
    juce::OwnedArray<juce::Component> components;
    // These three are borrowed: the fixture deletes none of them.
    TestSynth* synth = nullptr;
    JavascriptMasterEffect* fx = nullptr;
    wn::DspNetwork* network = nullptr;
};

TEST_F(NodeEditorsScenarioTest, TheScriptsNetworkDrivesItsTargetsAndTheEditorsShowThem)
{
    process(4);

    // the crossfader's three "Linear" fades at 0.5
    for (int k = 0; k < 3; ++k)
    {
        // Outputs count from 0 and names from 1, so output 0 belongs to g1, as the script wired
        // it.
        const auto id = "g" + juce::String(k + 1);
        // The expected value comes from the fade function itself, so this checks the way from the
        // crossfader's Value to the gains and not the shape of the fade.
        EXPECT_NEAR(gain(id), expectedGain(id, wn::faders::dynamic::getFadeValue(1, k, 3, 0.5)), 1e-6) << id;
    }

    // the clone cable spreads 0.75 over the eight active clones (the container
    // made a first clone of its own, so the script's chains follow it)
    const auto clonesTree = network->getNodeWithId("cl")->getValueTree().getChildWithName(ids::Nodes);
    int checked = 0;

    for (int k = 1; k <= 8; ++k)
    {
        const auto id = "cg" + juce::String(k);
        // The first parent is the node list holding the gain, the second is the chain around it,
        // whose position in the container is the clone index. With the container's own clone at 0,
        // cg1 has index 1 and cg7 has index 7.
        const int index = clonesTree.indexOf(network->getNodeWithId(id)->getValueTree().getParent().getParent());

        // cg8 sits at index 8, behind the eight active clones, so the cable is not expected to
        // drive it.
        if (index >= 8)
            continue;

        EXPECT_NEAR(gain(id), expectedGain(id, wn::duplilogic::dynamic::getValue(0, index, 8, 0.75, 0.0, 0.0)), 1e-6)
            << id;
        ++checked;
    }

    // Eight chains less the one that was skipped. The count also keeps the loop from passing
    // without having compared anything.
    EXPECT_EQ(checked, 7);

    // the local cables of "a" share one slot
    auto* l1 = dynamic_cast<wn::routing::local_cable_base*>(network->getNodeWithId("l1"));
    auto* l2 = dynamic_cast<wn::routing::local_cable_base*>(network->getNodeWithId("l2"));
    ASSERT_TRUE(l1 != nullptr && l2 != nullptr);
    EXPECT_EQ(l1->getIndex(), 0);
    EXPECT_EQ(l2->getIndex(), 0);

    juce::Component board;
    // Two columns with a height each: y runs down the left one at 0, y2 down the right one at x.
    int y = 0, y2 = 0;
    const int x = 300;
    auto* xf = dynamic_cast<wn::faders::dynamic::editor*>(show(board, "xf", 0, y));
    auto* cc = dynamic_cast<wn::duplilogic::dynamic::editor*>(show(board, "cc", 0, y));
    auto* s = dynamic_cast<wn::cable::dynamic::editor*>(show(board, "s", x, y2));
    auto* r = dynamic_cast<wn::cable::dynamic::editor*>(show(board, "r", x, y2));
    auto* l = dynamic_cast<wn::routing::local_cable_base::editor*>(show(board, "l1", x, y2));
    // A dynamic_cast of null gives null, so this catches a missing editor as well as one of the
    // wrong type.
    ASSERT_TRUE(xf != nullptr && cc != nullptr && s != nullptr && r != nullptr && l != nullptr);
    board.setSize(x + 200, juce::jmax(y, y2));

    // No message loop runs in this test body, so the timers are called by hand to make the editors
    // fetch the current values. The graph and the output editor have callbacks of their own.
    xf->timerCallback();
    xf->getGraph().timerCallback();
    xf->getOutputEditor().timerCallback();
    cc->timerCallback();
    s->timerCallback();
    r->timerCallback();
    l->timerCallback();

    EXPECT_EQ(xf->getGraph().getNumCurves(), 3);
    EXPECT_DOUBLE_EQ(xf->getGraph().getInputValue(), 0.5);
    EXPECT_EQ(xf->getOutputEditor().getNumDragComponents(), 3);
    EXPECT_TRUE(s->isConnected());
    EXPECT_TRUE(r->isConnected());
    EXPECT_GT(s->getMeter().getLeftValue(), -100.0f);
    EXPECT_EQ(l->getIdSelector().getText(), "a");

    juce::Image img(juce::Image::ARGB, board.getWidth(), board.getHeight(), true);
    {
        // The inner scope ends the graphics context before the image is used.
        juce::Graphics g(img);
        g.fillAll(juce::Colour(0xff333333));
        board.paintEntireComponent(g, true);
    }
    EXPECT_EQ(cc->getNumPoints(), 8);

    writeScenarioSnapshot(img, "node_editors.png");
}

// Compiles a second script in place of the one from SetUp and checks the size of each node's
// editor against a table.
TEST_F(NodeEditorsScenarioTest, EveryControlNodeOfAScriptShowsItsOwnEditor)
{
    struct Row
    {
        // The size expected of the editor itself, without the margins that show() adds around it.
        const char* path;
        int width, height;
    };

    // the editors of the control family and the displays beside them
    const Row rows[] = {
        {"control.pma", 300, 120},        {"control.pma_unscaled", 300, 120},  {"control.xy", 200, 210},
        {"control.blend", 256, 50},       {"control.logic_op", 256, 60},       {"control.bipolar", 256, 256},
        {"control.intensity", 256, 256},  {"control.minmax", 256, 128},        {"control.input_toggle", 300, 59},
        {"control.midi_cc", 256, 32},     {"control.resetter", 100, 30},       {"control.converter", 128, 82},
        {"control.sliderbank", 256, 200}, {"control.file_analyser", 500, 128}, {"control.tempo_sync", 200, 40},
        {"control.transport", 128, 32},   {"control.xfader", 256, 184},        {"control.clone_cable", 150, 236},
        {"control.midi", 256, 58},        {"envelope.voice_manager", 256, 42}, {"dynamics.updown_comp", 358, 330}};

    juce::String script = "const var n = Engine.createDspNetwork(\"sheet\");\n";

    for (int i = 0; i < juce::numElementsInArray(rows); ++i)
        script << "n.createAndAdd(\"" << rows[i].path << "\", \"e" << i << "\", \"sheet\");\n";

    // The ids are row numbers, so the order of the table matters: e3 is control.blend, e4
    // control.logic_op and e11 control.converter. A row inserted above them would send these
    // values to other nodes.
    script << "n.get(\"e3\").getParameter(\"Alpha\").setValueSync(0.25);\n"
              "n.get(\"e3\").getParameter(\"Value2\").setValueSync(1.0);\n"
              "n.get(\"e4\").getParameter(\"Left\").setValueSync(1.0);\n"
              "n.get(\"e11\").getParameter(\"Value\").setValueSync(500.0);\n";

    const auto r = compile(*fx, {{0, script}});
    ASSERT_TRUE(r.wasOk()) << r.getErrorMessage();
    // Fetched anew, since the pointer from SetUp refers to the network of the earlier script.
    network = fx->getActiveNetwork();
    ASSERT_NE(network, nullptr);
    process(2);

    juce::Component board;
    int column = 0, y = 0, bottom = 0;

    for (int i = 0; i < juce::numElementsInArray(rows); ++i)
    {
        SCOPED_TRACE(rows[i].path);

        // The test comes before placing, so a column may run past 700 by one editor. In the first
        // column control.blend brings y to exactly 700, control.logic_op still fits below it and
        // takes y to 810, and control.bipolar opens the second column at 540. The widest editor
        // needs 520 with its margins, which stays inside that step.
        if (y > 700)
        {
            column += 540;
            y = 0;
        }

        auto* e = show(board, "e" + juce::String(i), column, y);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->getWidth(), rows[i].width);
        EXPECT_EQ(e->getHeight(), rows[i].height);

        // Editors without this timer base are left as they were built.
        if (auto* t = dynamic_cast<PooledUIUpdater::SimpleTimer*>(e))
            t->timerCallback();

        // y starts again at 0 in each column, so the tallest column has to be remembered for the
        // height of the board.
        bottom = juce::jmax(bottom, y);
    }

    board.setSize(column + 540, bottom);
    juce::Image img(juce::Image::ARGB, board.getWidth(), board.getHeight(), true);
    {
        juce::Graphics g(img);
        g.fillAll(juce::Colour(0xff333333));
        board.paintEntireComponent(g, true);
    }

    writeScenarioSnapshot(img, "control_editors.png");
}

} // namespace
} // namespace test
} // namespace runa
