/*
 * Turns macro values into parameter changes and keeps the links between macros and their targets.
 * A new value goes from the broadcaster to one macro, which stores it, scales it to 0..1 and hands
 * it to its connections; they map it through their sweep range and write it to a module or an
 * automation slot. Each macro guards its connection list with its own read/write lock, while the
 * broadcaster guards the listeners with a separate one. Code that adds or removes connections
 * gathers what it needs under the lock and releases it before telling listeners. Saving and
 * loading use a value tree, and a load reports the old connections as removed before it replaces
 * them and the new ones as added afterwards.
 */
#include "frontend/MacroControlBroadcaster.h"

#include "core/util/FloatSanitizers.h"
#include "frontend/AutomationRange.h"
#include "frontend/CustomAutomationData.h"
#include "frontend/MacroSettings.h"
#include "frontend/MainController.h"
#include "frontend/UserPresetHandler.h"
#include "modules/core/Processor.h"
#include "modules/synth/ModulatorSynthChain.h"

#include <juce_events/juce_events.h>

#include <limits>

namespace runa
{

namespace macro_detail
{
// These strings are the saved format. Changing one makes trees saved with the old string fall back
// to the default for that property, or go unfound when it names a child tree.
struct Ids
{
    const juce::Identifier macroControls{"macro_controls"};
    const juce::Identifier macro{"macro"};
    const juce::Identifier name{"name"};
    const juce::Identifier value{"value"};
    const juce::Identifier midiCc{"midi_cc"};
    const juce::Identifier controlledParameter{"controlled_parameter"};
    const juce::Identifier id{"id"};
    const juce::Identifier parameter{"parameter"};
    const juce::Identifier parameterName{"parameter_name"};
    const juce::Identifier min{"min"};
    const juce::Identifier max{"max"};
    const juce::Identifier low{"low"};
    const juce::Identifier high{"high"};
    const juce::Identifier skew{"skew"};
    const juce::Identifier step{"step"};
    const juce::Identifier inverted{"inverted"};
    const juce::Identifier readonly{"readonly"};
    const juce::Identifier converter{"converter"};
};

const Ids& ids()
{
    // Built on the first call, which C++ makes thread-safe for a local static, so no other static
    // object depends on initialisation order to use it.
    static const Ids i;
    return i;
}

juce::String getDefaultName(int macroIndex)
{
    // Indexes count from 0 but names from 1, so index 0 gives "Macro 1".
    return "Macro " + juce::String(macroIndex + 1);
}
/** The write side of a lock when there is one; nothing when the calling
    thread already is the writer. */
struct ScopedOptionalWriteLock
{
    explicit ScopedOptionalWriteLock(ReadWriteSpinLock* l) noexcept : lock(l), entered(l != nullptr && l->enterWrite())
    {
    }

    ~ScopedOptionalWriteLock()
    {
        // Released only if this object took the lock. When the thread was already the writer, the
        // outer scope still needs it.
        if (entered)
            lock->exitWrite();
    }

    ReadWriteSpinLock* lock;
    bool entered;
};
/** A stored index or controller number, kept inside the int range. */
int readWholeNumber(const juce::ValueTree& v, const juce::Identifier& id, int fallback)
{
    // The fallback serves twice: for a missing property and as the last argument of the clamp.
    // Going through double lets a stored number beyond the int range arrive intact before it is
    // limited.
    return FloatSanitizers::toClampedInt(static_cast<double>(v.getProperty(id, fallback)),
                                         std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), fallback);
}
} // namespace macro_detail

//==============================================================================
MacroControlBroadcaster::MacroConnectionListener::~MacroConnectionListener()
{
    // The broadcaster holds listeners weakly, so from here on this one reads as null there and is
    // skipped.
    masterReference.clear();
}

//==============================================================================
MacroControlBroadcaster::MacroControlledParameterData::MacroControlledParameterData(
    Processor* p, int attributeIndexToUse, const juce::String& name, const juce::String& converterToUse,
    juce::NormalisableRange<double> range, bool isReadOnly)
    : ControlledObject(p != nullptr ? p->getMainController() : nullptr),
      processorId(p != nullptr ? p->getId() : juce::String()), attributeIndex(attributeIndexToUse), parameterName(name),
      converter(converterToUse), processor(p), fullRange(range), sweepRange(range), readOnly(isReadOnly)
{
}

