#include "markdown/MarkdownCodeComponentBase.h"

namespace runa
{

void MarkdownCodeComponentBase::Overlay::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xAA262626));
}

MarkdownCodeComponentBase::MarkdownCodeComponentBase(const juce::String& code, float fontSize)
{
    document.replaceAllContent(code);

    editor = std::make_unique<juce::CodeEditorComponent>(document, nullptr);
    editor->setReadOnly(true);
    editor->setLineNumbersShown(true);
    editor->setFont(juce::Font(juce::Font::getDefaultMonospacedFontName(), fontSize, juce::Font::plain));

    addAndMakeVisible(editor.get());
    addAndMakeVisible(overlay);

    expandButton = std::make_unique<juce::TextButton>("Expand this code");
    addAndMakeVisible(expandButton.get());
    expandButton->setLookAndFeel(&laf);
    expandButton->addListener(this);
}

MarkdownCodeComponentBase::~MarkdownCodeComponentBase()
{
    expandButton->removeListener(this);
    expandButton->setLookAndFeel(nullptr);
    expandButton.reset();
    editor.reset();
}

bool MarkdownCodeComponentBase::isCollapsed() const
{
    return !expanded && document.getNumLines() > 20;
}

void MarkdownCodeComponentBase::resized()
{
    editor->setBounds(getLocalBounds());
    editor->scrollToLine(0);
    editor->scrollToColumn(0);

    // Where the first character starts is the width of the line-number gutter.
    const auto gutter = editor->getCharacterBounds(juce::CodeDocument::Position(document, 0, 0)).getX();

    auto area = getLocalBounds();
    area.removeFromLeft(juce::jlimit(0, area.getWidth(), gutter));

    if (isCollapsed())
    {
        const auto lineHeight = editor->getLineHeight();

        overlay.setVisible(true);
        overlay.setBounds(area);

        expandButton->setVisible(true);
        expandButton->setBounds(area.getX() + (area.getWidth() - 130) / 2,
                                area.getY() + (area.getHeight() - lineHeight) / 2, 130, lineHeight);
    }
    else
    {
        overlay.setVisible(false);
        expandButton->setVisible(false);
    }
}

void MarkdownCodeComponentBase::buttonClicked(juce::Button*)
{
    expanded = true;
    resized();
}

juce::Path MarkdownCodeComponentBase::Factory::createPath(const juce::String& name)
{
    juce::Path p;
    addId("copy");

    if (name == "copy")
    {
        // two overlapping sheets
        juce::Path sheets;
        sheets.addRoundedRectangle(0.0f, 0.0f, 60.0f, 70.0f, 8.0f);
        sheets.addRoundedRectangle(30.0f, 30.0f, 60.0f, 70.0f, 8.0f);
        p = createOutline(sheets, 8.0f);
    }

    return p;
}

} // namespace runa
