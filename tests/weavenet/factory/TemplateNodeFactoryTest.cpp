#include "weavenet/factory/TemplateNodeFactory.h"
#include "tests/weavenet/network/WeavenetTestNodes.h"
#include "weavenet/factory/NodeCatalogue.h"

#include <set>

namespace weavenet
{
namespace test
{
namespace
{

using namespace PropertyIds;

/** Stands in for a library node: the parameters the prefabs touch. */
class StandInNode : public NodeBase
{
public:
    StandInNode(DspNetwork* n, juce::ValueTree d, const juce::StringArray& parameterIds) : NodeBase(n, d)
    {
        auto pt = getParameterTree();

        for (const auto& id : parameterIds)
        {
            auto t = pt.getChildWithProperty(ID, id);

            if (!t.isValid())
            {
                t = ParameterDescription(id, runa::ParameterRange(0.0, 1.0)).toValueTree();
                pt.addChild(t, -1, nullptr);
            }

            ParameterDescription cb(id);
            cb.setCallback<StandInNode, &StandInNode::setValue>(*this);
            auto* p = new weavenet::Parameter(this, t);
            addParameter(p);
            p->setDynamicParameter(new parameter::dynamic_base(cb));
        }
    }

    virtual void setValue(double) {}
    void processFrame(FrameData&) override {}
    void process(ProcessData&) override {}
    void reset() override {}
};

/** Multiplies the signal by "Value". */
class MulStandIn : public StandInNode
{
public:
    MulStandIn(DspNetwork* n, juce::ValueTree d) : StandInNode(n, d, {"Value"}) {}

    void setValue(double v) override { factor = static_cast<float>(v); }

    void process(ProcessData& d) override
    {
        for (int c = 0; c < d.numChannels; ++c)
            juce::FloatVectorOperations::multiply(d.data[c], factor.load(), d.numSamples);
    }

    std::atomic<float> factor{1.0f};
};

/** Sends 1 to the output its "Value" (0 to 1) chooses and 0 to the others. */
class SwitcherStandIn : public StandInNode
{
public:
    SwitcherStandIn(DspNetwork* n, juce::ValueTree d) : StandInNode(n, d, {"Value"}) { outputs.initialise(this); }

    void setValue(double v) override
    {
        const auto num = outputs.getNumParameters();
        const auto chosen = juce::roundToInt(v * (num - 1));

        for (int i = 0; i < num; ++i)
            outputs.call(i, i == chosen ? 1.0 : 0.0);
    }

    parameter::dynamic_list outputs;
};

struct StandIn
{
    const char* family;
    const char* name;
    juce::StringArray parameters;
};

const std::vector<StandIn>& getStandIns()
{
    static const std::vector<StandIn> list{
        {"routing", "ms_decode", {}},
        {"routing", "ms_encode", {}},
        {"math", "mul", {"Value"}},
        {"control", "xfader", {"Value"}},
        {"core", "gain", {"Gain"}},
        {"jdsp", "jlinkwitzriley", {"Frequency", "Type"}},
        {"core", "fix_delay", {"DelayTime"}},
        {"routing", "send", {}},
        {"routing", "receive", {"Feedback"}},
        {"core", "ramp", {"PeriodTime"}},
        {"math", "sig2mod", {"Value"}},
        {"core", "peak", {}},
        {"control", "bipolar", {"Value", "Scale"}},
        {"control", "pma", {"Value", "Multiply", "Add"}},
    };

    return list;
}

class TemplateNodeFactoryTest : public NetworkTest
{
protected:
    TemplateNodeFactoryTest()
    {
        for (const auto& s : getStandIns())
        {
            const auto parameters = s.parameters;
            if (juce::String(s.name) == "mul")
                NodeCatalogue::bindCreator(s.family, s.name,
                                           [](DspNetwork* n, juce::ValueTree d) -> NodeBase*
                                           { return new MulStandIn(n, d); });
            else if (juce::String(s.name) == "xfader")
                NodeCatalogue::bindCreator(s.family, s.name,
                                           [](DspNetwork* n, juce::ValueTree d) -> NodeBase*
                                           { return new SwitcherStandIn(n, d); });
            else
                NodeCatalogue::bindCreator(s.family, s.name,
                                           [parameters](DspNetwork* n, juce::ValueTree d) -> NodeBase*
                                           { return new StandInNode(n, d, parameters); });
        }

        NodeFactory::addAdditionalFactory("template", [](DspNetwork* n) { return new TemplateNodeFactory(n); });
        net = make(network("net", node("container.chain", "net")));
    }

    ~TemplateNodeFactoryTest() override
    {
        holder = nullptr;
        NodeFactory::removeAdditionalFactory("template");

        for (const auto& s : getStandIns())
            NodeCatalogue::unbindCreator(s.family, s.name);
    }

    NodeBase* createPrefab(const juce::String& name)
    {
        return net->createFromValueTree(false, node("template." + name, name), true);
    }

