/*
 * Draws sliders, vector knobs, toggle buttons, curves and patch cables, and supplies the text
 * boxes and colours that go with them. A slider's value is turned into a skewed proportion in one
 * place, and the bar and knob drawing both start from it. Knob shapes are built once, copied into
 * each instance and then rescaled in place whenever a knob is painted, so painting changes the
 * object. Drawing of disabled sliders, apart from the two-value style, goes through a transparency
 * layer that ends with the method.
 */
#include "ui/laf/GlobalRunaLookAndFeel.h"

#include "core/gui/GraphicsUtilities.h"
#include "resources/dialogs/DialogUtilities.h"

#include <cmath>

namespace runa
{

namespace
{

constexpr float pi = juce::MathConstants<float>::pi;
// Knob angles run clockwise from the top: the travel starts at -135 degrees and covers 1.5 pi,
// ending at +135.
constexpr float knobStart = -0.75f * pi;

/** A ring 37 units wide, open over a short stretch at its pointer (lower right, the maximum position), with a
    bar reaching inwards that marks the pointer. */
juce::Path createPointerRing()
{
    constexpr float c = 18.5f, outer = 18.5f, inner = 14.5f, pointer = 0.75f * pi, gap = 0.14f;

    juce::Path p;
    // The outer arc runs clockwise and the inner one back again without a new sub-path, so closing
    // it gives one fillable band, 4 units wide, with an opening of 0.28 radians.
    p.addCentredArc(c, c, outer, outer, 0.0f, pointer + gap, pointer + 2.0f * pi - gap, true);
    p.addCentredArc(c, c, inner, inner, 0.0f, pointer + 2.0f * pi - gap, pointer + gap, false);
    p.closeSubPath();

    juce::Path bar;
    // Laid out at the top of the ring, where the coordinates are simple, and then turned to the
    // pointer's angle.
    bar.addRoundedRectangle(c - 1.6f, c - inner + 0.5f, 3.2f, 8.5f, 1.2f);
    p.addPath(bar, juce::AffineTransform::rotation(pointer, c, c));
    return p;
}

/** A hexagon about 2.27 x 2.62 units with a round hole of radius 0.62. */
juce::Path createCablePin()
{
    // The centre is half the hexagon's width, 1.31 times sin 60 degrees or 1.1345, which puts the
    // left edge at about x 0.
    constexpr float r = 1.31f, cx = 1.1345f, cy = 1.31f;

    juce::Path p;
    p.startNewSubPath(cx, cy - r);

    for (int i = 1; i < 6; ++i)
    {
        const auto a = (float)i * pi / 3.0f;
        p.lineTo(cx + r * std::sin(a), cy - r * std::cos(a));
    }

    p.closeSubPath();
    p.addEllipse(cx - 0.62f, cy - 0.62f, 1.24f, 1.24f);
    // Even-odd filling is what makes the circle a hole, whichever way the two outlines run.
    p.setUsingNonZeroWinding(false);
    return p;
}

// The two lone points stretch the bounds to the whole unit square. Without them a short arc would
// have small bounds of its own and would be blown up when fitted to the knob's area.
juce::Path createUnitArc(float from, float to)
{
    juce::Path p;
    p.startNewSubPath(0.0f, 0.0f);
    p.startNewSubPath(1.0f, 1.0f);
    p.addArc(0.0f, 0.0f, 1.0f, 1.0f, from, to, true);
    return p;
}

bool isSoundNumber(float v)
{
    // isnormal refuses NaN, infinity and denormal numbers, but also zero, which is therefore let
    // through by hand.
    return v == 0.0f || std::isnormal(v);
}

bool hasSoundBounds(const juce::Path& p)
{
    const auto b = p.getBounds();
    return isSoundNumber(b.getX()) && isSoundNumber(b.getY()) && isSoundNumber(b.getWidth()) &&
           isSoundNumber(b.getHeight());
}

/** Draws everything until it ends at the opacity, also what sets its own colour. */
struct ScopedOpacity
{
    // Has to be held in a named local: a temporary would end the layer at once, before anything is
    // drawn into it.
    ScopedOpacity(juce::Graphics& graphics, bool active, float opacity) : g(graphics), on(active)
    {
        if (on)
            g.beginTransparencyLayer(opacity);
    }