// Leaves the index at -1 and the module null, so applyMacroValue() does nothing until
// loadFromValueTree() has found a target.
MacroControlBroadcaster::MacroControlledParameterData::MacroControlledParameterData(MainController* mc)
    : ControlledObject(mc)
{
}

MacroControlBroadcaster::MacroControlledParameterData::~MacroControlledParameterData()
{
    masterReference.clear();
}

Processor* MacroControlBroadcaster::MacroControlledParameterData::getProcessor() const noexcept
{
    // Null once the module has been deleted, because the reference is weak. Callers have to check
    // it each time.
    return processor.get();
}

void MacroControlBroadcaster::MacroControlledParameterData::setInverted(bool shouldBeInverted) noexcept
{
    // The lock is null until a macro adopts the connection, and then nothing is locked. After
    // that, the write waits for a setValue() in progress, so one pass never sees the flag change
    // halfway.
    const macro_detail::ScopedOptionalWriteLock sl(ownerLock);
    inverted = shouldBeInverted;
}

void MacroControlBroadcaster::MacroControlledParameterData::setSweepStart(double newStart) noexcept
{
    const macro_detail::ScopedOptionalWriteLock sl(ownerLock);
    // Changes one end only. Skew, step and the full range stay as they are, and the new start is
    // not compared with the end.
    sweepRange.start = newStart;
}

void MacroControlBroadcaster::MacroControlledParameterData::setSweepEnd(double newEnd) noexcept
{
    const macro_detail::ScopedOptionalWriteLock sl(ownerLock);
    sweepRange.end = newEnd;
}

// Takes no lock itself: setValue() calls it with the macro's read lock held, which keeps the sweep
// range and the inversion flag steady while they are read.
void MacroControlBroadcaster::MacroControlledParameterData::applyMacroValue(double normalisedMacroValue)
{
    auto* p = processor.get();

    if (p == nullptr)
        return;

    // Inversion comes first and the limit after it, so an overshoot still lands on the right end.
    // With a linear sweep of 0..10 and inversion, 0.25 becomes 0.75 and gives 7.5, while 1.2
    // becomes -0.2, is limited to 0 and gives 0.
    const auto x = inverted ? 1.0 - normalisedMacroValue : normalisedMacroValue;
    auto y = static_cast<float>(sweepRange.convertFrom0to1(juce::jlimit(0.0, 1.0, x)));

    // a broken stored sweep range must not reach the target as NaN
    FloatSanitizers::sanitizeFloatNumber(y);

    // For custom automation the index counts slots of the preset handler, not attributes of the
    // module. It must therefore never reach setAttribute(), even when the slot no longer exists.
    if (customAutomation)
    {
        if (auto* mc = getMainController())
            if (auto slot = mc->getUserPresetHandler().getCustomAutomationData(attributeIndex))
                slot->call(y, juce::sendNotificationSync);

        return;
    }

    // Only a read-only connection sends a notification along with the change; the others set the
    // attribute silently.
    p->setAttribute(attributeIndex, y,
                    readOnly ? dispatch::DispatchType::sendNotificationSync
                             : dispatch::DispatchType::dontSendNotification);
}

juce::ValueTree MacroControlBroadcaster::MacroControlledParameterData::saveToValueTree() const
{
    const auto& i = macro_detail::ids();
    juce::ValueTree v(i.controlledParameter);

    auto* p = processor.get();

    // Asks the live module first, so that its current ID is saved. The ID remembered from loading
    // is used only when the module is gone.
    v.setProperty(i.id, p != nullptr ? p->getId() : processorId, nullptr);
    v.setProperty(i.parameter, attributeIndex, nullptr);
    v.setProperty(i.parameterName, parameterName, nullptr);
    v.setProperty(i.min, fullRange.start, nullptr);
    v.setProperty(i.max, fullRange.end, nullptr);
    v.setProperty(i.low, sweepRange.start, nullptr);
    v.setProperty(i.high, sweepRange.end, nullptr);
    // One skew is stored for both ranges and loading gives it to both. The custom automation flag
    // is not stored at all; loading derives it from the parameter name.
    v.setProperty(i.skew, sweepRange.skew, nullptr);
    v.setProperty(i.step, sweepRange.interval, nullptr);
    v.setProperty(i.inverted, inverted, nullptr);
    v.setProperty(i.readonly, readOnly, nullptr);
    v.setProperty(i.converter, converter, nullptr);
    return v;
}

