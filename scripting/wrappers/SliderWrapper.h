#pragma once

#include "scripting/wrappers/ScriptCreatedComponentWrapper.h"

namespace runa
{

class RuSlider;

namespace ScriptCreatedComponentWrappers
{

/** The image a "filmstripImage" text names in the project's image pool; a
    null image for the default skin or a reference that does not resolve. */
juce::Image loadFilmstripImage(ScriptCreatedComponentWrapper::ScriptComponent* sc, const juce::String& reference);

/** The component's property at that index; void without a component. */
juce::var propertyOf(const ScriptCreatedComponentWrapper& w, int index);

/** Gives the widget the cursor of the panels above the component, if any. */
void setCursorFromParentPanels(juce::Component& widget, ScriptCreatedComponentWrapper::ScriptComponent* sc);

/** The component's four colours on the colour ids the framework's own
    look-and-feels read. */
void setFrameworkColours(juce::Component& c, ScriptCreatedComponentWrapper::ScriptComponent* sc);

/** Shows a knob as a RuSlider. The slider writes the processor attribute of
    the knob's index itself; script values come back through
    refreshWidgetValue(). */
class SliderWrapper : public ScriptCreatedComponentWrapper, public juce::Slider::Listener
{
public:
    SliderWrapper(ScriptContentComponent* content, int index);
    ~SliderWrapper() override;

    void refreshWidget(int propertyIndex, const juce::var& newValue) override;
    void refreshWidget() override;
    void refreshWidgetValue(const juce::var& newValue) override;
    juce::Point<int> getValuePopupPosition(juce::Rectangle<int> widgetArea) const override;
    juce::String getTextForValuePopup() override;
    bool canBeEnabled() const override { return rangeUsable; }

    void sliderValueChanged(juce::Slider*) override {}
    void sliderDragStarted(juce::Slider*) override;
    void sliderDragEnded(juce::Slider*) override;

    RuSlider* getSlider() const;

private:
    juce::var property(int index) const { return propertyOf(*this, index); }
    void updateRange();
    void updateStyle();
    void updateFilmstrip();
    void updateColours();
    void updateSensitivity();
    void updateModifiers();

    juce::String lastFilmstripName;
    int lastNumStrips = 0;
    double lastScaleFactor = 1.0;
    bool rangeUsable = true;
};

} // namespace ScriptCreatedComponentWrappers

} // namespace runa
