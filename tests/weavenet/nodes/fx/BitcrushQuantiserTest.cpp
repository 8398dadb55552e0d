/*
 * Checks the static quantiser on single values and then on a stereo frame that it changes in
 * place, against results worked out by hand.
 */
#include "weavenet/nodes/fx/BitcrushQuantiser.h"

#include <gtest/gtest.h>

namespace weavenet
{
namespace fx
{
namespace
{

TEST(BitcrushQuantiser, QuantisesTowardZeroOrIntoTheStepCentres)
{
    struct Case
    {
        float in, bitDepth;
        bool bipolar;
        float out;
    };

    // At 4 bits 0.7 * 16 is 11.2: bipolar drops the fraction and gives 11 / 16, while DC takes the
    // middle of that step, 11.5 / 16.
    const Case cases[] = {
        {0.7f, 4.0f, true, 0.6875f},      {-0.7f, 4.0f, true, -0.6875f}, {0.7f, 4.0f, false, 0.71875f},
        {0.0f, 4.0f, true, 0.0f},         {0.5f, 1.0f, true, 0.5f},      {-0.3f, 1.0f, false, -0.25f},
        {0.999f, 16.0f, true, 0.998993f},
    };

    for (const auto& c : cases)
    {
        EXPECT_NEAR(BitcrushQuantiser::quantise(c.in, c.bitDepth, c.bipolar), c.out, 1e-6)
            << c.in << " at " << c.bitDepth << (c.bipolar ? " bipolar" : " DC");
    }

    std::array<float, 2> frame{0.7f, -0.7f};
    BitcrushQuantiser::process(frame, 4.0f, true);
    EXPECT_EQ(frame[0], 0.6875f);
    EXPECT_EQ(frame[1], -0.6875f);
}

} // namespace
} // namespace fx
} // namespace weavenet
