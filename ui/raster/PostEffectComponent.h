#pragma once

#include "ui/raster/PostActionRenderer.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

/** A component that paints its content into a cached image, post-processes
    the image and draws it. With the parent snapshot set, the content is
    painted over a snapshot of what the parent shows under the component. */
class PostEffectComponent : public juce::Component
{
public:
    void paint(juce::Graphics& g) override;

    void setUseParentSnapshot(bool shouldUse) { useParentSnapshot = shouldUse; }

    /** Scratch slots reserved before the post effects run. */
    void setNumScratchSlots(int n) { numScratchSlots = n; }

    virtual void paintContent(juce::Graphics& g) = 0;
    virtual void applyPostEffects(PostActionRenderer& r) = 0;

private:
    bool painting = false;
    bool useParentSnapshot = false;
    int numScratchSlots = 0;
    juce::Image cachedImage;
    PostActionRenderer::ScratchList scratchList;
};

} // namespace runa
