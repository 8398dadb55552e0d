#pragma once

#include "dialogs/Dialog.h"

#include <map>

namespace runa::multipage
{

/** The base of the objects a dialog's script engine sees: methods with help
    texts, checked argument counts and the ways to reach the elements an
    object stands for. */
class ApiObject : public juce::DynamicObject
{
public:
    explicit ApiObject(State& s);
    ~ApiObject() override;

    void setMethodWithHelp(const juce::Identifier& name, juce::var::NativeFunction f, const juce::String& help);
    juce::String getMethodHelp(const juce::Identifier& name) const;

    /** Throws the message (or "Argument amount mismatch: Expected " + n) as
        a juce::String unless the call has exactly that many arguments. */
    static void expectArguments(const juce::var::NativeFunctionArgs& args, int expected,
                                const juce::String& message = {});

    /** Calls f for every live element, in every dialog of the state, built
        from that very object or carrying the id. At once where components may
        be touched, else posted with a weak reference to the state (so f must
        hold copies of what it needs). */
    void callForEachPage(const juce::var& infoObject, const juce::Identifier& id,
                         const std::function<void(Dialog::PageBase*)>& f);

    /** True on the message thread and on a thread that holds the
        message-manager lock (a task running a script). */
    static bool canTouchComponents();

    /** Offers the objects of the page shown now until f answers true. */
    bool iterateCurrentPage(const std::function<bool(const juce::var&)>& f);

    /** The value, then array elements and "Children" depth first. */
    static bool iterateInfoObjects(const juce::var& v, const std::function<bool(const juce::var&)>& f);

protected:
    State& state;

private:
    std::map<juce::String, juce::String> helpTexts;
};

} // namespace runa::multipage
