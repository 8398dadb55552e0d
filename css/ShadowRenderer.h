#pragma once

#include "css/ShadowParser.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace runa
{
namespace simple_css
{

/** Draws the blurred outer or inner shadows of a path and keeps the
    blurred images until the shadows or the path change. The blur is a
    Gaussian of standard deviation radius / 2; a spread grows (or, when
    negative, shrinks) the shape by that many pixels on every side. */
class ShadowRenderer
{
public:
    /** Takes the list; true when the cached images are dropped. */
    bool setShadows(const std::vector<ShadowParameters>& list);

    /** Outer shadows are drawn around the path, inner ones inside it. */
    void render(juce::Graphics& g, const juce::Path& p, bool inner);

    const std::vector<ShadowParameters>& getShadows() const { return shadows; }

    /** How often the blurred images were built, for checking the cache. */
    int getNumRebuilds() const { return rebuilds; }

    /** The one-channel blurred coverage of a shape placed at origin inside
        an image of the given size, for a shadow; exposed for tests. */
    static juce::Image createMask(const juce::Path& shape, juce::Point<int> origin, int width, int height,
                                  const ShadowParameters& s, bool inner);

private:
    struct CachedShadow
    {
        juce::Image image;
        juce::Point<float> topLeft;
    };

    void rebuild(const juce::Path& localPath, bool inner);

    bool cachedInner = false;
    std::vector<ShadowParameters> shadows;
    std::vector<CachedShadow> images;
    juce::Path cachedPath;
    bool valid = false;
    int rebuilds = 0;
};

} // namespace simple_css
} // namespace runa
