/*
 * Turns incoming messages into a gliding signal in two halves that meet in the follower's atomic
 * target. handleEvent() filters a message by channel and number, scales it and passes it to
 * setInput(), which stores the new target. calculateBlock() later moves the output towards that
 * target. Writing "DefaultValue" takes the same path as a message, through handleEvent().
 * prepareToPlay() has to come before rendering, as the smoother needs the sample rate.
 */
#include "modules/modulators/ControlModulator.h"

#include "frontend/MainController.h"
#include "modules/modulators/ModulatorTableTexts.h"

#include <cmath>

namespace runa
{

MidiValueFollower::MidiValueFollower(float initialValue) : target(initialValue), currentValue(initialValue)
{
    // the first glide starts from the output, not from 0
    smoother.setPreviousOutput(initialValue);
}

MidiControllerAutomationHandler::MPEData* MidiValueFollower::getMPEData(MainController* mc)
{
    auto* handler = mc != nullptr ? mc->getMidiAutomationHandler() : nullptr;
    return handler != nullptr ? &handler->getMPEData() : nullptr;
}

void MidiValueFollower::setInput(float input, SampleLookupTable* table, bool useTable, bool inverted)
{
    // The finite test comes first because clamping lets a NaN through, and it would then reach the
    // smoother. An infinity becomes 0 as well, not 1.
    float v = std::isfinite(input) ? juce::jlimit(0.0f, 1.0f, input) : 0.0f;
    lastInput = v;

    if (useTable && table != nullptr)
        v = table->getInterpolatedValue(v, juce::sendNotificationAsync);

    // Inversion acts on the table's result: an input of 0.25 that the table maps to 0.4 gives a
    // target of 0.6.
    target = inverted ? 1.0f - v : v;
}

void MidiValueFollower::calculateBlock(float* data, int numSamples)
{
    // An empty block must leave here, since the last line reads data[numSamples - 1].
    if (numSamples <= 0)
        return;

    // Read once, because a message on another thread may change the target during the block; the
    // comparison and the fill must see the same value.
    const float t = target;

    if (std::abs(t - currentValue.get()) < 0.001f)
    {
        currentValue = t;
        juce::FloatVectorOperations::fill(data, t, numSamples);
        return;
    }

    // The smoother works in place: the block first holds its input, the constant target, and is
    // then overwritten by the glide. The last sample is what the next block compares with the
    // target.
    juce::FloatVectorOperations::fill(data, t, numSamples);
    smoother.smoothBlockLocked(data, numSamples);
    currentValue = data[numSamples - 1];
}

//==============================================================================
ControlModulator::ControlModulator(MainController* mc, const juce::String& id, int mode)
    : Modulation(mode), TimeVariantModulator(mc, id, mode), LookupTableProcessor(mc, 1)
{
    // The order must match the Parameters enum, because saving and loading look the names up by
    // enum index.
    for (const char* p : {"Inverted", "UseTable", "ControllerNumber", "SmoothTime", "DefaultValue"})
        parameterNames.add(juce::Identifier(p));

    updateParameterSlots();
    linkedDataChanged(DataType::Table, 0);
    follower.setSmoothingTime(smoothTime);

    // The listener list gets a pointer to this object, so the destructor has to remove it again.
    if (auto* mpe = MidiValueFollower::getMPEData(mc))
        mpe->addListener(this);
}

ControlModulator::~ControlModulator()
{
    if (auto* mpe = MidiValueFollower::getMPEData(getMainController()))
        mpe->removeListener(this);
}

void ControlModulator::linkedDataChanged(DataType, int)
{
    if (auto* t = getTableUnchecked(0))
        t->setXTextConverter(&ModulatorTableTexts::midiValue);
}

float ControlModulator::getAttribute(int index) const
{
    switch (index)
    {
    case Inverted:
        return inverted.get() ? 1.0f : 0.0f;
    case UseTable:
        return useTable.get() ? 1.0f : 0.0f;
    case ControllerNumber:
        return static_cast<float>(controllerNumber.get());
    case SmoothTime:
        return smoothTime;
    case DefaultValue:
        return defaultValue;
    default:
        return -1.0f;
    }
}

void ControlModulator::applyAttribute(int index, float value, dispatch::DispatchType)
{
    switch (index)
    {
    case Inverted:
        inverted = value != 0.0f;
        break;
    case UseTable:
        useTable = value != 0.0f;
        break;
    case ControllerNumber:
        // a number outside 0..129 matches no message
        controllerNumber = std::isfinite(value) && std::abs(value) < 1.0e9f ? static_cast<int>(value) : -1;
        break;
    case SmoothTime:
        smoothTime = value;
        follower.setSmoothingTime(value);
        break;
    case DefaultValue:
    {
        defaultValue = value;
        // Clamped before the cast, as converting an out-of-range float to an integer is undefined.
        // A default of 64 reaches setInput() as 64 / 127, about 0.504.
        const int byte = std::isfinite(value) ? static_cast<int>(juce::jlimit(0.0f, 255.0f, value)) : 0;
        const int number = controllerNumber.get();

        // The event holds its number in one byte, so the -1 stored for an unusable controller
        // number sends nothing. Channel 1 passes the MPE test in handleEvent().
        if (juce::isPositiveAndBelow(number, 256))
            handleEvent(RunaEvent(RunaEvent::Type::Controller, static_cast<std::uint8_t>(number),
                                  static_cast<std::uint8_t>(byte), 1));
        break;
    }
    default:
        break;
    }
}

void ControlModulator::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    TimeVariantModulator::prepareToPlay(sampleRate, samplesPerBlock);
    follower.prepareToPlay(sampleRate);

