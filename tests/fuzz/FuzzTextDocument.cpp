// Random edit sequences on the code editor's text document, the bytes
// choosing each step: carets, typing, deleting, undo and redo, outside edits,
// folds, wrap widths, tokens and navigation. After every step the line cache
// equals the code document, every selection lies inside it and the row
// positions hold; without lone carriage returns undoing everything restores
// the first text.

#include "frontend/MainController.h"
#include "tests/ProductFonts.h"
#include "tests/editors/code/DocumentSteps.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzFolder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{

juce::Font getCodeFont()
{
    // the controller's settings go to a home folder of this process, never the real one
    static const bool homeSet = []
    {
        const auto home = fuzzfolder::makeProcessFolder("runa-fuzz-text-document-");
        return ::setenv("HOME", home.getFullPathName().toRawUTF8(), 1) == 0;
    }();

    static auto* gui = new juce::ScopedJuceInitialiser_GUI();
    static const juce::Font font = []
    {
        runa::MainController mc;
        const bool loaded = runa::test::loadProductFonts(mc);
        return loaded ? juce::Font(mc.getFont("Consolas")).withHeight(19.0f) : juce::Font(19.0f);
    }();

    juce::ignoreUnused(homeSet, gui);
    return font;
}

/** Takes the step choices from the bytes; false once they are used up. */
struct ByteChoices
{
    int operator()(int limit)
    {
        if (limit <= 1 || position >= size)
        {
            exhausted = exhausted || position >= size;
            return 0;
        }

        int value = data[position++];

        if (limit > 256 && position < size)
            value = value * 256 + data[position++];

        return value % limit;
    }

    const std::uint8_t* data;
    std::size_t size, position = 0;
    bool exhausted = false;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto font = getCodeFont();
    ByteChoices choices{data, size};
    const bool loneCarriageReturns = choices(2) == 1;

    mcl::test::DocumentSteps steps(loneCarriageReturns ? "a\rb\r\nc\n\rd" : "f(a)\n{\n\tx = a;\r\n}\n", font,
                                   loneCarriageReturns);
    const auto choose = [&choices](int limit) { return choices(limit); };

    for (int i = 0; i < 2000 && !choices.exhausted; ++i)
    {
        steps.step(choose);
        FUZZ_CHECK(steps.check().isEmpty());
    }

    if (!loneCarriageReturns)
        FUZZ_CHECK(steps.undoAll().isEmpty());

    return 0;
}
