#pragma once

#include "markdown/MarkdownParser.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace runa
{

/** Reads the packed documentation data of a cache folder. */
class DatabaseCrawler
{
public:
    /** Serves pages from the "content.dat" of a cache folder. The resolvers
        of a folder share its content tree, loaded again when the file
        changed. */
    class Resolver : public MarkdownParser::LinkResolver
    {
    public:
        explicit Resolver(const juce::File& folder);
        ~Resolver() override;

        /** The "Content" of the first item whose "URL" is the link's (the
            anchor is not compared). */
        juce::String getContent(const MarkdownLink& link) override;

        /** The "LinkType" of the first item whose "URL" is the link's. */
        MarkdownLink resolveLinkType(const MarkdownLink& link) override;
        LinkResolver* clone(MarkdownParser*) const override { return new Resolver(root); }
        juce::Identifier getId() const override { return "CompressedDatabaseResolver"; }
        int getPriority() const override { return 4; }

        const juce::File& getRootFolder() const noexcept { return root; }

    private:
        struct SharedTree;

        const juce::File root;
        std::shared_ptr<SharedTree> tree;
    };

    /** Gives the images of the cached data of a folder. Until the cache can
        be read it has no image. */
    class Provider : public MarkdownParser::ImageProvider
    {
    public:
        Provider(const juce::File& folder, MarkdownParser* parentToUse) : ImageProvider(parentToUse), root(folder) {}

        juce::Image getImage(const MarkdownLink&, float) override { return {}; }
        ImageProvider* clone(MarkdownParser* newParent) const override { return new Provider(root, newParent); }
        juce::Identifier getId() const override { return "DatabaseImageProvider"; }
        const juce::File& getRootFolder() const noexcept { return root; }

    private:
        const juce::File root;
    };
};

} // namespace runa
