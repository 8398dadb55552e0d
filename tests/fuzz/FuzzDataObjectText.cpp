// Untrusted text as the stored state of the shared data objects: the checked
// memory-block reader, table and slider-pack states, their script-array forms
// and audio-file reference texts.

#include "core/util/MemoryBlockText.h"
#include "tests/fuzz/FuzzCheck.h"
#include "ui/data/MultiChannelAudioBuffer.h"
#include "ui/data/SliderPackData.h"
#include "ui/data/Table.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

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
    FUZZ_CHECK(again == decoded);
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

// Well-formed UTF-8 (RFC 3629) without zero bytes: no overlong forms, no
// surrogates, nothing above U+10FFFF.
bool isWellFormedUtf8(const std::uint8_t* data, std::size_t size)
{
    std::size_t i = 0;

    while (i < size)
    {
        const auto b = data[i];

        if (b == 0)
            return false;

        if (b < 0x80)
        {
            ++i;
            continue;
        }

        int numExtra = 0;
        std::uint32_t lowest = 0;
        std::uint32_t c = 0;

        if ((b & 0xE0) == 0xC0)
        {
            numExtra = 1;
            lowest = 0x80;
            c = b & 0x1Fu;
        }
        else if ((b & 0xF0) == 0xE0)
        {
            numExtra = 2;
            lowest = 0x800;
            c = b & 0x0Fu;
        }
        else if ((b & 0xF8) == 0xF0)
        {
            numExtra = 3;
            lowest = 0x10000;
            c = b & 0x07u;
        }
        else
        {
            return false;
        }

        if (i + static_cast<std::size_t>(numExtra) >= size)
            return false;

        for (int k = 1; k <= numExtra; ++k)
        {
            const auto next = data[i + static_cast<std::size_t>(k)];

            if ((next & 0xC0) != 0x80)
                return false;

            c = (c << 6) | (next & 0x3Fu);
        }

        if (c < lowest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return false;

        i += static_cast<std::size_t>(numExtra) + 1;
    }

    return true;
}

// States reach the objects as JUCE strings, which must hold well-formed UTF-8:
// JUCE 7 overruns its buffers copying strings made from malformed UTF-8.
// Other input is read byte by byte as Latin-1 instead.
juce::String toText(const std::uint8_t* data, std::size_t size)
{
    if (isWellFormedUtf8(data, size))
        return juce::String::fromUTF8(reinterpret_cast<const char*>(data), static_cast<int>(size));

    std::vector<juce::juce_wchar> codePoints;

    for (std::size_t i = 0; i < size; ++i)
    {
        if (data[i] != 0)
            codePoints.push_back(data[i]);
    }

    codePoints.push_back(0);
    return juce::String(juce::CharPointer_UTF32(codePoints.data()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto text = toText(data, size);

    checkMemoryBlock(text);
    checkTable(text);
    checkSliderPack(text);
    checkAudioReference(text);
    return 0;
}
