/*
 * Lays out, draws, searches and exports the block elements of a parsed markdown page. Heights come
 * first: getHeightForWidth() builds the layouts for a width, and drawing and searching rely on
 * what the last such call left behind. Search hits are kept relative to the element and moved to
 * its area when drawn. For HTML, generateHtml() writes numbered placeholders for the links, in the
 * order of hyperLinks, and generateHtmlWithLinks() replaces them with the paths of the links that
 * prepareLinksForHtmlExport() has resolved.
 */
#include "markdown/MarkdownElement.h"

#include "markdown/MarkdownCodeComponentBase.h"
#include "markdown/MarkdownDatabaseHolder.h"
#include "markdown/SearchHitList.h"
#include "markdown/SnapshotMarkdownCodeComponent.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

namespace runa
{

namespace
{

/** The character ranges of a search string; newlines are not counted
    unless asked for. */
std::vector<juce::Range<int>> findRanges(const juce::String& text, const juce::String& s, bool countNewlines)
{
    std::vector<juce::Range<int>> ranges;

    // A search string of fewer than two characters finds nothing.
    if (s.length() < 2)
        return ranges;

    const auto len = s.length();
    // The index is the position reported to the caller, while the pointer walks the real text.
    // Searching "bc" in "a\nbc" gives {1, 3} when newlines are not counted and {2, 4} when they
    // are.
    int index = 0;
    auto p = text.getCharPointer();

    while (!p.isEmpty())
    {
        if (p.compareUpTo(s.getCharPointer(), len) == 0)
        {
            ranges.push_back({index, index + len});

            // Steps over the whole hit, so hits never overlap: "aa" in "aaaa" gives {0, 2} and {2,
            // 4}, not a third hit in the middle.
            for (int i = 0; i < len; ++i)
                if (p.getAndAdvance() != '\n' || countNewlines)
                    ++index;

            continue;
        }

        if (p.getAndAdvance() != '\n' || countNewlines)
            ++index;
    }

    return ranges;
}

} // namespace

// An element is made while the parser is still at its block, so it starts with the parser's
// current links. Lists and tables, whose links belong to rows or cells, refill hyperLinks
// themselves.
MarkdownParser::Element::Element(MarkdownParser& p, int line)
    : hyperLinks(p.currentLinks), widthMeasure(p.stringWidthFunction), parent(&p), lineNumber(line)
{
}

MarkdownParser::Element::~Element() = default;

juce::Component* MarkdownParser::Element::createComponent(int)
{
    // Null means that the element is only drawn and needs no child component.
    return nullptr;
}

void MarkdownParser::Element::searchInContent(const juce::String&) {}

void MarkdownParser::Element::addImageLinks(juce::Array<MarkdownLink>&) {}

float MarkdownParser::Element::getHeightForWidthCached(float width, bool forceUpdate)
{
    // The last width is the key of a one-entry cache. It is stored after the layout call below, so
    // during that call lastWidth still holds the earlier width.
    if (width == lastWidth && !forceUpdate)
        return lastHeight;

    lastHeight = getHeightForWidth(width);
    lastWidth = width;
    return lastHeight;
}

void MarkdownParser::Element::drawHighlight(juce::Graphics& g, juce::Rectangle<float> area)
{
    if (selected)
    {
        g.setColour(getStyle().backgroundColour.contrasting(1.0f).withAlpha(0.05f));
        g.fillRoundedRectangle(area.expanded(0.0f, 6.0f), 3.0f);
    }

    // The hits are relative to the element, so one search stays usable when the element is drawn
    // at another place.
    for (const auto& r : searchResults)
    {
        g.setColour(juce::Colour(0xffff0000).withAlpha(0.5f));
        const auto moved = r.translated(area.getX(), area.getY());
        g.fillRoundedRectangle(moved, 3.0f);
        g.drawRoundedRectangle(moved, 3.0f, 1.0f);
    }
}

void MarkdownParser::Element::searchInText(const juce::AttributedString& content, const juce::String& searchString)
{
    // Cleared before the early returns, so an empty string or a search without a hit also removes
    // the old marks.
    searchResults.clear();

    if (searchString.isEmpty())
        return;

    // Newlines are not counted here, unlike in CodeBlock, because the positions are used as glyph
    // positions in normalText.
    const auto ranges = findRanges(content.getText(), searchString, false);

    if (ranges.empty())
        return;

    // A separate layout is made just for the boxes. Its width is the one getHeightForWidthCached()
    // stored, so that method must have run before a search.
    MarkdownTextLayout l(content, lastWidth, widthMeasure, true, &parent->getLayoutMeasures());
    l.addYOffset(getTopMargin());

    for (const auto& r : ranges)
        searchResults.add(l.normalText.getBoundingBox(r.getStart(), r.getLength(), true));
}

//==============================================================================
MarkdownParser::TextBlock::TextBlock(MarkdownParser& p, int line)
    : Element(p, line), content(p.currentlyParsedBlock.toAttributedString()),
      layout(content, 0.0f, p.stringWidthFunction)
{
}

float MarkdownParser::TextBlock::getHeightForWidth(float width)
{
    // Only a new width makes a new layout. The one from the constructor has width 0 and is a mere
    // placeholder, so draw() needs a call of this method first.
    if (width == lastLayoutWidth)
        return lastLayoutHeight;

    layout = MarkdownTextLayout(content, width, parent->stringWidthFunction, false, &parent->getLayoutMeasures());
    layout.addYOffset(getTopMargin());
    layout.style = getStyle();
    layout.updateLinkSpanAreas(hyperLinks, getTopMargin());
    lastLayoutWidth = width;
    lastLayoutHeight = padding * 2.0f + layout.getHeight();
    return lastLayoutHeight;
}

void MarkdownParser::TextBlock::draw(juce::Graphics& g, juce::Rectangle<float> area)
{
    // Takes off the padding that getHeightForWidth() added at both ends. The limits keep a very
    // low area from being cut by more than it has.
    area.removeFromTop(std::min(padding, area.getHeight()));
    area.removeFromBottom(std::min(padding, area.getHeight()));
    drawHighlight(g, area);
    layout.drawCopyWithOffset(g, area);
}

//==============================================================================
MarkdownParser::Headline::Headline(MarkdownParser& p, int line, int level, const juce::String& imageUrl,
                                   const juce::AttributedString& text, bool isFirstElement)
    : Element(p, line), content(text), layout(text, 0.0f, p.stringWidthFunction),
      headlineLevel(juce::jlimit(1, 4, level)), isFirst(isFirstElement)
{
    const auto& s = p.style;
    bool found = false;

    // A style can set the margins of a level under the type 12 plus the level, so 13 to 16 for
    // levels 1 to 4. The first matching entry is used.
    for (const auto& m : s.margins)
        if (m.type == 12 + headlineLevel)
        {
            topMargin = m.top;
            bottomMargin = m.bottom;
            found = true;
            break;
        }

    if (!found)
    {
        // Without such an entry the top margin shrinks as the level grows: at font size 17 it is
        // 30 for level 1 and 15 for level 4. A headline that is not the first element then gets 20
        // more, whichever way its margin was found.
        topMargin = s.fontSize / 17.0f * (float)((4 - headlineLevel) * 5) + 15.0f;
        bottomMargin = 10.0f;
    }

    if (!isFirst)
        topMargin += 20.0f;

    // The anchor is derived from the text alone: "Getting Started" gives "#getting-started". Only
    // spaces are replaced, other punctuation stays.
    anchorURL = "#" + text.getText().toLowerCase().replaceCharacter(' ', '-');

    if (imageUrl.isNotEmpty())
        imageURL = MarkdownLink(p.getLinkRoot(), imageUrl);
}

float MarkdownParser::Headline::getHeightForWidth(float width)
{
    const auto& s = getStyle();
    layout = MarkdownTextLayout(content, width, parent->stringWidthFunction, false, &parent->getLayoutMeasures());
    // The whole style goes in before the single colours, because assigning it later would
    // overwrite them.
    layout.style = s;
    layout.addYOffset(s.getHeadlineFactor(headlineLevel) * s.fontSize);
    layout.style.textColour = layout.style.codeColour = layout.style.linkColour = s.headlineColour;
    layout.style.linkBackgroundColour = layout.style.codeBackgroundColour = juce::Colours::white.withAlpha(0.1f);

    if (imageURL.isValid())
    {
        // While the picture is fetched, the parser's text colour is the headline colour, so a
        // picture drawn with that style matches the headline. It is put back at once, since the
        // other elements use the same style. The layout's height is passed where image elements
        // pass a width, so the picture's size follows the text.
        const auto oldColour = parent->style.textColour;
        parent->style.textColour = s.headlineColour;
        img = parent->getImage(imageURL, layout.getHeight());
        parent->style.textColour = oldColour;
    }

    return layout.getHeight() + bottomMargin;
}

void MarkdownParser::Headline::draw(juce::Graphics& g, juce::Rectangle<float> area)
{
    // Updated by drawing alone, so it means nothing until the headline has been drawn once. It
    // lies 15 pixels above the area.
    anchorY = area.getY() - 15.0f;
    area.removeFromBottom(std::min(bottomMargin, area.getHeight()));
    float inset = 0.0f;

    // The picture is drawn 5 to the right and the text starts where it ends: a picture 30 wide
    // reaches to x + 35, and so much is taken off the area. The line below the headline begins
    // another 15 further right.
    if (img.isValid())
    {
        g.drawImageAt(img, juce::roundToInt(area.getX()) + 5, (int)area.getY());
        area.removeFromLeft(std::min((float)img.getWidth(), area.getWidth()));
        area.removeFromLeft(std::min(5.0f, area.getWidth()));
        inset = 15.0f;
    }

    drawHighlight(g, area);
    g.setColour(juce::Colour(0xff808080).withAlpha(0.2f));

    // Levels 1 to 3 are underlined, level 4 is not.
    if (headlineLevel <= 3)
        g.drawHorizontalLine((int)(area.getY() + area.getHeight()), area.getX() + inset, area.getRight());

    layout.drawCopyWithOffset(g, area);
}

void MarkdownParser::Headline::addImageLinks(juce::Array<MarkdownLink>& links)
{
    // Replaces the size part of the link, so "/images/icon:64px" becomes "/images/icon:256px". A
    // link without a colon gets the size appended.
    if (imageURL.isValid())
        links.add(MarkdownLink(imageURL.getRoot(),
                               imageURL.getSourceText().upToFirstOccurrenceOf(":", false, false) + ":256px"));
}

//==============================================================================
void MarkdownParser::HorizontalRuler::draw(juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setColour(getStyle().tableLineColour);
    g.drawHorizontalLine((int)(area.getY() + 1.0f), area.getX(), area.getRight());
}

//==============================================================================
MarkdownParser::BulletPointList::BulletPointList(MarkdownParser& p, int line,
                                                 const std::vector<juce::AttributedString>& items,
                                                 const std::vector<juce::Array<LinkSpan>>& links)
    : Element(p, line)
{
    // The base class started with the parser's current links. Here they come from the rows
    // instead, and keeping both would shift the numbers that generateHtml() gives to the links.
    hyperLinks.clear();

    for (size_t i = 0; i < items.size(); ++i)
    {
        // The lists of links may be shorter than the items; a row without a list gets an empty
        // one.
        rows.push_back({items[i], MarkdownTextLayout(items[i], 0.0f, p.stringWidthFunction),
                        i < links.size() ? links[i] : juce::Array<LinkSpan>()});
        hyperLinks.addArray(rows.back().rowLinks);
    }
}

float MarkdownParser::BulletPointList::getHeightForWidth(float width)
{
    if (width == lastLayoutWidth)
        return lastLayoutHeight;

    lastLayoutWidth = width;
    hyperLinks.clear();
    float height = 0.0f;
    // The room for the marker at the left, 20.4 at font size 17. The text wraps in the rest of the
    // width and is moved right by the same amount.
    const auto indent = getStyle().fontSize * 1.2f;

    auto& measures = parent->getLayoutMeasures();

    for (auto& r : rows)
    {
        r.layout = MarkdownTextLayout(r.content, width - indent, parent->stringWidthFunction, false, &measures);
        r.layout.addXOffset(indent);
        r.layout.style = getStyle();
        // The gap is added before the links are placed and the row's height after it, because the
        // links need the top of their own row.
        height += itemGap;
        r.layout.updateLinkSpanAreas(r.rowLinks, getTopMargin() + height + topPadding);
        height += r.layout.getHeight();
        // hyperLinks holds copies of the row's spans, so they are added after the row has been
        // laid out; adding them earlier would keep the areas of the last width.
        hyperLinks.addArray(r.rowLinks);
    }

    lastLayoutHeight = topPadding * 2.0f + height;
    return lastLayoutHeight;
}

void MarkdownParser::BulletPointList::drawMarker(juce::Graphics& g, int, juce::Rectangle<float> rowArea)
{
    const auto& s = getStyle();
    const auto f = s.f.withHeight(s.fontSize);
    g.setFont(f);
    g.setColour(s.textColour);
    g.drawText(
        juce::String::fromUTF8(" \xe2\x80\xa2 "),
        juce::Rectangle<float>(rowArea.getX(), rowArea.getY() - f.getHeight(), rowArea.getWidth(), rowArea.getHeight()),
        juce::Justification::topLeft, true);
}

// The number comes from the row's position, which counts from 0, while the list shows 1 for the
// first row.
void MarkdownParser::EnumerationList::drawMarker(juce::Graphics& g, int index, juce::Rectangle<float> rowArea)
{
    const auto& s = getStyle();
    const auto f = s.getBoldFont();
    g.setFont(f);
    g.setColour(s.textColour.withMultipliedAlpha(0.8f));
    g.drawText(juce::String(index + 1) + ".",
               juce::Rectangle<float>(rowArea.getX() + 5.0f, rowArea.getY() + 3.0f - f.getHeight(), rowArea.getWidth(),
                                      rowArea.getHeight()),
               juce::Justification::topLeft, true);
}

void MarkdownParser::BulletPointList::draw(juce::Graphics& g, juce::Rectangle<float> area)
{
    drawHighlight(g, area);
    area.removeFromTop(std::min(topPadding, area.getHeight()));

    // a row's marker and glyphs reach above its area by about a line
    const auto clip = g.getClipBounds().toFloat();
    // At font size 17 the slack is 88, so a row is skipped only when it lies more than 88 pixels
    // outside the clip.
    const auto slack = 4.0f * getStyle().fontSize + 20.0f;

    for (size_t i = 0; i < rows.size(); ++i)
    {
        // Follows the sums of getHeightForWidth(), first the gap and then the row. If one of the
        // two methods changes, the other must too, or rows and link areas drift apart.
        area.removeFromTop(std::min(itemGap, area.getHeight()));
        const auto rowHeight = rows[i].layout.getHeight();
        const auto rowArea = area.removeFromTop(std::min(rowHeight, area.getHeight()));

        // rows past the end of the area would all be drawn over its bottom edge
        if (rowArea.getHeight() <= 0.0f && rowHeight > 0.0f)
            break;

        if (rowArea.getBottom() + slack < clip.getY() || rowArea.getY() - slack > clip.getBottom())
            continue;

        drawMarker(g, (int)i, rowArea);
        rows[i].layout.drawCopyWithOffset(g, rowArea);
    }
}

void MarkdownParser::BulletPointList::searchInContent(const juce::String& s)
{
    // searchInText() clears searchResults for each row, so the hits are gathered in a list of
    // their own, moved by the marker's room and the row's top. The row heights come from the
    // layouts, so getHeightForWidth() must have run.
    SearchHitList all;
    float y = itemGap;

    for (auto& r : rows)
    {
        searchInText(r.content, s);

        for (const auto& hit : searchResults)
            all.add(hit.translated(getStyle().fontSize * 1.2f, y));

        y += r.layout.getHeight() + itemGap;
    }

    // This still holds the last row's hits in the coordinates of that row; they must go before the
    // gathered ones are put in.
    searchResults.clear();

    for (const auto& r : all.toRectangleList())
        searchResults.add(r);
}

juce::String MarkdownParser::BulletPointList::getTextToCopy() const
{
    // one buffer: each append to a toolkit string copies the whole string
    juce::MemoryOutputStream s;

    for (const auto& r : rows)
        s << "- " << r.content.getText() << "\n";

    return s.toUTF8();
}

juce::String MarkdownParser::EnumerationList::getTextToCopy() const
{
    // Counts as drawMarker() does: rows "a" and "b" give "1. a" and "2. b", each on its own line.
    juce::MemoryOutputStream s;
    int n = 1;

    for (const auto& r : rows)
        s << n++ << ". " << r.content.getText() << "\n";

    return s.toUTF8();
}

//==============================================================================
MarkdownParser::Comment::Comment(MarkdownParser& p, int line)
    : Element(p, line), layout(p.currentlyParsedBlock.toAttributedString(), 0.0f, p.stringWidthFunction),
      content(p.currentlyParsedBlock.toAttributedString())
{
}

float MarkdownParser::Comment::getHeightForWidth(float width)
{
    // The margin is taken off three times, twice for the inner width and once more for the text.
    // With a margin of 10 and a width of 400, the inner width of 380 is the key of the cache and
    // the text wraps at 370. The height also adds three margins, two of which draw() leaves free
    // below the box.
    const auto m = getMargin();
    const auto inner = width - 2.0f * m;

    if (inner == lastLayoutWidth)
        return lastLayoutHeight;

    lastLayoutWidth = inner;
    layout = MarkdownTextLayout(content, inner - m, parent->stringWidthFunction, false, &parent->getLayoutMeasures());
    layout.addYOffset(getTopMargin() + m);
    layout.addXOffset(m);
    layout.style = getStyle();
    layout.updateLinkSpanAreas(hyperLinks, getTopMargin());
    lastLayoutHeight = layout.getHeight() + 3.0f * m;
    return lastLayoutHeight;
}

void MarkdownParser::Comment::draw(juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto m = getMargin();
    area.removeFromBottom(std::min(2.0f * m, area.getHeight()));
    drawHighlight(g, area);
    g.setColour(juce::Colour(0xff808080).withAlpha(0.2f));
    g.fillRect(area);
    // A narrow bar at the left edge, 3 wide at font size 17. It is filled over the box in the same
    // translucent grey, and the two layers together make it stand out.
    g.fillRect(area.withWidth(std::max(getStyle().fontSize / 17.0f * 3.0f, 0.0f)));
    layout.drawCopyWithOffset(g, area);
}

void MarkdownParser::Comment::searchInContent(const juce::String& s)
{
    searchInText(content, s);
    const auto m = getMargin();

    // searchInText() uses a layout without the margin offsets that getHeightForWidth() adds, so
    // the hits are moved by them here.
    for (auto& r : searchResults)
        r.translate(m, m);
}

//==============================================================================
MarkdownParser::CodeBlock::CodeBlock(MarkdownParser& p, int line, const juce::String& c, int language)
    : Element(p, line), code(c), syntax(language)
{
}

MarkdownParser::CodeBlock::~CodeBlock() = default;

// The caller owns the result. Call this with the message manager locked, as createComponent(),
// searchInContent() and addImageLinks() do, because components are made here. The editor and its
// children are added here too, so a caller gets a component that is ready to be measured.
std::unique_ptr<MarkdownCodeComponentBase> MarkdownParser::CodeBlock::makeComponent(int width) const
{
    if (useSnapshot)
        return std::make_unique<SnapshotMarkdownCodeComponent>(syntax, code, (float)width, parent);

    auto c = std::make_unique<MarkdownCodeComponentBase>(syntax, code, (float)width, getStyle().fontSize, parent);
    c->createEditor();
    c->addChildren();
    return c;
}

juce::Component* MarkdownParser::CodeBlock::createComponent(int maxWidth)
{
    // a worker asking for sizes must not deadlock when it is told to stop
    const juce::MessageManagerLock lock(juce::Thread::getCurrentThread());

    // The lock is not gained when the worker is told to stop. The caller then gets the component
    // made earlier, or null, which getHeightForWidth() has to handle.
    if (!lock.lockWasGained())
        return codeComponent.get();

    // Made once and kept, so later calls only change its size. A fixedWidth of 0 or more decides
    // the width it is made for, while the size set below follows maxWidth.
    if (codeComponent == nullptr)
        codeComponent = makeComponent(fixedWidth < 0.0f ? maxWidth : (int)fixedWidth);

    codeComponent->setSize(maxWidth, codeComponent->getPreferredHeight());
    // setSize() calls resized() only when the size changes. This call lays out the children of a
    // kept component whose size is the same as before.
    codeComponent->resized();
    return codeComponent.get();
}

float MarkdownParser::CodeBlock::getHeightForWidth(float width)
{
    if (width == fixedWidth)
        return fixedHeight;

    // plain code is as high as its lines: making an editor for each block of
    // a page only to measure it cost more than the rest of the page
    if (codeComponent == nullptr && !useSnapshot)
        return (float)MarkdownCodeComponentBase::getPreferredHeightOf(code, getStyle().fontSize) + 20.0f;

    const auto* c = createComponent((int)width);
    // The 20 are 10 above and 10 below the code, and searchInContent() moves its boxes down by the
    // upper 10. Without a component only this space is left.
    return c != nullptr ? (float)c->getHeight() + 20.0f : 20.0f;
}

void MarkdownParser::CodeBlock::searchInContent(const juce::String& s)
{
    // hits of an earlier search never outlive a search that misses
    searchResults.clear();

    if (s.isEmpty() || !code.contains(s))
        return;

    const juce::MessageManagerLock lock(juce::Thread::getCurrentThread());

    if (!lock.lockWasGained())
        return;

    // The boxes are measured in a temporary component, so a search leaves the one on show
    // untouched. The lower limit of 1 covers a block that has not been laid out yet.
    auto temp = makeComponent(fixedWidth < 0.0f ? std::max(1, (int)lastWidth) : (int)fixedWidth);
    temp->setSize(std::max(1, (int)lastWidth), temp->getPreferredHeight());

    // Newlines count here, because getCharacterBounds() is asked with positions in the whole code
    // text.
    for (const auto& r : findRanges(code, s, true))
    {
        // One box grows around all characters of a hit, so a hit that runs over a line end gives a
        // single rectangle enclosing both lines.
        juce::Rectangle<float> box;

        for (int i = r.getStart(); i < r.getEnd(); ++i)
            box = box.isEmpty() ? temp->getCharacterBounds(i) : box.getUnion(temp->getCharacterBounds(i));

        searchResults.add(box.translated(0.0f, 10.0f));
    }
}

//==============================================================================
MarkdownParser::MarkdownTable::MarkdownTable(MarkdownParser& p, int line, std::vector<CellRecord>& headerCells,
                                             const juce::Array<int>& widths,
                                             std::vector<std::vector<CellRecord>>& bodyRows)
    : Element(p, line), styleData(p.style)
{
    // The cells' contents are taken out of the caller's vectors, which must not be read for them
    // afterwards. The header row has index -1, the body rows count from 0.
    headers = makeRow(headerCells, widths, -1);
    rows.reserve(bodyRows.size());

    // each row's records go as soon as its cells are made, so a long table
    // never holds both whole
    for (size_t i = 0; i < bodyRows.size(); ++i)
    {
        rows.push_back(makeRow(bodyRows[i], widths, (int)i));
        // Swapping with a temporary gives the memory back at once, while clear() would keep the
        // capacity.
        std::vector<CellRecord>().swap(bodyRows[i]);
    }
}

MarkdownParser::MarkdownTable::Row MarkdownParser::MarkdownTable::makeRow(std::vector<CellRecord>& records,
                                                                          const juce::Array<int>& widths,
                                                                          int index) const
{
    Row r;
    r.index = index;
    r.cells.reserve(records.size());

    // the records are taken, not copied; the layout (and its width
    // function) is made when the row is laid out, its style shares the
    // table's fonts at once, and a cell's few links keep no spare room: a
    // table may hold hundreds of thousands of cells
    for (size_t i = 0; i < records.size(); ++i)
    {
        auto& c = r.cells.emplace_back();
        c.layout.style = styleData;
        c.content = std::move(records[i].content);
        c.imageLink = std::move(records[i].imageLink);
        c.index = (int)i;
        // A cell beyond the end of the widths gets the value 0, which Row::layout() turns into a
        // column of width 0.
        c.widthValue = (int)i < widths.size() ? widths[(int)i] : 0;
        c.links.swapWith(records[i].links);
        c.links.minimiseStorageOverheads();
    }

    return r;
}

float MarkdownParser::MarkdownTable::Row::layout(float width, float& y, MarkdownParser& parser,
                                                 MarkdownTextLayout::Measures* measures)
{
    height = 0.0f;
    // The sum has 64 bits because a few large values could overflow an int. Only the stored total
    // is limited to the range of int; the columns are computed from the exact sum.
    juce::int64 sum = 0;

    // Values up to 100000 are shares, larger ones mean 100000 plus a fixed width in pixels. Shares
    // of 1 and 3 in a row 800 wide give 200 and 600, and the value 100150 gives 150. Fixed values
    // are left out of the sum, or they would shrink the shares to almost nothing.
    for (const auto& c : cells)
        if (c.widthValue <= 100000)
            sum += c.widthValue;

    total = (int)std::min<juce::int64>(sum, std::numeric_limits<int>::max());
    float x = 0.0f;

    for (auto& c : cells)
    {
        const auto& source = juce::isPositiveAndBelow(c.index, (int)cells.size()) ? cells[(size_t)c.index] : c;
        const auto v = source.widthValue;
        float cw = 0.0f;

        // a fixed column is never wider than its row
        if (v > 100000)
            cw = std::min((float)(v - 100000), width);
        else
            cw = sum <= 0 ? 0.0f : (float)((double)v / (double)sum * (double)width);

        // What is left for the content after one margin on each side of the column.
        const auto d = cw - 2.0f * margin;
        c.layout = MarkdownTextLayout(c.content, d, parser.stringWidthFunction, false, measures);
        c.layout.style = parser.style;
        float e = 0.0f;

        // Text takes precedence: the parser is asked for a picture only when the cell's text is
        // empty. The higher of the contents decides the height of the row.
        if (c.content.getText().isNotEmpty())
            e = c.layout.getHeight();
        else
        {
            c.image = parser.getImage(c.imageLink, d - 4.0f);
            e = (float)c.image.getHeight();
        }

        height = std::max(height, 2.0f * margin + e);
        // The text is placed relative to its row, as draw() is given the row's area. The links are
        // placed relative to the table, hence the y of the rows above.
        c.layout.addYOffset(2.0f * margin + 10.0f);
        c.layout.addXOffset(x + margin);
        c.layout.updateLinkSpanAreas(c.links, 2.0f * margin + y);
        // The height is that of the highest cell so far, so cells further left may hold less than
        // the final row height. draw() therefore centres pictures by the row's area and not by
        // this value.
        c.area = {x, 0.0f, cw, height};
        x += cw;
    }

    // The y goes in as the top of this row and leaves as its bottom, where the next row starts.
    y += height;
    return y;
}

void MarkdownParser::MarkdownTable::Row::draw(juce::Graphics& g, juce::Rectangle<float> area, float yOffset) const
{
    for (const auto& c : cells)
    {
        if (c.image.isValid())
        {
            // Pictures are drawn with the current opacity, which an earlier translucent colour
            // would have lowered.
            g.setOpacity(1.0f);
            // Centred in both directions: a picture 40 wide in a cell 100 wide starts 30 from the
            // cell's left edge.
            g.drawImageAt(c.image,
                          (int)(area.getX() + c.area.getX() + (c.area.getWidth() - (float)c.image.getWidth()) / 2.0f),
                          (int)(area.getY() + c.area.getY() + (area.getHeight() - (float)c.image.getHeight()) / 2.0f));
        }
        else
            c.layout.drawCopyWithOffset(g, area.withY(area.getY() - yOffset));
    }
}

float MarkdownParser::MarkdownTable::getHeightForWidth(float width)
{
    if (width == lastLayoutWidth)
        return lastLayoutHeight;

    lastLayoutWidth = width;
    // Filled again from the header, then row by row and cell by cell. generateHtml() numbers its
    // links in this same order, so a change to one of the two needs the same change in the other.
    hyperLinks.clear();
    float y = 0.0f;

    auto& measures = parent->getLayoutMeasures();
    headers.layout(width, y, *parent, &measures);

    for (const auto& c : headers.cells)
        hyperLinks.addArray(c.links);

    // The 20 are the 10 above and 10 below the table that draw() takes off again.
    float height = 20.0f + headers.height;

    for (auto& r : rows)
    {
        r.layout(width, y, *parent, &measures);

        for (const auto& c : r.cells)
            hyperLinks.addArray(c.links);

        height += r.height;
    }

    lastLayoutHeight = height;
    return height;
}

void MarkdownParser::MarkdownTable::draw(juce::Graphics& g, juce::Rectangle<float> area)
{
    area.removeFromTop(std::min(10.0f, area.getHeight()));
    area.removeFromBottom(std::min(10.0f, area.getHeight()));
    g.setColour(styleData.tableBackgroundColour);
    g.fillRect(area);

    const auto h = std::min(area.getHeight(), headers.height);
    g.setColour(styleData.tableHeaderBackgroundColour);
    g.fillRect(area.getX() + 1.0f, area.getY() + 1.0f, std::max(area.getWidth() - 2.0f, 0.0f),
               std::max(h - 2.0f, 0.0f));
    g.setColour(styleData.tableLineColour);
    g.drawRect(juce::Rectangle<float>(area.getX(), area.getY(), area.getWidth(), h), 1.0f);

    const auto bodyTop = area.getY() + h;
    g.drawVerticalLine((int)area.getX(), bodyTop, area.getBottom());

    // The column lines follow the header's cells. Writing i + 1 < size() leaves out the right edge
    // and also works without header cells, where size() - 1 would wrap around to a huge number.
    for (size_t i = 0; i + 1 < headers.cells.size(); ++i)
        g.drawVerticalLine((int)(area.getX() + headers.cells[i].area.getRight()), bodyTop, area.getBottom());

    // One pixel to the left, so the line falls inside the area.
    g.drawVerticalLine((int)area.getRight() - 1, bodyTop, area.getBottom());
    // The last argument moves the text up against the offset set in Row::layout(): by 3 at font
    // size 17 and by nothing at 20. The body rows below use the same value.
    headers.draw(g, {area.getX(), area.getY(), area.getWidth(), h}, 20.0f - styleData.fontSize);

    if (headers.cells.empty())
        g.drawHorizontalLine((int)bodyTop, area.getX(), area.getRight());

    // The rows are cut off from the top one after another with the heights of the last layout, so
    // the table must have been laid out for this width.
    auto body = area.withTop(bodyTop);
    const auto clip = g.getClipBounds().toFloat();
    const auto slack = 4.0f * styleData.fontSize + 20.0f;

    for (const auto& r : rows)
    {
        const auto rowArea = body.removeFromTop(std::min(body.getHeight(), r.height));

        // rows past the end of the area would all be drawn over its bottom edge
        if (rowArea.getHeight() <= 0.0f && r.height > 0.0f)
            break;

        if (rowArea.getBottom() + slack < clip.getY() || rowArea.getY() - slack > clip.getBottom())
            continue;

        r.draw(g, rowArea, 20.0f - styleData.fontSize);
        g.setColour(styleData.tableLineColour);
        g.drawHorizontalLine((int)rowArea.getBottom(), area.getX(), area.getRight());
    }
}

void MarkdownParser::MarkdownTable::addImageLinks(juce::Array<MarkdownLink>& links)
{
    for (const auto& c : headers.cells)
        if (c.imageLink.isValid())
            links.add(c.imageLink);

    for (const auto& r : rows)
        for (const auto& c : r.cells)
            if (c.imageLink.isValid())
                links.add(c.imageLink);
}

//==============================================================================
class MarkdownParser::ImageElement::GifPlayer : public juce::Component
{
public:
    void paint(juce::Graphics& g) override
    {
        // A translucent sheet with a play sign: a circle 100 across in the middle and a triangle
        // in it.
        g.fillAll(juce::Colour(0xff808080).withAlpha(0.5f));
        const juce::Rectangle<float> circle((float)((getWidth() - 100) / 2), (float)((getHeight() - 100) / 2), 100.0f,
                                            100.0f);
        g.setColour(juce::Colours::black.withAlpha(0.5f));
        g.fillEllipse(circle);

        juce::Path triangle;
        triangle.addTriangle(0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.5f);
        // The triangle fills 50 by 50 of the circle's 100. It starts 30 from the left and 25 from
        // the top, so it sits 5 to the right of the middle.
        triangle.scaleToFit(circle.getX() + 30.0f, circle.getY() + 25.0f, 50.0f, 50.0f, true);
        g.setColour(juce::Colours::white.withAlpha(0.5f));
        g.fillPath(triangle);
    }

