#pragma once

#include "ui/laf/RuPropertyPanelLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace weavenet
{

class NodeBase;

/** Property rows in one column, or pairs of rows in two. */
class MultiColumnPropertyPanel : public juce::Component
{
public:
    explicit MultiColumnPropertyPanel(bool useTwoColumns = false) : twoColumns(useTwoColumns) {}

    void addProperties(const juce::Array<juce::PropertyComponent*>& newProperties);
    int getTotalContentHeight() const;
    void resized() override;

private:
    bool twoColumns = false;
    int totalHeight = 0;
    juce::Array<juce::PropertyComponent*> properties;
    juce::OwnedArray<juce::PropertyComponent> owned;
};

/** The editor of the properties of one node or network tree. */
class PropertyEditor : public juce::Component
{
public:
    PropertyEditor(NodeBase* n, bool useTwoColumns, juce::ValueTree data,
                   const juce::Array<juce::Identifier>& hiddenIds, bool includeNodeProperties);
    ~PropertyEditor() override;

    void resized() override;
    MultiColumnPropertyPanel& getPanel() { return panel; }

private:
    runa::RuPropertyPanelLookAndFeel laf;
    MultiColumnPropertyPanel panel;
};

} // namespace weavenet
