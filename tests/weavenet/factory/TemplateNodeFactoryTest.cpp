/*
 * These tests build the prefabs of TemplateNodeFactory inside a DspNetwork and check both the
 * value trees they leave behind and the sound they make. The fixture registers the factory and
 * creates a network whose root chain has the id "net". Structural tests mostly create a prefab
 * without placing it and search its tree with the static helpers. Audio tests add it to the root,
 * push a buffer through render() and read the result out of that same buffer. The last two tests
 * cover saving and reloading without the registered factory, and the Builder on its own with short
 * lists and bad indices.
 */
#include "weavenet/factory/TemplateNodeFactory.h"
#include "tests/weavenet/network/WeavenetTestNodes.h"
#include "weavenet/factory/NodeCatalogue.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <set>
#include <vector>

namespace weavenet
{
namespace test
{
namespace
{

using namespace PropertyIds;

class TemplateNodeFactoryTest : public NetworkTest
{
protected:
    // The factory goes in before the network is made, since the creator is called with a network
    // and the prefabs are looked up by their "template." path. The root id "net" is the parent
    // that addPrefab() names.
    TemplateNodeFactoryTest()
    {
        NodeFactory::addAdditionalFactory("template", [](DspNetwork* n) { return new TemplateNodeFactory(n); });
        net = make(network("net", node("container.chain", "net")));
    }

    ~TemplateNodeFactoryTest() override
    {
        // The network is let go first, so no network of this fixture outlives the registration it
        // was built with.
        holder = nullptr;
        NodeFactory::removeAdditionalFactory("template");
    }

    // Names no parent, unlike addPrefab(), so callers read the tree of the result rather than
    // listen to it. The name serves both as the path suffix and as the requested id.
    NodeBase* createPrefab(const juce::String& name)
    {
        return net->createFromValueTree(false, node("template." + name, name), true);
    }

    /** The prefab built into the root of the network. */
    NodeBase* addPrefab(const juce::String& name, DspNetwork* n = nullptr)
    {
        // Without an explicit network the prefab goes into the fixture's own. A result that is not
        // a NodeBase comes back as null, which the callers assert on.
        n = n != nullptr ? n : net;
        return dynamic_cast<NodeBase*>(n->createAndAdd("template." + name, name, "net").getObject());
    }

    /** Runs the whole buffer through the network in blocks of 512. */
    static void render(DspNetwork& n, juce::AudioBuffer<float>& buffer)
    {
        // The channel count is set before preparing, so that the network is prepared for the
        // layout it then processes.
        n.setNumChannels(buffer.getNumChannels());
        n.prepareToPlay(44100.0, 512);

        for (int pos = 0; pos < buffer.getNumSamples(); pos += 512)
        {
            // The last block may be shorter: 44100 samples make 86 full blocks and one of 68.
            const int num = juce::jmin(512, buffer.getNumSamples() - pos);
            // This buffer refers to the caller's memory at offset pos and copies nothing, so the
            // network's output replaces the input in place.
            juce::AudioBuffer<float> block(buffer.getArrayOfWritePointers(), buffer.getNumChannels(), pos, num);
            n.process(block, nullptr);
        }
    }

    static juce::AudioBuffer<float> impulse(int numChannels, int numSamples)
    {
        juce::AudioBuffer<float> b(numChannels, numSamples);
        // A new AudioBuffer has undefined contents, so the silence around the impulse must be
        // written.
        b.clear();

        for (int c = 0; c < numChannels; ++c)
            b.setSample(c, 0, 1.0f);

        return b;
    }

    // Searches depth first and returns the first node with this id, the root included. No match
    // gives an invalid tree, whose properties read as void, so callers that need the node should
    // check isValid().
    static juce::ValueTree find(const juce::ValueTree& root, const juce::String& id)
    {
        if (root[ID].toString() == id)
            return root;

        // A node without a Nodes child yields an invalid tree here, which has no children to loop
        // over, and that ends the recursion.
        for (auto c : root.getChildWithName(Nodes))
            if (auto t = find(c, id); t.isValid())
                return t;

        return {};
    }

