#pragma once

#include "scripting/wrappers/ComplexDataWrapper.h"

namespace runa
{

class SliderPack;

namespace ScriptCreatedComponentWrappers
{

/** Shows a script slider pack as a slider-pack editor on its data. A
    module's pack may be written without notification (display values from
    the audio thread), so while bound to one the editor reads it 25 times a
    second. */
class SliderPackWrapper : public ComplexDataWrapper, private juce::Timer
{
public:
    SliderPackWrapper(ScriptContentComponent* content, int index);

    void refreshWidget(int propertyIndex, const juce::var& newValue) override;
    void refreshWidget() override { updateColours(); }

    /** The width array again. */
    void refreshWidgetValue(const juce::var& newValue) override;

    SliderPack* getEditor() const;

private:
    void timerCallback() override;
    void updateColours();
    void updateRange();
    void updateWidths();
};

} // namespace ScriptCreatedComponentWrappers

} // namespace runa
