/*
 * Draws one strip of a film-strip image, stretched to the component, unless a style sheet draws
 * the image; each setter stores its value and repaints only on a change.
 */
#include "ui/frontend/ImageComponentWithMouseCallback.h"

#include "ui/laf/StyleSheetPanelPainter.h"

namespace runa
{

void ImageComponentWithMouseCallback::setImage(const juce::Image& newImage)
{
    if (newImage != image)
    {
        image = newImage;
        repaint();
    }
}

void ImageComponentWithMouseCallback::setAlpha(float newAlpha)
{
    if (newAlpha != alpha)
    {
        alpha = newAlpha;
        repaint();
    }
}

void ImageComponentWithMouseCallback::setOffset(int newOffset)
{
    if (newOffset != offset)
    {
        offset = newOffset;
        repaint();
    }
}

void ImageComponentWithMouseCallback::setScale(double newScale)
{
    newScale = juce::jmax(0.1, newScale);

    if (newScale != scale)
    {
        scale = newScale;
        repaint();
    }
}

void ImageComponentWithMouseCallback::paint(juce::Graphics& g)
{
    if (!image.isValid() || getWidth() <= 0 || getHeight() <= 0)
        return;

    if (auto* styled = dynamic_cast<StyleSheetPanelPainter*>(&getLookAndFeel()))
        if (styled->drawImageWithCSS(g, *this, image))
            return;

    // The strip has the component's proportions at the image's full width, so both axes scale
    // alike: an image 100 pixels wide in a 50 by 20 component gives 100 * (20 / 50) = 40 rows,
    // counted from offset. The early return above keeps the divisor from being 0.
    const int stripHeight = static_cast<int>(static_cast<double>(image.getWidth()) *
                                             (static_cast<double>(getHeight()) / static_cast<double>(getWidth())));

    g.setOpacity(juce::jlimit(0.0f, 1.0f, alpha));
    g.drawImage(image, 0, 0, getWidth(), getHeight(), 0, offset, image.getWidth(), stripHeight, false);
}

} // namespace runa
