/*
 * Builds an icon from its name, which has to match exactly, including case. Strokes are collected
 * in one path and converted to a filled outline at the end of a branch, while solid shapes go
 * straight into the result. A known name is also registered through addId.
 */
#include "ui/laf/BroadcasterPathFactory.h"

namespace runa
{

// Icons are drawn in a 100 x 100 design space; lines become filled outlines.
juce::Path BroadcasterPathFactory::createPath(const juce::String& name)
{
    juce::Path p;
    juce::Path lines;

    if (name == "workspace")
    {
        lines.addRoundedRectangle(10.0f, 18.0f, 80.0f, 64.0f, 8.0f);
        lines.startNewSubPath(10.0f, 38.0f);
        lines.lineTo(90.0f, 38.0f);
        p = createOutline(lines, 8.0f);
    }
    else if (name == "reset")
    {
        lines.addCentredArc(50.0f, 50.0f, 36.0f, 36.0f, 0.0f, -1.9f, 3.4f, true);
        p = createOutline(lines, 9.0f);
        // Added after the outline is made, so the arrow head stays solid.
        p.addTriangle(2.0f, 30.0f, 34.0f, 16.0f, 28.0f, 48.0f);
    }
    else if (name == "breakpoint")
    {
        p.addEllipse(15.0f, 15.0f, 70.0f, 70.0f);
    }
    else if (name == "enable")
    {
        // Leaves about 0.6 radians open on both sides of the top, where the vertical bar passes
        // through.
        lines.addCentredArc(50.0f, 55.0f, 36.0f, 36.0f, 0.0f, 0.6f, 5.68f, true);
        lines.startNewSubPath(50.0f, 8.0f);
        lines.lineTo(50.0f, 50.0f);
        p = createOutline(lines, 9.0f);
    }
    else if (name == "delay")
    {
        lines.addEllipse(10.0f, 10.0f, 80.0f, 80.0f);
        lines.startNewSubPath(50.0f, 26.0f);
        lines.lineTo(50.0f, 50.0f);
        lines.lineTo(68.0f, 62.0f);
        p = createOutline(lines, 8.0f);
    }
    else if (name == "goto")
    {
        lines.startNewSubPath(12.0f, 50.0f);
        lines.lineTo(82.0f, 50.0f);
        lines.startNewSubPath(56.0f, 24.0f);
        lines.lineTo(84.0f, 50.0f);
        lines.lineTo(56.0f, 76.0f);
        p = createOutline(lines, 10.0f);
    }
    else
        return p;

    // Unknown names have already returned an empty path and are not registered.
    addId(name);
    return p;
}

} // namespace runa
