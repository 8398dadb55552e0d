/*
 * Turns markdown text into a list of page elements and answers questions about them, such as which
 * link lies at a point or which source line belongs to a height. setNewText() loads a page into a
 * character cursor, and parse() reads an optional header and then lets parseBlock() choose a
 * reader by the first character. The text readers share one block of styled characters, the
 * current font and colour, the bold, italic and code marks and a link list, so they reset what
 * they need before calling parseText(). Syntax errors are thrown as juce::String and end up in the
 * parse result. Page content and pictures come from lists of resolvers and providers that are
 * asked in order until one delivers.
 */
#include "markdown/MarkdownParser.h"

#include "core/gui/PathFactory.h"
#include "markdown/ContentFooter.h"
#include "markdown/MarkdownDatabaseHolder.h"
#include "markdown/MarkdownElement.h"

#include "core/gui/CheckedImageReader.h"
#include "core/gui/CheckedSvgReader.h"
#include "core/platform/Platform.h"
#include "core/util/Utf8.h"
#include "resources/support/XmlFileReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace runa
{

MarkdownParser::ImageProvider::~ImageProvider() = default;

MarkdownParser::LinkResolver::~LinkResolver() = default;

// Draws a placeholder box 40 pixels high and keeps the last one for the next request of the same
// width. Copies of a juce::Image share their pixels, so a caller that paints into the result would
// change the kept box too.
juce::Image MarkdownParser::ImageProvider::getImage(const MarkdownLink&, float width)
{
    const int w = (int)width;

    // The cast drops the fraction, so a width of 0.8 becomes 0 and gives a null image instead of a
    // bitmap without columns.
    if (w <= 0)
        return {};

    // a page of many pictures shares the box: one each would hold w * 160 bytes
    if (empty.getWidth() == w)
        return empty;

    juce::Image img(juce::Image::ARGB, w, 40, true);
    juce::Graphics g(img);
    const juce::Rectangle<float> area(0.0f, 0.0f, width, 40.0f);

    g.setColour(juce::Colour(0xff808080));
    g.fillRect(area);
    g.setColour(juce::Colour(0xff000000));
    g.drawRect(area, 1.0f);
    g.setFont(juce::Font("Lato", 14.0f, juce::Font::bold));
    g.drawText("Empty", area, juce::Justification::centred);
    empty = img;
    return img;
}

/** A picture file through the shared image cache, once its bytes passed the checks. */
static juce::Image loadPictureFile(const juce::File& f)
{
    // The key is a hash of the path, not of the contents, so a file replaced under the same name
    // can still come back as its earlier picture while the cache holds it.
    if (auto cached = juce::ImageCache::getFromHashCode(f.hashCode64()); cached.isValid())
        return cached;

    auto img = CheckedImageReader::load(f);

    // A failed load is not cached, so the next request tries the file again.
    if (img.isValid())
        juce::ImageCache::addImageToCache(img, f.hashCode64());

    return img;
}

// Turns picture bytes into a drawable, or returns null if that fails. With pictureFirst a bitmap
// is tried before the text route, so a bitmap stored under an SVG link still shows. Otherwise the
// bytes have to be UTF-8 text holding XML that CheckedSvgReader accepts.
std::unique_ptr<juce::Drawable> MarkdownParser::readVectorPicture(const void* data, size_t size, bool pictureFirst)
{
    if (pictureFirst)
        if (auto img = CheckedImageReader::load(data, size); img.isValid())
        {
            auto d = std::make_unique<juce::DrawableImage>();
            d->setImage(img);
            return d;
        }

    juce::String text, error;

    if (!Utf8::toText(data, size, text))
        return {};

    if (auto xml = XmlFileReader::parse(text, error))
        return CheckedSvgReader::createDrawable(*xml);

    return {};
}

// Paints the drawable into a new bitmap whose height follows from the drawable's proportions:
// within the size limit, bounds of 200 x 100 at width 300 give 300 x 150. Input that cannot be
// drawn gives a null image.
juce::Image MarkdownParser::renderDrawableAtWidth(juce::Drawable* drawable, float width)
{
    if (drawable == nullptr)
        return {};

    const auto bounds = drawable->getDrawableBounds();

    // The height below is divided by the bounds' width, so empty bounds have to be turned away
    // here. The finite checks keep infinity and NaN from reaching the casts to int.
    if (!std::isfinite(width) || width <= 0.0f || bounds.isEmpty() || !std::isfinite(bounds.getWidth()) ||
        !std::isfinite(bounds.getHeight()))
        return {};

    const auto w = std::min(width, maxImageWidth);
    // The height needs its own cap because a narrow drawable grows fast: 10 x 1000 at width 100
    // asks for 10000 rows. When the cap applies, drawWithin() still keeps the proportions and
    // centres the drawing in the bitmap.
    const auto h = std::min(w * bounds.getHeight() / bounds.getWidth(), maxImageWidth);

    // A very flat drawable can end up without a single row: 1000 x 1 at width 500 has a height of
    // 0.5.
    if (!std::isfinite(h) || (int)w < 1 || (int)h < 1)
        return {};

    juce::Image img(juce::Image::ARGB, (int)w, (int)h, true);
    juce::Graphics g(img);
    drawable->drawWithin(g, {0.0f, 0.0f, (float)(int)w, (float)(int)h}, juce::RectanglePlacement::centred, 1.0f);
    return img;
}

// Finds the link's file below root, or below the link's own root when root is no directory. SVG
// links are rendered from their bytes, while other files go through the image cache and are scaled
// down. Null for web and icon links lets MarkdownParser::getImage() go on to the next provider.
juce::Image MarkdownParser::FileBasedImageProvider::getImage(const MarkdownLink& link, float width)
{
    // Changes width in place, so a width written in the link applies to the SVG branch and the
    // bitmap branch alike.
    getImageWidthFromLink(link, width);

    const auto type = link.getType();

    if (type == MarkdownLink::WebContent || type == MarkdownLink::Icon)
        return {};

    const auto base = root.isDirectory() ? root : link.getRoot();

    if (!base.isDirectory())
        return {};

    auto f = link.getResolvedFile();

    // The resolved file is used only if it exists and the link was made for the same base.
    // Otherwise the path is rebuilt under base, and substring(1) drops the url's first character,
    // so "/img/a.png" is looked up as "img/a.png".
    if (link.getRoot() != base || !f.existsAsFile())
    {
        f = Platform::getChildFile(base, link.getUrl().substring(1));

        // A url with ".." parts can point out of the base folder, so the rebuilt path has to lie
        // below it.
        if (!Platform::isBelow(f, base))
            return {};
    }

    if (!f.existsAsFile())
        return {};

    if (type == MarkdownLink::SVGImage)
    {
        juce::MemoryBlock bytes;

        // The size is tested first, so an oversized file is refused before it is read into memory.
        if (f.getSize() > CheckedImageReader::maxFileSize || !f.loadFileAsData(bytes))
            return {};

        auto drawable = readVectorPicture(bytes.getData(), bytes.getSize(), true);
        return renderDrawableAtWidth(drawable.get(), width);
    }

    return resizeImageToWidth(loadPictureFile(f), width);
}

MarkdownParser::URLImageProvider::URLImageProvider(const juce::File& imageFolder, MarkdownParser* parentToUse)
    : ImageProvider(parentToUse), imageDirectory(imageFolder)
{
    if (!imageDirectory.isDirectory())
        imageDirectory.createDirectory();
}

// Derives the local copy's place from the path part of the address: a/b.png becomes a/b.png under
// imageDirectory. An empty File means that there is no path, no folder, or a result outside the
// folder, and getImage() then gives up.
juce::File MarkdownParser::URLImageProvider::getLocalFile(const MarkdownLink& link) const
{
    const auto subPath = juce::URL(link.getUrl()).getSubPath();

    if (subPath.isEmpty() || imageDirectory == juce::File())
        return {};

    const auto f = Platform::getChildFile(imageDirectory, subPath);
    return Platform::isBelow(f, imageDirectory) ? f : juce::File();
}

// Serves a web picture from the image folder and downloads it there on first use. A download
// blocks the calling thread until it completes, fails or runs out of time.
juce::Image MarkdownParser::URLImageProvider::getImage(const MarkdownLink& link, float width)
{
    if (link.getType() != MarkdownLink::WebContent)
        return {};

    const auto address = link.getUrl() + link.getAnchor();

    if (!address.startsWithIgnoreCase("http://") && !address.startsWithIgnoreCase("https://"))
        return {};

    const auto f = getLocalFile(link);

    if (f == juce::File())
        return {};

    if (f.existsAsFile())
        return resizeImageToWidth(loadPictureFile(f), width);

    if (!f.getParentDirectory().createDirectory())
        return {};

    // connecting and reading share one deadline; the bytes reach the folder only when complete
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;
    // Gives the milliseconds left, at least 1, because JUCE reads a timeout of 0 as its default
    // and a negative one as unlimited.
    const auto remaining = [deadline]
    { return (int)std::max<juce::int64>(1, (juce::int64)deadline - (juce::int64)juce::Time::getMillisecondCounter()); };

    juce::WebInputStream stream(juce::URL(address), false);
    stream.withConnectionTimeout(remaining());

    if (!stream.connect(nullptr) || stream.getStatusCode() < 200 || stream.getStatusCode() >= 300)
        return {};

    constexpr juce::int64 maxBytes = 64 * 1024 * 1024;
    juce::MemoryOutputStream bytes;
    char buffer[16384];

    while (!stream.isExhausted())
    {
        // Tested before each read, so a server that sends slowly or without end is cut off here.
        // The data can exceed maxBytes by no more than one buffer.
        if (juce::Time::getMillisecondCounter() >= deadline || bytes.getDataSize() > (size_t)maxBytes)
            return {};

        const auto n = stream.read(buffer, (int)sizeof(buffer));

        if (n < 0 || stream.isError())
            return {};

        // An open stream without new bytes would make this loop spin, so it waits a moment before
        // asking again.
        if (n == 0 && !stream.isExhausted())
            juce::Thread::sleep(5);

        bytes.write(buffer, (size_t)n);
    }

    // The bytes go into a temporary file that then takes the target's place, so a half-written
    // picture does not appear under the final name, where the next call would take it for a
    // finished one.
    juce::TemporaryFile temp(f);

    if (bytes.getDataSize() == 0 || !temp.getFile().replaceWithData(bytes.getData(), bytes.getDataSize()) ||
        !temp.overwriteTargetFileWithTemporary())
        return {};

    // Decoded from the bytes in memory, so this first result does not enter the image cache; the
    // next request loads the stored file through loadPictureFile().
    return resizeImageToWidth(CheckedImageReader::load(bytes.getData(), bytes.getDataSize()), width);
}

namespace
{

// Hands the same pool of path factories to the providers alive at the same time. The static
// pointer is weak, so the pool is freed with its last owner and built again on demand, and the
// lock keeps two threads from building one each.
std::shared_ptr<MarkdownParser::GlobalPathProvider::Pool> getGlobalPathPool()
{
    static juce::SpinLock lock;
    static std::weak_ptr<MarkdownParser::GlobalPathProvider::Pool> shared;

    const juce::SpinLock::ScopedLockType sl(lock);

    // lock() tests and takes ownership in one step, so the pool cannot be freed between the check
    // and the return.
    if (auto existing = shared.lock())
        return existing;

    auto p = std::make_shared<MarkdownParser::GlobalPathProvider::Pool>();
    shared = p;
    return p;
}

} // namespace

MarkdownParser::GlobalPathProvider::GlobalPathProvider(MarkdownParser* parentToUse)
    : ImageProvider(parentToUse), pool(getGlobalPathPool())
{
}

MarkdownParser::GlobalPathProvider::~GlobalPathProvider() = default;

// Draws an icon link as a square bitmap. The factories are asked in turn for the name that follows
// "/images/icon_", and the first path that is not empty wins.
juce::Image MarkdownParser::GlobalPathProvider::getImage(const MarkdownLink& link, float width)
{
    if (link.getType() != MarkdownLink::Icon)
        return {};

    getImageWidthFromLink(link, width);

    const auto name = link.getUrl().fromFirstOccurrenceOf("/images/icon_", false, false);
    juce::Path path;

    {
        // The pool is shared with other providers, so its lock is held while the factories are
        // walked. The drawing below needs only the local path and runs after the lock is released.
        const juce::ScopedLock sl(pool->lock);

        for (auto* f : pool->factories)
        {
            path = f->createPath(name);

            if (!path.isEmpty())
                break;
        }
    }

    if (path.isEmpty() || !std::isfinite(width))
        return {};

    // An icon gets at least 10 pixels a side, even at width 0, and at most maxImageWidth.
    const auto side = (int)std::min(std::max(10.0f, width), maxImageWidth);
    juce::Image img(juce::Image::ARGB, side, side, true);
    juce::Graphics g(img);
    path.scaleToFit(0.0f, 0.0f, (float)side, (float)side, true);
    g.setColour(juce::Colour(0xff424242));
    g.fillPath(path);
    return img;
}

// Returns true when the click has been dealt with. False, as for a link to another page, tells
// gotoLink() to ask the next resolver and, if none takes the click, to load the content itself.
bool MarkdownParser::DefaultLinkResolver::linkWasClicked(const MarkdownLink& link)
{
    if (link.getType() == MarkdownLink::WebContent)
    {
        // Never through the toolkit's browser launch: it hands the address to
        // a shell, so "$(...)" or backticks in a page's link would run.
        const auto address = link.getUrl() + link.getAnchor();

        if (openInBrowser)
            openInBrowser(address);
        else
            Platform::openUrl(address);

        return true;
    }

    if (link.getType() == MarkdownLink::SimpleAnchor)
        return parser != nullptr && parser->gotoLink(link);

    return false;
}

// Reads the page file a link names below the base folder. An empty string passes the link on, as
// resolveLink() then asks the next resolver.
juce::String MarkdownParser::FileLinkResolver::getContent(const MarkdownLink& link)
{
    if (link.getType() == MarkdownLink::WebContent || link.getType() == MarkdownLink::Icon)
        return {};

    const auto base = root.isDirectory() ? root : link.getRoot();

    if (!base.isDirectory())
        return {};

    const auto f = MarkdownLink::locateFile(base, link.getUrl(), MarkdownLink::LocateMode::PageMode);

    if (!f.existsAsFile())
        return {};

    juce::MemoryBlock bytes;
    juce::String text;

    // a page that is not UTF-8 is not shown
    if (!f.loadFileAsData(bytes) || !Utf8::toText(bytes.getData(), bytes.getSize(), text))
        return {};

    return MarkdownLink::withLineFeedEnds(text);
}

// Gives a folder link its readme page, or a generated page with a heading and one link for each
// entry when there is no readme.
juce::String MarkdownParser::FolderTocCreator::getContent(const MarkdownLink& link)
{
    if (link.getType() != MarkdownLink::Folder)
        return {};

    const auto base = root.isDirectory() ? root : link.getRoot();
    const auto readme = MarkdownLink::locateFile(base, link.getUrl(), MarkdownLink::LocateMode::PageMode);

    if (readme.existsAsFile())
        return readme.loadFileAsString();

    const auto d = MarkdownLink::locateFile(base, link.getUrl(), MarkdownLink::LocateMode::FolderMode);

    if (!d.isDirectory())
        return {};

    juce::String text = "## Content of " + MarkdownLink::prettifyName(link.getLastPathPart()) + "  \n";
    auto entries = d.findChildFiles(juce::File::findFilesAndDirectories, false, "*");
    // findChildFiles() promises no order, so sorting by path without regard to case keeps the list
    // the same from call to call.
    std::sort(entries.begin(), entries.end(),
              [](const juce::File& a, const juce::File& b)
              { return a.getFullPathName().compareIgnoreCase(b.getFullPathName()) < 0; });

    for (const auto& e : entries)
    {
        if (e.getFileNameWithoutExtension().toLowerCase() == "readme")
            continue;

        const MarkdownLink child(link.getRoot(), e.getRelativePathFrom(base));
        // The two blanks before the line feed are what parseText() turns into a line break. With a
        // bare line feed, parseTextBlock() would join the entries into one paragraph.
        text << child.toMarkdownLinkText() << "  \n";
    }

    return text;
}

// Stores the text without parsing it, so parse() or setNewText() has to follow before there are
// elements. The cursor is built from markdownCode, which therefore has to stay declared before it
// in the class, as members are initialised in order of declaration.
MarkdownParser::MarkdownParser(const juce::String& text, StringWidthFunction widthFunction)
    : markdownCode(MarkdownLink::withLineFeedEnds(text)), stringWidthFunction(std::move(widthFunction)),
      cursor(markdownCode)
{
    if (!stringWidthFunction)
        stringWidthFunction = [](const juce::Font& f, const juce::String& s) { return f.getStringWidthFloat(s); };

    currentFont = style.f.withHeight(style.fontSize);
    currentColour = style.textColour;
    // A new parser starts with the placeholder provider and the default resolver; clearResolvers()
    // removes these two as well.
    setImageProvider(new ImageProvider(this));
    setLinkResolver(new DefaultLinkResolver(this));
}

MarkdownParser::~MarkdownParser()
{
    // The elements were built with a reference to this parser, so they are destroyed first, while
    // its other members still exist.
    elements.clear();
    masterReference.clear();
}

// Follows a link. If the url is that of the current page, it just jumps to the anchor; otherwise
// the resolvers may take the click, and if none does, the content is fetched and parsed as the new
// page.
bool MarkdownParser::gotoLink(const MarkdownLink& link)
{
    if (link.getUrl() == lastLink.getUrl())
    {
        lastLink = link;
        jumpToCurrentAnchor();
        return true;
    }

    const auto lastAnchor = lastLink.getAnchor();
    // Has to be set before the resolvers run. DefaultLinkResolver calls gotoLink() again for an
    // anchor, and that inner call ends at the url comparison above instead of asking the resolvers
    // without end.
    lastLink = link;

    for (const auto& r : linkResolvers)
        if (r->linkWasClicked(link))
            return true;

    setNewText(MarkdownLink::withLineFeedEnds(resolveLink(link)));

    if (link.getAnchor().isEmpty() || link.getAnchor() != lastAnchor)
        jumpToCurrentAnchor();

    return true;
}

// The first resolver with non-empty content wins, so an empty page counts as not found. The
// failure message is ordinary page text, which gotoLink() parses and shows like a page.
juce::String MarkdownParser::resolveLink(const MarkdownLink& link)
{
    for (const auto& r : linkResolvers)
    {
        auto content = r->getContent(link);

        if (content.isNotEmpty())
            return content;
    }

    return "Can't resolve link " + link.getUrl() + link.getAnchor();
}

// The list holds its resolvers in smart pointers, so pass a newly allocated object and do not
// delete it afterwards.
void MarkdownParser::setLinkResolver(LinkResolver* newResolver)
{
    insertByPriority(linkResolvers, newResolver, true);
}

void MarkdownParser::clearResolvers()
{
    linkResolvers.clear();
    imageProviders.clear();
}

// Returns null for an index outside the list, negative ones included. The pointer is borrowed and
// ends with the list entry, for instance in clearResolvers().
MarkdownParser::LinkResolver* MarkdownParser::getLinkResolver(int index) const
{
    return juce::isPositiveAndBelow(index, getNumLinkResolvers()) ? linkResolvers[(size_t)index].get() : nullptr;
}

void MarkdownParser::setImageProvider(ImageProvider* newProvider)
{
    insertByPriority(imageProviders, newProvider, true);
}

juce::Image MarkdownParser::getImage(const MarkdownLink& link, float width)
{
    // page text sets the width: never ask a provider for a giant picture
    width = juce::jlimit(0.0f, maxImageWidth, std::isfinite(width) ? width : 0.0f);

    // A provider answers a link it does not handle with a null image, which moves the search on;
    // the first valid picture ends it.
    for (const auto& p : imageProviders)
    {
        auto img = p->getImage(link, width);

        if (img.isValid())
            return img;
    }

    return {};
}

MarkdownParser::ImageProvider* MarkdownParser::getImageProvider(int index) const
{
    return juce::isPositiveAndBelow(index, getNumImageProviders()) ? imageProviders[(size_t)index].get() : nullptr;
}

// Applies a width written in the link's extra text, which can lower width but not raise it. With
// width at 600, "50%" gives 300, "200px" and "200" give 200, and "900" leaves 600.
void MarkdownParser::getImageWidthFromLink(const MarkdownLink& link, float& width)
{
    const auto s = link.getExtraString();

    if (s.isEmpty())
        return;

    float v = 0.0f;

    // A percentage is kept as a negative fraction so that one float can carry both kinds: "50%"
    // becomes -0.5, and target below turns it back into width * 0.5. A positive value is a number
    // of pixels.
    if (s.containsChar('%'))
        v = -s.upToFirstOccurrenceOf("%", false, false).getFloatValue() / 100.0f;
    else if (s.contains("px"))
        v = s.upToFirstOccurrenceOf("px", false, false).getFloatValue();
    else
        v = s.getFloatValue();

    // A number that is not finite counts as 0, so the width becomes 0 and infinity or NaN does not
    // travel on to the image code.
    if (!std::isfinite(v))
        v = 0.0f;

    const float target = v <= 0.0f ? width * -v : v;
    width = std::min(target, width);
}

// Scales wide pictures down and returns narrower ones unchanged. An 800 x 600 picture at width 400
// has a ratio of 2 and becomes 400 x 300; a rescaled side has at least 10 pixels.
juce::Image MarkdownParser::resizeImageToWidth(const juce::Image& image, float width)
{
    if ((int)width == 0)
        return {};

    if (image.isValid() && image.getWidth() >= (int)width)
    {
        const auto ratio = (float)image.getWidth() / width;
        const int newHeight = (int)((float)image.getHeight() / ratio);
        return image.rescaled(std::max(10, (int)width), std::max(10, newHeight),
                              juce::Graphics::mediumResamplingQuality);
    }

    return image;
}

} // namespace runa

