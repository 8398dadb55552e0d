#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdlib>

namespace runa::test
{

/** Writes the image as a PNG of that name into the folder RUNA_SNAPSHOT_DIR
    names, for looking at the rendered screens; nothing without it. */
inline void writeSnapshotIfAsked(const juce::Image& image, const char* fileName)
{
    const char* dir = std::getenv("RUNA_SNAPSHOT_DIR");

    if (dir == nullptr)
        return;

    juce::FileOutputStream out(juce::File(dir).getChildFile(fileName));
    out.setPosition(0);
    out.truncate();
    juce::PNGImageFormat().writeImageToStream(image, out);
}

} // namespace runa::test
