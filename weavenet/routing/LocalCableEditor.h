#pragma once

#include "ui/laf/PopupLookAndFeel.h"
#include "ui/laf/RunaShapeButton.h"
#include "weavenet/node/ComboBoxWithModeProperty.h"
#include "weavenet/node/ModulationSourceBaseComponent.h"
#include "weavenet/node/WeavenetExtraComponent.h"
#include "weavenet/routing/LocalCableBase.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace weavenet
{
namespace routing
{

/** The cable node's editor: the name box of the network's variable names,
    a button that asks for a new name (shown while the box is empty), one
    that selects every node of the name (shown otherwise), and the
    modulation drag strip. The names are read again every 11 ticks. */
class local_cable_base::editor : public WeavenetExtraComponent<local_cable_base, NodeBase>, public runa::PathFactory
{
public:
    static constexpr int Width = 128;
    static constexpr int Height = 66;

    editor(local_cable_base& cable, runa::PooledUIUpdater* updater);
    ~editor() override;

    /** The distinct "LocalId" values of the network tree, naturally sorted. */
    static juce::StringArray getNetworkVariableNames(const juce::ValueTree& networkTree);

    juce::Path createPath(const juce::String& name) override;

    ComboBoxWithModeProperty& getIdSelector() noexcept { return idSelector; }
    juce::Button& getNewButton() noexcept { return newButton; }
    juce::Button& getDebugButton() noexcept { return debugButton; }

    /** Asks for a name and writes it as the node's "LocalId". */
    void createNewVariable();

    /** Selects the nodes of the box's name. */
    void showConnectedNodes();

    void timerCallback() override;
    void resized() override;

private:
    ComboBoxWithModeProperty idSelector{"", "LocalId"};
    runa::RunaShapeButton newButton, debugButton;
    ModulationSourceBaseComponent dragger;
    int tickCount = 0;
};

/** One local cable of a network in a list: a dot filled with the cable's
    value, the id and the number of nodes that used it when the row was made.
    A click selects those nodes; a right click offers to replace the cable
    with direct connections. */
class local_cable_base::ListItem : public juce::Component
{
public:
    static constexpr int Height = 24;

    ListItem(DspNetwork& n, const juce::String& id);
    ~ListItem() override;

    const juce::String& getCableId() const noexcept { return cableId; }
    int getNumNodes() const noexcept { return nodes.size(); }

    /** The id and the number of its nodes, "x (3x)". */
    juce::String getText() const;

    /** The cable's value in its first node's range, 0 without a value slot. */
    double getNormalisedValue() const;

    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override;

private:
    NodeBase::List nodes;
    juce::WeakReference<DspNetwork> network;
    const juce::String cableId;
    runa::PopupLookAndFeel menuLook;

    JUCE_DECLARE_WEAK_REFERENCEABLE(ListItem)
};

} // namespace routing
} // namespace weavenet
