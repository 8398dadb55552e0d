/*
 * Tests nodes that run a complete inner network delivered as compressed data in a library entry.
 * The fixture fills a library, registers a factory for it globally, and lets outer networks create
 * the entries under "project." paths. Parameters, audio, channel counts and external data are then
 * followed from the outer node into the inner network. The last test leaves the factory path aside
 * and drives an EmbeddedNetworkObject directly through an OpaqueNode.
 */
#include "core/compression/DictionaryProviderBase.h"
#include "core/compression/ZCompressor.h"
#include "tests/resources/dialogs/ScriptedDialogPresenter.h"
#include "tests/weavenet/hardcoded/HardcodedTestNodes.h"
#include "tests/weavenet/network/WeavenetTestNodes.h"
#include "tests/weavenet/node/InterpretedTestTemplates.h"
#include "ui/data/Table.h"
#include "weavenet/factory/FrontendHostFactory.h"
#include "weavenet/network/DspNetworkHolder.h"
#include "weavenet/node/EmbeddedNetworkObject.h"
#include "weavenet/node/InterpretedNode.h"
#include "weavenet/node/OpaqueNodeDataHolder.h"

namespace weavenet
{
namespace test
{
namespace
{

using namespace PropertyIds;

/** A library with one entry, "inner": a chain with 15 root parameters
    around a doubler, shipped as compressed network data; "inner_data" holds
    a node whose table is the network's shared table 0. */
class EmbeddedNetworkTest : public TemplateTest
{
protected:
    // Has to stay above EmbeddedNetworkObject::MaxDrivenParameters, or the parameter test would no
    // longer reach a parameter that is exposed but not driven.
    static constexpr int NumRootParameters = 15;

    EmbeddedNetworkTest()
    {
        auto root = node("container.chain", "inner", {node("test.doubler", "d")});
        // The returned tree is a handle into root, so the parameters added to it are part of root
        // when it is compressed below.
        auto pTree = root.getOrCreateChildWithName(Parameters, nullptr);

        for (int i = 0; i < NumRootParameters; ++i)
        {
            juce::ValueTree p(PropertyIds::Parameter);
            p.setProperty(ID, "P" + juce::String(i), nullptr);
            p.setProperty(MinValue, 0.0, nullptr);
            p.setProperty(MaxValue, 1.0, nullptr);
            p.setProperty(Value, 0.0, nullptr);
            pTree.addChild(p, -1, nullptr);
        }

        dll::StaticLibraryHostFactory::Entry e;
        e.id = "inner";
        e.embeddedNetwork = compress(network("inner", root));
        library->addEntry(e);

        // The same Entry object is reused, so fields carry over: inner_mod ships the network of
        // inner and differs only in its id and this flag.
        e.id = "inner_mod";
        e.isModNode = true;
        library->addEntry(e);

        // data that does not expand to a network
        e.id = "broken";
        // The mod flag is still set from the entry before; it is cleared again for inner_data.
        e.embeddedNetwork = "12.not a compressed network";
        library->addEntry(e);

        auto data = node("tpl.data", "t");
        juce::ValueTree tables("Tables"), table("Table");
        // Index 0 makes this node refer to shared data of its network, which is what gives the
        // outer node a data slot in the shared data test.
        table.setProperty(Index, 0, nullptr);
        table.setProperty(EmbeddedData, -1, nullptr);
        tables.addChild(table, -1, nullptr);
        data.getOrCreateChildWithName(ComplexData, nullptr).addChild(tables, -1, nullptr);

        e.id = "inner_data";
        e.isModNode = false;
        e.embeddedNetwork = compress(network("inner_data", node("container.chain", "inner_data", {data})));
        library->addEntry(e);

        // The lambda holds its own shared_ptr, so the library lives as long as the registered
        // factory and does not depend on the fixture's member.
        auto l = library;
        NodeFactory::addAdditionalFactory("testlib",
                                          [l](DspNetwork* n) { return new runa::FrontendHostFactory(n, l); });
    }

    ~EmbeddedNetworkTest() override
    {
        // The networks go first, while the factory that made their nodes is still registered. The
        // registration is global and would otherwise carry over into later tests.
        holder = nullptr;
        NodeFactory::removeAdditionalFactory("testlib");
    }

    // Compresses without a dictionary. The text form is JUCE's own base64, which puts the byte
    // count and a dot in front of the data.
    static juce::String compress(const juce::ValueTree& v)
    {
        zstd::ZCompressor<zstd::NoDictionaryProvider<void>> c(0, 3);
        juce::MemoryBlock compressed;
        EXPECT_TRUE(c.compress(v, compressed).wasOk());
        return compressed.toBase64Encoding();
    }

    DspNetwork* makeOuter()
    {
        auto* n = make(network("outer", node("container.chain", "outer", {node("project.inner", "e")})));
        outerNode = n->getNodeWithId("e");
        return n;
    }

