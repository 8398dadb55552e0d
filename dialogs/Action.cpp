#include "dialogs/Action.h"

namespace runa::multipage::factory
{

Action::Action(Dialog& d, int width, const juce::var& obj) : PageBase(d, width, obj)
{
    if (auto* o = obj.getDynamicObject(); o != nullptr && !o->hasProperty("EventTrigger"))
        o->setProperty("EventTrigger", "OnPageLoad");
}

Action::~Action()
{
    masterReference.clear();
}

void Action::perform()
{
    if (actionCallback)
        result = actionCallback(this, stateObject);
}

} // namespace runa::multipage::factory