    void mouseEnter(const juce::MouseEvent&) override { setMouseCursor(juce::MouseCursor::PointingHandCursor); }
    void mouseExit(const juce::MouseEvent&) override { setMouseCursor(juce::MouseCursor::NormalCursor); }
    void mouseDown(const juce::MouseEvent&) override { setMouseCursor(juce::MouseCursor::NormalCursor); }
};

MarkdownParser::ImageElement::ImageElement(MarkdownParser& p, int line, const juce::String& name,
                                           const juce::String& url)
    : Element(p, line), imageName(name), imageURL(p.getLinkRoot(), url)
{
    // The picture itself is listed as a link, so the export resolves its path like that of a text
    // link. generateHtml() refers to it as {LINK0}, which stands for the first entry of
    // hyperLinks.
    LinkSpan span;
    span.valid = true;
    span.url = imageURL;
    span.displayString = imageName;
    hyperLinks.add(span);
}

MarkdownParser::ImageElement::~ImageElement() = default;

float MarkdownParser::ImageElement::getHeightForWidth(float width)
{
    // createComponent() reads this flag, so the height must have been asked for first. Only the
    // part after the last slash is tested, or the whole url if it has none.
    isGIF = imageURL.getUrl().fromLastOccurrenceOf("/", false, false).endsWith("gif");
    // A GIF takes 50 more than its picture, and createComponent() makes the player higher by the
    // same amount: a picture 300 high needs 350.
    const auto extra = isGIF ? 50.0f : 0.0f;

    // Only a valid picture is remembered. While there is none, each call asks the parser again and
    // the element has no height.
    if (img.isValid() && width == lastImageWidth)
        return (float)img.getHeight() + extra;

    lastImageWidth = width;
    img = parent->getImage(imageURL, width);
    return img.isValid() ? (float)img.getHeight() + extra : 0.0f;
}

void MarkdownParser::ImageElement::draw(juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setOpacity(1.0f);
    g.drawImageAt(img, (int)area.getX(), (int)((float)(int)area.getY() - getTopMargin() * 0.5f));
}

juce::Component* MarkdownParser::ImageElement::createComponent(int)
{
    if (!isGIF)
        return nullptr;

    // The element keeps the player and hands out a plain pointer, so the receiver must not delete
    // it. Later calls return the same player in a new size.
    if (player == nullptr)
        player = std::make_unique<GifPlayer>();

    player->setSize(std::max(img.getWidth(), 50), std::max(img.getHeight() + 50, 50));
    return player.get();
}

//==============================================================================
MarkdownParser::ActionButton::ActionButton(MarkdownParser& p, int line, const juce::String& t, const juce::String& u)
    : Element(p, line), laf(p.style), text(t), url(u)
{
}

MarkdownParser::ActionButton::~ActionButton()
{
    // the button goes before the strings and the look-and-feel it uses
    if (button != nullptr)
        button->setLookAndFeel(nullptr);

    button = nullptr;
    // From here on a click whose message is still waiting finds no element and does nothing.
    masterReference.clear();
}

float MarkdownParser::ActionButton::getHeightForWidth(float)
{
    // The font height is cut to whole pixels: size 17.5 gives 17 + 20 = 37. The width plays no
    // part, which is why createComponent() can pass 0.
    return (float)(int)getStyle().f.withHeight(getStyle().fontSize).getHeight() + 20.0f;
}

juce::Component* MarkdownParser::ActionButton::createComponent(int maxWidth)
{
    if (button == nullptr)
    {
        button = std::make_unique<juce::TextButton>(text);
        button->addListener(this);
        button->setLookAndFeel(&laf);
    }

    // The button fills a narrow page but is never wider than 200.
    button->setSize(std::min(maxWidth, 200), (int)getHeightForWidth(0.0f));
    return button.get();
}

void MarkdownParser::ActionButton::buttonClicked(juce::Button*)
{
    // The jump waits until the click has been handled, so a page change that deletes this element
    // does not destroy the button inside its own callback. The element is held weakly and the url
    // is copied, as the element may be gone when the message arrives.
    juce::WeakReference<ActionButton> safe(this);
    const auto target = url;

    juce::MessageManager::callAsync(
        [safe, target]
        {
            if (auto* b = safe.get())
                b->parent->gotoLink(MarkdownLink(juce::File(), target));
        });
}

void MarkdownParser::ActionButton::ButtonLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& b,
                                                                           const juce::Colour&, bool over, bool down)
{
    g.fillAll(style.linkBackgroundColour);

    if (over)
        g.fillAll(juce::Colours::black.withAlpha(0.1f));

    // A button pressed under the mouse gets both dark layers, so it is darker than one the mouse
    // only rests on.
    if (down)
        g.fillAll(juce::Colours::black.withAlpha(0.1f));
}

