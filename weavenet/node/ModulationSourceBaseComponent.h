#pragma once

#include "core/threads/PooledUIUpdater.h"
#include "ui/data/AhdsrGraph.h"
#include "ui/data/FilterGraph.h"
#include "ui/data/ModPlotter.h"
#include "ui/data/RingBufferComponentBase.h"
#include "ui/data/RunaAudioThumbnail.h"
#include "ui/data/SliderPack.h"
#include "ui/data/TableEditor.h"
#include "ui/laf/WeavenetComboBoxLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace weavenet
{

class ModulationSourceNode;
class NodeBase;

namespace data
{
namespace ui
{
namespace pimpl
{

/** The look of the data editors of nodes and of the modulation plot: the
    dark node box, one-pixel grids and the colour of the enclosing node
    (0xffdadada outside a node or for a node without a colour). */
class complex_ui_laf : public runa::WeavenetComboBoxLookAndFeel,
                       public runa::TableEditor::LookAndFeelMethods,
                       public runa::SliderPack::LookAndFeelMethods,
                       public runa::RunaAudioThumbnail::LookAndFeelMethods,
                       public runa::FilterGraph::LookAndFeelMethods,
                       public runa::RingBufferComponentBase::LookAndFeelMethods,
                       public runa::AhdsrGraph::LookAndFeelMethods
{
public:
    complex_ui_laf();

    /** The colour of the node around c, or 0xffdadada. */
    static juce::Colour getNodeColour(const juce::Component* c);

    bool closesCurvePath() override { return false; }
    void paintEditorBackground(juce::Graphics& g, runa::TableEditor& te, juce::Rectangle<float> area,
                               double rulerPosition) override;
    void paintCurve(juce::Graphics& g, runa::TableEditor& te, const juce::Path& p, juce::Rectangle<float> area,
                    float lineThickness) override;
    void paintHandle(juce::Graphics& g, runa::TableEditor& te, juce::Rectangle<float> handleArea, bool isEdge,
                     bool isHovered, bool isDragged) override;
    void paintRuler(juce::Graphics& g, runa::TableEditor& te, juce::Rectangle<float> area, float lineThickness,
                    double rulerPosition) override;
    void paintValueLabel(juce::Graphics& g, runa::TableEditor& te, const juce::Font& f, const juce::String& text,
                         juce::Rectangle<float> labelArea) override;

    void drawSliderPackBackground(juce::Graphics& g, runa::SliderPack& s) override;
    void drawSliderPackFlashOverlay(juce::Graphics& g, runa::SliderPack& s, int sliderIndex,
                                    juce::Rectangle<int> sliderBounds, float intensity) override;
    void drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                          float maxSliderPos, juce::Slider::SliderStyle style, juce::Slider& slider) override;

    void drawButtonBackground(juce::Graphics& g, juce::Button& b, const juce::Colour& background, bool isHighlighted,
                              bool isDown) override;
    void drawButtonText(juce::Graphics&, juce::TextButton&, bool, bool) override {}

    void drawThumbnailBackground(juce::Graphics& g, runa::RunaAudioThumbnail& th, bool areaIsEnabled,
                                 juce::Rectangle<int> area) override;
    void drawThumbnailPath(juce::Graphics& g, runa::RunaAudioThumbnail& th, bool areaIsEnabled,
                           const juce::Path& path) override;
    void drawThumbnailText(juce::Graphics& g, runa::RunaAudioThumbnail& th, const juce::String& text,
                           juce::Rectangle<float> area) override;

    void drawFilterBackground(juce::Graphics& g, runa::FilterGraph& graph) override;
    void drawFilterPath(juce::Graphics& g, runa::FilterGraph& graph, const juce::Path& p) override;
    void drawFilterGridLines(juce::Graphics& g, runa::FilterGraph& graph, const juce::Path& grid) override;

    void drawAnalyserBackground(juce::Graphics& g, runa::RingBufferComponentBase& ac,
                                juce::Rectangle<float> area) override;
    void drawAnalyserPath(juce::Graphics& g, runa::RingBufferComponentBase& ac, const juce::Path& p) override;
    void drawGonioMeterDots(juce::Graphics& g, runa::RingBufferComponentBase& ac,
                            const juce::RectangleList<float>& dots, int index) override;
    void drawAnalyserGrid(juce::Graphics& g, runa::RingBufferComponentBase& ac, const juce::Path& grid) override;

    void drawAhdsrBackground(juce::Graphics& g, runa::AhdsrGraph& graph) override;
    void drawAhdsrPath(juce::Graphics& g, runa::AhdsrGraph& graph, const juce::Path& p, bool isActive) override;
    void drawAhdsrBall(juce::Graphics& g, runa::AhdsrGraph& graph, juce::Point<float> ballPoint) override;
};

} // namespace pimpl
} // namespace ui
} // namespace data

/** The strip a user drags from to connect a modulation source to a
    parameter: a rounded outline, a drag icon on the left, a marker on the
    right for sources with an unnormalised output, and a hint text when it
    fits. The source is the node of the enclosing node component (a
    container's "locked_mod" child), looked up on first use. */
class ModulationSourceBaseComponent : public juce::Component, public runa::PooledUIUpdater::SimpleTimer
{
public:
    static constexpr int DefaultWidth = 256;
    static constexpr int DefaultHeight = 28;

    explicit ModulationSourceBaseComponent(runa::PooledUIUpdater* updater);
    ~ModulationSourceBaseComponent() override;

    /** The source node; null when there is none (yet). */
    ModulationSourceNode* getSourceNodeFromParent() const;

    /** The hint text is drawn only when 0.8 times the outline's width exceeds
        the text's width. */
    static bool shouldDrawText(float reducedWidth, float textWidth);
    static juce::String getHintText() { return "Drag to modulation target"; }
    static juce::Font getHintFont();

    juce::Rectangle<float> getDragIconArea() const { return dragIconArea; }
    juce::Rectangle<float> getUnscaledMarkerArea() const { return unscaledArea; }

    void paint(juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override {}

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;

    /** The drag description: "ID" of the source node and "Automated". */
    juce::var createDragDescription() const;

    /** The socket icon of drag handles. */
    static juce::Path createDragIcon();

protected:
    juce::Colour getBaseColour() const;

private:
    static juce::Path createUnscaledMarker();

    juce::Path dragPath = createDragIcon();
    juce::Path unscaledPath = createUnscaledMarker();
    juce::Rectangle<float> dragIconArea, unscaledArea;
    mutable juce::WeakReference<NodeBase> sourceNode;
    mutable bool searched = false;

    JUCE_DECLARE_NON_COPYABLE(ModulationSourceBaseComponent)
};

/** The drag strip covered by a plot of the source's output. */
class ModulationSourcePlotter : public ModulationSourceBaseComponent
{
public:
    static constexpr int DefaultHeight = 60;

    explicit ModulationSourcePlotter(runa::PooledUIUpdater* updater);
    ~ModulationSourcePlotter() override;

    runa::ModPlotter& getPlotter() { return plotter; }

    void resized() override;

    /** The first tick takes the node component's colour for the plot. */
    void timerCallback() override;

private:
    data::ui::pimpl::complex_ui_laf laf;
    runa::ModPlotter plotter;
};

} // namespace weavenet
