/*
 * Moves cable values from the threads that produce them to a sender thread, which writes them out
 * as OSC messages. A target's sendValue maps the value and pushes it into a ring of cells;
 * sendPending pops the cells under the send lock and sends them in order. Script messages take the
 * same lock and flush the waiting values first, which keeps the overall order. On destruction the
 * targets leave their cables before the thread is told to stop, so that its last flush is
 * complete.
 */
#include "weavenet/routing/RunaOSCSender.h"

namespace weavenet
{
namespace routing
{

// Building the pattern throws when domain and id form no valid address; getOrCreateTarget catches
// that.
RunaOSCSender::OSCCableTarget::OSCCableTarget(RunaOSCSender& s, GlobalRoutingManager::Cable* c,
                                              const runa::ParameterRange& r)
    : sender(s), cable(c), pattern(s.domain + c->id), range(r)
{
}

void RunaOSCSender::OSCCableTarget::sendValue(double normalisedValue)
{
    sender.push(this, (float)range.convertFrom0to1(normalisedValue, true));
}

RunaOSCSender::RunaOSCSender(const OSCConnectionData& data, GlobalRoutingManager* m)
    : OSCBase(m), juce::Thread("OSC Send: " + data.domain), domain(data.domain), targetHost(data.targetURL),
      targetPort(data.targetPort)
{
    // A cell whose sequence equals a write position is free for the push at that position.
    for (size_t i = 0; i < QueueSize; i++)
        queue[i].sequence.store(i, std::memory_order_relaxed);

    connected = connect(targetHost, targetPort);
    // Started even when the connection failed: the thread must go on emptying the queue, or a push
    // into a full one would spin forever.
    startThread();
}

RunaOSCSender::~RunaOSCSender()
{
    // no delivery reaches a target once it is out of its cable
    for (auto* t : targets)
        t->cable->removeTarget(t);

    signalThreadShouldExit();
    wakeUp.signal();
    stopThread(2000);

    if (connected)
        disconnect();

    masterReference.clear();
}

bool RunaOSCSender::matches(const juce::String& address, int port) const
{
    return address == targetHost && port == targetPort;
}

RunaOSCSender::OSCCableTarget* RunaOSCSender::getOrCreateTarget(GlobalRoutingManager::Cable* c,
                                                                const runa::ParameterRange& r)
{
    // Covers both the search and the insertion, so two threads asking for one cable cannot each
    // make a target. A target that already exists keeps its first range, whatever r is.
    const juce::ScopedLock sl(targetLock);

    for (auto* t : targets)
        if (t->cable.get() == c)
            return t;

    try
    {
        return targets.add(new OSCCableTarget(*this, c, r));
    }
    catch (const juce::OSCFormatError&)
    {
        return nullptr;
    }
}

bool RunaOSCSender::sendNow(const juce::OSCMessage& m)
{
    const juce::ScopedLock sl(sendLock);
    sendPending();
    return send(m);
}

void RunaOSCSender::push(OSCCableTarget* t, float v) noexcept
{
    if (tryPush(t, v))
    {
        // a queue a quarter full wakes the sender before it polls again
        if (writePosition.load(std::memory_order_relaxed) - readPosition.load(std::memory_order_relaxed) >=
            QueueSize / 4)
            wakeUp.signal();

        return;
    }

    // the sender thread moves the queue out at memory speed; it spins here
    // only until that thread runs
    for (int attempt = 0; !tryPush(t, v); ++attempt)
    {
        wakeUp.signal();

        if (attempt >= 64)
            juce::Thread::yield();
    }
}

// bounded multi-producer queue: each cell's sequence tells whose turn it is
bool RunaOSCSender::tryPush(OSCCableTarget* t, float v) noexcept
{
    auto pos = writePosition.load(std::memory_order_relaxed);

    for (;;)
    {
        auto& cell = queue[pos % QueueSize];
        const auto seq = cell.sequence.load(std::memory_order_acquire);
        // Zero means the cell is free, a negative value that it still holds an unread value from
        // the previous lap, a positive one that another thread took this position. Cell 0 starts
        // at 0, a push leaves 1 and a pop leaves 4096, the position of the next push into it.
        const auto diff = (std::intptr_t)seq - (std::intptr_t)pos;

        if (diff == 0)
        {
            if (writePosition.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed))
            {
                cell.target = t;
                cell.value = v;
                // This publishes the cell and must follow both writes, or the reader could see the
                // old target or value.
                cell.sequence.store(pos + 1, std::memory_order_release);
                return true;
            }
        }
        else if (diff < 0)
            return false;
        else
            pos = writePosition.load(std::memory_order_relaxed);
    }
}

// Needs no compare-and-swap because there is one reader at a time: sendPending is the caller, and
// it runs under the send lock.
bool RunaOSCSender::pop(OSCCableTarget*& t, float& v) noexcept
{
    const auto pos = readPosition.load(std::memory_order_relaxed);
    auto& cell = queue[pos % QueueSize];

    // A position that is claimed but not yet published stops the reader here, even if later cells
    // are ready, which preserves the order.
    if (cell.sequence.load(std::memory_order_acquire) != pos + 1)
        return false;

    t = cell.target;
    v = cell.value;
    cell.sequence.store(pos + QueueSize, std::memory_order_release);
    readPosition.store(pos + 1, std::memory_order_release);
    return true;
}

void RunaOSCSender::sendPending()
{
    OSCCableTarget* t = nullptr;
    float v = 0.0f;

    for (;;)
    {
        while (pop(t, v))
            pending.emplace_back(t, v);

        if (pending.empty())
            return;

        const auto next = pending.front();
        pending.pop_front();

        // Without a connection the values are still taken out, and are discarded.
        if (connected)
            send(juce::OSCMessage(next.first->pattern, next.second));
    }
}

void RunaOSCSender::run()
{
    while (!threadShouldExit())
    {
        {
            const juce::ScopedLock sl(sendLock);
            sendPending();
        }

        // Pushes below the quarter mark do not signal, so their values are picked up when this
        // wait times out.
        wakeUp.wait(1);
    }

    // the targets are out of their cables by now: nothing more is queued
    const juce::ScopedLock sl(sendLock);
    sendPending();
}

} // namespace routing
} // namespace weavenet
