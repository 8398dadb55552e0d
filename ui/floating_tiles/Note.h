/*
 * Declares a note tile that is component, tile content and editor listener in one, and numbers its
 * Text property directly after the base properties.
 */
#pragma once

#include "ui/floating_tiles/FloatingTileContent.h"
#include "ui/laf/PopupLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

/** A free multi-line text note kept in the layout. */
class Note : public juce::Component, public FloatingTileContent, public juce::TextEditor::Listener
{
public:
    enum NoteProperty
    {
        // Starting at numBaseProperties keeps the indexes apart from the inherited ones; the entry
        // after it serves as the total count.
        Text = numBaseProperties,
        numNoteProperties
    };

    explicit Note(FloatingTile* parent);
    ~Note() override;

    static juce::Identifier getPanelId() { return "Note"; }
    juce::Identifier getTypeId() const override { return getPanelId(); }
    int getFixedHeight() const override { return 150; }

    juce::var toDynamicObject() const override;
    void fromDynamicObject(const juce::var& data) override;
    juce::var getDefaultProperty(int index) const override;
    int getNumDefaultableProperties() const override { return numNoteProperties; }
    juce::Identifier getDefaultablePropertyId(int index) const override;

    void resized() override;

    juce::TextEditor& getEditor() noexcept { return editor; }

private:
    // Declared before the editor, so it is built first and destroyed last.
    PopupLookAndFeel plaf;
    juce::TextEditor editor;
};

} // namespace runa
