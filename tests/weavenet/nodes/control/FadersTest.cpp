/*
 * Tests the crossfader curves apart from the node that uses them. A table calls the static fade
 * function for one to five outputs and compares each output's value, with extra checks at the
 * nine-output limit. A second test attaches the fader to an ordinary node and follows the path
 * from its "Mode" property to the chosen curve.
 */
#include "weavenet/nodes/control/Faders.h"

#include "tests/weavenet/network/WeavenetTestNodes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace weavenet
{
namespace faders
{
namespace
{

using Mode = dynamic::Mode;

// outputs must hold numOutputs entries, because the loop below indexes it by output.
struct FadeCase
{
    const char* name;
    int mode;
    int numOutputs;
    double x;
    std::vector<double> outputs;
};

TEST(Faders, TheNineCurvesForOneToFiveOutputs)
{
    const double pi = juce::MathConstants<double>::pi;
    const double nan = std::numeric_limits<double>::quiet_NaN();

    // Overlap of 2 at 0.25 gives 2 - 0.5, limited to 1, and 2 * 0.25 = 0.5. Squared and RMS start
    // from the linear pair 0.75 and 0.25. A NaN position selects no output, and 1e30 must still
    // select the last one although the product fits no int.
    const FadeCase cases[] = {
        {"Switch of 3 at 0.2", Mode::Switch, 3, 0.2, {1, 0, 0}},
        {"Switch of 3 at 0.34", Mode::Switch, 3, 0.34, {0, 1, 0}},
        {"Switch of 3 at 0.5", Mode::Switch, 3, 0.5, {0, 1, 0}},
        {"Switch of 3 at 1 is capped", Mode::Switch, 3, 1.0, {0, 0, 1}},
        {"Switch of 3 above 1", Mode::Switch, 3, 1e30, {0, 0, 1}},
        {"Switch of 3 at NaN", Mode::Switch, 3, nan, {0, 0, 0}},
        {"Switch of 1", Mode::Switch, 1, 0.7, {1}},
        {"Linear of 2 at 0.25", Mode::Linear, 2, 0.25, {0.75, 0.25}},
        {"Linear of 3 at 0.5", Mode::Linear, 3, 0.5, {0, 1, 0}},
        {"Linear of 1", Mode::Linear, 1, 0.3, {0.7}},
        {"Overlap of 2 at 0.5", Mode::Overlap, 2, 0.5, {1, 1}},
        {"Overlap of 2 at 0.25", Mode::Overlap, 2, 0.25, {1, 0.5}},
        {"Overlap of 3 at 0.5", Mode::Overlap, 3, 0.5, {1, 1, 0}},
        {"Overlap of 4", Mode::Overlap, 4, 0.3, {0, 0, 0, 0}},
        {"Overlap of 1", Mode::Overlap, 1, 0.3, {0}},
        {"Overlap of 5", Mode::Overlap, 5, 0.3, {0, 0, 0, 0, 0}},
        {"Squared of 2 at 0.25", Mode::Squared, 2, 0.25, {0.5625, 0.0625}},
        {"RMS of 2 at 0.25", Mode::RMS, 2, 0.25, {std::sqrt(0.75), 0.5}},
        {"Cosine of 1", Mode::Cosine, 1, 0.3, {(std::sin(0.7 * pi - pi / 2) + 1) * 0.5}},
        {"Cosine of 2 at 0.5", Mode::Cosine, 2, 0.5, {0.5, 0.5}},
        {"Cosine Half of 2 at 0.25", Mode::CosineHalf, 2, 0.25, {std::sin(0.75 * pi / 2), std::sin(0.25 * pi / 2)}},
        {"Harmonics at 1", Mode::Harmonics, 5, 1.0, {1, 2, 3, 4, 5}},
        {"Threshold of 4 at 0.5", Mode::Threshold, 4, 0.5, {1, 1, 1, 0}},
        {"Threshold of 4 at 0", Mode::Threshold, 4, 0.0, {1, 0, 0, 0}},
        {"an unknown mode", -1, 2, 0.5, {0, 0}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);

        for (int i = 0; i < c.numOutputs; ++i)
            EXPECT_NEAR(dynamic::getFadeValue(c.mode, i, c.numOutputs, c.x), c.outputs[static_cast<size_t>(i)], 1e-12)
                << "output " << i;
    }

    // Harmonics gives (i + 1) * x, so output 8 yields 9. Index 9 would yield 10 by the same rule,
    // but the limit of nine outputs comes first.
    EXPECT_EQ(dynamic::getFadeValue(Mode::Harmonics, 8, 9, 1.0), 9.0) << "the last of nine outputs";
    EXPECT_EQ(dynamic::getFadeValue(Mode::Harmonics, 9, 10, 1.0), 0.0) << "a tenth output gets nothing";
}

class FadersNodeTest : public test::NetworkTest
{
};

TEST_F(FadersNodeTest, TheModePropertyChoosesTheCurveByItsExactName)
{
    auto* net = make(network("net", node("container.chain", "root", {node("test.gain", "g")})));
    auto* n = net->getNodeWithId("g");

    // The fader only needs a node that can carry the property, so a gain node will do. initialise
    // also writes the default "Linear" to it.
    dynamic fader;
    fader.initialise(n);
    EXPECT_EQ(n->getNodeProperty("Mode").toString(), "Linear");
    EXPECT_EQ(fader.getMode(), Mode::Linear);
    // For two outputs the first one gets 1 - 0.25.
    EXPECT_EQ(fader.getFadeValue<0>(2, 0.25), 0.75);

    EXPECT_EQ(dynamic::getModes(), juce::StringArray({"Switch", "Linear", "Overlap", "Squared", "RMS", "Cosine",
                                                      "Cosine Half", "Harmonics", "Threshold"}));

    n->setNodeProperty("Mode", "Threshold");
    EXPECT_EQ(fader.getMode(), Mode::Threshold);

    // The comparison is case-sensitive, so this does not keep the earlier Threshold but drops to
    // -1.
    n->setNodeProperty("Mode", "threshold");
    EXPECT_EQ(fader.getMode(), -1);
    EXPECT_EQ(fader.getFadeValue<0>(2, 0.25), 0.0) << "no curve: every output gets 0";
}

} // namespace
} // namespace faders
} // namespace weavenet
