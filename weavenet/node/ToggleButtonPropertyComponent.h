#pragma once

#include "ui/laf/RuPropertyPanelLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>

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

/** The colour row of the graph editor's property panel: the colour as
    "#AARRGGBB" text and as a swatch over a checkerboard; clicking the
    swatch opens a colour selector in a call-out box. */
class ColourSelectorPropertyComponent : public juce::PropertyComponent
{
public:
    class ColourComp : public juce::Component, public juce::Label::Listener, public juce::ChangeListener
    {
    public:
        /** The selector of the call-out box. */
        class Popup : public juce::Component
        {
        public:
            explicit Popup(ColourComp& parent);
            ~Popup() override;

            juce::ColourSelector& getSelector() noexcept { return selector; }
            void resized() override;

        private:
            juce::LookAndFeel_V4 laf;
            juce::ColourSelector selector;
        };

        ColourComp();

        juce::Label& getLabel() noexcept { return label; }
        juce::Colour getColour() const { return colour; }

        /** Shows the colour without writing it. */
        void showColour(juce::Colour c);

        /** Writes the colour into the row's property. */
        void setColour(juce::Colour c);

        void resized() override;
        void paint(juce::Graphics& g) override;
        void mouseDown(const juce::MouseEvent&) override;
        void labelTextChanged(juce::Label*) override;
        void changeListenerCallback(juce::ChangeBroadcaster* source) override;

        /** The component the call-out box opens in: the nearest zoomable
            viewport, else the nearest property panel. */
        juce::Component* findCallOutParent() const;

    private:
        juce::Label label;
        juce::Colour colour{0};
    };

    ColourSelectorPropertyComponent(juce::ValueTree tree, const juce::Identifier& id, juce::UndoManager* um);

    void refresh() override;
    void resized() override;

    ColourComp& getColourComp() noexcept { return comp; }

    /** The colour of a stored property value, read like the node's own
        colour: a number or its text; anything else is transparent black. */
    static juce::Colour toColour(const juce::var& v);

private:
    friend class ColourComp;

    juce::Value value;
    ColourComp comp;
};

/** The range-bound row ("MinValue", "MaxValue") of the graph editor's
    property panel: a bar slider over the parameter's range, widened so that
    the value and 0 fit; typing a value outside the range moves the limit. */
class SliderWithLimit : public juce::PropertyComponent
{
public:
    class SliderWithLimitSetter : public juce::Slider
    {
    public:
        class Laf : public juce::LookAndFeel_V3
        {
        public:
            void drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                  float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                  juce::Slider& slider) override;
            juce::Label* createSliderTextBox(juce::Slider& slider) override;
        };

        SliderWithLimitSetter();
        ~SliderWithLimitSetter() override;

        double getValueFromText(const juce::String& text) override;
        juce::String getTextFromValue(double value) override;

        /** The interval a typed value gives: one decimal more than typed, at
            most five decimals. */
        static double getIntervalFor(double typed);

    private:
        Laf laf;
    };

    SliderWithLimit(juce::ValueTree tree, const juce::Identifier& id, juce::UndoManager* um);

    void refresh() override {}
    void resized() override;

    SliderWithLimitSetter& getSlider() noexcept { return slider; }

    /** The slider's range for a parameter tree: its "MinValue" and
        "MaxValue" (0 and 1 by default) widened to the value and 0, with
        "StepSize" (0.01) as interval; never empty. */
    static juce::NormalisableRange<double> getRangeFor(const juce::ValueTree& tree, const juce::Identifier& id);

private:
    SliderWithLimitSetter slider;
};

/** The row that edits one node property in the graph editor's property
    panel, labelled with the property id; owned by the caller. */
juce::PropertyComponent* createPropertyComponent(juce::ValueTree tree, const juce::Identifier& id,
                                                 juce::UndoManager* um);

} // namespace weavenet
