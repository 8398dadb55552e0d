#include "weavenet/hosting/ExternalDataHolder.h"

#include "ui/data/FilterDataObject.h"
#include "ui/data/MultiChannelAudioBuffer.h"
#include "ui/data/SimpleRingBuffer.h"
#include "ui/data/SliderPackData.h"
#include "ui/data/Table.h"
#include "weavenet/hosting/OpaqueNode.h"

namespace kolt
{

ExternalDataHolder::~ExternalDataHolder() = default;

void ExternalDataHolder::linkTo(ExternalData::DataType, ExternalDataHolder&, int, int) {}

runa::ComplexDataUIBase* ExternalDataHolder::getComplexBaseType(ExternalData::DataType t, int index)
{
    switch (t)
    {
    case ExternalData::DataType::Table:
        return getTable(index);
    case ExternalData::DataType::SliderPack:
        return getSliderPack(index);
    case ExternalData::DataType::AudioFile:
        return getAudioFile(index);
    case ExternalData::DataType::Filter:
        return getFilterData(index);
    case ExternalData::DataType::DisplayBuffer:
        return getDisplayBuffer(index);
    case ExternalData::DataType::numDataTypes:
    case ExternalData::DataType::ConstantLookup:
    default:
        return nullptr;
    }
}

ExternalData ExternalDataHolder::getData(ExternalData::DataType t, int index)
{
    if (auto* obj = getComplexBaseType(t, index))
        return ExternalData(obj, getAbsoluteIndex(t, index));

    return {};
}

int ExternalDataHolder::getAbsoluteIndex(ExternalData::DataType t, int index) const
{
    const auto numBefore = juce::jlimit(0, ExternalData::NumRealDataTypes, static_cast<int>(t));

    for (int i = 0; i < numBefore; ++i)
        index += getNumDataObjects(static_cast<ExternalData::DataType>(i));

    return index;
}

void ExternalDataHolder::refreshExternalData(weavenet::OpaqueNode& node, ExternalDataHolder& source)
{
    int slot = 0;

    ExternalData::forEachType(
        [&](ExternalData::DataType t)
        {
            const auto numSlots = node.getNumDataObjects(static_cast<int>(t));

            for (int i = 0; i < numSlots; ++i)
                node.setExternalData(source.getData(t, i), slot++);
        });
}

void ExternalDataHolder::forEachDataObject(ExternalDataHolder* holder,
                                           const std::function<void(const ExternalData&, int)>& f)
{
    if (holder == nullptr || !f)
        return;

    int slot = 0;

    ExternalData::forEachType(
        [&](ExternalData::DataType t)
        {
            const auto numObjects = holder->getNumDataObjects(t);

            for (int i = 0; i < numObjects; ++i)
                f(holder->getData(t, i), slot++);
        });
}

ExternalDataHolderWithForcedUpdate::ForcedUpdateListener::~ForcedUpdateListener()
{
    masterReference.clear();
}

ExternalDataHolderWithForcedUpdate::~ExternalDataHolderWithForcedUpdate()
{
    masterReference.clear();
}

void ExternalDataHolderWithForcedUpdate::addForcedUpdateListener(ForcedUpdateListener* l)
{
    for (auto& w : forcedUpdateListeners)
        if (w.get() == l)
            return;

    forcedUpdateListeners.add(l);
}

void ExternalDataHolderWithForcedUpdate::removeForcedUpdateListener(ForcedUpdateListener* l)
{
    for (int i = forcedUpdateListeners.size(); --i >= 0;)
        if (forcedUpdateListeners[i].get() == l || forcedUpdateListeners[i].get() == nullptr)
            forcedUpdateListeners.remove(i);
}

void ExternalDataHolderWithForcedUpdate::sendForceUpdateMessage(ForcedUpdateListener* source, ExternalData::DataType t,
                                                                int index)
{
    // a listener may remove itself while it is told
    auto copy = forcedUpdateListeners;

    for (auto& w : copy)
        if (auto* l = w.get(); l != nullptr && l != source)
            l->forceRebuild(t, index);
}

} // namespace kolt
