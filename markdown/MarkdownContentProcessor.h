#pragma once

#include "markdown/MarkdownParser.h"

#include <memory>
#include <vector>

namespace runa
{

class MarkdownDatabaseHolder;

/** Something that shows or exports documentation pages (a viewer, the
    crawler, the updater): it owns the link resolvers and image providers
    its database holder registers. */
class MarkdownContentProcessor
{
public:
    explicit MarkdownContentProcessor(MarkdownDatabaseHolder& h);
    virtual ~MarkdownContentProcessor();

    MarkdownDatabaseHolder& getHolder() const noexcept { return holder; }

    /** Takes ownership. */
    void addLinkResolver(MarkdownParser::LinkResolver* r);
    void addImageProvider(MarkdownParser::ImageProvider* p);

    int getNumLinkResolvers() const noexcept { return (int)linkResolvers.size(); }
    MarkdownParser::LinkResolver* getLinkResolver(int index) const;
    int getNumImageProviders() const noexcept { return (int)imageProviders.size(); }
    MarkdownParser::ImageProvider* getImageProvider(int index) const;

private:
    MarkdownDatabaseHolder& holder;
    std::vector<std::unique_ptr<MarkdownParser::LinkResolver>> linkResolvers;
    std::vector<std::unique_ptr<MarkdownParser::ImageProvider>> imageProviders;

    JUCE_DECLARE_WEAK_REFERENCEABLE(MarkdownContentProcessor)
    JUCE_DECLARE_NON_COPYABLE(MarkdownContentProcessor)
};

} // namespace runa
