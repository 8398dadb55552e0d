#pragma once

#include "core/threads/PooledUIUpdater.h"
#include "core/valuetree/PropertyListener.h"
#include "core/valuetree/RecursiveTypedChildListener.h"
#include "ui/laf/GlobalRunaLookAndFeel.h"
#include "weavenet/hosting/ParameterRange.h"
#include "weavenet/node/RangePresets.h"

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
    /** The text under a knob: its name, and its value while the knob is
        hovered or dragged. */
    class SliderLabel : public juce::Label
    {
    public:
        explicit SliderLabel(juce::Slider& knob);

        void resized() override;
        void mouseEnter(const juce::MouseEvent& e) override;
        void mouseExit(const juce::MouseEvent& e) override;
        void refresh();

        bool showValueOnHover = true;

    private:
        juce::Component::SafePointer<juce::Slider> knob;

        JUCE_DECLARE_WEAK_REFERENCEABLE(SliderLabel)
    };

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
    class RangeComponent;
    class RangeButton;

    /** The icons the knob draws. */
    struct ParameterIcons
    {
        static juce::Path createPath(const juce::String& name);
    };

    ParameterSlider(NodeBase* node, int index);
    ~ParameterSlider() override;

    /** Covers the knob with a range editor; an auto-closing one closes when
        the mouse leaves it. Replaces an open one. */
    void showRangeComponent(bool autoClose);

    /** Deletes the range editor and shows the knob again. */
    void removeRangeComponent();

    RangeComponent* getRangeComponent() const noexcept { return rangeComponent.get(); }

    /** The knob's current range with the inversion of the parameter tree. */
    runa::ParameterRange getKnobRange() const;

    /** The network's undo manager, or null while undo is off or running. */
    juce::UndoManager* getNetworkUndoManager() const;

    const juce::ValueTree& getParameterTree() const noexcept { return parameterTree; }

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
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    Parameter* getParameter() const;
    bool isConnected() const noexcept { return connected; }
    float getFlashAlpha() const noexcept { return flashAlpha; }

private:
    void applyRange();
    void applyDefault();
    bool isInOtherClone() const;
    void openAutoClosingRangeComponent();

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
    std::unique_ptr<RangeComponent> rangeComponent;
    std::unique_ptr<RangeButton> rangeButton;

    JUCE_DECLARE_WEAK_REFERENCEABLE(ParameterSlider)
};

/** Edits the range of the knob's parameter in place: drag the edges or the
    skew, click or drag the value, Shift-click to type, right-click for the
    range menu. */
class ParameterSlider::RangeComponent : public juce::Component, public juce::Timer, public juce::TextEditor::Listener
{
public:
    enum DragMode
    {
        ValueDrag = 0,
        SkewDrag,
        MinDrag,
        MaxDrag,
        NoDrag
    };

    enum MenuIds
    {
        MakeSticky = 1,
        SavePreset = 3,
        ResetRange = 4,
        InvertRange = 5,
        ResetSkew = 6,
        CopyToSource = 7,
        SetDefault = 8,
        PresetOffset = 9000
    };

    RangeComponent(bool autoClose, ParameterSlider& knob);
    ~RangeComponent() override;

    juce::Rectangle<float> getDrawingArea() const;
    juce::Rectangle<float> getBarArea(bool clamped) const;
    juce::Rectangle<int> getTextRow() const;

    /** The drag mode a point hits; the stored one during a drag. */
    int getDragModeAt(juce::Point<float> p) const;

    void applyRange(const runa::ParameterRange& r, bool commit);
    void applyDragRange(bool commit);
    void setValueFromPosition(float x);

    /** Builds the range menu as it would be shown now. */
    juce::PopupMenu createMenu();
    void handleMenuResult(int result);

    void startClosing();
    void showTextEditor(int target);
    void removeTextEditor();

    void mouseMove(const juce::MouseEvent& e) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    void textEditorReturnKeyPressed(juce::TextEditor&) override;
    void textEditorEscapeKeyPressed(juce::TextEditor&) override;
    void textEditorFocusLost(juce::TextEditor&) override;

    bool isAutoClose() const noexcept { return autoClose; }
    bool isClosing() const noexcept { return closing; }
    bool isFadingIn() const noexcept { return fadingIn; }
    float getEditorAlpha() const noexcept { return alpha; }
    int getDragMode() const noexcept { return dragMode; }
    const runa::ParameterRange& getDisplayRange() const noexcept { return displayRange; }
    const runa::ParameterRange& getCurrentRange() const noexcept { return currentRange; }
    const juce::ValueTree& getConnectionSource() const noexcept { return connectionSource; }
    juce::TextEditor* getTextEditor() const noexcept { return textEditor.get(); }
    const RangePresets& getPresets() const noexcept { return presets; }

private:
    float getScale() const;
    void postRemoval();
    void postTextEditorRemoval();
    void startCountdown();

    ParameterSlider& parent;
    RangePresets presets;
    juce::ValueTree connectionSource;
    bool closing = false;
    bool fadingIn = true;
    float alpha = 0.0f;
    bool autoClose = false;
    juce::int64 closeStart = 0;
    double dragSkew = 1.0;
    int dragMode = NoDrag;
    runa::ParameterRange dragStartRange;
    runa::ParameterRange displayRange;
    runa::ParameterRange currentRange;
    runa::ParameterRange openingRange;
    int textTarget = ValueDrag;
    std::unique_ptr<juce::TextEditor> textEditor;

    JUCE_DECLARE_WEAK_REFERENCEABLE(RangeComponent)
};

/** The knob's icon button that opens a sticky range editor. */
class ParameterSlider::RangeButton : public juce::Component
{
public:
    void mouseUp(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
};

} // namespace weavenet
