#include "ui/laf/ScrollbarFader.h"

#include <gtest/gtest.h>

#include <memory>

namespace runa
{
namespace
{

/** A vertical bar whose content is larger than what it shows. */
std::unique_ptr<juce::ScrollBar> makeScrollableBar()
{
    auto bar = std::make_unique<juce::ScrollBar>(true);
    bar->setRangeLimits(0.0, 100.0, juce::dontSendNotification);
    bar->setCurrentRange(0.0, 10.0, juce::dontSendNotification);
    bar->setAlpha(0.3f);
    return bar;
}

TEST(ScrollbarFaderTest, ThumbIsShrunkByWidthAndFullyRounded)
{
    struct Case
    {
        int width, height;
        bool vertical;
        int thumbStart, thumbSize;
        juce::Rectangle<float> expected;
    };

    const Case cases[] = {
        // narrow bars lose 2 pixels on every side, wider thumbs 4
        {8, 100, true, 10, 30, {2.0f, 12.0f, 4.0f, 26.0f}},
        {14, 100, true, 10, 30, {4.0f, 14.0f, 6.0f, 22.0f}},
        // the thumb start is limited to the bar's length, a negative size becomes 0
        {8, 100, true, 150, -5, {2.0f, 102.0f, 4.0f, 0.0f}},
        // horizontal bars take the thumb along x
        {100, 8, false, 20, 40, {24.0f, 4.0f, 32.0f, 0.0f}},
    };

    for (const auto& c : cases)
    {
        const auto r =
            ScrollbarFader::Laf::getThumbArea(0, 0, c.width, c.height, c.vertical, c.thumbStart, c.thumbSize);
        EXPECT_EQ(r, c.expected) << c.width << "x" << c.height << " start " << c.thumbStart;
    }
}

TEST(ScrollbarFaderTest, RegisteringGivesTheLookAndDestructionTakesItBack)
{
    auto bar = makeScrollableBar();

    {
        ScrollbarFader fader;
        fader.addScrollBarToAnimate(*bar);
        EXPECT_EQ(&bar->getLookAndFeel(), &fader.laf);
    }

    EXPECT_EQ(dynamic_cast<ScrollbarFader::Laf*>(&bar->getLookAndFeel()), nullptr);
}

TEST(ScrollbarFaderTest, ABarWhoseContentFitsNeverBecomesOpaque)
{
    juce::ScrollBar bar(true);
    bar.setRangeLimits(0.0, 10.0, juce::dontSendNotification);
    bar.setCurrentRange(0.0, 10.0, juce::dontSendNotification);
    bar.setAlpha(0.3f);

    ScrollbarFader fader;
    fader.addScrollBarToAnimate(bar);
    fader.scrollBarMoved(&bar, 0.0);

    EXPECT_NEAR(bar.getAlpha(), 0.3f, 0.01f);
    EXPECT_FALSE(fader.isTimerRunning());
}

TEST(ScrollbarFaderTest, FadesOutAfterTheWaitAndScrollingAgainRestartsIt)
{
    auto a = makeScrollableBar();
    auto b = makeScrollableBar();

    ScrollbarFader fader;
    fader.addScrollBarToAnimate(*a);
    fader.addScrollBarToAnimate(*b);

    fader.scrollBarMoved(a.get(), 5.0);
    EXPECT_FLOAT_EQ(a->getAlpha(), 1.0f);
    EXPECT_FLOAT_EQ(b->getAlpha(), 1.0f);
    EXPECT_EQ(fader.getTimerInterval(), 500);

    // the first tick switches to the 30 ms fade and takes the first step
    fader.timerCallback();
    EXPECT_TRUE(fader.isFadingOut());
    EXPECT_EQ(fader.getTimerInterval(), 30);
    // alpha is kept in 1/255 steps
    EXPECT_NEAR(b->getAlpha(), 0.95f, 0.01f);

    // scrolling during the fade makes the bars opaque at once and waits again
    fader.scrollBarMoved(b.get(), 7.0);
    EXPECT_FLOAT_EQ(a->getAlpha(), 1.0f);
    EXPECT_FALSE(fader.isFadingOut());
    EXPECT_EQ(fader.getTimerInterval(), 500);

    int ticks = 0;

    while (fader.isTimerRunning() && ticks < 100)
    {
        fader.timerCallback();
        ++ticks;
    }

    EXPECT_EQ(ticks, 18);
    EXPECT_NEAR(a->getAlpha(), 0.1f, 0.01f);
    EXPECT_NEAR(b->getAlpha(), 0.1f, 0.01f);
    EXPECT_FALSE(fader.isFadingOut());
}

TEST(ScrollbarFaderTest, DeletedBarsAreSkipped)
{
    auto first = makeScrollableBar();
    auto second = makeScrollableBar();

    auto fader = std::make_unique<ScrollbarFader>();
    fader->addScrollBarToAnimate(*first);
    fader->addScrollBarToAnimate(*second);

    first = nullptr;
    fader->startFadeOut();
    EXPECT_FLOAT_EQ(second->getAlpha(), 1.0f);

    // without the first bar the ticks change nothing and the timer keeps running
    fader->timerCallback();
    fader->timerCallback();
    EXPECT_FLOAT_EQ(second->getAlpha(), 1.0f);
    EXPECT_TRUE(fader->isTimerRunning());

    fader = nullptr;
    EXPECT_EQ(dynamic_cast<ScrollbarFader::Laf*>(&second->getLookAndFeel()), nullptr);
}

} // namespace
} // namespace runa
