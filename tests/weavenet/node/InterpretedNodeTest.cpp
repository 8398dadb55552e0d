/*
 * Exercises nodes that run a template object through an opaque function table: creation, bypass,
 * prepare errors, modulation, cables and stored parameters. The tests build a small network, look
 * nodes up by ID and, where needed, reach the template behind a node with object<T>(), so that a
 * call on the node can be compared with the counters and values it leaves in the template. The
 * modulation and cable tests read what arrives at a second node instead. Preparation shapes the
 * order of steps: a modulation node has no target in its parameter holder until the network is
 * prepared.
 */
#include "tests/weavenet/node/InterpretedTestTemplates.h"
#include "weavenet/network/DspNetwork.h"

namespace weavenet
{
namespace test
{
namespace
{

using namespace PropertyIds;

class InterpretedNodeTest : public TemplateTest
{
protected:
    // Returns a network that is already prepared, with two channels and blocks of 64 samples.
    // Passing TemplateBase::FailingSampleRate makes the templates' prepare throw during this call,
    // so the errors are recorded before the test gets the network.
    DspNetwork* makeWith(std::initializer_list<juce::ValueTree> children, double sampleRate = 44100.0)
    {
        auto* n = make(network("net", node("container.chain", "net", children)));
        n->setNumChannels(2);
        n->prepareToPlay(sampleRate, 64);
        return n;
    }
};

TEST_F(InterpretedNodeTest, CreationFillsInitialisesAndBuildsParameters)
{
    auto* n = makeWith({node("tpl.gain", "g")});
    auto* g = n->getNodeWithId("g");
    ASSERT_NE(dynamic_cast<InterpretedNode*>(g), nullptr);

    EXPECT_EQ(object<GainTemplate>(g).initialisedWith, g);
    EXPECT_EQ(g->getNodeDescription(), "a test gain");
    ASSERT_EQ(g->getNumParameters(), 2);

    // The parameter tree was filled from the template's own list, so the first child is Gain, and
    // its starting value is the described default of 1.0.
    auto pTree = g->getParameterTree();
    EXPECT_EQ(pTree.getChild(0)[ID].toString(), "Gain");
    EXPECT_EQ(static_cast<double>(pTree.getChild(0)[Value]), 1.0);
    EXPECT_EQ(static_cast<double>(pTree.getChild(0)[DefaultValue]), 1.0);

    // The value can be read back at once: the parameter's callback writes straight into the
    // template's gain member, with no message loop run in between.
    g->getParameterFromName("Gain")->setValueAsync(0.5);
    EXPECT_DOUBLE_EQ(object<GainTemplate>(g).gain, 0.5);
    EXPECT_EQ(g->createInternalParameterList().size(), 2);
}

TEST_F(InterpretedNodeTest, BypassGatesProcessingButNotEvents)
{
    auto* n = makeWith({node("tpl.gain", "g")});
    auto* g = n->getNodeWithId("g");
    auto& obj = object<GainTemplate>(g);
    obj.gain = 2.0;

    struct Case
    {
        bool bypassed;
        float expectedSample;
        int expectedBlocks, expectedFrames, expectedResets, expectedEvents;
    };

    // Resets made while the node was created and prepared are taken off later, so only the calls
    // in the loop count.
    const int resetsBefore = obj.numResets;
    // Counts add up over both passes, so the bypassed case has to come first. It leaves the
    // samples at 3 and counts just the event. The active case doubles them to 6 and adds one
    // block, two frames (one mono, one stereo), one reset and a second event.
    const Case cases[] = {{true, 3.0f, 0, 0, 0, 1}, {false, 6.0f, 1, 2, 1, 2}};

    for (const auto& c : cases)
    {
        g->setBypassed(c.bypassed);
        // The bypass state is not written to the node's tree: the stored property reads false in
        // both passes.
        EXPECT_EQ(g->getValueTree()[Bypassed], juce::var(false));

        Block b(2, 8);
        auto d = b.data();
        g->process(d);

        float mono = 3.0f, left = 3.0f, right = 3.0f;
        g->processMonoFrame(mono);
        g->processStereoFrame(left, right);
        g->reset();

        runa::RunaEvent e(runa::RunaEvent::Type::NoteOn, 64, 100, 1);
        g->handleRunaEvent(e);

        EXPECT_FLOAT_EQ(b.buffer.getSample(0, 3), c.expectedSample) << c.bypassed;
        EXPECT_FLOAT_EQ(mono, c.expectedSample * 1.0f) << c.bypassed;
        EXPECT_FLOAT_EQ(right, c.expectedSample) << c.bypassed;
        EXPECT_EQ(obj.numBlocks, c.expectedBlocks) << c.bypassed;
        EXPECT_EQ(obj.numFrames, c.expectedFrames) << c.bypassed;
        EXPECT_EQ(obj.numResets - resetsBefore, c.expectedResets) << c.bypassed;
        EXPECT_EQ(obj.numEvents, c.expectedEvents) << c.bypassed;
    }

    // The node is active here with a gain of 2, so a processed frame would turn 1.0 into 2.0 and
    // raise the frame count to 3.
    float three[3] = {1.0f, 1.0f, 1.0f};
    FrameData f{three, 3};
    g->processFrame(f);
    EXPECT_EQ(obj.numFrames, 2) << "a frame of three channels is not processed";
    EXPECT_FLOAT_EQ(three[2], 1.0f);
}

TEST_F(InterpretedNodeTest, PrepareErrorsAreRecordedAndClearedByACleanPrepare)
{
    auto* n = makeWith({node("tpl.gain", "g"), node("tpl.mod", "m"), node("tpl.cable", "c")},
                       TemplateBase::FailingSampleRate);

    for (auto id : {"g", "m", "c"})
    {
        auto* x = n->getNodeWithId(id);
        const auto e = n->getErrorHandler().getErrorForNode(x);
        EXPECT_EQ(e.error, Error::SampleRateMismatch) << id;
        EXPECT_EQ(e.actual, static_cast<int>(TemplateBase::FailingSampleRate)) << id;
    }

    // the audio node runs its graph side even after the error; the others stop
    EXPECT_EQ(n->getNodeWithId("g")->getLastSpecs().sampleRate, TemplateBase::FailingSampleRate);
    EXPECT_FALSE(dynamic_cast<ModulationSourceNode*>(n->getNodeWithId("c"))->isPrepared());

    // Two errors now stand for the same node, one from the failed prepare and one added by hand.
    // The prepare at 44100 succeeds and clears just the first, which shows that clearing goes by
    // error code and not by node.
    auto* g = n->getNodeWithId("g");
    n->getErrorHandler().addError(g, Error(Error::WrongControlType, 0, 0));
    n->prepareToPlay(44100.0, 64);

    EXPECT_FALSE(n->getErrorHandler().hasError(g, Error::SampleRateMismatch));
    EXPECT_FALSE(n->getErrorHandler().hasError(n->getNodeWithId("m"), Error::SampleRateMismatch));
    EXPECT_TRUE(n->getErrorHandler().hasError(g, Error::WrongControlType)) << "code 14 survives a prepare";
}

TEST_F(InterpretedNodeTest, ModulationReachesTargetsOnlyWhenNew)
{
    auto* n = makeWith({node("tpl.mod", "m"), node("test.gain", "target")});
    auto* m = dynamic_cast<InterpretedModNode*>(n->getNodeWithId("m"));
    auto* target = get<GainNode>(n, "target");
    ASSERT_NE(m, nullptr);

    EXPECT_TRUE(m->addModulationConnection(0, target->getParameterFromName("Gain")).isObject());
    // Prepares again after connecting. The call count is read after this, so calls that preparing
    // may cause are not taken for modulation.
    n->prepareToPlay(44100.0, 64);

    auto& obj = object<ModTemplate>(m);
    const int callsBefore = target->numCalls.load();

    Block b(2, 64);
    auto d = b.data();
    m->process(d);
    EXPECT_EQ(target->numCalls.load(), callsBefore) << "no new value, nothing sent";

    // The flag has to be set before each block that should send, because handleModulation clears
    // it when it reports.
    obj.pending = true;
    obj.next = 0.25;
    m->process(d);
    EXPECT_DOUBLE_EQ(target->value.load(), 0.5) << "0.25 normalised into the target's 0..2";

    // If this value got through, the target would read 1.0 * 2 = 2.0, so a reading of 0.5 proves
    // that nothing was sent.
    obj.pending = true;
    obj.next = 1.0;
    m->setBypassed(true);
    m->process(d);
    EXPECT_DOUBLE_EQ(target->value.load(), 0.5) << "a bypassed source sends nothing";
}

TEST_F(InterpretedNodeTest, ModulationChainIsBuiltAtTheFirstPrepare)
{
    // Calls make directly, since makeWith would prepare the network and the state before the first
    // prepare could not be seen.
    auto* n = make(network("net", node("container.chain", "net", {node("tpl.mod", "m"), node("test.gain", "t")})));
    auto* m = dynamic_cast<InterpretedModNode*>(n->getNodeWithId("m"));
    m->addModulationConnection(0, n->getNodeWithId("t")->getParameterFromName("Gain"));

    EXPECT_FALSE(m->isPrepared());
    EXPECT_EQ(m->getParameterHolder()->getTarget(), nullptr);

    n->setNumChannels(2);
    n->prepareToPlay(44100.0, 64);
    EXPECT_TRUE(m->isPrepared());
    EXPECT_NE(m->getParameterHolder()->getTarget(), nullptr);
}

TEST_F(InterpretedNodeTest, CableNodeSendsItsParameterThroughItsHolder)
{
    auto* n = makeWith({node("tpl.cable", "c"), node("test.gain", "t")});
    auto* c = dynamic_cast<InterpretedCableNode*>(n->getNodeWithId("c"));
    auto* t = get<GainNode>(n, "t");
    ASSERT_NE(c, nullptr);
    // The node must use the very holder that lives in the template object. With another one, the
    // template's callback would send into a holder that has no connections.
    EXPECT_EQ(c->getParameterHolder(), object<CableTemplate>(c).holder.get());

    // Connected after the prepare in makeWith and not prepared again: a cable's connection works
    // at once. The 0.75 is scaled to the target's range of 0 to 2 and arrives as 1.5.
    c->addModulationConnection(0, t->getParameterFromName("Gain"));
    c->getParameterFromName("Value")->setValueAsync(0.75);
    EXPECT_DOUBLE_EQ(t->value.load(), 1.5);
}

TEST_F(InterpretedNodeTest, StoredParametersInAnotherOrderAreReportedAndMatchedById)
{
    auto g = node("tpl.gain", "g");
    juce::ValueTree params(Parameters);

    for (auto [id, value] : {std::pair<juce::String, double>{"Gain", 0.25}, {"Frequency", 440.0}})
    {
        juce::ValueTree p(PropertyIds::Parameter);
        p.setProperty(ID, id, nullptr);
        p.setProperty(MinValue, id == "Gain" ? 0.0 : 20.0, nullptr);
        p.setProperty(MaxValue, id == "Gain" ? 2.0 : 20000.0, nullptr);
        p.setProperty(Value, value, nullptr);
        params.addChild(p, -1, nullptr);
    }

    g.addChild(params, -1, nullptr);

    // the template describes [Gain, Frequency]; store the other order
    params.moveChild(0, 1, nullptr);
    // The network starts empty and the node is created from the tree by hand, which leaves the
    // pointer at hand for asking the error handler about it.
    auto* n = make(network("net", node("container.chain", "net")));
    auto* gn = n->createFromValueTree(false, g);
    ASSERT_NE(gn, nullptr);
    const auto message = n->getErrorHandler().getErrorMessageForNode(gn);

    EXPECT_EQ(n->getErrorHandler().getErrorForNode(gn).error, Error::InitialisationError);
    // Checks the message against literal text first, so that the next check can build its expected
    // text with the same function.
    EXPECT_EQ(WrapperNode::getWrongParameterListMessage("g", {"Frequency", "Gain"}, {"Gain", "Frequency"}),
              "Error when loading g: Wrong parameter list in XML data:  \n> `Frequency`, `Gain`, "
              "  \nExpected parameter list:  \n> `Gain`, `Frequency`, ");
    EXPECT_EQ(message,
              "g - " + WrapperNode::getWrongParameterListMessage("g", {"Frequency", "Gain"}, {"Gain", "Frequency"}));

    // Matching by position would have put 440 into the gain. The mismatch is reported, yet the
    // node is still created with both values in the right place and no parameter added twice.
    EXPECT_DOUBLE_EQ(object<GainTemplate>(gn).gain, 0.25);
    EXPECT_DOUBLE_EQ(object<GainTemplate>(gn).frequency, 440.0);
    EXPECT_EQ(gn->getParameterTree().getNumChildren(), 2);
}

} // namespace
} // namespace test
} // namespace weavenet
