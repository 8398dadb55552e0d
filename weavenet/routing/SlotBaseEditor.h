#pragma once

#include "ui/data/VuMeter.h"
#include "ui/laf/RunaShapeButton.h"
#include "ui/laf/WeavenetComboBoxLookAndFeel.h"
#include "weavenet/node/ModulationSourceBaseComponent.h"
#include "weavenet/node/WeavenetExtraComponent.h"
#include "weavenet/routing/GlobalCableNode.h"
#include "weavenet/routing/GlobalRoutingNodeBase.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace weavenet
{
namespace routing
{

/** The slot chooser of a routing node: a box of the slot ids of the node's
    kind, a "new" button that asks for a name, a "debug" button without an
    action and a level meter. The box is bound to the node's "Connection";
    slot lists from any thread are rebuilt on the message thread. */
template <class T>
class SlotBaseEditor : public WeavenetExtraComponent<T, NodeBase>,
                       public GlobalRoutingManager::EditorBase,
                       public juce::Value::Listener,
                       private juce::AsyncUpdater,
                       private juce::ValueTree::Listener
{
public:
    using SlotType = GlobalRoutingManager::SlotBase::SlotType;

    SlotBaseEditor(T* node, runa::PooledUIUpdater* updater, SlotType type);
    ~SlotBaseEditor() override;

    /** Fills the box with the accepted ids of the manager, in its order. */
    void rebuildSlotList();

    virtual bool isValidSlot(GlobalRoutingManager::SlotBase*) { return true; }

    void valueChanged(juce::Value& v) override;

    juce::ComboBox& getSlotSelector() noexcept { return slotSelector; }
    juce::Button& getNewButton() noexcept { return newButton; }
    juce::Button& getDebugButton() noexcept { return debugButton; }
    runa::VuMeter& getMeter() noexcept { return meter; }

protected:
    void onSlotListChange(SlotType t, const juce::StringArray&);

    juce::Value slotIdValue;
    runa::WeavenetComboBoxLookAndFeel laf;
    juce::ComboBox slotSelector;
    runa::RunaShapeButton newButton, debugButton;
    runa::VuMeter meter{0.0f, 0.0f, 0};

private:
    void handleAsyncUpdate() override { rebuildSlotList(); }
    void valueTreeParentChanged(juce::ValueTree&) override { rebuildSlotList(); }

    const SlotType slotType;
    juce::ValueTree nodeTree;

    JUCE_DECLARE_WEAK_REFERENCEABLE(SlotBaseEditor)
};

/** The global cable node's editor: slot box, meter of the cable's value and
    the modulation drag strip; the node's value slider shows only while the
    node forwards to no target. */
class GlobalCableNode::Editor : public SlotBaseEditor<GlobalCableNode>
{
public:
    Editor(GlobalCableNode* node, runa::PooledUIUpdater* updater);
    ~Editor() override;

    void timerCallback() override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    ModulationSourceBaseComponent& getDragger() noexcept { return dragger; }

private:
    ModulationSourceBaseComponent dragger;
};

/** The send and receive nodes' editor: slot box (a receive node lists only
    signals it can read), the signal's levels and the connection status. */
class GlobalRoutingNodeBase::Editor : public SlotBaseEditor<GlobalRoutingNodeBase>
{
public:
    Editor(GlobalRoutingNodeBase* node, runa::PooledUIUpdater* updater);
    ~Editor() override;

    bool isValidSlot(GlobalRoutingManager::SlotBase* slot) override;
    void valueChanged(juce::Value& v) override;

    /** The connection text as markdown, node ids between backquotes. */
    juce::String getStatusText() const;

    void timerCallback() override;
    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    void updateMeterType();
};

extern template class SlotBaseEditor<GlobalCableNode>;
extern template class SlotBaseEditor<GlobalRoutingNodeBase>;

} // namespace routing
} // namespace weavenet
