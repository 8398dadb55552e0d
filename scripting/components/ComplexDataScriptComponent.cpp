/*
 * Binds a script component to one data object, which it may own or borrow. resolve picks the
 * object from the links, the connected module and the own object, and refreshDataObject keeps the
 * result as a weak reference and moves the event listener to it. referToData, registerAtParent and
 * a changed module or index property alter what resolve reads, so each of them ends in a refresh.
 * Saving and restoring then work on the object found by the last refresh.
 */
#include "scripting/components/ComplexDataScriptComponent.h"

#include "core/util/StoredNumber.h"
#include "frontend/MainController.h"
#include "modules/data/ProcessorWithDynamicExternalData.h"
#include "modules/doc/ProcessorHelpers.h"
#include "resources/pools/PooledAudioFileDataProvider.h"
#include "scripting/api/ScriptAudioFile.h"
#include "scripting/api/ScriptSliderPackData.h"
#include "scripting/api/ScriptTableData.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "ui/data/MultiChannelAudioBuffer.h"
#include "ui/data/SliderPackData.h"
#include "ui/data/Table.h"

namespace runa
{

namespace complex_data_component_cpp
{

// The unchecked cast relies on the constructor adding this function to its own object, which is
// always of this class.
juce::var registerAtParent(ApiClass* o, juce::var index)
{
    return static_cast<ScriptingApi::Content::ComplexDataScriptComponent*>(o)->registerAtParent(
        StoredNumber::toInt(index));
}

} // namespace complex_data_component_cpp

ScriptingApi::Content::ComplexDataScriptComponent::ComplexDataScriptComponent(ProcessorWithScriptingContent* p,
                                                                              Content* c, const juce::Identifier& n,
                                                                              DataType type)
    : ScriptComponent(p, c, n), dataType(type), ownedObject(createComplexDataObject(static_cast<int>(type)))
{
    // Without a processor or main controller the own object still exists, but gets no updater,
    // undo manager or file provider.
    if (auto* mc = p != nullptr ? p->getMainController() : nullptr; mc != nullptr && ownedObject != nullptr)
    {
        ownedObject->attachUpdater(mc->getGlobalUIUpdater());
        ownedObject->setUndoManager(mc->getControlUndoManager());

        // the own audio buffer loads files through the pool, sample maps and SFZ files
        if (auto* b = dynamic_cast<MultiChannelAudioBuffer*>(ownedObject.get()))
            PooledAudioFileDataProvider::attachTo(*b, mc);
    }

    addFunction(RUNA_API_NAME("registerAtParent"), complex_data_component_cpp::registerAtParent);
}

ScriptingApi::Content::ComplexDataScriptComponent::~ComplexDataScriptComponent()
{
    // A borrowed object can outlive this component, so the listener has to be taken off here.
    if (auto* d = cachedObject.get())
        d->getUpdater().removeEventListener(this);

    masterReference.clear();
}

void ScriptingApi::Content::ComplexDataScriptComponent::applyTypeDeactivations()
{
    // replaces the base list
    clearDeactivations();

    for (int index : {static_cast<int>(macroControl), static_cast<int>(parameterId), static_cast<int>(linkedTo),
                      static_cast<int>(isMetaParameter), static_cast<int>(isPluginParameter),
                      static_cast<int>(pluginParameterName), static_cast<int>(automationID)})
        deactivate(getIdFor(index));
}

// The order of the tests is the priority: linked component, linked holder, connected module, own
// object. Both links are weak, so when a linked component is deleted, the next resolution falls
// through to the following candidate.
ComplexDataUIBase* ScriptingApi::Content::ComplexDataScriptComponent::resolve(DataType t)
{
    if (t != dataType || resolving)
        return nullptr;

    // two components referring to each other resolve to nothing
    const juce::ScopedValueSetter<bool> guard(resolving, true);

    kolt::ExternalDataHolder* holder = nullptr;

    if (auto* other = dynamic_cast<ComplexDataScriptComponent*>(linkedComponent.get()))
        holder = other;
    else if (auto* linked = linkedHolder.get())
        holder = linked;
    else
        holder = dynamic_cast<kolt::ExternalDataHolder*>(getConnectedProcessor());

    // The own object is used only when there is no holder at all. A holder without an object in
    // that slot gives null, not the own object.
    if (holder == nullptr)
        return ownedObject.get();

    const int index = StoredNumber::toInt(getPropertyValue(getIndexPropertyId()));
    return holder->getComplexBaseType(dataType, index);
}

// The slot number is ignored because the component offers a single object. On a component of
// another type, such as a slider pack, resolve returns null and so does the cast. The object is
// resolved anew on each call instead of being read from the cache.
Table* ScriptingApi::Content::ComplexDataScriptComponent::getTable(int)
{
    return dynamic_cast<Table*>(resolve(DataType::Table));
}

SliderPackData* ScriptingApi::Content::ComplexDataScriptComponent::getSliderPack(int)
{
    return dynamic_cast<SliderPackData*>(resolve(DataType::SliderPack));
}

MultiChannelAudioBuffer* ScriptingApi::Content::ComplexDataScriptComponent::getAudioFile(int)
{
    return dynamic_cast<MultiChannelAudioBuffer*>(resolve(DataType::AudioFile));
}

void ScriptingApi::Content::ComplexDataScriptComponent::initialiseDataBinding()
{
    initPropertyFromTreeOrDefault(processorId);
    initPropertyFromTreeOrDefault(getIndexOf(getIndexPropertyId()));
    refreshDataObject();
}

void ScriptingApi::Content::ComplexDataScriptComponent::refreshDataObject()
{
    // The listener must leave the old object before the cache is overwritten, as the pointer to it
    // is lost afterwards. It is null if that object has been deleted meanwhile.
    if (auto* old = cachedObject.get())
        old->getUpdater().removeEventListener(this);

    cachedObject = resolve(dataType);

    if (auto* now = cachedObject.get())
        now->getUpdater().addEventListener(this);

    sourceWatcher.setNewSource(cachedObject.get());
}

void ScriptingApi::Content::ComplexDataScriptComponent::referToData(const juce::var& data)
{
    if (auto* ref = dynamic_cast<ScriptingObjects::ScriptComplexDataReferenceBase*>(data.getObject()))
    {
        linkedComponent = nullptr;
        linkedHolder = ref->getHolder();
        // The holder is set first because this call already resolves again when it sees the index
        // property.
        setPropertyChecked(getIndexPropertyId(), ref->getIndex(), true);
        refreshDataObject();
        return;
    }

    if (auto* other = dynamic_cast<ComplexDataScriptComponent*>(data.getObject()))
    {
        // Referring to itself clears the link, so the component falls back to its connected module
        // or its own object.
        linkedComponent = other != this ? other : nullptr;
        linkedHolder = nullptr;
        refreshDataObject();
        return;
    }

    // Only a whole-number -1 unlinks; a floating-point -1.0 is ignored. The module and index
    // properties stay as they are, so a connected module takes over again before the own object
    // does.
    if ((data.isInt() || data.isInt64()) && StoredNumber::toInt(data) == -1)
    {
        linkedComponent = nullptr;
        linkedHolder = nullptr;
        refreshDataObject();
    }
}

juce::var ScriptingApi::Content::ComplexDataScriptComponent::registerAtParent(int index)
{
    auto* sp = getScriptProcessor();
    auto* parent = dynamic_cast<ProcessorWithDynamicExternalData*>(sp);

    if (parent == nullptr || index < 0)
        return {};

    linkedComponent = nullptr;
    linkedHolder = parent;
    // The own object goes into the parent's slot before the refresh, so resolving through the new
    // link finds it there. With index 2, slot 2 holds the object, the index property becomes 2 and
    // the returned reference points to slot 2. A negative index or a parent without dynamic slots
    // has returned before anything changed.
    parent->setDataObject(dataType, index, ownedObject.get());
    setPropertyValueAt(getIndexOf(getIndexPropertyId()), index, true);
    refreshDataObject();

    switch (dataType)
    {
    case DataType::Table:
        return new ScriptingObjects::ScriptTableData(sp, index, parent);
    case DataType::SliderPack:
        return new ScriptingObjects::ScriptSliderPackData(sp, index, parent);
    case DataType::AudioFile:
        return new ScriptingObjects::ScriptAudioFile(sp, index, parent);
    default:
        return {};
    }
}

void ScriptingApi::Content::ComplexDataScriptComponent::setPropertyChecked(const juce::Identifier& id,
                                                                           const juce::var& newValue, bool notify)
{
    // The base stores the value first, since resolve reads the index property and the connected
    // module.
    ScriptComponent::setPropertyChecked(id, newValue, notify);

    if (id == getIdFor(processorId) || id == getIndexPropertyId())
        refreshDataObject();
}

juce::StringArray
ScriptingApi::Content::ComplexDataScriptComponent::getPropertyOptions(const juce::Identifier& id) const
{
    if (id != getIdFor(processorId))
        return ScriptComponent::getPropertyOptions(id);

    // The list is empty when there is no processor or it has no parent to search below.
    auto* p = getProcessor();
    auto* owner = p != nullptr ? p->findParentProcessor(true) : nullptr;
    return owner != nullptr ? ProcessorHelpers::getIdsOfModulesWithData(owner, dataType) : juce::StringArray();
}

juce::ValueTree ScriptingApi::Content::ComplexDataScriptComponent::exportAsValueTree() const
{
    auto v = ScriptComponent::exportAsValueTree();

    // This is the object in use, so a linked component saves the borrowed content. Without an
    // object the property is left out.
    if (auto* d = cachedObject.get())
        v.setProperty("data", d->toBase64String(), nullptr);

    return v;
}

void ScriptingApi::Content::ComplexDataScriptComponent::restoreFromValueTree(const juce::ValueTree& v)
{
    ScriptComponent::restoreFromValueTree(v);

    if (auto* d = cachedObject.get())
        d->fromBase64String(v.getProperty("data", juce::String()).toString());
}

} // namespace runa
