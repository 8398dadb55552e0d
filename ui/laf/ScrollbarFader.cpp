/*
 * Keeps registered scroll bars visible while they move and dims them together afterwards. A
 * movement reported to scrollBarMoved makes the bars opaque and starts a 500 ms wait. The timer
 * then switches to 30 ms ticks that lower the alpha until it reaches 0.1, where it stops. A new
 * movement during the fade starts the cycle again, as startFadeOut clears fadingOut and restarts
 * the timer.
 */
#include "ui/laf/ScrollbarFader.h"

namespace runa
{

ScrollbarFader::~ScrollbarFader()
{
    for (auto& sb : scrollBars)
    {
        // Bars are held by safe pointers, so one deleted earlier reads as null. The others must
        // let go of laf here, because it is a member and dies with this object.
        if (sb.getComponent() != nullptr)
        {
            sb->removeListener(this);
            sb->setLookAndFeel(nullptr);
        }
    }
}

void ScrollbarFader::addScrollBarToAnimate(juce::ScrollBar& bar)
{
    bar.addListener(this);
    bar.setLookAndFeel(&laf);
    scrollBars.add(&bar);
}

void ScrollbarFader::scrollBarMoved(juce::ScrollBar* bar, double)
{
    if (bar == nullptr)
        return;

    // A bar that already shows its whole range has nothing to scroll, so its change wakes no bar.
    if (bar->getRangeLimit() == bar->getCurrentRange())
        return;

    bar->setAlpha(1.0f);
    startFadeOut();
}

void ScrollbarFader::startFadeOut()
{
    for (auto& sb : scrollBars)
        if (sb.getComponent() != nullptr)
            sb->setAlpha(1.0f);

    fadingOut = false;
    startTimer(500);
}

void ScrollbarFader::timerCallback()
{
    if (!fadingOut)
    {
        fadingOut = true;
        startTimer(30);
    }

    if (scrollBars.isEmpty() || scrollBars.getReference(0).getComponent() == nullptr)
        return;

    // The first bar's alpha stands for them all, which keeps the bars in step. From 1.0 it takes
    // about 18 ticks to reach 0.1.
    const auto alpha = juce::jmax(0.1f, scrollBars.getReference(0)->getAlpha() - 0.05f);

    for (auto& sb : scrollBars)
        if (sb.getComponent() != nullptr)
            sb->setAlpha(alpha);

    if (alpha <= 0.1f)
    {
        fadingOut = false;
        stopTimer();
    }
}

juce::Rectangle<float> ScrollbarFader::Laf::getThumbArea(int x, int y, int width, int height, bool vertical,
                                                         int thumbStart, int thumbSize)
{
    juce::Rectangle<float> r;

    if (vertical)
        r = {(float)x, (float)(y + juce::jmin(height, thumbStart)), (float)width, (float)juce::jmax(thumbSize, 0)};
    else
        r = {(float)(x + juce::jmin(width, thumbStart)), (float)y, (float)juce::jmax(thumbSize, 0), (float)height};

    // The inset applies to all four sides: a vertical bar 16 pixels wide gets a thumb 8 wide.
    return r.reduced(r.getWidth() > 10.0f ? 4.0f : 2.0f);
}

void ScrollbarFader::Laf::drawScrollbar(juce::Graphics& g, juce::ScrollBar&, int x, int y, int width, int height,
                                        bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                                        bool isMouseOver, bool isMouseDown)
{
    g.fillAll(bg);

    const auto alpha = isMouseDown ? 0.5f : (isMouseOver ? 0.4f : 0.3f);
    g.setColour(juce::Colours::white.withAlpha(alpha));

    auto r = getThumbArea(x, y, width, height, isScrollbarVertical, thumbStartPosition, thumbSize);
    g.fillRoundedRectangle(r, juce::jmin(r.getWidth(), r.getHeight()) * 0.5f);
}

} // namespace runa