namespace runa
{

// With duplicate keys the first item counts. A key without values gives the same empty string as a
// missing key, so callers cannot tell the two apart here.
juce::String MarkdownPageHeader::getFirstValue(const juce::String& key) const
{
    for (const auto& i : items)
        if (i.key == key)
            return i.values.isEmpty() ? juce::String() : i.values[0];

    return {};
}

juce::StringArray MarkdownPageHeader::getValues(const juce::String& key) const
{
    for (const auto& i : items)
        if (i.key == key)
            return i.values;

    return {};
}

// Without a colour entry the result is JUCE's default colour, which is fully transparent.
juce::Colour MarkdownPageHeader::getHeaderColour() const
{
    const auto text = getFirstValue("colour");

    if (text.isEmpty())
        return {};

    // The first character, normally '#', is dropped. "#ff8000" leaves six digits and becomes
    // 0xffff8000, while "#80ff0000" has eight and keeps its own alpha of 0x80.
    const auto digits = text.substring(1).trim();
    const auto argb = (juce::uint32)digits.getHexValue64();

    // "#rrggbb" names an opaque colour
    return juce::Colour(digits.length() == 6 ? (argb | 0xff000000u) : argb);
}

// Requires "keywords" as the first item and "summary" with exactly one value as the second, and
// throws a juce::String otherwise. Later items are not looked at.
void MarkdownPageHeader::validate() const
{
    // A missing item is replaced by an empty one, so a header that is too short fails in the key
    // comparison instead of being read past its end.
    const auto entry = [this](size_t i) { return i < items.size() ? items[i] : Item(); };

    if (const auto first = entry(0); first.key != "keywords")
        throw first.key + "; expected: keywords";

    const auto second = entry(1);

    if (second.key != "summary")
        throw second.key + "; expected: summary";

    if (second.values.size() != 1)
        throw juce::String("summary value not single string");
}

// Writes the form that parseYamlHeader() reads back: a single value stands behind the colon,
// several become "- " lines below their key.
juce::String MarkdownPageHeader::toYamlText() const
{
    juce::String s = "---\n";

    for (const auto& i : items)
    {
        s << i.key << ": ";

        if (i.values.size() == 1)
            s << i.values[0] << "\n";
        else
        {
            s << "\n";

            for (const auto& v : i.values)
                s << "- " << v.trim() << "\n";
        }
    }

    return s + "---\n";
}

// With fewer than two items the result is an empty header, not a partial one.
MarkdownPageHeader MarkdownPageHeader::takeFirstTwo() const
{
    MarkdownPageHeader h;

    if (items.size() > 1)
        h.items.assign(items.begin(), items.begin() + 2);

    return h;
}

//==============================================================================
namespace markdown_parser_cpp
{

// The count is needed because the characters carry no terminating zero. An empty vector may have a
// null data(), so that case does not touch the pointer.
juce::String textOf(const juce::juce_wchar* chars, size_t count)
{
    return count == 0 ? juce::String() : juce::String(juce::CharPointer_UTF32(chars), count);
}

/** Characters read one at a time, made a text once: each append to a
    toolkit string copies the whole string. */
struct Characters
{
    void add(juce::juce_wchar c) { chars.push_back(c); }
    juce::String toString() const { return textOf(chars.data(), chars.size()); }

