#include "markdown/MarkdownPreview.h"

#include "markdown/MarkdownDatabaseHolder.h"

namespace runa
{

MarkdownPreview::MarkdownPreview(MarkdownDatabaseHolder& h) : MarkdownContentProcessor(h), renderer(" ")
{
    renderer.setDatabaseHolder(&h);
    h.registerDocumentationProviders(*this);
    setWantsKeyboardFocus(true);
}

MarkdownPreview::~MarkdownPreview() = default;

void MarkdownPreview::setNewText(const juce::String& text, bool)
{
    renderer.setNewText(text);
    resized();
    repaint();
}

void MarkdownPreview::gotoLink(const MarkdownLink& link)
{
    currentLink = link;
    repaint();
}

void MarkdownPreview::setShownParts(int parts)
{
    shownParts = parts;
    resized();
}

void MarkdownPreview::setTocWidth(int width)
{
    tocWidth = width;
    resized();
}

void MarkdownPreview::setTocBackgroundColour(juce::Colour c)
{
    tocColour = c;
    repaint();
}

void MarkdownPreview::setStyleData(const MarkdownStyle& s)
{
    style = s;
    repaint();
}

void MarkdownPreview::editCurrentPage(const MarkdownLink&, bool) {}

void MarkdownPreview::requestRebuild() {}

void MarkdownPreview::enableEditing(bool) {}

void MarkdownPreview::paint(juce::Graphics& g)
{
    g.fillAll(style.backgroundColour);

    if (!tocArea.isEmpty())
    {
        g.setColour(tocColour);
        g.fillRect(tocArea);
    }

    if (!pageArea.isEmpty())
    {
        juce::Graphics::ScopedSaveState ss(g);
        g.reduceClipRegion(pageArea);
        renderer.draw(g, pageArea.toFloat());
    }
}

void MarkdownPreview::resized()
{
    auto b = getLocalBounds();
    topbarArea = {};
    tocArea = {};

    if ((shownParts & PartHeader) != 0)
        topbarArea = b.removeFromTop(juce::jmin(topbarHeight, b.getHeight()));

    if ((shownParts & PartToc) != 0)
        tocArea = b.removeFromLeft(juce::jmin(tocWidth > 0 ? tocWidth : defaultTocWidth, b.getWidth()));

    b.removeFromLeft(juce::jmin(32, b.getWidth()));
    b.removeFromTop(juce::jmin(16, b.getHeight()));
    b.removeFromRight(juce::jmin(16, b.getWidth()));
    b.removeFromBottom(juce::jmin(16, b.getHeight()));
    pageArea = b.withWidth(juce::jmin(maxPageWidth, b.getWidth()));
}

} // namespace runa
