#pragma once

#include "scripting/interpreter/ApiProviderBase.h"

namespace runa
{

class ScriptingObject;

/** The base of live views of a script object that stay with the object's
    code expression across recompilations.

    A view remembers the expression under which it was opened (the object's
    expressionText) and, whenever the object it shows is gone, finds the
    object that the provider's rows now give under that expression. Views
    read the object with one try of getLock()'s read side and skip that read
    while a compile holds it; they never keep the object alive. Message
    thread only. */
class ComponentForDebugInformation
{
public:
    /** A search follows the row tree this deep at most. */
    static constexpr int MaxSearchDepth = 10;

    ComponentForDebugInformation(DebugableObjectBase* object, ApiProviderBase::Holder* holder);
    virtual ~ComponentForDebugInformation();

    /** Told when a search found the object anew. */
    virtual void objectChanged() {}

    /** The object's name, ": " and the expression; just the expression once
        the object is gone. */
    juce::String getTitle() const;

    /** When the object is gone, searches the provider's rows depth first for
        the first row whose insert text is the expression and takes its
        object. Nothing is searched while a compile runs (or holds the
        lock), without a holder or without an expression. */
    void findObjectByExpression();

    /** The holder's compile lock, or a lock of the view's own without one. */
    ReadWriteSpinLock& getLock();

    DebugableObjectBase* getObject() const { return object.get(); }

    template <typename T>
    T* getObjectAs() const
    {
        return dynamic_cast<T*>(object.get());
    }

    /** The holder of the object's script processor, or null. */
    static ApiProviderBase::Holder* findHolder(const ScriptingObject* o);

    const juce::String& getExpression() const noexcept { return expression; }
    ApiProviderBase::Holder* getHolder() const { return holder.get(); }

private:
    /** True ends the search. */
    bool searchRow(const DebugInformationBase::Ptr& row, int depth, juce::Array<const DebugableObjectBase*>& path);

    ReadWriteSpinLock fallbackLock;
    const juce::String expression;
    juce::WeakReference<ApiProviderBase::Holder> holder;
    juce::WeakReference<DebugableObjectBase> object;

    JUCE_DECLARE_NON_COPYABLE(ComponentForDebugInformation)
};

} // namespace runa
