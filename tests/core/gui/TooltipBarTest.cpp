/*
 * Checks what a TooltipBar draws, by calling its paint() on an image, with a look and feel that
 * records the text and alpha it is handed. The bar's timer is stopped, and the tests act as its
 * ticks by calling clearTooltip() or updateFromComponentUnderMouse() themselves. A text starts at
 * alpha 3.0; the first clearTooltip() only starts the fade, and each further one takes off 0.1
 * until the text is gone. Setting a text again brings back 3.0. Further tests cover repaint
 * counts, the default drawing and which components the bar listens to.
 */
#include "core/gui/TooltipBar.h"
#include "core/gui/ModalBaseWindow.h"

#include "tests/core/gui/RepaintCounter.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

// Derives from both classes: one lets it be set on a component, the other receives the bar's
// drawing call. The last values stay when nothing is drawn, so readers reset calls first and look
// at it afterwards.
struct RecordingTooltipLaf : public juce::LookAndFeel_V3, public TooltipBar::LookAndFeelMethods
{
    void drawTooltipBar(juce::Graphics&, TooltipBar&, float alpha, const juce::String& text) override
    {
        ++calls;
        lastAlpha = alpha;
        lastText = text;
    }

    int calls = 0;
    float lastAlpha = -1.0f;
    juce::String lastText;
};

// Alpha and text belong to this paint only if drawn is true; otherwise they are left from an
// earlier one.
struct Drawn
{
    bool drawn = false;
    float alpha = 0.0f;
    juce::String text;
};

class TooltipBarFade : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A running timer could add steps of its own to the fade, and the exact alphas below would
        // not hold.
        bar.stopTimer();
        bar.setSize(300, 24);
        bar.setLookAndFeel(&laf);
    }

    void TearDown() override { bar.setLookAndFeel(nullptr); }

    Drawn draw()
    {
        // Reset before painting, so drawn speaks of this paint and not of earlier ones.
        laf.calls = 0;
        juce::Image img(juce::Image::ARGB, bar.getWidth(), bar.getHeight(), true);
        juce::Graphics g(img);
        bar.paint(g);
        return {laf.calls > 0, laf.lastAlpha, laf.lastText};
    }

    // Declared before the bar and therefore destroyed after it.
    RecordingTooltipLaf laf;
    TooltipBar bar;
};

TEST_F(TooltipBarFade, NothingIsDrawnBeforeATooltipArrives)
{
    EXPECT_FALSE(draw().drawn);
    bar.clearTooltip();
    bar.setTooltip({});
    EXPECT_FALSE(draw().drawn);
}

TEST_F(TooltipBarFade, AnotherControlReplacesTheTextAtOnceFullyOpaque)
{
    bar.setTooltip("Play");
    auto d = draw();
    EXPECT_EQ(d.text, "Play");
    // Above 1 on purpose of the scale: the value needs 20 steps to come down to 1, and the default
    // drawing caps it at opaque until then.
    EXPECT_FLOAT_EQ(d.alpha, 3.0f);

    bar.clearTooltip();
    // The second call is the first that lowers the value: 3.0 - 0.1 = 2.9.
    bar.clearTooltip();
    EXPECT_NEAR(draw().alpha, 2.9f, 1.0e-5f);

    bar.setTooltip("Stop");
    d = draw();
    EXPECT_EQ(d.text, "Stop");
    EXPECT_FLOAT_EQ(d.alpha, 3.0f);
}