    std::shared_ptr<dll::StaticLibraryHostFactory> library = std::make_shared<dll::StaticLibraryHostFactory>();
    // Set by makeOuter and owned by the network; null in tests that build their outer network
    // themselves.
    NodeBase* outerNode = nullptr;
};

TEST_F(EmbeddedNetworkTest, EntryBecomesANodeThatExposesAllRootParametersAndMovesThirteen)
{
    makeOuter();
    ASSERT_NE(dynamic_cast<InterpretedNode*>(outerNode), nullptr);

    auto* inner = outerNode->getEmbeddedNetwork();
    ASSERT_NE(inner, nullptr);
    ASSERT_EQ(outerNode->getNumParameters(), NumRootParameters);
    EXPECT_EQ(outerNode->getParameterFromIndex(14)->getId(), "P14");

    // All parameters get the same value, so the inner side alone shows which of them are passed
    // on.
    for (int i = 0; i < NumRootParameters; ++i)
        outerNode->getParameterFromIndex(i)->setValueAsync(0.5);

    auto* innerRoot = inner->getRootNode();

    // Parameters from MaxDrivenParameters upwards exist on the outer node, but their inner
    // counterparts keep the stored 0.0.
    for (int i = 0; i < NumRootParameters; ++i)
        EXPECT_DOUBLE_EQ(innerRoot->getParameterFromIndex(i)->getValue(),
                         i < EmbeddedNetworkObject::MaxDrivenParameters ? 0.5 : 0.0)
            << "parameter " << i;
}

TEST_F(EmbeddedNetworkTest, ModulationEntriesBecomeModulationNodesAndBrokenDataNoNode)
{
    // In place before the network is built, so that the report about the broken entry is caught
    // here.
    runa::test::ScriptedDialogPresenter dialogs;
    auto* n = make(network(
        "outer", node("container.chain", "outer", {node("project.inner_mod", "m"), node("project.broken", "b")})));

    auto* m = dynamic_cast<InterpretedModNode*>(n->getNodeWithId("m"));
    ASSERT_NE(m, nullptr);
    EXPECT_NE(m->getEmbeddedNetwork(), nullptr);
    EXPECT_EQ(m->getNumParameters(), NumRootParameters);

    // The failed entry leaves a gap only: its sibling "m" was created all the same.
    EXPECT_EQ(n->getNodeWithId("b"), nullptr);
    // The report arrives through the message loop, so the loop has to run before the windows are
    // counted.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    EXPECT_EQ(dialogs.windows.size(), 1u) << "the broken entry is reported";
}

TEST_F(EmbeddedNetworkTest, ProcessesThroughTheInnerGraphAndPreparesAgainForANewChannelCount)
{
    auto* n = makeOuter();
    auto* inner = outerNode->getEmbeddedNetwork();
    ASSERT_NE(inner, nullptr);
    auto* d = dynamic_cast<DoublerNode*>(inner->getNodeWithId("d"));
    ASSERT_NE(d, nullptr);

    n->setNumChannels(2);
    n->prepareToPlay(44100.0, 64);
    // Setting the channel count before prepareToPlay has cost no extra prepare: the inner node was
    // prepared once, already with two channels.
    EXPECT_EQ(d->numPrepares, 1);
    EXPECT_EQ(inner->getCurrentSpecs().numChannels, 2);

    Block b(2, 64);
    auto pd = b.data();
    n->process(pd);
    // Sample i of the block starts out as i, so the doubler turns 10 into 20 and 63 into 126.
    EXPECT_FLOAT_EQ(b.buffer.getSample(0, 10), 20.0f);
    EXPECT_FLOAT_EQ(b.buffer.getSample(1, 63), 126.0f);

    // once for the channel count with the stored settings, once for the new specs
    n->setNumChannels(1);
    EXPECT_EQ(d->numPrepares, 3);
    EXPECT_EQ(inner->getCurrentSpecs().numChannels, 1);
}

TEST_F(EmbeddedNetworkTest, AStereoFrameGivesWhatATwoChannelBlockOfOneSampleGives)
{
    // Both blocks start with the same contents, so any difference at the end comes from the way
    // they were processed.
    Block frames(2, 16), blocks(2, 16);

    // frame by frame through a frame container, and as one block
    auto* framed = make(network("outer", node("container.chain", "outer",
                                              {node("container.frame2_block", "f", {node("project.inner", "e")})})));
    framed->setNumChannels(2);
    framed->prepareToPlay(44100.0, 16);
    auto fd = frames.data();
    framed->process(fd);

    auto* whole = makeOuter();
    whole->setNumChannels(2);
    whole->prepareToPlay(44100.0, 16);
    auto bd = blocks.data();
    whole->process(bd);

    // Compared exactly, without tolerance: splitting a block into frames must not change a single
    // bit.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(frames.buffer.getSample(c, i), blocks.buffer.getSample(c, i)) << c << " " << i;

    // Sample 5 doubled is 10. This rules out that the two results agree only because neither was
    // processed.
    EXPECT_FLOAT_EQ(frames.buffer.getSample(1, 5), 10.0f);
}

TEST_F(EmbeddedNetworkTest, SharedDataOfTheNestedNetworkComesFromTheNodesOwnSlots)
{
    // no node refers to shared data: neither the node nor the network gets a holder
    makeOuter();
    EXPECT_EQ(dynamic_cast<InterpretedNodeBase*>(outerNode)->getDataHolder(), nullptr);
    EXPECT_EQ(outerNode->getEmbeddedNetwork()->getExternalDataHolder(), nullptr);

    SharingHolder sharing;
    // The holder supplies the outer network's shared tables, so it has to outlive the network and
    // the nodes used below.
    auto* n =
        sharing.getOrCreate(network("outer", node("container.chain", "outer", {node("project.inner_data", "e")})));
    auto* e = n->getNodeWithId("e");
    ASSERT_NE(e, nullptr);
    auto* slots = dynamic_cast<InterpretedNodeBase*>(e)->getDataHolder();
    ASSERT_NE(slots, nullptr);
    EXPECT_EQ(slots->getNumSlots(), 1) << "one table; the inner node's own slider packs need no slot";

    auto* inner = e->getEmbeddedNetwork();
    ASSERT_NE(inner, nullptr);
    // One object plays both roles: the outer node's slots are the shared data of the inner
    // network.
    EXPECT_EQ(inner->getExternalDataHolder(), static_cast<kolt::ExternalDataHolder*>(slots));

    auto& t = object<DataTemplate>(inner->getNodeWithId("t"));
    ASSERT_NE(slots->getTable(0), nullptr);
    EXPECT_EQ(t.getReceived(kolt::ExternalData::DataType::Table, 0), slots->getTable(0));

    // the outer node's slot takes the outer network's shared table, and so does the inner node
    e->getValueTree()
        .getChildWithName(ComplexData)
        .getChildWithName("Tables")
        .getChild(0)
        .setProperty(Index, 1, nullptr);
    // The inner node still has Index 0 in its own entry. Its shared table 0 is the outer node's
    // slot 0, so moving that slot to shared table 1 moves the inner node along with it.
    EXPECT_EQ(slots->getTable(0), sharing.tables[1].get());
    EXPECT_EQ(t.getReceived(kolt::ExternalData::DataType::Table, 0), sharing.tables[1].get());
}

TEST_F(EmbeddedNetworkTest, DataGivenBeforeTheNetworkReachesItsCompiledCounterpart)
{
    OpaqueNode o;
    auto* obj = EmbeddedNetworkObject::initOpaqueNode(o);
    EXPECT_EQ(o.numChannels, -1);

    runa::SampleLookupTable first, second;
    // No network is set yet, so the data is kept as pending and delivered by setNetwork.
    o.setExternalData(kolt::ExternalData(&first, 0), 0);
    EXPECT_EQ(obj->getNumPendingData(), 1);

    // a network with a compiled counterpart that records its data
    auto compiled = std::make_shared<dll::StaticLibraryHostFactory>();
    dll::StaticLibraryHostFactory::Entry e;
    e.id = "rec";
    e.monoCreator = [](OpaqueNode* n) { runa::test::fillOpaqueNode<runa::test::GainNode>(n); };
    compiled->addEntry(e);
    e.id = "rec2";
    compiled->addEntry(e);

    // The id has to match a library entry, so that init finds the compiled counterpart of the
    // network.
    auto makeRecorder = [&](const juce::String& id)
    {
        auto* n = make(network(id, node("container.chain", id)));
        EXPECT_TRUE(n->getProjectNodeHolder().init(compiled, false));
        return n;
    };

    // The static cast holds because both entries create a GainNode. It reads the object last
    // handed to data slot 0.
    auto recorded = [](DspNetwork* n)
    { return static_cast<runa::test::GainNode*>(n->getProjectNodeHolder().compiledNode.getObjectPtr())->data[0].obj; };

    auto* n = makeRecorder("rec");
    obj->setNetwork(n);
    EXPECT_EQ(recorded(n), &first);

    // With a network in place the data goes through at once and also replaces the pending entry,
    // which is why a later network receives second and not first.
    o.setExternalData(kolt::ExternalData(&second, 0), 0);
    EXPECT_EQ(recorded(n), &second);
    EXPECT_EQ(obj->getNumPendingData(), 1) << "one entry per slot, the latest";

    // a replacing network gets the data of the slots too
    auto* replacement = makeRecorder("rec2");
    ASSERT_NE(replacement, n);
    obj->setNetwork(replacement);
    EXPECT_EQ(recorded(replacement), &second);

    // Done by hand because locals are destroyed in reverse order: both tables would be gone before
    // o is.
    o.destroyObject();
    EXPECT_EQ(o.getObjectPtr(), nullptr);
}

} // namespace
} // namespace test
} // namespace weavenet
