#pragma once

// Runs one of the build's programs as a child process, as a user runs it.

#include <juce_core/juce_core.h>

namespace runa::test
{

struct ToolRun
{
    int exitCode = -1;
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

} // namespace runa::test
