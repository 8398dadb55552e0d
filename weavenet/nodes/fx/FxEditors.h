#pragma once

#include "weavenet/node/SimpleVisualiser.h"

#include <functional>

namespace weavenet
{
namespace fx
{

/** Eight nested rectangles: their sizes follow the damping, the width
    stretches them sideways and the room size upwards. */
struct reverb_editor : public simple_visualiser
{
    struct Settings
    {
        float damping = 0.5f, width = 1.0f, size = 0.5f;
    };

    reverb_editor(std::function<Settings()> settings, runa::PooledUIUpdater* u);
    void rebuildPaths(juce::Path& original, juce::Path& processed) override;

    std::function<Settings()> getSettings;
};

/** A sine period and the same after a sample and hold of Counter / 10. */
struct sampleandhold_editor : public simple_visualiser
{
    sampleandhold_editor(std::function<int()> counter, runa::PooledUIUpdater* u);
    void rebuildPaths(juce::Path& original, juce::Path& processed) override;

    std::function<int()> getCounter;
};

/** The quantisation curve of a ramp from -0.5 to 0.49 at BitDepth / 2.5. */
struct bitcrush_editor : public simple_visualiser
{
    struct Settings
    {
        float bitDepth = 16.0f;
        bool bipolar = false;
    };

    bitcrush_editor(std::function<Settings()> settings, runa::PooledUIUpdater* u);
    void rebuildPaths(juce::Path& original, juce::Path& processed) override;

    std::function<Settings()> getSettings;
};

/** A sine and a copy shifted by up to 49 of its 100 points, by the
    frequency's place on a scale with 500 Hz at the middle. */
struct phase_delay_editor : public simple_visualiser
{
    phase_delay_editor(std::function<double()> frequency, runa::PooledUIUpdater* u);
    void rebuildPaths(juce::Path& original, juce::Path& processed) override;

    std::function<double()> getFrequency;
};

} // namespace fx
} // namespace weavenet
