#pragma once

#include <juce_core/juce_core.h>

#include <csignal>
#include <functional>
#include <memory>

namespace runa
{
namespace test
{

/** An HTTP server on a free loopback port that answers each request from a
    function of its path, one connection at a time. */
struct LoopbackServer : public juce::Thread
{
    struct Reply
    {
        int status = 200;
        juce::MemoryBlock body;
        int delayMs = 0;
        juce::String contentType = "application/octet-stream";
    };

    using Handler = std::function<Reply(const juce::String& path)>;

    explicit LoopbackServer(Handler h) : Thread("loopback"), handler(std::move(h))
    {
        // a client that gave up closes its end before a slow reply is written
        ::signal(SIGPIPE, SIG_IGN);

        for (int p = 47000; p < 47200 && !listening; ++p)
            if (socket.createListener(p, "127.0.0.1"))
                listening = true, port = p;

        startThread();
    }

    ~LoopbackServer() override
    {
        signalThreadShouldExit();
        socket.close();
        stopThread(8000);
    }

    void run() override
    {
        while (!threadShouldExit())
        {
            std::unique_ptr<juce::StreamingSocket> client(socket.waitForNextConnection());

            if (client == nullptr)
                return;

            // the request may come in pieces: read up to the end of its head
            juce::String request;

            for (int guard = 0; guard < 100 && !request.contains("\r\n\r\n"); ++guard)
            {
                char buffer[2048] = {};

                if (client->waitUntilReady(true, 1000) != 1 || client->read(buffer, sizeof(buffer) - 1, false) <= 0)
                    break;

                request += juce::String(buffer);
            }

            const auto path = request.fromFirstOccurrenceOf(" ", false, false).upToFirstOccurrenceOf(" ", false, false);
            const auto reply = handler(path);

            for (int waited = 0; waited < reply.delayMs && !threadShouldExit(); waited += 100)
                sleep(100);

            const juce::String head =
                "HTTP/1.1 " + juce::String(reply.status) + (reply.status == 200 ? " OK" : " Not Found") +
                "\r\nContent-Type: " + reply.contentType + "\r\nContent-Length: " + juce::String(reply.body.getSize()) +
                "\r\nConnection: close\r\n\r\n";
            client->write(head.toRawUTF8(), (int)head.getNumBytesAsUTF8());
            client->write(reply.body.getData(), (int)reply.body.getSize());
        }
    }

    juce::String address(const juce::String& path) const { return "http://127.0.0.1:" + juce::String(port) + path; }

    Handler handler;
    juce::StreamingSocket socket;
    bool listening = false;
    int port = 0;
};

} // namespace test
} // namespace runa
