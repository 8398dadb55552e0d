/*
 * Creates the product's static factory, fills opaque nodes from it and checks what arrives through
 * their function table. A node is filled first, then its parameter is called, then it is prepared,
 * given a slider pack and processed. The mono form is compared with a node called directly, while
 * the poly form is expected to throw in prepare. The object belongs to the opaque node, so a
 * reference taken from getObjectPtr ends with the next initOpaqueNode.
 */
#include "product/node/Factory.h"

#include "core/events/RunaEvent.h"
#include "core/util/TempoSyncer.h"
#include "tests/product/node/NodeTestHelpers.h"
#include "ui/data/SliderPackData.h"
#include "weavenet/wrappers/IllegalPoly.h"

#include <cstring>
#include <memory>

namespace project
{
namespace test
{

namespace
{
using PolyNode = weavenet::wrap::illegal_poly<Node>;

// createStaticFactory hands over a raw pointer; wrapping it at once makes each test own its
// factory and delete it through the base class.
std::unique_ptr<weavenet::dll::FactoryBase> makeFactory()
{
    return std::unique_ptr<weavenet::dll::FactoryBase>(createStaticFactory());
}
} // namespace

using FactoryTest = NodeTest;

TEST_F(FactoryTest, StaticFactoryHoldsTheOneNode)
{
    auto f = makeFactory();
    ASSERT_NE(dynamic_cast<Factory*>(f.get()), nullptr);
    EXPECT_EQ(runa::TempoSyncer::getTempoName(runa::TempoSyncer::QuarterIndex), "1/4") << "tempo table filled";

    ASSERT_EQ(f->getNumNodes(), 1);
    EXPECT_EQ(f->getId(0), "quarn_orvel");
    EXPECT_EQ(f->getWrapperType(0), 0);
    EXPECT_EQ(f->getHash(0), -1);
    EXPECT_FALSE(f->isThirdPartyNode(0));
    EXPECT_EQ(f->getError().error, 0);

    // Indexed by data kind: the node asks for one object of kind 1, the slider pack that
    // setExternalData passes in below, and none of the other four.
    const int expectedCounts[] = {0, 1, 0, 0, 0};

    for (int kind = 0; kind < 5; ++kind)
        EXPECT_EQ(f->getNumDataObjects(0, kind), expectedCounts[kind]) << kind;

    auto* sf = dynamic_cast<weavenet::dll::StaticLibraryHostFactory*>(f.get());
    const auto entry = sf->getEntry(0);
    EXPECT_TRUE(entry.embeddedNetwork.isEmpty());
    EXPECT_FALSE(entry.isModNode);
    EXPECT_TRUE(entry.monoCreator != nullptr);
    EXPECT_TRUE(entry.polyCreator != nullptr);

    // Index 5 lies past the one node, at index 0. The factory answers with an empty id, a zero
    // count and false, and the opaque node stays without an object.
    weavenet::OpaqueNode n;
    EXPECT_TRUE(f->getId(5).isEmpty());
    EXPECT_EQ(f->getNumDataObjects(5, 1), 0);
    EXPECT_FALSE(f->initOpaqueNode(&n, 5, false));
    EXPECT_EQ(n.getObjectPtr(), nullptr);
}

TEST_F(FactoryTest, MonoNodeRunsInsideTheOpaqueNode)
{
    auto f = makeFactory();
    weavenet::OpaqueNode n;
    ASSERT_TRUE(f->initOpaqueNode(&n, 0, false));

    EXPECT_FALSE(n.isPoly);
    EXPECT_TRUE(n.canBePolyphonic);
    EXPECT_TRUE(n.hasTail);
    EXPECT_FALSE(n.canBeSuspended);
    EXPECT_FALSE(n.processesEvents);
    EXPECT_FALSE(n.hasModOutput);
    EXPECT_TRUE(n.description.isEmpty());
    EXPECT_EQ(n.getNumChannels(), 2);
    EXPECT_EQ(n.getNumDataObjects(1), 1);
    EXPECT_EQ(n.getNumDataObjects(0), 0);

    // the object lives inside the node, 16-byte aligned
    EXPECT_LT(sizeof(Node), 128u);
    EXPECT_EQ(n.getObjectSize(), sizeof(Node));
    const auto* p = static_cast<const std::uint8_t*>(n.getObjectPtr());
    // Both ends are compared, so the whole object has to lie in the inline buffer and not just its
    // first byte.
    EXPECT_TRUE(p >= n.inlineStorage && p + sizeof(Node) <= n.inlineStorage + sizeof(n.inlineStorage));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u);

