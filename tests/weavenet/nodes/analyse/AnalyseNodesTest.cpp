/*
 * Runs analyser nodes and the specs node on small hand-made blocks and checks what they keep of
 * the signal. The analysers are built inside their data wrapper, prepared, and given a block; the
 * tests then read the ring buffer they share with the wrapper's slot and compare it with a copy of
 * the input. Specs nodes are built inside a real network instead, because the MIDI and polyphony
 * answers depend on the containers and the holder around them. In both cases preparing comes
 * before processing.
 */
#include "core/events/RunaEvent.h"
#include "tests/weavenet/network/WeavenetTestNodes.h"
#include "weavenet/node/DynamicData.h"
#include "weavenet/nodes/analyse/SpecNode.h"
#include "weavenet/templates/AnalyseBase.h"
#include "weavenet/templates/AnalyserHelpers.h"
#include "weavenet/wrappers/Data.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace weavenet
{
namespace test
{
namespace
{

// An analyser together with its display buffer slot; `obj` is the node itself, and its `rb` is the
// ring buffer the tests look at.
template <class H>
using analyser = wrap::data<analyse::analyse_base<H>, data::dynamic::displaybuffer>;

/** Channel c holds (c + 1) * (i + 1) / 1000 at sample i. */
juce::AudioBuffer<float> ramps(int numChannels, int numSamples)
{
    juce::AudioBuffer<float> b(numChannels, numSamples);

    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            b.setSample(c, i, static_cast<float>((c + 1) * (i + 1)) / 1000.0f);

    return b;
}

// The result only borrows the channel pointers of `b`, so `b` must outlive it, and a node that
// writes to the block changes `b` itself.
ProcessData block(juce::AudioBuffer<float>& b)
{
    ProcessData d;
    d.data = const_cast<float**>(b.getArrayOfWritePointers());
    d.numChannels = b.getNumChannels();
    d.numSamples = b.getNumSamples();
    return d;
}

/** The channels of the ring buffer that hold something. */
template <class H>
std::vector<bool> writtenChannels(int numBlockChannels, bool active)
{
    auto w = std::make_unique<analyser<H>>();
    auto& node = w->obj;
    node.prepare({44100.0, 64, 2, nullptr});
    // The active flag decides whether a block is copied into the ring, so it has to be set before
    // process.
    node.rb->setActive(active);

    auto b = ramps(numBlockChannels, 64);
    // A deep copy taken before processing; without it the check below would compare the buffer
    // with itself.
    const juce::AudioBuffer<float> in(b);
    auto d = block(b);
    node.process(d);

    for (int c = 0; c < numBlockChannels; ++c)
        for (int i = 0; i < 64; ++i)
            EXPECT_EQ(b.getSample(c, i), in.getSample(c, i)) << "the audio passes";

    std::vector<bool> written;
    const auto& ring = node.rb->getWriteBuffer();

    // the newest sample of ring channel c is the last of block channel c
    if (active && ring.getNumSamples() > 0)
    {
        // The write index is the slot to be written next, so the newest sample lies one before it.
        // Adding the size first keeps the result in range: index 0 in a ring of 1024 gives 1023.
        const int last = (node.rb->getWriteIndex() + ring.getNumSamples() - 1) % ring.getNumSamples();

        // The smaller count guards both sides: the spectrum's ring has one channel for a block of
        // two, and the goniometer's ring has two for a block of one.
        for (int c = 0; c < juce::jmin(ring.getNumChannels(), numBlockChannels); ++c)
            EXPECT_EQ(ring.getSample(c, last), in.getSample(c, 63)) << c;
    }

    // Every ramp sample is above zero, so a magnitude of zero means that nothing was written to
    // the channel.
    for (int c = 0; c < ring.getNumChannels(); ++c)
        written.push_back(ring.getMagnitude(c, 0, ring.getNumSamples()) > 0.0f);

    return written;
}

TEST(AnalyseNodes, AnalysersCopyTheirChannelsWhileActiveAndPassTheAudio)
{
    using namespace analyse::Helpers;
    using V = std::vector<bool>;

    // the spectrum's buffer has one channel: the first of the block
    EXPECT_EQ(writtenChannels<FFT>(2, true), V({true}));
    EXPECT_EQ(writtenChannels<Oscilloscope>(2, true), V({true, true}));
    EXPECT_EQ(writtenChannels<GonioMeter>(2, true), V({true, true}));
    // Four block channels still give a result of two entries: the ring keeps its own channel count
    // and the extra channels are dropped.
    EXPECT_EQ(writtenChannels<GonioMeter>(4, true), V({true, true}));

    // a mono block fills one channel only: channel 1 is never read
    EXPECT_EQ(writtenChannels<GonioMeter>(1, true), V({true, false}));
    EXPECT_EQ(writtenChannels<Oscilloscope>(1, true), V({true, false}));

    // The vector has one entry per ring channel even when inactive, so this checks the ring's size
    // as well as its silence.
    EXPECT_EQ(writtenChannels<FFT>(2, false), V({false}));
    EXPECT_EQ(writtenChannels<Oscilloscope>(2, false), V({false, false}));
}

TEST(AnalyseNodes, EveryBufferThatReachesAnAnalyserIsTaggedWithItsKind)
{
    using namespace analyse::Helpers;

    auto fft = std::make_unique<analyser<FFT>>();
    ASSERT_NE(fft->obj.rb, nullptr);
    EXPECT_EQ(fft->obj.rb->getPropertyIndex(), 3001) << "its own buffer, before any prepare";

    // The foreign buffer starts with the spectrum's tag, so finding 3002 afterwards proves that
    // the oscilloscope replaced it.
    runa::SimpleRingBuffer::Ptr foreign = new runa::SimpleRingBuffer();
    foreign->setPropertyIndex(3001);
    auto osc = std::make_unique<analyser<Oscilloscope>>();
    // Prepared before the buffer arrives, so the 48000 Hz read back below can only come from specs
    // the node kept.
    osc->obj.prepare({48000.0, 64, 2, nullptr});
    osc->setExternalData(kolt::ExternalData(foreign.get(), 0), 0);
    EXPECT_EQ(foreign->getPropertyIndex(), 3002);
    EXPECT_EQ(osc->obj.rb.get(), foreign.get());
    EXPECT_EQ(foreign->getSamplerate(), 48000.0) << "prepared with the stored specs";
}

TEST(AnalyseNodes, TheOscilloscopeSyncsToTheLastNote)
{
    auto w = std::make_unique<analyser<analyse::Helpers::Oscilloscope>>();
    auto& node = w->obj;
    node.prepare({48000.0, 64, 2, nullptr});

    // Note 69 is 440 Hz, so one period at 48000 Hz lasts about 109.09 samples. Note 81 lies an
    // octave higher and halves that to about 54.55.
    runa::RunaEvent a(runa::RunaEvent::Type::NoteOn, 69, 100, 1);
    node.handleRunaEvent(a);
    EXPECT_NEAR(node.rb->getPeriodLength(), 48000.0 / 440.0, 1e-9);
    EXPECT_EQ(node.rb->getPeriodWritePosition(), 0.0);

    runa::RunaEvent high(runa::RunaEvent::Type::NoteOn, 81, 100, 1);
    node.handleRunaEvent(high);
    EXPECT_NEAR(node.rb->getPeriodLength(), 48000.0 / 880.0, 1e-9);

    // without a buffer a note changes nothing and crashes nothing
    runa::SimpleRingBuffer::Ptr keep = node.rb;
    // An empty ExternalData takes the buffer away from the node. `keep` holds its own reference,
    // so the old buffer can still be read afterwards.
    node.setExternalData(kolt::ExternalData(), 0);
    EXPECT_EQ(node.rb, nullptr);
    node.handleRunaEvent(a);
    // Had the note reached the old buffer, the length would be back at about 109.09.
    EXPECT_NEAR(keep->getPeriodLength(), 48000.0 / 880.0, 1e-9);
}

class SpecNodeTest : public NetworkTest
{
protected:
    ~SpecNodeTest() override { holders.clear(); }

    // Builds root chain, then the given parent `p`, then the specs node `n`, and prepares the
    // network for two channels. The returned pointer belongs to that network; each call adds a
    // holder rather than replacing one, so nodes from earlier calls stay valid. It is null if `n`
    // is not a SpecNode.
    analyse::SpecNode* make(bool poly, const juce::String& parent = "container.chain", int blockSize = 64)
    {
        holders.push_back(std::make_unique<TestHolder>(poly));
        auto* net = holders.back()->getOrCreate(
            network("net", node("container.chain", "root", {node(parent, "p", {node("analyse.specs", "n")})})));
        net->setNumChannels(2);
        net->prepareToPlay(44100.0, blockSize);
        return dynamic_cast<analyse::SpecNode*>(net->getNodeWithId("n"));
    }

    std::vector<std::unique_ptr<TestHolder>> holders;
};

TEST_F(SpecNodeTest, KeepsItsSpecsThePeaksAndWhetherMidiReachesIt)
{
    auto* n = make(false);
    ASSERT_NE(n, nullptr);
    EXPECT_FALSE(n->isMidiAvailable()) << "a mono network without a MIDI chain";
    EXPECT_EQ(n->getSpecs().sampleRate, 44100.0);
    EXPECT_EQ(n->getSpecs().numChannels, 2);

    juce::AudioBuffer<float> b(2, 3);
    // The peak is the value of largest magnitude with its sign kept: -0.9 beats 0.5 on the left.
    // On the right 0.3 and -0.3 are equally large, which tests the tie.
    const float left[] = {-0.9f, 0.5f, 0.1f};
    const float right[] = {0.3f, -0.3f, 0.2f};
    b.copyFrom(0, 0, left, 3);
    b.copyFrom(1, 0, right, 3);
    auto d = block(b);
    const auto before = juce::Time::getMillisecondCounter();
    n->process(d);

    EXPECT_EQ(n->getPeak(0), -0.9f);
    EXPECT_EQ(n->getPeak(1), 0.3f) << "the maximum on a tie";
    EXPECT_GE(n->getLastBlockTime(), before);
    EXPECT_EQ(b.getSample(0, 0), -0.9f);

    auto* midi = make(false, "container.midichain");
    ASSERT_NE(midi, nullptr);
    EXPECT_TRUE(midi->isMidiAvailable());
    EXPECT_TRUE(make(true)->isMidiAvailable()) << "a polyphonic network";
    // The container wins over the holder here: the network is polyphonic, yet its node sees no
    // MIDI.
    EXPECT_FALSE(make(true, "container.no_midi")->isMidiAvailable());
}

TEST_F(SpecNodeTest, StoresAtMostSixteenChannels)
{
    auto* n = make(false);
    juce::AudioBuffer<float> b(20, 8);

    // A new AudioBuffer is not zeroed, so the gain of 0 clears each channel before its one sample
    // is set. Channel 15 gets 0.16 and channel 16 gets 0.17.
    for (int c = 0; c < 20; ++c)
        b.applyGain(c, 0, 8, 0.0f), b.setSample(c, 0, 0.01f * static_cast<float>(c + 1));

    auto d = block(b);
    n->process(d);
    EXPECT_FLOAT_EQ(n->getPeak(15), 0.16f);
    // The block held 0.17 here, so 0 shows that the channel was not stored; the index itself may
    // still be asked for.
    EXPECT_EQ(n->getPeak(16), 0.0f);

    n->reset();
    EXPECT_EQ(n->getPeak(0), 0.0f);
}

TEST_F(SpecNodeTest, TheDisplayPrintsTheSpecsAndTheLastValues)
{
    struct Case
    {
        bool poly;
        const char* parent;
        const char* text;
    };

    // The texts are compared character by character, spaces and line ends included. The voice line
    // appears only for the polyphonic network.
    const Case cases[] = {
        {false, "container.chain",
         "Channel Amount: 2\nSamplerate: 44100 | Block Size: 512\nMIDI: false |Polyphony: false\n"
         "Values: [ 0.5f, -0.25f ]\n"},
        {false, "container.midichain",
         "Channel Amount: 2\nSamplerate: 44100 | Block Size: 512\nMIDI: true | Polyphony: false\n"
         "Values: [ 0.5f, -0.25f ]\n"},
        {true, "container.chain",
         "Channel Amount: 2\nSamplerate: 44100 | Block Size: 512\nMIDI: true | Polyphony: true\n"
         "NumActiveVoices: 0\nValues: [ 0.5f, -0.25f ]\n"},
    };

    for (const auto& c : cases)
    {
        auto* n = make(c.poly, c.parent, 512);
        ASSERT_NE(n, nullptr);

        juce::AudioBuffer<float> b(2, 2);
        // Clears the uninitialised memory, so that the two samples set next are the peaks of their
        // channels.
        b.clear();
        b.setSample(0, 0, 0.5f);
        b.setSample(1, 1, -0.25f);
        auto d = block(b);
        n->process(d);

        analyse::SpecNode::Comp comp(n, nullptr);
        EXPECT_EQ(comp.getText(), c.text) << c.parent << " " << c.poly;
        EXPECT_EQ(comp.getTextBox(), juce::Rectangle<float>(10, 10, 236, 130));

        // RUNA_WRITE_SNAPSHOTS=1 keeps the picture of the polyphonic case
        if (c.poly && juce::SystemStats::getEnvironmentVariable("RUNA_WRITE_SNAPSHOTS", {}).isNotEmpty())
        {
            juce::Image img(juce::Image::ARGB, comp.getWidth(), comp.getHeight(), true);
            juce::Graphics g(img);
            comp.paintEntireComponent(g, true);
            auto f = juce::File::getSpecialLocation(juce::File::currentExecutableFile).getSiblingFile("specs.png");
            // A FileOutputStream appends to an existing file, so an older picture has to go first.
            f.deleteFile();
            juce::FileOutputStream out(f);
            juce::PNGImageFormat().writeImageToStream(img, out);
        }
    }
}

} // namespace
} // namespace test
} // namespace weavenet
