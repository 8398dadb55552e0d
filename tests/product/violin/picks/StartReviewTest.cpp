#include "product/violin/picks/StartReview.h"

#include <gtest/gtest.h>

#include <vector>

namespace quarnorvel
{
namespace
{

struct Estimate
{
    double p, c;
};

/** Estimates read every 2 ms after a note started at the pick, until one
    completes a run that overrules the start; returns that note, or -1. */
double reviewed(StartReview& review, double played, const std::vector<Estimate>& after, double risen = -1.0,
                double startAge = 0.02)
{
    double age = startAge;

    for (const auto& e : after)
    {
        review.watch(e.p, e.c, false, risen);
        const double q = review.take(e.p, e.c, played, age);

        if (q >= 0.0)
            return q;

        age += 0.002;
    }

    return -1.0;
}

std::vector<Estimate> run(double p, int count, double c = 0.97)
{
    return std::vector<Estimate>(static_cast<std::size_t>(count), Estimate{p, c});
}

std::vector<Estimate> operator+(std::vector<Estimate> a, const std::vector<Estimate>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

TEST(StartReview, ASureRunOnAnotherNoteSoonAfterThePickOverrulesItsStart)
{
    // 75 sounded and was read before the pick; the pick's note started as
    // `played`; then the estimates after the start.
    struct Case
    {
        const char* what;
        double played;
        std::vector<Estimate> after;
        double expected;        ///< -1 for the start standing
        double risen = -1.0;    ///< what rose since the pick read
        double startAge = 0.02; ///< seconds from the pick to the first estimate
    };

    const int n = StartReview::runEstimates;
    const Case cases[] = {
        {"a run on the new note", 75.0, run(63.02, n), 63.02},
        {"one estimate short", 75.0, run(63.02, n - 1), -1.0},
        {"broken by a sure estimate elsewhere", 75.0, run(63.0, n - 1) + run(51.0, 1) + run(63.0, n - 1), -1.0},
        {"less sure ones between", 75.0, run(63.0, n - 1) + run(58.0, 3, 0.6) + run(63.0, 1), 63.0},
        {"broken by a less sure one on the note played", 75.0, run(63.0, n - 1) + run(75.0, 1, 0.7) + run(63.0, 1),
         -1.0},
        {"read less surely", 75.0, run(63.0, 2 * n, 0.85), -1.0},
        {"between two semitones", 75.0, run(63.4, 2 * n), -1.0},
        {"on the note played", 63.0, run(63.0, 2 * n), -1.0},
        {"on the note that rang at the pick", 63.0, run(75.0, 2 * n), -1.0},
        {"too long after the pick", 75.0, run(63.0, 2 * n), -1.0, -1.0, StartReview::reviewTime},
        {"what rose read another note", 75.0, run(63.0, 2 * n), -1.0, 80.0},
        {"what rose read the run's note", 75.0, run(63.0, n), 63.0, 63.0},
        {"what rose read a thump on its period", 75.0, run(63.0, n), 63.0, 43.98},
    };

    for (const auto& c : cases)
    {
        StartReview review;

        for (int k = 0; k < 10; ++k)
            review.watch(75.0, 0.99, false, -1.0);

        review.watch(44.0, 0.7, true, -1.0);
        review.start(75.0);
        const double q = reviewed(review, c.played, c.after, c.risen, c.startAge);

        if (c.expected < 0.0)
            EXPECT_LT(q, 0.0) << c.what;
        else
            EXPECT_NEAR(q, c.expected, 1e-9) << c.what;
    }
}

TEST(StartReview, OverrulesOnceAndNotWithTheReadingBeforeThePick)
{
    const int n = StartReview::runEstimates;

    // What the estimates read before the pick, another note than the one
    // sounding (a strum's shared period under its bass), is no news of it.
    StartReview review;

    for (int k = 0; k < 10; ++k)
        review.watch(38.0, 0.99, false, -1.0);

    review.watch(38.0, 0.8, true, -1.0);
    review.start(50.0);
    EXPECT_LT(reviewed(review, 50.0, run(38.0, 2 * n)), 0.0);

    // Overruled once, the note it moved to is not reviewed again.
    review.start(75.0);
    EXPECT_NEAR(reviewed(review, 75.0, run(63.0, n)), 63.0, 1e-9);
    EXPECT_LT(reviewed(review, 63.0, run(51.0, 2 * n), -1.0, 0.05), 0.0);

    // Nothing sounds any more: the reading before the next pick is forgotten.
    review.reset();
    review.watch(63.0, 0.8, true, -1.0);
    review.start(-1.0);
    EXPECT_NEAR(reviewed(review, 51.0, run(63.0, n)), 63.0, 1e-9);
}

} // namespace quarnorvel
