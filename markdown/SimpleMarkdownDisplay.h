#pragma once

#include "markdown/MarkdownRenderer.h"
#include "ui/laf/ScrollbarFader.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

/** One markdown text in a scrolling view; links are followed on a click. */
class SimpleMarkdownDisplay : public juce::Component
{
public:
    /** Draws the renderer and follows its links. */
    class InternalComp : public juce::Component
    {
    public:
        explicit InternalComp(SimpleMarkdownDisplay& d) : display(d) {}

        void paint(juce::Graphics& g) override;
        void mouseDown(const juce::MouseEvent& e) override;
        void mouseMove(const juce::MouseEvent& e) override;

    private:
        SimpleMarkdownDisplay& display;
    };

    SimpleMarkdownDisplay();
    ~SimpleMarkdownDisplay() override;

    void setText(const juce::String& markdownText);

    /** When set, the display takes its height from the text. */
    void setResizeToFit(bool shouldResize) noexcept { resizeToFit = shouldResize; }

    void resized() override;

    MarkdownRenderer& getRenderer() noexcept { return renderer; }
    juce::Viewport& getViewport() noexcept { return viewport; }
    InternalComp& getContent() noexcept { return content; }

private:
    bool resizeToFit = false;
    MarkdownRenderer renderer{{}};
    float totalHeight = 0.0f;
    juce::Viewport viewport;
    InternalComp content{*this};
    ScrollbarFader fader;
};

} // namespace runa
