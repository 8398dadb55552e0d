#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

/** Fades the scroll bars registered with it in while they move and out to a faint trace shortly after;
    also gives them a thin, rounded look. Must outlive its bars or be destroyed before them. */
class ScrollbarFader : public juce::Timer, public juce::ScrollBar::Listener
{
public:
    /** The look of faded scroll bars. */
    class Laf : public juce::LookAndFeel_V4
    {
    public:
        void drawScrollbar(juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height,
                           bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool isMouseOver,
                           bool isMouseDown) override;

        /** The thumb rectangle that drawScrollbar fills. */
        static juce::Rectangle<float> getThumbArea(int x, int y, int width, int height, bool vertical, int thumbStart,
                                                   int thumbSize);

        juce::Colour bg{0x00000000};
    };

    ScrollbarFader() = default;
    ~ScrollbarFader() override;

    void addScrollBarToAnimate(juce::ScrollBar& bar);

    void scrollBarMoved(juce::ScrollBar* bar, double newRangeStart) override;

    /** Makes every bar opaque and waits 500 ms before fading. */
    void startFadeOut();

    void timerCallback() override;

    bool isFadingOut() const noexcept { return fadingOut; }

    Laf laf;

private:
    bool fadingOut = false;
    juce::Array<juce::Component::SafePointer<juce::ScrollBar>> scrollBars;

    JUCE_DECLARE_NON_COPYABLE(ScrollbarFader)
};

} // namespace runa
