#pragma once

#include "core/data/ComplexDataUIBase.h"
#include "scripting/components/ScriptComponent.h"
#include "weavenet/hosting/ExternalDataHolder.h"

namespace runa
{

class ProcessorWithExternalData;

/** A component that shows or edits a shared data object: its own one, the
    one of the module named by `processorId` at the type's index property,
    or the one of another component it was pointed at with `referToData`.
    As a data holder it answers for its own data type only. */
class ScriptingApi::Content::ComplexDataScriptComponent : public ScriptComponent,
                                                          public kolt::ExternalDataHolder,
                                                          public ComplexDataUIUpdaterBase::EventListener
{
public:
    using DataType = kolt::ExternalData::DataType;

    ComplexDataScriptComponent(ProcessorWithScriptingContent* p, Content* c, const juce::Identifier& name,
                               DataType type);
    ~ComplexDataScriptComponent() override;

    DataType getDataType() const noexcept { return dataType; }

    /** The data object in use since the last refresh; null when the holder has none. */
    ComplexDataUIBase* getCachedDataObject() const noexcept { return cachedObject.get(); }
    ComplexDataUIBase* getOwnDataObject() const noexcept { return ownedObject.get(); }
    ComplexDataUIBase::SourceWatcher& getSourceWatcher() noexcept { return sourceWatcher; }

    /** A script data reference or another complex-data component, or -1 to
        drop the link; anything else changes nothing. */
    void referToData(const juce::var& data);

    /** Publishes the own data object at the index of the owning processor
        when that holds data slots; a reference to the slot, else undefined. */
    juce::var registerAtParent(int index);

    /** Resolves the data object again and moves the event listener to it. */
    void refreshDataObject();

    // the holder answers
    int getNumDataObjects(DataType t) const override { return t == dataType ? 1 : 0; }
    Table* getTable(int) override;
    SliderPackData* getSliderPack(int) override;
    MultiChannelAudioBuffer* getAudioFile(int) override;
    FilterDataObject* getFilterData(int) override { return nullptr; }
    SimpleRingBuffer* getDisplayBuffer(int) override { return nullptr; }
    bool removeDataObject(DataType, int) override { return false; }

    void onComplexDataEvent(ComplexDataUIUpdaterBase::EventType, juce::var) override {}

    void setPropertyChecked(const juce::Identifier& id, const juce::var& newValue, bool notify) override;

    /** For processorId the modules below the owning sound generator that hold
        data of the component's type; the other properties as any component. */
    juce::StringArray getPropertyOptions(const juce::Identifier& id) const override;

    juce::ValueTree exportAsValueTree() const override;
    void restoreFromValueTree(const juce::ValueTree& v) override;

    /** The property that picks the slot of a holder. */
    virtual juce::Identifier getIndexPropertyId() const = 0;

    /** true while the data in use is the component's own one. */
    bool usesOwnData() const noexcept { return cachedObject.get() == ownedObject.get(); }

protected:
    void applyTypeDeactivations() override;

    /** The end of a type's construction: the module and index properties
        once through their setter, then the first resolution. */
    void initialiseDataBinding();

private:
    ComplexDataUIBase* resolve(DataType t);

    const DataType dataType;
    WeakPtr linkedComponent;
    juce::WeakReference<ProcessorWithExternalData> linkedHolder;
    juce::WeakReference<ComplexDataUIBase> cachedObject;
    ComplexDataUIBase::Ptr ownedObject;
    ComplexDataUIBase::SourceWatcher sourceWatcher;
    bool resolving = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE(ComplexDataScriptComponent)
};

} // namespace runa
