#pragma once

#include <juce_core/juce_core.h>

#include <memory>

struct ZSTD_CCtx_s;

namespace zstd
{

/** Compresses what is written to it into zstd frames on a destination stream it owns.

    Each write is compressed and flushed through at once; flush() ends the frame, and a frame still open when the
    stream is destroyed is ended then. The frames record no content size. zstd errors are thrown as their names
    (juce::String).
*/
class ZstdOutputStream : public juce::OutputStream
{
public:
    ZstdOutputStream(juce::OutputStream* destination, int compressionLevel);
    ~ZstdOutputStream() override;

    void flush() override;
    bool setPosition(juce::int64) override { return false; }
    juce::int64 getPosition() override;
    bool write(const void* data, size_t numBytes) override;

private:
    bool compressAndWrite(const void* data, size_t numBytes, bool endFrame);

    std::unique_ptr<juce::OutputStream> destination;
    ZSTD_CCtx_s* stream = nullptr;
    juce::HeapBlock<char> outputBuffer;
    bool frameOpen = false;

    JUCE_DECLARE_NON_COPYABLE(ZstdOutputStream)
};

} // namespace zstd
