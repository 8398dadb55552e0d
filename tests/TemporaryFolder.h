#pragma once

#include <juce_core/juce_core.h>

#include <random>

namespace runa::test
{

/** A folder name under the temporary directory that is unique across the
    test processes CTest runs side by side (the folder is not created). */
inline juce::File uniqueTempFolder(const juce::String& prefix)
{
    return juce::File::getSpecialLocation(juce::File::tempDirectory)
        .getChildFile(prefix + "_" + juce::String(juce::Time::getHighResolutionTicks()) + "_" +
                      juce::String::toHexString(static_cast<juce::int64>(std::random_device{}())));
}

/** A folder named as uniqueTempFolder() names one (not created), which goes
    with everything in it when the object does, also when a test ends early
    or something made the folder again after the test removed it. */
struct ScopedTempFolder
{
    explicit ScopedTempFolder(const juce::String& prefix) : folder(uniqueTempFolder(prefix)) {}
    ~ScopedTempFolder() { folder.deleteRecursively(); }

    ScopedTempFolder(const ScopedTempFolder&) = delete;
    ScopedTempFolder& operator=(const ScopedTempFolder&) = delete;

    const juce::File folder;
};

/** Where a test writes a picture for a developer to look at: the folder
    "pictures" of the working folder (under CTest the build's folder of the
    test program), not the temporary folder, which a run leaves as it was.
    An earlier run's file of the name is removed. */
inline juce::File pictureFile(const juce::String& name)
{
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile("pictures");
    folder.createDirectory();
    const auto file = folder.getChildFile(name);
    file.deleteFile();
    return file;
}

} // namespace runa::test
