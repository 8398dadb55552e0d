#include "markdown/MarkdownRenderer.h"

#include <algorithm>

namespace runa
{

namespace markdownrenderer_detail
{

constexpr float codePadding = 5.0f;

struct Fonts
{
    explicit Fonts(const MarkdownStyle& s, float size)
        : normal(s.f.withHeight(size)), bold(s.getBoldFont().withHeight(size)),
          code(juce::Font::getDefaultMonospacedFontName(), size, juce::Font::plain)
    {
    }

    juce::Font normal, bold, code;
};

bool isEscapable(juce::juce_wchar c) noexcept
{
    return juce::String("\\`*[]()#_").containsChar(c);
}

/** The characters [start, end) of an element's text that link to the target. */
struct LinkSpan
{
    int start, end;
    juce::String target;
};

/** Appends the inline markdown of one element (bold, code, links, escapes) as attributed runs. */
class InlineBuilder
{
public:
    InlineBuilder(juce::AttributedString& target, juce::String& plainText, std::vector<LinkSpan>& linksToFill,
                  const Fonts& fontsToUse, const MarkdownStyle& s, bool isHeadline)
        : as(target), plain(plainText), links(linksToFill), fonts(fontsToUse), style(s), headline(isHeadline)
    {
    }

    void build(const juce::String& source)
    {
        std::vector<juce::juce_wchar> c;
        for (auto p = source.getCharPointer(); !p.isEmpty();)
            c.push_back(p.getAndAdvance());

        const size_t n = c.size();
        size_t i = 0;

        while (i < n)
        {
            const auto ch = c[i];
            const auto next = i + 1 < n ? c[i + 1] : 0;

            if (ch == '\\' && !code && next != 0 && isEscapable(next))
            {
                add(next);
                i += 2;
            }
            else if (ch == '*' && next == '*' && !code)
            {
                flush();
                bold = !bold;
                i += 2;
            }
            else if (ch == '`')
            {
                flush();
                code = !code;
                ++i;
            }
            else if (ch == '[' && !code && tryLink(c, i))
            {
                continue;
            }
            else
            {
                add(ch);
                ++i;
            }
        }

        flush();
        plain += toText(plainChars);
        plainChars.clear();

        if (!runs.empty())
            as.append(joinRuns(0, runs.size()));

        runs.clear();
    }

private:
    struct Run
    {
        juce::String text;
        juce::Font font;
        juce::Colour colour;
    };

    /** Joins the runs pairwise: appending them one by one merges the whole attribute list each time. */
    juce::AttributedString joinRuns(size_t begin, size_t end) const
    {
        juce::AttributedString result;

        if (end - begin == 1)
        {
            result.append(runs[begin].text, runs[begin].font, runs[begin].colour);
            return result;
        }

        const auto middle = begin + (end - begin) / 2;
        result = joinRuns(begin, middle);
        result.append(joinRuns(middle, end));
        return result;
    }

    static juce::String toText(const std::vector<juce::juce_wchar>& chars)
    {
        return chars.empty() ? juce::String() : juce::String(juce::CharPointer_UTF32(chars.data()), chars.size());
    }

    /** A "[text](target)" at i becomes link-coloured text; i moves past it. */
    bool tryLink(const std::vector<juce::juce_wchar>& c, size_t& i)
    {
        size_t close = i + 1;
        while (close < c.size() && c[close] != ']' && c[close] != '\n')
            ++close;

        if (close + 1 >= c.size() || c[close] != ']' || c[close + 1] != '(')
            return false;

        size_t end = close + 2;
        while (end < c.size() && c[end] != ')' && c[end] != '\n')
            ++end;

        if (end >= c.size() || c[end] != ')')
            return false;

        flush();
        link = true;
        const auto start = static_cast<int>(plainChars.size());
        for (size_t k = i + 1; k < close; ++k)
            add(c[k]);
        flush();
        link = false;

        std::vector<juce::juce_wchar> target(c.begin() + static_cast<std::ptrdiff_t>(close + 2),
                                             c.begin() + static_cast<std::ptrdiff_t>(end));
        links.push_back({start, static_cast<int>(plainChars.size()), toText(target).trim()});
        i = end + 1;
        return true;
    }

    // collected as characters: appending to a String one character at a time copies it each time
    void add(juce::juce_wchar ch)
    {
        run.push_back(ch);
        plainChars.push_back(ch);
    }

