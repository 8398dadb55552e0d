// Replaying a recorded 1280x760 paint of about 200 actions of the kinds the
// product's interface scripts record, against the same drawing done directly
// with juce::Graphics and with cairo; and the same paint at display scale 2
// with a Multiply layer over it, against cairo's multiply operator.

#include "bench/BenchMain.h"
#include "scripting/graphics/GraphicsObject.h"
#include "scripting/graphics/ScriptedDrawActions.h"
#include "ui/raster/BlendMode.h"

#include <cairo.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace
{

namespace SDA = runa::ScriptedDrawActions;

// The drawing code works in these coordinates; the layer and blend cases use images of twice the
// size in both directions.
constexpr int Width = 1280;
constexpr int Height = 760;
constexpr int NumControls = 20;

/** One control of the interface: a panel with a frame, a label, a knob and a marker. */
struct Control
{
    juce::Rectangle<float> area;
    juce::Colour fill, frame, text;
    juce::String label;
    float angle;
};

// Lays the controls out in 5 columns and 4 rows, 250 by 180 apart. Control 19 falls in column 4
// and row 3, at 1020, 560, and ends at 1250, 720, inside the 1280 by 760 area. The fixed seed
// gives all cases the same controls.
std::vector<Control> makeControls()
{
    std::vector<Control> controls;
    juce::Random r(42);

    for (int i = 0; i < NumControls; ++i)
    {
        const float x = 20.0f + static_cast<float>(i % 5) * 250.0f;
        const float y = 20.0f + static_cast<float>(i / 5) * 180.0f;
        // The braces evaluate their values from left to right, so a control takes two random
        // numbers in a fixed order, first for the fill and then for the angle, which lies from 0
        // up to but not including 3.
        controls.push_back({{x, y, 230.0f, 160.0f},
                            juce::Colour(0xff202020).withRotatedHue(r.nextFloat()),
                            juce::Colour(0x99e8dcc0),
                            juce::Colour(0xffe8dcc0),
                            "Control " + juce::String(i),
                            r.nextFloat() * 3.0f});
    }

    return controls;
}

// The recorded, direct and cairo drawings all take their triangles from here, so they work on the
// same outlines.
juce::Path triangle(juce::Rectangle<float> area, float angle)
{
    return runa::ScriptingObjects::GraphicsObject::createTriangle(area, angle);
}

/** Ten actions per control plus the background: 201 actions. */
runa::DrawActions::ActionBase::List record(const std::vector<Control>& controls, const juce::Font& font)
{
    runa::DrawActions::ActionBase::List l;
    l.add(new SDA::fillAll(juce::Colour(0xff101010)));

    SDA::CornerFlags corners;

    for (const auto& c : controls)
    {
        // An 80 by 80 square around the centre, moved down by 10 to leave room for the label. For
        // the first control, at 20, 20, it runs from 95, 70 to 175, 150.
        const auto knob = c.area.withSizeKeepingCentre(80.0f, 80.0f).translated(0.0f, 10.0f);
        l.add(new SDA::setColour(c.fill));
        l.add(new SDA::fillRoundedRect(c.area, 6.0f, corners));
        l.add(new SDA::setColour(c.frame));
        l.add(new SDA::drawRoundedRectangle(c.area, 6.0f, 1.0f, corners));
        l.add(new SDA::setFont(font));
        l.add(new SDA::drawText(c.label, c.area.withHeight(24.0f), juce::Justification::centred));
        // Runs from the frame colour at the top of the knob to the fill colour at its bottom; the
        // final false makes it linear rather than radial.
        l.add(new SDA::setGradientFill(
            juce::ColourGradient(c.frame, 0.0f, knob.getY(), c.fill, 0.0f, knob.getBottom(), false)));
        l.add(new SDA::fillEllipse(knob));
        l.add(new SDA::fillPath(triangle(knob.withSizeKeepingCentre(12.0f, 12.0f), c.angle)));
        l.add(new SDA::drawPath(triangle(knob.reduced(4.0f), c.angle), juce::PathStrokeType(2.0f)));
    }

    return l;
}

// The counterpart of record, call for action in the same order. A step added to one must be added
// to the other, and to drawCairo, or the timings no longer describe the same picture.
void drawDirect(juce::Graphics& g, const std::vector<Control>& controls, const juce::Font& font)
{
    g.fillAll(juce::Colour(0xff101010));

    for (const auto& c : controls)
    {
        const auto knob = c.area.withSizeKeepingCentre(80.0f, 80.0f).translated(0.0f, 10.0f);
        g.setColour(c.fill);
        g.fillRoundedRectangle(c.area, 6.0f);
        g.setColour(c.frame);
        g.drawRoundedRectangle(c.area, 6.0f, 1.0f);
        g.setFont(font);
        g.drawText(c.label, c.area.withHeight(24.0f), juce::Justification::centred, true);
        // Stays the current fill for the ellipse, the marker and the stroked triangle, so these
        // three must follow it.
        g.setGradientFill(juce::ColourGradient(c.frame, 0.0f, knob.getY(), c.fill, 0.0f, knob.getBottom(), false));
        g.fillEllipse(knob);
        g.fillPath(triangle(knob.withSizeKeepingCentre(12.0f, 12.0f), c.angle));
        g.strokePath(triangle(knob.reduced(4.0f), c.angle), juce::PathStrokeType(2.0f));
    }
}

// Builds the outline from four quarter arcs, clockwise from the top right corner, since cairo's
// angles grow clockwise with y pointing down. Cairo joins one arc to the next with a straight
// line, which makes three of the sides, and closing the path makes the top one.
void roundedRectangle(cairo_t* cr, juce::Rectangle<float> r, double radius)
{
    const double x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();
    // Without a new sub-path the first arc would be joined by a line to whatever current point was
    // left before.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - radius, y + radius, radius, -M_PI / 2.0, 0.0);
    cairo_arc(cr, x + w - radius, y + h - radius, radius, 0.0, M_PI / 2.0);
    cairo_arc(cr, x + radius, y + h - radius, radius, M_PI / 2.0, M_PI);
    cairo_arc(cr, x + radius, y + radius, radius, M_PI, 1.5 * M_PI);
    cairo_close_path(cr);
}

void setColour(cairo_t* cr, juce::Colour c)
{
    cairo_set_source_rgba(cr, c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue(), c.getFloatAlpha());
}

// Appends the outline to cairo's current path and leaves filling or stroking to the caller.
void addPath(cairo_t* cr, const juce::Path& p)
{
    juce::Path::Iterator it(p);

    while (it.next())
    {
        switch (it.elementType)
        {
        case juce::Path::Iterator::startNewSubPath:
            cairo_move_to(cr, it.x1, it.y1);
            break;
        case juce::Path::Iterator::lineTo:
            cairo_line_to(cr, it.x1, it.y1);
            break;
        case juce::Path::Iterator::quadraticTo:
            cairo_line_to(cr, it.x2, it.y2);
            break;
        case juce::Path::Iterator::cubicTo:
            cairo_curve_to(cr, it.x1, it.y1, it.x2, it.y2, it.x3, it.y3);
            break;
        case juce::Path::Iterator::closePath:
            cairo_close_path(cr);
            break;
        default:
            break;
        }
    }
}

// Relies on cairo_fill and cairo_stroke clearing the path, so that one shape does not run into the
// next. The opening paint covers the whole surface with an opaque colour, which wipes out the
// previous iteration's picture.
void drawCairo(cairo_t* cr, const std::vector<Control>& controls)
{
    setColour(cr, juce::Colour(0xff101010));
    cairo_paint(cr);
    cairo_select_font_face(cr, "Lato", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 14.0);

    for (const auto& c : controls)
    {
        const auto knob = c.area.withSizeKeepingCentre(80.0f, 80.0f).translated(0.0f, 10.0f);
        setColour(cr, c.fill);
        roundedRectangle(cr, c.area, 6.0);
        cairo_fill(cr);
        setColour(cr, c.frame);
        cairo_set_line_width(cr, 1.0);
        // A stroke lies half on either side of its path, so the inset keeps the frame inside the
        // area: with the left edge at 20 the path runs at 20.5 and the line covers 20 to 21.
        roundedRectangle(cr, c.area.reduced(0.5f), 6.0);
        cairo_stroke(cr);

        const auto label = c.label.toStdString();
        cairo_text_extents_t e;
        cairo_text_extents(cr, label.c_str(), &e);
        // Cairo starts text at its left end on the baseline. Half the text width is taken off the
        // centre, and the baseline goes half the text height below the middle of the 24 high label
        // band.
        cairo_move_to(cr, c.area.getCentreX() - e.width / 2.0, c.area.getY() + 12.0 + e.height / 2.0);
        cairo_show_text(cr, label.c_str());

        auto* gradient = cairo_pattern_create_linear(0.0, knob.getY(), 0.0, knob.getBottom());
        cairo_pattern_add_color_stop_rgba(gradient, 0.0, c.frame.getFloatRed(), c.frame.getFloatGreen(),
                                          c.frame.getFloatBlue(), c.frame.getFloatAlpha());
        cairo_pattern_add_color_stop_rgba(gradient, 1.0, c.fill.getFloatRed(), c.fill.getFloatGreen(),
                                          c.fill.getFloatBlue(), c.fill.getFloatAlpha());
        // The context takes its own reference to the pattern, and the marker and the stroke below
        // still draw with it. The destroy at the end of the loop gives up only the reference made
        // here.
        cairo_set_source(cr, gradient);
        // Showing text leaves a current point behind it, from which the arc would otherwise draw a
        // line.
        cairo_new_path(cr);
        cairo_arc(cr, knob.getCentreX(), knob.getCentreY(), knob.getWidth() / 2.0, 0.0, 2.0 * M_PI);
        cairo_fill(cr);
        addPath(cr, triangle(knob.withSizeKeepingCentre(12.0f, 12.0f), c.angle));
        cairo_fill(cr);
        addPath(cr, triangle(knob.reduced(4.0f), c.angle));
        cairo_set_line_width(cr, 2.0);
        cairo_stroke(cr);
        cairo_pattern_destroy(gradient);
    }
}

// Must match the face, size and weight that drawCairo selects for itself.
juce::Font benchFont()
{
    return juce::Font("Lato", 14.0f, juce::Font::bold);
}

void replayRecorded(benchmark::State& state)
{
    const auto controls = makeControls();
    // Recording happens once, before the clock starts, so the loop times only the replay.
    const auto actions = record(controls, benchFont());
    juce::Image img(juce::Image::ARGB, Width, Height, true);
    state.counters["actions"] = static_cast<double>(actions.size());

    for (auto _ : state)
    {
        // A new context per iteration starts without the colour, font or gradient left by the last
        // one. The image needs no clearing, since the first action fills it with an opaque colour.
        juce::Graphics g(img);

        for (auto* a : actions)
            a->perform(g);

        benchmark::ClobberMemory();
    }
}

void drawWithJuce(benchmark::State& state)
{
    const auto controls = makeControls();
    const auto font = benchFont();
    juce::Image img(juce::Image::ARGB, Width, Height, true);

    for (auto _ : state)
    {
        juce::Graphics g(img);
        drawDirect(g, controls, font);
        benchmark::ClobberMemory();
    }
}

void drawWithCairo(benchmark::State& state)
{
    const auto controls = makeControls();
    auto* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, Width, Height);
    auto* cr = cairo_create(surface);

    for (auto _ : state)
    {
        drawCairo(cr, controls);
        cairo_surface_flush(surface);
        benchmark::ClobberMemory();
    }

    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

constexpr float LayerAlpha = 0.5f;

/** The shade the Multiply layer draws over the whole panel. */
juce::ColourGradient shade()
{
    return juce::ColourGradient(juce::Colour(0xffe0c080), 0.0f, 0.0f, juce::Colour(0xff4060a0), 0.0f,
                                static_cast<float>(Height), false);
}

void replayMultiplyLayer(benchmark::State& state)
{
    const auto controls = makeControls();
    runa::DrawActions::Handler handler;

    // The loop keeps the temporary list alive until its last pass, so the actions are valid while
    // they are handed over.
    for (auto* a : record(controls, benchFont()))
        handler.addDrawAction(a);

    handler.beginBlendLayer("Multiply", LayerAlpha);
    // The shade has to be added between beginBlendLayer and endLayer to be part of the layer; the
    // controls before it form the backdrop.
    handler.addDrawAction(new SDA::setGradientFill(shade()));
    handler.addDrawAction(new SDA::fillRect({0.0f, 0.0f, static_cast<float>(Width), static_cast<float>(Height)}));
    handler.endLayer();
    handler.flush();

    juce::Component panel;
    panel.setSize(Width, Height);
    juce::Image img(juce::Image::ARGB, Width * 2, Height * 2, true);

    for (auto _ : state)
    {
        juce::Graphics g(img);
        // The actions keep their 1280 by 760 coordinates, and the transform spreads them over the
        // image of twice that size.
        g.addTransform(juce::AffineTransform::scale(2.0f));
        runa::DrawActions::Handler::Iterator it(&handler);
        it.render(g, &panel);
        benchmark::ClobberMemory();
    }
}

void cairoMultiplyLayer(benchmark::State& state)
{
    const auto controls = makeControls();
    auto* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, Width * 2, Height * 2);
    auto* cr = cairo_create(surface);
    cairo_scale(cr, 2.0, 2.0);

    const auto g = shade();
    auto* gradient = cairo_pattern_create_linear(0.0, 0.0, 0.0, Height);

    for (int i = 0; i < g.getNumColours(); ++i)
    {
        const auto c = g.getColour(i);
        cairo_pattern_add_color_stop_rgba(gradient, g.getColourPosition(i), c.getFloatRed(), c.getFloatGreen(),
                                          c.getFloatBlue(), c.getFloatAlpha());
    }

    for (auto _ : state)
    {
        // Repaints the backdrop first, so the multiply below does not darken the result of the
        // last iteration.
        drawCairo(cr, controls);
        // The group collects the shade on a surface of its own, which then becomes the source and
        // is multiplied onto the backdrop in one step at the layer's alpha.
        cairo_push_group(cr);
        cairo_set_source(cr, gradient);
        cairo_rectangle(cr, 0.0, 0.0, Width, Height);
        cairo_fill(cr);
        cairo_pop_group_to_source(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_MULTIPLY);
        cairo_paint_with_alpha(cr, LayerAlpha);
        // The context outlives the iteration, so without this the next drawCairo would multiply
        // its shapes instead of drawing over.
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_surface_flush(surface);
        benchmark::ClobberMemory();
    }

    cairo_pattern_destroy(gradient);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

/** The blend step alone: one 2560x1520 image multiplied onto another. */
void blendMultiply(benchmark::State& state)
{
    // The images are made without zeroing, since the clear calls below set every pixel.
    juce::Image dst(juce::Image::ARGB, Width * 2, Height * 2, false);
    juce::Image src(juce::Image::ARGB, Width * 2, Height * 2, false);
    dst.clear(dst.getBounds(), juce::Colour(0xff303840));
    src.clear(src.getBounds(), juce::Colour(0xffe0c080));

    for (auto _ : state)
    {
        // The destination is not reset, so the result of one iteration is the backdrop of the
        // next.
        runa::blendImage(dst, src, runa::BlendMode::Multiply, LayerAlpha, {});
        benchmark::ClobberMemory();
    }
}

void cairoMultiply(benchmark::State& state)
{
    auto* dst = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, Width * 2, Height * 2);
    auto* src = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, Width * 2, Height * 2);
    auto* sc = cairo_create(src);
    cairo_set_source_rgb(sc, 0xe0 / 255.0, 0xc0 / 255.0, 0x80 / 255.0);
    cairo_paint(sc);
    // Ends the drawing on src before it serves as a source; the surface itself stays alive through
    // the reference held by src.
    cairo_destroy(sc);
    auto* cr = cairo_create(dst);
    cairo_set_source_rgb(cr, 0x40 / 255.0, 0x38 / 255.0, 0x30 / 255.0);
    cairo_paint(cr);

    for (auto _ : state)
    {
        cairo_set_source_surface(cr, src, 0.0, 0.0);
        cairo_set_operator(cr, CAIRO_OPERATOR_MULTIPLY);
        cairo_paint_with_alpha(cr, LayerAlpha);
        cairo_surface_flush(dst);
        benchmark::ClobberMemory();
    }

    cairo_destroy(cr);
    cairo_surface_destroy(src);
    cairo_surface_destroy(dst);
}

} // namespace

BENCHMARK(replayRecorded)->Unit(benchmark::kMillisecond);
BENCHMARK(drawWithJuce)->Unit(benchmark::kMillisecond);
BENCHMARK(drawWithCairo)->Unit(benchmark::kMillisecond);
BENCHMARK(replayMultiplyLayer)->Unit(benchmark::kMillisecond);
BENCHMARK(cairoMultiplyLayer)->Unit(benchmark::kMillisecond);
BENCHMARK(blendMultiply)->Unit(benchmark::kMillisecond);
BENCHMARK(cairoMultiply)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Sets JUCE up before fonts, images and components are made, and shuts it down only after the
    // benchmarks have run.
    juce::ScopedJuceInitialiser_GUI juce;
    return runa::BenchMain::run(argc, argv);
}
