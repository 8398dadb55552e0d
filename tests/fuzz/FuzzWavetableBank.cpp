// Untrusted bytes as a wavetable bank: with a first byte of 0 the rest is a
// packed map file ("wavetables.rwm") whose index is read, otherwise a bank
// tree (".rwt") whose children become sounds. Every sound must keep its
// tables inside its data.

#include "core/valuetree/BinaryTreeReader.h"
#include "modules/synth/WavetableSynth.h"
#include "tests/fuzz/FuzzCheck.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>
#include <cstdint>

using namespace runa;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;

    if (data[0] == 0)
    {
        juce::MemoryInputStream in(data + 1, size - 1, false);
        const auto entries = WavetableMonolithHeader::readIndex(in, "QuarnOrvel");
        FUZZ_CHECK(entries.size() <= static_cast<int>(size));
        return 0;
    }

    const auto bank = valuetree::BinaryTreeReader::read(data + 1, size - 1);

    for (const auto& child : bank)
    {
        const WavetableSound::Ptr s = new WavetableSound(child);
        const int numTables = s->getTableAmount();
        const int length = s->getTableSize();

        if (length > 0)
        {
            FUZZ_CHECK(static_cast<std::int64_t>(numTables) * length <= s->getTotalSamples());

            for (int c = 0; c < (s->isStereo() ? 2 : 1); ++c)
            {
                const float* last = s->getWaveTableData(c, numTables - 1);
                FUZZ_CHECK(last != nullptr);
                volatile float v = last[length - 1];
                (void)v;
            }
        }
        else
        {
            FUZZ_CHECK(s->getWaveTableData(0, 0) == nullptr);
            FUZZ_CHECK(s->getTableLevel(0) == 0.0f);
        }

        FUZZ_CHECK(s->getMarkdownDescription().startsWith("### Wavetable Data"));
    }

    return 0;
}
