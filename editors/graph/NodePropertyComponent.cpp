/*
 * Binds one editor widget to the "Value" property of a property tree, so edits reach the tree
 * through the network's undo manager and outside changes reach the widget. The toggle button
 * shares the value directly, while the combo box and text editor are kept in step by listener
 * callbacks. Text is committed on return, on loss of focus or at destruction.
 */
#include "editors/graph/NodePropertyComponent.h"

#include "scripting/objects/JavascriptProcessor.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "weavenet/network/DspNetwork.h"
#include "weavenet/node/NodeBase.h"
#include "weavenet/node/PropertyIds.h"

namespace weavenet
{

// hasOwner remembers whether a node was given at all. The weak reference alone cannot tell a row
// built without a node from one whose node has since been deleted, and the destructor treats the
// two differently.
NodePropertyComponent::Comp::Comp(juce::ValueTree propertyTree, NodeBase* node) : owner(node), hasOwner(node != nullptr)
{
    auto* network = node != nullptr ? node->getRootNetwork() : nullptr;
    auto* um = network != nullptr ? network->getUndoManager() : nullptr;
    // Without a network the undo manager is null and changes are written without undo. The last
    // argument asks for synchronous change callbacks.
    value.referTo(propertyTree.getPropertyAsValue(PropertyIds::Value, um, true));

    // "filter.FillMode" becomes "FillMode"; an ID without a dot is kept whole.
    const auto name = propertyTree[PropertyIds::ID].toString().fromLastOccurrenceOf(".", false, false);

    if (name == "FillMode" || name == "UseResetValue" || name == "UseFreqDomain")
    {
        auto* b = new juce::TextButton("Enabled");
        b->setClickingTogglesState(true);
        // The toggle state and the property become one shared value, so this branch needs no
        // listener.
        b->getToggleStateValue().referTo(value);
        b->setLookAndFeel(&laf);
        editor.reset(b);
    }
    else if (name == "Callback")
    {
        // the functions of the script that owns the network; a stored name
        // that is not among them still shows
        auto* c = new juce::ComboBox(name);

        if (network != nullptr)
            if (auto* jp = dynamic_cast<runa::JavascriptProcessor*>(network->getScriptProcessor()))
                c->addItemList(jp->getListOfCallableFunctions(), 1);

        c->addListener(this);
        editor.reset(c);
        value.addListener(this);
    }
    else
    {
        auto* t = new juce::TextEditor(name);
        t->setLookAndFeel(&laf);
        t->addListener(this);
        editor.reset(t);
        value.addListener(this);
    }

    addAndMakeVisible(*editor);
    // Adding a listener does not report the current value, so the first text is set by hand. For
    // the toggle button this call does nothing.
    valueChanged(value);
}

NodePropertyComponent::Comp::~Comp()
{
    // Comes first, so that the write below does not call back into an object being destroyed.
    value.removeListener(this);

    // text typed but not committed is kept; the value writes through the
    // network's undo manager, so only while the node (and its network) lives
    if (auto* t = dynamic_cast<juce::TextEditor*>(editor.get()); t != nullptr && (!hasOwner || owner != nullptr))
        if (t->getText() != value.getValue().toString())
            value.setValue(t->getText());

    // laf is declared after editor and is therefore destroyed before it; the widget must let go of
    // it first.
    if (editor != nullptr)
        editor->setLookAndFeel(nullptr);
}

void NodePropertyComponent::Comp::resized()
{
    if (editor != nullptr)
        editor->setBounds(getLocalBounds());
}

void NodePropertyComponent::Comp::comboBoxChanged(juce::ComboBox* b)
{
    value.setValue(b->getText());
}

// Text is set without notification, otherwise the update would come back as a new edit.
void NodePropertyComponent::Comp::valueChanged(juce::Value&)
{
    const auto text = value.getValue().toString();

    if (auto* c = dynamic_cast<juce::ComboBox*>(editor.get()))
        c->setText(text, juce::dontSendNotification);
    else if (auto* t = dynamic_cast<juce::TextEditor*>(editor.get()))
        t->setText(text, juce::dontSendNotification);
}

void NodePropertyComponent::Comp::textEditorReturnKeyPressed(juce::TextEditor& e)
{
    value.setValue(e.getText());
}

// Clicking elsewhere commits the text just as return does.
void NodePropertyComponent::Comp::textEditorFocusLost(juce::TextEditor& e)
{
    value.setValue(e.getText());
}

// Restores the stored text, so a later loss of focus writes back what was already there.
void NodePropertyComponent::Comp::textEditorEscapeKeyPressed(juce::TextEditor& e)
{
    e.setText(value.getValue().toString(), juce::dontSendNotification);
}

NodePropertyComponent::NodePropertyComponent(juce::ValueTree propertyTree, NodeBase* node)
    : juce::PropertyComponent(propertyTree[PropertyIds::ID].toString(), 25), comp(propertyTree, node)
{
    addAndMakeVisible(comp);
}

void NodePropertyComponent::resized()
{
    comp.setBounds(getLookAndFeel().getPropertyComponentContentPosition(*this));
}

} // namespace weavenet
