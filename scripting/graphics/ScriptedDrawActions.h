#pragma once

#include "scripting/api/ScriptingObjects.h"
#include "scripting/graphics/DrawActions.h"

#include <mutex>

namespace runa
{

/** The recorded forms of the script Graphics calls: each holds its converted
    arguments and performs one juce::Graphics operation on replay. */
namespace ScriptedDrawActions
{

using Base = DrawActions::ActionBase;

/** Declares an action whose replay is one statement on g. */
#define RUNA_DECLARE_DRAW_ACTION(name)                                                                                 \
    void perform(juce::Graphics& g) override;                                                                          \
    dispatch::HashedCharPtr getActionId() const override                                                               \
    {                                                                                                                  \
        return #name;                                                                                                  \
    }

class fillAll : public Base
{
public:
    explicit fillAll(juce::Colour c) : colour(c) {}
    RUNA_DECLARE_DRAW_ACTION(fillAll)
    const juce::Colour colour;
};

class setColour : public Base
{
public:
    explicit setColour(juce::Colour c) : colour(c) {}
    RUNA_DECLARE_DRAW_ACTION(setColour)
    const juce::Colour colour;
};

class setOpacity : public Base
{
public:
    explicit setOpacity(float a) : alpha(a) {}
    RUNA_DECLARE_DRAW_ACTION(setOpacity)
    const float alpha;
};

class setGradientFill : public Base
{
public:
    explicit setGradientFill(const juce::ColourGradient& gr) : gradient(gr) {}
    RUNA_DECLARE_DRAW_ACTION(setGradientFill)
    const juce::ColourGradient gradient;
};

class setFont : public Base
{
public:
    explicit setFont(const juce::Font& f) : font(f) {}
    RUNA_DECLARE_DRAW_ACTION(setFont)
    const juce::Font font;
};

class fillRect : public Base
{
public:
    explicit fillRect(juce::Rectangle<float> r) : area(r) {}
    RUNA_DECLARE_DRAW_ACTION(fillRect)
    const juce::Rectangle<float> area;
};

class drawRect : public Base
{
public:
    drawRect(juce::Rectangle<float> r, float b) : area(r), borderSize(b) {}
    RUNA_DECLARE_DRAW_ACTION(drawRect)
    const juce::Rectangle<float> area;
    const float borderSize;
};

/** Which corners of a rounded rectangle are round. */
struct CornerFlags
{
    bool allCorners = true;
    bool topLeft = true, topRight = true, bottomLeft = true, bottomRight = true;

    bool any() const noexcept { return topLeft || topRight || bottomLeft || bottomRight; }
};

class fillRoundedRect : public Base
{
public:
    fillRoundedRect(juce::Rectangle<float> r, float c, CornerFlags f) : area(r), cornerSize(c), corners(f) {}
    RUNA_DECLARE_DRAW_ACTION(fillRoundedRect)
    const juce::Rectangle<float> area;
    const float cornerSize;
    const CornerFlags corners;
};

class drawRoundedRectangle : public Base
{
public:
    drawRoundedRectangle(juce::Rectangle<float> r, float c, float b, CornerFlags f)
        : area(r), cornerSize(c), borderSize(b), corners(f)
    {
    }
    RUNA_DECLARE_DRAW_ACTION(drawRoundedRectangle)
    const juce::Rectangle<float> area;
    const float cornerSize;
    const float borderSize;
    const CornerFlags corners;
};

class fillEllipse : public Base
{
public:
    explicit fillEllipse(juce::Rectangle<float> r) : area(r) {}
    RUNA_DECLARE_DRAW_ACTION(fillEllipse)
    const juce::Rectangle<float> area;
};

class drawEllipse : public Base
{
public:
    drawEllipse(juce::Rectangle<float> r, float t) : area(r), lineThickness(t) {}
    RUNA_DECLARE_DRAW_ACTION(drawEllipse)
    const juce::Rectangle<float> area;
    const float lineThickness;
};

class drawLine : public Base
{
public:
    drawLine(float x1, float y1, float x2, float y2, float t) : line(x1, y1, x2, y2), lineThickness(t) {}
    RUNA_DECLARE_DRAW_ACTION(drawLine)
    const juce::Line<float> line;
    const float lineThickness;
};

class drawHorizontalLine : public Base
{
public:
    drawHorizontalLine(int yPos, float l, float r) : y(yPos), left(l), right(r) {}
    RUNA_DECLARE_DRAW_ACTION(drawHorizontalLine)
    const int y;
    const float left, right;
};

class drawVerticalLine : public Base
{
public:
    drawVerticalLine(int xPos, float t, float b) : x(xPos), top(t), bottom(b) {}
    RUNA_DECLARE_DRAW_ACTION(drawVerticalLine)
    const int x;
    const float top, bottom;
};

class drawText : public Base
{
public:
    drawText(const juce::String& t, juce::Rectangle<float> r, juce::Justification j) : text(t), area(r), just(j) {}
    RUNA_DECLARE_DRAW_ACTION(drawText)
    const juce::String text;
    const juce::Rectangle<float> area;
    const juce::Justification just;
};

/** Keeps the area as the script gave it; converted to integers on replay. */
class drawFittedText : public Base
{
public:
    drawFittedText(const juce::String& t, const juce::var& r, juce::Justification j, int lines, float scale);
    RUNA_DECLARE_DRAW_ACTION(drawFittedText)
    const juce::String text;
    const int area[4];
    const juce::Justification just;
    const int maxLines;
    const float minimumHorizontalScale;

private:
    static int element(const juce::var& v, int i);
};

class drawMultiLineText : public Base
{
public:
    drawMultiLineText(const juce::String& t, int x, int y, int w, juce::Justification j, float l)
        : text(t), startX(x), baselineY(y), maximumLineWidth(w), just(j), leading(l)
    {
    }
    RUNA_DECLARE_DRAW_ACTION(drawMultiLineText)
    const juce::String text;
    const int startX, baselineY, maximumLineWidth;
    const juce::Justification just;
    const float leading;
};

/** What a text shadow looks like. */
struct ShadowParameters
{
    juce::Colour colour;
    int radius = 1;
    juce::Point<int> offset;
    int spread = 0;
    bool inner = false;
};

/** The shadow of a text's glyphs, outside them (drop) or inside (inner).
    The text itself is not drawn. The last rendering is kept and reused
    while text, font, area and justification stay the same. */
class drawTextShadow : public Base
{
public:
    drawTextShadow(const juce::String& t, juce::Rectangle<float> r, juce::Justification j, ShadowParameters p)
        : text(t), area(r), just(j), params(p)
    {
    }
    RUNA_DECLARE_DRAW_ACTION(drawTextShadow)

