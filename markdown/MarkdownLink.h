#pragma once

#include <juce_core/juce_core.h>

namespace runa
{

struct MarkdownPageHeader;

/** A link target of a markdown page: made from a documentation root and the
    raw target text, split into path, anchor and extra text, turned into a
    canonical lower-case slug and classified. When the root is a folder, the
    page or folder the link names is looked up once and kept. */
class MarkdownLink
{
public:
    enum Type : int
    {
        Invalid = 0,
        Rootless,
        UnresolvedFileOrFolder,
        MarkdownFile,
        Folder,
        SimpleAnchor,
        WebContent,
        Icon,
        Image,
        SVGImage,
        numTypes,
        /** For the constructor taking a type: keep the detected one. */
        KeepDetectedType = numTypes
    };

    /** How locateFile() takes a folder: as it is, or as its "Readme.md". */
    enum class LocateMode
    {
        FolderMode,
        PageMode
    };

    /** Text forms of toString(). */
    enum class Format
    {
        Full,
        PathAndAnchor,
        LastPathPart,
        Path,
        WebSubPath,
        AnchorWithHash,
        AnchorName,
        HtmlPath,
        MarkdownLinkText,
        MarkdownImageText,
        IconName,
        FileContent,
        FileContentWithoutHeader,
        FileHeader
    };

    /** Files of getFile(). */
    enum class FileType
    {
        HtmlPageFile,
        MarkdownFile,
        FolderFile,
        PictureFile
    };

    MarkdownLink() = default;
    MarkdownLink(const juce::File& rootFolder, const juce::String& text);

    /** Parsed without a root; the type is then set unless it is
        KeepDetectedType. */
    MarkdownLink(const juce::String& text, Type typeToUse);

    /** Links are equal when their full texts (path, anchor, extra text) are. */
    bool operator==(const MarkdownLink& other) const { return toString(Format::Full) == other.toString(Format::Full); }
    bool operator!=(const MarkdownLink& other) const { return !(*this == other); }

    /** The forms that read the page use the root given when it is a folder,
        else the link's own root. */
    juce::String toString(Format format, const juce::File& rootFolder = {}) const;

    /** The file of the kind below the root given when it is a folder, else
        below the link's own root; none where the path leads out of it. */
    juce::File getFile(FileType kind, const juce::File& rootFolder = {}) const;

    /** The path of the page's HTML file (see Format::HtmlPath) after the base. */
    juce::String getHtmlPath(const juce::String& base = {}) const { return base + toString(Format::HtmlPath); }

    /** A copy with the anchor, "#" put in front when it has none. */
    MarkdownLink withAnchorText(const juce::String& newAnchor) const;

    /** A copy with the extra text, without one leading ':'. */
    MarkdownLink withExtraText(const juce::String& newExtraText) const;

    /** Parsed again below the new root from the full text (the payload
        kept), or a copy whose root only is replaced. */
    MarkdownLink withRootFolder(const juce::File& newRoot, bool reparse) const;

    /** The link of a sub-page ('/') or an anchor ('#') of this one, parsed
        below the same root. */
    MarkdownLink makeChildLink(const juce::String& name, bool asAnchor) const;

    /** The page of an anchor link, the folder holding a page or folder; an
        invalid link for any other type. */
    MarkdownLink makeParentLink() const;

    /** Settles a link left unresolved against a root that may exist now: a
        folder with a "Readme.md" or a page of the last path part. False when
        it stays unresolved; true for any other type. */
    bool resolvePendingType(const juce::File& newRoot);

    void setLinkType(Type newType) noexcept { type = newType; }

    /** "invalid", "rootless", "fileOrFolder", "file", "folder", "anchor",
        "web", "icon", "image" or "svg". */
    juce::String getLinkTypeName() const;

    /** Web addresses, icons and pictures. */
    bool isPictureOrWeb() const noexcept;

    /** The same path; anchors, extra texts and roots are not compared. */
    bool hasSamePath(const MarkdownLink& other) const { return url == other.url; }

    /** The other link is a folder (or unresolved) whose path begins this one's. */
    bool isInside(const MarkdownLink& other) const;

    /** Pages, folders and pictures whose file exists below the link's root;
        anchors, web addresses and icons always; nothing else. */
    bool targetExists() const;

    /** Whether the link's file exists below the root given; web addresses
        and icons have none. */
    bool targetExists(const juce::File& rootFolder) const;

    /** The header of the link's page, empty without one. */
    MarkdownPageHeader readPageHeader(const juce::File& rootFolder) const;

