#pragma once

#include "core/threads/PooledUIUpdater.h"
#include "ui/data/FilterGraph.h"
#include "ui/data/MultiChannelAudioBufferDisplay.h"
#include "ui/data/RingBufferComponentBase.h"
#include "ui/data/SliderPack.h"
#include "ui/data/TableEditor.h"
#include "ui/laf/RunaShapeButton.h"
#include "weavenet/hosting/ExternalData.h"
#include "weavenet/node/DynamicData.h"
#include "weavenet/node/WeavenetExtraComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <type_traits>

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
    to another data object. It shows the data object's editor component with
    the slot's menu button, an optional modulation drag strip, and a dashed
    frame with the slot number while the slot uses shared data. */
class editor_base : public WeavenetExtraComponent<data::pimpl::dynamic_base>,
                    public runa::ComplexDataUIBase::SourceListener,
                    public juce::Button::Listener
{
public:
    static constexpr int DefaultWidth = 512;
    static constexpr int DefaultHeight = 130;

    /** The colour id of the data editor that follows the node's colour. */
    static constexpr int NodeColourId = 0xff123532;

    static constexpr int MenuEmbedded = 1;
    static constexpr int MenuEditProperties = 9000;
    static constexpr int MenuShowInBigPopup = 9001;

    editor_base(runa::PooledUIUpdater* updater, data::pimpl::dynamic_base* slot, bool addDragger);
    ~editor_base() override;

    /** The data editor of the slot's kind (a drag strip only where that kind
        offers one: not for filters). */
    static editor_base* create(runa::PooledUIUpdater* updater, data::pimpl::dynamic_base* slot, bool addDragger);

    data::pimpl::dynamic_base* getSlot() const { return getObject(); }

    juce::Component* getDataEditor() const { return editor.get(); }
    juce::Component* getDragger() const { return dragger.get(); }
    juce::Button& getMenuButton() noexcept { return menuButton; }
    runa::ComplexDataUIBase* getCurrentData() const { return currentData.get(); }

    /** How often the data editor was laid out again for a new zoom. */
    int getNumZoomLayouts() const noexcept { return numZoomLayouts; }

    /** The slot menu: embedded, the host's objects of the kind, a new one;
        for filters and display buffers the extra items. */
    juce::PopupMenu createMenu() const;

    /** What a chosen menu item does (0: nothing). */
    void performMenuItem(int result);

    void paint(juce::Graphics&) override {}
    void paintOverChildren(juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;
    void parentHierarchyChanged() override;
    void sourceHasChanged(runa::ComplexDataUIBase* oldSource, runa::ComplexDataUIBase* newSource) override;
    void buttonClicked(juce::Button*) override;

protected:
    /** A new editor component for the data object, null when there is none. */
    virtual runa::ComplexDataUIBase::EditorBase* createComponent(runa::ComplexDataUIBase* d) = 0;

    /** Builds (or rebuilds) the data editor for the current data object. */
    void rebuildEditor();

    /** The node component's colour and the zoom of the parents. */
    void followNodeComponent();

    /** Sizes the editor: the data editor's fixed size, else 512 by 130. */
    void setInitialSize();

private:
    bool isExternal() const;

    kolt::ExternalData::Factory iconFactory;
    runa::RunaShapeButton menuButton;
    juce::Path outline;
    juce::WeakReference<runa::ComplexDataUIBase> currentData;
    std::unique_ptr<juce::Component> editor;
    std::unique_ptr<juce::Component> dragger;
    float lastScale = 1.0f;
    int numZoomLayouts = 0;
    const kolt::ExternalData::DataType dataType;

    JUCE_DECLARE_WEAK_REFERENCEABLE(editor_base)
};

/** The data editor of slot class DynamicDataType with an editor component of
    ComponentType for DataType objects: the stock editor of the data object
    (`kolt::ExternalData::createEditor`) for tables, slider packs, filters
    and the ring buffer's own display; a new ComponentType otherwise (the
    audio file's provider strip, displays of their own). */
template <class DynamicDataType, class DataType, class ComponentType, bool AddDragger>
class editorT : public editor_base
{
public:
    editorT(runa::PooledUIUpdater* updater, DynamicDataType* slot) : editor_base(updater, slot, AddDragger)
    {
        rebuildEditor();
        setInitialSize();
    }

    ~editorT() override = default;

    /** The creation function of nodes that show this editor. */
    static juce::Component* createExtraComponent(void* slot, runa::PooledUIUpdater* updater)
    {
        return new editorT(updater, static_cast<DynamicDataType*>(slot));
    }

protected:
    runa::ComplexDataUIBase::EditorBase* createComponent(runa::ComplexDataUIBase* d) override
    {
        if (dynamic_cast<DataType*>(d) == nullptr)
            return nullptr;

        if constexpr (usesStockEditor())
            return kolt::ExternalData::createEditor(d);
        else
        {
            auto* c = new ComponentType();
            c->setComplexDataUIBase(d);
            return c;
        }
    }

private:
    static constexpr bool usesStockEditor()
    {
        return std::is_same_v<ComponentType, runa::TableEditor> || std::is_same_v<ComponentType, runa::SliderPack> ||
               std::is_same_v<ComponentType, runa::FilterGraph> ||
               std::is_same_v<ComponentType, runa::RingBufferComponentBase>;
    }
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
        modulation strip below them. Its own timer is stopped: the data
        editors tick themselves. */
    class Editor : public WeavenetExtraComponent<OpaqueNodeDataHolder, OpaqueNodeDataHolder>
    {
    public:
        static constexpr int PairWidth = 220;

        Editor(OpaqueNodeDataHolder* holder, runa::PooledUIUpdater* updater, bool withDragHandle);
        ~Editor() override;

        int getNumEditors() const { return editors.size(); }
        data::ui::pimpl::editor_base* getEditor(int i) const { return editors[i]; }
        juce::Component* getDragHandle() const { return dragHandle.get(); }

        void resized() override;
        void timerCallback() override {}

    private:
        juce::OwnedArray<data::ui::pimpl::editor_base> editors;
        int height = 0;
        int width = 0;
        std::unique_ptr<juce::Component> dragHandle;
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
