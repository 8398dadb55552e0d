/*
 * Collects the texts and pictures of the documentation into compressed cache files, reads them
 * back, and writes the HTML folder from them. The crawl first asks the link resolvers for the text
 * of each page and then renders these texts to find their pictures, so the content tree has to
 * exist before the image tree. The work may run on a worker thread: calls into resolvers,
 * providers and renderers are made under the message-manager lock, and the crawl ends early when
 * the worker is told to stop. The resolver and the provider read the cache through trees shared
 * per file, which are loaded again when the file changes.
 */
#include "markdown/DatabaseCrawler.h"

#include "core/compression/ZCompressor.h"
#include "core/gui/CheckedImageReader.h"
#include "core/platform/Platform.h"
#include "core/util/StoredNumber.h"
#include "markdown/MarkdownDatabaseHolder.h"
#include "markdown/MarkdownElement.h"
#include "markdown/MarkdownRenderer.h"

#include <juce_events/juce_events.h>

#include <map>

namespace runa
{

// Readers own the tree together and the map below holds it weakly, so it is freed with its last
// reader. A reload replaces the content as a whole: readers copy what they need before they
// release the lock.
struct DatabaseCrawler::Resolver::SharedTree
{
    /** The tree of a cache file while any reader of it holds it; one per
        file. */
    static std::shared_ptr<SharedTree> get(const juce::File& folder, const juce::String& fileName,
                                           const juce::Identifier& rootType)
    {
        // Guards the map alone. No file is read while it is held; loading is left to
        // reloadIfChanged under the tree's own lock.
        static juce::SpinLock lock;
        static std::map<juce::String, std::weak_ptr<SharedTree>> trees;

        const auto file = folder.getChildFile(fileName);
        const juce::SpinLock::ScopedLockType sl(lock);
        // A path seen for the first time gets an empty entry here, which locks to null just as the
        // entry of a freed tree does. Both lead to a new tree.
        auto& entry = trees[file.getFullPathName()];

        if (auto existing = entry.lock())
            return existing;

        auto t = std::make_shared<SharedTree>();
        t->file = file;
        t->type = rootType;
        t->content = juce::ValueTree(rootType);
        entry = t;
        return t;
    }

    /** Loads the file again when it changed since the last load; a broken
        file leaves the tree empty. Call it with the lock held. */
    void reloadIfChanged()
    {
        const auto time = file.getLastModificationTime();
        const auto size = file.getSize();

        if (loaded && time == loadedTime && size == loadedSize)
            return;

        // Recorded before the file is expanded, so that a broken or missing file is not tried
        // again on each call but only once its time or size differs.
        loaded = true;
        loadedTime = time;
        loadedSize = size;
        // Emptied first, so that a file that was deleted or damaged does not go on serving its old
        // content.
        content = juce::ValueTree(type);

        if (!file.existsAsFile())
            return;

        zstd::ZCompressor<zstd::NoDictionaryProvider<void>> compressor(2, 19);
        // Expanded into a tree of its own, so that a failed attempt leaves the content empty and
        // not half filled.
        juce::ValueTree fromFile;

        if (compressor.expand(file, fromFile).wasOk() && fromFile.isValid())
            content = fromFile;
    }

    // Held from the reload to the end of the search that follows, so that the content is not
    // replaced in between.
    juce::CriticalSection lock;
    juce::File file;
    juce::Identifier type;
    bool loaded = false;
    juce::Time loadedTime;
    juce::int64 loadedSize = -1;
    juce::ValueTree content;
};

namespace
{

// Searches depth first, a node before its children. Unlike findNode it does not stop at a matching
// node without text, but goes on to a later one that has some; an empty string means that nothing
// was found.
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

DatabaseCrawler::Resolver::Resolver(const juce::File& folder)
    : root(folder), tree(SharedTree::get(folder, "content.dat", "Item"))
{
    const juce::ScopedLock sl(tree->lock);
    // Loads the file at once. As long as it stays the same, later calls cost just the check of
    // time and size.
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
        // A node without the property counts as unresolved.
        const int t = StoredNumber::toInt(node.getProperty("LinkType", (int)MarkdownLink::UnresolvedFileOrFolder));

        // The number comes from a file, so it is checked before the cast: only 0 to numTypes - 1
        // is taken, anything else leaves the link's type as it was.
        if (juce::isPositiveAndBelow(t, (int)MarkdownLink::numTypes))
            copy.setLinkType((MarkdownLink::Type)t);
    }

