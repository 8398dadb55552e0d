#pragma once

#include "ui/data/VuMeter.h"
#include "weavenet/core/Error.h"
#include "weavenet/node/WeavenetExtraComponent.h"
#include "weavenet/nodes/routing/DynamicCable.h"

namespace weavenet
{
namespace cable
{

/** The editor of send and receive nodes: a level meter with the drag icon.
    A send dragged onto a receive (or a receive onto a send) connects them;
    a right click or double click on a connected receive disconnects it. */
class dynamic::editor : public WeavenetExtraComponent<routing::base>, public juce::DragAndDropTarget
{
public:
    static constexpr int Width = 100;
    static constexpr int Height = 18;

    editor(routing::base* o, runa::PooledUIUpdater* u);
    ~editor() override;

    static juce::Component* createExtraComponent(void* o, runa::PooledUIUpdater* u);

    routing::send<dynamic>* getSend() const;
    routing::receive<dynamic>* getReceive() const;

    bool canConnect(const editor* other) const;
    bool isConnected() const;
    void refresh();

    /** Error 3, 7 or 4 when the pair's specs differ (nothing while either
        side has no specs yet). */
    Error checkCompatibility(const editor* dragged) const;

    /** The outermost drag container around the editor's node components. */
    juce::DragAndDropContainer* getDragContainer() const;

    runa::VuMeter& getMeter() noexcept { return meter; }
    bool isDragOver() const noexcept { return dragOver; }
    bool isHighlighted() const noexcept { return canConnectHighlight; }
    Error getDragError() const noexcept { return dragError; }

    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    void resized() override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void timerCallback() override;

    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragEnter(const SourceDetails& details) override;
    void itemDragExit(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;

private:
    void disconnectReceive();
    void setHighlightInContainer(bool on);

    bool dragOver = false;
    bool canConnectHighlight = false;
    juce::Path icon;
    runa::VuMeter meter;
    Error dragError;
};

} // namespace cable
} // namespace weavenet
