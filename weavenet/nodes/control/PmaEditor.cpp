/*
 * Draws a multiply-add node as three concentric arcs around a drag handle and repaints on a timer.
 * A paint resolves the display range first, then takes one copy of the node's data, maps it to
 * normalised positions and turns pairs of these into arcs. The static helpers hold the arithmetic
 * and need no component. The object is held weakly; without it only the rings, the handle and the
 * labels are drawn.
 */
#include "weavenet/nodes/control/PmaEditor.h"

#include "weavenet/node/NodeBase.h"
#include "weavenet/node/NodeComponentCreator.h"
#include "weavenet/node/Parameter.h"

#include <cmath>

namespace weavenet
{
namespace control
{

template <class T>
pma_editor<T>::pma_editor(ObjectType* o, runa::PooledUIUpdater* u) : ModulationSourceBaseComponent(u), object(o)
{
    setSize(Width, Height);
    start();
}

// The untyped pointer must have been made from a mothernode pointer: it is cast back to that
// first, and dynamic_cast then finds the full object. Null or another node type gives a null
// object, which paint accepts.
template <class T>
juce::Component* pma_editor<T>::createExtraComponent(void* o, runa::PooledUIUpdater* u)
{
    return new pma_editor(dynamic_cast<ObjectType*>(static_cast<mothernode*>(o)), u);
}

template <class T>
void pma_editor<T>::resized()
{
    // The ring colour depends on hover and press, so mouse activity has to repaint.
    setRepaintsOnMouseActivity(true);
    handle = createDragIcon();
    getProperties().set("circleOffsetY", 2.0 - getHeight() * 0.5);

    // A 28 pixel square, 5 below the centre like the rings in paint: at 300 x 120 it starts at
    // 136, 51.
    const auto area = juce::Rectangle<float>((getWidth() - 28) / 2.0f, (getHeight() - 28) / 2.0f + 5.0f, 28.0f, 28.0f);
    const auto b = handle.getBounds();

    // Non-finite bounds would give a non-finite scale and spoil the path.
    if (std::isfinite(b.getWidth()) && std::isfinite(b.getHeight()))
        handle.scaleToFit(area.getX(), area.getY(), area.getWidth(), area.getHeight(), true);
}

// Maps 0..1 linearly to angles, so 0.25 gives -2.5 + 1.25 = -1.25 radians. The smaller position
// becomes the start, so p and q may come in either order, as they do with a negative add.
template <class T>
juce::Path pma_editor<T>::createArc(juce::Rectangle<float> square, double p, double q)
{
    juce::Path arc;

    if (p == q)
        return arc;

    const auto start = juce::jlimit(-2.5, 2.5, -2.5 + juce::jmin(p, q) * 5.0);
    const auto end = juce::jlimit(-2.5, 2.5, -2.5 + juce::jmax(p, q) * 5.0);
    arc.addArc(square.getX(), square.getY(), square.getWidth(), square.getHeight(), (float)start, (float)end, true);
    return arc;
}

// With a 0..1 linear range, value 0.5, multiply 0.5 and add 0.25 give v = 0.5, p = 0.25 and q =
// 0.5. The clamp in n stops a value outside the range at an end of the arc.
template <class T>
typename pma_editor<T>::Positions pma_editor<T>::getPositions(const T& data, const runa::ParameterRange& r)
{
    auto n = [&r](double x) { return juce::jlimit(0.0, 1.0, r.convertTo0to1(x, false)); };

    const double v = data.value, m = data.multiply, a = data.add;
    Positions pos;
    pos.p = n(v * m);
    pos.v = n(v);

    // This type limits its output to 0..1 before the display range is applied; the other one shows
    // the raw sum.
    if constexpr (std::is_same_v<T, multilogic::pma>)
        pos.q = n(juce::jlimit(0.0, 1.0, v * m + a));
    else
        pos.q = n(v * m + a);

    return pos;
}

// An interval of 0.01 has log10 -2 and gives 2 decimals; 1.0 gives 0, raised to 1. An interval of
// 0 is caught first because its logarithm is not finite.
template <class T>
juce::StringArray pma_editor<T>::getLabels(const runa::ParameterRange& r)
{
    const int decimals = r.interval > 0.0 ? juce::jmax(1, -juce::roundToInt(std::log10(r.interval))) : 1;
    return {juce::String(r.start, decimals), juce::String(r.convertFrom0to1(0.5, false), decimals),
            juce::String(r.end, decimals)};
}

template <class T>
runa::ParameterRange pma_editor<T>::getDisplayRange() const
{
    runa::ParameterRange r;

    if (auto* o = object.get())
        r = runa::ParameterRange(o->displayRange.start, o->displayRange.end, o->displayRange.interval,
                                 o->displayRange.skew);

    // A "Value" parameter that is found replaces the object's range; with neither, the default
    // range stays.
    if (auto* n = NodeComponentInterface::findNodeOf(this))
        if (auto* p = n->getParameterFromName("Value"))
            r = runa::ParameterRange::fromValueTree(p->getTreeData());

    return r;
}

// The two steps multiply: hovered and pressed, the ring is 1.1 x 1.1 = 1.21 times as bright as
// when idle.
template <class T>
juce::Colour pma_editor<T>::getRingColour() const
{
    auto c = juce::Colour(0xff4f4f4f);

    if (isMouseOver(true))
        c = c.withBrightness(c.getBrightness() * 1.1f);

    if (isMouseButtonDown(true))
        c = c.withBrightness(c.getBrightness() * 1.1f);

    return c;
}

template <class T>
void pma_editor<T>::paint(juce::Graphics& g)
{
    g.setFont(NodeBase::getEditorFont(14.0f));

    const auto range = getDisplayRange();
    const auto labels = getLabels(range);
    const auto b = getLocalBounds().toFloat();
    const auto w = b.getWidth(), h = b.getHeight();

    const juce::Rectangle<float> outer((w - 85.0f) / 2.0f + b.getX(), (h - 85.0f) / 2.0f + b.getY() + 5.0f, 85.0f,
                                       85.0f);
    const auto middle = outer.reduced(5.0f);
    const auto inner = outer.reduced(10.0f);

    const auto ring = getRingColour();
    g.setColour(ring);
    g.strokePath(createArc(outer, 0.0, 1.0), juce::PathStrokeType(3.0f));
    g.strokePath(createArc(middle, 0.0, 1.0), juce::PathStrokeType(5.0f));
    g.strokePath(createArc(inner, 0.0, 1.0), juce::PathStrokeType(3.0f));
    g.fillPath(handle);

    auto* o = object.get();

    if (o != nullptr)
    {
        // One copy serves the whole pass, so the arcs and the dots agree with each other.
        const auto data = o->getUIData();
        const auto pos = getPositions(data, range);
        const auto addColour = juce::Colour::fromHSV(0.2f, 0.3f, 1.0f, 0.8f);
        const auto mulColour = juce::Colour::fromHSV(0.5f, 0.3f, 1.0f, 0.8f);

        auto dots = getLocalBounds().toFloat();
        dots = dots.removeFromBottom(juce::jmin(h, 5.0f));
        const auto column = dots.getWidth() / 3.0f;
        // Centres a 5 pixel dot in one of three columns: at width 300, index 1 starts at 100 x 1.5
        // - 2.5 = 147.5.
        auto dot = [&](int index) {
            return juce::Rectangle<float>(dots.getX() + column * ((float)index + 0.5f) - 2.5f, dots.getY(), 5.0f, 5.0f);
        };

        // The span from p to q is what add contributes; equal positions give an empty path.
        g.setColour(addColour);
        g.strokePath(createArc(outer, pos.p, pos.q), juce::PathStrokeType(2.0f));
        // The dot dims while add is neutral at 0, as the other one does while multiply is 1.
        g.setColour(addColour.withMultipliedAlpha((double)data.add != 0.0 ? 1.0f : 0.2f));
        g.fillEllipse(dot(2));

        g.setColour(juce::Colour(0xffd7d7d7));
        g.strokePath(createArc(middle, 0.0, pos.q), juce::PathStrokeType(4.0f));

        // The faint input arc goes first because the product arc is drawn over it on the same
        // circle.
        g.setColour(mulColour.withMultipliedAlpha(0.4f));
        g.strokePath(createArc(inner, 0.0, pos.v), juce::PathStrokeType(2.0f));
        g.setColour(mulColour.withMultipliedAlpha((double)data.multiply != 1.0 ? 1.0f : 0.2f));
        g.fillEllipse(dot(1));

        g.setColour(mulColour);
        g.strokePath(createArc(inner, 0.0, pos.p), juce::PathStrokeType(3.0f));
    }

    g.setColour(juce::Colours::white.withAlpha(0.3f));
    const auto cx = juce::roundToInt(w / 2.0f);
    g.drawText(labels[0], juce::Rectangle<int>(cx - 105, 80, 70, 15), juce::Justification::centred, true);
    g.drawText(labels[1], juce::Rectangle<int>(cx - 35, 0, 70, 15), juce::Justification::centred, true);
    g.drawText(labels[2], juce::Rectangle<int>(cx + 35, 80, 70, 15), juce::Justification::centred, true);
}

// The member templates are defined in this source file, so a further type needs its own line here
// to link.
template class pma_editor<multilogic::pma>;
template class pma_editor<multilogic::pma_unscaled>;

} // namespace control
} // namespace weavenet
