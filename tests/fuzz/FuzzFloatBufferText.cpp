// Untrusted text restored into a script float buffer: "Buffer" and the
// memory-block form of its samples.

#include "modules/dsp/VariantBuffer.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzText.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto text = fuzztext::toText(data, size);

    // restored into a buffer of its own and into a view that shares its samples
    juce::VariantBuffer::Ptr owner = new juce::VariantBuffer(3);
    juce::VariantBuffer::Ptr view = new juce::VariantBuffer(owner.get(), 1);

    for (auto* b : {owner.get(), view.get()})
    {
        const auto before = b->getNumSamples();
        bool restored = false;

        try
        {
            restored = b->fromBase64(text);
        }
        catch (const juce::String& message)
        {
            FUZZ_CHECK(message == "Too big");
            FUZZ_CHECK(b->getNumSamples() == before);
            continue;
        }

        if (!restored)
        {
            FUZZ_CHECK(b->getNumSamples() == before);
            continue;
        }

        FUZZ_CHECK(b->getNumSamples() <= juce::VariantBuffer::MaxBase64Bytes / 4);

        // what was restored is written back and read again bit for bit
        juce::VariantBuffer again(0);
        FUZZ_CHECK(again.fromBase64(b->toBase64()));
        FUZZ_CHECK(again.getNumSamples() == b->getNumSamples());
        FUZZ_CHECK(b->getNumSamples() == 0 ||
                   std::memcmp(again.getReadPointer(), b->getReadPointer(),
                               sizeof(float) * static_cast<std::size_t>(b->getNumSamples())) == 0);
    }

    // the owner's first samples stay readable through the view
    FUZZ_CHECK(view->getNumSamples() == 0 || view->getReadPointer() != nullptr);
    return 0;
}
