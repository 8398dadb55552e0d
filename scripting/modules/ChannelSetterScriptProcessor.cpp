/*
 * Stamps one channel on passing note and controller events: onControl() caches the knob value, and
 * setChannel() writes it into the current event.
 */
#include "scripting/modules/ChannelSetterScriptProcessor.h"

#include "core/util/StoredNumber.h"
#include "scripting/api/Content.h"

namespace runa
{

ChannelSetterScriptProcessor::ChannelSetterScriptProcessor(MainController* mc, const juce::String& id)
    : HardcodedScriptProcessor(mc, id)
{
    runOnInit();
    finishConstruction();
}

void ChannelSetterScriptProcessor::onInit()
{
    getScriptingContent()->setHeight(50);
    auto* knob = addKnob("channelNumber", 0, 0);
    setProperties(knob, {{"text", "MIDI Channel"}, {"min", 1}, {"max", 16}, {"stepSize", 1}});

    // a restore replays the knob, so it starts at the channel
    if (knob != nullptr)
        knob->setValue(1);

    // Set along with the knob, so that events arriving before a control change already get the
    // value shown.
    channel = 1;
}

void ChannelSetterScriptProcessor::onControl(ScriptComponent*, const juce::var& value)
{
    // The component is not checked because onInit() adds a single knob.
    channel = StoredNumber::toInt(value);
}

void ChannelSetterScriptProcessor::setChannel()
{
    if (auto* e = getCurrentEvent())
        e->setChannel(static_cast<std::uint8_t>(channel));
}

} // namespace runa
