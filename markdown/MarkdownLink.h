#pragma once

#include <juce_core/juce_core.h>

namespace runa
{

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
        numTypes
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

    /** Links are equal when their full texts (path, anchor, extra text) are. */
    bool operator==(const MarkdownLink& other) const { return toString(Format::Full) == other.toString(Format::Full); }
    bool operator!=(const MarkdownLink& other) const { return !(*this == other); }

    /** The forms that read the page use the root given when it is a folder,
        else the link's own root. */
    juce::String toString(Format format, const juce::File& rootFolder = {}) const;

    /** The file of the kind below the root given when it is a folder, else
        below the link's own root; none where the path leads out of it. */
    juce::File getFile(FileType kind, const juce::File& rootFolder = {}) const;

    /** A copy with the anchor, "#" put in front when it has none. */
    MarkdownLink withAnchorText(const juce::String& newAnchor) const;

    void setLinkType(Type newType) noexcept { type = newType; }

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

    /** "[title](path#anchor)". */
    juce::String toMarkdownLinkText() const { return "[" + getTitle() + "](" + url + anchor + ")"; }

    /** Every '-' a blank, every word starting upper-case. */
    static juce::String prettifyName(const juce::String& text);

    /** '\' as '/', leading digits and blanks dropped, no brackets. */
    static juce::String cleanPath(const juce::String& text);

    /** No "():,;?", one trailing '/' and every ".md" dropped, blanks as '-',
        lower case. */
    static juce::String makeUrlId(const juce::String& text);

    /** Web addresses unchanged, any other text as its slug. */
    static juce::String sanitizeUrl(const juce::String& text);

    /** The slug with a leading "/". */
    static juce::String linkPathFor(const juce::String& text);

    /** The file of a path below the root: a folder as it is or as its
        "Readme.md"; a missing file as the same path with ".md". A path
        leading out of the root gives no file. */
    static juce::File locateFile(const juce::File& rootFolder, const juce::String& path, LocateMode mode);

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
