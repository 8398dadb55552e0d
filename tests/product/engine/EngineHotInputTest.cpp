// Input above full scale: the engine goes on as it would after the same
// input limited to full scale.
#include "product/engine/Engine.h"

#include "tests/product/engine/EngineTestHelpers.h"
#include "tests/product/engine/HotInputCases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace quarnorvel
{
namespace
{

constexpr double fs = 48000.0;
constexpr int blockSize = 512;

/** The left and right output and, per sample, the bow's and the sampled
    voice's meters as the block that held it left them. */
struct Render
{
    std::vector<float> left, right, bowDb, violinDb;
};

Render play(Engine& engine, const std::vector<double>& input)
{
    Render out;
    std::vector<float> l(blockSize), r(blockSize);

    for (std::size_t start = 0; start < input.size(); start += blockSize)
    {
        const int n = static_cast<int>(std::min<std::size_t>(blockSize, input.size() - start));

        for (int i = 0; i < n; ++i)
            l[static_cast<std::size_t>(i)] = r[static_cast<std::size_t>(i)] =
                static_cast<float>(input[start + static_cast<std::size_t>(i)]);

        engine.processBlock(l.data(), r.data(), n);
        out.left.insert(out.left.end(), l.begin(), l.begin() + n);
        out.right.insert(out.right.end(), r.begin(), r.begin() + n);
        out.bowDb.insert(out.bowDb.end(), static_cast<std::size_t>(n), engine.getDisplayValue(Engine::BowDb));
        out.violinDb.insert(out.violinDb.end(), static_cast<std::size_t>(n), engine.getDisplayValue(Engine::ViolinDb));
    }

    return out;
}

/** The largest difference of two meters' readings (in dB) from a sample on,
    where either reads above -70 dB. */
double worstMeterDifferenceDb(const std::vector<float>& a, const std::vector<float>& b, int from)
{
    double worst = 0.0;

    for (std::size_t i = static_cast<std::size_t>(from); i < a.size(); ++i)
        if (std::max(a[i], b[i]) > -70.0f)
            worst = std::max(worst, std::abs(static_cast<double>(a[i]) - b[i]));

    return worst;
}

class EngineHotInput : public ::testing::Test
{
protected:
    Render renderFresh(const std::vector<double>& input)
    {
        engine.prepare(fs, blockSize);
        return play(engine, input);
    }

    test::TemporaryFolder folder;
    Engine engine;
};

TEST_F(EngineHotInput, LeavesTheEngineAsTheSameInputLimitedToFullScale)
{
    engine.prepare(fs, blockSize);
    ASSERT_TRUE(test::loadBank(engine, folder, test::smallSineBank()));

    for (const auto& c : test::hotInputCases(fs))
    {
        SCOPED_TRACE(c.name);
        const Render hot = renderFresh(c.input);
        const Render limited = renderFresh(test::limitedToFullScale(c.input));
        const int n = static_cast<int>(hot.left.size());
        const int from = static_cast<int>(c.compareFrom * fs);

        EXPECT_LE(test::worstLevelDifferenceDb(hot.left.data(), limited.left.data(), n, from, fs), test::sameLevelDb);
        EXPECT_LE(test::worstLevelDifferenceDb(hot.right.data(), limited.right.data(), n, from, fs), test::sameLevelDb);
        EXPECT_LE(worstMeterDifferenceDb(hot.bowDb, limited.bowDb, from), test::sameLevelDb) << "the bow voice";
        EXPECT_LE(worstMeterDifferenceDb(hot.violinDb, limited.violinDb, from), test::sameLevelDb)
            << "the sampled voice";
    }
}

// The input gain comes before the limit: a guitar 12 dB over full scale brought
// down 12 dB plays as the guitar at its normal level does.
TEST_F(EngineHotInput, InGainBringsAHotInputDownBeforeTheLimit)
{
    engine.prepare(fs, blockSize);
    ASSERT_TRUE(test::loadBank(engine, folder, test::smallSineBank()));

    const auto guitar = test::normalGuitar(fs);
    const Render normal = renderFresh(guitar);

    auto hot = guitar;

    for (double& v : hot)
        v *= std::pow(10.0, 12.0 / 20.0);

    engine.setParameter(InGain, -12.0);
    const Render lowered = renderFresh(hot);
    const int n = static_cast<int>(normal.left.size());

    EXPECT_LE(test::worstLevelDifferenceDb(lowered.left.data(), normal.left.data(), n, 0, fs), test::sameLevelDb);
    EXPECT_LE(worstMeterDifferenceDb(lowered.bowDb, normal.bowDb, 0), test::sameLevelDb) << "the bow voice";
    EXPECT_LE(worstMeterDifferenceDb(lowered.violinDb, normal.violinDb, 0), test::sameLevelDb) << "the sampled voice";
}

// The dry guitar is not limited: at -24 dB of output a guitar 18 dB over
// full scale comes out 6 dB below it, as it went in.
TEST_F(EngineHotInput, TheDryGuitarPassesHot)
{
    for (const auto& s : {std::make_pair(BowOn, 0.0), std::make_pair(ViolinOn, 0.0), std::make_pair(Dry, 1.0),
                          std::make_pair(RoomMix, 0.0), std::make_pair(OutVolume, -24.0)})
        engine.setParameter(s.first, s.second);

    auto input = test::normalGuitar(fs);

    for (double& v : input)
        v *= std::pow(10.0, 24.0 / 20.0);

    const Render out = renderFresh(input);
    float peak = 0.0f;

    for (float v : out.left)
        peak = std::max(peak, std::abs(v));

    EXPECT_NEAR(20.0 * std::log10(peak), -6.0, 0.1);
}

} // namespace
} // namespace quarnorvel
