#pragma once

#include "scripting/wrappers/ScriptCreatedComponentWrapper.h"

namespace runa
{

class RuComboBox;

namespace ScriptCreatedComponentWrappers
{

/** Shows a combo box as a RuComboBox that writes the processor attribute of
    the box's index itself; item ids start at 1. */
class ComboBoxWrapper : public ScriptCreatedComponentWrapper, public juce::ComboBox::Listener
{
public:
    ComboBoxWrapper(ScriptContentComponent* content, int index);
    ~ComboBoxWrapper() override;

    void refreshWidget(int propertyIndex, const juce::var& newValue) override;
    void refreshWidget() override {}
    void refreshWidgetValue(const juce::var& newValue) override;

    void comboBoxChanged(juce::ComboBox*) override {}

    RuComboBox* getComboBox() const;

private:
    void rebuildItems();
};

} // namespace ScriptCreatedComponentWrappers

} // namespace runa
