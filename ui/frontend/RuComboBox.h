#pragma once

#include "ui/frontend/MacroControlledObject.h"
#include "ui/frontend/SubmenuComboBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

/** The combo box bound to a module attribute: the selected item id is the
    attribute's value. */
class RuComboBox : public SubmenuComboBox,
                   public juce::ComboBox::Listener,
                   public MacroControlledObject,
                   public TouchAndHoldComponent
{
public:
    explicit RuComboBox(const juce::String& name);
    ~RuComboBox() override;

    void connectToProcessor(Processor* p, int parameterIndex, const juce::String& name) override;

    /** Selects the attribute's value rounded to the nearest id, silently. */
    void refreshFromProcessor(juce::NotificationType n) override;

    /** 1 to the number of items, step 1. */
    juce::NormalisableRange<double> getControlRange() const override;

    /** Active, with "Nothing" followed by every item's text. */
    ValueDisplayConverter getValueConverter() const override;

    void comboBoxChanged(juce::ComboBox* c) override;

    /** Only left presses count; a press may take the attribute for a
        learning macro and still opens the box. */
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void resized() override;

    void touchAndHold(juce::Point<int>) override {}

    const juce::Font& getFont() const noexcept { return font; }

private:
    juce::Font font;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RuComboBox)
};

} // namespace runa