    // every entry but the runtime target is filled
    EXPECT_TRUE(n.eventFunc && n.destructFunc && n.prepareFunc && n.resetFunc && n.processFunc && n.monoFrameFunc &&
                n.stereoFrameFunc && n.initFunc && n.externalDataFunc && n.modFunc);
    EXPECT_EQ(n.runtimeTargetFunc, nullptr);

    ASSERT_EQ(n.getNumParameters(), 1);
    EXPECT_EQ(n.getParameterList().getReference(0).getId(), "Data");

    auto& node = *static_cast<Node*>(n.getObjectPtr());
    // 24 * 16384 + 16383 = 409599 addresses row 24, the tone range of -6 to 6, at full scale,
    // hence 6.0. The node has not been prepared yet, so decoding must not depend on it.
    n.getParameterList().getReference(0).call(packed(quarnorvel::Tone, 16383));
    EXPECT_DOUBLE_EQ(node.getEngine().getParameter(quarnorvel::Tone), 6.0);

    auto s = specs(44100.0);
    n.prepare(&s);
    EXPECT_DOUBLE_EQ(node.getLastSampleRate(), 44100.0);
    EXPECT_TRUE(node.hasStarted());

    // The reference-counted pointer keeps the pack alive while the node writes to it. It gets 14
    // sliders, one per display value, before it is attached.
    juce::ReferenceCountedObjectPtr<runa::SliderPackData> pack(new runa::SliderPackData());
    pack->setNumSliders(14);
    n.setExternalData(kolt::ExternalData(pack.get(), 0), 0);

    StereoBlock b(256, 0.1f);
    n.process(b.data);
    EXPECT_NE(b.left[255], 0.1f);
    EXPECT_EQ(pack->getValue(quarnorvel::Engine::OutputDb),
              node.getEngine().getDisplayValue(quarnorvel::Engine::OutputDb));

