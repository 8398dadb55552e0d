#pragma once

#include <string>

#include <sys/types.h>

namespace juce
{
class File;
} // namespace juce

namespace runa
{

/** What an interrupted tool leaves behind: nothing it made. Once install()
    has run, an interrupt (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE) ends
    the child processes added with addChild(), removes the path of every Remove
    alive and ends the program by the signal. The handler only ends, unlinks
    and removes, on paths built beforehand: all of it async-signal-safe. A
    write past the file-size limit fails with EFBIG instead of ending the
    program, so that the tool's own error path cleans up. Standard output
    is line-buffered from install() on, so that the lines a run printed
    before a signal are not lost when it goes to a file. */
class SignalCleanup
{
public:
    enum class Kind
    {
        file,        ///< unlinked
        emptyFolder, ///< removed when empty (after the files and trees)
        folderTree   ///< removed with everything in it; links are removed, not followed
    };

    /** While it lives, a signal removes the path. It removes nothing itself. */
    class Remove
    {
    public:
        Remove(const juce::File& path, Kind kind);
        ~Remove();

        Remove(const Remove&) = delete;
        Remove& operator=(const Remove&) = delete;

    private:
        std::string path;
        int slot = -1;
    };

    /** Holds the interrupt signals back while it lives, whichever thread
        they come to: a signal that came meanwhile is handled once the last
        Held ends. For steps that must not be cut in two (moves into
        place). */
    class Held
    {
    public:
        Held();
        ~Held();

        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;
    };

    /** From now on a signal ends nothing: for the last steps of a run whose
        outputs are in place, which has done its job. */
    static void holdUntilExit();

    /** Installs the handlers (a signal ignored from the start stays
        ignored) and makes standard output line-buffered; call it before
        anything is printed. Later calls do nothing. */
    static void install();

    /** A child process a signal ends (SIGTERM) first, until removeChild();
        up to 16 at a time, from any thread. */
    static void addChild(pid_t pid) noexcept;
    static void removeChild(pid_t pid) noexcept;

    SignalCleanup() = delete;
};

} // namespace runa
