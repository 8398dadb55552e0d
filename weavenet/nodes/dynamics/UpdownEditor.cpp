/*
 * Draws the compressor's transfer curve and a falling level bar. The curve is worked out by a
 * scratch compressor that takes over the node's settings, and is kept as paths in unit coordinates
 * that paint scales to the view. The bar is driven by the timer, which reads the node's display
 * buffer and repaints. Editor and view each hold the node by weak reference and look it up again
 * at every use, so both keep working once it is gone.
 */
#include "weavenet/nodes/dynamics/UpdownEditor.h"

#include <array>

namespace weavenet
{
namespace dynamics
{

namespace updown_editor_cpp
{
// The weak reference yields the base writer, so it is cast back here; a deleted node arrives as
// null and dynamic_cast leaves it null.
updown_comp* toNode(runa::SimpleRingBuffer::WriterBase* w)
{
    return dynamic_cast<updown_comp*>(w);
}
} // namespace updown_editor_cpp

updown_editor::viz::viz(updown_comp* n, runa::PooledUIUpdater* updater) : simple_visualiser(updater), node(n) {}

void updown_editor::viz::computeCurve(const updown_comp& settings, float* levels)
{
    // A local compressor runs the curve, so the state of the node that is processing audio is not
    // touched.
    updown_comp c;

    // Copies the target, not the momentary value: a threshold still ramping is drawn where it will
    // end.
    const auto take = [](LinearRampFloat& r, const LinearRampFloat& from)
    {
        r.setNumSteps(0);
        r.setTarget(from.target);
    };

    take(c.lowThreshold, settings.lowThreshold);
    take(c.lowRatio, settings.lowRatio);
    take(c.highThreshold, settings.highThreshold);
    take(c.highRatio, settings.highRatio);
    take(c.knee, settings.knee);

    // The array is input and output at once: entry 50 goes in as 0.5 and comes back as the output
    // level for 0.5. The last input is 0.99.
    for (int i = 0; i < 100; ++i)
        levels[i] = static_cast<float>(i) / 100.0f;

    c.getGainCurve(levels, 100);

    for (int i = 0; i < 100; ++i)
        levels[i] = juce::jlimit(0.0f, 1.0f, levels[i]);
}

void updown_editor::viz::rebuildPaths(juce::Path& originalPath, juce::Path& processedPath)
{
    // The grid is a member and would gain another set of lines with every rebuild if it were not
    // emptied.
    grid.clear();

    for (float x : {0.25f, 0.5f, 0.75f})
    {
        grid.startNewSubPath(x, 0.0f);
        grid.lineTo(x, 1.0f);
        grid.startNewSubPath(0.0f, x);
        grid.lineTo(1.0f, x);
    }

    // the unity line
    originalPath.startNewSubPath(0.0f, 1.0f);
    originalPath.lineTo(1.0f, 0.0f);

    auto* n = updown_editor_cpp::toNode(node.get());

    if (n == nullptr)
        return;

    std::array<float, 100> y{};
    computeCurve(*n, y.data());

    // The two bare starting points draw nothing but stretch the path's bounds over the whole unit
    // square, whatever the curve's shape. Levels are flipped because y grows downwards: 0.25 lands
    // at 0.75.
    processedPath.startNewSubPath(0.0f, 0.0f);
    processedPath.startNewSubPath(1.0f, 1.0f);
    processedPath.startNewSubPath(0.0f, 1.0f - y[0]);

    for (int i = 1; i < 100; ++i)
        processedPath.lineTo(static_cast<float>(i) / 100.0f, 1.0f - y[static_cast<size_t>(i)]);
}

void updown_editor::viz::paint(juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat().reduced(4.0f);
    g.setColour(juce::Colour(0xff1d1d1d));
    g.fillRoundedRectangle(getLocalBounds().toFloat(), 3.0f);

    if (getProcessedPath().isEmpty())
        rebuild();

    // The transform acts on the points before stroking, so the line widths stay in pixels and are
    // not stretched with the view.
    const auto fit = juce::AffineTransform::scale(area.getWidth(), area.getHeight()).translated(area.getPosition());

    g.setColour(juce::Colours::white.withAlpha(0.1f));
    g.strokePath(grid, juce::PathStrokeType(1.0f), fit);
    g.setColour(juce::Colours::white.withAlpha(0.3f));
    g.strokePath(getOriginalPath(), juce::PathStrokeType(1.0f), fit);
    g.setColour(juce::Colour(0xffd8d8d8));
    g.strokePath(getProcessedPath(), juce::PathStrokeType(2.0f), fit);
}

//==============================================================================
updown_editor::updown_editor(updown_comp* n, runa::PooledUIUpdater* updater)
    : SimpleTimer(updater), node(n), view(n, updater), dragger(updater)
{
    addAndMakeVisible(view);
    addAndMakeVisible(dragger);
    setSize(Width, Height);
    start();
}

updown_editor::~updown_editor()
{
    // Ends the timer callbacks before the members they use are destroyed.
    stop();
}

updown_comp* updown_editor::getNode() const
{
    return updown_editor_cpp::toNode(node.get());
}

void updown_editor::timerCallback()
{
    auto* n = updown_editor_cpp::toNode(node.get());

    if (n == nullptr)
        return;

    const data::display_buffer_base::ScopedBuffer rb(*n);

    if (!rb)
        return;

    float peak = 0.0f;

    {
        // a resize or fill holds the buffer: this tick is skipped
        const juce::ScopedTryLock sl(rb->getReadBufferLock());

        if (!sl.isLocked())
            return;

        // the largest level of the last 30 ms at 44.1 kHz
        const auto& b = rb->getReadBuffer();
        const int n = juce::jmin(b.getNumSamples(), 1323);

        if (b.getNumChannels() > 0 && n > 0)
            peak = b.getMagnitude(0, 0, n);
    }

    peak = juce::jlimit(0.0f, 1.0f, peak);
    // The bar jumps up to a higher peak at once and otherwise decays: after a peak of 1 followed
    // by silence it shows 0.97, then about 0.941.
    shownValue = peak > shownValue ? peak : shownValue * 0.97f;
    repaint();
}

void updown_editor::resized()
{
    // At 358 x 330 this leaves the curve 338 x 298 pixels, with a free strip on its right for the
    // level bar.
    auto b = getLocalBounds();
    dragger.setBounds(b.removeFromBottom(28));
    b.removeFromBottom(4);
    b.removeFromRight(20);
    view.setBounds(b);
}

void updown_editor::paint(juce::Graphics& g)
{
    // The 32 pixels are the dragger's 28 plus the gap of 4 from resized and must change with them.
    // The bar becomes 12 x 294 pixels, so a value of 0.5 fills the lower 147.
    auto bar = getLocalBounds().withTrimmedBottom(32).removeFromRight(16).toFloat().reduced(2.0f);
    g.setColour(juce::Colour(0xff1d1d1d));
    g.fillRect(bar);
    g.setColour(juce::Colour(0xffd8d8d8).withAlpha(0.8f));
    g.fillRect(bar.withTop(bar.getBottom() - bar.getHeight() * shownValue));
}

} // namespace dynamics
} // namespace weavenet