void MarkdownParser::ActionButton::ButtonLookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& b, bool, bool)
{
    g.setFont(style.f.withHeight(style.fontSize));
    g.setColour(style.textColour);
    g.drawText(b.getButtonText(), b.getLocalBounds(), juce::Justification::centred, true);
}

//==============================================================================
// HTML of the elements

namespace
{

const juce::String quote("\"");

juce::String htmlPath(const MarkdownLink& l)
{
    // The path is put between quotes in an attribute, where an unescaped quote character would end
    // the value early.
    return MarkdownParser::Element::escapeHtml(l.toString(MarkdownLink::Format::HtmlPath));
}

} // namespace

namespace markdown_element_cpp
{

/** HTML is written into one buffer: each append to a toolkit string copies
    the whole string. */
using Html = std::string;

void append(Html& out, const juce::String& s)
{
    // The byte count leaves out the terminating zero, so none gets into the middle of the buffer.
    out.append(s.toRawUTF8(), s.getNumBytesAsUTF8());
}

juce::String toString(const Html& html)
{
    return juce::String(juce::CharPointer_UTF8(html.data()), juce::CharPointer_UTF8(html.data() + html.size()));
}

/** Appends the bytes with "&", "<", ">" and '"' as entities (and line feeds
    as "<br>" when asked): the characters replaced are all ASCII, so no UTF-8
    sequence is cut. */
void appendEscaped(Html& out, const char* bytes, size_t numBytes, bool lineFeedsAsBreaks)
{
    for (size_t i = 0; i < numBytes; ++i)
    {
        switch (bytes[i])
        {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\n':
            out += lineFeedsAsBreaks ? "<br>" : "\n";
            break;
        default:
            out += bytes[i];
            break;
        }
    }
}

juce::String escapeInOnePass(const juce::String& text, bool lineFeedsAsBreaks)
{
    Html out;
    // An eighth more than the text, so 800 bytes reserve 900. Text with few escaped characters
    // then fits without the buffer growing.
    out.reserve(text.getNumBytesAsUTF8() + text.getNumBytesAsUTF8() / 8);
    appendEscaped(out, text.toRawUTF8(), text.getNumBytesAsUTF8(), lineFeedsAsBreaks);
    return toString(out);
}

void openTag(Html& out, const char* tag, const juce::String& attributes = {})
{
    out += '<';
    out += tag;

    if (attributes.isNotEmpty())
    {
        out += ' ';
        append(out, attributes);
    }

    out += '>';
}

void closeTag(Html& out, const char* tag)
{
    out += "</";
    out += tag;
    // The line feed belongs to every element closed here, inline ones included, so
    // createHtmlElement() returns text that ends with one.
    out += ">\n";
}

/** The runs as links (underlined), "b", "i", "code" or plain text; each link
    takes the next placeholder number from the counter. The runs follow each
    other, so the text is walked once rather than counted from its start for
    each run. */
void appendRuns(Html& out, const juce::AttributedString& text, int& linkCounter)
{
    const auto& whole = text.getText();
    const int length = whole.length();
    // The ranges count characters while the text is UTF-8, so the pointer has to be walked to a
    // position. The index says which character it stands at, and the two must move together.
    auto runStart = whole.getCharPointer();
    int runStartIndex = 0;

    for (int i = 0; i < text.getNumAttributes(); ++i)
    {
        const auto& attribute = text.getAttribute(i);
        // Both ends are limited to the text, so the pointer cannot be moved past its end by a
        // range that is too long.
        const int start = juce::jlimit(0, length, attribute.range.getStart());
        const int end = juce::jlimit(start, length, attribute.range.getEnd());

        // The pointer only walks forward. A run that starts before the previous one therefore
        // begins again at the start of the text.
        if (start < runStartIndex)
        {
            runStart = whole.getCharPointer();
            runStartIndex = 0;
        }

        for (; runStartIndex < start; ++runStartIndex)
            ++runStart;

        auto runEnd = runStart;

        for (int c = start; c < end; ++c)
            ++runEnd;

        const auto& font = attribute.font;
        const char* tag = nullptr;
        juce::String attributes;

        // The order decides for a font with several traits: a bold link becomes a link and not
        // bold text. Each underlined run takes a number, so hyperLinks must hold one entry per
        // such run, in the same order.
        if (font.isUnderlined())
        {
            tag = "a";
            attributes = "href=\"{LINK" + juce::String(linkCounter++) + "}\"";
        }
        else if (font.isBold())
            tag = "b";
        else if (font.isItalic())
            tag = "i";
        else if (MarkdownTextLayout::isCodeFont(font))
            tag = "code";

        if (tag != nullptr)
            openTag(out, tag, attributes);

        // The difference of the addresses is the run's length in bytes, which is more than end -
        // start as soon as a character takes several bytes.
        appendEscaped(out, runStart.getAddress(), (size_t)(runEnd.getAddress() - runStart.getAddress()), true);

        if (tag != nullptr)
            closeTag(out, tag);
    }
}

/** The element of a tag around the runs of a text, its links numbered from 0. */
juce::String inlineElement(const juce::AttributedString& text, const char* tag, const juce::String& attributes = {})
{
    Html html;
    openTag(html, tag, attributes);
    int counter = 0;
    appendRuns(html, text, counter);
    closeTag(html, tag);
    return toString(html);
}

/** "{LINKn}" with n written as juce::String(n) writes it: the number, or -1. */
int placeholderAt(const Html& html, size_t start)
{
    static constexpr char head[] = "{LINK";
    constexpr size_t headLength = sizeof(head) - 1;
    // "{LINK12}" gives 12, while "{LINK}" and "{LINK07}" give -1. The start must not lie past the
    // end of the text, where compare() would throw; the caller passes a position that find()
    // returned.
    size_t i = start + headLength;

    if (html.compare(start, headLength, head) != 0 || i >= html.size() || html[i] < '0' || html[i] > '9')
        return -1;

    // A zero is accepted only as the whole number, since a written number has no leading zeros.
    if (html[i] == '0')
        return i + 1 < html.size() && html[i + 1] == '}' ? 0 : -1;

    std::int64_t n = 0;

    for (; i < html.size() && html[i] >= '0' && html[i] <= '9'; ++i)
    {
        n = n * 10 + (html[i] - '0');

        // Checked after each digit, so the 64-bit value cannot overflow however many digits
        // follow.
        if (n > std::numeric_limits<int>::max())
            return -1;
    }

    return i < html.size() && html[i] == '}' ? (int)n : -1;
}

} // namespace markdown_element_cpp

