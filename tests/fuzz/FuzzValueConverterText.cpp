// Untrusted converter texts as macro connections and MIDI-learn entries
// store them: reading never fails loudly, a converter read back writes a
// text that reads back to the same converter (the suffix is not read back),
// and unreadable text gives an inactive converter.

#include "core/util/ValueDisplayConverter.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzText.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace
{

bool sameConverter(const runa::ValueDisplayConverter& a, const runa::ValueDisplayConverter& b)
{
    return a.active == b.active && a.itemList == b.itemList && a.getStandardValueToText() == b.getStandardValueToText();
}

void checkConverter(const runa::ValueDisplayConverter& c)
{
    // the suffix is never read back
    FUZZ_CHECK(c.suffix.isEmpty());

    for (const auto& item : c.itemList)
        FUZZ_CHECK(item.trim().isNotEmpty());

    // what was read writes a text that reads back the same
    const auto again = runa::ValueDisplayConverter::fromCompactString(c.toCompactString());
    FUZZ_CHECK(sameConverter(c, again));

    // the conversions take any value
    if (c.valueToText)
    {
        c.valueToText(1234.5);
        c.valueToText(1.0e300);
        c.valueToText(-1.0e300);
        c.valueToText(std::nan(""));
    }

    if (c.textToValue)
        c.textToValue("12 kHz");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto text = fuzztext::toText(data, size);

    // the text as it is stored
    checkConverter(runa::ValueDisplayConverter::fromCompactString(text));

    // the bytes as the compressed payload of a stored text
    juce::MemoryBlock mb(data, size);
    checkConverter(runa::ValueDisplayConverter::fromCompactString(mb.toBase64Encoding()));

    // a converter made from the text: items from its lines, suffix from its first line
    runa::ValueDisplayConverter made;
    made.active = size % 2 == 0;
    // the blank lines left out as the list is made (removing them afterwards is quadratic)
    for (const auto& line : juce::StringArray::fromLines(text))
        if (line.trim().isNotEmpty())
            made.itemList.add(line.trim());

    made.suffix = made.itemList.isEmpty() ? juce::String() : made.itemList[0];
    made.setStandardFunctions(static_cast<runa::ValueDisplayConverter::StandardFunction>(size % 6));

    const auto back = runa::ValueDisplayConverter::fromCompactString(made.toCompactString());
    FUZZ_CHECK(sameConverter(made, back));

    return 0;
}
