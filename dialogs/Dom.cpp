#include "dialogs/Dom.h"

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
}

} // namespace runa::multipage