    // Gathers the ids below the root but not the root's own. Because it is a set, a duplicate id
    // would show up as a smaller count.
    static void collectIds(const juce::ValueTree& root, std::set<juce::String>& ids)
    {
        for (auto c : root.getChildWithName(Nodes))
        {
            ids.insert(c[ID].toString());
            collectIds(c, ids);
        }
    }

    // A miss at either step gives an invalid tree, so the chained call is fine even for a node
    // without parameters.
    static juce::ValueTree getParameter(const juce::ValueTree& n, const juce::String& id)
    {
        return n.getChildWithName(Parameters).getChildWithProperty(ID, id);
    }

    // Not owned by this pointer: it has to be replaced whenever holder is released, as the
    // flatness test does.
    DspNetwork* net = nullptr;
};

TEST_F(TemplateNodeFactoryTest, RegistersTheFifteenNamesInOrder)
{
    TemplateNodeFactory f(net);
    EXPECT_EQ(f.getId().toString(), "template");
    // StringArray equality compares order and case as well as content, so reordering the
    // registrations fails here.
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
        // The finished node carries a container path and no trace of the template path, which is
        // what lets a saved network load without this factory.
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

    // Seven counts the inner nodes only, as collectIds() skips the container itself. The first
    // copy keeps the plain names such as "mid_gain"; the second has to be renamed throughout,
    // since both belong to one network.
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

    // The skew puts 1000 Hz at the middle of the range: (1000 - 20) / (20000 - 20) is about 0.049,
    // and raised to the skew of about 0.23 it gives 0.5.
    const runa::ParameterRange range(20.0, 20000.0, 0.0, std::log(0.5) / std::log(980.0 / 19980.0));
    const auto band1 = getParameter(t, "Band 1");
    const auto band2 = getParameter(t, "Band 2");
    ASSERT_TRUE(band1.isValid());
    ASSERT_TRUE(band2.isValid());
    // Two edges among three bands sit at 1/4 and 2/4 of the skewed range, which is about 68.07 Hz
    // and 1000 Hz.
    EXPECT_NEAR(range.convertTo0to1(static_cast<double>(band1[Value]), false), 0.25, 1e-9);
    EXPECT_NEAR(static_cast<double>(band2[Value]), 1000.0, 1e-6);

    // Ids read lr<band>_<crossover>. The type is 0 where both numbers are equal, 1 where the
    // crossover is one below the band, and 2 for the remaining pairs: lr2_2 is 0, lr3_2 is 1 and
    // lr3_1 is 2.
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

    // The colour is read back as an integer. The band colour is compared by saturation and
    // brightness with a tolerance, because eight-bit channels round both.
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
    // Four branches need the whole numbers 0 to 3, hence an end of 3 and an interval of 1.
    EXPECT_EQ(range, runa::ParameterRange(0.0, 3.0, 1.0, 1.0));

    const auto switcher = find(t, "switcher");
    const auto targets = switcher.getChildWithName(SwitchTargets);
    ASSERT_EQ(targets.getNumChildren(), 4);

    std::set<juce::String> dummies;

    // Switch targets count from 0 and the ids from 1, so target 0 must lead to "sb1" and nowhere
    // else.
    for (int i = 0; i < 4; ++i)
    {
        const auto c = targets.getChild(i).getChildWithName(Connections);
        ASSERT_EQ(c.getNumChildren(), 1);
        const auto sb = "sb" + juce::String(i + 1);
        EXPECT_EQ(c.getChild(0)[NodeId].toString(), sb);
        EXPECT_EQ(c.getChild(0)[ParameterId].toString(), "Bypassed");
        EXPECT_EQ(find(t, sb)[FactoryPath].toString(), "container.soft_bypass");
        // Collecting the first child of each branch shows that the inner nodes have ids of their
        // own; a shared id would leave fewer than four entries.
        dummies.insert(find(t, sb).getChildWithName(Nodes).getChild(0)[ID].toString());
    }

    EXPECT_EQ(dummies.size(), 4u);

    const auto props = switcher.getChildWithName(Properties);
    EXPECT_EQ(static_cast<int>(props.getChildWithProperty(ID, "NumParameters")[Value]), 4);
    EXPECT_EQ(props.getChildWithProperty(ID, "Mode")[Value].toString(), "Switch");
}

TEST_F(TemplateNodeFactoryTest, SoftBypassSwitchPassesOnlyTheChosenBranch)
{
    auto* n = addPrefab("softbypass_switch4");
    ASSERT_NE(n, nullptr);

    // Each branch multiplies by its own prime, so the output names the branch.
    const float factors[] = {2.0f, 3.0f, 5.0f, 7.0f};
    juce::Array<NodeBase*> branches;

    for (int i = 0; i < 4; ++i)
    {
        auto* sb = dynamic_cast<NodeContainer*>(net->getNodeWithId("sb" + juce::String(i + 1)));
        ASSERT_NE(sb, nullptr);
        branches.add(net->getNodeWithId("sb" + juce::String(i + 1)));
        auto* dummy = sb->getNodeList()[0].get();
        ASSERT_NE(dummy, nullptr);
        ASSERT_EQ(dummy->getValueTree()[FactoryPath].toString(), "math.mul");
        // Parameter 0 of the multiplier is its factor. Writing it through the tree gives each
        // branch a recognisable output.
        dummy->getParameterFromIndex(0)->storeValueInTree(factors[i]);
    }

    auto* sw = n->getParameterFromName("Switch");
    ASSERT_NE(sw, nullptr);

    for (int step = 0; step < 4; ++step)
    {
        SCOPED_TRACE(step);
        sw->storeValueInTree(step);

        // The bypass flags are read before any audio is rendered, so storing the switch value must
        // update them by itself.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(branches[i]->isBypassed(), i != step) << "sb" << i + 1;

        // the soft bypass ramps: the last of several blocks is settled
        juce::AudioBuffer<float> buffer(1, 512 * 20);
        // With a constant 1 at the input, the settled output equals the factor of the open branch,
        // for example 5 at step 2.
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample(0, i, 1.0f);

        render(*net, buffer);
        EXPECT_FLOAT_EQ(buffer.getSample(0, buffer.getNumSamples() - 1), factors[step]);
    }
}

TEST_F(TemplateNodeFactoryTest, FreqSplitDefaultsSpreadTheBandEdges)
{
    struct Case
    {
        int numBands;
        std::vector<double> defaults;
    };

    // Edge k of n bands lies at k / (n + 1) of the skewed range. For four bands that is 0.2, 0.4
    // and 0.6, giving 38.21, 391.28 and 2185.88 Hz.
    const Case cases[] = {
        {2, {187.99}}, {3, {68.07, 1000.00}}, {4, {38.21, 391.28, 2185.88}}, {5, {28.24, 187.99, 1000.00, 3445.02}}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.numBands);
        auto* n = addPrefab("freq_split" + juce::String(c.numBands));
        ASSERT_NE(n, nullptr);
        ASSERT_EQ(n->getNumParameters(), c.numBands - 1);

        for (int i = 0; i < c.numBands - 1; ++i)
        {
            auto* p = n->getParameterFromIndex(i);
            EXPECT_EQ(p->getId(), "Band " + juce::String(i + 1));
            // The table is rounded to two decimals, so half a unit of the last place is the
            // tolerance.
            EXPECT_NEAR(static_cast<double>(p->getTreeData()[Value]), c.defaults[static_cast<size_t>(i)], 0.005);

            // every band's crossover i follows it
            for (int band = 1; band <= c.numBands; ++band)
            {
                auto* lr = net->getNodeWithId("lr" + juce::String(band) + "_" + juce::String(i + 1));
                ASSERT_NE(lr, nullptr);
                EXPECT_NEAR(lr->getParameterFromName("Frequency")->getValue(), c.defaults[static_cast<size_t>(i)],
                            0.005);
            }
        }

        // Emptying the network frees ids such as "lr1_1" for the next case; otherwise the lookups
        // above could find nodes of the previous prefab.
        net->clear(true, true);
    }

