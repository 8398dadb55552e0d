#include "dialogs/LogFunction.h"

#include "core/gui/SafeAsyncCall.h"

namespace runa::multipage
{

LogFunction::LogFunction(State& s) : ApiObject(s)
{
    setMethodWithHelp(
        "print",
        [this](const juce::var::NativeFunctionArgs& args)
        {
            expectArguments(args, 1);
            state.logMessage(MessageType::Javascript, args.arguments[0].toString());
            return juce::var();
        },
        "Prints a value to the console.");

    setMethodWithHelp(
        "setError",
        [this](const juce::var::NativeFunctionArgs& args)
        {
            expectArguments(args, 2);
            const juce::Identifier id(args.arguments[0].toString().isNotEmpty() ? args.arguments[0].toString()
                                                                                : juce::String("undefined"));
            const auto message = args.arguments[1].toString();

            const auto apply = [id, message](State& st)
            {
                for (const auto& d : juce::Array<juce::Component::SafePointer<Dialog>>(st.currentDialogs))
                {
                    if (d == nullptr)
                        continue;

                    if (auto* p = d->findPageBaseForID(id))
                    {
                        p->showHelp(message);
                        d->setCurrentErrorElement(p);
                    }
                }
            };

            if (canTouchComponents())
                apply(state);
            else
                SafeAsyncCall::callAsyncIfAlive(state, apply);

            return juce::var();
        },
        "Throws an error and displays a popup with the message");
}

} // namespace runa::multipage
