/*
 * Paints the knob, switch, background and meter pictures in code and encodes them as PNG.
 * renderAll() calls a render function for each picture; these make an in-memory image and draw on
 * it through juce::Graphics, mostly by way of the helpers in the inner namespace. The helpers work
 * from back to front, each fill partly covering the one before, so the order of the steps is part
 * of the look. The grain of the wood comes from a fixed seed, so repeated runs draw the same
 * background.
 */
#include "tools/InterfaceImageRenderer.h"

#include <cmath>
#include <cstdint>

namespace runa
{

namespace interface_image_renderer_cpp
{

using juce::Colour;
using juce::ColourGradient;
using juce::Path;
using juce::PathStrokeType;
using juce::Rectangle;

constexpr float pi = juce::MathConstants<float>::pi;

// The knob's travel: 270 degrees, clockwise from 7:30 to 4:30 (0 is 12 o'clock).
constexpr float arcStart = -0.75f * pi;
constexpr float arcEnd = 0.75f * pi;

// Colours are written as alpha, red, green, blue: 0xff in front is opaque, and 0x90 further down
// is about 56 percent.
const Colour amber(0xffc89b5a);
const Colour amberLight(0xffeccb92);
const Colour amberDeep(0xff8a6232);
const Colour cream(0xfff1e6d2);

juce::Image makeImage(int w, int h, bool withAlpha)
{
    // The software image type keeps the pixels in plain memory, so drawing needs no window or
    // graphics card. Passing true clears them, which leaves an ARGB image fully transparent
    // wherever nothing is drawn.
    return juce::Image(withAlpha ? juce::Image::ARGB : juce::Image::RGB, w, h, true, juce::SoftwareImageType());
}

// Angles run clockwise from 12 o'clock and y grows downwards, hence sine for x and minus cosine
// for y. This matches addCentredArc(), so the pointer and the end of the lit arc meet at the same
// angle. At -0.75 pi the point lies below and to the left of the centre, which is 7:30.
juce::Point<float> onCircle(juce::Point<float> centre, float radius, float angle)
{
    return {centre.x + radius * std::sin(angle), centre.y - radius * std::cos(angle)};
}

Path arcPath(juce::Point<float> centre, float radius, float from, float to)
{
    Path p;
    p.addCentredArc(centre.x, centre.y, radius, radius, 0.0f, from, to, true);
    return p;
}

//==============================================================================
// Knob

void drawKnob(juce::Graphics& g, Rectangle<float> area, float value)
{
    const auto size = area.getWidth();
    const auto centre = area.getCentre();
    // A value of 0 gives 7:30, 0.5 gives angle 0 (straight up) and 1 gives 4:30. The value is not
    // limited here, so callers must keep it in 0..1.
    const auto angle = arcStart + value * (arcEnd - arcStart);

    // The proportions scale with the frame: at 100 pixels the arc's radius is 43, the body's 31.5
    // and the cap's about 24.6. Below about 48 pixels the arc's width stops shrinking at 3, so
    // that it stays visible.
    const auto arcRadius = size * 0.43f;
    const auto arcWidth = juce::jmax(3.0f, size * 0.062f);
    const auto bodyRadius = size * 0.315f;
    const auto capRadius = bodyRadius * 0.78f;

    // the recessed track of the value arc
    const auto track = arcPath(centre, arcRadius, arcStart, arcEnd);
    g.setColour(Colour(0xff0a0807));
    g.strokePath(track, PathStrokeType(arcWidth + 1.6f, PathStrokeType::curved, PathStrokeType::rounded));
    g.setColour(Colour(0xff322b26));
    g.strokePath(track, PathStrokeType(arcWidth - 0.6f, PathStrokeType::curved, PathStrokeType::rounded));

    // At 0 the arc has no length and both ends of its gradient would fall on one point, so only
    // the dark track shows.
    if (value > 0.0f)
    {
        const auto lit = arcPath(centre, arcRadius, arcStart, angle);
        const auto end = onCircle(centre, arcRadius, angle);

        g.setColour(amber.withAlpha(0.16f));
        g.strokePath(lit, PathStrokeType(arcWidth * 2.3f, PathStrokeType::curved, PathStrokeType::rounded));

        // The gradient is linear, along the straight line from the arc's start to its end, not
        // around the curve. It is built anew for each value, so the tip is full amber however
        // short the arc is.
        ColourGradient warm(amberDeep, onCircle(centre, arcRadius, arcStart), amber, end, false);
        g.setGradientFill(warm);
        g.strokePath(lit, PathStrokeType(arcWidth - 0.6f, PathStrokeType::curved, PathStrokeType::rounded));

        g.setColour(amberLight.withAlpha(0.55f));
        g.strokePath(lit, PathStrokeType(arcWidth * 0.28f, PathStrokeType::curved, PathStrokeType::rounded));
    }

    // the shadow the body casts, down and a little to the right
    {
        const auto shadowCentre = centre.translated(size * 0.012f, size * 0.035f);
        // The radial fade reaches zero at 1.22 body radii, exactly the edge of the ellipse filled
        // below (2.44 across), so the shadow has no visible rim. Changing one number needs the
        // other changed too.
        ColourGradient shade(Colour(0x90000000), shadowCentre, Colour(0x00000000),
                             shadowCentre.translated(bodyRadius * 1.22f, 0.0f), true);
        shade.addColour(0.72, Colour(0x70000000));
        g.setGradientFill(shade);
        g.fillEllipse(Rectangle<float>(bodyRadius * 2.44f, bodyRadius * 2.44f).withCentre(shadowCentre));
    }

    const auto body = Rectangle<float>(bodyRadius * 2.0f, bodyRadius * 2.0f).withCentre(centre);

    // the knurled skirt: lit from above
    {
        ColourGradient skirt(Colour(0xff5a5048), centre.x, body.getY(), Colour(0xff141110), centre.x, body.getBottom(),
                             false);
        skirt.addColour(0.45, Colour(0xff2c2622));
        g.setGradientFill(skirt);
        g.fillEllipse(body);

        // ridges turn with the knob; one path each for the grooves and their lit edges, shaded from above
        const int ridges = size > 60.0f ? 36 : 28;
        Path grooves, edges;

        for (int i = 0; i < ridges; ++i)
        {
            // Starting from the knob's angle is what turns the ridges from frame to frame. With 36
            // ridges the grooves lie 10 degrees apart, and each lit edge sits half a step, 5
            // degrees, further on.
            const auto a = angle + 2.0f * pi * static_cast<float>(i) / static_cast<float>(ridges);
            const auto b = a + pi / static_cast<float>(ridges);
            grooves.startNewSubPath(onCircle(centre, capRadius + 0.8f, a));
            grooves.lineTo(onCircle(centre, bodyRadius - 0.7f, a));
            edges.startNewSubPath(onCircle(centre, capRadius + 0.8f, b));
            edges.lineTo(onCircle(centre, bodyRadius - 0.9f, b));
        }

        // These gradients are fixed to the body's box and not to the angle, so the light stays
        // overhead while the ridges turn beneath it.
        g.setGradientFill(ColourGradient(Colour(0x59000000), centre.x, body.getY(), Colour(0x8c000000), centre.x,
                                         body.getBottom(), false));
        g.strokePath(grooves, PathStrokeType(size > 60.0f ? 1.1f : 0.9f));
        g.setGradientFill(ColourGradient(Colour(0x1fffffff), centre.x, body.getY(), Colour(0x08ffffff), centre.x,
                                         body.getBottom(), false));
        g.strokePath(edges, PathStrokeType(0.8f));

        ColourGradient rim(Colour(0x55ffffff), centre.x, body.getY(), Colour(0x18000000), centre.x, body.getBottom(),
                           false);
        g.setGradientFill(rim);
        g.drawEllipse(body.reduced(0.5f), 1.0f);
        g.setColour(Colour(0xc0000000));
        g.drawEllipse(body.expanded(0.4f), 0.8f);
    }

    // the cap: a dished face, darker towards its lower edge
    const auto cap = Rectangle<float>(capRadius * 2.0f, capRadius * 2.0f).withCentre(centre);
    {
        // A slightly larger dark disc goes first; the cap then covers all but a ring of 0.9
        // pixels, which separates it from the skirt.
        g.setColour(Colour(0xff0b0908));
        g.fillEllipse(cap.expanded(0.9f));

        ColourGradient face(Colour(0xff3f3732), centre.x - capRadius * 0.35f, centre.y - capRadius * 0.55f,
                            Colour(0xff171412), centre.x + capRadius * 0.5f, centre.y + capRadius * 1.1f, true);
        face.addColour(0.55, Colour(0xff26211d));
        g.setGradientFill(face);
        g.fillEllipse(cap);

        // The highlight fades out 1.1 cap radii below the cap's top, while its ellipse ends at
        // 1.2, so the lower edge of the ellipse doesn't show.
        ColourGradient gloss(Colour(0x24ffffff), centre.x, cap.getY(), Colour(0x00ffffff), centre.x,
                             cap.getY() + capRadius * 1.1f, false);
        g.setGradientFill(gloss);
        g.fillEllipse(cap.reduced(capRadius * 0.1f).withTrimmedBottom(capRadius * 0.7f));

        ColourGradient edge(Colour(0x40ffffff), centre.x, cap.getBottom(), Colour(0x00ffffff), centre.x, cap.getY(),
                            false);
        g.setGradientFill(edge);
        g.drawEllipse(cap.reduced(0.6f), 0.9f);
    }

    // the pointer: a cream line from near the centre to the skirt
    {
        // Drawn last because it crosses from the cap over the ridges; either of them would hide
        // part of it. Its shadow is the same path, 1.4 pixels wider and 0.8 lower.
        Path pointer;
        pointer.startNewSubPath(onCircle(centre, capRadius * 0.30f, angle));
        pointer.lineTo(onCircle(centre, bodyRadius * 0.96f, angle));
        const auto width = juce::jmax(2.2f, size * 0.046f);

        g.setColour(Colour(0x90000000));
        g.strokePath(pointer, PathStrokeType(width + 1.4f, PathStrokeType::curved, PathStrokeType::rounded),
                     juce::AffineTransform::translation(0.0f, 0.8f));
        g.setColour(cream);
        g.strokePath(pointer, PathStrokeType(width, PathStrokeType::curved, PathStrokeType::rounded));
    }
}

//==============================================================================
// Switch

void drawSwitch(juce::Graphics& g, Rectangle<float> frame, bool on)
{
    // The margin of 3 pixels at the sides and 4 above and below holds the glow, which spreads 2.5,
    // so it stays inside the frame and off its neighbour in the strip. A wider glow needs a wider
    // margin.
    const auto track = frame.reduced(3.0f, 4.0f);
    const auto radius = track.getHeight() * 0.5f;

    if (on)
    {
        g.setColour(amber.withAlpha(0.16f));
        // The corner radius grows by as much as the rectangle, which keeps the glow's outline
        // parallel to the track's.
        g.fillRoundedRectangle(track.expanded(2.5f), radius + 2.5f);
        g.setColour(amber.withAlpha(0.12f));
        g.fillRoundedRectangle(track.expanded(1.2f), radius + 1.2f);
    }

    // the slot the thumb runs in
    g.setColour(Colour(0xff080706));
    g.fillRoundedRectangle(track.expanded(0.8f), radius + 0.8f);

    if (on)
    {
        ColourGradient lit(amberLight, track.getX(), track.getY(), amberDeep, track.getX(), track.getBottom(), false);
        lit.addColour(0.45, amber);
        g.setGradientFill(lit);
    }
    else
    {
        ColourGradient dark(Colour(0xff0f0d0c), track.getX(), track.getY(), Colour(0xff26211e), track.getX(),
                            track.getBottom(), false);
        g.setGradientFill(dark);
    }

    g.fillRoundedRectangle(track, radius);

    // the slot's inner shadow along its upper edge
    ColourGradient inner(Colour(on ? 0x50000000 : 0x90000000), track.getX(), track.getY(), Colour(0x00000000),
                         track.getX(), track.getY() + radius, false);
    g.setGradientFill(inner);
    g.fillRoundedRectangle(track.withHeight(radius * 1.2f), radius);

    // the thumb
    const auto thumbSize = track.getHeight() - 3.0f;
    const auto thumbX = on ? track.getRight() - 1.5f - thumbSize : track.getX() + 1.5f;
    const Rectangle<float> thumb(thumbX, track.getY() + 1.5f, thumbSize, thumbSize);

    g.setColour(Colour(0x80000000));
    g.fillEllipse(thumb.translated(0.0f, 1.2f).expanded(0.8f));

    ColourGradient thumbFace(Colour(on ? 0xfff7efe2 : 0xff6a625a), thumb.getCentreX(), thumb.getY(),
                             Colour(on ? 0xffb9ad9d : 0xff2f2a26), thumb.getCentreX(), thumb.getBottom(), false);
    g.setGradientFill(thumbFace);
    g.fillEllipse(thumb);

    g.setColour(Colour(on ? 0x60ffffff : 0x30ffffff));
    g.drawEllipse(thumb.reduced(0.6f), 0.8f);

    // a small lamp in the thumb: dark when off, glowing when on
    const auto lamp = Rectangle<float>(thumbSize * 0.28f, thumbSize * 0.28f).withCentre(thumb.getCentre());

    if (on)
    {
        g.setColour(amber);
        g.fillEllipse(lamp);
        g.setColour(amberLight.withAlpha(0.8f));
        g.fillEllipse(lamp.reduced(lamp.getWidth() * 0.3f));
    }
    else
    {
        g.setColour(Colour(0xff1d1916));
        g.fillEllipse(lamp);
    }
}

//==============================================================================
// Background texture

std::uint32_t hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed)
{
    auto h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}

float lattice(int x, int y, std::uint32_t seed)
{
    // The low 16 bits divided by 65535 give 0 to 1, both ends included.
    return static_cast<float>(hash(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), seed) & 0xffffu) /
           65535.0f;
}

