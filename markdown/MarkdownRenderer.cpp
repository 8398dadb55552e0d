/*
 * Stacks a parsed page's elements downwards, each taking its top margin plus its height, and walks
 * that same stack to measure, draw, search, select and place child components. getHeightForWidth
 * measures the elements and records headline positions; search, selection and component placement
 * rely on the heights last measured, so measuring has to come first. Followed links run as undo
 * manager actions that call the parser's own gotoLink, which makes back and forward plain undo and
 * redo. Scroll requests reach the listeners later, through the message queue.
 */
#include "markdown/MarkdownRenderer.h"

#include "markdown/MarkdownElement.h"
#include "markdown/SearchHitList.h"

#include <algorithm>

namespace runa
{

// One step of the history. It is built before the link is followed, so lastY and lastLink still
// describe the place being left.
struct MarkdownRenderer::NavigationAction : public juce::UndoableAction
{
    NavigationAction(MarkdownRenderer& r, const MarkdownLink& link)
        : lastY(r.lastScrollY), lastLink(r.getLastLink()), newLink(link), renderer(&r)
    {
    }

    bool perform() override
    {
        auto* r = renderer.get();

        if (r == nullptr)
            return false;

        // The qualified call skips the override in this class, which would start another history
        // action instead of following the link.
        r->MarkdownParser::gotoLink(newLink);
        return true;
    }

    bool undo() override
    {
        auto* r = renderer.get();

        if (r == nullptr)
            return false;

        r->MarkdownParser::gotoLink(lastLink);
        r->scrollToY(lastY);
        return true;
    }

