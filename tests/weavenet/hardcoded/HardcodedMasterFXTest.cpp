/*
 * Tests the modules that run a compiled network chosen by name, mainly the master effect, with
 * small test nodes from a factory. Loading a name builds the node, exposes its parameters as
 * module attributes, creates the data objects it needs and connects it to the routing cables. The
 * audio path then calls the node if it was prepared, is not suspended and has the routed channel
 * count. Nodes report to one shared NodeLog, which some tests clear midway to count from a known
 * point. The factory of known networks is shared too, so a test that replaces it has to put it
 * back.
 */
#include "modules/core/ModuleCreatorRegistry.h"
#include "modules/effects/EffectProcessorChain.h"
#include "modules/modulators/TimeVariantModulatorFactoryType.h"
#include "tests/modules/data/TestDataModules.h"
#include "tests/weavenet/hardcoded/HardcodedTestFixture.h"
#include "ui/data/MultiChannelAudioBuffer.h"
#include "ui/data/SliderPackData.h"
#include "ui/data/Table.h"
#include "weavenet/hardcoded/HardcodedPolyphonicFX.h"
#include "weavenet/hardcoded/HardcodedTimeVariantModulator.h"
#include "weavenet/routing/GlobalRoutingManager.h"

#include <cmath>

namespace runa
{
namespace test
{

namespace
{
/** Reaches the protected node of any hardcoded module (never built). */
struct NodeAccess : public HardcodedSwappableEffect
{
    // A derived class may name the protected member through itself. As opaqueNode is declared in
    // the base, the member pointer has the base's type and can be applied to an effect of any
    // class. The result is null when no network is loaded.
    static weavenet::OpaqueNode* get(HardcodedSwappableEffect& e) { return (e.*(&NodeAccess::opaqueNode)).get(); }
};

/** The test node object of the module. */
template <class T>
T& nodeOf(HardcodedSwappableEffect& e)
{
    // A network must be loaded, and T must be the class of its node. The check is an EXPECT
    // because ASSERT does not compile in a function that returns a value.
    auto* n = NodeAccess::get(e);
    EXPECT_NE(n, nullptr);
    return getNodeObject<T>(*n);
}

juce::String makeSliderPackText(std::initializer_list<float> values)
{
    // Goes through a real SliderPackData so that the text has the format the module reads. The
    // size is set first, because it makes the slots the values are written to.
    SliderPackData d;
    d.setNumSliders(static_cast<int>(values.size()));
    int i = 0;

    for (auto v : values)
        d.setValue(i++, v, juce::dontSendNotification);

    return d.toBase64String();
}

juce::String makeTableText()
{
    // The added point makes this table differ from a new one, so a restore that left the table
    // alone would be noticed.
    SampleLookupTable t;
    t.addTablePoint(0.5f, 0.25f);
    return t.toBase64String();
}

/** A data child "<plural>" with one "<singular>" holding the text. */
juce::ValueTree makeDataChild(kolt::ExternalData::DataType t, const juce::String& text)
{
    // The flag picks the plural name for the list and the singular one for its entry. An index of
    // -1 appends the child.
    juce::ValueTree list(kolt::ExternalData::getDataTypeName(t, true));
    juce::ValueTree child(kolt::ExternalData::getDataTypeName(t, false));
    child.setProperty("EmbeddedData", text, nullptr);
    list.addChild(child, -1, nullptr);
    return list;
}
} // namespace

//==============================================================================
TEST_F(HardcodedTest, FactoryTypesCreateTheModulesOnceTheyAreRegistered)
{
    EffectProcessorChainFactoryType effects(8, &mc->getChain());
    TimeVariantModulatorFactoryType modulators(Modulation::GainMode, &mc->getChain());

    struct Row
    {
        FactoryType* factory;
        const char* type;
    };

    for (const auto& r : {Row{&effects, "Hardcoded Master FX"}, Row{&effects, "HardcodedPolyphonicFX"},
                          Row{&modulators, "Hardcoded Timevariant Modulator"}})
    {
        std::unique_ptr<Processor> p(r.factory->createProcessor(juce::Identifier(r.type), "x"));
        // ASSERT, since the checks below go through the pointer.
        ASSERT_NE(p, nullptr) << r.type;
        EXPECT_EQ(p->getType(), juce::Identifier(r.type));
        EXPECT_EQ(p->getId(), "x");
        EXPECT_NE(dynamic_cast<HardcodedSwappableEffect*>(p.get()), nullptr);
    }

    // Replaces the creator with null: the factory still has a row for the type, but nothing to
    // build it with.
    ModuleCreatorRegistry::registerCreator("Hardcoded Master FX", nullptr);
    EXPECT_EQ(effects.createProcessor(juce::Identifier("Hardcoded Master FX"), "x"), nullptr)
        << "without a registered creator the row creates nothing";
}

TEST_F(HardcodedTest, ModuleIdentities)
{
    auto fx = createMasterFX();
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->getName(), "HardcodedMasterFX");
    EXPECT_EQ(fx->getDescription(), "A master effect wrapper around a compiled DSP network");
    EXPECT_EQ(fx->getNumChildren(), 0);

