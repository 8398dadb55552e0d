#pragma once

#include "core/objects/ControlledObject.h"

#include <juce_core/juce_core.h>

namespace runa
{

/** Base of the objects that know a root folder and its typed sub-folders. */
class FileHandlerBase : public ControlledObject
{
public:
    /** The resource kinds; they index sub-folders, pools and references. */
    enum SubDirectory : int
    {
        AudioFiles = 0,
        Images,
        SampleMaps,
        MidiFiles,
        UserPresets,
        Samples,
        Scripts,
        Binaries,
        Presets,
        XmlPresetBackups,
        AdditionalSourceCode,
        Documentation,
        DspNetworks,
        numSubDirectories
    };

    explicit FileHandlerBase(MainController* mc);
    ~FileHandlerBase() override;

    /** The folder of a kind; an empty File when there is none. */
    virtual juce::File getSubDirectory(SubDirectory type) const;

    virtual juce::File getRootFolder() const = 0;

    JUCE_DECLARE_NON_COPYABLE(FileHandlerBase)
};

} // namespace runa
