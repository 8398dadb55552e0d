#pragma once

#include "markdown/MarkdownLink.h"

#include <functional>
#include <vector>

namespace runa
{

/** The documentation tree: pages, folders and headlines as items below a
    root item, with a cached flat list of all items in page order. */
class MarkdownDataBase
{
public:
    /** One page, folder or headline of the documentation. Items are values:
        a copy carries its whole subtree. */
    struct Item
    {
        Item() = default;
        Item(const MarkdownLink& link, const juce::String& title) : tocString(title), url(link) {}

        /** Calls the function on this item and then, depth first, on every
            descendant; true as soon as a call returns true. */
        bool callRecursive(const std::function<bool(const Item&)>& f) const;

        /** Appends a copy of this item, then each child's subtree (pre-order). */
        void addToList(std::vector<Item>& list) const;

        void addChild(const Item& child) { children.push_back(child); }

        juce::String tocString;
        MarkdownLink url;
        std::vector<Item> children;
    };

    /** The links around a page: the page itself, the page after it and a
        discussion link (invalid when the database knows none). */
    struct NeighbourLinks
    {
        MarkdownLink current;
        MarkdownLink next;
        MarkdownLink discussion;
        juce::String nextTitle;
    };

    Item& getRootItem() noexcept { return rootItem; }

    /** Every item in page order; filled from the tree on first request and
        kept until cleared. */
    const std::vector<Item>& getFlatItemList();
    void clearFlatList() { flatList.clear(); }

    /** The next page is the first entry after the run of entries of the
        page (its headlines share its path); none when the page is not
        listed or is the last one. */
    NeighbourLinks getNeighbourLinks(const MarkdownLink& current);

    /** The link of the text, or the link of the first item with the same
        path and anchor when the text names no file by itself. */
    MarkdownLink findLink(const juce::String& text) const;

    /** Whether pages shown from this database end with a footer. */
    bool createFooter = true;

    /** The web address footers link to when a page has no discussion of its
        own; a setting, empty until the project gives one. */
    juce::String discussionUrl;

private:
    Item rootItem;
    std::vector<Item> flatList;
};

} // namespace runa
