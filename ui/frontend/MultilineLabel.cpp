/*
 * Draws a label that can hide its text behind asterisks and gives its editor the label's line,
 * justification and password settings. The settings are read when an editor is created, so one
 * already open keeps what it had.
 */
#include "ui/frontend/MultilineLabel.h"

#include "ui/floating_tiles/TableStyleSheets.h"

namespace runa
{

MultilineLabel::MultilineLabel(const juce::String& name) : juce::Label(name, {})
{
    // The type under which style sheets address the label.
    getProperties().set("custom-type", "label");

    // a styled tree above forgets a sheet it looked up before the label had its type
    if (auto sheets = TableStyleSheets::makeFor(*this))
        sheets->dropCachedSheet(*this);
}

void MultilineLabel::setPasswordMode(bool shouldHideText)
{
    if (shouldHideText != passwordMode)
    {
        passwordMode = shouldHideText;
        repaint();
    }
}

juce::TextEditor* MultilineLabel::createEditorComponent()
{
    auto* ed = juce::Label::createEditorComponent();
    ed->setMultiLine(multiline, true);
    ed->setJustification(juce::Justification(justification));
    ed->setReturnKeyStartsNewLine(multiline);

    if (passwordMode)
        ed->setPasswordCharacter('*');

    // The new editor is handed over here, before the caller gets it, so that the sheets of the
    // surrounding tree can style it.
    if (auto sheets = TableStyleSheets::makeFor(*this))
        sheets->watch(*ed);

    return ed;
}

void MultilineLabel::paint(juce::Graphics& g)
{
    if (!passwordMode)
    {
        juce::Label::paint(g);
        return;
    }

    g.fillAll(findColour(juce::Label::backgroundColourId));

    // While editing, the text is left out, since the editor shows its own asterisks on top.
    if (!isBeingEdited())
    {
        const auto area = getBorderSize().subtractedFrom(getLocalBounds());
        g.setColour(findColour(juce::Label::textColourId));
        g.setFont(getFont());
        // One asterisk per character: "abc" is drawn as "***".
        g.drawFittedText(juce::String::repeatedString("*", getText().length()), area, getJustificationType(), 1);
    }

    g.setColour(findColour(juce::Label::outlineColourId));
    g.drawRect(getLocalBounds(), 2);
}

} // namespace runa