/** Smooth value noise in 0..1 with lattice points one unit apart. */
float valueNoise(float x, float y, std::uint32_t seed)
{
    // Floor rather than a plain cast, which would round negative coordinates towards zero and
    // break the pattern at 0.
    const auto xi = static_cast<int>(std::floor(x));
    const auto yi = static_cast<int>(std::floor(y));
    auto fx = x - static_cast<float>(xi);
    auto fy = y - static_cast<float>(yi);
    // Smoothstep: 0.25 becomes 0.15625, while 0, 0.5 and 1 stay. Its slope is zero at the lattice
    // points, so neighbouring cells join without a crease.
    fx = fx * fx * (3.0f - 2.0f * fx);
    fy = fy * fy * (3.0f - 2.0f * fy);

    const auto top = juce::jmap(fx, lattice(xi, yi, seed), lattice(xi + 1, yi, seed));
    const auto bottom = juce::jmap(fx, lattice(xi, yi + 1, seed), lattice(xi + 1, yi + 1, seed));
    return juce::jmap(fy, top, bottom);
}

// Each layer of noise adds its own small offset to this seed; with equal seeds the layers would
// draw on the same lattice values. Another number gives another piece of wood.
constexpr std::uint32_t textureSeed = 0x51a7e0u;

/** Dark varnished wood: a vertical gradient in the 0xff1e1a17 family, long horizontal grain bent by
    low-frequency noise, fine speckle and a vignette. */
