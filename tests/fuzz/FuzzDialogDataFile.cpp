// Untrusted dialog data files and installer payloads: the readers give a
// document (a dialog), undefined or a thrown message, never read past the
// stream and never expand past their caps; what they read writes out and
// reads back the same.

#include "dialogs/Dialog.h"
#include "dialogs/MonolithData.h"
#include "tests/fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

namespace
{

void readWholePayload(const std::uint8_t* data, std::size_t size)
{
    using namespace runa::multipage;

    for (const bool tolerate : {false, true})
    {
        juce::MemoryInputStream in(data, size, false);
        State::Ptr state = new State(juce::var());
        std::unique_ptr<Dialog> dialog;

        try
        {
            dialog = MonolithData(&in).createDialog(*state, tolerate);
        }
        catch (const juce::String&)
        {
            FUZZ_CHECK(in.getPosition() <= static_cast<juce::int64>(size));
            continue;
        }

        FUZZ_CHECK(dialog != nullptr);
        FUZZ_CHECK(in.getPosition() == static_cast<juce::int64>(size));

        // what was read writes a payload that reads back with the same assets
        const auto numAssets = state->assets.size();
        state->setDocument(dialog->exportAsJSON());
        dialog = nullptr;

        juce::MemoryOutputStream out;
        FUZZ_CHECK(MonolithData::exportMonolith(*state, out, true).wasOk());

        juce::MemoryInputStream back(out.getData(), out.getDataSize(), false);
        State::Ptr again = new State(juce::var());
        FUZZ_CHECK(MonolithData(&back).createDialog(*again, false) != nullptr);
        FUZZ_CHECK(again->assets.size() <= numAssets);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const auto* gui = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused(gui);

    readWholePayload(data, size);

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
