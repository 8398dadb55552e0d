#pragma once

#include "core/threads/PooledUIUpdater.h"
#include "core/valuetree/PropertyListener.h"
#include "editors/graph/DuplicateComponent.h"
#include "editors/graph/NodeComponent.h"
#include "ui/laf/RunaShapeButton.h"
#include "weavenet/node/HelpManager.h"

namespace weavenet
{

class MacroParameterSlider;
class NodeContainer;

/** A component that takes nodes dragged over it. */
class NodeDropTarget
{
public:
    virtual ~NodeDropTarget();

    virtual void setDropTarget(juce::Point<int> position) = 0;
    virtual void removeDraggedNode(NodeComponent* nc) = 0;
    virtual void insertDraggedNode(NodeComponent* nc, bool copyNode) = 0;
    virtual void clearDropTarget() = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE(NodeDropTarget)
};

/** The component of a container node: its children, its parameter strip,
    the button that shows it as root, the lasso and the drop target. */
class ContainerComponent : public NodeComponent,
                           public NodeDropTarget,
                           public juce::DragAndDropContainer,
                           public HelpManager::Listener,
                           public juce::Value::Listener,
                           public runa::PooledUIUpdater::SimpleTimer,
                           public juce::LassoSource<juce::WeakReference<NodeBase>>
{
public:
    static constexpr int ParameterHeight = 106;
    static constexpr int CloneDisplaySize = 128;

    /** Coalesces the container tree's property changes: 1 repaints, 2
        rebuilds the children. The change is delivered at the next tick of
        the pooled UI clock, or by an asynchronous call when there is none. */
    class Updater : public juce::ValueTree::Listener,
                    public juce::AsyncUpdater,
                    public runa::PooledUIUpdater::Broadcaster,
                    public runa::PooledUIUpdater::Listener
    {
    public:
        Updater(ContainerComponent& parent, juce::ValueTree nodeTree, runa::PooledUIUpdater* pooledUpdater);
        ~Updater() override;

        void valueTreePropertyChanged(juce::ValueTree& t, const juce::Identifier& id) override;
        void handleAsyncUpdate() override;
        void changeCallback(runa::PooledUIUpdater::Broadcaster*) override { handleAsyncUpdate(); }

        bool isPooled() const noexcept { return pooled; }

        ContainerComponent& parent;
        juce::ValueTree tree;
        int pendingChange = 0;

    private:
        const bool pooled;
    };

    /** The buttons left of a container's knobs: add a parameter, and switch
        the macro knobs into their drag mode. */
    class MacroToolbar : public juce::Component, public juce::Button::Listener
    {
    public:
        struct Factory : public runa::PathFactory
        {
            juce::String getId() const override { return "ParameterEditIcons"; }
            juce::Path createPath(const juce::String& name) override;
        };

        static constexpr int Width = 32;

        MacroToolbar();

        void setFixedParameters(bool isFixed);
        void buttonClicked(juce::Button* b) override;
        void resized() override;

        /** Asks for a name until it is new or empty; adds a parameter with a
            new one. */
        void addParameter();

        bool fixedParameters = false;
        Factory factory;
        runa::RunaShapeButton dragButton, addButton;
    };

    /** The strip of the container's network parameters. */
    class ParameterComponent : public juce::Component, public juce::ValueTree::Listener, public juce::AsyncUpdater
    {
    public:
        explicit ParameterComponent(ContainerComponent& parent);
        ~ParameterComponent() override;

        void rebuild();
        void paint(juce::Graphics& g) override;
        void resized() override;
        void handleAsyncUpdate() override;

        void valueTreeChildAdded(juce::ValueTree& p, juce::ValueTree&) override { childrenChanged(p); }
        void valueTreeChildRemoved(juce::ValueTree& p, juce::ValueTree&, int) override { childrenChanged(p); }
        void valueTreeChildOrderChanged(juce::ValueTree& p, int, int) override { childrenChanged(p); }
        void valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier& id) override;

        bool hasFixedParameters() const;

        /** The width of the strip's left component for that container. */
        static int getLeftComponentWidth(const NodeBase& container);

        int getNumKnobs() const noexcept { return knobs.size(); }
        juce::Component* getKnob(int i) const { return knobs[i]; }

        ContainerComponent& parent;
        juce::ValueTree parameterTree;
        std::unique_ptr<juce::Component> leftComponent;
        juce::OwnedArray<juce::Component> knobs;

    private:
        void childrenChanged(const juce::ValueTree& p);
    };

