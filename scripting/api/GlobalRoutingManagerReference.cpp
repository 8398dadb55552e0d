/*
 * Gives scripts access to the global routing manager: static wrappers unpack the script's
 * arguments and call methods that ask the manager held in a var. A callback's full OSC address is
 * the connection's domain plus its own sub-address, so it is built either when the callback is
 * added to an open connection or when connecting. Received messages pass from the listener methods
 * to a copy of the callback list, and matching callbacks queue their script function. The script
 * and the receive thread share the list, guarded by its lock, and the addresses, guarded by a spin
 * lock in each callback.
 */
#include "scripting/api/GlobalRoutingManagerReference.h"

#include "frontend/MainController.h"
#include "scripting/api/GlobalCableReference.h"
#include "scripting/interpreter/VarKind.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "weavenet/routing/OSCConnectionData.h"

namespace runa
{

using Reference = ScriptingObjects::GlobalRoutingManagerReference;

namespace routing_manager_reference_cpp
{
MainController* controllerOf(ProcessorWithScriptingContent* p)
{
    return p != nullptr ? p->getMainController() : nullptr;
}

// A var without an object gives a null pointer, and casting null gives null, so numbers, strings
// and undefined count as not callable.
bool isCallable(const juce::var& f)
{
    return dynamic_cast<WeakCallbackHolder::CallableObject*>(f.getObject()) != nullptr;
}

// The type is tested first because an OSCArgument getter is only valid for its own type. Blobs and
// colours have no case and become undefined, which keeps the positions of the other arguments in a
// longer message.
juce::var argumentValue(const juce::OSCArgument& a)
{
    if (a.isFloat32())
        return static_cast<double>(a.getFloat32());

    if (a.isInt32())
        return a.getInt32();

    // The receiver has checked every string as UTF-8.
    if (a.isString())
        return a.getString();

    return juce::var::undefined();
}

struct Wrapper
{
    // The cast is unchecked. It holds because these wrappers are registered by the Reference
    // constructor on the object itself.
    static Reference& self(ApiClass* o) { return *static_cast<Reference*>(o); }

    static juce::var getCable(ApiClass* o, juce::var id) { return self(o).getCable(id.toString()); }

    static juce::var connectToOSC(ApiClass* o, juce::var data, juce::var f) { return self(o).connectToOSC(data, f); }

    static juce::var sendOSCMessage(ApiClass* o, juce::var subAddress, juce::var data)
    {
        return self(o).sendOSCMessage(subAddress.toString(), data);
    }

    static juce::var addOSCCallback(ApiClass* o, juce::var subAddress, juce::var f)
    {
        self(o).addOSCCallback(subAddress.toString(), f);
        return juce::var::undefined();
    }

    static juce::var removeOSCCallback(ApiClass* o, juce::var subAddress)
    {
        return self(o).removeOSCCallback(subAddress.toString());
    }

    static juce::var setEventData(ApiClass* o, juce::var id, juce::var slot, juce::var value)
    {
        self(o).setEventData(VarKind::toInt(id), VarKind::toInt(slot), static_cast<double>(value));
        return juce::var::undefined();
    }