// Restores the plain fields first, then looks up the module by ID, and last checks that the stored
// index still belongs to the stored name. The lookup needs the ID and the check needs the module,
// so the order matters.
void MacroControlBroadcaster::MacroControlledParameterData::loadFromValueTree(const juce::ValueTree& v)
{
    const auto& i = macro_detail::ids();

    processorId = v.getProperty(i.id, juce::String()).toString();
    attributeIndex = macro_detail::readWholeNumber(v, i.parameter, -1);
    parameterName = v.getProperty(i.parameterName, juce::String()).toString();

    const double skew = v.getProperty(i.skew, 1.0);

    // A tree without these properties gives a linear 0..1 sweep with no step.
    sweepRange =
        makeAutomationRange(v.getProperty(i.low, 0.0), v.getProperty(i.high, 1.0), v.getProperty(i.step, 0.0), skew);
    // The step belongs to the sweep only, so the full range gets 0.
    fullRange = makeAutomationRange(v.getProperty(i.min, 0.0), v.getProperty(i.max, 1.0), 0.0, skew);

    inverted = v.getProperty(i.inverted, false);
    readOnly = v.getProperty(i.readonly, true);
    converter = v.getProperty(i.converter, juce::String()).toString();

    auto* mc = getMainController();
    auto* p = mc != nullptr ? findProcessorInSubtree(mc->getMainSynthChain(), processorId) : nullptr;
    processor = p;

    // Stops when there is no module to drive or when index and name still agree. Past this point
    // the main controller is known to exist, since the module was found through it.
    if (p == nullptr || p->getParameterId(attributeIndex).toString() == parameterName)
        return;

    // the stored index names another parameter now: follow the name
    auto& handler = mc->getUserPresetHandler();

    if (handler.isUsingCustomUserPresetModel())
    {
        if (parameterName.isNotEmpty())
        {
            const int slotIndex = handler.getCustomAutomationIndex(parameterName);

            // A name with no slot leaves the connection as an ordinary one with its stored index.
            if (slotIndex != -1)
            {
                attributeIndex = slotIndex;
                customAutomation = true;
            }
        }

        return;
    }

    // If "Gain" was stored with index 3 and the module now has it at 5, the connection moves to 5.
    // When no attribute has the name, the stored index stays.
    for (int a = 0; a < p->getNumAttributes(); ++a)
    {
        if (p->getParameterId(a).toString() == parameterName)
        {
            attributeIndex = a;
            return;
        }
    }
}

//==============================================================================
MacroControlBroadcaster::MacroControlData::MacroControlData(int index, MacroControlBroadcaster& b, MainController* mc)
    : ControlledObject(mc), broadcaster(b), macroIndex(index), name(macro_detail::getDefaultName(index))
{
}

MacroControlBroadcaster::MacroControlData::~MacroControlData()
{
    masterReference.clear();
}

// May be called from the audio thread, so it only reads the list. The connections are driven
// inside the read lock, and a thread that wants to change the list waits until all of them are
// done.
void MacroControlBroadcaster::MacroControlData::setValue(float newValue)
{
    // Atomic and set before the lock is taken, so getCurrentValue() needs no lock and can show the
    // new value before the targets have it.
    currentValue = newValue;

    ReadWriteSpinLock::ScopedReadLock sl(connectionLock);

    // 127 gives 1.0 and 63.5 gives 0.5. Values outside the scale are not limited here but in
    // applyMacroValue().
    const auto n = static_cast<double>(newValue / 127.0f);

    for (auto& c : connections)
        c->applyMacroValue(n);
}

