#include "resources/pools/LazyImagePixelData.h"

namespace runa
{

LazyImagePixelData::LazyImagePixelData(juce::Image::PixelFormat format, int w, int h, juce::MemoryBlock encodedBytes,
                                       Decoder d)
    : juce::ImagePixelData(format, w, h), bytes(std::move(encodedBytes)), decoder(d)
{
}

juce::Image LazyImagePixelData::createImage(juce::Image::PixelFormat format, int w, int h,
                                            juce::MemoryBlock encodedBytes, Decoder d)
{
    if (w <= 0 || h <= 0 || d == nullptr)
        return {};

    return juce::Image(new LazyImagePixelData(format, w, h, std::move(encodedBytes), d));
}

juce::ImagePixelData& LazyImagePixelData::getDecoded()
{
    if (!decodedFlag.load(std::memory_order_acquire))
    {
        const std::lock_guard<std::mutex> sl(decodeLock);

        if (decoded == nullptr)
        {
            auto image = decoder(bytes.getData(), bytes.getSize());

            if (!image.isValid() || image.getFormat() != pixelFormat || image.getWidth() != width ||
                image.getHeight() != height)
            {
                juce::Image blank(pixelFormat, width, height, true, juce::SoftwareImageType());

                if (image.isValid())
                {
                    juce::Graphics g(blank);
                    g.drawImageAt(image, 0, 0);
                }

                image = blank;
            }

            decoded = image.getPixelData();
            bytes.reset();
            decodedFlag.store(true, std::memory_order_release);
        }
    }

    return *decoded;
}

std::unique_ptr<juce::LowLevelGraphicsContext> LazyImagePixelData::createLowLevelContext()
{
    auto& pixels = getDecoded();
    sendDataChangeMessage();
    return pixels.createLowLevelContext();
}

juce::ImagePixelData::Ptr LazyImagePixelData::clone()
{
    return getDecoded().clone();
}

std::unique_ptr<juce::ImageType> LazyImagePixelData::createType() const
{
    return std::make_unique<juce::SoftwareImageType>();
}

void LazyImagePixelData::initialiseBitmapData(juce::Image::BitmapData& bitmap, int x, int y,
                                              juce::Image::BitmapData::ReadWriteMode mode)
{
    getDecoded().initialiseBitmapData(bitmap, x, y, mode);

    if (mode != juce::Image::BitmapData::readOnly)
        sendDataChangeMessage();
}

} // namespace runa