    HardcodedPolyphonicFX poly(mc.get(), "p", 8);
    EXPECT_EQ(poly.getName(), "Hardcoded Polyphonic FX");
    EXPECT_EQ(poly.getDescription(), "A polyphonic hardcoded FX.");

    HardcodedTimeVariantModulator mod(mc.get(), "m", Modulation::GainMode);
    EXPECT_EQ(mod.getName(), "HardcodedTimeVariantModulator");
    EXPECT_EQ(mod.getDescription(), "Atime variant modulator wrapper around a compiled DSP network");
}

//==============================================================================
// A restored master chain creates the effect by type id, the effect builds the
// node named in its state and the host's stereo blocks and events go through it.
TEST_F(HardcodedTest, RestoredModuleTreeBuildsTheNodeAndProcessesStereoBlocks)
{
    // Both parameter values differ from the node's defaults of 1 and 0, so finding them later
    // proves that they came from the state.
    auto fxState = makeState("Hardcoded Master FX", "QO Engine", "test_gain");
    fxState.setProperty("Gain", 0.5f, nullptr);
    fxState.setProperty("Offset", 0.25f, nullptr);
    fxState.addChild(makeDataChild(kolt::ExternalData::DataType::SliderPack, makeSliderPackText({0.1f, 0.2f, 0.3f})),
                     -1, nullptr);

    // Starts from the tree the real chain saves and adds the effect to it, so the load goes
    // through the whole module tree and not just through the effect.
    auto tree = mc->getChain().saveToValueTree();
    auto children = tree.getChildWithName("ChildProcessors");
    juce::ValueTree effectChainTree;

    // A ValueTree is a handle to shared data. Keeping the matching child is therefore enough for
    // the addChild below to change tree itself.
    for (auto c : children)
        if (c.getProperty("Type").toString() == "EffectChain")
            effectChainTree = c;

    ASSERT_TRUE(effectChainTree.isValid());
    effectChainTree.getOrCreateChildWithName("ChildProcessors", nullptr).addChild(fxState, -1, nullptr);

    mc->getChain().loadFromValueTree(tree);

    auto* effectChain = mc->getChain().getEffectChain();
    ASSERT_EQ(effectChain->getHandler()->getNumProcessors(), 1);
    auto* fx = dynamic_cast<HardcodedMasterFX*>(effectChain->getHandler()->getProcessor(0));
    ASSERT_NE(fx, nullptr);

    EXPECT_EQ(fx->getCurrentEffectId(), "test_gain");
    EXPECT_TRUE(fx->getHardcodedError().wasOk());

    // the node's parameters are the module's attributes, with their ranges
    ASSERT_EQ(fx->getNumParameters(), 2);
    EXPECT_EQ(fx->getParameterId(0), juce::Identifier("Gain"));
    EXPECT_EQ(fx->getParameterId(1), juce::Identifier("Offset"));
    EXPECT_FLOAT_EQ(fx->getAttribute(0), 0.5f);
    EXPECT_FLOAT_EQ(fx->getAttribute(1), 0.25f);
    // The four numbers are minimum, maximum, step and skew.
    EXPECT_EQ(fx->getParameterRange(0), ParameterRange(0.0, 2.0, 0.0, 0.5));

    auto& node = nodeOf<GainNode>(*fx);
    EXPECT_FLOAT_EQ(node.gain, 0.5f);
    EXPECT_FLOAT_EQ(node.offset, 0.25f);

    // the data objects exist and the node got descriptors of them
    auto* pack = fx->getSliderPack(0);
    ASSERT_EQ(pack->getNumSliders(), 3);
    EXPECT_FLOAT_EQ(pack->getValue(1), 0.2f);
    // The state brought no table and no audio file. They exist because the node asks for one of
    // each.
    EXPECT_EQ(fx->getNumDataObjects(kolt::ExternalData::DataType::Table), 1);
    EXPECT_EQ(fx->getNumDataObjects(kolt::ExternalData::DataType::AudioFile), 1);

    const auto& packData = node.data[static_cast<int>(kolt::ExternalData::DataType::SliderPack)];
    // The descriptor points at the module's own object, not at a copy.
    EXPECT_EQ(packData.obj, pack);
    EXPECT_EQ(packData.numSamples, 3);
    EXPECT_EQ(node.data[0].obj, fx->getTable(0));

    // prepare reaches the node with the host's specs and the module's voice handler
    mc->prepareToPlay(SampleRate, BlockSize);
    EXPECT_DOUBLE_EQ(node.specs.sampleRate, SampleRate);
    EXPECT_EQ(node.specs.blockSize, BlockSize);
    EXPECT_EQ(node.specs.numChannels, 2);
    // A master effect renders no voices, so its handler is switched off, as the check below shows.
    // The node still gets it and reaches the tempo syncer through it.
    ASSERT_EQ(node.specs.polyHandler, &fx->getPolyHandler());
    EXPECT_EQ(node.specs.polyHandler->getTempoSyncer(), &fx->getTempoSyncer());
    EXPECT_FALSE(node.specs.polyHandler->isEnabled());

    // a block with an event; the master chain's effects see a block's events
    // with the next block
    mc->getMasterEventBuffer().addEvent(RunaEvent(RunaEvent::Type::NoteOn, 60, 100, 1));
    auto b = makeBuffer(1.0f);
    mc->renderBlock(b);

    // 1 * 0.5 + 0.25 = 0.75, so the gain comes before the offset. The other order would give
    // 0.625.
    EXPECT_TRUE(channelEquals(b, 0, 0.75f));
    EXPECT_TRUE(channelEquals(b, 1, 0.75f));
    EXPECT_EQ(NodeLog::get().numProcessCalls.load(), 1);

    // Empties the buffer so that the second block brings no event of its own. The counts of 1
    // below then belong to the note of the first block.
    mc->getMasterEventBuffer().clear();
    auto b2 = makeBuffer(1.0f);
    mc->renderBlock(b2);
    EXPECT_EQ(NodeLog::get().numProcessedEvents.load(), 1) << "the block's events travel in the process data";
    EXPECT_EQ(NodeLog::get().numEventCalls.load(), 1) << "and through the event entry";
}

TEST_F(HardcodedTest, AttributesForwardToTheNodesCallbacks)
{
    auto fx = createMasterFX();
    ASSERT_TRUE(fx->setEffect("test_gain", false));
    auto& node = nodeOf<GainNode>(*fx);

    // the node starts at its defaults
    EXPECT_FLOAT_EQ(node.gain, 1.0f);
    EXPECT_FLOAT_EQ(fx->getAttribute(0), 1.0f);
    EXPECT_FLOAT_EQ(fx->getAttribute(1), 0.0f);

    fx->setAttribute(0, 1.5f, dispatch::DispatchType::dontSendNotification);
    fx->setAttribute(1, -0.5f, dispatch::DispatchType::dontSendNotification);
    EXPECT_FLOAT_EQ(node.gain, 1.5f);
    EXPECT_FLOAT_EQ(node.offset, -0.5f);
    EXPECT_FLOAT_EQ(fx->getAttribute(0), 1.5f);

    // 2 is the first index past the two parameters. Writing to an index outside the list is
    // ignored and reading it gives 0, and the same holds for a negative one.
    for (int index : {2, 64, -1})
    {
        fx->setAttribute(index, 9.0f, dispatch::DispatchType::dontSendNotification);
        EXPECT_FLOAT_EQ(fx->getAttribute(index), 0.0f) << index;
    }

    EXPECT_FLOAT_EQ(node.gain, 1.5f);
    EXPECT_FLOAT_EQ(node.offset, -0.5f);
}

TEST_F(HardcodedTest, ParameterPropertiesDescribeTheNodesParameters)
{
    auto fx = createMasterFX();
    EXPECT_EQ(fx->getParameterProperties().size(), 0);

    fx->setEffect("test_gain", false);
    const auto props = fx->getParameterProperties();
    ASSERT_EQ(props.size(), 2);

    EXPECT_EQ(props[0]["text"].toString(), "Gain");
    EXPECT_DOUBLE_EQ((double)props[0]["min"], 0.0);
    EXPECT_DOUBLE_EQ((double)props[0]["max"], 2.0);
    EXPECT_DOUBLE_EQ((double)props[0]["stepSize"], 0.0);
    // The value at the middle of a slider with skew 0.5: 2 * exp(ln 0.5 / 0.5) = 2 * 0.25 = 0.5.
    EXPECT_NEAR((double)props[0]["middlePosition"], 2.0 * std::exp(std::log(0.5) / 0.5), 1e-6);
    EXPECT_DOUBLE_EQ((double)props[0]["defaultValue"], 1.0);

    EXPECT_EQ(props[1]["text"].toString(), "Offset");
    EXPECT_DOUBLE_EQ((double)props[1]["middlePosition"], 0.0);
}

//==============================================================================
TEST_F(HardcodedTest, SetEffectLoadsRemovesAndReportsNetworks)
{
    auto fx = createMasterFX();
    // A new effect reports this text, whereas removing a network later leaves an empty id.
    EXPECT_EQ(fx->getCurrentEffectId(), "No network");
    EXPECT_EQ(fx->getModuleList(),
              juce::StringArray({"test_gain", "test_quad", "test_suspendable", "test_suspendable_quad", "test_empty",
                                 "test_mod", "test_refusing", "test_poly", "test_many"}));

    ASSERT_TRUE(fx->setEffect("test_gain", false));
    auto& b = fx->getEffectBroadcaster();
    // The entries are the network's name, a 1 when the module's data objects differ from what the
    // node needs, and whether the node has parameters.
    EXPECT_EQ(b.getLastValue(), std::make_tuple(juce::String("test_gain"), 1, true)) << "three data objects needed";

    // the same name again changes and sends nothing
    b.sendMessage(juce::dontSendNotification, "marker", 0, false);
    EXPECT_TRUE(fx->setEffect("test_gain", false));
    // A new message would have replaced the marker as the last value.
    EXPECT_EQ(std::get<0>(b.getLastValue()), "marker");

    // a node without data objects changes the layout too, one without parameters
    ASSERT_TRUE(fx->setEffect("test_quad", false));
    EXPECT_EQ(b.getLastValue(), std::make_tuple(juce::String("test_quad"), 1, false));
    EXPECT_EQ(fx->getNumParameters(), 0);
    EXPECT_EQ(fx->getNumDataObjects(kolt::ExternalData::DataType::SliderPack), 1) << "objects are never dropped";

    ASSERT_TRUE(fx->setEffect("test_empty", false));
    EXPECT_EQ(std::get<1>(b.getLastValue()), 1) << "1 object of each of three kinds is not the node's 0";

    // case-sensitive names; an unknown one removes the node
    EXPECT_FALSE(fx->setEffect("TEST_GAIN", false));
    EXPECT_EQ(fx->getCurrentEffectId(), "");
    EXPECT_EQ(b.getLastValue(), std::make_tuple(juce::String(), 1, false));
    EXPECT_EQ(NodeAccess::get(*fx), nullptr);
    // The failed call still takes the old node out, and the node is destroyed, not just unlinked.
    EXPECT_EQ(NodeLog::get().numLiveNodes.load(), 0);

    ASSERT_TRUE(fx->setEffect("test_gain", false));
    fx->clearEffect();
    EXPECT_EQ(fx->getCurrentEffectId(), "");
    EXPECT_EQ(NodeAccess::get(*fx), nullptr);
}

TEST_F(HardcodedTest, NodesGetTheControllersCablesAndEventData)
{
    auto manager = weavenet::routing::GlobalRoutingManager::getOrCreate(mc.get());
    ASSERT_NE(manager, nullptr);

    // The cables are made before the effect, so the node has to be connected to them while it is
    // being loaded.
    for (auto id : {"a", "b"})
        manager->getSlotBase(id, weavenet::routing::GlobalRoutingManager::SlotBase::SlotType::Cable);

    const auto a = juce::String("a").hashCode(), b = juce::String("b").hashCode();
    auto fx = createMasterFX();
    NodeLog::get().clear();

    ASSERT_TRUE(fx->setEffect("test_gain", false));
    using Calls = std::vector<std::pair<bool, int>>;
    // true marks a connect and false a disconnect. A cable is identified by the hash of its name.
    EXPECT_EQ(NodeLog::get().getRuntimeConnections(), (Calls{{true, a}, {true, b}}));
    EXPECT_EQ(fx->getTempoSyncer().eventStorage, &manager->getEventDataBlock());

    NodeLog::get().clear();
    ASSERT_TRUE(fx->setEffect("test_quad", false));
    // The old node is cut from both cables before the new one is joined to them, so the order of
    // the entries matters here.
    EXPECT_EQ(NodeLog::get().getRuntimeConnections(), (Calls{{false, a}, {false, b}, {true, a}, {true, b}}));

    NodeLog::get().clear();
    fx = nullptr;
    // Destroying the effect disconnects its node, so the cables are not left with a target that is
    // gone.
    EXPECT_EQ(NodeLog::get().getRuntimeConnections(), (Calls{{false, a}, {false, b}}));
}

TEST_F(HardcodedTest, ALoadedNodeHearsOfCablesCreatedLater)
{
    auto fx = createMasterFX();
    ASSERT_TRUE(fx->setEffect("test_gain", false));
    NodeLog::get().clear();

    // the manager and its cables come after the node
    auto manager = weavenet::routing::GlobalRoutingManager::getOrCreate(mc.get());
    using SlotType = weavenet::routing::GlobalRoutingManager::SlotBase::SlotType;
    manager->getSlotBase("late", SlotType::Cable);
    // Asking for the same name again creates no second cable, so one connection is logged and not
    // two.
    manager->getSlotBase("late", SlotType::Cable);

    using Calls = std::vector<std::pair<bool, int>>;
    const auto late = juce::String("late").hashCode();
    EXPECT_EQ(NodeLog::get().getRuntimeConnections(), (Calls{{true, late}}));

    // a swapped-in node gets the cable on load, a gone effect hears nothing
    NodeLog::get().clear();
    ASSERT_TRUE(fx->setEffect("test_quad", false));
    EXPECT_EQ(NodeLog::get().getRuntimeConnections(), (Calls{{false, late}, {true, late}}));

    fx = nullptr;
    // Cleared after the effect is gone, because its destruction logs a disconnect of its own.
    NodeLog::get().clear();
    manager->getSlotBase("after", SlotType::Cable);
    EXPECT_TRUE(NodeLog::get().getRuntimeConnections().empty());
}

TEST_F(HardcodedTest, StateRoundTripIsExact)
{
    auto fx = createMasterFX();
    ASSERT_TRUE(fx->setEffect("test_gain", false));
    fx->getAudioFile(0)->setProvider(new data_test::CountingProvider());

    // 0.75 and -0.125 have exact binary forms, so a difference after the round trip cannot be put
    // down to rounding.
    fx->setAttribute(0, 0.75f, dispatch::DispatchType::dontSendNotification);
    fx->setAttribute(1, -0.125f, dispatch::DispatchType::dontSendNotification);
    fx->getSliderPack(0)->fromBase64String(makeSliderPackText({0.5f, 1.0f}));
    fx->getTable(0)->fromBase64String(makeTableText());
    fx->getAudioFile(0)->fromBase64String("2000");
    fx->getAudioFile(0)->setRange({100, 1100});
    // Changes the routing from its default, so the tree comparison below covers the matrix as
    // well.
    fx->getMatrix().setNumSourceChannels(4);

    const auto saved = fx->saveToValueTree();
    EXPECT_EQ(saved.getProperty("Network").toString(), "test_gain");
    EXPECT_FLOAT_EQ((float)saved.getProperty("Gain"), 0.75f);
    EXPECT_TRUE(saved.getChildWithName("RoutingMatrix").isValid());

    for (auto name : {"Tables", "SliderPacks", "AudioFiles"})
        EXPECT_EQ(saved.getChildWithName(name).getNumChildren(), 1) << name;

    const auto audioChild = saved.getChildWithName("AudioFiles").getChild(0);
    EXPECT_EQ(audioChild.getProperty("EmbeddedData").toString(), "2000");
    EXPECT_EQ((int)audioChild.getProperty("MinValue"), 100);
    EXPECT_EQ((int)audioChild.getProperty("MaxValue"), 1100);

    // a second module restores it and saves the same tree
    auto other = createMasterFX();
    other->setEffect("test_gain", false);
    other->getAudioFile(0)->setProvider(new data_test::CountingProvider());
    other->loadFromValueTree(saved);

    // isEquivalentTo compares properties and children all the way down, so this one check covers
    // parameters, routing and data objects. The XML is printed on a mismatch.
    EXPECT_TRUE(other->saveToValueTree().isEquivalentTo(saved)) << other->saveToValueTree().toXmlString();
    EXPECT_EQ(other->getAudioFile(0)->getCurrentRange(), juce::Range<int>(100, 1100));
    EXPECT_FLOAT_EQ(other->getSliderPack(0)->getValue(1), 1.0f);
    EXPECT_FLOAT_EQ(nodeOf<GainNode>(*other).gain, 0.75f);
    // Index 1 is the slider pack type. The node's descriptor was renewed by the restore and
    // reports the two restored sliders.
    EXPECT_EQ(nodeOf<GainNode>(*other).data[1].numSamples, 2) << "the node sees the restored slider pack";
}

TEST_F(HardcodedTest, FiltersAndDisplayBuffersCountButAreNotSaved)
{
    auto fx = createMasterFX();
    EXPECT_EQ(fx->getNumDataObjects(kolt::ExternalData::DataType::Filter), 0);
    EXPECT_NE(fx->getFilterData(0), nullptr);
    // Index 3 is asked for while no display buffer exists. One object is added and not four, as
    // the counts below show.
    EXPECT_NE(fx->getDisplayBuffer(3), nullptr) << "a missing object is created and appended";
    EXPECT_EQ(fx->getNumDataObjects(kolt::ExternalData::DataType::Filter), 1);
    EXPECT_EQ(fx->getNumDataObjects(kolt::ExternalData::DataType::DisplayBuffer), 1);

    fx->setEffect("test_gain", false);
    // Both kinds have an object at this point, so their absence from the tree is due to the saving
    // and not to an empty list.
    const auto saved = fx->saveToValueTree();
    EXPECT_FALSE(saved.getChildWithName("Filters").isValid());
    EXPECT_FALSE(saved.getChildWithName("DisplayBuffers").isValid());
}

//==============================================================================
// A network that the factory does not know: the specified error, the audio
// passes untouched and saving keeps the state.
TEST_F(HardcodedTest, UnknownNetworkReportsTheErrorAndPassesAudioThrough)
{
    struct Case
    {
        const char* name;
        StaticFactoryCreator factory;
    };

    // A factory that lacks the name and one with no nodes at all have to lead to the same result.
    for (const auto& c :
         {Case{"with nodes", createHardcodedTestFactory}, Case{"without nodes", createEmptyTestFactory}})
    {
        // This registration outlives the loop, which is why the usual factory is registered again
        // after it.
        registerHardcodedModuleTypes(c.factory);
        auto fx = createMasterFX();

        // Gain and the slider pack belong to a node that cannot be built, so there is no parameter
        // list to match them with. They still have to be in the tree that is saved below.
        auto state = makeState("Hardcoded Master FX", "QO Engine", "not_compiled");
        state.setProperty("Gain", 0.5f, nullptr);
        state.addChild(makeDataChild(kolt::ExternalData::DataType::SliderPack, makeSliderPackText({0.5f})), -1,
                       nullptr);
        fx->loadFromValueTree(state);

        EXPECT_FALSE(fx->isNetworkFound()) << c.name;
        EXPECT_EQ(fx->getHardcodedError().getErrorMessage(), "QO Engine:  > Can't find effect in DLL") << c.name;

        fx->prepareToPlay(SampleRate, BlockSize);
        auto b = makeBuffer(0.5f);
        fx->processWholeBuffer(b);
        EXPECT_TRUE(channelEquals(b, 0, 0.5f)) << c.name;
        EXPECT_TRUE(channelEquals(b, 1, 0.5f)) << c.name;
        EXPECT_FALSE(fx->hasTail());

        // The tree comes back whole, so saving where the network is not available loses no
        // settings.
        EXPECT_TRUE(fx->saveToValueTree().isEquivalentTo(state)) << c.name;
    }

    registerHardcodedModuleTypes(createHardcodedTestFactory);
}

TEST_F(HardcodedTest, FreshEffectSavesNoNetworkAndKeepsThatState)
{
    auto fx = createMasterFX();
    const auto saved = fx->saveToValueTree();
    EXPECT_EQ(saved.getProperty("Network").toString(), "No network");

    auto other = createMasterFX();
    other->loadFromValueTree(saved);
    // The text "No network" builds no node, and saving gives the same tree back.
    EXPECT_EQ(NodeAccess::get(*other), nullptr);
    EXPECT_FALSE(other->isNetworkFound());
    EXPECT_TRUE(other->saveToValueTree().isEquivalentTo(saved));

    // a later restore that loads its network is found again
    auto state = makeState("Hardcoded Master FX", "QO Engine", "test_gain");
    // Both parameters are given because a missing one is reported as an error, which would fail
    // the wasOk check below.
    state.setProperty("Gain", 1.0f, nullptr);
    state.setProperty("Offset", 0.0f, nullptr);
    other->loadFromValueTree(state);
    EXPECT_TRUE(other->isNetworkFound());
    EXPECT_TRUE(other->getHardcodedError().wasOk());
}

TEST_F(HardcodedTest, MissingParameterIsReported)
{
    auto fx = createMasterFX();
    auto state = makeState("Hardcoded Master FX", "QO Engine", "test_gain");
    // Gain is left out on purpose. The network still loads: the error names the parameter, and the
    // attribute falls back to the node's default.
    state.setProperty("Offset", 0.5f, nullptr);
    fx->loadFromValueTree(state);

    EXPECT_EQ(fx->getHardcodedError().getErrorMessage(), "QO Engine:  > Missing parameter: Gain");
    EXPECT_FLOAT_EQ(fx->getAttribute(0), 1.0f) << "a missing value is the default";
    EXPECT_FLOAT_EQ(fx->getAttribute(1), 0.5f);
}

//==============================================================================
TEST_F(HardcodedTest, NodeWithOtherChannelCountIsNotProcessed)
{
    auto fx = createMasterFX();
    fx->setEffect("test_quad", false);
    fx->prepareToPlay(SampleRate, BlockSize);

    auto stereo = makeBuffer(0.5f);
    fx->processWholeBuffer(stereo);
    EXPECT_TRUE(channelEquals(stereo, 0, 0.5f)) << "two routed channels, four node channels";
    EXPECT_EQ(NodeLog::get().numProcessCalls.load(), 0);

    // four routed channels in matrix order: 0 -> 2, 1 -> 3, 2 -> 0, 3 -> 1
    auto& m = fx->getMatrix();
    m.setNumSourceChannels(4);
    m.setNumDestinationChannels(4);
    // Starts from an empty matrix, so the four pairs below are the whole routing.
    m.clearAllConnections();

    for (auto [s, d] : {std::pair<int, int>{0, 2}, {1, 3}, {2, 0}, {3, 1}})
        m.addConnection(s, d);

    auto quad = makeBuffer(0.5f, BlockSize, 4);
    fx->processWholeBuffer(quad);
    // Node channel n leaves the value n + 1, which shows where it was written. Source 0 is node
    // channel 0 and is routed to 2, so buffer channel 2 holds 1. Source 2 is routed to 0, so
    // buffer channel 0 holds 3.
    EXPECT_TRUE(channelEquals(quad, 2, 1.0f));
    EXPECT_TRUE(channelEquals(quad, 3, 2.0f));
    EXPECT_TRUE(channelEquals(quad, 0, 3.0f));
    EXPECT_TRUE(channelEquals(quad, 1, 4.0f));

    // a stereo node with four routed channels does nothing
    fx->setEffect("test_gain", false);
    // With a gain of 0 the node would silence what it processes, so finding 0.5 in all four
    // channels shows that it did not run.
    fx->setAttribute(0, 0.0f, dispatch::DispatchType::dontSendNotification);
    auto quad2 = makeBuffer(0.5f, BlockSize, 4);
    fx->processWholeBuffer(quad2);

    for (int c = 0; c < 4; ++c)
        EXPECT_TRUE(channelEquals(quad2, c, 0.5f)) << c;
}

// 44.1 kHz, 512 samples: the limit is 43 blocks. Both the stereo step and the
// step over other channel counts suspend the same way.
TEST_F(HardcodedTest, SuspendableNodeIsSkippedAfterTheSilenceLimit)
{
    for (int numChannels : {2, 4})
    {
        NodeLog::get().clear();
        auto fx = createMasterFX();
        fx->setEffect(numChannels == 2 ? "test_suspendable" : "test_suspendable_quad", false);

        if (numChannels == 4)
        {
            fx->getMatrix().setNumSourceChannels(4);
            fx->getMatrix().setNumDestinationChannels(4);
            // The routed channels have to match the four of the node. Otherwise it would be passed
            // over for that reason, and the count of 44 calls could not be reached.
            fx->getMatrix().loadPreset(RoutableProcessor::MatrixData::AllChannels);
        }

        fx->prepareToPlay(SampleRate, BlockSize);
        // 43 blocks of 512 samples are 22016 samples, about half a second at 44.1 kHz.
        ASSERT_EQ(fx->getSilenceBlockLimit(), 43);
        EXPECT_TRUE(fx->canSuspendOnSilence());

        // The same buffer is processed in place again and again, so the node has to leave silence
        // silent for the count to go on.
        auto silent = makeBuffer(0.0f, BlockSize, numChannels);

        for (int i = 0; i < 44; ++i)
            fx->processWholeBuffer(silent);

        // The number of silent blocks has to go past the limit of 43, so the 44th still runs the
        // node.
        EXPECT_EQ(NodeLog::get().numProcessCalls.load(), 44) << numChannels;
        EXPECT_FALSE(fx->isSuspended());

        fx->processWholeBuffer(silent);
        EXPECT_EQ(NodeLog::get().numProcessCalls.load(), 44) << "the 45th silent block skips the node";
        EXPECT_TRUE(fx->isSuspended());

        auto loud = makeBuffer(0.0f, BlockSize, numChannels);
        // One small sample in the last channel is enough to wake the node, so looking at the first
        // channel alone would not do.
        loud.setSample(numChannels - 1, 10, 0.001f);
        fx->processWholeBuffer(loud);
        EXPECT_EQ(NodeLog::get().numProcessCalls.load(), 45) << numChannels;
        EXPECT_FALSE(fx->isSuspended());
        EXPECT_EQ(fx->getNumSilentBlocks(), 0);
    }
}

TEST_F(HardcodedTest, NodeThatCannotBeSuspendedNeverSuspends)
{
    auto fx = createMasterFX();
    fx->setEffect("test_gain", false);
    fx->prepareToPlay(SampleRate, BlockSize);
    EXPECT_FALSE(fx->canSuspendOnSilence());

    auto silent = makeBuffer(0.0f);

    // Well past the 44 blocks after which a suspendable node is skipped. The default gain of 1 and
    // offset of 0 keep the buffer silent throughout.
    for (int i = 0; i < 100; ++i)
        fx->processWholeBuffer(silent);

    EXPECT_EQ(NodeLog::get().numProcessCalls.load(), 100);
    EXPECT_FALSE(fx->isSuspended());
}

// A node-graph error raised by the node's prepare is reported, not thrown to
// the caller, and the unprepared node is not run.
TEST_F(HardcodedTest, NodeThatRefusesToPrepareIsReportedAndNotProcessed)
{
    auto fx = createMasterFX();
    // Comes before the load, so that setEffect already knows the specs and prepares the new node
    // itself. setEffect still returns true, as the network was found; the refusal goes out through
    // the error broadcaster.
    fx->prepareToPlay(SampleRate, BlockSize);
    ASSERT_TRUE(fx->setEffect("test_refusing", false));
    EXPECT_EQ(std::get<0>(fx->getErrorBroadcaster().getLastValue()), "Can't use this node in a polyphonic network");

    fx->setAttribute(0, 0.0f, dispatch::DispatchType::dontSendNotification);
    auto b = makeBuffer(0.5f);
    fx->processWholeBuffer(b);
    EXPECT_TRUE(channelEquals(b, 0, 0.5f));
    EXPECT_EQ(NodeLog::get().numProcessCalls.load(), 0);

    fx->prepareToPlay(SampleRate, BlockSize);
    EXPECT_EQ(std::get<0>(fx->getErrorBroadcaster().getLastValue()), "Can't use this node in a polyphonic network");

    // a node that prepares runs again
    fx->setEffect("test_gain", false);
    // Loading a node that prepares clears the message. The block below runs without another
    // prepareToPlay, because the load has prepared the node.
    EXPECT_EQ(std::get<0>(fx->getErrorBroadcaster().getLastValue()), "");
    fx->processWholeBuffer(b);
    EXPECT_EQ(NodeLog::get().numProcessCalls.load(), 1);
}

TEST_F(HardcodedTest, VoicesKilledResetsTheNode)
{
    auto fx = createMasterFX();
    fx->setEffect("test_gain", false);
    // The node may have been reset while it was loaded, so the test counts from here and not from
    // 0.
    const auto before = nodeOf<GainNode>(*fx).numResets;
    fx->onVoicesKilled();
    EXPECT_EQ(nodeOf<GainNode>(*fx).numResets, before + 1);
}

} // namespace test
} // namespace runa
