#pragma once

#include "core/dispatch/RootObject.h"
#include "core/dispatch/library/CustomAutomationSourceManager.h"
#include "core/dispatch/library/ProcessorHandler.h"
#include "core/events/EventIdHandler.h"
#include "core/events/RunaEventBuffer.h"
#include "core/objects/ControlledObject.h"
#include "core/objects/UpdateDispatcher.h"
#include "core/threads/PooledUIUpdater.h"

#include <juce_data_structures/juce_data_structures.h>

namespace runa
{

/** The central engine object that every module and service refers to.

    Members are built in a fixed order, later ones taking earlier ones in
    their constructors: the pooled UI updater, the dispatch root over it, the
    "modules" source manager and the "automation" source manager on the
    root, the undo manager, the event buffers with the event id handler over
    the master buffer, and the update dispatcher.
*/
class MainController
{
public:
    static constexpr int UndoManagerUnits = 30000;
    static constexpr int UndoManagerTransactions = 30;

    MainController();

    /** Clears the process-wide current controller, tells every registered
        object that is still alive (in registration order), then empties the
        list. */
    virtual ~MainController();

    /** The controller constructed last and not yet destroyed, or null. */
    static MainController* getCurrentMainController() noexcept;

    //==========================================================================
    /** Appends a weak reference to the list of objects told of the
        controller's end (ControlledObject's constructor calls it). */
    void registerControlledObject(ControlledObject* object);

    /** Removes every weak reference to the object from that list. */
    void unregisterControlledObject(ControlledObject* object);

    int getNumRegisteredObjects() const noexcept { return registeredObjects.size(); }

    //==========================================================================
    PooledUIUpdater* getGlobalUIUpdater() noexcept { return &globalUIUpdater; }
    dispatch::RootObject& getRootDispatcher() noexcept { return rootDispatcher; }
    dispatch::library::ProcessorHandler& getProcessorDispatchHandler() noexcept { return processorHandler; }

    dispatch::library::CustomAutomationSourceManager& getCustomAutomationSourceManager() noexcept
    {
        return customAutomationSourceManager;
    }

    juce::UndoManager* getControlUndoManager() noexcept { return &controlUndoManager; }

    /** The buffer of the block's events. */
    RunaEventBuffer& getMasterEventBuffer() noexcept { return masterEventBuffer; }

    /** The events that leave through MIDI out. */
    RunaEventBuffer& getOutputEventBuffer() noexcept { return outputEventBuffer; }

    EventIdHandler& getEventHandler() noexcept { return eventIdHandler; }
    UpdateDispatcher* getUpdateDispatcher() noexcept { return &updateDispatcher; }

    MainController(const MainController&) = delete;
    MainController& operator=(const MainController&) = delete;

private:
    juce::Array<juce::WeakReference<ControlledObject>> registeredObjects;

    PooledUIUpdater globalUIUpdater;
    dispatch::RootObject rootDispatcher;
    dispatch::library::ProcessorHandler processorHandler;
    dispatch::library::CustomAutomationSourceManager customAutomationSourceManager;

    juce::UndoManager controlUndoManager;

    RunaEventBuffer masterEventBuffer;
    RunaEventBuffer outputEventBuffer;
    EventIdHandler eventIdHandler;

    UpdateDispatcher updateDispatcher;
};

} // namespace runa
