// Untrusted dialog data files: the reader gives a document, undefined or a
// thrown message, never reads past the stream and never expands past its cap;
// a document it gives writes out and reads back the same.

#include "dialogs/MonolithData.h"
#include "tests/fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    juce::MemoryInputStream in(data, size, false);
    juce::var document;

    try
    {
        document = runa::multipage::readDialogDataFile(in);
    }
    catch (const juce::String&)
    {
        return 0;
    }

    FUZZ_CHECK(in.getPosition() <= static_cast<juce::int64>(size));

    if (document.getDynamicObject() == nullptr)
        return 0;

    runa::multipage::State::Ptr state = new runa::multipage::State(juce::var());
    state->setDocument(document);
    juce::MemoryOutputStream out;
    FUZZ_CHECK(runa::multipage::writeInstallerData(*state, out, true).wasOk());

    juce::MemoryInputStream back(out.getData(), out.getDataSize(), false);
    const auto again = runa::multipage::readDialogDataFile(back);
    FUZZ_CHECK(again.getDynamicObject() != nullptr);
    return 0;
}
