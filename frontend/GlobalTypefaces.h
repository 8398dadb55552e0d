#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

namespace runa
{

class CustomFontRegistry;

/** The typefaces the framework's looks draw their text with: Lato Bold and
    Lato Regular, and DejaVu Sans Mono for code in both weights. They are
    taken once from the fonts the plug-in embeds, so each font is loaded only
    once, and made when a getter first asks for it; until then (or in a process without them) every getter gives null
    and callers use the default typeface. They go when JUCE shuts down and are
    taken again at the next start-up.
*/
class GlobalTypefaces
{
public:
    /** Takes the registry's "Lato Bold", "Lato" and "Consolas" when all three
        are loaded and no typefaces are there yet. True when they are there
        afterwards. Message thread only. */
    static bool makeOnce(const CustomFontRegistry& fonts);

    /** Gives the "CustomFonts" tree the typefaces are taken from (as
        makeOnce() takes them) when a getter first asks and none are there;
        null takes nothing. */
    using FontSource = juce::ValueTree (*)();
    static void makeOnFirstUse(FontSource source);

    static juce::Typeface::Ptr globalBoldTypeface();
    static juce::Typeface::Ptr globalRegularTypeface();
    static juce::Typeface::Ptr globalCodeBoldTypeface();
    static juce::Typeface::Ptr globalCodeRegularTypeface();
};

} // namespace runa
