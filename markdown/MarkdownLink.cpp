#include "markdown/MarkdownLink.h"

#include "core/platform/Platform.h"
#include "core/util/UrlId.h"
#include "core/util/Utf8.h"
#include "markdown/MarkdownParser.h"

namespace runa
{

namespace markdownlink_detail
{

bool hasPictureExtension(const juce::String& text)
{
    for (auto* ext : {".jpg", ".JPG", ".gif", ".GIF", ".png", ".PNG"})
        if (text.endsWith(ext))
            return true;

    return false;
}

} // namespace markdownlink_detail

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

    extraString = text.fromFirstOccurrenceOf(":", false, false);
    url = linkPathFor(text.upToFirstOccurrenceOf(":", false, false));
    anchor = url.fromFirstOccurrenceOf("#", true, false);
    url = linkPathFor(url.upToFirstOccurrenceOf("#", false, false));

    const bool hasRoot = root.isDirectory();

    if (sourceText.contains(".svg") || markdownlink_detail::hasPictureExtension(url))
    {
        type = sourceText.contains(".svg") ? SVGImage : Image;

        if (hasRoot)
            file = locateFile(root, url, LocateMode::PageMode);

        return;
    }

    type = UnresolvedFileOrFolder;

    if (!hasRoot)
        return;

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

        if (!f.existsAsFile() || !f.loadFileAsData(bytes) || !Utf8::toText(bytes.getData(), bytes.getSize(), text))
            return {};

        text = text.replace("\r\n", "\n");

        if (format == Format::FileContentWithoutHeader)
            return text.contains("---\n") ? text.fromLastOccurrenceOf("---\n", false, false) : text;

        if (format == Format::FileHeader)
            return text.contains("---") ? text.upToLastOccurrenceOf("---\n", true, true) : juce::String();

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
    if (file.existsAsFile() && (rootFolder == root || !rootFolder.isDirectory()))
        return file;

    const auto base = rootFolder.isDirectory() ? rootFolder : root;

    if (!base.isDirectory())
        return {};

    // a path that leads out of the root gives no file
    const auto below = [&base](const juce::String& path)
    {
        const auto f = Platform::getChildFile(base, path.startsWithChar('/') ? path.substring(1) : path);
        return f.isAChildOf(base) ? f : juce::File();
    };

    switch (kind)
    {
    case FileType::HtmlPageFile:
        return below(toString(Format::HtmlPath).upToFirstOccurrenceOf("#", false, false));
    case FileType::MarkdownFile:
    {
        const auto f = locateFile(base, url, LocateMode::PageMode);

        if (f.existsAsFile())
            return f;

        if (const auto folder = locateFile(base, url, LocateMode::FolderMode); folder.isDirectory())
            return folder.getChildFile("Readme.md");

        if (sourceText.containsChar('.'))
            if (const auto direct = below(sourceText); direct.existsAsFile())
                return direct;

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
    copy.anchor = newAnchor.isEmpty() || newAnchor.startsWithChar('#') ? newAnchor : "#" + newAnchor;
    return copy;
}

MarkdownLink MarkdownLink::withPayload(const juce::String& text) const
{
    auto copy = *this;
    copy.payload = text;
    return copy;
}

juce::String MarkdownLink::cleanPath(const juce::String& text)
{
    return text.replaceCharacter('\\', '/').trimCharactersAtStart("01234567890 ").removeCharacters("()[]");
}

juce::String MarkdownLink::makeUrlId(const juce::String& text)
{
    return UrlId::makeUrlId(text);
}

juce::String MarkdownLink::sanitizeUrl(const juce::String& text)
{
    return text.startsWith("http") ? text : makeUrlId(cleanPath(text));
}

juce::String MarkdownLink::linkPathFor(const juce::String& text)
{
    const auto s = sanitizeUrl(text);
    return s.startsWithChar('/') ? s : "/" + s;
}

juce::File MarkdownLink::locateFile(const juce::File& rootFolder, const juce::String& path, LocateMode mode)
{
    const auto relative = path.startsWithChar('/') ? path.substring(1) : path;
    auto f = Platform::getChildFile(rootFolder, relative);

    // ".." or an absolute path must not lead out of the root
    if (f != rootFolder && !f.isAChildOf(rootFolder))
        return {};

    if (f.isDirectory())
        return mode == LocateMode::FolderMode ? f : f.getChildFile("Readme.md");

    // a sibling named "~..." would be read as a home folder: built through the platform layer
    if (!f.existsAsFile())
        f = Platform::getChildFile(f.getParentDirectory(), f.getFileNameWithoutExtension() + ".md");

    return f.isAChildOf(rootFolder) ? f : juce::File();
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
        upper = c == ' ';
    }

    return result;
}

juce::String MarkdownLink::getTitle() const
{
    if (root.isDirectory())
    {
        const auto f = locateFile(root, url, LocateMode::PageMode);
        juce::MemoryBlock bytes;
        juce::String text;

        if (f.existsAsFile() && f.loadFileAsData(bytes) && Utf8::toText(bytes.getData(), bytes.getSize(), text) &&
            text.startsWith("---"))
        {
            MarkdownParser p;
            p.setNewText(text.upToLastOccurrenceOf("---", true, false) + "\n");

            if (auto keyword = p.getHeader().getFirstValue("keywords"); keyword.isNotEmpty())
                return keyword;
        }
    }

    return prettifyName(getLastPathPart());
}

} // namespace runa
