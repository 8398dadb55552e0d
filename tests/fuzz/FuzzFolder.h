#pragma once

#include <juce_core/juce_core.h>

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace fuzzfolder
{

/** The folders this process made; removed when it exits. Never freed: the
    exit handler may run after other statics are gone. */
inline juce::Array<juce::File>& madeFolders()
{
    static auto* folders = new juce::Array<juce::File>();
    return *folders;
}

/** A temporary folder of this process alone, "<prefix><pid>", made now and
    removed when the process exits. Processes running side by side (libFuzzer's
    -fork) each get their own; folders of the prefix left by processes that
    are gone (a crash skips the exit handler) are removed first. */
inline juce::File makeProcessFolder(const juce::String& prefix)
{
    const auto temp = juce::File::getSpecialLocation(juce::File::tempDirectory);

    for (const auto& old : temp.findChildFiles(juce::File::findDirectories, false, prefix + "*"))
    {
        const auto pidText = old.getFileName().substring(prefix.length());
        const auto pid = pidText.getIntValue();

        if (pid > 0 && pidText == juce::String(pid) && ::kill(pid, 0) != 0 && errno == ESRCH)
            old.deleteRecursively();
    }

    const auto folder = temp.getChildFile(prefix + juce::String(static_cast<int>(::getpid())));
    folder.createDirectory();

    if (madeFolders().isEmpty())
        std::atexit(
            []
            {
                for (const auto& f : madeFolders())
                    f.deleteRecursively();
            });

    madeFolders().add(folder);
    return folder;
}

/** Points HOME at a folder of this process, so settings and product folders
    never land in the real one. Call it before anything reads HOME. */
inline bool useProcessHome()
{
    static const bool set =
        ::setenv("HOME", makeProcessFolder("runa-fuzz-home-").getFullPathName().toRawUTF8(), 1) == 0;
    return set;
}

} // namespace fuzzfolder
