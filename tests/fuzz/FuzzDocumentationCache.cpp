// Untrusted documentation cache files: the first byte names the file
// ("content.dat" when even, "images.dat" when odd) and whether the rest is
// the file itself (bit 1 clear) or a value tree that is compressed into it
// first (bit 1 set, so that inputs reach the tree reader). A holder in cache
// mode loads the database (a broken file falls through to the generators),
// and the cache resolver and image provider answer for the stored links
// without a crash; weights and search data stay readable.

#include "core/compression/ZCompressor.h"
#include "markdown/DatabaseCrawler.h"
#include "markdown/MarkdownDatabaseHolder.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzFolder.h"

#include <cstddef>
#include <cstdint>

namespace
{

struct CacheHolder : public runa::MarkdownDatabaseHolder
{
    explicit CacheHolder(const juce::File& f) : folder(f) {}

    juce::URL getDocumentationBaseUrl() const override { return {}; }

    void registerDocumentationProviders(runa::MarkdownContentProcessor& p) override
    {
        p.addLinkResolver(new runa::DatabaseCrawler::Resolver(folder));
        p.addImageProvider(new runa::DatabaseCrawler::Provider(folder, nullptr));
    }

    void registerDocumentationGenerators() override {}
    juce::File getDocumentationCacheFolder() const override { return folder; }
    juce::File getDocumentationRootFolder() const override { return {}; }

    juce::File folder;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const auto* gui = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused(gui);
    static const auto folder = fuzzfolder::makeProcessFolder("fuzz_doc_cache_");

    if (size == 0)
        return 0;

    const auto mode = data[0];
    const auto file = folder.getChildFile((mode & 1) != 0 ? "images.dat" : "content.dat");
    folder.getChildFile("content.dat").deleteFile();
    folder.getChildFile("images.dat").deleteFile();

    if ((mode & 2) != 0)
    {
        juce::MemoryBlock treeBytes(data + 1, size - 1);
        zstd::ZCompressor<zstd::NoDictionaryProvider<void>> compressor(2, 19);
        auto target = file;
        compressor.compress(treeBytes, target);
    }
    else
    {
        file.replaceWithData(data + 1, size - 1);
    }

    CacheHolder holder(folder);
    holder.rebuildDatabase();

    auto& db = holder.getDatabase();
    const auto& list = db.getFlatItemList();
    db.createSearchIndex();

    runa::DatabaseCrawler::Resolver resolver(folder);
    runa::DatabaseCrawler::Provider provider(folder, nullptr);
    int asked = 0;

    for (const auto& item : list)
    {
        FUZZ_CHECK(item.getParent() == nullptr || item.children.size() < 1000000);
        resolver.getContent(item.url);
        resolver.resolveLinkType(item.url);

        if (++asked > 64)
            break;
    }

    for (auto* link : {"/images/logo.png", "/images/shape.svg", "/", "/intro"})
    {
        const auto img = provider.getImage(runa::MarkdownLink({}, link), 200.0f);
        FUZZ_CHECK(!img.isValid() || (img.getWidth() > 0 && img.getWidth() <= 8192));
    }

    return 0;
}