// Takes no lock. The caller must hold the connection lock for as long as it uses the pointer,
// because a removal on another thread destroys the object.
MacroControlBroadcaster::MacroControlledParameterData*
MacroControlBroadcaster::MacroControlData::getConnection(int index) const noexcept
{
    return juce::isPositiveAndBelow(index, getNumConnections()) ? connections[static_cast<size_t>(index)].get()
                                                                : nullptr;
}

MacroControlBroadcaster::MacroControlledParameterData*
MacroControlBroadcaster::MacroControlData::getParameterWithProcessor(Processor* p, int attributeIndex) const noexcept
{
    // The first match wins if there are duplicates. A null module matches connections whose module
    // has been deleted. The caller holds the lock here too.
    for (auto& c : connections)
        if (c->getProcessor() == p && c->getAttributeIndex() == attributeIndex)
            return c.get();

    return nullptr;
}

void MacroControlBroadcaster::MacroControlData::addConnection(Processor* p, int attributeIndex,
                                                              const juce::String& parameterName,
                                                              const juce::String& converter,
                                                              juce::NormalisableRange<double> range, bool readOnly,
                                                              bool customAutomation, juce::NotificationType n)
{
    auto* mc = getMainController();

    if (mc != nullptr && mc->getMacroSettings().isExclusive())
    {
        juce::Array<int> others;

        {
            ReadWriteSpinLock::ScopedReadLock sl(connectionLock);

            for (int i = 1; i < getNumConnections(); ++i)
                others.add(i);
        }

        removeConnections(others, juce::sendNotificationAsync);
    }

    // Built and configured before the lock is taken, so the write lock covers little more than the
    // insertion.
    auto c =
        std::make_unique<MacroControlledParameterData>(p, attributeIndex, parameterName, converter, range, readOnly);
    c->setCustomAutomation(customAutomation);
    // Must be set before the connection enters the list. From then on other threads can reach it,
    // and its setters need the lock to exclude setValue().
    c->setOwnerLock(&connectionLock);

    {
        ReadWriteSpinLock::ScopedWriteLock sl(connectionLock);
        connections.push_back(std::move(c));
    }

    // Sent after the lock is released, since listeners called synchronously may want to read the
    // connections.
    broadcaster.notifyConnectionChange(macroIndex, p, attributeIndex, true, n);
}

void MacroControlBroadcaster::MacroControlData::removeConnection(int index, juce::NotificationType n)
{
    removeConnections({index}, n);
}

// Finds the first connection that fits and removes only that one. The two kinds are matched
// differently: custom automation by the slot the name resolves to, ignoring the module, and
// ordinary ones by stored name plus the module, where null accepts any module.
void MacroControlBroadcaster::MacroControlData::removeConnectionByName(const juce::String& parameterName, Processor* p,
                                                                       juce::NotificationType n)
{
    auto* mc = getMainController();
    int found = -1;

    {
        ReadWriteSpinLock::ScopedReadLock sl(connectionLock);

        for (int i = 0; i < getNumConnections() && found == -1; ++i)
        {
            auto& c = *connections[static_cast<size_t>(i)];

            if (c.isCustomAutomation())
            {
                if (mc != nullptr && parameterName.isNotEmpty() &&
                    mc->getUserPresetHandler().getCustomAutomationIndex(parameterName) == c.getAttributeIndex())
                    found = i;
            }
            else if (c.getParameterName() == parameterName && (p == nullptr || p == c.getProcessor()))
            {
                found = i;
            }
        }
    }

    // Done outside the read lock because removeConnections() takes the write lock on the same
    // object.
    if (found != -1)
        removeConnection(found, n);
}

