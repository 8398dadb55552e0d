#pragma once

// Runs one of the build's programs as a child process, as a user runs it.

#include "tests/TemporaryFolder.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace runa::test
{

struct ToolRun
{
    int exitCode = -1;   ///< 128 + the signal when one ended it
    juce::String output; ///< stdout and stderr
};

/** Runs the command line to its end (at most five minutes). */
inline ToolRun runTool(const juce::StringArray& args)
{
    ToolRun run;
    juce::ChildProcess process;

    if (!process.start(args, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return run;

    run.output = process.readAllProcessOutput();

    if (process.waitForProcessToFinish(300000))
        run.exitCode = static_cast<int>(process.getExitCode());

    return run;
}

/** The command line run under a file-size limit of `kilobytes` (a disk that
    fills up): a write past it fails. */
inline juce::StringArray withFileSizeLimit(int kilobytes, const juce::StringArray& args)
{
    juce::StringArray limited{"/bin/sh", "-c", "ulimit -f " + juce::String(kilobytes) + " && exec \"$0\" \"$@\""};
    limited.addArray(args);
    return limited;
}

/** Whether runOnSmallDisk() can make its file system here: a mount
    namespace with a user namespace (unshare), which root has and users have
    where the system lets them make namespaces. */
inline bool canMakeSmallDisks()
{
    static const bool can = runTool({"unshare", "-rm", "/bin/sh", "-c", "mount -t tmpfs -o size=64k tmpfs \"$0\"",
                                     juce::File::getSpecialLocation(juce::File::tempDirectory).getFullPathName()})
                                .exitCode == 0;
    return can;
}

/** Runs the command line with a small file system on the folder (a tmpfs in
    a mount namespace of the run alone, see canMakeSmallDisks()), holding a
    copy of what the folder held and filled up to leave `freeKilobytes`;
    afterwards the folder holds what the file system held then. exitCode is
    -1 when no such file system can be made here. */
inline ToolRun runOnSmallDisk(const juce::File& folder, int freeKilobytes, const juce::StringArray& args)
{
    if (!canMakeSmallDisks())
        return {};

    const auto stash = folder.getSiblingFile("." + folder.getFileName() + ".stash");
    stash.deleteRecursively();
    folder.createDirectory();

    if (runTool({"cp", "-a", folder.getFullPathName(), stash.getFullPathName()}).exitCode != 0)
        return {};

    juce::StringArray command{
        "unshare",
        "-rm",
        "/bin/sh",
        "-c",
        "folder=\"$0\"; stash=\"$1\"; free=\"$2\"; shift 2\n"
        "mount -t tmpfs -o size=64m tmpfs \"$folder\" || exit 125\n"
        "cp -a \"$stash/.\" \"$folder/\" || exit 125\n"
        "fill=$(( $(df -k --output=avail \"$folder\" | tail -n 1) - free ))\n"
        "[ \"$fill\" -le 0 ] || dd if=/dev/zero of=\"$folder/.filler\" bs=1024 "
        "count=\"$fill\" 2>/dev/null\n"
        "\"$@\"; rc=$?\n"
        "rm -f \"$folder/.filler\"; rm -rf \"$stash\" && cp -a \"$folder\" \"$stash\" || exit 125\n"
        "exit $rc",
        folder.getFullPathName(),
        stash.getFullPathName(),
        juce::String(freeKilobytes)};
    command.addArray(args);
    auto run = runTool(command);

    // the folder as the file system left it
    folder.deleteRecursively();

    if (run.exitCode == 125 || !stash.moveFileTo(folder))
        run.exitCode = -1;

    stash.deleteRecursively();
    return run;
}

/** A program started in the background, which a test can signal at a point
    of its run. Its stdout and stderr go to a file of its own outside the
    folders the program works in. */
class StartedTool
{
public:
    /** `environment`: NAME=value settings on top of this process's. */
    StartedTool(const juce::StringArray& args, const juce::StringArray& environment = {})
        : StartedTool(toBytes(args), environment)
    {
    }

    /** The arguments as bytes, which need not be UTF-8. */
    StartedTool(std::vector<std::string> texts, const juce::StringArray& environment)
        : log(uniqueTempFolder("runa_started_tool").withFileExtension(".log"))
    {
        std::vector<std::string> settings;

        for (char** e = environ; *e != nullptr; ++e)
        {
            const std::string setting(*e);
            const bool replaced =
                std::any_of(environment.begin(), environment.end(),
                            [&](const juce::String& s)
                            { return setting.rfind(s.upToFirstOccurrenceOf("=", true, false).toStdString(), 0) == 0; });

            if (!replaced)
                settings.push_back(setting);
        }

        for (const auto& s : environment)
            settings.push_back(s.toStdString());

        std::vector<char*> argv, envp;

        for (auto& t : texts)
            argv.push_back(t.data());

        for (auto& s : settings)
            envp.push_back(s.data());

        argv.push_back(nullptr);
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.getFullPathName().toRawUTF8(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);

        if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            pid = 0;

        posix_spawn_file_actions_destroy(&actions);
    }

    ~StartedTool()
    {
        if (pid > 0 && isRunning())
        {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }

        log.deleteFile();
    }

    StartedTool(const StartedTool&) = delete;
    StartedTool& operator=(const StartedTool&) = delete;

    bool started() const noexcept { return pid > 0; }

    bool isRunning()
    {
        if (pid <= 0 || ended)
            return false;

        if (::waitpid(pid, &status, WNOHANG) == pid)
            ended = true;

        return !ended;
    }

    /** Waits (at most a minute) until the condition holds while the program
        runs; false when it ended first or the minute passed. */
    template <typename Condition>
    bool waitUntil(Condition&& condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);

        while (std::chrono::steady_clock::now() < deadline)
        {
            if (!isRunning())
                return false;

            if (condition())
                return true;

            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }

        return false;
    }

    void signal(int signalNumber)
    {
        if (pid > 0)
            ::kill(pid, signalNumber);
    }

    /** What the program wrote so far. */
    juce::String outputSoFar() const { return log.loadFileAsString(); }

    /** Waits for the end (at most five minutes). */
    ToolRun finish()
    {
        ToolRun run;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);

        while (isRunning() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));

        if (ended)
            run.exitCode = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);

        run.output = log.loadFileAsString();
        return run;
    }

private:
    static std::vector<std::string> toBytes(const juce::StringArray& args)
    {
        std::vector<std::string> texts;

        for (const auto& a : args)
            texts.push_back(a.toStdString());

        return texts;
    }

    juce::File log;
    pid_t pid = 0;
    int status = 0;
    bool ended = false;
};

} // namespace runa::test
