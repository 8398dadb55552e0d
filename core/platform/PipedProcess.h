#pragma once

#include <juce_core/juce_core.h>

#include <mutex>
#include <sys/types.h>

namespace runa
{

/** A program started with an argument list (no shell sees it), its standard
    output and error read together through one pipe. The program inherits
    none of the host's other open files; its input is /dev/null, or a socket
    this side writes when asked for at the start. Reads and writes wait at
    most a given time, and kill() may come from any thread. */
class PipedProcess
{
public:
    PipedProcess() = default;

    /** Kills a program still running and reaps it. */
    ~PipedProcess();

    /** Starts the program the first argument names: a path as it is, a plain
        name looked up in PATH. False when it could not be started. */
    bool start(const juce::StringArray& arguments, bool withInput = false);

    /** Up to numBytes of output, waiting at most timeoutMs for the first:
        the count read, 0 when nothing came in time, -1 at the end of the
        output (or without a program). */
    int read(void* dest, int numBytes, int timeoutMs);

    /** Up to numBytes into the program's input (started withInput), waiting
        at most timeoutMs for room: the count written, 0 when there was no
        room in time, -1 once the program no longer reads. */
    int write(const void* source, int numBytes, int timeoutMs);

    /** The program sees the end of its input. */
    void closeInput();

    /** The program's process id (0 before a start). */
    pid_t getProcessId();

    /** The handles to wait on with poll(): output to read, input to write
        (-1 when there is none). */
    int getOutputHandle() const noexcept { return readHandle; }
    int getInputHandle() const noexcept { return writeHandle; }

    /** Whether the program runs; reaps it once it ended. */
    bool isRunning();

    /** Ends the program at once (SIGKILL). */
    void kill();

    /** Waits up to timeoutMs for the end: the exit code, -1 for a program
        ended by a signal, still running or never started. */
    int waitForExit(int timeoutMs);

private:
    bool reap(bool block);

    std::mutex lock;
    pid_t pid = 0;
    int exitCode = -1;
    bool exited = false;
    int readHandle = -1;
    int writeHandle = -1;

    JUCE_DECLARE_NON_COPYABLE(PipedProcess)
};

} // namespace runa
