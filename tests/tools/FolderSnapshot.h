#pragma once

// What a folder holds, to tell that a run left it as it was.

#include <juce_cryptography/juce_cryptography.h>

#include <map>

namespace runa::test
{

/** Every file and folder below the folder, links not followed: a file's
    content hash and its time of change, so a run that rewrites a file shows
    too. Paths starting with one of `ignored` are left out (what other
    programs leave, such as the sound server's runtime files). */
inline std::map<juce::String, juce::String> snapshot(const juce::File& folder, const juce::StringArray& ignored = {})
{
    std::map<juce::String, juce::String> result;

    for (const auto& f :
         folder.findChildFiles(juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
    {
        const auto key = f.getRelativePathFrom(folder);

        if (std::any_of(ignored.begin(), ignored.end(), [&](const juce::String& i) { return key.startsWith(i); }))
            continue;

        result[key] = f.isSymbolicLink() ? "link to " + f.getLinkedTarget().getFullPathName()
                      : f.isDirectory()  ? juce::String("folder")
                                         : juce::MD5(f).toHexString() + " " +
                                              juce::String(f.getLastModificationTime().toMilliseconds());
    }

    return result;
}

} // namespace runa::test
