#pragma once

#include "core/threads/PooledUIUpdater.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace weavenet
{

/** A small node editor that draws a preview of its node's effect: a thin
    line of the test signal and a bright line of what the node makes of it,
    rebuilt on the pooled UI timer. */
class simple_visualiser : public juce::Component, public runa::PooledUIUpdater::SimpleTimer
{
public:
    static constexpr int Width = 100;
    static constexpr int Height = 60;

    explicit simple_visualiser(runa::PooledUIUpdater* updater);

    void timerCallback() override;
    void paint(juce::Graphics& g) override;

    /** Rebuilds both lines from the node's current settings. */
    void rebuild();

    const juce::Path& getOriginalPath() const noexcept { return original; }
    const juce::Path& getProcessedPath() const noexcept { return processed; }

protected:
    /** Fills both paths in any coordinates; paint fits them into the area. */
    virtual void rebuildPaths(juce::Path& originalPath, juce::Path& processedPath) = 0;

    /** Strokes the processed path instead of filling it. */
    bool strokeProcessed = true;

private:
    juce::Path original, processed;
};

} // namespace weavenet