juce::String MarkdownParser::Element::escapeHtml(const juce::String& text)
{
    return markdown_element_cpp::escapeInOnePass(text, false);
}

juce::String MarkdownParser::Element::createHtmlElement(const juce::String& content, const juce::String& tag,
                                                        const juce::String& attributes)
{
    using namespace markdown_element_cpp;
    Html html;
    // The 8 cover the brackets, the slash, the space and the line feed, which are 7 characters at
    // most. The content is appended as it stands, so plain text has to be escaped before it is
    // passed in.
    html.reserve(content.getNumBytesAsUTF8() + 2 * tag.getNumBytesAsUTF8() + attributes.getNumBytesAsUTF8() + 8);
    openTag(html, tag.toRawUTF8(), attributes);
    append(html, content);
    closeTag(html, tag.toRawUTF8());
    return toString(html);
}

juce::String MarkdownParser::Element::getRunTextForHtml(const juce::AttributedString& text, int runIndex)
{
    const auto range = text.getAttribute(runIndex).range;
    return markdown_element_cpp::escapeInOnePass(text.getText().substring(range.getStart(), range.getEnd()), true);
}

juce::String MarkdownParser::Element::convertAttributedStringToHtml(const juce::AttributedString& text,
                                                                    int& linkCounter)
{
    // The counter belongs to the caller and runs on, so several texts of one element can share one
    // sequence of link numbers.
    markdown_element_cpp::Html html;
    markdown_element_cpp::appendRuns(html, text, linkCounter);
    return markdown_element_cpp::toString(html);
}

