#pragma once

#include "core/threads/PooledUIUpdater.h"
#include "weavenet/dynamics/UpdownComp.h"
#include "weavenet/node/ModulationSourceBaseComponent.h"
#include "weavenet/node/SimpleVisualiser.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace weavenet
{
namespace dynamics
{

/** The editor of "dynamics.updown_comp", 358 x 330: the transfer curve of
    the node's current settings over a grid with the unity line, a level bar
    of the newest display value (falling by 0.97 per tick) and the
    modulation drag source. */
class updown_editor : public juce::Component, public runa::PooledUIUpdater::SimpleTimer
{
public:
    static constexpr int Width = 358;
    static constexpr int Height = 330;

    /** The curve: 100 levels i / 100 through a compressor of the node's
        settings (transfer curve only), the grid and the unity line. */
    class viz : public simple_visualiser
    {
    public:
        viz(updown_comp* node, runa::PooledUIUpdater* updater);

        /** The output levels of i / 100 for i = 0..99, each within 0..1. */
        static void computeCurve(const updown_comp& settings, float* levels);

        void paint(juce::Graphics& g) override;

    private:
        void rebuildPaths(juce::Path& originalPath, juce::Path& processedPath) override;

        juce::WeakReference<runa::SimpleRingBuffer::WriterBase> node;
        juce::Path grid;
    };

    updown_editor(updown_comp* node, runa::PooledUIUpdater* updater);
    ~updown_editor() override;

    void timerCallback() override;
    void resized() override;
    void paint(juce::Graphics& g) override;

    float getShownValue() const noexcept { return shownValue; }
    updown_comp* getNode() const;

private:
    juce::WeakReference<runa::SimpleRingBuffer::WriterBase> node;
    viz view;
    ModulationSourceBaseComponent dragger;
    float shownValue = 0.0f;
};

} // namespace dynamics
} // namespace weavenet
