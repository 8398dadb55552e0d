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
    return new logic_op_editor(dynamic_cast<ObjectType*>(static_cast<mothernode*>(o)), u);
}

juce::String logic_op_editor::getOperatorName(int o)
{
    switch (o)
    {
    case 0:
        return "AND";
    case 1:
        return "OR";
    default:
        return "XOR";
    }
}

bool logic_op_editor::isOutputOn() const
{
    multilogic::logic_op l;
    l.left = left;
    l.right = right;
    l.op = op;
    return l.getValue() > 0.5;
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

void logic_op_editor::resized()
{
    const int third = getWidth() / 3;
    dragger.setBounds(juce::Rectangle<int>(56, 28).withCentre({2 * third + third / 2, getHeight() / 2}));
}

void logic_op_editor::paint(juce::Graphics& g)
{
    const float third = static_cast<float>(getWidth() / 3);
    const float cy = getHeight() * 0.5f;
    auto circle = [cy](float cx) { return juce::Rectangle<float>(16.0f, 16.0f).withCentre({cx, cy}); };

    const auto l = circle(third * 0.5f);
    const auto r = circle(third * 1.5f);
    const auto handle = dragger.getBounds().toFloat();
    const auto out = circle(handle.getCentreX() + handle.getWidth() * 0.25f);

    runa::WeavenetComboBoxLookAndFeel::drawNodeBackground(g, l.getUnion(r).expanded(6.0f), true);

    g.setColour(juce::Colours::white.withAlpha(0.9f));

    for (auto c : {l, r, out})
        g.drawEllipse(c, 2.0f);

    g.setFont(juce::Font("Consolas", 15.0f, juce::Font::plain));
    g.drawText(getOperatorName(op), juce::Rectangle<float>(l.getX(), l.getY(), r.getRight() - l.getX(), l.getHeight()),
               juce::Justification::centred);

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