void paintWood(juce::Image& image)
{
    const auto w = image.getWidth();
    const auto h = image.getHeight();
    juce::Image::BitmapData pixels(image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < h; ++y)
    {
        const auto fy = static_cast<float>(y);
        // Falls from 1.06 in the top row to almost 0.86 in the bottom one.
        const auto shade = 1.06f - 0.2f * fy / static_cast<float>(h);

        for (int x = 0; x < w; ++x)
        {
            const auto fx = static_cast<float>(x);

            // grain: rings of a slowly bending log, stretched along x
            const auto bend = valueNoise(fx / 420.0f, fy / 160.0f, textureSeed) * 9.0f +
                              valueNoise(fx / 90.0f, fy / 40.0f, textureSeed + 1) * 1.6f;
            const auto ring = 0.5f + 0.5f * std::sin(fy * 0.21f + bend * 2.0f);
            // The uneven divisors stretch the noise into fibres about 60 pixels long and 1.6 high.
            const auto streak = valueNoise(fx / 60.0f, fy / 1.6f, textureSeed + 2);
            const auto speckle = lattice(x, y, textureSeed + 3);

            const auto dx = (fx - 0.5f * static_cast<float>(w)) / static_cast<float>(w);
            const auto dy = (fy - 0.45f * static_cast<float>(h)) / static_cast<float>(h);
            // Distances are fractions of the width and height, so the darkening is an ellipse that
            // fits the image. Its centre lies above the middle, at 45 percent of the height: the
            // upper corners keep about 0.60 of the light, the lower ones about 0.51.
            const auto vignette = 1.0f - 0.55f * (dx * dx + dy * dy) * 1.6f;

            // Both parts lie in 0..1 and their weights add up to 1, so grain stays within
            // -0.5..0.5 and changes the mean brightness little.
            const auto grain = (ring * ring * 0.55f + streak * 0.45f) - 0.5f;
            const auto level = shade * vignette;

            // 30, 26 and 23 are the bytes 1e, 1a and 17 of the base colour. Red swings most with
            // the grain and blue least, so light fibres turn warmer instead of grey.
            const auto r = (30.0f + grain * 15.0f + (speckle - 0.5f) * 3.0f) * level;
            const auto gr = (26.0f + grain * 11.0f + (speckle - 0.5f) * 2.6f) * level;
            const auto b = (23.0f + grain * 7.5f + (speckle - 0.5f) * 2.2f) * level;

            // Adding 0.5 makes the cast round to the nearest value; the limit keeps it within a
            // byte.
            auto toByte = [](float v) { return static_cast<juce::uint8>(juce::jlimit(0.0f, 255.0f, v + 0.5f)); };
            pixels.setPixelColour(x, y, Colour(toByte(r), toByte(gr), toByte(b)));
        }
    }
}

