#pragma once

#include "weavenet/routing/GlobalRoutingManager.h"

#include <juce_osc/juce_osc.h>

#include <memory>

namespace weavenet
{
namespace routing
{

/** Receives OSC on its own thread ("OSC Receive: " + domain), from a socket
    bound to the source port on the source address only, and hands messages
    (bundles opened in order) to the routing manager. */
class RunaOSCReceiver : public GlobalRoutingManager::OSCBase, public juce::OSCReceiver
{
public:
    RunaOSCReceiver(const OSCConnectionData& data, GlobalRoutingManager* m);
    ~RunaOSCReceiver() override;

    bool matches(const juce::String& address, int port) const override;

private:
    struct InternalListener : public juce::OSCReceiver::Listener<juce::OSCReceiver::RealtimeCallback>
    {
        explicit InternalListener(RunaOSCReceiver& r) : parent(r) {}

        void oscMessageReceived(const juce::OSCMessage& message) override;
        void oscBundleReceived(const juce::OSCBundle& bundle) override;

        RunaOSCReceiver& parent;
    };

    const juce::String domain;
    const int sourcePort;
    std::unique_ptr<juce::DatagramSocket> socket;
    std::unique_ptr<InternalListener> listener;
};

} // namespace routing
} // namespace weavenet