    // the empty entries do nothing
    double modValue = 7.0;
    // Each value set from here on is a marker that the call has to leave alone, which is why exact
    // comparison is right.
    EXPECT_FALSE(n.handleModulation(modValue));
    EXPECT_EQ(modValue, 7.0);
    weavenet::OpaqueNode::StereoFrame frame{0.5f, -0.5f};
    n.processStereoFrame(frame);
    EXPECT_EQ(frame[0], 0.5f);
    weavenet::OpaqueNode::MonoFrame monoFrame{0.5f};
    n.processMonoFrame(monoFrame);
    EXPECT_EQ(monoFrame[0], 0.5f);
    runa::RunaEvent e;
    n.handleRunaEvent(e);
    n.reset();
}

TEST_F(FactoryTest, PolyNodeOffersTheParameterButRefusesToPrepare)
{
    auto f = makeFactory();
    weavenet::OpaqueNode n;
    ASSERT_TRUE(f->initOpaqueNode(&n, 0, true));

    EXPECT_TRUE(n.isPoly);
    EXPECT_TRUE(n.canBePolyphonic);
    EXPECT_EQ(n.description, "(not available in a poly network)");
    EXPECT_EQ(n.getNumChannels(), -1);
    EXPECT_TRUE(n.hasTail) << "the opaque node's default";
    EXPECT_FALSE(n.canBeSuspended) << "the opaque node's default";
    EXPECT_EQ(n.getObjectSize(), sizeof(PolyNode));

    ASSERT_EQ(n.getNumParameters(), 1);
    const auto& p = n.getParameterList().getReference(0);
    EXPECT_EQ(p.getId(), "Data");
    p.call(packed(quarnorvel::Dry, 16383));
    // The opaque node holds the wrapper here, so the pointer must be cast to PolyNode and the real
    // node reached through obj. Dry defaults to 0, so 1.0 shows that the call got through.
    EXPECT_DOUBLE_EQ(static_cast<PolyNode*>(n.getObjectPtr())->obj.getEngine().getParameter(quarnorvel::Dry), 1.0);

    auto s = specs(44100.0);

    // A plain try block lets the test read the error's fields. FAIL ends the test if prepare
    // returns, and an exception of another type passes this handler by.
    try
    {
        n.prepare(&s);
        FAIL() << "prepare must throw";
    }
    catch (const weavenet::ErrorC& e)
    {
        EXPECT_EQ(e.error, weavenet::Error::IllegalPolyphony);
        EXPECT_EQ(e.expected, 0);
        EXPECT_EQ(e.actual, 0);
    }

    EXPECT_FALSE(static_cast<PolyNode*>(n.getObjectPtr())->obj.hasStarted()) << "nothing ran";

    StereoBlock b(64, 0.3f);
    n.process(b.data);
    EXPECT_EQ(b.left[63], 0.3f) << "process does nothing";
}

TEST_F(FactoryTest, RefillingANodeDestroysTheRunningOne)
{
    auto f = makeFactory();
    weavenet::OpaqueNode n;
    ASSERT_TRUE(f->initOpaqueNode(&n, 0, false));

    auto s = specs(48000.0);
    n.prepare(&s);
    ASSERT_TRUE(static_cast<Node*>(n.getObjectPtr())->getEngine().getPlayer().getLoader().isRunning());

    // the running loader is joined on the way
    ASSERT_TRUE(f->initOpaqueNode(&n, 0, true));
    // One and not two: refilling replaces the parameter list of the previous node instead of
    // adding to it.
    EXPECT_EQ(n.getNumParameters(), 1);
    EXPECT_TRUE(n.isPoly);

    ASSERT_TRUE(f->initOpaqueNode(&n, 0, false));
    EXPECT_EQ(n.getNumChannels(), 2);
    // The second mono node is a new object, so the prepare of the first one leaves no trace.
    EXPECT_FALSE(static_cast<Node*>(n.getObjectPtr())->hasStarted());
}

TEST_F(FactoryTest, TheOpaqueNodeRendersAPluckedToneBitIdenticallyToTheNodeCalledDirectly)
{
    auto f = makeFactory();
    weavenet::OpaqueNode n;
    ASSERT_TRUE(f->initOpaqueNode(&n, 0, false));

    Node direct;
    weavenet::ParameterDescriptionList directParameters;
    direct.createParameters(directParameters);

    const auto value = packed(quarnorvel::Tone, 9000);
    n.getParameterList().getReference(0).call(value);
    directParameters.getReference(0).call(value);

    auto s = specs(44100.0, 256);
    n.prepare(&s);
    direct.prepare(s);

    juce::ReferenceCountedObjectPtr<runa::SliderPackData> packA(new runa::SliderPackData()),
        packB(new runa::SliderPackData());
    packA->setNumSliders(14);
    packB->setNumSliders(14);
    n.setExternalData(kolt::ExternalData(packA.get(), 0), 0);
    direct.setExternalData(kolt::ExternalData(packB.get(), 0), 0);

    const auto input = quarnorvel::test::pluckedTone(44100.0, 0.5, 196.0);
    // Two counters are needed: if both paths merely passed the input through, numDifferent would
    // be 0 as well.
    int numDifferent = 0, numChanged = 0;

    for (std::size_t start = 0; start + 256 <= input.size(); start += 256)
    {
        StereoBlock viaTable(256), viaNode(256);

        for (std::size_t i = 0; i < 256; ++i)
        {
            const auto x = static_cast<float>(input[start + i]);
            viaTable.left[i] = viaTable.right[i] = viaNode.left[i] = viaNode.right[i] = x;
        }

        n.process(viaTable.data);
        direct.process(viaNode.data);

        for (std::size_t i = 0; i < 256; ++i)
        {
            numChanged += viaTable.left[i] != static_cast<float>(input[start + i]);
            // Comparing bytes is stricter than == for floats: 0.0 and -0.0 count as different.
            numDifferent += std::memcmp(&viaTable.left[i], &viaNode.left[i], sizeof(float)) != 0;
            numDifferent += std::memcmp(&viaTable.right[i], &viaNode.right[i], sizeof(float)) != 0;
        }
    }

    EXPECT_GT(numChanged, 0) << "the node changes the tone";
    EXPECT_EQ(numDifferent, 0);
}

} // namespace test
} // namespace project
