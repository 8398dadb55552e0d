#include "tests/product/violin/ModelPlayerFixture.h"

namespace quarnorvel
{
namespace
{

using namespace playertest;

/** A tone of f Hz after `at` seconds of silence whose level rises over
    `rise` seconds, with a pick's click. */
std::vector<double> softTone(double f, double at, double rise)
{
    std::vector<double> input(static_cast<std::size_t>((at + 0.3) * fs), 0.0);
    auto tone = test::pluckedTone(fs, 0.3, f, 0.3, 1.5, 0.0);

    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] *= std::min(1.0, static_cast<double>(i) / fs / std::max(rise, 1e-9));

    std::uint32_t noise = 777;
    addPicked(input, tone, at, noise);
    return input;
}

/** Runs the input sample by sample from a fresh player; returns the seconds
    from `from` until a note first plays (-1 for none) and leaves that note
    in played. */
double secondsUntilAnyNote(ModelPlayer& player, const std::vector<double>& input, double from, double& played)
{
    player.prepare(fs);
    double left = 0.0, right = 0.0;

    for (std::size_t i = 0; i < input.size(); ++i)
    {
        player.processBlock(&input[i], &left, &right, 1);

        if (player.getCurrentNote() >= 0.0)
        {
            played = player.getCurrentNote() - player.getShift();
            return (i + 1) / fs - from;
        }
    }

    return -1.0;
}

TEST_F(ModelPlayerTest, NoteAfterSilenceStartsOnceItsEstimatesReadItPlainly)
{
    useBank(sineBank(28, 100, 3));

    // Softer attacks keep the first estimates less confident, each more so
    // than the one before and all on the note: three of them start it.
    struct Case
    {
        const char* what;
        double hz;
        double rise; ///< seconds the level takes to rise
        int note;
        double within; ///< seconds after the pick
    };

    const Case cases[] = {
        {"A2, 10 ms rise", 110.0, 0.01, 45, 0.025},  {"D3, 5 ms rise", 146.83, 0.005, 50, 0.019},
        {"D3, 20 ms rise", 146.83, 0.02, 50, 0.019}, {"A3, 10 ms rise", 220.0, 0.01, 57, 0.015},
        {"E4, hard pick", 329.63, 0.0, 64, 0.013},
    };

    for (const auto& c : cases)
    {
        double played = -1.0;
        const double started = secondsUntilAnyNote(player, softTone(c.hz, 0.1, c.rise), 0.1, played);
        ASSERT_GT(started, 0.0) << c.what;
        EXPECT_LT(started, c.within) << c.what;
        EXPECT_EQ(played, c.note) << c.what;
    }
}

} // namespace
} // namespace quarnorvel
