#pragma once

// Loads the two fonts the product embeds for code and headings, "Consolas"
// (DejaVu Sans Mono) and "Lato Bold", into a controller's font registry
// from the system's copies of the same files; with "Lato" they can become
// the framework's global typefaces.

#include "frontend/CustomFontRegistry.h"
#include "frontend/GlobalTypefaces.h"
#include "frontend/MainController.h"

#include <initializer_list>
#include <utility>

namespace runa
{
namespace test
{

using FontFiles = std::initializer_list<std::pair<const char*, const char*>>;

/** The "CustomFonts" tree of font files under their ids; invalid when a file is missing. */
inline juce::ValueTree createFontTree(FontFiles files)
{
    juce::ValueTree fonts("CustomFonts");

    for (const auto& [path, id] : files)
    {
        juce::MemoryBlock data;

        if (!juce::File(path).loadFileAsData(data))
            return {};

        juce::ValueTree font("Font");
        font.setProperty("Name", "{PROJECT_FOLDER}" + juce::File(path).getFileName(), nullptr);
        font.setProperty("FontId", id, nullptr);
        font.setProperty("Size", static_cast<int>(data.getSize()), nullptr);
        font.setProperty("Data", juce::var(data), nullptr);
        fonts.appendChild(font, nullptr);
    }

    return fonts;
}

/** Loads font files into the controller's registry under their ids. */
inline bool loadFontFiles(MainController& mc, FontFiles files)
{
    const auto fonts = createFontTree(files);

    if (!fonts.isValid())
        return false;

    mc.restoreCustomFontValueTree(fonts);

    for (const auto& f : files)
        if (mc.getFont(f.second) == nullptr)
            return false;

    return true;
}

constexpr const char* codeFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
constexpr const char* boldFontFile = "/usr/share/fonts/truetype/lato/Lato-Bold.ttf";
constexpr const char* regularFontFile = "/usr/share/fonts/truetype/lato/Lato-Regular.ttf";

/** False when a font file is missing (fonts-lato, fonts-dejavu-core). */
inline bool loadProductFonts(MainController& mc)
{
    return loadFontFiles(mc, {{codeFontFile, "Consolas"}, {boldFontFile, "Lato Bold"}});
}

/** The product fonts and "Lato", made the framework's global typefaces (once per
    process, as the plug-in's start-up does); false when a font file is missing. */
inline bool makeGlobalTypefaces(MainController& mc)
{
    return loadFontFiles(mc, {{codeFontFile, "Consolas"}, {boldFontFile, "Lato Bold"}, {regularFontFile, "Lato"}}) &&
           GlobalTypefaces::makeOnce(mc.getFontRegistry());
}

/** The same without a controller, from a registry of their own. */
inline bool makeGlobalTypefaces()
{
    const auto fonts =
        createFontTree({{codeFontFile, "Consolas"}, {boldFontFile, "Lato Bold"}, {regularFontFile, "Lato"}});

    if (!fonts.isValid())
        return false;

    CustomFontRegistry registry;
    registry.restore(fonts);
    return GlobalTypefaces::makeOnce(registry);
}

} // namespace test
} // namespace runa
