#include "ui/data/RLottieAnimation.h"

namespace runa
{

// Nothing is rendered yet: no animation library is attached.
RLottieAnimation::RLottieAnimation(RLottieManager* m, const juce::String&) : manager(m) {}

RLottieAnimation::~RLottieAnimation() = default;

void RLottieAnimation::setSize(int w, int h)
{
    width = w;
    height = h;
}

void RLottieAnimation::setScaleFactor(float newScaleFactor)
{
    if (newScaleFactor != scaleFactor)
    {
        scaleFactor = newScaleFactor;
        setSize(width, height);
    }
}

void RLottieAnimation::setFrame(int frame)
{
    currentFrame = juce::jlimit(0, numFrames, frame);
}

bool RLottieAnimation::isValid() const
{
    return animationHandle != nullptr && canvas.isValid();
}

void RLottieAnimation::render(juce::Graphics&, juce::Point<int>) {}

} // namespace runa
