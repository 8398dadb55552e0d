/*
 * Wraps a flexbox component in a vertically scrolling viewport. New children, sheets and rebuilds
 * go on to the inner content, while the sheet found for the outer selector stays here and supplies
 * the margin. Both rebuild methods end in resized, which sizes content and viewport from that
 * margin and the content's auto height.
 */
#include "css/FlexboxViewport.h"

#include "css/ComponentSelectors.h"

namespace runa
{
namespace simple_css
{

FlexboxViewport::FlexboxViewport(const Selector& s) : content(s), selector(s)
{
    // The false leaves ownership here: content is a member, so the viewport must not delete it.
    viewport.setViewedComponent(&content, false);
    addAndMakeVisible(viewport);
    fader.addScrollBarToAnimate(viewport.getVerticalScrollBar());
    viewport.setScrollBarsShown(true, false, false, false);
    viewport.setScrollBarThickness(scrollBarThickness);

    if (s.type != SelectorType::Type)
        writeSelectorsToProperties(*this, {s.toString()});

    content.setApplyMargin(false);
    content.setDefaultStyleSheet("display: flex; width: 100%;height: auto;");
}

void FlexboxViewport::setDefaultStyleSheet(const juce::String& css)
{
    writeInlineStyleDefault(*this, css);
}

void FlexboxViewport::setCSS(StyleSheet::Collection& css)
{
    content.setCSS(css);
    ownSheet = css.getForSelector(selector, this);
}

void FlexboxViewport::addFlexItem(juce::Component& c)
{
    content.addFlexItem(c);
}

void FlexboxViewport::rebuildLayout()
{
    // The content goes first, since its rebuild can change the auto height that resized reads.
    content.rebuildLayout();
    resized();
}

void FlexboxViewport::rebuildLayoutAboveChange()
{
    content.rebuildLayoutAboveChange();
    resized();
}

void FlexboxViewport::resized()
{
    auto area = getLocalBounds().toFloat();

    if (ownSheet != nullptr)
        area = ownSheet->getArea(area, {"margin", 0});

    const auto h = clampLength(content.getAutoHeightForWidth(area.getWidth()));
    auto w = area.getWidth();

    // Leaves room for the scroll bar: in a 300 by 200 area with h at 500, content becomes 287
    // wide.
    if (h > area.getHeight())
        w -= static_cast<float>(viewport.getScrollBarThickness());

    content.setSize(static_cast<int>(w), static_cast<int>(h));
    viewport.setBounds(area.toNearestInt());
}

} // namespace simple_css
} // namespace runa
