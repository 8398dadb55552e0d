#include "markdown/MarkdownTextLayout.h"

#include <algorithm>

namespace runa
{

namespace
{

bool isBlankChar(juce::juce_wchar c) noexcept
{
    return c == ' ' || (c >= 9 && c <= 13);
}

juce::Rectangle<float> glyphBox(const juce::PositionedGlyph& pg, const juce::Font& f)
{
    return {pg.getLeft() - 2.0f, pg.getBaselineY() - f.getAscent(), std::max(pg.getRight() - pg.getLeft() + 4.0f, 0.0f),
            std::max(f.getHeight(), 0.0f)};
}

} // namespace

bool MarkdownTextLayout::isCodeFont(const juce::Font& f)
{
    static const auto codeName = juce::Font("Consolas", 14.0f, juce::Font::plain).getTypefaceName();
    return f.getTypefaceName() == codeName;
}

MarkdownTextLayout::MarkdownTextLayout(const juce::AttributedString& block, float width, StringWidthFunction measure,
                                       bool plainLinks)
    : widthFunction(std::move(measure))
{
    if (!widthFunction)
        widthFunction = [](const juce::Font& f, const juce::String& s) { return f.getStringWidthFloat(s); };

    if (width <= 0.0f)
        return;

    const auto text = block.getText();
    float x = 0.0f, y = 0.0f;
    bool breakAllowed = false;

    for (int r = 0; r < block.getNumAttributes(); ++r)
    {
        const auto& attr = block.getAttribute(r);
        const auto& font = attr.font;
        const auto range = attr.range.getIntersectionWith({0, text.length()});
        const auto runText = text.substring(range.getStart(), range.getEnd());
        const bool isLink = font.isUnderlined();
        const bool isCode = isCodeFont(font);

        x += 2.0f;

        juce::Array<int> glyphNumbers;
        juce::Array<float> offsets;
        font.getGlyphPositions(runText, glyphNumbers, offsets);

        juce::GlyphArrangement runGlyphs;
        const int n = runText.length();
        auto p = runText.getCharPointer();

        for (int i = 0; i < n; ++i)
        {
            const auto c = p.getAndAdvance();
            const bool isWs = juce::CharacterFunctions::isWhitespace(c);

            if (isWs)
                breakAllowed = true;

            if (breakAllowed)
            {
                float w = 0.0f;

                if (!isWs)
                {
                    int j = i;
                    auto q = p;
                    juce::String word = juce::String::charToString(c);

                    while (++j < n)
                    {
                        const auto d = q.getAndAdvance();

                        if (juce::CharacterFunctions::isWhitespace(d))
                            break;

                        word += d;
                    }

                    w = widthFunction(font, word);
                }

                if (x + w > width + 1.0f || c == '\n')
                {
                    y += font.getHeight() * 1.5f;
                    x = 2.0f;
                    breakAllowed = false;
                }
            }

            if (c == '\n')
                continue;

            const int glyph = i < glyphNumbers.size() ? glyphNumbers[i] : 0;
            const float gw = widthFunction(font, juce::String::charToString(c));
            runGlyphs.addGlyph(juce::PositionedGlyph(font, c, glyph, x, y, gw, isBlankChar(c)));
            x += gw;
        }

        if (isLink)
        {
            juce::RectangleList<float> boxes;

            for (int i = 0; i < runGlyphs.getNumGlyphs(); ++i)
            {
                const auto box = glyphBox(runGlyphs.getGlyph(i), font);
                boxes.addWithoutMerging(box);

                if (isCode)
                    codeBoxes.addWithoutMerging(box);
            }

            boxes.consolidate();

            if (plainLinks)
            {
                normalText.addGlyphArrangement(runGlyphs);
                linkTexts.emplace_back();
            }
            else
                linkTexts.push_back(runGlyphs);

            linkBoxes.addWithoutMerging(boxes.getBounds());
            linkAreas.push_back({boxes.getBounds(), range});
        }
        else if (isCode)
        {
            for (int i = 0; i < runGlyphs.getNumGlyphs(); ++i)
                codeBoxes.addWithoutMerging(glyphBox(runGlyphs.getGlyph(i), font));

            (plainLinks ? normalText : codeText).addGlyphArrangement(runGlyphs);
        }
        else
            normalText.addGlyphArrangement(runGlyphs);
    }

    codeBoxes.consolidate();
    linkBoxes.consolidate();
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

    codeBoxes.offsetAll(0.0f, dy);
    linkBoxes.offsetAll(0.0f, dy);

    for (auto& a : linkAreas)
        a.area.translate(0.0f, dy);
}

void MarkdownTextLayout::draw(juce::Graphics& g) const
{
    g.setColour(style.codeBackgroundColour);
    g.fillRectList(codeBoxes);
    g.setColour(style.linkBackgroundColour);
    g.fillRectList(linkBoxes);
    g.setColour(style.textColour);
    normalText.draw(g);
    g.setColour(style.codeColour);
    codeText.draw(g);
    g.setColour(style.linkColour);

    for (const auto& l : linkTexts)
        l.draw(g);
}

void MarkdownTextLayout::drawCopyWithOffset(juce::Graphics& g, juce::Rectangle<float> area) const
{
    auto copy = *this;
    copy.addYOffset(area.getY());
    copy.addXOffset(area.getX());
    copy.draw(g);
}

float MarkdownTextLayout::getHeight() const
{
    float top = 0.0f, bottom = 0.0f;

    auto include = [&](const juce::GlyphArrangement& a)
    {
        if (a.getNumGlyphs() == 0)
            return;

        const auto b = a.getBoundingBox(0, -1, true);
        top = std::min(top, b.getY());
        bottom = std::max(bottom, b.getBottom());
    };

    for (const auto& l : linkTexts)
        include(l);

    include(normalText);
    include(codeText);
    return bottom - top;
}

} // namespace runa
