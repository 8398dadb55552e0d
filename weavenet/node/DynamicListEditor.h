#pragma once

#include "ui/laf/PathFactory.h"
#include "ui/laf/RunaShapeButton.h"
#include "weavenet/node/DynamicList.h"
#include "weavenet/node/WeavenetExtraComponent.h"

#include <functional>

namespace weavenet
{

class Parameter;

/** A drag handle of one output of a node with several outputs; the graph
    draws cables from it. */
class MultiOutputDragSource
{
public:
    virtual ~MultiOutputDragSource();

    virtual NodeBase* getNode() const = 0;
    virtual int getOutputIndex() const = 0;
    virtual int getNumOutputs() const = 0;

    /** Whether the output drives the parameter: a "Connection" naming it, or
        a "Node" child that is the parameter's node or one of its parents. */
    virtual bool isConnectedToSource(const Parameter* p) const;
};

namespace parameter
{
namespace ui
{

/** The icons of the output list editor: "add", "delete", "edit", "drag". */
class Factory : public runa::PathFactory
{
public:
    juce::String getId() const override { return "ConnectionEditor"; }
    juce::Path createPath(const juce::String& name) override;
};

/** The editor of a node with several outputs: buttons that add or remove
    outputs and open the connection editor, and one drag handle per output
    from which a connection is dragged onto a parameter. */
class dynamic_list_editor : public WeavenetExtraComponent<dynamic_list>, public juce::Button::Listener
{
public:
    using TextFunction = std::function<juce::String(int)>;
    static constexpr int MaxOutputs = 8;

    class DragComponent : public juce::Component, public MultiOutputDragSource
    {
    public:
        DragComponent(dynamic_list* list, int index);

        NodeBase* getNode() const override;
        int getOutputIndex() const override { return index; }
        int getNumOutputs() const override;
        bool isConnectedToSource(const Parameter* p) const override;

        void setTextFunction(TextFunction f) { textFunction = std::move(f); }
        juce::String getText() const { return textFunction(index); }
        juce::Rectangle<float> getIconArea() const { return iconArea; }
        juce::Rectangle<float> getTextArea() const { return textArea; }

        /** The output's colour among n outputs. */
        static juce::Colour getOutputColour(int index, int numOutputs);

        void paint(juce::Graphics& g) override;
        void resized() override;
        void mouseEnter(const juce::MouseEvent&) override { repaint(); }
        void mouseExit(const juce::MouseEvent&) override { repaint(); }
        void mouseDown(const juce::MouseEvent& e) override;
        void mouseDrag(const juce::MouseEvent& e) override;
        void mouseUp(const juce::MouseEvent& e) override;

        /** "ID" of the list's node, "ParameterId" the output, "SwitchTarget". */
        juce::var createDragDescription() const;

    private:
        TextFunction textFunction = [](int i) { return juce::String(i + 1); };
        int index;
        juce::Path dragPath;
        juce::Rectangle<float> iconArea, textArea;
        juce::WeakReference<dynamic_list> list;
    };

    /** The connections of every output with at least one, side by side. */
    class MultiConnectionEditor : public juce::Component
    {
    public:
        static constexpr int EditorWidth = 416;
        static constexpr int MaxHeight = 500;

        /** The rows of one output's "Connections" tree. */
        class OutputEditor : public juce::Component
        {
        public:
            static constexpr int RowHeight = 24;

            OutputEditor(NodeBase* node, juce::ValueTree output, int index, int numSiblings);

            int getNumRows() const { return connections.getNumChildren(); }
            void paint(juce::Graphics& g) override;

        private:
            juce::ValueTree connections;
            int index, numSiblings;
        };

        class WrappedOutputEditor : public juce::Component
        {
        public:
            WrappedOutputEditor(NodeBase* node, juce::ValueTree output, int index, int numSiblings);

            bool hasConnections = false;
            void resized() override { viewport.setBounds(getLocalBounds()); }

        private:
            juce::Viewport viewport;
        };

        MultiConnectionEditor(NodeBase* node);

        int getNumEditors() const { return editors.size(); }
        void resized() override;

    private:
        juce::OwnedArray<WrappedOutputEditor> editors;
    };

    dynamic_list_editor(dynamic_list* l, runa::PooledUIUpdater* u);
    ~dynamic_list_editor() override;

    void setTextFunction(int index, TextFunction f);
    void showButtons(bool shouldShow);

    int getNumDragComponents() const { return dragComponents.size(); }
    DragComponent* getDragComponent(int i) const { return dragComponents[i]; }
    juce::Button& getAddButton() noexcept { return addButton; }
    juce::Button& getRemoveButton() noexcept { return removeButton; }
    juce::Button& getEditButton() noexcept { return editButton; }

    void buttonClicked(juce::Button* b) override;
    void timerCallback() override;
    void resized() override;

    /** The parameter tree's "Connections", created with the undo manager when missing. */
    static juce::ValueTree getConnectionTree(NodeBase* network, juce::ValueTree parameterTree);

private:
    void rebuildDragComponents(int numOutputs);

    Factory factory;
    runa::RunaShapeButton addButton, removeButton, editButton;
    juce::OwnedArray<DragComponent> dragComponents;
    juce::Array<TextFunction> textFunctions;
    bool buttonsShown = true;
};

} // namespace ui
} // namespace parameter
} // namespace weavenet
