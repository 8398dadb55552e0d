/*
 * Paints the node editor's complex data widgets (tables, slider packs, thumbnails, filter graphs,
 * analysers, envelopes) in the colour of the node that holds them, and implements the strip from
 * which a modulation source is dragged onto a target. The look's methods keep no state between
 * calls: each asks getNodeColour for its tint and, where lines must stay thin under zoom, scales
 * them by a factor taken from the component. The strip finds its source node lazily through its
 * parents, since it has none while being constructed. A left drag then starts a drag and drop
 * carrying the node's ID, and a right click opens the list of its connections. The plotter
 * subclass puts a ModPlotter over the strip and takes the node's colour on its first timer tick.
 */
#include "weavenet/node/ModulationSourceBaseComponent.h"

#include "weavenet/node/WeavenetExtraComponent.h"

#include "ui/widgets/ZoomableViewport.h"
#include "weavenet/containers/NodeContainer.h"
#include "weavenet/node/MacroPropertyEditor.h"
#include "weavenet/node/ModulationSourceNode.h"
#include "weavenet/node/NodeBase.h"
#include "weavenet/node/NodeComponentCreator.h"
#include "weavenet/node/PropertyIds.h"

namespace weavenet
{

namespace data
{
namespace ui
{
namespace pimpl
{

namespace complex_ui_laf_cpp
{

using Helpers = ExtraComponentHelpers;

void nodeBox(juce::Graphics& g, juce::Rectangle<float> area)
{
    runa::WeavenetComboBoxLookAndFeel::drawNodeBackground(g, area, false);
}

/** 1 / the product of the scale factors of c and all its parents. */
float unscaledLineWidth(const juce::Component* c)
{
    // Stays 1 when c is null, which the analyser grid relies on because it passes the result of a
    // dynamic_cast.
    float scale = 1.0f;

    // The square root of the determinant is the mean scale of a 2D transform, whatever its
    // rotation. A graph inside one parent scaled by 0.5 gets a width of 2, which ends up 1 wide on
    // screen.
    for (auto* p = c; p != nullptr; p = p->getParentComponent())
        scale *= std::sqrt(std::abs(p->getTransform().getDeterminant()));

    // The floor of 0.01 prevents a division by zero for a collapsed transform and limits the width
    // to 100.
    return 1.0f / juce::jmax(0.01f, scale);
}

// Cuts a 4 wide frame, centred on the edge of b, out of the clip region, so that outlines running
// along the edge of a closed path stay invisible. The clip stays changed afterwards, so callers
// must hold a ScopedSaveState.
void clipOuterFrame(juce::Graphics& g, juce::Rectangle<float> b)
{
    // Each removeFrom call shrinks outer, and a braced list is evaluated from left to right, so
    // the strips don't overlap. For b = 0, 0, 100, 50 the top strip covers y from -2 to 2.
    auto outer = b.expanded(2.0f);

    for (auto strip : {outer.removeFromTop(4.0f), outer.removeFromBottom(4.0f), outer.removeFromLeft(4.0f),
                       outer.removeFromRight(4.0f)})
        g.excludeClipRegion(strip.toNearestInt());
}

} // namespace complex_ui_laf_cpp

complex_ui_laf::complex_ui_laf()
{
    // ModulationSourcePlotter reads these two colours back with findColour and sets them on its
    // plotter.
    setColour(runa::ModPlotter::backgroundColour, juce::Colour(0xff262626));
    setColour(runa::ModPlotter::pathColour, juce::Colour(0xffaaaaaa));
}

// The single source of tint for this look; the light grey is handed on as the default colour.
juce::Colour complex_ui_laf::getNodeColour(const juce::Component* c)
{
    return ExtraComponentHelpers::getNodeColour(c, juce::Colour(0xffdadada));
}

void complex_ui_laf::paintEditorBackground(juce::Graphics& g, runa::TableEditor&, juce::Rectangle<float> area, double)
{
    complex_ui_laf_cpp::nodeBox(g, area);
}

// Draws in layers: grid, dashed curve, solid played part, then the hover highlight. The later
// layers rely on the earlier ones being painted already.
void complex_ui_laf::paintCurve(juce::Graphics& g, runa::TableEditor& te, const juce::Path& p,
                                juce::Rectangle<float> area, float)
{
    const float d = ExtraComponentHelpers::getDevicePixel(&te);
    g.setColour(juce::Colour(0xff060609));

    for (float f : {0.25f, 0.5f, 0.75f, 1.0f})
    {
        g.fillRect(area.getX() + area.getWidth() * f, area.getY(), d, area.getHeight());
        g.fillRect(area.getX(), area.getY() + area.getHeight() * f, area.getWidth(), d);
    }

    // Gives 0.8 at rest, 0.9 under the mouse and 1.0 while pressed under the mouse, so the sum
    // never exceeds the valid alpha range.
    float alpha = te.isMouseOver(true) ? 0.9f : 0.8f;

    if (te.isMouseButtonDown(true))
        alpha += 0.1f;

    const auto colour = getNodeColour(&te);
    g.setColour(colour.withAlpha(alpha));
    ExtraComponentHelpers::fillDashed(g, p, d);

    // the part of a lookup table's curve that the play position has passed is solid
    if (dynamic_cast<runa::SampleLookupTable*>(te.getAttachedTable()) != nullptr)
    {
        // The state is restored at the end of this block; otherwise the hover highlight below
        // would also be cut off at the play position.
        const juce::Graphics::ScopedSaveState ss(g);
        // The ruler position is a fraction of the area's width. With an area 200 wide and a
        // position of 0.25, everything from 50 to 10 past the right edge is excluded, so the solid
        // stroke covers only the first quarter of the dashed curve. The extra 10 leaves room for
        // the stroke's thickness.
        const float rulerX = area.getX() + area.getWidth() * te.getRulerPosition();
        g.excludeClipRegion(juce::Rectangle<float>(rulerX, area.getY() - 10.0f, area.getRight() - rulerX + 10.0f,
                                                   area.getHeight() + 20.0f)
                                .getSmallestIntegerContainer());
        g.setColour(colour.withAlpha(0.9f));
        g.strokePath(p, juce::PathStrokeType(3.0f * d));
    }

    // An empty span means there is nothing to highlight.
    const auto highlight = te.getHoverSpan();

    if (highlight.getWidth() > 0 && highlight.getHeight() > 0)
    {
        const juce::Graphics::ScopedSaveState ss(g);
        // Only the columns of the span are kept, over the full height, so the whole area under the
        // curve can be filled below without cutting the path itself.
        g.reduceClipRegion(highlight.getX(), 0, highlight.getWidth(), te.getHeight());

        // Works on a copy because p is const: the curve is extended to the bottom right corner and
        // closed back to its start to become a fillable shape.
        auto closed = p;
        closed.lineTo(static_cast<float>(te.getWidth()), static_cast<float>(te.getHeight()));
        closed.closeSubPath();
        g.setColour(juce::Colours::white.withAlpha(0.03f));
        g.fillPath(closed);
    }
}

void complex_ui_laf::paintHandle(juce::Graphics& g, runa::TableEditor& te, juce::Rectangle<float> handleArea,
                                 bool isEdge, bool isHovered, bool isDragged)
{
    const float d = ExtraComponentHelpers::getDevicePixel(&te);
    // Together with the next step this gives a brightness of 1.0 when hovered and pressed, 0.9
    // when only hovered and 0.81 when neither.
    float b = te.isMouseOver(true) ? 1.0f : 0.9f;

    if (!te.isMouseButtonDown(true))
        b *= 0.9f;

    const auto c = getNodeColour(&te).withBrightness(b);
    // Edge handles may be up to 15 wide and the others up to 10, but never wider than the handle
    // area, so narrow handles shrink instead of overflowing.
    const float side = juce::jmin(isEdge ? 15.0f : 10.0f, handleArea.getWidth());
    const auto square = handleArea.withSizeKeepingCentre(side, side);
    g.setColour(c);
    g.drawRoundedRectangle(square, 3.0f * d, d);

    if (isHovered || isDragged)
    {
        g.setColour(c.withAlpha(0.7f));
        g.fillRoundedRectangle(square, 3.0f * d);
    }
}

void complex_ui_laf::paintRuler(juce::Graphics& g, runa::TableEditor& te, juce::Rectangle<float>, float,
                                double rulerPosition)
{
    const float d = ExtraComponentHelpers::getDevicePixel(&te);
    // The position is a fraction of the component's whole width: 0.5 in a table 300 wide puts the
    // line at 150, with a faint band from 140 to 160 behind it.
    const float x = static_cast<float>(te.getWidth() * rulerPosition);
    g.setColour(juce::Colours::white.withAlpha(0.02f));
    g.fillRect(x - 10.0f, 0.0f, 20.0f, static_cast<float>(te.getHeight()));
    g.setColour(juce::Colours::white.withAlpha(0.7f));
    g.fillRect(x, 0.0f, d, static_cast<float>(te.getHeight()));
}

void complex_ui_laf::paintValueLabel(juce::Graphics& g, runa::TableEditor& te, const juce::Font& f,
                                     const juce::String& text, juce::Rectangle<float> labelArea)
{
    g.setColour(juce::Colours::black.withAlpha(0.4f));
    g.fillRoundedRectangle(labelArea, labelArea.getHeight() * 0.5f);
    g.setColour(getNodeColour(&te));
    g.setFont(f);
    g.drawText(text, labelArea, juce::Justification::centred, true);
}

void complex_ui_laf::drawSliderPackBackground(juce::Graphics& g, runa::SliderPack& s)
{
    complex_ui_laf_cpp::nodeBox(g, s.getLocalBounds().toFloat());

    const int n = s.getNumSliders();

    // Without sliders the width below would be a division by zero.
    if (n <= 0)
        return;

    const float d = ExtraComponentHelpers::getDevicePixel(&s);
    const float w = static_cast<float>(s.getWidth()) / static_cast<float>(n);

    // Starts at -1 so that each line sits just left of a slider's first column. For 4 sliders in a
    // width of 200 the lines are at -1, 49, 99 and 149; the limit of 198 drops the one at the
    // right edge. A width of 0 gives a step of 0, but then the limit is -2 and the loop never
    // starts.
    for (float x = -1.0f; x < s.getWidth() - 2.0f; x += w)
        g.fillRect(x, 0.0f, d, static_cast<float>(s.getHeight()));
}

void complex_ui_laf::drawSliderPackFlashOverlay(juce::Graphics& g, runa::SliderPack& s, int,
                                                juce::Rectangle<int> sliderBounds, float intensity)
{
    // The flash fades with its intensity and covers the slider's full column, not just the part up
    // to its value.
    g.setColour(juce::Colours::white.withAlpha(0.1f * intensity));
    g.fillRect(sliderBounds.getX(), 0, sliderBounds.getWidth(), s.getHeight());
}

void complex_ui_laf::drawLinearSlider(juce::Graphics& g, int, int, int width, int height, float, float, float,
                                      juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // Other slider styles get no drawing at all from this look.
    if (style != juce::Slider::LinearBarVertical)
        return;

    const double range = slider.getMaximum() - slider.getMinimum();
    // The same skewed proportion that juce::Slider uses for its value position. An empty range
    // counts as 0 instead of dividing by zero.
    const double n =
        range > 0.0 ? std::pow((slider.getValue() - slider.getMinimum()) / range, slider.getSkewFactor()) : 0.0;
    const float h = 6.0f * ExtraComponentHelpers::getDevicePixel(&slider);
    const float fh = static_cast<float>(height);
    // The bar's top edge moves through the height minus the bar, and the limit keeps it inside at
    // the bottom. With a height of 100 and h = 6, a proportion of 0 gives 94, 0.5 gives 53 and 1
    // gives 6.
    const float y = juce::jmin(fh - (fh - h) * static_cast<float>(n), fh - h);
    const auto c = getNodeColour(&slider).withBrightness(1.0f).withAlpha(1.0f);

    g.setColour(c);
    g.fillRoundedRectangle(3.0f, y, static_cast<float>(width) - 5.0f, h, h * 0.5f);
    g.setColour(c.withAlpha(0.05f));
    // A faint fill from the bar down to the bottom; at the lowest position its height is 0.
    g.fillRect(h, y + h, static_cast<float>(width) + 1.0f - 2.0f * h, fh - y - h);
}

// Paints the caption as well as the background, and takes it from the button's name, not its
// button text. Hovering makes no difference here.
void complex_ui_laf::drawButtonBackground(juce::Graphics& g, juce::Button& b, const juce::Colour&, bool, bool isDown)
{
    const auto c = getNodeColour(&b).withBrightness(isDown ? 1.0f : 0.6f);
    const auto area = b.getLocalBounds().toFloat().reduced(3.0f);
    auto textColour = c;

    g.setColour(c);

    if (b.getToggleState())
    {
        g.fillRoundedRectangle(area, area.getHeight() * 0.5f);
        // The pill is now filled with the node colour, so text in that same colour would be
        // unreadable.
        textColour = c.contrasting();
    }
    else
        g.drawRoundedRectangle(area, area.getHeight() * 0.5f, 2.0f);

    g.setColour(textColour);
    g.setFont(ExtraComponentHelpers::getBoldFont(14.0f));
    g.drawText(b.getName(), area, juce::Justification::centred, true);
}

void complex_ui_laf::drawThumbnailBackground(juce::Graphics& g, runa::RunaAudioThumbnail&, bool,
                                             juce::Rectangle<int> area)
{
    g.setColour(juce::Colours::black.withAlpha(0.3f));
    g.fillRect(area);
    g.drawRect(area.toFloat(), 2.0f);
}

// An enabled area gets a solid outline over a stronger fill, a disabled one a dashed and fainter
// version of the same path.
void complex_ui_laf::drawThumbnailPath(juce::Graphics& g, runa::RunaAudioThumbnail& th, bool areaIsEnabled,
                                       const juce::Path& path)
{
    const auto c = getNodeColour(&th).withBrightness(1.0f);
    const float d = ExtraComponentHelpers::getDevicePixel(&th);

    if (areaIsEnabled)
    {
        g.setColour(c.withAlpha(0.3f));
        g.fillPath(path);
        g.setColour(c);
        g.strokePath(path, juce::PathStrokeType(d));
    }
    else
    {
        g.setColour(c.withAlpha(0.1f));
        g.fillPath(path);
        g.setColour(c.withAlpha(0.4f));
        ExtraComponentHelpers::fillDashed(g, path, d);
    }
}

void complex_ui_laf::drawThumbnailText(juce::Graphics& g, runa::RunaAudioThumbnail& th, const juce::String& text,
                                       juce::Rectangle<float> area)
{
    // Never below 1, so the label can shrink but not grow. When getDevicePixel returns 0.5, s is
    // 2: an area of 200 by 20 gives a box of 100 by 12.5 and a font height of 7.
    const float s = juce::jmax(1.0f, 1.0f / ExtraComponentHelpers::getDevicePixel(&th));
    const float w = area.getWidth() / s, h = (area.getHeight() + 5.0f) / s;
    juce::Rectangle<float> box;

    // The prompt that begins with "Drop" is centred in the area; other texts go to the right-hand
    // side.
    if (text.startsWith("Drop"))
        box = area.withSizeKeepingCentre(w, h);
    else
        box = {static_cast<float>(th.getX() + th.getWidth()) - 10.0f - w, area.getY(), w, h};

    g.setColour(juce::Colours::black.withAlpha(0.3f));
    g.fillRoundedRectangle(box, box.getHeight() * 0.5f);
    g.setColour(getNodeColour(&th).withBrightness(1.0f));
    g.setFont(ExtraComponentHelpers::getBoldFont(14.0f / s));
    g.drawText(text, box, juce::Justification::centred);
}

void complex_ui_laf::drawFilterBackground(juce::Graphics& g, runa::FilterGraph& graph)
{
    complex_ui_laf_cpp::nodeBox(g, graph.getLocalBounds().toFloat());
}

void complex_ui_laf::drawFilterPath(juce::Graphics& g, runa::FilterGraph& graph, const juce::Path& p)
{
    const auto c = getNodeColour(&graph).withAlpha(1.0f);
    // Confines the clip change made by clipOuterFrame to this method.
    juce::Graphics::ScopedSaveState ss(g);
    complex_ui_laf_cpp::clipOuterFrame(g, graph.getLocalBounds().toFloat());
    g.setColour(c.withAlpha(0.1f));
    g.fillPath(p);
    g.setColour(c);
    g.strokePath(p, juce::PathStrokeType(1.5f));
}

void complex_ui_laf::drawFilterGridLines(juce::Graphics& g, runa::FilterGraph& graph, const juce::Path& grid)
{
    g.setColour(juce::Colours::white.withAlpha(0.05f));
    // Cancels the zoom of the graph and its parents, so the grid lines don't get thicker when the
    // canvas is enlarged.
    g.strokePath(grid, juce::PathStrokeType(complex_ui_laf_cpp::unscaledLineWidth(&graph)));
}

void complex_ui_laf::drawAnalyserBackground(juce::Graphics& g, runa::RingBufferComponentBase&,
                                            juce::Rectangle<float> area)
{
    complex_ui_laf_cpp::nodeBox(g, area);
}

void complex_ui_laf::drawAnalyserPath(juce::Graphics& g, runa::RingBufferComponentBase& ac, const juce::Path& p)
{
    // RingBufferComponentBase is not itself used as a component here, so the bounds are only
    // available when the cast succeeds; without them the path is drawn unclipped.
    auto* c = dynamic_cast<juce::Component*>(&ac);
    const auto colour = getNodeColour(c);
    juce::Graphics::ScopedSaveState ss(g);

    if (c != nullptr)
        complex_ui_laf_cpp::clipOuterFrame(g, c->getLocalBounds().toFloat());

    g.setColour(colour.withAlpha(0.1f));
    g.fillPath(p);
    g.setColour(colour);
    g.strokePath(p, juce::PathStrokeType(1.0f));
}

void complex_ui_laf::drawGonioMeterDots(juce::Graphics& g, runa::RingBufferComponentBase& ac,
                                        const juce::RectangleList<float>& dots, int index)
{
    // Opacity per dot list: index 0 is opaque and higher ones fade. The index is clamped, so 7
    // uses the last entry, 0.03, instead of reading past the array.
    static constexpr float alphas[] = {1.0f, 0.5f, 0.25f, 0.125f, 0.075f, 0.03f};
    g.setColour(getNodeColour(dynamic_cast<juce::Component*>(&ac)).withAlpha(alphas[juce::jlimit(0, 5, index)]));
    g.fillRectList(dots);
}

void complex_ui_laf::drawAnalyserGrid(juce::Graphics& g, runa::RingBufferComponentBase& ac, const juce::Path& grid)
{
    g.setColour(juce::Colours::white.withAlpha(0.05f));
    g.strokePath(grid,
                 juce::PathStrokeType(complex_ui_laf_cpp::unscaledLineWidth(dynamic_cast<juce::Component*>(&ac))));
}

void complex_ui_laf::drawAhdsrBackground(juce::Graphics& g, runa::AhdsrGraph& graph)
{
    drawAnalyserBackground(g, graph, graph.getLocalBounds().toFloat());
}

// The active path only adds a very faint fill without an outline; otherwise the path is drawn like
// an analyser curve, including the clipped frame.
void complex_ui_laf::drawAhdsrPath(juce::Graphics& g, runa::AhdsrGraph& graph, const juce::Path& p, bool isActive)
{
    if (isActive)
    {
        g.setColour(getNodeColour(&graph).withAlpha(0.05f));
        g.fillPath(p);
    }
    else
        drawAnalyserPath(g, graph, p);
}

void complex_ui_laf::drawAhdsrBall(juce::Graphics& g, runa::AhdsrGraph& graph, juce::Point<float> ballPoint)
{
    g.setColour(getNodeColour(&graph));
    g.fillEllipse(juce::Rectangle<float>(6.0f, 6.0f).withCentre(ballPoint));
}

} // namespace pimpl
} // namespace ui
} // namespace data

namespace modulation_source_component_cpp
{

// Falls back to 1 when no primary display is reported, so image sizes computed from it stay
// usable.
float getDisplayScale()
{
    if (auto* d = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return static_cast<float>(d->scale);

    return 1.0f;
}

} // namespace modulation_source_component_cpp

ModulationSourceBaseComponent::ModulationSourceBaseComponent(runa::PooledUIUpdater* updater) : SimpleTimer(updater)
{
    const float scale = modulation_source_component_cpp::getDisplayScale();
    // The cursor is 28 logical pixels wide but is rendered at the display's resolution: a scale of
    // 2 gives a 56 pixel image.
    const int size = juce::roundToInt(28.0f * scale);
    juce::Image cursor(juce::Image::ARGB, size, size, true);

    {
        // The Graphics object lives only in this block, so drawing is finished before the image is
        // passed to the cursor.
        juce::Graphics g(cursor);
        // A copy, because scaling the member would alter the icon that paint draws.
        auto p = dragPath;
        p.scaleToFit(0.0f, 0.0f, static_cast<float>(size), static_cast<float>(size), true);
        g.setColour(juce::Colours::white.withAlpha(0.9f));
        g.fillPath(p);
    }

    // The hot spot is in logical pixels, so 14, 14 is the centre of the icon at any display scale.
    setMouseCursor(juce::MouseCursor(juce::ScaledImage(cursor, scale), {14, 14}));
    setRepaintsOnMouseActivity(true);
    // Calls this class's own resized, even for a subclass, because overrides aren't reachable
    // during base construction.
    setSize(DefaultWidth, DefaultHeight);
}

ModulationSourceBaseComponent::~ModulationSourceBaseComponent() = default;

// Looks the node up once and remembers the outcome. The search counts as done only when some node
// was found, so calls made before the component has a parent simply try again later. A node that
// is not a modulation source is also remembered, and gives null from then on.
ModulationSourceNode* ModulationSourceBaseComponent::getSourceNodeFromParent() const
{
    if (!searched)
    {
        if (auto* n = NodeComponentInterface::findNodeOf(this))
        {

            // A container stands for the modulation source it wraps, so the child takes its place
            // here. Without such a child the cast below yields null.
            if (dynamic_cast<NodeContainer*>(n) != nullptr)
                n = ModulationSourceNode::getLockedModulationChild(n);

            sourceNode = dynamic_cast<ModulationSourceNode*>(n);
            searched = true;
        }
    }

    return dynamic_cast<ModulationSourceNode*>(sourceNode.get());
}

bool ModulationSourceBaseComponent::shouldDrawText(float reducedWidth, float textWidth)
{
    // Text must take less than 80 percent of the width: at 250 it is shown only when narrower than
    // 200, which leaves room for the rounded ends.
    return 0.8f * reducedWidth > textWidth;
}

juce::Font ModulationSourceBaseComponent::getHintFont()
{
    return NodeBase::getEditorFont(14.0f);
}

juce::Colour ModulationSourceBaseComponent::getBaseColour() const
{
    auto c = juce::Colour(0xff717171);

    // The two steps multiply: the base brightness of about 0.44 becomes 0.62 when hovered and 0.87
    // when also pressed.
    if (isMouseOver(true))
        c = c.withBrightness(juce::jmin(1.0f, c.getBrightness() * 1.4f));

    if (isMouseButtonDown(true))
        c = c.withBrightness(juce::jmin(1.0f, c.getBrightness() * 1.4f));

    return c;
}

void ModulationSourceBaseComponent::paint(juce::Graphics& g)
{
    const auto c = getBaseColour();
    const auto b = getLocalBounds().toFloat().reduced(1.0f);

    g.setColour(c);
    g.drawRoundedRectangle(b, b.getHeight() * 0.5f, 1.0f);
    g.fillPath(dragPath);

    // The marker appears only for a source whose values are not normalised to 0..1.
    if (auto* s = getSourceNodeFromParent(); s != nullptr && !s->isUsingNormalisedRange())
        g.fillPath(unscaledPath);

    const auto f = getHintFont();

    if (shouldDrawText(b.getWidth(), f.getStringWidthFloat(getHintText())))
    {
        g.setFont(f);
        g.drawText(getHintText(), b, juce::Justification::centred, true);
    }
}

void ModulationSourceBaseComponent::resized()
{
    const float side = static_cast<float>(juce::jmin(getWidth(), getHeight()));
    const float w = static_cast<float>(getWidth());

    // Both icons sit in squares at the two ends. At 256 by 28 the drag icon's area is 20 by 20 at
    // 4, 4 and the marker's is the same size at 232, 4.
    dragIconArea = juce::Rectangle<float>(0.0f, 0.0f, side, side).reduced(4.0f);
    unscaledArea = juce::Rectangle<float>(w - side, 0.0f, side, side).reduced(4.0f);

    dragPath.scaleToFit(dragIconArea.getX(), dragIconArea.getY(), dragIconArea.getWidth(), dragIconArea.getHeight(),
                        true);
    unscaledPath.scaleToFit(unscaledArea.getX(), unscaledArea.getY(), unscaledArea.getWidth(), unscaledArea.getHeight(),
                            true);

    // Must come after the scaling above, since it reads the icon's final bounds. The X offset is
    // the icon's centre relative to the component's centre: 4 + 10 - 128 = -114 at a width of 256.
    // The Y offset is half the height plus 3, upwards: -17 at a height of 28.
    const auto icon = dragPath.getBounds();
    getProperties().set("circleOffsetX", icon.getWidth() * 0.5f + icon.getX() - w * 0.5f);
    getProperties().set("circleOffsetY", -0.5f * static_cast<float>(getHeight()) - 3.0f);
}

// Returns a void var when there is no source node, which mouseDrag takes as the sign not to start
// a drag.
juce::var ModulationSourceBaseComponent::createDragDescription() const
{
    auto* s = getSourceNodeFromParent();

    if (s == nullptr)
        return {};

    auto* o = new juce::DynamicObject();
    o->setProperty(PropertyIds::ID, s->getId());
    o->setProperty(PropertyIds::Automated, true);
    // The var holds a reference to the object and frees it with the last copy, so the plain new
    // above needs no delete.
    return juce::var(o);
}

void ModulationSourceBaseComponent::mouseDown(const juce::MouseEvent& e)
{
    // Shows the pressed colour from getBaseColour, for either mouse button.
    repaint();

    if (!e.mods.isRightButtonDown())
        return;

    auto* s = getSourceNodeFromParent();
    auto* vp = findParentComponentOfClass<runa::ZoomableViewport>();

    // Checked before the editor is created, so nothing is allocated when there is nowhere to show
    // it.
    if (s == nullptr || vp == nullptr)
        return;

    auto* editor = new MacroPropertyEditor(s, s->getValueTree(), PropertyIds::ModulationTargets);
    editor->setName("Edit Modulation Targets");
    // The area is converted to the viewport's coordinates because this component may sit deep
    // inside zoomed parents.
    vp->setCurrentModalWindow(editor, vp->getLocalArea(this, getLocalBounds()));
}

void ModulationSourceBaseComponent::mouseDrag(const juce::MouseEvent& e)
{
    // The right button belongs to the connection list opened in mouseDown.
    if (e.mods.isRightButtonDown())
        return;

    auto description = createDragDescription();

    if (description.isVoid())
        return;

    // Runs for each drag event, also once the drag is active, and therefore stands before the
    // early return below.
    runa::ZoomableViewport::checkDragScroll(e, false);
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor(this);

    // mouseDrag arrives repeatedly during one gesture; only the first event may start the drag.
    if (container == nullptr || container->isDragAndDropActive())
        return;

    const float scale = modulation_source_component_cpp::getDisplayScale();
    const int size = juce::roundToInt(28.0f * scale);
    // The image is cleared to full transparency, so no picture of this component follows the
    // mouse.
    container->startDragging(description, this,
                             juce::ScaledImage(juce::Image(juce::Image::ARGB, size, size, true), scale));
}

void ModulationSourceBaseComponent::mouseUp(const juce::MouseEvent& e)
{
    runa::ZoomableViewport::checkDragScroll(e, true);
    repaint();
}

juce::Path ModulationSourceBaseComponent::createDragIcon()
{
    // a socket: outer ring with a dot in its centre
    juce::Path p;
    p.addEllipse(0.0f, 0.0f, 24.0f, 24.0f);
    p.addEllipse(3.0f, 3.0f, 18.0f, 18.0f);
    p.addEllipse(8.0f, 8.0f, 8.0f, 8.0f);
    // Even-odd filling makes the nested circles alternate: the ring between diameters 24 and 18 is
    // filled, the gap down to 8 is empty and the dot is filled. With non-zero winding all three
    // would merge into one solid disc.
    p.setUsingNonZeroWinding(false);
    return p;
}

juce::Path ModulationSourceBaseComponent::createUnscaledMarker()
{
    // two bars crossed out by a slash: a value outside 0..1
    juce::Path p;
    p.addRectangle(2.0f, 8.0f, 20.0f, 3.0f);
    p.addRectangle(2.0f, 13.0f, 20.0f, 3.0f);
    // Listed clockwise like the rectangles, so under the default non-zero winding the slash stays
    // filled where it crosses the bars.
    p.addQuadrilateral(15.0f, 2.0f, 18.0f, 2.0f, 9.0f, 22.0f, 6.0f, 22.0f);
    return p;
}

//==============================================================================

ModulationSourcePlotter::ModulationSourcePlotter(runa::PooledUIUpdater* updater)
    : ModulationSourceBaseComponent(updater)
{
    plotter.setLookAndFeel(&laf);
    // Set on the plotter itself, where a colour takes precedence over its look and feel;
    // timerCallback may later replace the path colour.
    plotter.setColour(runa::ModPlotter::backgroundColour, laf.findColour(runa::ModPlotter::backgroundColour));
    plotter.setColour(runa::ModPlotter::pathColour, laf.findColour(runa::ModPlotter::pathColour));
    addAndMakeVisible(plotter);
    setSize(DefaultWidth, DefaultHeight);
    // The node can't be found yet, as this component has no parent during construction; the timer
    // postpones the colour lookup.
    start();
}

ModulationSourcePlotter::~ModulationSourcePlotter()
{
    stop();
    // A component must not keep pointing at a look and feel that is being destroyed, and laf
    // belongs to this object.
    plotter.setLookAndFeel(nullptr);
}

void ModulationSourcePlotter::resized()
{
    // Still needed although the plotter covers the whole area, because it also updates the circle
    // offset properties.
    ModulationSourceBaseComponent::resized();
    plotter.setBounds(getLocalBounds());
}

void ModulationSourcePlotter::timerCallback()
{
    // a node without a colour of its own keeps the look's colour
    if (auto* n = NodeComponentInterface::findNodeOf(this); n != nullptr && !n->getColour().isTransparent())
        plotter.setColour(runa::ModPlotter::pathColour, n->getColour());

    // Ends the timer after the first tick, whether or not a node was found, so a colour given to
    // the node later is not picked up here.
    stop();
}

} // namespace weavenet