    auto* two = addPrefab("freq_split2");
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(static_cast<int>(net->getNodeWithId("lr1_1")->getParameterFromName("Type")->getValue()), 0);
    EXPECT_EQ(static_cast<int>(net->getNodeWithId("lr2_1")->getParameterFromName("Type")->getValue()), 1);
}

// The bands of a crossover add up to an allpass: an impulse (a flat
// spectrum) comes out with the same magnitude at every frequency.
TEST_F(TemplateNodeFactoryTest, FreqSplitBandsSumBackFlat)
{
    // 65536 samples give bins about 0.67 Hz apart, fine enough to resolve the lowest band edges,
    // and leave the filters time to ring out.
    constexpr int order = 16;
    constexpr int size = 1 << order;

    for (int numBands : {3, 4, 5})
    {
        SCOPED_TRACE(numBands);
        // A fresh network for each band count keeps earlier prefabs and their filter state out of
        // the measurement.
        holder = nullptr;
        net = make(network("net", node("container.chain", "net")));
        ASSERT_NE(addPrefab("freq_split" + juce::String(numBands)), nullptr);

        auto b = impulse(1, size);
        render(*net, b);

        // The transform works in place and needs twice the FFT size; the second half starts as
        // zeros.
        std::vector<float> spectrum(2 * size, 0.0f);
        std::copy(b.getReadPointer(0), b.getReadPointer(0) + size, spectrum.begin());
        juce::dsp::FFT(order).performFrequencyOnlyForwardTransform(spectrum.data());

        float worst = 0.0f;

        for (int bin = 1; bin < size / 2; ++bin)
        {
            const auto hz = bin * 44100.0 / size;

            // A unit impulse has magnitude 1 in every bin, so the level in decibels is itself the
            // deviation. The floor of -200 dB keeps an empty bin finite, and it still fails the
            // limit.
            if (hz >= 20.0 && hz <= 20000.0)
                worst = juce::jmax(
                    worst, std::abs(juce::Decibels::gainToDecibels(spectrum[static_cast<size_t>(bin)], -200.0f)));
        }

        EXPECT_LT(worst, 0.05f);
    }
}

TEST_F(TemplateNodeFactoryTest, FeedbackDelayEchoesFallByTheFeedback)
{
    auto* n = addPrefab("feedback_delay");
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->getValueTree()[FactoryPath].toString(), "container.fix32_block");
    EXPECT_EQ(net->getNodeWithId("fb_in")->getNodeProperty("Connection").toString(), "fb_out");
    EXPECT_DOUBLE_EQ(net->getNodeWithId("fb_out")->getParameterFromName("Feedback")->getValue(), 0.4);

