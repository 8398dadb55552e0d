/*
 * Filters events by MIDI channel against state cached from the knobs. onControl() turns knob
 * values into a single channel number and a 16-bit set in which bit i stands for channel i + 1,
 * and filter() picks one of the two by the MPE flag. That flag comes in through the listener that
 * the constructor registers and the destructor removes.
 */
#include "scripting/modules/ChannelFilterScriptProcessor.h"

#include "core/util/StoredNumber.h"
#include "frontend/MainController.h"
#include "scripting/api/Content.h"

namespace runa
{

ChannelFilterScriptProcessor::ChannelFilterScriptProcessor(MainController* mc, const juce::String& id)
    : HardcodedScriptProcessor(mc, id)
{
    // The components have to exist before finishConstruction(), which copies their names. onInit()
    // is virtual, so it is run from this constructor, where the call reaches this class's
    // override.
    runOnInit();
    finishConstruction();

    if (auto* d = getMpeData())
        d->addListener(this);
}

ChannelFilterScriptProcessor::~ChannelFilterScriptProcessor()
{
    if (auto* d = getMpeData())
        d->removeListener(this);
}

void ChannelFilterScriptProcessor::onInit()
{
    getScriptingContent()->setHeight(50);

    auto* channelKnob = addKnob(channelNumber, 0, 0);
    setProperties(channelKnob, {{"text", "MIDI Channel"}, {"min", 1}, {"max", 16}, {"stepSize", 1}});

    // a restore replays the knob, so it starts at the channel
    if (channelKnob != nullptr)
        channelKnob->setValue(1);

    setProperties(addKnob(mpeStart, 150, 0),
                  {{"width", 170}, {"text", "MPE Start Channel"}, {"min", 2}, {"max", 16}, {"stepSize", 1}});
    auto* end = addKnob(mpeEnd, 340, 0);
    setProperties(end, {{"width", 170}, {"text", "MPE End Channel"}, {"min", 2}, {"max", 16}, {"stepSize", 1}});

    if (end != nullptr)
        end->setValue(16);

    channel = 1;
    mpeChannels.reset();

    for (size_t i = 1; i < 16; ++i)
        mpeChannels.set(i);
}

void ChannelFilterScriptProcessor::onControl(ScriptComponent* component, const juce::var& value)
{
    const auto& name = component->getName();

    if (name == channelNumber)
    {
        channel = StoredNumber::toInt(value);
        return;
    }

    if (name != mpeStart && name != mpeEnd)
        return;

    // The value argument covers just the knob that moved, so both ends are read back from the
    // content. Start 3 and end 5 set bits 2, 3 and 4, which are channels 3 to 5.
    const int start = StoredNumber::toInt(getControlValue(mpeStart));
    const int end = StoredNumber::toInt(getControlValue(mpeEnd));

    mpeChannels.reset();

    // a knob that was never set reads outside the channel range
    for (int bit = start - 1; bit < end; ++bit)
        if (juce::isPositiveAndBelow(bit, 16))
            mpeChannels.set(static_cast<size_t>(bit));

    // Channel 1 stays open whatever the range is; with a start above the end it is the one channel
    // left.
    mpeChannels.set(0);
}

void ChannelFilterScriptProcessor::filter()
{
    const int c = getCurrentEvent()->getChannel();

    if (!mpeEnabled.load(std::memory_order_relaxed))
    {
        if (c != channel)
            ignoreEvent(true);
    }
    else if (!juce::isPositiveAndBelow(c - 1, 16) || !mpeChannels.test(static_cast<size_t>(c - 1)))
    {
        ignoreEvent(true);
    }
}

} // namespace runa
