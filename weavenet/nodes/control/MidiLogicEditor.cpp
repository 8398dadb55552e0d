#include "weavenet/nodes/control/MidiLogicEditor.h"

#include "weavenet/node/NodeBase.h"

namespace weavenet
{
namespace midi_logic
{

dynamic::editor::editor(dynamic* d, runa::PooledUIUpdater* u)
    : WeavenetExtraComponent<dynamic>(d, u), dragger(u), meter(u)
{
    addAndMakeVisible(modeSelector);
    addAndMakeVisible(meter);
    addAndMakeVisible(dragger);

    if (d != nullptr && d->node != nullptr)
    {
        modeSelector.initModes({"Gate", "Velocity", "NoteNumber", "Frequency", "Random"}, d->node);
        modeValue.referTo(d->node->getNodePropertyAsValue("Mode"));
        modeValue.addListener(this);
    }

    meter.setModValueSource(
        [this](float& v)
        {
            auto* o = getObject();

            if (o == nullptr || o->displayChanged.exchange(0) == 0)
                return false;

            v = o->displayValue.get();
            return true;
        });

    setSize(Width, Height);
    start();
}

dynamic::editor::~editor()
{
    modeValue.removeListener(this);
}

void dynamic::editor::timerCallback()
{
    meter.setColour(runa::VuMeter::ledColour, ExtraComponentHelpers::getNodeColour(this, juce::Colours::white));
}

void dynamic::editor::paint(juce::Graphics& g)
{
    g.setColour(juce::Colours::white.withAlpha(0.2f));
    g.setFont(ExtraComponentHelpers::getBoldFont(14.0f));

    auto b = getLocalBounds();
    g.drawText("Normalised MIDI Value", b.removeFromTop(18), juce::Justification::left);
    b.removeFromTop(meter.getHeight());
    g.drawText("Mode", b.removeFromTop(18).withWidth(juce::jmin(128, b.getWidth())), juce::Justification::left);
}

void dynamic::editor::resized()
{
    auto b = getLocalBounds();
    meter.setBounds(b.removeFromTop(8));
    b.removeFromTop(18);
    auto row = b.removeFromTop(24);
    modeSelector.setBounds(row.removeFromLeft(100));
    row.removeFromLeft(10);
    dragger.setBounds(row);
}

} // namespace midi_logic
} // namespace weavenet
