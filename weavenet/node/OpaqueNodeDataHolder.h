#pragma once

#include "core/threads/PooledUIUpdater.h"
#include "weavenet/node/DynamicData.h"
#include "weavenet/node/WeavenetExtraComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace weavenet
{

class OpaqueNode;

namespace data
{
namespace ui
{
namespace pimpl
{

/** The base of the data editors of nodes: tied to its data slot by weak
    reference, ticked by the pooled UI clock and told when the slot switches
    to another data object. Until the content editors exist it shows a
    framed box named after the slot's kind, 256 by 130 pixels. */
class editor_base : public WeavenetExtraComponent<data::pimpl::dynamic_base>,
                    public runa::ComplexDataUIBase::SourceListener
{
public:
    static constexpr int DefaultWidth = 256;
    static constexpr int DefaultHeight = 130;

    editor_base(runa::PooledUIUpdater* updater, data::pimpl::dynamic_base* slot);
    ~editor_base() override;

    data::pimpl::dynamic_base* getSlot() const { return getObject(); }

    void timerCallback() override {}
    void sourceHasChanged(runa::ComplexDataUIBase*, runa::ComplexDataUIBase*) override { repaint(); }
    void paint(juce::Graphics& g) override;
};

} // namespace pimpl
} // namespace ui
} // namespace data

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

    /** One data editor per slot: stacked for an odd number of slots, in
        pairs of 220 pixels for an even number; with the drag handle a
        modulation strip below them. */
    class Editor : public juce::Component
    {
    public:
        static constexpr int PairWidth = 220;

        Editor(OpaqueNodeDataHolder* holder, runa::PooledUIUpdater* updater, bool withDragHandle);
        ~Editor() override;

        int getNumEditors() const { return editors.size(); }
        juce::Component* getEditor(int i) const { return editors[i]; }
        juce::Component* getDragHandle() const { return dragHandle.get(); }

        void resized() override;

    private:
        juce::WeakReference<OpaqueNodeDataHolder> holder;
        juce::OwnedArray<juce::Component> editors;
        std::unique_ptr<juce::Component> dragHandle;
        runa::PooledUIUpdater* updater = nullptr;
        int height = 0;
        int width = 0;
    };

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
