#include "weavenet/nodes/control/MidiCcEditor.h"

#include "weavenet/network/DspNetwork.h"
#include "weavenet/node/NodeBase.h"

namespace weavenet
{
namespace control
{

midi_cc_editor::midi_cc_editor(ObjectType* o, runa::PooledUIUpdater* u)
    : WeavenetExtraComponent<ObjectType>(o, u), dragger(u)
{
    addAndMakeVisible(dragger);
    setSize(Width, Height);
}

juce::Component* midi_cc_editor::createExtraComponent(void* o, runa::PooledUIUpdater* u)
{
    return new midi_cc_editor(dynamic_cast<ObjectType*>(static_cast<mothernode*>(o)), u);
}

void midi_cc_editor::checkMidi()
{
    auto* n = getNode();

    // not inside a node component yet: the next tick tries again
    if (n == nullptr)
        return;

    if (auto* network = n->getRootNetwork())
    {
        auto& errors = network->getErrorHandler();

        try
        {
            NodeBase::checkMidiContext(n);
            errors.removeError(n, Error::NoSuitableParent);
        }
        catch (const Error& e)
        {
            errors.addError(n, e, {});
        }
    }

    midiChecked = true;
}

void midi_cc_editor::timerCallback()
{
    if (!midiChecked)
        checkMidi();

    auto* o = getObject();

    if (o == nullptr)
        return;

    const float v = o->lastValue;

    if (v != lastValue)
    {
        lastValue = v;
        changed = 1;
        alpha = 1.0f;
    }
    else
        alpha = juce::jmax(alpha * 0.9f, 0.5f);

    repaint();
}

void midi_cc_editor::resized()
{
    dragger.setBounds(getLocalBounds().removeFromBottom(juce::jmin(getHeight(), 24)));
}

juce::Rectangle<float> midi_cc_editor::getPillArea() const
{
    return getLocalBounds().withTrimmedBottom(dragger.getHeight()).toFloat();
}

juce::Rectangle<float> midi_cc_editor::getBarArea() const
{
    const auto a = getPillArea();
    const float b = juce::jmax(a.getHeight() - 4.0f, 0.0f);
    return {a.getX() + 2.0f, a.getY() + 2.0f, juce::jmax(lastValue * (a.getWidth() - 4.0f), b), b};
}

void midi_cc_editor::paint(juce::Graphics& g)
{
    const auto a = getPillArea();
    const auto bar = getBarArea();
    g.setColour(juce::Colours::white.withAlpha(alpha));
    g.drawRoundedRectangle(a, a.getHeight() * 0.5f, 1.0f);
    g.fillRoundedRectangle(bar, bar.getHeight() * 0.5f);
}

} // namespace control
} // namespace weavenet
