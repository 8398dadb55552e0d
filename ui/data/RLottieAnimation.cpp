/*
 * Turns animation text into an rlottie handle and draws its frames through an off-screen ARGB
 * canvas. The constructor decodes and loads the text, setSize() and setScaleFactor() shape the
 * canvas, and setFrame() picks the frame. render() rasterises only when that frame differs from
 * the one the canvas holds. Without a handle or a canvas it draws nothing, so a size has to be set
 * first.
 */
#include "ui/data/RLottieAnimation.h"

#include "core/compression/ZCompressor.h"
#include "core/util/MemoryBlockText.h"
#include "core/util/Utf8.h"

#include <juce_cryptography/juce_cryptography.h>
#include <rlottie_capi.h>
#include <zstd.h>

#include <cmath>
#include <limits>

namespace runa
{

RLottieAnimation::RLottieAnimation(RLottieManager* m, const juce::String& data) : manager(m)
{
    auto json = decodeAnimationText(data);

    if (json.isEmpty())
        return;

    animationHandle = lottie_animation_from_data(json.toRawUTF8(), getCacheKey(json).toRawUTF8(), ResourcePath);

    if (animationHandle != nullptr)
    {
        // Limited before the cast, so a huge count becomes the largest int instead of wrapping to
        // a negative one.
        numFrames = static_cast<int>(juce::jmin<size_t>(lottie_animation_get_totalframe(animationHandle),
                                                        static_cast<size_t>(std::numeric_limits<int>::max())));
        frameRate = lottie_animation_get_framerate(animationHandle);

        // NaN, infinite and negative rates become 0, so code that divides by the rate has to allow
        // for 0.
        if (!std::isfinite(frameRate) || frameRate < 0.0)
            frameRate = 0.0;
    }
}

// The library is linked, so the handle goes whether or not the manager is still there.
RLottieAnimation::~RLottieAnimation()
{
    if (animationHandle != nullptr)
        lottie_animation_destroy(animationHandle);
}

// Text starting with "{" and text that does not decode to bytes come back unchanged. Decoded bytes
// must be a zstd frame holding UTF-8. An empty result means failure and leaves the constructor
// without a handle.
juce::String RLottieAnimation::decodeAnimationText(const juce::String& data)
{
    if (data.startsWithChar('{'))
        return data;

    juce::MemoryBlock frame;

    if (!MemoryBlockText::decode(data, frame))
        return data;

    if (frame.isEmpty())
        return {};

    // The size stated in the frame header is checked before anything is expanded, so a small input
    // cannot ask for more than MaxExpandedSize. A frame that states no size is refused as well.
    const auto contentSize = ZSTD_getFrameContentSize(frame.getData(), frame.getSize());

    if (contentSize == ZSTD_CONTENTSIZE_ERROR || contentSize == ZSTD_CONTENTSIZE_UNKNOWN ||
        contentSize > MaxExpandedSize)
        return {};

    zstd::ZCompressor<zstd::NoDictionaryProvider<void>> compressor(1, 0);
    juce::MemoryBlock expanded;
    juce::String text;

    if (compressor.expand(frame, expanded).failed())
        return {};

    // texts compressed by the framework's compressor end with their zero byte
    auto size = expanded.getSize();

    if (size > 0 && static_cast<const char*>(expanded.getData())[size - 1] == 0)
        --size;

    if (!Utf8::toText(expanded.getData(), size, text))
        return {};

    return text;
}

juce::String RLottieAnimation::getCacheKey(const juce::String& json)
{
    // rlottie can reuse a loaded model by its key, so the key comes from the content: equal texts
    // share one, different texts do not.
    return juce::SHA256(json.toRawUTF8(), json.getNumBytesAsUTF8()).toHexString();
}

// Keeps the logical size and gives the canvas the scaled one: 100 x 50 at scale 1.5 makes 150 x 75
// pixels. If the pixel size is unchanged, the canvas and its frame are kept.
void RLottieAnimation::setSize(int w, int h)
{
    width = w;
    height = h;

    const auto scaledWidth = juce::roundToInt(static_cast<double>(w) * scaleFactor);
    const auto scaledHeight = juce::roundToInt(static_cast<double>(h) * scaleFactor);

    if (canvas.isValid() && canvas.getWidth() == scaledWidth && canvas.getHeight() == scaledHeight)
        return;

    const bool fits =
        scaledWidth > 0 && scaledHeight > 0 && scaledWidth <= MaxCanvasSide && scaledHeight <= MaxCanvasSide;

    // A side that is zero, negative or too long leaves an invalid image, and isValid() stays false
    // until a fitting size is set.
    canvas = fits ? juce::Image(juce::Image::ARGB, scaledWidth, scaledHeight, true) : juce::Image();

    // a new canvas holds no frame yet
    lastRenderedFrame = -1;
}

void RLottieAnimation::setScaleFactor(float newScaleFactor)
{
    if (!std::isfinite(newScaleFactor) || newScaleFactor <= 0.0f)
        return;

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

bool RLottieAnimation::renderFrame(int frame, juce::Image& target) const
{
    // Other formats are refused because the renderer writes four bytes per pixel.
    if (animationHandle == nullptr || !target.isValid() || target.getFormat() != juce::Image::ARGB)
        return false;

    juce::Image::BitmapData pixels(target, juce::Image::BitmapData::writeOnly);

    // the library writes premultiplied 0xAARRGGBB words, the layout of an ARGB pixel
    lottie_animation_render(animationHandle, static_cast<size_t>(juce::jmax(0, frame)),
                            reinterpret_cast<uint32_t*>(pixels.data), static_cast<size_t>(pixels.width),
                            static_cast<size_t>(pixels.height), static_cast<size_t>(pixels.lineStride));
    return true;
}

void RLottieAnimation::render(juce::Graphics& g, juce::Point<int> topLeft)
{
    if (!isValid())
        return;

    // setSize() resets lastRenderedFrame to -1, which no limited frame number equals, so a new
    // canvas is always filled before it is drawn.
    if (currentFrame <= numFrames && currentFrame != lastRenderedFrame)
    {
        renderFrame(currentFrame, canvas);
        lastRenderedFrame = currentFrame;
    }

    // Undoes the canvas scale: 150 pixels at scale 1.5 cover 100 units. Scaling comes before the
    // translation, so topLeft itself is not scaled.
    if (scaleFactor != 1.0f)
        g.drawImageTransformed(canvas, juce::AffineTransform::scale(1.0f / scaleFactor)
                                           .translated(static_cast<float>(topLeft.x), static_cast<float>(topLeft.y)));
    else
        g.drawImageAt(canvas, topLeft.x, topLeft.y);
}

} // namespace runa
