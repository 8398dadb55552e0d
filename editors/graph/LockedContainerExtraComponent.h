#pragma once

#include "core/threads/PooledUIUpdater.h"
#include "ui/laf/RunaShapeButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace weavenet
{

class NodeBase;
class ModulationSourceBaseComponent;

/** The compact form of a locked container: a "goto" button that shows the
    container as the graph's root, a lock icon, the container's name and,
    when it holds a locked modulation output, the drag source of that
    output. It keeps the connections from outside that drive the container's
    parameters, for the overlay to draw. */
class LockedContainerExtraComponent : public juce::Component,
                                      public runa::PooledUIUpdater::SimpleTimer,
                                      public runa::PathFactory,
                                      public juce::Button::Listener
{
public:
    explicit LockedContainerExtraComponent(NodeBase* n);
    ~LockedContainerExtraComponent() override;

    const juce::Array<juce::ValueTree>& getOutsideConnections() const noexcept { return connections; }
    ModulationSourceBaseComponent* getDragSource() const { return dragSource.get(); }

    /** "Locked " and the factory path with "::" for every ".". */
    juce::String getText() const;

    /** Where the text goes; it is drawn only when it fits. */
    juce::Rectangle<int> getTextArea() const;
    bool textFits() const;

    juce::Path createPath(const juce::String& name) override;
    void buttonClicked(juce::Button* b) override;
    void timerCallback() override {}
    void paint(juce::Graphics& g) override;
    void resized() override;

    runa::RunaShapeButton gotoButton;

private:
    juce::WeakReference<NodeBase> node;
    std::unique_ptr<ModulationSourceBaseComponent> dragSource;
    juce::Array<juce::ValueTree> connections;
    juce::Path lockIcon;
};

} // namespace weavenet
