#pragma once

#include "editors/graph/NodeComponentFactory.h"
#include "ui/laf/RunaShapeButton.h"
#include "ui/laf/ScrollbarFader.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace weavenet
{

class DspNetwork;
class NodeBase;

/** The keyboard-driven popup that inserts a node into a container at an
    index: a search field over the rows of a clipboard snippet, the unused
    nodes of the network and the node types of its factories. */
class KeyboardPopup : public juce::Component,
                      public juce::TextEditor::Listener,
                      public juce::KeyListener,
                      public juce::Button::Listener
{
public:
    /** The popup's height. */
    static constexpr int PopupHeight = 324;

    /** The help button's icon. */
    class Factory : public runa::PathFactory
    {
    public:
        juce::Path createPath(const juce::String& name) override;
    };

    /** One pill per node factory; a click filters the list by it. */
    class TagList : public juce::Component
    {
    public:
        class Tag : public juce::Component
        {
        public:
            Tag(const juce::String& name, int index, int numTags);

            void mouseDown(const juce::MouseEvent& e) override;
            void paint(juce::Graphics& g) override;

            juce::Colour getColour() const;

            bool active = false;
            int index = 0, numTags = 1;
        };

        explicit TagList(DspNetwork* network);

        /** Makes the tag current, or clears it when it already is, and
            filters the popup's list by it. */
        void toggle(Tag& t);

        void resized() override;

        juce::OwnedArray<Tag> tags;
        juce::String currentTag;
    };

    /** How help pages are opened: Platform::openUrl unless replaced (tests
        record the address); an empty function restores it. */
    using UrlOpener = std::function<bool(const juce::String&)>;
    static void setUrlOpener(UrlOpener opener);

    /** The documentation page of a node path ("factory.node"): the
        documentation site, then "weavenet", "list", the factory and the node
        followed by ".html", each segment URL-encoded. Empty when no site is
        set or the site is no http or https address. */
    static juce::String getHelpAddress(const juce::String& nodePath);

    /** Clipboard texts longer than this are not read as snippets. */
    static constexpr int maxSnippetLength = 8 * 1024 * 1024;

    /** The description of the selected node, in a strip below its preview. */
    class OneLiner : public juce::Component
    {
    public:
        explicit OneLiner(const juce::String& description);

        void paint(juce::Graphics& g) override;

        juce::String text;
    };

    /** Renders the node of a row into the popup's preview image, once, 60 ms
        after it was made. A node type is previewed with a node of its own that
        never joins the network; an unused node is shown as it is. */
    class ImagePreviewCreator;

    /** One candidate row: 0 a clipboard snippet, 1 an unused node, 2 a
        node type. A snippet row keeps the tree it was decoded to. */
    struct Entry
    {
        int type = 2;
        juce::String insertString;
        juce::String displayString;
        juce::ValueTree snippet;
    };

    class PopupList : public juce::Component
    {
    public:
        class Item : public juce::Component, public juce::Button::Listener
        {
        public:
            Item(const Entry& e, bool isSelected);

            void buttonClicked(juce::Button*) override;
            void mouseDown(const juce::MouseEvent& e) override;
            void mouseDoubleClick(const juce::MouseEvent& e) override;
            bool keyPressed(const juce::KeyPress& k) override;
            void paint(juce::Graphics& g) override;
            void resized() override;

            bool selected = false;
            Entry entry;
            NodeComponentFactory factory;
            juce::Path icon;
            runa::RunaShapeButton deleteButton;
        };

        static constexpr int RowHeight = 24;

        explicit PopupList(KeyboardPopup& p) : parent(p) {}

        /** Makes the rows of the entries containing the filter; the row
            equal to it, if any, is selected. */
        void rebuild(const juce::String& filter);

        /** The list is at least this wide: its widest row text plus 20. */
        int getMinimumWidth() const noexcept { return minimumWidth; }
        void setSelected(Item* item, bool force = false);
        Item* getSelectedItem() const { return items[selectedIndex]; }

        /** Selects the row that many rows on, from the first row to one past
            the last (which selects none). */
        Item* moveSelection(int delta);
        void resized() override;

        KeyboardPopup& parent;
        juce::OwnedArray<Item> items;
        int selectedIndex = -1;
        int minimumWidth = 0;
    };

    KeyboardPopup(NodeBase* container, int insertIndex);
    ~KeyboardPopup() override;

    /** The node tree a clipboard text holds: the Base64 text of a compressed
        binary "Node" tree after the first "WeaveNet". Invalid for anything else: a text
        whose bytes are not UTF-8, one that is too long or one that inflates
        past the reader's cap. Clipboard text is checked here, before any
        other string operation. */
    static juce::ValueTree decodeSnippet(const juce::String& text);

    /** Inserts the row's node (the decoded snippet, an unused node or a new
        node of the type) at the insert position, on the message thread, and
        closes the popup; an empty entry only closes it. */
    void addNodeAndClose(const Entry& e);

    /** Removes the popup from the viewport that shows it, later on the
        message thread. */
    void close();

    /** Opens the help page of the selected row (of nothing when none is selected). */
    bool openHelp();

    /** Shows the text in the search field and filters the list by it; the
        row equal to the text, else the first, is selected and scrolled to
        the middle. */
    void setSearchText(const juce::String& text);

    /** Scrolls the list so that the row sits in the middle, or, when not
        centred, so that it stays visible with a 24 pixel margin. */
    void scrollToRow(const juce::Component& row, bool centre);

    void buttonClicked(juce::Button* b) override;
    bool keyPressed(const juce::KeyPress& k, juce::Component* origin) override;

    /** Escape from anywhere inside the popup closes it. */
    bool keyPressed(const juce::KeyPress& k) override;
    void parentHierarchyChanged() override;
    void textEditorTextChanged(juce::TextEditor&) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    /** Where the preview image is drawn, beside the list and above the
        description strip. */
    juce::Rectangle<int> getPreviewArea() const;

    const juce::Image& getPreviewImage() const { return previewImage; }
    OneLiner* getOneLiner() const { return oneLiner.get(); }

    /** The node the preview shows, or null. */
    NodeBase* getPreviewNode() const;

    PopupList& getList() { return list; }
    juce::TextEditor& getSearchField() { return searchField; }
    TagList& getTagList() { return tagList; }
    juce::Viewport& getListViewport() { return listViewport; }
    juce::Button& getHelpButton() { return helpButton; }

private:
    Factory factory;
    int insertIndex = -1;
    juce::Image previewImage;
    std::unique_ptr<OneLiner> oneLiner;
    std::unique_ptr<ImagePreviewCreator> previewCreator;
    juce::WeakReference<NodeBase> container;
    juce::WeakReference<DspNetwork> network;
    juce::TextEditor searchField;
    TagList tagList;
    PopupList list{*this};
    runa::ScrollbarFader::Laf viewportLaf;
    juce::Viewport listViewport;
    runa::RunaShapeButton helpButton;
    juce::Path searchIcon;

    JUCE_DECLARE_WEAK_REFERENCEABLE(KeyboardPopup)
};

} // namespace weavenet
