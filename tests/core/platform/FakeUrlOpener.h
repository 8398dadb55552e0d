#pragma once

// Puts a stand-in "xdg-open" first on the search path: it writes the
// arguments it was started with, one a line, into a file, so a test sees
// exactly what reached the opener and whether anything else ran.

#include <juce_core/juce_core.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace runa::test
{

class FakeUrlOpener
{
public:
    FakeUrlOpener() : folder(juce::File::createTempFile("fake_opener"))
    {
        folder.createDirectory();
        auto script = folder.getChildFile("xdg-open");
        script.replaceWithText("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.part\"\n"
                               "mv \"$0.part\" \"$0.args\"\n",
                               false, false, "\n");
        script.setExecutePermission(true);

        const auto* previous = std::getenv("PATH");
        hadPath = previous != nullptr;
        savedPath = hadPath ? previous : "";
        const auto path = folder.getFullPathName().toStdString() + (hadPath ? ":" + savedPath : "");
        ::setenv("PATH", path.c_str(), 1);
    }

    ~FakeUrlOpener()
    {
        hadPath ? ::setenv("PATH", savedPath.c_str(), 1) : ::unsetenv("PATH");
        folder.deleteRecursively();
    }

    /** A file in the opener's folder that a command slipped into an address could create. */
    juce::File getMarkerFile(const char* name) const { return folder.getChildFile(name); }

    /** The arguments of the last start, waiting a few seconds for the detached opener; empty when
        nothing was started. */
    juce::StringArray waitForArguments(int timeoutMs = 10000) const
    {
        const auto record = folder.getChildFile("xdg-open.args");
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);

        while (!record.existsAsFile() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));

        juce::StringArray lines;
        lines.addLines(record.loadFileAsString());
        lines.removeEmptyStrings(false);
        record.deleteFile();
        return lines;
    }

private:
    juce::File folder;
    bool hadPath = false;
    std::string savedPath;
};

} // namespace runa::test
