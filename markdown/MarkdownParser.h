#pragma once

#include "markdown/MarkdownLink.h"
#include "markdown/MarkdownStyle.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <memory>
#include <vector>

namespace runa
{

class MarkdownDatabaseHolder;

/** The base of markdown page readers: keeps the image providers that turn
    the page's image links into pictures. */
class MarkdownParser
{
public:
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

    /** The last element of a page: a footer text and the link of the page
        that follows, shown by its row component (ContentFooter::Content). */
    class ContentFooter
    {
    public:
        class Content;

        ContentFooter(MarkdownParser& p, const MarkdownStyle& s, const juce::String& footerText,
                      const MarkdownLink& next, const juce::String& nextTitle);

        /** Null once the parser is gone. */
        MarkdownParser* getParser() const { return parser.get(); }
        const MarkdownStyle& getStyle() const noexcept { return style; }
        const juce::String& getText() const noexcept { return text; }
        const MarkdownLink& getNextLink() const noexcept { return nextLink; }
        const juce::String& getNextTitle() const noexcept { return nextPageTitle; }

    private:
        juce::WeakReference<MarkdownParser> parser;
        const MarkdownStyle style;
        const juce::String text;
        const MarkdownLink nextLink;
        const juce::String nextPageTitle;
    };

    /** Colours markdown text in a code editor (markdown/MarkdownParserTokeniser.h). */
    class Tokeniser;

    MarkdownParser();
    virtual ~MarkdownParser();

    /** Makes the link the page shown: a resolver may take the click over,
        a link to the page shown only jumps to its anchor, any other link
        shows the text the resolvers give for it. Always true. */
    virtual bool gotoLink(const MarkdownLink& link);
    const MarkdownLink& getLastLink() const noexcept { return lastLink; }

    /** Replaces the page's text; nothing in this base. */
    virtual void setNewText(const juce::String& newText);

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

private:
    std::vector<std::unique_ptr<ImageProvider>> imageProviders;
    std::vector<std::unique_ptr<LinkResolver>> linkResolvers;
    MarkdownDatabaseHolder* holder = nullptr;
    MarkdownLink lastLink;

    JUCE_DECLARE_WEAK_REFERENCEABLE(MarkdownParser)
    JUCE_DECLARE_NON_COPYABLE(MarkdownParser)
};

} // namespace runa
