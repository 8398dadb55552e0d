#pragma once

#include "css/FlexboxComponent.h"
#include "ui/laf/ScrollbarFader.h"

namespace runa
{
namespace simple_css
{

/** A flexbox whose content scrolls vertically when it needs more height
    than the viewport has; the scroll bar fades in while it moves. */
class FlexboxViewport : public juce::Component, public FlexboxContainer
{
public:
    static constexpr int scrollBarThickness = 13;

    explicit FlexboxViewport(const Selector& s);

    void setDefaultStyleSheet(const juce::String& css) override;
    void setCSS(StyleSheet::Collection& css) override;
    void addFlexItem(juce::Component& c) override;
    void rebuildLayout() override;
    void rebuildLayoutAboveChange() override;

    void resized() override;

    FlexboxComponent& getContent() { return content; }
    juce::Viewport& getViewport() { return viewport; }

private:
    juce::Viewport viewport;
    ScrollbarFader fader;
    FlexboxComponent content;
    Selector selector;
    StyleSheet::Ptr ownSheet;
};

} // namespace simple_css
} // namespace runa
