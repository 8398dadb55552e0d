/*
 * Draws the drop or inner shadows of a path from cached, blurred images. setShadows stores a
 * clamped list and marks the cache stale when the list changed; render moves the path to a local
 * origin and calls rebuild if the list, the shape or the inner flag differs from last time.
 * rebuild has createMask produce a blurred coverage mask for each visible shadow and tints it with
 * the shadow's colour. The inner argument of render, not the field in ShadowParameters, selects
 * the kind, so alternating it on one object rebuilds on each call.
 */
#include "css/ShadowRenderer.h"

#include <cmath>

namespace runa
{
namespace simple_css
{
namespace
{
// Shadows past these sizes are clamped; a mask past the pixel cap is not drawn.
constexpr int maxRadius = 512;
constexpr int maxSpread = 2048;
// A mask of 4096 by 2048 pixels just reaches this cap and is still drawn.
constexpr int maxMaskPixels = 8 * 1024 * 1024;

// Bounds the arithmetic in rebuild: the largest margin is 2 * 512 + 2048 + 100000 + 2 = 103074, so
// the mask's sides fit an int.
ShadowParameters clampShadow(ShadowParameters s)
{
    s.radius = juce::jlimit(0, maxRadius, s.radius);
    s.spread = juce::jlimit(-maxSpread, maxSpread, s.spread);
    s.offset = {juce::jlimit(-100000, 100000, s.offset.x), juce::jlimit(-100000, 100000, s.offset.y)};
    return s;
}

// Order counts, since it decides which shadow lies on top.
bool sameShadows(const std::vector<ShadowParameters>& a, const std::vector<ShadowParameters>& b)
{
    if (a.size() != b.size())
        return false;

    for (size_t i = 0; i < a.size(); i++)
        if (a[i].colour != b[i].colour || a[i].radius != b[i].radius || a[i].offset != b[i].offset ||
            a[i].spread != b[i].spread || a[i].inner != b[i].inner)
            return false;

    return true;
}

// Three box passes whose widths approximate a Gaussian of the given deviation.
std::array<int, 3> boxRadiiForGauss(float sigma)
{
    constexpr int n = 3;
    // Example for sigma 4: ideal is 8.06, lower goes from 8 to 7, upper is 9, mIdeal is 1.5 and m
    // is 2. The widths 7, 7 and 9 give the radii 3, 3 and 4.
    const auto ideal = std::sqrt(12.0f * sigma * sigma / n + 1.0f);
    auto lower = static_cast<int>(std::floor(ideal));

    // Widths must be odd so that a box is centred on its pixel.
    if (lower % 2 == 0)
        lower--;

    const auto upper = lower + 2;
    const auto mIdeal =
        (12.0f * sigma * sigma - n * lower * lower - 4.0f * n * lower - 3.0f * n) / (-4.0f * lower - 4.0f);
    const auto m = juce::roundToInt(mIdeal);

    std::array<int, 3> radii{};

    for (int i = 0; i < n; i++)
        radii[static_cast<size_t>(i)] = ((i < m ? lower : upper) - 1) / 2;

    return radii;
}

// One running-sum box pass along rows (stride 1) or columns, edges clamped.
void boxPass(std::vector<float>& data, std::vector<float>& line, int w, int h, int r, bool horizontal)
{
    // Radius 0 means a box one pixel wide, which changes nothing.
    if (r <= 0)
        return;

    const auto count = horizontal ? h : w;
    const auto length = horizontal ? w : h;
    const auto step = horizontal ? 1 : w;
    const auto scale = 1.0f / static_cast<float>(2 * r + 1);
    line.resize(static_cast<size_t>(length));

    for (int i = 0; i < count; i++)
    {
        auto* start = data.data() + (horizontal ? i * w : i);

        // The results overwrite data in place, so the sums must read from this copy.
        for (int j = 0; j < length; j++)
            line[static_cast<size_t>(j)] = start[j * step];

        auto at = [&](int j) { return line[static_cast<size_t>(juce::jlimit(0, length - 1, j))]; };

        auto sum = 0.0f;

        for (int j = -r; j <= r; j++)
            sum += at(j);

        for (int j = 0; j < length; j++)
        {
            start[j * step] = sum * scale;
            sum += at(j + r + 1) - at(j - r);
        }
    }
}
} // namespace

bool ShadowRenderer::setShadows(const std::vector<ShadowParameters>& list)
{
    std::vector<ShadowParameters> clamped;
    clamped.reserve(list.size());

    for (const auto& s : list)
        clamped.push_back(clampShadow(s));

    // The stored list is clamped, so the new one must be too before they are compared; otherwise a
    // radius of 600, stored as 512, would count as a change each time.
    if (sameShadows(clamped, shadows))
        return false;

    shadows = std::move(clamped);
    valid = false;
    return true;
}

// The result tells for each pixel how strongly the shadow's colour shows; it is a null image for
// an empty or oversized area. origin is where the shape's local origin lands in the mask, before
// the shadow's offset is added.
juce::Image ShadowRenderer::createMask(const juce::Path& shape, juce::Point<int> origin, int width, int height,
                                       const ShadowParameters& s, bool inner)
{
    // Multiplied in 64 bits, as the product of two int sides could overflow before it is compared.
    if (width <= 0 || height <= 0 || static_cast<juce::int64>(width) * height > maxMaskPixels)
        return {};

    // drawn opaque so that a shrinking stroke can overwrite the fill
    juce::Image coverage(juce::Image::RGB, width, height, true);

    {
        juce::Graphics g(coverage);
        // White marks where the shadow shows: inside the shape for a drop shadow, around it for an
        // inner one.
        const auto outside = inner ? juce::Colours::white : juce::Colours::black;
        const auto hole = inner ? juce::Colours::black : juce::Colours::white;
        g.fillAll(outside);

        auto p = shape;
        p.applyTransform(juce::AffineTransform::translation(static_cast<float>(origin.x + s.offset.x),
                                                            static_cast<float>(origin.y + s.offset.y)));
        g.setColour(hole);
        g.fillPath(p);

        if (s.spread != 0)
        {
            // a positive spread grows the shadow's shape, which for an inner one shrinks the hole
            const auto grows = s.spread > 0;
            // With spread 3 a drop shadow strokes in white and grows, and an inner one also
            // strokes in white, which narrows its black hole. With -3 both stroke in black.
            g.setColour(grows != inner ? hole : outside);
            // Half of the stroke lies on each side of the outline, hence twice the spread.
            g.strokePath(
                p, juce::PathStrokeType(2.0f * static_cast<float>(std::abs(s.spread)), juce::PathStrokeType::curved));
        }
    }

    std::vector<float> values(static_cast<size_t>(width) * static_cast<size_t>(height));

    {
        const juce::Image::BitmapData src(coverage, juce::Image::BitmapData::readOnly);

        // The picture is grey, so a single channel carries the coverage.
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++)
                values[static_cast<size_t>(y * width + x)] = src.getPixelColour(x, y).getFloatRed();
    }

