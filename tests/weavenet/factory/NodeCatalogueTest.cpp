/*
 * Checks the node catalogue against hand-written rows by building real nodes and comparing what
 * they report. The fixture wraps one node in a small network, and a shared check then walks
 * through its registry entries, properties, parameters, prepare errors and a block of audio.
 * Catalogue nodes and containers each pass through that check in a mono and in a poly network.
 * Further tests cover the order of the lists, path lookup, rebinding of creators, the editors, and
 * whether the offered paths, the rows and the fuzz seeds cover each other.
 */
#include "weavenet/factory/NodeCatalogue.h"

#include "core/events/RunaEvent.h"
#include "tests/weavenet/NodeTestCreator.h"
#include "tests/weavenet/factory/CatalogueRows.h"
#include "tests/weavenet/network/WeavenetTestNodes.h"
#include "weavenet/containers/NodeContainer.h"
#include "weavenet/containers/SplitNode.h"
#include "weavenet/node/InterpretedNode.h"
#include "weavenet/node/OpaqueNodeDataHolder.h"
#include "weavenet/node/SimpleVisualiser.h"
#include "weavenet/templates/NodePropertyRegistry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>

namespace weavenet
{
namespace test
{
namespace
{

using Registration = NodeCatalogue::Registration;

// Registrations other than Mono put a creator in the poly list, including the kinds that refuse to
// run there or report themselves as mono.
bool hasPolyEntry(Registration r)
{
    return r != Registration::Mono;
}

class NodeCatalogueTest : public NetworkTest
{
protected:
    // Clears the holders while registry and the base class are still alive. Declaring holders
    // after registry keeps the same order, since members are destroyed in reverse.
    ~NodeCatalogueTest() override { holders.clear(); }

    // Puts a single node with the id "n" into a chain, which is why the tests look it up by that
    // name. The holder stays in the fixture until the test ends, so a test can keep the returned
    // raw pointer and build further networks beside it.
    DspNetwork* makeNetwork(const juce::String& path, bool poly)
    {
        holders.push_back(std::make_unique<TestHolder>(poly));
        return holders.back()->getOrCreate(network("net", node("container.chain", "root", {node(path, "n")})));
    }

    static juce::StringArray idsOf(const juce::Array<NodeFactory::Item>& items)
    {
        juce::StringArray s;

        for (const auto& i : items)
            s.add(i.id.toString());

        return s;
    }

    /** Noise from 0 to 1 on two channels with a note-on in the middle. */
    static bool processNoiseAndANote(DspNetwork& n)
    {
        juce::AudioBuffer<float> b(2, 512);
        // The fixed seed makes the noise the same from run to run, so a failure can be repeated.
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> noise(0.0f, 1.0f);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                b.setSample(c, i, noise(rng));

        runa::RunaEvent note(runa::RunaEvent::Type::NoteOn, 64, 100, 1);
        // Sample 256 of 512 places the note inside the block, so a node that handles events has
        // audio to render both before and after it.
        note.setTimeStamp(256);

        ProcessData d;
        // The data pointers lead into b itself, so the network works in place and the scan below
        // reads its output. The cast only drops the const of the pointer array.
        d.data = const_cast<float**>(b.getArrayOfWritePointers());
        d.numChannels = 2;
        d.numSamples = 512;
        d.events = &note;
        d.numEvents = 1;
        n.process(d);

        // Only NaN and infinity fail here. Silence or unchanged noise passes, which lets one check
        // serve nodes as different as a filter and a send.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                if (!std::isfinite(b.getSample(c, i)))
                    return false;

        return true;
    }

