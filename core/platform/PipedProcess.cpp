/*
 * Starts a child program with its output on a pipe and, if asked, its input on a socket. start()
 * prepares everything, forks, and then stores the process id and handles; read() and write() first
 * poll and then transfer once. isRunning(), kill() and waitForExit() go through reap(), which
 * collects the exit status once and remembers it. The lock guards the process id and exit state;
 * reads and writes use the handles without it, so closeInput() must not run alongside write().
 */
#include "core/platform/PipedProcess.h"

#include "core/platform/Platform.h"

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace runa
{

namespace piped_process_cpp
{

// whether the handle can be read or written (or has ended) within the time
bool waitUntilReady(int handle, short events, int timeoutMs)
{
    pollfd p{handle, events, 0};
    int ready = 0;

    do
        ready = ::poll(&p, 1, timeoutMs);
    while (ready < 0 && errno == EINTR);

    // A hang-up or an error also makes poll return above zero, so the caller goes on to the read
    // or send that reports it.
    return ready > 0;
}

} // namespace piped_process_cpp

PipedProcess::~PipedProcess()
{
    // The kill comes first so that the wait is normally short. The wait reaps the child, which
    // would otherwise stay a zombie, and gives up after a second.
    kill();
    waitForExit(1000);

    if (readHandle >= 0)
        ::close(readHandle);

    closeInput();
}

bool PipedProcess::start(const juce::StringArray& arguments, bool withInput)
{
    // One object starts one program: pid never goes back to 0, so a second start fails even after
    // the first program ended.
    if (arguments.isEmpty() || pid != 0)
        return false;

    const auto program = Platform::findExecutable(arguments[0]);

    if (program.isEmpty())
        return false;

    // everything the child uses is made before the fork: after it only
    // async-signal-safe calls are allowed
    std::vector<std::string> texts{program.toStdString()};

    for (int i = 1; i < arguments.size(); ++i)
        texts.push_back(arguments[i].toStdString());

    // These pointers lead into the strings of texts, which must not change from here until the
    // exec.
    std::vector<char*> argv;

    for (auto& t : texts)
        argv.push_back(t.data());

    argv.push_back(nullptr);

    // A blocked signal stays blocked across an exec, so the child sets this empty mask first.
    sigset_t emptyMask;
    sigemptyset(&emptyMask);

    int outputPipe[2];

    if (::pipe2(outputPipe, O_CLOEXEC) != 0)
        return false;

    // a socket rather than a pipe: writes to a program that ended fail
    // with MSG_NOSIGNAL instead of raising SIGPIPE in the host
    int inputSocket[2] = {-1, -1};

    if (withInput && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, inputSocket) != 0)
    {
        ::close(outputPipe[0]);
        ::close(outputPipe[1]);
        return false;
    }

    const int childInput = withInput ? inputSocket[1] : ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const pid_t child = ::_Fork();

    if (child < 0)
    {
        ::close(outputPipe[0]);
        ::close(outputPipe[1]);

        if (childInput >= 0)
            ::close(childInput);

        if (inputSocket[0] >= 0)
            ::close(inputSocket[0]);

        return false;
    }

    if (child == 0)
    {
        ::sigprocmask(SIG_SETMASK, &emptyMask, nullptr);

        if (childInput >= 0)
            ::dup2(childInput, STDIN_FILENO);

        ::dup2(outputPipe[1], STDOUT_FILENO);
        ::dup2(outputPipe[1], STDERR_FILENO);

        // the host's open files (devices, sockets) stay out of the program
        ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
        ::execve(argv[0], argv.data(), environ);
        ::_exit(127);
    }

    ::close(outputPipe[1]);

    // If this side kept the child's end open, write() would go on filling the socket after the
    // program ended instead of failing.
    if (childInput >= 0)
        ::close(childInput);

    const std::lock_guard<std::mutex> sl(lock);
    pid = child;
    readHandle = outputPipe[0];
    writeHandle = inputSocket[0];
    return true;
}

int PipedProcess::write(const void* source, int numBytes, int timeoutMs)
{
    if (writeHandle < 0 || numBytes <= 0)
        return -1;

    if (!piped_process_cpp::waitUntilReady(writeHandle, POLLOUT, timeoutMs))
        return 0;

    ssize_t sent = 0;

    do
        sent = ::send(writeHandle, source, static_cast<size_t>(numBytes), MSG_NOSIGNAL | MSG_DONTWAIT);
    while (sent < 0 && errno == EINTR);

    // Room can vanish between the poll and the send; that gives 0, try again, while other errors
    // give -1.
    if (sent < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;

    return static_cast<int>(sent);
}

pid_t PipedProcess::getProcessId()
{
    const std::lock_guard<std::mutex> sl(lock);
    return pid;
}

void PipedProcess::closeInput()
{
    if (writeHandle >= 0)
        ::close(writeHandle);

    writeHandle = -1;
}

int PipedProcess::read(void* dest, int numBytes, int timeoutMs)
{
    if (readHandle < 0 || numBytes <= 0)
        return -1;

    if (!piped_process_cpp::waitUntilReady(readHandle, POLLIN, timeoutMs))
        return 0;

    ssize_t got = 0;

    do
        got = ::read(readHandle, dest, static_cast<size_t>(numBytes));
    while (got < 0 && errno == EINTR);

    // Zero bytes mean the end of the output. It becomes -1 because 0 already stands for a timeout.
    return got > 0 ? static_cast<int>(got) : -1;
}

bool PipedProcess::reap(bool block)
{
    // Runs with the lock held. A child can be collected only once, so later calls answer from the
    // stored result.
    if (pid == 0 || exited)
        return exited;

    int status = 0;
    const auto r = ::waitpid(pid, &status, block ? 0 : WNOHANG);

    if (r == pid)
    {
        exited = true;
        // A program that exits with 3 gives 3; one ended by a signal has no exit code and gives
        // -1.
        exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    else if (r < 0 && errno != EINTR)
    {
        exited = true; // reaped elsewhere (SIGCHLD ignored): the code is lost
    }

    return exited;
}

bool PipedProcess::isRunning()
{
    const std::lock_guard<std::mutex> sl(lock);
    return pid != 0 && !reap(false);
}

void PipedProcess::kill()
{
    const std::lock_guard<std::mutex> sl(lock);

    // a reaped id may belong to another process by now
    if (pid != 0 && !reap(false))
        ::kill(pid, SIGKILL);
}

int PipedProcess::waitForExit(int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(juce::jmax(0, timeoutMs));

    for (;;)
    {
        {
            // Taken anew for each look and free during the sleep, so kill() from another thread
            // gets in while this one waits.
            const std::lock_guard<std::mutex> sl(lock);

            if (pid == 0)
                return -1;

            if (reap(false))
                return exitCode;
        }

        // Tested after the look, so a timeout of 0 still checks once.
        if (juce::Time::getMillisecondCounter() >= end)
            return -1;

        juce::Thread::sleep(1);
    }
}

} // namespace runa
