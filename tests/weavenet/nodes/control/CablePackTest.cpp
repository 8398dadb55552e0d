/*
 * Drives control nodes that read or write slider packs, tables and audio files, and checks the
 * values they send or store. A node is built into an OpaqueNode, a Recorder listens to its output,
 * and parameters are set by index, so a test goes from input value to recorded output. Some calls
 * are made from a second thread to check what happens off the message thread. The sliderbank is
 * tested inside a network, because its outputs and its pack follow a node property.
 */
#include "weavenet/nodes/control/CablePack.h"

#include "tests/weavenet/network/WeavenetTestNodes.h"
#include "tests/weavenet/nodes/control/ControlNodeFixture.h"
#include "ui/data/SliderPackData.h"
#include "ui/data/Table.h"
#include "weavenet/node/InterpretedNode.h"
#include "weavenet/nodes/control/FileAnalyser.h"
#include "weavenet/nodes/control/PackWriter.h"
#include "weavenet/wrappers/Data.h"

#include <cmath>
#include <thread>

namespace weavenet
{
namespace control
{
namespace
{

using test::build;
using test::Recorder;
using test::set;
using Holder = parameter::dynamic_base_holder;

template <class T>
using Packed = wrap::data<T, data::dynamic::sliderpack>;

// The slot must currently hold slider pack data, because the cast result is dereferenced at once.
// The reference belongs to the data the slot holds at the time of the call.
runa::SliderPackData& packOf(data::pimpl::dynamic_base& slot)
{
    return *dynamic_cast<runa::SliderPackData*>(slot.getCurrentData());
}

void fill(runa::SliderPackData& p, std::initializer_list<float> values)
{
    // The size is set first, so each index written below exists.
    p.setNumSliders(static_cast<int>(values.size()));
    int i = 0;

    for (auto v : values)
        p.setValue(i++, v, juce::dontSendNotification);
}

class CablePackTest : public test::ControlNodeTest
{
};

TEST_F(CablePackTest, CablePackSendsTheSliderAtTheInput)
{
    OpaqueNode n;
    auto& w = build<Packed<cable_pack<Holder>>>(n);
    EXPECT_EQ(packOf(w.slot).getNumSliders(), 16);
    Recorder r;
    r.listenTo(w.obj.getParameter());
    fill(packOf(w.slot), {0.1f, 0.2f, 0.3f, 0.4f});

    struct Case
    {
        double x;
        float expected;
    };

    // With four sliders each covers a quarter of the input range: 0.3 lies in the second quarter
    // and gives 0.2, 0.74 in the third and gives 0.3. Inputs at or beyond the ends use the first
    // or last slider.
    for (const auto& c : {Case{0.0, 0.1f}, Case{0.3, 0.2f}, Case{0.74, 0.3f}, Case{1.0, 0.4f}, Case{-5.0, 0.1f}})
    {
        set(n, 0, c.x);
        EXPECT_FLOAT_EQ(static_cast<float>(r.last()), c.expected) << c.x;
    }
}

TEST_F(CablePackTest, CableTableInterpolatesAndReadsTheLastEntryAtOne)
{
    OpaqueNode n;
    auto& w = build<wrap::data<cable_table<Holder>, data::dynamic::table>>(n);
    Recorder r;
    r.listenTo(w.obj.getParameter());

    auto* table = dynamic_cast<runa::SampleLookupTable*>(w.slot.getCurrentData());
    ASSERT_NE(table, nullptr);
    const auto* t = static_cast<const float*>(w.obj.externalData.data);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(w.obj.externalData.numSamples, 512);

    set(n, 0, 1.0);
    // Scaled by 512, the input 1.0 would point one past the end, so the last entry is expected
    // without interpolation.
    EXPECT_FLOAT_EQ(static_cast<float>(r.last()), t[511]);
    set(n, 0, 0.25 + 0.5 / 512.0);
    // The input scaled by 512 is 128.5, halfway between entries 128 and 129.
    EXPECT_FLOAT_EQ(static_cast<float>(r.last()), t[128] + (t[129] - t[128]) * 0.5f);
    set(n, 0, 0.0);
    EXPECT_FLOAT_EQ(static_cast<float>(r.last()), t[0]);
}

TEST_F(CablePackTest, PackWritersWriteTheirSliderAndSizeTheirPack)
{
    OpaqueNode n;
    auto& w = build<Packed<pack_writer<5>>>(n);
    ASSERT_EQ(n.getNumParameters(), 5);
    EXPECT_EQ(n.getParameterList()[4].getId(), "Value5");
    EXPECT_EQ(packOf(w.slot).getNumSliders(), 5) << "the writer sizes its pack";

    set(n, 2, 0.75);
    EXPECT_FLOAT_EQ(packOf(w.slot).getValue(2), 0.75f);
    // The neighbouring slider shows that a parameter writes only at its own index.
    EXPECT_FLOAT_EQ(packOf(w.slot).getValue(1), 0.0f);
    set(n, 2, std::nan(""));
    // The slider held 0.75 before, so the 0 was really written and the call was not just ignored.
    EXPECT_FLOAT_EQ(packOf(w.slot).getValue(2), 0.0f) << "not a normal number: 0";
}

TEST_F(CablePackTest, ResizerRoundsClampsAndHandsAudioThreadCountsToTheMessageThread)
{
    OpaqueNode n;
    auto& w = build<Packed<pack_resizer>>(n);

    struct Case
    {
        double v;
        int expected;
    };

    // Ties go to the even number: 2.5 becomes 2 and 3.5 becomes 4. The result is kept within 1 to
    // 128, as 0.0 and 200.0 show.
    for (const auto& c : {Case{0.0, 1}, Case{127.6, 128}, Case{2.5, 2}, Case{3.5, 4}, Case{200.0, 128}})
    {
        set(n, 0, c.v);
        EXPECT_EQ(packOf(w.slot).getNumSliders(), c.expected) << c.v;
    }

    set(n, 0, std::nan(""));
    // The pack already has 128 sliders from the last case, and a value that is no number leaves it
    // so.
    EXPECT_EQ(packOf(w.slot).getNumSliders(), 128);

    // No messages are dispatched between this call and the checks, so the count is still waiting:
    // the pack keeps its size and 7 is pending.
    std::thread audio([&] { set(n, 0, 7.0); });
    audio.join();
    EXPECT_EQ(packOf(w.slot).getNumSliders(), 128) << "not resized on the audio thread";
    EXPECT_EQ(w.obj.getPendingCount(), 7);

    std::thread again([&] { set(n, 0, 9.0); });
    again.join();
    // The message loop applies the waiting count. The 7 was never applied; 9 had replaced it by
    // then.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
    EXPECT_EQ(packOf(w.slot).getNumSliders(), 9) << "the last count wins";
}

TEST_F(CablePackTest, AWriterHoldingThePackMakesAnAudioThreadReadSendNothing)
{
    OpaqueNode n;
    auto& w = build<Packed<cable_pack<Holder>>>(n);
    Recorder r;
    r.listenTo(w.obj.getParameter());
    fill(packOf(w.slot), {0.5f, 0.6f});

    auto& lock = packOf(w.slot).getDataLock();
    // The lock is held until the other thread has been joined, so the read must give up at once.
    // If it waited for the lock, the test would hang.
    ASSERT_TRUE(lock.enterWrite());
    std::thread audio([&] { set(n, 0, 0.9); });
    audio.join();
    lock.exitWrite();
    EXPECT_EQ(r.count(), 1u) << "only the value sent when the pack was bound";

    set(n, 0, 0.9);
    // With the lock free, the same input reaches the second of the two sliders and sends 0.6.
    EXPECT_FLOAT_EQ(static_cast<float>(r.last()), 0.6f);
}

class SliderbankTest : public test::NetworkTest
{
protected:
    // Releases the network while `registry` still exists. Members of this class are destroyed
    // before those of the base, so the holder would otherwise outlive it.
    ~SliderbankTest() override { holder = nullptr; }
    NodePropertyRegistry::Holder registry;
};

TEST_F(SliderbankTest, ScalesTheInputBySliderForTheFirstEightOutputs)
{
    using Bank = wrap::data<sliderbank<parameter::dynamic_list>, sliderbank_pack>;
    auto* net = make(network("net", node("container.chain", "root", {node("control.sliderbank", "s")})));
    auto* n = dynamic_cast<InterpretedCableNode*>(net->getNodeWithId("s"));
    ASSERT_NE(n, nullptr);
    // The cast from the untyped object pointer is unchecked, so `Bank` must name exactly the type
    // behind "control.sliderbank".
    auto& w = *static_cast<Bank*>(n->getOpaqueNode().getObjectPtr());
    auto& outputs = w.obj.getParameter();

    n->setNodeProperty(PropertyIds::NumParameters, 3);
    ASSERT_EQ(outputs.getNumParameters(), 3);
    EXPECT_EQ(packOf(w.slot).getNumSliders(), 3) << "one slider per output";

    // Sized once and never grown: the outputs keep pointers to the elements, which a reallocation
    // would leave dangling.
    std::vector<Recorder> r(3);

    for (int i = 0; i < 3; ++i)
        outputs.getOutput(i)->setParameter(nullptr, new parameter::dynamic_base(Recorder::call, &r[(size_t)i]));

    auto& pack = packOf(w.slot);
    pack.setValue(0, 0.5f, juce::dontSendNotification);
    pack.setValue(1, 1.0f, juce::dontSendNotification);
    pack.setValue(2, 0.25f, juce::dontSendNotification);

    // Each output gets the input times its slider: 0.8 * 0.5 = 0.4, 0.8 * 1.0 = 0.8 and 0.8 * 0.25
    // = 0.2.
    n->getParameterFromIndex(0)->getDynamicParameter()->call(0.8);
    EXPECT_DOUBLE_EQ(r[0].last(), 0.4);
    EXPECT_DOUBLE_EQ(r[1].last(), 0.8);
    EXPECT_DOUBLE_EQ(r[2].last(), 0.2);

    n->setNodeProperty(PropertyIds::NumParameters, 10);
    EXPECT_EQ(packOf(w.slot).getNumSliders(), 10);
    std::vector<Recorder> all(10);

    for (int i = 0; i < 10; ++i)
    {
        outputs.getOutput(i)->setParameter(nullptr, new parameter::dynamic_base(Recorder::call, &all[(size_t)i]));
        all[(size_t)i].values.clear(); // a new target is handed the last value
    }

    n->getParameterFromIndex(0)->getDynamicParameter()->call(1.0);
    // The recorders were emptied above, so the counts show this one call only: index 7 is the
    // eighth and last output served, although the pack has ten sliders.
    EXPECT_EQ(all[7].count(), 1u);
    EXPECT_EQ(all[8].count(), 0u) << "eight outputs at most";
    EXPECT_EQ(all[9].count(), 0u);
}

class FileAnalyserTest : public test::ControlNodeTest
{
protected:
    /** Hands the node a file of these samples. */
    static void load(file_analyser<Holder, file_analysers::dynamic>& node, juce::AudioBuffer<float>& b,
                     double sampleRate)
    {
        kolt::ExternalData d;
        d.dataType = kolt::ExternalData::DataType::AudioFile;
        d.numChannels = b.getNumChannels();
        d.numSamples = b.getNumSamples();
        // Only the pointers are passed on, so the buffer must stay alive while the node uses the
        // data.
        d.data = const_cast<float**>(b.getArrayOfWritePointers());
        d.sampleRate = sampleRate;
        node.setExternalData(d, 0);
    }