    std::vector<juce::juce_wchar> chars;
};

} // namespace markdown_parser_cpp

// Decodes the text into an array of whole characters, so that positions are character indices and
// looking at one costs the same wherever it is.
MarkdownParser::TextCursor::TextCursor(const juce::String& text)
{
    chars.reserve((size_t)text.length());

    for (auto p = text.getCharPointer(); !p.isEmpty();)
        chars.push_back(p.getAndAdvance());
}

// Forward moves go through here, which keeps line in step with pos: it rises when a line feed is
// passed, not when one is reached. At the end it returns false and stays.
bool MarkdownParser::TextCursor::next()
{
    if (isEOF())
        return false;

    if (chars[(size_t)pos] == '\n')
        ++line;

    ++pos;
    return true;
}

juce::juce_wchar MarkdownParser::TextCursor::consume()
{
    const auto c = peek();
    next();
    return c;
}

// Consumes one character and throws if it is not the expected one; parse() turns the message into
// its result. At the end of the text it returns false without throwing, so callers that ignore the
// result go on with truncated input.
bool MarkdownParser::TextCursor::match(juce::juce_wchar expected)
{
    if (isEOF())
        return false;

    const auto c = consume();

    if (c == 0)
        return false;

    if (c == expected)
        return true;

    // Counted anew from 1 over the characters passed so far, so the number in the message does not
    // depend on the line member.
    int lineNumber = 1;

    for (int i = 0; i < pos; ++i)
        if (chars[(size_t)i] == '\n')
            ++lineNumber;

    throw juce::String("Line " + juce::String(lineNumber) + " - " + "Error at '" + peekString(20) +
                       "': " + "Expected: " + juce::String::charToString(expected) +
                       ", Actual: " + juce::String::charToString(c));
}

// True means that the steps were made and text is still left. Landing exactly on the end gives
// false, which is how parseTable() notices that nothing follows a line.
bool MarkdownParser::TextCursor::advance(int numChars)
{
    for (int i = 0; i < numChars; ++i)
        if (!next())
            return false;

    return !isEOF();
}

bool MarkdownParser::TextCursor::advanceIfNextIs(juce::juce_wchar c)
{
    if (isEOF() || peek() != c)
        return false;

    next();
    return true;
}

void MarkdownParser::TextCursor::skipWhitespace()
{
    while (!isEOF() && juce::CharacterFunctions::isWhitespace(peek()))
        next();
}

// A negative n asks for the rest of the text, and near the end the result may be shorter than n.
// The cursor does not move.
juce::String MarkdownParser::TextCursor::peekString(int n) const
{
    const auto available = (int)chars.size() - pos;
    const auto count = n < 0 ? available : std::min(n, available);

    if (count <= 0)
        return {};

    return markdown_parser_cpp::textOf(chars.data() + pos, (size_t)count);
}

bool MarkdownParser::TextCursor::startsWith(const juce::String& s) const
{
    int i = pos;

    for (auto p = s.getCharPointer(); !p.isEmpty(); ++i)
        if (i >= (int)chars.size() || chars[(size_t)i] != p.getAndAdvance())
            return false;

    return true;
}

// The line feed belongs to the returned line and is consumed with it, so callers trim the result
// if they do not want it.
juce::String MarkdownParser::TextCursor::readLine()
{
    const auto start = pos;

    while (!isEOF())
        if (consume() == '\n')
            break;

    return getTextFrom(start);
}

// Stops in front of c, which the caller still has to step over. If c does not occur, the rest of
// the text is taken and the cursor stands at the end.
juce::String MarkdownParser::TextCursor::readUpTo(juce::juce_wchar c)
{
    const auto start = pos;

    while (!isEOF() && peek() != c)
        next();

    return getTextFrom(start);
}

juce::String MarkdownParser::TextCursor::getTextFrom(int start) const
{
    start = juce::jlimit(0, pos, start);
    return markdown_parser_cpp::textOf(chars.data() + start, (size_t)(pos - start));
}

// Walks one character at a time instead of assigning pos, so that line is lowered for the line
// feeds passed backwards and raised by next() going forwards. parseEnumeration() needs this to
// take back a false start.
void MarkdownParser::TextCursor::setPosition(int newPos)
{
    newPos = juce::jlimit(0, (int)chars.size(), newPos);

    while (pos > newPos)
        if (chars[(size_t)--pos] == '\n')
            --line;

    while (pos < newPos)
        next();
}

//==============================================================================
void MarkdownParser::BlockBuilder::clear()
{
    text.clear();
    runs.clear();
}

// Extends the last run if font and colour match, otherwise starts a new one, so the runs cover the
// text without gaps: "ab" plain and "c" bold make runs of start 0, length 2 and start 2, length 1.
// A run's start is the text size before the character is added, hence the order.
void MarkdownParser::BlockBuilder::append(juce::juce_wchar c, const juce::Font& f, juce::Colour col)
{
    if (!runs.empty() && runs.back().colour == col && runs.back().font == f)
        ++runs.back().length;
    else
        runs.push_back({(int)text.size(), 1, f, col});

    text.push_back(c);
}

void MarkdownParser::BlockBuilder::append(const juce::String& s, const juce::Font& f, juce::Colour col)
{
    for (auto p = s.getCharPointer(); !p.isEmpty();)
        append(p.getAndAdvance(), f, col);
}

void MarkdownParser::BlockBuilder::setFontForAll(const juce::Font& f)
{
    for (auto& r : runs)
        r.font = f;
}

juce::String MarkdownParser::BlockBuilder::getText() const
{
    return markdown_parser_cpp::textOf(text.data(), text.size());
}

juce::AttributedString MarkdownParser::BlockBuilder::toAttributedString() const
{
    // each append compares every run of the string with its neighbour: runs
    // are joined in halves, so a block of many runs costs n log n, not n^2
    const std::function<juce::AttributedString(size_t, size_t)> join = [&](size_t first, size_t last)
    {
        juce::AttributedString as;

        // With 40 runs the range is split into 20 and 20, then into four parts of 10, which are
        // appended one by one below.
        if (last - first > 16)
        {
            const auto middle = first + (last - first) / 2;
            as = join(first, middle);
            as.append(join(middle, last));
            return as;
        }

        for (auto i = first; i < last; ++i)
        {
            const auto& r = runs[i];
            const auto* start = reinterpret_cast<const juce::juce_wchar*>(text.data() + r.start);
            as.append(juce::String(juce::CharPointer_UTF32(start), (size_t)r.length), r.font, r.colour);
        }

        return as;
    };

    auto as = join(0, runs.size());
    as.setJustification(juce::Justification::topLeft);
    as.setWordWrap(juce::AttributedString::byWord);
    as.setReadingDirection(juce::AttributedString::natural);
    as.setLineSpacing(lineSpacing);
    return as;
}

//==============================================================================
const juce::Font& MarkdownParser::getSpanFont(SpanFont kind, float height, int flags)
{
    // Inline marks ask for the same fonts repeatedly, so a made font is looked up first, with the
    // height compared bit for bit. The returned reference points into madeFonts, which a later
    // call may clear or enlarge, so copy the font before asking for another.
    for (const auto& m : madeFonts)
        if (m.kind == kind && m.flags == flags && std::memcmp(&m.height, &height, sizeof(float)) == 0)
            return m.font;

    // a parse asks for few heights; the list stays short whatever the style
    if (madeFonts.size() >= 64)
        madeFonts.clear();

    auto f = kind == SpanFont::code ? getCodeFont(14.0f) : kind == SpanFont::bold ? style.getBoldFont() : style.f;
    f = f.withHeight(height);

    // keepStyle leaves the style the font already has; other flags replace it as a whole.
    if (flags != keepStyle)
        f = f.withStyle(flags);

    madeFonts.push_back({kind, height, flags, f});
    return madeFonts.back().font;
}

juce::Font MarkdownParser::getCodeFont(float height)
{
    return juce::Font("Consolas", 14.0f, juce::Font::plain).withHeight(height);
}

// Typefaces whose names start with "Oxygen" or "Source" are not slanted: they are swapped for Lato
// bold and for the code font. The height is carried over, so emphasis inside a headline keeps the
// headline's size.
juce::Font MarkdownParser::getItalicFont(const juce::Font& f)
{
    if (f.isItalic())
        return f;

    if (f.getTypefaceName().startsWith("Oxygen"))
        return juce::Font("Lato", 14.0f, juce::Font::bold).withHeight(f.getHeight());

    if (f.getTypefaceName().startsWith("Source"))
        return getCodeFont(f.getHeight());

    return f.italicised();
}

juce::Font MarkdownParser::getPlainFont(const juce::Font& f)
{
    if (f.getTypefaceName().startsWith("Oxygen"))
        return juce::Font("Lato", 13.0f, juce::Font::plain).withHeight(f.getHeight());

    if (f.getTypefaceName().startsWith("Source"))
        return getCodeFont(f.getHeight());

    return f.withStyle(juce::Font::plain);
}

// Built from the width function at the first request; later requests get the same object.
MarkdownTextLayout::Measures& MarkdownParser::getLayoutMeasures()
{
    if (layoutMeasures == nullptr)
        layoutMeasures = std::make_unique<MarkdownTextLayout::Measures>(stringWidthFunction);

    return *layoutMeasures;
}

juce::File MarkdownParser::getLinkRoot() const
{
    return holder != nullptr ? holder->getDocumentationRootFolder() : juce::File();
}

MarkdownParser::Element* MarkdownParser::getElement(int index) const
{
    return juce::isPositiveAndBelow(index, getNumElements()) ? elements[(size_t)index].get() : nullptr;
}

// Replaces the page: the old elements, links and header go, and the new text is parsed from its
// start. setStyle() passes markdownCode itself as newText, so after the assignment below newText
// may no longer hold the text that came in.
void MarkdownParser::setNewText(const juce::String& newText)
{
    currentlyParsedBlock.clear();
    currentLinks.clear();
    elements.clear();

    // a page without a header of its own never shows the last page's
    header = {};

    // Text with both characters loses its '\r', so "a\r\nb" becomes "a\nb"; text with '\r' alone
    // gets line feeds in their place. The readers can then treat '\n' as the end of a line.
    if (!newText.containsChar('\r'))
        markdownCode = newText;
    else if (!newText.containsChar('\n'))
        markdownCode = newText.replaceCharacter('\r', '\n');
    else
        markdownCode = newText.removeCharacters("\r");

    cursor = TextCursor(markdownCode);
    parse();
}

// Fonts and colours are written into the text runs during parsing, so a new style takes effect by
// parsing the whole page again.
void MarkdownParser::setStyle(const MarkdownStyle& newStyle)
{
    style = newStyle;

    if (markdownCode.isNotEmpty())
        setNewText(markdownCode);
}

// Changes the style without parsing again, unlike setStyle(); the text runs pick the fonts up at
// the next parse.
void MarkdownParser::setStyleFonts(const juce::Font& normal, const juce::Font&, const juce::Font&, float size)
{
    style.f = normal;
    style.fontSize = size;
}

void MarkdownParser::parse()
{
    containsLinks = false;
    // These fonts were made from the style of the last parse, which may have been replaced since.
    madeFonts.clear();

    // an unclosed mark of one page never carries into the next
    isBold = isItalic = isCode = false;

    // A reader that meets bad syntax throws. The elements made up to then stay in the list, the
    // rest of the page and the footer are left out, and the message ends up in result.
    try
    {
        // Three dashes at the very start open a header; further down the same mark is a ruler and
        // is handled by parseBlock().
        if (cursor.startsWith("---"))
            parseYamlHeader();

        while (!cursor.isEOF())
            parseBlock();

        // The cast looks for a footer at the end of the list, so calling parse() again on a
        // finished page does not add a second one.
        if (createFooter && (elements.empty() || dynamic_cast<ContentFooter*>(elements.back().get()) == nullptr))
            elements.push_back(std::make_unique<ContentFooter>(*this, cursor.getLine(), header));

        result = juce::Result::ok();
    }
    catch (const juce::String& error)
    {
        result = juce::Result::fail(error);
    }
}

juce::String MarkdownParser::getCurrentText(bool includeHeader) const
{
    if (includeHeader || !markdownCode.contains("---\n"))
        return markdownCode;

    return markdownCode.fromLastOccurrenceOf("---\n", false, false);
}

juce::Array<MarkdownLink> MarkdownParser::getImageLinks() const
{
    juce::Array<MarkdownLink> links;

    for (const auto& e : elements)
        e->addImageLinks(links);

    return links;
}

int MarkdownParser::getLineNumberForY(float y) const
{
    float sum = 0.0f;

    for (size_t i = 0; i < elements.size(); ++i)
    {
        const auto& e = *elements[i];
        const auto h = e.getTopMargin() + e.getLastHeight();
        sum += h;

        if (y < sum)
        {
            const auto d = i + 1 < elements.size() ? elements[i + 1]->getLineNumber() - e.getLineNumber() : 0;
            const auto fraction = h > 0.0f ? 1.0f - (sum - y) / h : 0.0f;
            return e.getLineNumber() + juce::roundToInt(fraction * (float)d);
        }
    }

    return 0;
}

float MarkdownParser::getYForLineNumber(int line) const
{
    float y = 0.0f;

    for (size_t i = 0; i < elements.size(); ++i)
    {
        const auto& e = *elements[i];
        const auto f = e.getLineNumber();
        auto g = i + 1 < elements.size() ? elements[i + 1]->getLineNumber() : f;
        g = std::max(g, f);
        const auto h = e.getTopMargin() + e.getLastHeight();

        // The test can hold only if g is greater than f, so the division never sees zero.
        if (f <= line && line < g)
            return y + (float)(line - f) / (float)(g - f) * h;

        y += h;
    }

    return 0.0f;
}

MarkdownParser::LinkSpan MarkdownParser::getLinkSpanAt(juce::Point<float> point, juce::Rectangle<float> area)
{
    // parseLink() sets containsLinks, so a page without links is answered here without laying out
    // its elements.
    if (!containsLinks || elements.empty())
        return {};

    float top = 0.0f;

    for (const auto& e : elements)
    {
        // Heights are taken for the width of area, so it has to be the width the page is shown at,
        // or the bands do not match what is on screen.
        const auto h = e->getHeightForWidthCached(area.getWidth(), false);
        const auto bandTop = top;
        top += e->getTopMargin() + h;

        if (point.x < area.getX() || point.x >= area.getRight() || point.y < bandTop || point.y >= top)
            continue;

        const auto local = point.translated(area.getX(), -bandTop);
        // Where link areas overlap, the smallest one wins, so a link inside a larger clickable
        // area can still be reached.
        const LinkSpan* best = nullptr;

        for (const auto& s : e->getHyperLinks())
            if (s.area.contains(local))
                if (best == nullptr ||
                    s.area.getWidth() * s.area.getHeight() < best->area.getWidth() * best->area.getHeight())
                    best = &s;

        if (best != nullptr)
            return *best;
    }

    return {};
}

//==============================================================================
void MarkdownParser::resetCurrentBlock()
{
    currentlyParsedBlock.clear();
    currentlyParsedBlock.lineSpacing = 8.0f;
    currentLinks.clear();
}

// Gives a reader the style's text font, its colour and an empty block. The bold, italic and code
// marks are left as they are.
void MarkdownParser::resetFontAndColour()
{
    currentFont = getSpanFont(SpanFont::text, style.fontSize);
    currentColour = style.textColour;
    resetCurrentBlock();
}

void MarkdownParser::skipTagAndTrailingSpace()
{
    if (cursor.isEOF())
        return;

    cursor.next();

    if (cursor.peek() == ' ')
        cursor.next();
}

// Tells whether a line starting with c ends the running paragraph or list item, so that
// parseBlock() gets to see it. 0 covers the end of the text. Digits count because they may open an
// enumeration, so a line "3 apples" starts a block of its own.
bool MarkdownParser::isLineBreakCharacter(juce::juce_wchar c) const noexcept
{
    return c == 0 || c == '\n' || c == '!' || c == '#' || c == '-' || c == '>' || c == '|' || (c >= '0' && c <= '9');
}

// A line feed in the source becomes a blank, so "foo" and "bar" on two lines read "foo bar". None
// is added after a forced break, or where parseText() stopped at a '|' rather than at a line end.
void MarkdownParser::appendBlankForLineFeed()
{
    const auto last = currentlyParsedBlock.getLastChar();

    if (cursor.followsNewline() && !currentlyParsedBlock.isEmpty() && last != ' ' && last != '\n')
        currentlyParsedBlock.append(' ', currentFont, currentColour);
}

// Reads one line into the current block and applies its inline marks. It stops behind a line feed
// or a '|' outside code, having consumed it, or at the end of the text. Unless the text has ended,
// a call consumes at least one character, which the loops around it need in order to finish.
void MarkdownParser::parseText()
{
    if (cursor.isEOF())
        return;

    auto c = cursor.consume();

    while (c != 0 && c != '\n' && c != '\r')
    {
        if (c == ' ')
        {
            // Two blanks in a row are a forced line break: both are consumed and one '\n' goes
            // into the block.
            if (cursor.peek() == ' ')
            {
                cursor.next();
                currentlyParsedBlock.append('\n', currentFont, currentColour);
            }
            else
                currentlyParsedBlock.append(' ', currentFont, currentColour);
        }
        else if (c == '*')
        {
            if (isCode)
                currentlyParsedBlock.append('*', currentFont, currentColour);
            else if (cursor.peek() == '*')
            {
                cursor.next();
                isBold = !isBold;
                // The height is taken from the current font rather than the style, so a mark
                // inside a headline does not shrink its text.
                const auto h = currentFont.getHeight();
                currentFont = getSpanFont(isBold ? SpanFont::bold : SpanFont::text, h);
            }
            else
            {
                isItalic = !isItalic;
                currentFont = isItalic ? getItalicFont(currentFont) : getPlainFont(currentFont);
            }
        }
        else if (c == '`')
        {
            isCode = !isCode;
            const auto h = currentFont.getHeight();
            // The style flags are carried over by hand, because getSpanFont() starts from the
            // plain code or text font.
            const auto flags = (currentFont.isBold() ? juce::Font::bold : 0) |
                               (currentFont.isItalic() ? juce::Font::italic : 0) |
                               (currentFont.isUnderlined() ? juce::Font::underlined : 0);
            currentFont = getSpanFont(isCode ? SpanFont::code : SpanFont::text, h, flags);
            // Code is drawn in the full text colour, and what follows it goes back to the 0.8
            // alpha that parseTextBlock() starts with.
            currentColour = isCode ? style.textColour : style.textColour.withAlpha(0.8f);
        }
        else if (c == '[' && !isCode)
        {
            parseLink();
        }
        else if (c == '|' && !isCode)
        {
            // The '|' is already consumed here, so the table readers find the cursor at the start
            // of the next cell.
            return;
        }
        else
            currentlyParsedBlock.append(c, currentFont, currentColour);

        if (cursor.isEOF())
            return;

        c = cursor.consume();
    }
}

// Called with '[' already consumed. It reads the text up to ']' and, if '(' follows directly, the
// url up to ')'. Backticks in the text are dropped and just switch the link to the code font.
void MarkdownParser::parseLink()
{
    markdown_parser_cpp::Characters textChars, urlChars;
    bool codeStyled = false, complete = false;

    while (!cursor.isEOF())
    {
        const auto c = cursor.consume();

        if (c == ']')
        {
            if (cursor.peek() == '(')
            {
                cursor.next();

                while (!cursor.isEOF())
                {
                    const auto u = cursor.consume();

                    if (u == ')')
                    {
                        complete = true;
                        break;
                    }

                    urlChars.add(u);
                }
            }

            break;
        }

        if (c == '`')
            codeStyled = true;
        else
            textChars.add(c);
    }

    auto text = textChars.toString();
    const auto url = urlChars.toString();

    // The prefix is found in whatever case it is written and removed, so "Button: Play" shows as
    // "Play".
    if (text.toLowerCase().startsWith("button: "))
        text = text.fromFirstOccurrenceOf("Button: ", false, true);

    // Brackets without a url are plain text: "[note]" is written back with its brackets in the
    // look of the text before it.
    if (!complete)
    {
        const auto& runs = currentlyParsedBlock.runs;
        // Font and colour are copied out, because append() may move the runs they are read from.
        const auto font = runs.empty() ? juce::Font() : runs.back().font;
        const auto colour = runs.empty() ? juce::Colours::black : runs.back().colour;
        currentlyParsedBlock.append("[" + text + "]", font, colour);
        return;
    }

    // Taken before the text is appended, so that it marks where the link begins. In "See
    // [Docs](/docs)" the block holds 4 characters at this point, and the link covers 4 to 8.
    const auto start = currentlyParsedBlock.length();
    const auto linkKind = codeStyled ? SpanFont::code : SpanFont::text;
    // The underline is added to the flags the font has by itself, because flags given to
    // getSpanFont() replace the style.
    const auto linkFlags = getSpanFont(linkKind, style.fontSize).getStyleFlags() | juce::Font::underlined;
    currentlyParsedBlock.append(text, getSpanFont(linkKind, style.fontSize, linkFlags), juce::Colour(0xff90ffb1));

    // after the link the font follows the marks again
    currentFont = getSpanFont(isCode ? SpanFont::code : SpanFont::text, style.fontSize);

    if (!isCode && isBold)
        currentFont = getSpanFont(SpanFont::bold, style.fontSize);

    if (!isCode && isItalic)
        currentFont = getItalicFont(currentFont);

    LinkSpan span;
    span.valid = true;
    span.url = MarkdownLink(getLinkRoot(), url);
    span.displayString = text;
    span.urlRange = {start, start + text.length()};
    currentLinks.add(span);
    containsLinks = true;
}

//==============================================================================
void MarkdownParser::parseYamlHeader()
{
    // A line feed has to follow the three dashes directly; other characters there make match()
    // throw and the parse fail.
    cursor.advance(3);
    cursor.match('\n');

    juce::StringArray lines;

    while (!cursor.isEOF() && !cursor.startsWith("---"))
    {
        const auto line = cursor.readLine().trim();

        // A blank line ends the header as well, but the closing dashes still have to come right
        // after it, as the match() calls below demand them.
        if (line.isEmpty())
            break;

        lines.add(line);
    }

    header.items.clear();

    for (const auto& line : lines)
    {
        // A line with a colon opens a new item, unless it starts with '-', which makes it a list
        // value even if it contains a colon. The split is at the first colon, so "summary: a: b"
        // gives the value "a: b".
        if (line.containsChar(':') && !line.startsWith("-"))
        {
            MarkdownPageHeader::Item item;
            item.key = line.upToFirstOccurrenceOf(":", false, false).trim();
            const auto value = line.fromFirstOccurrenceOf(":", false, false).trim();

            if (value.isNotEmpty())
                item.values.add(value);

            header.items.push_back(item);
        }
        else
        {
            const auto value =
                line.containsChar('-') ? line.fromFirstOccurrenceOf("-", false, false).trim() : juce::String();

            if (value.isEmpty())
                throw juce::String("Error at YAML Header parsing: no value");

            // A list value belongs to the item above it, so a "- " line before the first key has
            // nowhere to go.
            if (header.items.empty())
                throw juce::String("Error at YAML Header parsing: no item for list");

            header.items.back().values.add(value);
        }
    }

    cursor.match('-');
    cursor.match('-');
    cursor.match('-');
    cursor.match('\n');

    const auto keyword = header.getFirstValue("keywords");

    // The keywords entry doubles as the page's title and becomes its first element. With a font
    // size of 18 the height is 18 * 1.5 + 21 = 48.
    if (keyword.isNotEmpty())
    {
        resetCurrentBlock();
        currentlyParsedBlock.append(keyword, style.getBoldFont().withHeight(style.fontSize * 3.0f * 0.5f + 21.0f),
                                    style.headlineColour);
        elements.push_back(std::make_unique<Headline>(*this, cursor.getLine(), 1, header.getFirstValue("icon"),
                                                      currentlyParsedBlock.toAttributedString(), true));
    }
}

// Chooses the reader by the first character of the block. Each branch has to consume something or
// throw, because parse() repeats the call until the cursor is at the end.
void MarkdownParser::parseBlock()
{
    if (cursor.isEOF())
    {
        parseTextBlock();
        return;
    }

    const auto c = cursor.peek();

    // Has to come before the switch, where "---" would be taken for a bullet list. "**bold**"
    // passes this test, since its third character is no star, and ends up as a text block.
    if ((c == '*' || c == '-' || c == '_') && parseHorizontalRuler())
        return;

    switch (c)
    {
    case '\n':
        cursor.next();
        break;
    case '!':
        if (cursor.startsWith("!["))
            elements.push_back(parseImage());
        else
            parseTextBlock();
        break;
    case '#':
        parseHeadline();
        break;
    case '$':
        parseButton();
        break;
    case '-':
        parseBulletList();
        break;
    case '>':
        parseComment();
        break;
    case '`':
        if (cursor.startsWith("```"))
            parseCodeBlock();
        else
            parseTextBlock();
        break;
    case '|':
        parseTable();
        break;
    default:
        if (c >= '1' && c <= '9')
            parseEnumeration();
        else
            parseTextBlock();
        break;
    }
}

// Leaves the cursor untouched when it returns false, so parseBlock() can go on with another
// reader. The rest of the ruler's line is dropped.
bool MarkdownParser::parseHorizontalRuler()
{
    const auto s = cursor.peekString(3);

    if (s != "---" && s != "___" && s != "***")
        return false;

    cursor.readLine();
    elements.push_back(std::make_unique<HorizontalRuler>(*this, cursor.getLine()));
    return true;
}

void MarkdownParser::parseTextBlock()
{
    resetFontAndColour();
    currentColour = style.textColour.withAlpha(0.8f);
    const auto startLine = cursor.getLine();

    for (;;)
    {
        parseText();

        // The cursor stands at a new line or behind a '|' here. A character that opens another
        // block ends the paragraph, and other text is joined to it.
        if (cursor.isEOF() || isLineBreakCharacter(cursor.peek()))
            break;

        appendBlankForLineFeed();
    }

    // The element is given the parser and not the text, so the shared block has to be complete by
    // now.
    elements.push_back(std::make_unique<TextBlock>(*this, startLine));
}

void MarkdownParser::parseHeadline()
{
    resetCurrentBlock();
    const auto startLine = cursor.getLine();
    currentColour = juce::Colour(0xff90ffb1);

    int level = 0;

    while (cursor.advanceIfNextIs('#'))
        ++level;

    // More than four '#' count as level 4.
    level = juce::jlimit(1, 4, level);
    currentFont = style.getBoldFont().withHeight(style.getHeadlineFactor(level) * style.fontSize);
    cursor.skipWhitespace();

    juce::String imageUrl;

    // A picture in front of the headline text is written like an image. Its name is skipped, and
    // the url goes to the headline.
    if (cursor.peek() == '!')
    {
        cursor.match('!');
        cursor.match('[');

        while (!cursor.isEOF() && cursor.consume() != ']')
        {
        }

        cursor.match('(');

        imageUrl = cursor.readUpTo(')');
        cursor.next();
    }

    // Read before the new headline is added to the list, after which the answer would be false.
    const bool first = elements.empty();
    parseText();
    // A "**" left open in the headline must not make the first "**" in the next text switch bold
    // off.
    isBold = false;
    elements.push_back(std::make_unique<Headline>(*this, startLine, level, imageUrl,
                                                  currentlyParsedBlock.toAttributedString(), first));
}

// Shared end of both list readers. items and links run in parallel: the links at an index belong
// to the text at the same index.
void MarkdownParser::appendList(bool numbered, int startLine, std::vector<juce::AttributedString>& items,
                                std::vector<juce::Array<LinkSpan>>& links)
{
    if (numbered)
        elements.push_back(std::make_unique<EnumerationList>(*this, startLine, items, links));
    else
        elements.push_back(std::make_unique<BulletPointList>(*this, startLine, items, links));

    currentFont = style.f.withHeight(style.fontSize);
}

// Reads consecutive lines that start with '-', one item for each line. Unlike in an enumeration, a
// following line without the dash is not joined to the item but starts a new block.
void MarkdownParser::parseBulletList()
{
    const auto startLine = cursor.getLine();
    std::vector<juce::AttributedString> items;
    std::vector<juce::Array<LinkSpan>> links;

    while (cursor.peek() == '-')
    {
        skipTagAndTrailingSpace();
        resetFontAndColour();
        parseText();
        items.push_back(currentlyParsedBlock.toAttributedString());
        links.push_back(currentLinks);
    }

    appendList(false, startLine, items, links);
}

// Reads items of the form "1. text", which may run over several lines. The written numbers are
// skipped and not stored, so the items are known by their order alone.
void MarkdownParser::parseEnumeration()
{
    const auto startLine = cursor.getLine();
    std::vector<juce::AttributedString> items;
    std::vector<juce::Array<LinkSpan>> links;

    for (;;)
    {
        if (!juce::CharacterFunctions::isDigit(cursor.peek()))
        {
            appendList(true, startLine, items, links);
            return;
        }

        const auto position = cursor.getPosition();

        while (juce::CharacterFunctions::isDigit(cursor.peek()))
            skipTagAndTrailingSpace();

        // A number without a dot is text after all. For "1. a", "2. b", "3 apples" the list of two
        // is added first to keep the page's order, then the cursor goes back to the '3' and the
        // line becomes a text block.
        if (cursor.peek() != '.')
        {
            if (!items.empty())
                appendList(true, startLine, items, links);

            cursor.setPosition(position);
            parseTextBlock();
            return;
        }

        skipTagAndTrailingSpace();
        resetFontAndColour();

        // the item's own first line is its text whatever it starts with
        bool firstLine = true;

        while (!cursor.isEOF() && (firstLine || !isLineBreakCharacter(cursor.peek())))
        {
            if (!firstLine)
                appendBlankForLineFeed();

            firstLine = false;
            parseText();
        }

        items.push_back(currentlyParsedBlock.toAttributedString());
        links.push_back(currentLinks);
    }
}

void MarkdownParser::parseComment()
{
    resetFontAndColour();
    skipTagAndTrailingSpace();
    const auto startLine = cursor.getLine();
    parseText();
    elements.push_back(std::make_unique<Comment>(*this, startLine));
}

// Reads everything between two marks of three backticks as it stands, without inline marks. A
// language name right after the opening mark is cut off and selects the syntax number; without a
// known name it stays 0.
void MarkdownParser::parseCodeBlock()
{
    const auto startLine = cursor.getLine();
    cursor.match('`');
    cursor.match('`');
    cursor.match('`');

    const auto codeStart = cursor.getPosition();
    int ticks = 0;
    bool closed = false;

    while (!cursor.isEOF())
    {
        const auto c = cursor.consume();
        // A different character sets the count back to 0, so single or double backticks inside the
        // code do not close the block.
        ticks = c == '`' ? ticks + 1 : 0;

        if (ticks == 3)
        {
            closed = true;
            break;
        }
    }

    if (!closed)
        throw juce::String("end tag ``` missing");

    auto code = cursor.getTextFrom(codeStart).upToLastOccurrenceOf("```", false, false);

    static const std::pair<const char*, int> languages[] = {
        {"cpp", 1},           {"javascript", 2}, {"!javascript", 3}, {"!!javascript", 4},
        {"floating-tile", 5}, {"xml", 6},        {"snippet", 7},     {"scriptcontent", 8}};

    int syntax = 0;

    for (const auto& l : languages)
        if (code.startsWith(l.first))
        {
            syntax = l.second;
            code = code.substring((int)std::strlen(l.first));
            break;
        }

    elements.push_back(std::make_unique<CodeBlock>(*this, startLine, code.trim(), syntax));
}

// Returns the element instead of adding it to the page, because the table readers use it just for
// its link. A wrong character where a bracket is expected throws.
std::unique_ptr<MarkdownParser::ImageElement> MarkdownParser::parseImage()
{
    cursor.match('!');
    cursor.match('[');

    const auto name = cursor.readUpTo(']');
    cursor.match(']');
    cursor.match('(');

    const auto url = cursor.readUpTo(')');
    cursor.match(')');

    return std::make_unique<ImageElement>(*this, cursor.getLine(), name, url);
}

void MarkdownParser::parseButton()
{
    cursor.match('$');
    cursor.match('[');

    const auto text = cursor.readUpTo(']');
    // False means that the text ended before a ']' was found; the button is then added with an
    // empty url.
    const bool closed = cursor.next();
    juce::String url;

    if (closed)
    {
        cursor.match('(');
        url = cursor.readUpTo(')');
        cursor.next();
    }

    elements.push_back(std::make_unique<ActionButton>(*this, cursor.getLine(), text, url));
}

// Reads one line of cells and steps over its line feed. For "| a | b |" the leading '|' and blank
// are skipped, and parseText() then stops behind the next '|', so each round begins at a cell.
std::vector<MarkdownParser::CellRecord> MarkdownParser::parseTableRow()
{
    std::vector<CellRecord> cells;

    while (!cursor.isEOF() && cursor.peek() != '\n' && cursor.peek() != '\r')
    {
        // the '|' and the blank after it; a character after '|' that is not
        // blank is text
        cursor.advanceIfNextIs('|');
        cursor.advanceIfNextIs(' ');

        if (cursor.isEOF() || cursor.peek() == '\n' || cursor.peek() == '\r')
            break;

        resetFontAndColour();
        CellRecord cell;

        if (cursor.startsWith("!["))
            cell.imageLink = parseImage()->getImageLink();
        else
        {
            parseText();
            cell.content = currentlyParsedBlock.toAttributedString();
            cell.links = currentLinks;
        }

        // Empty cells are left out. This matters after a picture: parseImage() stops behind its
        // ')', and the blank and '|' that follow come out of the next round as an empty cell.
        if (cell.imageLink.getType() != MarkdownLink::Invalid || cell.content.getText().isNotEmpty())
            cells.push_back(std::move(cell));
    }

    cursor.next();
    return cells;
}

// Reads an optional header line, a separator line that sets the column widths, and then the rows.
// A missing separator or an end of text right after it throws and fails the parse.
void MarkdownParser::parseTable()
{
    const auto startLine = cursor.getLine();
    std::vector<CellRecord> headers;
    bool hasHeader = true;
    bool firstCell = true;

    while (!cursor.isEOF() && cursor.peek() != '\n' && cursor.peek() != '\r')
    {
        cursor.advanceIfNextIs('|');
        cursor.advanceIfNextIs(' ');

        // If the first cell starts with '-', '=' or ':', this line is the separator already and
        // the table has no header.
        if (firstCell && (cursor.peek() == '-' || cursor.peek() == '=' || cursor.peek() == ':'))
        {
            hasHeader = false;
            break;
        }

        firstCell = false;

        if (cursor.isEOF() || cursor.peek() == '\n' || cursor.peek() == '\r')
            break;

        resetFontAndColour();
        resetCurrentBlock();
        CellRecord cell;

        if (cursor.startsWith("!["))
            cell.imageLink = parseImage()->getImageLink();
        else
        {
            parseText();
            // Set after parsing, so the bold font replaces the fonts that inline marks chose while
            // the colours stay.
            currentlyParsedBlock.setFontForAll(style.getBoldFont());
            cell.content = currentlyParsedBlock.toAttributedString();
        }

        if (cell.imageLink.getType() != MarkdownLink::Invalid || cell.content.getText().isNotEmpty())
            headers.push_back(std::move(cell));
    }

    // without a header the cursor already stands in the separator line
    if (hasHeader && !cursor.advance(1))
        throw juce::String("Table lines needed");

    juce::Array<int> widths;

    while (!cursor.isEOF() && cursor.peek() != '\n' && cursor.peek() != '\r')
    {
        resetCurrentBlock();
        parseText();
        const auto blockText = currentlyParsedBlock.getText();
        const auto s = blockText.trim();
        int value = 0;

        if (s.containsChar(':'))
        {
            const auto digits =
                blockText.fromFirstOccurrenceOf(":", false, false).trim().initialSectionContainingOnly("0123456789");
            // A number behind a colon is stored with 100000 added, so ":120" gives 100120, while
            // "---" gives its length of 3. Cutting to nine digits and capping at 1000000 keep the
            // sum within an int.
            value = 100000 + (int)std::min<juce::int64>(digits.substring(0, 9).getLargeIntValue(), 1000000);
        }
        else
        {
            if (!s.containsOnly("-=_ "))
                throw juce::String("Table lines illegal text: " + blockText);

            value = s.length();
        }

        // The '|' at the start of the line comes through as an empty text, which is not a column.
        if (value != 0)
            widths.add(value);
    }

    if (!cursor.advance(1))
        throw juce::String("No table rows defined");

    std::vector<std::vector<CellRecord>> rows;

    // The table ends at the first line that does not start with '|'. If that is the line after the
    // separator, the table is added without rows.
    while (cursor.peek() == '|')
        rows.push_back(parseTableRow());

    elements.push_back(std::make_unique<MarkdownTable>(*this, startLine, headers, widths, rows));
}

} // namespace runa
