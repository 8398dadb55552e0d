#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>

namespace runa
{

/** A custom typeface the controller loaded, with the alias it goes by and the
    advances of the printable ASCII characters, for quick text widths. */
class CustomFontEntry
{
public:
    static constexpr int NumAdvances = 128;
    static constexpr int FirstMeasured = 32; // blank
    static constexpr int LastMeasured = 126; // tilde

    using Advances = std::array<float, NumAdvances>;

    /** A typeface made from font file bytes the first time any thread asks
        for it, once (a FallbackTypeface, so that characters the font lacks
        come from a system face); readers never see it half made. Until then only the
        names read from the file are known, so loading fonts does not start
        the toolkit's font list, which scans every system font. Shared by the
        entries of every registry that loads the same bytes. */
    class LazyTypeface
    {
    public:
        /** A typeface made already. */
        explicit LazyTypeface(juce::Typeface::Ptr made);

        /** Bytes measureFontData() accepted, with the family and style
            names it read. */
        LazyTypeface(const juce::MemoryBlock& data, const juce::String& family, const juce::String& style);

        juce::Typeface::Ptr get() const;

        bool isMade() const noexcept { return made.load(std::memory_order_acquire); }

        const juce::String& getName() const noexcept { return name; }
        const juce::String& getStyle() const noexcept { return style; }
        const juce::MemoryBlock& getData() const noexcept { return data; }

        /** Held while a typeface is made here or by the registry: the toolkit
            creates its font list on first use without a lock. */
        static std::mutex& creationLock();

    private:
        juce::MemoryBlock data;
        juce::String name, style;
        mutable juce::Typeface::Ptr typeface;
        mutable std::atomic<bool> made{false};
    };

    CustomFontEntry() = default;

    /** Measures the characters blank to tilde at height 1; a null typeface
        leaves every advance 0. */
    CustomFontEntry(juce::Typeface::Ptr typeface, const juce::Identifier& id);

    /** Takes the advances measureFontData() read from the typeface's font
        file; those it could not read are measured through the typeface. */
    CustomFontEntry(juce::Typeface::Ptr typeface, const juce::Identifier& id, const Advances& measured);

    /** An entry whose typeface is made on first use; the advances come from
        measureFontData(), and only those it could not read make it now. */
    CustomFontEntry(std::shared_ptr<const LazyTypeface> typeface, const juce::Identifier& id, const Advances& measured);

    /** Whether the bytes are a font the platform can open, with the advances
        blank to tilde at height 1 as the typeface made from them has them,
        and its family and style names when asked for. It reads the advances
        only, not the outlines and kerning pairs that measuring through a
        typeface loads for every glyph; an advance it cannot read is NaN. */
    static bool measureFontData(const juce::MemoryBlock& data, Advances& advances, juce::String* family = nullptr,
                                juce::String* style = nullptr);

    /** Whether the bytes begin as a font file (TrueType, OpenType or a
        collection of them) whose table directory holds only tables that lie
        inside the bytes. measureFontData() refuses any other data: a table
        that claims more than the file holds makes the platform's reader
        allocate what it claims. */
    static bool tablesFitTheData(const juce::MemoryBlock& data);

    /** The typeface, made here if this is its first use; any thread but the
        audio thread. */
    juce::Typeface::Ptr getTypeface() const;

    const std::shared_ptr<const LazyTypeface>& getLazyTypeface() const noexcept { return typeface; }

    /** The alias when it has one, else the typeface's own name. */
    juce::String getName() const;

    juce::String getTypefaceName() const;

    /** Whether the name is this entry's name or its typeface's name. */
    bool matches(const juce::String& fontName) const;

    /** The width of the text at the height, each character adding the extra
        spacing: control characters (below 31) take slot 31, which is 0, as
        does delete. Characters beyond the table take the mean advance of the
        lowercase letters. The typeface is not touched here (its glyphs load
        lazily and are not safe to share across threads), so any thread may
        measure. */
    float getStringWidth(const juce::String& text, float height, float extraSpacing) const;

    float getAdvance(int slot) const noexcept
    {
        return slot >= 0 && slot < NumAdvances ? advances[static_cast<size_t>(slot)] : 0.0f;
    }

    const Advances& getAdvances() const noexcept { return advances; }

    /** The advance of a character beyond the table. */
    float getFallbackAdvance() const noexcept { return fallbackAdvance; }

    juce::Identifier id;

private:
    void measureMissingThroughTypeface();

    std::shared_ptr<const LazyTypeface> typeface;

    Advances advances{};
    float fallbackAdvance = 0.0f;
};

} // namespace runa
