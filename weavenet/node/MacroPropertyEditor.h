#pragma once

#include "core/gui/PathFactory.h"
#include "core/valuetree/ChildListener.h"
#include "ui/laf/BlackTextButtonLookAndFeel.h"
#include "ui/laf/RunaShapeButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace weavenet
{

class NodeBase;
class Parameter;

/** The editor of a node's list of connections (its "ModulationTargets" or a
    container parameter's "Connections"), or of one parameter and the
    connections that drive it: property rows of the tree over a search box
    and one row per connection. */
class MacroPropertyEditor : public juce::Component, public juce::TextEditor::Listener, public juce::Button::Listener
{
public:
    static constexpr int RowWidth = 400;
    static constexpr int RowHeight = 24;
    static constexpr int RowGap = 10;
    static constexpr int FirstRowY = 84;
    static constexpr int ButtonHeight = 32;
    static constexpr int MacroMenuOffset = 9000;
    static constexpr int ModulationMenuOffset = 12000;

    /** One connection: the other end's name, with buttons to delete it, show
        its target and replace it with a local cable. */
    class ConnectionEditor : public juce::Component, public juce::Button::Listener
    {
    public:
        ConnectionEditor(NodeBase* n, juce::ValueTree connection, bool showSource);

        /** "node.parameter" of the source (showSource) or of the target. */
        static juce::String getRowText(const juce::ValueTree& connection, bool showSource);

        /** The first opaque "NodeColour" from the tree up to, not including, the root; 0 when none. */
        static juce::uint32 findRowColour(juce::ValueTree t);

        void buttonClicked(juce::Button* b) override;
        void paint(juce::Graphics& g) override;
        void resized() override;

        juce::ValueTree getConnection() const { return data; }
        juce::uint32 getColour() const { return colour; }

        std::unique_ptr<runa::PathFactory> factory;
        runa::RunaShapeButton deleteButton, gotoButton, localButton;

    private:
        juce::uint32 colour = 0;
        juce::WeakReference<NodeBase> node;
        juce::ValueTree data;
        bool showSource = false;
    };

    /** The scrolled area: caption, search box and rows. */
    class Content : public juce::Component
    {
    public:
        explicit Content(MacroPropertyEditor& e);
        void paint(juce::Graphics& g) override;
        void resized() override;

        juce::TextEditor searchBox;
        MacroPropertyEditor& parent;
    };

    /** A connection source the "Add connection" menu offers: a container and
        one of its parameters or modulation source children. */
    struct SourceEntry
    {
        juce::String containerId, sourceId;
    };

    /** Lists of a container's parameter (or of a modulation source) when the
        node is a container or childId is "ModulationTargets"; otherwise the
        editor of the node's parameter whose tree is data. */
    MacroPropertyEditor(NodeBase* n, juce::ValueTree data, const juce::Identifier& childId);
    ~MacroPropertyEditor() override;

    NodeBase* getNode() const;
    Parameter* getParameter() const;
    bool isListMode() const { return listMode; }
    juce::ValueTree getConnectionTree() const { return connectionTree; }
    int getNumConnections() const { return connections.size(); }
    juce::Component* getPropertyEditor() const { return propertyEditor.get(); }
    juce::TextButton& getAddButton() { return addButton; }

    /** The network parameters (first) and modulation sources (second) of the
        containers around the parameter's node, innermost container first. */
    static std::pair<juce::Array<SourceEntry>, juce::Array<SourceEntry>> findSources(Parameter* p);

    /** The "Add connection" menu of those lists. */
    static juce::PopupMenu createConnectionMenu(const juce::Array<SourceEntry>& macros,
                                                const juce::Array<SourceEntry>& modulation);

    /** Connects the parameter to the menu's choice; 0 does nothing. */
    static void connectMenuResult(Parameter* p, int result, const juce::Array<SourceEntry>& macros,
                                  const juce::Array<SourceEntry>& modulation);

    void buttonClicked(juce::Button* b) override;

    /** The rows shown, after the search. */
    const juce::OwnedArray<ConnectionEditor>& getRows() const { return rows; }
    Content& getContent() { return content; }

    /** The height of the list for that many connections. */
    static int getListHeight(int numConnections);

    void textEditorTextChanged(juce::TextEditor& e) override;
    void resized() override;

private:
    void rebuild();

    juce::String searchTerm;
    bool listMode = false;
    juce::WeakReference<Parameter> parameter;
    juce::WeakReference<NodeBase> node;
    juce::ValueTree data;
    juce::ValueTree connectionTree;
    juce::Array<juce::ValueTree> connections;
    runa::valuetree::ChildListener connectionListener;
    std::unique_ptr<juce::Component> propertyEditor;
    juce::OwnedArray<ConnectionEditor> rows;
    Content content;
    juce::Viewport viewport;
    juce::ComponentBoundsConstrainer constrainer;
    juce::ResizableCornerComponent resizer{this, &constrainer};
    runa::BlackTextButtonLookAndFeel buttonLook;
    juce::TextButton addButton{"Add connection"};

    JUCE_DECLARE_NON_COPYABLE(MacroPropertyEditor)
};

} // namespace weavenet
