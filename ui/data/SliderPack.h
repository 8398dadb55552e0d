#pragma once

#include "core/data/ComplexDataUIBase.h"
#include "core/threads/LockfreeAsyncUpdater.h"
#include "ui/data/SliderPackData.h"
#include "ui/laf/BiPolarSliderLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>

namespace runa
{

/** The editor of a SliderPackData: one vertical bar slider per value, painted
    by dragging across them, set to a straight line by a right-button drag and
    reset by a double-click; the slider the data marks as displayed flashes.

    The data is held weakly: once it is gone every operation does nothing.
    Sliders are only touched on the message thread; a value event from
    another thread is picked up there from the data.
*/
class SliderPack : public juce::Component,
                   public juce::Slider::Listener,
                   public SliderPackData::Listener,
                   public juce::Timer,
                   public juce::SettableTooltipClient,
                   public ComplexDataUIBase::EditorBase
{
public:
    struct LookAndFeelMethods
    {
        virtual ~LookAndFeelMethods();

        virtual void drawSliderPackBackground(juce::Graphics& g, SliderPack& s);
        virtual void drawSliderPackFlashOverlay(juce::Graphics& g, SliderPack& s, int sliderIndex,
                                                juce::Rectangle<int> sliderBounds, float intensity);
        virtual void drawSliderPackRightClickLine(juce::Graphics& g, SliderPack& s, juce::Line<float> lineToDraw);
        virtual void drawSliderPackTextPopup(juce::Graphics& g, SliderPack& s, const juce::String& textToDraw);
    };

    class SliderLookAndFeel : public BiPolarSliderLookAndFeel, public LookAndFeelMethods
    {
    public:
        void drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                              float minSliderPos, float maxSliderPos, const juce::Slider::SliderStyle style,
                              juce::Slider& s) override;
    };

    /** Edits the data, or an own pack of 128 sliders when it is null. */
    explicit SliderPack(SliderPackData* data = nullptr);
    ~SliderPack() override;

    void setComplexDataUIBase(ComplexDataUIBase* newData) override;
    void setSliderPackData(SliderPackData* newData);
    void setSpecialLookAndFeel(juce::LookAndFeel* l, bool shouldOwn) override;

    SliderPackData* getData() const { return data.get(); }

    void rebuildSliders();
    void updateSliderRanges();
    void updateSliderValues();
    void setValuesFromData();
    void updateSliderColours();

    void setNumSliders(int numSliders);
    int getNumSliders() const { return sliders.size(); }
    double getValue(int index) const;

    /** Deferred notification, no undo. */
    void setValue(int index, double value);

    void setFlashActive(bool shouldBeActive);
    void setShowValueOverlay(bool shouldShow);
    void setStepSize(double stepSize);
    void setCallbackOnMouseUp(bool shouldFireOnMouseUp) noexcept { callbackOnMouseUp = shouldFireOnMouseUp; }
    void setStepSequencerMode(bool shouldBeEnabled) noexcept { stepSequencerMode = shouldBeEnabled; }
    void setSuffix(const juce::String& s) { suffix = s; }

    /** Normalised boundaries, one more than sliders; any other length means
        equal widths. */
    void setSliderWidths(const juce::Array<double>& boundaries);

    int getCurrentlyDraggedSliderIndex() const noexcept { return currentlyDraggedSlider; }
    double getCurrentlyDraggedSliderValue() const noexcept { return currentlyDraggedSliderValue; }
    juce::Slider* getSlider(int index) const noexcept { return sliders[index]; }

    /** The flash intensity of a slider, 0 when there is none. */
    float getDisplayAlpha(int index) const noexcept { return displayAlphas[index]; }

    void addDataListener(SliderPackData::Listener* l);
    void removeDataListener(SliderPackData::Listener* l);
    void sendValueChangeMessage(int index, juce::NotificationType n);

    /** 24 for the slider being dragged, 8 for the hovered one, else 0. */
    int getSliderState(juce::Component* slider) const;

    /** The colour id is stored on the pack and handed to its sliders. */
    void setColour(int colourId, juce::Colour c);

    int getSliderIndexForMouseEvent(const juce::MouseEvent& e) const;

    //==========================================================================
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    void resized() override;

    void sliderValueChanged(juce::Slider* s) override;

    void valueChanged(SliderPackData* d, int index) override;
    void numSlidersChanged(SliderPackData* d) override;
    void displayedIndexChanged(SliderPackData* d, int index) override;

    void timerCallback() override;

private:
    /** Carries value events from other threads to the message thread. */
    struct ValueRefresher : public LockfreeAsyncUpdater
    {
        explicit ValueRefresher(SliderPack& p) : pack(p) {}
        void handleAsyncUpdate() override;
        SliderPack& pack;
    };

    void refreshChangedValues();
    LookAndFeelMethods& getMethods();
    void applyLine();
    void repaintWithTextBox(juce::Rectangle<int> area);

    bool stepSequencerMode = false;
    juce::Rectangle<int> textArea;
    int lastDragIndex = -1;
    float lastDragValue = -1.0f;
    bool rebuildPending = false;
    double stepSequencerValue = 0.0;
    int displayedIndex = -1;
    SliderPackData::Ptr fallbackData;
    juce::String suffix;
    juce::Array<float> displayAlphas;
    juce::Array<double> sliderWidths;
    juce::Line<float> rightClickLine;
    bool drawingLine = false;
    bool currentlyDragged = false;
    bool shiftHover = false;
    bool callbackOnMouseUp = false;
    int currentlyDraggedSlider = -1;
    int hoveredSlider = -1;
    double currentlyDraggedSliderValue = 0.0;
    juce::WeakReference<SliderPackData> data;
    juce::OwnedArray<juce::Slider> sliders;
    std::atomic<bool> rebuildRequested{false};
    LookAndFeelMethods defaultMethods;
    ValueRefresher valueRefresher{*this};

    JUCE_DECLARE_NON_COPYABLE(SliderPack)
};

} // namespace runa
