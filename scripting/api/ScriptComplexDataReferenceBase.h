#pragma once

#include "core/data/ComplexDataUIUpdaterBase.h"
#include "scripting/api/ScriptingObjects.h"
#include "scripting/objects/WeakCallbackHolder.h"
#include "weavenet/hosting/ExternalData.h"

namespace runa
{

class ComplexDataUIBase;
class ProcessorWithExternalData;

/** A script object bound to the shared data object in one slot of a data
    holder. It never owns the object: it follows it weakly, and every call
    does nothing once the object is gone. The object's events go to two
    optional script callbacks (display values to one, index and content
    changes to the other), which run later as low-priority script jobs.
*/
class ScriptingObjects::ScriptComplexDataReferenceBase : public ConstScriptingObject,
                                                         public ComplexDataUIUpdaterBase::EventListener
{
public:
    using DataType = kolt::ExternalData::DataType;

    /** Without a holder the script processor is the holder when it is one. */
    ScriptComplexDataReferenceBase(ProcessorWithScriptingContent* p, int index, DataType type,
                                   ProcessorWithExternalData* holder = nullptr);
    ~ScriptComplexDataReferenceBase() override;

    bool wrappedObjectExists() const override { return complexObject != nullptr; }
    bool wrappedObjectDeleted() const override { return complexObject == nullptr; }

    void onComplexDataEvent(ComplexDataUIUpdaterBase::EventType t, juce::var newValue) override;

    /** The data object's own editor, 600 by 300 pixels; none for a table or
        once the object is gone. */
    juce::Component* makeDebugPopup(const juce::MouseEvent&, juce::Component*) override;

    float getCurrentlyDisplayedIndex() const;

    /** A value that is not a function leaves the callback as it was. */
    void setDisplayCallback(const juce::var& f);
    void setContentCallback(const juce::var& f);

    /** Shares the other reference's object when both have the same type and
        a holder. */
    void linkTo(const juce::var& other);

    ComplexDataUIBase* getDataObject() const { return complexObject.get(); }
    DataType getDataType() const noexcept { return type; }
    ProcessorWithExternalData* getHolder() const { return holder.get(); }
    int getIndex() const noexcept { return index; }

protected:
    /** Registers the common calls under their names. */
    void addCommonCalls();

private:
    void setCallback(WeakCallbackHolder& target, const juce::var& f);
    void bindTo(ComplexDataUIBase* newObject);

    juce::WeakReference<ComplexDataUIBase> complexObject;
    WeakCallbackHolder displayCallback;
    WeakCallbackHolder contentCallback;
    const DataType type;
    juce::WeakReference<ProcessorWithExternalData> holder;
    const int index;

    JUCE_DECLARE_NON_COPYABLE(ScriptComplexDataReferenceBase)
};

} // namespace runa