TEST_F(TooltipBarFade, TheTextFadesByATenthPerTickAndGoesAtZero)
{
    bar.setTooltip("Play");

    bar.clearTooltip(); // starts the fade
    EXPECT_FLOAT_EQ(draw().alpha, 3.0f);

    float previous = 3.0f;
    int decrements = 0;

    // The limit of 40 ends the loop even if the text did not fade.
    while (draw().drawn && decrements < 40)
    {
        bar.clearTooltip();
        ++decrements;

        const auto d = draw();

        if (d.drawn)
        {
            EXPECT_NEAR(previous - d.alpha, 0.1f, 1.0e-4f);
            EXPECT_EQ(d.text, "Play");
            previous = d.alpha;
        }
    }

    // 3.0 in float steps of 0.1 ends a hair above 0 after 30 steps.
    EXPECT_GE(decrements, 30);
    // Rounding decides whether step 30 reaches zero or leaves a tiny rest that takes one more
    // step, so both counts pass.
    EXPECT_LE(decrements, 31);
    EXPECT_LT(previous, 0.1f);

    // Fully cleared: a new fade does not start without a new text.
    bar.clearTooltip();
    EXPECT_FALSE(draw().drawn);
}

TEST_F(TooltipBarFade, ReturningDuringTheFadeRestoresFullOpacity)
{
    bar.setTooltip("Play");

    // One call to start the fade and 25 that lower it: 3.0 - 2.5 = 0.5.
    for (int i = 0; i < 26; ++i)
        bar.clearTooltip();

    EXPECT_NEAR(draw().alpha, 0.5f, 1.0e-4f);

    bar.setTooltip("Play");
    EXPECT_FLOAT_EQ(draw().alpha, 3.0f);

    // The next departure starts a new fade at full strength.
    bar.clearTooltip();
    // The restart also resets the fade's start, since the first call again leaves 3.0 unchanged.
    EXPECT_FLOAT_EQ(draw().alpha, 3.0f);
}

TEST_F(TooltipBarFade, TheSameTextIsRepaintedOnlyWhenItWasFading)
{
    auto* counter = new test::RepaintCounter();
    // The component takes ownership of the counter, so it is not deleted here; setting nullptr at
    // the end deletes it.
    bar.setCachedComponentImage(counter);
    bar.setVisible(true);
    // Cleared after the setup, because making the bar visible may itself count.
    counter->repaints = 0;

    bar.setTooltip("Play");
    bar.setTooltip("Play");
    // The first call changes the text and repaints; the second finds it at full strength and does
    // not.
    EXPECT_EQ(counter->repaints, 1);

    bar.clearTooltip();
    bar.clearTooltip();
    // Both calls repaint, 1 + 2 = 3, even the one that only starts the fade.
    EXPECT_EQ(counter->repaints, 3);

    // Back during the fade: the dimmed text is shown at full opacity at once.
    bar.setTooltip("Play");
    EXPECT_EQ(counter->repaints, 4);

    bar.setTooltip("Play");
    EXPECT_EQ(counter->repaints, 4);
    bar.setCachedComponentImage(nullptr);
}

TEST(TooltipBar, DefaultDrawingMultipliesAlphasByTheFadeValue)
{
    TooltipBar bar;
    bar.stopTimer();
    bar.setSize(300, 24);

    auto paint = [&bar]
    {
        juce::Image img(juce::Image::ARGB, bar.getWidth(), bar.getHeight(), true);
        juce::Graphics g(img);
        bar.paint(g);
        return img;
    };

    // Sums the brightness over the 16 by 16 pixels from 4,4 to 19,19. Only the comparison with and
    // without the icon counts, not the sum itself.
    auto iconBrightness = [](const juce::Image& img)
    {
        float sum = 0.0f;
        for (int y = 4; y < 20; ++y)
            for (int x = 4; x < 20; ++x)
                sum += img.getPixelAt(x, y).getBrightness();
        return sum;
    };

    // A blank text leaves the icon area to the icon.
    bar.setTooltip(" ");
    auto img = paint();
    // The top right corner shows plain background, away from the icon.
    EXPECT_EQ(img.getPixelAt(299, 0), juce::Colour(0xff383838)); // capped at opaque
    const auto withIcon = iconBrightness(img);

    bar.setShowInfoIcon(false);
    EXPECT_LT(iconBrightness(paint()), withIcon);
    bar.setShowInfoIcon(true);

    for (int i = 0; i < 26; ++i)
        bar.clearTooltip();

    // Fade value 0.5 after 26 calls, as above: half of 255 is about 128, with 2 allowed for
    // rounding.
    EXPECT_NEAR(paint().getPixelAt(299, 0).getAlpha(), 128, 2);
}

