#pragma once

#include "ui/data/RLottieManager.h"

#include <juce_graphics/juce_graphics.h>

#include <memory>

namespace runa
{

/** One vector animation with its frame state and a canvas it renders into. */
class RLottieAnimation
{
public:
    using Ptr = std::unique_ptr<RLottieAnimation>;

    RLottieAnimation(RLottieManager* manager, const juce::String& data);
    ~RLottieAnimation();

    void setSize(int w, int h);
    void setScaleFactor(float newScaleFactor);

    /** Limited to 0..getNumFrames(). */
    void setFrame(int frame);

    int getNumFrames() const noexcept { return numFrames; }
    double getFrameRate() const noexcept { return frameRate; }
    int getCurrentFrame() const noexcept { return currentFrame; }

    /** True when the data made an animation and the canvas exists. */
    bool isValid() const;

    /** Draws the current frame with its top-left corner at the point. */
    void render(juce::Graphics& g, juce::Point<int> topLeft);

private:
    int width = 0;
    int height = 0;
    float scaleFactor = 1.0f;
    int lastRenderedFrame = -1;
    int currentFrame = 0;
    int numFrames = 0;
    double frameRate = 0.0;
    juce::Image canvas;
    void* animationHandle = nullptr;
    juce::WeakReference<RLottieManager> manager;

    JUCE_DECLARE_WEAK_REFERENCEABLE(RLottieAnimation)
    JUCE_DECLARE_NON_COPYABLE(RLottieAnimation)
};

} // namespace runa
