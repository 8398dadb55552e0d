#pragma once

#include "ui/data/RLottieManager.h"

#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <memory>

struct Lottie_Animation_S;

namespace runa
{

/** One vector animation with its frame state and a canvas it renders into.

    The data is the animation's JSON, or the memory-block text form of a zstd
    frame holding it. Message thread only.
*/
class RLottieAnimation
{
public:
    using Ptr = std::unique_ptr<RLottieAnimation>;

    /** Compressed data expanding to more than this is refused. */
    static constexpr size_t MaxExpandedSize = 4 * 1024 * 1024;

    /** A canvas side (after scaling) beyond this makes no canvas. */
    static constexpr int MaxCanvasSide = 8192;

    /** Handed to the library as the folder of external images: a file's
        child, so no image outside the data itself is ever read. */
    static constexpr const char* ResourcePath = "/dev/null/";

    RLottieAnimation(RLottieManager* manager, const juce::String& data);
    ~RLottieAnimation();

    /** Text starting with '{' as it stands; else the expansion of the text's
        memory-block form (empty when that fails or is too big); else the text
        unchanged. */
    static juce::String decodeAnimationText(const juce::String& data);

    /** The library's cache key of a JSON text: its SHA-256 digest in hex. */
    static juce::String getCacheKey(const juce::String& json);

    void setSize(int w, int h);
    void setScaleFactor(float newScaleFactor);

    /** Limited to 0..getNumFrames(). */
    void setFrame(int frame);

    int getNumFrames() const noexcept { return numFrames; }
    double getFrameRate() const noexcept { return frameRate; }
    int getCurrentFrame() const noexcept { return currentFrame; }
    float getScaleFactor() const noexcept { return scaleFactor; }
    const juce::Image& getCanvas() const noexcept { return canvas; }

    /** The manager the animation was made for; null once it is gone. */
    RLottieManager* getManager() const noexcept { return manager.get(); }

    /** True when the data made an animation and the canvas exists. */
    bool isValid() const;

    /** Draws the current frame with its top-left corner at the point; the
        library runs only when the frame differs from the one last drawn. */
    void render(juce::Graphics& g, juce::Point<int> topLeft);

    /** Draws a frame into the pixels of an ARGB image line by line at the
        image's line stride; the library clears the whole stride of each line,
        so in a section of a larger image the rest of its lines is cleared.
        False without a handle or for other pixel formats. */
    bool renderFrame(int frame, juce::Image& target) const;

private:
    int width = 0;
    int height = 0;
    float scaleFactor = 1.0f;
    int lastRenderedFrame = -1;
    int currentFrame = 0;
    int numFrames = 0;
    double frameRate = 0.0;
    juce::Image canvas;
    Lottie_Animation_S* animationHandle = nullptr;
    juce::WeakReference<RLottieManager> manager;

    JUCE_DECLARE_WEAK_REFERENCEABLE(RLottieAnimation)
    JUCE_DECLARE_NON_COPYABLE(RLottieAnimation)
};

} // namespace runa
