#pragma once

#include "core/threads/PooledUIUpdater.h"
#include "ui/data/ModPlotter.h"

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

/** The look of the data editors of nodes: dark background, grey lines. */
class complex_ui_laf : public juce::LookAndFeel_V4
{
public:
    complex_ui_laf();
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

protected:
    juce::Colour getBaseColour() const;

private:
    static juce::Path createDragIcon();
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
