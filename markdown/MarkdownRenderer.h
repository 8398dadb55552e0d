#pragma once

#include "markdown/MarkdownParser.h"
#include "markdown/MarkdownStyle.h"

#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <vector>

namespace runa
{

/** Lays out and draws a markdown text: paragraphs (a single line feed breaks the line, an empty line
    starts a new paragraph), "#" headlines, fenced code blocks, image lines ("![text](link)", drawn with
    the picture the image providers give at the layout width) and inline bold, code and link text. */
class MarkdownRenderer : public MarkdownParser
{
public:
    enum class ElementType
    {
        Paragraph,
        Headline,
        Code,
        Image
    };

    explicit MarkdownRenderer(const juce::String& markdownText);
    ~MarkdownRenderer() override;

    const juce::String& getText() const noexcept { return text; }

    /** Replaces the text; it is parsed again when next used. */
    void setNewText(const juce::String& newText);

    /** Replaces the style; the text is parsed again when next used. */
    void setStyleData(const MarkdownStyle& newStyle);
    const MarkdownStyle& getStyleData() const noexcept { return style; }

    /** Parses the text into its elements (done on demand by the other calls). */
    void parse();

    int getNumElements();
    ElementType getElementType(int index);

    /** The text of an element without its markdown marks. */
    juce::String getElementText(int index);

    /** The height of all elements laid out at the width. */
    float getHeightForWidth(float width);

    /** Draws the elements from the top of the area, laid out at its width. */
    void draw(juce::Graphics& g, juce::Rectangle<float> area);

private:
    struct Element;

    void updateLayout(float width);

    juce::String text;
    MarkdownStyle style;
    std::vector<std::unique_ptr<Element>> elements;
    bool parsed = false;
    float lastWidth = -1.0f;
    float lastHeight = 0.0f;

    JUCE_DECLARE_NON_COPYABLE(MarkdownRenderer)
};

} // namespace runa
