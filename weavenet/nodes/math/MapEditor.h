#pragma once

#include "core/threads/PooledUIUpdater.h"
#include "weavenet/templates/Mothernode.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace weavenet
{
namespace math
{

struct map;

/** The editor of "math.map", 256 × 100: the input range on the left edge
    drawn as two lines to the output range on the right edge, and one line
    between their centres, a value v at height 1 - v of the unit square. The
    four values are normalised through the node's parameter ranges when the
    editor sits in the node's component. */
class map_editor : public juce::Component, public runa::PooledUIUpdater::SimpleTimer
{
public:
    map_editor(mothernode* mapNode, runa::PooledUIUpdater* updater);
    ~map_editor() override;

    void timerCallback() override;
    void paint(juce::Graphics& g) override;

    /** Builds both paths from the node's current values. */
    void rebuildPaths();

    const juce::Path& getRangePath() const noexcept { return rangePath; }
    const juce::Path& getCentrePath() const noexcept { return centrePath; }

private:
    float getNormalisedValue(int index) const;

    juce::WeakReference<mothernode> node;
    juce::Path rangePath, centrePath;
};

} // namespace math
} // namespace weavenet