// Works in four steps: note the targets, tell listeners, take the connections out under the write
// lock, then destroy them. Synchronous listeners therefore still find the connection in the list
// when they hear that it goes.
void MacroControlBroadcaster::MacroControlData::removeConnections(const juce::Array<int>& indexes,
                                                                  juce::NotificationType n)
{
    if (indexes.isEmpty())
        return;

    struct RemovedTarget
    {
        juce::WeakReference<Processor> processor;
        int attributeIndex;
    };

    // Holds weak references instead of connection pointers, because the list is unlocked while
    // these are used. Connections whose module is already gone get no entry and are removed
    // without a message.
    std::vector<RemovedTarget> targets;

    {
        ReadWriteSpinLock::ScopedReadLock sl(connectionLock);

        for (auto i : indexes)
            if (auto* c = getConnection(i))
                if (auto* p = c->getProcessor())
                    targets.push_back({p, c->getAttributeIndex()});
    }

    // listeners read the connections again: tell them without holding the
    // read lock, or a writer waiting on another thread deadlocks us both
    for (const auto& t : targets)
    {
        // Checked again for each target, as a module may have been deleted since the list was
        // made.
        if (auto* p = t.processor.get())
        {
            p->sendChangeMessage(1, dispatch::DispatchType::sendNotificationAsync);
            broadcaster.notifyConnectionChange(macroIndex, p, t.attributeIndex, false, n);
        }
    }

    std::vector<std::unique_ptr<MacroControlledParameterData>> removed;

    {
        ReadWriteSpinLock::ScopedWriteLock sl(connectionLock);

        // Taken entries leave a null behind, so the indexes stay valid until the erase below and a
        // repeated index is skipped. From a, b, c, d with the indexes 1, 1, 3 this takes b and d,
        // and the erase leaves a, c.
        for (auto i : indexes)
            if (juce::isPositiveAndBelow(i, getNumConnections()) && connections[static_cast<size_t>(i)] != nullptr)
                removed.push_back(std::move(connections[static_cast<size_t>(i)]));

        connections.erase(std::remove(connections.begin(), connections.end(), nullptr), connections.end());
    }

    // Destroyed after the write lock is released, so a setValue() on another thread does not wait
    // for the clean-up.
    while (!removed.empty())
        removed.pop_back();
}

void MacroControlBroadcaster::MacroControlData::removeConnectionsOfProcessor(Processor* p)
{
    juce::Array<int> indexes;

    {
        // Only the indexes are collected under the lock, since removeConnections() does its own
        // locking. Passing null collects the connections whose module has been deleted.
        ReadWriteSpinLock::ScopedReadLock sl(connectionLock);

        for (int i = 0; i < getNumConnections(); ++i)
            if (connections[static_cast<size_t>(i)]->getProcessor() == p)
                indexes.add(i);
    }

    removeConnections(indexes, juce::sendNotificationAsync);
}

juce::ValueTree MacroControlBroadcaster::MacroControlData::saveToValueTree() const
{
    const auto& i = macro_detail::ids();
    juce::ValueTree v(i.macro);

    v.setProperty(i.name, name, nullptr);
    v.setProperty(i.value, currentValue.load(), nullptr);
    v.setProperty(i.midiCc, midiController, nullptr);

    ReadWriteSpinLock::ScopedReadLock sl(connectionLock);

    // Connections without a living module are left out, so a save and load drops them for good.
    for (auto& c : connections)
        if (c->getProcessor() != nullptr)
            v.appendChild(c->saveToValueTree(), nullptr);

    return v;
}

// Replaces the value, the MIDI controller and all connections, and the name if allowed. Connection
// listeners hear nothing from here; loadMacros() reports the change before and after it.
void MacroControlBroadcaster::MacroControlData::loadFromValueTree(const juce::ValueTree& v)
{
    const auto& i = macro_detail::ids();
    auto* mc = getMainController();

    currentValue = 0.0f;

    // With front-end macros enabled the present name is kept and the stored one ignored.
    if (mc == nullptr || !mc->getMacroSettings().areFrontEndMacrosEnabled())
        name = v.getProperty(i.name, macro_detail::getDefaultName(macroIndex)).toString();

    // Drives the connections still in place, not the ones read below. Those receive the value when
    // setValue() runs again, which loadMacros() does after loading.
    setValue(static_cast<float>(v.getProperty(i.value, 0.0)));
    midiController = macro_detail::readWholeNumber(v, i.midiCc, -1);

    // The tree is read and the modules are looked up before the lock is taken. Under the write
    // lock there is only a swap, so the audio thread waits as briefly as possible.
    std::vector<std::unique_ptr<MacroControlledParameterData>> newConnections;

    for (const auto& child : v)
    {
        auto c = std::make_unique<MacroControlledParameterData>(mc);
        c->loadFromValueTree(child);
        // Set before the swap makes the connection visible to other threads.
        c->setOwnerLock(&connectionLock);
        newConnections.push_back(std::move(c));
    }

    {
        ReadWriteSpinLock::ScopedWriteLock sl(connectionLock);
        connections.swap(newConnections);
    }

    // the old connections go outside the lock
    newConnections.clear();
}

