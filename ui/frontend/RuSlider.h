#pragma once

#include "ui/frontend/MacroControlledObject.h"
#include "ui/frontend/SliderWithShiftTextBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace runa
{

/** The knob or slider bound to a module attribute. A display mode fixes its
    range, skew, suffix and text format; the value last shown in each mode
    comes back when the mode does. While it moves it writes the attribute
    without undo; a whole drag is one undo step from its start value. */
class RuSlider : public juce::Slider,
                 public SliderWithShiftTextBox,
                 public MacroControlledObject,
                 public juce::Slider::Listener,
                 public TouchAndHoldComponent
{
public:
    enum Mode
    {
        Frequency = 0,
        Decibel,
        Time,
        TempoSync,
        Linear,
        Discrete,
        Pan,
        NormalizedPercentage,
        numModes
    };

    /** Stands for "not given" in the centre and step of setMode(). */
    static constexpr double notGiven = 1.7976931348623157e308;

    explicit RuSlider(const juce::String& name);
    ~RuSlider() override;

    static juce::NormalisableRange<double> getRangeForMode(int mode);
    static juce::String getSuffixForMode(int mode, float value);

    /** Sets the skew so that the centre sits in the middle; only when
        start <= centre < end. A centre at the start would give skew 0, so the
        range is left unchanged then too. */
    static void setSkewForCentre(juce::NormalisableRange<double>& range, double centre);
    static double getCentreForSkew(const juce::NormalisableRange<double>& range);
    static double skewForCentre(double start, double end, double centre);

    juce::String getModeName() const;
    int getMode() const noexcept { return mode; }

    /** The mode's range, skew and suffix, and the value last shown in it. */
    void setMode(int newMode);

    /** A mode over min..max; centre and step may be notGiven (step then 0.01). */
    void setMode(int newMode, double min, double max, double centre = notGiven, double step = notGiven);

    void setDisplayValue(float newValue);
    float getDisplayValue() const noexcept { return displayValueEnabled ? displayValue : 1.0f; }
    void setDisplayValueEnabled(bool shouldBeEnabled) noexcept { displayValueEnabled = shouldBeEnabled; }
    bool isDisplayValueEnabled() const noexcept { return displayValueEnabled; }

    /** Off: a value change writes nothing until the drag ends. */
    void setSendValueOnDrag(bool shouldSend) noexcept { valueChangeActive = shouldSend; }

    /** A slider rebuilds its text box and layout for every colour, style and
        look-and-feel change; while a batch lives, they are rebuilt once, when
        the last batch ends. */
    class RebuildBatch
    {
    public:
        explicit RebuildBatch(RuSlider& s) noexcept : slider(s) { ++slider.rebuildBatchDepth; }
        ~RebuildBatch();

    private:
        RuSlider& slider;
        JUCE_DECLARE_NON_COPYABLE(RebuildBatch)
    };

    /** For a slider about to be deleted: changes rebuild nothing from now on. */
    void stopRebuilding() noexcept { rebuildingStopped = true; }

    void lookAndFeelChanged() override;

    /** Takes ownership and installs it; the earlier one is destroyed. */
    void setOwnedLookAndFeel(juce::LookAndFeel* l);

    void connectToProcessor(Processor* p, int parameterIndex, const juce::String& name) override;
    void refreshFromProcessor(juce::NotificationType n) override;
    juce::NormalisableRange<double> getControlRange() const override { return normRange; }
    ValueDisplayConverter getValueConverter() const override;

    juce::String getTextFromValue(double value) override;
    double getValueFromText(const juce::String& text) override;
    void valueFromTextBox(double newValue) override;

    void sliderValueChanged(juce::Slider*) override;
    void sliderDragStarted(juce::Slider*) override;
    void sliderDragEnded(juce::Slider*) override;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void resized() override;

    void touchAndHold(juce::Point<int>) override {}

private:
    static int modeSlot(int m) noexcept { return juce::isPositiveAndBelow(m, (int)numModes) ? m : (int)numModes; }
    bool isTwoValue() const { return getSliderStyle() == juce::Slider::TwoValueHorizontal; }
    void applyRange();

    int mode = numModes;
    std::array<double, numModes + 1> modeValues{};
    bool valueChangeActive = true;
    bool displayValueEnabled = false;
    float displayValue = 1.0f;
    double dragStartValue = 0.0;
    juce::NormalisableRange<double> normRange{0.0, 1.0};
    std::unique_ptr<juce::LookAndFeel> ownedLookAndFeel;
    int rebuildBatchDepth = 0;
    bool rebuildPending = false;
    bool rebuildingStopped = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RuSlider)
};

} // namespace runa