    auto b = impulse(1, 44100);
    render(*net, b);

    std::vector<float> echoes;

    // Everything louder than the threshold is taken as an echo, in order of time. At a feedback of
    // 0.4 the levels run 1, 0.4, 0.16 and so on; the fifteenth echo, about 1.07e-6, is the last
    // that could pass.
    for (int i = 0; i < b.getNumSamples(); ++i)
        if (std::abs(b.getSample(0, i)) > 1.0e-6f)
            echoes.push_back(b.getSample(0, i));

    // The count is asserted first so that the ratio loop has something to check.
    ASSERT_GE(echoes.size(), 5u);
    EXPECT_FLOAT_EQ(echoes[0], 1.0f);

    for (size_t i = 1; i < echoes.size(); ++i)
        EXPECT_NEAR(echoes[i] / echoes[i - 1], 0.4f, 1.0e-4f) << i;
}

TEST_F(TemplateNodeFactoryTest, MidSidePassesStereoUnchanged)
{
    ASSERT_NE(addPrefab("mid_side"), nullptr);

    juce::AudioBuffer<float> b(2, 4096);
    juce::Random r(11);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            b.setSample(c, i, r.nextFloat() * 2.0f - 1.0f);

    // A deep copy, needed because render() overwrites b with the output.
    juce::AudioBuffer<float> original(b);
    render(*net, b);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            ASSERT_NEAR(b.getSample(c, i), original.getSample(c, i), 1.0e-5f) << c << ", " << i;
}

TEST_F(TemplateNodeFactoryTest, ASavedPrefabReloadsWithoutTheTemplateFactory)
{
    TemplateNodeFactory f(net);

    juce::StringArray rootChildren;

    for (const auto& name : f.getModuleList())
    {
        ASSERT_NE(addPrefab(name), nullptr) << name;
        // The prefab just added is the last child of the root, so its id is read from there and
        // compared with the requested name below.
        rootChildren.add(
            net->getRootNode()
                ->getValueTree()
                .getChildWithName(Nodes)
                .getChild(-1 + net->getRootNode()->getValueTree().getChildWithName(Nodes).getNumChildren())[ID]
                .toString());
    }

    EXPECT_EQ(rootChildren, f.getModuleList()) << "each prefab keeps the id it was asked for";

    auto original = impulse(2, 8192);
    render(*net, original);

    const auto saved = net->getValueTree().createCopy();
    const auto xml = saved.toXmlString();
    EXPECT_FALSE(xml.contains("template.")) << "no tree names the template family";

    std::set<juce::String> ids;
    // Starts at the root node within the network's tree, so the ids of all nodes below the root
    // are gathered.
    collectIds(saved.getChildWithName(Node), ids);

    // From here on a "template." path could no longer be resolved, so the reload has to succeed
    // from the saved containers alone. The local f still supplies the name list.
    NodeFactory::removeAdditionalFactory("template");
    TestHolder other;
    auto* reloaded = other.getOrCreate(juce::ValueTree::fromXml(xml));
    ASSERT_NE(reloaded, nullptr);

    for (const auto& id : ids)
        EXPECT_NE(reloaded->getNodeWithId(id), nullptr) << id;

    for (const auto& name : f.getModuleList())
        EXPECT_NE(dynamic_cast<NodeContainer*>(reloaded->getNodeWithId(name)), nullptr) << name;

    auto again = impulse(2, 8192);
    // Both networks are rendered once from a new state with the same blocks, which is why the
    // outputs can be compared at float precision.
    render(*reloaded, again);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < again.getNumSamples(); ++i)
            ASSERT_FLOAT_EQ(again.getSample(c, i), original.getSample(c, i)) << c << ", " << i;
}

