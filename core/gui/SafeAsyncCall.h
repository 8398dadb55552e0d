#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <type_traits>
#include <utility>

namespace runa
{

/** Runs a function with an object on the message thread: at once when called
    there, otherwise posted and skipped when the object is gone by then.
    Components are watched through a safe pointer; any other T must declare
    its own weak reference (JUCE_DECLARE_WEAK_REFERENCEABLE), whose master is
    created on the message thread first (take one weak reference in the
    constructor): its creation is not thread-safe. */
struct SafeAsyncCall
{
    template <typename T, typename F>
    static void call(T& object, F&& f)
    {
        if (juce::MessageManager::existsAndIsCurrentThread())
            f(object);
        else
            callAsyncIfAlive<T>(object, std::forward<F>(f));
    }

    /** Always posted, also on the message thread: for work that must not run
        inside the caller's own call (the watch table's clearing, asynchronous
        component walks, the dialog and analyser refreshes). The data editors
        and the waveform wrapper use call(). */
    template <typename T, typename F>
    static void callAsyncIfAlive(T& object, F&& f)
    {
        using Watch = std::conditional_t<std::is_base_of_v<juce::Component, T>, juce::Component::SafePointer<T>,
                                         juce::WeakReference<T>>;
        Watch watch(&object);

        juce::MessageManager::callAsync(
            [watch, f = std::forward<F>(f)]() mutable
            {
                if (auto* o = get(watch))
                    f(*o);
            });
    }

private:
    template <typename T>
    static T* get(const juce::Component::SafePointer<T>& p)
    {
        return p.getComponent();
    }

    template <typename T>
    static T* get(const juce::WeakReference<T>& r)
    {
        return r.get();
    }
};

/** Visits c and then its descendants depth first, in child order, calling f
    with every one that is a T; the first call that answers true ends the
    walk and the answer is returned. With async the same walk is posted to
    the message thread (and skipped when c is gone by then) and false is
    returned at once. */
template <typename T>
bool callRecursive(juce::Component* c, const std::function<bool(T*)>& f, bool async = false)
{
    if (c == nullptr || !f)
        return false;

    if (async)
    {
        SafeAsyncCall::callAsyncIfAlive(*c, [f](juce::Component& root) { callRecursive<T>(&root, f, false); });
        return false;
    }

    if (auto* t = dynamic_cast<T*>(c))
        if (f(t))
            return true;

    for (int i = 0; i < c->getNumChildComponents(); ++i)
        if (callRecursive<T>(c->getChildComponent(i), f, false))
            return true;

    return false;
}

} // namespace runa
