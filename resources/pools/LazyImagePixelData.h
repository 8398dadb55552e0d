#pragma once

#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <mutex>

namespace runa
{

/** The pixels of an encoded picture, decoded the first time anything reads, writes or draws them.

    Size and format are known from the file's header, so an image made from it answers them at once. Should
    the bytes decode to nothing, or to another size or format, the image is transparent black of the size it
    promised. Decoding is safe from any thread. */
class LazyImagePixelData : public juce::ImagePixelData
{
public:
    using Decoder = juce::Image (*)(const void* data, size_t size);

    LazyImagePixelData(juce::Image::PixelFormat format, int width, int height, juce::MemoryBlock encodedBytes,
                       Decoder decoder);

    /** An image over new lazy pixel data. */
    static juce::Image createImage(juce::Image::PixelFormat format, int width, int height,
                                   juce::MemoryBlock encodedBytes, Decoder decoder);

    /** An image over encoded bytes it does not own and never copies: they must stay in place for the rest of
        the process (data compiled into the program). */
    static juce::Image createImageOverPermanentBytes(juce::Image::PixelFormat format, int width, int height,
                                                     const void* encodedData, size_t numBytes, Decoder decoder);

    std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override;
    juce::ImagePixelData::Ptr clone() override;
    std::unique_ptr<juce::ImageType> createType() const override;
    void initialiseBitmapData(juce::Image::BitmapData& bitmap, int x, int y,
                              juce::Image::BitmapData::ReadWriteMode mode) override;

    bool isDecoded() const noexcept { return decodedFlag.load(std::memory_order_acquire); }

    /** Decodes the lazy, undecoded pictures among these on worker threads of the process, so that a first draw
        finds them ready; other images are left alone. A reader that comes while a picture is being decoded waits
        for it instead of decoding it again. The workers wait for more when nothing is left, and the process
        ends and joins them at its end. */
    static void decodeAhead(const juce::Array<juce::Image>& images);

private:
    juce::ImagePixelData& getDecoded();

    std::mutex decodeLock;
    juce::MemoryBlock bytes;
    const void* encoded = nullptr; // the owned bytes, or permanent ones
    size_t numEncoded = 0;
    Decoder decoder;
    juce::ImagePixelData::Ptr decoded;
    std::atomic<bool> decodedFlag{false};

    JUCE_DECLARE_NON_COPYABLE(LazyImagePixelData)
};

} // namespace runa
