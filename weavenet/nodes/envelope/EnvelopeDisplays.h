#pragma once

#include "core/threads/PooledUIUpdater.h"
#include "ui/data/AhdsrGraph.h"
#include "weavenet/core/SimpleArBase.h"
#include "weavenet/node/DynamicData.h"
#include "weavenet/node/DynamicListEditor.h"
#include "weavenet/node/ModulationSourceBaseComponent.h"
#include "weavenet/node/SimpleVisualiser.h"
#include "weavenet/node/WeavenetExtraComponent.h"
#include "weavenet/nodes/envelope/EnvelopeBase.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace weavenet
{
namespace envelope
{
namespace dynamic
{

using EnvelopeType = pimpl::envelope_base<parameter::dynamic_list>;

/** The frame of the envelope editors: the envelope's state on the left
    (added by the subclass) and a column on the right with a drag handle for
    each output, "CV" (0) at the top and "GT" (1) below, from which a
    connection is dragged onto a parameter. The envelope is held through its
    node object's weak reference; the frame's own timer does nothing. */
class envelope_display_base : public WeavenetExtraComponent<EnvelopeType, mothernode>
{
public:
    using DragComponent = parameter::ui::dynamic_list_editor::DragComponent;

    /** The column of the handles: 100 wide, or the whole width when narrower. */
    static constexpr int ColumnWidth = 100;
    static constexpr int HandleHeight = 32;
    static constexpr int BottomMargin = 10;
    static constexpr int Gap = 10;

    envelope_display_base(EnvelopeType* envelope, runa::PooledUIUpdater* updater);

    /** Output 0 is "CV", any other "GT". */
    static juce::String getOutputLabel(int index) { return index == 0 ? "CV" : "GT"; }

    DragComponent& getHandle(int index) noexcept { return index == 0 ? cvHandle : gtHandle; }

    void timerCallback() override {}

protected:
    DragComponent cvHandle, gtHandle;
};

/** The editor of "envelope.ahdsr", 200 x 100: the envelope graph of the
    node's ring buffer inside a dashed outline, and a box between the two
    handles choosing where the display buffer comes from: the node's own
    ("Embedded") or one of the network's display buffers ("#1", "#2", ...),
    which sets the slot's "Index"; a network buffer is marked with its number
    at the graph's top right. On every tick of the UI clock it takes the
    colour of the node component around it for the graph and the box, and
    repaints the graph when the product of its parents' alphas changed. */
class ahdsr_display : public envelope_display_base,
                      public runa::ComplexDataUIBase::SourceListener,
                      private juce::ComboBox::Listener
{
public:
    /** The colour outside a node component or of a node without one. */
    static constexpr juce::uint32 DefaultColour = 0xffdadada;

    ahdsr_display(EnvelopeType* envelope, data::pimpl::dynamic_base* slot, runa::PooledUIUpdater* updater);
    ~ahdsr_display() override;

    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    void resized() override;

    void timerCallback() override;

    /** Shows the new data object at once on the message thread, then
        refreshes asynchronously while the display lives. */
    void sourceHasChanged(runa::ComplexDataUIBase* oldSource, runa::ComplexDataUIBase* newSource) override;

    runa::AhdsrGraph& getGraph() noexcept { return graph; }
    juce::ComboBox& getSourceSelector() noexcept { return sources; }

    /** The product of the parents' alphas at the last tick. */
    float getParentAlpha() const noexcept { return parentAlpha; }

    /** "Embedded" and one entry per display buffer of the node's network,
        the slot's current one selected. */
    void rebuildSourceList();

private:
    void comboBoxChanged(juce::ComboBox* box) override;
    void showData(runa::ComplexDataUIBase* d);
    int getNumExternalSources() const;

    juce::WeakReference<data::pimpl::dynamic_base> slot;
    juce::WeakReference<runa::ComplexDataUIBase> shownData;
    data::ui::pimpl::complex_ui_laf laf;
    runa::AhdsrGraph graph;
    juce::ComboBox sources;
    juce::Path outline;
    juce::Colour colour{DefaultColour};
    float parentAlpha = 1.0f;
    int listedSources = -1;

    JUCE_DECLARE_WEAK_REFERENCEABLE(ahdsr_display)
};

/** The editor of "envelope.simple_ar", 300 x 84: the preview of the
    envelope's curve as 1 - value over its 1024 points, with a marker where
    the curve meets the current "CV" value while the envelope runs, beside
    the column of the output handles. */
class env_display : public envelope_display_base
{
public:
    /** The envelope's display values and its current output and gate. */
    struct Source
    {
        std::function<double(int)> displayValue;
        std::function<float()> value;
        std::function<bool()> gate;
    };

    class visualiser : public simple_visualiser
    {
    public:
        visualiser(Source s, runa::PooledUIUpdater* updater);

        /** The point index the marker sits at, -1 while the value is 0. */
        int getMarkerIndex() const noexcept { return markerIndex; }

    private:
        void rebuildPaths(juce::Path& originalPath, juce::Path& processedPath) override;

        Source source;
        int markerIndex = -1;
    };

    env_display(EnvelopeType* envelope, Source s, runa::PooledUIUpdater* updater);

    void resized() override;

    visualiser& getVisualiser() noexcept { return view; }

private:
    visualiser view;
};

} // namespace dynamic
} // namespace envelope
} // namespace weavenet
