/*
 * Checks the text, size and fading highlight of an item that shows one parameter of an effect. The
 * tests change attribute 0 without notification and call timerCallback by hand, so each call is
 * one tick and no real time passes. The effect is destroyed while the item still exists, which the
 * item has to survive.
 */
#include "ui/widgets/ParameterConnection.h"

#include "tests/ProductFonts.h"
#include "tests/RenderedImage.h"
#include "tests/modules/effects/TestEffects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace runa
{
namespace
{

class ParameterConnectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Text widths depend on these fonts. A skip here also keeps the test body from running
        // with a null effect.
        if (!test::loadProductFonts(mc))
            GTEST_SKIP() << "fonts-lato or fonts-dejavu-core is not installed";

        effect.reset(new test::TestMasterGainEffect(&mc, "Gain"));
        effect->setAttribute(0, 0.5f, dispatch::DispatchType::dontSendNotification);
    }

    // Reads only red, which is enough for white drawing on black.
    static int brightest(const juce::Image& img)
    {
        int m = 0;

        for (int y = 0; y < img.getHeight(); ++y)
            for (int x = 0; x < img.getWidth(); ++x)
                m = juce::jmax(m, static_cast<int>(img.getPixelAt(x, y).getRed()));

        return m;
    }

    // Declared before the effect, which holds a pointer to it, and so destroyed after it.
    MainController mc;
    std::unique_ptr<test::TestMasterGainEffect> effect;
};

TEST_F(ParameterConnectionTest, TheLineAndItsSizeInTheCodeFont)
{
    ParameterConnection item(effect.get(), 0);
    EXPECT_EQ(item.getText(), "Gain.Gain: 0.5");
    EXPECT_EQ(item.getPreferredHeight(), 24);

    const auto font = mc.getFontFromString("Consolas", 14.0f);
    ASSERT_EQ(font.getTypefacePtr(), mc.getFont("Consolas"));
    // The text width is rounded up before the fixed 30 is added, so an empty text leaves exactly
    // 30.
    EXPECT_EQ(item.getPreferredWidth(), static_cast<int>(std::ceil(font.getStringWidthFloat(item.getText()))) + 30);
    EXPECT_EQ(item.getWidth(), item.getPreferredWidth());

    effect->setAttribute(0, 0.04f, dispatch::DispatchType::dontSendNotification);
    EXPECT_EQ(item.getText(), "Gain.Gain: 0.0") << "one decimal place";

    effect.reset();
    EXPECT_EQ(item.getText(), "");
    EXPECT_EQ(item.getPreferredWidth(), 30);
}

TEST_F(ParameterConnectionTest, AChangeLightsTheLineAndItFadesOverTwentyTicks)
{
    ParameterConnection item(effect.get(), 0);
    EXPECT_FLOAT_EQ(item.getHighlight(), 0.0f);
    const auto faded = test::renderOnBlack(item, "parameter-connection-faded.png");

    // the value is not the initial 0, so the first tick sees a change
    item.timerCallback();
    EXPECT_FLOAT_EQ(item.getHighlight(), 0.95f);
    const auto lit = test::renderOnBlack(item, "parameter-connection-lit.png");

    // white at alpha 0.3 faded, 0.965 lit
    EXPECT_GT(brightest(faded), 50);
    // 0.3 * 255 is 76.5, hence the limit of 77. Lit, 0.965 * 255 is about 246, more than 3 * 77 =
    // 231.
    EXPECT_LE(brightest(faded), 77);
    EXPECT_GT(brightest(lit), 3 * brightest(faded));

    // a value that changes on every tick keeps the line at 0.95
    for (float v : {0.1f, 0.2f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN()})
    {
        // NaN never equals itself, so the repeated NaN still counts as a change.
        effect->setAttribute(0, v, dispatch::DispatchType::dontSendNotification);
        item.timerCallback();
        EXPECT_FLOAT_EQ(item.getHighlight(), 0.95f) << v;
    }

    effect->setAttribute(0, 0.5f, dispatch::DispatchType::dontSendNotification);
    // This tick sees the change and leaves 0.95. Eighteen more take off 0.05 each, leaving about
    // 0.05, and the next one reaches 0.
    item.timerCallback();

    for (int i = 0; i < 18; ++i)
        item.timerCallback();

    EXPECT_GT(item.getHighlight(), 0.0f);
    item.timerCallback();
    // Repeated float subtraction need not land exactly on 0, hence the tolerance.
    EXPECT_NEAR(item.getHighlight(), 0.0f, 1e-6);

    // without the module the fade goes on and nothing is read
    item.timerCallback();
    effect->setAttribute(0, 0.75f, dispatch::DispatchType::dontSendNotification);
    item.timerCallback();
    effect.reset();
    // Losing the effect does not touch the highlight by itself; only the next tick lowers it.
    EXPECT_FLOAT_EQ(item.getHighlight(), 0.95f);
    item.timerCallback();
    EXPECT_FLOAT_EQ(item.getHighlight(), 0.9f);
}

} // namespace
} // namespace runa
