#include "dialogs/Dom.h"

#include "dialogs/Action.h"

namespace runa::multipage
{

Dom::Dom(State& s) : ApiObject(s)
{
    setMethodWithHelp(
        "addEventListener",
        [this](const juce::var::NativeFunctionArgs& args)
        {
            expectArguments(args, 2);
            state.addEventListener(args.arguments[0].toString(), args.arguments[1]);
            return juce::var();
        },
        "Adds a listener for an event type.");

    setMethodWithHelp(
        "removeEventListener",
        [this](const juce::var::NativeFunctionArgs& args)
        {
            expectArguments(args, 2);
            state.removeEventListener(args.arguments[0].toString(), args.arguments[1]);
            return juce::var();
        },
        "Removes a listener for an event type.");

    setMethodWithHelp(
        "callAction",
        [this](const juce::var::NativeFunctionArgs& args)
        {
            // more arguments are accepted; none is an error
            if (args.numArguments < 1)
                expectArguments(args, 1);

            if (const auto id = args.arguments[0].toString(); id.isNotEmpty())
                factory::Action::callManualActions(state, id);

            return juce::var();
        },
        "Calls the action for the given ID");
}

} // namespace runa::multipage
