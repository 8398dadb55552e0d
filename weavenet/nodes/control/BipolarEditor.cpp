/*
 * Draws the curve of a bipolar node as two paths, one over the full input range and one for the
 * stretch between the centre and the current input. The timer compares the object's values with
 * the copies kept here and rebuilds the paths only on a change. Resizing rebuilds them too, and
 * painting just draws what was built.
 */
#include "weavenet/nodes/control/BipolarEditor.h"

#include "weavenet/nodes/control/IntensityEditor.h"

namespace weavenet
{
namespace control
{

bipolar_editor::bipolar_editor(ObjectType* o, runa::PooledUIUpdater* u)
    : WeavenetExtraComponent<ObjectType>(o, u), dragger(u)
{
    addAndMakeVisible(dragger);
    setSize(Width, Height);
    start();
}

juce::Component* bipolar_editor::createExtraComponent(void* o, runa::PooledUIUpdater* u)
{
    // The pointer must be that of the mothernode part, since a void pointer loses its type; the
    // dynamic cast then finds the full object or gives null.
    return new bipolar_editor(dynamic_cast<ObjectType*>(static_cast<mothernode*>(o)), u);
}

void bipolar_editor::rebuild()
{
    fullPath.clear();
    valuePath.clear();

    for (auto* p : {&fullPath, &valuePath})
    {
        // Two opposite corners of the unit square go into both paths, so their bounds span it even
        // when the solid one has no points, as with an input of 0.5.
        p->startNewSubPath(1.0f, 0.0f);
        p->startNewSubPath(0.0f, 1.0f);
    }

    multilogic::bipolar b;
    b.scale = scale;
    b.gamma = gamma;

    // one point per pixel column; the solid part lies between the centre and the value
    const int columns = juce::roundToInt(area.getWidth());
    bool valueStarted = false;

    for (int d = 0; d < columns; ++d)
    {
        const double x = static_cast<double>(d) / columns;
        b.value = x;
        const auto pt = juce::Point<float>(static_cast<float>(x), static_cast<float>(1.0 - b.getValue()));

        if (d == 0)
            fullPath.startNewSubPath(pt);
        else
            fullPath.lineTo(pt);

        // With an input of 0.75 and 218 columns, columns 110 to 163 are solid.
        const bool solid = input > 0.5 ? (x > 0.5 && x < input) : (x > input && x < 0.5);

        if (solid)
        {
            if (valueStarted)
                valuePath.lineTo(pt);
            else
                valuePath.startNewSubPath(pt);

            valueStarted = true;
        }
    }

    ExtraComponentHelpers::fitPaths(fullPath, valuePath, area.reduced(10.0f));

    repaint();
}

void bipolar_editor::resized()
{
    auto b = getLocalBounds();
    dragger.setBounds(b.removeFromBottom(juce::jmin(b.getHeight(), 28)));
    b.removeFromBottom(juce::jmin(b.getHeight(), 10));
    const int side = juce::jmin(b.getWidth(), b.getHeight());
    // At 256 x 256 the handle takes 28 rows and the gap 10, so the square has a side of 218 and
    // starts at x 19.
    area = juce::Rectangle<int>(b.getX() + (b.getWidth() - side) / 2, b.getY() + (b.getHeight() - side) / 2, side, side)
               .toFloat();
    rebuild();
}

void bipolar_editor::timerCallback()
{
    auto* o = getObject();

    if (o == nullptr)
        return;

    const auto d = o->getUIData();

    if (d.value.get() != input || d.scale.get() != scale || d.gamma.get() != gamma)
    {
        input = d.value;
        scale = d.scale;
        gamma = d.gamma;
        rebuild();
    }
}

void bipolar_editor::paint(juce::Graphics& g)
{
    intensity_editor::paintCurves(g, *this, area, fullPath, valuePath);
}

} // namespace control
} // namespace weavenet