    ~ScopedOpacity()
    {
        if (on)
            g.endTransparencyLayer();
    }

    juce::Graphics& g;
    // Constant, so that the destructor ends a layer exactly when the constructor began one.
    const bool on;
};

juce::PathStrokeType knobStroke(float thickness)
{
    // Butt ends stop at the arc's exact angle, so the stroke does not overshoot the value.
    return juce::PathStrokeType(thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
}

/** The shapes every look of this kind starts from, built once per process: each look keeps its own copy,
    which its drawing scales. */
const juce::Path& globalLafPointerRing()
{
    static const juce::Path ring = createPointerRing();
    return ring;
}

const juce::Path& globalLafTrackArc()
{
    static const juce::Path arc = []
    {
        juce::Path p;
        // Extends the bounds down to y 1. The arc itself reaches only about 0.87, since it is open
        // at the bottom, and would otherwise be fitted off centre and stretched compared with the
        // value arcs.
        p.startNewSubPath(0.5f, 1.0f);
        p.addArc(0.0f, 0.0f, 1.0f, 1.0f, -2.3961945f, 2.3961945f, true);
        return p;
    }();
    return arc;
}

} // namespace

GlobalRunaLookAndFeel::GlobalRunaLookAndFeel() : pointerRing(globalLafPointerRing()), trackArc(globalLafTrackArc())
{
    setColour(juce::PopupMenu::backgroundColourId, juce::Colour(0xFF252525));
    setColour(juce::PopupMenu::textColourId, juce::Colour(0xFF999999));
    setColour(juce::PopupMenu::highlightedBackgroundColourId, juce::Colour(0xFF999999));
    setColour(juce::PopupMenu::highlightedTextColourId, juce::Colour(0xFF252525));

    setPopupFont(getCurrentRegularFont(13.0f));
}

GlobalRunaLookAndFeel::~GlobalRunaLookAndFeel() = default;

double GlobalRunaLookAndFeel::getSliderProportion(const juce::Slider& s)
{
    // The skew is applied as a power: 25 in a range of 0 to 100 with a skew of 0.5 gives 0.5. An
    // empty range divides zero by zero, so the result may be NaN and callers have to test it
    // before using it as a position or index.
    const auto v = (s.getValue() - s.getMinimum()) / (s.getMaximum() - s.getMinimum());
    return std::pow(v, s.getSkewFactor());
}

juce::String GlobalRunaLookAndFeel::getTwoValueText(const juce::Slider& s)
{
    // a continuous slider has no interval to count decimals from
    const auto interval = s.getInterval();
    const auto digits = interval > 0.0 && std::isfinite(interval) ? juce::jlimit(0, 15, (int)(-std::log10(interval)))
                                                                  : s.getNumDecimalPlacesToDisplay();

    return juce::String(s.getMinValue(), digits) + " - " + juce::String(s.getMaxValue(), digits);
}

void GlobalRunaLookAndFeel::drawVectorKnob(juce::Graphics& g, juce::Rectangle<float> area, double proportion,
                                           bool bipolar, bool hover, bool mouseDown, bool enabled,
                                           float modulationProportion)
{
    const auto v = std::isfinite(proportion) ? (float)proportion : 0.0f;
    const auto mod = std::isfinite(modulationProportion) ? modulationProportion : 0.0f;
    // Distance from the resting point, which brightens the body and the upper arc. A bipolar knob
    // at 0.75 gives 0.5; at the centre it gives 0.
    const auto m = juce::jlimit(0.0f, 1.0f, bipolar ? std::abs(v - 0.5f) * 2.0f : v);
    // One sixteenth of the width is the unit for insets and line widths, so the knob keeps its
    // proportions at different sizes.
    const auto t = area.getWidth() / 16.0f;

    g.setColour(juce::Colour(0x33000000));
    g.fillEllipse(area.reduced(t));

    g.setGradientFill(juce::ColourGradient(juce::Colour(0xFF666666).withAlpha(0.3f + 0.3f * m + (hover ? 0.2f : 0.0f)),
                                           0.0f, 0.0f, juce::Colour(0xFF111111), 0.0f, area.getHeight(), false));
    g.fillEllipse(area.reduced(2.0f * t));

    auto start = knobStart;
    auto end = v * 1.5f * pi + knobStart;
    auto modEnd = mod * 1.5f * pi + knobStart;

    if (bipolar)
    {
        // A bipolar arc grows from the top to either side. At exactly 0.5 it would have no length,
        // so a mark 0.08 radians wide takes its place, for the modulation arc too.
        start = 0.0f;

        if (proportion == 0.5)
        {
            start = -0.04f;
            end = modEnd = 0.04f;
        }
    }

    auto valueArc = createUnitArc(start, end);
    auto modArc = createUnitArc(start, modEnd);
    const auto arcArea = area.reduced(t);

    g.setColour(juce::Colour(0xFF111118));
    // Rescales the member itself. This works for knobs of different sizes because the path is
    // fitted to the area again before each use.
    GraphicsUtilities::scalePathToFit(trackArc, arcArea);
    g.strokePath(trackArc, knobStroke(2.0f * t));

    const auto c = mouseDown ? juce::Colour(0xFF9099AA) : juce::Colour(0xFF808899);
    // Thinner than the track's 2 units, so the dark track stays visible along both edges, and a
    // little thicker while the mouse is down.
    const auto s = (mouseDown ? 1.55f : 1.4f) * t;

    // The value arc is a faint layer below; the modulation arc drawn over it carries the strong
    // colour. With equal proportions the two coincide.
    g.setColour(c.withAlpha(0.1f));
    GraphicsUtilities::scalePathToFit(valueArc, arcArea);
    g.strokePath(valueArc, knobStroke(s));

    g.setColour(c.withAlpha(0.5f + 0.5f * m));
    GraphicsUtilities::scalePathToFit(modArc, arcArea);
    g.strokePath(modArc, knobStroke(s));

    if (enabled)
    {
        g.setColour(hover ? juce::Colour(0xFFB2B2B2) : juce::Colour(0xFFAAAAAA));
        GraphicsUtilities::scalePathToFit(pointerRing, area.reduced(s));
        // A copy is turned, so that the stored ring keeps pointing at the maximum. Turning the
        // member would add up from one paint to the next.
        auto rotated = pointerRing;
        // The ring is drawn for v 1, which needs no turn. At v 0.5 it turns back by 135 degrees
        // and points to the top; at v 0 by 270 degrees, to the lower left.
        rotated.applyTransform(
            juce::AffineTransform::rotation(-1.5f * pi * (1.0f - v), area.getCentreX(), area.getCentreY()));
        g.fillPath(rotated);
    }
    else
    {
        g.setColour(juce::Colour(0xFF888888));
        g.drawEllipse(area.reduced(2.9f * t), 1.6f * t);
    }
}

void GlobalRunaLookAndFeel::drawCurvePath(juce::Graphics& g, const juce::Path& p, float, float, bool outlined)
{
    // Skips curves whose bounds hold NaN, infinite or denormal numbers, before these reach the
    // gradient and the renderer. A flat line with a height of 0 passes.
    if (!hasSoundBounds(p))
        return;

    const auto b = p.getBounds();
    const juce::Colour outline(0xFFD3D3D3);

    if (outlined)
    {
        g.setColour(outline.withAlpha(0.8f));
        g.strokePath(p, juce::PathStrokeType(1.0f));
        g.setColour(outline.withAlpha(0.1f));
        g.drawRect(b.expanded(1.0f), 1.0f);
    }

    g.setGradientFill(juce::ColourGradient(juce::Colour(0x88FFFFFF), b.getX(), b.getY(), juce::Colour(0x11FFFFFF),
                                           b.getX(), b.getBottom(), false));
    g.fillPath(p);

    // Drawn last, so the white glow lies over the fill and not beneath it.
    juce::DropShadow(juce::Colours::white.withAlpha(outlined ? 0.2f : 0.1f), 5, {}).drawForPath(g, p);
}

juce::Point<float> GlobalRunaLookAndFeel::paintCable(juce::Graphics& g, juce::Rectangle<float>& start,
                                                     juce::Rectangle<float>& end, juce::Colour colour, float alpha,
                                                     juce::Colour highlightColour, bool returnMidPoint, bool hanging,
                                                     juce::Point<float> velocity)
{
    // From here on start is the upper pin. Both are references, so the caller's rectangles are
    // exchanged as well and must not be relied on to keep their roles after the call.
    if (start.getCentreY() > end.getCentreY())
        std::swap(start, end);

    // The highlight shows at an alpha of exactly 1; anything else uses the cable's own colour for
    // the pins.
    const auto pinColour = alpha == 1.0f ? highlightColour : colour;
    static const juce::Path pinShape = createCablePin();

    if (!std::isfinite(velocity.x) || !std::isfinite(velocity.y))
        velocity = {};

    const auto s = start.getCentre();
    const auto e = end.getCentre();
    juce::Path cable;
    cable.startNewSubPath(s);

    if (hanging)
    {
        // A cable at rest has its control point 100 pixels below the lower pin's top edge.
        // Movement pulls it tight: a speed of 10 leaves 60, and from 25 on nothing is left.
        const auto sag = 100.0f - juce::jmin(4.0f * velocity.getDistanceFromOrigin(), 100.0f);
        cable.quadraticTo((start.getX() + end.getX()) / 2.0f, end.getY() + sag, e.x, e.y);
    }
    else
    {
        // Two curves joined halfway. Their control points lie opposite each other about the
        // middle, and the velocity is subtracted from one and added to the other, so they stay
        // opposite and the joint has no kink.
        const auto mid = (s + e) / 2.0f;
        cable.quadraticTo(s.x + 0.2f * (e.x - s.x) - velocity.x, s.y - velocity.y, mid.x, mid.y);
        cable.quadraticTo(s.x + 0.8f * (e.x - s.x) + velocity.x, e.y + velocity.y, e.x, e.y);
    }

    // Every fill builds an edge table as high as the clip: clipped to what
    // the cable covers (its control points bound the curve), a cable on a
    // tall canvas costs only its own rows.
    // A cable outside the clip (off screen) is not stroked at all.
    const auto covered = cable.getBounds().expanded(3.0f).getUnion(start.expanded(3.0f)).getUnion(end.expanded(3.0f));
    // The margin of 3 is more than the 1.5 that the pins and the wider stroke reach beyond the
    // shapes, which leaves room for smoothed edges.
    const auto coveredArea = covered.getSmallestIntegerContainer();

    if (g.getClipBounds().intersects(coveredArea))
    {
        // Restores the caller's clip at the end of the block.
        juce::Graphics::ScopedSaveState clipped(g);
        g.reduceClipRegion(coveredArea);

        // Pins come first, so the cable's ends lie on top of them.
        for (auto* pin : {&start, &end})
        {
            auto shape = pinShape;
            GraphicsUtilities::scalePathToFit(shape, pin->expanded(1.5f));
            g.setColour(juce::Colours::black.withAlpha(alpha));
            g.fillEllipse(*pin);
            g.setColour(pinColour);
            g.fillPath(shape);
        }

        const auto round = [](float w)
        { return juce::PathStrokeType(w, juce::PathStrokeType::curved, juce::PathStrokeType::rounded); };

        g.setColour(juce::Colours::black.withMultipliedAlpha(alpha));
        g.strokePath(cable, round(3.0f));
        g.setColour(colour.withMultipliedAlpha(alpha));
        g.strokePath(cable, round(2.0f));
    }

    // Measuring the curve is skipped unless asked for; the result is then the origin, not a point
    // on the cable.
    if (!returnMidPoint)
        return {};

    // Halfway by length along the curve, which is found even if the cable was outside the clip.
    // Both calls use the same tolerance, so they measure the same flattened curve.
    return cable.getPointAlongPath(cable.getLength({}, 0.6f) * 0.5f, {}, 0.6f);
}

void GlobalRunaLookAndFeel::setTextEditorColours(juce::TextEditor& ed)
{
    const juce::Colour green(0xFF90FFB1);
    ed.setColour(juce::TextEditor::textColourId, juce::Colours::black);
    ed.setColour(juce::TextEditor::backgroundColourId, juce::Colours::white.withAlpha(0.45f));
    ed.setColour(juce::TextEditor::focusedOutlineColourId, green);
    ed.setColour(juce::Label::outlineWhenEditingColourId, green);
    ed.setColour(juce::TextEditor::outlineColourId, juce::Colours::black.withAlpha(0.8f));
    ed.setColour(juce::TextEditor::highlightColourId, green);
    // Applies to text inserted from now on, so call this before filling the editor.
    ed.setFont(getCurrentBoldFont(14.0f));
    ed.setSelectAllWhenFocused(true);
}

void GlobalRunaLookAndFeel::setDefaultColoursForTextEditorPopup(juce::Component& c)
{
    c.setColour(ControlColourIds::background, juce::Colour(0x00000000));
    c.setColour(ControlColourIds::fillTop, juce::Colour(0x66333333));
    c.setColour(ControlColourIds::fillBottom, juce::Colour(0xFB111111));
    c.setColour(ControlColourIds::outline, juce::Colours::white.withAlpha(0.3f));
    c.setColour(ControlColourIds::text, juce::Colours::white);
}

void GlobalRunaLookAndFeel::drawToggleButton(juce::Graphics& g, juce::ToggleButton& b, bool isHighlighted, bool)
{
    const auto w = b.getWidth();
    const auto h = b.getHeight();
    const auto on = b.getToggleState();

    PopupLookAndFeel::drawControlBox(g, 0, 0, w, h - 2, &b, isHighlighted);

    // The limits keep the text area at least 1 pixel in both directions after 36 and 12 are taken
    // off.
    if (h >= 13 && w >= 37)
    {
        g.setColour(juce::Colours::white.withAlpha(on ? 0.9f : 0.4f));
        g.setFont(getCurrentRegularFont(13.0f));
        g.drawText(b.getButtonText(), 30, 6, w - 36, h - 12, juce::Justification::centredLeft, true);
    }

    // Centres the circle in a square at the left edge, or in the whole width if the button is
    // narrower than high. A button of 120 x 28 gets its circle at (7, 7), 14 wide.
    const auto e = juce::jmin(h, w);
    const auto ix = (e - 16) / 2 + 1;
    const auto iy = (h - 16) / 2 + 1;

    g.setColour(juce::Colours::black.withAlpha(0.5f));
    g.fillEllipse((float)ix, (float)iy, 14.0f, 14.0f);
    g.setColour(juce::Colours::white.withAlpha(on ? 0.8f : 0.2f));
    g.fillEllipse((float)ix + 3.0f, (float)iy + 3.0f, 8.0f, 8.0f);
}

void GlobalRunaLookAndFeel::drawLinearSlider(juce::Graphics& g, int, int, int width, int height, float,
                                             float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                             juce::Slider& s)
{
    if (style == juce::Slider::TwoValueHorizontal)
    {
        g.fillAll(s.findColour(juce::Slider::backgroundColourId));
        g.setColour(s.findColour(juce::Slider::thumbColourId));
        // Reaches 1 pixel beyond both positions and the top and bottom; the frame and the two
        // marker lines are drawn over it afterwards. Crossed positions give a width of 0.
        g.fillRect(minSliderPos - 1.0f, -1.0f, juce::jmax(0.0f, maxSliderPos - minSliderPos + 2.0f),
                   (float)juce::jmax(0, height + 2));
        g.setColour(s.findColour(juce::Slider::trackColourId));
        g.drawRect(0, 0, width, height, 1);
        g.drawLine(minSliderPos, 0.0f, minSliderPos, (float)height, 1.0f);
        g.drawLine(maxSliderPos, 0.0f, maxSliderPos, (float)height, 1.0f);

        g.setColour(s.findColour(juce::Slider::textBoxTextColourId));
        g.setFont(getCurrentRegularFont(13.0f));
        g.drawText(getTwoValueText(s), 0, 0, width, height, juce::Justification::centred, false);
        return;
    }

    // Sizes come from the component, not from the rectangle passed in, so the bar fills the whole
    // slider.
    const auto w = (float)s.getWidth();
    const auto h = (float)s.getHeight();
    auto p = (float)getSliderProportion(s);

    if (!std::isfinite(p))
        p = 0.0f;

    const ScopedOpacity fade(g, !s.isEnabled(), 0.4f);

    g.fillAll(s.findColour(juce::Slider::backgroundColourId));
    g.setColour(s.findColour(juce::Slider::thumbColourId));

    // Horizontal bars fill from the left and vertical ones from the bottom: at p 0.25 and a height
    // of 100 the fill starts at y 75. Other styles get just the background and the frame.
    if (style == juce::Slider::LinearBar)
        g.fillRect(0.0f, 0.0f, p * w, h);
    else if (style == juce::Slider::LinearBarVertical)
        g.fillRect(0.0f, (1.0f - p) * h, w, h * p);

    g.setColour(s.findColour(juce::Slider::trackColourId));
    g.drawRect(0.0f, 0.0f, w, h, 1.0f);
}

int GlobalRunaLookAndFeel::getSliderThumbRadius(juce::Slider&)
{
    // The base layout insets the track by this radius, so 0 lets it run the full length.
    return 0;
}

void GlobalRunaLookAndFeel::drawRotarySlider(juce::Graphics& g, int, int, int, int, float, float, float,
                                             juce::Slider& s)
{
    // Set again at every paint, so a text box style chosen elsewhere for a slider with this look
    // does not last.
    s.setTextBoxStyle(juce::Slider::TextBoxRight, false, 80, 28);

    const ScopedOpacity fade(g, !s.isEnabled(), 0.4f);

    PopupLookAndFeel::drawControlBox(g, 12, 10, s.getWidth() - 12, 30, &s, false);

    const auto b = s.getLocalBounds().toFloat();
    const juce::Rectangle<float> knobArea(b.getX(), b.getY() + 2.0f, juce::jmin(b.getWidth(), b.getHeight()),
                                          b.getHeight());
    // A range symmetric about zero, such as -1 to 1, gets the arc that starts at the top.
    const bool bipolar = -s.getMinimum() == s.getMaximum();
    const auto p = getSliderProportion(s);

    // No separate modulation is known here, so the value is passed for both arcs.
    drawVectorKnob(g, knobArea, p, bipolar, s.isMouseOverOrDragging(true), s.isMouseButtonDown(false), s.isEnabled(),
                   (float)p);

    g.setColour(juce::Colours::white.withAlpha(0.7f));
    g.setFont(getCurrentBoldFont(14.0f));
    // The width follows the slider: 128 pixels give 10 + 69 = 79.
    g.drawText(s.getName(), 45, 13, 10 + (int)(0.5391 * s.getWidth()), 12, juce::Justification::centred, true);
}

juce::Label* GlobalRunaLookAndFeel::createSliderTextBox(juce::Slider& s)
{
    // Handed over as a raw pointer: the slider that asks for the box takes ownership.
    auto* l = new juce::Label("Textbox");
    l->setFont(getCurrentRegularFont(13.0f));
    l->setEditable(false, false);
    l->setJustificationType(juce::Justification::centred);

    juce::Colour text, highlighted;

    // Drag knobs use fixed colours that suit their dark box; other styles follow the slider's own
    // text colour. That colour also marks the selection, so selected text needs a contrasting one.
    if (s.getSliderStyle() == juce::Slider::RotaryHorizontalVerticalDrag)
    {
        text = juce::Colour(0x66FFFFFF);
        highlighted = juce::Colours::black;
    }
    else
    {
        text = s.findColour(juce::Slider::textBoxTextColourId);
        highlighted = text.contrasting(1.0f);
    }

    l->setColour(juce::CaretComponent::caretColourId, juce::Colours::white);
    l->setColour(juce::Label::textColourId, text);
    l->setColour(juce::Label::textWhenEditingColourId, text);
    l->setColour(juce::TextEditor::highlightColourId, text);
    l->setColour(juce::TextEditor::highlightedTextColourId, highlighted);
    l->setColour(juce::TextEditor::focusedOutlineColourId, text);
    return l;
}

juce::Slider::SliderLayout GlobalRunaLookAndFeel::getSliderLayout(juce::Slider& s)
{
    // Starts from the V2 layout and moves just the text box of drag knobs, to 3 pixels above the
    // bottom edge: with a height of 48 and a box of 28 it sits at y 17.
    auto layout = juce::LookAndFeel_V2::getSliderLayout(s);

    if (s.getSliderStyle() == juce::Slider::RotaryHorizontalVerticalDrag)
        layout.textBoxBounds.setY(s.getHeight() - layout.textBoxBounds.getHeight() - 3);

    return layout;
}

} // namespace runa
