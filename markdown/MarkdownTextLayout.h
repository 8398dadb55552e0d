#pragma once

#include "markdown/MarkdownStyle.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace runa
{

/** One attributed block of a markdown page laid out into glyphs at a width:
    normal, code and link text kept apart so each is drawn in its style
    colour, with boxes behind code and links and the area of every link run. */
class MarkdownTextLayout
{
public:
    /** Width of a string in a font, in pixels. */
    using StringWidthFunction = std::function<float(const juce::Font&, const juce::String&)>;

    /** Where a link run lies and the characters of the block it covers. */
    struct LinkArea
    {
        juce::Rectangle<float> area;
        juce::Range<int> range;
    };

    /** The glyph number and width of each character of a font, and the width
        of each word, asked of the font and of the width callable once per
        font and character or word: a text has few fonts, and uses the same
        letters and words over and over. The layouts of one width callable
        may share one (the rows of a list or table). */
    class Measures
    {
    public:
        explicit Measures(StringWidthFunction f);

        struct Character
        {
            int glyph;
            float width;
        };

        struct FontMeasures
        {
            Character operator()(juce::juce_wchar c);
            float wordWidth(juce::CharPointer_UTF8 begin, juce::CharPointer_UTF8 end);

            juce::Font font;
            const StringWidthFunction* measure;
            std::unordered_map<juce::juce_wchar, Character> characters;
            std::unordered_map<std::string, float> words;
        };

        FontMeasures& forFont(const juce::Font& f);

    private:
        StringWidthFunction measure;
        std::vector<FontMeasures> fonts;

        JUCE_DECLARE_NON_COPYABLE(Measures)
    };

    MarkdownTextLayout() = default;

    /** Lays the block out at once; width 0 gives an empty layout. With
        plainLinks every glyph goes into the normal text. The measures, when
        given, are those of the same width callable. */
    MarkdownTextLayout(const juce::AttributedString& block, float width, StringWidthFunction measure,
                       bool plainLinks = false, Measures* shared = nullptr);

    /** The callable, or the toolkit's font widths when it is empty. */
    static StringWidthFunction withDefault(StringWidthFunction f);

    void addXOffset(float dx);
    void addYOffset(float dy);

    void draw(juce::Graphics& g) const;

    /** Draws a copy moved by the area's position. */
    void drawCopyWithOffset(juce::Graphics& g, juce::Rectangle<float> area) const;

    float getHeight() const;

    /** Gives each span whose character range matches a link run that run's
        area, moved down by yOffset. */
    template <typename SpanList>
    void updateLinkSpanAreas(SpanList& spans, float yOffset) const
    {
        const auto key = [](juce::Range<int> r)
        { return ((std::uint64_t)(std::uint32_t)r.getStart() << 32) | (std::uint32_t)r.getEnd(); };

        // the first span of each range, found once for all areas
        std::unordered_map<std::uint64_t, decltype(std::begin(spans))> firstSpanOf;

        for (auto s = std::begin(spans); s != std::end(spans); ++s)
            firstSpanOf.emplace(key(s->urlRange), s);

        for (const auto& la : linkAreas)
            if (const auto it = firstSpanOf.find(key(la.range)); it != firstSpanOf.end())
                it->second->area = la.area.translated(0.0f, yOffset);
    }

    /** Whether a font is the code font (the typeface of "Consolas"). */
    static bool isCodeFont(const juce::Font& f);

    /** An arrangement without glyphs that holds no storage: a new one makes
        room for 128 glyphs, and a page makes a layout for each row of its
        lists and tables. */
    static const juce::GlyphArrangement& noGlyphs();

    MarkdownStyle style;
    StringWidthFunction widthFunction;
    juce::GlyphArrangement normalText{noGlyphs()};
    juce::GlyphArrangement codeText{noGlyphs()};
    std::vector<juce::GlyphArrangement> linkTexts;
    juce::RectangleList<float> codeBoxes;
    juce::RectangleList<float> linkBoxes;
    std::vector<LinkArea> linkAreas;

private:
    /** The top and bottom of the glyphs' bounds, kept as they are placed and
        moved: asking each glyph's font again costs a lock per glyph. */
    struct Extent
    {
        void add(float glyphTop, float glyphWidth, float glyphHeight);

        float top = 0.0f, bottom = 0.0f;
        bool any = false;
    };

    Extent extent;
};

} // namespace runa