    /** The shadow's alpha over the area grown by the radius and spread. */
    static juce::Image renderShadowMask(const juce::String& text, const juce::Font& font, juce::Rectangle<float> area,
                                        juce::Justification just, const ShadowParameters& p, juce::Point<int>& topLeft);

    const juce::String text;
    const juce::Rectangle<float> area;
    const juce::Justification just;
    const ShadowParameters params;

private:
    juce::Image cachedMask;
    juce::Point<int> cachedTopLeft;
    juce::Font cachedFont;
};

/** A horizontal strip of a filmstrip image scaled into the area. */
class drawImage : public Base
{
public:
    drawImage(const juce::Image& img, juce::Rectangle<float> r, float s, int y)
        : image(img), area(r), scale(s), yOffset(y)
    {
    }
    RUNA_DECLARE_DRAW_ACTION(drawImage)
    const juce::Image image;
    const juce::Rectangle<float> area;
    const float scale;
    const int yOffset;
};

/** Draws an image into an area with a placement; the alpha is not filled
    with the current brush. */
class drawImageWithin : public Base
{
public:
    drawImageWithin(const juce::Image& img, juce::Rectangle<float> r, juce::RectanglePlacement p)
        : image(img), area(r), placement(p)
    {
    }
    RUNA_DECLARE_DRAW_ACTION(drawImageWithin)
    const juce::Image image;
    const juce::Rectangle<float> area;
    const juce::RectanglePlacement placement;
};

class fillPath : public Base
{
public:
    explicit fillPath(const juce::Path& p) : path(p) {}
    RUNA_DECLARE_DRAW_ACTION(fillPath)
    const juce::Path path;
};

class drawPath : public Base
{
public:
    drawPath(const juce::Path& p, const juce::PathStrokeType& s) : path(p), stroke(s) {}
    RUNA_DECLARE_DRAW_ACTION(drawPath)
    const juce::Path path;
    const juce::PathStrokeType stroke;
};

class addTransform : public Base
{
public:
    explicit addTransform(const juce::AffineTransform& t) : transform(t) {}
    RUNA_DECLARE_DRAW_ACTION(addTransform)
    const juce::AffineTransform transform;
};

class drawDropShadow : public Base
{
public:
    drawDropShadow(juce::Rectangle<int> r, const juce::DropShadow& s) : area(r), shadow(s) {}
    RUNA_DECLARE_DRAW_ACTION(drawDropShadow)
    const juce::Rectangle<int> area;
    const juce::DropShadow shadow;
};

/** The path filled into the area in the colour and blurred by the Stack
    Blur of the radius (at the display scale), r pixels beyond the area. */
class drawDropShadowFromPath : public Base
{
public:
    drawDropShadowFromPath(juce::Rectangle<float> r, const juce::Path& p, juce::Colour c, int rad)
        : area(r), path(p), colour(c), radius(rad)
    {
    }
    RUNA_DECLARE_DRAW_ACTION(drawDropShadowFromPath)
    const juce::Rectangle<float> area;
    const juce::Path path;
    const juce::Colour colour;
    const int radius;
};

/** The shadow of everything drawn before it; needs the main image. */
class addDropShadowFromAlpha : public Base
{
public:
    explicit addDropShadowFromAlpha(const juce::DropShadow& s) : shadow(s) {}
    RUNA_DECLARE_DRAW_ACTION(addDropShadowFromAlpha)
    bool wantsCachedImage() const override { return true; }
    juce::DropShadow shadow;
};

class drawRepaintMarker : public Base
{
public:
    explicit drawRepaintMarker(const juce::String& l) : label(l) {}
    RUNA_DECLARE_DRAW_ACTION(drawRepaintMarker)
    const juce::String label;
};

/** An SVG object fitted into the bounds at the opacity; draws nothing while
    the object has no drawable. */
class drawSVG : public Base
{
public:
    drawSVG(const juce::var& svg, juce::Rectangle<float> r, float a) : svgObject(svg), bounds(r), opacity(a) {}
    RUNA_DECLARE_DRAW_ACTION(drawSVG)
    const juce::var svgObject;
    const juce::Rectangle<float> bounds;
    const float opacity;
};

/** A spectrum image (shared, not copied) turned upright into the area. */
class drawFFTSpectrum : public Base
{
public:
    drawFFTSpectrum(const juce::Image& img, juce::Rectangle<float> r, int q) : image(img), area(r), quality(q) {}
    RUNA_DECLARE_DRAW_ACTION(drawFFTSpectrum)
    const juce::Image image;
    const juce::Rectangle<float> area;
    const int quality;
};

/** Fills the area with a script shader when the panel is drawn through
    OpenGL: compiles a changed source first, sets the uniforms, and reads the
    pixels back when the shader caches its output or a screenshot waits.
    Without OpenGL the compile result is "Unknown Error" and nothing is drawn. */
class addShader : public Base
{
public:
    addShader(DrawActions::Handler* h, ScriptingObjects::ScriptShader* s, juce::Rectangle<int> r);
    ~addShader() override;
    RUNA_DECLARE_DRAW_ACTION(addShader)

