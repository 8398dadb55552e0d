// The envelope, dynamics and analyser nodes allocate nothing once prepared,
// and their parameters and displays may change on other threads while they
// process.

#include "tests/AllocationCounting.h"
#include "tests/weavenet/nodes/envelope/EnvelopeNodeFixture.h"
#include "weavenet/dynamics/DynamicsWrapper.h"
#include "weavenet/dynamics/EnvelopeFollower.h"
#include "weavenet/dynamics/UpdownComp.h"
#include "weavenet/node/DynamicData.h"
#include "weavenet/nodes/envelope/Ahdsr.h"
#include "weavenet/nodes/envelope/SimpleAr.h"
#include "weavenet/templates/AnalyseBase.h"
#include "weavenet/templates/AnalyserHelpers.h"
#include "weavenet/wrappers/Data.h"

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace weavenet
{
namespace test
{
namespace
{

using displayed = data::dynamic::displaybuffer;
using Ahdsr = wrap::data<envelope::ahdsr<256, parameter::dynamic_list>, displayed>;
using Ar = wrap::data<envelope::simple_ar<1, parameter::dynamic_list>, displayed>;
using Comp = wrap::data<dynamics::comp, displayed>;
using Follower = wrap::data<dynamics::envelope_follower<256>, displayed>;
using Updown = wrap::data<dynamics::updown_comp, displayed>;
using Scope = wrap::data<analyse::analyse_base<analyse::Helpers::Oscilloscope>, displayed>;
using Ar256 = wrap::data<envelope::simple_ar<256, parameter::dynamic_list>, displayed>;

/** The calls of one node: prepare, a block, events and frames, modulation,
    and a parameter change. */
struct Subject
{
    juce::String name;
    std::function<void(PrepareSpecs)> prepare;
    std::function<void(ProcessData&)> process;
    std::function<void(int)> setParameter;
    // Points into the node that the Subject was made from and does not own it.
    data::display_buffer_base* display = nullptr;
};

// The lambdas capture the node by reference, so a Subject must not outlive it; the fixture's
// holders keep the networks until the test ends.
template <class W>
Subject subject(const char* name, W& w)
{
    Subject s;
    s.name = name;
    s.prepare = [&w](PrepareSpecs ps) { w.prepare(ps); };
    s.display = &w.obj;
    s.process = [&w](ProcessData& d)
    {
        w.process(d);

        // Event, frame and modulation calls are compiled only for nodes that have them, which lets
        // one template serve both the envelopes and the analyser.
        if constexpr (static_callbacks_detail::hasEvent<W>::value)
        {
            runa::RunaEvent on(runa::RunaEvent::Type::NoteOn, 60, 100, 1),
                off(runa::RunaEvent::Type::NoteOff, 60, 0, 1);
            // The parity of the block size picks the event, so callers that alternate between an
            // odd and an even size alternate note-off and note-on.
            w.handleRunaEvent(d.numSamples % 2 == 0 ? on : off);
        }

        if constexpr (static_callbacks_detail::hasFrame<W, OpaqueNode::StereoFrame>::value)
        {
            std::array<float, 2> f{0.25f, -0.25f};
            w.processFrame(f);
        }

        if constexpr (static_callbacks_detail::hasModulation<W>::value)
        {
            double v = 0.0;
            w.handleModulation(v);
        }
    };
    s.setParameter = [&w](int i)
    {
        // The list is built anew on each call, so this belongs outside any section that counts
        // allocations.
        ParameterDescriptionList list;
        w.createParameters(list);

        // Walks through the parameters with values from 0 to 1.8: with four parameters, i = 10
        // sets the one at index 2 to 0.3 * 3 = 0.9.
        if (!list.isEmpty())
            list.getReference(i % list.size()).call(0.3 * (i % 7));
    };
    return s;
}

class EnvelopeRealtimeTest : public EnvelopeNodeTest
{
protected:
    std::vector<Subject> makeSubjects()
    {
        return {subject("ahdsr", make<Ahdsr>("envelope.ahdsr", true)),
                subject("simple_ar", make<Ar>("envelope.simple_ar")),
                subject("comp", make<Comp>("dynamics.comp")),
                subject("envelope_follower", make<Follower>("dynamics.envelope_follower", true)),
                subject("updown_comp", make<Updown>("dynamics.updown_comp")),
                subject("oscilloscope", make<Scope>("analyse.oscilloscope"))};
    }
};

TEST_F(EnvelopeRealtimeTest, ProcessingAfterPrepareAllocatesNothing)
{
    // The range-for keeps the returned vector alive for the whole loop, so the references into it
    // stay valid.
    for (auto& s : makeSubjects())
    {
        runa::PolyHandler handler(true);
        s.prepare({44100.0, 256, 2, &handler});

        // Switched on before the counter starts, so that the blocks below run with an active
        // display wherever there is one.
        if (s.display->rb != nullptr)
            s.display->rb->setActive(true);

        std::vector<float> l(256, 0.5f), r(256, -0.5f);
        float* channels[2] = {l.data(), r.data()};
        ProcessData d;
        d.data = channels;
        d.numChannels = 2;
        d.numSamples = 256;

        // Created after the handler, the vectors and prepare(), whose allocations are allowed, and
        // anew for each node, so a count belongs to one name.
        runa::test::ScopedAllocationCounter counter;

        for (int block = 0; block < 200; ++block)
        {
            runa::PolyHandler::ScopedVoiceSetter sv(&handler, block % 8);
            // Alternates between 255 and 256 samples, within the 256 that were prepared, which
            // also flips the event that process() sends.
            d.numSamples = 255 + block % 2;
            s.process(d);
        }

        EXPECT_EQ(counter.getNumAllocations(), 0) << s.name;
        EXPECT_EQ(counter.getNumDeallocations(), 0) << s.name;
    }
}

TEST_F(EnvelopeRealtimeTest, ParametersAndDisplaysChangeWhileTheNodesProcess)
{
    auto subjects = makeSubjects();
    runa::PolyHandler handler(true);

    // All nodes are prepared before the thread starts, so prepare() itself never runs against
    // process().
    for (auto& s : subjects)
        s.prepare({44100.0, 64, 2, &handler});

    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};

    std::thread audio(
        [&]
        {
            std::vector<float> l(64, 0.5f), r(64, -0.5f);
            float* channels[2] = {l.data(), r.data()};

            // The subjects share one pair of channels that is not refilled, so each works on what
            // the one before it left there.
            for (int i = 0; !stop.load(); ++i)
            {
                runa::PolyHandler::ScopedVoiceSetter sv(&handler, i % 4);

                for (auto& s : subjects)
                {
                    ProcessData d;
                    d.data = channels;
                    d.numChannels = 2;
                    d.numSamples = 64 - i % 2;
                    s.process(d);
                }

                blocks.fetch_add(1);
            }
        });

    // parameters on this thread; the displays turned on and off, resized,
    // read as an editor does and switched to new buffers (the old ones go)
    for (int i = 0; i < 400 || blocks.load() < 50; ++i)
    {
        // The outer loop makes at least 400 passes and goes on until the audio thread has done 50
        // rounds, so a thread that starts late still overlaps with the changes.
        for (auto& s : subjects)
        {
            s.setParameter(i);

            // Passes 20, 60, 100 and so on replace the display buffer while the other thread may
            // be processing.
            if (i % 40 == 20)
                s.display->setExternalData(kolt::ExternalData(new runa::SimpleRingBuffer(), 0), 0);

            // Fetched again on each pass, as the switch above may just have replaced it.
            if (auto rb = s.display->rb)
            {
                rb->setActive(i % 3 != 0);

                // The size differs each time, 1024, 1074, 1124 and so on, so a repeated call asks
                // for a real change.
                if (i % 50 == 0)
                    rb->setRingBufferSize(2, 1024 + i);

                juce::AudioSampleBuffer target;
                rb->read(target);
            }
        }

        // Bounds the test on a slow machine. Since this can end the loop before 50 rounds, the
        // check at the end asks only for more than 0.
        if (i > 4000)
            break;
    }

    stop.store(true);
    // The thread uses this function's locals by reference and has to end before they go;
    // destroying a std::thread that is still joinable would end the program.
    audio.join();
    EXPECT_GT(blocks.load(), 0);
}

TEST_F(EnvelopeRealtimeTest, AParameterSetOnAnotherThreadReachesEveryVoice)
{
    auto& ahdsr = make<Ahdsr>("envelope.ahdsr", true).obj;
    auto& ar = make<Ar256>("envelope.simple_ar", true).obj;
    auto& follower = make<Follower>("dynamics.envelope_follower", true).obj;

    struct Case
    {
        const char* node;
        std::function<void(PrepareSpecs)> prepare;
        // 123 is exact as a float, so the voices can be compared with EXPECT_EQ.
        std::function<void()> set; // a time of 123 ms
        std::function<float(int)> voiceValue;
    };

    const std::vector<Case> cases = {
        {"ahdsr", [&](PrepareSpecs ps) { ahdsr.prepare(ps); },
         [&] { ahdsr.setParameter<envelope::ahdsr<256, parameter::dynamic_list>::Attack>(123.0); },
         [&](int v) { return ahdsr.getVoiceState(v).attackTime.get(); }},
        {"simple_ar", [&](PrepareSpecs ps) { ar.prepare(ps); },
         [&] { ar.setParameter<envelope::simple_ar<256, parameter::dynamic_list>::Release>(123.0); },
         [&](int v) { return ar.getVoiceState(v).follower.getRelease(); }},
        {"envelope_follower", [&](PrepareSpecs ps) { follower.prepare(ps); },
         [&] { follower.setParameter<dynamics::envelope_follower<256>::Attack>(123.0); },
         [&](int v) { return follower.getEnvelope(v).getAttack(); }},
    };

    for (const auto& c : cases)
    {
        runa::PolyHandler handler(true);
        c.prepare({44100.0, 64, 1, &handler});
        // The handshake: 1 means that the other thread has entered voice 3, 2 that the value has
        // been set and it may leave.
        std::atomic<int> step{0};

        // voice 3 renders on its own thread while this one sets the value
        std::thread audio(
            [&]
            {
                runa::PolyHandler::ScopedVoiceSetter sv(&handler, 3);
                step = 1;

                // Staying in this loop keeps the voice scope open on this thread for the whole
                // time of the set call.
                while (step.load() != 2)
                    std::this_thread::yield();
            });

        while (step.load() != 1)
            std::this_thread::yield();

        // Called with no voice scope on this thread, so the value is meant for all voices and not
        // just for the one active on the other thread.
        c.set();
        step = 2;
        audio.join();

        // The voice that was active, its neighbour, and the first and last of the 256.
        for (int voice : {0, 3, 4, 255})
            EXPECT_EQ(c.voiceValue(voice), 123.0f) << c.node << " voice " << voice;
    }
}

TEST_F(EnvelopeRealtimeTest, AGateSetOnAnotherThreadOpensEveryVoiceAtItsNextBlock)
{
    using Node = envelope::ahdsr<256, parameter::dynamic_list>;
    auto& node = make<Ahdsr>("envelope.ahdsr", true).obj;
    runa::PolyHandler handler(true);
    node.prepare({44100.0, 16, 1, &handler});
    std::atomic<int> step{0};

    std::thread audio(
        [&]
        {
            runa::PolyHandler::ScopedVoiceSetter sv(&handler, 7);
            step = 1;

            while (step.load() != 2)
                std::this_thread::yield();
        });

    while (step.load() != 1)
        std::this_thread::yield();

    // Set while voice 7 is active on the other thread. The envelope state must not move yet, which
    // the check after join() confirms.
    node.setParameter<Node::Gate>(1.0);
    step = 2;
    audio.join();

    using S = envelope::pimpl::ahdsr_base;
    EXPECT_EQ(node.getVoiceState(7).current_state, S::Idle) << "the voice takes it when it renders";

    for (int voice : {0, 7, 200})
    {
        runa::PolyHandler::ScopedVoiceSetter sv(&handler, voice);
        // Fresh ones for each voice, so that the last sample is the envelope itself and not the
        // product with an earlier voice.
        std::vector<float> samples(16, 1.0f);
        float* channels[1] = {samples.data()};
        ProcessData d;
        d.data = channels;
        d.numChannels = 1;
        d.numSamples = 16;
        node.process(d);
        EXPECT_NE(node.getVoiceState(voice).current_state, S::Idle) << voice;
        EXPECT_GT(samples[15], 0.0f) << voice;
    }

    // Same node and same gate, but no block in voice 8, so rendering is shown to be what opens a
    // voice.
    EXPECT_EQ(node.getVoiceState(8).current_state, S::Idle) << "an unrendered voice waits";
}

} // namespace
} // namespace test
} // namespace weavenet
