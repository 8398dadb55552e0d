// Untrusted bytes as a ".qob" model bank: parsed from memory; a bank that is
// accepted must hold only entries within the format's limits and a map that
// points into them, and a refused one must be left empty.

#include "product/violin/Bank.h"
#include "tests/fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

using quarnorvel::Bank;

namespace
{

void checkAccepted(const Bank& bank)
{
    FUZZ_CHECK(!bank.entries.empty() && bank.entries.size() <= static_cast<std::size_t>(Bank::maxEntries));
    FUZZ_CHECK(bank.sampleRate > 8000.0);
    FUZZ_CHECK(bank.lowestNote >= 1 && bank.lowestNote <= bank.highestNote && bank.highestNote <= 127);

    for (const auto& e : bank.entries)
    {
        FUZZ_CHECK(e.note >= bank.lowestNote && e.note <= bank.highestNote);
        FUZZ_CHECK(e.layer >= 0 && e.layer < Bank::numLayers);
        FUZZ_CHECK(e.length >= Bank::minLength && e.length <= Bank::maxLength);
        FUZZ_CHECK(e.loopStart >= 0 && e.loopEnd <= e.length &&
                   std::int64_t{e.loopEnd} - e.loopStart >= Bank::minLoopLength);
        FUZZ_CHECK(e.samples.size() == 2u * static_cast<std::size_t>(e.length));
    }

    const Bank::Entry* first = bank.entries.data();
    const Bank::Entry* last = first + bank.entries.size();

    for (int note = 0; note < Bank::numNotes; ++note)
    {
        for (int layer = 0; layer < Bank::numLayers; ++layer)
        {
            const auto* e = bank.getEntry(note, layer);
            FUZZ_CHECK(e != nullptr && e >= first && e < last);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Bank bank;

    if (bank.readFromMemory(data, size))
    {
        checkAccepted(bank);
    }
    else
    {
        FUZZ_CHECK(bank.entries.empty());

        for (int note = 0; note < Bank::numNotes; ++note)
            FUZZ_CHECK(bank.getEntry(note, 0) == nullptr);
    }

    return 0;
}
