/*
 * Turns a name into one of a fixed set of module icons. The name is first converted to its URL
 * form and then looked up in a table that pairs names with drawing functions, one function for
 * each shape. A drawing function runs only when its entry matches, but the lookup passes through
 * the whole table to register the names. Stroked shapes go through a shared outline helper, and
 * solid ones are added directly.
 */
#include "ui/laf/ChainBarPathFactory.h"

#include "core/util/UrlId.h"

#include <cmath>

namespace runa
{

namespace
{

// Icons are drawn in a 100 x 100 design space; lines are turned into filled outlines.
juce::Path outline(const juce::Path& lines, float thickness = 8.0f)
{
    return PathFactory::createOutline(lines, thickness);
}

// Samples a sine at 49 points, both ends included. The amplitude is subtracted because y grows
// downwards, so a positive one starts with a rise. For the time variant icon, i 8 gives t 1/6 and
// a quarter cycle: the first crest, at x 22 and y 20.
juce::Path wave(float x, float y, float w, float amplitude, float cycles)
{
    juce::Path p;
    constexpr int steps = 48;

    for (int i = 0; i <= steps; ++i)
    {
        const auto t = (float)i / steps;
        const auto py = y - amplitude * std::sin(t * cycles * juce::MathConstants<float>::twoPi);
        if (i == 0)
            p.startNewSubPath(x, py);
        else
            p.lineTo(x + t * w, py);
    }

    return p;
}

juce::Path midi()
{
    juce::Path ring;
    ring.addEllipse(10.0f, 10.0f, 80.0f, 80.0f);
    auto p = outline(ring, 8.0f);
    p.addRectangle(44.0f, 78.0f, 12.0f, 8.0f);

    for (const auto a : {-90.0f, -45.0f, 0.0f, 45.0f, 90.0f})
    {
        const auto r = juce::degreesToRadians(a);
        // Five dots on the upper half of a circle of radius 24, with the angle counted clockwise
        // from the top: 0 puts a dot's centre at (50, 26), 90 at (74, 50). Subtracting 5 turns the
        // centre into the corner of the 10 wide dot.
        p.addEllipse(50.0f + 24.0f * std::sin(r) - 5.0f, 50.0f - 24.0f * std::cos(r) - 5.0f, 10.0f, 10.0f);
    }

    return p;
}

juce::Path gain()
{
    juce::Path p;
    p.addTriangle(10.0f, 85.0f, 90.0f, 85.0f, 90.0f, 15.0f);
    return p;
}

juce::Path pitch()
{
    // a note: head, stem and flag
    juce::Path p;
    p.addEllipse(18.0f, 66.0f, 30.0f, 22.0f);
    // The stem's right edge, 48, is also that of the head, and its lower end stops near the head's
    // middle.
    p.addRectangle(41.0f, 12.0f, 7.0f, 66.0f);
    juce::Path flag;
    flag.startNewSubPath(44.0f, 14.0f);
    flag.quadraticTo(62.0f, 20.0f, 80.0f, 42.0f);
    p.addPath(outline(flag, 7.0f));
    return p;
}

juce::Path fx()
{
    // a lightning bolt
    juce::Path p;
    p.startNewSubPath(58.0f, 5.0f);
    p.lineTo(20.0f, 55.0f);
    p.lineTo(46.0f, 55.0f);
    p.lineTo(38.0f, 95.0f);
    p.lineTo(80.0f, 40.0f);
    p.lineTo(54.0f, 40.0f);
    p.closeSubPath();
    return p;
}

juce::Path sampleStart()
{
    juce::Path p;
    p.addRectangle(15.0f, 10.0f, 10.0f, 80.0f);
    p.addTriangle(35.0f, 25.0f, 35.0f, 75.0f, 85.0f, 50.0f);
    return p;
}

juce::Path groupFade()
{
    juce::Path lines;
    lines.startNewSubPath(10.0f, 80.0f);
    lines.lineTo(90.0f, 20.0f);
    lines.startNewSubPath(10.0f, 20.0f);
    lines.lineTo(90.0f, 80.0f);
    return outline(lines);
}

juce::Path speaker()
{
    juce::Path p;
    p.startNewSubPath(10.0f, 35.0f);
    p.lineTo(28.0f, 35.0f);
    p.lineTo(52.0f, 12.0f);
    p.lineTo(52.0f, 88.0f);
    p.lineTo(28.0f, 65.0f);
    p.lineTo(10.0f, 65.0f);
    p.closeSubPath();

    juce::Path waves;
    // Both arcs are centred close to a quarter turn from the top, so they open towards the right,
    // away from the cone.
    waves.addCentredArc(52.0f, 50.0f, 18.0f, 18.0f, 0.0f, 0.6f, 2.5f, true);
    waves.addCentredArc(52.0f, 50.0f, 34.0f, 34.0f, 0.0f, 0.7f, 2.4f, true);
    p.addPath(outline(waves, 7.0f));
    return p;
}

juce::Path fft()
{
    juce::Path p;
    const float heights[] = {30.0f, 70.0f, 50.0f, 85.0f, 40.0f, 20.0f};

    // Bars stand on y 92 and grow upwards: the tallest, 85, starts at y 7. A step of 14.5 leaves
    // 4.5 between bars of width 10.
    for (int i = 0; i < 6; ++i)
        p.addRectangle(8.0f + i * 14.5f, 92.0f - heights[i], 10.0f, heights[i]);

    return p;
}

juce::Path stereo()
{
    juce::Path rings;
    rings.addEllipse(8.0f, 25.0f, 50.0f, 50.0f);
    rings.addEllipse(42.0f, 25.0f, 50.0f, 50.0f);
    return outline(rings, 7.0f);
}

juce::Path cpu()
{
    juce::Path p;
    juce::Path chip;
    chip.addRoundedRectangle(22.0f, 22.0f, 56.0f, 56.0f, 6.0f);
    p.addPath(outline(chip, 7.0f));
    p.addRectangle(38.0f, 38.0f, 24.0f, 24.0f);

    for (int i = 0; i < 3; ++i)
    {
        // Pins start at 32, 47 and 62 and are 6 wide, which keeps each row symmetric about 50. The
        // same offset serves all four sides.
        const auto o = 32.0f + i * 15.0f;
        p.addRectangle(o, 6.0f, 6.0f, 14.0f);
        p.addRectangle(o, 80.0f, 6.0f, 14.0f);
        p.addRectangle(6.0f, o, 14.0f, 6.0f);
        p.addRectangle(80.0f, o, 14.0f, 6.0f);
    }

    return p;
}

juce::Path masterEffects()
{
    // a rack of three units
    juce::Path frame;
    frame.addRoundedRectangle(10.0f, 10.0f, 80.0f, 80.0f, 8.0f);
    auto p = outline(frame, 7.0f);

    for (int i = 0; i < 3; ++i)
    {
        // A step of 20 with a height of 12 leaves gaps of 8 between the units.
        p.addRectangle(22.0f, 22.0f + i * 20.0f, 56.0f, 12.0f);
    }

    return p;
}

juce::Path script()
{
    juce::Path lines;
    lines.startNewSubPath(32.0f, 22.0f);
    lines.lineTo(8.0f, 50.0f);
    lines.lineTo(32.0f, 78.0f);
    lines.startNewSubPath(68.0f, 22.0f);
    lines.lineTo(92.0f, 50.0f);
    lines.lineTo(68.0f, 78.0f);
    lines.startNewSubPath(58.0f, 14.0f);
    lines.lineTo(42.0f, 86.0f);
    return outline(lines);
}

juce::Path polyphonicEffects()
{
    juce::Path boxes;
    // Each box moves 15 to the right and 15 up from the one before, from (10, 40) to (40, 10).
    for (int i = 0; i < 3; ++i)
        boxes.addRectangle(10.0f + i * 15.0f, 40.0f - i * 15.0f, 45.0f, 45.0f);

    return outline(boxes, 6.0f);
}

juce::Path voiceStartModulator()
{
    // a flag raised at the start of a voice
    juce::Path p;
    p.addRectangle(20.0f, 10.0f, 8.0f, 82.0f);
    p.addTriangle(28.0f, 10.0f, 85.0f, 30.0f, 28.0f, 50.0f);
    return p;
}

juce::Path timeVariantModulator()
{
    return outline(wave(8.0f, 50.0f, 84.0f, 30.0f, 1.5f));
}

juce::Path envelope()
{
    juce::Path lines;
    lines.startNewSubPath(6.0f, 88.0f);
    lines.lineTo(26.0f, 12.0f);
    lines.lineTo(46.0f, 45.0f);
    lines.lineTo(72.0f, 45.0f);
    lines.lineTo(94.0f, 88.0f);
    return outline(lines);
}

// Pairs a name with the function that draws it; the functions take nothing and return a new path.
struct Icon
{
    const char* name;
    juce::Path (*create)();
};

// Names have to be written in the form makeUrlId returns, or the comparison in createPath cannot
// match them. Two names may share a shape, as "osc" does with "pitch".
const Icon icons[] = {{"midi", midi},
                      {"gain", gain},
                      {"pitch", pitch},
                      {"fx", fx},
                      {"sample-start", sampleStart},
                      {"group-fade", groupFade},
                      {"speaker", speaker},
                      {"fft", fft},
                      {"stereo", stereo},
                      {"osc", pitch},
                      {"cpu", cpu},
                      {"master-effects", masterEffects},
                      {"script", script},
                      {"polyphonic-effects", polyphonicEffects},
                      {"voice-start-modulator", voiceStartModulator},
                      {"time-variant-modulator", timeVariantModulator},
                      {"envelope", envelope}};

} // namespace

juce::Path ChainBarPathFactory::createPath(const juce::String& name)
{
    const auto url = UrlId::makeUrlId(name);
    juce::Path p;

    // No early exit on a match: the remaining names still have to reach addId. A name without an
    // entry leaves the path empty.
    for (const auto& icon : icons)
    {
        addId(icon.name);

        if (url == icon.name)
            p = icon.create();
    }

    return p;
}

} // namespace runa