TEST_F(TemplateNodeFactoryTest, MissingParameterValuesSetZero)
{
    auto t = node("container.chain", "c");
    TemplateNodeFactory::Builder b(net, t);
    b.addParameter(0, "A", {0.0, 10.0, 0.0, 1.0});
    b.addParameter(0, "B", {0.0, 10.0, 0.0, 1.0});
    // B starts at 7, so reading 0 afterwards shows that the missing value was written and not
    // merely left at a default.
    getParameter(t, "B").setProperty(Value, 7.0, nullptr);

    // Node index 0 is the tree handed to the Builder. There are two names but one value: A takes 3
    // and B falls back to 0.
    b.setParameterValues({0}, {"A", "B"}, {3.0});
    EXPECT_DOUBLE_EQ(static_cast<double>(getParameter(t, "A")[Value]), 3.0);
    EXPECT_DOUBLE_EQ(static_cast<double>(getParameter(t, "B")[Value]), 0.0);
    EXPECT_TRUE(static_cast<bool>(t[ShowParameters]));

    // An index outside the nodes changes nothing.
    b.setFolded({5});
    // The new node still gets the next index, 1, although parent 7 does not exist; it is created
    // but stays without a parent.
    EXPECT_EQ(b.addNode(7, "math.mul", "loose"), 1);
    EXPECT_FALSE(b.getTree(1).getParent().isValid());
}

} // namespace
} // namespace test
} // namespace weavenet
