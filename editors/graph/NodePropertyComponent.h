#pragma once

#include "ui/laf/RuPropertyPanelLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace weavenet
{

class NodeBase;

/** The property-panel row of one node property (a child of the node's
    "Properties" tree): its "Value" in a toggle button, a combo box or a
    text editor, chosen by the name after the last "." of its "ID". */
class NodePropertyComponent : public juce::PropertyComponent
{
public:
    class Comp : public juce::Component,
                 public juce::ComboBox::Listener,
                 public juce::Value::Listener,
                 public juce::TextEditor::Listener
    {
    public:
        Comp(juce::ValueTree propertyTree, NodeBase* node);
        ~Comp() override;

        juce::Component* getEditor() const { return editor.get(); }
        juce::Value& getValue() noexcept { return value; }

        void resized() override;
        void comboBoxChanged(juce::ComboBox* b) override;
        void valueChanged(juce::Value& v) override;
        void textEditorReturnKeyPressed(juce::TextEditor& e) override;
        void textEditorFocusLost(juce::TextEditor& e) override;
        void textEditorEscapeKeyPressed(juce::TextEditor& e) override;

    private:
        juce::Value value;
        juce::WeakReference<NodeBase> owner;
        bool hasOwner = false;
        std::unique_ptr<juce::Component> editor;
        runa::RuPropertyPanelLookAndFeel laf;

        JUCE_DECLARE_WEAK_REFERENCEABLE(Comp)
    };

    NodePropertyComponent(juce::ValueTree propertyTree, NodeBase* node);

    void refresh() override {}
    void resized() override;

    Comp& getComp() noexcept { return comp; }

private:
    Comp comp;
};

} // namespace weavenet
