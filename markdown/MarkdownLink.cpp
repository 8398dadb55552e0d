/*
 * Splits the raw target of a markdown link into path, anchor and extra text, classifies it and
 * maps it to files below a documentation root. The constructor tries the forms in a fixed order,
 * the first match deciding the type, and looks up the file when the root is a folder. toString()
 * and getFile() later rebuild texts and files from these parts. Methods that derive a link return
 * a new one, either an edited copy or a text sent through the constructor again. Page and folder
 * lookups go through locateFile(), which rejects paths outside the root.
 */
#include "markdown/MarkdownLink.h"

#include "core/platform/Platform.h"
#include "core/util/UrlId.h"
#include "core/util/Utf8.h"
#include "markdown/MarkdownParser.h"

#include <string>

namespace runa
{

// The order of the tests matters, since each form returns before the more general ones below. An
// empty text stays Invalid. "Guide/Set Up.md#Intro" reaches the last part and becomes the path
// "/guide/set-up" with the anchor "#intro".
MarkdownLink::MarkdownLink(const juce::File& rootFolder, const juce::String& text) : root(rootFolder), sourceText(text)
{
    if (text.isEmpty())
        return;

    if (text.startsWithChar('#'))
    {
        type = SimpleAnchor;
        anchor = text;
        return;
    }

    if (text.startsWith("http"))
    {
        // the host keeps its port; extra text starts at a colon after the path
        const auto scheme = text.upToFirstOccurrenceOf(":", true, true);
        const auto rest = text.fromFirstOccurrenceOf(scheme, false, false);
        const auto pathStart = rest.indexOfChar(rest.startsWith("//") ? 2 : 0, '/');
        const auto colon = pathStart < 0 ? -1 : rest.indexOfChar(pathStart, ':');

        url = scheme + (colon < 0 ? rest : rest.substring(0, colon));
        extraString = colon < 0 ? juce::String() : rest.substring(colon + 1);
        type = WebContent;
        return;
    }

    if (text.startsWith("/images/icon_"))
    {
        url = linkPathFor(text.upToFirstOccurrenceOf(":", false, false));
        extraString = text.fromFirstOccurrenceOf(":", false, false);
        type = Icon;
        return;
    }

    // The extra text is cut from the raw text before the slug is made, because making the slug
    // drops colons.
    extraString = text.fromFirstOccurrenceOf(":", false, false);
    url = linkPathFor(text.upToFirstOccurrenceOf(":", false, false));
    anchor = url.fromFirstOccurrenceOf("#", true, false);
    // Made into a slug a second time because cutting the anchor can expose a trailing slash:
    // "/a/#b" leaves "/a/", which becomes "/a".
    url = linkPathFor(url.upToFirstOccurrenceOf("#", false, false));

    const bool hasRoot = root.isDirectory();

    // Pictures are recognised by name alone, so they get their type even without a root. The svg
    // test looks at the raw text, the other extensions at the slug.
    if (sourceText.contains(".svg") || hasPictureExtension(url))
    {
        type = sourceText.contains(".svg") ? SVGImage : Image;

        if (hasRoot)
            file = locateFile(root, url, LocateMode::PageMode);

        return;
    }

    // Stays the type when there is no root or nothing is found; resolvePendingType() can settle it
    // later.
    type = UnresolvedFileOrFolder;

    if (!hasRoot)
        return;

    // Folder mode is needed to tell a folder from a page: page mode would already return the
    // folder's "Readme.md".
    const auto f = locateFile(root, url, LocateMode::FolderMode);

    if (f.isDirectory())
    {
        file = f;
        type = Folder;
    }
    else if (f.existsAsFile())
    {
        file = locateFile(root, url, LocateMode::PageMode);
        type = MarkdownFile;
    }
}

// Delegates with an empty root, so no file is looked up, and only the type is overridden; the
// path, anchor and extra text remain as parsed.
MarkdownLink::MarkdownLink(const juce::String& text, Type typeToUse) : MarkdownLink(juce::File(), text)
{
    if (typeToUse != KeepDetectedType)
        type = typeToUse;
}

juce::String MarkdownLink::toString(Format format, const juce::File& rootFolder) const
{
    switch (format)
    {
    case Format::FileContent:
    case Format::FileContentWithoutHeader:
    case Format::FileHeader:
    {
        if (type == WebContent || type == Icon)
            return {};

        const auto f = getFile(FileType::MarkdownFile, rootFolder);
        juce::MemoryBlock bytes;
        juce::String text;

        // A missing file, a failed read and bytes that Utf8::toText() rejects all give an empty
        // text, so callers can't tell them from an empty page.
        if (!f.existsAsFile() || !f.loadFileAsData(bytes) || !Utf8::toText(bytes.getData(), bytes.getSize(), text))
            return {};

        // Must come before the header is cut, since both header functions search for "---\n" and
        // would miss "---\r\n".
        text = withLineFeedEnds(text);

        if (format == Format::FileContentWithoutHeader)
            return stripPageHeader(text);

        if (format == Format::FileHeader)
            return extractPageHeader(text);

        return text;
    }
    case Format::Full:
        return url + anchor + (extraString.isNotEmpty() ? ":" + extraString : juce::String());
    case Format::PathAndAnchor:
        return url + anchor;
    case Format::LastPathPart:
        return url.fromLastOccurrenceOf("/", false, false);
    case Format::Path:
        return url;
    case Format::WebSubPath:
    {
        const auto afterHost = url.fromFirstOccurrenceOf("//", false, false).fromFirstOccurrenceOf("/", false, false);
        return afterHost.upToFirstOccurrenceOf("?", false, false);
    }
    case Format::AnchorWithHash:
        return anchor;
    case Format::AnchorName:
        return anchor.substring(1);
    case Format::HtmlPath:
    {
        if (type == WebContent)
            return url;

        // A folder "/guide" with the anchor "#top" becomes "guide/index.html#top": the suffix goes
        // before the anchor, and the leading slash is dropped at the end to make the path
        // relative.
        auto s = url;

        if (type == MarkdownFile)
            s << ".html";
        else if (type == Folder)
            s << "/index.html";
        else if (type == Icon)
            s << ".png";

        if (anchor.isNotEmpty() && anchor != "#")
            s << anchor;

        return s.substring(1);
    }
    case Format::MarkdownLinkText:
        return toMarkdownLinkText();
    case Format::MarkdownImageText:
        return "!" + toMarkdownLinkText();
    case Format::IconName:
        return url.contains("/images/icon_") ? url.fromFirstOccurrenceOf("/images/icon_", false, false)
                                             : juce::String();
    }

    return {};
}

juce::File MarkdownLink::getFile(FileType kind, const juce::File& rootFolder) const
{
    // The file found at construction is reused only for the link's own root or when no other
    // folder is given. A kept folder fails existsAsFile() and is worked out below.
    if (file.existsAsFile() && (rootFolder == root || !rootFolder.isDirectory()))
        return file;

    const auto base = rootFolder.isDirectory() ? rootFolder : root;

    if (!base.isDirectory())
        return {};

    // a path that leads out of the root gives no file
    const auto below = [&base](const juce::String& path)
    {
        const auto f = Platform::getChildFile(base, path.startsWithChar('/') ? path.substring(1) : path);
        return Platform::isBelow(f, base) ? f : juce::File();
    };

    switch (kind)
    {
    case FileType::HtmlPageFile:
        // The HTML path can carry an anchor, which is not part of a file name.
        return below(toString(Format::HtmlPath).upToFirstOccurrenceOf("#", false, false));
    case FileType::MarkdownFile:
    {
        const auto f = locateFile(base, url, LocateMode::PageMode);

        if (f.existsAsFile())
            return f;

        // Reached for a folder without a readme: the missing "Readme.md" is returned as the
        // expected place, and the raw text is not tried.
        if (const auto folder = locateFile(base, url, LocateMode::FolderMode); folder.isDirectory())
            return folder.getChildFile("Readme.md");

        // The raw text keeps the upper case and the characters that the slug loses, so this finds
        // files whose names on disk are not slugs.
        if (sourceText.containsChar('.'))
            if (const auto direct = below(sourceText); direct.existsAsFile())
                return direct;

        // The file does not exist at this point; callers have to check before reading it.
        return f;
    }
    case FileType::FolderFile:
        return url.isEmpty() ? base : below(url);
    case FileType::PictureFile:
        return below(url + (type == Icon ? ".png" : ""));
    }

    return {};
}

MarkdownLink MarkdownLink::withAnchorText(const juce::String& newAnchor) const
{
    auto copy = *this;
    // An empty anchor stays empty instead of turning into a lone "#".
    copy.anchor = newAnchor.isEmpty() || newAnchor.startsWithChar('#') ? newAnchor : "#" + newAnchor;
    return copy;
}

MarkdownLink MarkdownLink::withPayload(const juce::String& text) const
{
    auto copy = *this;
    copy.payload = text;
    return copy;
}

MarkdownLink MarkdownLink::withExtraText(const juce::String& newExtraText) const
{
    auto copy = *this;
    // Stored without the colon because Format::Full puts one in front again.
    copy.extraString = newExtraText.startsWithChar(':') ? newExtraText.substring(1) : newExtraText;
    return copy;
}

MarkdownLink MarkdownLink::withRootFolder(const juce::File& newRoot, bool reparse) const
{
    // The full text carries path, anchor and extra text through the new parse, but not the
    // payload, which is therefore copied over.
    if (reparse)
        return MarkdownLink(newRoot, toString(Format::Full)).withPayload(payload);

    auto copy = *this;
    copy.root = newRoot;
    return copy;
}

MarkdownLink MarkdownLink::makeChildLink(const juce::String& name, bool asAnchor) const
{
    return MarkdownLink(root, url + anchor + (asAnchor ? "#" : "/") + name);
}

// For the page "guide/setup.md" below the root the parent is the folder "guide", parsed again into
// "/guide". A page link with an anchor first steps up to the page itself.
MarkdownLink MarkdownLink::makeParentLink() const
{
    if (type == MarkdownFile && anchor.isNotEmpty())
        return MarkdownLink(root, url);

    if (type != MarkdownFile && type != Folder)
        return {};

    const auto folder = file.getParentDirectory();
    // A page directly in the root gets "/" as its parent path.
    return MarkdownLink(root, folder == root ? juce::String("/") : folder.getRelativePathFrom(root));
}

// Only the last path part is searched, directly below the base: "/a/b" tries "b/Readme.md" first
// and then the page "b". The link's own root is not changed.
bool MarkdownLink::resolvePendingType(const juce::File& newRoot)
{
    if (type != UnresolvedFileOrFolder)
        return true;

    const auto base = newRoot.isDirectory() ? newRoot : root;
    const auto name = toString(Format::LastPathPart);
    juce::File candidate;

    if (const auto readme = readmeOfFolder(base, name); readme.existsAsFile())
        candidate = readme;
    else if (const auto page = locateFile(base, name, LocateMode::PageMode); page.existsAsFile())
        candidate = page;

    // Assigned before the check, so a failed search also clears the kept file.
    file = candidate;

    if (!candidate.existsAsFile())
        return false;

    type = isReadmeFile(candidate) ? Folder : MarkdownFile;
    return true;
}

juce::String MarkdownLink::getLinkTypeName() const
{
    // The entries follow the order of the Type enum, whose value is the index; a new type needs
    // its name at the same place.
    static const char* names[] = {"invalid", "rootless", "fileOrFolder", "file",  "folder",
                                  "anchor",  "web",      "icon",         "image", "svg"};

    // KeepDetectedType equals numTypes, so it falls outside the table and gives an empty text.
    return juce::isPositiveAndBelow(static_cast<int>(type), static_cast<int>(numTypes)) ? names[type] : juce::String();
}

bool MarkdownLink::isPictureOrWeb() const noexcept
{
    return type == WebContent || type == Icon || type == Image || type == SVGImage;
}

bool MarkdownLink::isInside(const MarkdownLink& other) const
{
    return (other.type == Folder || other.type == UnresolvedFileOrFolder) && url.startsWith(other.url);
}

bool MarkdownLink::targetExists() const
{
    switch (type)
    {
    case MarkdownFile:
    case Folder:
    case Image:
    case SVGImage:
        // A folder is tested through its "Readme.md", so one without that file counts as missing.
        return getFile(FileType::MarkdownFile).existsAsFile();
    case SimpleAnchor:
    case WebContent:
    case Icon:
        return true;
    default:
        return false;
    }
}

bool MarkdownLink::targetExists(const juce::File& rootFolder) const
{
    if (type == WebContent || type == Icon)
        return false;

    return getFile(FileType::MarkdownFile, rootFolder).existsAsFile();
}

MarkdownPageHeader MarkdownLink::readPageHeader(const juce::File& rootFolder) const
{
    // Only the header part is handed to the parser; the body is never parsed here. Links without a
    // readable page parse an empty text.
    MarkdownParser p(toString(Format::FileHeader, rootFolder));
    p.parse();
    return p.getHeader();
}

juce::String MarkdownLink::cleanPath(const juce::String& text)
{
    // Digits and blanks go only at the very start, brackets everywhere: "02 Setup (old)" becomes
    // "Setup old", while "/02 Setup" keeps its number because of the slash.
    return text.replaceCharacter('\\', '/').trimCharactersAtStart("01234567890 ").removeCharacters("()[]");
}

juce::String MarkdownLink::makeUrlId(const juce::String& text)
{
    return UrlId::makeUrlId(text);
}

// Works on bytes, which is possible because in UTF-8 the bytes of '\r' and '\n' never occur inside
// a longer character. A lone '\r' is kept, and "\r\r\n" becomes "\r\n".
juce::String MarkdownLink::withLineFeedEnds(const juce::String& text)
{
    const auto* bytes = text.toRawUTF8();
    const auto numBytes = text.getNumBytesAsUTF8();
    std::string out;
    out.reserve(numBytes);

    for (size_t i = 0; i < numBytes; ++i)
        if (bytes[i] != '\r' || i + 1 == numBytes || bytes[i + 1] != '\n')
            out += bytes[i];

    return juce::String(juce::CharPointer_UTF8(out.data()), juce::CharPointer_UTF8(out.data() + out.size()));
}

juce::String MarkdownLink::sanitizeUrl(const juce::String& text)
{
    return text.startsWith("http") ? text : makeUrlId(cleanPath(text));
}

juce::String MarkdownLink::linkPathFor(const juce::String& text)
{
    const auto s = sanitizeUrl(text);
    // An empty slug becomes "/", the root itself. Web addresses would get a slash too, so the
    // constructor handles them before calling this.
    return s.startsWithChar('/') ? s : "/" + s;
}

// With no such file or folder on disk, "/guide/setup" gives "guide/setup.md" below the root,
// whether or not that page exists. Callers must test the result.
juce::File MarkdownLink::locateFile(const juce::File& rootFolder, const juce::String& path, LocateMode mode)
{
    const auto relative = path.startsWithChar('/') ? path.substring(1) : path;
    auto f = Platform::getChildFile(rootFolder, relative);

    // ".." or an absolute path must not lead out of the root
    if (f != rootFolder && !Platform::isBelow(f, rootFolder))
        return {};

    if (f.isDirectory())
        return mode == LocateMode::FolderMode ? f : f.getChildFile("Readme.md");

    // a sibling named "~..." would be read as a home folder: built through the platform layer
    if (!f.existsAsFile())
        f = Platform::getChildFile(f.getParentDirectory(), f.getFileNameWithoutExtension() + ".md");

    // Checked again because the file may have changed: if the path names the root and the root is
    // not a folder, the ".md" sibling lies beside the root and is rejected.
    return Platform::isBelow(f, rootFolder) ? f : juce::File();
}

juce::File MarkdownLink::readmeOfFolder(const juce::File& rootFolder, const juce::String& path)
{
    const auto f = locateFile(rootFolder, path, LocateMode::FolderMode);
    return f.isDirectory() ? f.getChildFile("Readme.md") : juce::File();
}

juce::File MarkdownLink::pageOrReadme(const juce::File& rootFolder, const juce::String& path)
{
    if (const auto readme = readmeOfFolder(rootFolder, path); readme.existsAsFile())
        return readme;

    if (const auto page = locateFile(rootFolder, path, LocateMode::PageMode); page.existsAsFile())
        return page;

    return {};
}

bool MarkdownLink::isReadmeFile(const juce::File& f)
{
    return f.getFileNameWithoutExtension().toLowerCase() == "readme";
}

bool MarkdownLink::hasPictureExtension(const juce::String& text)
{
    // Mixed case such as ".Png" does not match, which is enough for the constructor because it
    // passes a lower-case slug.
    for (auto* ext : {".jpg", ".JPG", ".gif", ".GIF", ".png", ".PNG"})
        if (text.endsWith(ext))
            return true;

    return false;
}

double MarkdownLink::parseSizeText(const juce::String& text)
{
    // The percent sign is tested first, and the division by -100 marks the value as relative:
    // "50%" gives 50 / -100 = -0.5. Text without a number gives 0.
    if (text.containsChar('%'))
        return text.upToFirstOccurrenceOf("%", false, false).getDoubleValue() / -100.0;

    if (text.contains("px"))
        return text.upToFirstOccurrenceOf("px", false, false).getDoubleValue();

    return text.getDoubleValue();
}

juce::String MarkdownLink::lastPathPart(const juce::String& text)
{
    return withoutAnchor(text.fromLastOccurrenceOf("/", false, false));
}

juce::String MarkdownLink::joinLinkPath(const juce::String& parent, const juce::String& child, bool asAnchor)
{
    // Only the child is made into a slug: "/guide#top" and "First Steps" as an anchor give
    // "/guide#first-steps".
    return withoutAnchor(parent) + (asAnchor ? "#" : "/") + sanitizeUrl(child);
}

juce::String MarkdownLink::stripPageHeader(const juce::String& text)
{
    // "---\nkeywords: a\n---\nText" gives "Text" here, and extractPageHeader() returns everything
    // before it, closing line included.
    return text.contains("---\n") ? text.fromLastOccurrenceOf("---\n", false, false) : text;
}

juce::String MarkdownLink::extractPageHeader(const juce::String& text)
{
    return text.contains("---") ? text.upToLastOccurrenceOf("---\n", true, true) : juce::String();
}

juce::String MarkdownLink::valueAsCodeText(const juce::var& value)
{
    juce::String s;

    // an array counts as an object too
    if (value.isArray())
        s = "`[]`";
    else if (value.isObject())
        s = "`{}`";
    else if (value.isBool())
        s = static_cast<bool>(value) ? "`true`" : "`false`";
    else
        s = value.toString();

    return s.isEmpty() ? s + "`\"\"`" : s;
}

juce::String MarkdownLink::prettifyName(const juce::String& text)
{
    juce::String result;
    bool upper = true;

    const auto spaced = text.replaceCharacter('-', ' ');

    for (auto p = spaced.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        result += upper ? juce::CharacterFunctions::toUpperCase(c) : c;
        // A blank makes the next character upper case; other letters keep their case, so
        // "first-steps" becomes "First Steps".
        upper = c == ' ';
    }

    return result;
}

juce::String MarkdownLink::getTitle() const
{
    // For a page link this loads the file and parses its header on each call, and
    // toMarkdownLinkText() comes through here too. A page without a keyword falls back to its path
    // name.
    if (root.isDirectory())
        if (auto keyword = readPageHeader(root).getTitleKeyword(); keyword.isNotEmpty())
            return keyword;

    return getPrettyName();
}

} // namespace runa
