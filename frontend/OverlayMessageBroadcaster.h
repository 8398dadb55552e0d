#pragma once

#include <juce_events/juce_events.h>

#include <atomic>

namespace runa
{

/** Holds the one message the interface shows over everything else when
    something is wrong, and tells its listeners asynchronously on the message
    thread.

    A base of MainController. Any thread may send; once a critical error
    (CriticalCustomErrorMessage) has been sent, no later message replaces it.
*/
class OverlayMessageBroadcaster
{
public:
    enum State : int
    {
        AppDataDirectoryNotFound = 0,
        CriticalCustomErrorMessage = 8,
        SamplesNotInstalled = 9,
        SamplesNotFound = 10,
        IllegalBufferSize = 11,
        CustomErrorMessage = 12,
        CustomInformation = 13
    };

    /** Told of every delivered message on the message thread. */
    class Listener
    {
    public:
        virtual void overlayChanged(int newState, const juce::String& message) = 0;
        virtual ~Listener();

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE(Listener)
    };

    OverlayMessageBroadcaster();
    virtual ~OverlayMessageBroadcaster();

    /** Stores the state and text and triggers the asynchronous update, unless
        a critical message was sent before (then nothing changes). Any thread. */
    void sendOverlayMessage(int newState, const juce::String& newCustomMessage);

    /** Sends (CriticalCustomErrorMessage, text) under the same rule. */
    void sendOverlayMessage(const juce::String& criticalMessage);

    /** The fixed text of the state; empty for the states that show the
        sender's text and for unknown states. */
    static juce::String getStateText(int state);

    void registerOverlayListener(Listener* l);
    void unregisterOverlayListener(Listener* l);

    bool getShowDefaultOverlay() const noexcept { return showDefaultOverlay.load(); }
    void setShowDefaultOverlay(bool shouldShow) noexcept { showDefaultOverlay.store(shouldShow); }

    /** The state and text last sent (0 and empty before any message). */
    int getCurrentOverlayState() const;
    juce::String getCurrentOverlayMessage() const;

    /** Whether any message has been stored since construction. */
    bool hasOverlayMessage() const noexcept { return messageSent.load(); }

    int getNumOverlayListeners() const;

private:
    class InternalAsyncUpdater : public juce::AsyncUpdater
    {
    public:
        explicit InternalAsyncUpdater(OverlayMessageBroadcaster& b) : parent(b) {}

        void handleAsyncUpdate() override;

    private:
        OverlayMessageBroadcaster& parent;
    };

    std::atomic<bool> showDefaultOverlay{true};
    int currentState = 0;
    juce::String customMessage;
    InternalAsyncUpdater internalUpdater;

    juce::CriticalSection listenerLock;
    juce::Array<juce::WeakReference<Listener>> listeners;

    // guards currentState and customMessage, which any thread may write
    mutable juce::SpinLock messageLock;
    std::atomic<bool> messageSent{false};

    JUCE_DECLARE_NON_COPYABLE(OverlayMessageBroadcaster)
};

} // namespace runa