    if (sampleRate != -1.0)
        setAttribute(SmoothTime, smoothTime, dispatch::DispatchType::dontSendNotification);
}

void ControlModulator::handleEvent(const RunaEvent& e)
{
    if (mpeEnabled.get() && e.getChannel() != 1)
        return;

    const int number = controllerNumber.get();
    float input;

    if (e.isController() && static_cast<int>(e.getNumber()) == number)
        input = static_cast<float>(e.getValue()) / 127.0f;
    else if (e.isAftertouch() && number == AftertouchNumber)
        input = static_cast<float>(e.getValue()) / 127.0f;
    else if (e.isPitchWheel() && number == PitchWheelNumber)
        input = static_cast<float>(e.getPitchWheelValue()) / 16383.0f;
    else
        return;

    // The cast gives null for a table of another type, and setInput() then leaves the input
    // unmapped.
    follower.setInput(input, dynamic_cast<SampleLookupTable*>(getTableUnchecked(0)), useTable, inverted);
}

void ControlModulator::calculateBlock(int startSample, int numSamples)
{
    follower.calculateBlock(getCalculatedValues() + startSample, numSamples);
}

juce::ValueTree ControlModulator::saveToValueTree() const
{
    auto v = TimeVariantModulator::saveToValueTree();

    for (int i : {UseTable, Inverted, ControllerNumber, SmoothTime, DefaultValue})
        v.setProperty(getParameterId(i), getAttribute(i), nullptr);

    if (auto* t = getTableUnchecked(0))
        v.setProperty("ControllerTableData", t->toBase64String(), nullptr);

    return v;
}

void ControlModulator::loadFromValueTree(const juce::ValueTree& v)
{
    TimeVariantModulator::loadFromValueTree(v);

    // "DefaultValue" has to stay last: setting it sends a message through handleEvent(), which
    // needs the number and flags restored just before.
    for (int i : {UseTable, Inverted, ControllerNumber, SmoothTime, DefaultValue})
        setAttribute(i, static_cast<float>(v.getProperty(getParameterId(i), 0.0f)),
                     dispatch::DispatchType::dontSendNotification);

    if (auto* t = getTableUnchecked(0); t != nullptr && v.hasProperty("ControllerTableData"))
        t->fromBase64String(v.getProperty("ControllerTableData").toString());
}

} // namespace runa
