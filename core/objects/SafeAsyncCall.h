#pragma once

#include <juce_events/juce_events.h>

#include <utility>

namespace runa
{

/** Runs a function with an object on the message thread: at once when called
    there, otherwise posted with a weak reference and skipped when the object
    is gone by then. T is the class that declares the weak reference. Create
    the object's weak-reference master on the message thread first (take one
    weak reference in its constructor): its creation is not thread-safe. */
struct SafeAsyncCall
{
    template <typename T, typename F>
    static void call(T& object, F&& f)
    {
        if (juce::MessageManager::existsAndIsCurrentThread())
            f(object);
        else
            callAsyncIfAlive(object, std::forward<F>(f));
    }

    template <typename T, typename F>
    static void callAsyncIfAlive(T& object, F&& f)
    {
        juce::WeakReference<T> ref(&object);

        juce::MessageManager::callAsync(
            [ref, f = std::forward<F>(f)]() mutable
            {
                if (auto* o = ref.get())
                    f(*o);
            });
    }
};

} // namespace runa