// The smallest component that is also a ModalBaseWindow, which is what the bar needs among its
// parents to react.
class TooltipWindow : public juce::Component, public ModalBaseWindow
{
};

TEST(TooltipBar, FollowsTheControlUnderTheMouseInsideItsWindowOnly)
{
    RecordingTooltipLaf laf;

    TooltipWindow window;
    window.setSize(400, 300);

    juce::Component panel;
    panel.setBounds(0, 0, 400, 200);
    window.addAndMakeVisible(panel);

    // Lies in a panel and not directly in the window, so the bar has to accept deeper descendants
    // too.
    juce::TextButton play("play");
    play.setTooltip("Play");
    panel.addAndMakeVisible(play);

    juce::TextButton stop("stop");
    stop.setTooltip("Stop");
    panel.addAndMakeVisible(stop);

    juce::Component plain;
    panel.addAndMakeVisible(plain);

    TooltipBar bar;
    bar.stopTimer();
    bar.setLookAndFeel(&laf);
    bar.setBounds(0, 276, 400, 24);
    window.addAndMakeVisible(bar);

    // Has a tooltip but no parent yet, so it lies outside the window.
    juce::TextButton elsewhere("elsewhere");
    elsewhere.setTooltip("Elsewhere");

    auto shown = [&]
    {
        laf.calls = 0;
        juce::Image img(juce::Image::ARGB, 400, 24, true);
        juce::Graphics g(img);
        bar.paint(g);
        return laf.calls > 0 ? laf.lastText : juce::String();
    };

    // The component is handed in directly, so no mouse position is involved and the buttons need
    // no bounds.
    bar.updateFromComponentUnderMouse(&play);
    EXPECT_EQ(shown(), "Play");

    bar.updateFromComponentUnderMouse(&stop);
    EXPECT_EQ(shown(), "Stop");
    EXPECT_FLOAT_EQ(laf.lastAlpha, 3.0f);

    // Outside the window, or no component (touch input): unchanged.
    bar.updateFromComponentUnderMouse(&elsewhere);
    bar.updateFromComponentUnderMouse(nullptr);
    EXPECT_EQ(shown(), "Stop");
    // Two calls that cleared the tooltip would have given 2.9, so this shows that neither of them
    // touched the fade.
    EXPECT_FLOAT_EQ(laf.lastAlpha, 3.0f);

    // Over something without a tooltip the text fades.
    bar.updateFromComponentUnderMouse(&plain);
    // The second call over something without a tooltip: the one before started the fade, this one
    // lowers it to 2.9.
    bar.updateFromComponentUnderMouse(&window);
    // Called only to paint, which updates lastAlpha.
    shown();
    EXPECT_NEAR(laf.lastAlpha, 2.9f, 1.0e-5f);

    // A bar outside any modal base window ignores everything.
    juce::Component plainParent;
    TooltipBar lonely;
    lonely.stopTimer();
    lonely.setLookAndFeel(&laf);
    plainParent.addAndMakeVisible(lonely);
    // Now a sibling of the bar with a tooltip of its own, so the missing modal base window is the
    // only reason left to ignore it.
    plainParent.addAndMakeVisible(elsewhere);
    lonely.updateFromComponentUnderMouse(&elsewhere);
    laf.calls = 0;
    juce::Image img(juce::Image::ARGB, 10, 10, true);
    juce::Graphics g(img);
    lonely.paint(g);
    EXPECT_EQ(laf.calls, 0);

    lonely.setLookAndFeel(nullptr);
    bar.setLookAndFeel(nullptr);
}

} // namespace
} // namespace runa
