#include "weavenet/routing/RunaOSCReceiver.h"

namespace weavenet
{
namespace routing
{

RunaOSCReceiver::RunaOSCReceiver(const OSCConnectionData& data, GlobalRoutingManager* m)
    : OSCBase(m), juce::OSCReceiver("OSC Receive: " + data.domain), domain(data.domain), sourcePort(data.sourcePort)
{
    juce::WeakReference<GlobalRoutingManager> weakManager(m);

    registerFormatErrorHandler(
        [weakManager](const char* bytes, int size)
        {
            if (auto* gm = weakManager.get())
                gm->handleParsingError(bytes, size);
        });

    // bound to the named address only, so datagrams from elsewhere are not taken
    // and exclusively: JUCE makes its sockets reusable, which would let a
    // second socket share the port
    socket = std::make_unique<juce::DatagramSocket>(false);
    socket->setEnablePortReuse(false);

    if (socket->bindToPort(sourcePort, data.sourceURL))
        connected = connectToSocket(*socket);

    if (connected)
    {
        listener = std::make_unique<InternalListener>(*this);
        addListener(listener.get());
    }
    else
        socket.reset();
}

RunaOSCReceiver::~RunaOSCReceiver()
{
    if (listener != nullptr)
        removeListener(listener.get());

    if (connected)
        disconnect();

    listener.reset();
    socket.reset();
}

bool RunaOSCReceiver::matches(const juce::String& address, int port) const
{
    return address == domain && port == sourcePort;
}

void RunaOSCReceiver::InternalListener::oscMessageReceived(const juce::OSCMessage& message)
{
    if (auto* gm = parent.manager.get(); gm != nullptr && parent.connected)
        gm->handleOSCMessage(message);
}

void RunaOSCReceiver::InternalListener::oscBundleReceived(const juce::OSCBundle& bundle)
{
    for (const auto& element : bundle)
    {
        if (element.isMessage())
            oscMessageReceived(element.getMessage());
        else if (element.isBundle())
            oscBundleReceived(element.getBundle());
    }
}

} // namespace routing
} // namespace weavenet