    const float lastY;
    const MarkdownLink lastLink, newLink;
    juce::WeakReference<MarkdownRenderer> renderer;
};

MarkdownRenderer::Listener::~Listener()
{
    masterReference.clear();
}

const MarkdownTextLayout& MarkdownRenderer::LayoutCache::getLayout(const juce::AttributedString& text, float width)
{
    // Unsigned, so a long text wraps around instead of overflowing; "ab" gives 97 * 101 + 98 =
    // 9895.
    juce::uint64 hash = 0;

    for (auto p = text.getText().getCharPointer(); !p.isEmpty();)
        hash = hash * 101 + (juce::uint64)p.getAndAdvance();

    for (const auto& e : entries)
        if (e->hash == (juce::int64)hash && e->width == width)
            return e->layout;

    // Entries are held by pointer, so references handed out earlier stay valid when the vector
    // grows.
    entries.push_back(std::make_unique<Entry>(Entry{MarkdownTextLayout(text, width, {}), (juce::int64)hash, width}));
    return entries.back()->layout;
}

MarkdownRenderer::MarkdownRenderer(const juce::String& markdownText, StringWidthFunction widthFunction,
                                   LayoutCache* cache)
    : MarkdownParser(markdownText, std::move(widthFunction)), layoutCache(cache)
{
}

MarkdownRenderer::~MarkdownRenderer()
{
    // Takes the elements' components off the target while the elements, which belong to the base
    // class, still exist.
    setTargetComponent(nullptr);
    masterReference.clear();
}

void MarkdownRenderer::parseIfNeeded()
{
    // a text given at construction is read on first use
    if (getNumElements() == 0 && markdownCode.isNotEmpty() &&
        getParseResult().getErrorMessage() == "Nothing parsed yet")
        setNewText(markdownCode);
}

void MarkdownRenderer::parse()
{
    // Forgets the old width, so the next getHeightForWidth measures the new elements even when the
    // width is unchanged.
    lastWidth = -1.0f;
    firstDraw = true;
    MarkdownParser::parse();

    const auto r = getParseResult();

    // Indexed with the size read each round, because a callback may change the list; a deleted
    // listener yields null and is passed over.
    for (int i = 0; i < listeners.size(); ++i)
        if (auto* l = listeners[i].get())
            l->markdownParsed(r);
}

bool MarkdownRenderer::gotoLink(const MarkdownLink& link)
{
    // A transaction per link makes one step back undo exactly one link.
    undoManager.beginNewTransaction("New Link");
    return undoManager.perform(new NavigationAction(*this, link));
}

bool MarkdownRenderer::canNavigate(bool back) const
{
    return back ? undoManager.canUndo() : undoManager.canRedo();
}

bool MarkdownRenderer::navigate(bool back)
{
    return back ? undoManager.undo() : undoManager.redo();
}

bool MarkdownRenderer::navigateFromXButtons(const juce::MouseEvent&)
{
    // the toolkit reports no back or forward mouse buttons on this platform
    return false;
}

bool MarkdownRenderer::gotoLinkFromMouseEvent(const juce::MouseEvent& e, juce::Rectangle<float> markdownBounds,
                                              const juce::File& rootDirectory)
{
    const auto link = getLinkAt(e.position, markdownBounds, rootDirectory);
    return link.isValid() && gotoLink(link);
}

void MarkdownRenderer::jumpToCurrentAnchor()
{
    if (lastWidth == -1.0f)
        return;

    const auto anchor = getLastLink().getAnchor();

    if (anchor.isEmpty())
    {
        scrollToY(0.0f);
        return;
    }

    // Forced, because an unforced call at lastWidth would return early and leave each anchorY as
    // it was.
    getHeightForWidth(lastWidth, true);

    for (const auto& e : elements)
        if (auto* h = dynamic_cast<Headline*>(e.get()))
            if (h->getAnchorURL() == anchor)
                scrollToY(h->anchorY);
}

void MarkdownRenderer::addListener(Listener* l)
{
    listeners.addIfNotAlreadyThere(l);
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
    // The message may run after the renderer is gone, so the lambda must not hold a plain pointer.
    juce::WeakReference<MarkdownRenderer> safe(this);

    juce::MessageManager::callAsync(
        [safe, y]
        {
            if (auto* r = safe.get())
                for (int i = 0; i < r->listeners.size(); ++i)
                    if (auto* l = r->listeners[i].get())
                        l->scrollRequested(y);
        });
}

MarkdownLink MarkdownRenderer::getLinkAt(juce::Point<float> position, juce::Rectangle<float> area,
                                         const juce::File& root)
{
    parseIfNeeded();
    const auto span = getLinkSpanAt(position, area);

    if (!span.valid || !span.url.isValid())
        return {};

    return root == juce::File() ? span.url : MarkdownLink(root, span.url.getSourceText());
}

juce::RectangleList<float> MarkdownRenderer::searchInContent(const juce::String& searchText)
{
    parseIfNeeded();
    SearchHitList hits;
    float y = 0.0f;

    for (const auto& e : elements)
    {
        e->searchInContent(searchText);

        // Results are relative to their element: after one with margin 10 and height 50, a hit at
        // 5 in an element with margin 20 lands at 60 + 20 + 5 = 85.
        for (const auto& r : e->getSearchResults())
            if (r.getWidth() > 0.0f && r.getHeight() > 0.0f)
                hits.add(r.translated(0.0f, y + e->getTopMargin()));

        y += e->getTopMargin() + e->getLastHeight();
    }

    return hits.toRectangleList();
}

float MarkdownRenderer::getAnchorY(const juce::String& anchor)
{
    parseIfNeeded();

    // Headline positions exist only after a layout, so an unmeasured page is laid out at a width
    // of 800, which then stays as lastWidth.
    if (lastWidth < 0.0f)
        getHeightForWidth(800.0f);

    for (const auto& e : elements)
        if (auto* h = dynamic_cast<Headline*>(e.get()))
            if (h->getAnchorURL() == anchor)
                return h->anchorY;

    return -1.0f;
}

// Adds up elements until the sum reaches y and keeps the last headline met. With a headline of 40,
// a text of 100 and a headline of 30, margins included, y = 150 gives the second headline's
// anchor; y = 100 stops after the text, and a headline that opens the page gives an empty anchor.
juce::String MarkdownRenderer::getAnchorForY(int y)
{
    int sum = 0;
    Headline* found = nullptr;
    bool foundIsFirst = false;

    for (size_t i = 0; i < elements.size() && sum < y; ++i)
    {
        const auto& e = *elements[i];
        sum = (int)e.getLastHeight() + (int)(e.getTopMargin() + (float)sum);

        if (auto* h = dynamic_cast<Headline*>(elements[i].get()))
        {
            found = h;
            foundIsFirst = i == 0;
        }
    }

    return found == nullptr || foundIsFirst ? juce::String() : found->getAnchorURL();
}

juce::String MarkdownRenderer::getSelectionContent() const
{
    juce::String s;

    for (const auto& e : elements)
        if (e->isSelected())
            s << e->getTextToCopy() << "\n";

    return s;
}

// Selects each element whose band, top margin included, overlaps the area. Bounds are strict, so
// an area that ends at 50 leaves the element starting at 50 unselected; a negative height shrinks
// the area to its top edge.
void MarkdownRenderer::updateSelection(juce::Rectangle<float> area)
{
    float y = 0.0f;
    const auto top = area.getY();
    const auto bottom = area.getHeight() < 0.0f ? area.getY() : area.getBottom();

    for (const auto& e : elements)
    {
        const auto bandBottom = y + e->getTopMargin() + e->getLastHeight();
        e->setSelected(top < bandBottom && bottom > y);
        y = bandBottom;
    }
}

float MarkdownRenderer::getHeightForWidth(float width, bool forceUpdate)
{
    parseIfNeeded();

    if (width == 0.0f && lastHeight > 0.0f)
        return lastHeight;

    if (width == lastWidth && !forceUpdate)
        return lastHeight;

    float y = 0.0f;

    for (const auto& e : elements)
    {
        // Taken before the margin is added, so a jump shows the space above the headline too.
        if (auto* h = dynamic_cast<Headline*>(e.get()))
            h->anchorY = y;

        const auto margin = e->getTopMargin();
        const auto h = e->getHeightForWidthCached(width, forceUpdate);
        y += margin + h;
    }

    lastWidth = width;
    lastHeight = y;
    firstDraw = true;
    return y;
}

void MarkdownRenderer::draw(juce::Graphics& g, juce::Rectangle<float> area, juce::Rectangle<int> visibleArea)
{
    parseIfNeeded();

    for (const auto& e : elements)
    {
        const auto h = e->getHeightForWidthCached(area.getWidth());
        area.removeFromTop(std::min(e->getTopMargin(), area.getHeight()));
        const auto elementArea = area.removeFromTop(std::min(h, area.getHeight()));

        // Measuring sets firstDraw, so the next draw reaches every element; an empty visible area
        // turns the skipping off as well. Otherwise visibleArea must share the coordinates of
        // area.
        if (!firstDraw && visibleArea.getWidth() > 0 && visibleArea.getHeight() > 0)
        {
            const auto r = elementArea.toNearestInt();

            if (r.isEmpty() || !r.intersects(visibleArea))
                continue;
        }

        e->draw(g, elementArea);
    }

    firstDraw = false;
}

void MarkdownRenderer::setTargetComponent(juce::Component* c)
{
    if (c == targetComponent.getComponent())
        return;

    if (auto* t = targetComponent.getComponent())
        for (const auto& e : elements)
            if (auto* ec = e->createComponent(t->getWidth()))
                t->removeChildComponent(ec);

    targetComponent = c;
}

void MarkdownRenderer::updateCreatedComponents()
{
    auto* t = targetComponent.getComponent();

    if (t == nullptr || t->getWidth() == 0)
        return;

    const auto w = componentWidth != 0 ? componentWidth : t->getWidth();
    float y = (float)componentOffsetY;

    for (const auto& e : elements)
    {
        y += e->getTopMargin();

        if (auto* c = e->createComponent(w))
        {
            if (c->getParentComponent() == nullptr)
                t->addAndMakeVisible(c);

            c->setTopLeftPosition(componentOffsetX, (int)y);
        }

        y += e->getLastHeight();
    }
}

void MarkdownRenderer::updateHeight()
{
    // Kept before the listeners run: one that moves the view in response can reach scrolled(),
    // which overwrites lastScrollY.
    const auto y = lastScrollY;
    getHeightForWidth(lastWidth, true);

    const auto r = getParseResult();

    for (int i = 0; i < listeners.size(); ++i)
        if (auto* l = listeners[i].get())
            l->markdownParsed(r);

    scrollToY(y);
}

void MarkdownRenderer::updateComponentLayout()
{
    // Heights first, since placing the components reads each element's last height.
    updateHeight();
    updateCreatedComponents();
}

} // namespace runa
