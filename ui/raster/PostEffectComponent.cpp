/*
 * Builds the component's picture in one pass: prepare a backdrop, paint the content over it, run
 * the effects, draw the result. The image is kept between paints and cleared for reuse while the
 * size stays the same, unless a parent snapshot replaces it.
 */
#include "ui/raster/PostEffectComponent.h"

namespace runa
{

void PostEffectComponent::paint(juce::Graphics& g)
{
    // Set while the parent is painted for the snapshot, which keeps this component out of its own
    // backdrop.
    if (painting)
        return;

    const int w = getWidth(), h = getHeight();
    auto* parent = getParentComponent();

    if (useParentSnapshot && parent != nullptr)
    {
        // painting the parent paints this component again
        const juce::ScopedValueSetter<bool> guard(painting, true);
        cachedImage =
            parent->createComponentSnapshot(getBoundsInParent().getIntersection(parent->getLocalBounds()), true, 1.0f);
    }
    else if (cachedImage.isValid() && cachedImage.getWidth() == w && cachedImage.getHeight() == h)
        cachedImage.clear(getLocalBounds());
    else
        cachedImage = w > 0 && h > 0 ? juce::Image(juce::Image::ARGB, w, h, true) : juce::Image();

    if (!cachedImage.isValid())
        return;

    {
        // The graphics context ends with this block, before the effects open the pixels directly.
        juce::Graphics ig(cachedImage);
        paintContent(ig);
    }

    {
        // Destroyed before the image is drawn, which closes its bitmap.
        PostActionRenderer r(scratchList, cachedImage, 1.0f);
        r.reserveScratchSlots(numScratchSlots);
        applyPostEffects(r);
    }

    g.drawImageAt(cachedImage, 0, 0);
}

} // namespace runa
