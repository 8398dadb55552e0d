#include "markdown/MarkdownContentProcessor.h"

#include <algorithm>

namespace runa
{

MarkdownContentProcessor::MarkdownContentProcessor(MarkdownDatabaseHolder& h) : holder(h) {}

MarkdownContentProcessor::~MarkdownContentProcessor()
{
    masterReference.clear();
}

void MarkdownContentProcessor::addLinkResolver(MarkdownParser::LinkResolver* r)
{
    MarkdownParser::insertByPriority(linkResolvers, r, false);
}

void MarkdownContentProcessor::addImageProvider(MarkdownParser::ImageProvider* p)
{
    MarkdownParser::insertByPriority(imageProviders, p, false);
}

void MarkdownContentProcessor::clearResolvers()
{
    linkResolvers.clear();
    imageProviders.clear();
}

MarkdownParser::LinkResolver* MarkdownContentProcessor::getLinkResolver(int index) const
{
    return juce::isPositiveAndBelow(index, getNumLinkResolvers()) ? linkResolvers[(size_t)index].get() : nullptr;
}

MarkdownParser::ImageProvider* MarkdownContentProcessor::getImageProvider(int index) const
{
    return juce::isPositiveAndBelow(index, getNumImageProviders()) ? imageProviders[(size_t)index].get() : nullptr;
}

} // namespace runa