void drawHeader(juce::Graphics& g, Rectangle<float> area)
{
    // An alpha of c8 lets some of the grain show through, so the wood must already be painted.
    ColourGradient bar(Colour(0xc8181411), area.getX(), area.getY(), Colour(0xc8221d19), area.getX(), area.getBottom(),
                       false);
    g.setGradientFill(bar);
    g.fillRect(area);

    // a brass hairline along the lower edge, fading out towards the sides
    ColourGradient line(amber.withAlpha(0.0f), area.getX(), 0.0f, amber.withAlpha(0.0f), area.getRight(), 0.0f, false);
    line.addColour(0.15, amber.withAlpha(0.55f));
    line.addColour(0.85, amber.withAlpha(0.55f));
    g.setGradientFill(line);
    g.fillRect(area.getX(), area.getBottom() - 2.0f, area.getWidth(), 1.0f);

    g.setColour(Colour(0x14ffffff));
    g.fillRect(area.getX(), area.getY(), area.getWidth(), 1.0f);

    ColourGradient shadow(Colour(0x70000000), 0.0f, area.getBottom() - 1.0f, Colour(0x00000000), 0.0f,
                          area.getBottom() + 10.0f, false);
    g.setGradientFill(shadow);
    // Reaches 10 pixels past the area it was given. For the header, which ends at 84, the brass
    // line is row 82 and the shadow covers rows 83 to 93, still clear of the panels that begin at
    // 100.
    g.fillRect(area.getX(), area.getBottom() - 1.0f, area.getWidth(), 11.0f);
}

