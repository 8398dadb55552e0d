#pragma once

#include "scripting/api/Content.h"
#include "scripting/api/ScriptBroadcaster.h"

#include <memory>

namespace runa
{

using Broadcaster = ScriptingObjects::ScriptBroadcaster;
using ScriptComponent = ScriptingApi::Content::ScriptComponent;

/** Helpers the broadcaster's source files share. */
namespace script_broadcaster_cpp
{
bool isUndefinedOrVoid(const juce::var& v);
bool isCallable(const juce::var& f);
juce::Array<juce::var> toArray(const juce::var& v);
ComponentWithPreferredSize* propertyMapCreator(juce::Component* parent, const juce::var& v);
ComponentWithPreferredSize* valueDisplayCreator(juce::Component* parent, const juce::var& v);

/** Frees a delayed function on the message thread, where its timer fires. */
template <typename T>
void releaseOnMessageThread(std::unique_ptr<T> f)
{
    if (f == nullptr)
        return;

    f->stopTimer();

    auto* mm = juce::MessageManager::getInstanceWithoutCreating();

    if (mm == nullptr || mm->isThisTheMessageThread())
        return;

    auto* raw = f.release();

    if (!juce::MessageManager::callAsync([raw]() { delete raw; }))
        delete raw;
}

/** Deletes the first item whose metadata equals the strictly parsed value. */
template <typename ItemType>
bool removeFirstMatch(juce::OwnedArray<ItemType>& list, const juce::var& m)
{
    const ScriptingObjects::ScriptBroadcaster::Metadata key(m, true);

    for (int i = 0; i < list.size(); ++i)
    {
        if (list[i]->metadata == key)
        {
            list.remove(i);
            return true;
        }
    }

    return false;
}
} // namespace script_broadcaster_cpp

/** A one-shot call of a function with stored values on a message-thread
    timer; the function runs as a high-priority script job. */
struct Broadcaster::DelayedFunction : public juce::Timer
{
    DelayedFunction(Broadcaster* b, const juce::var& f, const juce::Array<juce::var>& values, int delay,
                    const juce::var& thisObject)
        : args(values), callback(b->getScriptProcessor(), b, f, 0), parent(b)
    {
        callback.setHighPriority(true);
        callback.retainFunction();

        if (thisObject.isObject() && thisObject.getObject() != b)
            callback.setStrongThisObject(thisObject);

        callback.registerCallSource(b, "delayedFunction");
        startTimer(juce::jmax(1, delay));
    }

    ~DelayedFunction() override
    {
        beingDestroyed = true;
        stopTimer();
    }

    void timerCallback() override
    {
        if (beingDestroyed)
            return;

        // No lock around the call: the call may take the script lock, which
        // a script replacing this object holds. A replaced object is freed
        // on this thread (releaseOnMessageThread), never during this callback.
        if (auto* b = parent.get(); b != nullptr && !b->isBypassed())
            callback.call(args.getRawDataPointer(), args.size());

        stopTimer();
    }

    juce::Array<juce::var> args;
    WeakCallbackHolder callback;
    juce::WeakReference<Broadcaster> parent;
    std::atomic<bool> beingDestroyed{false};
};

} // namespace runa