    static juce::ValueTree find(const juce::ValueTree& root, const juce::String& id)
    {
        if (root[ID].toString() == id)
            return root;

        for (auto c : root.getChildWithName(Nodes))
            if (auto t = find(c, id); t.isValid())
                return t;

        return {};
    }

    static void collectIds(const juce::ValueTree& root, std::set<juce::String>& ids)
    {
        for (auto c : root.getChildWithName(Nodes))
        {
            ids.insert(c[ID].toString());
            collectIds(c, ids);
        }
    }

    static juce::ValueTree getParameter(const juce::ValueTree& n, const juce::String& id)
    {
        return n.getChildWithName(Parameters).getChildWithProperty(ID, id);
    }

    DspNetwork* net = nullptr;
};

TEST_F(TemplateNodeFactoryTest, RegistersTheFifteenNamesInOrder)
{
    TemplateNodeFactory f(net);
    EXPECT_EQ(f.getId().toString(), "template");
    EXPECT_EQ(f.getModuleList(),
              juce::StringArray({"mid_side", "dry_wet", "feedback_delay", "bipolar_mod", "freq_split2", "freq_split3",
                                 "freq_split4", "freq_split5", "softbypass_switch2", "softbypass_switch3",
                                 "softbypass_switch4", "softbypass_switch5", "softbypass_switch6", "softbypass_switch7",
                                 "softbypass_switch8"}));
    EXPECT_TRUE(f.getPolyNodes().isEmpty());
}

TEST_F(TemplateNodeFactoryTest, EveryPrefabBuildsAContainer)
{
    TemplateNodeFactory f(net);

    for (const auto& name : f.getModuleList())
    {
        SCOPED_TRACE(name);
        auto* n = createPrefab(name);
        ASSERT_NE(n, nullptr);
        EXPECT_TRUE(n->getValueTree()[FactoryPath].toString().startsWith("container."));
        EXPECT_NE(dynamic_cast<NodeContainer*>(n), nullptr);
    }
}

TEST_F(TemplateNodeFactoryTest, TwoMidSideCopiesHaveDistinctInnerIds)
{
    auto* first = createPrefab("mid_side");
    auto* second = createPrefab("mid_side");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);

    std::set<juce::String> a, b;
    collectIds(first->getValueTree(), a);
    collectIds(second->getValueTree(), b);

    EXPECT_EQ(a.size(), 7u);
    EXPECT_EQ(b.size(), 7u);
    EXPECT_EQ(a.count("mid_gain"), 1u);

