#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

namespace runa
{

/** The sampler sound properties a sample file's own metadata holds (the
    values an audio format reader delivers): the mapping and loop of AIFF
    instrument and marker chunks, or the loop of a WAV sampler chunk. A
    "Metadata" tree with only the properties found ("LoVel", "HiVel",
    "LoKey", "HiKey", "Root", "LoopEnabled", "LoopStart", "LoopEnd"). */
juce::ValueTree createSamplePropertiesFromMetadata(const juce::StringPairArray& metadata);

} // namespace runa
