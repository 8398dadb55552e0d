#pragma once

#include <juce_core/juce_core.h>

namespace runa
{

class MainController;

/** Base of every object that needs the main controller.

    Holds the controller pointer (which never changes and may be null) and,
    when asked to at construction, registers with the controller's list of
    controlled objects so that it is told through onControllerDestroyed()
    when the controller goes. Most objects, modules among them, do not
    register.
*/
class ControlledObject
{
public:
    explicit ControlledObject(MainController* controller, bool registerAtController = false);
    virtual ~ControlledObject();

    /** Called once on registered objects while the controller is destroyed;
        the stored pointer is not cleared. Does nothing by default. */
    virtual void onControllerDestroyed() {}

    MainController* getMainController() noexcept { return controller; }
    const MainController* getMainController() const noexcept { return controller; }

private:
    friend class MainController;

    JUCE_DECLARE_WEAK_REFERENCEABLE(ControlledObject)

    bool registered;
    MainController* const controller;

    JUCE_DECLARE_NON_COPYABLE(ControlledObject)
};

} // namespace runa
