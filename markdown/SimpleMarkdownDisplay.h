#pragma once

#include "markdown/MarkdownRenderer.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

/** Shows one markdown text. With resize to fit, its height follows the
    text at its width. */
class SimpleMarkdownDisplay : public juce::Component
{
public:
    SimpleMarkdownDisplay();

    void setText(const juce::String& markdownText);
    void setResizeToFit(bool shouldResize) noexcept { resizeToFit = shouldResize; }

    MarkdownRenderer& getRenderer() noexcept { return renderer; }

    void paint(juce::Graphics& g) override;

private:
    bool resizeToFit = false;
    MarkdownRenderer renderer{{}};

    JUCE_DECLARE_NON_COPYABLE(SimpleMarkdownDisplay)
};

} // namespace runa
