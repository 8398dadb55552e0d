#include "dialogs/CallableAction.h"

namespace runa::multipage
{

CallableAction::CallableAction(State& s) : thisObject(juce::var::undefined()), state(s) {}

CallableAction::~CallableAction() = default;

juce::var CallableAction::operator()(const juce::var::NativeFunctionArgs& args)
{
    thisObject = args.thisObject;

    if (auto job = state.getCurrentJob())
        return perform(*job);

    return juce::var::undefined();
}

juce::var CallableAction::getThisProperty(const juce::Identifier& id) const
{
    return thisObject.getProperty(id, {});
}

LambdaAction::LambdaAction(State& s, ValueFunction f) : CallableAction(s), valueFunction(std::move(f)) {}

LambdaAction::LambdaAction(State& s, SelfFunction f) : CallableAction(s), selfFunction(std::move(f)) {}

juce::var LambdaAction::perform(State::Job& job)
{
    if (selfFunction)
        return selfFunction(job, *this);

    if (valueFunction)
        return valueFunction(job, thisObject);

    return juce::var::undefined();
}

} // namespace runa::multipage