    explicit ContainerComponent(NodeBase* n);
    ~ContainerComponent() override;

    virtual float getSignalLineWidth() const = 0;
    virtual int getInsertPosition(juce::Point<int> position) const = 0;
    virtual juce::Rectangle<int> getInsertRuler(int index) const;

    void rebuildChildren();
    NodeContainer* getContainer() const;

    void setDropTarget(juce::Point<int> position) override;
    void removeDraggedNode(NodeComponent* nc) override;
    void insertDraggedNode(NodeComponent* nc, bool copyNode) override;
    void clearDropTarget() override;

    void helpChanged(float newWidth, float newHeight) override;
    void repaintHelp() override { repaint(); }
    void valueChanged(juce::Value& v) override;
    void timerCallback() override { repaint(); }

    void findLassoItemsInArea(juce::Array<juce::WeakReference<NodeBase>>& items,
                              const juce::Rectangle<int>& area) override;
    juce::SelectedItemSet<juce::WeakReference<NodeBase>>& getLassoSelection() override;

    void mouseMove(const juce::MouseEvent& e) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    bool keyPressed(const juce::KeyPress& k) override;
    void resized() override;
    juce::Colour getOutlineColour() const override;

    /** The horizontal offset of a channel's route from the centre. */
    float getChannelOffset(int channel, float scale = 1.0f) const;

    /** The arrow size of a route segment: 0 unless the signal display is on. */
    float getSignalThickness(int childIndex, int channel, bool output) const;

    /** Arrow triangles along a route, one per 12 pixels (at least one),
        moved along it by the phase; nothing when the width is 0. */
    static void addSignalArrows(juce::Path& p, juce::Line<float> segment, float phase, float width);

    /** The help area beside (or below) a child node, empty when none. */
    static juce::Rectangle<int> getHelpSize(NodeBase* child);

    const juce::OwnedArray<NodeComponent>& getChildNodeComponents() const { return childNodeComponents; }
    int getAddPosition() const noexcept { return addPosition; }
    runa::RunaShapeButton& getWorkspaceButton() { return workspaceButton; }
    ParameterComponent& getParameterComponent() { return *parameterComponent; }
    Updater& getUpdater() noexcept { return updater; }

protected:
    /** Adds the arrows of one route segment to the path. */
    void addArrows(juce::Path& p, juce::Line<float> segment, float thickness) const;
    void drawBackground(juce::Graphics& g, bool vertical);
    void drawHelpAndMarkers(juce::Graphics& g, float insertAlpha);

    NodeComponentFactory factory;
    juce::Value verticalValue;
    juce::OwnedArray<NodeComponent> childNodeComponents;
    int insertPosition = -1;
    int addPosition = -1;
    std::unique_ptr<DuplicateComponent> duplicateDisplay;
    float signalTime = 0.0f;
    runa::RunaShapeButton workspaceButton;
    Updater updater;
    std::unique_ptr<ParameterComponent> parameterComponent;
    std::unique_ptr<juce::Component> extraComponent;
    juce::LassoComponent<juce::WeakReference<NodeBase>> lasso;

private:
    class WorkspaceListener : public juce::Button::Listener
    {
    public:
        explicit WorkspaceListener(ContainerComponent& p) : parent(p) {}
        void buttonClicked(juce::Button*) override;
        ContainerComponent& parent;
    };

    WorkspaceListener workspaceListener{*this};

    JUCE_DECLARE_WEAK_REFERENCEABLE(ContainerComponent)
};

} // namespace weavenet