void drawGroupFrame(juce::Graphics& g, Rectangle<float> area)
{
    constexpr float corner = 9.0f;
    const auto band = static_cast<float>(InterfaceImageRenderer::captionBandHeight);

    Path outline;
    outline.addRoundedRectangle(area, corner);
    // Comes before the panel, which would otherwise lie under its own shadow; the blur also
    // spreads over the wood outside the area.
    juce::DropShadow(Colour(0x90000000), 14, {0, 5}).drawForPath(g, outline);

    // the panel: a slightly lighter, translucent sheet over the wood
    ColourGradient sheet(Colour(0xc42a2420), area.getX(), area.getY(), Colour(0xc41b1815), area.getX(),
                         area.getBottom(), false);
    g.setGradientFill(sheet);
    g.fillPath(outline);

    // the caption band
    {
        // The band is filled with plain rectangles, and the clip cuts them to the panel's rounded
        // corners. The saved state ends the clip with this block: the outline stroked afterwards
        // straddles the path and would lose its outer half.
        juce::Graphics::ScopedSaveState save(g);
        g.reduceClipRegion(outline);
        const auto bandArea = area.withHeight(band);
        ColourGradient top(Colour(0xff37302a), area.getX(), area.getY(), Colour(0xff2a2420), area.getX(),
                           bandArea.getBottom(), false);
        g.setGradientFill(top);
        g.fillRect(bandArea);

        ColourGradient rule(amber.withAlpha(0.0f), area.getX(), 0.0f, amber.withAlpha(0.0f), area.getRight(), 0.0f,
                            false);
        rule.addColour(0.08, amber.withAlpha(0.5f));
        rule.addColour(0.92, amber.withAlpha(0.5f));
        g.setGradientFill(rule);
        g.fillRect(area.getX(), bandArea.getBottom() - 1.0f, area.getWidth(), 1.0f);

        g.setColour(Colour(0x80000000));
        g.fillRect(area.getX(), bandArea.getBottom(), area.getWidth(), 1.0f);

        ColourGradient under(Colour(0x40000000), 0.0f, bandArea.getBottom() + 1.0f, Colour(0x00000000), 0.0f,
                             bandArea.getBottom() + 9.0f, false);
        g.setGradientFill(under);
        g.fillRect(area.getX(), bandArea.getBottom() + 1.0f, area.getWidth(), 8.0f);
    }

    // edges: a dark outline, a light line just inside along the top
    g.setColour(Colour(0xff0c0a09));
    g.strokePath(outline, PathStrokeType(1.0f));

    Path inner;
    // One pixel further in with a corner smaller by one, so the light line runs parallel to the
    // dark outline.
    inner.addRoundedRectangle(area.reduced(1.0f), corner - 1.0f);
    ColourGradient bevel(Colour(0x30ffffff), area.getX(), area.getY(), Colour(0x06ffffff), area.getX(),
                         area.getBottom(), false);
    bevel.addColour(0.08, Colour(0x0cffffff));
    g.setGradientFill(bevel);
    g.strokePath(inner, PathStrokeType(1.0f));
}

