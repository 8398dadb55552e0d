#pragma once

#include "core/gui/PathFactory.h"
#include "editors/graph/PropertyEditor.h"
#include "ui/laf/RunaShapeButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace weavenet
{

class NodeComponent;

/** The properties of one node and of its network, with buttons that export,
    wrap or surround the node. */
class NodePopupEditor : public juce::Component, public juce::Button::Listener
{
public:
    /** The three button icons, looked up by the link slug of the name. */
    class Factory : public runa::PathFactory
    {
    public:
        juce::String getId() const override { return "edit"; }
        juce::Path createPath(const juce::String& name) override;
    };

    explicit NodePopupEditor(NodeComponent* nc);

    void buttonClicked(juce::Button* b) override;
    bool keyPressed(const juce::KeyPress& k) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    /** The menu a button opens, with the item ids handed to the node component. */
    static juce::PopupMenu createMenu(const juce::String& buttonName);

    PropertyEditor& getNodeEditor() { return nodeEditor; }
    PropertyEditor& getNetworkEditor() { return networkEditor; }
    juce::Rectangle<int> getCaptionArea() const { return captionArea; }

private:
    void showMenu(juce::Button* b);

    Factory factory;
    juce::Rectangle<int> captionArea;
    juce::WeakReference<NodeComponent> nc;
    PropertyEditor nodeEditor, networkEditor;

public:
    runa::RunaShapeButton exportButton, wrapButton, surroundButton;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE(NodePopupEditor)
};

} // namespace weavenet
