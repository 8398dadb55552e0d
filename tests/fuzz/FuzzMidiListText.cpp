// Untrusted text as the saved state of a script MIDI list.

#include "scripting/api/MidiList.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzText.h"

#include <cstddef>
#include <cstdint>

namespace
{

using List = runa::ScriptingObjects::MidiList;

int countSet(const List& l)
{
    int n = 0;

    for (int i = 0; i < List::NumEntries; ++i)
        n += l.getValue(i) != -1 ? 1 : 0;

    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto text = fuzztext::toText(data, size);

    juce::ReferenceCountedObjectPtr<List> list(new List(nullptr));
    list->fill(5);
    list->restoreFromBase64String(text);
    FUZZ_CHECK(list->getNumSetValues() == countSet(*list));

    // the written text is read back to the same table, whatever the table holds
    const auto written = list->getBase64String();
    FUZZ_CHECK(written.length() == 684);

    juce::ReferenceCountedObjectPtr<List> copy(new List(nullptr));
    copy->restoreFromBase64String(written);

    for (int i = 0; i < List::NumEntries; ++i)
        FUZZ_CHECK(copy->getValue(i) == list->getValue(i));

    FUZZ_CHECK(copy->getNumSetValues() == list->getNumSetValues());
    FUZZ_CHECK(copy->getBase64String() == written);
    return 0;
}