    static juce::var getEventData(ApiClass* o, juce::var id, juce::var slot)
    {
        return self(o).getEventData(VarKind::toInt(id), VarKind::toInt(slot));
    }
};
} // namespace routing_manager_reference_cpp

//==============================================================================
Reference::OSCCallback::OSCCallback(GlobalRoutingManagerReference& parent, const juce::String& sub, const juce::var& f)
    : callback(parent.getScriptProcessor(), &parent, f, 2), subAddress(sub)
{
    callback.setHighPriority(true);
    callback.retainFunction();
}

void Reference::OSCCallback::setDomain(const juce::String& domain)
{
    try
    {
        // Parsing can throw and allocates, so it happens before the spin lock is taken. An invalid
        // pattern leaves the previous address in place.
        juce::OSCAddressPattern next(domain + subAddress);
        const juce::SpinLock::ScopedLockType sl(addressLock);
        fullAddress = std::move(next);
    }
    catch (const juce::OSCFormatError& e)
    {
        throw juce::String(e.description);
    }
}

void Reference::OSCCallback::handle(const juce::OSCMessage& m)
{
    // A message without arguments has no value to pass on, so it never reaches the script.
    if (!callback || m.isEmpty())
        return;

    // An OSCAddress can't hold wildcards and its constructor throws on them. oscMessageReceived
    // drops such messages before they get here.
    const juce::OSCAddress address(m.getAddressPattern().toString());
    bool matches = false;

    {
        const juce::SpinLock::ScopedLockType sl(addressLock);
        matches = fullAddress.matches(address);
    }

    if (!matches)
        return;

    juce::var value;

    // A single argument is passed bare and several as an array: one float 0.5 arrives as 0.5, but
    // 0.5 and 3 arrive as [0.5, 3].
    if (m.size() == 1)
        value = routing_manager_reference_cpp::argumentValue(m[0]);
    else
    {
        juce::Array<juce::var> values;

        for (const auto& a : m)
            values.add(routing_manager_reference_cpp::argumentValue(a));

        value = values;
    }

    // The first argument is the sub-address as registered, not the received address, so a wildcard
    // callback can't see which address matched. The two entries agree with the count of 2 given to
    // the holder.
    juce::var args[2] = {subAddress, value};
    callback.call(args, 2);
}

//==============================================================================
Reference::GlobalRoutingManagerReference(ProcessorWithScriptingContent* p)
    : ConstScriptingObject(p, 0), ControlledObject(routing_manager_reference_cpp::controllerOf(p)),
      errorCallback(p, this, juce::var(), 1),
      manager(juce::var(Manager::getOrCreate(routing_manager_reference_cpp::controllerOf(p)).get()))
{
    using W = routing_manager_reference_cpp::Wrapper;
    addFunction(RUNA_API_NAME("getCable"), W::getCable);
    addFunction(RUNA_API_NAME("connectToOSC"), W::connectToOSC);
    addFunction(RUNA_API_NAME("sendOSCMessage"), W::sendOSCMessage);
    addFunction(RUNA_API_NAME("addOSCCallback"), W::addOSCCallback);
    addFunction(RUNA_API_NAME("removeOSCCallback"), W::removeOSCCallback);
    addFunction(RUNA_API_NAME("setEventData"), W::setEventData);
    addFunction(RUNA_API_NAME("getEventData"), W::getEventData);
}

namespace routing_manager_reference_cpp
{
// keeps the manager's list of script OSC addresses in step with a callback
void listPattern(weavenet::routing::GlobalRoutingManager& m, Reference::OSCCallback& c, bool shouldBeListed)
{
    // The stored string is removed, not the current address, because setDomain may have changed
    // that since. When the domain goes from "/a" to "/b", a callback for "/x" removes "/a/x" and
    // then adds "/b/x".
    if (c.listedPattern.isNotEmpty())
        m.removeScriptOSCAddress(c.listedPattern);

    c.listedPattern = {};

    if (shouldBeListed)
    {
        // The scope ends the spin lock before the manager is called, so the receive thread waits
        // only for the copy of the text.
        const juce::SpinLock::ScopedLockType sl(c.addressLock);
        c.listedPattern = c.fullAddress.toString();
    }

    if (c.listedPattern.isNotEmpty())
        m.addScriptOSCAddress(c.listedPattern);
}
} // namespace routing_manager_reference_cpp

Reference::~GlobalRoutingManagerReference()
{
    if (auto* m = getManager())
    {
        const juce::ScopedLock sl(callbacks.getLock());

        for (auto* c : callbacks)
            routing_manager_reference_cpp::listPattern(*m, *c, false);
    }

    // Listening ends before the list is cleared and the members are destroyed, since the receiver
    // holds a plain pointer to this object.
    stopListening();
    callbacks.clear();
    errorCallback.clear();
}

juce::Component* Reference::makeDebugPopup(const juce::MouseEvent&, juce::Component*)
{
    return getMainController() != nullptr ? Manager::createDebugComponent(getMainController()) : nullptr;
}

void Reference::stopListening()
{
    // The counted pointer keeps the receiver alive until this object has removed itself, even if
    // the manager has moved on to another one.
    if (listenedReceiver != nullptr)
        listenedReceiver->removeListener(this);

    listenedReceiver = nullptr;
}

juce::var Reference::getCable(const juce::String& cableId)
{
    auto* m = getManager();

    if (m == nullptr)
        return juce::var::undefined();

    // Each call creates a new handle object, so two calls with the same id give two handles.
    auto slot = m->getSlotBase(cableId, Manager::SlotBase::SlotType::Cable);
    return juce::var(new GlobalCableReference(getScriptProcessor(), juce::var(slot.get())));
}

bool Reference::connectToOSC(const juce::var& connectionData, const juce::var& errorFunction)
{
    auto* m = getManager();

    if (m == nullptr)
        return false;

    // The handler is set before connecting so that an error raised during the attempt can reach
    // the script. Anything not callable replaces an earlier error function with an empty one.
    if (routing_manager_reference_cpp::isCallable(errorFunction))
    {
        errorCallback = WeakCallbackHolder(getScriptProcessor(), this, errorFunction, 1);
        errorCallback.retainFunction();
        m->setErrorHandler(this);
    }
    else
    {
        errorCallback = WeakCallbackHolder(getScriptProcessor(), this, juce::var(), 1);
        m->setErrorHandler(nullptr);
    }

    weavenet::OSCConnectionData::Ptr data = new weavenet::OSCConnectionData(connectionData);
    const bool ok = m->connectToOSC(data);

    if (ok)
    {
        // Reconnecting with the same receiver keeps the registration; a different one is joined
        // only after leaving the old one.
        if (auto* r = m->getOSCReceiver(); r != nullptr && r != listenedReceiver.get())
        {
            stopListening();
            listenedReceiver = r;
            r->addListener(this);
        }

        const juce::ScopedLock sl(callbacks.getLock());

        for (auto* c : callbacks)
        {
            // The domain must be set first, because listPattern lists the address that setDomain
            // builds.
            c->setDomain(data->domain);
            routing_manager_reference_cpp::listPattern(*m, *c, true);
        }
    }

    return ok;
}

bool Reference::sendOSCMessage(const juce::String& subAddress, const juce::var& data)
{
    auto* m = getManager();
    return m != nullptr && m->sendOSCMessage(subAddress, data);
}

void Reference::addOSCCallback(const juce::String& subAddress, const juce::var& f)
{
    auto* m = getManager();

    if (m == nullptr)
        return;

    OSCCallback::Ptr c = new OSCCallback(*this, subAddress, f);

    if (auto data = m->getOSCConnectionData())
    {
        // This can throw, and the callback joins the list only afterwards, so an invalid
        // sub-address registers nothing. Without a connection the address waits for connectToOSC.
        c->setDomain(data->domain);
        routing_manager_reference_cpp::listPattern(*m, *c, true);
    }

    callbacks.add(c.get());
}

bool Reference::removeOSCCallback(const juce::String& subAddress)
{
    const juce::ScopedLock sl(callbacks.getLock());

    for (int i = 0; i < callbacks.size(); ++i)
    {
        // Only the first match goes. A sub-address added twice needs two calls.
        if (callbacks[i]->subAddress == subAddress)
        {
            if (auto* m = getManager())
                routing_manager_reference_cpp::listPattern(*m, *callbacks[i], false);

            // The lock is re-entrant, so remove can take it again here. The receive thread may
            // still hold the callback in its copy and queue one last call.
            callbacks.remove(i);
            return true;
        }
    }

    return false;
}

void Reference::setEventData(int eventId, int dataSlot, double value)
{
    // Both numbers wrap to their width: event id 65537 becomes 1 and slot 256 becomes 0.
    // getEventData narrows the same way, so equal arguments reach the same entry.
    if (auto* m = getManager())
        m->getEventDataBlock().setValue(static_cast<std::uint16_t>(eventId), static_cast<std::uint8_t>(dataSlot),
                                        value);
}

juce::var Reference::getEventData(int eventId, int dataSlot) const
{
    auto* m = getManager();

    if (m == nullptr)
        return juce::var::undefined();

    const auto v =
        m->getEventDataBlock().getValue(static_cast<std::uint16_t>(eventId), static_cast<std::uint8_t>(dataSlot));
    // An empty result becomes undefined, which lets the script tell it from a stored 0.
    return v.has_value() ? juce::var(*v) : juce::var::undefined();
}

void Reference::sendErrorMessage(const juce::String& message)
{
    if (errorCallback)
        errorCallback.callWithText(message);
}

void Reference::oscMessageReceived(const juce::OSCMessage& message)
{
    if (getManager() == nullptr || message.getAddressPattern().containsWildcards())
        return;

    juce::ReferenceCountedArray<OSCCallback> copy;

    {
        // The lock covers only the copy, so matching and queuing don't block the script's changes
        // to the list. The copy's references keep callbacks alive if they are removed meanwhile.
        const juce::ScopedLock sl(callbacks.getLock());
        copy.addArray(callbacks);
    }

    for (auto* c : copy)
        c->handle(message);
}

void Reference::oscBundleReceived(const juce::OSCBundle& bundle)
{
    // Elements are handled at once and in order, with nested bundles unpacked by recursion. The
    // bundle's time tag is not used.
    for (const auto& e : bundle)
    {
        if (e.isMessage())
            oscMessageReceived(e.getMessage());
        else if (e.isBundle())
            oscBundleReceived(e.getBundle());
    }
}

} // namespace runa
