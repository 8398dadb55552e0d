/*
 * Shows a node's parameters as centred rows of knobs and keeps them in step with the node's
 * parameter tree. A change in that tree leads to updateSliders(), which discards the knobs, builds
 * one per parameter and places them through resized(). An optional component, owned here, takes
 * the space above the grid at its own height.
 */
#include "editors/graph/DefaultParameterNodeComponent.h"

#include "weavenet/node/NodeBase.h"

namespace weavenet
{

DefaultParameterNodeComponent::DefaultParameterNodeComponent(NodeBase* n) : NodeComponent(n)
{
    if (n != nullptr)
        parametersListener.setCallback(n->getParameterTree(), runa::valuetree::AsyncMode::Coalesced,
                                       [this](juce::ValueTree&, bool) { updateSliders(); });

    updateSliders();

    // The node's knobs, header icons and their shadows are kept as an image
    // that a repaint of any part renews, so the canvas repaints cheaply.
    setBufferedToImage(true);
}

DefaultParameterNodeComponent::~DefaultParameterNodeComponent() = default;

// Takes ownership of c; null drops the component held so far. resized() uses the height c already
// has, so it must be sized before the next layout.
void DefaultParameterNodeComponent::setExtraComponent(juce::Component* c)
{
    // Resetting the pointer to the object it already holds would delete the component that is
    // shown next.
    if (c != extraComponent.get())
        extraComponent.reset(c);

    if (c != nullptr)
        addAndMakeVisible(c);
}

void DefaultParameterNodeComponent::updateSliders()
{
    sliders.clear();

    if (auto* n = node.get())
        for (int i = 0; i < n->getNumParameters(); ++i)
            addAndMakeVisible(sliders.add(new ParameterSlider(n, i)));

    resized();
}

void DefaultParameterNodeComponent::resized()
{
    NodeComponent::resized();

    auto area = getLocalBounds().reduced(10);
    area.setWidth(juce::jmax(0, area.getWidth()));
    area.setHeight(juce::jmax(0, area.getHeight()));
    area.removeFromTop(juce::jmin(HeaderHeight, area.getHeight()));

    if (embeddedNetworkBar != nullptr)
        area.removeFromTop(juce::jmin(HeaderHeight, area.getHeight()));

    if (extraComponent != nullptr)
    {
        extraComponent->setBounds(area.removeFromTop(juce::jmin(extraComponent->getHeight(), area.getHeight())));
        area.removeFromTop(juce::jmin(10, area.getHeight()));
    }

    const int n = sliders.size();
    const int w = area.getWidth();
    const int h = area.getHeight();
    int columns = juce::jlimit(1, juce::jmax(n, 1), w / 100);

    // A height of 142 to 217 gives two rows, so the knobs are split in halves: five of them make 3
    // columns.
    if (juce::jmax(1, (h + 10) / 76) == 2)
        columns = (n + 1) / 2;

    columns = juce::jmax(1, columns);
    const int m = (w - columns * 100) / 2;
    const int remainder = n % columns;

    int rowCounter = 0;
    int rowY = area.getY();
    int rowHeight = juce::jmin(76, h);
    int x = area.getX() + juce::jmin(w, m);
    int available = w - juce::jmin(w, m) - juce::jmin(w - juce::jmin(w, m), m);
    int remainingHeight = h;

    for (auto* s : sliders)
    {
        int cellWidth = juce::jmin(100, available);

        if (cellWidth < 100)
        {
            ++rowCounter;
            rowY += rowHeight;
            remainingHeight -= rowHeight;
            rowHeight = juce::jmin(76, juce::jmax(0, remainingHeight));
            // A short second row moves in by half a knob. With a width of 350 and 5 knobs in 3
            // columns, m is 25, so the rows start at 25 and 75.
            const int indent = m + ((remainder != 0 && (rowCounter % 2) == 1) ? 50 : 0);
            x = area.getX() + juce::jmin(w, indent);
            available = w - juce::jmin(w, indent) - juce::jmin(w - juce::jmin(w, indent), m);
            cellWidth = juce::jmin(100, available);
        }

        juce::Rectangle<int> cell(x, rowY, cellWidth, rowHeight);

        // The gap of 10 is taken from the cell's own height, and only while height is left below
        // the row.
        if (remainingHeight > rowHeight)
            cell.setHeight(cell.getHeight() - juce::jmin(10, cell.getHeight()));

        s->setBounds(cell);
        x += cellWidth;
        available -= cellWidth;
    }
}

} // namespace weavenet
