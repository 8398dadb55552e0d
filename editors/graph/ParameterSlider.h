#pragma once

#include "core/threads/PooledUIUpdater.h"
#include "core/valuetree/PropertyListener.h"
#include "core/valuetree/RecursiveTypedChildListener.h"
#include "ui/laf/GlobalRunaLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace weavenet
{

class NodeBase;
class Parameter;

/** The look of node knobs: the framework's vector knob with the live
    value of the parameter, and a centred value label. */
class ParameterKnobLookAndFeel : public runa::GlobalRunaLookAndFeel
{
public:
    juce::Font getLabelFont(juce::Label&) override;
    void drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float pos, float start, float end,
                          juce::Slider& s) override;
    juce::Label* createSliderTextBox(juce::Slider& s) override;
};

/** The knob of one node parameter, bound to its value tree. It takes
    connection drops and shows whether the parameter is driven. */
class ParameterSlider : public juce::Slider,
                        public juce::Slider::Listener,
                        public juce::DragAndDropTarget,
                        public runa::PooledUIUpdater::SimpleTimer
{
public:
    ParameterSlider(NodeBase* node, int index);
    ~ParameterSlider() override;

    void updateConnectionState();
    double getValueToDisplay() const;
    juce::String getTextFromValue(double v) override;
    double getValueFromText(const juce::String& text) override;
    void updateLabel();

    /** The parameter trees that feed a connection tree. */
    static juce::Array<juce::ValueTree> getSourceParameterTrees(const juce::ValueTree& connectionTree);

    /** The source path of the connection that drives the parameter. */
    juce::String getConnectionSourcePath() const;

    void sliderValueChanged(juce::Slider*) override;
    void sliderDragStarted(juce::Slider*) override;
    void sliderDragEnded(juce::Slider*) override;

    bool isInterestedInDragSource(const SourceDetails&) override { return true; }
    void itemDragEnter(const SourceDetails&) override;
    void itemDragExit(const SourceDetails&) override;
    void itemDropped(const SourceDetails& details) override;

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void timerCallback() override;

    Parameter* getParameter() const;
    bool isConnected() const noexcept { return connected; }
    float getFlashAlpha() const noexcept { return flashAlpha; }
    int getDragHover() const noexcept { return dragHover; }
    const juce::var& getLastConnection() const noexcept { return lastConnection; }

private:
    void applyRange();
    void applyDefault();
    bool isInOtherClone() const;

    runa::valuetree::RecursiveTypedChildListener connectionListener;
    runa::valuetree::PropertyListener valueListener, defaultValueListener, rangeListener, automatedListener;
    int dragHover = -1;
    bool connected = false;
    juce::WeakReference<Parameter> parameter;
    juce::ValueTree parameterTree;
    ParameterKnobLookAndFeel laf;
    juce::WeakReference<NodeBase> node;
    juce::var lastConnection;
    int index = 0;
    double lastDisplayValue = -1.0;
    bool textBoxShown = false;
    float flashAlpha = 0.0f;
};

} // namespace weavenet
