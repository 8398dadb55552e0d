#pragma once

#include "core/objects/ControlledObject.h"
#include "scripting/api/ScriptingObjects.h"
#include "scripting/objects/WeakCallbackHolder.h"
#include "weavenet/routing/GlobalRoutingManager.h"
#include "weavenet/routing/RunaOSCReceiver.h"

#include <juce_osc/juce_osc.h>

namespace runa
{

/** A script's handle of the controller's global routing manager
    ("GlobalRoutingManager"): cable handles, the OSC connection, OSC
    callbacks and the per-event data. The manager lives at least as long as
    the handle.

    Incoming messages arrive on the OSC receiver's thread; the handle only
    matches the callbacks' patterns there and queues the script calls as
    high-priority jobs of the script thread.
*/
class ScriptingObjects::GlobalRoutingManagerReference
    : public ConstScriptingObject,
      public ControlledObject,
      public weavenet::routing::GlobalRoutingManager::WeakErrorHandler,
      public juce::OSCReceiver::Listener<juce::OSCReceiver::RealtimeCallback>
{
public:
    using Manager = weavenet::routing::GlobalRoutingManager;

    /** A script function called with (sub-address, value) for messages to
        the domain followed by its sub-address. */
    struct OSCCallback : public juce::ReferenceCountedObject
    {
        OSCCallback(GlobalRoutingManagerReference& parent, const juce::String& subAddress, const juce::var& f);

        /** The domain followed by the sub-address; throws the OSC library's
            text for an invalid pattern. */
        void setDomain(const juce::String& domain);

        /** Queues the call when the pattern matches; any thread. */
        void handle(const juce::OSCMessage& m);

        WeakCallbackHolder callback;
        const juce::String subAddress;

        // the pattern listed with the manager, empty when none
        juce::String listedPattern;

        // written by the script, read by the receive thread
        juce::SpinLock addressLock;
        juce::OSCAddressPattern fullAddress{"/*"};

        using Ptr = juce::ReferenceCountedObjectPtr<OSCCallback>;
    };

    explicit GlobalRoutingManagerReference(ProcessorWithScriptingContent* p);
    ~GlobalRoutingManagerReference() override;

    /** The routing manager's own viewer. */
    juce::Component* makeDebugPopup(const juce::MouseEvent&, juce::Component*) override;

    juce::Identifier objectTypeId() const override { return "GlobalRoutingManager"; }
    bool wrappedObjectExists() const override { return getManager() != nullptr; }

    /** A new cable handle, undefined without a manager. */
    juce::var getCable(const juce::String& cableId);

    bool connectToOSC(const juce::var& connectionData, const juce::var& errorFunction);

    /** Throws "illegal var type for OSC data" or the address error. */
    bool sendOSCMessage(const juce::String& subAddress, const juce::var& data);

    void addOSCCallback(const juce::String& subAddress, const juce::var& f);
    bool removeOSCCallback(const juce::String& subAddress);

    void setEventData(int eventId, int dataSlot, double value);
    juce::var getEventData(int eventId, int dataSlot) const;

    Manager* getManager() const { return dynamic_cast<Manager*>(manager.getObject()); }

    void sendErrorMessage(const juce::String& message) override;
    void oscMessageReceived(const juce::OSCMessage& message) override;
    void oscBundleReceived(const juce::OSCBundle& bundle) override;

private:
    void stopListening();

    WeakCallbackHolder errorCallback;
    juce::ReferenceCountedArray<OSCCallback, juce::CriticalSection> callbacks;
    juce::var manager;
    juce::ReferenceCountedObjectPtr<weavenet::routing::RunaOSCReceiver> listenedReceiver;

    JUCE_DECLARE_NON_COPYABLE(GlobalRoutingManagerReference)
};

} // namespace runa