//==============================================================================
// Meter

Rectangle<float> meterWell()
{
    return {0.0f, 0.0f, static_cast<float>(InterfaceImageRenderer::meterWidth),
            static_cast<float>(InterfaceImageRenderer::meterHeight)};
}

/** Where the fill lies inside the back: two pixels in from each side. */
Rectangle<float> meterChannel()
{
    return meterWell().reduced(2.0f);
}

/** The lamps of the meter, from the bottom up: three pixels high, one pixel apart. */
std::vector<Rectangle<float>> meterSegments()
{
    constexpr float pitch = 4.0f;
    const auto channel = meterChannel();
    std::vector<Rectangle<float>> segments;

    // Steps up from the bottom while a whole pitch still fits. A channel from 2 to 22 gets lamps
    // at 18, 14, 10, 6 and 2, each with a free pixel below it; a height that is no multiple of 4
    // leaves the rest empty at the top. The 0.01 keeps the top lamp if rounding puts y just under
    // the edge.
    for (auto y = channel.getBottom() - pitch; y >= channel.getY() - 0.01f; y -= pitch)
        segments.emplace_back(channel.getX(), y, channel.getWidth(), pitch - 1.0f);

    return segments;
}

} // namespace interface_image_renderer_cpp

//==============================================================================

const std::vector<InterfaceImageRenderer::Group>& InterfaceImageRenderer::getGroups()
{
    // Each area is x, y, width and height in pixels of the background. Neighbours are 16 pixels
    // apart: input ends at 236 and bow starts at 252, the upper row ends at 410 and violin starts
    // at 426.
    static const std::vector<Group> groups = {{"header", {0, 0, 1280, 84}},      {"input", {16, 100, 220, 310}},
                                              {"bow", {252, 100, 500, 310}},     {"room", {768, 100, 240, 310}},
                                              {"output", {1024, 100, 240, 310}}, {"violin", {16, 426, 1248, 318}}};
    return groups;
}

