#pragma once

#include "markdown/MarkdownLink.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace runa
{

struct MarkdownPageHeader;

/** The documentation tree: pages, folders and headlines as items below a
    root item, built by item generators from a page folder or loaded from
    the packed "content.dat", with a cached flat list of all items in page
    order. */
class MarkdownDataBase
{
public:
    /** One page, folder or headline of the documentation. Items are values:
        a copy carries its whole subtree, whose items point to the copy as
        their parent; a copy has no parent of its own until it is added. */
    struct Item
    {
        Item() = default;
        Item(const MarkdownLink& link, const juce::String& title) : tocString(title), url(link) {}

        /** An item for a page file: its link is the file's path below the root. */
        Item(const juce::File& rootFolder, const juce::File& pageFile, const juce::StringArray& keywords,
             const juce::String& description);

        /** The whole subtree of a link: a folder's files and folders, a
            page's headlines; keywords and summary from the page's header. */
        explicit Item(const MarkdownLink& link);

        Item(const Item& other);
        Item(Item&& other) noexcept;
        Item& operator=(const Item& other);
        Item& operator=(Item&& other) noexcept;

        /** Reads title, keywords, summary, icon, colour, index and weight from
            the header of the item's page, when that page exists. */
        void fillFromPageHeader();

        /** Fills the item and its headline children from its page file. */
        void fillFromPageFile(const juce::File& rootFolder);

        /** "N!" pins the weight to N, "+N" and "-N" add to it; anything else
            changes nothing. */
        void applyWeightText(const juce::String& text);
        void applyWeight(const MarkdownPageHeader& header);
        void applyIndex(const MarkdownPageHeader& header);

        /** Appends a copy with its weights re-based on this item; a child of
            type "file or folder" takes this item's link type. */
        void addChild(const Item& child);
        void addChild(Item&& child);

        void setWeight(int newWeight);

        /** The pinned or inherited weight plus the delta, held in the int range. */
        int getWeight() const noexcept { return heldInRange(static_cast<long long>(getBaseWeight()) + deltaWeight); }

        /** Gives the colour to this item when it has none, then its own colour
            to every descendant without one. */
        void setColourRecursive(juce::Colour c);

        /** Calls the function on this item and then, depth first, on every
            descendant; true as soon as a call returns true. */
        bool callRecursive(const std::function<bool(const Item&)>& f) const;

        /** Appends this item without its children, then each child's subtree
            the same way (pre-order), so each item is listed once. */
        void addToList(std::vector<Item>& list) const;

        /** Depth first: the first item whose last path part is the name, or an
            empty item. */
        Item findChildWithName(const juce::String& name) const;

        /** The first direct child with that last path part exchanges its
            contents with the other item. */
        bool swapChildWithName(Item& other, const juce::String& name);

        Item createChildItem(const juce::String& name) const;
        void removeChild(int position);
        void swapChildren(std::vector<Item>& other);

        /** Sorts the direct children in index order. */
        void sortChildren();

        /** Whether keywords, summary or title contain the text, compared in
            lower case without blanks, slashes, brackets, backticks and '*'. */
        bool matchesSearch(const juce::String& text) const;

        /** Nested "details" blocks of the table of contents. */
        juce::String generateHtmlToc() const;

        /** "URL", "Title", "Colour" and "Children" for the exported contents. */
        juce::var toJsonObject() const;

        /** The stored form: one "Item" node per item, children in order. */
        juce::ValueTree createValueTree() const;

        /** Reads the stored form; children are added with addChild, so their
            weights are computed again. */
        void loadFromValueTree(const juce::ValueTree& tree);

        bool hasChildren() const noexcept { return !children.empty(); }
        const Item* getParent() const noexcept { return parent; }

        juce::String tocString;
        MarkdownLink url;
        juce::StringArray keywords;
        juce::String description;
        bool alwaysOpen = false;
        juce::Colour colour;
        juce::String icon;
        int index = -1;
        int deltaWeight = 0;
        int absoluteWeight = -1;
        int weight = 100;
        std::vector<Item> children;

    private:
        int getBaseWeight() const noexcept { return absoluteWeight != -1 ? absoluteWeight : weight; }

        /** What a child's weight is based on: ten below this item's. */
        int getChildWeight() const noexcept { return heldInRange(static_cast<long long>(getWeight()) - 10); }

        static int heldInRange(long long w) noexcept
        {
            using Limits = std::numeric_limits<int>;
            return static_cast<int>(juce::jlimit<long long>(Limits::min(), Limits::max(), w));
        }
        void adoptChildren() noexcept;

        Item* parent = nullptr;
    };

    /** Makes the top-level items of the database. */
    class ItemGeneratorBase
    {
    public:
        explicit ItemGeneratorBase(const juce::File& root) : rootDirectory(root) {}
        virtual ~ItemGeneratorBase() = default;

        virtual Item createRootItem(MarkdownDataBase& database) = 0;

        /** The page file of a link below the root folder. */
        juce::File findPageFile(const juce::String& url) const;

        juce::Colour colour;
        juce::File rootDirectory;
        Item rootItem;

        JUCE_DECLARE_NON_COPYABLE(ItemGeneratorBase)
    };

    /** Walks a folder: a folder item per folder (read from its "Readme.md"),
        a page item per ".md" file, a child per headline. */
    class DirectoryItemGenerator : public ItemGeneratorBase
    {
    public:
        DirectoryItemGenerator(const juce::File& startFolder, juce::Colour c);

        Item createRootItem(MarkdownDataBase& database) override;
        void addItemsRecursive(Item& item, const juce::File& fileOrFolder);

        /** Moves a page's item and everything below it onto another page:
            sort index 0, and the page's link with the item's anchor (its
            first character read as "#") appended to the page's anchor. */
        static void moveOntoPage(Item& item, const MarkdownLink& pageLink);

    private:
        juce::File startDirectory;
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

    MarkdownDataBase();
    ~MarkdownDataBase();

    Item& getRootItem() noexcept { return rootItem; }
    const Item& getRootItem() const noexcept { return rootItem; }

    void setRootDirectory(const juce::File& folder) { rootDirectory = folder; }
    const juce::File& getRootDirectory() const noexcept { return rootDirectory; }

    /** Takes the tree, generators and root folder of a database built
        elsewhere; the settings of this one stay. */
    void takeContentsOf(MarkdownDataBase& other);

    /** Takes ownership. */
    void addItemGenerator(ItemGeneratorBase* generator);

    /** The value the build moves from 0 to 1 (not owned), or null. */
    void setProgressCounter(double* p) noexcept { progress = p; }

    /** Fills the root item from the root folder's "content.dat" (with the
        cache flag) or from the generators; a file that cannot be read falls
        through to the generators. A worker thread asked to stop ends the
        build between generators. */
    void build(bool useCache);

    /** Loads the tree of a "content.dat"; false (and nothing changed) when
        the file cannot be read. */
    bool loadFromCacheFile(const juce::File& contentFile);

    /** Every item in page order, each without its children; filled from the
        tree on first request and kept until the tree is built or loaded
        again. */
    const std::vector<Item>& getFlatItemList();

    /** The next page is the first entry after the run of entries of the
        page (its headlines share its path); none when the page is not
        listed or is the last one. */
    NeighbourLinks getNeighbourLinks(const MarkdownLink& current);

    /** The link of the text, or the link of the first item with the same
        path and anchor when the text names no file by itself. */
    MarkdownLink findLink(const juce::String& text) const;

    void addForwardLink(const MarkdownLink& from, const MarkdownLink& to);
    MarkdownLink getForwardLink(const MarkdownLink& link) const;

    /** One entry per titled child of every titled item: "key", "url",
        "weight" and "color". */
    juce::var createSearchIndex() const;

    /** Sorts by descending total weight; the text is not compared. */
    static std::vector<Item> sortByWeight(const juce::String& searchText, std::vector<Item> items);

    /** The header of a page, or of the readme of the folder the url names;
        empty when there is no such file. */
    static MarkdownPageHeader readHeaderOfPage(const juce::File& rootFolder, const juce::String& url);

    /** rootFolder / (name + ".md"), created with a placeholder text when it
        does not exist; an existing file is left as it is. */
    static juce::File createPlaceholderPage(const juce::File& rootFolder, const juce::String& name,
                                            const juce::String& summary);

    /** The author name placeholder pages carry; a setting, empty by default. */
    static juce::String& placeholderAuthor();

    /** Whether pages shown from this database end with a footer. */
    bool createFooter = true;

    /** The web address footers link to when a page has no discussion of its
        own; a setting, empty until the project gives one. */
    juce::String discussionUrl;

private:
    Item rootItem;
    std::vector<std::pair<MarkdownLink, MarkdownLink>> forwardLinks;
    std::vector<Item> flatList;
    juce::File rootDirectory;
    std::vector<std::unique_ptr<ItemGeneratorBase>> itemGenerators;
    double* progress = nullptr;

    JUCE_DECLARE_NON_COPYABLE(MarkdownDataBase)
};

/** Fills the item (with one child per headline) from a page file of the
    documentation below the root; the colour goes to the page and its
    children. */
void fillItemFromPage(const juce::File& rootDirectory, MarkdownDataBase::Item& item, const juce::File& pageFile,
                      juce::Colour colour);

} // namespace runa
