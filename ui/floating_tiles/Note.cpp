/*
 * Edits a free text in a multi-line editor and keeps it in the layout data under one extra
 * property. That property follows the base class's own, so save, load and the lookups handle Text
 * here and leave the rest to FloatingTileContent.
 */
#include "ui/floating_tiles/Note.h"

#include "resources/dialogs/DialogUtilities.h"

namespace runa
{

Note::Note(FloatingTile* parent) : FloatingTileContent(parent)
{
    addAndMakeVisible(editor);
    editor.setFont(getCurrentBoldFont(14.0f));
    editor.setColour(juce::TextEditor::backgroundColourId, juce::Colour(0x00000000));
    editor.setColour(juce::TextEditor::textColourId, juce::Colours::white.withAlpha(0.8f));
    editor.setColour(juce::TextEditor::focusedOutlineColourId, juce::Colours::white.withAlpha(0.5f));
    editor.setColour(juce::TextEditor::highlightColourId, juce::Colour(0xff90ffb1));
    editor.setColour(juce::CaretComponent::caretColourId, juce::Colours::white);
    editor.addListener(this);
    editor.setReturnKeyStartsNewLine(true);
    editor.setMultiLine(true, true);
    editor.setLookAndFeel(&plaf);
}

Note::~Note()
{
    // Detaches plaf before the members are destroyed, so the editor never points at a dead look
    // and feel.
    editor.setLookAndFeel(nullptr);
}

juce::var Note::toDynamicObject() const
{
    auto object = FloatingTileContent::toDynamicObject();

    // An empty note writes no Text key.
    if (const auto t = editor.getText(); t.isNotEmpty())
        storePropertyInObject(object, Text, t, {});

    return object;
}

void Note::fromDynamicObject(const juce::var& data)
{
    FloatingTileContent::fromDynamicObject(data);
    // Passing true makes the editor tell its listeners about the loaded text.
    editor.setText(getPropertyWithDefault(data, Text).toString(), true);
}

juce::var Note::getDefaultProperty(int index) const
{
    return index == Text ? juce::var("") : FloatingTileContent::getDefaultProperty(index);
}

juce::Identifier Note::getDefaultablePropertyId(int index) const
{
    if (index == Text)
        return "Text";

    return index < numBaseProperties ? FloatingTileContent::getDefaultablePropertyId(index) : juce::Identifier();
}

void Note::resized()
{
    // The top 16 pixels stay free. At a height of 10 jmax gives 0 instead of -6.
    editor.setBounds(0, 16, getWidth(), juce::jmax(0, getHeight() - 16));
}

} // namespace runa
