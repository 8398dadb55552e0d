// Untrusted text as the stored state of the shared data objects: the checked
// memory-block reader, table and slider-pack states, their script-array forms
// and audio-file reference texts.

#include "core/util/MemoryBlockText.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzText.h"
#include "ui/data/MultiChannelAudioBuffer.h"
#include "ui/data/SliderPackData.h"
#include "ui/data/Table.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{

void checkMemoryBlock(const juce::String& text)
{
    juce::MemoryBlock decoded;

    if (!runa::MemoryBlockText::decode(text, decoded))
        return;

    // what the reader accepts, the writer reproduces in a form it reads back the same
    juce::MemoryBlock again;
    FUZZ_CHECK(
        runa::MemoryBlockText::decode(runa::MemoryBlockText::encode(decoded.getData(), decoded.getSize()), again));
    // compared by hand: JUCE's comparison passes two empty blocks' null data to memcmp
    FUZZ_CHECK(again.getSize() == decoded.getSize() &&
               (decoded.isEmpty() || std::memcmp(again.getData(), decoded.getData(), decoded.getSize()) == 0));
}

void checkTable(const juce::String& text)
{
    runa::SampleLookupTable t;
    const auto before = t.exportData();

    if (!t.fromBase64String(text))
    {
        FUZZ_CHECK(t.exportData() == before);
        return;
    }

    for (int i = 0; i < runa::SampleLookupTable::TableSize; ++i)
        FUZZ_CHECK(std::isfinite(t.readData()[i]));

    runa::SampleLookupTable copy;
    FUZZ_CHECK(copy.restoreData(t.exportData()));
    FUZZ_CHECK(copy.exportData() == t.exportData());

    runa::Table::pointArrayFromBase64(text);
}

void checkSliderPack(const juce::String& text)
{
    runa::SliderPackData p;
    const auto before = p.toBase64String();

    if (!p.fromBase64String(text))
    {
        FUZZ_CHECK(p.toBase64String() == before);
        return;
    }

    FUZZ_CHECK(p.getNumSliders() > 0);

    runa::SliderPackData copy;
    FUZZ_CHECK(copy.fromBase64String(p.toBase64String()));
    FUZZ_CHECK(copy.getNumSliders() == p.getNumSliders());
    FUZZ_CHECK(std::memcmp(copy.getDataArray(), p.getDataArray(), sizeof(float) * (size_t)p.getNumSliders()) == 0);

    runa::SliderPackData::valueArrayFromBase64(text);
}

void checkAudioReference(const juce::String& text)
{
    runa::MultiChannelAudioBuffer::XYZProviderBase::getIdFromReference(text);

    // no provider is registered: any text loads nothing and is kept
    runa::MultiChannelAudioBuffer b;
    FUZZ_CHECK(!b.fromBase64String(text));
    FUZZ_CHECK(b.toBase64String() == text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto text = fuzztext::toText(data, size);

    checkMemoryBlock(text);
    checkTable(text);
    checkSliderPack(text);
    checkAudioReference(text);
    return 0;
}
