#pragma once

#include "core/platform/WakeUpSignal.h"
#include "weavenet/routing/GlobalRoutingManager.h"

#include <juce_osc/juce_osc.h>

#include <array>
#include <atomic>
#include <deque>
#include <utility>

namespace weavenet
{
namespace routing
{

/** Sends cable values and script messages to the target host and port.
    Cable values are queued (any thread, no allocation, no lock) and sent in
    order, one message per change, by the sender's own thread, which moves
    them out of the queue into a list of its own between any two sends. A
    push that finds the queue full wakes that thread and spins until it has
    made room: no value change is ever dropped. The sender owns the OSC
    output targets it made and takes them out of their cables when it goes;
    values still waiting then are sent before its thread ends. */
class RunaOSCSender : public juce::OSCSender, public GlobalRoutingManager::OSCBase, private juce::Thread
{
public:
    /** Mirrors one cable on the wire as domain + cable id. */
    class OSCCableTarget : public GlobalRoutingManager::CableTargetBase
    {
    public:
        OSCCableTarget(RunaOSCSender& s, GlobalRoutingManager::Cable* c, const runa::ParameterRange& r);

        void sendValue(double normalisedValue) override;
        juce::String getTargetId() const override { return "OSC Output"; }
        juce::Path getTargetIcon() const override { return {}; }
        void selectCallback() override {}

        RunaOSCSender& sender;
        const GlobalRoutingManager::Cable::Ptr cable;
        const juce::OSCAddressPattern pattern;
        const runa::ParameterRange range;
    };

    RunaOSCSender(const OSCConnectionData& data, GlobalRoutingManager* m);
    ~RunaOSCSender() override;

    bool matches(const juce::String& address, int port) const override;

    /** The target for the cable, made when missing; null when domain + id
        is no valid OSC address. */
    OSCCableTarget* getOrCreateTarget(GlobalRoutingManager::Cable* c, const runa::ParameterRange& r);

    /** Sends the values queued so far, then the message. */
    bool sendNow(const juce::OSCMessage& m);

    const juce::String domain;

private:
    static constexpr size_t QueueSize = 4096;

    struct QueuedValue
    {
        std::atomic<size_t> sequence{0};
        OSCCableTarget* target = nullptr;
        float value = 0.0f;
    };

    /** Waits, spinning, while the queue is full. */
    void push(OSCCableTarget* t, float v) noexcept;
    bool tryPush(OSCCableTarget* t, float v) noexcept;
    bool pop(OSCCableTarget*& t, float& v) noexcept;

    /** Under the send lock: moves the queue into the pending list and sends
        the list, emptying the queue again after every message. */
    void sendPending();
    void run() override;

    const juce::String targetHost;
    const int targetPort;

    std::array<QueuedValue, QueueSize> queue;
    std::atomic<size_t> writePosition{0}, readPosition{0};
    runa::WakeUpSignal wakeUp;

    // the values taken out of the queue and not sent yet, under the send lock
    std::deque<std::pair<OSCCableTarget*, float>> pending;

    juce::CriticalSection sendLock, targetLock;
    juce::OwnedArray<OSCCableTarget> targets;

    JUCE_DECLARE_WEAK_REFERENCEABLE(RunaOSCSender)
};

} // namespace routing
} // namespace weavenet
