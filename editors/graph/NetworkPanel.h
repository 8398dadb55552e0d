#pragma once

#include "editors/graph/PropertyEditor.h"
#include "ui/floating_tiles/PanelWithProcessorConnection.h"
#include "weavenet/network/SelectionUpdater.h"

namespace weavenet
{

class DspNetwork;

/** A panel bound to one network of a script module: the module by id, the
    network by the index of the holder's network ids. The tiles' registry
    does not offer these panels; a tile is given one directly. */
class NetworkPanel : public runa::PanelWithProcessorConnection
{
public:
    explicit NetworkPanel(runa::FloatingTile* parent);

    virtual juce::Component* createComponentForNetwork(DspNetwork* n) = 0;
    virtual juce::Component* createEmptyComponent() { return nullptr; }

    juce::Identifier getProcessorTypeId() const { return "ScriptProcessor"; }
    juce::Identifier getModuleTypeId() const override { return getProcessorTypeId(); }
    void fillModuleIds(juce::StringArray& ids) override;
    void fillIndexNames(juce::StringArray& names) override;
    bool requiresIndex() const override { return true; }
    juce::Component* createContent(int index) override;
};

/** The graph with its toolbar. */
class DspNetworkGraphPanel : public NetworkPanel
{
public:
    explicit DspNetworkGraphPanel(runa::FloatingTile* parent) : NetworkPanel(parent) {}

    static juce::Identifier getPanelId() { return "DspNetworkGraph"; }
    juce::Identifier getTypeId() const override { return getPanelId(); }
    juce::Component* createComponentForNetwork(DspNetwork* n) override;
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colour(0xff1d1d1d)); }
};

/** The property editors of the selected nodes, stacked. */
class NodePropertyContent : public juce::Component, public DspNetwork::SelectionListener
{
public:
    explicit NodePropertyContent(DspNetwork* n);
    ~NodePropertyContent() override;

    void selectionChanged(const juce::Array<juce::WeakReference<NodeBase>>& selection) override;
    void resized() override;

    juce::Component& getContent() { return content; }
    int getNumEditors() const { return editors.size(); }

private:
    juce::WeakReference<DspNetwork> network;
    juce::Component content;
    juce::Viewport viewport;
    juce::OwnedArray<PropertyEditor> editors;
};

class NodePropertyPanel : public NetworkPanel
{
public:
    explicit NodePropertyPanel(runa::FloatingTile* parent) : NetworkPanel(parent) {}

    static juce::Identifier getPanelId() { return "NodePropertyPanel"; }
    juce::Identifier getTypeId() const override { return getPanelId(); }
    juce::Component* createComponentForNetwork(DspNetwork* n) override { return new NodePropertyContent(n); }
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colour(0xff262626)); }
};

/** A slot for a Faust code editor; this build has none to show. */
class FaustEditorPanel : public NetworkPanel
{
public:
    explicit FaustEditorPanel(runa::FloatingTile* parent) : NetworkPanel(parent) {}

    static juce::Identifier getPanelId() { return "FaustEditorPanel"; }
    juce::Identifier getTypeId() const override { return getPanelId(); }
    juce::Component* createComponentForNetwork(DspNetwork*) override { return nullptr; }
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colour(0xff262626)); }
};

} // namespace weavenet