    static juce::AudioBuffer<float> sine(double hz, int numSamples, double sampleRate, float gain = 0.5f)
    {
        juce::AudioBuffer<float> b(1, numSamples);

        for (int i = 0; i < numSamples; ++i)
            b.setSample(0, i,
                        gain * static_cast<float>(std::sin(juce::MathConstants<double>::twoPi * hz * i / sampleRate)));

        return b;
    }
};

TEST_F(FileAnalyserTest, SendsLengthPeakAndPitchOfEachFile)
{
    OpaqueNode n;
    auto& node = build<file_analyser<Holder, file_analysers::dynamic>>(n);
    EXPECT_EQ(n.getNumParameters(), 0);
    Recorder r;
    r.listenTo(node.getParameter());

    // The mode is set before each load because handing over a file is what triggers the analysis.
    node.analyser.mode.setMode("Length");
    juce::AudioBuffer<float> silent(2, 44100);
    silent.clear();
    load(node, silent, 44100.0);
    // 44100 samples at 44100 Hz last one second, and the length is sent in milliseconds.
    EXPECT_DOUBLE_EQ(r.last(), 1000.0);

    juce::AudioBuffer<float> empty;
    load(node, empty, 44100.0);
    // The count stays at 1 from the silent file before, which does have a length.
    EXPECT_EQ(r.count(), 1u) << "an empty file sends nothing";

    node.analyser.mode.setMode("Peak");
    load(node, silent, 44100.0);
    EXPECT_EQ(r.count(), 1u) << "a silent file sends nothing";

    // 4410 samples hold 22 full cycles of 220 Hz, so some sample falls close enough to the crest
    // for the tolerance of 0.001.
    auto loud = sine(220.0, 4410, 44100.0, 0.75f);
    load(node, loud, 44100.0);
    EXPECT_NEAR(r.last(), 0.75, 1e-3);

    node.analyser.mode.setMode("Pitch");

    for (double hz : {110.0, 220.0, 440.0})
    {
        auto b = sine(hz, 44100, 44100.0);
        load(node, b, 44100.0);
        // The tolerance is one percent of the pitch: 1.1 Hz at 110 Hz and 4.4 Hz at 440 Hz.
        EXPECT_NEAR(r.last(), hz, hz * 0.01);
    }
}

} // namespace
} // namespace control
} // namespace weavenet
