#include "markdown/MarkdownParser.h"

#include <algorithm>

namespace runa
{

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

MarkdownParser::MarkdownParser()
{
    setImageProvider(new ImageProvider(this));
}

MarkdownParser::~MarkdownParser()
{
    masterReference.clear();
}

bool MarkdownParser::gotoLink(const MarkdownLink& link)
{
    lastLink = link;
    return true;
}

MarkdownParser::ContentFooter::ContentFooter(MarkdownParser& p, const MarkdownStyle& s, const juce::String& footerText,
                                             const MarkdownLink& next, const juce::String& nextTitle)
    : parser(&p), style(s), text(footerText), nextLink(next), nextPageTitle(nextTitle)
{
}

void MarkdownParser::setImageProvider(ImageProvider* newProvider)
{
    std::unique_ptr<ImageProvider> owned(newProvider);

    if (owned == nullptr)
        return;

    for (const auto& p : imageProviders)
        if (p->getId() == owned->getId())
            return;

    const auto priority = owned->getPriority();
    auto pos = std::upper_bound(imageProviders.begin(), imageProviders.end(), priority,
                                [](int pr, const std::unique_ptr<ImageProvider>& p) { return pr > p->getPriority(); });

    imageProviders.insert(pos, std::move(owned));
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
