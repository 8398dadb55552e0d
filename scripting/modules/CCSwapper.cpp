/*
 * Rewrites the number of an incoming controller event in place, so that either of two
 * knob-selected numbers turns into the other. Other controllers pass unchanged.
 */
#include "scripting/modules/CCSwapper.h"

#include "core/util/StoredNumber.h"
#include "scripting/api/Content.h"
#include "scripting/api/Message.h"

namespace runa
{

CCSwapper::CCSwapper(MainController* mc, const juce::String& id) : HardcodedScriptProcessor(mc, id)
{
    runOnInit();
}

void CCSwapper::onInit()
{
    setProperties(addKnob(firstCC, 0, 0), {{"min", 0}, {"max", 127}, {"stepSize", 1}});
    setProperties(addKnob(secondCC, 140, 0), {{"min", 0}, {"max", 127}, {"stepSize", 1}});

    getScriptingContent()->setHeight(50);
    getScriptingContent()->setContentName("CC Swapper");
}

void CCSwapper::onController()
{
    auto* e = getCurrentEvent();
    const juce::var number(messageObject->getControllerNumber());
    const auto first = getControlValue(firstCC);
    const auto second = getControlValue(secondCC);

    // The number was read before any write, and the else lets one branch run at most, so an event
    // is never swapped back. With knobs at 1 and 11, CC 1 leaves as 11.
    if (number == first)
        e->setNumber(static_cast<std::uint8_t>(StoredNumber::toInt(second)));
    else if (number == second)
        e->setNumber(static_cast<std::uint8_t>(StoredNumber::toInt(first)));
}

} // namespace runa
