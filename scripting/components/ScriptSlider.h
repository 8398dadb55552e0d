#pragma once

#include "scripting/components/ScriptComponent.h"

namespace runa
{

/** A knob or slider. Its mode sets range, step size, middle position and
    suffix together, unless the script chose its own range; the Range style
    keeps a second pair of values, the range minimum and maximum. */
class ScriptingApi::Content::ScriptSlider : public ScriptComponent
{
public:
    enum Properties
    {
        mode = ScriptComponent::numProperties,
        style,
        stepSize,
        middlePosition,
        suffix,
        filmstripImage,
        numStrips,
        isVertical,
        scaleFactor,
        mouseSensitivity,
        dragDirection,
        showValuePopup,
        showTextBox,
        scrollWheel,
        enableMidiLearn,
        sendValueOnDrag,
        numAllProperties
    };

    /** The modifier names and flags of setModifiers. */
    class ModifierObject : public ConstScriptingObject
    {
    public:
        explicit ModifierObject(ProcessorWithScriptingContent* p);
        juce::Identifier objectTypeId() const override { return "Modifiers"; }
        bool wrappedObjectExists() const override { return true; }
    };

    /** start, end, step size, middle (or none) and suffix of one mode. */
    struct ModeRange
    {
        double start = 0.0;
        double end = 1.0;
        double stepSize = 0.0;
        double centre = -1.0;
        bool hasCentre = false;

        double getMiddle() const;
    };

    ScriptSlider(ProcessorWithScriptingContent* p, Content* c, const juce::Identifier& name, int x, int y, int width,
                 int height);
    ~ScriptSlider() override;

    juce::Identifier getObjectName() const override { return "ScriptSlider"; }
    ScriptCreatedComponentWrapper* makeWrapper(ScriptContentComponent* content, int index) override;
    bool isAutomatable() const override { return true; }

    static ModeRange getModeRange(int modeIndex);
    static juce::String getModeSuffix(int modeIndex, float currentValue);

    void setPropertyChecked(const juce::Identifier& id, const juce::var& newValue, bool notify) override;
    juce::StringArray getPropertyOptions(const juce::Identifier& id) const override;
    juce::Array<std::pair<int, juce::var>> getLinkedPropertyPairs() const override;
    ValueToTextConverter getValueToTextConverter() const override;

    /** The texts a knob of this "mode" shows; an unknown mode shows none. */
    static ValueToTextConverter getValueToTextConverterForMode(const juce::String& modeName);

    juce::ValueTree exportAsValueTree() const override;
    void restoreFromValueTree(const juce::ValueTree& v) override;
    void resetValueToDefault() override;

    void setValueNormalized(double normalizedValue) override;
    double getValueNormalized() const override;

    void setMode(const juce::String& modeName);
    void setMidPoint(double value);
    void setStyle(const juce::String& styleName);
    void setRange(double minValue, double maxValue, double step);

    bool isRangeStyle() const noexcept { return sliderStyle == juce::Slider::TwoValueHorizontal; }
    void setMinValue(double v);
    void setMaxValue(double v);
    double getMinValue() const { return isRangeStyle() ? rangeMin : 0.0; }
    double getMaxValue() const { return isRangeStyle() ? rangeMax : 1.0; }
    bool contains(double v) const { return isRangeStyle() && rangeMin <= v && v <= rangeMax; }

    int getCurrentMode() const noexcept { return currentMode; }
    juce::Slider::SliderStyle getSliderStyle() const noexcept { return sliderStyle; }
    const juce::var& getValuePopupFunction() const noexcept { return valuePopupFunction; }
    void setValuePopupFunction(const juce::var& f);
    const juce::var& getModifiers() const noexcept { return modifiers; }
    void setModifiers(const juce::String& action, const juce::var& flags);

protected:
    void applyTypeDeactivations() override;

private:
    /** min, max and the skew from the middle position; usable only for a
        real range with a middle inside it and a step above 0. */
    struct SkewedRange
    {
        double start = 0.0;
        double end = 1.0;
        double skew = 1.0;
        bool usable = false;
    };

    SkewedRange getSkewedRange() const;

    int currentMode = 4;
    juce::Slider::SliderStyle sliderStyle = juce::Slider::RotaryHorizontalVerticalDrag;
    juce::var valuePopupFunction;
    juce::var modifiers;
    double rangeMin = 0.0;
    double rangeMax = 1.0;

    JUCE_DECLARE_WEAK_REFERENCEABLE(ScriptSlider)
};

} // namespace runa
