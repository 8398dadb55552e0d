#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

namespace runa
{

class MainController;

/** Checks that the samples of a sample map are present.

    Returns the empty text when the map has no samples or all of them are
    among the given files, "Sample Root folder does not exist" when the
    folder is not a directory, and otherwise what is missing: for a map saved
    as monolith the full path of the first missing monolith file, else the
    full path of the first sample file that is not listed (or the reference
    text of an absolute sample path, or of a reference that names no file;
    samples without a file name are skipped).
*/
juce::String checkSampleMapReferences(const MainController* mc, const juce::ValueTree& sampleMap,
                                      const juce::File& sampleFolder, const juce::Array<juce::File>& filesInFolder);

} // namespace runa
