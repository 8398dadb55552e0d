// Untrusted bytes as a pool data stream: restored into a pool of every kind, every listed item loaded, and a
// stream that restores is written again and must restore to the same items.

#include "FuzzCheck.h"

#include "resources/pools/SharedPoolBase.h"

#include <cstddef>
#include <cstdint>

namespace
{

// Every pool is local to one call, so no state passes from one pool kind to the next.
template <typename PoolType>
void restoreAndLoadAll(const std::uint8_t* data, std::size_t size)
{
    PoolType pool(nullptr, nullptr);
    auto* provider = pool.getDataProvider();
    // The stream borrows the fuzzer's bytes without a copy, which holds because the pool dies
    // before the caller's buffer does.
    const auto restored = provider->restorePoolData(new juce::MemoryInputStream(data, size, false));

    if (restored.failed())
    {
        // A failed restore must not leave a half-filled list behind.
        FUZZ_CHECK(provider->getListOfEmbeddedReferences().isEmpty());
        return;
    }

    const auto references = provider->getListOfEmbeddedReferences();

    for (const auto& r : references)
    {
        std::unique_ptr<juce::MemoryInputStream> chunk(provider->createInputStreamForReference(r.getReferenceString()));

        // A listed reference may give no stream, but a chunk can't be larger than its source: 100
        // input bytes never yield 101.
        if (chunk != nullptr)
            FUZZ_CHECK(static_cast<std::int64_t>(chunk->getDataSize()) <= static_cast<std::int64_t>(size));

        provider->getMetadataForReference(r);
    }

    pool.loadAllFilesFromDataProvider();

    juce::MemoryBlock written;
    FUZZ_CHECK(provider->writePoolData(new juce::MemoryOutputStream(written, false), nullptr).wasOk());

    PoolType again(nullptr, nullptr);
    FUZZ_CHECK(again.getDataProvider()->restorePoolData(new juce::MemoryInputStream(written, true)).wasOk());
    // The expected count is what the pool holds after loading, not the length of the first list:
    // with 5 listed and 3 held as entries, 3 must come back.
    FUZZ_CHECK(again.getDataProvider()->getListOfEmbeddedReferences().size() == pool.getNumEntries());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    restoreAndLoadAll<runa::AdditionalDataPool>(data, size);
    restoreAndLoadAll<runa::MidiFilePool>(data, size);
    restoreAndLoadAll<runa::SampleMapPool>(data, size);
    restoreAndLoadAll<runa::ImagePool>(data, size);
    restoreAndLoadAll<runa::AudioSampleBufferPool>(data, size);
    return 0;
}
