#pragma once

#include "weavenet/node/DynamicData.h"

#include <memory>

namespace weavenet
{

class OpaqueNode;

/** The data slots of a library node: one switchable slot per data object
    its opaque node declares, in kind order (tables, slider packs, audio
    files, filters, display buffers). Each slot's object is handed to the
    opaque node; a network embedded in the node links to the slots through
    this holder. */
class OpaqueNodeDataHolder : public data::base,
                             public kolt::ExternalDataHolderWithForcedUpdate,
                             public kolt::ExternalDataHolderWithForcedUpdate::ForcedUpdateListener
{
public:
    OpaqueNodeDataHolder(OpaqueNode& node, NodeBase* parent);
    ~OpaqueNodeDataHolder() override;

    void setExternalData(const kolt::ExternalData& d, int index) override;

    int getNumDataObjects(kolt::ExternalData::DataType t) const override;
    runa::Table* getTable(int index) override;
    runa::SliderPackData* getSliderPack(int index) override;
    runa::MultiChannelAudioBuffer* getAudioFile(int index) override;
    runa::FilterDataObject* getFilterData(int index) override;
    runa::SimpleRingBuffer* getDisplayBuffer(int index) override;
    bool removeDataObject(kolt::ExternalData::DataType, int) override { return false; }

    void forceRebuild(kolt::ExternalData::DataType t, int index) override;

    int getNumSlots() const { return slots.size(); }
    data::pimpl::dynamic_base* getSlot(int i) const { return slots[i]; }

    /** The sum of the opaque node's declared data objects. */
    static int getNumDeclaredObjects(const OpaqueNode& node);

private:
    data::pimpl::dynamic_base* getSlotFor(kolt::ExternalData::DataType t, int index) const;

    OpaqueNode& opaqueNode;
    juce::WeakReference<NodeBase> parentNode;
    juce::OwnedArray<data::pimpl::dynamic_base> slots;
    juce::WeakReference<kolt::ExternalDataHolderWithForcedUpdate> networkHolder;

    JUCE_DECLARE_WEAK_REFERENCEABLE(OpaqueNodeDataHolder)
};

} // namespace weavenet
