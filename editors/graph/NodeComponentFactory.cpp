/*
 * Draws the graph's icons in code, as vector paths laid out in a unit square with y pointing down,
 * so a caller has to scale them to its own bounds. A name goes through createPath, which turns it
 * into a slug, compares that with a table of ids and adds the shape found there. Shapes come from
 * createShape, which hands out copies from a table filled by buildShape on the first call. A name
 * or value that matches nothing gives an empty path, not an error.
 */
#include "editors/graph/NodeComponentFactory.h"

#include "markdown/MarkdownLink.h"

#include <array>

namespace weavenet
{

namespace node_component_factory_cpp
{

// An inner list is one stroke, written as a flat run of x, y pairs: {0.6, 0.2, 0.9, 0.5, 0.6, 0.8}
// is a polyline through three points. The thickness is in the same unit-square scale, so it grows
// with the icon.
juce::Path lines(std::initializer_list<std::initializer_list<float>> strokes, float thickness = 0.1f)
{
    return runa::PathFactory::createLineIcon(strokes, thickness);
}

// The corner radius of 0.05 is in unit-square scale too. Overlapping boxes merge into one filled
// area, because a juce::Path fills by the non-zero winding rule unless told otherwise.
juce::Path boxes(std::initializer_list<juce::Rectangle<float>> rects)
{
    juce::Path p;

    for (auto r : rects)
        p.addRoundedRectangle(r, 0.05f);

    return p;
}

} // namespace node_component_factory_cpp

namespace node_component_factory_cpp
{

// Builds the path from scratch on each call; createShape is the entry that keeps the results. A
// new enumerator needs a case here, or its icon stays empty.
juce::Path buildShape(NodeComponentFactory::Shape s)
{
    using Shape = NodeComponentFactory::Shape;
    using R = juce::Rectangle<float>;

    switch (s)
    {
    case Shape::Power:
    {
        auto p = lines({{0.5f, 0.05f, 0.5f, 0.45f}});
        juce::Path arc;
        // JUCE measures arc angles in radians clockwise from the top. Running from 0.7 to 2 pi -
        // 0.7 leaves a gap of 1.4 radians, about 80 degrees, centred on the top, where the
        // vertical stroke stands.
        arc.addCentredArc(0.5f, 0.55f, 0.4f, 0.4f, 0.0f, 0.7f, juce::MathConstants<float>::twoPi - 0.7f, true);
        // The arc is an open curve, and filling it directly would give a disc with a piece cut
        // off. It is outlined first, with the same 0.1 that lines() uses by default.
        p.addPath(runa::PathFactory::createOutline(arc, 0.1f));
        return p;
    }
    case Shape::Goto:
        return lines({{0.1f, 0.5f, 0.9f, 0.5f}, {0.6f, 0.2f, 0.9f, 0.5f, 0.6f, 0.8f}});
    case Shape::Freeze:
        return lines({{0.5f, 0.05f, 0.5f, 0.95f},
                      {0.11f, 0.27f, 0.89f, 0.73f},
                      {0.11f, 0.73f, 0.89f, 0.27f},
                      {0.38f, 0.1f, 0.5f, 0.22f, 0.62f, 0.1f},
                      {0.38f, 0.9f, 0.5f, 0.78f, 0.62f, 0.9f}});
    case Shape::Workspace:
        return lines({{0.1f, 0.1f, 0.9f, 0.1f, 0.9f, 0.9f, 0.1f, 0.9f, 0.1f, 0.1f}, {0.3f, 0.7f, 0.7f, 0.3f}});
    case Shape::Move:
        return lines({{0.5f, 0.05f, 0.5f, 0.95f},
                      {0.05f, 0.5f, 0.95f, 0.5f},
                      {0.35f, 0.2f, 0.5f, 0.05f, 0.65f, 0.2f},
                      {0.35f, 0.8f, 0.5f, 0.95f, 0.65f, 0.8f}});
    case Shape::Delete:
        return lines({{0.2f, 0.25f, 0.8f, 0.25f},
                      {0.3f, 0.25f, 0.35f, 0.9f, 0.65f, 0.9f, 0.7f, 0.25f},
                      {0.4f, 0.25f, 0.4f, 0.1f, 0.6f, 0.1f, 0.6f, 0.25f}});
    // Two strokes make a plain plus, drawn at 0.16 instead of the default 0.1 so that it looks
    // heavier.
    case Shape::NewNode:
        return lines({{0.5f, 0.1f, 0.5f, 0.9f}, {0.1f, 0.5f, 0.9f, 0.5f}}, 0.16f);
    case Shape::MidiChain:
    {
        juce::Path p;
        p.addEllipse(0.05f, 0.05f, 0.9f, 0.9f);
        // Even-odd filling turns the small circles added below into holes in the big one. With the
        // default winding rule they would vanish into the filled disc.
        p.setUsingNonZeroWinding(false);

        // The pairs are the centres of the dots; subtracting the radius of 0.07 gives the top left
        // corner that addEllipse expects.
        for (auto [x, y] : {std::pair{0.3f, 0.5f}, {0.7f, 0.5f}, {0.5f, 0.3f}, {0.38f, 0.68f}, {0.62f, 0.68f}})
            p.addEllipse(x - 0.07f, y - 0.07f, 0.14f, 0.14f);

        return p;
    }
    case Shape::Local:
        return lines({{0.1f, 0.5f, 0.35f, 0.5f},
                      {0.65f, 0.5f, 0.9f, 0.5f},
                      {0.35f, 0.3f, 0.65f, 0.3f, 0.65f, 0.7f, 0.35f, 0.7f, 0.35f, 0.3f}});
    case Shape::Fold:
        return lines({{0.2f, 0.35f, 0.5f, 0.65f, 0.8f, 0.35f}});
    case Shape::Close:
        return lines({{0.2f, 0.2f, 0.8f, 0.8f}, {0.8f, 0.2f, 0.2f, 0.8f}});
    case Shape::Parameter:
    {
        juce::Path p;
        // A ring segment open at the bottom: from -2.4 to 2.4 radians around the top, leaving
        // about 1.48 radians free. The inner edge lies at 0.6 of the outer radius, so the band
        // runs from 0.24 to 0.4 around the centre.
        p.addPieSegment(0.1f, 0.1f, 0.8f, 0.8f, -2.4f, 2.4f, 0.6f);
        p.addPath(lines({{0.5f, 0.5f, 0.72f, 0.3f}}));
        return p;
    }
    case Shape::Split:
        return lines({{0.5f, 0.05f, 0.5f, 0.3f}, {0.2f, 0.95f, 0.2f, 0.3f, 0.8f, 0.3f, 0.8f, 0.95f}});
    case Shape::Chain:
        return lines({{0.5f, 0.05f, 0.5f, 0.95f}, {0.3f, 0.35f, 0.7f, 0.35f}, {0.3f, 0.65f, 0.7f, 0.65f}});
    case Shape::Multi:
        return lines({{0.2f, 0.05f, 0.2f, 0.95f}, {0.5f, 0.05f, 0.5f, 0.95f}, {0.8f, 0.05f, 0.8f, 0.95f}});
    case Shape::ModChain:
        return lines({{0.05f, 0.5f, 0.25f, 0.2f, 0.5f, 0.5f, 0.75f, 0.8f, 0.95f, 0.5f}});
    case Shape::Oversample2:
    case Shape::Oversample4:
    case Shape::Oversample8:
    {
        // The three cases share one drawing and differ in the number of bars, which is also the
        // factor in the enumerator's name.
        const int n = s == Shape::Oversample2 ? 2 : (s == Shape::Oversample4 ? 4 : 8);
        juce::Path p;

        for (int i = 0; i < n; ++i)
        {
            const auto w = 0.9f / (float)n;
            // Bars rise from left to right on a common base line at y = 0.9. With n = 4 a slot is
            // 0.225 wide and its bar 0.1575; the first bar is 0.2 high and starts at y = 0.7, the
            // last is 0.8 high and starts at y = 0.1. Top and height must use the same fraction,
            // or the bars leave the base line.
            p.addRectangle(0.05f + w * (float)i, 0.9f - 0.8f * (float)(i + 1) / (float)n, w * 0.7f,
                           0.8f * (float)(i + 1) / (float)n);
        }

        return p;
    }
    case Shape::Clipboard:
        return lines({{0.25f, 0.15f, 0.15f, 0.15f, 0.15f, 0.95f, 0.85f, 0.95f, 0.85f, 0.15f, 0.75f, 0.15f},
                      {0.35f, 0.05f, 0.65f, 0.05f, 0.65f, 0.25f, 0.35f, 0.25f, 0.35f, 0.05f}});
    case Shape::OldNode:
        return boxes({R(0.1f, 0.3f, 0.8f, 0.4f)});
    // The two squares overlap between 0.35 and 0.65 on both axes and fill as one silhouette.
    case Shape::Clone:
        return boxes({R(0.05f, 0.05f, 0.6f, 0.6f), R(0.35f, 0.35f, 0.6f, 0.6f)});
    case Shape::Next:
        return lines({{0.35f, 0.15f, 0.7f, 0.5f, 0.35f, 0.85f}}, 0.14f);
    case Shape::Fix:
        return boxes({R(0.05f, 0.3f, 0.25f, 0.4f), R(0.375f, 0.3f, 0.25f, 0.4f), R(0.7f, 0.3f, 0.25f, 0.4f)});
    case Shape::Frame:
        return lines(
            {{0.05f, 0.5f, 0.95f, 0.5f}, {0.2f, 0.3f, 0.2f, 0.7f}, {0.5f, 0.3f, 0.5f, 0.7f}, {0.8f, 0.3f, 0.8f, 0.7f}});
    case Shape::Warning:
    {
        auto p = lines({{0.5f, 0.05f, 0.95f, 0.9f, 0.05f, 0.9f, 0.5f, 0.05f}, {0.5f, 0.35f, 0.5f, 0.6f}});
        // The dot sits under the inner stroke, which ends at y = 0.6, and completes the
        // exclamation mark.
        p.addEllipse(0.45f, 0.7f, 0.1f, 0.1f);
        return p;
    }
    case Shape::Wrap:
        return lines(
            {{0.25f, 0.1f, 0.1f, 0.1f, 0.1f, 0.9f, 0.25f, 0.9f}, {0.75f, 0.1f, 0.9f, 0.1f, 0.9f, 0.9f, 0.75f, 0.9f}},
            0.1f);
    case Shape::Surround:
        return lines(
            {{0.1f, 0.3f, 0.1f, 0.1f, 0.9f, 0.1f, 0.9f, 0.3f}, {0.1f, 0.7f, 0.1f, 0.9f, 0.9f, 0.9f, 0.9f, 0.7f}});
    case Shape::Range:
        return lines({{0.1f, 0.5f, 0.9f, 0.5f}, {0.1f, 0.2f, 0.1f, 0.8f}, {0.9f, 0.2f, 0.9f, 0.8f}});
    case Shape::Unscaled:
        return lines({{0.1f, 0.9f, 0.9f, 0.1f}, {0.1f, 0.1f, 0.4f, 0.1f}}, 0.14f);
    case Shape::InputMarker:
    {
        // Touches all four sides of the unit square, with the tip at the bottom centre, so scaling
        // it to a rectangle leaves no margin.
        juce::Path p;
        p.addTriangle(0.0f, 0.0f, 1.0f, 0.0f, 0.5f, 1.0f);
        return p;
    }
    case Shape::ParallelMarker:
    {
        juce::Path p;
        p.addEllipse(0.0f, 0.0f, 1.0f, 1.0f);
        return p;
    }
    }

    // Reached by a value outside the enumeration, such as a bad cast from an integer.
    return {};
}

} // namespace node_component_factory_cpp

// The cache has one slot per enumerator and takes its size from ParallelMarker, so that one must
// stay last and the values must run from 0 without gaps. A shape added behind it would fall
// outside the array and come back empty.
juce::Path NodeComponentFactory::createShape(Shape s)
{
    // Every node header asks for the same few icons: build each shape once.
    constexpr int numShapes = (int)Shape::ParallelMarker + 1;
    // A function-local static is initialised once, even if two threads arrive together, and is
    // const afterwards, so later calls just read it.
    static const auto shapes = []
    {
        std::array<juce::Path, numShapes> a;

        for (int i = 0; i < numShapes; ++i)
            a[(size_t)i] = node_component_factory_cpp::buildShape((Shape)i);

        return a;
    }();

    // The range check covers negative values as well as those past the end. The path is returned
    // by value, so a caller can scale its copy without touching the cached one.
    const auto index = (int)s;
    return juce::isPositiveAndBelow(index, numShapes) ? shapes[(size_t)index] : juce::Path();
}

// Several ids may lead to the same shape: "on", "soft_bypass" and "branch" show the power icon,
// "drag" and "goto" the arrow.
juce::Path NodeComponentFactory::createPath(const juce::String& name)
{
    const auto url = runa::MarkdownLink::sanitizeUrl(name);

    // The ids are compared with the sanitized name, so they must be written in slug form to be
    // found.
    static const std::pair<const char*, Shape> table[] = {{"on", Shape::Power},
                                                          {"fold", Shape::Fold},
                                                          {"close", Shape::Close},
                                                          {"delete", Shape::Delete},
                                                          {"move", Shape::Move},
                                                          {"soft_bypass", Shape::Power},
                                                          {"goto", Shape::Goto},
                                                          {"parameter", Shape::Parameter},
                                                          {"split", Shape::Split},
                                                          {"freeze", Shape::Freeze},
                                                          {"chain", Shape::Chain},
                                                          {"branch", Shape::Power},
                                                          {"multi", Shape::Multi},
                                                          {"modchain", Shape::ModChain},
                                                          {"midichain", Shape::MidiChain},
                                                          {"oversample2x", Shape::Oversample2},
                                                          {"oversample4x", Shape::Oversample4},
                                                          {"oversample8x", Shape::Oversample8},
                                                          {"clipboard", Shape::Clipboard},
                                                          {"newnode", Shape::NewNode},
                                                          {"oldnode", Shape::OldNode},
                                                          {"clone", Shape::Clone},
                                                          {"local", Shape::Local},
                                                          {"drag", Shape::Goto},
                                                          {"next", Shape::Next},
                                                          {"workspace", Shape::Workspace}};

    juce::Path p;
    // Decided once before the loop, so a call registers either the whole table or nothing. For the
    // same reason the loop does not stop at a match.
    const bool listIds = ids.isEmpty();

    for (const auto& [id, shape] : table)
    {
        if (listIds)
            addId(id);

        if (url == id)
            p.addPath(createShape(shape));
    }

    // Matches by prefix, so one icon serves a family of names such as "fix32". This test and the
    // next run after the table and add to the same path: a slug that satisfies both gets both
    // shapes on top of each other.
    if (url.startsWith("fix"))
        p.addPath(createShape(Shape::Fix));

    if (url.contains("frame"))
        p.addPath(createShape(Shape::Frame));

    return p;
}

// A selection of the ids createPath knows; "close", "freeze" and "clone", for example, are drawn
// on request but not listed here.
juce::Array<runa::PathFactory::Description> NodeComponentFactory::getDescription() const
{
    juce::Array<Description> d;

    for (auto* id : {"on", "fold", "delete", "move", "goto", "parameter", "split", "chain", "multi", "modchain",
                     "midichain", "oversample2x", "oversample4x", "oversample8x", "newnode", "oldnode", "clipboard"})
        d.add({id, id});

    return d;
}

} // namespace weavenet
