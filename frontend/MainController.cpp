#include "frontend/MainController.h"

#include <atomic>

namespace runa
{

namespace
{
std::atomic<MainController*> currentController{nullptr};
} // namespace

MainController::MainController()
    : rootDispatcher(&globalUIUpdater), processorHandler(rootDispatcher), customAutomationSourceManager(rootDispatcher),
      controlUndoManager(UndoManagerUnits, UndoManagerTransactions), eventIdHandler(masterEventBuffer),
      updateDispatcher(this)
{
    currentController.store(this);
}

MainController::~MainController()
{
    MainController* expected = this;
    currentController.compare_exchange_strong(expected, nullptr);

    // a hook may delete registered objects, so the walk runs over a copy
    const auto objects = registeredObjects;

    for (const auto& ref : objects)
    {
        if (auto* o = ref.get())
        {
            // its destructor must not reach back into this controller
            o->registered = false;
            o->onControllerDestroyed();
        }
    }

    registeredObjects.clear();
}

MainController* MainController::getCurrentMainController() noexcept
{
    return currentController.load();
}

void MainController::registerControlledObject(ControlledObject* object)
{
    if (object != nullptr)
        registeredObjects.add(object);
}

void MainController::unregisterControlledObject(ControlledObject* object)
{
    for (int i = registeredObjects.size(); --i >= 0;)
        if (registeredObjects.getReference(i).get() == object)
            registeredObjects.remove(i);
}

} // namespace runa
