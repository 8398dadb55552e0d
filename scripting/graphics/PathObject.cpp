/*
 * Connects script calls to one juce::Path and turns their loosely typed arguments into
 * coordinates. The constructor registers a free wrapper for each script method; a wrapper casts
 * the ApiClass pointer back to the PathObject, calls the member of the same name and hands back
 * its result, or an empty var for calls that only change the path. Shape calls append to the path,
 * scaleToFit, roundCorners and the loading calls replace its content, and the queries leave it
 * alone. cleanFloat and the rectangle and point readers sanitise numbers, while num and pair take
 * them as given, so the path can hold NaN or infinite points. Length, point and hit queries
 * therefore check the points first.
 */
#include "scripting/graphics/PathObject.h"

#include "core/util/StoredNumber.h"
#include "scripting/graphics/ScriptConversions.h"

#include <cmath>

namespace runa
{

namespace path_object_cpp
{

using PO = ScriptingObjects::PathObject;
using SC = ScriptConversions;

// The cast is unchecked. It holds because these wrappers are registered only by the PathObject
// constructor, so the object passed in is a PathObject.
PO& self(ApiClass* o)
{
    return *static_cast<PO*>(o);
}

// Reads a number without sanitising it: NaN and infinity pass through to the path. A var that
// holds no number, such as an undefined argument, reads as 0.
float num(const juce::var& v)
{
    return static_cast<float>(static_cast<double>(v));
}

// A pair is read by index; a value that is no array of two or more numbers reads (0, 0).
juce::Point<float> pair(const juce::var& v)
{
    // Each index falls back to 0 by itself and further elements are ignored: [5] reads as (5, 0)
    // and [1, 2, 3] as (1, 2). pointFromVar is stricter and gives (0, 0) for both.
    return {SC::elementAsFloat(v, 0), SC::elementAsFloat(v, 1)};
}

// Reads one switch out of an array. A value that is no array, or an array too short for the index,
// counts as false, so left-out switches are off.
bool flag(const juce::var& v, int index)
{
    if (auto* a = v.getArray())
        if (juce::isPositiveAndBelow(index, a->size()))
            return static_cast<bool>(a->getReference(index));

    return false;
}

// The wrappers from here to roundCorners, and fromString, return an empty var because their
// members give no result.
juce::var loadFromData(ApiClass* o, juce::var d)
{
    self(o).loadFromData(d);
    return {};
}
juce::var closeSubPath(ApiClass* o)
{
    self(o).closeSubPath();
    return {};
}
juce::var clear(ApiClass* o)
{
    self(o).clear();
    return {};
}
juce::var startNewSubPath(ApiClass* o, juce::var x, juce::var y)
{
    self(o).startNewSubPath(x, y);
    return {};
}
juce::var lineTo(ApiClass* o, juce::var x, juce::var y)
{
    self(o).lineTo(x, y);
    return {};
}
juce::var quadraticTo(ApiClass* o, juce::var cx, juce::var cy, juce::var x, juce::var y)
{
    self(o).quadraticTo(cx, cy, x, y);
    return {};
}
juce::var cubicTo(ApiClass* o, juce::var c1, juce::var c2, juce::var x, juce::var y)
{
    self(o).cubicTo(c1, c2, x, y);
    return {};
}
juce::var addQuadrilateral(ApiClass* o, juce::var a, juce::var b, juce::var c, juce::var d)
{
    self(o).addQuadrilateral(a, b, c, d);
    return {};
}
juce::var addArc(ApiClass* o, juce::var area, juce::var from, juce::var to)
{
    self(o).addArc(area, from, to);
    return {};
}
juce::var addEllipse(ApiClass* o, juce::var area)
{
    self(o).addEllipse(area);
    return {};
}
juce::var addRectangle(ApiClass* o, juce::var area)
{
    self(o).addRectangle(area);
    return {};
}
juce::var addRoundedRectangle(ApiClass* o, juce::var area, juce::var corner)
{
    self(o).addRoundedRectangle(area, corner);
    return {};
}
juce::var addRoundedRectangleCustomisable(ApiClass* o, juce::var area, juce::var corners, juce::var curved)
{
    self(o).addRoundedRectangleCustomisable(area, corners, curved);
    return {};
}
juce::var addTriangle(ApiClass* o, juce::var a, juce::var b, juce::var c)
{
    self(o).addTriangle(a, b, c);
    return {};
}
juce::var addPolygon(ApiClass* o, juce::var c, juce::var n, juce::var r, juce::var a)
{
    self(o).addPolygon(c, n, r, a);
    return {};
}
juce::var addArrow(ApiClass* o, juce::var s, juce::var e, juce::var t, juce::var w, juce::var l)
{
    self(o).addArrow(s, e, t, w, l);
    return {};
}
juce::var addStar(ApiClass* o, juce::var c, juce::var n, juce::var i, juce::var r, juce::var a)
{
    self(o).addStar(c, n, i, r, a);
    return {};
}
juce::var scaleToFit(ApiClass* o, juce::var x, juce::var y, juce::var w, juce::var h, juce::var keep)
{
    self(o).scaleToFit(x, y, w, h, keep);
    return {};
}
juce::var roundCorners(ApiClass* o, juce::var r)
{
    self(o).roundCorners(r);
    return {};
}
// From here to toBase64 the member's result goes back to the script, converted to a var where the
// member returns a plain bool, float or string.
juce::var getPointOnPath(ApiClass* o, juce::var d)
{
    return self(o).getPointOnPath(d);
}
juce::var getIntersection(ApiClass* o, juce::var s, juce::var e, juce::var keep)
{
    return self(o).getIntersection(s, e, keep);
}
juce::var contains(ApiClass* o, juce::var p)
{
    return self(o).contains(p);
}
juce::var getBounds(ApiClass* o, juce::var s)
{
    return self(o).getBounds(s);
}
juce::var getLength(ApiClass* o)
{
    return self(o).getLength();
}
juce::var createStrokedPath(ApiClass* o, juce::var s, juce::var d)
{
    return self(o).createStrokedPath(s, d);
}
juce::var toString(ApiClass* o)
{
    return self(o).toString();
}
juce::var toBase64(ApiClass* o)
{
    return self(o).toBase64();
}
juce::var fromString(ApiClass* o, juce::var t)
{
    self(o).fromString(t);
    return {};
}

/** Whether every point of the path is finite: the toolkit's flattening, under
    length, point and hit queries, splits a curve through an endless or NaN
    point until its memory runs out. */
bool hasOnlyFinitePoints(const juce::Path& path)
{
    juce::Path::Iterator it(path);

    while (it.next())
    {
        using E = juce::Path::Iterator::PathElementType;
        // The number of points the element carries: none for a close marker, two for a quadratic
        // (control and end), three for a cubic, and one for a move or a line.
        const int n = it.elementType == E::closePath     ? 0
                      : it.elementType == E::quadraticTo ? 2
                      : it.elementType == E::cubicTo     ? 3
                                                         : 1;
        // Only the first n pairs belong to the current element, so the loop stops at n * 2. A line
        // checks x1 and y1, a cubic all six values, and a close marker none.
        const float values[] = {it.x1, it.y1, it.x2, it.y2, it.x3, it.y3};

        for (int i = 0; i < n * 2; ++i)
            if (!std::isfinite(values[i]))
                return false;
    }

    return true;
}
} // namespace path_object_cpp

ScriptingObjects::PathObject::PathObject(ProcessorWithScriptingContent* processor) : ConstScriptingObject(processor, 0)
{
    namespace W = path_object_cpp;

    // The W prefix is needed: inside the constructor a bare loadFromData would name the member
    // function instead of the wrapper.
    addFunction(RUNA_API_NAME("loadFromData"), W::loadFromData);
    addFunction(RUNA_API_NAME("closeSubPath"), W::closeSubPath);
    addFunction(RUNA_API_NAME("clear"), W::clear);
    addFunction(RUNA_API_NAME("startNewSubPath"), W::startNewSubPath);
    addFunction(RUNA_API_NAME("lineTo"), W::lineTo);
    addFunction(RUNA_API_NAME("quadraticTo"), W::quadraticTo);
    addFunction(RUNA_API_NAME("cubicTo"), W::cubicTo);
    addFunction(RUNA_API_NAME("addQuadrilateral"), W::addQuadrilateral);
    addFunction(RUNA_API_NAME("addArc"), W::addArc);
    addFunction(RUNA_API_NAME("addEllipse"), W::addEllipse);
    addFunction(RUNA_API_NAME("addRectangle"), W::addRectangle);
    addFunction(RUNA_API_NAME("addRoundedRectangle"), W::addRoundedRectangle);
    addFunction(RUNA_API_NAME("addRoundedRectangleCustomisable"), W::addRoundedRectangleCustomisable);
    addFunction(RUNA_API_NAME("addTriangle"), W::addTriangle);
    addFunction(RUNA_API_NAME("addPolygon"), W::addPolygon);
    addFunction(RUNA_API_NAME("addArrow"), W::addArrow);
    addFunction(RUNA_API_NAME("addStar"), W::addStar);
    addFunction(RUNA_API_NAME("scaleToFit"), W::scaleToFit);
    addFunction(RUNA_API_NAME("roundCorners"), W::roundCorners);
    addFunction(RUNA_API_NAME("getPointOnPath"), W::getPointOnPath);
    addFunction(RUNA_API_NAME("getIntersection"), W::getIntersection);
    addFunction(RUNA_API_NAME("contains"), W::contains);
    addFunction(RUNA_API_NAME("getBounds"), W::getBounds);
    addFunction(RUNA_API_NAME("getLength"), W::getLength);
    addFunction(RUNA_API_NAME("createStrokedPath"), W::createStrokedPath);
    addFunction(RUNA_API_NAME("toString"), W::toString);
    addFunction(RUNA_API_NAME("toBase64"), W::toBase64);
    addFunction(RUNA_API_NAME("fromString"), W::fromString);
}

ScriptingObjects::PathObject::~PathObject() = default;

// Shows the bounds as x, y, width and height, separated by spaces.
juce::String ScriptingObjects::PathObject::debugValueText() const
{
    const auto b = p.getBounds();
    return juce::String(b.getX()) + " " + juce::String(b.getY()) + " " + juce::String(b.getWidth()) + " " +
           juce::String(b.getHeight());
}

// The success flag of pathFromVar is dropped. A value it cannot read leaves the current path
// unchanged, and the script gets no error.
void ScriptingObjects::PathObject::loadFromData(const juce::var& data)
{
    ScriptConversions::pathFromVar(p, data);
}

void ScriptingObjects::PathObject::closeSubPath()
{
    // juce::Path adds no marker to an empty path or after another one
    p.closeSubPath();
}

// Sanitises both coordinates, as lineTo does, unlike the curve calls below, which pass their
// numbers on unchanged.
void ScriptingObjects::PathObject::startNewSubPath(const juce::var& x, const juce::var& y)
{
    p.startNewSubPath(ScriptConversions::cleanFloat(x), ScriptConversions::cleanFloat(y));
}

void ScriptingObjects::PathObject::lineTo(const juce::var& x, const juce::var& y)
{
    p.lineTo(ScriptConversions::cleanFloat(x), ScriptConversions::cleanFloat(y));
}

// Control point first, then the end point, all as four separate numbers. The curve starts at the
// path's current position.
void ScriptingObjects::PathObject::quadraticTo(const juce::var& cx, const juce::var& cy, const juce::var& x,
                                               const juce::var& y)
{
    using namespace path_object_cpp;
    p.quadraticTo(num(cx), num(cy), num(x), num(y));
}

// The two control points come as [x, y] arrays but the end point as two separate numbers, so the
// four arguments hold six coordinates.
void ScriptingObjects::PathObject::cubicTo(const juce::var& cxy1, const juce::var& cxy2, const juce::var& x,
                                           const juce::var& y)
{
    using namespace path_object_cpp;
    p.cubicTo(pair(cxy1), pair(cxy2), {num(x), num(y)});
}

void ScriptingObjects::PathObject::addQuadrilateral(const juce::var& xy1, const juce::var& xy2, const juce::var& xy3,
                                                    const juce::var& xy4)
{
    using namespace path_object_cpp;
    // The corners are joined in the order given, so they must go round the outline; swapping two
    // neighbours makes the sides cross.
    const auto a = pair(xy1), b = pair(xy2), c = pair(xy3), d = pair(xy4);
    p.addQuadrilateral(a.x, a.y, b.x, b.y, c.x, c.y, d.x, d.y);
}

// JUCE measures the angles clockwise from twelve o'clock on the ellipse that fills the area: 0 to
// pi gives the right half.
void ScriptingObjects::PathObject::addArc(const juce::var& area, const juce::var& fromRadians,
                                          const juce::var& toRadians)
{
    const auto r = ScriptConversions::rectangleFromVar(area);
    // The final true starts a new sub-path at the beginning of the arc. Without it a straight line
    // would join the previous point to the arc.
    p.addArc(r.getX(), r.getY(), r.getWidth(), r.getHeight(), ScriptConversions::cleanFloat(fromRadians),
             ScriptConversions::cleanFloat(toRadians), true);
}

void ScriptingObjects::PathObject::addEllipse(const juce::var& area)
{
    // An area that is not an array of exactly four elements becomes the empty rectangle at the
    // origin. The same holds for the other calls that take an area.
    p.addEllipse(ScriptConversions::rectangleFromVar(area));
}

void ScriptingObjects::PathObject::addRectangle(const juce::var& area)
{
    p.addRectangle(ScriptConversions::rectangleFromVar(area));
}

void ScriptingObjects::PathObject::addRoundedRectangle(const juce::var& area, const juce::var& cornerSize)
{
    using namespace path_object_cpp;
    const auto r = ScriptConversions::rectangleFromVar(area);
    // One size serves as both the horizontal and the vertical corner radius;
    // addRoundedRectangleCustomisable takes them separately.
    const auto c = num(cornerSize);
    p.addRoundedRectangle(r.getX(), r.getY(), r.getWidth(), r.getHeight(), c, c);
}

void ScriptingObjects::PathObject::addRoundedRectangleCustomisable(const juce::var& area, const juce::var& cornerSizeXY,
                                                                   const juce::var& curvedCorners)
{
    using namespace path_object_cpp;
    const auto r = ScriptConversions::rectangleFromVar(area);
    const auto c = pair(cornerSizeXY);
    // The switches are in JUCE's order: top left, top right, bottom left, bottom right. With
    // [true, false, false, true] the top left and bottom right corners are curved and the other
    // two stay square; an empty array leaves all four square.
    p.addRoundedRectangle(r.getX(), r.getY(), r.getWidth(), r.getHeight(), c.x, c.y, flag(curvedCorners, 0),
                          flag(curvedCorners, 1), flag(curvedCorners, 2), flag(curvedCorners, 3));
}

void ScriptingObjects::PathObject::addTriangle(const juce::var& xy1, const juce::var& xy2, const juce::var& xy3)
{
    using namespace path_object_cpp;
    p.addTriangle(pair(xy1), pair(xy2), pair(xy3));
}

void ScriptingObjects::PathObject::addPolygon(const juce::var& centre, const juce::var& numSides,
                                              const juce::var& radius, const juce::var& angle)
{
    using namespace path_object_cpp;
    // The centre must be an array of exactly two elements, otherwise the polygon is placed around
    // (0, 0). The side count is converted to a whole number, while radius and angle (in radians)
    // stay unsanitised.
    p.addPolygon(ScriptConversions::pointFromVar(centre), StoredNumber::toInt(numSides), num(radius), num(angle));
}

void ScriptingObjects::PathObject::addArrow(const juce::var& start, const juce::var& end, const juce::var& thickness,
                                            const juce::var& headWidth, const juce::var& headLength)
{
    using namespace path_object_cpp;
    // The line's direction matters: the head sits at the end point, and the shaft runs back to the
    // start.
    const juce::Line<float> l(ScriptConversions::pointFromVar(start), ScriptConversions::pointFromVar(end));
    p.addArrow(l, num(thickness), num(headWidth), num(headLength));
}

void ScriptingObjects::PathObject::addStar(const juce::var& centre, const juce::var& numPoints,
                                           const juce::var& innerRadius, const juce::var& outerRadius,
                                           const juce::var& angle)
{
    using namespace path_object_cpp;
    // The inner radius comes before the outer one, in the script call as well as in juce::Path.
    p.addStar(ScriptConversions::pointFromVar(centre), StoredNumber::toInt(numPoints), num(innerRadius),
              num(outerRadius), num(angle));
}

void ScriptingObjects::PathObject::scaleToFit(const juce::var& x, const juce::var& y, const juce::var& w,
                                              const juce::var& h, const juce::var& preserveProportions)
{
    using namespace path_object_cpp;
    // The transform is worked out from the present bounds before it is applied. With bounds of 10
    // by 20 and a target of 0, 0, 100, 100, keeping proportions scales by 5 to 50 by 100, centred
    // from x 25 to 75; without it the shape is stretched to the full 100 by 100.
    p.applyTransform(p.getTransformToScaleToFit(num(x), num(y), num(w), num(h), static_cast<bool>(preserveProportions),
                                                juce::Justification::centred));
}

void ScriptingObjects::PathObject::roundCorners(const juce::var& radius)
{
    // The rounded outline is built as a separate path and then takes the place of the old one, so
    // a second call rounds the already rounded shape and the sharp corners are lost.
    p = p.createPathWithRoundedCorners(path_object_cpp::num(radius));
}

juce::var ScriptingObjects::PathObject::getPointOnPath(const juce::var& distanceFromStart) const
{
    // A path with an endless or NaN point answers [0, 0] rather than being flattened. The script
    // cannot tell this from a real point at the origin.
    if (!path_object_cpp::hasOnlyFinitePoints(p))
        return juce::Array<juce::var>{0.0, 0.0};

    // The distance is measured along the flattened path from its start. The tolerance of 0.6 is
    // finer than the 1.0 used by getLength.
    const auto pt = p.getPointAlongPath(path_object_cpp::num(distanceFromStart), {}, 0.6f);
    return juce::Array<juce::var>{pt.x, pt.y};
}

// Gives [x, y] when the line meets the path and false when it does not, so a script has to test
// the result before indexing it.
juce::var ScriptingObjects::PathObject::getIntersection(const juce::var& start, const juce::var& end,
                                                        const juce::var& keepOutside) const
{
    auto s = ScriptConversions::pointFromVar(start);
    const auto e = ScriptConversions::pointFromVar(end);
    // Moves the start slightly, so a level line is no longer exactly level: (0, 10) to (100, 10)
    // becomes (0, 9.999) to (100, 10). The returned point can carry this small offset.
    s.y -= 0.001f;

    const juce::Line<float> l(s, e);

    // The finite check must come first, since the line test already flattens the path.
    if (!path_object_cpp::hasOnlyFinitePoints(p) || !p.intersectsLine(l, 1.0f))
        return false;

    const bool keep = static_cast<bool>(keepOutside);
    const auto clipped = p.getClippedLine(l, keep);
    // For a line running from inside the shape to outside, both choices give the crossing: the
    // outside part starts there and the inside part ends there.
    const auto pt = keep ? clipped.getStart() : clipped.getEnd();
    return juce::Array<juce::var>{pt.x, pt.y};
}

bool ScriptingObjects::PathObject::contains(const juce::var& point) const
{
    // The short circuit keeps a path with non-finite points away from the hit test; such a path
    // contains nothing.
    return path_object_cpp::hasOnlyFinitePoints(p) && p.contains(ScriptConversions::pointFromVar(point), 1.0f);
}

juce::var ScriptingObjects::PathObject::getBounds(const juce::var& scaleFactor) const
{
    const auto s = path_object_cpp::num(scaleFactor);
    // The scale is applied around the origin, so the position grows with the size: bounds of 10,
    // 10, 20, 20 at a factor of 2 give 20, 20, 40, 40. The stored path is not changed.
    return ScriptConversions::rectangleToVar(p.getBoundsTransformed(juce::AffineTransform::scale(s)));
}

float ScriptingObjects::PathObject::getLength() const
{
    return path_object_cpp::hasOnlyFinitePoints(p) ? p.getLength({}, 1.0f) : 0.0f;
}

// Builds the outline of the stroke as a new PathObject. A non-empty array of dots asks for dashes;
// anything else gives a solid stroke.
juce::var ScriptingObjects::PathObject::createStrokedPath(const juce::var& strokeData, const juce::var& dotData) const
{
    const auto stroke = ScriptConversions::strokeTypeFromVar(strokeData);
    auto* result = new PathObject(getScriptProcessor());
    // The var takes a reference at once and so owns the new object; result stays valid as long as
    // keep does.
    juce::var keep(result);

    if (auto* dots = dotData.getArray(); dots != nullptr && !dots->isEmpty())
    {
        juce::HeapBlock<float> lengths(static_cast<size_t>(dots->size()));
        double period = 0.0;

        for (int i = 0; i < dots->size(); ++i)
        {
            // Negative lengths count as 0, so each entry can only add to the period and the period
            // is 0 only when no dash is positive.
            lengths[i] = juce::jmax(0.0f, ScriptConversions::cleanFloat(dots->getReference(i)));
            period += lengths[i];
        }

        // JUCE's dashing never ends without a positive dash and takes ages on
        // dashes far finer than the path: those get the plain stroke
        const double maxDashes = 100000.0;
        // Estimates the number of dashes as repeats of the pattern times entries per pattern. A
        // path of length 1000 with [4, 2] gives 1000 / 6 * 2, about 333, and is dashed; with
        // [0.001, 0.001] it gives a million and gets the plain stroke.
        const bool dashable = period > 0.0 && p.getLength() / period * dots->size() < maxDashes;

        if (dashable)
            stroke.createDashedStroke(result->p, p, lengths, dots->size(), {}, 1.0f);
        else
            stroke.createStrokedPath(result->p, p, {}, 1.0f);
    }
    else
    {
        stroke.createStrokedPath(result->p, p, {}, 1.0f);
    }

    // Two empty sub-paths at opposite corners stretch the result's bounds to take in those of the
    // source. They draw nothing, but a dashed or thin outline then keeps the source's extent when
    // it is fitted into an area.
    const auto b = p.getBounds();
    result->p.startNewSubPath(b.getTopLeft());
    result->p.startNewSubPath(b.getBottomRight());
    return keep;
}

juce::String ScriptingObjects::PathObject::toBase64() const
{
    // 256 is the starting size of the buffer, which grows as needed. The text is JUCE's own
    // MemoryBlock form, with the byte count in front, not standard Base64.
    juce::MemoryOutputStream mos(256);
    p.writePathToStream(mos);
    return mos.getMemoryBlock().toBase64Encoding();
}

void ScriptingObjects::PathObject::fromString(const juce::var& text)
{
    // Reads the text form that toString writes and replaces the current path.
    p.restoreFromString(text.toString());
}

} // namespace runa
