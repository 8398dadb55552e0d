#pragma once

#include "markdown/MarkdownLink.h"
#include "markdown/MarkdownStyle.h"
#include "markdown/MarkdownTextLayout.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace runa
{

class MarkdownDatabaseHolder;
class PathFactory;

/** The YAML header of a page: keys in order, each with its values. */
struct MarkdownPageHeader
{
    struct Item
    {
        juce::String key;
        juce::StringArray values;
    };

    /** The first value of the key, or empty. */
    juce::String getFirstValue(const juce::String& key) const;

    /** The values of the first entry of the key (case-sensitive), or none. */
    juce::StringArray getValues(const juce::String& key) const;
    juce::StringArray getAllValues(const juce::String& key) const { return getValues(key); }

    juce::StringArray getKeywords() const { return getValues("keywords"); }
    juce::String getTitleKeyword() const { return getFirstValue("keywords"); }
    juce::String getSummary() const { return getFirstValue("summary"); }
    juce::String getIconName() const { return getFirstValue("icon"); }

    /** "colour" after its first character as hexadecimal ARGB; six digits
        are an opaque colour; no entry gives transparent black. */
    juce::Colour getHeaderColour() const;

    /** Throws unless the header starts with "keywords" and a single "summary". */
    void validate() const;

    /** The header between two "---" lines; a single value stays on its key's line. */
    juce::String toYamlText() const;

    /** The first two entries, or nothing when there are fewer. */
    MarkdownPageHeader takeFirstTwo() const;

    std::vector<Item> items;
};

/** Reads a markdown page with an optional YAML header into drawable
    elements, and keeps the image providers and link resolvers its links
    go through. */
class MarkdownParser
{
public:
    using StringWidthFunction = MarkdownTextLayout::StringWidthFunction;

    /** Takes ownership of an entry (a resolver or image provider) and puts it
        after the entries of its priority, the list staying in descending
        priority; with rejectSameId an entry whose id is listed is deleted. */
    template <typename T>
    static void insertByPriority(std::vector<std::unique_ptr<T>>& list, T* newEntry, bool rejectSameId)
    {
        std::unique_ptr<T> owned(newEntry);

        if (owned == nullptr)
            return;

        if (rejectSameId)
            for (const auto& e : list)
                if (e->getId() == owned->getId())
                    return;

        const auto priority = owned->getPriority();
        auto pos = std::upper_bound(list.begin(), list.end(), priority,
                                    [](int pr, const std::unique_ptr<T>& e) { return pr > e->getPriority(); });

        list.insert(pos, std::move(owned));
    }

    class Element;
    class TextBlock;
    class Headline;
    class HorizontalRuler;
    class BulletPointList;
    class EnumerationList;
    class Comment;
    class CodeBlock;
    class MarkdownTable;
    class ImageElement;
    class ActionButton;
    class ContentFooter;
    class Tokeniser;
    class SnippetTokeniser;

    /** One link inside an attributed block. */
    struct LinkSpan
    {
        bool valid = false;
        juce::Rectangle<float> area;
        MarkdownLink url;
        juce::String tooltip;
        juce::String displayString;
        juce::Range<int> urlRange;
    };

    /** The read position over a page's text, counting lines. */
    class TextCursor
    {
    public:
        TextCursor() = default;
        explicit TextCursor(const juce::String& text);

        juce::juce_wchar peek() const noexcept { return pos < (int)chars.size() ? chars[(size_t)pos] : 0; }
        bool isEOF() const noexcept { return pos >= (int)chars.size(); }

        /** Consumes one character; false at the end. */
        bool next();
        juce::juce_wchar consume();

        /** Consumes one character and checks it. False at the end (or on a
            zero); a different character throws the error text. */
        bool match(juce::juce_wchar expected);

        /** Stops early at the end; whether text remains. */
        bool advance(int numChars);
        bool advance(const juce::String& s) { return advance(s.length()); }
        bool advanceIfNextIs(juce::juce_wchar c);
        void skipWhitespace();

        /** Up to n characters from the read position (-1: the rest). */
        juce::String peekString(int n) const;
        bool startsWith(const juce::String& s) const;

        /** Up to and including the next newline. */
        juce::String readLine();

        /** Whether the character consumed last was a newline. */
        bool followsNewline() const noexcept { return pos > 0 && chars[(size_t)pos - 1] == '\n'; }

        int getLine() const noexcept { return line; }
        int getPosition() const noexcept { return pos; }
        void setPosition(int newPos);

    private:
        std::vector<juce::juce_wchar> chars;
        int pos = 0;
        int line = 0;
    };
    /** Turns an image link and a width into a picture. The base is the
        placeholder every parser starts with. */
    class ImageProvider
    {
    public:
        explicit ImageProvider(MarkdownParser* parentToUse) : parent(parentToUse) {}

        /** Providers are asked in descending priority. */
        virtual int getPriority() const { return 0; }

        virtual ~ImageProvider();

        /** The picture for the link at the width, or a null image. The base
            draws a grey "Empty" box of the width by 40 (null for width 0). */
        virtual juce::Image getImage(const MarkdownLink& link, float width);

        /** A new provider of the same kind and settings for another parser. */
        virtual ImageProvider* clone(MarkdownParser* newParent) const { return new ImageProvider(newParent); }

        virtual juce::Identifier getId() const { return "EmptyImageProvider"; }

        MarkdownParser* getParentParser() const noexcept { return parent; }

    protected:
        MarkdownParser* parent = nullptr;

    private:
        JUCE_DECLARE_NON_COPYABLE(ImageProvider)
    };

    /** Pictures and SVG files below a documentation folder. */
    class FileBasedImageProvider : public ImageProvider
    {
    public:
        FileBasedImageProvider(MarkdownParser* parentToUse, const juce::File& rootFolder)
            : ImageProvider(parentToUse), root(rootFolder)
        {
        }

        int getPriority() const override { return 1; }
        juce::Image getImage(const MarkdownLink& link, float width) override;
        ImageProvider* clone(MarkdownParser* newParent) const override
        {
            return new FileBasedImageProvider(newParent, root);
        }
        juce::Identifier getId() const override { return "FileBasedImageProvider"; }

    private:
        const juce::File root;
    };

    /** Web pictures, downloaded once into an image folder and read from
        there afterwards. A download blocks the caller for at most five
        seconds; only http and https are fetched, and a failed download
        leaves no file behind. */
    class URLImageProvider : public ImageProvider
    {
    public:
        URLImageProvider(const juce::File& imageFolder, MarkdownParser* parentToUse);

        int getPriority() const override { return 3; }
        juce::Image getImage(const MarkdownLink& link, float width) override;
        ImageProvider* clone(MarkdownParser* newParent) const override
        {
            return new URLImageProvider(imageDirectory, newParent);
        }
        juce::Identifier getId() const override { return "URLImageProvider"; }

        /** The local file of a web link, or none when its path leaves the folder. */
        juce::File getLocalFile(const MarkdownLink& link) const;

        /** Longest wait for a download, in milliseconds. */
        int timeoutMs = 5000;

    private:
        const juce::File imageDirectory;
    };

    /** Icon links drawn from the process-wide list of path factories. */
    class GlobalPathProvider : public ImageProvider
    {
    public:
        explicit GlobalPathProvider(MarkdownParser* parentToUse);
        ~GlobalPathProvider() override;

        int getPriority() const override { return 5; }
        juce::Image getImage(const MarkdownLink& link, float width) override;
        ImageProvider* clone(MarkdownParser* newParent) const override { return new GlobalPathProvider(newParent); }
        juce::Identifier getId() const override { return "GlobalPathProvider"; }

        /** The shared factory list while any provider lives. */
        struct Pool
        {
            juce::OwnedArray<PathFactory> factories;
            juce::CriticalSection lock;
        };

        Pool& getPool() noexcept { return *pool; }

    private:
        std::shared_ptr<Pool> pool;
    };

    /** The drawable of an SVG picture's bytes: with pictureFirst a picture
        the checked image reader takes (as the toolkit's file reader tries
        its image formats first), else the bytes as UTF-8 text through the
        checked XML and SVG readers; null when they are neither. */
    static std::unique_ptr<juce::Drawable> readVectorPicture(const void* data, size_t size, bool pictureFirst);

    /** The drawable scaled to the width, keeping its proportions; null for
        no drawable or an empty or non-finite size. */
    static juce::Image renderDrawableAtWidth(juce::Drawable* drawable, float width);

    /** Turns the links of a page into the pages they name, and may take
        over a click on a link. */
    class LinkResolver
    {
    public:
        virtual ~LinkResolver();

        /** The markdown text of the link's page; empty when this resolver
            cannot resolve it. */
        virtual juce::String getContent(const MarkdownLink& link) = 0;

        /** A new resolver of the same kind and settings for another parser. */
        virtual LinkResolver* clone(MarkdownParser* newParent) const = 0;

        virtual juce::Identifier getId() const = 0;

        /** The link with its type corrected where the resolver knows better. */
        virtual MarkdownLink resolveLinkType(const MarkdownLink& link) { return link; }

        /** Resolvers are asked in descending priority. */
        virtual int getPriority() const = 0;

        /** True when the resolver handled the click itself. */
        virtual bool linkWasClicked(const MarkdownLink&) { return false; }
    };

    /** Opens web links in the browser and jumps to anchors of the page. */
    class DefaultLinkResolver : public LinkResolver
    {
    public:
        explicit DefaultLinkResolver(MarkdownParser* p = nullptr) : parser(p) {}

        juce::String getContent(const MarkdownLink&) override { return {}; }
        LinkResolver* clone(MarkdownParser* p) const override { return new DefaultLinkResolver(p); }
        juce::Identifier getId() const override { return "DefaultLinkResolver"; }
        int getPriority() const override { return 0; }
        bool linkWasClicked(const MarkdownLink& link) override;

        /** Opens a web address; by default Platform::openUrl (http and https
            only, no shell). Tests replace it. */
        std::function<void(const juce::String&)> openInBrowser;

    private:
        MarkdownParser* parser = nullptr;
    };

    /** Reads the pages of a documentation folder. */
    class FileLinkResolver : public LinkResolver
    {
    public:
        explicit FileLinkResolver(const juce::File& rootFolder) : root(rootFolder) {}

        juce::String getContent(const MarkdownLink& link) override;
        LinkResolver* clone(MarkdownParser*) const override { return new FileLinkResolver(root); }
        juce::Identifier getId() const override { return "FileLinkResolver"; }
        int getPriority() const override { return 1; }

    private:
        const juce::File root;
    };

    /** A folder's "Readme.md", or a listing of what the folder holds when it
        has none. */
    class FolderTocCreator : public LinkResolver
    {
    public:
        explicit FolderTocCreator(const juce::File& rootFolder) : root(rootFolder) {}

        juce::String getContent(const MarkdownLink& link) override;
        LinkResolver* clone(MarkdownParser*) const override { return new FolderTocCreator(root); }
        juce::Identifier getId() const override { return "FolderTocCreator"; }
        int getPriority() const override { return 1; }

    private:
        const juce::File root;
    };

    explicit MarkdownParser(const juce::String& text = {}, StringWidthFunction widthFunction = {});
    virtual ~MarkdownParser();

    /** Reads the text from the cursor into elements; the result says ok or
        carries the error text. Elements before an error stay. */
    virtual void parse();

    /** Deletes the elements, stores the text with normalised line ends and
        parses it. */
    virtual void setNewText(const juce::String& newText);

    /** Copies the style and parses the text again. */
    void setStyle(const MarkdownStyle& newStyle);
    const MarkdownStyle& getStyle() const noexcept { return style; }

    /** Sets the normal font and the size; does not parse again. */
    void setStyleFonts(const juce::Font& normal, const juce::Font& code, const juce::Font& headline, float size);

    juce::Result getParseResult() const { return result; }
    const MarkdownPageHeader& getHeader() const noexcept { return header; }

    int getNumElements() const noexcept { return (int)elements.size(); }
    Element* getElement(int index) const;

    /** The image links of every element in order. */
    juce::Array<MarkdownLink> getImageLinks() const;

    int getLineNumberForY(float y) const;
    float getYForLineNumber(int line) const;

    /** The link span under the point for the elements stacked from the
        area's top at its width; invalid where there is none. */
    LinkSpan getLinkSpanAt(juce::Point<float> point, juce::Rectangle<float> area);

    /** The page text, or what follows its last "---" line. */
    juce::String getCurrentText(bool includeHeader) const;

    bool containsAnyLinks() const noexcept { return containsLinks; }

    /** Ends the element list of every parse with a footer. */
    void setCreateFooter(bool shouldCreate) noexcept { createFooter = shouldCreate; }

    /** Makes the link the page shown: a resolver may take the click over,
        a link to the page shown only jumps to its anchor, any other link
        shows the text the resolvers give for it. Always true. */
    virtual bool gotoLink(const MarkdownLink& link);
    const MarkdownLink& getLastLink() const noexcept { return lastLink; }

    /** Names the page the text belongs to without following a link. */
    void setLastLink(const MarkdownLink& link) { lastLink = link; }

    /** Scrolls to the anchor of the last link; nothing in this base. */
    virtual void jumpToCurrentAnchor() {}

    /** Takes ownership, with the same rules as setImageProvider. */
    void setLinkResolver(LinkResolver* newResolver);
    int getNumLinkResolvers() const noexcept { return (int)linkResolvers.size(); }
    LinkResolver* getLinkResolver(int index) const;

    /** Deletes every link resolver and image provider. */
    void clearResolvers();

    /** The first text a resolver gives, else "Can't resolve link " and the link. */
    juce::String resolveLink(const MarkdownLink& link);

    /** The documentation database this text belongs to (not owned), or null. */
    void setDatabaseHolder(MarkdownDatabaseHolder* h) noexcept { holder = h; }
    MarkdownDatabaseHolder* getDatabaseHolder() const noexcept { return holder; }

    /** Takes ownership. A provider whose id is already registered is deleted
        and the list stays; others are placed by descending priority, after
        those of equal priority. */
    void setImageProvider(ImageProvider* newProvider);

    /** The first valid image of the providers in list order, or a null image. */
    juce::Image getImage(const MarkdownLink& link, float width);

    int getNumImageProviders() const noexcept { return (int)imageProviders.size(); }
    ImageProvider* getImageProvider(int index) const;

    /** The width narrowed by the link's extra text ("50%", "200px", a number). */
    static void getImageWidthFromLink(const MarkdownLink& link, float& width);

    /** A wider image scaled down to the width, keeping its aspect ratio (both
        sides at least 10); a narrower one unchanged; width 0 gives null. */
    static juce::Image resizeImageToWidth(const juce::Image& image, float width);

    /** The root every link of the page is made with. */
    juce::File getLinkRoot() const;

    /** The bold, italic and plain forms of fonts as pages use them. */
    static juce::Font getItalicFont(const juce::Font& f);
    static juce::Font getPlainFont(const juce::Font& f);
    static juce::Font getCodeFont(float height);

    /** Widest picture a provider is asked for. */
    static constexpr float maxImageWidth = 8192.0f;

protected:
    std::vector<std::unique_ptr<Element>> elements;
    juce::String markdownCode;
    MarkdownStyle style;
    StringWidthFunction stringWidthFunction;

private:
    /** The attributed block being read, kept as runs until an element takes
        a copy. */
    struct BlockBuilder
    {
        struct Run
        {
            int start, length;
            juce::Font font;
            juce::Colour colour;
        };

        void clear();
        void append(juce::juce_wchar c, const juce::Font& f, juce::Colour col);
        void append(const juce::String& s, const juce::Font& f, juce::Colour col);
        void setFontForAll(const juce::Font& f);
        bool isEmpty() const noexcept { return text.empty(); }
        juce::juce_wchar getLastChar() const noexcept { return text.empty() ? 0 : text.back(); }
        int length() const noexcept { return (int)text.size(); }
        juce::String getText() const;
        juce::AttributedString toAttributedString() const;

        std::vector<juce::juce_wchar> text;
        std::vector<Run> runs;
        float lineSpacing = 0.0f;
    };

    void parseText();
    void parseLink();
    void resetCurrentBlock();
    void resetFontAndColour();
    void skipTagAndTrailingSpace();
    bool isLineBreakCharacter(juce::juce_wchar c) const noexcept;

    /** A line feed inside a paragraph or item reads as one blank. */
    void appendBlankForLineFeed();

    void parseYamlHeader();
    void parseBlock();
    bool parseHorizontalRuler();
    void parseHeadline();
    void parseBulletList();
    void parseEnumeration();
    void parseTextBlock();
    void parseComment();
    void parseCodeBlock();
    void parseTable();
    void parseButton();
    std::unique_ptr<ImageElement> parseImage();

    struct CellRecord
    {
        juce::AttributedString content;
        MarkdownLink imageLink;
        juce::Array<LinkSpan> links;
    };

    std::vector<CellRecord> parseTableRow();
    void appendList(bool numbered, int startLine, std::vector<juce::AttributedString>& items,
                    std::vector<juce::Array<LinkSpan>>& links);

    friend class Element;
    friend class TextBlock;
    friend class Headline;
    friend class BulletPointList;
    friend class Comment;
    friend class MarkdownTable;
    friend class ImageElement;

    bool containsLinks = false;
    bool createFooter = false;
    MarkdownPageHeader header;
    bool isBold = false, isItalic = false, isCode = false;
    juce::Colour currentColour;
    juce::Font currentFont;
    TextCursor cursor;
    juce::Result result = juce::Result::fail("Nothing parsed yet");
    BlockBuilder currentlyParsedBlock;
    juce::Array<LinkSpan> currentLinks;

    std::vector<std::unique_ptr<ImageProvider>> imageProviders;
    std::vector<std::unique_ptr<LinkResolver>> linkResolvers;
    MarkdownDatabaseHolder* holder = nullptr;
    MarkdownLink lastLink;

    JUCE_DECLARE_WEAK_REFERENCEABLE(MarkdownParser)
    JUCE_DECLARE_NON_COPYABLE(MarkdownParser)
};

} // namespace runa
