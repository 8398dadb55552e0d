#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace runa
{

/** Small helpers of the raster effects and the script graphics: a row loop
    that may spread rows over a thread pool, SVG rendering, paths from text
    and the padded content area of a component. */
struct GraphicsUtilities
{
    /** Calls f once for every row start, start + interval, ... below end.
        With a pool of at least one thread the rows are interleaved over one
        job per pool thread and the call waits for all of them; without one,
        or when called from a job of that same pool (which would wait for
        itself), the rows run on the caller in order. */
    static void forEachRowParallel(int start, int end, int interval, juce::ThreadPool* pool,
                                   const std::function<void(int)>& f);

    /** A cleared image of the size with the SVG text drawn into it, scaled
        to fit and centred; empty for text that is not an SVG element. On the
        message thread it draws directly; a thread that can be told to exit
        waits for the message-manager lock until it gets it or is told to
        exit; an audio thread (a real-time one, or any thread JUCE did not
        start, as a host's) never waits and gets the empty image. */
    static juce::Image renderSvgToImage(const juce::String& svg, int width, int height);

    /** SVG path data, or else pairs of numbers separated by spaces or commas
        as the points of a closed outline. */
    static juce::Path createPathFromText(const juce::String& text);

    /** x 5, y 5, width w - 25, height h - 10; for heights below 20, y 2 and
        height h - 4. */
    static juce::Rectangle<int> getPaddedContentBounds(const juce::Component& c);

    /** Scales the path into the area, keeping its proportions, unless the
        path's bounds or the area hold a number that is not zero or normal
        (infinite, NaN, subnormal); then the path stays as it is. */
    static void scalePathToFit(juce::Path& p, juce::Rectangle<float> area);

    /** The same into the component's bounds in its parent less the padding
        on every side. */
    static void scalePathToFit(juce::Path& p, const juce::Component& c, float padding);

    GraphicsUtilities() = delete;
};

} // namespace runa
