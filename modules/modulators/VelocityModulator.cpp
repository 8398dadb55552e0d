/*
 * Maps a note's velocity to one modulation value per voice. The base class calls
 * calculateVoiceStartValue() on a note-on and keeps the result as the pending value for the next
 * voice start. The value passes through inversion, table and decibel mapping in that order, each
 * switched by its own atomic flag. The table sits in slot 0 of the lookup table base and is saved
 * and loaded with the flags.
 */
#include "modules/modulators/VelocityModulator.h"

#include "modules/modulators/ModulatorTableTexts.h"

#include <cmath>

namespace runa
{

VelocityModulator::VelocityModulator(MainController* mc, const juce::String& id, int numVoices, int mode)
    : Modulation(mode), VoiceStartModulator(mc, id, numVoices, mode), LookupTableProcessor(mc, 1)
{
    // The order must match the Parameters enum, whose values index the attributes.
    parameterNames.add("Inverted");
    parameterNames.add("UseTable");
    parameterNames.add("DecibelMode");
    updateParameterSlots();

    setTableTexts();
}

VelocityModulator::~VelocityModulator() = default;

void VelocityModulator::setTableTexts()
{
    if (auto* t = getTableUnchecked(0))
        t->setXTextConverter(&ModulatorTableTexts::midiValue);
}

void VelocityModulator::linkedDataChanged(DataType t, int index)
{
    juce::ignoreUnused(t, index);
    setTableTexts();
}

float VelocityModulator::getAttribute(int index) const
{
    switch (index)
    {
    case Inverted:
        return inverted ? 1.0f : 0.0f;
    case UseTable:
        return useTable ? 1.0f : 0.0f;
    case DecibelMode:
        return decibelMode ? 1.0f : 0.0f;
    default:
        return 0.0f;
    }
}

void VelocityModulator::applyAttribute(int index, float value, dispatch::DispatchType n)
{
    juce::ignoreUnused(n);

    switch (index)
    {
    case Inverted:
        // Exact comparison: 0.99 leaves this off, while it would turn DecibelMode on.
        inverted = value == 1.0f;
        break;
    case UseTable:
        useTable = value == 1.0f;
        break;
    case DecibelMode:
        decibelMode = value >= 0.5f;
        break;
    default:
        break;
    }
}

float VelocityModulator::calculateVoiceStartValue(const RunaEvent& e)
{
    // Velocity 127 becomes 1 and 64 about 0.504, so inversion stays within 0..1.
    float v = static_cast<float>(e.getVelocity()) / 127.0f;

    if (inverted)
        v = 1.0f - v;

    if (useTable)
    {
        if (auto* t = dynamic_cast<SampleLookupTable*>(getTableUnchecked(0)))
            v = t->getInterpolatedValue(v, juce::sendNotificationAsync);
    }

    if (decibelMode)
    {
        // Maps 0..1 to -100..0 dB: 1 gives gain 1, 0.5 gives -50 dB or about 0.0032, and 0 gives
        // true zero instead of 0.00001.
        const float db = v * 100.0f - 100.0f;
        v = db > -100.0f ? std::pow(10.0f, db / 20.0f) : 0.0f;
    }

    return v;
}

juce::ValueTree VelocityModulator::saveToValueTree() const
{
    auto v = VoiceStartModulator::saveToValueTree();
    v.setProperty("UseTable", useTable.get(), nullptr);
    v.setProperty("Inverted", inverted.get(), nullptr);
    v.setProperty("DecibelMode", decibelMode.get(), nullptr);

    if (auto* t = getTableUnchecked(0))
        v.setProperty("VelocityTableData", t->toBase64String(), nullptr);

    return v;
}

void VelocityModulator::loadFromValueTree(const juce::ValueTree& v)
{
    VoiceStartModulator::loadFromValueTree(v);

    const auto n = dispatch::DispatchType::sendNotificationAsync;
    setAttribute(UseTable, static_cast<float>(v.getProperty("UseTable", 0.0f)), n);
    setAttribute(Inverted, static_cast<float>(v.getProperty("Inverted", 0.0f)), n);
    setAttribute(DecibelMode, static_cast<float>(v.getProperty("DecibelMode", 0.0f)), n);

    // A tree without table data keeps the current curve, whereas missing flags load as off.
    if (auto* t = getTableUnchecked(0); t != nullptr && v.hasProperty("VelocityTableData"))
        t->fromBase64String(v.getProperty("VelocityTableData").toString());
}

} // namespace runa
