#include "markdown/DatabaseCrawler.h"

#include "core/compression/ZCompressor.h"

namespace runa
{

struct DatabaseCrawler::Resolver::SharedTree
{
    /** The tree while any resolver holds it; made on first use. */
    static std::shared_ptr<SharedTree> get()
    {
        static juce::SpinLock lock;
        static std::weak_ptr<SharedTree> current;

        const juce::SpinLock::ScopedLockType sl(lock);

        if (auto existing = current.lock())
            return existing;

        auto t = std::make_shared<SharedTree>();
        current = t;
        return t;
    }

    juce::ValueTree content{"Item"};
};

namespace
{

juce::String findContent(const juce::ValueTree& node, const juce::String& url)
{
    if (node["URL"].toString() == url)
        if (auto c = node["Content"].toString(); c.isNotEmpty())
            return c;

    for (const auto& child : node)
        if (auto c = findContent(child, url); c.isNotEmpty())
            return c;

    return {};
}

} // namespace

DatabaseCrawler::Resolver::Resolver(const juce::File& folder) : root(folder), tree(SharedTree::get())
{
    const auto file = root.getChildFile("content.dat");

    if (tree->content.getNumChildren() > 0 || tree->content.getNumProperties() > 0 || !file.existsAsFile())
        return;

    zstd::ZCompressor<zstd::NoDictionaryProvider<void>> compressor(2, 19);
    juce::ValueTree loaded;

    // a broken file leaves the tree empty
    if (compressor.expand(file, loaded).wasOk() && loaded.isValid())
        tree->content = loaded;
}

DatabaseCrawler::Resolver::~Resolver() = default;

juce::String DatabaseCrawler::Resolver::getContent(const MarkdownLink& link)
{
    return findContent(tree->content, link.getUrl());
}

} // namespace runa
