/*
 * Keeps a frame number for one animation: the timer or a normalised position changes it, and paint
 * passes it to the animation just before drawing. Loading swaps the animation, sets the number to
 * 0 and gives the new object the component's size.
 */
#include "ui/data/RLottieComponent.h"

#include <cmath>

namespace runa
{

RLottieComponent::RLottieComponent(RLottieManager* m) : manager(m)
{
    setOpaque(true);
}

RLottieComponent::~RLottieComponent()
{
    stopTimer();
}

juce::String RLottieComponent::decodeAnimationText(const juce::String& data)
{
    return RLottieAnimation::decodeAnimationText(data);
}

void RLottieComponent::loadAnimation(const juce::String& data, bool useHighResolution)
{
    animation = std::make_unique<RLottieAnimation>(manager.get(), data);

    if (useHighResolution)
        animation->setScaleFactor(2.0f);

    currentFrame = 0;
    resized();
    repaint();
}

void RLottieComponent::setBackgroundColour(juce::Colour newColour)
{
    backgroundColour = newColour;
    setOpaque(newColour.isOpaque());
    repaint();
}

void RLottieComponent::setFrameNormalised(double position)
{
    if (animation == nullptr)
        return;

    if (!std::isfinite(position))
        position = 0.0;

    const auto frames = animation->getNumFrames();
    // Position 1 gives the frame count itself, one past the last frame the timer reaches: with 60
    // frames, 0.5 gives 30 and 1.0 gives 60, and the next tick then goes to 61 % 60 = 1.
    currentFrame = juce::jlimit(0, frames, juce::roundToInt(frames * juce::jlimit(0.0, 1.0, position)));
    repaint();
}

double RLottieComponent::getFrameNormalised() const
{
    if (animation == nullptr || animation->getNumFrames() <= 0)
        return 0.0;

    return static_cast<double>(currentFrame) / animation->getNumFrames();
}

void RLottieComponent::play()
{
    // The interval is cut to whole milliseconds, so 60 frames a second run at 16 ms; very high
    // rates are held at 1 ms.
    if (animation != nullptr && animation->getFrameRate() > 0.0)
        startTimer(juce::jmax(1, static_cast<int>(1000.0 / animation->getFrameRate())));
}

void RLottieComponent::stop()
{
    stopTimer();
}

void RLottieComponent::timerCallback()
{
    if (animation == nullptr || animation->getNumFrames() <= 0)
        return;

    currentFrame = (currentFrame + 1) % animation->getNumFrames();
    repaint();
}

void RLottieComponent::resized()
{
    if (animation != nullptr)
        animation->setSize(getWidth(), getHeight());
}

void RLottieComponent::paint(juce::Graphics& g)
{
    g.fillAll(backgroundColour);

    if (animation != nullptr)
    {
        animation->setFrame(currentFrame);
        animation->render(g, {0, 0});
    }
}

} // namespace runa