//==============================================================================
MacroControlBroadcaster::MacroControlBroadcaster(ModulatorSynthChain* chain) : ownerChain(chain)
{
    auto* p = getOwnerProcessor();
    auto* mc = p != nullptr ? p->getMainController() : nullptr;

    // The list keeps exactly this size until the destructor, which is why the loops up to
    // NumMacros index it without a check.
    for (int i = 0; i < NumMacros; ++i)
        macros.push_back(std::make_unique<MacroControlData>(i, *this, mc));
}

// Weak references go first, so that asynchronous callbacks still waiting find null and do nothing.
// The macro settings are reset only if they point at this chain, and the macros are destroyed
// before the listener list.
MacroControlBroadcaster::~MacroControlBroadcaster()
{
    masterReference.clear();

    // modules destroyed after this part must not reach the macros
    if (auto* p = getOwnerProcessor())
        if (auto* mc = p->getMainController())
            if (mc->getMacroSettings().getMacroChain() == ownerChain)
                mc->getMacroSettings().setMacroChain(nullptr);

    macros.clear();

    const juce::ScopedLock sl(listenerLock);
    listeners.clear();
}

Processor* MacroControlBroadcaster::getOwnerProcessor() const noexcept
{
    // The conversion to the base class needs the full chain type, which the header only declares.
    return ownerChain;
}

MacroControlBroadcaster::MacroControlData* MacroControlBroadcaster::getMacroControlData(int index) const noexcept
{
    return juce::isPositiveAndBelow(index, static_cast<int>(macros.size())) ? macros[static_cast<size_t>(index)].get()
                                                                            : nullptr;
}

void MacroControlBroadcaster::sendOwnerChangeMessage()
{
    if (auto* p = getOwnerProcessor())
        p->sendChangeMessage(1, dispatch::DispatchType::sendNotificationAsync);
}

void MacroControlBroadcaster::setMacroControl(int macroIndex, float value, juce::NotificationType n)
{
    // An index outside the macros gives null, and the call then has no effect.
    auto* macro = getMacroControlData(macroIndex);

    if (macro == nullptr)
        return;

    macro->setValue(value);

    // A synchronous request sets the value but sends no message from the chain, just like no
    // notification at all.
    if (n == juce::sendNotificationAsync || n == juce::sendNotification)
        sendOwnerChangeMessage();
}

void MacroControlBroadcaster::connectParameter(int macroIndex, const juce::String& processorId, int attributeIndex,
                                               const juce::String& parameterName, const juce::String& converter,
                                               juce::NormalisableRange<double> range, bool readOnly)
{
    auto* target = getMacroControlData(macroIndex);
    auto* p = findProcessorInSubtree(getOwnerProcessor(), processorId);

    // Checked before anything is removed, so a wrong index or an unknown module ID leaves the
    // existing connections alone.
    if (target == nullptr || p == nullptr)
        return;

    // The target macro is searched as well, so connecting the same parameter to it again replaces
    // the old connection instead of adding a second.
    for (auto& m : macros)
    {
        bool connected = false;

        {
            // The scope ends before the removal below, which needs the write lock on the same
            // macro.
            ReadWriteSpinLock::ScopedReadLock sl(m->getConnectionLock());
            connected = m->getParameterWithProcessor(p, attributeIndex) != nullptr;
        }

        if (connected)
            m->removeConnectionByName(parameterName, nullptr, juce::sendNotificationAsync);
    }

    target->addConnection(p, attributeIndex, parameterName, converter, range, readOnly, false,
                          juce::sendNotificationSync);

    p->sendChangeMessage(1, dispatch::DispatchType::sendNotificationAsync);
    sendOwnerChangeMessage();
}

