/*
 * Declares the path object that scripts hold. Arguments arrive as juce::var and are converted in
 * the method bodies, so wrong types turn into default values instead of errors. The void methods
 * change the one path member, while the const ones only read it or build a new object from it.
 */
#pragma once

#include "scripting/api/ScriptingObjects.h"

#include <juce_graphics/juce_graphics.h>

namespace runa
{

/** The vector path scripts build, measure, transform and serialise; each
    method is a thin layer over one juce::Path operation. Drawing calls copy
    the path when they are recorded. */
class ScriptingObjects::PathObject : public ConstScriptingObject
{
public:
    explicit PathObject(ProcessorWithScriptingContent* p);
    ~PathObject() override;

    juce::Identifier objectTypeId() const override { return "Path"; }
    juce::String debugNameText() const override { return "Path"; }
    juce::String debugValueText() const override;
    bool wrappedObjectExists() const override { return true; }

    const juce::Path& getPath() const noexcept { return p; }
    // Gives direct access to the stored path: changes made through the reference show in the
    // script's object.
    juce::Path& getPath() noexcept { return p; }

    // Takes encoded text, an array of byte values or another PathObject, whose path is copied.
    void loadFromData(const juce::var& data);
    void closeSubPath();
    void clear() { p.clear(); }
    void startNewSubPath(const juce::var& x, const juce::var& y);
    void lineTo(const juce::var& x, const juce::var& y);
    void quadraticTo(const juce::var& cx, const juce::var& cy, const juce::var& x, const juce::var& y);
    void cubicTo(const juce::var& cxy1, const juce::var& cxy2, const juce::var& x, const juce::var& y);
    void addQuadrilateral(const juce::var& xy1, const juce::var& xy2, const juce::var& xy3, const juce::var& xy4);
    void addArc(const juce::var& area, const juce::var& fromRadians, const juce::var& toRadians);
    void addEllipse(const juce::var& area);
    void addRectangle(const juce::var& area);
    void addRoundedRectangle(const juce::var& area, const juce::var& cornerSize);
    // The sizes are [x, y]; the switches are four booleans, one for each corner.
    void addRoundedRectangleCustomisable(const juce::var& area, const juce::var& cornerSizeXY,
                                         const juce::var& curvedCorners);
    void addTriangle(const juce::var& xy1, const juce::var& xy2, const juce::var& xy3);
    void addPolygon(const juce::var& centre, const juce::var& numSides, const juce::var& radius,
                    const juce::var& angle);
    void addArrow(const juce::var& start, const juce::var& end, const juce::var& thickness, const juce::var& headWidth,
                  const juce::var& headLength);
    void addStar(const juce::var& centre, const juce::var& numPoints, const juce::var& innerRadius,
                 const juce::var& outerRadius, const juce::var& angle);
    void scaleToFit(const juce::var& x, const juce::var& y, const juce::var& w, const juce::var& h,
                    const juce::var& preserveProportions);
    void roundCorners(const juce::var& radius);

    juce::var getPointOnPath(const juce::var& distanceFromStart) const;
    // Returns [x, y], or false when there is no crossing.
    juce::var getIntersection(const juce::var& start, const juce::var& end, const juce::var& keepOutside) const;
    bool contains(const juce::var& point) const;
    juce::var getBounds(const juce::var& scaleFactor) const;
    // Gives 0 when a point of the path is NaN or infinite.
    float getLength() const;
    // Returns a new PathObject and leaves this one unchanged.
    juce::var createStrokedPath(const juce::var& strokeData, const juce::var& dotData) const;
    juce::String toString() const { return p.toString(); }
    juce::String toBase64() const;
    void fromString(const juce::var& text);

private:
    // The only state of the object; its own methods and getPath work on it directly.
    juce::Path p;

    // Scripts share the object by reference. To copy the shape, pass the object to loadFromData of
    // another one.
    JUCE_DECLARE_NON_COPYABLE(PathObject)
};

} // namespace runa
