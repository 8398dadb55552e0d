#include "weavenet/node/MacroPropertyEditor.h"

#include "weavenet/network/DspNetwork.h"
#include "weavenet/node/NodeBase.h"
#include "weavenet/node/NodeComponentCreator.h"
#include "weavenet/node/PropertyIds.h"

namespace weavenet
{

MacroPropertyEditor::ConnectionEditor::ConnectionEditor(NodeBase* n, juce::ValueTree connection, bool source)
    : factory(NodeComponentCreator::iconFactory()), deleteButton("delete", this, *factory),
      gotoButton("goto", this, *factory), localButton("local", this, *factory), node(n), data(connection),
      showSource(source)
{
    deleteButton.setTooltip("Delete connection");
    gotoButton.setTooltip("Show target");
    localButton.setTooltip("Replace connection with local cable node");

    for (auto* b : {&deleteButton, &gotoButton, &localButton})
        addAndMakeVisible(b);

    if (n != nullptr)
        if (auto* network = n->getRootNetwork())
            if (auto* target = network->getNodeWithId(data[PropertyIds::NodeId].toString()))
            {
                const auto type =
                    target->getValueTree()[PropertyIds::FactoryPath].toString().fromLastOccurrenceOf(".", false, false);
                localButton.setVisible(!type.contains("local_cable"));
                colour = findRowColour(target->getValueTree());
            }

    setSize(RowWidth, RowHeight);
}

juce::String MacroPropertyEditor::ConnectionEditor::getRowText(const juce::ValueTree& c, bool showSource)
{
    if (showSource)
    {
        const auto parameter = c.getParent().getParent();
        const auto sourceNode = parameter.getParent().getParent();
        return sourceNode[PropertyIds::ID].toString() + "." + parameter[PropertyIds::ID].toString();
    }

    return c[PropertyIds::NodeId].toString() + "." + c[PropertyIds::ParameterId].toString();
}

juce::uint32 MacroPropertyEditor::ConnectionEditor::findRowColour(juce::ValueTree t)
{
    for (; t.isValid() && t.getParent().isValid(); t = t.getParent())
    {
        if (!t.hasProperty(PropertyIds::NodeColour))
            continue;

        const auto v = t[PropertyIds::NodeColour];
        juce::int64 c = 0;

        if (v.isInt() || v.isInt64())
            c = (juce::int64)v;
        else if (v.isString())
            c = v.toString().startsWith("0x") ? v.toString().substring(2).getHexValue64()
                                              : v.toString().getLargeIntValue();

        const auto colour = (juce::uint32)c;

        if ((colour & 0xff000000u) != 0)
            return colour;
    }

    return 0;
}

void MacroPropertyEditor::ConnectionEditor::buttonClicked(juce::Button* b)
{
    if (b == &deleteButton)
    {
        juce::WeakReference<NodeBase> n = node;
        auto c = data;

        juce::MessageManager::callAsync(
            [n, c]() mutable
            {
                auto* um = n.get() != nullptr && n->getRootNetwork() != nullptr ? n->getRootNetwork()->getUndoManager()
                                                                                : nullptr;
                auto parent = c.getParent();
                parent.removeChild(c, um);
            });
    }
}

void MacroPropertyEditor::ConnectionEditor::paint(juce::Graphics& g)
{
    auto b = getLocalBounds().toFloat();
    g.setColour(juce::Colours::white.withAlpha(0.05f));
    g.fillRoundedRectangle(b, 3.0f);

    const float h = (float)juce::jmin(getHeight(), RowHeight);
    const auto text = getRowText(data, showSource);
    g.setFont(juce::Font("Consolas", 15.0f, juce::Font::plain));

    if ((colour & 0xff000000u) != 0)
    {
        const float w = b.getWidth();
        const float tw = (float)g.getCurrentFont().getStringWidth(text);
        const float o = juce::jmax(w - 6.0f, 0.0f);
        const float m = (w - (tw + 15.0f)) * 0.5f;
        const float t = juce::jmin(o, m);
        const float m2 = juce::jmin(m, o - t);
        const float a = juce::jmax(h - 6.0f, 0.0f);
        const float bb = juce::jmin(a, 1.0f);
        const float barH = a - bb - juce::jmin(a - bb, 1.0f);
        const float y = 3.0f + bb;

        auto leftStart = 3.0f + juce::jmin(t, 20.0f);
        const auto leftEnd = 3.0f + t;

        if (localButton.isVisible())
            leftStart = juce::jmin(leftStart + (float)localButton.getWidth(), leftEnd);

        const auto rightStart = 3.0f + o - m2;
        const auto rightEnd = 3.0f + o - juce::jmin(m2, (float)deleteButton.getWidth());

        g.setColour(juce::Colour(colour));

        if (leftEnd > leftStart)
            g.fillRoundedRectangle(leftStart, y, leftEnd - leftStart, barH, 3.0f);

        if (rightEnd > rightStart)
            g.fillRoundedRectangle(rightStart, y, rightEnd - rightStart, barH, 3.0f);
    }

    g.setColour(juce::Colours::white);
    g.drawText(text, b.withHeight(h), juce::Justification::centred, true);
}

void MacroPropertyEditor::ConnectionEditor::resized()
{
    auto header = getLocalBounds().removeFromTop(juce::jmin(getHeight(), RowHeight));
    const int h = header.getHeight();

    auto place = [](juce::Button& b, juce::Rectangle<int> cell)
    { b.setBounds(cell.reduced(juce::jmin(2, cell.getWidth() / 2), juce::jmin(2, cell.getHeight() / 2))); };

    place(deleteButton, header.removeFromRight(juce::jmin(header.getWidth(), 24)));
    place(gotoButton, header.removeFromLeft(juce::jmin(header.getWidth(), h)));
    place(localButton, header.removeFromLeft(juce::jmin(header.getWidth(), h)));
}

MacroPropertyEditor::Content::Content(MacroPropertyEditor& e) : parent(e)
{
    searchBox.setName("Search");
    searchBox.setColour(juce::TextEditor::backgroundColourId, juce::Colours::white.withAlpha(0.2f));
    searchBox.setColour(juce::TextEditor::focusedOutlineColourId, juce::Colour(0xff90ffb1));
    searchBox.setFont(juce::Font("Lato", 13.0f, juce::Font::plain));
    searchBox.setSelectAllWhenFocused(true);
    addAndMakeVisible(searchBox);
}

void MacroPropertyEditor::Content::paint(juce::Graphics& g)
{
    g.setColour(juce::Colours::white);
    g.setFont(juce::Font("Lato", 15.0f, juce::Font::bold));
    const int x = juce::jmin(16, getWidth());
    g.drawText("Connections", juce::Rectangle<int>(x, 5, getWidth() - x, 30), juce::Justification::centred);
}

void MacroPropertyEditor::Content::resized()
{
    searchBox.setBounds(juce::Rectangle<int>(24, 40, getWidth() - 24, 24).getIntersection(getLocalBounds()));
}

int MacroPropertyEditor::getListHeight(int numConnections)
{
    return numConnections == 0 ? 10 : juce::jmin(numConnections * 110 + 100, 700);
}

MacroPropertyEditor::MacroPropertyEditor(NodeBase* n, juce::ValueTree d, const juce::Identifier& childId)
    : node(n), data(d), connectionTree(d.getChildWithName(childId)), content(*this)
{
    for (const auto& c : connectionTree)
        connections.addIfNotAlreadyThere(c);

    if (connectionTree.isValid())
        connectionListener.setCallback(connectionTree, runa::valuetree::AsyncMode::Synchronously,
                                       [this](juce::ValueTree& c, bool wasAdded)
                                       {
                                           if (!wasAdded)
                                               connections.removeAllInstancesOf(c);

                                           rebuild();
                                       });

    content.searchBox.addListener(this);
    addAndMakeVisible(viewport);
    viewport.setViewedComponent(&content, false);
    addChildComponent(resizer);

    const int width = RowWidth + viewport.getScrollBarThickness();
    constrainer.setMinimumWidth(width);
    constrainer.setMaximumWidth(width);
    setSize(width, getListHeight(getNumConnections()));
    rebuild();
}

MacroPropertyEditor::~MacroPropertyEditor()
{
    content.searchBox.removeListener(this);
    rows.clear();
}

NodeBase* MacroPropertyEditor::getNode() const
{
    return node.get();
}

void MacroPropertyEditor::textEditorTextChanged(juce::TextEditor& e)
{
    searchTerm = e.getText().toLowerCase();
    rebuild();
}

void MacroPropertyEditor::rebuild()
{
    rows.clear();
    int y = FirstRowY;

    for (const auto& c : connections)
    {
        if (searchTerm.isNotEmpty() && !ConnectionEditor::getRowText(c, false).toLowerCase().contains(searchTerm))
            continue;

        auto* row = rows.add(new ConnectionEditor(node.get(), c, false));
        content.addAndMakeVisible(row);
        row->setBounds(0, y, RowWidth, RowHeight);
        y += RowHeight + RowGap;
    }

    content.setSize(RowWidth, y);
    resized();
}

void MacroPropertyEditor::resized()
{
    viewport.setVisible(!connections.isEmpty());
    resizer.setVisible(connections.size() > 2);
    viewport.setBounds(getLocalBounds());
    const int t = viewport.getScrollBarThickness();
    resizer.setBounds(getWidth() - t, getHeight() - t, t, t);
}

} // namespace weavenet
