#pragma once

#include "markdown/MarkdownParser.h"

#include <juce_core/juce_core.h>

namespace runa
{

/** Reads the packed documentation data of a cache folder. */
class DatabaseCrawler
{
public:
    /** Resolves page links from the cached data of a folder. */
    class Resolver : public MarkdownParser::LinkResolver
    {
    public:
        explicit Resolver(const juce::File& folder) : root(folder) {}

        juce::Identifier getId() const override { return "DatabaseResolver"; }
        const juce::File& getRootFolder() const noexcept { return root; }

    private:
        const juce::File root;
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
