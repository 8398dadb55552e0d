/*
 * Builds the rows that edit a value tree's properties and stacks them in one column or in pairs.
 * The editor's constructor collects the rows, hands them to its panel and takes its own height
 * from what the panel then reports. That last setSize call leads through the editor's resized to
 * the panel's, which places the rows at their real width.
 */
#include "editors/graph/PropertyEditor.h"

#include "editors/graph/NodePropertyComponent.h"
#include "weavenet/network/DspNetwork.h"
#include "weavenet/node/NodeBase.h"
#include "weavenet/node/ToggleButtonPropertyComponent.h"

namespace weavenet
{

// The panel owns each row from here on: owned deletes it, while properties keeps the order for the
// layout. Adding children triggers no layout in JUCE, hence the explicit resized call.
void MultiColumnPropertyPanel::addProperties(const juce::Array<juce::PropertyComponent*>& newProperties)
{
    for (auto* p : newProperties)
    {
        owned.add(p);
        properties.add(p);
        totalHeight += p->getPreferredHeight();
        addAndMakeVisible(p);
    }

    resized();
}

int MultiColumnPropertyPanel::getTotalContentHeight() const
{
    if (!twoColumns)
        return totalHeight;

    int h = 0, i = 0;

    // The counter moves on visible rows only, so the left row of each pair sets its height. Five
    // visible rows of 28 give 3 * 28 = 84.
    for (auto* p : properties)
        if (p->isVisible() && (i++ % 2) == 0)
            h += p->getPreferredHeight();

    return h;
}

void MultiColumnPropertyPanel::resized()
{
    int y = 0;

    if (!twoColumns)
    {
        for (auto* p : properties)
            if (p->isVisible())
            {
                p->setBounds(0, y, getWidth(), p->getPreferredHeight());
                y += p->getPreferredHeight();
            }

        return;
    }

    const auto half = getWidth() / 2;
    int i = 0;

    for (auto* p : properties)
    {
        if (!p->isVisible())
            continue;

        const bool second = (i++ % 2) == 1;
        p->setBounds(second ? half : 0, y, half, p->getPreferredHeight());

        if (second)
            y += p->getPreferredHeight();
    }

    // With five visible rows, the fifth sits alone at x = 0 and is widened from half to the full
    // width.
    if (properties.size() % 2 == 1)
        if (auto* last = properties.getLast())
            last->setSize(getWidth(), last->getHeight());
}

PropertyEditor::PropertyEditor(NodeBase* n, bool useTwoColumns, juce::ValueTree data,
                               const juce::Array<juce::Identifier>& hiddenIds, bool includeNodeProperties)
    : panel(useTwoColumns)
{
    // Without a node or a network, um stays null and the rows are created with no undo manager.
    auto* network = n != nullptr ? n->getRootNetwork() : nullptr;
    auto* um = network != nullptr ? network->getUndoManager() : nullptr;
    juce::Array<juce::PropertyComponent*> rows;

    for (int i = 0; i < data.getNumProperties(); ++i)
    {
        const auto id = data.getPropertyName(i);

        if (!hiddenIds.contains(id))
            rows.add(createPropertyComponent(data, id, um));
    }

    // Node properties are added in the one-column layout only, after the rows of the tree.
    if (includeNodeProperties && !useTwoColumns && n != nullptr)
        for (auto p : n->getPropertyTree())
            rows.add(new NodePropertyComponent(p, n));

    // two-column rows stand out on a light ground
    if (useTwoColumns)
    {
        const juce::Colour light(0xffaaaaaa);

        for (auto* row : rows)
        {
            row->setColour(juce::TextPropertyComponent::backgroundColourId, light);

            if (auto* first = row->getChildComponent(0))
                first->setColour(juce::ComboBox::backgroundColourId, light);
        }
    }

    // The rows must be in the panel before setSize below asks for the content height.
    panel.addProperties(rows);
    panel.setLookAndFeel(&laf);
    addAndMakeVisible(panel);
    setSize(400, panel.getTotalContentHeight());
}

PropertyEditor::~PropertyEditor()
{
    panel.setLookAndFeel(nullptr);
}

void PropertyEditor::resized()
{
    panel.setBounds(getLocalBounds());
}

} // namespace weavenet