    void flush()
    {
        if (run.empty())
            return;

        const auto& font = code ? fonts.code : ((bold || headline) ? fonts.bold : fonts.normal);
        auto colour = style.textColour;

        if (code)
            colour = style.codeColour;
        else if (link)
            colour = style.linkColour;
        else if (headline)
            colour = style.headlineColour;

        runs.push_back({toText(run), font, colour});
        run.clear();
    }

    juce::AttributedString& as;
    juce::String& plain;
    std::vector<LinkSpan>& links;
    const Fonts& fonts;
    const MarkdownStyle& style;
    const bool headline;

    std::vector<juce::juce_wchar> run, plainChars;
    std::vector<Run> runs;
    bool bold = false, code = false, link = false;
};

/** The headline level of a line ("# " to "###### "), 0 for other lines. */
int getHeadlineLevel(const juce::String& line)
{
    int level = 0;
    while (level < line.length() && line[level] == '#')
        ++level;

    if (level == 0 || level > 6)
        return 0;

    return (level == line.length() || line[level] == ' ') ? level : 0;
}

/** The link target of a line that is one image ("![text](target)"), or an empty string. */
juce::String getImageLineTarget(const juce::String& line)
{
    const auto t = line.trim();

    if (!t.startsWith("![") || !t.endsWithChar(')'))
        return {};

    const int close = t.indexOf("](");

    if (close < 2)
        return {};

    // "![a](b) and (c)" is a paragraph, not an image with the target "b) and (c"
    const auto target = t.substring(close + 2, t.length() - 1).trim();
    return target.containsChar(')') ? juce::String() : target;
}

} // namespace markdownrenderer_detail

struct MarkdownRenderer::Element
{
    ElementType type = ElementType::Paragraph;
    juce::AttributedString attributed;
    juce::String plain;
    juce::TextLayout layout;
    float height = 0.0f;
    float y = 0.0f; // top within the page
    std::vector<markdownrenderer_detail::LinkSpan> links;

    // image lines: the target and the picture made for the last layout width
    juce::String imageTarget;
    juce::Image image;
};

/** One followed link of the navigation history. */
struct MarkdownRenderer::NavigationAction : public juce::UndoableAction
{
    NavigationAction(MarkdownRenderer& r, const MarkdownLink& link)
        : renderer(&r), newLink(link), lastLink(r.getLastLink()), lastY(r.lastScrollY)
    {
    }

    bool perform() override
    {
        if (auto* r = get())
        {
            r->followWithoutHistory(newLink);
            return true;
        }

        return false;
    }

    bool undo() override
    {
        if (auto* r = get())
        {
            r->followWithoutHistory(lastLink);
            r->scrollToY(lastY);
            return true;
        }

        return false;
    }

    int getSizeInUnits() override { return 10; }

    MarkdownRenderer* get() const { return dynamic_cast<MarkdownRenderer*>(renderer.get()); }

