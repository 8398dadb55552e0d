#pragma once

#include "weavenet/node/ModulationSourceBaseComponent.h"
#include "weavenet/routing/LocalCableBase.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace weavenet
{
namespace routing
{

/** The cable node's editor: the id to pick, a button that makes a new id,
    one that selects every node of the id, and the modulation drag strip. */
class local_cable_base::editor : public juce::Component
{
public:
    static constexpr int Width = 128;
    static constexpr int Height = 66;

    editor(local_cable_base& cable, runa::PooledUIUpdater* updater);

    /** Fills the combo box with the manager's ids and selects the cable's. */
    void refreshIds();

    juce::ComboBox& getIdSelector() noexcept { return idSelector; }
    juce::TextButton& getNewButton() noexcept { return newButton; }
    juce::TextButton& getDebugButton() noexcept { return debugButton; }

    void resized() override;

private:
    void setLocalId(const juce::String& id);

    juce::WeakReference<NodeBase> node;
    juce::ComboBox idSelector;
    juce::TextButton newButton{"new"};
    juce::TextButton debugButton{"debug"};
    ModulationSourceBaseComponent dragger;
};

/** One local cable of a network in a list: its id in its colour. A click
    selects the cable's nodes. */
class local_cable_base::ListItem : public juce::Component
{
public:
    static constexpr int Height = 24;

    ListItem(DspNetwork& n, const juce::String& id);

    const juce::String& getCableId() const noexcept { return cableId; }

    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override;

private:
    juce::WeakReference<DspNetwork> network;
    const juce::String cableId;
};

} // namespace routing
} // namespace weavenet
