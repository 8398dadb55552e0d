#pragma once

#include "scripting/objects/DspFactory.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

namespace juce
{
class AudioDeviceManager;
class AudioProcessor;
class AudioProcessorPlayer;
} // namespace juce

namespace runa
{

/** The embedded resource of a file-handler sub-folder kind (0 audio files,
    1 images, 2 sample maps, 3 MIDI files, 4 user presets, 6 external files,
    8 module tree) as a new stream over the module's own bytes; null for any
    other index. The caller owns the stream. */
juce::MemoryInputStream* getEmbeddedResource(int index);

/** The plug-in's embedded "CustomFonts" tree (the external files hold an
    empty one), expanded at its first call; any thread. */
juce::ValueTree getEmbeddedCustomFonts();

/** The embedded dialog icon whose name hashes like one of "infoError_png",
    "infoInfo_png", "infoQuestion_png", "infoWarning_png"; null and size 0 for
    any other, empty or null name. */
const char* getNamedResource(const char* resourceName, int& dataSizeInBytes);

/** The file name of an icon, when resourceName is one of the four name
    constants of getNamedResourceList() itself (compared by pointer), else
    null. */
const char* getNamedResourceOriginalFilename(const char* resourceName);

/** The four icon names, in the order of the table. */
const char* const* getNamedResourceList();
constexpr int NumNamedResources = 4;

/** Builds the plug-in processor from the embedded resources. */
juce::AudioProcessor* createFrontendProcessor(juce::AudioDeviceManager* deviceManager,
                                              juce::AudioProcessorPlayer* callback);

/** Creates the framework's core DSP factory, lets it register its modules
    and appends it to the handler's static factories. */
void registerStaticDspFactories(DspFactory::Handler* handler);

/** Null: this build has no standalone processor. */
juce::AudioProcessor* createStandaloneProcessor();

} // namespace runa