    return copy;
}

DatabaseCrawler::Provider::Provider(const juce::File& folder, MarkdownParser* parentToUse)
    : ImageProvider(parentToUse), root(folder), tree(Resolver::SharedTree::get(folder, "images.dat", "Images"))
{
    const juce::ScopedLock sl(tree->lock);
    tree->reloadIfChanged();
}

DatabaseCrawler::Provider::~Provider() = default;

juce::Image DatabaseCrawler::Provider::getImage(const MarkdownLink& link, float width)
{
    MarkdownParser::getImageWidthFromLink(link, width);

    // The bytes are copied under the lock and decoded after it is released, so a large picture
    // does not hold up other readers of the tree.
    juce::MemoryBlock data;

    {
        const juce::ScopedLock sl(tree->lock);
        tree->reloadIfChanged();
        // The key must have the same form as the one addImagesFromContent stores under "URL", or
        // no picture would be found.
        const auto node = findNode(tree->content, link.toString(MarkdownLink::Format::PathAndAnchor));

        if (!node.isValid())
            return {};

        if (auto* mb = node["Data"].getBinaryData())
            data = *mb;
    }

    // Also the case for a vector picture whose file could not be read when the cache was built:
    // its node exists but has no data.
    if (data.isEmpty())
        return {};

    // Vector pictures are stored as the bytes of their file and drawn at the wanted width; the
    // others are stored as pixels and scaled.
    if (link.getType() == MarkdownLink::SVGImage)
    {
        auto drawable = MarkdownParser::readVectorPicture(data.getData(), data.getSize(), false);
        return MarkdownParser::resizeImageToWidth(MarkdownParser::renderDrawableAtWidth(drawable.get(), width), width);
    }

    return MarkdownParser::resizeImageToWidth(CheckedImageReader::load(data.getData(), data.getSize()), width);
}

//==============================================================================
DatabaseCrawler::Logger::~Logger()
{
    // Makes weak references read as null from here on, which is what log relies on for a logger it
    // does not own.
    masterReference.clear();
}

namespace
{

/** The work goes on on the message thread and on a thread not asked to stop. */
bool shouldAbort()
{
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
        return false;

    // Null on a thread that the toolkit did not start; such a thread cannot be asked to stop, so
    // the work goes on.
    auto* t = juce::Thread::getCurrentThread();
    return t != nullptr && t->threadShouldExit();
}

/** The message-manager lock for a call into resolvers, providers and
    renderers; given up when the calling worker is asked to stop. */
struct CallLock
{
    CallLock() : lock(juce::Thread::getCurrentThread()) {}
    // Has to be checked before the guarded call: the constructor also returns without the lock
    // when the worker is told to stop.
    bool gained() const { return lock.lockWasGained(); }

