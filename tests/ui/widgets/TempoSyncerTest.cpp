/*
 * Compares the tempo table, row by row, with expected names and factors, then checks the fallback
 * for indexes outside it. The table is static, so each test fills it first and does not depend on
 * the other having run.
 */
#include "ui/widgets/TempoSyncer.h"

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

    // Factors count quarter notes. A dotted length is 1.5 times the plain one and a triplet two
    // thirds of it: 1/8 is 0.5, 1/8D 0.75, 1/8T 0.333.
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

    for (const int index : {19, 100, -1})
    {
        SCOPED_TRACE(index);
        EXPECT_EQ(TempoSyncer::getTempoName(index), "Invalid");
        // The fallback equals the factor of 1/4, so only the name tells an invalid index apart.
        EXPECT_EQ(TempoSyncer::getTempoFactor(index), 1.0f);
    }
}

} // namespace
} // namespace runa
