/*
 * Turns a toolbar id into an icon path drawn in a unit square, with y growing downwards. Stroked
 * icons pass their polylines through lines(), the zoom icons add a lens with magnifier(), a few
 * build filled shapes directly, and the others borrow a shape from NodeComponentFactory. The
 * factory keeps no state of its own, so createPath builds a fresh path on each call.
 * getDescription supplies ids to list, separately from the drawing.
 */
#include "editors/graph/DspNetworkPathFactory.h"

#include "editors/graph/NodeComponentFactory.h"

namespace weavenet
{

namespace dsp_network_path_factory_cpp
{

// Each inner list is one polyline, written as a flat run of x, y pairs: {0.1, 0.9, 0.5, 0.5} runs
// from (0.1, 0.9) to (0.5, 0.5). An odd number of values would leave a point without its y. A
// closed shape has to repeat its first point at the end.
juce::Path lines(std::initializer_list<std::initializer_list<float>> strokes)
{
    return runa::PathFactory::createLineIcon(strokes, 0.1f);
}

// The lens is a circle of radius 0.3 around (0.35, 0.35), and the handle starts just outside it at
// (0.6, 0.6). Strokes in inner share the icon's coordinates, so they need to stay within that
// circle; the glyphs used below keep to 0.2 to 0.5 on both axes.
juce::Path magnifier(std::initializer_list<std::initializer_list<float>> inner)
{
    juce::Path ring;
    ring.addEllipse(0.05f, 0.05f, 0.6f, 0.6f);
    auto p = runa::PathFactory::createOutline(ring, 0.1f);
    p.addPath(lines({{0.6f, 0.6f, 0.95f, 0.95f}}));

    // The plain zoom icon passes an empty list and gets only the lens and handle.
    if (inner.size() > 0)
        p.addPath(lines(inner));

    return p;
}

} // namespace dsp_network_path_factory_cpp

// Ids are compared one after another, exactly and with case, and the first match returns.
juce::Path DspNetworkPathFactory::createPath(const juce::String& id)
{
    using namespace dsp_network_path_factory_cpp;
    using S = NodeComponentFactory::Shape;
    // A plain function pointer, which works because createShape can be called without a
    // NodeComponentFactory object.
    const auto shape = NodeComponentFactory::createShape;

    if (id == "probe")
        return lines({{0.1f, 0.9f, 0.5f, 0.5f}, {0.5f, 0.2f, 0.8f, 0.5f}, {0.35f, 0.35f, 0.65f, 0.65f}});
    if (id == "colour")
    {
        juce::Path p;
        p.addEllipse(0.05f, 0.05f, 0.9f, 0.9f);
        // Even-odd filling turns the three small circles into holes in the disc; with non-zero
        // winding they would merge into it. They must not overlap each other, since a doubly
        // covered area would be filled again.
        p.setUsingNonZeroWinding(false);
        p.addEllipse(0.25f, 0.2f, 0.2f, 0.2f);
        p.addEllipse(0.55f, 0.2f, 0.2f, 0.2f);
        p.addEllipse(0.2f, 0.5f, 0.2f, 0.2f);
        return p;
    }
    if (id == "cable")
        return lines({{0.1f, 0.2f, 0.3f, 0.2f, 0.7f, 0.8f, 0.9f, 0.8f}});
    if (id == "fold")
        return shape(S::Fold);
    if (id == "foldunselected")
        return lines({{0.2f, 0.2f, 0.5f, 0.45f, 0.8f, 0.2f}, {0.2f, 0.55f, 0.5f, 0.8f, 0.8f, 0.55f}});
    if (id == "deselect")
        return lines({{0.1f, 0.1f, 0.6f, 0.1f, 0.6f, 0.6f, 0.1f, 0.6f, 0.1f, 0.1f},
                      {0.55f, 0.55f, 0.95f, 0.95f},
                      {0.95f, 0.55f, 0.55f, 0.95f}});
    if (id == "undo")
        return lines({{0.35f, 0.2f, 0.1f, 0.45f, 0.35f, 0.7f}, {0.1f, 0.45f, 0.7f, 0.45f, 0.9f, 0.65f, 0.9f, 0.9f}});
    // The undo icon mirrored by x to 1 - x: its arrow tip at 0.1 becomes 0.9 here. Change both
    // together to keep them a pair.
    if (id == "redo")
        return lines({{0.65f, 0.2f, 0.9f, 0.45f, 0.65f, 0.7f}, {0.9f, 0.45f, 0.3f, 0.45f, 0.1f, 0.65f, 0.1f, 0.9f}});
    if (id == "eject")
    {
        // Solid shapes rather than strokes: the triangle ends at y = 0.6 and the bar covers 0.75
        // to 0.9, which leaves a gap of 0.15.
        juce::Path p;
        p.addTriangle(0.5f, 0.1f, 0.9f, 0.6f, 0.1f, 0.6f);
        p.addRectangle(0.1f, 0.75f, 0.8f, 0.15f);
        return p;
    }
    if (id == "rebuild")
        return lines({{0.8f, 0.3f, 0.5f, 0.1f, 0.2f, 0.3f, 0.15f, 0.6f, 0.4f, 0.9f, 0.7f, 0.85f}});
    if (id == "goto")
        return shape(S::Goto);
    // Three horizontal tracks, then one short vertical handle for each, centred on its track: the
    // first spans y 0.1 to 0.3 around 0.2.
    if (id == "properties")
        return lines({{0.1f, 0.2f, 0.9f, 0.2f},
                      {0.1f, 0.5f, 0.9f, 0.5f},
                      {0.1f, 0.8f, 0.9f, 0.8f},
                      {0.3f, 0.1f, 0.3f, 0.3f},
                      {0.7f, 0.4f, 0.7f, 0.6f},
                      {0.45f, 0.7f, 0.45f, 0.9f}});
    if (id == "bypass")
        return shape(S::Power);
    // Four bars on a common baseline at y = 0.9. A smaller end value means a taller bar, so 0.1
    // gives the tallest.
    if (id == "profile")
        return lines({{0.1f, 0.9f, 0.1f, 0.6f},
                      {0.37f, 0.9f, 0.37f, 0.3f},
                      {0.63f, 0.9f, 0.63f, 0.5f},
                      {0.9f, 0.9f, 0.9f, 0.1f}});
    if (id == "swap-orientation")
        return lines({{0.1f, 0.3f, 0.8f, 0.3f},
                      {0.6f, 0.1f, 0.8f, 0.3f, 0.6f, 0.5f},
                      {0.9f, 0.7f, 0.2f, 0.7f},
                      {0.4f, 0.5f, 0.2f, 0.7f, 0.4f, 0.9f}});
    if (id == "copy")
        return lines(
            {{0.1f, 0.3f, 0.1f, 0.9f, 0.7f, 0.9f, 0.7f, 0.3f, 0.1f, 0.3f}, {0.3f, 0.1f, 0.9f, 0.1f, 0.9f, 0.7f}});
    if (id == "delete")
        return shape(S::Delete);
    if (id == "duplicate")
        return lines({{0.1f, 0.1f, 0.6f, 0.1f, 0.6f, 0.6f, 0.1f, 0.6f, 0.1f, 0.1f},
                      {0.75f, 0.5f, 0.75f, 0.95f},
                      {0.525f, 0.725f, 0.975f, 0.725f}});
    if (id == "add")
        return shape(S::NewNode);
    if (id == "zoom")
        return magnifier({});
    if (id == "zoom-out")
        return magnifier({{0.2f, 0.35f, 0.5f, 0.35f}});
    if (id == "zoom-fit")
        return magnifier({{0.2f, 0.2f, 0.5f, 0.2f, 0.5f, 0.5f, 0.2f, 0.5f, 0.2f, 0.2f}});
    if (id == "zoom-sel")
        return magnifier({{0.2f, 0.35f, 0.5f, 0.35f}, {0.35f, 0.2f, 0.35f, 0.5f}});
    if (id == "signal")
        return lines(
            {{0.05f, 0.5f, 0.2f, 0.5f, 0.3f, 0.15f, 0.45f, 0.85f, 0.6f, 0.3f, 0.7f, 0.6f, 0.8f, 0.5f, 0.95f, 0.5f}});
    if (id == "error")
        return shape(S::Warning);
    if (id == "export")
        return shape(S::Freeze);
    if (id == "wrap")
        return shape(S::Wrap);
    if (id == "parameters")
        return shape(S::Parameter);
    if (id == "surround")
        return shape(S::Surround);
    if (id == "save")
        return lines({{0.1f, 0.1f, 0.75f, 0.1f, 0.9f, 0.25f, 0.9f, 0.9f, 0.1f, 0.9f, 0.1f, 0.1f},
                      {0.3f, 0.1f, 0.3f, 0.35f, 0.65f, 0.35f, 0.65f, 0.1f}});
    if (id == "debug")
    {
        // A filled body with two stroked legs per side, mirrored around x = 0.5 and ending at the
        // body's left and right extents, 0.3 and 0.7.
        juce::Path p;
        p.addEllipse(0.3f, 0.25f, 0.4f, 0.6f);
        p.addPath(lines({{0.1f, 0.4f, 0.3f, 0.45f},
                         {0.9f, 0.4f, 0.7f, 0.45f},
                         {0.1f, 0.75f, 0.3f, 0.7f},
                         {0.9f, 0.75f, 0.7f, 0.7f}}));
        return p;
    }
    if (id == "comment")
        return lines(
            {{0.1f, 0.1f, 0.9f, 0.1f, 0.9f, 0.65f, 0.45f, 0.65f, 0.25f, 0.9f, 0.25f, 0.65f, 0.1f, 0.65f, 0.1f, 0.1f}});
    if (id == "lock")
        return lines({{0.15f, 0.45f, 0.85f, 0.45f, 0.85f, 0.9f, 0.15f, 0.9f, 0.15f, 0.45f},
                      {0.3f, 0.45f, 0.3f, 0.25f, 0.5f, 0.1f, 0.7f, 0.25f, 0.7f, 0.45f}});

    // An unknown id yields an empty path, not an error, so a misspelt id just draws nothing.
    return {};
}

juce::Array<runa::PathFactory::Description> DspNetworkPathFactory::getDescription() const
{
    juce::Array<Description> d;

    for (auto* id : {"probe",    "colour",     "cable",      "fold",     "foldunselected",
                     "deselect", "undo",       "eject",      "redo",     "rebuild",
                     "goto",     "properties", "bypass",     "profile",  "swap-orientation",
                     "copy",     "delete",     "duplicate",  "add",      "zoom",
                     "zoom-out", "zoom-fit",   "zoom-sel",   "signal",   "error",
                     "export",   "wrap",       "parameters", "surround", "save",
                     "export",   "debug"})
        d.add({id, id});

    // The id fills both fields of its Description.
    return d;
}

} // namespace weavenet
