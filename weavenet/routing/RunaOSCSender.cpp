#include "weavenet/routing/RunaOSCSender.h"

namespace weavenet
{
namespace routing
{

RunaOSCSender::OSCCableTarget::OSCCableTarget(RunaOSCSender& s, GlobalRoutingManager::Cable* c,
                                              const runa::ParameterRange& r)
    : sender(s), cable(c), pattern(s.domain + c->id), range(r)
{
}

void RunaOSCSender::OSCCableTarget::sendValue(double normalisedValue)
{
    // a full queue drops the value rather than block the sending thread
    sender.push(this, (float)range.convertFrom0to1(normalisedValue, true));
}

RunaOSCSender::RunaOSCSender(const OSCConnectionData& data, GlobalRoutingManager* m)
    : OSCBase(m), juce::Thread("OSC Send: " + data.domain), domain(data.domain), targetHost(data.targetURL),
      targetPort(data.targetPort)
{
    for (size_t i = 0; i < QueueSize; i++)
        queue[i].sequence.store(i, std::memory_order_relaxed);

    connected = connect(targetHost, targetPort);
    startThread();
}

RunaOSCSender::~RunaOSCSender()
{
    // no delivery reaches a target once it is out of its cable
    for (auto* t : targets)
        t->cable->removeTarget(t);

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
    return send(m);
}

// bounded multi-producer queue: each cell's sequence tells whose turn it is
bool RunaOSCSender::push(OSCCableTarget* t, float v) noexcept
{
    auto pos = writePosition.load(std::memory_order_relaxed);

    for (;;)
    {
        auto& cell = queue[pos % QueueSize];
        const auto seq = cell.sequence.load(std::memory_order_acquire);
        const auto diff = (std::intptr_t)seq - (std::intptr_t)pos;

        if (diff == 0)
        {
            if (writePosition.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed))
            {
                cell.target = t;
                cell.value = v;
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

bool RunaOSCSender::pop(OSCCableTarget*& t, float& v) noexcept
{
    const auto pos = readPosition.load(std::memory_order_relaxed);
    auto& cell = queue[pos % QueueSize];

    if (cell.sequence.load(std::memory_order_acquire) != pos + 1)
        return false;

    t = cell.target;
    v = cell.value;
    cell.sequence.store(pos + QueueSize, std::memory_order_release);
    readPosition.store(pos + 1, std::memory_order_release);
    return true;
}

void RunaOSCSender::run()
{
    while (!threadShouldExit())
    {
        OSCCableTarget* t = nullptr;
        float v = 0.0f;
        bool any = false;

        while (pop(t, v))
        {
            any = true;

            if (connected)
            {
                const juce::ScopedLock sl(sendLock);
                send(juce::OSCMessage(t->pattern, v));
            }
        }

        if (!any)
            wait(1);
    }
}

} // namespace routing
} // namespace weavenet
