#include "markdown/MarkdownDataBase.h"

#include "core/compression/ZCompressor.h"
#include "core/util/StoredNumber.h"
#include "core/util/Utf8.h"
#include "markdown/MarkdownElement.h"
#include "markdown/MarkdownParser.h"

#include <algorithm>

namespace runa
{

namespace
{

/** The text of a page file, or empty when it cannot be read or is not UTF-8. */
juce::String readPageText(const juce::File& f)
{
    juce::MemoryBlock bytes;
    juce::String text;

    if (!f.existsAsFile() || !f.loadFileAsData(bytes) || !Utf8::toText(bytes.getData(), bytes.getSize(), text))
        return {};

    return MarkdownLink::withLineFeedEnds(text);
}

/** The markdown page a link names: a folder's readme or the page file. */
juce::File pageFileOf(const MarkdownLink& link, const juce::File& rootToUse = {})
{
    const auto root = rootToUse.isDirectory() ? rootToUse : link.getRoot();

    if (!root.isDirectory() || link.getUrl().isEmpty())
        return {};

    return MarkdownLink::locateFile(root, link.getUrl(), MarkdownLink::LocateMode::PageMode);
}

/** The header of a page text: everything up to its last "---\n". */
MarkdownPageHeader parseHeaderOfText(const juce::String& text)
{
    if (!text.contains("---"))
        return {};

    const auto headerText = text.upToLastOccurrenceOf("---\n", true, true);
    MarkdownParser p(headerText.endsWith("---\n") ? headerText : juce::String());
    p.parse();
    return p.getHeader();
}

/** The path of a file below the root as link text; the root itself is "/". */
juce::String relativeLinkText(const juce::File& root, const juce::File& f)
{
    return f == root ? juce::String("/") : f.getRelativePathFrom(root).replaceCharacter('\\', '/');
}

juce::String rgbHex(juce::Colour c)
{
    return juce::String::toHexString((int)(c.getARGB() & 0xffffff)).paddedLeft('0', 6).toUpperCase();
}

juce::String prepareForSearch(const juce::String& s)
{
    return s.toLowerCase().removeCharacters("\\/[]()`* ").substring(0, 64);
}

bool indexOrderLess(const MarkdownDataBase::Item& a, const MarkdownDataBase::Item& b)
{
    if (a.index != -1 || b.index != -1)
    {
        if (a.index == -1)
            return false;

        if (b.index == -1)
            return true;

        return a.index < b.index;
    }

    return a.tocString.compareNatural(b.tocString, false) < 0;
}

juce::String htmlTag(const juce::String& tag, const juce::String& attributes, const juce::String& content)
{
    return "<" + tag + (attributes.isNotEmpty() ? " " + attributes : juce::String()) + ">" + content + "</" + tag +
           ">\n";
}

bool shouldStopBuild()
{
    auto* t = juce::Thread::getCurrentThread();
    return t != nullptr && t->threadShouldExit() && !juce::MessageManager::getInstance()->isThisTheMessageThread();
}

} // namespace

//==============================================================================
MarkdownDataBase::Item::Item(const juce::File& rootFolder, const juce::File& pageFile, const juce::StringArray& k,
                             const juce::String& d)
    : url(rootFolder, relativeLinkText(rootFolder, pageFile)), keywords(k), description(d)
{
}

MarkdownDataBase::Item::Item(const MarkdownLink& link) : url(link)
{
    const auto header = parseHeaderOfText(link.toString(MarkdownLink::Format::FileContent));
    keywords = header.getKeywords();
    description = header.getSummary();
    tocString = keywords.isEmpty() ? juce::String() : keywords[0];

    if (link.getType() == MarkdownLink::Folder)
    {
        const auto folder = link.getFile(MarkdownLink::FileType::FolderFile);
        const auto base = link.toString(MarkdownLink::Format::PathAndAnchor);

        for (const auto& f : folder.findChildFiles(juce::File::findFilesAndDirectories, false))
        {
            // a linked folder could lead back up and never end
            if (f.isSymbolicLink())
                continue;

            addChild(Item(MarkdownLink(link.getRoot(), base + "/" + f.getFileNameWithoutExtension())));
        }
    }
    else if (link.getType() == MarkdownLink::MarkdownFile)
    {
        fillFromPageFile(link.getRoot());
    }
}

MarkdownDataBase::Item::Item(const Item& other)
    : tocString(other.tocString), url(other.url), keywords(other.keywords), description(other.description),
      alwaysOpen(other.alwaysOpen), colour(other.colour), icon(other.icon), index(other.index),
      deltaWeight(other.deltaWeight), absoluteWeight(other.absoluteWeight), weight(other.weight),
      children(other.children)
{
    adoptChildren();
}

MarkdownDataBase::Item::Item(Item&& other) noexcept
    : tocString(std::move(other.tocString)), url(std::move(other.url)), keywords(std::move(other.keywords)),
      description(std::move(other.description)), alwaysOpen(other.alwaysOpen), colour(other.colour),
      icon(std::move(other.icon)), index(other.index), deltaWeight(other.deltaWeight),
      absoluteWeight(other.absoluteWeight), weight(other.weight), children(std::move(other.children)),
      parent(other.parent)
{
    adoptChildren();
}

MarkdownDataBase::Item& MarkdownDataBase::Item::operator=(const Item& other)
{
    if (this != &other)
    {
        auto copy = other;
        *this = std::move(copy);
    }

    return *this;
}

MarkdownDataBase::Item& MarkdownDataBase::Item::operator=(Item&& other) noexcept
{
    // the item keeps its own place in its parent's list
    tocString = std::move(other.tocString);
    url = std::move(other.url);
    keywords = std::move(other.keywords);
    description = std::move(other.description);
    alwaysOpen = other.alwaysOpen;
    colour = other.colour;
    icon = std::move(other.icon);
    index = other.index;
    deltaWeight = other.deltaWeight;
    absoluteWeight = other.absoluteWeight;
    weight = other.weight;
    children = std::move(other.children);
    adoptChildren();
    return *this;
}

void MarkdownDataBase::Item::adoptChildren() noexcept
{
    for (auto& c : children)
        c.parent = this;
}

void MarkdownDataBase::Item::fillFromPageHeader()
{
    const auto file = pageFileOf(url);

    if (!file.existsAsFile())
        return;

    const auto header = parseHeaderOfText(readPageText(file));

    keywords = header.getKeywords();
    tocString = header.getTitleKeyword();
    description = header.getSummary();
    icon = header.getIconName();

    if (const auto c = header.getHeaderColour(); !c.isTransparent())
        colour = c;

    applyIndex(header);
    applyWeight(header);
}

void MarkdownDataBase::Item::fillFromPageFile(const juce::File& rootFolder)
{
    if (const auto f = pageFileOf(url, rootFolder); f.existsAsFile())
        fillItemFromPage(rootFolder, *this, f, colour);
}

void MarkdownDataBase::Item::applyWeightText(const juce::String& text)
{
    if (text.isEmpty())
        return;

    if (text.contains("!"))
        absoluteWeight = StoredNumber::toInt(text.upToFirstOccurrenceOf("!", false, false));
    else if (text.contains("+"))
        deltaWeight = StoredNumber::toInt(text.fromFirstOccurrenceOf("+", false, false));
    else if (text.contains("-"))
    {
        // the negation of the 64-bit range's lowest has no value
        const auto n = StoredNumber::toInt64(text.fromFirstOccurrenceOf("-", false, false));
        deltaWeight = heldInRange(-juce::jmax(n, -std::numeric_limits<std::int64_t>::max()));
    }
}

void MarkdownDataBase::Item::applyWeight(const MarkdownPageHeader& header)
{
    applyWeightText(header.getFirstValue("weight"));
}

void MarkdownDataBase::Item::applyIndex(const MarkdownPageHeader& header)
{
    if (const auto v = header.getFirstValue("index"); v.isNotEmpty())
        index = StoredNumber::toInt(v);
}

void MarkdownDataBase::Item::addChild(const Item& child)
{
    addChild(Item(child));
}

void MarkdownDataBase::Item::addChild(Item&& child)
{
    child.setWeight(getChildWeight());

    if (child.url.getType() == MarkdownLink::UnresolvedFileOrFolder)
        child.url.setLinkType(url.getType());

    children.push_back(std::move(child));
    children.back().parent = this;
}

void MarkdownDataBase::Item::setWeight(int newWeight)
{
    weight = newWeight;

    for (auto& c : children)
        c.setWeight(getChildWeight());
}

void MarkdownDataBase::Item::setColourRecursive(juce::Colour c)
{
    if (colour.isTransparent())
        colour = c;

    for (auto& child : children)
        child.setColourRecursive(colour);
}

bool MarkdownDataBase::Item::callRecursive(const std::function<bool(const Item&)>& f) const
{
    if (f(*this))
        return true;

    for (const auto& c : children)
        if (c.callRecursive(f))
            return true;

    return false;
}

void MarkdownDataBase::Item::addToList(std::vector<Item>& list) const
{
    // each entry holds its own fields only: a copy with its subtree would
    // make the list as large as the tree times its depth
    auto& entry = list.emplace_back();
    entry.tocString = tocString;
    entry.url = url;
    entry.keywords = keywords;
    entry.description = description;
    entry.alwaysOpen = alwaysOpen;
    entry.colour = colour;
    entry.icon = icon;
    entry.index = index;
    entry.deltaWeight = deltaWeight;
    entry.absoluteWeight = absoluteWeight;
    entry.weight = weight;

    for (const auto& c : children)
        c.addToList(list);
}

MarkdownDataBase::Item MarkdownDataBase::Item::findChildWithName(const juce::String& name) const
{
    Item found;

    callRecursive(
        [&](const Item& i)
        {
            if (i.url.toString(MarkdownLink::Format::LastPathPart) != name)
                return false;

            found = i;
            return true;
        });

    return found;
}

bool MarkdownDataBase::Item::swapChildWithName(Item& other, const juce::String& name)
{
    for (auto& c : children)
    {
        if (c.url.toString(MarkdownLink::Format::LastPathPart) == name)
        {
            auto mine = std::move(c);
            c = std::move(other);
            other = std::move(mine);
            return true;
        }
    }

    return false;
}

MarkdownDataBase::Item MarkdownDataBase::Item::createChildItem(const juce::String& name) const
{
    Item i;
    i.url = MarkdownLink(url.getRoot(), url.toString(MarkdownLink::Format::PathAndAnchor) + "/" + name);
    i.colour = colour;
    return i;
}

void MarkdownDataBase::Item::removeChild(int position)
{
    if (juce::isPositiveAndBelow(position, (int)children.size()))
    {
        children.erase(children.begin() + position);
        adoptChildren();
    }
}

void MarkdownDataBase::Item::swapChildren(std::vector<Item>& other)
{
    children.swap(other);
    adoptChildren();

    for (auto& o : other)
        o.parent = nullptr;
}

void MarkdownDataBase::Item::sortChildren()
{
    std::stable_sort(children.begin(), children.end(), indexOrderLess);
    adoptChildren();
}

bool MarkdownDataBase::Item::matchesSearch(const juce::String& text) const
{
    const auto s = prepareForSearch(text);

    if (s.isEmpty())
        return true;

    for (const auto& k : keywords)
        if (prepareForSearch(k).contains(s))
            return true;

    return prepareForSearch(description).contains(s) || prepareForSearch(tocString).contains(s);
}

juce::String MarkdownDataBase::Item::generateHtmlToc() const
{
    const auto style = "style=\"padding-left: 10px; border-left: 3px solid #" + rgbHex(colour) + "\"";
    const auto a = htmlTag("a", "href=\"" + url.toString(MarkdownLink::Format::HtmlPath) + "\"", tocString);
    auto content = htmlTag("summary", style, a);

    for (const auto& c : children)
        content << c.generateHtmlToc();

    return htmlTag("details", {}, content);
}

juce::var MarkdownDataBase::Item::toJsonObject() const
{
    auto* o = new juce::DynamicObject();
    o->setProperty("URL", url.toString(MarkdownLink::Format::HtmlPath));
    o->setProperty("Title", tocString);
    o->setProperty("Colour", "#" + rgbHex(colour));

    juce::Array<juce::var> list;

    for (const auto& c : children)
        list.add(c.toJsonObject());

    o->setProperty("Children", list);
    return juce::var(o);
}

juce::ValueTree MarkdownDataBase::Item::createValueTree() const
{
    juce::ValueTree v("Item");
    v.setProperty("Description", description, nullptr);
    v.setProperty("Keywords", keywords.joinIntoString(";"), nullptr);
    v.setProperty("URL", url.toString(MarkdownLink::Format::Full), nullptr);
    v.setProperty("LinkType", (int)url.getType(), nullptr);
    v.setProperty("TocString", tocString, nullptr);
    v.setProperty("Colour", colour.toString(), nullptr);
    v.setProperty("Icon", icon, nullptr);
    v.setProperty("AlwaysOpen", alwaysOpen, nullptr);
    v.setProperty("Index", index, nullptr);
    v.setProperty("DeltaWeight", deltaWeight, nullptr);
    v.setProperty("AbsoluteWeight", absoluteWeight, nullptr);

    for (const auto& c : children)
        v.addChild(c.createValueTree(), -1, nullptr);

    return v;
}

void MarkdownDataBase::Item::loadFromValueTree(const juce::ValueTree& v)
{
    keywords.clear();

    if (const auto k = v["Keywords"].toString(); k.isNotEmpty())
        keywords = juce::StringArray::fromTokens(k, ";", "");

    description = v["Description"].toString();
    url = MarkdownLink({}, v["URL"].toString());

    const int type = StoredNumber::toInt(v.getProperty("LinkType", (int)MarkdownLink::UnresolvedFileOrFolder), -1);

    if (juce::isPositiveAndBelow(type, (int)MarkdownLink::numTypes))
        url.setLinkType((MarkdownLink::Type)type);

    tocString = v["TocString"].toString();
    const auto c = v["Colour"].toString();
    colour = c.isEmpty() ? juce::Colour() : juce::Colour::fromString(c);
    icon = v["Icon"].toString();
    alwaysOpen = (bool)v.getProperty("AlwaysOpen", false);
    deltaWeight = StoredNumber::toInt(v.getProperty("DeltaWeight", 0));
    absoluteWeight = StoredNumber::toInt(v.getProperty("AbsoluteWeight", -1), -1);
    index = StoredNumber::toInt(v.getProperty("Index", -1), -1);

    children.clear();
    children.reserve((size_t)v.getNumChildren());

    // each child is read in its place, as addChild would add it: its weight
    // first, so its own children are based on it, its link type once read
    for (const auto& childTree : v)
    {
        auto& child = children.emplace_back();
        child.parent = this;
        child.weight = getChildWeight();
        child.loadFromValueTree(childTree);

        if (child.url.getType() == MarkdownLink::UnresolvedFileOrFolder)
            child.url.setLinkType(url.getType());
    }
}

//==============================================================================
juce::File MarkdownDataBase::ItemGeneratorBase::findPageFile(const juce::String& url) const
{
    return pageFileOf(MarkdownLink(rootDirectory, url), rootDirectory);
}

MarkdownDataBase::DirectoryItemGenerator::DirectoryItemGenerator(const juce::File& startFolder, juce::Colour c)
    : ItemGeneratorBase(startFolder), startDirectory(startFolder)
{
    colour = c;
}

MarkdownDataBase::Item MarkdownDataBase::DirectoryItemGenerator::createRootItem(MarkdownDataBase& database)
{
    rootDirectory = database.getRootDirectory();

    Item item;
    addItemsRecursive(item, startDirectory);

    // a colour of the start folder's readme colours the whole walk
    if (!item.colour.isTransparent())
        colour = item.colour;

    item.setColourRecursive(colour);
    return item;
}

void MarkdownDataBase::DirectoryItemGenerator::addItemsRecursive(Item& item, const juce::File& f)
{
    if (f.isDirectory())
    {
        item.url = MarkdownLink(rootDirectory, relativeLinkText(rootDirectory, f));
        item.fillFromPageHeader();

        const auto readme = pageFileOf(item.url);
        const auto type = item.url.getType();

        if (type != MarkdownLink::WebContent && type != MarkdownLink::Icon && readme.existsAsFile())
        {
            Item temporary;
            fillItemFromPage(rootDirectory, temporary, readme, item.colour);

            if (temporary.url.getType() != MarkdownLink::Invalid)
            {
                item.description = temporary.description;
                item.keywords = temporary.keywords;

                // the readme's headlines become anchors of the folder's page
                moveOntoPage(temporary, item.url);

                for (auto& c : temporary.children)
                    item.addChild(std::move(c));
            }
        }

        auto entries = f.findChildFiles(juce::File::findFilesAndDirectories, false, "*");
        std::sort(entries.begin(), entries.end(),
                  [](const juce::File& a, const juce::File& b)
                  { return a.getFullPathName().compareIgnoreCase(b.getFullPathName()) < 0; });

        for (const auto& e : entries)
        {
            if (!e.isDirectory() && !e.hasFileExtension(".md") && !e.hasFileExtension(".MD"))
                continue;

            Item child;
            addItemsRecursive(child, e);

            if (child.url.getType() != MarkdownLink::Invalid)
                item.addChild(std::move(child));
        }

        item.sortChildren();
    }
    else if (f.getFileName().toLowerCase() != "readme.md")
    {
        fillItemFromPage(rootDirectory, item, f, colour);
    }
}

void MarkdownDataBase::DirectoryItemGenerator::moveOntoPage(Item& item, const MarkdownLink& pageLink)
{
    item.index = 0;

    // whatever the first character is, it stands for the "#"
    auto anchor = item.url.getAnchor().substring(1);

    if (anchor.isNotEmpty() && !anchor.startsWithChar('#'))
        anchor = "#" + anchor;

    item.url = pageLink.withAnchorText(pageLink.getAnchor() + anchor);

    for (auto& c : item.children)
        moveOntoPage(c, pageLink);
}

//==============================================================================
void fillItemFromPage(const juce::File& rootDirectory, MarkdownDataBase::Item& item, const juce::File& pageFile,
                      juce::Colour colour)
{
    MarkdownParser p(readPageText(pageFile), {});
    p.parse();

    const auto lastLink = item.url;
    const auto& header = p.getHeader();
    const auto summary = header.getSummary();
    const auto keywords = header.getKeywords();

    item = MarkdownDataBase::Item(rootDirectory, pageFile, keywords, summary);

    if (lastLink.getType() != MarkdownLink::Invalid)
        item.url = lastLink;

    item.colour = colour;
    item.tocString = keywords.isEmpty() ? juce::String() : keywords[0];
    item.icon = header.getIconName();
    item.applyIndex(header);
    item.applyWeight(header);

    const auto root = item.url.getRoot();
    const auto base = MarkdownLink(root, item.url.toString(MarkdownLink::Format::PathAndAnchor))
                          .toString(MarkdownLink::Format::PathAndAnchor);

    for (int i = 0; i < p.getNumElements(); ++i)
    {
        auto* h = dynamic_cast<MarkdownParser::Headline*>(p.getElement(i));

        if (h == nullptr)
            continue;

        const auto text = h->getTextToCopy();

        if (text.trim() == item.tocString)
            continue;

        MarkdownDataBase::Item child(rootDirectory, pageFile, keywords, summary);
        child.url = MarkdownLink(root, base + "/" + h->getAnchorURL());
        child.colour = colour;
        child.tocString = h->getLevel() >= 3 ? juce::String() : text;
        item.addChild(std::move(child));
    }
}

//==============================================================================
MarkdownDataBase::MarkdownDataBase() = default;
MarkdownDataBase::~MarkdownDataBase() = default;

void MarkdownDataBase::takeContentsOf(MarkdownDataBase& other)
{
    rootItem = std::move(other.rootItem);
    forwardLinks = std::move(other.forwardLinks);
    rootDirectory = other.rootDirectory;
    itemGenerators = std::move(other.itemGenerators);
    flatList.clear();
}

void MarkdownDataBase::addItemGenerator(ItemGeneratorBase* generator)
{
    if (generator != nullptr)
        itemGenerators.emplace_back(generator);
}

bool MarkdownDataBase::loadFromCacheFile(const juce::File& contentFile)
{
    zstd::ZCompressor<zstd::NoDictionaryProvider<void>> compressor(2, 19);
    juce::ValueTree tree;

    if (!contentFile.existsAsFile() || !compressor.expand(contentFile, tree).wasOk() || !tree.isValid())
        return false;

    rootItem = Item();
    flatList.clear();
    rootItem.loadFromValueTree(tree);
    return true;
}

void MarkdownDataBase::build(bool useCache)
{
    rootItem = Item();
    rootItem.url = MarkdownLink(rootDirectory, "/");
    flatList.clear();

    if (useCache && loadFromCacheFile(rootDirectory.getChildFile("content.dat")))
        return;

    const auto numGenerators = (int)itemGenerators.size();

    for (int i = 0; i < numGenerators; ++i)
    {
        if (progress != nullptr)
            *progress = (double)i / (double)numGenerators;

        if (shouldStopBuild())
            return;

        rootItem.addChild(itemGenerators[(size_t)i]->createRootItem(*this));
    }

    rootItem.sortChildren();
}

const std::vector<MarkdownDataBase::Item>& MarkdownDataBase::getFlatItemList()
{
    if (flatList.empty())
        rootItem.addToList(flatList);

    return flatList;
}

MarkdownDataBase::NeighbourLinks MarkdownDataBase::getNeighbourLinks(const MarkdownLink& current)
{
    NeighbourLinks links;
    links.current = current;

    // a page's headlines share its path: the next page is past all of them
    const auto samePage = [&](const Item& i) { return i.url.getUrl() == current.getUrl(); };
    const auto& list = getFlatItemList();
    auto it = std::find_if(list.begin(), list.end(), samePage);

    while (it != list.end() && samePage(*it))
        ++it;

    if (it != list.end())
    {
        links.next = it->url;
        links.nextTitle = it->tocString;
    }

    return links;
}

MarkdownLink MarkdownDataBase::findLink(const juce::String& text) const
{
    MarkdownLink l({}, text);

    if (l.getType() != MarkdownLink::UnresolvedFileOrFolder)
        return l;

    const auto s = l.toString(MarkdownLink::Format::PathAndAnchor);

    rootItem.callRecursive(
        [&](const Item& i)
        {
            if (i.url.toString(MarkdownLink::Format::PathAndAnchor) != s)
                return false;

            l = i.url;
            return true;
        });

    return l;
}

void MarkdownDataBase::addForwardLink(const MarkdownLink& from, const MarkdownLink& to)
{
    forwardLinks.emplace_back(from, to);
}

MarkdownLink MarkdownDataBase::getForwardLink(const MarkdownLink& link) const
{
    for (const auto& [from, to] : forwardLinks)
        if (from == link)
            return to;

    return {};
}

juce::var MarkdownDataBase::createSearchIndex() const
{
    juce::Array<juce::var> list;
    const MarkdownLink apiRoot(rootDirectory, "/scripting/scripting-api/");
    const auto apiPath = apiRoot.toString(MarkdownLink::Format::Path);

    rootItem.callRecursive(
        [&](const Item& item)
        {
            if (item.children.empty() || item.tocString.isEmpty())
                return false;

            for (const auto& c : item.children)
            {
                if (c.tocString.isEmpty())
                    continue;

                const auto path = c.url.toString(MarkdownLink::Format::Path);
                const bool isApi = path.startsWith(apiPath + "/") && c.url.getAnchor().isNotEmpty();

                auto* o = new juce::DynamicObject();
                o->setProperty("key",
                               isApi ? item.tocString + "." + c.tocString + "()" : item.tocString + ": " + c.tocString);
                o->setProperty("url", c.url.toString(MarkdownLink::Format::HtmlPath));
                o->setProperty("weight", c.getWeight());
                o->setProperty("color", "#" + rgbHex(c.colour));
                list.add(juce::var(o));
            }

            return false;
        });

    return list;
}

std::vector<MarkdownDataBase::Item> MarkdownDataBase::sortByWeight(const juce::String&, std::vector<Item> items)
{
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& a, const Item& b) { return a.getWeight() > b.getWeight(); });
    return items;
}

