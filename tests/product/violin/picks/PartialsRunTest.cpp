#include "tests/product/violin/ModelPlayerFixture.h"

namespace quarnorvel
{
namespace
{

using namespace playertest;

TEST_F(ModelPlayerTest, RunUnderARingingNoteStartsAtItsThirdEstimateWhenWhatRoseReadsItsNote)
{
    useBank(sineBank(28, 100, 3));

    // A note picked over a ringing one, played up to where the partials that
    // came in read the new note while its pick still waits; then a run of
    // three less confident estimates. Read on that note plainly, the run
    // starts it; read elsewhere or less plainly, it waits for the whole run.
    struct Case
    {
        const char* what;
        int ringing;
        int picked;
        double run;            ///< where the run's estimates lie
        double confidences[3]; ///< of the run's estimates
        bool starts;
    };

    const Case cases[] = {
        {"a semitone above", 71, 72, 72.02, {0.66, 0.70, 0.78}, true},
        {"a semitone above, lower", 64, 65, 64.97, {0.6, 0.65, 0.7}, true},
        {"a third above", 60, 64, 63.96, {0.62, 0.7, 0.8}, true},
        {"run beside what rose", 71, 72, 74.01, {0.66, 0.70, 0.78}, false},
        {"run less sure at its end", 71, 72, 72.02, {0.70, 0.78, 0.66}, false},
    };

    for (const auto& c : cases)
    {
        player.prepare(fs);
        std::vector<double> input(static_cast<std::size_t>(0.9 * fs), 0.0);
        std::uint32_t noise = 7;
        addPicked(input, test::pluckedTone(fs, 0.9, keyHz(c.ringing), 0.3, 1.5, 0.0), 0.05, noise);
        addPicked(input, test::pluckedTone(fs, 0.4, keyHz(c.picked), 0.3, 1.5, 0.0), 0.5, noise);
        const auto& partials = player.getNewPartials();
        double left = 0.0, right = 0.0;
        bool read = false;

        for (std::size_t i = 0; i < input.size() && !read; ++i)
        {
            player.processBlock(&input[i], &left, &right, 1);
            read = player.isNotePending() && partials.getNote() >= 0.0 && std::lround(partials.getNote()) == c.picked &&
                   partials.getNewShare() >= 0.6 && partials.getLead() >= 0.8;
        }

        ASSERT_TRUE(read) << c.what;
        ASSERT_EQ(player.getCurrentNote() - player.getShift(), c.ringing) << c.what;

        // One reading of nothing first: the run begins afresh.
        player.trackNote(c.run + 5.0, 0.2, true);

        for (const double confidence : c.confidences)
            player.trackNote(c.run, confidence, true);

        EXPECT_EQ(player.getCurrentNote() - player.getShift(), c.starts ? std::lround(c.run) : c.ringing) << c.what;
    }
}

} // namespace
} // namespace quarnorvel