juce::Image InterfaceImageRenderer::renderKnobStrip(int frameSize)
{
    auto image = interface_image_renderer_cpp::makeImage(frameSize, frameSize * numKnobFrames, true);
    juce::Graphics g(image);
    const auto size = static_cast<float>(frameSize);

    for (int i = 0; i < numKnobFrames; ++i)
    {
        // Dividing by one less than the count makes the first frame exactly 0 and the last exactly
        // 1; five frames would show 0, 0.25, 0.5, 0.75 and 1. The count must therefore be at least
        // 2.
        const auto value = static_cast<float>(i) / static_cast<float>(numKnobFrames - 1);
        interface_image_renderer_cpp::drawKnob(g, {0.0f, size * static_cast<float>(i), size, size}, value);
    }

    return image;
}

juce::Image InterfaceImageRenderer::renderSwitchStrip()
{
    auto image = interface_image_renderer_cpp::makeImage(switchWidth, switchHeight * 2, true);
    juce::Graphics g(image);
    const juce::Rectangle<float> frame(0.0f, 0.0f, static_cast<float>(switchWidth), static_cast<float>(switchHeight));

    // Off is the upper frame and on the lower; whoever cuts the strip relies on this order.
    interface_image_renderer_cpp::drawSwitch(g, frame, false);
    interface_image_renderer_cpp::drawSwitch(g, frame.translated(0.0f, static_cast<float>(switchHeight)), true);
    return image;
}

juce::Image InterfaceImageRenderer::renderBackground()
{
    using namespace interface_image_renderer_cpp;

    auto image = makeImage(windowWidth, windowHeight, false);
    // Sets every pixel outright without blending, so it has to come before anything drawn through
    // the graphics context.
    paintWood(image);

    juce::Graphics g(image);

    for (const auto& group : getGroups())
    {
        // The name alone picks the style: a header renamed in getGroups() would be drawn as a
        // framed panel with a caption band.
        if (juce::String(group.name) == "header")
            drawHeader(g, group.area.toFloat());
        else
            drawGroupFrame(g, group.area.toFloat());
    }

    return image;
}

