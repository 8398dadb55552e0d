#pragma once

#include "core/objects/Dispatchable.h"
#include "core/threads/LockfreeAsyncUpdater.h"
#include "core/threads/ProducerTokenQueue.h"
#include "frontend/MainController.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

namespace juce
{
class CodeDocument;
}

namespace runa
{

/** The engine's console: any thread, the audio thread included, writes
    messages into a lock-free queue or asks for the console to be cleared.
    The plug-in shows no console, so the messages stay queued until the
    handler goes. */
class MainController::CodeHandler : public Dispatchable, public LockfreeAsyncUpdater
{
public:
    static constexpr int MessageQueueCapacity = 8192;

    struct ConsoleMessage
    {
        int warningLevel = 0;
        juce::WeakReference<Processor> processor;
        juce::String text;
    };

    /** Create and destroy it on the message thread. */
    explicit CodeHandler(MainController& mc);
    ~CodeHandler() override;

    /** Any thread; takes no lock. */
    void postConsoleMessage(const juce::String& text, int warningLevel, Processor* p);

    /** Any thread: asks for the console to be cleared. */
    void resetConsole() noexcept;

    bool isClearRequested() const noexcept { return clearRequested.load(); }

    /** An estimate while other threads write. */
    int getNumPendingMessages() const noexcept { return pendingMessages.getNumElements(); }

    /** No console is shown: nothing to do. */
    void handleAsyncUpdate() override {}

private:
    ProducerTokenQueue<ConsoleMessage> pendingMessages{MessageQueueCapacity};
    std::atomic<bool> clearRequested{false};
    std::unique_ptr<juce::CodeDocument> consoleDocument;
    MainController& mc;

    JUCE_DECLARE_NON_COPYABLE(CodeHandler)
};

} // namespace runa
