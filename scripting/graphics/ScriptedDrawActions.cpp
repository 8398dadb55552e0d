/*
 * Carries out recorded paint commands: a perform call replays stored parameters into a
 * juce::Graphics, or into a PostActionRenderer for pixel effects. Colour, opacity, gradient, font
 * and transform actions draw nothing themselves but change the context for the actions after them,
 * so the order of the list matters. Text shadows keep their rendered mask between calls, while
 * path shadows are rendered anew each time. The shader action compiles its program when needed,
 * draws through OpenGL and can read the pixels back, so that a screenshot render has an image to
 * show in place of live drawing.
 */
#include "scripting/graphics/ScriptedDrawActions.h"
#include "core/util/StoredNumber.h"
#include "scripting/graphics/SVGObject.h"
#include "scripting/graphics/ScriptShader.h"
#include "ui/data/Spectrum2D.h"
#include "ui/raster/ImageNeighbourhoodPasses.h"

#include <juce_opengl/juce_opengl.h>

namespace runa
{
namespace ScriptedDrawActions
{

void fillAll::perform(juce::Graphics& g)
{
    g.fillAll(colour);
}

void setColour::perform(juce::Graphics& g)
{
    g.setColour(colour);
}

void setOpacity::perform(juce::Graphics& g)
{
    // Changes the alpha of the fill in use, so it has to come after setColour or setGradientFill,
    // which replace that fill along with its alpha.
    g.setOpacity(alpha);
}

void setGradientFill::perform(juce::Graphics& g)
{
    g.setGradientFill(gradient);
}

void setFont::perform(juce::Graphics& g)
{
    g.setFont(font);
}

void fillRect::perform(juce::Graphics& g)
{
    g.fillRect(area);
}

void drawRect::perform(juce::Graphics& g)
{
    g.drawRect(area, borderSize);
}

// Picks one of three routes by the corner flags: all four set uses JUCE's direct call, some set
// builds a path with just those corners round, and none set falls back to a plain rectangle that
// ignores cornerSize.
void fillRoundedRect::perform(juce::Graphics& g)
{
    if (corners.allCorners)
    {
        g.fillRoundedRectangle(area, cornerSize);
    }
    else if (corners.any())
    {
        juce::Path p;
        p.addRoundedRectangle(area.getX(), area.getY(), area.getWidth(), area.getHeight(), cornerSize, cornerSize,
                              corners.topLeft, corners.topRight, corners.bottomLeft, corners.bottomRight);
        g.fillPath(p);
    }
    else
    {
        g.fillRect(area);
    }
}

void drawRoundedRectangle::perform(juce::Graphics& g)
{
    if (corners.allCorners)
    {
        g.drawRoundedRectangle(area, cornerSize, borderSize);
    }
    else if (corners.any())
    {
        juce::Path p;
        p.addRoundedRectangle(area.getX(), area.getY(), area.getWidth(), area.getHeight(), cornerSize, cornerSize,
                              corners.topLeft, corners.topRight, corners.bottomLeft, corners.bottomRight);
        // A stroke is centred on its path, while drawRect keeps its border inside the area. With
        // borderSize 4 this branch reaches 2 outside the area and 2 inside; the square branch
        // below puts all 4 inside.
        g.strokePath(p, juce::PathStrokeType(borderSize));
    }
    else
    {
        g.drawRect(area, borderSize);
    }
}

void fillEllipse::perform(juce::Graphics& g)
{
    g.fillEllipse(area);
}

void drawEllipse::perform(juce::Graphics& g)
{
    g.drawEllipse(area, lineThickness);
}

void drawLine::perform(juce::Graphics& g)
{
    g.drawLine(line, lineThickness);
}

void drawHorizontalLine::perform(juce::Graphics& g)
{
    g.drawHorizontalLine(y, left, right);
}

void drawVerticalLine::perform(juce::Graphics& g)
{
    g.drawVerticalLine(x, top, bottom);
}

void drawText::perform(juce::Graphics& g)
{
    // The last argument shortens a text that is too wide with an ellipsis.
    g.drawText(text, area, just, true);
}

// Reads one number of a script array. A value that isn't an array, or one that is too short, gives
// 0 instead of an error, so an array of three numbers yields an area with height 0.
int drawFittedText::element(const juce::var& v, int i)
{
    if (auto* a = v.getArray())
        if (juce::isPositiveAndBelow(i, a->size()))
            return StoredNumber::toInt(a->getReference(i));

    return 0;
}

drawFittedText::drawFittedText(const juce::String& t, const juce::var& r, juce::Justification j, int lines, float scale)
    : text(t), area{element(r, 0), element(r, 1), element(r, 2), element(r, 3)}, just(j), maxLines(lines),
      minimumHorizontalScale(scale)
{
}

void drawFittedText::perform(juce::Graphics& g)
{
    g.drawFittedText(text, area[0], area[1], area[2], area[3], just, maxLines, minimumHorizontalScale);
}

void drawMultiLineText::perform(juce::Graphics& g)
{
    // baselineY is where the first line's baseline sits, not its top, so the letters rise above
    // it.
    g.drawMultiLineText(text, startX, baselineY, maximumLineWidth, just, leading);
}

// Draws the glyphs as a path into a one-channel mask, blurs it and reports through topLeft where
// the mask belongs. An area of 100 x 20 at (10, 10) with radius 8 and spread 2 gets a margin of 8
// + 2 + 2 = 12, so the mask is 124 x 44 and topLeft is (-2, -2). An invalid image means there is
// nothing to draw; topLeft is then left as it was.
juce::Image drawTextShadow::renderShadowMask(const juce::String& text, const juce::Font& font,
                                             juce::Rectangle<float> area, juce::Justification just,
                                             const ShadowParameters& p, juce::Point<int>& topLeft)
{
    juce::GlyphArrangement glyphs;
    glyphs.addJustifiedText(font, text, area.getX(), area.getY(), area.getWidth(), just);
    // vertical placement as drawText does it
    glyphs.justifyGlyphs(0, glyphs.getNumGlyphs(), area.getX(), area.getY(), area.getWidth(), area.getHeight(), just);

    juce::Path outline;
    glyphs.createPath(outline);

    const int radius = juce::jlimit(0, 100, p.radius);
    const int spread = juce::jlimit(-50, 50, p.spread);
    const int margin = radius + juce::jmax(0, spread) + 2;
    const auto bounds = area.getSmallestIntegerContainer().expanded(margin);

    // The upper limit keeps a huge area from asking for an equally huge bitmap.
    if (bounds.getWidth() <= 0 || bounds.getHeight() <= 0 || bounds.getWidth() > 8192 || bounds.getHeight() > 8192)
        return {};

    topLeft = bounds.getPosition();
    // Moves the outline into the mask's own coordinates, where pixel (0, 0) stands for topLeft.
    outline.applyTransform(
        juce::AffineTransform::translation(static_cast<float>(-topLeft.x), static_cast<float>(-topLeft.y)));

    juce::Image glyphMask(juce::Image::SingleChannel, bounds.getWidth(), bounds.getHeight(), true);
    {
        // The inner scope ends this context, and so its drawing, before the pixels are read
        // further down.
        juce::Graphics mg(glyphMask);
        mg.setColour(juce::Colours::white);
        mg.fillPath(outline);
    }

    // A copy takes the offset, since glyphMask has to keep the glyphs at their real place for the
    // clipping of an inner shadow.
    auto shape = outline;
    shape.applyTransform(
        juce::AffineTransform::translation(static_cast<float>(p.offset.x), static_cast<float>(p.offset.y)));

    juce::Image shadow(juce::Image::SingleChannel, bounds.getWidth(), bounds.getHeight(), true);
    {
        juce::Graphics sg(shadow);
        sg.setColour(juce::Colours::white);
        sg.fillPath(shape);

        // Half of a stroke lies outside the outline, hence the doubling: spread 3 gives a stroke
        // of 6 and grows the shape by 3 pixels on each side.
        if (spread > 0)
            sg.strokePath(shape, juce::PathStrokeType(2.0f * static_cast<float>(spread)));
    }

    if (p.inner)
    {
        // the shade falls in from outside the moved glyphs
        const juce::Image::BitmapData sd(shadow, juce::Image::BitmapData::readWrite);

        for (int y = 0; y < sd.height; ++y)
            for (int x = 0; x < sd.width; ++x)
            {
                auto* px = sd.getPixelPointer(x, y);
                *px = static_cast<juce::uint8>(255 - *px);
            }
    }

    // For an inner shadow this must sit between the inversion and the clipping: the blur carries
    // the shade across the glyph edge, and the clipping then removes what lies outside. Clipping
    // first would let the blur spill out again.
    blurImage(shadow, radius);

    if (p.inner)
    {
        // only inside the glyphs
        const juce::Image::BitmapData sd(shadow, juce::Image::BitmapData::readWrite);
        const juce::Image::BitmapData md(glyphMask, juce::Image::BitmapData::readOnly);

        for (int y = 0; y < sd.height; ++y)
            for (int x = 0; x < sd.width; ++x)
            {
                // Multiplies two coverages in the range 0 to 255: 128 and 128 give 16384 / 255 =
                // 64, and full glyph coverage leaves the shade as it is. The product is an int, so
                // it doesn't overflow a byte.
                auto* s = sd.getPixelPointer(x, y);
                *s = static_cast<juce::uint8>((*s * *md.getPixelPointer(x, y)) / 255);
            }
    }

    return shadow;
}

void drawTextShadow::perform(juce::Graphics& g)
{
    const auto font = g.getCurrentFont();

    // Only the font is compared, as it comes from the context and can differ between calls. Text,
    // area, justification and parameters must therefore stay as they are once a mask exists. A
    // failed mask is tried again on each call.
    if (!cachedMask.isValid() || !(font == cachedFont))
    {
        cachedFont = font;
        cachedMask = renderShadowMask(text, font, area, just, params, cachedTopLeft);
    }

    if (!cachedMask.isValid())
        return;

    g.saveState();
    g.setColour(params.colour);
    // The last argument uses the mask as a stencil for the current colour. Saving the state around
    // it keeps the shadow colour from leaking into later actions.
    g.drawImageAt(cachedMask, cachedTopLeft.x, cachedTopLeft.y, true);
    g.restoreState();
}

void drawImage::perform(juce::Graphics& g)
{
    // Takes a horizontal strip of the image, such as one frame of a film strip. With an area of 50
    // x 50, scale 2 and yOffset 300, rows 300 to 399 are drawn at full image width into the 50 x
    // 50 target. The casts cut off fractions.
    g.drawImage(image, static_cast<int>(area.getX()), static_cast<int>(area.getY()), static_cast<int>(area.getWidth()),
                static_cast<int>(area.getHeight()), 0, yOffset, image.getWidth(),
                static_cast<int>(scale * area.getHeight()), false);
}

void drawImageWithin::perform(juce::Graphics& g)
{
    g.drawImageWithin(image, static_cast<int>(area.getX()), static_cast<int>(area.getY()),
                      static_cast<int>(area.getWidth()), static_cast<int>(area.getHeight()), placement, false);
}

void fillPath::perform(juce::Graphics& g)
{
    g.fillPath(path);
}

void drawPath::perform(juce::Graphics& g)
{
    g.strokePath(path, stroke);
}

void addTransform::perform(juce::Graphics& g)
{
    // Adds to the transform in force and isn't undone here, so it also moves the actions that
    // follow.
    g.addTransform(transform);
}

void drawDropShadow::perform(juce::Graphics& g)
{
    shadow.drawForRectangle(g, area);
}

// Renders the filled path into an image with room for the blur, all in coordinates multiplied by
// the scale factor s. An area of 100 x 40 at (20, 20) with radius 10 and s = 2 gives a 240 x 120
// image placed at (20, 20), with the path fitted to 200 x 80 at (20, 20) inside it and a blur
// radius of 20.
void drawDropShadowFromPath::perform(juce::Graphics& g)
{
    const auto r = static_cast<float>(radius);
    const auto s = getScaleFactor();
    const auto shadowArea =
        juce::Rectangle<float>(area.getX() - r, area.getY() - r, juce::jmax(0.0f, area.getWidth() + 2.0f * r),
                               juce::jmax(0.0f, area.getHeight() + 2.0f * r)) *
        s;

    const auto size = shadowArea.getSmallestIntegerContainer();

    // A path without width or height has to stop here, because scaleToFit divides by both.
    if (size.isEmpty() || path.getBounds().isEmpty() || size.getWidth() > 8192 || size.getHeight() > 8192)
        return;

    // scaleToFit changes the path in place, so a copy is fitted and the stored path stays as
    // recorded for the next call. Proportions aren't kept: the path is stretched to fill the
    // target.
    auto p = path;
    const auto target = juce::Rectangle<float>(r, r, area.getWidth(), area.getHeight()) * s;
    p.scaleToFit(target.getX(), target.getY(), target.getWidth(), target.getHeight(), false);

    juce::Image img(juce::Image::ARGB, size.getWidth(), size.getHeight(), true);
    {
        juce::Graphics ig(img);
        ig.setColour(colour);
        ig.fillPath(p);
    }

    const auto blurRadius = juce::roundToInt(r * s);

    // Also stops a negative radius, which would become a huge number in the cast to unsigned.
    if (blurRadius > 0)
        stackBlurImage(img, static_cast<unsigned int>(blurRadius));

    g.drawImageAt(img, juce::roundToInt(shadowArea.getX()), juce::roundToInt(shadowArea.getY()));
}

void addDropShadowFromAlpha::perform(juce::Graphics& g)
{
    if (mainImage.getWidth() == 0 || mainImage.getHeight() == 0)
        return;

    const auto s = getScaleFactor();
    g.saveState();
    // Cancels the scale factor so that the image is drawn pixel for pixel. The radius is
    // multiplied to make up for it: 8 at s = 2 becomes 16 image pixels, which again look like 8
    // units.
    g.addTransform(juce::AffineTransform::scale(1.0f / s));

    const auto original = shadow.radius;
    shadow.radius = static_cast<int>(static_cast<float>(original) * s);

    // The cast cuts off fractions, so radius 1 at s = 0.5 becomes 0 and no shadow is drawn.
    if (shadow.radius > 0)
        shadow.drawForImage(g, mainImage);

    // Without this the radius would grow with each repaint, 8, 16, 32 and so on at s = 2.
    shadow.radius = original;
    g.restoreState();
}

void drawRepaintMarker::perform(juce::Graphics& g)
{
    // A new random hue on each call makes a repaint visible as a change of tint; the low alpha
    // leaves the content readable.
    g.fillAll(juce::Colour::fromHSV(juce::Random::getSystemRandom().nextFloat(), 0.33f, 0.5f, 0.3f));
}

void drawSVG::perform(juce::Graphics& g)
{
    // Any other kind of object, or none at all, simply draws nothing.
    if (auto* svg = dynamic_cast<ScriptingObjects::SVGObject*>(svgObject.getObject()))
        svg->draw(g, bounds, opacity);
}

void drawFFTSpectrum::perform(juce::Graphics& g)
{
    if (!image.isValid())
        return;

    // nearbyint rounds to the nearest whole number where a bare cast would cut off; halves go to
    // the even one by default, so 2.5 becomes 2 and 3.5 becomes 4.
    const auto r = juce::Rectangle<int>(
        static_cast<int>(std::nearbyint(area.getX())), static_cast<int>(std::nearbyint(area.getY())),
        static_cast<int>(std::nearbyint(area.getWidth())), static_cast<int>(std::nearbyint(area.getHeight())));

    g.saveState();
    // The clamp keeps the cast within JUCE's three quality levels; a quality of 7 is drawn as 2.
    Spectrum2D::draw(g, image, r, static_cast<juce::Graphics::ResamplingQuality>(juce::jlimit(0, 2, quality)));
    g.restoreState();
}

addShader::addShader(DrawActions::Handler* h, ScriptingObjects::ScriptShader* s, juce::Rectangle<int> r)
    : handler(h), shader(s), area(r)
{
}

addShader::~addShader() = default;

juce::Image addShader::getCachedBuffer() const
{
    // Guards only the copy of the handle. A juce::Image shares its pixels, and readBack replaces
    // the buffer with a new image instead of writing into the old one, so the result stays
    // unchanged after the lock is released.
    const std::lock_guard<std::mutex> sl(bufferLock);
    return cachedBuffer;
}

void addShader::perform(juce::Graphics& g)
{
    using namespace juce::gl;

    auto* h = handler.get();

    if (h == nullptr)
        return;

    // A counted reference keeps the script object alive until this call is done.
    const juce::ReferenceCountedObjectPtr<ScriptingObjects::ScriptShader> s(shader.get());

    if (s == nullptr)
        return;

    // a copy: a source change meanwhile leaves this wrapper alive
    const auto state = s->getDrawState();

    if (state.shader == nullptr)
        return;

    const auto scale = h->getScaleFactor();

    // Draws the last captured image instead of running the shader. That image is in physical
    // pixels, so it is scaled down first and moved to the area afterwards: 400 pixels at scale 2
    // cover 200 units, and the area's position isn't scaled.
    if (ScriptingObjects::ScriptShader::isScreenshotRenderActive())
    {
        const auto img = s->getCapturedImage();

        if (img.isValid())
            g.drawImageTransformed(img,
                                   juce::AffineTransform::scale(1.0f / scale)
                                       .translated(static_cast<float>(area.getX()), static_cast<float>(area.getY())));
        return;
    }

    auto& context = g.getInternalContext();
    // Both tests are needed: a software renderer can draw into an image on a thread that has a
    // current OpenGL context.
    const bool isOpenGL = juce::OpenGLContext::getCurrentContext() != nullptr &&
                          dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*>(&context) == nullptr;

    // Compiling needs the live context; without OpenGL a failure is stored as the result instead.
    if (state.dirty)
    {
        s->collectDriverStatistics();
        auto r = isOpenGL ? state.shader->checkCompilation(context) : juce::Result::fail("Unknown Error");

        if (r.failed() && r.getErrorMessage().isEmpty())
            r = juce::Result::fail("Unknown Error");

        s->storeCompileResult(state.shader, r);
    }

    if (isOpenGL && s->compiledOk())
    {
        s->setDrawBounds(h->getGlobalBounds(), scale);
        s->setAreaBounds(area);

        // JUCE's renderer works in the same context, so the blend state is read before it is
        // changed and put back after fillRect. Otherwise whatever is drawn next would blend with
        // the shader's factors.
        const GLboolean wasBlending = glIsEnabled(GL_BLEND);
        GLint previousSource = GL_ONE, previousDestination = GL_ZERO;
        glGetIntegerv(GL_BLEND_SRC_ALPHA, &previousSource);
        glGetIntegerv(GL_BLEND_DST_ALPHA, &previousDestination);

        if (state.blendEnabled)
        {
            glEnable(GL_BLEND);
            glBlendFunc(static_cast<GLenum>(state.blendSource), static_cast<GLenum>(state.blendDestination));
        }

        state.shader->fillRect(context, area);

        if (state.blendEnabled)
        {
            if (wasBlending == GL_FALSE)
                glDisable(GL_BLEND);
            else
                glEnable(GL_BLEND);

            glBlendFunc(static_cast<GLenum>(previousSource), static_cast<GLenum>(previousDestination));
        }
    }

    // Has to follow fillRect, as it copies what is in the framebuffer at that moment.
    if (isOpenGL && s->needsPixelReadback())
        readBack(*h);

    // Runs even when nothing was read back, and then passes on the buffer of an earlier call or an
    // invalid image if there was none.
    s->publishCapturedImage(getCachedBuffer());
}

void addShader::readBack(const DrawActions::Handler& h)
{
    using namespace juce::gl;

    const auto r = h.getScreenshotBounds(area);

    if (r.isEmpty())
        return;

    juce::Image img(juce::Image::RGB, r.getWidth(), r.getHeight(), false);

    {
        const juce::Image::BitmapData d(img, juce::Image::BitmapData::writeOnly);

        glFinish();
        // rows of JUCE's RGB images are padded to four bytes, as OpenGL packs them by default
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        // With that packing a row of 5 pixels, 15 bytes, takes up 16, and OpenGL and the image
        // agree on where the next row starts.
        glReadPixels(r.getX(), r.getY(), r.getWidth(), r.getHeight(), GL_BGR, GL_UNSIGNED_BYTE, d.data);

        // OpenGL's rows run bottom to top
        juce::HeapBlock<juce::uint8> row(static_cast<size_t>(d.lineStride));

        // Swaps rows from the outside in and stops at the middle: with 5 rows, 0 and 4 then 1 and
        // 3 change places, and row 2 stays.
        for (int y = 0; y < d.height / 2; ++y)
        {
            auto* a = d.getLinePointer(y);
            auto* b = d.getLinePointer(d.height - 1 - y);
            std::memcpy(row, a, static_cast<size_t>(d.lineStride));
            std::memcpy(a, b, static_cast<size_t>(d.lineStride));
            std::memcpy(b, row, static_cast<size_t>(d.lineStride));
        }
    }

    // Taken only for the handover, so that getCachedBuffer never waits for the slow read and flip
    // above.
    const std::lock_guard<std::mutex> sl(bufferLock);
    cachedBuffer = img;
}

//==============================================================================
void blurImage(juce::Image& img, int radius)
{
    // Repeats a simple box average three times along rows and columns, which comes close to a
    // Gaussian blur. The cost per pixel doesn't depend on the radius, since the window sum is
    // updated instead of being added up anew.
    if (radius <= 0 || !img.isValid())
        return;

    const juce::Image::BitmapData d(img, juce::Image::BitmapData::readWrite);
    const int channels = d.pixelStride;
    const int w = d.width, h = d.height;
    // Half the reach per round, as three rounds add up: radius 8 gives r = 5 and a window of 11
    // pixels. The cap keeps r from exceeding the longer side.
    const int r = juce::jmin(radius / 2 + 1, juce::jmax(w, h));
    std::vector<int> line(static_cast<size_t>(juce::jmax(w, h)));

    auto pass = [&](int count, int length, auto pixel)
    {
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < count; ++i)
            {
                // Works from a copy of the line, because the pixels are overwritten while the
                // sliding sum still needs their old values.
                for (int k = 0; k < length; ++k)
                    line[static_cast<size_t>(k)] = pixel(i, k)[c];

                int sum = 0;
                const int window = 2 * r + 1;

                // Positions outside the line count as 0; the clamp merely keeps the index valid.
                // As the divisor stays the full window, edges fade: 30, 30, 30 with r = 1 becomes
                // 20, 30, 20.
                for (int k = -r; k <= r; ++k)
                    sum += line[static_cast<size_t>(juce::jlimit(0, length - 1, k))] * (k >= 0 && k < length ? 1 : 0);

                for (int k = 0; k < length; ++k)
                {
                    pixel(i, k)[c] = static_cast<juce::uint8>(sum / window);
                    const int out = k - r, in = k + r + 1;

                    if (out >= 0)
                        sum -= line[static_cast<size_t>(out)];

                    if (in < length)
                        sum += line[static_cast<size_t>(in)];
                }
            }
    };

