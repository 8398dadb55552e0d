#include "core/objects/ControlledObject.h"

#include "frontend/MainController.h"

namespace runa
{

ControlledObject::ControlledObject(MainController* mc, bool registerAtController)
    : registered(registerAtController && mc != nullptr), controller(mc)
{
    if (registered)
        controller->registerControlledObject(this);
}

ControlledObject::~ControlledObject()
{
    // the controller clears the flag when it goes first
    if (registered)
        controller->unregisterControlledObject(this);

    masterReference.clear();
}

} // namespace runa
