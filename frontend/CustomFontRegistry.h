#pragma once

#include "frontend/CustomFontEntry.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace runa
{

/** The controller's custom typefaces, loaded from a "CustomFonts" tree (one
    "Font" child per font file: "Name", "Data", "Size", optional "FontId"),
    in load order, plus a default entry "Oxygen" on the default typeface,
    which answers text widths for unknown names. It also holds the global
    font the framework's look-and-feel draws with.

    Fonts are loaded on the message thread, or by the first lookup after
    restoreOnFirstUse(); the lookups may run on any thread but the audio
    thread. Typefaces are made on first use (the
    default entry's too), so loading fonts and measuring text in them never
    start the toolkit's scan of the system fonts.
*/
class CustomFontRegistry
{
public:
    static constexpr float DefaultGlobalFontHeight = 13.0f;
    static constexpr float NamedGlobalFontHeight = 14.0f;

    CustomFontRegistry();
    ~CustomFontRegistry();

    /** Replaces the stored tree and the loaded fonts with the tree's. Loading
        stops at the first child without binary "Data"; a ".woff" file or
        data that is no readable font is skipped. The result names every
        font that was not loaded. The tree is kept as given, not copied: the
        caller hands over a tree it no longer changes. */
    juce::Result restore(const juce::ValueTree& customFonts);

    /** The tree a source gives, restored when the registry is first asked
        for anything (on that thread), with its result handed to the report;
        a restore() before then replaces it. The source is called once. */
    void restoreOnFirstUse(std::function<juce::ValueTree()> source,
                           std::function<void(const juce::Result&)> report = {});

    /** A copy of the stored tree. */
    juce::ValueTree exportAsValueTree() const;

    /** Appends every loaded entry's name in load order. */
    void fillWithCustomFonts(juce::StringArray& names) const;

    /** The typeface of the first entry with that name, or null; it is made
        here if this is its first use. */
    juce::Typeface::Ptr getFont(const juce::String& name) const;

    /** The same entry's typeface as it is kept, for holders that make it only
        when they draw. */
    std::shared_ptr<const CustomFontEntry::LazyTypeface> getLazyFont(const juce::String& name) const;

    /** "Default": the global font as it is; an alias: its typeface at the
        height; otherwise the name without " Bold" and " Italic" as a loaded
        or system font at the height, in those styles. */
    juce::Font getFontFromString(const juce::String& name, float height) const;

    /** Empty: the default typeface at height 13; else the named font at 14. */
    void setGlobalFont(const juce::String& name);
    juce::Font getGlobalFont() const;

    /** The width of the text in the first entry whose name or typeface name
        is the font name, else in the default entry. */
    float getStringWidth(const juce::String& text, const juce::String& fontName, float height,
                         float extraSpacing) const;

    int getNumEntries() const;

    /** The advances of a system typeface, read from its font file where
        the system's font configuration finds it, else through the typeface. */
    static CustomFontEntry::Advances measureSystemTypeface(const juce::Typeface::Ptr& typeface);

private:
    juce::Result load(const juce::ValueTree& customFonts);
    void restorePending() const;

    const CustomFontEntry& getDefaultEntry() const;
    const CustomFontEntry* findByName(const juce::String& name) const;

    // a restore waiting for the first use; taken before the lock below
    mutable std::mutex pendingLock;
    mutable std::atomic<bool> pending{false};
    std::function<juce::ValueTree()> pendingSource;
    std::function<void(const juce::Result&)> pendingReport;

    mutable juce::ReadWriteLock lock;
    juce::ValueTree storedTree{"CustomFonts"};
    std::vector<CustomFontEntry> entries;
    mutable std::unique_ptr<CustomFontEntry> defaultEntry; // made on first use
    juce::Font globalFont{DefaultGlobalFontHeight};

    JUCE_DECLARE_NON_COPYABLE(CustomFontRegistry)
};

} // namespace runa