    /** What every row says beyond the kind of node: registry entries,
        properties, parameters, and that the network prepares and runs it. */
    void expectRowHolds(const CatalogueRow& row, DspNetwork& net, NodeBase* n, bool poly)
    {
        for (const auto& [property, id] : row.registry)
            EXPECT_TRUE(registry->getNodeIds(property).contains(id)) << property;

        for (const auto& [id, defaultValue] : row.properties)
        {
            EXPECT_TRUE(n->hasNodeProperty(id)) << id;
            EXPECT_EQ(n->getNodeProperty(id).toString(), defaultValue) << id;
        }

        // Falls back to the shared parameters when a row has no poly list of its own. The jdsp
        // delays do have one: their DelayTime ends at 1000 in a mono network and at 30 in a poly
        // one.
        const auto& parameters = poly && !row.polyParameters.empty() ? row.polyParameters : row.parameters;
        // A failed ASSERT leaves only this function, so the index into the expected list below
        // stays within bounds and the caller still goes on to its next row.
        ASSERT_EQ(n->getNumParameters(), static_cast<int>(parameters.size()));

        for (int i = 0; i < n->getNumParameters(); ++i)
        {
            const auto& expected = parameters[static_cast<size_t>(i)];
            auto* p = n->getParameterFromIndex(i);
            SCOPED_TRACE(expected.id);
            ASSERT_EQ(p->getId(), expected.id);

            const auto range = runa::ParameterRange::fromValueTree(p->getTreeData());
            EXPECT_DOUBLE_EQ(range.start, expected.min);
            EXPECT_DOUBLE_EQ(range.end, expected.max);
            EXPECT_DOUBLE_EQ(range.interval, expected.step);
            // The rows write skews with at most six decimals, such as 0.229905, so they are
            // compared with a tolerance. The other range values have to match as doubles.
            EXPECT_NEAR(range.skew, expected.skew, 1e-5);
            EXPECT_DOUBLE_EQ(static_cast<double>(p->getTreeData()[PropertyIds::DefaultValue]), expected.defaultValue);
            EXPECT_EQ(p->getValueNames(), expected.valueNames);

            // the default reached the node's own callback, not just the tree
            ASSERT_NE(p->getDynamicParameter(), nullptr);
            EXPECT_DOUBLE_EQ(p->getDynamicParameter()->getDisplayValue(), expected.defaultValue);
        }

        // Parameters are compared before this point, so they are seen as the freshly built node
        // has them. The channel count is set ahead of prepareToPlay so that the nodes are prepared
        // for two channels, the same layout the noise block uses.
        net.setNumChannels(2);
        net.prepareToPlay(44100.0, 512);

        // A code of 0 stands for no expected error, and then none of the clearable errors may be
        // set on the node. Otherwise the exact code must be present: fx.reverb has to report
        // IllegalPolyphony, but only in the poly network.
        if (const auto code = poly ? row.polyPrepareError : row.monoPrepareError; code != 0)
            EXPECT_TRUE(net.getErrorHandler().hasError(n, code)) << code;
        else
            EXPECT_FALSE(net.getErrorHandler().hasError(n, Error::AllClearable))
                << net.getErrorHandler().getErrorMessageForNode(n);

        // Runs even after an expected prepare error, so a node that refused must still leave
        // finite samples behind.
        EXPECT_TRUE(processNoiseAndANote(net));
    }

