#include "tools/SignalCleanup.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace runa
{

namespace
{

constexpr int numSlots = 64;

/** Deeper folders than this are left: the handler's stack holds one
    listing a level. */
constexpr int maxDepth = 16;

/** Times the handler goes over the files and trees while a tree is left. */
constexpr int cleanUpRounds = 4;

struct Slot
{
    std::atomic<bool> taken{false};
    std::atomic<int> kind{0};
    std::atomic<const char*> path{nullptr};
};

Slot slots[numSlots];
constexpr int numChildren = 16;
std::atomic<pid_t> children[numChildren];

/** Set by the handler before it reads a path: a Remove going away then
    keeps its text alive, as the program ends anyway. */
std::atomic<bool> cleaning{false};

const int handledSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

/** Removes the entry `name` of the folder `parent`: unlinked, or as a
    folder emptied and removed. True when it is gone. */
bool removeEntry(int parent, const char* name, int depth)
{
    if (::unlinkat(parent, name, 0) == 0 || errno == ENOENT)
        return true;

    if (errno != EISDIR || depth >= maxDepth)
        return false;

    const int folder = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);

    if (folder < 0)
        return false;

    // entries removed while listing may shift the listing: list again until
    // a pass removes nothing
    for (bool removedAny = true; removedAny;)
    {
        removedAny = false;
        ::lseek(folder, 0, SEEK_SET);
        alignas(8) char listing[2048];
        ssize_t n;

        while ((n = ::getdents64(folder, listing, sizeof(listing))) > 0)
        {
            for (ssize_t offset = 0; offset < n;)
            {
                const auto* entry = reinterpret_cast<const dirent64*>(listing + offset);
                offset += entry->d_reclen;
                const char* entryName = entry->d_name;

                if ((entryName[0] == '.' && entryName[1] == 0) ||
                    (entryName[0] == '.' && entryName[1] == '.' && entryName[2] == 0))
                    continue;

                if (removeEntry(folder, entryName, depth + 1))
                    removedAny = true;
            }
        }
    }

    ::close(folder);
    return ::unlinkat(parent, name, AT_REMOVEDIR) == 0;
}

/** While above 0, a signal is only noted (Held); the last Held to end handles it. */
std::atomic<int> holding{0};
std::atomic<int> pendingSignal{0};

/** Ends the children, removes the paths and ends the program by the signal. */
void cleanUpAndEnd(int signalNumber)
{
    cleaning.store(true);

    for (auto& child : children)
        if (const pid_t pid = child.load(); pid > 0)
            ::kill(pid, SIGTERM);

    // The program's other threads run on meanwhile: one may start a file in
    // a tree as it is removed, which keeps the tree. The files go first, and
    // the trees are tried again while one is left.
    for (int round = 0; round < cleanUpRounds; ++round)
    {
        bool treeLeft = false;

        for (const auto kind : {SignalCleanup::Kind::file, SignalCleanup::Kind::folderTree})
            for (auto& slot : slots)
                if (const char* path = slot.path.load();
                    path != nullptr && static_cast<SignalCleanup::Kind>(slot.kind.load()) == kind)
                {
                    if (kind == SignalCleanup::Kind::file)
                        ::unlink(path);
                    else if (!removeEntry(AT_FDCWD, path, 0))
                        treeLeft = true;
                }

        if (!treeLeft)
            break;
    }

    // a folder inside another goes first, whichever slot it has
    for (bool removedAny = true; removedAny;)
    {
        removedAny = false;

        for (auto& slot : slots)
            if (const char* path = slot.path.load())
                if (static_cast<SignalCleanup::Kind>(slot.kind.load()) == SignalCleanup::Kind::emptyFolder &&
                    ::rmdir(path) == 0)
                    removedAny = true;
    }

    // ends the program by the signal (in the handler, once it returns)
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

extern "C" void onSignal(int signalNumber)
{
    const int savedErrno = errno;

    if (holding.load() > 0)
    {
        pendingSignal.store(signalNumber);

        // unless the last Held ended meanwhile without seeing it
        if (holding.load() > 0 || pendingSignal.exchange(0) == 0)
        {
            errno = savedErrno;
            return;
        }
    }

    cleanUpAndEnd(signalNumber);
    errno = savedErrno;
}

} // namespace

SignalCleanup::Remove::Remove(const juce::File& file, Kind kind) : path(file.getFullPathName().toStdString())
{
    for (int i = 0; i < numSlots; ++i)
    {
        bool expected = false;

        if (slots[i].taken.compare_exchange_strong(expected, true))
        {
            slot = i;
            slots[i].kind.store(static_cast<int>(kind));
            slots[i].path.store(path.c_str());
            return;
        }
    }

    jassertfalse; // more paths than slots: this one stays after a signal
}

SignalCleanup::Remove::~Remove()
{
    if (slot < 0)
        return;

    slots[slot].path.store(nullptr);

    // the handler may be reading the text on another thread
    while (cleaning.load())
        ::pause();

    slots[slot].taken.store(false);
}

SignalCleanup::Held::Held()
{
    holding.fetch_add(1);
}

SignalCleanup::Held::~Held()
{
    if (holding.fetch_sub(1) == 1)
        if (const int signalNumber = pendingSignal.exchange(0); signalNumber != 0)
            cleanUpAndEnd(signalNumber);
}

void SignalCleanup::holdUntilExit()
{
    holding.fetch_add(1);
}

void SignalCleanup::install()
{
    static const bool installed = []
    {
        // the handler ends the program without flushing
        std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);

        struct sigaction action = {};
        action.sa_handler = onSignal;
        // a signal held back returns from the handler: calls it broke go on
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);

        for (const int s : handledSignals)
            sigaddset(&action.sa_mask, s);

        // a signal ignored from the start (nohup, a shell's background job) stays ignored
        for (const int s : handledSignals)
        {
            struct sigaction previous = {};

            if (::sigaction(s, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN)
                ::sigaction(s, &action, nullptr);
        }

        std::signal(SIGXFSZ, SIG_IGN);
        return true;
    }();

    juce::ignoreUnused(installed);
}

void SignalCleanup::addChild(pid_t pid) noexcept
{
    for (auto& child : children)
    {
        pid_t none = 0;

        if (child.compare_exchange_strong(none, pid))
            return;
    }

    jassertfalse; // more children than slots: this one runs on after a signal
}

void SignalCleanup::removeChild(pid_t pid) noexcept
{
    for (auto& child : children)
    {
        pid_t expected = pid;

        if (child.compare_exchange_strong(expected, 0))
            return;
    }
}

} // namespace runa
