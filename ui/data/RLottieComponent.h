#pragma once

#include "ui/data/RLottieAnimation.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

/** Plays or seeks within a vector animation: the timer steps frames, the
    normalised position seeks, and paint shows the current frame over the
    background colour. Message thread only.
*/
class RLottieComponent : public juce::Component, public juce::Timer
{
public:
    /** The manager may be null. */
    explicit RLottieComponent(RLottieManager* manager);
    ~RLottieComponent() override;

    /** The animation text the component loads (RLottieAnimation::decodeAnimationText). */
    static juce::String decodeAnimationText(const juce::String& data);

    /** Replaces the animation; high resolution renders a canvas of twice the
        size. Starts again at frame 0. */
    void loadAnimation(const juce::String& data, bool useHighResolution);

    /** Opaque exactly when the colour is. */
    void setBackgroundColour(juce::Colour newColour);
    juce::Colour getBackgroundColour() const noexcept { return backgroundColour; }

    /** The frame at round(frames x position), position limited to 0..1. */
    void setFrameNormalised(double position);

    /** The current frame over the frame count, or 0 without frames. */
    double getFrameNormalised() const;

    /** Steps one frame per 1000 / frame rate milliseconds. */
    void play();
    void stop();

    int getCurrentFrame() const noexcept { return currentFrame; }
    RLottieAnimation* getAnimation() const noexcept { return animation.get(); }

    void paint(juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

private:
    juce::Colour backgroundColour{0xff000000};
    int currentFrame = 0;
    RLottieAnimation::Ptr animation;
    juce::WeakReference<RLottieManager> manager;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RLottieComponent)
};

} // namespace runa
