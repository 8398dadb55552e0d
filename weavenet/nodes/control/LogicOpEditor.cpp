/*
 * Displays a logic node's two inputs, its operator and the resulting output. The timer copies the
 * three numbers from the node and repaints when one differs; paint and isOutputOn work on these
 * copies, so that one picture never mixes old and new states. The output is worked out here from
 * the copies instead of being read from the node. The layout starts from resized, which places the
 * handle that getCircles uses for the output circle.
 */
#include "weavenet/nodes/control/LogicOpEditor.h"

#include "ui/laf/WeavenetComboBoxLookAndFeel.h"

namespace weavenet
{
namespace control
{

logic_op_editor::logic_op_editor(ObjectType* o, runa::PooledUIUpdater* u)
    : WeavenetExtraComponent<ObjectType>(o, u), dragger(u)
{
    addAndMakeVisible(dragger);
    setSize(Width, Height);
    start();
}

juce::Component* logic_op_editor::createExtraComponent(void* o, runa::PooledUIUpdater* u)
{
    // For a node of another class the dynamic_cast gives null; the editor then keeps its initial
    // zeros.
    return new logic_op_editor(dynamic_cast<ObjectType*>(static_cast<mothernode*>(o)), u);
}

juce::String logic_op_editor::getOperatorName(int o)
{
    // The numbers are the same as in isOutputOn, and both switches must change together. Any other
    // number gives an empty text here and an output that is off there.
    switch (o)
    {
    case 0:
        return "AND";
    case 1:
        return "OR";
    case 2:
        return "XOR";
    default:
        return {};
    }
}

bool logic_op_editor::isOutputOn() const
{
    // Only On counts as on; every other state of an input is treated as off.
    const bool l = left == multilogic::logic_op::On;
    const bool r = right == multilogic::logic_op::On;

    switch (op)
    {
    case 0:
        return l && r;
    case 1:
        return l || r;
    case 2:
        return l != r;
    default:
        return false;
    }
}

void logic_op_editor::timerCallback()
{
    auto* o = getObject();

    if (o == nullptr)
        return;

    const auto d = o->getUIData();

    if (d.left.get() != left || d.right.get() != right || d.op.get() != op)
    {
        left = d.left;
        right = d.right;
        op = d.op;
        repaint();
    }
}

std::array<juce::Rectangle<float>, 3> logic_op_editor::getCircles() const
{
    // At 256 by 60 a third is 85 wide, which puts the input circles at x 34 and x 119, both at y
    // 22.
    const int t = getWidth() / 3;
    auto b = getLocalBounds();
    const auto left = b.removeFromLeft(juce::jmin(b.getWidth(), t));
    const auto middle = b.removeFromLeft(juce::jmin(b.getWidth(), t));
    const int y = b.getY() + (b.getHeight() - 16) / 2;
    const auto circle = [y](int x) { return juce::Rectangle<int>(x, y, 16, 16).toFloat(); };

    // The output circle follows the handle, so its bounds must be set first. It is centred in the
    // handle's right half: with the handle at x 185 and 56 wide, the circle starts at x 219, level
    // with the inputs at y 22.
    const auto h = dragger.getBounds().toFloat();
    const float half = h.getWidth() / 2.0f;
    const juce::Rectangle<float> out(h.getX() + half + (h.getWidth() - half - 16.0f) / 2.0f,
                                     h.getY() + (h.getHeight() - 16.0f) / 2.0f, 16.0f, 16.0f);

    return {circle(left.getX() + (left.getWidth() - 16) / 2), circle(middle.getX() + (middle.getWidth() - 16) / 2),
            out};
}

juce::Rectangle<float> logic_op_editor::getInputBox() const
{
    const auto c = getCircles();
    // At the default size the box is 113 by 28 at (28, 16), as high as the handle and level with
    // it.
    return c[0].getUnion(c[1]).expanded(6.0f);
}

void logic_op_editor::resized()
{
    auto b = getLocalBounds();
    const auto part = b.removeFromRight(juce::jmin(b.getWidth(), getWidth() / 3));
    // With a width of 256 the right third starts at x 171, and the handle lands at x 185, y 16.
    dragger.setBounds(part.getX() + (part.getWidth() - 56) / 2, part.getY() + (part.getHeight() - 28) / 2, 56, 28);
}

void logic_op_editor::paint(juce::Graphics& g)
{
    const auto [l, r, out] = getCircles();

    runa::WeavenetComboBoxLookAndFeel::drawNodeBackground(g, getInputBox(), true);

    g.setColour(juce::Colours::white.withAlpha(0.9f));

    for (auto c : {l, r, out})
        g.drawEllipse(c, 2.0f);

    g.setFont(juce::Font("Consolas", 15.0f, juce::Font::plain));
    const auto inputs = l.getUnion(r);
    g.drawText(getOperatorName(op), inputs.getX(), l.getY(), inputs.getWidth(), 16.0f, juce::Justification::centred,
               true);

    auto dot = [&](juce::Rectangle<float> c) { g.fillEllipse(c.withSizeKeepingCentre(8.0f, 8.0f)); };

    if (left == multilogic::logic_op::On)
        dot(l);

    if (right == multilogic::logic_op::On)
        dot(r);

    if (isOutputOn())
        dot(out);
}

} // namespace control
} // namespace weavenet