void MarkdownParser::Element::prepareLinksForHtmlExport(const juce::String&)
{
    // Laying out fills hyperLinks for lists and tables. For these, a later layout at another width
    // would refill it from the rows or cells and lose the urls resolved below, so
    // generateHtmlWithLinks() has to run before that.
    getHeightForWidth(850.0f);

    for (auto& span : hyperLinks)
    {
        const auto text = span.url.toString(MarkdownLink::Format::PathAndAnchor);
        auto found = span.url;

        if (auto* h = parent->getDatabaseHolder())
            found = h->getDatabase().findLink(text);

        // Each resolver gets the result of the one before it, so their order matters. Without a
        // database holder the first one gets the link as it was parsed.
        for (const auto& r : parent->linkResolvers)
            found = r->resolveLinkType(found);

        // The exception is a juce::String, so a caller has to catch that type. The spans before
        // this one have already been changed when it is thrown.
        if (found.getType() == MarkdownLink::UnresolvedFileOrFolder)
            throw juce::String("Can't resolve link `" + text + "`");

        span.url = found;
    }
}

juce::String MarkdownParser::Element::generateHtmlWithLinks(const juce::File&)
{
    using namespace markdown_element_cpp;
    Html html;
    append(html, generateHtml());

    std::vector<Html> paths((size_t)hyperLinks.size());

    // Entry n is the path for "{LINKn}", which is why the numbering in generateHtml() must follow
    // the order of hyperLinks.
    for (int i = 0; i < hyperLinks.size(); ++i)
        append(paths[(size_t)i], htmlPath(hyperLinks.getReference(i).url));

    // one pass over the placeholders: a path put in is not read again
    Html out;
    out.reserve(html.size());
    size_t done = 0;

    for (auto at = html.find('{'); at != Html::npos; at = html.find('{', at + 1))
    {
        const auto n = placeholderAt(html, at);

        // A brace that starts no placeholder, or a number without a link, stays in the text as it
        // is, and the search goes on after the brace.
        if (n < 0 || (size_t)n >= paths.size())
            continue;

        // Copies what lies between the last placeholder and this one, then the path. With the
        // position set to the closing brace, the loop's next search starts right behind it.
        out.append(html, done, at - done);
        out += paths[(size_t)n];
        done = html.find('}', at) + 1;
        at = done - 1;
    }

    // The rest after the last placeholder, or the whole text if there was none.
    out.append(html, done, Html::npos);
    return toString(out);
}