int MacroControlBroadcaster::findMacroForAttribute(const Processor* p, int attributeIndex) const
{
    for (int i = 0; i < NumMacros; ++i)
    {
        auto& m = *macros[static_cast<size_t>(i)];
        ReadWriteSpinLock::ScopedReadLock sl(m.getConnectionLock());

        for (int c = 0; c < m.getNumConnections(); ++c)
        {
            auto* con = m.getConnection(c);

            // Custom automation has to be excluded because its index means a slot: slot 2 would
            // otherwise pass for attribute 2 of the same module.
            if (!con->isCustomAutomation() && con->getProcessor() == p && con->getAttributeIndex() == attributeIndex)
                return i;
        }
    }

    return -1;
}

int MacroControlBroadcaster::findMacroForCustomAutomation(const juce::Identifier& id) const
{
    auto* p = getOwnerProcessor();
    auto* mc = p != nullptr ? p->getMainController() : nullptr;

    if (mc == nullptr)
        return -1;

    const auto idText = id.toString();
    auto& handler = mc->getUserPresetHandler();

    for (int i = 0; i < NumMacros; ++i)
    {
        auto& m = *macros[static_cast<size_t>(i)];
        ReadWriteSpinLock::ScopedReadLock sl(m.getConnectionLock());

        for (int c = 0; c < m.getNumConnections(); ++c)
        {
            auto* con = m.getConnection(c);

            if (!con->isCustomAutomation())
                continue;

            // An index without a slot is passed over and the search goes on.
            if (auto slot = handler.getCustomAutomationData(con->getAttributeIndex()))
                if (slot->getId() == idText)
                    return i;
        }
    }

    return -1;
}

void MacroControlBroadcaster::addMacroConnectionListener(MacroConnectionListener* l)
{
    const juce::ScopedLock sl(listenerLock);

    // A listener that is already registered is not added again, so it gets one call per change.
    for (const auto& r : listeners)
        if (r.get() == l)
            return;

    listeners.add(l);
}

void MacroControlBroadcaster::removeMacroConnectionListener(MacroConnectionListener* l)
{
    const juce::ScopedLock sl(listenerLock);

    // Runs backwards because removing an entry shifts the later ones down, and a forward loop
    // would step over the next.
    for (int i = listeners.size(); --i >= 0;)
        if (listeners.getReference(i).get() == l)
            listeners.remove(i);
}

// The asynchronous form posts itself to the message thread and comes back here as a synchronous
// call. Any other type except dontSendNotification calls the listeners at once on the current
// thread.
void MacroControlBroadcaster::notifyConnectionChange(int macroIndex, Processor* p, int attributeIndex, bool wasAdded,
                                                     juce::NotificationType n)
{
    if (n == juce::dontSendNotification)
        return;

    if (n == juce::sendNotificationAsync)
    {
        // Both objects may be deleted before the message arrives. The weak references turn that
        // case into a dropped notification.
        juce::WeakReference<MacroControlBroadcaster> safeThis(this);
        juce::WeakReference<Processor> safeProcessor(p);

        juce::MessageManager::callAsync(
            [safeThis, safeProcessor, macroIndex, attributeIndex, wasAdded]()
            {
                auto* b = safeThis.get();
                auto* processor = safeProcessor.get();

                if (b != nullptr && processor != nullptr)
                    b->notifyConnectionChange(macroIndex, processor, attributeIndex, wasAdded,
                                              juce::sendNotificationSync);
            });

        return;
    }

    // Held during the calls, so removing a listener from another thread waits until this round is
    // over.
    const juce::ScopedLock sl(listenerLock);

    for (const auto& r : listeners)
        if (auto* l = r.get())
            l->macroConnectionUpdated(macroIndex, p, attributeIndex, wasAdded);
}

