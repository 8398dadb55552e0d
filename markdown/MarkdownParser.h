#pragma once

#include "markdown/MarkdownLink.h"
#include "markdown/MarkdownStyle.h"

#include <juce_graphics/juce_graphics.h>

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

    /** Turns the links of a page into the pages or files they name. */
    class LinkResolver
    {
    public:
        virtual ~LinkResolver();

        virtual juce::Identifier getId() const = 0;
    };

    /** The resolver of links within the parsed text itself. */
    class DefaultLinkResolver : public LinkResolver
    {
    public:
        juce::Identifier getId() const override { return "DefaultLinkResolver"; }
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

    MarkdownParser();
    virtual ~MarkdownParser();

    /** Makes the link the page shown; true when it was followed. */
    virtual bool gotoLink(const MarkdownLink& link);
    const MarkdownLink& getLastLink() const noexcept { return lastLink; }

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
    MarkdownDatabaseHolder* holder = nullptr;
    MarkdownLink lastLink;

    JUCE_DECLARE_WEAK_REFERENCEABLE(MarkdownParser)
    JUCE_DECLARE_NON_COPYABLE(MarkdownParser)
};

} // namespace runa