    /** A copy carrying free text; no link operation reads it. */
    MarkdownLink withPayload(const juce::String& text) const;
    const juce::String& getPayload() const noexcept { return payload; }

    Type getType() const noexcept { return type; }
    const juce::File& getRoot() const noexcept { return root; }
    const juce::String& getSourceText() const noexcept { return sourceText; }

    /** The canonical path: starts with "/", lower case, blanks as '-' (web
        links keep their address). */
    const juce::String& getUrl() const noexcept { return url; }

    /** "#" and the anchor name, or empty. */
    const juce::String& getAnchor() const noexcept { return anchor; }

    /** The text after the first ':' of the target (an image size), or empty. */
    const juce::String& getExtraString() const noexcept { return extraString; }

    /** The page or folder found under the root when the link was made, or none. */
    const juce::File& getResolvedFile() const noexcept { return file; }

    bool isValid() const noexcept { return type != Invalid; }

    /** The last part of the path. */
    juce::String getLastPathPart() const { return url.fromLastOccurrenceOf("/", false, false); }

    /** The first keyword of the page's header when the root is a folder,
        else the prettified last path part. */
    juce::String getTitle() const;

    /** The prettified last path part. */
    juce::String getPrettyName() const { return prettifyName(getLastPathPart()); }

    /** "[title](path#anchor)". */
    juce::String toMarkdownLinkText() const { return "[" + getTitle() + "](" + url + anchor + ")"; }

    /** Every '-' a blank, every word starting upper-case. */
    static juce::String prettifyName(const juce::String& text);

    /** '\' as '/', leading digits and blanks dropped, no brackets. */
    static juce::String cleanPath(const juce::String& text);

    /** No "():,;?", one trailing '/' and every ".md" dropped, blanks as '-',
        lower case. */
    static juce::String makeUrlId(const juce::String& text);

    /** The text with each "\r\n" as "\n", in one pass: the toolkit's
        replace copies the whole text at each one. */
    static juce::String withLineFeedEnds(const juce::String& text);

    /** Web addresses unchanged, any other text as its slug. */
    static juce::String sanitizeUrl(const juce::String& text);

    /** The slug with a leading "/". */
    static juce::String linkPathFor(const juce::String& text);

    /** The file of a path below the root: a folder as it is or as its
        "Readme.md"; a missing file as the same path with ".md". A path
        leading out of the root gives no file. */
    static juce::File locateFile(const juce::File& rootFolder, const juce::String& path, LocateMode mode);

    /** The "Readme.md" of the folder the path names, or none. */
    static juce::File readmeOfFolder(const juce::File& rootFolder, const juce::String& path);

    /** The folder's existing "Readme.md", else the existing page, else none. */
    static juce::File pageOrReadme(const juce::File& rootFolder, const juce::String& path);

    static bool isReadmeFile(const juce::File& f);
    static bool hasPictureExtension(const juce::String& text);

    /** "50%" as -0.5 (a negative value is a share of the width), "64px" and
        "64" as 64. */
    static double parseSizeText(const juce::String& text);

    /** The text after its last '/', without an anchor. */
    static juce::String lastPathPart(const juce::String& text);

    /** The parent up to its anchor, '#' or '/', and the child's slug. */
    static juce::String joinLinkPath(const juce::String& parent, const juce::String& child, bool asAnchor);

    /** A page text after its header (up to the last "---\n"), and the header. */
    static juce::String stripPageHeader(const juce::String& text);
    static juce::String extractPageHeader(const juce::String& text);

    /** From the first '#' on, and what comes before it. */
    static juce::String anchorOf(const juce::String& text) { return text.fromFirstOccurrenceOf("#", true, false); }
    static juce::String withoutAnchor(const juce::String& text)
    {
        return text.upToFirstOccurrenceOf("#", false, false);
    }

    /** After the first ':', and what comes before it. */
    static juce::String extraTextOf(const juce::String& text) { return text.fromFirstOccurrenceOf(":", false, false); }
    static juce::String withoutExtraText(const juce::String& text)
    {
        return text.upToFirstOccurrenceOf(":", false, false);
    }

    /** A value as a documentation table cell: "`{}`", "`[]`", "`true`",
        "`false`", else its text; an empty text gets "`\"\"`" appended. */
    static juce::String valueAsCodeText(const juce::var& value);

private:
    juce::File root;
    Type type = Invalid;
    juce::String sourceText;
    juce::String url;
    juce::String anchor;
    juce::String extraString;
    juce::String payload;
    juce::File file;
};

} // namespace runa
