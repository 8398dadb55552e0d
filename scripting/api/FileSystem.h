#pragma once

#include "scripting/api/ScriptingApi.h"
#include "scripting/objects/ScriptingObject.h"

namespace runa
{

/** The script namespace "FileSystem": folder locations as constants and
    file objects for them. */
class ScriptingApi::FileSystem : public ScriptingObject, public ApiClass
{
public:
    enum SpecialLocations
    {
        AudioFiles = 0,
        Expansions,
        Samples,
        UserPresets,
        AppData,
        UserHome,
        Documents,
        Desktop,
        Downloads,
        Applications,
        Temp,
        numSpecialLocations
    };

    explicit FileSystem(ProcessorWithScriptingContent* p);
    ~FileSystem() override;

    juce::Identifier objectTypeId() const override { return "FileSystem"; }

    /** The folder of a location (AppData and AudioFiles are created when
        missing); an empty file for any other number. */
    juce::File getFile(int location) const;

    /** A file object for an existing folder, else void. */
    juce::var getFolder(int location) const;

    /** A file object for an absolute path, else void. */
    juce::var fromAbsolutePath(const juce::String& path) const;

private:
    JUCE_DECLARE_NON_COPYABLE(FileSystem)
};

} // namespace runa