    for (int n = 0; n < 3; ++n)
    {
        // The first lambda argument picks the line and the second the position along it, so the
        // same pass does rows here and columns in the next call.
        pass(h, w, [&](int y, int x) { return d.getPixelPointer(x, y); });
        pass(w, h, [&](int x, int y) { return d.getPixelPointer(x, y); });
    }
}

} // namespace ScriptedDrawActions

namespace ScriptedPostDrawActions
{

void guassianBlur::perform(PostActionRenderer& r)
{
    r.gaussianBlur(amount);
}

void boxBlur::perform(PostActionRenderer& r)
{
    r.boxBlur(amount);
}

void desaturate::perform(PostActionRenderer& r)
{
    r.desaturate();
}

void applyHSL::perform(PostActionRenderer& r)
{
    r.applyHSL(hue, saturation, lightness);
}

void applyGamma::perform(PostActionRenderer& r)
{
    r.applyGamma(gamma);
}

void applyGradientMap::perform(PostActionRenderer& r)
{
    // Two stops, dark at position 0 and bright at position 1; swapping the colours reverses the
    // gradient.
    r.applyGradientMap(juce::ColourGradient(darkColour, 0.0f, 0.0f, brightColour, 1.0f, 0.0f, false));
}

void applySharpness::perform(PostActionRenderer& r)
{
    r.applySharpness(delta);
}

void applySepia::perform(PostActionRenderer& r)
{
    r.applySepia();
}

// Paints into a juce::Graphics through the handler, unlike its neighbours, which go to the
// renderer. Once the handler is gone it does nothing.
void addNoise::perform(juce::Graphics& g)
{
    if (auto* h = handler.get())
        h->drawNoise(g, area, alpha, monochrome, scale);
}

void applyVignette::perform(PostActionRenderer& r)
{
    r.applyVignette(amount, radius, falloff);
}

void applyMask::perform(PostActionRenderer& r)
{
    // The path is scaled to the renderer's pixels, so at s = 2 the point (50, 20) lands on (100,
    // 40). Scaling a copy keeps the stored path from growing with each call.
    auto p = path;
    const auto s = r.getScaleFactor();

    if (s != 1.0f)
        p.applyTransform(juce::AffineTransform::scale(s));

    r.applyMask(p, invert, false);
}

} // namespace ScriptedPostDrawActions
} // namespace runa
