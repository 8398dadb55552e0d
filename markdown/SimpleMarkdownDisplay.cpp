#include "markdown/SimpleMarkdownDisplay.h"

namespace runa
{

void SimpleMarkdownDisplay::InternalComp::paint(juce::Graphics& g)
{
    display.renderer.draw(g, getLocalBounds().toFloat());
}

void SimpleMarkdownDisplay::InternalComp::mouseDown(const juce::MouseEvent& e)
{
    if (e.mods.isLeftButtonDown())
        display.renderer.gotoLinkFromMouseEvent(e, getLocalBounds().toFloat(), {});
}

void SimpleMarkdownDisplay::InternalComp::mouseMove(const juce::MouseEvent& e)
{
    const auto link = display.renderer.getLinkAt(e.position, getLocalBounds().toFloat(), {});
    setMouseCursor(link.isValid() ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}

SimpleMarkdownDisplay::SimpleMarkdownDisplay()
{
    viewport.setViewedComponent(&content, false);
    addAndMakeVisible(viewport);
    viewport.setScrollOnDragMode(juce::Viewport::ScrollOnDragMode::all);
    viewport.setScrollBarsShown(true, false);
    fader.addScrollBarToAnimate(viewport.getVerticalScrollBar());
    viewport.setScrollBarThickness(13);
}

SimpleMarkdownDisplay::~SimpleMarkdownDisplay()
{
    renderer.setTargetComponent(nullptr);
}

void SimpleMarkdownDisplay::setText(const juce::String& markdownText)
{
    renderer.setNewText(markdownText);
    renderer.setTargetComponent(&content);

    if (resizeToFit)
        setSize(getWidth(), (int)renderer.getHeightForWidth((float)getWidth()) + 1);

    resized();
    renderer.updateCreatedComponents();
}

void SimpleMarkdownDisplay::resized()
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    viewport.setBounds(getLocalBounds());
    const auto w = resizeToFit ? getWidth() : getWidth() - viewport.getScrollBarThickness();
    totalHeight = renderer.getHeightForWidth((float)w, true);
    content.setSize(w, (int)totalHeight);
    repaint();
}

} // namespace runa
