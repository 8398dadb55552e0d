/*
 * Runs long pseudo-random edit sequences on a document and checks it after each step, so that a
 * failure names the first step that broke it.
 */
#include "tests/editors/code/DocumentFixture.h"
#include "tests/editors/code/DocumentSteps.h"

namespace mcl
{
namespace
{

class RandomEditTest : public test::DocumentTest
{
};

TEST_F(RandomEditTest, TenThousandSeededStepsKeepTheDocumentConsistent)
{
    if (!runa::test::loadProductFonts(mc))
        GTEST_SKIP() << "fonts-dejavu-core is not installed";

    const auto font = juce::Font(mc.getFont("Consolas")).withHeight(19.0f);

    struct Run
    {
        const char* text;
        bool loneCarriageReturns;
        int steps;
    };

    // lone CRs only where the code document's undo is not asked for
    const Run runs[] = {{"function f(a)\n{\n\tvar x = a;\r\n\treturn x;\r\n}\n\n// end", false, 10000},
                        {"a\rb\r\nc\n\rd", true, 3000}};

    for (const auto& run : runs)
    {
        test::DocumentSteps steps(run.text, font, run.loneCarriageReturns);
        // The fixed seed makes a reported step number reproducible from run to run.
        juce::Random random(93);
        // nextInt() needs a positive limit, so a choice among 0 items gives 0 instead.
        const auto choose = [&random](int limit) { return random.nextInt(juce::jmax(1, limit)); };

        for (int i = 0; i < run.steps; ++i)
        {
            steps.step(choose);
            const auto problem = steps.check();
            ASSERT_TRUE(problem.isEmpty()) << "step " << i << " (kind " << steps.lastStep << "): " << problem;
        }

        if (!run.loneCarriageReturns)
        {
            // An empty string means no problem was found, here as in check().
            EXPECT_EQ(steps.undoAll(), "");
        }
    }
}

} // namespace
} // namespace mcl
