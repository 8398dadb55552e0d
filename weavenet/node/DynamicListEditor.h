#pragma once

#include "core/gui/PathFactory.h"
#include "core/valuetree/ChildListener.h"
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

/** The icons of the output list editor and its connection rows: "add",
    "delete", "edit", "drag", "local". */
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

        /** One connection of an output: its target in the output's colour, a
            "local" button that replaces it with a local cable pair and a
            "delete" button that removes it (undoable). */
        class ConnectionEditor : public juce::Component, public juce::Button::Listener
        {
        public:
            static constexpr int Width = 400;
            static constexpr int Height = 24;

            ConnectionEditor(NodeBase* node, juce::ValueTree connection, int index, int numOutputs);
            ~ConnectionEditor() override;

            /** The colour cell's fill; transparent without outputs. */
            static juce::Colour getRowColour(int index, int numOutputs);

            juce::ValueTree getConnection() const { return connection; }
            juce::String getText() const;
            juce::Button& getDeleteButton() noexcept { return deleteButton; }
            juce::Button& getLocalButton() noexcept { return localButton; }

            void paint(juce::Graphics& g) override;
            void resized() override;
            /** Either edit may delete this row: nothing is touched afterwards. */
            void buttonClicked(juce::Button* b) override;

        private:
            int getColourCellWidth() const;

            int index, numOutputs;
            juce::WeakReference<NodeBase> node;
            Factory factory;
            juce::ValueTree connection;
            runa::RunaShapeButton deleteButton, localButton;
        };

        /** The rows of one output's "Connections" tree, rebuilt whenever a
            connection is added or removed. */
        class OutputEditor : public juce::Component
        {
        public:
            static constexpr int RowHeight = ConnectionEditor::Height;

            OutputEditor(NodeBase* node, juce::ValueTree output, int index, int numOutputs);
            ~OutputEditor() override;

            int getNumRows() const { return rows.size(); }
            ConnectionEditor* getRow(int i) const { return rows[i]; }
            void rebuild();

        private:
            juce::ValueTree findConnections();

            juce::WeakReference<NodeBase> node;
            juce::ValueTree output, connections;
            int index, numOutputs;
            juce::OwnedArray<ConnectionEditor> rows;
            runa::valuetree::ChildListener connectionListener;
        };

        class WrappedOutputEditor : public juce::Component
        {
        public:
            WrappedOutputEditor(NodeBase* node, juce::ValueTree output, int index, int numSiblings);

            bool hasConnections = false;
            void resized() override { viewport.setBounds(getLocalBounds()); }

            OutputEditor* getOutputEditor() const { return dynamic_cast<OutputEditor*>(viewport.getViewedComponent()); }
            juce::Viewport& getViewport() noexcept { return viewport; }

        private:
            juce::Viewport viewport;
        };

        MultiConnectionEditor(NodeBase* node);

        int getNumEditors() const { return editors.size(); }
        WrappedOutputEditor* getEditor(int i) const { return editors[i]; }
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
