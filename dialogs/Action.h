#pragma once

#include "dialogs/Dialog.h"

namespace runa::multipage::factory
{

/** An element that does something instead of showing an input; perform()
    runs its work and keeps the result. */
class Action : public Dialog::PageBase
{
public:
    using ActionCallback = std::function<juce::Result(Dialog::PageBase*, const juce::var&)>;

    Action(Dialog& d, int width, const juce::var& obj);
    ~Action() override;

    /** Runs the work and stores its result. */
    virtual void perform();

    juce::Result checkGlobalState(const juce::var&) override { return result; }
    juce::Result getLastResult() const { return result; }

protected:
    juce::Result result = juce::Result::ok();
    ActionCallback actionCallback;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE(Action)
};

} // namespace runa::multipage::factory
