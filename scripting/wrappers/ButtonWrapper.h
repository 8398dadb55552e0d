#pragma once

#include "scripting/wrappers/SliderWrapper.h"

namespace runa
{

class RuToggleButton;

namespace ScriptCreatedComponentWrappers
{

/** Shows a button as a RuToggleButton that writes the processor attribute
    of the button's index itself. */
class ButtonWrapper : public ScriptCreatedComponentWrapper, public juce::Button::Listener
{
public:
    ButtonWrapper(ScriptContentComponent* content, int index);
    ~ButtonWrapper() override;

    void refreshWidget(int propertyIndex, const juce::var& newValue) override;
    void refreshWidget() override;
    void refreshWidgetValue(const juce::var& newValue) override;

    void buttonClicked(juce::Button*) override {}

    RuToggleButton* getButton() const;

private:
    juce::var property(int index) const { return propertyOf(*this, index); }
    void updateFilmstrip();
    void updateColours();
};

} // namespace ScriptCreatedComponentWrappers

} // namespace runa