    for (const auto& id : b)
        EXPECT_EQ(a.count(id), 0u) << id;
}

TEST_F(TemplateNodeFactoryTest, FreqSplitThreeBandsAndCrossoverTypes)
{
    auto* n = createPrefab("freq_split3");
    ASSERT_NE(n, nullptr);
    const auto t = n->getValueTree();
    EXPECT_EQ(t[FactoryPath].toString(), "container.split");

    const runa::ParameterRange range(20.0, 20000.0, 0.0, std::log(0.5) / std::log(980.0 / 19980.0));
    const auto band1 = getParameter(t, "Band 1");
    const auto band2 = getParameter(t, "Band 2");
    ASSERT_TRUE(band1.isValid());
    ASSERT_TRUE(band2.isValid());
    EXPECT_NEAR(range.convertTo0to1(static_cast<double>(band1[Value]), false), 0.25, 1e-9);
    EXPECT_NEAR(static_cast<double>(band2[Value]), 1000.0, 1e-6);

    const struct
    {
        const char* id;
        int type;
    } crossovers[] = {{"lr1_1", 0}, {"lr1_2", 2}, {"lr2_1", 1}, {"lr2_2", 0}, {"lr3_1", 2}, {"lr3_2", 1}};

    for (const auto& c : crossovers)
    {
        SCOPED_TRACE(c.id);
        const auto lr = find(t, c.id);
        ASSERT_TRUE(lr.isValid());
        EXPECT_EQ(static_cast<int>(getParameter(lr, "Type")[Value]), c.type);
        EXPECT_TRUE(static_cast<bool>(lr[Folded]));
    }

    // Root parameter k drives the first parameter of crossover k in every band.
    const auto targets = band2.getChildWithName(Connections);
    ASSERT_EQ(targets.getNumChildren(), 3);

    for (int b = 0; b < 3; ++b)
    {
        EXPECT_EQ(targets.getChild(b)[NodeId].toString(), "lr" + juce::String(b + 1) + "_2");
        EXPECT_EQ(targets.getChild(b)[ParameterId].toString(), "Frequency");
    }

    EXPECT_EQ(parseIntFromVar(find(t, "dummy2")[NodeColour]), 0xFFFFFFFF);
    const auto bandColour = juce::Colour(static_cast<juce::uint32>(parseIntFromVar(find(t, "lr2_1")[NodeColour])));
    EXPECT_NEAR(bandColour.getSaturation(), 0.33f, 0.01f);
    EXPECT_NEAR(bandColour.getBrightness(), 0.6f, 0.01f);
    EXPECT_EQ(bandColour.getAlpha(), 255);
}

TEST_F(TemplateNodeFactoryTest, SoftBypassSwitchFourConnectsEachTargetToOneBypass)
{
    auto* n = createPrefab("softbypass_switch4");
    ASSERT_NE(n, nullptr);
    const auto t = n->getValueTree();

    const auto range = runa::ParameterRange::fromValueTree(getParameter(t, "Switch"));
    EXPECT_EQ(range, runa::ParameterRange(0.0, 3.0, 1.0, 1.0));

    const auto switcher = find(t, "switcher");
    const auto targets = switcher.getChildWithName(SwitchTargets);
    ASSERT_EQ(targets.getNumChildren(), 4);

    std::set<juce::String> dummies;

    for (int i = 0; i < 4; ++i)
    {
        const auto c = targets.getChild(i).getChildWithName(Connections);
        ASSERT_EQ(c.getNumChildren(), 1);
        const auto sb = "sb" + juce::String(i + 1);
        EXPECT_EQ(c.getChild(0)[NodeId].toString(), sb);
        EXPECT_EQ(c.getChild(0)[ParameterId].toString(), "Bypassed");
        EXPECT_EQ(find(t, sb)[FactoryPath].toString(), "container.soft_bypass");
        dummies.insert(find(t, sb).getChildWithName(Nodes).getChild(0)[ID].toString());
    }

    EXPECT_EQ(dummies.size(), 4u);

    const auto props = switcher.getChildWithName(Properties);
    EXPECT_EQ(static_cast<int>(props.getChildWithProperty(ID, "NumParameters")[Value]), 4);
    EXPECT_EQ(props.getChildWithProperty(ID, "Mode")[Value].toString(), "Switch");
}

TEST_F(TemplateNodeFactoryTest, SoftBypassSwitchPassesOnlyTheChosenBranch)
{
    auto* n = createPrefab("softbypass_switch4");
    ASSERT_NE(n, nullptr);

    // Each branch multiplies by its own prime, so the output names the branch.
    const float factors[] = {2.0f, 3.0f, 5.0f, 7.0f};

    for (int i = 0; i < 4; ++i)
    {
        auto* sb = dynamic_cast<NodeContainer*>(net->getNodeWithId("sb" + juce::String(i + 1)));
        ASSERT_NE(sb, nullptr);
        auto* dummy = sb->getNodeList()[0].get();
        ASSERT_NE(dummy, nullptr);
        dummy->getParameterFromIndex(0)->setValueAsync(factors[i]);
    }

    PrepareSpecs ps;
    ps.sampleRate = 44100.0;
    ps.blockSize = 512;
    ps.numChannels = 1;
    n->prepare(ps);
    n->reset();

    auto* sw = n->getParameterFromIndex(0);
    ASSERT_NE(sw, nullptr);

    for (int step = 0; step < 4; ++step)
    {
        SCOPED_TRACE(step);
        sw->setValueAsync(step);

        // The bypass ramps: the last of several blocks is settled.
        float out = 0.0f;

        for (int block = 0; block < 20; ++block)
        {
            juce::AudioBuffer<float> buffer(1, 512);
            for (int i = 0; i < 512; ++i)
                buffer.setSample(0, i, 1.0f);

            ProcessData d;
            d.data = const_cast<float**>(buffer.getArrayOfWritePointers());
            d.numChannels = 1;
            d.numSamples = 512;
            n->process(d);
            out = buffer.getSample(0, 511);
        }

        EXPECT_FLOAT_EQ(out, factors[step]);
    }
}

TEST_F(TemplateNodeFactoryTest, MissingParameterValuesSetZero)
{
    auto t = node("container.chain", "c");
    TemplateNodeFactory::Builder b(net, t);
    b.addParameter(0, "A", {0.0, 10.0, 0.0, 1.0});
    b.addParameter(0, "B", {0.0, 10.0, 0.0, 1.0});
    getParameter(t, "B").setProperty(Value, 7.0, nullptr);

    b.setParameterValues({0}, {"A", "B"}, {3.0});
    EXPECT_DOUBLE_EQ(static_cast<double>(getParameter(t, "A")[Value]), 3.0);
    EXPECT_DOUBLE_EQ(static_cast<double>(getParameter(t, "B")[Value]), 0.0);
    EXPECT_TRUE(static_cast<bool>(t[ShowParameters]));

    // An index outside the nodes changes nothing.
    b.setFolded({5});
    EXPECT_EQ(b.addNode(7, "math.mul", "loose"), 1);
    EXPECT_FALSE(b.getTree(1).getParent().isValid());
}

} // namespace
} // namespace test
} // namespace weavenet
