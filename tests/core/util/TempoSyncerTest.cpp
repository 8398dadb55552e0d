/*
 * Checks a table of note lengths, counted in quarter notes, and the conversions built on it: to
 * samples, milliseconds and hertz, and back from a name or a time to a table index. The functions
 * are called without an object and share that table, so each test fills it with initTempoData
 * before it asks for anything. Index 5, the quarter, is the answer that failed lookups fall back
 * on.
 */
#include "core/util/TempoSyncer.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

TEST(TempoSyncer, HoldsTheNineteenDivisionsInTableOrder)
{
    TempoSyncer::initTempoData();

    struct Row
    {
        const char* name;
        float factor;
    };

    // A D lengthens a division by half and a T takes two thirds of it, so 1/4D is 1.5 and 1/4T is
    // 0.6666667. The comparison below is exact, so these literals must round to the very floats in
    // the table.
    const Row rows[TempoSyncer::NumTempos] = {
        {"1/1", 4.0f},          {"1/2D", 3.0f},        {"1/2", 2.0f},          {"1/2T", 1.3333334f},
        {"1/4D", 1.5f},         {"1/4", 1.0f},         {"1/4T", 0.6666667f},   {"1/8D", 0.75f},
        {"1/8", 0.5f},          {"1/8T", 0.33333334f}, {"1/16D", 0.375f},      {"1/16", 0.25f},
        {"1/16T", 0.16666667f}, {"1/32D", 0.1875f},    {"1/32", 0.125f},       {"1/32T", 0.083333336f},
        {"1/64D", 0.09375f},    {"1/64", 0.0625f},     {"1/64T", 0.041666668f}};

    for (int i = 0; i < TempoSyncer::NumTempos; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(TempoSyncer::getTempoName(i), rows[i].name);
        EXPECT_EQ(TempoSyncer::getTempoFactor(i), rows[i].factor);
    }

    // a second call writes the same table
    TempoSyncer::initTempoData();
    EXPECT_EQ(TempoSyncer::getTempoName(18), "1/64T");
}

TEST(TempoSyncer, IndexesOutsideTheTableAreInvalidWithTheQuarterLength)
{
    TempoSyncer::initTempoData();

    // The last row is 18, so 19 is the first index past the end.
    for (const int index : {19, 100, -1})
    {
        SCOPED_TRACE(index);
        EXPECT_EQ(TempoSyncer::getTempoName(index), "Invalid");
        EXPECT_EQ(TempoSyncer::getTempoFactor(index), 1.0f);
    }
}

TEST(TempoSyncer, ConvertsDivisionsToSamplesMillisecondsAndHertz)
{
    TempoSyncer::initTempoData();

    struct Case
    {
        double bpm;
        int index;
        double samples; // at 44100 Hz
        float ms;
        float hz;
    };

    // A quarter lasts 60 / bpm seconds, so 120 bpm with factor 1 gives 0.5 s: 22050 samples, 500
    // ms and 2 Hz. At 90 bpm a 1/2T lasts 0.6667 * 1.3333 = 0.8889 s, which is 1.125 Hz. A
    // negative tempo keeps its sign in the three results.
    const Case cases[] = {
        {120.0, 5, 22050.0, 500.0f, 2.0f},
        {120.0, 0, 88200.0, 2000.0f, 0.5f},
        {120.0, 18, 0.5 * static_cast<double>(1.0f / 24.0f) * 44100.0, 20.833334f, 48.0f}, // the float factor widened
        {0.0, 5, 22050.0, 500.0f, 2.0f},                                                   // 0 reads as 120
        {-120.0, 5, -22050.0, -500.0f, -2.0f},
        {120.0, 19, 22050.0, 500.0f, 2.0f}, // out of the table: a quarter
        {120.0, 100, 22050.0, 500.0f, 2.0f},
        {120.0, -1, 22050.0, 500.0f, 2.0f},
        {90.0, 3, 60.0 / 90.0 * static_cast<double>(4.0f / 3.0f) * 44100.0, 888.8889f, 1.125f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.bpm << " bpm, index " << c.index);
        // An int as third argument is a table index, while the float after this loop is the factor
        // itself: 0.5 s * 0.5 * 48000 = 12000.
        EXPECT_DOUBLE_EQ(TempoSyncer::getTempoInSamples(c.bpm, 44100.0, c.index), c.samples);
        EXPECT_FLOAT_EQ(TempoSyncer::getTempoInMilliSeconds(c.bpm, c.index), c.ms);
        EXPECT_FLOAT_EQ(TempoSyncer::getTempoInHertz(c.bpm, c.index), c.hz);
    }

    // a factor given directly: a fraction of a division
    EXPECT_DOUBLE_EQ(TempoSyncer::getTempoInSamples(120.0, 48000.0, 0.5f), 12000.0);
}

TEST(TempoSyncer, LooksUpNamesAndNearestDivisions)
{
    TempoSyncer::initTempoData();

    // Names must match exactly: a trailing blank or a small t gives 5, although 1/4T itself is
    // index 6.
    for (const auto& [name, index] : std::initializer_list<std::pair<const char*, int>>{
             {"1/4", 5}, {"1/16T", 12}, {"1/1", 0}, {"1/64T", 18}, {"1/4 ", 5}, {"1/4t", 5}, {"", 5}, {"Invalid", 5}})
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(TempoSyncer::getTempoIndex(name), index);
    }

    EXPECT_EQ(TempoSyncer::getTempoNames().size(), TempoSyncer::NumTempos);
    EXPECT_EQ(TempoSyncer::getTempoNames()[3], "1/2T");

    struct Case
    {
        double bpm;
        double ms;
        int index;
    };

    // At 120 bpm 510 ms lies 10 ms from the quarter, and 0 ms is nearest to the shortest division.
    // At 0.001 bpm even a 1/64T lasts 2,500,000 ms, so no division is near enough and the quarter
    // is returned.
    const Case cases[] = {
        {120.0, 510.0, 5}, {120.0, 0.0, 18},  {0.001, 1000.0, 5}, // all more than 200 s away
        {0.0, 2000.0, 0},  {120.0, 740.0, 4},                     // 1/4D (750) beats 1/2T (666.7)
        {120.0, 1e9, 5},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.bpm << " bpm, " << c.ms << " ms");
        EXPECT_EQ(TempoSyncer::getNearestTempoIndex(c.bpm, c.ms), c.index);
    }
}

TEST(TempoSyncer, EqualDistancesKeepTheEarlierDivision)
{
    // Both neighbours are 250 ms away, so a later division must be strictly nearer to replace an
    // earlier one.
    TempoSyncer::initTempoData();

    // halfway between 1/2D (1500 ms) and 1/2 (1000 ms) at 120 bpm
    EXPECT_EQ(TempoSyncer::getNearestTempoIndex(120.0, 1250.0), 1);
}

} // namespace
} // namespace runa
