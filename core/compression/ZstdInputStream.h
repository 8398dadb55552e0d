#pragma once

#include <juce_core/juce_core.h>

#include <memory>

struct ZSTD_DCtx_s;

namespace zstd
{

/** Decompresses the zstd frames read from a source stream it owns.

    The decompressed length is unknown until the end (getTotalLength gives -1), the position counts the
    decompressed bytes delivered, and the stream cannot seek. zstd errors are thrown as their names
    (juce::String).
*/
class ZstdInputStream : public juce::InputStream
{
public:
    explicit ZstdInputStream(juce::InputStream* source);
    ~ZstdInputStream() override;

    juce::int64 getTotalLength() override { return -1; }
    bool isExhausted() override { return endReached; }
    int read(void* destBuffer, int maxBytesToRead) override;
    juce::int64 getPosition() override { return position; }
    bool setPosition(juce::int64) override { return false; }

private:
    std::unique_ptr<juce::InputStream> source;
    ZSTD_DCtx_s* stream = nullptr;
    juce::HeapBlock<char> inputBuffer;
    size_t inputSize = 0;
    size_t inputPosition = 0;
    juce::int64 position = 0;
    bool endReached = false;

    JUCE_DECLARE_NON_COPYABLE(ZstdInputStream)
};

} // namespace zstd
