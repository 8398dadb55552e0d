#pragma once

#include <juce_core/juce_core.h>

namespace runa
{

/** How the multi-sample audio providers turn a sample reference into a file. */
struct FileReferenceParser
{
    /** The file of an absolute path on this system; an empty File for any other text. */
    static juce::File parseFileReference(const juce::String& referenceString);
};

} // namespace runa
