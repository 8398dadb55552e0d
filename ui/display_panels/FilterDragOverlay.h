#pragma once

#include "core/gui/PathFactory.h"
#include "modules/core/Processor.h"
#include "ui/data/FilterGraph.h"
#include "ui/data/RingBufferComponentBase.h"
#include "ui/floating_tiles/PanelWithProcessorConnection.h"
#include "ui/laf/PopupLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace runa
{

class CurveEq;

/** The interactive face of an equaliser: its summed response over a live
    spectrum, with one draggable handle per band. It keeps no band data of
    its own; the handles are rebuilt from the equaliser's band list whenever
    the band count changes. */
class FilterDragOverlay : public juce::Component,
                          public juce::SettableTooltipClient,
                          public Processor::OtherListener,
                          public juce::Timer
{
public:
    enum ColourIds
    {
        bgColour = 0x1E8E8,
        textColour = 0x1E8E9
    };

    /** What a handle drawing receives. */
    struct DragData
    {
        bool selected = false, enabled = false, drag = false, hover = false;
        float frequency = 0.0f, Q = 0.0f, gain = 0.0f;
        juce::String type;
    };

    struct LookAndFeelMethods
    {
        virtual ~LookAndFeelMethods();

        /** A rounded square with the band number. */
        virtual void drawFilterDragHandle(juce::Graphics& g, FilterDragOverlay& o, int index,
                                          juce::Rectangle<float> handleBounds, const DragData& d);
    };

    struct Listener
    {
        virtual ~Listener();
        virtual void bandRemoved(int index) = 0;
        virtual void bandSelected(int index) = 0;

        JUCE_DECLARE_WEAK_REFERENCEABLE(Listener)
    };

    /** The icons of the band types. */
    class Factory : public PathFactory
    {
    public:
        juce::String getId() const override { return "FilterIcons"; }
        juce::Path createPath(const juce::String& name) override;
    };

    /** One added or removed band. */
    class FilterResizeAction : public juce::UndoableAction
    {
    public:
        FilterResizeAction(CurveEq* eq, int index, bool isAdd, double frequency = 0.0, double gain = 1.0);

        bool perform() override;
        bool undo() override;

    private:
        juce::WeakReference<Processor> eq;
        int index;
        bool isAdd;
        double frequency, gain;
        int type = 4;
        double q = 1.0;
        bool enabled = true;
    };

    /** The spectrum of the equaliser's output. */
    class FFTDisplay : public juce::Component, public FFTDisplayBase
    {
    public:
        explicit FFTDisplay(FilterDragOverlay& o);
        ~FFTDisplay() override;

        void refresh() override { repaint(); }
        void paint(juce::Graphics& g) override;
        juce::Colour getColourForAnalyserBase(int colourId) override;
        double getSampleRate() const;

    private:
        FilterDragOverlay& overlay;
    };

    /** The handle of one band; the overlay draws it. */
    class FilterDragComponent : public juce::Component
    {
    public:
        FilterDragComponent(FilterDragOverlay& o, int index);

        void setSelected(bool shouldBeSelected);
        void setConstrainer(juce::ComponentBoundsConstrainer* c) { constrainer = c; }
        void setIndex(int newIndex) { index = newIndex; }
        int getIndex() const noexcept { return index; }

        void mouseEnter(const juce::MouseEvent&) override;
        void mouseExit(const juce::MouseEvent&) override;
        void mouseDown(const juce::MouseEvent& e) override;
        void mouseDrag(const juce::MouseEvent& e) override;
        void mouseUp(const juce::MouseEvent& e) override;
        void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& w) override;
        void mouseDoubleClick(const juce::MouseEvent& e) override;
        void paint(juce::Graphics&) override {}

        bool down = false, over = false, dragging = false, selected = false, menuActive = false;
        float qAtMouseDown = 1.0f;

    private:
        FilterDragOverlay& parent;
        int index;
        juce::ComponentBoundsConstrainer* constrainer = nullptr;
        juce::ComponentDragger dragger;
    };

    /** The panel "DraggableFilterPanel" on an equaliser. */
    class Panel : public PanelWithProcessorConnection
    {
    public:
        enum OverlayProperty
        {
            AllowFilterResizingKey = numConnectionProperties,
            AllowDynamicSpectrumAnalyserKey,
            UseUndoManagerKey,
            ResetOnDoubleClickKey,
            AllowContextMenuKey,
            GainRangeKey,
            numOverlayProperties
        };

        explicit Panel(FloatingTile* parent);

        static juce::Identifier getPanelId() { return "DraggableFilterPanel"; }
        juce::Identifier getTypeId() const override { return getPanelId(); }
        juce::Identifier getModuleTypeId() const override { return "CurveEq"; }

        void fillModuleIds(juce::StringArray& ids) override;
        juce::Component* createContent(int index) override;

        juce::var toDynamicObject() const override;
        void fromDynamicObject(const juce::var& data) override;
        juce::var getDefaultProperty(int index) const override;
        int getNumDefaultableProperties() const override { return numOverlayProperties; }
        juce::Identifier getDefaultablePropertyId(int index) const override;

        FilterDragOverlay* getOverlay() const { return dynamic_cast<FilterDragOverlay*>(getContent()); }
    };

    /** Band type names as the equaliser gives them. */
    static juce::String getTypeName(int type);

    FilterDragOverlay(CurveEq* eq, bool isInFloatingTile);
    ~FilterDragOverlay() override;

    virtual void fillPopupMenu(juce::PopupMenu& m, int bandIndex);
    virtual void popupMenuAction(int result, int bandIndex);

    void setSelectedFilterBand(int index, juce::NotificationType n);
    void setEqAttribute(int parameter, int bandIndex, float value);

    void updateFilters();
    void updateCoefficients();
    void updateEnabledStates();
    void updatePositions(bool force);

    void addFilterDragComponent(int index);
    void removeFilter(int index);

    /** The handle centre of the band, (0, 0) for none. */
    juce::Point<int> getPosition(int index) const;

    /** The gain in dB at a height in graph coordinates. */
    double getGain(int y) const;

    /** The point's frequency and gain in dB. */
    double xToFrequency(float overlayX) const;
    double yToGain(float overlayY) const;

    void addListener(Listener* l);
    void removeListener(Listener* l);

    void setAllowFilterResizing(bool shouldBeAllowed) { allowFilterResizing = shouldBeAllowed; }
    void setUndoManager(juce::UndoManager* um) { undoManager = um; }
    void setSpectrumAnalyserMode(int mode);
    void setAllowContextMenu(bool shouldBeAllowed) { allowContextMenu = shouldBeAllowed; }
    void setResetOnDoubleClick(bool shouldReset) { resetOnDoubleClick = shouldReset; }
    void setGainRange(double range);
    void setFont(const juce::Font& f) { font = f; }

    bool isAllowingFilterResizing() const noexcept { return allowFilterResizing; }
    bool isAllowingContextMenu() const noexcept { return allowContextMenu; }
    bool isResettingOnDoubleClick() const noexcept { return resetOnDoubleClick; }
    int getSpectrumAnalyserMode() const noexcept { return spectrumAnalyserMode; }
    double getGainRange() const noexcept { return gainRange; }
    juce::UndoManager* getUndoManager() const noexcept { return undoManager; }
    int getSelectedIndex() const noexcept { return selectedIndex; }
    int getNumDragComponents() const noexcept { return dragComponents.size(); }
    FilterDragComponent* getDragComponent(int index) const { return dragComponents[index]; }
    FilterGraph& getFilterGraph() noexcept { return filterGraph; }
    FFTDisplay& getFFTDisplay() noexcept { return fftDisplay; }
    CurveEq* getEq() const;
    const juce::Font& getFont() const noexcept { return font; }

    void otherChange(Processor*) override;
    void timerCallback() override;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseMove(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    void resized() override;
    void lookAndFeelChanged() override;

    const int offset = 12;

private:
    friend class FilterDragComponent;

    float getAttr(int bandIndex, int parameter) const;
    void showMenu(juce::Component* target, int bandIndex);
    DragData makeDragData(const FilterDragComponent& c) const;

    juce::Font font;
    bool isInFloatingTile;
    PopupLookAndFeel popupLaf;
    juce::WeakReference<Processor> eq;
    int numFilters = 0;
    FFTDisplay fftDisplay;
    FilterGraph filterGraph;
    juce::UndoManager* undoManager = nullptr;
    bool allowContextMenu = true;
    double gainRange = 24.0;
    bool resetOnDoubleClick = false;
    bool allowFilterResizing = true;
    int spectrumAnalyserMode = 0;
    LookAndFeelMethods defaultLaf;
    juce::Array<juce::WeakReference<Listener>> listeners;
    int selectedIndex = -1;
    std::unique_ptr<juce::ComponentBoundsConstrainer> constrainer;
    juce::OwnedArray<FilterDragComponent> dragComponents;

    JUCE_DECLARE_NON_COPYABLE(FilterDragOverlay)
};

} // namespace runa
