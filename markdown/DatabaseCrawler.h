#pragma once

#include "markdown/MarkdownContentProcessor.h"
#include "markdown/MarkdownParser.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace runa
{

/** Walks the documentation database with its resolvers and providers: the
    page texts into a content tree, the pictures into an image tree, both
    into the cache files "content.dat", "images.dat" and "hash.json". On a
    worker thread every resolver and provider call holds the message-manager
    lock, given up when the worker is asked to stop; a stop ends the crawl
    at the next step. */
class DatabaseCrawler : public MarkdownContentProcessor
{
public:
    /** Where the crawler's messages go; this base drops them. */
    class Logger
    {
    public:
        virtual ~Logger();
        virtual void logMessage(const juce::String&) {}

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE(Logger)
    };

    /** Serves pages from the "content.dat" of a cache folder. The resolvers
        of a folder share its content tree, loaded again when the file
        changed. */
    class Resolver : public MarkdownParser::LinkResolver
    {
    public:
        explicit Resolver(const juce::File& folder);
        ~Resolver() override;

        /** The "Content" of the first item whose "URL" is the link's (the
            anchor is not compared). */
        juce::String getContent(const MarkdownLink& link) override;

        /** The "LinkType" of the first item whose "URL" is the link's. */
        MarkdownLink resolveLinkType(const MarkdownLink& link) override;
        LinkResolver* clone(MarkdownParser*) const override { return new Resolver(root); }
        juce::Identifier getId() const override { return "CompressedDatabaseResolver"; }
        int getPriority() const override { return 4; }

        const juce::File& getRootFolder() const noexcept { return root; }

        struct SharedTree;

    private:
        const juce::File root;
        std::shared_ptr<SharedTree> tree;
    };

    /** Gives the pictures of the "images.dat" of a cache folder. The
        providers of a folder share its image tree, loaded again when the
        file changed. */
    class Provider : public MarkdownParser::ImageProvider
    {
    public:
        Provider(const juce::File& folder, MarkdownParser* parentToUse);
        ~Provider() override;

        int getPriority() const override { return 4; }
        juce::Image getImage(const MarkdownLink& link, float width) override;
        ImageProvider* clone(MarkdownParser* newParent) const override { return new Provider(root, newParent); }
        juce::Identifier getId() const override { return "DatabaseImageProvider"; }
        const juce::File& getRootFolder() const noexcept { return root; }

    private:
        const juce::File root;
        std::shared_ptr<Resolver::SharedTree> tree;
    };

    /** Becomes a listener of the holder, with a folder listing and a page
        resolver on its root folder and an icon provider. */
    explicit DatabaseCrawler(MarkdownDatabaseHolder& holder);
    ~DatabaseCrawler() override;

    /** An owned logger replaces the previous one; another is kept weakly. */
    void setLogger(Logger* l, bool owned);
    void setProgressCounter(double* p) noexcept { progress = p; }
    void setStyleData(const MarkdownStyle& s) { style = s; }

    /** Reads the trees of a cache folder when either is empty and adds a
        cache resolver and provider on it. */
    void loadDataFiles(const juce::File& folder);

    /** The database's tree with each page's "FilePath" and "Content". */
    void createContentTree();

    /** Every picture the pages show, once each. */
    void createImageTree();

    /** Writes "content.dat", with includeImages "images.dat", and
        "hash.json" of both files as they are then; false (logged) when a
        file could not be written. */
    bool createDataFiles(const juce::File& folder, bool includeImages);

    const juce::ValueTree& getContentTree() const noexcept { return contentTree; }

    /** The pictures of the image tree (drawn again in the bright style) as
        files below the folder; false when one could not be written. */
    bool writeImagesToSubDirectory(const juce::File& folder);

    /** "template/scripts/toc.json" and "template/scripts/search.json". */
    bool writeTocAndSearchFiles(const juce::File& folder);

    /** The HTML page of a content node and of its children; pages whose
        path leaves the HTML root are refused. */
    bool createHtmlFile(const juce::ValueTree& node);

    /** The pictures of the holder's cache below the target folder. */
    static bool createImagesInHtmlFolder(const juce::File& target, MarkdownDatabaseHolder& holder, Logger* logger,
                                         double* progress);

    /** Every page of the holder's cache as HTML below the target folder,
        with the contents and search files of the templates. */
    static bool createHtmlFilesInHtmlFolder(const juce::File& target, MarkdownDatabaseHolder& holder, Logger* logger,
                                            double* progress);

    /** The 64-bit text hash of the file's base-64 form ("0." for no bytes). */
    static juce::int64 getHashFromFileContent(const juce::File& f);

    /** Writes a tree as one zstd frame (level 19) in place of the file. */
    static juce::Result writeCompressedTree(const juce::ValueTree& tree, const juce::File& f);

private:
    void log(const juce::String& message);
    void addContentToValueTree(juce::ValueTree node);
    void addImagesFromContent(const juce::ValueTree& node, float maxWidth);

    double* progress = nullptr;
    int total = 0;
    int counter = 0;
    MarkdownStyle style;
    juce::String linkBase;
    juce::File htmlRoot;
    juce::File databaseRoot;
    juce::WeakReference<Logger> weakLogger;
    std::unique_ptr<Logger> ownedLogger;
    juce::ValueTree contentTree;
    juce::ValueTree imageTree;
    int resolved = 0;
    int unresolved = 0;
    MarkdownDataBase* database = nullptr;
};

/** One page as HTML: the header text, every element's fragment with its
    links as export paths, the footer text. */
class Markdown2HtmlConverter : public MarkdownParser
{
public:
    Markdown2HtmlConverter(MarkdownDataBase& database, const juce::String& markdownText);

    void setHeaderFile(const juce::File& f) { headerText = f.loadFileAsString(); }
    void setFooterFile(const juce::File& f) { footerText = f.loadFileAsString(); }

    /** Lets every element resolve its links for the export (mode 2; the
        base is not kept). Throws the text of a link nothing resolves. */
    void setLinkMode(int mode, const juce::String& base);

    juce::String generateHtml();

    /** Writes the page with "\n" line ends; false when it was not written. */
    bool writeToFile(const juce::File& f);

private:
    int linkMode = 0;
    juce::String linkBase;
    juce::String headerText, footerText;
    MarkdownDataBase* database = nullptr;
};

} // namespace runa
