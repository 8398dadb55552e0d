/*
 * Draws one random number for each voice start and, when the table is switched on, uses it as the
 * position at which the table is read. The draw advances the shared generator, so values depend on
 * the order in which voices start.
 */
#include "modules/modulators/RandomModulator.h"

namespace runa
{

RandomModulator::RandomModulator(MainController* mc, const juce::String& id, int numVoices, int mode)
    : Modulation(mode), VoiceStartModulator(mc, id, numVoices, mode), LookupTableProcessor(mc, 1),
      random(juce::Time::currentTimeMillis())
{
    parameterNames.add("UseTable");
    updateParameterSlots();
}

RandomModulator::~RandomModulator() = default;

float RandomModulator::getAttribute(int index) const
{
    if (index == UseTable)
        return useTable ? 1.0f : 0.0f;

    return -1.0f;
}

void RandomModulator::applyAttribute(int index, float value, dispatch::DispatchType n)
{
    juce::ignoreUnused(n);

    if (index == UseTable)
        useTable = value != 0.0f;
}

float RandomModulator::calculateVoiceStartValue(const RunaEvent& e)
{
    juce::ignoreUnused(e);
    // The draw includes 0 but never reaches 1.
    const float r = random.nextFloat();

    if (useTable)
    {
        // Without a usable table the raw random number is returned. The asynchronous notification
        // keeps listeners from running inside the voice start.
        if (auto* t = dynamic_cast<SampleLookupTable*>(getTableUnchecked(0)))
            return t->getInterpolatedValue(r, juce::sendNotificationAsync);
    }

    return r;
}

juce::ValueTree RandomModulator::saveToValueTree() const
{
    auto v = VoiceStartModulator::saveToValueTree();
    // Stored as a bool; loading reads it as a float, where true becomes 1 and switches the table
    // on again.
    v.setProperty("UseTable", useTable.get(), nullptr);

    if (auto* t = getTableUnchecked(0))
        v.setProperty("RandomTableData", t->toBase64String(), nullptr);

    return v;
}

void RandomModulator::loadFromValueTree(const juce::ValueTree& v)
{
    VoiceStartModulator::loadFromValueTree(v);

    setAttribute(UseTable, static_cast<float>(v.getProperty("UseTable", 0.0f)),
                 dispatch::DispatchType::dontSendNotification);

    if (auto* t = getTableUnchecked(0); t != nullptr && v.hasProperty("RandomTableData"))
        t->fromBase64String(v.getProperty("RandomTableData").toString());
}

} // namespace runa