juce::String MarkdownParser::TextBlock::generateHtml()
{
    return markdown_element_cpp::inlineElement(content, "p");
}

juce::String MarkdownParser::Headline::generateHtml()
{
    using namespace markdown_element_cpp;
    Html html;
    const auto tag = "h" + juce::String(headlineLevel);
    // The id is the anchor without its leading "#", so "#getting-started" gives the id
    // "getting-started".
    openTag(html, tag.toRawUTF8(), "id=" + quote + escapeHtml(anchorURL.substring(1)) + quote);

    if (imageURL.isValid())
    {
        openTag(html, "img", "src=" + quote + htmlPath(imageURL) + quote);
        closeTag(html, "img");
    }

    int counter = 0;
    appendRuns(html, content, counter);
    closeTag(html, tag.toRawUTF8());
    return toString(html);
}

juce::String MarkdownParser::BulletPointList::generateHtml()
{
    using namespace markdown_element_cpp;
    Html html;
    const auto tag = getListTag();
    openTag(html, tag.toRawUTF8());
    // One counter for all rows: hyperLinks joins the links of the rows in the same order, so a
    // second row's first link goes on from the first row's last number.
    int counter = 0;

    for (const auto& r : rows)
    {
        openTag(html, "li");
        appendRuns(html, r.content, counter);
        closeTag(html, "li");
    }

    closeTag(html, tag.toRawUTF8());
    return toString(html);
}

