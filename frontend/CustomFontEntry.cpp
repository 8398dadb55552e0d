/*
 * Keeps a table of character widths for a font, so that text can be measured without asking the
 * typeface. On Linux and BSD measureFontData() fills the table from the raw font bytes through
 * FreeType, once tablesFitTheData() has accepted them; elsewhere it leaves the slots at NaN, the
 * mark for "not measured". The constructors fill such slots through the typeface. A LazyTypeface
 * creates its typeface on the first get(), so a complete table puts that off until getTypeface()
 * is called.
 */
#include "frontend/CustomFontEntry.h"

#include "frontend/FallbackTypeface.h"

#include <cmath>
#include <limits>

#if JUCE_LINUX || JUCE_BSD
#include <ft2build.h>
#include FT_FREETYPE_H
#endif

namespace runa
{

namespace custom_font_entry_cpp_helpers
{
/** Blank to tilde not measured yet, every other slot 0. */
CustomFontEntry::Advances unmeasured()
{
    CustomFontEntry::Advances a{};

    // NaN serves as the mark because 0 is a valid width.
    for (int c = CustomFontEntry::FirstMeasured; c <= CustomFontEntry::LastMeasured; ++c)
        a[static_cast<size_t>(c)] = std::numeric_limits<float>::quiet_NaN();

    return a;
}

std::shared_ptr<const CustomFontEntry::LazyTypeface> madeAlready(juce::Typeface::Ptr tf)
{
    // Null stays null instead of becoming a wrapper around nothing, so the entry's own null checks
    // still work.
    if (tf == nullptr)
        return nullptr;

    return std::make_shared<const CustomFontEntry::LazyTypeface>(std::move(tf));
}
} // namespace custom_font_entry_cpp_helpers

// Members are initialised in the order of their declaration, so name and style must be declared
// before typeface, whose initialiser moves tf away.
CustomFontEntry::LazyTypeface::LazyTypeface(juce::Typeface::Ptr tf)
    : name(tf != nullptr ? tf->getName() : juce::String()), style(tf != nullptr ? tf->getStyle() : juce::String()),
      typeface(std::move(tf)), made(true)
{
}

CustomFontEntry::LazyTypeface::LazyTypeface(const juce::MemoryBlock& bytes, const juce::String& family,
                                            const juce::String& styleName)
    : data(bytes), name(family), style(styleName)
{
}

// One lock for all instances, so get() creates only one typeface at a time, even for different
// fonts.
std::mutex& CustomFontEntry::LazyTypeface::creationLock()
{
    static std::mutex m;
    return m;
}

juce::Typeface::Ptr CustomFontEntry::LazyTypeface::get() const
{
    // Pairs with the release store below: a thread that sees the flag set also sees the typeface
    // written before it, and needs no lock.
    if (!made.load(std::memory_order_acquire))
    {
        const std::lock_guard<std::mutex> sl(creationLock());

        // Another thread may have created the typeface while this one waited. Relaxed is enough
        // here, as the lock already orders the two.
        if (!made.load(std::memory_order_relaxed))
        {
            typeface = FallbackTypeface::fromFontData(data.getData(), data.getSize());
            // Set even if no typeface came out, so a failed creation is not tried again.
            made.store(true, std::memory_order_release);
        }
    }

    // written once, before the flag, and never again
    return typeface;
}

CustomFontEntry::CustomFontEntry(juce::Typeface::Ptr tf, const juce::Identifier& fontId)
    : id(fontId), typeface(custom_font_entry_cpp_helpers::madeAlready(std::move(tf))),
      advances(custom_font_entry_cpp_helpers::unmeasured())
{
    measureMissingThroughTypeface();
}

CustomFontEntry::CustomFontEntry(juce::Typeface::Ptr tf, const juce::Identifier& fontId, const Advances& measured)
    : id(fontId), typeface(custom_font_entry_cpp_helpers::madeAlready(std::move(tf))), advances(measured)
{
    measureMissingThroughTypeface();
}

// Widths already in the table are kept. The typeface is created here only if at least one slot is
// still NaN.
CustomFontEntry::CustomFontEntry(std::shared_ptr<const LazyTypeface> tf, const juce::Identifier& fontId,
                                 const Advances& measured)
    : id(fontId), typeface(std::move(tf)), advances(measured)
{
    measureMissingThroughTypeface();
}

juce::Typeface::Ptr CustomFontEntry::getTypeface() const
{
    return typeface != nullptr ? typeface->get() : nullptr;
}

bool CustomFontEntry::tablesFitTheData(const juce::MemoryBlock& data)
{
    const auto* bytes = static_cast<const juce::uint8*>(data.getData());
    const auto size = static_cast<juce::uint64>(data.getSize());

    // A read past the end gives 0, which as a version number is rejected below.
    const auto read32 = [&](juce::uint64 at) -> juce::uint64
    { return at + 4 <= size ? juce::ByteOrder::bigEndianInt(bytes + at) : 0; };

    const auto read16 = [&](juce::uint64 at) -> juce::uint64
    { return at + 2 <= size ? juce::ByteOrder::bigEndianShort(bytes + at) : 0; };

    // one font's directory: its version, then the tables' tags, sums, offsets and lengths
    const auto fontFits = [&](juce::uint64 start)
    {
        const auto version = read32(start);

        if (start + 12 > size ||
            (version != 0x00010000 && version != 0x4f54544f /* OTTO */ && version != 0x74727565 /* true */))
            return false;

        const auto numTables = read16(start + 4);

        // Twelve bytes of header and 16 for each table record: a font with 10 tables needs at
        // least 172 bytes.
        if (start + 12 + 16 * numTables > size)
            return false;

        for (juce::uint64 i = 0; i < numTables; ++i)
        {
            const auto record = start + 12 + 16 * i;

            // Added in 64 bits, so the sum can't wrap: 0xFFFFFFF0 + 0x20 would be just 0x10 in 32
            // bits and would seem to fit.
            if (read32(record + 8) + read32(record + 12) > size)
                return false;
        }

        return true;
    };

    if (size >= 12 && read32(0) == 0x74746366 /* ttcf */)
    {
        const auto numFonts = read32(8);

        if (numFonts == 0 || 12 + 4 * numFonts > size)
            return false;

        // One font that doesn't fit rejects the whole collection. The offsets count from the start
        // of the data, not from the collection's header.
        for (juce::uint64 i = 0; i < numFonts; ++i)
            if (!fontFits(read32(12 + 4 * i)))
                return false;

        return true;
    }

    return fontFits(0);
}

// True means that the font could be opened, not that each width is known: slots may still be NaN,
// and outside Linux and BSD all measured ones are. On failure the family and style strings are
// left untouched.
bool CustomFontEntry::measureFontData(const juce::MemoryBlock& data, Advances& result, juce::String* family,
                                      juce::String* style)
{
    result = custom_font_entry_cpp_helpers::unmeasured();

    if (data.getSize() < 12 || !tablesFitTheData(data))
        return false;

#if JUCE_LINUX || JUCE_BSD
    FT_Library library = nullptr;

    if (FT_Init_FreeType(&library) != 0)
        return false;

    FT_Face face = nullptr;
    // FreeType reads from the block in place, so data must stay alive until the face is released.
    // Index 0 takes the first font of a collection.
    const bool ok = FT_New_Memory_Face(library, static_cast<const FT_Byte*>(data.getData()),
                                       static_cast<FT_Long>(data.getSize()), 0, &face) == 0 &&
                    face != nullptr && face->num_charmaps > 0;

    // the names the toolkit's typeface takes from the face
    if (ok && family != nullptr)
        *family = juce::String(face->family_name != nullptr ? face->family_name : "");

    if (ok && style != nullptr)
        *style = juce::String(face->style_name != nullptr ? face->style_name : "");

    // the toolkit's typeface scales unscaled, unhinted outline advances by
    // the ascender-to-descender height
    if (ok && face->ascender != face->descender)
    {
        FT_Select_Charmap(face, FT_ENCODING_UNICODE);
        // An ascender of 800 and a descender of -200 make a height of 1000, so an advance of 500
        // units is stored as 0.5.
        const float scale = 1.0f / static_cast<float>(face->ascender - face->descender);
        constexpr auto flags = FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_IGNORE_TRANSFORM | FT_LOAD_NO_HINTING;

        for (int c = FirstMeasured; c <= LastMeasured; ++c)
        {
            // A character the font lacks gives index 0, so it gets the width of the font's
            // missing-glyph shape.
            const auto glyph = FT_Get_Char_Index(face, static_cast<FT_ULong>(c));

            if (FT_Load_Glyph(face, glyph, flags) == 0 && face->glyph->format == FT_GLYPH_FORMAT_OUTLINE)
                result[static_cast<size_t>(c)] = static_cast<float>(face->glyph->metrics.horiAdvance) * scale;
        }
    }

    // Tests the face and not ok, because a face without character maps was opened too and needs
    // releasing, before its library.
    if (face != nullptr)
        FT_Done_Face(face);

    FT_Done_FreeType(library);
    return ok;
#else
    juce::ignoreUnused(family, style);
    return true;
#endif
}

void CustomFontEntry::measureMissingThroughTypeface()
{
    for (int c = FirstMeasured; c <= LastMeasured; ++c)
    {
        auto& advance = advances[static_cast<size_t>(c)];

        if (std::isnan(advance))
        {
            // Fetched inside the check, so that a complete table doesn't cause a lazy typeface to
            // be created.
            const auto tf = getTypeface();
            advance = tf != nullptr ? tf->getStringWidth(juce::String::charToString(c)) : 0.0f;
        }

        // a broken font's metrics (an ascender below the descender, none at
        // all) give negative or endless widths: such a character takes none
        if (!std::isfinite(advance) || advance < 0.0f)
            advance = 0.0f;
    }

    if (typeface == nullptr)
        return;

    float lowercase = 0.0f;

    for (int c = 'a'; c <= 'z'; ++c)
        lowercase += advances[static_cast<size_t>(c)];

    // The mean width of the 26 lowercase letters stands in for characters beyond the table.
    fallbackAdvance = lowercase / static_cast<float>('z' - 'a' + 1);
}

juce::String CustomFontEntry::getName() const
{
    return id.isValid() && id.toString().isNotEmpty() ? id.toString() : getTypefaceName();
}

juce::String CustomFontEntry::getTypefaceName() const
{
    return typeface != nullptr ? typeface->getName() : juce::String();
}

bool CustomFontEntry::matches(const juce::String& fontName) const
{
    return getName() == fontName || getTypefaceName() == fontName;
}

// Both the widths and extraSpacing are fractions of the height, and the spacing follows the last
// character too. Widths of 0.5 and 0.6 with a spacing of 0.1 at height 20 give 1.3 * 20 = 26.
float CustomFontEntry::getStringWidth(const juce::String& text, float height, float extraSpacing) const
{
    float sum = 0.0f;

    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        // Lower control characters share slot 31, which unmeasured() sets to 0; with such a table
        // a line break adds only the spacing.
        if (c < 31)
            sum += advances[31];
        else if (c < NumAdvances)
            sum += advances[static_cast<size_t>(c)];
        else
            sum += fallbackAdvance;

        sum += extraSpacing;
    }

    return sum * height;
}

} // namespace runa
