#include "markdown/MarkdownContentProcessor.h"

#include <algorithm>

namespace runa
{

namespace
{

template <typename T>
void insertByPriority(std::vector<std::unique_ptr<T>>& list, T* item)
{
    if (item == nullptr)
        return;

    const auto priority = item->getPriority();
    const auto pos = std::upper_bound(list.begin(), list.end(), priority,
                                      [](int p, const std::unique_ptr<T>& e) { return p > e->getPriority(); });
    list.emplace(pos, item);
}

} // namespace

MarkdownContentProcessor::MarkdownContentProcessor(MarkdownDatabaseHolder& h) : holder(h) {}

MarkdownContentProcessor::~MarkdownContentProcessor()
{
    masterReference.clear();
}

void MarkdownContentProcessor::addLinkResolver(MarkdownParser::LinkResolver* r)
{
    insertByPriority(linkResolvers, r);
}

void MarkdownContentProcessor::addImageProvider(MarkdownParser::ImageProvider* p)
{
    insertByPriority(imageProviders, p);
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