    /** The last read-back image (RGB), null before one. */
    juce::Image getCachedBuffer() const;

    const juce::WeakReference<DrawActions::Handler> handler;
    const juce::WeakReference<ScriptingObjects::ScriptShader> shader;
    const juce::Rectangle<int> area;

private:
    /** Reads the window pixels of the area; nothing for an empty one. */
    void readBack(const DrawActions::Handler& h);

    mutable std::mutex bufferLock;
    juce::Image cachedBuffer;
};

#undef RUNA_DECLARE_DRAW_ACTION

/** Blurs an image in place with three box passes of the radius. */
void blurImage(juce::Image& img, int radius);

} // namespace ScriptedDrawActions

/** The recorded layer effects: each runs one pass of the renderer on the
    layer's image. */
namespace ScriptedPostDrawActions
{

using Base = DrawActions::PostActionBase;

class guassianBlur : public Base
{
public:
    explicit guassianBlur(int a) : amount(a) {}
    void perform(PostActionRenderer& r) override;
    const int amount;
};

class boxBlur : public Base
{
public:
    explicit boxBlur(int a) : amount(a) {}
    void perform(PostActionRenderer& r) override;
    const int amount;
};

class desaturate : public Base
{
public:
    void perform(PostActionRenderer& r) override;
};

class applyHSL : public Base
{
public:
    applyHSL(float h, float s, float l) : hue(h), saturation(s), lightness(l) {}
    void perform(PostActionRenderer& r) override;
    const float hue, saturation, lightness;
};

class applyGamma : public Base
{
public:
    explicit applyGamma(float g) : gamma(g) {}
    void perform(PostActionRenderer& r) override;
    const float gamma;
};

class applyGradientMap : public Base
{
public:
    applyGradientMap(juce::Colour dark, juce::Colour bright) : darkColour(dark), brightColour(bright) {}
    void perform(PostActionRenderer& r) override;
    const juce::Colour darkColour, brightColour;
};

class applySharpness : public Base
{
public:
    explicit applySharpness(int d) : delta(d) {}
    void perform(PostActionRenderer& r) override;
    const int delta;
};

class applySepia : public Base
{
public:
    void perform(PostActionRenderer& r) override;
};

class applyVignette : public Base
{
public:
    applyVignette(float a, float r, float f) : amount(a), radius(r), falloff(f) {}
    void perform(PostActionRenderer& r) override;
    const float amount, radius, falloff;
};

/** Draws the handler's shared noise map for the area at the opacity; draws
    nothing once the handler is gone. A drawing action, not a layer effect. */
class addNoise : public DrawActions::ActionBase
{
public:
    addNoise(DrawActions::Handler* h, float a, juce::Rectangle<int> r, float s, bool mono)
        : handler(h), alpha(a), area(r), scale(s), monochrome(mono)
    {
    }

    void perform(juce::Graphics& g) override;
    dispatch::HashedCharPtr getActionId() const override { return "addNoise"; }

    const juce::WeakReference<DrawActions::Handler> handler;
    const float alpha;
    const juce::Rectangle<int> area;
    const float scale;
    const bool monochrome;
};

/** Scales the layer by the coverage of a path, fitted to its area when it was
    recorded; takes a scratch image. */
class applyMask : public Base
{
public:
    applyMask(const juce::Path& p, bool inv) : path(p), invert(inv) {}
    void perform(PostActionRenderer& r) override;
    bool needsStackData() const override { return true; }
    const juce::Path path;
    const bool invert;
};

} // namespace ScriptedPostDrawActions
} // namespace runa
