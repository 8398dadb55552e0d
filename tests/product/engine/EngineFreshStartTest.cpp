#include "product/engine/Engine.h"

#include "tests/product/engine/EngineTestHelpers.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace quarnorvel
{
namespace
{

constexpr double fs = 48000.0;
constexpr int hostBlock = 512;

/** Silence a host runs through the engine before the sound: count blocks of
    size samples (pre-roll, an idle stretch). */
struct LeadingSilence
{
    int blocks;
    int size;
};

const LeadingSilence leadingSilences[] = {{0, hostBlock},   {1, hostBlock}, {7, hostBlock},
                                          {300, hostBlock}, {7, 100},       {3, 37}};

/** Two notes, each long enough for both vibratos to fade in, through every
    part whose state runs on in silence: the bow's vibrato and noise, the
    violin voice's vibrato, the room's modulation. */
std::vector<double> twoNotes()
{
    auto input = test::pluckedTone(fs, 1.2, 220.0, 0.3, 1.5, 0.0);
    const auto second = test::pluckedTone(fs, 1.0, 293.66, 0.3, 1.5, 0.05);
    input.insert(input.end(), second.begin(), second.end());
    return input;
}

class EngineFreshStart : public ::testing::Test
{
protected:
    /** A prepared engine with a bank, its settings away from the defaults. */
    std::unique_ptr<Engine> makeEngine()
    {
        auto e = std::make_unique<Engine>();

        for (const auto& s : {std::pair<int, double>{ViolinVibrato, 0.6},
                              {BowVibrato, 0.8},
                              {BowRate, 6.3},
                              {RoomMix, 0.5},
                              {Tone, 1.5},
                              {OutVolume, -3.0}})
            e->setParameter(s.first, s.second);

        e->prepare(fs, hostBlock);
        folders.push_back(std::make_unique<test::TemporaryFolder>());
        EXPECT_TRUE(test::loadBank(*e, *folders.back(), test::smallSineBank()));
        return e;
    }

    /** Runs the silence through the engine; true when it all came out silent. */
    static bool runSilence(Engine& e, LeadingSilence silence)
    {
        const std::vector<double> zeros(static_cast<std::size_t>(silence.size), 0.0);
        bool silent = true;

        for (int k = 0; k < silence.blocks; ++k)
            for (float v : test::render(e, zeros, silence.size))
                silent = silent && v == 0.0f;

        return silent;
    }

    std::vector<std::unique_ptr<test::TemporaryFolder>> folders;
    const std::vector<double> input = twoNotes();
};

TEST_F(EngineFreshStart, AFreshEngineSoundsAlikeWhateverSilenceCameFirst)
{
    const auto reference = test::render(*makeEngine(), input, hostBlock);

    for (const auto& silence : leadingSilences)
    {
        const auto e = makeEngine();
        EXPECT_TRUE(runSilence(*e, silence));
        EXPECT_TRUE(test::render(*e, input, hostBlock) == reference)
            << silence.blocks << " silent blocks of " << silence.size;
    }
}

TEST_F(EngineFreshStart, APrepareAtTheSameRateStartsAfreshAsANewEngine)
{
    const auto reference = test::render(*makeEngine(), input, hostBlock);
    const auto e = makeEngine();

    for (const auto& silence : leadingSilences)
    {
        // it has played (and rung on a while) before the host activates it again
        test::render(*e, input, hostBlock);
        runSilence(*e, {20, hostBlock});
        e->prepare(fs, hostBlock);

        EXPECT_TRUE(runSilence(*e, silence));
        EXPECT_TRUE(test::render(*e, input, hostBlock) == reference)
            << silence.blocks << " silent blocks of " << silence.size;
    }
}

TEST(EngineFreshStartRoom, StartsAtItsSizeInsteadOfGlidingThereFromThePrepare)
{
    for (double size : {0.0, 0.6, 1.0})
    {
        Engine e;
        e.setParameter(RoomSize, size);
        e.prepare(fs, hostBlock);
        test::render(e, test::pluckedTone(fs, 0.05, 220.0, 0.3, 1.5, 0.0), hostBlock);

        const auto& network = e.getRoom().getNetwork();
        for (int k = 0; k < FeedbackDelayNetwork::numLines; ++k)
            EXPECT_EQ(network.getSmoothedLength(k), network.getTargetLength(k)) << "size " << size << ", line " << k;
    }
}

} // namespace
} // namespace quarnorvel
