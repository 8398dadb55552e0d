/*
 * Binds a script object to one data slot of a holder and forwards that object's events to script
 * functions. The constructor and linkTo() both go through bindTo(), which stores a weak reference
 * and registers this object as listener. Events arrive in onComplexDataEvent(), which picks one of
 * the two callbacks and queues a job instead of running script code in the caller. Before the
 * reference moves to another object, the listener has to be removed from the old one, because
 * bindTo() only adds.
 */
#include "scripting/api/ScriptComplexDataReferenceBase.h"

#include "core/data/ComplexDataUIBase.h"
#include "frontend/MainController.h"
#include "modules/core/Processor.h"
#include "modules/data/ProcessorWithExternalData.h"
#include "scripting/objects/JavascriptProcessor.h"
#include "scripting/objects/JavascriptThreadPool.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace runa
{

namespace complex_data_reference_cpp
{
struct Wrapper
{
    static ScriptingObjects::ScriptComplexDataReferenceBase& self(ApiClass* o)
    {
        return *static_cast<ScriptingObjects::ScriptComplexDataReferenceBase*>(o);
    }

    static juce::var getCurrentlyDisplayedIndex(ApiClass* o) { return self(o).getCurrentlyDisplayedIndex(); }

    static juce::var setDisplayCallback(ApiClass* o, juce::var f)
    {
        self(o).setDisplayCallback(f);
        return juce::var::undefined();
    }

    static juce::var setContentCallback(ApiClass* o, juce::var f)
    {
        self(o).setContentCallback(f);
        return juce::var::undefined();
    }

    static juce::var linkTo(ApiClass* o, juce::var other)
    {
        self(o).linkTo(other);
        return juce::var::undefined();
    }
};

ProcessorWithExternalData* chooseHolder(ProcessorWithScriptingContent* p, ProcessorWithExternalData* given)
{
    return given != nullptr ? given : dynamic_cast<ProcessorWithExternalData*>(p);
}
} // namespace complex_data_reference_cpp

ScriptingObjects::ScriptComplexDataReferenceBase::ScriptComplexDataReferenceBase(ProcessorWithScriptingContent* p,
                                                                                 int slotIndex, DataType t,
                                                                                 ProcessorWithExternalData* h)
    : ConstScriptingObject(p, 0), displayCallback(p, this, juce::var(), 1), contentCallback(p, this, juce::var(), 1),
      type(t), holder(complex_data_reference_cpp::chooseHolder(p, h)), index(slotIndex)
{
    // With no holder, or with nothing in the slot, the reference stays unbound and
    // wrappedObjectExists() returns false.
    if (auto* dh = holder.get())
        bindTo(dh->getComplexBaseType(type, index));
}

ScriptingObjects::ScriptComplexDataReferenceBase::~ScriptComplexDataReferenceBase()
{
    // The data object can be gone before this reference, so the weak pointer is checked before the
    // listener is removed.
    if (auto* o = complexObject.get())
        o->getUpdater().removeEventListener(this);
}

void ScriptingObjects::ScriptComplexDataReferenceBase::addCommonCalls()
{
    using W = complex_data_reference_cpp::Wrapper;
    addFunction(RUNA_API_NAME("getCurrentlyDisplayedIndex"), W::getCurrentlyDisplayedIndex);
    addFunction(RUNA_API_NAME("setDisplayCallback"), W::setDisplayCallback);
    addFunction(RUNA_API_NAME("setContentCallback"), W::setContentCallback);
    addFunction(RUNA_API_NAME("linkTo"), W::linkTo);
}

// Overwrites the weak pointer without unregistering from the previous object, so a caller that
// rebinds must do that first, as linkTo() does. Null is accepted and leaves the reference unbound.
void ScriptingObjects::ScriptComplexDataReferenceBase::bindTo(ComplexDataUIBase* newObject)
{
    complexObject = newObject;

    if (newObject != nullptr)
        newObject->getUpdater().addEventListener(this);
}

juce::Component* ScriptingObjects::ScriptComplexDataReferenceBase::makeDebugPopup(const juce::MouseEvent&,
                                                                                  juce::Component*)
{
    auto* object = complexObject.get();

    if (object == nullptr || type == DataType::Table)
        return nullptr;

    // The unique_ptr deletes the editor if the cast below fails.
    std::unique_ptr<ComplexDataUIBase::EditorBase> editor(kolt::ExternalData::createEditor(object));
    auto* c = dynamic_cast<juce::Component*>(editor.get());

    if (c == nullptr)
        return nullptr;

    // From here the caller owns the component, so the unique_ptr has to let go before it goes out
    // of scope.
    editor.release();
    c->setSize(600, 300);
    return c;
}

void ScriptingObjects::ScriptComplexDataReferenceBase::onComplexDataEvent(ComplexDataUIUpdaterBase::EventType t,
                                                                          juce::var newValue)
{
    auto& target = t == ComplexDataUIUpdaterBase::EventType::DisplayValue ? displayCallback : contentCallback;
    auto* sp = getScriptProcessor();
    auto* jp = dynamic_cast<JavascriptProcessor*>(sp);

    // Without a script function there is nothing to queue, so events cost little until a callback
    // is set.
    if (!target || jp == nullptr)
        return;

    // The job captures its own copy of the callback and the value, so a callback replaced later
    // does not change jobs already queued.
    auto& pool = sp->getMainController()->getJavascriptThreadPool();

    // Events that arrive while the pool is paused are dropped, not delivered later.
    if (pool.isPaused())
        return;

    // Always queued: the bus calls under its listener lock, which the script
    // lock must never follow.
    pool.pushJob(JavascriptThreadPool::Type::LowPriorityCallback, jp,
                 [copy = target, newValue](JavascriptProcessor*) mutable { return copy.callSync(&newValue, 1); });
}

float ScriptingObjects::ScriptComplexDataReferenceBase::getCurrentlyDisplayedIndex() const
{
    if (auto* o = complexObject.get())
        return o->getUpdater().getLastDisplayValue();

    return 0.0f;
}

// Shared by both setters. The value is checked before the target is touched, so passing undefined
// does not clear a callback that was set earlier.
void ScriptingObjects::ScriptComplexDataReferenceBase::setCallback(WeakCallbackHolder& target, const juce::var& f)
{
    if (dynamic_cast<WeakCallbackHolder::CallableObject*>(f.getObject()) == nullptr)
        return;

    // The 1 is the argument count and matches the single value that onComplexDataEvent() hands to
    // callSync().
    target = WeakCallbackHolder(getScriptProcessor(), this, f, 1);
    target.retainFunction();
    target.setThisObject(this);
    target.registerCallSource(this, "onComplexDataEvent");
}

void ScriptingObjects::ScriptComplexDataReferenceBase::setDisplayCallback(const juce::var& f)
{
    setCallback(displayCallback, f);
}

void ScriptingObjects::ScriptComplexDataReferenceBase::setContentCallback(const juce::var& f)
{
    setCallback(contentCallback, f);
}

void ScriptingObjects::ScriptComplexDataReferenceBase::linkTo(const juce::var& otherValue)
{
    auto* other = dynamic_cast<ScriptComplexDataReferenceBase*>(otherValue.getObject());

    if (other == nullptr || other->type != type)
        return;

    auto* ownHolder = holder.get();
    auto* otherHolder = other->holder.get();

    // The other slot must hold an object before anything changes here; a failed check leaves the
    // present binding and its listener intact.
    if (ownHolder == nullptr || otherHolder == nullptr ||
        otherHolder->getComplexBaseType(type, other->index) == nullptr)
        return;

    // This must come before the slot is relinked: bindTo() overwrites complexObject, and the old
    // object would otherwise keep sending its events here.
    if (auto* o = complexObject.get())
        o->getUpdater().removeEventListener(this);

    // The other reference's index comes first, then the slot of this one that is to share the
    // object.
    ownHolder->linkTo(type, *otherHolder, other->index, index);
    bindTo(ownHolder->getComplexBaseType(type, index));
}

} // namespace runa
