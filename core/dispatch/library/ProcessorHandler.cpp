/*
 * Creates the "modules" source manager and adapts its dispatch events to typed callbacks. The
 * handler starts its clock on construction and stops it on destruction. Each listener casts the
 * event source to a Processor, drops the event when that fails, and otherwise hands the processor,
 * with the changed detail where there is one, to its stored function.
 */
#include "core/dispatch/library/ProcessorHandler.h"

#include "core/dispatch/library/Processor.h"

namespace runa
{
namespace dispatch
{
namespace library
{

namespace
{
const juce::Identifier& modulesId()
{
    static const juce::Identifier id("modules");
    return id;
}

// Gives nullptr for a null source or one of another type, so callers must test the result.
Processor* asProcessor(const Listener::EventData& e)
{
    return dynamic_cast<Processor*>(e.source);
}
} // namespace

ProcessorHandler::ProcessorHandler(RootObject& r) : SourceManager(r, HashedCharPtr(modulesId()), false)
{
    startClock();
}

ProcessorHandler::~ProcessorHandler()
{
    stop();
}

//==============================================================================
ProcessorHandler::BypassListener::BypassListener(RootObject& r, ListenerOwner& o, const Function& func)
    : Listener(r, o), f(func)
{
}

ProcessorHandler::BypassListener::~BypassListener()
{
    // Disconnects while f still exists and slotChanged() still resolves to this class; both are
    // gone once the base destructor runs.
    removeAllConnections();
}

void ProcessorHandler::BypassListener::slotChanged(const EventData& e)
{
    // The flag is read from the processor at delivery; the event itself does not supply it.
    if (auto* p = asProcessor(e))
        f(p, p->isBypassed());
}

//==============================================================================
ProcessorHandler::AttributeListener::AttributeListener(RootObject& r, ListenerOwner& o, const Function& func)
    : Listener(r, o), f(func)
{
}

ProcessorHandler::AttributeListener::~AttributeListener()
{
    removeAllConnections();
}

void ProcessorHandler::AttributeListener::slotChanged(const EventData& e)
{
    auto* p = asProcessor(e);

    if (p == nullptr)
        return;

    // Attributes start at slot group 3, 32 to a group: group 4, slot 5 gives (4 - 3) * 32 + 5 =
    // attribute 37.
    const int offset = (static_cast<int>(e.slotGroupIndex) - 3) * 32;

    if (e.type == EventType::ListenerToSingleSlot)
    {
        f(p, static_cast<std::uint16_t>(offset + e.slotIndex));
        return;
    }

    if (e.changedSlots.isEmpty())
        return;

    // Bit positions are relative to the group, so the offset is added here too.
    for (int i = 0; i < 32; ++i)
        if (e.changedSlots.isBitSet(i))
            f(p, static_cast<std::uint16_t>(offset + i));
}

//==============================================================================
ProcessorHandler::NameAndColourListener::NameAndColourListener(RootObject& r, ListenerOwner& o, const Function& func)
    : Listener(r, o), f(func)
{
}

ProcessorHandler::NameAndColourListener::~NameAndColourListener()
{
    removeAllConnections();
}

void ProcessorHandler::NameAndColourListener::slotChanged(const EventData& e)
{
    if (auto* p = asProcessor(e))
        f(p);
}

//==============================================================================
ProcessorHandler::OtherChangeListener::OtherChangeListener(RootObject& r, ListenerOwner& o, const Function& func,
                                                           std::uint8_t filter)
    : Listener(r, o), f(func), slotFilter(filter)
{
}

ProcessorHandler::OtherChangeListener::~OtherChangeListener()
{
    removeAllConnections();
}

void ProcessorHandler::OtherChangeListener::slotChanged(const EventData& e)
{
    if (e.slotGroupIndex != Processor::OtherGroup)
        return;

    // As 0 switches the filter off, slot 0 cannot be selected alone.
    if (slotFilter != 0 && e.slotIndex != slotFilter)
        return;

    if (auto* p = asProcessor(e))
        f(p);
}

} // namespace library
} // namespace dispatch
} // namespace runa
