// Untrusted custom fonts: the bytes are the data of a "Font" child of the
// controller's "CustomFonts" tree, as a plug-in state or a project carries
// it. The registry loads or skips it, widths measured in it are finite, and
// text laid out in it (with characters taken from a system face) has one
// glyph a character.

#include "frontend/CustomFontRegistry.h"
#include "tests/fuzz/FuzzCheck.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 1024 * 1024)
        return 0;

    static auto* messageManager = juce::MessageManager::getInstance();
    juce::ignoreUnused(messageManager);

    juce::ValueTree font("Font");
    font.setProperty("Name", "Fuzz.ttf", nullptr);
    font.setProperty("FontId", "Fuzz", nullptr);
    font.setProperty("Data", juce::var(juce::MemoryBlock(data, size)), nullptr);
    font.setProperty("Size", static_cast<int>(size), nullptr);

    juce::ValueTree fonts("CustomFonts");
    fonts.appendChild(font, nullptr);

    runa::CustomFontRegistry registry;
    registry.restore(fonts);

    for (const auto* name : {"Fuzz", "Fuzz.ttf", "Fuzz Bold"})
    {
        registry.getFont(name);
        FUZZ_CHECK(std::isfinite(registry.getFontFromString(name, 14.0f).getHeight()));

        const auto width = registry.getStringWidth("Bow the strings", name, 14.0f, 0.0f);
        FUZZ_CHECK(std::isfinite(width) && width >= 0.0f);
    }

    // laid out, with a character the font may lack and a system face may give
    if (auto typeface = registry.getFont("Fuzz"))
    {
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        const auto text = juce::String(juce::CharPointer_UTF8("Bow \xe9\x9f\xb3 \xc3\xbc"));
        typeface->getGlyphPositions(text, glyphs, offsets);
        FUZZ_CHECK(glyphs.size() == text.length() && offsets.size() == glyphs.size() + 1);
        juce::Path outline;

        for (const auto glyph : glyphs)
            typeface->getOutlineForGlyph(glyph, outline);
    }

    return 0;
}
