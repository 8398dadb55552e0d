// Untrusted custom fonts: the bytes are the data of a "Font" child of the
// controller's "CustomFonts" tree, as a plug-in state or a project carries
// it. The registry loads or skips it, and widths measured in it are finite.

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

    return 0;
}
