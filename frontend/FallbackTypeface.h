#pragma once

#include <juce_graphics/juce_graphics.h>

#include <utility>
#include <vector>

namespace runa
{

/** A typeface that draws the characters its face has through that face and
    every other one through a system face that has it, which the system's
    font configuration finds (`Platform::findFontFileForCharacter`): text
    beyond the face's characters (Chinese beside a Latin face) shows its
    glyphs instead of the face's empty boxes. A character no system face has
    keeps the face's box.

    What the face covers lays out and draws exactly as through the face
    itself (its glyphs, advances and kerning); a run of other characters
    takes the system face's glyphs and advances, scaled as the face's are (to
    the height of the font), on the same baseline. The system faces are made
    from their files on first need, once per process and file, and kept
    until the toolkit shuts down. Any thread but the audio thread: the
    glyph work of every fallback typeface is done under one lock, since the
    toolkit's typefaces load their glyphs on first use without one.
*/
class FallbackTypeface : public juce::Typeface
{
public:
    /** The code points a face has, as sorted, disjoint, inclusive ranges. */
    using CharacterRanges = std::vector<std::pair<juce::juce_wchar, juce::juce_wchar>>;

    /** The face of font file bytes with the fallback; null when they hold no
        font, and the plain face when its characters cannot be read. */
    static juce::Typeface::Ptr fromFontData(const void* data, size_t size);

    /** The toolkit's typeface of a system font with the fallback, its
        characters read from the file the font configuration gives for it;
        the typeface as it is when there is none. */
    static juce::Typeface::Ptr wrapping(juce::Typeface::Ptr systemTypeface);

    /** The font at its height and style in its typeface with the fallback. */
    static juce::Font withFallback(const juce::Font& font);

    /** The characters of font file bytes; empty when they cannot be read. */
    static CharacterRanges readCharacters(const void* data, size_t size);

    FallbackTypeface(juce::Typeface::Ptr face, CharacterRanges characters);

    /** Whether the face itself has the character (control characters count
        as its own). */
    bool hasOwnGlyph(juce::juce_wchar c) const noexcept;

    const juce::Typeface::Ptr& getFace() const noexcept { return face; }

    float getAscent() const override { return face->getAscent(); }
    float getDescent() const override { return face->getDescent(); }
    float getHeightToPointsFactor() const override { return face->getHeightToPointsFactor(); }
    bool isHinted() const override { return face->isHinted(); }

    float getStringWidth(const juce::String& text) override;
    void getGlyphPositions(const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override;
    bool getOutlineForGlyph(int glyphNumber, juce::Path& path) override;
    juce::EdgeTable* getEdgeTableForGlyph(int glyphNumber, const juce::AffineTransform& transform,
                                          float fontHeight) override;

private:
    /** The system face for a character the face lacks, as its index in the
        process's list; -1 when there is none. */
    int findFallback(juce::juce_wchar c) const;

    juce::Typeface::Ptr face;
    CharacterRanges characters;
    bool bold = false;

    // the printable Latin-1 characters' answers, read without a search
    bool ownLatin[256] = {};
};

} // namespace runa
