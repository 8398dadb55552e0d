#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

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

    /** Always posted. */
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

} // namespace runa
