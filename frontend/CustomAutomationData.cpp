/*
 * Builds an automation slot from its description and spreads the slot's value. A new value enters
 * through call(), is clamped and snapped, stored in lastValue, handed to the connections and then
 * to the value source. A connection drives a module attribute, another slot or a global cable. A
 * cable also feeds values back in through the same call(), and a per-thread guard keeps them from
 * going round in a loop. updateFromConnection() works the other way: it reads a value from one
 * connection and drives none.
 */
#include "frontend/CustomAutomationData.h"

#include "core/util/FloatSanitizers.h"
#include "core/util/ScopedReentrancyGuard.h"
#include "frontend/MacroControlBroadcaster.h"
#include "frontend/MidiControllerAutomationHandler.h"
#include "modules/core/Processor.h"
#include "modules/synth/ModulatorSynthChain.h"
#include "weavenet/routing/GlobalRoutingManager.h"

#include <cmath>

namespace runa
{

namespace customautomation_detail
{
// Thrown and caught inside the slot's constructor, to leave the connection loop at the first bad
// entry. The message ends up in the slot's result.
struct ConnectionError
{
    juce::String message;
};

Processor* findInMasterChain(MainController* mc, const juce::String& id)
{
    if (mc == nullptr)
        return nullptr;

    return MacroControlBroadcaster::findProcessorInSubtree(mc->getMainSynthChain(), id);
}

// Has no content: it serves only as the template argument that names the guard below.
struct ReceivingFromCableTag
{
};

/** The cable connections the calling thread is passing a cable value on
    from. Per thread: cables send on any thread. */
using ScopedReceiving = ScopedReentrancyGuard<ReceivingFromCableTag>;
} // namespace customautomation_detail

using CustomAutomationData = MainController::UserPresetHandler::CustomAutomationData;

//==============================================================================
CustomAutomationData::ProcessorConnection::ProcessorConnection(Processor* p, int attributeIndex)
    : connectedProcessor(p), connectedParameterIndex(attributeIndex)
{
}

// The weak reference turns null when the module is deleted, so a connection that was valid once
// can stop being so. An index of -1 stands for no parameter.
bool CustomAutomationData::ProcessorConnection::isValid() const
{
    return connectedProcessor.get() != nullptr && connectedParameterIndex != -1;
}

void CustomAutomationData::ProcessorConnection::call(float value, juce::NotificationType n) const
{
    if (isValid())
        connectedProcessor->setAttribute(connectedParameterIndex, value, toDispatchType(n));
}

juce::String CustomAutomationData::ProcessorConnection::getDescription() const
{
    if (auto* p = connectedProcessor.get())
        return p->getId() + "::" + p->getParameterId(connectedParameterIndex).toString();

    return "Dangling connection";
}

float CustomAutomationData::ProcessorConnection::getLastValue() const
{
    return isValid() ? connectedProcessor->getAttribute(connectedParameterIndex) : 0.0f;
}

//==============================================================================
CustomAutomationData::MetaConnection::MetaConnection(CustomAutomationData* targetSlot) : target(targetSlot) {}

// The value is passed on as it is, not normalised, and the target fits it to its own range: a 5
// sent to a slot with the range 0 to 1 arrives as 1. The empty filter lets the target call all its
// connections.
void CustomAutomationData::MetaConnection::call(float value, juce::NotificationType n) const
{
    if (target != nullptr)
        target->call(value, n, {});
}

juce::String CustomAutomationData::MetaConnection::getDescription() const
{
    return "Automation: " + (target != nullptr ? target->getId() : juce::String());
}

float CustomAutomationData::MetaConnection::getLastValue() const
{
    return target != nullptr ? target->getLastValue() : 0.0f;
}

//==============================================================================
class CustomAutomationData::CableConnection : public ConnectionBase,
                                              public weavenet::routing::GlobalRoutingManager::CableTargetBase
{
public:
    using Cable = weavenet::routing::GlobalRoutingManager::Cable;

    explicit CableConnection(Cable* c) : cable(c)
    {
        // From here on the cable can deliver values, but ownerSlot is still null, so sendValue()
        // drops them until the slot's constructor has set it.
        if (cable != nullptr)
            cable->addTarget(this);
    }

    ~CableConnection() override
    {
        if (cable != nullptr)
            cable->removeTarget(this);
    }

    bool isValid() const override { return cable != nullptr; }

    void call(float value, juce::NotificationType) const override
    {
        // While sendValue() of this connection is running on this thread, the value came from this
        // cable and must not be sent back into it.
        if (cable == nullptr || isReceivingFromCable())
            return;

        // through the slot's range, the way cable values come back into it
        const auto& r = getSlotRange();
        // With a linear range of 0 to 10, a value of 2.5 leaves as 0.25. The clamp keeps the
        // argument inside the range that convertTo0to1() expects.
        const auto x = r.convertTo0to1(juce::jlimit(r.start, r.end, value));
        cable->sendValue(const_cast<CableConnection*>(this), static_cast<double>(x));
    }

    juce::String getDescription() const override
    {
        return cable != nullptr ? "Cable: " + cable->id : juce::String("Unknown cable");
    }

    /** The cable's value in the slot's range. */
    float getLastValue() const override
    {
        return cable != nullptr ? getSlotRange().convertFrom0to1(static_cast<float>(cable->getValue())) : 0.0f;
    }

    void selectCallback() override {}
    juce::String getTargetId() const override { return "Automation"; }
    juce::Path getTargetIcon() const override { return {}; }

    /** A value from the cable: mapped into the slot's range and passed to
        the slot's other connections, but not back into the cable. */
    void sendValue(double normalisedValue) override
    {
        auto* slot = ownerSlot.get();

        // a value that comes round to this connection while it is still
        // passing the cable's last one on is a loop (two connections of the
        // slot on one cable, or a meta target on the same cable): dropped
        if (slot == nullptr || isReceivingFromCable())
            return;

        // NaN passes through the comparisons of jlimit(), so it is replaced beforehand; any value
        // that is not finite counts as 0, the start of the slot's range.
        const auto x =
            static_cast<float>(juce::jlimit(0.0, 1.0, std::isfinite(normalisedValue) ? normalisedValue : 0.0));
        const auto v = slot->getRange().convertFrom0to1(x);

        // Must live until slot->call() has returned. The slot calls all its connections, this one
        // included, and call() recognises the returning value only while the guard is held.
        const customautomation_detail::ScopedReceiving receiving(this);

        if (receiving.entered)
            slot->call(v, juce::sendNotificationSync);
    }

    juce::NormalisableRange<float> range;
    Cable::Ptr cable;
    // Weak, because the slot owns this connection and a counted reference back would keep both
    // alive for good. It is set only when the whole description could be read.
    juce::WeakReference<CustomAutomationData> ownerSlot;

private:
    bool isReceivingFromCable() const noexcept { return customautomation_detail::ScopedReceiving::isInside(this); }

    // the connection's own 0..1 range once the slot is gone
    const juce::NormalisableRange<float>& getSlotRange() const
    {
        auto* slot = ownerSlot.get();
        return slot != nullptr ? slot->getRange() : range;
    }
};

//==============================================================================
dispatch::DispatchType CustomAutomationData::toDispatchType(juce::NotificationType n) noexcept
{
    switch (n)
    {
    case juce::sendNotification:
        return dispatch::DispatchType::sendNotification;
    case juce::sendNotificationSync:
        return dispatch::DispatchType::sendNotificationSync;
    case juce::sendNotificationAsync:
        return dispatch::DispatchType::sendNotificationAsync;
    // A value outside the enum is treated as silent.
    case juce::dontSendNotification:
    default:
        return dispatch::DispatchType::dontSendNotification;
    }
}

CustomAutomationData::CustomAutomationData(const List& slotsSoFar, MainController* mc, int indexToUse,
                                           const juce::var& d)
    : ControlledObject(mc), index(indexToUse), id(d["ID"].toString()), result(juce::Result::ok())
{
    // the pooled identifier outlives the source that hashes it
    const auto sourceId = id.isNotEmpty() ? dispatch::HashedCharPtr(juce::Identifier(id)) : dispatch::HashedCharPtr();
    valueSource = std::make_unique<dispatch::SingleValueSource<float>>(mc->getCustomAutomationSourceManager(), this,
                                                                       sourceId, index);

    allowMidiAutomation = d.getProperty("allowMidiAutomation", true);
    allowHostAutomation = d.getProperty("allowHostAutomation", true);

    range.start = static_cast<float>(d.getProperty("min", 0.0));
    range.end = static_cast<float>(d.getProperty("max", 1.0));
    range.interval = static_cast<float>(d.getProperty("stepSize", 0.0));

    if (d.hasProperty("middlePosition"))
    {
        const auto m = static_cast<double>(d["middlePosition"]);
        const auto start = static_cast<double>(range.start);
        const auto end = static_cast<double>(range.end);

        // a centre on or outside the range ends would give an infinite or
        // NaN skew: the range then stays linear
        if (end > start && m > start && m < end)
        {
            // The skew that puts the middle position at 0.5 of the normalised range. With a range
            // of 0 to 100 and a middle of 25 it is log(0.5) / log(0.25) = 0.5, and 0.25 to the
            // power of 0.5 is 0.5.
            const auto skew = static_cast<float>(std::log(0.5) / std::log((m - start) / (end - start)));

            // A middle so close to the end that its proportion rounds to 1 gives a logarithm of 0
            // and an infinite quotient, so the result is checked as well.
            if (std::isfinite(skew) && skew > 0.0f)
            {
                range.skew = skew;
                range.symmetricSkew = false;
            }
        }
    }

    const auto c = d["connections"];

    // A missing property reads as a void var and fails here too. An empty array is accepted and
    // gives a slot without connections.
    if (!c.isArray())
    {
        result = juce::Result::fail("No connections");
    }
    else
    {
        bool allMade = true;

        try
        {
            for (const auto& e : *c.getArray())
            {
                const auto processorId = e["processorId"].toString();
                const auto parameterId = e["parameterId"].toString();
                const auto automationId = e["automationId"].toString();
                const auto cableId = e["cableId"].toString();

                // The order of the branches decides when an entry carries several IDs: module,
                // then slot, then cable. A processorId without a parameterId falls through to the
                // other two.
                if (processorId.isNotEmpty() && parameterId.isNotEmpty())
                {
                    auto* p = customautomation_detail::findInMasterChain(mc, processorId);
                    // A missing module and an unknown parameter both end as -1 and share one
                    // error.
                    const int pi = p != nullptr ? p->getParameterIndex(juce::Identifier(parameterId)) : -1;

                    if (pi == -1)
                        throw customautomation_detail::ConnectionError{"Can't find processor / parameter with ID " +
                                                                       processorId + "." + parameterId};

                    // Each module connection overwrites this, so the slot starts with the
                    // attribute of the last one in the list, taken without clamping or snapping.
                    // Without a module connection it stays 0.
                    lastValue = p->getAttribute(pi);
                    connectionList.add(new ProcessorConnection(p, pi));
                }
                else if (automationId.isNotEmpty())
                {
                    CustomAutomationData* target = nullptr;

                    // The list holds the slots defined earlier, so a slot can't reach itself or a
                    // later one, and meta connections can't form a cycle. If an ID occurs twice,
                    // the first slot wins.
                    for (auto* s : slotsSoFar)
                    {
                        if (s->getId() == automationId)
                        {
                            target = s;
                            break;
                        }
                    }

                    if (target == nullptr)
                        throw customautomation_detail::ConnectionError{
                            "Can't find automation ID for meta automation: " + automationId};

                    // The connection holds a counted reference, so the target slot lives at least
                    // as long as this connection.
                    connectionList.add(new MetaConnection(target));
                }
                else if (cableId.isNotEmpty())
                {
                    using RoutingManager = weavenet::routing::GlobalRoutingManager;
                    auto manager = RoutingManager::getOrCreate(mc);
                    auto slot = manager != nullptr
                                    ? manager->getSlotBase(cableId, RoutingManager::SlotBase::SlotType::Cable)
                                    : nullptr;

                    // Without a manager, or if the slot found is not a cable, the connection is
                    // still added, with a null cable. That raises no error: it reports itself as
                    // invalid and its call() does nothing.
                    connectionList.add(new CableConnection(dynamic_cast<RoutingManager::Cable*>(slot.get())));
                }
                else
                {
                    throw customautomation_detail::ConnectionError{"unknown target type: " +
                                                                   juce::JSON::toString(e, true, 15)};
                }
            }
        }
        catch (const customautomation_detail::ConnectionError& error)
        {
            // Entries after the bad one are not read. The connections made before it stay in the
            // list, so the result has to be checked to tell a partly built slot from a complete
            // one.
            result = juce::Result::fail(error.message);
            allMade = false;
        }

        // cables reach the slot only from a complete description
        if (allMade)
            for (auto* con : connectionList)
                if (auto* cc = dynamic_cast<CableConnection*>(con))
                    cc->ownerSlot = this;
    }

    // Checked last, so a missing ID replaces any connection error reported above.
    if (id.isEmpty())
        result = juce::Result::fail("No ID");

    // Puts the starting value into the source without notifying anyone.
    valueSource->setValue(lastValue.load(), dispatch::DispatchType::dontSendNotification);
}

CustomAutomationData::~CustomAutomationData()
{
    // The order matters. Once the weak references are cleared, a cable value finds no ownerSlot
    // and is dropped. Then the connections go, which takes them off their cables, and the value
    // source goes after them.
    masterReference.clear();
    connectionList.clear();
    valueSource.reset();
}

void CustomAutomationData::call(float newValue, juce::NotificationType n, const ConnectionFilter& filter)
{
    // Has to come before the clamp, since jlimit() would let a NaN through into lastValue and all
    // the connections.
    FloatSanitizers::sanitizeFloatNumber(newValue);
    // With a range of 0 to 1 and a step of 0.25, a value of 1.3 becomes 1 and 0.4 becomes 0.5.
    newValue = range.snapToLegalValue(juce::jlimit(range.start, range.end, newValue));

    // Stored before the connections run, so code they reach already reads the new value from
    // getLastValue().
    lastValue = newValue;

    if (n != juce::dontSendNotification)
    {
        for (auto* c : connectionList)
            if (!filter || filter(c))
                c->call(newValue, n);
    }

    // Runs for silent calls too, so that the source holds the same value as lastValue; only the
    // dispatch type differs.
    valueSource->setValue(newValue, toDispatchType(n));
}

void CustomAutomationData::updateFromConnection(int preferredIndex)
{
    if (connectionList.isEmpty())
        return;

    // With three connections, an index of 7 picks the last one and -1 the first.
    auto c = connectionList[juce::jlimit(0, connectionList.size() - 1, preferredIndex)];
    auto v = c->getLastValue();
    FloatSanitizers::sanitizeFloatNumber(v);

    // Stored as the connection reports it, without the clamping and snapping that call() does.
    lastValue = v;
    valueSource->setValue(v, dispatch::DispatchType::sendNotificationSync);
}

bool CustomAutomationData::isMidiLearnTarget() const
{
    if (!allowMidiAutomation)
        return false;

    // The cast only serves to reach the controller from a const method; the slot itself is not
    // changed.
    auto* mc = const_cast<CustomAutomationData*>(this)->getMainController();

    if (mc == nullptr)
        return false;

    const auto* handler = mc->getMidiAutomationHandler();

    for (int i = 0; i < handler->getNumAssignments(); ++i)
    {
        const auto a = handler->getDataFromIndex(i);

        // Assignments refer to a slot by its index, not by its ID, and entries not in use are
        // passed over.
        if (a.used && a.attribute == index)
            return true;
    }

    return false;
}

} // namespace runa
