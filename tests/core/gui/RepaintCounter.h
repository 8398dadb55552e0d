#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{
namespace test
{

/** Counts the repaints of the component it is set on (as its cached image,
    which the component owns). Only visible components repaint. */
struct RepaintCounter : public juce::CachedComponentImage
{
    void paint(juce::Graphics&) override {}

    bool invalidateAll() override
    {
        ++repaints;
        return true;
    }

    bool invalidate(const juce::Rectangle<int>&) override
    {
        ++repaints;
        return true;
    }

    void releaseResources() override {}

    int repaints = 0;
};

} // namespace test
} // namespace runa
