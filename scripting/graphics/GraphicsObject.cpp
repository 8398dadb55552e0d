/*
 * Turns the drawing calls of a script into action objects that are replayed later, so a call
 * converts its arguments at once and draws nothing itself. The constructor registers one free
 * wrapper function per script method; the wrapper casts the object back and forwards the script
 * values to the method. The method converts them and either records a new action with add() or
 * goes to drawActionHandler for layers and effects. Most effects attach to the innermost open
 * layer, so a script has to open one with beginLayer() or beginBlendLayer(), apply the effect and
 * then call endLayer(). The last font set is also kept in the object, because text widths are
 * measured while recording, and the parent object supplies images and the default noise size.
 */
#include "scripting/graphics/GraphicsObject.h"

#include "core/util/StoredNumber.h"
#include "frontend/MainController.h"
#include "scripting/api/ScriptFFT.h"
#include "scripting/components/ScriptComponent.h"
#include "scripting/graphics/MarkdownObject.h"
#include "scripting/graphics/PathObject.h"
#include "scripting/graphics/SVGObject.h"
#include "scripting/graphics/ScriptConversions.h"
#include "scripting/graphics/ScriptShader.h"
#include "scripting/graphics/ScriptedDrawActions.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"

#include <cmath>
#include <limits>

namespace runa
{

namespace graphics_object_cpp
{

using GO = ScriptingObjects::GraphicsObject;
using V = const juce::var&;

// The cast is unchecked. It holds because these wrappers are registered only in the GraphicsObject
// constructor, so the object they are called with has to be a GraphicsObject.
GO& self(ApiClass* o)
{
    return *static_cast<GO*>(o);
}

// Plain narrowing through double with no limits: a NaN or an infinity goes through as it is. Use
// limitedInt() where a bounded whole number is needed.
float num(V v)
{
    return static_cast<float>(static_cast<double>(v));
}

juce::Colour colour(V v)
{
    return juce::Colour(ScriptConversions::colourFromVar(v));
}

// clang-format off
juce::var setColour(ApiClass* o, juce::var c) { self(o).setColour(c); return {}; }
// Each wrapper takes as many script values as its method has parameters, in the same order, and
// returns an empty var where the method has no result. Only getStringWidth and applyShader hand a
// value back to the script.
juce::var setGradientFill(ApiClass* o, juce::var d) { self(o).setGradientFill(d); return {}; }
juce::var setOpacity(ApiClass* o, juce::var a) { self(o).setOpacity(a); return {}; }
juce::var setFont(ApiClass* o, juce::var n, juce::var s) { self(o).setFont(n, s); return {}; }
juce::var setFontWithSpacing(ApiClass* o, juce::var n, juce::var s, juce::var k) { self(o).setFontWithSpacing(n, s, k); return {}; }
juce::var getStringWidth(ApiClass* o, juce::var t) { return self(o).getStringWidth(t); }
juce::var fillAll(ApiClass* o, juce::var c) { self(o).fillAll(c); return {}; }
juce::var fillRect(ApiClass* o, juce::var a) { self(o).fillRect(a); return {}; }
juce::var drawRect(ApiClass* o, juce::var a, juce::var b) { self(o).drawRect(a, b); return {}; }
juce::var fillRoundedRectangle(ApiClass* o, juce::var a, juce::var c) { self(o).fillRoundedRectangle(a, c); return {}; }
juce::var drawRoundedRectangle(ApiClass* o, juce::var a, juce::var c, juce::var b) { self(o).drawRoundedRectangle(a, c, b); return {}; }
juce::var fillEllipse(ApiClass* o, juce::var a) { self(o).fillEllipse(a); return {}; }
juce::var drawEllipse(ApiClass* o, juce::var a, juce::var t) { self(o).drawEllipse(a, t); return {}; }
juce::var drawLine(ApiClass* o, juce::var a, juce::var b, juce::var c, juce::var d, juce::var t) { self(o).drawLine(a, b, c, d, t); return {}; }
juce::var drawHorizontalLine(ApiClass* o, juce::var y, juce::var a, juce::var b) { self(o).drawHorizontalLine(y, a, b); return {}; }
juce::var drawVerticalLine(ApiClass* o, juce::var x, juce::var a, juce::var b) { self(o).drawVerticalLine(x, a, b); return {}; }
juce::var fillTriangle(ApiClass* o, juce::var a, juce::var r) { self(o).fillTriangle(a, r); return {}; }
juce::var drawTriangle(ApiClass* o, juce::var a, juce::var r, juce::var t) { self(o).drawTriangle(a, r, t); return {}; }
juce::var drawAlignedText(ApiClass* o, juce::var t, juce::var a, juce::var j) { self(o).drawAlignedText(t, a, j); return {}; }
juce::var drawFittedText(ApiClass* o, juce::var t, juce::var a, juce::var j, juce::var l, juce::var s) { self(o).drawFittedText(t, a, j, l, s); return {}; }
juce::var drawText(ApiClass* o, juce::var t, juce::var a) { self(o).drawText(t, a); return {}; }
juce::var drawAlignedTextShadow(ApiClass* o, juce::var t, juce::var a, juce::var j, juce::var s) { self(o).drawAlignedTextShadow(t, a, j, s); return {}; }
juce::var drawMultiLineText(ApiClass* o, juce::var t, juce::var xy, juce::var w, juce::var j, juce::var l) { self(o).drawMultiLineText(t, xy, w, j, l); return {}; }
juce::var drawImage(ApiClass* o, juce::var n, juce::var a, juce::var x, juce::var y) { self(o).drawImage(n, a, x, y); return {}; }
juce::var fillPath(ApiClass* o, juce::var p, juce::var a) { self(o).fillPath(p, a); return {}; }
juce::var drawPath(ApiClass* o, juce::var p, juce::var a, juce::var s) { self(o).drawPath(p, a, s); return {}; }
juce::var drawDropShadow(ApiClass* o, juce::var a, juce::var c, juce::var r) { self(o).drawDropShadow(a, c, r); return {}; }
juce::var drawDropShadowFromPath(ApiClass* o, juce::var p, juce::var a, juce::var c, juce::var r, juce::var off) { self(o).drawDropShadowFromPath(p, a, c, r, off); return {}; }
juce::var addDropShadowFromAlpha(ApiClass* o, juce::var c, juce::var r) { self(o).addDropShadowFromAlpha(c, r); return {}; }
juce::var rotate(ApiClass* o, juce::var a, juce::var c) { self(o).rotate(a, c); return {}; }
juce::var flip(ApiClass* o, juce::var h, juce::var a) { self(o).flip(h, a); return {}; }
juce::var beginLayer(ApiClass* o, juce::var d) { self(o).beginLayer(d); return {}; }
juce::var beginBlendLayer(ApiClass* o, juce::var m, juce::var a) { self(o).beginBlendLayer(m, a); return {}; }
juce::var endLayer(ApiClass* o) { self(o).endLayer(); return {}; }
juce::var gaussianBlur(ApiClass* o, juce::var a) { self(o).gaussianBlur(a); return {}; }
juce::var boxBlur(ApiClass* o, juce::var a) { self(o).boxBlur(a); return {}; }
juce::var desaturate(ApiClass* o) { self(o).desaturate(); return {}; }
juce::var applyHSL(ApiClass* o, juce::var h, juce::var s, juce::var l) { self(o).applyHSL(h, s, l); return {}; }
juce::var applyGamma(ApiClass* o, juce::var g) { self(o).applyGamma(g); return {}; }
juce::var applyGradientMap(ApiClass* o, juce::var d, juce::var b) { self(o).applyGradientMap(d, b); return {}; }
juce::var applySharpness(ApiClass* o, juce::var d) { self(o).applySharpness(d); return {}; }
juce::var applySepia(ApiClass* o) { self(o).applySepia(); return {}; }
juce::var applyVignette(ApiClass* o, juce::var a, juce::var r, juce::var f) { self(o).applyVignette(a, r, f); return {}; }
juce::var applyMask(ApiClass* o, juce::var p, juce::var a, juce::var i) { self(o).applyMask(p, a, i); return {}; }
juce::var addNoise(ApiClass* o, juce::var n) { self(o).addNoise(n); return {}; }
juce::var drawMarkdownText(ApiClass* o, juce::var m) { self(o).drawMarkdownText(m); return {}; }
juce::var drawRepaintMarker(ApiClass* o, juce::var l) { self(o).drawRepaintMarker(l); return {}; }
juce::var drawSVG(ApiClass* o, juce::var s, juce::var b, juce::var a) { self(o).drawSVG(s, b, a); return {}; }
juce::var drawFFTSpectrum(ApiClass* o, juce::var f, juce::var a) { self(o).drawFFTSpectrum(f, a); return {}; }
juce::var applyShader(ApiClass* o, juce::var s, juce::var a) { return self(o).applyShader(s, a); }
// clang-format on

ScriptedDrawActions::CornerFlags cornerFlags(V cornerData, float& cornerSize)
{
    // Accepts either a plain corner size or an object with "CornerSize" and "Rounded". The size
    // goes out through the reference and the flags are the return value. Without a "Rounded" array
    // the flags stay as constructed.
    ScriptedDrawActions::CornerFlags f;

    if (auto* obj = cornerData.getDynamicObject())
    {
        cornerSize = ScriptConversions::cleanFloat(obj->getProperty("CornerSize"));
        const auto rounded = obj->getProperty("Rounded");

        if (auto* a = rounded.getArray())
        {
            // A list shorter than four leaves the remaining corners square: [1, 1] rounds the two
            // top corners and neither of the bottom ones.
            auto at = [a](int i) { return i < a->size() && static_cast<bool>(a->getReference(i)); };
            // Cleared because the four corners are now given one by one, in the order top left,
            // top right, bottom left, bottom right.
            f.allCorners = false;
            f.topLeft = at(0);
            f.topRight = at(1);
            f.bottomLeft = at(2);
            f.bottomRight = at(3);
        }

        return f;
    }

    // An array is not a valid corner size and counts as 0, which gives square corners, instead of
    // being converted to a number.
    cornerSize = cornerData.isArray() ? 0.0f : ScriptConversions::cleanFloat(cornerData);
    return f;
}

// Null when the object has no script processor. Callers have to be ready for that, and they fall
// back to plain JUCE fonts.
MainController* mainControllerOf(const ScriptingObject& o)
{
    auto* p = o.getScriptProcessor();
    return p != nullptr ? p->getMainController() : nullptr;
}

} // namespace graphics_object_cpp

ScriptingObjects::GraphicsObject::ImageProvider::~ImageProvider() = default;

// The parent is stored without looking at its type. drawImage() and addNoise() cast it when they
// need it, since a parent may offer images, a component size, both or neither.
ScriptingObjects::GraphicsObject::GraphicsObject(ProcessorWithScriptingContent* p, ConstScriptingObject* parentObject)
    : ConstScriptingObject(p, 0), parent(parentObject)
{
    namespace W = graphics_object_cpp;

    // The name given here is the one a script calls, and it matches the wrapper of the same name.
    // A new method needs three things: the member, its wrapper above and an entry in this list.
    addFunction(RUNA_API_NAME("fillAll"), W::fillAll);
    addFunction(RUNA_API_NAME("setColour"), W::setColour);
    addFunction(RUNA_API_NAME("setOpacity"), W::setOpacity);
    addFunction(RUNA_API_NAME("drawRect"), W::drawRect);
    addFunction(RUNA_API_NAME("fillRect"), W::fillRect);
    addFunction(RUNA_API_NAME("drawRoundedRectangle"), W::drawRoundedRectangle);
    addFunction(RUNA_API_NAME("fillRoundedRectangle"), W::fillRoundedRectangle);
    addFunction(RUNA_API_NAME("drawLine"), W::drawLine);
    addFunction(RUNA_API_NAME("drawHorizontalLine"), W::drawHorizontalLine);
    addFunction(RUNA_API_NAME("drawVerticalLine"), W::drawVerticalLine);
    addFunction(RUNA_API_NAME("setFont"), W::setFont);
    addFunction(RUNA_API_NAME("setFontWithSpacing"), W::setFontWithSpacing);
    addFunction(RUNA_API_NAME("getStringWidth"), W::getStringWidth);
    addFunction(RUNA_API_NAME("drawText"), W::drawText);
    addFunction(RUNA_API_NAME("drawAlignedText"), W::drawAlignedText);
    addFunction(RUNA_API_NAME("drawAlignedTextShadow"), W::drawAlignedTextShadow);
    addFunction(RUNA_API_NAME("drawFittedText"), W::drawFittedText);
    addFunction(RUNA_API_NAME("drawMultiLineText"), W::drawMultiLineText);
    addFunction(RUNA_API_NAME("setGradientFill"), W::setGradientFill);
    addFunction(RUNA_API_NAME("drawEllipse"), W::drawEllipse);
    addFunction(RUNA_API_NAME("fillEllipse"), W::fillEllipse);
    addFunction(RUNA_API_NAME("drawImage"), W::drawImage);
    addFunction(RUNA_API_NAME("drawDropShadow"), W::drawDropShadow);
    addFunction(RUNA_API_NAME("drawDropShadowFromPath"), W::drawDropShadowFromPath);
    addFunction(RUNA_API_NAME("addDropShadowFromAlpha"), W::addDropShadowFromAlpha);
    addFunction(RUNA_API_NAME("drawTriangle"), W::drawTriangle);
    addFunction(RUNA_API_NAME("fillTriangle"), W::fillTriangle);
    addFunction(RUNA_API_NAME("drawPath"), W::drawPath);
    addFunction(RUNA_API_NAME("fillPath"), W::fillPath);
    addFunction(RUNA_API_NAME("drawSVG"), W::drawSVG);
    addFunction(RUNA_API_NAME("drawFFTSpectrum"), W::drawFFTSpectrum);
    addFunction(RUNA_API_NAME("rotate"), W::rotate);
    addFunction(RUNA_API_NAME("flip"), W::flip);
    addFunction(RUNA_API_NAME("beginLayer"), W::beginLayer);
    addFunction(RUNA_API_NAME("beginBlendLayer"), W::beginBlendLayer);
    addFunction(RUNA_API_NAME("endLayer"), W::endLayer);
    addFunction(RUNA_API_NAME("gaussianBlur"), W::gaussianBlur);
    addFunction(RUNA_API_NAME("boxBlur"), W::boxBlur);
    addFunction(RUNA_API_NAME("desaturate"), W::desaturate);
    addFunction(RUNA_API_NAME("applyHSL"), W::applyHSL);
    addFunction(RUNA_API_NAME("applyGamma"), W::applyGamma);
    addFunction(RUNA_API_NAME("applyGradientMap"), W::applyGradientMap);
    addFunction(RUNA_API_NAME("applySharpness"), W::applySharpness);
    addFunction(RUNA_API_NAME("applySepia"), W::applySepia);
    addFunction(RUNA_API_NAME("applyVignette"), W::applyVignette);
    addFunction(RUNA_API_NAME("applyMask"), W::applyMask);
    addFunction(RUNA_API_NAME("addNoise"), W::addNoise);
    addFunction(RUNA_API_NAME("drawMarkdownText"), W::drawMarkdownText);
    addFunction(RUNA_API_NAME("drawRepaintMarker"), W::drawRepaintMarker);
    addFunction(RUNA_API_NAME("applyShader"), W::applyShader);

    // errors of replay-side helpers are dropped, as script reports are
    juce::WeakReference<ProcessorWithScriptingContent> weakProcessor(p);
    drawActionHandler.setErrorCallback([weakProcessor](const juce::String&) {});
}

ScriptingObjects::GraphicsObject::~GraphicsObject()
{
    parent = nullptr;
}

// The outcome of the conversion goes into conversionResult. Unlike justification(), this reports
// nothing itself, and callers go on with whatever rectangle comes back.
juce::Rectangle<float> ScriptingObjects::GraphicsObject::checkedArea(const juce::var& v)
{
    return ScriptConversions::rectangleFromVar(v, &conversionResult);
}

// A failed conversion is reported, but the converted value is returned all the same, so the text
// action of the caller is still recorded.
juce::Justification ScriptingObjects::GraphicsObject::justification(const juce::var& alignment)
{
    juce::Result r = juce::Result::ok();
    const auto j = ScriptConversions::justificationFromVar(alignment, &r);

    if (r.failed())
        reportObjectError(this, r.getErrorMessage());

    return j;
}

void ScriptingObjects::GraphicsObject::fillAll(const juce::var& c)
{
    add(new ScriptedDrawActions::fillAll(graphics_object_cpp::colour(c)));
}

void ScriptingObjects::GraphicsObject::setColour(const juce::var& c)
{
    add(new ScriptedDrawActions::setColour(graphics_object_cpp::colour(c)));
}

// Expects a flat array: colour, x, y of the start, colour, x, y of the end, an optional radial
// flag, then any number of colour and position pairs. The colours and points are read when the
// script calls this, so later changes to the array have no effect on the recorded gradient.
void ScriptingObjects::GraphicsObject::setGradientFill(const juce::var& gradientData)
{
    using namespace graphics_object_cpp;
    auto* a = gradientData.getArray();

    if (a == nullptr)
    {
        reportObjectError(this, "Gradient Data is not sufficient");
        return;
    }

    // The six values of the two end points are the minimum. A shorter array records nothing and
    // reports nothing, while a value that is no array at all is reported above.
    if (a->size() < 6)
        return;

    const auto& d = *a;
    juce::ColourGradient gr(colour(d[0]), num(d[1]), num(d[2]), colour(d[3]), num(d[4]), num(d[5]),
                            a->size() > 6 && static_cast<bool>(d[6]));

    // Extra stops start after the radial flag at index 6. With nine elements there is one stop:
    // its colour is at index 7 and its position at index 8.
    for (int i = 7; i < a->size(); i += 2)
    {
        // A last colour without a position gets position 0, which avoids reading past the end of
        // the array.
        const double position = i + 1 < a->size() ? static_cast<double>(d[i + 1]) : 0.0;
        // JUCE asserts that a stop lies between 0 and 1, so positions outside are moved to the
        // nearest end: 1.5 becomes 1.
        gr.addColour(juce::jlimit(0.0, 1.0, position), colour(d[i]));
    }

    add(new ScriptedDrawActions::setGradientFill(gr));
}

void ScriptingObjects::GraphicsObject::setOpacity(const juce::var& alpha)
{
    add(new ScriptedDrawActions::setOpacity(graphics_object_cpp::num(alpha)));
}

// Sets the font for drawing and also for measuring: name, height and kerning are kept so that
// getStringWidth() uses the same font as the recorded action. The kerning goes back to 0 here, so
// spacing from an earlier setFontWithSpacing() does not carry over.
void ScriptingObjects::GraphicsObject::setFont(const juce::var& fontName, const juce::var& fontSize)
{
    const auto height = ScriptConversions::cleanFloat(fontSize);
    const auto name = fontName.toString();
    auto* mc = graphics_object_cpp::mainControllerOf(*this);

    // The main controller resolves the name to a font. Without one, the name is given straight to
    // JUCE as a plain font.
    currentFont = mc != nullptr ? mc->getFontFromString(name, height) : juce::Font(name, height, juce::Font::plain);
    currentFontName = name;
    currentKerning = 0.0f;
    currentFontHeight = height;
    add(new ScriptedDrawActions::setFont(currentFont));
}

void ScriptingObjects::GraphicsObject::setFontWithSpacing(const juce::var& fontName, const juce::var& fontSize,
                                                          const juce::var& spacing)
{
    const auto height = ScriptConversions::cleanFloat(fontSize);
    const auto name = fontName.toString();
    const auto kerning = graphics_object_cpp::num(spacing);
    auto* mc = graphics_object_cpp::mainControllerOf(*this);

    currentFont = mc != nullptr ? mc->getFontFromString(name, height) : juce::Font(name, height, juce::Font::plain);
    // The factor is set on the font itself for drawing and stored separately below for measuring.
    // Both have to change together, or the measured width would differ from the drawn one.
    currentFont.setExtraKerningFactor(kerning);
    currentFontName = name;
    currentKerning = kerning;
    currentFontHeight = height;
    add(new ScriptedDrawActions::setFont(currentFont));
}

// Answers immediately while the script is still recording, so it cannot ask the replaying Graphics
// for its font. It depends on the values left by the last setFont() or setFontWithSpacing(), which
// therefore has to be called first.
float ScriptingObjects::GraphicsObject::getStringWidth(const juce::var& text)
{
    if (auto* mc = graphics_object_cpp::mainControllerOf(*this))
        return mc->getStringWidth(text.toString(), currentFontName, currentFontHeight, currentKerning);

    // Without a main controller only the height is taken into account; the default typeface is
    // measured, without name or kerning.
    return juce::Font(currentFontHeight).getStringWidthFloat(text.toString());
}

void ScriptingObjects::GraphicsObject::fillRect(const juce::var& a)
{
    add(new ScriptedDrawActions::fillRect(checkedArea(a)));
}

void ScriptingObjects::GraphicsObject::drawRect(const juce::var& a, const juce::var& borderSize)
{
    add(new ScriptedDrawActions::drawRect(checkedArea(a), ScriptConversions::cleanFloat(borderSize)));
}

void ScriptingObjects::GraphicsObject::fillRoundedRectangle(const juce::var& a, const juce::var& cornerData)
{
    const auto r = checkedArea(a);
    float cornerSize = 0.0f;
    // The corner size is filled in by this call through its second argument, so it has to run
    // before the action is created.
    const auto flags = graphics_object_cpp::cornerFlags(cornerData, cornerSize);
    add(new ScriptedDrawActions::fillRoundedRect(r, cornerSize, flags));
}

void ScriptingObjects::GraphicsObject::drawRoundedRectangle(const juce::var& a, const juce::var& cornerData,
                                                            const juce::var& borderSize)
{
    const auto r = checkedArea(a);
    float cornerSize = 0.0f;
    const auto flags = graphics_object_cpp::cornerFlags(cornerData, cornerSize);
    add(new ScriptedDrawActions::drawRoundedRectangle(r, cornerSize, ScriptConversions::cleanFloat(borderSize), flags));
}

void ScriptingObjects::GraphicsObject::fillEllipse(const juce::var& a)
{
    add(new ScriptedDrawActions::fillEllipse(checkedArea(a)));
}

void ScriptingObjects::GraphicsObject::drawEllipse(const juce::var& a, const juce::var& lineThickness)
{
    add(new ScriptedDrawActions::drawEllipse(checkedArea(a), graphics_object_cpp::num(lineThickness)));
}

void ScriptingObjects::GraphicsObject::drawLine(const juce::var& x1, const juce::var& x2, const juce::var& y1,
                                                const juce::var& y2, const juce::var& lineThickness)
{
    using SC = ScriptConversions;
    // The script passes both x values first and then both y values, while the action takes them
    // point by point. The arguments 0, 100, 10, 50 therefore draw from (0, 10) to (100, 50).
    add(new ScriptedDrawActions::drawLine(SC::cleanFloat(x1), SC::cleanFloat(y1), SC::cleanFloat(x2),
                                          SC::cleanFloat(y2), SC::cleanFloat(lineThickness)));
}

void ScriptingObjects::GraphicsObject::drawHorizontalLine(const juce::var& y, const juce::var& x1, const juce::var& x2)
{
    // The row is a whole number while both ends may be fractional. drawVerticalLine() does the
    // same with its column.
    add(new ScriptedDrawActions::drawHorizontalLine(StoredNumber::toInt(y), ScriptConversions::cleanFloat(x1),
                                                    ScriptConversions::cleanFloat(x2)));
}

void ScriptingObjects::GraphicsObject::drawVerticalLine(const juce::var& x, const juce::var& y1, const juce::var& y2)
{
    add(new ScriptedDrawActions::drawVerticalLine(StoredNumber::toInt(x), ScriptConversions::cleanFloat(y1),
                                                  ScriptConversions::cleanFloat(y2)));
}

// Builds a triangle with its tip at the top in a unit square, turns it and then stretches it to
// the area. With angle 0 and the area (10, 20, 100, 50) the tip lands at (60, 20) and the base
// runs from (10, 70) to (110, 70).
juce::Path ScriptingObjects::GraphicsObject::createTriangle(juce::Rectangle<float> area, float angle)
{
    juce::Path p;
    p.startNewSubPath(0.5f, 0.0f);
    p.lineTo(1.0f, 1.0f);
    p.lineTo(0.0f, 1.0f);
    p.closeSubPath();
    // The turn is in radians and around the origin, which moves the shape away from the unit
    // square. That does no harm because the fit below places it by its new bounds. Turning after
    // the fit would push it out of the area.
    p.applyTransform(juce::AffineTransform::rotation(angle));
    // Proportions are not kept: the turned outline fills the whole area, so at angles between
    // quarter turns the triangle is distorted as well as turned.
    p.scaleToFit(area.getX(), area.getY(), area.getWidth(), area.getHeight(), false);
    return p;
}

void ScriptingObjects::GraphicsObject::fillTriangle(const juce::var& a, const juce::var& angle)
{
    add(new ScriptedDrawActions::fillPath(createTriangle(checkedArea(a), graphics_object_cpp::num(angle))));
}

void ScriptingObjects::GraphicsObject::drawTriangle(const juce::var& a, const juce::var& angle,
                                                    const juce::var& lineThickness)
{
    using namespace graphics_object_cpp;
    add(new ScriptedDrawActions::drawPath(createTriangle(checkedArea(a), num(angle)),
                                          juce::PathStrokeType(num(lineThickness))));
}

void ScriptingObjects::GraphicsObject::drawAlignedText(const juce::var& text, const juce::var& a,
                                                       const juce::var& alignment)
{
    const auto r = checkedArea(a);
    add(new ScriptedDrawActions::drawText(text.toString(), r, justification(alignment)));
}

void ScriptingObjects::GraphicsObject::drawFittedText(const juce::var& text, const juce::var& a,
                                                      const juce::var& alignment, const juce::var& maxLines,
                                                      const juce::var& scale)
{
    // The area goes on as the script value itself and is not converted by checkedArea(), so this
    // method leaves conversionResult untouched.
    add(new ScriptedDrawActions::drawFittedText(text.toString(), a, justification(alignment),
                                                StoredNumber::toInt(maxLines), graphics_object_cpp::num(scale)));
}

void ScriptingObjects::GraphicsObject::drawText(const juce::var& text, const juce::var& a)
{
    add(new ScriptedDrawActions::drawText(text.toString(), checkedArea(a), juce::Justification(36)));
}

void ScriptingObjects::GraphicsObject::drawAlignedTextShadow(const juce::var& text, const juce::var& a,
                                                             const juce::var& alignment, const juce::var& shadowData)
{
    const auto r = checkedArea(a);
    const auto j = justification(alignment);
    ScriptedDrawActions::ShadowParameters p;

    // A value that is not an object is reported below, but the text is still recorded with the
    // shadow parameters as constructed.
    if (auto* o = shadowData.getDynamicObject())
    {
        // Opaque black stands in when the object has no "Colour" property.
        p.colour =
            o->hasProperty("Colour") ? graphics_object_cpp::colour(o->getProperty("Colour")) : juce::Colour(0xff000000);
        const auto offset = ScriptConversions::pointFromVar(o->getProperty("Offset"));
        // The offset is cut to whole pixels towards zero: 2.9 becomes 2 and -2.9 becomes -2.
        p.offset = {static_cast<int>(offset.x), static_cast<int>(offset.y)};
        p.inner = static_cast<bool>(o->getProperty("Inner"));
        p.radius = StoredNumber::toInt(o->getProperty("Radius"));
        p.spread = StoredNumber::toInt(o->getProperty("Spread"));
    }
    else
    {
        reportObjectError(this, "shadowData needs to be a JSON object with the shadow parameters");
    }

    add(new ScriptedDrawActions::drawTextShadow(text.toString(), r, j, p));
}

void ScriptingObjects::GraphicsObject::drawMultiLineText(const juce::var& text, const juce::var& xy,
                                                         const juce::var& maxWidth, const juce::var& alignment,
                                                         const juce::var& leading)
{
    // Reads one coordinate of the start point. A value that is no array, or an array that is too
    // short, gives 0 for what is missing: [15] starts at x 15 and y 0.
    auto element = [&xy](int i)
    {
        if (auto* a = xy.getArray())
            if (i < a->size())
                return StoredNumber::toInt(a->getReference(i));

        return 0;
    };

    add(new ScriptedDrawActions::drawMultiLineText(text.toString(), element(0), element(1),
                                                   StoredNumber::toInt(maxWidth), justification(alignment),
                                                   graphics_object_cpp::num(leading)));
}

// The third script argument is accepted but not used; only the vertical offset goes into the
// action. The horizontal scale is derived from the widths of the image and the area.
void ScriptingObjects::GraphicsObject::drawImage(const juce::var& imageName, const juce::var& a, const juce::var&,
                                                 const juce::var& yOffset)
{
    const auto name = imageName.toString();
    juce::Image img;

    // Only a parent that implements ImageProvider can supply images. With another parent the image
    // stays invalid, so the call reports this error, continues to the placeholder and reports the
    // missing image too.
    if (auto* provider = dynamic_cast<ImageProvider*>(parent.get()))
        img = provider->getLoadedImage(name);
    else
        reportObjectError(this, "drawImage is only allowed in a panel's paint routine");

    if (img.isValid())
    {
        const auto r = checkedArea(a);

        // A zero width would make the division below invalid. Nothing is recorded in that case,
        // not even the placeholder, since the image itself exists.
        if (r.getWidth() == 0.0f)
            return;

        // Image pixels per unit of the area width: an image 200 pixels wide in an area 100 wide
        // gives 2. The height of the area has no part in it.
        const auto scale = static_cast<float>(static_cast<double>(img.getWidth()) / static_cast<double>(r.getWidth()));
        add(new ScriptedDrawActions::drawImage(img, r, scale, StoredNumber::toInt(yOffset)));
        return;
    }

    // a placeholder shows where the missing image goes
    add(new ScriptedDrawActions::setColour(juce::Colour(0xff808080)));
    add(new ScriptedDrawActions::fillRect(checkedArea(a)));
    add(new ScriptedDrawActions::setColour(juce::Colour(0xff000000)));
    add(new ScriptedDrawActions::drawRect(checkedArea(a), 1.0f));

    auto* mc = graphics_object_cpp::mainControllerOf(*this);
    juce::Font bold("Lato", 14.0f, juce::Font::bold);

    // The typeface of the main controller is preferred; when it has none by this name, the font
    // looked up by JUCE above is used.
    if (mc != nullptr)
        if (auto typeface = mc->getFont("Lato Bold"))
            bold = juce::Font(typeface).withHeight(14.0f);

    // This font belongs to the placeholder and is not stored in currentFont or the values beside
    // it, so getStringWidth() goes on measuring with the font the script chose.
    add(new ScriptedDrawActions::setFont(bold));
    add(new ScriptedDrawActions::drawText("XXX", checkedArea(a), juce::Justification(36)));
    reportObjectError(this, "Image " + name + " not found");
}

void ScriptingObjects::GraphicsObject::fillPath(const juce::var& path, const juce::var& a)
{
    auto* po = dynamic_cast<PathObject*>(path.getObject());

    if (po == nullptr)
        return;

    // This is a copy, so fitting it to the area leaves the outline in the script's path object
    // unchanged and the same path can be drawn again in another area.
    auto p = po->getPath();
    const auto b = p.getBounds();

    // A path without width or height encloses nothing to fill, and fitting it would divide by a
    // size of zero.
    if (b.getWidth() <= 0.0f || b.getHeight() <= 0.0f)
        return;

    // Without an array as area, the path is filled at its own coordinates.
    if (a.isArray())
    {
        const auto r = checkedArea(a);
        p.scaleToFit(r.getX(), r.getY(), r.getWidth(), r.getHeight(), false);
    }

    add(new ScriptedDrawActions::fillPath(p));
}

void ScriptingObjects::GraphicsObject::drawPath(const juce::var& path, const juce::var& a, const juce::var& strokeType)
{
    auto* po = dynamic_cast<PathObject*>(path.getObject());

    if (po == nullptr)
        return;

    auto p = po->getPath();

    // The size check applies only when there is an area to fit. A straight horizontal line has no
    // height but can still be stroked at its own coordinates, so it must not be rejected in
    // general.
    if (a.isArray())
    {
        const auto r = checkedArea(a);
        const auto b = p.getBounds();

        // Both sides have to have a size: a flat path would divide by zero in the fit, and an
        // empty target would collapse the outline to a line or a point.
        if (b.getWidth() <= 0.0f || b.getHeight() <= 0.0f || r.getWidth() <= 0.0f || r.getHeight() <= 0.0f)
            return;

        p.scaleToFit(r.getX(), r.getY(), r.getWidth(), r.getHeight(), false);
    }

    add(new ScriptedDrawActions::drawPath(p, ScriptConversions::strokeTypeFromVar(strokeType)));
}

void ScriptingObjects::GraphicsObject::drawDropShadow(const juce::var& a, const juce::var& c, const juce::var& radius)
{
    const auto r = ScriptConversions::intRectangleFromVar(a, &conversionResult);
    // The shadow is created without an offset; a script that wants it shifted has to move the
    // area.
    add(new ScriptedDrawActions::drawDropShadow(
        r, juce::DropShadow(graphics_object_cpp::colour(c), StoredNumber::toInt(radius), {})));
}

void ScriptingObjects::GraphicsObject::drawDropShadowFromPath(const juce::var& path, const juce::var& a,
                                                              const juce::var& c, const juce::var& radius,
                                                              const juce::var& offset)
{
    // The area is read as whole numbers and then shifted by the offset, which may be fractional.
    // An area at (10, 10) with the offset (0, 2.5) is handed on at (10, 12.5).
    const auto r = ScriptConversions::intRectangleFromVar(a, &conversionResult).toFloat();
    const auto o = ScriptConversions::pointFromVar(offset, &conversionResult);

    if (auto* po = dynamic_cast<PathObject*>(path.getObject()))
        add(new ScriptedDrawActions::drawDropShadowFromPath(
            r.translated(o.x, o.y), po->getPath(), graphics_object_cpp::colour(c), StoredNumber::toInt(radius)));
}

void ScriptingObjects::GraphicsObject::addDropShadowFromAlpha(const juce::var& c, const juce::var& radius)
{
    // Recorded with add() like a drawing call and not through addEffect(), so this method does not
    // check for an open layer.
    add(new ScriptedDrawActions::addDropShadowFromAlpha(
        juce::DropShadow(graphics_object_cpp::colour(c), StoredNumber::toInt(radius), {})));
}

void ScriptingObjects::GraphicsObject::rotate(const juce::var& angle, const juce::var& centre)
{
    const auto c = ScriptConversions::pointFromVar(centre, &conversionResult);
    // The angle is in radians and the turn is around the given centre. The transform is an action
    // of its own and keeps its place in the recorded order.
    add(new ScriptedDrawActions::addTransform(
        juce::AffineTransform::rotation(ScriptConversions::cleanFloat(angle), c.x, c.y)));
}

void ScriptingObjects::GraphicsObject::flip(const juce::var& horizontally, const juce::var& totalArea)
{
    const auto r = ScriptConversions::intRectangleFromVar(totalArea, &conversionResult).toFloat();
    // Mirrors within the width or height of the area: with a width of 200, x becomes 200 - x, so
    // 30 moves to 170. Only the size is used; the position of the area does not enter into it.
    const auto t = static_cast<bool>(horizontally)
                       ? juce::AffineTransform(-1.0f, 0.0f, r.getWidth(), 0.0f, 1.0f, 0.0f)
                       : juce::AffineTransform(1.0f, 0.0f, 0.0f, 0.0f, -1.0f, r.getHeight());
    add(new ScriptedDrawActions::addTransform(t));
}

void ScriptingObjects::GraphicsObject::beginLayer(const juce::var& drawOnParent)
{
    // From here on, recorded actions are collected in the new layer until endLayer(). Layers can
    // be nested, and flush() closes those still open.
    drawActionHandler.beginLayer(static_cast<bool>(drawOnParent));
}

void ScriptingObjects::GraphicsObject::beginBlendLayer(const juce::var& blendMode, const juce::var& alpha)
{
    const auto name = blendMode.toString();

    // A JUCE Identifier must not be made from an empty string, hence the check. A name that is not
    // among the blend modes of the handler opens no layer.
    if (name.isNotEmpty())
        drawActionHandler.beginBlendLayer(juce::Identifier(name), graphics_object_cpp::num(alpha));
}

void ScriptingObjects::GraphicsObject::endLayer()
{
    drawActionHandler.endLayer();
}

// Hands the effect to the innermost open layer. When none is open the message is reported to the
// script; a null message keeps that case silent, as applyVignette() does.
void ScriptingObjects::GraphicsObject::addEffect(DrawActions::PostActionBase* a, const char* messageWithoutLayer)
{
    if (!drawActionHandler.addPostAction(a) && messageWithoutLayer != nullptr)
        reportObjectError(this, messageWithoutLayer);
}

namespace graphics_object_cpp
{

/** A whole number limited to lo..hi; 0 when it is not a number. */
int limitedInt(V v, int lo, int hi)
{
    // The limits are applied while the value is still a double, because casting a number outside
    // the int range is undefined. Fractions are cut towards zero, so 3.9 becomes 3. For a NaN, 0
    // is itself moved into the range.
    const auto d = static_cast<double>(v);
    return std::isnan(d) ? juce::jlimit(lo, hi, 0) : static_cast<int>(juce::jlimit<double>(lo, hi, d));
}

} // namespace graphics_object_cpp

void ScriptingObjects::GraphicsObject::gaussianBlur(const juce::var& blurAmount)
{
    // Amounts outside 0 to 100 are moved to the nearest end: 150 blurs like 100 and -3 like 0.
    // boxBlur() uses the same range.
    addEffect(new ScriptedPostDrawActions::guassianBlur(graphics_object_cpp::limitedInt(blurAmount, 0, 100)),
              "You need to create a layer for gaussian blur");
}

void ScriptingObjects::GraphicsObject::boxBlur(const juce::var& blurAmount)
{
    addEffect(new ScriptedPostDrawActions::boxBlur(graphics_object_cpp::limitedInt(blurAmount, 0, 100)),
              "You need to create a layer for box blur");
}

void ScriptingObjects::GraphicsObject::desaturate()
{
    addEffect(new ScriptedPostDrawActions::desaturate(), "You need to create a layer for desaturating");
}

void ScriptingObjects::GraphicsObject::applyHSL(const juce::var& hue, const juce::var& saturation,
                                                const juce::var& lightness)
{
    using graphics_object_cpp::num;
    addEffect(new ScriptedPostDrawActions::applyHSL(num(hue), num(saturation), num(lightness)),
              "You need to create a layer for applying HSL");
}

void ScriptingObjects::GraphicsObject::applyGamma(const juce::var& gamma)
{
    addEffect(new ScriptedPostDrawActions::applyGamma(graphics_object_cpp::num(gamma)),
              "You need to create a layer for applying gamma");
}

void ScriptingObjects::GraphicsObject::applyGradientMap(const juce::var& darkColour, const juce::var& brightColour)
{
    using graphics_object_cpp::colour;
    addEffect(new ScriptedPostDrawActions::applyGradientMap(colour(darkColour), colour(brightColour)),
              "You need to create a layer for applyGradientMap");
}

void ScriptingObjects::GraphicsObject::applySharpness(const juce::var& delta)
{
    // Nearly the whole int range is allowed, negative values included. The lowest int is left out
    // because it is the one value whose negation does not fit into an int.
    addEffect(new ScriptedPostDrawActions::applySharpness(graphics_object_cpp::limitedInt(
                  delta, std::numeric_limits<int>::min() + 1, std::numeric_limits<int>::max())),
              "You need to create a layer for applySharpness");
}

void ScriptingObjects::GraphicsObject::applySepia()
{
    addEffect(new ScriptedPostDrawActions::applySepia(), "You need to create a layer for applySepia");
}

void ScriptingObjects::GraphicsObject::applyVignette(const juce::var& amount, const juce::var& radius,
                                                     const juce::var& falloff)
{
    using graphics_object_cpp::num;
    addEffect(new ScriptedPostDrawActions::applyVignette(num(amount), num(radius), num(falloff)), nullptr);
}

void ScriptingObjects::GraphicsObject::applyMask(const juce::var& path, const juce::var& area, const juce::var& invert)
{
    // A wrong path is reported here, whereas fillPath() and drawPath() ignore it without a
    // message.
    auto* po = dynamic_cast<PathObject*>(path.getObject());

    if (po == nullptr)
    {
        reportObjectError(this, "No valid path object supplied");
        return;
    }

    // A copy, so the fit below does not alter the path object of the script.
    auto p = po->getPath();
    const auto r = checkedArea(area);
    const auto b = p.getBounds();

    // a flat or broken outline is kept as it is rather than scaled to numbers that are not
    if (b.getWidth() > 0.0f && b.getHeight() > 0.0f && std::isfinite(b.getWidth()) && std::isfinite(b.getHeight()))
        p.scaleToFit(r.getX(), r.getY(), r.getWidth(), r.getHeight(), false);

    addEffect(new ScriptedPostDrawActions::applyMask(p, static_cast<bool>(invert)),
              "You need to create a layer for applying a mask");
}

// Takes either a number, which is the opacity of coloured noise over the whole component at scale
// 1, or an object with "alpha", "monochromatic", "scaleFactor" and "area". Both forms are recorded
// with add(), so they do not go through the layer check of addEffect().
void ScriptingObjects::GraphicsObject::addNoise(const juce::var& noiseAmount)
{
    auto unit = [](const juce::var& v)
    {
        const auto d = static_cast<double>(v);
        // A NaN compares false with both limits and would get through the clamp, so it is turned
        // into 0 first.
        return std::isnan(d) ? 0.0f : static_cast<float>(juce::jlimit(0.0, 1.0, d));
    };

    juce::Rectangle<int> area;

    // The default area covers the parent component from its own origin. With any other kind of
    // parent it stays empty, and then only the object form with an "area" can succeed.
    if (auto* c = dynamic_cast<ScriptingApi::Content::ScriptComponent*>(parent.get()))
    {
        auto side = [c](const char* id)
        {
            const auto d = static_cast<double>(c->getScriptObjectProperty(juce::Identifier(id)));
            // The limit of one million keeps the cast inside the int range. A size that is
            // infinite or not a number becomes 0 and is then rejected by the area checks below.
            return std::isfinite(d) ? static_cast<int>(juce::jlimit(-1.0e6, 1.0e6, d)) : 0;
        };

        area = {0, 0, side("width"), side("height")};
    }

    // A number has no way to name an area, so everything depends on the size of the parent found
    // above.
    if (noiseAmount.isDouble())
    {
        if (area.getWidth() <= 0 || area.getHeight() <= 0)
        {
            reportObjectError(this, "No valid area for noise map specified");
            return;
        }

        add(new ScriptedPostDrawActions::addNoise(&drawActionHandler, unit(noiseAmount), area, 1.0f, false));
        return;
    }

    auto* obj = noiseAmount.getDynamicObject();

    if (obj == nullptr)
        return;

    const auto alpha = unit(obj->getProperty("alpha"));
    const bool monochrome = static_cast<bool>(obj->getProperty("monochromatic"));
    double scale = obj->hasProperty("scaleFactor") ? static_cast<double>(obj->getProperty("scaleFactor")) : 1.0;

    // -1 asks for the display scale stored by the last replay, which is 1 before the first one.
    // This has to come before the limits below, which would otherwise turn -1 into 0.125.
    if (scale == -1.0)
        scale = drawActionHandler.getScaleFactor();

    // Keeps the scale between 0.125 and 2: a display scale of 3 is reduced to 2, and a NaN becomes
    // 1.
    scale = std::isnan(scale) ? 1.0 : juce::jlimit(0.125, 2.0, scale);

    const auto& a = obj->getProperty("area");

    // An area from the script replaces the default one completely. Without an array the size of
    // the parent remains in use.
    if (a.isArray())
        area = ScriptConversions::intRectangleFromVar(a);

    // Checked only now, since the area may come from either source. It also catches a given area
    // that has no size.
    if (area.getWidth() <= 0 || area.getHeight() <= 0)
    {
        reportObjectError(this, "Invalid area for noise map");
        return;
    }

    add(new ScriptedPostDrawActions::addNoise(&drawActionHandler, alpha, area, static_cast<float>(scale), monochrome));
}

void ScriptingObjects::GraphicsObject::drawMarkdownText(const juce::var& markdownRenderer)
{
    auto* m = dynamic_cast<MarkdownObject*>(markdownRenderer.getObject());

    if (m == nullptr)
    {
        reportObjectError(this, "not a markdown renderer");
        return;
    }

    // This is the markdown object's own action and not a new one, so a change made to that action
    // after this call also reaches the recorded list.
    auto* action = m->getMarkdownAction();
    const auto area = action->getArea();

    // This is only a message: the action is added even when its area is empty.
    if (area.getWidth() <= 0.0f || area.getHeight() <= 0.0f)
        reportObjectError(this, "You have to call setTextBounds() before using this method");

    add(action);
}

void ScriptingObjects::GraphicsObject::drawRepaintMarker(const juce::var& label)
{
    const auto l = label.toString();
    add(new ScriptedDrawActions::drawRepaintMarker(l.isEmpty() ? juce::String("anonymous repaint") : l));
}

void ScriptingObjects::GraphicsObject::drawSVG(const juce::var& svgObject, const juce::var& bounds,
                                               const juce::var& opacity)
{
    // The cast serves only as a type check. The action is given the script value itself instead of
    // the cast pointer.
    if (dynamic_cast<SVGObject*>(svgObject.getObject()) == nullptr)
    {
        reportObjectError(this, "not a SVG object");
        return;
    }

    // No result is requested here, so a failed conversion is not noted in conversionResult.
    // drawFFTSpectrum() does the same.
    const auto r = ScriptConversions::rectangleFromVar(bounds, nullptr);
    add(new ScriptedDrawActions::drawSVG(svgObject, r, static_cast<float>(static_cast<double>(opacity))));
}

void ScriptingObjects::GraphicsObject::drawFFTSpectrum(const juce::var& fftObject, const juce::var& area)
{
    auto* fft = dynamic_cast<ScriptFFT*>(fftObject.getObject());

    if (fft == nullptr)
        return;

    const auto r = ScriptConversions::rectangleFromVar(area, nullptr);
    const auto parameters = fft->getParameters();
    // Quality 0 is used when the FFT object has no parameters.
    const int quality = parameters != nullptr ? parameters->resamplingQuality : 0;
    // The spectrum image is fetched during recording, not during the replay, so the paint routine
    // has to run again to pick up a newer one.
    add(new ScriptedDrawActions::drawFFTSpectrum(fft->getSpectrumImage(0), r, quality));
}

// The result tells the script whether a shader was recorded: false means the value was not a
// shader object, and no error is reported for it.
bool ScriptingObjects::GraphicsObject::applyShader(const juce::var& shader, const juce::var& area)
{
    auto* s = dynamic_cast<ScriptShader*>(shader.getObject());

    if (s == nullptr)
        return false;

    const auto r = checkedArea(area);
    // Rounds to the nearest whole number, with halves going to the even one in the default
    // rounding mode: 2.5 becomes 2 and 3.5 becomes 4. Position and size are rounded separately, so
    // the right edge can differ from the rounded right edge of the original area.
    auto even = [](float v) { return static_cast<int>(std::nearbyint(v)); };
    add(new ScriptedDrawActions::addShader(&drawActionHandler, s,
                                           {even(r.getX()), even(r.getY()), even(r.getWidth()), even(r.getHeight())}));
    return true;
}

} // namespace runa
