#pragma once

// The local HTTP server of the web-call tests (TestHttpServer.py) on a free
// 127.0.0.1 port.

#include <juce_core/juce_core.h>

#include <unistd.h>

namespace runa
{
namespace test
{

/** Stopped with its owner; it also stops itself when this process is gone
    or after two minutes. */
class LocalHttpServer
{
public:
    LocalHttpServer()
    {
        const juce::StringArray args{"python3", RUNA_TEST_HTTP_SERVER, juce::String(static_cast<int>(getpid()))};

        if (!process.start(args, juce::ChildProcess::wantStdOut))
            return;

        juce::String line;
        char c = 0;

        while (line.length() < 8 && process.readProcessOutput(&c, 1) == 1 && c != '\n')
            line << c;

        port = line.getIntValue();
    }

    ~LocalHttpServer() { process.kill(); }

    juce::String getAddress() const { return "http://127.0.0.1:" + juce::String(port); }

    int port = 0;

private:
    juce::ChildProcess process;
};

} // namespace test
} // namespace runa
