/*
 * Carries a click from one of the three buttons to an action on the node. The click is posted to
 * the message loop, showMenu then opens the menu that createMenu built for the button's name, and
 * the chosen item id goes to the node component. After a choice the popup closes itself through
 * the enclosing viewport, which deletes it, so the callbacks hold weak references. The keys w, s
 * and e trigger the same buttons and take the same path.
 */
#include "editors/graph/NodePopupEditor.h"

#include "editors/graph/NodeComponent.h"
#include "editors/graph/NodeComponentFactory.h"
#include "markdown/MarkdownLink.h"
#include "resources/dialogs/DialogUtilities.h"
#include "ui/laf/PopupLookAndFeel.h"
#include "ui/widgets/ZoomableViewport.h"
#include "weavenet/network/DspNetwork.h"
#include "weavenet/node/NodeBase.h"
#include "weavenet/node/PropertyIds.h"

namespace weavenet
{

// Export borrows the Freeze shape; the other two have shapes of their own. A name that matches
// none of the three gives an empty path.
juce::Path NodePopupEditor::Factory::createPath(const juce::String& name)
{
    using S = NodeComponentFactory::Shape;
    const auto url = runa::MarkdownLink::sanitizeUrl(name);
    juce::Path p;

    for (auto [id, s] : {std::pair{"export", S::Freeze}, {"wrap", S::Wrap}, {"surround", S::Surround}})
    {
        addId(id);

        if (url == id)
            p.addPath(NodeComponentFactory::createShape(s));
    }

    return p;
}

// The component passed in must be valid and have a node, since both are dereferenced while the
// members are built. It is kept as a weak reference because it may go away while the popup is
// open. The factory is declared before the buttons, so it exists when they receive it and outlives
// them.
NodePopupEditor::NodePopupEditor(NodeComponent* c)
    : nc(c), nodeEditor(c->getNode(), false, c->getNode()->getValueTree(),
                        {PropertyIds::Bypassed, PropertyIds::ID, PropertyIds::FactoryPath}, true),
      networkEditor(c->getNode(), false, c->getNode()->getRootNetwork()->getValueTree(), {PropertyIds::ID}, false),
      exportButton("export", this, factory), wrapButton("wrap", this, factory),
      surroundButton("surround", this, factory)
{
    setName("Edit Node Properties");

    for (auto* child : std::initializer_list<juce::Component*>{&nodeEditor, &networkEditor, &exportButton, &wrapButton,
                                                               &surroundButton})
        addAndMakeVisible(child);

    setWantsKeyboardFocus(true);
    // Both editors must have their sizes by now: their heights add up to this one, plus 50 for the
    // button row, and resized() reads the node editor's height again.
    setSize(nodeEditor.getWidth(), nodeEditor.getHeight() + networkEditor.getHeight() + 50);
}

// The ids are a contract with the node component's handlePopupMenuResult, so renumbering means
// changing both. They start at 1 because showMenu treats 0 as dismissed. An unknown button name
// gives an empty menu.
juce::PopupMenu NodePopupEditor::createMenu(const juce::String& buttonName)
{
    juce::PopupMenu m;

    if (buttonName == "export")
    {
        m.addSectionHeader("Export Node");
        m.addItem(1, "Export as custom CPP class");
        m.addItem(2, "Export as project CPP class");
        m.addItem(3, "Export as Base64 snippet");
        m.addItem(4, "Export as template");
        m.addItem(5, "Create screenshot");
    }
    else if (buttonName == "wrap")
    {
        m.addSectionHeader("Move into container");

        // The ids are spelled out, so the order on screen is free: 18 stands before 17 here.
        for (auto [id, text] : {std::pair{11, "Wrap into chain"},
                                {12, "Wrap into split"},
                                {13, "Wrap into multi"},
                                {14, "Wrap into frame"},
                                {15, "Wrap into fix32"},
                                {16, "Wrap into midichain"},
                                {18, "Wrap into clone"},
                                {17, "Wrap into nomidi"},
                                {19, "Wrap into soft bypass"},
                                {20, "Wrap into oversample4"}})
            m.addItem(id, text);
    }
    else if (buttonName == "surround")
    {
        m.addSectionHeader("Surround with Node pair");
        m.addItem(21, "Surround with feedback");
        m.addItem(22, "Surround with M/S");
    }

    return m;
}

void NodePopupEditor::showMenu(juce::Button* b)
{
    // Static, so that it outlives the menu, which refers to it by pointer.
    static runa::PopupLookAndFeel plaf;
    auto m = createMenu(b->getName());
    m.setLookAndFeel(&plaf);

    const auto result = runa::DialogPresenter::getCurrent().showMenu(m, b);

    // A dismissed menu leaves the popup open for another try.
    if (result == 0)
        return;

    if (auto* c = nc.get())
        c->handlePopupMenuResult(result);

    // Must stay the last step, with no member used after it.
    if (auto* vp = findParentComponentOfClass<runa::ZoomableViewport>())
        vp->setCurrentModalWindow(nullptr, {}); // deletes this popup
}

// Waits until the button has finished handling its click, since showMenu can end by deleting the
// popup and the button with it. If either is gone when the message arrives, nothing happens.
void NodePopupEditor::buttonClicked(juce::Button* b)
{
    juce::Component::SafePointer<juce::Button> button(b);
    juce::WeakReference<NodePopupEditor> safeThis(this);

    juce::MessageManager::callAsync(
        [safeThis, button]
        {
            if (auto* p = safeThis.get(); p != nullptr && button != nullptr)
                p->showMenu(button.getComponent());
        });
}

bool NodePopupEditor::keyPressed(const juce::KeyPress& k)
{
    // Keys without a printable character report 0 and fall back to their key code. Lower-casing
    // makes Shift+W work like w.
    const auto typed = k.getTextCharacter() != 0 ? k.getTextCharacter() : (juce::juce_wchar)k.getKeyCode();
    const auto c = juce::CharacterFunctions::toLowerCase(typed);

    if (c == 'w')
        wrapButton.triggerClick();
    else if (c == 's')
        surroundButton.triggerClick();
    else if (c == 'e')
        exportButton.triggerClick();
    else if (k.getKeyCode() == juce::KeyPress::tabKey)
    {
        // Tab jumps into the node's property fields and counts as handled even if there are none.
        // Other unknown keys return false, so parent components get a chance at them.
        if (auto* first = nodeEditor.getChildComponent(0))
            first->grabKeyboardFocus();
    }
    else
        return false;

    return true;
}

void NodePopupEditor::paint(juce::Graphics& g)
{
    g.setColour(juce::Colours::white.withAlpha(0.8f));
    g.setFont(NodeBase::getEditorFont(14.0f));
    g.drawText("DSP Network Properties", captionArea, juce::Justification::centred, true);
}

// Slices the bounds from top to bottom: buttons, node editor, caption, network editor. The node
// editor keeps the height it already has, and the caption rectangle is stored for paint().
void NodePopupEditor::resized()
{
    auto b = getLocalBounds();
    auto top = b.removeFromTop(50);
    const int third = top.getWidth() / 3;

    // This order is the one on screen, from left to right; each button is a 32 pixel square
    // centred in its third.
    for (auto* button : {&wrapButton, &surroundButton, &exportButton})
        button->setBounds(top.removeFromLeft(third).withSizeKeepingCentre(32, 32));

    nodeEditor.setBounds(b.removeFromTop(nodeEditor.getHeight()));
    captionArea = b.removeFromTop(28);
    networkEditor.setBounds(b);
}

} // namespace weavenet
