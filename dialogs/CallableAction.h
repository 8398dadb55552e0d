#pragma once

#include "dialogs/State.h"

namespace runa::multipage
{

/** Native work the script engine can call while a job runs. */
class CallableAction
{
public:
    explicit CallableAction(State& s);
    virtual ~CallableAction();

    /** The work, with the running job. */
    virtual juce::var perform(State::Job& job) = 0;

    /** Stores the call's this-object and performs with the current job;
        undefined when no job runs. */
    juce::var operator()(const juce::var::NativeFunctionArgs& args);

    juce::var getThisProperty(const juce::Identifier& id) const;

protected:
    juce::var thisObject;
    State& state;
};

/** A callable action made of a function: given the this-object, or given
    the action itself. */
class LambdaAction : public CallableAction
{
public:
    using ValueFunction = std::function<juce::var(State::Job&, const juce::var&)>;
    using SelfFunction = std::function<juce::var(State::Job&, LambdaAction&)>;

    LambdaAction(State& s, ValueFunction f);
    LambdaAction(State& s, SelfFunction f);

    juce::var perform(State::Job& job) override;

private:
    ValueFunction valueFunction;
    SelfFunction selfFunction;
};

} // namespace runa::multipage
