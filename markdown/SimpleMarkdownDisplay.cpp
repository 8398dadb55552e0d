/*
 * Hands markdown text to the renderer and draws it over the component's bounds.
 */
#include "markdown/SimpleMarkdownDisplay.h"

namespace runa
{

SimpleMarkdownDisplay::SimpleMarkdownDisplay() = default;

void SimpleMarkdownDisplay::setText(const juce::String& markdownText)
{
    renderer.setNewText(markdownText);

    // The cast drops the height's fraction, so one is added: 120.4 becomes 121.
    if (resizeToFit)
        setSize(getWidth(), (int)renderer.getHeightForWidth((float)getWidth()) + 1);

    repaint();
}

void SimpleMarkdownDisplay::paint(juce::Graphics& g)
{
    if (getWidth() > 0 && getHeight() > 0)
        renderer.draw(g, getLocalBounds().toFloat());
}

} // namespace runa
