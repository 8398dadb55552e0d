#pragma once

#include "weavenet/routing/GlobalRoutingManager.h"

#include <juce_osc/juce_osc.h>

#include <memory>
#include <optional>

namespace weavenet
{
namespace routing
{

/** Receives OSC on its own thread ("OSC Receive: " + domain), from a socket
    bound to the source address and port only, and hands messages (bundles
    opened in order) to the routing manager and its listeners.

    Datagrams are decoded here rather than by juce::OSCReceiver, whose reader
    trusts the text it is given: every string must be well-formed UTF-8, and
    anything that does not decode goes to the manager's parsing error. */
class RunaOSCReceiver : public GlobalRoutingManager::OSCBase, private juce::Thread
{
public:
    using Listener = juce::OSCReceiver::Listener<juce::OSCReceiver::RealtimeCallback>;

    RunaOSCReceiver(const OSCConnectionData& data, GlobalRoutingManager* m);
    ~RunaOSCReceiver() override;

    bool matches(const juce::String& address, int port) const override;

    /** Told of each datagram on the receive thread, after the manager. */
    void addListener(Listener* l) { listeners.add(l); }
    void removeListener(Listener* l) { listeners.remove(l); }

    /** An OSC 1.0 message or bundle of int32, float32, string, blob and colour
        arguments; none when the bytes are anything else. */
    static std::optional<juce::OSCBundle::Element> decode(const char* data, size_t size);

    /** Decodes and dispatches one datagram (the receive thread's step). */
    void handleDatagram(const char* data, size_t size);

private:
    void run() override;
    void applyToManager(const juce::OSCBundle::Element& e);

    const juce::String domain;
    const int sourcePort;
    std::unique_ptr<juce::DatagramSocket> socket;
    juce::ListenerList<Listener, juce::Array<Listener*, juce::CriticalSection>> listeners;
};

} // namespace routing
} // namespace weavenet
