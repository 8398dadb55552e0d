// The fast kernels against the straightforward reference kernels: the same
// note decisions and the same sound to far below -120 dB of full scale.
#include "product/engine/Engine.h"

#include "tests/product/engine/EngineTestHelpers.h"
#include "tools/GuitarPhrase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace quarnorvel
{
namespace
{

/** -120 dB of full scale. */
constexpr double tolerance = 1e-6;

/** Block sizes the fast engine cycles through, from 1 to 2048. */
constexpr int blockSizes[] = {1, 2048, 7, 512, 64, 1, 1000, 33, 256, 2, 1531, 128, 31, 32, 3, 700};

// Phrase stands for one rendered guitar performance, Tones for four separate test tones joined end
// to end.
enum class Signal
{
    Phrase,
    Tones
};

struct Case
{
    double sampleRate;
    Signal signal;
    double seconds; ///< of the signal, then a tail of silence
};

// The four tones last 0.7 + 0.8 + 0.6 + 0.8 = 2.9 s, so a Tones case of 3.0 s keeps them whole; a
// shorter setting would cut into the last one.
std::vector<double> makeSignal(const Case& c)
{
    const double fs = c.sampleRate;
    std::vector<double> input;

    if (c.signal == Signal::Phrase)
    {
        input = runa::GuitarPhrase::render(fs);
    }
    else
    {
        // a pluck, a slide, a low string folded into the range, a hammer-on
        auto append = [&](const std::vector<double>& part) { input.insert(input.end(), part.begin(), part.end()); };
        append(test::pluckedTone(fs, 0.7, 196.0));
        // Rises a quarter of an octave per second: 220 Hz at the start, about 252.7 Hz after 0.8
        // s, which is 2.4 semitones.
        append(test::pluckedTone(fs, 0.8, [](double t) { return 220.0 * std::pow(2.0, t * 0.25); }));
        // 82.41 Hz is note 40, 15 semitones below the lowest note (55) of the bank the test loads.
        append(test::pluckedTone(fs, 0.6, 82.41));
        // Steps from note 62 to note 64 at 0.35 s within a single tone.
        append(test::pluckedTone(fs, 0.8, [](double t) { return t < 0.35 ? 293.66 : 329.63; }));
    }

    // Cuts a longer signal or pads a shorter one with zeros; the next line adds 0.4 s of silence,
    // so the engines are also compared while the sound dies away.
    input.resize(static_cast<std::size_t>(c.seconds * fs), 0.0);
    input.resize(input.size() + static_cast<std::size_t>(0.4 * fs), 0.0);
    return input;
}

class EngineKernels : public ::testing::TestWithParam<Case>
{
protected:
    // Both engines get identical settings and differ only in the kernel switch. A room mix of 0.5
    // keeps the unroomed and the room signal both audible, and 2048 is the largest entry of
    // blockSizes.
    std::unique_ptr<Engine> makeEngine(bool reference)
    {
        auto e = std::make_unique<Engine>();
        e->setReferenceKernels(reference);
        e->setParameter(BowVibrato, 0.6);
        e->setParameter(ViolinVibrato, 0.5);
        e->setParameter(Tone, 2.0);
        e->setParameter(RoomMix, 0.5);
        e->prepare(GetParam().sampleRate, 2048);
        return e;
    }

    // Shared by both engines: the second loadBank rewrites the same file after the first engine
    // has finished loading it.
    test::TemporaryFolder folder;
};

} // namespace

TEST_P(EngineKernels, SameDecisionsAndSoundAsTheReference)
{
    const Case c = GetParam();
    const auto input = makeSignal(c);

    const auto fast = makeEngine(false);
    const auto reference = makeEngine(true);
    // Both banks must be ready before the first block, because the loaders run on their own
    // threads and a bank arriving at different samples would make the outputs differ.
    ASSERT_TRUE(test::loadBank(*fast, folder, test::smallSineBank()));
    ASSERT_TRUE(test::loadBank(*reference, folder, test::smallSineBank()));

    // processBlock overwrites its input, so each engine needs its own pair of buffers.
    std::vector<float> fl(2048), fr(2048), rl(2048), rr(2048);
    double worst = 0.0;
    double loudest = 0.0;
    int notes = 0;
    double lastNote = -1.0;
    std::size_t position = 0;

    // One round of the 16 sizes covers 6349 samples, 13 more than a multiple of 32, so block edges
    // keep moving against the engine's 32-sample refresh. The last block is trimmed to what is
    // left.
    for (int k = 0; position < input.size(); ++k)
    {
        const int n = static_cast<int>(std::min<std::size_t>(
            static_cast<std::size_t>(blockSizes[k % std::size(blockSizes)]), input.size() - position));

        for (int i = 0; i < n; ++i)
        {
            // a little difference between the channels, so the room sees stereo
            const auto x = input[position + static_cast<std::size_t>(i)];
            fl[static_cast<std::size_t>(i)] = rl[static_cast<std::size_t>(i)] = static_cast<float>(x);
            fr[static_cast<std::size_t>(i)] = rr[static_cast<std::size_t>(i)] = static_cast<float>(0.8 * x);
        }

        fast->processBlock(fl.data(), fr.data(), n);
        reference->processBlock(rl.data(), rr.data(), n);

        for (int i = 0; i < n; ++i)
        {
            const auto j = static_cast<std::size_t>(i);
            // A running maximum over both channels and all blocks so far, not the difference of
            // this block alone.
            worst = std::max(
                {worst, std::abs(static_cast<double>(fl[j]) - rl[j]), std::abs(static_cast<double>(fr[j]) - rr[j])});
            loudest = std::max(loudest, std::abs(static_cast<double>(rl[j])));
        }

        const auto& a = fast->getPlayer();
        const auto& b = reference->getPlayer();
        // Decisions are compared exactly, without a tolerance: a tiny difference in pitch could
        // later tip a note choice.
        ASSERT_EQ(a.getPitchDetector().getFrequency(), b.getPitchDetector().getFrequency()) << position;
        ASSERT_EQ(a.getPitchDetector().getConfidence(), b.getPitchDetector().getConfidence()) << position;
        ASSERT_EQ(a.getCurrentNote(), b.getCurrentNote()) << position;
        ASSERT_EQ(a.getCurrentVoice(), b.getCurrentVoice()) << position;
        ASSERT_EQ(a.getShift(), b.getShift()) << position;
        ASSERT_EQ(a.isGateOpen(), b.isGateOpen()) << position;
        ASSERT_EQ(a.isNotePending(), b.isNotePending()) << position;
        ASSERT_EQ(a.isFollowingBend(), b.isFollowingBend()) << position;
        ASSERT_EQ(a.getVoiceCount(), b.getVoiceCount()) << position;
        // The swell is a continuous value, so the engines need only agree on which side of one
        // half it lies.
        ASSERT_EQ(fast->getBow().getSwellDisplay() > 0.5, reference->getBow().getSwellDisplay() > 0.5) << position;

        // A negative note means that none is playing. The same note heard again after a gap is not
        // counted: 57, -1, 57 adds one, while 60, 62, 60 adds three.
        if (a.getCurrentNote() >= 0.0 && a.getCurrentNote() != lastNote)
        {
            lastNote = a.getCurrentNote();
            ++notes;
        }

        // Comes after the decision checks, so a differing note is reported before the difference
        // in sound it causes. The position is the start of the block.
        ASSERT_LT(worst, tolerance) << "at sample " << position;
        position += static_cast<std::size_t>(n);
    }

    EXPECT_GT(loudest, 0.05); // the comparison saw real sound
    EXPECT_GE(notes, 3);      // and several note decisions
    // The small addend keeps the logarithm finite when the outputs are identical; that case
    // records about -6000.
    RecordProperty("worst_difference_db", static_cast<int>(20.0 * std::log10(worst + 1e-300)));
}

INSTANTIATE_TEST_SUITE_P(PhraseAndTones, EngineKernels,
                         ::testing::Values(Case{48000.0, Signal::Phrase, 7.5}, Case{96000.0, Signal::Phrase, 3.0},
                                           Case{44100.0, Signal::Tones, 3.0}, Case{96000.0, Signal::Tones, 3.0}),
                         [](const ::testing::TestParamInfo<Case>& info)
                         {
                             // Test names must be unique within the suite, so two cases with the
                             // same signal need different whole-number sample rates.
                             return std::string(info.param.signal == Signal::Phrase ? "Phrase" : "Tones") +
                                    std::to_string(static_cast<int>(info.param.sampleRate));
                         });

} // namespace quarnorvel
