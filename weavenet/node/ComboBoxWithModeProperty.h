#pragma once

#include "ui/laf/WeavenetComboBoxLookAndFeel.h"
#include "weavenet/node/NodeProperty.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace weavenet
{

/** A combo box bound to a string node property ("Mode", "LocalId", ...).
    It is filled once through initModes(); afterwards a pick stores the text
    with the network's undo manager and a change of the property shows its
    text (posted to the message thread, without notification). */
class ComboBoxWithModeProperty : public juce::ComboBox, public juce::ComboBox::Listener
{
public:
    ComboBoxWithModeProperty(const juce::String& defaultText, const juce::Identifier& propertyId);
    ~ComboBoxWithModeProperty() override;

    /** Once only: the names as items 1, 2, ..., bound to the node's property. */
    void initModes(const juce::StringArray& modeNames, NodeBase* node);

    bool isInitialised() const noexcept { return initialised; }

    void comboBoxChanged(juce::ComboBox*) override;

private:
    bool initialised = false;
    juce::UndoManager* undoManager = nullptr;
    NodePropertyT<juce::String> mode;
    std::unique_ptr<runa::WeavenetComboBoxLookAndFeel> laf;

    JUCE_DECLARE_WEAK_REFERENCEABLE(ComboBoxWithModeProperty)
};

} // namespace weavenet
