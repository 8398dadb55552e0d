// Untrusted dialog documents: the text passes the nesting check, becomes a
// state and a dialog built off-screen, which shows its first page, moves
// forward three times and exports itself; the export is the same twice and
// holds no "onValue". Bad documents end in a parse error, never a crash.

#include "dialogs/Dialog.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzText.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // made once and kept to the end: shutting the toolkit down at exit races its singletons
    static const auto* gui = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused(gui);

    juce::var document;

    if (runa::multipage::State::parseJSON(fuzztext::toText(data, size), document).failed())
        return 0;

    runa::multipage::State::Ptr state = new runa::multipage::State(document);

    {
        runa::multipage::Dialog dialog(document, *state, true);
        dialog.applyStyle();
        dialog.refreshCurrentPage();

        for (int i = 0; i < 3; ++i)
            dialog.navigate(true);

        const auto first = juce::JSON::toString(dialog.exportAsJSON(), true);
        FUZZ_CHECK(first == juce::JSON::toString(dialog.exportAsJSON(), true));
        FUZZ_CHECK(!first.contains("\"onValue\""));
    }

    state->finish();
    return 0;
}
