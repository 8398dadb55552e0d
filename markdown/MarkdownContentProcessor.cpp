#include "markdown/MarkdownContentProcessor.h"

namespace runa
{

MarkdownContentProcessor::MarkdownContentProcessor(MarkdownDatabaseHolder& h) : holder(h) {}

MarkdownContentProcessor::~MarkdownContentProcessor()
{
    masterReference.clear();
}

void MarkdownContentProcessor::addLinkResolver(MarkdownParser::LinkResolver* r)
{
    if (r != nullptr)
        linkResolvers.emplace_back(r);
}

void MarkdownContentProcessor::addImageProvider(MarkdownParser::ImageProvider* p)
{
    if (p != nullptr)
        imageProviders.emplace_back(p);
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
