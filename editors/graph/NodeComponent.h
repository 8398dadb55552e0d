#pragma once

#include "core/threads/PooledUIUpdater.h"
#include "core/valuetree/PropertyListener.h"
#include "core/valuetree/RecursiveTypedChildListener.h"
#include "editors/graph/NodeComponentFactory.h"
#include "markdown/MarkdownLink.h"
#include "scripting/interpreter/ComponentWithDocumentation.h"
#include "ui/laf/RunaShapeButton.h"
#include "weavenet/hosting/PrepareSpecs.h"
#include "weavenet/network/SelectionUpdater.h"
#include "weavenet/node/NodeComponentCreator.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace weavenet
{

class DspNetwork;
class DspNetworkGraph;
class NodeBase;

/** The graph editor's component of one node: a title bar with bypass,
    name, parameter toggle and delete button, a bar for an embedded network,
    the selection, error, frozen and drag-copy overlays and the node menu.

    It is opaque: every paint fills its whole bounds, so a container skips
    painting under its children (a subclass that draws translucently calls
    setOpaque(false)). Cables between nodes are drawn by the canvas only. */
class NodeComponent : public juce::Component,
                      public DspNetwork::SelectionListener,
                      public runa::ComponentWithDocumentation,
                      public NodeComponentInterface
{
public:
    static constexpr int HeaderHeight = 24;

    class Header : public juce::Component,
                   public juce::Button::Listener,
                   public juce::SettableTooltipClient,
                   public juce::DragAndDropTarget
    {
    public:
        explicit Header(NodeComponent& parent);
        ~Header() override;

        bool setShowRenameLabel(bool shouldShow);
        bool isRenaming() const { return renameEditor != nullptr; }
        juce::TextEditor* getRenameEditor() const { return renameEditor.get(); }

        void buttonClicked(juce::Button* b) override;
        void paint(juce::Graphics& g) override;
        void resized() override;
        void mouseDown(const juce::MouseEvent& e) override;
        void mouseDrag(const juce::MouseEvent& e) override;
        void mouseUp(const juce::MouseEvent& e) override;
        void mouseDoubleClick(const juce::MouseEvent& e) override;
        bool keyPressed(const juce::KeyPress& k) override;

        bool isInterestedInDragSource(const SourceDetails& details) override;
        void itemDragEnter(const SourceDetails& details) override;
        void itemDragMove(const SourceDetails& details) override;
        void itemDragExit(const SourceDetails& details) override;
        void itemDropped(const SourceDetails& details) override;

        juce::String getHeaderText() const;
        void updateTooltip();

        std::unique_ptr<juce::TextEditor> renameEditor;
        NodeComponent& parent;
        NodeComponentFactory factory;
        juce::Colour colour{0x00000000};
        runa::valuetree::RecursiveTypedChildListener connectionListener;
        runa::valuetree::PropertyListener bypassListener, parameterListener, colourListener;
        runa::RunaShapeButton powerButton, deleteButton, parameterButton, freezeButton;
        bool isDragging = false;
        juce::ComponentDragger dragger;
        bool isHoveringOverBypass = false;

    private:
        void finishRename();

        JUCE_DECLARE_WEAK_REFERENCEABLE(Header)
    };

    class EmbeddedNetworkBar : public juce::Component, public juce::Button::Listener
    {
    public:
        class Factory : public runa::PathFactory
        {
        public:
            juce::Path createPath(const juce::String& name) override;
        };

        explicit EmbeddedNetworkBar(NodeBase* n);

        void buttonClicked(juce::Button* b) override;
        void paint(juce::Graphics& g) override;
        void resized() override;
        void refreshWarning();

        Factory factory;
        runa::RunaShapeButton gotoButton, freezeButton, warningButton;
        runa::valuetree::PropertyListener frozenListener;
        juce::WeakReference<NodeBase> node;
        juce::WeakReference<DspNetwork> embeddedNetwork;
    };

    explicit NodeComponent(NodeBase* n);
    ~NodeComponent() override;

    NodeBase* getNode() const override;
    DspNetwork* getNetwork() const;
    DspNetworkGraph* findGraph() const;

    virtual void fillContextMenu(juce::PopupMenu& m);
    virtual void handlePopupMenuResult(int menuId);
    virtual juce::Colour getOutlineColour() const;

    bool isRoot() const;
    bool isFolded() const;
    bool isSelected() const;
    bool isDraggedInCopyMode() const;
    juce::Colour getHeaderColourOrWhite() const;
    juce::Colour getHeaderColour() const;

    static juce::Rectangle<int> getBoundsForNode(NodeBase* n, juce::Point<int> topLeft);
    static juce::Rectangle<int> getBoundsForColumns(NodeBase* n, int numColumns);
    static int getNetworkWrapMode(NodeBase* n);
    /** The pooled UI updater of the controller that owns the node's network, or null. */
    static runa::PooledUIUpdater* getUIUpdater(NodeBase* n);
    static void drawTopShadow(juce::Graphics& g, juce::Rectangle<float> area, float alpha, float height);

    /** A one-pixel frame in the current colour, as four rectangle fills: the
        same pixels as drawRect, without turning a fragmented clip into an
        edge table. */
    static void drawFrame(juce::Graphics& g, juce::Rectangle<int> r);

    juce::String getLink() const;
    runa::MarkdownLink getDocumentationLink() const override;
    void selectionChanged(const juce::Array<juce::WeakReference<NodeBase>>& selection) override;

    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    bool keyPressed(const juce::KeyPress& k) override;
    void resized() override;

    Header& getHeader() { return header; }

    /** Sets the prepare settings the node expects and the ones it got; they
        are compared later, on the message thread. */
    void setSpecsToCheck(const PrepareSpecs& expected, const PrepareSpecs& actual);

    /** Clears the node's errors; when both sets of settings are given, records a
        channel (3), sample-rate (7) or block-size (4) mismatch, the first
        that differs, as (expected, actual). */
    void checkSpecs();
    bool isSpecCheckPending() const noexcept { return specCheckPending; }

protected:
    bool selected = false;
    juce::ValueTree dataReference;
    juce::ReferenceCountedObjectPtr<NodeBase> node;
    Header header;
    std::unique_ptr<EmbeddedNetworkBar> embeddedNetworkBar;
    runa::valuetree::PropertyListener propertyListener;
    PrepareSpecs expectedSpecs, actualSpecs;
    bool specCheckPending = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE(NodeComponent)
};

/** The placeholder a container shows where a dragged child was. */
class DeactivatedComponent : public NodeComponent
{
public:
    explicit DeactivatedComponent(NodeBase* n);

    void paint(juce::Graphics& g) override;
    void resized() override {}
};

} // namespace weavenet
