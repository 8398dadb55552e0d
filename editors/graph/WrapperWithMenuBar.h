#pragma once

#include "editors/graph/DspNetworkGraph.h"
#include "editors/graph/DspNetworkPathFactory.h"
#include "ui/frontend/WrapperWithMenuBarBase.h"

namespace weavenet
{

/** A toolbar button of the graph: an action, a toggle state and an enabled
    state, each a function of the canvas, evaluated when it paints. */
class DspNetworkGraph::ActionButton : public juce::Button,
                                      public runa::WrapperWithMenuBarBase::ButtonWithStateFunction,
                                      public DspNetwork::SelectionListener
{
public:
    using Function = std::function<bool(DspNetworkGraph&)>;

    ActionButton(DspNetworkGraph& g, const juce::String& id);
    ~ActionButton() override;

    bool isActive() const;
    bool isToggled() const;
    bool hasStateChanged() override;
    void selectionChanged(const juce::Array<juce::WeakReference<NodeBase>>&) override { repaint(); }

    /** The icon's colour: on or off colour, alpha 0.7 (0.9 hovered, 0.1
        more pressed) or 0.3 when disabled. */
    juce::Colour getIconColour(bool isOver, bool isDown) const;

    /** Where the icon is fitted: one pixel smaller while an enabled button is pressed. */
    juce::Rectangle<float> getIconArea(bool isDown) const;

    void paintButton(juce::Graphics& g, bool isOver, bool isDown) override;
    void runAction();

    juce::Component::SafePointer<DspNetworkGraph> graph;
    Function actionFunction, stateFunction, enabledFunction;
    juce::Path icon;
    juce::Colour onColour{0xff90ffb1};
    juce::Colour offColour{0xffaaaaaa};
    bool lastState = false, lastEnabled = true;
};

/** The graph with its toolbar of actions and its bookmark selector. */
class DspNetworkGraph::WrapperWithMenuBar : public runa::WrapperWithMenuBarBase
{
public:
    explicit WrapperWithMenuBar(DspNetworkGraph* g);
    ~WrapperWithMenuBar() override;

    void fillMenuBar() override;
    bool hasValidContent() const override { return network != nullptr; }
    int createBookmark() override;
    void applyBookmark(const juce::StringArray& ids) override;
    juce::ValueTree getBookmarksRoot() const override;
    void appendActionButton(const juce::String& id) override;

    DspNetworkGraph* getGraph() const;
    ActionButton* findButton(const juce::String& id) const;

    /** The wrap menu of the selection: ids 7 to 20. */
    static juce::PopupMenu createWrapMenu(DspNetworkGraph& g);

    juce::ReferenceCountedObjectPtr<DspNetwork> network;
};

} // namespace weavenet