MarkdownPageHeader MarkdownDataBase::readHeaderOfPage(const juce::File& rootFolder, const juce::String& url)
{
    auto f = MarkdownLink::locateFile(rootFolder, MarkdownLink::sanitizeUrl(url), MarkdownLink::LocateMode::PageMode);

    if (!f.existsAsFile())
        f = MarkdownLink::locateFile(rootFolder, url, MarkdownLink::LocateMode::PageMode);

    if (!f.existsAsFile())
        return {};

    MarkdownParser p(readPageText(f));
    p.parse();
    return p.getHeader();
}

juce::String& MarkdownDataBase::placeholderAuthor()
{
    static juce::String author;
    return author;
}

juce::File MarkdownDataBase::createPlaceholderPage(const juce::File& rootFolder, const juce::String& name,
                                                   const juce::String& summary)
{
    const auto f = rootFolder.getChildFile(name + ".md");

    if (f.exists())
        return f;

    const auto title = name.toLowerCase() == "readme" ? MarkdownLink::prettifyName(rootFolder.getFileName()) : name;

    juce::StringArray lines;
    lines.add("---");
    lines.add("keywords: " + title);
    lines.add("summary:  " + (summary.isEmpty() ? juce::String("[Enter summary]") : summary));
    lines.add("author:   " + placeholderAuthor());
    lines.add("modified: " + juce::Time::getCurrentTime().formatted("%d.%m.%Y"));
    lines.add("---");
    lines.add("  ");
    lines.add("![warning](/images/icon_warning:64px)  ");
    lines.add("> Oops, this document has not been created yet. Luckily, you can help out. If you want to learn how "
              "to contribute to the documentation, please visit [this site](glossary/contributing#contributing) to "
              "learn more.  ");

    f.getParentDirectory().createDirectory();

    f.replaceWithText(lines.joinIntoString("\n") + "\n", false, false, "\n");
    return f;
}

} // namespace runa