    juce::MessageManagerLock lock;
};

// Hashes the files as they are on disk, so both have to be written before this is called.
juce::String hashJsonText(const juce::File& folder)
{
    // The object is reference counted and the var below takes it over, so it needs no delete.
    auto* o = new juce::DynamicObject();
    o->setProperty("content-hash", DatabaseCrawler::getHashFromFileContent(folder.getChildFile("content.dat")));
    o->setProperty("image-hash", DatabaseCrawler::getHashFromFileContent(folder.getChildFile("images.dat")));
    return MarkdownLink::withLineFeedEnds(juce::JSON::toString(juce::var(o), false, 15));
}

} // namespace

DatabaseCrawler::DatabaseCrawler(MarkdownDatabaseHolder& h)
    : MarkdownContentProcessor(h), ownedLogger(std::make_unique<Logger>()), database(&h.getDatabase())
{
    // A copy for the crawl, which reads it without the message-manager lock; createContentTree
    // takes it anew.
    databaseRoot = database->getRootDirectory();
    h.addDatabaseListener(this);

    const auto root = h.getDocumentationRootFolder();
    addLinkResolver(new MarkdownParser::FolderTocCreator(root));
    addLinkResolver(new MarkdownParser::FileLinkResolver(root));
    addImageProvider(new MarkdownParser::GlobalPathProvider(nullptr));
}

// The holder has to outlive the crawler, as it is called here to drop both registrations.
DatabaseCrawler::~DatabaseCrawler()
{
    getHolder().removeDatabaseListener(this);
    getHolder().removeContentProcessor(this);
}

// An owned logger replaces the one made in the constructor. A logger that is not owned is used
// beside it, and both get each message; it may be deleted at any time, after which it is skipped.
void DatabaseCrawler::setLogger(Logger* l, bool owned)
{
    if (owned)
        ownedLogger.reset(l);
    else
        weakLogger = l;
}

void DatabaseCrawler::log(const juce::String& message)
{
    if (ownedLogger != nullptr)
        ownedLogger->logMessage(message);

    if (auto* l = weakLogger.get())
        l->logMessage(message);
}

// The hash is taken over the Base64 text, not over the raw bytes, so another encoding would change
// the stored values. A missing file hashes like an empty one.
juce::int64 DatabaseCrawler::getHashFromFileContent(const juce::File& f)
{
    juce::MemoryBlock mb;

    if (f.existsAsFile())
        f.loadFileAsData(mb);

    return mb.toBase64Encoding().hashCode64();
}

juce::Result DatabaseCrawler::writeCompressedTree(const juce::ValueTree& tree, const juce::File& f)
{
    // The old file goes first, so that the existence check after compressing cannot be met by a
    // leftover.
    if (f.exists() && !f.deleteFile())
        return juce::Result::fail("Can't delete " + f.getFullPathName());

    if (!f.getParentDirectory().createDirectory())
        return juce::Result::fail("Can't create " + f.getParentDirectory().getFullPathName());

    zstd::ZCompressor<zstd::NoDictionaryProvider<void>> compressor(2, 19);
    auto target = f;
    auto r = compressor.compress(tree, target);

    if (r.wasOk() && !f.existsAsFile())
        return juce::Result::fail("Can't write " + f.getFullPathName());

    return r;
}

void DatabaseCrawler::loadDataFiles(const juce::File& folder)
{
    // With both trees in place nothing is read, and the resolver and provider below are not added
    // a second time.
    if (contentTree.isValid() && imageTree.isValid())
        return;

    zstd::ZCompressor<zstd::NoDictionaryProvider<void>> compressor(2, 19);
    const auto expandInto = [&](const juce::String& name, juce::ValueTree& t)
    {
        juce::ValueTree fromFile;

        // A missing or broken file leaves the tree as it is. If that is invalid, createContentTree
        // or createImageTree can still build it, since they skip only valid trees.
        if (compressor.expand(folder.getChildFile(name), fromFile).wasOk() && fromFile.isValid())
            t = fromFile;
    };

    expandInto("content.dat", contentTree);
    expandInto("images.dat", imageTree);

    // Added even when a file could not be expanded, as they look at the files again on each
    // request.
    addLinkResolver(new Resolver(folder));
    addImageProvider(new Provider(folder, nullptr));
}

void DatabaseCrawler::createContentTree()
{
    if (contentTree.isValid())
        return;

    juce::ValueTree tree;

    {
        // the database is only read where the holder puts rebuilt ones in place
        CallLock cl;

        // The content tree is still invalid here, so a later call starts over.
        if (!cl.gained())
            return;

        // The number of items that progress is measured against, for the pages and later for the
        // pictures: 50 of 200 gives 0.25.
        total = (int)database->getFlatItemList().size();
        tree = database->getRootItem().createValueTree();
        databaseRoot = database->getRootDirectory();
    }

    contentTree = tree;
    resolved = unresolved = 0;
    counter = 0;
    addContentToValueTree(contentTree);

    log("Resolved URLs: " + juce::String(resolved));
    log("unresolved URLs: " + juce::String(unresolved));
}

// The node is passed by value, but a ValueTree refers to shared data, so the properties set here
// end up in the content tree.
void DatabaseCrawler::addContentToValueTree(juce::ValueTree node)
{
    if (shouldAbort())
        return;

    ++counter;

    if (total > 0 && progress != nullptr)
        *progress = (double)counter / (double)total;

    const auto root = databaseRoot;
    const MarkdownLink link(root, node["URL"].toString());
    const int type = StoredNumber::toInt(node.getProperty("LinkType", 0));

    // A link with an anchor points into a page whose own node carries the text. It is counted for
    // the progress but gets no content, and its children are not visited.
    if (link.getAnchor().isNotEmpty())
        return;

    const auto pageFile = MarkdownLink::locateFile(root, link.getUrl(), MarkdownLink::LocateMode::PageMode);
    // Stored relative to the root, so the cache does not depend on where the documentation folder
    // lies. It is empty when no file was found.
    node.setProperty("FilePath", pageFile == juce::File() ? juce::String() : pageFile.getRelativePathFrom(root),
                     nullptr);
    // Written back as an integer, so that the property is there even if the database gave none; it
    // is 0 then.
    node.setProperty("LinkType", type, nullptr);

    for (int i = 0; i < getNumLinkResolvers(); ++i)
    {
        if (shouldAbort())
            return;

        juce::String text;

        {
            // Taken for each resolver anew, so that the message thread gets its turn between the
            // calls.
            CallLock cl;

            if (!cl.gained())
                return;

            text = getLinkResolver(i)->getContent(link);
        }

        if (text.isNotEmpty())
        {
            // The first resolver that returns text wins, and the others are not asked.
            node.setProperty("Content", text, nullptr);
            ++resolved;
            break;
        }
    }

    if (!node.hasProperty("Content"))
    {
        log("Can't resolve URL " + link.toString(MarkdownLink::Format::Full));
        ++unresolved;
    }

    // Children are visited even when the page itself has no text.
    for (auto child : node)
        addContentToValueTree(child);
}

void DatabaseCrawler::createImageTree()
{
    // A tree that is already valid is kept; a caller that wants the pictures made anew has to
    // clear it first, as writeImagesToSubDirectory does.
    if (imageTree.isValid())
        return;

    imageTree = juce::ValueTree("Images");

    if (progress != nullptr)
        *progress = 0.0;

    // The same counter served the pages, so it starts again for the second pass.
    counter = 0;
    addImagesFromContent(contentTree, 1000.0f);
}

void DatabaseCrawler::addImagesFromContent(const juce::ValueTree& node, float maxWidth)
{
    if (shouldAbort() || !node.isValid())
        return;

    if (total > 0 && progress != nullptr)
        *progress = (double)counter / (double)total;

    ++counter;

    if (const auto text = node["Content"].toString(); text.isNotEmpty())
    {
        // Declared outside the locked block because the renderer is needed for the whole loop,
        // while the lock is released between the pictures.
        std::unique_ptr<MarkdownRenderer> renderer;
        juce::Array<MarkdownLink> links;

        {
            CallLock cl;

            if (!cl.gained())
                return;

            renderer = std::make_unique<MarkdownRenderer>("");
            renderer->setStyle(style);
            renderer->setDatabaseHolder(&getHolder());

            for (int i = 0; i < getNumImageProviders(); ++i)
                renderer->setImageProvider(getImageProvider(i)->clone(renderer.get()));

            // Set last, when style, holder and image providers are in place.
            renderer->setNewText(text);
            links = renderer->getImageLinks();
        }

        // Waits for the lock even when the worker is told to stop, since the renderer must not be
        // deleted without it. Each way out after the renderer is filled has to call this.
        const auto deleteRenderer = [&renderer]
        {
            const juce::MessageManagerLock mml;
            renderer.reset();
        };

        for (const auto& l : links)
        {
            if (shouldAbort())
            {
                deleteRenderer();
                return;
            }

            // Prefers the link as the page wrote it and falls back to its full form. The root is
            // added so that the link can be resolved to a file.
            const MarkdownLink link(databaseRoot, l.getSourceText().isNotEmpty()
                                                      ? l.getSourceText()
                                                      : l.toString(MarkdownLink::Format::Full));
            const auto key = link.toString(MarkdownLink::Format::PathAndAnchor);

            // A picture used on several pages is stored once.
            if (imageTree.getChildWithProperty("URL", key).isValid())
                continue;

            juce::Image img;

            {
                CallLock cl;

                if (!cl.gained())
                {
                    deleteRenderer();
                    return;
                }

                // the placeholder draws a box for any picture: it does not count as one
                for (int i = 0; i < renderer->getNumImageProviders() && !img.isValid(); ++i)
                    if (auto* p = renderer->getImageProvider(i); p->getId() != juce::Identifier("EmptyImageProvider"))
                        img = p->getImage(link, maxWidth);
            }

            // A picture that no provider can supply gets no node at all.
            if (!img.isValid())
                continue;

            log("Writing image " + key);
            juce::ValueTree child("Image");
            child.setProperty("URL", key, nullptr);

            // Keeps the original bytes, so that the picture can be drawn at any width later. When
            // the file is not there the node stays without "Data", which writeImagesToSubDirectory
            // may fill from an earlier cache.
            if (link.getType() == MarkdownLink::SVGImage)
            {
                juce::MemoryBlock mb;
                const auto f = link.getResolvedFile();

                if (f.existsAsFile() && f.loadFileAsData(mb))
                    child.setProperty("Data", mb, nullptr);
            }
            else
            {
                // Whatever format the source had, the cache holds PNG.
                juce::MemoryOutputStream out;
                juce::PNGImageFormat().writeImageToStream(img, out);
                child.setProperty("Data", out.getMemoryBlock(), nullptr);
            }

            imageTree.addChild(child, -1, nullptr);
        }

        // Deleted before the children are visited, so the recursion does not pile up one renderer
        // per level.
        deleteRenderer();
    }

    for (const auto& child : node)
        addImagesFromContent(child, maxWidth);
}

bool DatabaseCrawler::createDataFiles(const juce::File& folder, bool includeImages)
{
    createContentTree();

    bool ok = true;
    // A failure is logged and remembered, but the remaining files are still written.
    const auto write = [&](const juce::ValueTree& t, const juce::String& name)
    {
        if (const auto r = writeCompressedTree(t, folder.getChildFile(name)); r.failed())
        {
            log("ERROR: " + folder.getChildFile(name).getFullPathName() + " : " + r.getErrorMessage());
            ok = false;
        }
    };

    write(contentTree, "content.dat");

    if (includeImages)
    {
        createImageTree();
        write(imageTree, "images.dat");
    }

    // Comes last, because the hashes are read from the files written above. Without images the
    // hash is that of the images.dat already in the folder, if there is one.
    const auto hashFile = folder.getChildFile("hash.json");

    if (!hashFile.replaceWithText(hashJsonText(folder), false, false, "\n"))
    {
        log("ERROR: " + hashFile.getFullPathName() + " : can't write");
        ok = false;
    }

    return ok;
}

namespace
{

/** A file below the root for a slug path, or none when the path leaves it. */
juce::File fileBelow(const juce::File& root, const juce::String& path)
{
    // The path counts from the root even with a leading slash: "/images/a.png" becomes
    // images/a.png below it. Callers have to compare the result with an empty File before they
    // write.
    const auto f = Platform::getChildFile(root, path.trimCharactersAtStart("/"));
    return Platform::isBelow(f, root) ? f : juce::File();
}

juce::String jsonText(const juce::var& v)
{
    return MarkdownLink::withLineFeedEnds(juce::JSON::toString(v, false, 15));
}

} // namespace

bool DatabaseCrawler::writeImagesToSubDirectory(const juce::File& folder)
{
    // Read by addImagesFromContent when it sets up its renderers, so it has to be set before the
    // image tree is made.
    style = MarkdownStyle::createBrightStyle();
    const auto previous = imageTree;
    // createImageTree does nothing while the tree is valid. The old tree lives on in the local
    // variable above.
    imageTree = {};
    createImageTree();

    // vector files that are not on this machine keep the bytes of the cache
    if (previous.isValid())
        for (auto node : imageTree)
            if (!node.hasProperty("Data"))
                if (const auto old = previous.getChildWithProperty("URL", node["URL"]); old.hasProperty("Data"))
                    node.setProperty("Data", old["Data"], nullptr);

    htmlRoot = folder;

    bool ok = true;
    const auto n = imageTree.getNumChildren();

    for (int i = 0; i < n; ++i)
    {
        if (shouldAbort())
            return false;

        // With no pictures the loop does not run, so there is no division by zero.
        if (progress != nullptr)
            *progress = (double)i / (double)n;

        const auto node = imageTree.getChild(i);
        const MarkdownLink link(folder, node["URL"].toString());
        const auto f = fileBelow(folder, link.getUrl());

        // One refused path makes the result false, but the other pictures are still written.
        if (f == juce::File())
        {
            log("ERROR: " + node["URL"].toString() + " : the picture's path leaves the HTML folder");
            ok = false;
            continue;
        }

        const auto* data = node["Data"].getBinaryData();
        f.getParentDirectory().createDirectory();

        if (link.getType() == MarkdownLink::SVGImage)
        {
            // Without data nothing is written, and a file that is already there stays.
            if (data != nullptr && !f.replaceWithData(data->getData(), data->getSize()))
            {
                log("ERROR: " + f.getFullPathName() + " : can't write");
                ok = false;
            }

            continue;
        }

        // A FileOutputStream starts at the end of an existing file, so without this the new
        // picture would be appended to the old one.
        f.deleteFile();

        if (data == nullptr)
        {
            f.create();
            continue;
        }

        const auto img = CheckedImageReader::load(data->getData(), data->getSize());
        log("Writing image file " + f.getFullPathName());

        // a ".jpg" or ".gif" name holds PNG bytes as well
        juce::FileOutputStream out(f, 16384);
        juce::PNGImageFormat png;

        // The stream is flushed before its status is read; otherwise an error on the last buffered
        // bytes would go unnoticed.
        if (!img.isValid() || !out.openedOk() || !png.writeImageToStream(img, out) ||
            (out.flush(), out.getStatus().failed()))
        {
            log("ERROR: " + f.getFullPathName() + " : can't write");
            ok = false;
        }
    }

    return ok;
}

bool DatabaseCrawler::writeTocAndSearchFiles(const juce::File& folder)
{
    // Both texts are made under the lock, as they read the database, and written to disk after it
    // is released.
    juce::String toc, search;

    {
        CallLock cl;

        if (!cl.gained())
            return false;

        // Despite its name toc.json holds a script statement that assigns the tree to a variable,
        // while search.json is plain JSON.
        toc = "var rootDb = " + jsonText(database->getRootItem().toJsonObject()) + ";\n";
        search = jsonText(database->createSearchIndex());
    }

    const auto scripts = folder.getChildFile("template/scripts");
    const bool ok = scripts.createDirectory() &&
                    scripts.getChildFile("toc.json").replaceWithText(toc, false, false, "\n") &&
                    scripts.getChildFile("search.json").replaceWithText(search, false, false, "\n");

    if (!ok)
        log("ERROR: " + scripts.getFullPathName() + " : can't write");

    return ok;
}

bool DatabaseCrawler::createHtmlFile(const juce::ValueTree& node)
{
    if (shouldAbort())
        return false;

    if (total > 0 && progress != nullptr)
        *progress = (double)counter / (double)total;

    ++counter;

    const auto url = node["URL"].toString();
    const MarkdownLink stored({}, url);

    // An entry with an anchor has no file of its own. That is no failure, so it returns true,
    // without visiting its children.
    if (stored.toString(MarkdownLink::Format::AnchorName).isNotEmpty())
        return true;

    MarkdownLink link(htmlRoot, url);
    // Clamped so that the cast gives an existing type: -1 becomes 0, and a number that is too
    // large becomes the last type.
    link.setLinkType((MarkdownLink::Type)juce::jlimit(0, (int)MarkdownLink::numTypes - 1,
                                                      StoredNumber::toInt(node.getProperty("LinkType", 0))));

    bool ok = true;
    // The anchor is cut off, since what remains names a file on disk.
    const auto htmlPath = link.toString(MarkdownLink::Format::HtmlPath).upToFirstOccurrenceOf("#", false, false);
    const auto file = fileBelow(htmlRoot, htmlPath);

    if (file == juce::File())
    {
        log("ERROR: " + url + " : the page's path leaves the HTML folder");
        ok = false;
    }
    else
    {
        CallLock cl;

        if (!cl.gained())
            return false;

        // Made, used and deleted within this block, so the lock covers its whole life.
        Markdown2HtmlConverter converter(*database, node["Content"].toString());
        converter.setLastLink(link);
        converter.setDatabaseHolder(&getHolder());

        for (int i = 0; i < getNumLinkResolvers(); ++i)
            converter.setLinkResolver(getLinkResolver(i)->clone(&converter));

        try
        {
            converter.setLinkMode(2, linkBase);
        }
        catch (const juce::String& e)
        {
            // The page is still written after this, and the result stays as it was.
            log("ERROR: " + file.getFullPathName() + " : " + e);
        }

        converter.setHeaderFile(htmlRoot.getChildFile("template/header.html"));
        converter.setFooterFile(htmlRoot.getChildFile("template/footer.html"));

        if (!converter.writeToFile(file))
        {
            log("ERROR: " + file.getFullPathName() + " : can't write");
            ok = false;
        }
    }

    // The call stands before the && so that the remaining children are written even after one has
    // failed.
    for (const auto& child : node)
        ok = createHtmlFile(child) && ok;

    return ok;
}

bool DatabaseCrawler::createImagesInHtmlFolder(const juce::File& target, MarkdownDatabaseHolder& holder, Logger* logger,
                                               double* progress)
{
    DatabaseCrawler crawler(holder);
    // Not owned: the caller keeps the logger, and the crawler's default one gets the messages too.
    crawler.setLogger(logger, false);
    crawler.setProgressCounter(progress);
    crawler.loadDataFiles(holder.getDocumentationCacheFolder());
    return crawler.writeImagesToSubDirectory(target);
}

bool DatabaseCrawler::createHtmlFilesInHtmlFolder(const juce::File& target, MarkdownDatabaseHolder& holder,
                                                  Logger* logger, double* progress)
{
    DatabaseCrawler crawler(holder);
    crawler.setLogger(logger, false);
    crawler.setProgressCounter(progress);
    crawler.loadDataFiles(holder.getDocumentationCacheFolder());

    bool ok = crawler.writeTocAndSearchFiles(target);
    crawler.linkBase = target.getFullPathName();
    crawler.htmlRoot = target;

    {
        CallLock cl;

        if (!cl.gained())
            return false;

        // Otherwise set by createContentTree, which does not run here because the pages come from
        // the cache.
        crawler.total = (int)holder.getDatabase().getFlatItemList().size();
    }

    crawler.counter = 0;
    crawler.log("Create HTML files");

    // Starts at the children: the root node gets no file of its own.
    for (const auto& child : crawler.contentTree)
        ok = crawler.createHtmlFile(child) && ok;

    return ok;
}

//==============================================================================
Markdown2HtmlConverter::Markdown2HtmlConverter(MarkdownDataBase& db, const juce::String& markdownText) : database(&db)
{
    // Set before the text, so that it is in place when the text arrives.
    setCreateFooter(db.createFooter);
    setNewText(markdownText);
}

void Markdown2HtmlConverter::setLinkMode(int, const juce::String&)
{
    linkMode = 2;

    for (int i = 0; i < getNumElements(); ++i)
        getElement(i)->prepareLinksForHtmlExport(linkBase);
}

juce::String Markdown2HtmlConverter::generateHtml()
{
    // one buffer: each append to a toolkit string copies the whole string
    juce::MemoryOutputStream html;
    html << headerText;
    const auto base = linkMode == 1 ? juce::File(linkBase) : juce::File();

    for (int i = 0; i < getNumElements(); ++i)
        html << getElement(i)->generateHtmlWithLinks(base);

    html << footerText;
    return html.toUTF8();
}

bool Markdown2HtmlConverter::writeToFile(const juce::File& f)
{
    // If the folder cannot be made, the && stops here and no HTML is generated.
    return f.getParentDirectory().createDirectory() &&
           f.replaceWithText(MarkdownLink::withLineFeedEnds(generateHtml()), false, false, "\n");
}

} // namespace runa
