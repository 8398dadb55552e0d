#pragma once

#include "ui/laf/RuPropertyPanelLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace weavenet
{

/** A property row with one toggle button that mirrors a boolean property of
    a tree and flips it through the undo manager when clicked. */
class ToggleButtonPropertyComponent : public juce::PropertyComponent, private juce::ValueTree::Listener
{
public:
    ToggleButtonPropertyComponent(juce::ValueTree tree, const juce::Identifier& id, juce::UndoManager* um);
    ~ToggleButtonPropertyComponent() override;

    void refresh() override;

    juce::TextButton& getButton() noexcept { return button; }

private:
    void valueTreePropertyChanged(juce::ValueTree& v, const juce::Identifier& changed) override;

    juce::ValueTree tree;
    const juce::Identifier id;
    juce::UndoManager* undoManager;
    runa::RuPropertyPanelLookAndFeel laf;
    juce::TextButton button;
};

/** The colour row of the graph editor's property panel; the editor draws
    and edits it. */
class ColourSelectorPropertyComponent : public juce::PropertyComponent
{
public:
    ColourSelectorPropertyComponent(juce::ValueTree tree, const juce::Identifier& id, juce::UndoManager* um);

    void refresh() override {}

private:
    juce::Value value;
};

/** The range-bound row of the graph editor's property panel; the editor
    draws and edits it. */
class SliderWithLimit : public juce::PropertyComponent
{
public:
    SliderWithLimit(juce::ValueTree tree, const juce::Identifier& id, juce::UndoManager* um);

    void refresh() override {}

private:
    juce::Value value;
};

/** The row that edits one node property in the graph editor's property
    panel, labelled with the property id; owned by the caller. */
juce::PropertyComponent* createPropertyComponent(juce::ValueTree tree, const juce::Identifier& id,
                                                 juce::UndoManager* um);

} // namespace weavenet