    juce::WeakReference<MarkdownParser> renderer;
    const MarkdownLink newLink, lastLink;
    const float lastY;
};

MarkdownRenderer::Listener::~Listener()
{
    masterReference.clear();
}

MarkdownRenderer::MarkdownRenderer(const juce::String& markdownText) : text(markdownText) {}

MarkdownRenderer::~MarkdownRenderer() = default;

void MarkdownRenderer::setNewText(const juce::String& newText)
{
    text = newText;
    elements.clear();
    parsed = false;
    lastWidth = -1.0f;

    for (auto& l : juce::Array<juce::WeakReference<Listener>>(listeners))
        if (auto* listener = l.get())
            listener->markdownParsed();
}

bool MarkdownRenderer::gotoLink(const MarkdownLink& link)
{
    history.beginNewTransaction("New Link");
    return history.perform(new NavigationAction(*this, link));
}

void MarkdownRenderer::followWithoutHistory(const MarkdownLink& link)
{
    MarkdownParser::gotoLink(link);
}

bool MarkdownRenderer::canNavigate(bool back) const
{
    return back ? history.canUndo() : history.canRedo();
}

bool MarkdownRenderer::navigate(bool back)
{
    return back ? history.undo() : history.redo();
}

void MarkdownRenderer::jumpToCurrentAnchor()
{
    if (pageWidth < 0.0f)
        return;

    const auto anchor = getLastLink().getAnchor();

    if (anchor.isEmpty())
    {
        scrollToY(0.0f);
        return;
    }

    const auto y = getAnchorY(anchor);

    if (y >= 0.0f)
        scrollToY(y);
}

void MarkdownRenderer::addListener(Listener* l)
{
    if (l != nullptr && !listeners.contains(l))
        listeners.add(l);
}

void MarkdownRenderer::removeListener(Listener* l)
{
    listeners.removeAllInstancesOf(l);
}

void MarkdownRenderer::scrollToY(float y)
{
    if (scrollLock)
        return;

    lastScrollY = y;
    juce::WeakReference<MarkdownParser> weak(this);

    juce::MessageManager::callAsync(
        [weak, y]
        {
            if (auto* r = dynamic_cast<MarkdownRenderer*>(weak.get()))
                for (auto& l : juce::Array<juce::WeakReference<Listener>>(r->listeners))
                    if (auto* listener = l.get())
                        listener->scrollRequested(y);
        });
}

float MarkdownRenderer::getAnchorY(const juce::String& anchor)
{
    if (pageWidth >= 0.0f)
        updateLayout(pageWidth);

    for (auto& e : elements)
        if (e->type == ElementType::Headline && "#" + MarkdownLink::makeUrlId(e->plain) == anchor)
            return e->y;

    return -1.0f;
}

juce::Array<juce::Rectangle<float>> MarkdownRenderer::searchInContent(const juce::String& searchText)
{
    juce::Array<juce::Rectangle<float>> hits;

    if (searchText.isEmpty())
        return hits;

    updateLayout(pageWidth >= 0.0f ? pageWidth : 1.0f);

    for (auto& e : elements)
    {
        if (e->type == ElementType::Image)
            continue;

        const bool isCode = e->type == ElementType::Code;
        const auto offset = isCode ? markdownrenderer_detail::codePadding : 0.0f;

        for (int start = e->plain.indexOfIgnoreCase(searchText); start >= 0;
             start = e->plain.indexOfIgnoreCase(start + searchText.length(), searchText))
        {
            for (int i = 0; i < e->layout.getNumLines(); ++i)
            {
                const auto& line = e->layout.getLine(i);

                if (line.stringRange.contains(start) || i == e->layout.getNumLines() - 1)
                {
                    const auto b = line.getLineBounds();
                    hits.addIfNotAlreadyThere(b.translated(offset, e->y + offset));
                    break;
                }
            }
        }
    }

    return hits;
}

juce::String MarkdownRenderer::getAnchorForY(float y)
{
    if (pageWidth >= 0.0f)
        updateLayout(pageWidth);

    juce::String anchor;

    for (auto& e : elements)
    {
        if (e->y > y)
            break;

        if (e->type == ElementType::Headline)
            anchor = "#" + MarkdownLink::makeUrlId(e->plain);
    }

    return anchor;
}

MarkdownLink MarkdownRenderer::getLinkAt(juce::Point<float> position, juce::Rectangle<float> area,
                                         const juce::File& root)
{
    updateLayout(area.getWidth());
    const auto p = position - area.getPosition();

    for (auto& e : elements)
    {
        if (e->links.empty() || p.y < e->y || p.y >= e->y + e->height)
            continue;

        const auto local = p - juce::Point<float>(0.0f, e->y);

        for (int i = 0; i < e->layout.getNumLines(); ++i)
        {
            const auto& line = e->layout.getLine(i);

            if (!line.getLineBoundsY().contains(local.y))
                continue;

            for (const auto* run : line.runs)
            {
                if (!(run->getRunBoundsX() + line.lineOrigin.x).contains(local.x))
                    continue;

                for (const auto& span : e->links)
                    if (run->stringRange.intersects({span.start, span.end}))
                        return MarkdownLink(root, span.target);
            }
        }
    }

    return {};
}

void MarkdownRenderer::setStyleData(const MarkdownStyle& newStyle)
{
    style = newStyle;
    parsed = false;
}

void MarkdownRenderer::parse()
{
    using namespace markdownrenderer_detail;

    elements.clear();
    parsed = true;
    lastWidth = -1.0f;
    lastHeight = 0.0f;

    const Fonts bodyFonts(style, style.fontSize);

    auto addElement = [this](ElementType type) -> Element&
    {
        elements.push_back(std::make_unique<Element>());
        auto& e = *elements.back();
        e.type = type;
        e.attributed.setWordWrap(juce::AttributedString::byWord);
        e.attributed.setJustification(juce::Justification::topLeft);
        return e;
    };

    auto addInline = [&](ElementType type, const juce::String& source, int level)
    {
        auto& e = addElement(type);
        const bool isHeadline = type == ElementType::Headline;
        const Fonts fonts(style, isHeadline ? style.fontSize * style.getHeadlineFactor(level) : style.fontSize);
        InlineBuilder(e.attributed, e.plain, e.links, fonts, style, isHeadline).build(source);
    };

    juce::StringArray lines;
    lines.addLines(text);

    juce::StringArray paragraph, codeLines;
    bool inCode = false;

    auto endParagraph = [&]
    {
        if (!paragraph.isEmpty())
            addInline(ElementType::Paragraph, paragraph.joinIntoString("\n"), 0);
        paragraph.clear();
    };

    auto endCode = [&]
    {
        auto& e = addElement(ElementType::Code);
        e.plain = codeLines.joinIntoString("\n");
        e.attributed.append(e.plain, bodyFonts.code, style.codeColour);
        codeLines.clear();
    };

    for (const auto& line : lines)
    {
        if (line.trimStart().startsWith("```"))
        {
            if (inCode)
                endCode();
            else
                endParagraph();

            inCode = !inCode;
            continue;
        }

        if (inCode)
        {
            codeLines.add(line);
            continue;
        }

        if (line.trim().isEmpty())
        {
            endParagraph();
            continue;
        }

        if (const auto target = getImageLineTarget(line); target.isNotEmpty())
        {
            endParagraph();
            auto& e = addElement(ElementType::Image);
            e.imageTarget = target;
            e.plain = line.trim();
            continue;
        }

        if (const int level = getHeadlineLevel(line))
        {
            endParagraph();
            addInline(ElementType::Headline, line.substring(level).trim(), level);
            continue;
        }

        paragraph.add(line);
    }

    // an unclosed fence still shows its code
    if (inCode)
        endCode();

    endParagraph();
}

int MarkdownRenderer::getNumElements()
{
    if (!parsed)
        parse();

    return static_cast<int>(elements.size());
}

MarkdownRenderer::ElementType MarkdownRenderer::getElementType(int index)
{
    return juce::isPositiveAndBelow(index, getNumElements()) ? elements[(size_t)index]->type : ElementType::Paragraph;
}

juce::String MarkdownRenderer::getElementText(int index)
{
    return juce::isPositiveAndBelow(index, getNumElements()) ? elements[(size_t)index]->plain : juce::String();
}

void MarkdownRenderer::updateLayout(float width)
{
    using markdownrenderer_detail::codePadding;

    if (!parsed)
        parse();

    width = std::max(1.0f, width);
    pageWidth = width;

    if (width == lastWidth)
        return;

    lastWidth = width;
    lastHeight = 0.0f;
    const float gap = style.fontSize * 0.5f;

    for (size_t i = 0; i < elements.size(); ++i)
    {
        auto& e = *elements[i];

        lastHeight += i > 0 ? gap : 0.0f;
        e.y = lastHeight;

        if (e.type == ElementType::Image)
        {
            e.image = getImage(MarkdownLink({}, e.imageTarget), width);
            e.height = e.image.isValid() ? (float)e.image.getHeight() : 0.0f;
            lastHeight += e.height;
            continue;
        }

        const bool isCode = e.type == ElementType::Code;
        const float layoutWidth = isCode ? std::max(1.0f, width - 2.0f * codePadding) : width;

        e.layout.createLayout(e.attributed, layoutWidth);
        e.height = e.layout.getHeight() + (isCode ? 2.0f * codePadding : 0.0f);
        lastHeight += e.height;
    }
}

float MarkdownRenderer::getHeightForWidth(float width)
{
    updateLayout(width);
    return lastHeight;
}

void MarkdownRenderer::draw(juce::Graphics& g, juce::Rectangle<float> area)
{
    using markdownrenderer_detail::codePadding;

    updateLayout(area.getWidth());

    const float gap = style.fontSize * 0.5f;
    float y = area.getY();

    for (auto& e : elements)
    {
        juce::Rectangle<float> r(area.getX(), y, area.getWidth(), e->height);

        if (e->type == ElementType::Image)
        {
            if (e->image.isValid())
                g.drawImageAt(e->image, juce::roundToInt(r.getX()), juce::roundToInt(r.getY()));

            y += e->height + gap;
            continue;
        }

        if (e->type == ElementType::Code)
        {
            g.setColour(style.codeBackgroundColour);
            g.fillRoundedRectangle(r, 3.0f);
            r = r.reduced(codePadding);
        }

        e->layout.draw(g, r);
        y += e->height + gap;
    }
}

} // namespace runa