juce::Image InterfaceImageRenderer::renderMeterBack()
{
    using namespace interface_image_renderer_cpp;

    auto image = makeImage(meterWidth, meterHeight, true);
    juce::Graphics g(image);
    const auto well = meterWell();

    // the recess: a light lip below, a dark hollow, shadow from the top edge
    g.setColour(Colour(0x1cffffff));
    g.fillRoundedRectangle(well, 3.0f);
    g.setColour(Colour(0xff050404));
    // Leaves the bottom pixel row of the lighter shape uncovered, and that row is the lip.
    g.fillRoundedRectangle(well.withTrimmedBottom(1.0f), 3.0f);

    ColourGradient hollow(Colour(0xff0d0b0a), well.getX(), 0.0f, Colour(0xff171412), well.getRight(), 0.0f, false);
    hollow.addColour(0.5, Colour(0xff121010));
    g.setGradientFill(hollow);
    g.fillRoundedRectangle(meterChannel().expanded(1.0f), 2.0f);

    ColourGradient shade(Colour(0xa0000000), 0.0f, well.getY() + 1.0f, Colour(0x00000000), 0.0f, well.getY() + 10.0f,
                         false);
    g.setGradientFill(shade);
    // Starts at 1 and is 9 high, which is just the stretch from 1 to 10 over which the gradient
    // fades out.
    g.fillRect(meterChannel().expanded(1.0f).withHeight(9.0f));

    // the unlit lamps
    g.setColour(Colour(0xff1c1917));

    // The same rectangles as in renderMeterFill(), in an image of the same size, so lit lamps
    // cover unlit ones exactly when one picture is laid over the other.
    for (const auto& segment : meterSegments())
        g.fillRect(segment);

    return image;
}

juce::Image InterfaceImageRenderer::renderMeterFill()
{
    using namespace interface_image_renderer_cpp;

    auto image = makeImage(meterWidth, meterHeight, true);
    juce::Graphics g(image);
    const auto channel = meterChannel();

    // One gradient spans the whole channel, so a lamp's colour depends on its height: green at the
    // bottom, amber at 72 percent, red at the top.
    ColourGradient level(Colour(0xff4f9a45), 0.0f, channel.getBottom(), Colour(0xffd9412e), 0.0f, channel.getY(),
                         false);
    level.addColour(0.55, Colour(0xff9fb247));
    level.addColour(0.72, amber);
    level.addColour(0.86, Colour(0xffe08a3a));

    for (const auto& segment : meterSegments())
    {
        // Set again for each lamp, since the setColour() calls below replace the fill.
        g.setGradientFill(level);
        g.fillRect(segment);

        // glassy highlight on the left, darker on the right
        g.setColour(Colour(0x38ffffff));
        g.fillRect(segment.withWidth(2.0f));
        g.setColour(Colour(0x30000000));
        g.fillRect(segment.withTrimmedLeft(segment.getWidth() - 2.0f));
    }

    return image;
}

std::vector<InterfaceImageRenderer::NamedImage> InterfaceImageRenderer::renderAll()
{
    // The runa_interface_image_render tool uses these names for the files it writes, so renaming
    // one here renames its output.
    return {{"knob_large.png", renderKnobStrip(largeKnobSize)},
            {"knob_small.png", renderKnobStrip(smallKnobSize)},
            {"switch.png", renderSwitchStrip()},
            {"background.png", renderBackground()},
            {"meter_back.png", renderMeterBack()},
            {"meter_fill.png", renderMeterFill()}};
}

juce::MemoryBlock InterfaceImageRenderer::encodePng(const juce::Image& image)
{
    juce::MemoryOutputStream png;
    juce::PNGImageFormat format;

    // A null image or a failed encoding gives an empty block, dropping any bytes already written.
    // The tool takes an empty block as an error and stops.
    if (!image.isValid() || !format.writeImageToStream(image, png))
        return {};

    return png.getMemoryBlock();
}

} // namespace runa
