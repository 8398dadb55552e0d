#pragma once

#include <cstdint>

namespace runa
{
namespace dispatch
{

/** The notification kind passed with every change message. */
enum class DispatchType : std::uint8_t
{
    dontSendNotification = 0,           ///< "ignore": no notification
    sendNotification = 1,               ///< "send": every delivery kind, the synchronous one at once
    sendNotificationSync = 2,           ///< "sync": at once, on the sending thread
    sendNotificationAsync = 3,          ///< "async": on the next 30 ms tick
    sendNotificationAsyncHiPriority = 4 ///< "async hiprio": before the async queue on the same tick
};

/** The state of the root, of source managers, sources and listener queues. */
enum class State : int
{
    Running = 1,
    Suspended = 2,
    Shutdown = 4
};

/** The kind of an event record and of a listener registration. Queues emit
    only SlotChange; 0..5 appear only in the event-record text form. */
enum class EventType : std::uint8_t
{
    Nop = 0,
    Warning = 1,
    LogString = 2,
    LogRawBytes = 3,
    SourceAdded = 4,
    SourceRemoved = 5,
    SlotChange = 6,
    ListenerToSlotGroups = 8,
    ListenerToSlotGroup = 9,
    ListenerToSingleSlot = 10,
    ListenerToSlotSet = 11,
    ListenerToAllSources = 12
};

} // namespace dispatch
} // namespace runa
