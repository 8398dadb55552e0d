#include "markdown/DatabaseCrawler.h"

#include "core/compression/ZCompressor.h"

#include <map>

namespace runa
{

struct DatabaseCrawler::Resolver::SharedTree
{
    /** The tree of the folder while any resolver of it holds it; one per
        cache folder. */
    static std::shared_ptr<SharedTree> get(const juce::File& folder)
    {
        static juce::SpinLock lock;
        static std::map<juce::String, std::weak_ptr<SharedTree>> trees;

        const juce::SpinLock::ScopedLockType sl(lock);
        auto& entry = trees[folder.getFullPathName()];

        if (auto existing = entry.lock())
            return existing;

        auto t = std::make_shared<SharedTree>();
        t->file = folder.getChildFile("content.dat");
        entry = t;
        return t;
    }

    /** Loads the file again when it changed since the last load; a broken
        file leaves the tree empty. */
    void reloadIfChanged()
    {
        const auto time = file.getLastModificationTime();
        const auto size = file.getSize();

        if (loaded && time == loadedTime && size == loadedSize)
            return;

        loaded = true;
        loadedTime = time;
        loadedSize = size;
        content = juce::ValueTree("Item");

        if (!file.existsAsFile())
            return;

        zstd::ZCompressor<zstd::NoDictionaryProvider<void>> compressor(2, 19);
        juce::ValueTree fromFile;

        if (compressor.expand(file, fromFile).wasOk() && fromFile.isValid())
            content = fromFile;
    }

    juce::CriticalSection lock;
    juce::File file;
    bool loaded = false;
    juce::Time loadedTime;
    juce::int64 loadedSize = -1;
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

/** The first node, a node before its children, whose "URL" is the url. */
juce::ValueTree findNode(const juce::ValueTree& node, const juce::String& url)
{
    if (node["URL"].toString() == url)
        return node;

    for (const auto& child : node)
        if (auto n = findNode(child, url); n.isValid())
            return n;

    return {};
}

} // namespace

DatabaseCrawler::Resolver::Resolver(const juce::File& folder) : root(folder), tree(SharedTree::get(folder))
{
    const juce::ScopedLock sl(tree->lock);
    tree->reloadIfChanged();
}

DatabaseCrawler::Resolver::~Resolver() = default;

juce::String DatabaseCrawler::Resolver::getContent(const MarkdownLink& link)
{
    const juce::ScopedLock sl(tree->lock);
    tree->reloadIfChanged();
    return findContent(tree->content, link.getUrl());
}

MarkdownLink DatabaseCrawler::Resolver::resolveLinkType(const MarkdownLink& link)
{
    auto copy = link;
    const juce::ScopedLock sl(tree->lock);
    tree->reloadIfChanged();

    if (const auto node = findNode(tree->content, link.getUrl()); node.isValid())
    {
        const int t = node.getProperty("LinkType", (int)MarkdownLink::UnresolvedFileOrFolder);

        if (juce::isPositiveAndBelow(t, (int)MarkdownLink::numTypes))
            copy.setLinkType((MarkdownLink::Type)t);
    }

    return copy;
}

} // namespace runa