    NodePropertyRegistry::Holder registry;
    std::vector<std::unique_ptr<TestHolder>> holders;
};

TEST_F(NodeCatalogueTest, EachFamilyListsItsNamesInOrder)
{
    for (const auto& f : getCatalogueFamilies())
    {
        SCOPED_TRACE(f.id);
        auto* net = makeNetwork("container.chain", false);
        CatalogueFactory factory(net, f.id);

        EXPECT_EQ(factory.getId().toString(), f.id);
        // Both lists are compared as ordered arrays, so a name in the wrong place fails just like
        // a missing one.
        EXPECT_EQ(idsOf(factory.getMonoNodes()), f.monoList);
        EXPECT_EQ(idsOf(factory.getPolyNodes()), f.polyList);

        for (const auto& item : factory.getPolyNodes())
            EXPECT_TRUE(item.cb) << "the poly creator of " << item.id.toString() << " is bound";
    }
}

TEST_F(NodeCatalogueTest, EveryNameIsBuiltInAMonoAndAPolyNetworkAsItsRowSays)
{
    for (const auto& f : getCatalogueFamilies())
    {
        for (const auto& row : f.rows)
        {
            const auto path = juce::String(f.id) + "." + row.name;

            for (bool poly : {false, true})
            {
                SCOPED_TRACE(path + (poly ? " (poly network)" : " (mono network)"));
                auto* net = makeNetwork(path, poly);
                auto* n = net->getNodeWithId("n");
                ASSERT_NE(n, nullptr);

                // A poly network alone is not enough, as a Mono row is built from the mono list
                // there as well. For math.rect this is false in both networks, for math.add it is
                // true in the poly one.
                const bool polyVariant = poly && hasPolyEntry(row.registration);
                // Having a poly variant does not settle the answer: MonoPolySame rows and those
                // flagged polyVariantReportsMono still say mono in a poly network, while
                // alwaysPolyphonic rows say polyphonic even in a mono one.
                EXPECT_EQ(n->isPolyphonic(), row.alwaysPolyphonic || (polyVariant && !row.polyVariantReportsMono &&
                                                                      row.registration != Registration::MonoPolySame));
                EXPECT_EQ(n->getNodeDescription(), poly && row.registration == Registration::MonoPolyRefuses
                                                       ? juce::String("(not available in a poly network)")
                                                       : juce::String(row.description));
                EXPECT_EQ(n->isProcessingRunaEvent(), row.processesEvents || (polyVariant && row.polyProcessesEvents));

                // The cast tells the two kinds of wrapper apart: Node and Mod rows must give an
                // interpreted node, OwnClass rows such as math.neural must not.
                if (auto* i = dynamic_cast<InterpretedNodeBase*>(n))
                {
                    EXPECT_NE(row.wrapper, NodeCatalogue::Wrapper::OwnClass);
                    const auto& o = i->getOpaqueNode();
                    // a refusing poly node offers no modulation
                    const bool refuses = poly && row.registration == Registration::MonoPolyRefuses;
                    EXPECT_EQ(o.hasModOutput, row.normalisedModulation && !refuses);
                    // These values are the same for each interpreted node whatever its row says.
                    // canBePolyphonic is false even for a variant whose isPolyphonic is true, so
                    // the two must not be confused.
                    EXPECT_EQ(o.getNumChannels(), -1);
                    EXPECT_TRUE(o.hasTail);
                    EXPECT_FALSE(o.canBeSuspended);
                    EXPECT_FALSE(o.canBePolyphonic);
                    EXPECT_EQ(o.runtimeTargetFunc, nullptr);
                }
                else
                {
                    EXPECT_EQ(row.wrapper, NodeCatalogue::Wrapper::OwnClass);
                }

                expectRowHolds(row, *net, n, poly);
            }
        }
    }
}

TEST_F(NodeCatalogueTest, EveryContainerIsBuiltInAMonoAndAPolyNetworkAsItsRowSays)
{
    const auto f = getContainerFamily();
    auto* net = makeNetwork("container.chain", false);
    NodeContainerFactory factory(net);
    EXPECT_EQ(idsOf(factory.getMonoNodes()), f.monoList);
    // Containers have no poly creators, yet the nodes below must be polyphonic in a poly network:
    // they take it from the network, not from the list they were built from.
    EXPECT_TRUE(factory.getPolyNodes().isEmpty());
    // Equal counts, together with each row building a container below, tie the rows to the
    // factory's list. The ASSERT ends the test early if one side has grown alone.
    ASSERT_EQ(static_cast<int>(f.rows.size()), f.monoList.size());

    for (const auto& row : f.rows)
    {
        const auto path = juce::String(f.id) + "." + row.name;

        for (bool poly : {false, true})
        {
            SCOPED_TRACE(path + (poly ? " (poly network)" : " (mono network)"));
            auto* n = makeNetwork(path, poly)->getNodeWithId("n");
            auto* c = dynamic_cast<NodeContainer*>(n);
            ASSERT_NE(c, nullptr);

            EXPECT_EQ(n->isPolyphonic(), poly) << "a container follows its network";
            EXPECT_EQ(n->getNodeDescription(), juce::String(row.description));
            EXPECT_EQ(c->getContainerColour().getARGB(), row.containerColour);
            expectRowHolds(row, *n->getRootNetwork(), n, poly);
        }
    }
}

// What a network offers is what the catalogue covers: each node path its
// families list has a row here, builds in a mono and in a poly network, and
// has a seed of its own in the node parameter fuzz target's corpus.
TEST_F(NodeCatalogueTest, EveryPathANetworkListsHasARowANodeAndAFuzzSeed)
{
    // A set, so a path that two rows share counts once and the size comparison further down would
    // notice it.
    std::set<juce::String> rows;

    for (const auto& f : getCatalogueFamilies())
        for (const auto& row : f.rows)
            rows.insert(juce::String(f.id) + "." + row.name);

    const auto containers = getContainerFamily();

    for (const auto& row : containers.rows)
        rows.insert(juce::String(containers.id) + "." + row.name);

    // the fuzz target reads its first byte as an index into this list
    juce::StringArray fuzzPaths;

    // The order matters: catalogue families come first and containers last, and a seed's byte is
    // resolved by position. Inserting a name shifts the paths behind it, so existing seeds may
    // then stand for other nodes.
    for (const auto& family : NodeCatalogue::getFamilyIds())
        for (const auto& e : NodeCatalogue::getEntries(family))
            fuzzPaths.add(family + "." + e.name);

    for (const auto& id : NodeContainerFactory(nullptr).getModuleList())
        fuzzPaths.add("container." + id);

    std::set<juce::String> seeded;

    for (const auto& seed :
         juce::File(RUNA_FUZZ_CORPUS_DIR "/node_parameters").findChildFiles(juce::File::findFiles, false))
    {
        juce::MemoryBlock data;

        // Unreadable and empty files are skipped. The byte is made unsigned first, because a
        // negative char would give a negative index; the remainder then wraps large values, so
        // with 120 paths a byte of 130 would select index 10.
        if (seed.loadFileAsData(data) && data.getSize() > 0)
            seeded.insert(fuzzPaths[static_cast<int>(static_cast<std::uint8_t>(data[0])) % fuzzPaths.size()]);
    }

    ASSERT_FALSE(seeded.empty()) << "the corpus is where the test looks";

    // the compiled project nodes (the product's own) and the fixture's
    // family are no catalogue nodes; they still have to build
    auto* listing = makeNetwork("container.chain", false);
    juce::StringArray paths, catalogue;

    for (const auto& f : listing->getFactories())
    {
        // Null factories and the fixture's own "test" family are left out. Project nodes enter
        // paths but not catalogue, so they are built below without needing a row or a seed.
        if (auto* factory = f.get(); factory != nullptr && factory->getId() != juce::Identifier("test"))
        {
            paths.addArray(factory->getNodePaths());

            if (factory->getId() != juce::Identifier("project"))
                catalogue.addArray(factory->getNodePaths());
        }
    }

    // Catches the direction the loop cannot see: a row whose path no factory lists makes the set
    // larger than the catalogue. The loop then finds listed paths without a row.
    EXPECT_EQ(catalogue.size(), static_cast<int>(rows.size()));

    for (const auto& path : paths)
    {
        SCOPED_TRACE(path);

        if (catalogue.contains(path))
        {
            EXPECT_EQ(rows.count(path), 1u) << "a row";
            EXPECT_EQ(seeded.count(path), 1u) << "a seed";
        }

        for (bool poly : {false, true})
            EXPECT_NE(makeNetwork(path, poly)->getNodeWithId("n"), nullptr) << (poly ? "poly" : "mono");
    }
}

// The math and control families register their nodes under these ids.
TEST_F(NodeCatalogueTest, TheMathAndControlTypeIdsAreRegisteredUnderTheirFamily)
{
    const std::pair<const char*, juce::StringArray> families[] = {
        {"math", {"abs", "add", "clear", "clip", "div",     "fill1", "fmod", "intensity", "inv", "mod2sig", "mod_inv",
                  "mul", "pi",  "pow",   "rect", "sig2mod", "sin",   "sqrt", "square",    "sub", "tanh"}},
        {"control",
         {"cable_table", "clone_cable", "clone_forward", "clone_pack", "converter", "file_analyser", "input_toggle",
          "locked_mod", "locked_mod_unscaled", "midi", "midi_cc", "normaliser", "random", "resetter", "unscaler",
          "voice_bang", "xfader", "xy"}},
    };

    auto* net = makeNetwork("container.chain", false);

    for (const auto& [family, ids] : families)
    {
        CatalogueFactory factory(net, family);
        const auto paths = factory.getNodePaths();
        EXPECT_EQ(paths.size(), factory.getModuleList().size());

        // Checks for presence only, so the family may offer more than is named above, as math does
        // with map, table, pack and neural.
        for (const auto& id : ids)
            EXPECT_TRUE(paths.contains(juce::String(family) + "." + id)) << family << "." << id;
    }
}

TEST_F(NodeCatalogueTest, AStandInBoundOverABuiltInNameGivesItBackWhenUnbound)
{
    auto* net = makeNetwork("math.mul", false);
    ASSERT_NE(dynamic_cast<InterpretedNode*>(net->getNodeWithId("n")), nullptr);

    // The binding outlives this network and would reach later tests in the same process. Between
    // here and unbindCreator only EXPECT checks are used, since a failing ASSERT would return
    // before the built-in creator is restored.
    NodeCatalogue::bindCreator("math", "mul",
                               [](DspNetwork* n, juce::ValueTree d) -> NodeBase* { return new GainNode(n, d); });
    auto* standIn = makeNetwork("math.mul", false)->getNodeWithId("n");
    EXPECT_NE(dynamic_cast<GainNode*>(standIn), nullptr);

    NodeCatalogue::unbindCreator("math", "mul");
    EXPECT_NE(dynamic_cast<InterpretedNode*>(makeNetwork("math.mul", true)->getNodeWithId("n")), nullptr);
}

TEST_F(NodeCatalogueTest, LookupTakesThePolyListFirstAndNeedsADot)
{
    auto* mono = makeNetwork("container.chain", false);
    CatalogueFactory f(mono, "math");

    auto tree = [](const juce::String& path)
    {
        juce::ValueTree t(PropertyIds::Node);
        t.setProperty(PropertyIds::FactoryPath, path, nullptr);
        t.setProperty(PropertyIds::ID, "x", nullptr);
        return t;
    };

    struct Case
    {
        const char* path;
        bool poly;
        bool created;
        bool polyphonic;
    };

    // With the flag set, math.add comes from the poly list and math.rect falls back to the mono
    // one. The rest must give null: no dot in the path, another family's prefix, or an unknown
    // name. The network is mono throughout, so the flag passed to createNode decides, not the
    // network.
    const Case cases[] = {
        {"math.add", true, true, true},       {"math.add", false, true, false}, {"math.rect", true, true, false},
        {"math", true, false, false},         {"mathadd", false, false, false}, {"core.add", false, false, false},
        {"math.nothing", true, false, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.path) + (c.poly ? " poly" : " mono"));
        NodeBase::Ptr n = f.createNode(tree(c.path), c.poly);
        ASSERT_EQ(n != nullptr, c.created);

        if (n != nullptr)
        {
            EXPECT_EQ(n->isPolyphonic(), c.polyphonic);
        }
    }
}

TEST_F(NodeCatalogueTest, TheMathEditorsShowTheSlotOrTheMappingAtTheirSizes)
{
    struct Case
    {
        const char* path;
        int width, height;
    };

    // A size of 0 by 0 means the node has no editor, which the loop checks by expecting a
    // component only where the width is above 0.
    const Case cases[] = {
        {"math.add", 0, 0},
        {"math.map", 256, 110},
        {"math.table", data::ui::pimpl::editor_base::DefaultWidth, data::ui::pimpl::editor_base::DefaultHeight + 10},
        {"math.pack", data::ui::pimpl::editor_base::DefaultWidth, data::ui::pimpl::editor_base::DefaultHeight + 10},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        auto* w = dynamic_cast<WrapperNode*>(makeNetwork(c.path, false)->getNodeWithId("n"));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->getExtraComponentBounds(), juce::Rectangle<int>(0, 0, c.width, c.height));

        std::unique_ptr<juce::Component> editor(w->createExtraComponent());
        EXPECT_EQ(editor != nullptr, c.width > 0);

        if (auto* slotEditor = dynamic_cast<data::ui::pimpl::editor_base*>(editor.get()))
        {
            // The static_cast is unchecked, so it is made only once the editor has proved to be a
            // slot editor.
            auto* provider = static_cast<data::pimpl::provider_base*>(w->getObjectPtr());
            EXPECT_EQ(slotEditor->getSlot(), provider->getDataSlot()) << "the editor is handed the slot";
        }
    }
}

TEST_F(NodeCatalogueTest, TheFxEditorsDrawTheirNodesSettings)
{
    struct Case
    {
        const char* path;
        bool poly;
        int index;
        double value;
    };

    // The index follows the parameter order of the rows, so 2 is the reverb's Size and 0 its
    // Damping. Each value differs from the default, such as 9 against a BitDepth of 16, or the
    // drawing would have no reason to change.
    const Case cases[] = {{"fx.reverb", false, 2, 0.9},       {"fx.reverb", true, 0, 0.1},
                          {"fx.sampleandhold", false, 0, 40}, {"fx.bitcrush", true, 0, 9.0},
                          {"fx.phase_delay", false, 0, 3000}, {"fx.haas", false, 0, 0.5}};

    juce::Image sheet(juce::Image::ARGB, 4 * 110, 2 * 70, true);
    int drawn = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        auto* w = dynamic_cast<WrapperNode*>(makeNetwork(c.path, c.poly)->getNodeWithId("n"));
        ASSERT_NE(w, nullptr);
        std::unique_ptr<juce::Component> editor(w->createExtraComponent());

        if (juce::String(c.path) == "fx.haas")
        {
            EXPECT_EQ(editor, nullptr) << "no editor of its own";
            continue;
        }

        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->getWidth(), 100);
        EXPECT_EQ(editor->getHeight(), 60);

        auto* v = dynamic_cast<simple_visualiser*>(editor.get());
        ASSERT_NE(v, nullptr);
        v->rebuild();
        // Takes a copy, so the second rebuild cannot alter the path it is compared with.
        const auto before = v->getProcessedPath();
        w->getParameterFromIndex(c.index)->getDynamicParameter()->call(c.value);
        v->rebuild();
        EXPECT_FALSE(before == v->getProcessedPath()) << "the drawing follows the node";

        juce::Graphics g(sheet);
        // Cells measure 110 by 70 and leave 5 pixels around a 100 by 60 editor. The fifth drawing
        // has drawn at 4 and lands at 5, 75, the start of the second line. A new Graphics per
        // editor keeps the origins from adding up.
        g.setOrigin((drawn % 4) * 110 + 5, (drawn / 4) * 70 + 5);
        editor->paintEntireComponent(g, true);
        ++drawn;
    }

    EXPECT_TRUE(test::writePng(sheet, "FxEditors.png"));
}

} // namespace
} // namespace test
} // namespace weavenet