// Copies the connections now and reports them later on the message thread. That lets loadMacros()
// call it with false just before it replaces them, and listeners still hear about the old ones.
void MacroControlBroadcaster::notifyAllConnections(bool wasAdded)
{
    struct Entry
    {
        int macroIndex;
        juce::WeakReference<Processor> processor;
        int attributeIndex;
    };

    std::vector<Entry> entries;

    for (int i = 0; i < NumMacros; ++i)
    {
        auto& m = *macros[static_cast<size_t>(i)];
        ReadWriteSpinLock::ScopedReadLock sl(m.getConnectionLock());

        for (int c = 0; c < m.getNumConnections(); ++c)
        {
            auto* con = m.getConnection(c);
            // Stored as a weak reference, which is null for a lost module; the callback then skips
            // the entry.
            entries.push_back({i, con->getProcessor(), con->getAttributeIndex()});
        }
    }

    if (entries.empty())
        return;

    juce::WeakReference<MacroControlBroadcaster> safeThis(this);

    juce::MessageManager::callAsync(
        [safeThis, entries, wasAdded]()
        {
            auto* b = safeThis.get();

            if (b == nullptr)
                return;

            const juce::ScopedLock sl(b->listenerLock);

            for (const auto& e : entries)
            {
                auto* p = e.processor.get();

                if (p == nullptr)
                    continue;

                for (const auto& r : b->listeners)
                    if (auto* l = r.get())
                        l->macroConnectionUpdated(e.macroIndex, p, e.attributeIndex, wasAdded);
            }
        });
}

void MacroControlBroadcaster::saveMacros(juce::ValueTree& v) const
{
    juce::ValueTree mcTree(macro_detail::ids().macroControls);

    for (auto& m : macros)
        mcTree.appendChild(m->saveToValueTree(), nullptr);

    // Appends without looking for an existing child. Saving twice into one tree leaves two, and
    // loading reads the first.
    v.appendChild(mcTree, nullptr);
}

void MacroControlBroadcaster::loadMacros(const juce::ValueTree& v, bool loadValues)
{
    const auto mcTree = v.getChildWithName(macro_detail::ids().macroControls);

    // A tree without macro data changes nothing; the present macros are not reset.
    if (!mcTree.isValid())
        return;

    // Has to come before the loop, which throws away the connections it reports.
    notifyAllConnections(false);

    // Macros are matched by position. With three stored macros only the first three change, and
    // stored ones beyond NumMacros are ignored.
    for (int i = 0; i < juce::jmin(mcTree.getNumChildren(), NumMacros); ++i)
        macros[static_cast<size_t>(i)]->loadFromValueTree(mcTree.getChild(i));

    notifyAllConnections(true);

    // Each macro set its value before its new connections were in place, so the value is sent once
    // more to bring the new targets in line.
    for (auto& m : macros)
    {
        m->setValue(m->getCurrentValue());
        sendOwnerChangeMessage();
    }

    if (loadValues)
        loadMacroValues(v);
}

// Changes values only and drives the existing connections; names, controllers and links stay. A
// stored macro without a value counts as 0.
void MacroControlBroadcaster::loadMacroValues(const juce::ValueTree& v)
{
    const auto mcTree = v.getChildWithName(macro_detail::ids().macroControls);

    if (!mcTree.isValid())
        return;

    for (int i = 0; i < juce::jmin(mcTree.getNumChildren(), NumMacros); ++i)
    {
        macros[static_cast<size_t>(i)]->setValue(
            static_cast<float>(mcTree.getChild(i).getProperty(macro_detail::ids().value, 0.0)));
        sendOwnerChangeMessage();
    }
}

void MacroControlBroadcaster::resetMacro(int macroIndex)
{
    auto* m = getMacroControlData(macroIndex);

    if (m == nullptr)
        return;

    // A temporary macro supplies the defaults: value 0, no MIDI controller, no connections and the
    // numbered name. Loading its tree reuses the locking of a normal load, including the rule that
    // can keep the present name.
    const MacroControlData fresh(macroIndex, *this, m->getMainController());
    m->loadFromValueTree(fresh.saveToValueTree());
    sendOwnerChangeMessage();
}

void MacroControlBroadcaster::resetAllMacros()
{
    for (int i = 0; i < NumMacros; ++i)
        resetMacro(i);
}

Processor* MacroControlBroadcaster::findProcessorInSubtree(Processor* root, const juce::String& id)
{
    // Ends the recursion for a null child as well as for a null start, so callers may pass an
    // owner that does not exist.
    if (root == nullptr)
        return nullptr;

    if (root->getId() == id)
        return root;

    for (int i = 0; i < root->getNumChildren(); ++i)
        if (auto* found = findProcessorInSubtree(root->getChild(i), id))
            return found;

    return nullptr;
}

} // namespace runa
