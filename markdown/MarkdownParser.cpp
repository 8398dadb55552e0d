#include "markdown/MarkdownParser.h"

#include "core/platform/Platform.h"
#include "core/util/Utf8.h"

#include <algorithm>

namespace runa
{

namespace
{

/** Takes ownership: an entry whose id is listed is deleted, others go after
    the entries of their priority, the list staying in descending priority. */
template <typename T>
void insertByPriority(std::vector<std::unique_ptr<T>>& list, T* newEntry)
{
    std::unique_ptr<T> owned(newEntry);

    if (owned == nullptr)
        return;

    for (const auto& e : list)
        if (e->getId() == owned->getId())
            return;

    const auto priority = owned->getPriority();
    auto pos = std::upper_bound(list.begin(), list.end(), priority,
                                [](int pr, const std::unique_ptr<T>& e) { return pr > e->getPriority(); });

    list.insert(pos, std::move(owned));
}

} // namespace

MarkdownParser::ImageProvider::~ImageProvider() = default;

MarkdownParser::LinkResolver::~LinkResolver() = default;

juce::Image MarkdownParser::ImageProvider::getImage(const MarkdownLink&, float width)
{
    const int w = (int)width;

    if (w <= 0)
        return {};

    juce::Image img(juce::Image::ARGB, w, 40, true);
    juce::Graphics g(img);
    const juce::Rectangle<float> area(0.0f, 0.0f, width, 40.0f);

    g.setColour(juce::Colour(0xff808080));
    g.fillRect(area);
    g.setColour(juce::Colour(0xff000000));
    g.drawRect(area, 1.0f);
    g.setFont(juce::Font("Lato", 14.0f, juce::Font::bold));
    g.drawText("Empty", area, juce::Justification::centred);
    return img;
}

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

    return text.replace("\r\n", "\n");
}

MarkdownParser::MarkdownParser()
{
    setImageProvider(new ImageProvider(this));
    setLinkResolver(new DefaultLinkResolver(this));
}

MarkdownParser::~MarkdownParser()
{
    masterReference.clear();
}

bool MarkdownParser::gotoLink(const MarkdownLink& link)
{
    if (link.getUrl() == lastLink.getUrl())
    {
        lastLink = link;
        jumpToCurrentAnchor();
        return true;
    }

    const auto lastAnchor = lastLink.getAnchor();
    lastLink = link;

    for (const auto& r : linkResolvers)
        if (r->linkWasClicked(link))
            return true;

    setNewText(resolveLink(link).replace("\r\n", "\n"));

    if (link.getAnchor().isEmpty() || link.getAnchor() != lastAnchor)
        jumpToCurrentAnchor();

    return true;
}

void MarkdownParser::setNewText(const juce::String&) {}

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

void MarkdownParser::setLinkResolver(LinkResolver* newResolver)
{
    insertByPriority(linkResolvers, newResolver);
}

void MarkdownParser::clearResolvers()
{
    linkResolvers.clear();
    imageProviders.clear();
}

MarkdownParser::LinkResolver* MarkdownParser::getLinkResolver(int index) const
{
    return juce::isPositiveAndBelow(index, getNumLinkResolvers()) ? linkResolvers[(size_t)index].get() : nullptr;
}

MarkdownParser::ContentFooter::ContentFooter(MarkdownParser& p, const MarkdownStyle& s, const juce::String& footerText,
                                             const MarkdownLink& next, const juce::String& nextTitle)
    : parser(&p), style(s), text(footerText), nextLink(next), nextPageTitle(nextTitle)
{
}

void MarkdownParser::setImageProvider(ImageProvider* newProvider)
{
    insertByPriority(imageProviders, newProvider);
}

juce::Image MarkdownParser::getImage(const MarkdownLink& link, float width)
{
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

void MarkdownParser::getImageWidthFromLink(const MarkdownLink& link, float& width)
{
    const auto s = link.getExtraString();

    if (s.isEmpty())
        return;

    float v = 0.0f;

    if (s.containsChar('%'))
        v = -s.upToFirstOccurrenceOf("%", false, false).getFloatValue() / 100.0f;
    else if (s.contains("px"))
        v = s.upToFirstOccurrenceOf("px", false, false).getFloatValue();
    else
        v = s.getFloatValue();

    const float target = v <= 0.0f ? width * -v : v;
    width = std::min(target, width);
}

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