juce::String MarkdownParser::Comment::generateHtml()
{
    return markdown_element_cpp::inlineElement(content, "p", "class=" + quote + "comment" + quote);
}

void MarkdownParser::CodeBlock::addImageLinks(juce::Array<MarkdownLink>& links)
{
    // only a snapshot shows pictures: plain code needs no component made for it
    if (!useSnapshot)
        return;

    const juce::MessageManagerLock lock(juce::Thread::getCurrentThread());

    // The component is made for this question only, at a width of 800, and is gone when the
    // statement ends. If the lock is not gained, no links are added.
    if (lock.lockWasGained())
        makeComponent(800)->addImageLinks(links);
}

juce::String MarkdownParser::CodeBlock::generateHtml()
{
    return MarkdownCodeComponentBase::createHtmlForCodeBlock(syntax, code);
}

juce::String MarkdownParser::MarkdownTable::generateHtml()
{
    using namespace markdown_element_cpp;
    Html html;
    int counter = 0;
    openTag(html, "table");
    openTag(html, "thead");

    for (const auto& c : headers.cells)
    {
        openTag(html, "td");
        appendRuns(html, c.content, counter);
        closeTag(html, "td");
    }

    closeTag(html, "thead");

    for (const auto& r : rows)
    {
        openTag(html, "tr");

        for (const auto& c : r.cells)
        {
            openTag(html, "td");

            // A picture writes its path directly and takes no number, so it does not shift the
            // count of the text links after it.
            if (c.imageLink.isValid())
            {
                openTag(html, "img", "src=" + quote + htmlPath(c.imageLink) + quote);
                closeTag(html, "img");
            }
            else
                appendRuns(html, c.content, counter);

            closeTag(html, "td");
        }

        closeTag(html, "tr");
    }

    closeTag(html, "table");
    return toString(html);
}

juce::String MarkdownParser::ImageElement::generateHtml()
{
    // The 2000 stands for "no width given": if it is still there after the call, no style is
    // written.
    float w = 2000.0f;
    getImageWidthFromLink(imageURL, w);

    juce::String attributes;

    if (w != 2000.0f)
    {
        // Values up to 1 are a fraction of the page, larger ones pixels: 0.5 gives
        // "max-width:50%;" and 300 gives "max-width:300px;".
        attributes = w <= 1.0f
                         ? "style=" + quote + "max-width:" + juce::String(juce::roundToInt(w * 100.0f)) + "%;" + quote
                         : "style=" + quote + "max-width:" + juce::String(juce::roundToInt(w)) + "px;" + quote;
        attributes << " ";
    }

    // The path is left as a placeholder, which generateHtmlWithLinks() fills from the link span
    // added in the constructor.
    attributes << "src=" << quote << "{LINK0}" << quote;
    return createHtmlElement({}, "img", attributes);
}

} // namespace runa
