#pragma once

#include "scripting/components/ComplexDataScriptComponent.h"

namespace runa
{

/** A row of values in a slider-pack data object. Its value reads as the
    data's value buffer; the stored value is what was set last, or the index
    of the last changed slider (-1 for all). */
class ScriptingApi::Content::ScriptSliderPack : public ComplexDataScriptComponent
{
public:
    enum Properties
    {
        sliderAmount = ScriptComponent::numProperties,
        stepSize,
        flashActive,
        showValueOverlay,
        SliderPackIndex,
        mouseUpCallback,
        stepSequencerMode,
        numAllProperties
    };

    ScriptSliderPack(ProcessorWithScriptingContent* p, Content* c, const juce::Identifier& name, int x, int y,
                     int width, int height);
    ~ScriptSliderPack() override;

    juce::Identifier getObjectName() const override { return "ScriptSliderPack"; }

    SliderPackData* getSliderPackData() const;

    /** The value buffer, shared with the data object; void without one. */
    juce::var getValue() const override;

    /** Stores the value; an array or a buffer also becomes the data. */
    void setValue(const juce::var& newValue) override;
    void resetValueToDefault() override;

    /** Runs the control callback at once with the stored value. */
    void changed() override;

    void setPropertyChecked(const juce::Identifier& id, const juce::var& newValue, bool notify) override;
    juce::StringArray getPropertyOptions(const juce::Identifier& id) const override;
    juce::ValueTree exportAsValueTree() const override;

    void onComplexDataEvent(ComplexDataUIUpdaterBase::EventType t, juce::var newValue) override;

    void setSliderAtIndex(int index, double newValue);
    double getSliderValueAt(int index);

    /** One value for every slider, or an array or buffer for the first ones. */
    void setAllValues(const juce::var& v);
    void setAllValuesWithUndo(const juce::var& v);
    int getNumSliders() const;

    void setWidthArray(const juce::var& widths);
    const juce::Array<juce::var>& getWidthArray() const noexcept { return widthArray; }
    void setAllValueChangeCausesCallback(bool shouldCause) noexcept { allValueChangeCausesCallback = shouldCause; }
    void setUsePreallocatedLength(int length);

    ScriptCreatedComponentWrapper* makeWrapper(ScriptContentComponent* content, int index) override;

    juce::Identifier getIndexPropertyId() const override { return getIdFor(SliderPackIndex); }

private:
    juce::Array<juce::var> widthArray;
    bool allValueChangeCausesCallback = true;

    JUCE_DECLARE_WEAK_REFERENCEABLE(ScriptSliderPack)
};

} // namespace runa
