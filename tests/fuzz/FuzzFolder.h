#pragma once

#include <juce_core/juce_core.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace fuzzfolder
{

/** The folders this process made; removed when it exits. Never freed: the
    exit handler may run after other statics are gone. */
inline juce::Array<juce::File>& madeFolders()
{
    static auto* folders = new juce::Array<juce::File>();
    return *folders;
}

/** Calls f(name, isLink) for each entry below the folder open as dirFd, at
    every depth, and removes the entries afterwards when asked. Each entry is
    looked up in its own folder through a descriptor: the toolkit's walks ask
    by whole paths, which the system walks again from the root, so a deep
    tree would cost the square of its depth. Links are not followed. */
inline void walkBelow(int dirFd, bool remove, const std::function<void(const char* name, bool isLink)>& f)
{
    DIR* d = ::fdopendir(::dup(dirFd));

    if (d == nullptr)
        return;

    while (auto* e = ::readdir(d))
    {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;

        struct stat info;

        if (::fstatat(::dirfd(d), e->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;

        if (f)
            f(e->d_name, S_ISLNK(info.st_mode));

        const bool folder = S_ISDIR(info.st_mode);

        if (folder)
        {
            const int sub = ::openat(::dirfd(d), e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);

            if (sub >= 0)
            {
                walkBelow(sub, remove, f);
                ::close(sub);
            }
        }

        if (remove)
            ::unlinkat(::dirfd(d), e->d_name, folder ? AT_REMOVEDIR : 0);
    }

    ::closedir(d);
}

/** walkBelow() on a folder given by its file. */
inline void walkBelow(const juce::File& folder, bool remove,
                      const std::function<void(const char* name, bool isLink)>& f)
{
    const int fd = ::open(folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    if (fd >= 0)
    {
        walkBelow(fd, remove, f);
        ::close(fd);
    }
}

/** Empties a folder of any depth in steps as many as its entries. */
inline void emptyFolder(const juce::File& folder)
{
    walkBelow(folder, true, {});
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
        {
            emptyFolder(old);
            old.deleteFile();
        }
    }

    const auto folder = temp.getChildFile(prefix + juce::String(static_cast<int>(::getpid())));
    folder.createDirectory();

    if (madeFolders().isEmpty())
        std::atexit(
            []
            {
                for (const auto& f : madeFolders())
                {
                    emptyFolder(f);
                    f.deleteFile();
                }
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
