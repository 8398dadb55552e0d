#pragma once

#include "core/threads/PooledUIUpdater.h"
#include "ui/data/AhdsrGraph.h"
#include "weavenet/core/SimpleArBase.h"
#include "weavenet/node/DynamicData.h"
#include "weavenet/node/SimpleVisualiser.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace weavenet
{
namespace envelope
{
namespace dynamic
{

/** The editor of "envelope.ahdsr": the envelope graph of the node's ring
    buffer inside a dashed outline, 200 x 100. */
class ahdsr_display : public juce::Component
{
public:
    ahdsr_display(data::pimpl::dynamic_base* slot, runa::PooledUIUpdater* updater);
    ~ahdsr_display() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    runa::AhdsrGraph& getGraph() noexcept { return graph; }

private:
    runa::AhdsrGraph graph;
    juce::Path outline;
};

/** The editor of "envelope.simple_ar", 300 x 84: the preview of the
    envelope's curve as 1 - value over its 1024 points, with a marker where
    the curve meets the current "CV" value while the envelope runs. */
class env_display : public juce::Component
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

    env_display(Source s, runa::PooledUIUpdater* updater);

    void resized() override;

    visualiser& getVisualiser() noexcept { return view; }

private:
    visualiser view;
};

} // namespace dynamic
} // namespace envelope
} // namespace weavenet
