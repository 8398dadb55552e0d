#pragma once

#include "editors/code/CoallescatedCodeDocumentListener.h"

#include <functional>

namespace mcl
{

class TextDocument;

/** Parses a code document into a tree of named items after every change
    and tells its listeners, synchronously, so they always see the tree of
    the current text. Subclasses do the parsing in buildTree. */
class DocTreeBuilder : public CoallescatedCodeDocumentListener
{
public:
    /** One named place of the document with its nested places. */
    class Item : public juce::ReferenceCountedObject
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<Item>;
        using List = juce::ReferenceCountedArray<Item>;

        Item(const juce::String& itemId, int itemLine) : line(itemLine), id(itemId) {}

        void addChild(Ptr child);
        Item* getParent() const { return parent.get(); }

        /** The ids from the outermost ancestor to this item, joined by "::". */
        juce::String getFullPath() const;

        /** True at the first of this item and its descendants (depth first) the predicate accepts. */
        bool callRecursive(const std::function<bool(Item&)>& predicate);

        /** "Item" with "ID" and "Line", one child tree per child. */
        juce::ValueTree toValueTree() const;

        int line = 0;
        juce::String id;
        List children;
        juce::WeakReference<Item> parent;

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE(Item)
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void treeRebuilt(Item::Ptr root) = 0;

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE(Listener)
    };

    explicit DocTreeBuilder(TextDocument& document);
    ~DocTreeBuilder() override;

    void addListener(Listener* l);
    void removeListener(Listener* l);

    Item::Ptr getRoot() const { return root; }
    TextDocument& getTextDocument() noexcept { return textDocument; }

    /** A fresh iterator from the start of the document, to parse with. */
    juce::CodeDocument::Iterator createIterator() const { return juce::CodeDocument::Iterator(doc); }

    void codeChanged(bool inserted, int startIndex, int endIndex) override;

    virtual Item::Ptr buildTree() = 0;

private:
    TextDocument& textDocument;
    juce::Array<juce::WeakReference<Listener>> listeners;
    Item::Ptr root;

    JUCE_DECLARE_NON_COPYABLE(DocTreeBuilder)
};

} // namespace mcl
