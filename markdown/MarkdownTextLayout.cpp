#include "markdown/MarkdownTextLayout.h"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace runa
{

namespace markdown_text_layout_cpp
{

bool isBlankChar(juce::juce_wchar c) noexcept
{
    return c == ' ' || (c >= 9 && c <= 13);
}

/** The box behind a glyph at x on the baseline y, of width w, in a font of
    that ascent and height. */
juce::Rectangle<float> glyphBox(float x, float y, float w, float ascent, float height)
{
    return {x - 2.0f, y - ascent, std::max((x + w) - x + 4.0f, 0.0f), std::max(height, 0.0f)};
}

/** The union of the boxes added, empty ones left out as a rectangle list leaves them out. */
struct BoxUnion
{
    void add(juce::Rectangle<float> box)
    {
        if (box.isEmpty())
            return;

        bounds = any ? bounds.getUnion(box) : box;
        any = true;
    }

    juce::Rectangle<float> bounds;
    bool any = false;
};

/** Merges the boxes that share their top and bottom and overlap or touch
    side by side, the merges that happen between the boxes of text lines,
    sorting once instead of comparing every pair; the merged boxes keep the
    order of their first box. */
void consolidateRows(juce::RectangleList<float>& boxes)
{
    const int n = boxes.getNumRectangles();

    if (n < 2)
        return;

    std::vector<int> order((size_t)n);

    for (int i = 0; i < n; ++i)
        order[(size_t)i] = i;

    const auto box = [&](int i) { return boxes.getRectangle(i); };

    std::sort(order.begin(), order.end(),
              [&](int a, int b)
              {
                  const auto ra = box(a), rb = box(b);

                  if (ra.getY() != rb.getY())
                      return ra.getY() < rb.getY();

                  if (ra.getBottom() != rb.getBottom())
                      return ra.getBottom() < rb.getBottom();

                  return ra.getX() != rb.getX() ? ra.getX() < rb.getX() : a < b;
              });

    std::vector<std::pair<int, juce::Rectangle<float>>> merged;

    for (const auto i : order)
    {
        const auto r = box(i);

        if (!merged.empty())
        {
            auto& [first, last] = merged.back();

            if (last.getY() == r.getY() && last.getBottom() == r.getBottom() && r.getX() <= last.getRight())
            {
                last.setRight(std::max(last.getRight(), r.getRight()));
                first = std::min(first, i);
                continue;
            }
        }

        merged.emplace_back(i, r);
    }

    std::sort(merged.begin(), merged.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    boxes.clear();
    boxes.ensureStorageAllocated((int)merged.size());

    for (const auto& m : merged)
        boxes.addWithoutMerging(m.second);
}

/** The software renderer fills a rectangle list through one edge table as
    tall as the list and as wide as twice its count, in int arithmetic: the
    boxes go in short lists of low height, and only those that meet the clip,
    cut to it (the box of a long word reaches past what int pixels hold). */
void fillBoxesInClip(juce::Graphics& g, const juce::RectangleList<float>& boxes)
{
    constexpr int maxBoxesPerList = 32;
    constexpr float maxListHeight = 512.0f;

    const auto clip = g.getClipBounds().toFloat();
    juce::RectangleList<float> list;
    juce::Rectangle<float> listBounds;

    const auto flush = [&]
    {
        if (!list.isEmpty())
            g.fillRectList(list);

        list.clear();
    };

    for (const auto& box : boxes)
    {
        if (!box.intersects(clip))
            continue;

        const auto b = box.getIntersection(clip);

        const auto grown = list.isEmpty() ? b : listBounds.getUnion(b);

        if (list.getNumRectangles() >= maxBoxesPerList || grown.getHeight() > maxListHeight)
        {
            flush();
            listBounds = b;
        }
        else
            listBounds = grown;

        list.addWithoutMerging(b);
    }

    flush();
}

/** Draws the glyphs of an arrangement that meet the clip. Its lines go down
    the arrangement, so the glyphs whose baselines lie near the clip are
    found by halving; only they are asked for their extent. A glyph beside
    the clip is left out too: the glyphs of a long word reach past what the
    renderer's int arithmetic holds. */
void drawGlyphsInClip(juce::Graphics& g, const juce::GlyphArrangement& a, juce::Rectangle<float> clip)
{
    const auto near = std::max(clip.getHeight(), 512.0f);
    const auto below = [](const juce::PositionedGlyph& glyph, float y) { return glyph.getBaselineY() < y; };
    const auto* first = std::lower_bound(a.begin(), a.end(), clip.getY() - near, below);
    const auto* last = std::lower_bound(first, a.end(), clip.getBottom() + near, below);
    const auto beside = clip.expanded(64.0f, 0.0f);
    juce::GlyphArrangement visible;

    // the same glyph drawn again on itself (a run of combining marks on one
    // letter) changes nothing after a few times; a word of millions would
    // take seconds at every repaint
    constexpr int mostOnOnePlace = 8;
    const juce::PositionedGlyph* previous = nullptr;
    int onOnePlace = 0;

    for (const auto* glyph = first; glyph != last; ++glyph)
    {
        if (glyph->getRight() < beside.getX() || glyph->getLeft() > beside.getRight() ||
            glyph->getBottom() < clip.getY() || glyph->getTop() > clip.getBottom())
            continue;

        const bool samePlace = previous != nullptr && glyph->getCharacter() == previous->getCharacter() &&
                               glyph->getLeft() == previous->getLeft() &&
                               glyph->getBaselineY() == previous->getBaselineY();
        onOnePlace = samePlace ? onOnePlace + 1 : 0;
        previous = glyph;

        if (onOnePlace < mostOnOnePlace)
            visible.addGlyph(*glyph);
    }

    if (visible.getNumGlyphs() > 0)
        visible.draw(g);
}

} // namespace markdown_text_layout_cpp

MarkdownTextLayout::Measures::Measures(StringWidthFunction f) : measure(withDefault(std::move(f))) {}

MarkdownTextLayout::Measures::Character MarkdownTextLayout::Measures::FontMeasures::operator()(juce::juce_wchar c)
{
    if (const auto it = characters.find(c); it != characters.end())
        return it->second;

    const auto s = juce::String::charToString(c);
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    font.getGlyphPositions(s, glyphs, offsets);
    const Character added{glyphs.isEmpty() ? 0 : glyphs.getFirst(), (*measure)(font, s)};
    characters.emplace(c, added);
    return added;
}

float MarkdownTextLayout::Measures::FontMeasures::wordWidth(juce::CharPointer_UTF8 begin, juce::CharPointer_UTF8 end)
{
    std::string word(begin.getAddress(), (size_t)(end.getAddress() - begin.getAddress()));

    if (const auto it = words.find(word); it != words.end())
        return it->second;

    const auto w = (*measure)(font, juce::String(begin, end));
    words.emplace(std::move(word), w);
    return w;
}

MarkdownTextLayout::Measures::FontMeasures& MarkdownTextLayout::Measures::forFont(const juce::Font& f)
{
    for (auto& entry : fonts)
        if (entry.font == f)
            return entry;

    // a text of many fonts keeps the latest few
    if (fonts.size() >= 16)
        fonts.erase(fonts.begin());

    fonts.push_back({f, &measure, {}, {}});
    return fonts.back();
}

MarkdownTextLayout::StringWidthFunction MarkdownTextLayout::withDefault(StringWidthFunction f)
{
    if (!f)
        f = [](const juce::Font& font, const juce::String& s) { return font.getStringWidthFloat(s); };

    return f;
}

const juce::GlyphArrangement& MarkdownTextLayout::noGlyphs()
{
    // a copy of an empty arrangement has no storage
    static const juce::GlyphArrangement empty;
    return empty;
}

bool MarkdownTextLayout::isCodeFont(const juce::Font& f)
{
    static const auto codeName = juce::Font("Consolas", 14.0f, juce::Font::plain).getTypefaceName();
    return f.getTypefaceName() == codeName;
}

MarkdownTextLayout::MarkdownTextLayout(const juce::AttributedString& block, float width, StringWidthFunction measure,
                                       bool plainLinks, Measures* shared)
    : widthFunction(withDefault(std::move(measure)))
{
    if (width <= 0.0f)
        return;

    using namespace markdown_text_layout_cpp;

    const auto& text = block.getText();
    const int textLength = text.length();
    float x = 0.0f, y = 0.0f;
    bool breakAllowed = false;
    std::optional<Measures> own;
    auto& characters = shared != nullptr ? *shared : own.emplace(widthFunction);

    // the runs follow each other: the text is walked once, not counted from its start for each run
    auto runStart = text.getCharPointer();
    int runStartIndex = 0;

    for (int r = 0; r < block.getNumAttributes(); ++r)
    {
        const auto& attr = block.getAttribute(r);
        const auto& font = attr.font;
        const auto range = attr.range.getIntersectionWith({0, textLength});
        const auto start = std::min(range.getStart(), textLength);
        const bool isLink = font.isUnderlined();
        const bool isCode = isCodeFont(font);

        if (start < runStartIndex)
        {
            runStart = text.getCharPointer();
            runStartIndex = 0;
        }

        for (; runStartIndex < start; ++runStartIndex)
            ++runStart;

        x += 2.0f;

        // the run's glyphs go straight into the arrangement they are drawn from
        if (isLink)
            linkTexts.push_back(noGlyphs());

        auto& runGlyphs =
            isLink ? (plainLinks ? normalText : linkTexts.back()) : (isCode && !plainLinks ? codeText : normalText);
        const int n = std::max(0, std::min(range.getEnd(), textLength) - start);
        auto p = runStart;

        // one box per line of the run: its glyphs' boxes side by side
        auto& characterOf = characters.forFont(font);
        const auto ascent = font.getAscent(), fontHeight = font.getHeight();
        BoxUnion runBox, lineBox;
        float lineY = y;

        const auto endLineBox = [&]
        {
            if (isCode && lineBox.any)
                codeBoxes.addWithoutMerging(lineBox.bounds);

            lineBox = {};
        };

        // a word is measured where it starts (or where the run starts inside
        // it): with widths that add up, a word that fits there fits at each
        // of its later characters too, so it never breaks inside itself
        bool wordStart = true;

        for (int i = 0; i < n; ++i)
        {
            const auto wordBegin = p;
            const auto c = p.getAndAdvance();
            const bool isWs = juce::CharacterFunctions::isWhitespace(c);
            const bool measure = isWs || wordStart;
            wordStart = isWs;

            if (isWs)
                breakAllowed = true;

            if (breakAllowed && measure)
            {
                float w = 0.0f;

                if (!isWs)
                {
                    auto end = p;

                    for (int j = i + 1; j < n && !juce::CharacterFunctions::isWhitespace(*end); ++j)
                        ++end;

                    w = characterOf.wordWidth(wordBegin, end);
                }

                if (x + w > width + 1.0f || c == '\n')
                {
                    y += fontHeight * 1.5f;
                    x = 2.0f;
                    breakAllowed = false;
                }
            }

            if (c == '\n')
                continue;

            if (y != lineY)
            {
                endLineBox();
                lineY = y;
            }

            const auto [glyph, gw] = characterOf(c);
            runGlyphs.addGlyph(juce::PositionedGlyph(font, c, glyph, x, y, gw, isBlankChar(c)));
            extent.add(y - ascent, gw, fontHeight);

            if (isLink || isCode)
            {
                const auto box = glyphBox(x, y, gw, ascent, fontHeight);
                runBox.add(box);
                lineBox.add(box);
            }

            x += gw;
        }

        endLineBox();
        runStart = p;
        runStartIndex = start + n;

        if (isLink)
        {
            linkBoxes.addWithoutMerging(runBox.bounds);
            linkAreas.push_back({runBox.bounds, range});
        }
    }

    consolidateRows(codeBoxes);
    consolidateRows(linkBoxes);
}

void MarkdownTextLayout::addXOffset(float dx)
{
    normalText.moveRangeOfGlyphs(0, -1, dx, 0.0f);
    codeText.moveRangeOfGlyphs(0, -1, dx, 0.0f);

    for (auto& l : linkTexts)
        l.moveRangeOfGlyphs(0, -1, dx, 0.0f);

    codeBoxes.offsetAll(dx, 0.0f);
    linkBoxes.offsetAll(dx, 0.0f);

    for (auto& a : linkAreas)
        a.area.translate(dx, 0.0f);
}

void MarkdownTextLayout::addYOffset(float dy)
{
    if (dy == 0.0f)
        return;

    normalText.moveRangeOfGlyphs(0, -1, 0.0f, dy);
    codeText.moveRangeOfGlyphs(0, -1, 0.0f, dy);

    for (auto& l : linkTexts)
        l.moveRangeOfGlyphs(0, -1, 0.0f, dy);

    extent.top += dy;
    extent.bottom += dy;
    codeBoxes.offsetAll(0.0f, dy);
    linkBoxes.offsetAll(0.0f, dy);

    for (auto& a : linkAreas)
        a.area.translate(0.0f, dy);
}

void MarkdownTextLayout::draw(juce::Graphics& g) const
{
    using namespace markdown_text_layout_cpp;

    g.setColour(style.codeBackgroundColour);
    fillBoxesInClip(g, codeBoxes);
    g.setColour(style.linkBackgroundColour);
    fillBoxesInClip(g, linkBoxes);

    const auto clip = g.getClipBounds().toFloat();
    g.setColour(style.textColour);
    drawGlyphsInClip(g, normalText, clip);
    g.setColour(style.codeColour);
    drawGlyphsInClip(g, codeText, clip);
    g.setColour(style.linkColour);

    // each link on its own: an underline reaches to the next glyph of its arrangement
    for (const auto& l : linkTexts)
        drawGlyphsInClip(g, l, clip);
}

void MarkdownTextLayout::drawCopyWithOffset(juce::Graphics& g, juce::Rectangle<float> area) const
{
    // drawn moved rather than copied: a copy of a large block costs more than what the clip shows of it
    const juce::Graphics::ScopedSaveState saved(g);
    g.addTransform(juce::AffineTransform::translation(area.getX(), area.getY()));
    draw(g);
}

float MarkdownTextLayout::getHeight() const
{
    // the bounding boxes of the arrangements (whitespace included), from where the glyphs were placed
    if (!extent.any)
        return 0.0f;

    return std::max(extent.bottom, 0.0f) - std::min(extent.top, 0.0f);
}

void MarkdownTextLayout::Extent::add(float glyphTop, float glyphWidth, float glyphHeight)
{
    // as a union of rectangles leaves empty ones out
    if (glyphWidth <= 0.0f || glyphHeight <= 0.0f)
        return;

    const auto glyphBottom = glyphTop + glyphHeight;
    top = any ? std::min(top, glyphTop) : glyphTop;
    bottom = any ? std::max(bottom, glyphBottom) : glyphBottom;
    any = true;
}

} // namespace runa
