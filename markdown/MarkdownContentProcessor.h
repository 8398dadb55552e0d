#pragma once

#include "markdown/MarkdownDatabaseHolder.h"
#include "markdown/MarkdownParser.h"

#include <memory>
#include <vector>

namespace runa
{

/** Something that shows or exports documentation pages (a viewer, the
    crawler, the updater): it owns the link resolvers and image providers
    its database holder registers, each list kept in descending priority. */
class MarkdownContentProcessor : public MarkdownDatabaseHolder::DatabaseListener
{
public:
    explicit MarkdownContentProcessor(MarkdownDatabaseHolder& h);
    ~MarkdownContentProcessor() override;

    MarkdownDatabaseHolder& getHolder() const noexcept { return holder; }

    void databaseWasRebuilt() override {}

    /** Called after the holder registered this processor's resolvers again. */
    virtual void resolversUpdated() {}

    /** The link as this processor shows it; unchanged here. */
    virtual MarkdownLink getLinkForProcessor(const MarkdownLink& link) const { return link; }

    /** Takes ownership; placed after the entries of equal priority. */
    void addLinkResolver(MarkdownParser::LinkResolver* r);
    void addImageProvider(MarkdownParser::ImageProvider* p);

    /** Deletes every resolver and provider. */
    void clearResolvers();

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
