#pragma once

// Loads the two fonts the product embeds for code and headings, "Consolas"
// (DejaVu Sans Mono) and "Lato Bold", into a controller's font registry
// from the system's copies of the same files.

#include "frontend/MainController.h"

namespace runa
{
namespace test
{

/** False when a font file is missing (fonts-lato, fonts-dejavu-core). */
inline bool loadProductFonts(MainController& mc)
{
    const std::pair<const char*, const char*> files[] = {
        {"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", "Consolas"},
        {"/usr/share/fonts/truetype/lato/Lato-Bold.ttf", "Lato Bold"}};

    juce::ValueTree fonts("CustomFonts");

    for (const auto& [path, id] : files)
    {
        juce::MemoryBlock data;

        if (!juce::File(path).loadFileAsData(data))
            return false;

        juce::ValueTree font("Font");
        font.setProperty("Name", "{PROJECT_FOLDER}" + juce::File(path).getFileName(), nullptr);
        font.setProperty("FontId", id, nullptr);
        font.setProperty("Size", static_cast<int>(data.getSize()), nullptr);
        font.setProperty("Data", juce::var(data), nullptr);
        fonts.appendChild(font, nullptr);
    }

    mc.restoreCustomFontValueTree(fonts);
    return mc.getFont("Consolas") != nullptr && mc.getFont("Lato Bold") != nullptr;
}

} // namespace test
} // namespace runa