    if (s.radius > 0)
    {
        std::vector<float> line;

        // A box blur is separable, so a row pass and a column pass of equal radius blur in both
        // directions. The deviation is half the shadow's radius.
        for (auto r : boxRadiiForGauss(static_cast<float>(s.radius) * 0.5f))
        {
            boxPass(values, line, width, height, r, true);
            boxPass(values, line, width, height, r, false);
        }
    }

    juce::Image mask(juce::Image::SingleChannel, width, height, true);
    juce::Image::BitmapData dst(mask, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < height; y++)
    {
        auto* row = dst.getLinePointer(y);

        // Rounding errors in the running sums can leave 0 to 1 slightly, and without the limit the
        // narrowing cast would wrap.
        for (int x = 0; x < width; x++)
            row[x * dst.pixelStride] = static_cast<juce::uint8>(
                juce::jlimit(0, 255, juce::roundToInt(values[static_cast<size_t>(y * width + x)] * 255.0f)));
    }

    return mask;
}

// Adds one entry per shadow in list order; a transparent or oversized one keeps a null image,
// which render skips.
void ShadowRenderer::rebuild(const juce::Path& localPath, bool inner)
{
    images.clear();
    rebuilds++;
    const auto bounds = localPath.getBounds();

    for (const auto& s : shadows)
    {
        CachedShadow c;

        if (!s.colour.isTransparent())
        {
            // Room for blur, spread and offset on each side. Radius 4, spread 1 and offset (0, 2)
            // give 8 + 1 + 2 + 2 = 13, so a 100 by 20 shape needs 126 by 46 pixels.
            const auto margin =
                2 * s.radius + std::abs(s.spread) + std::max(std::abs(s.offset.x), std::abs(s.offset.y)) + 2;
            const auto w = static_cast<int>(std::ceil(bounds.getRight())) + 2 * margin;
            const auto h = static_cast<int>(std::ceil(bounds.getBottom())) + 2 * margin;
            const auto mask = createMask(localPath, {margin, margin}, w, h, s, inner);

            if (mask.isValid())
            {
                c.image = juce::Image(juce::Image::ARGB, w, h, true);
                juce::Graphics g(c.image);
                g.setColour(s.colour);
                // The true makes the mask act as alpha for the current colour.
                g.drawImageAt(mask, 0, 0, true);
                c.topLeft = {static_cast<float>(-margin), static_cast<float>(-margin)};
            }
        }

        images.push_back(c);
    }

    valid = true;
}

void ShadowRenderer::render(juce::Graphics& g, const juce::Path& p, bool inner)
{
    if (shadows.empty() || p.isEmpty())
        return;

    const auto bounds = p.getBounds();

    // Must come before rebuild, which converts the bounds to int.
    if (!bounds.isFinite() || std::abs(bounds.getX()) > 100000.0f || std::abs(bounds.getY()) > 100000.0f ||
        bounds.getWidth() > 100000.0f || bounds.getHeight() > 100000.0f)
        return;

    // Whole pixels only, so the fraction stays in the local path: moving a shape from x 10.25 to
    // 15.25 leaves it at 0.25 and reuses the images.
    const juce::Point<float> origin(std::floor(bounds.getX()), std::floor(bounds.getY()));

    auto local = p;
    local.applyTransform(juce::AffineTransform::translation(-origin));

    if (!valid || inner != cachedInner || !(local == cachedPath))
    {
        cachedPath = local;
        cachedInner = inner;
        rebuild(local, inner);
    }

    juce::Graphics::ScopedSaveState sss(g);

    // An inner mask also covers the surroundings of the shape, so drawing is confined to the path
    // itself; the saved state lifts the clip again.
    if (inner)
        g.reduceClipRegion(p);

    // images are drawn with the brush's opacity, which a transparent background leaves at 0
    g.setOpacity(1.0f);

    // the first shadow of a list is on top
    for (auto it = images.rbegin(); it != images.rend(); ++it)
        if (it->image.isValid())
            g.drawImageTransformed(it->image, juce::AffineTransform::translation(origin + it->topLeft));
}

} // namespace simple_css
} // namespace runa
