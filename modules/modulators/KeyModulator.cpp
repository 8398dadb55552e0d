/*
 * Turns the note number into a 0 to 1 position, reads the table there and stores the table's curve
 * with the module's state.
 */
#include "modules/modulators/KeyModulator.h"

#include "modules/modulators/ModulatorTableTexts.h"

namespace runa
{

KeyModulator::KeyModulator(MainController* mc, const juce::String& id, int numVoices, int mode)
    : Modulation(mode), VoiceStartModulator(mc, id, numVoices, mode), LookupTableProcessor(mc, 1)
{
    if (auto* t = getTableUnchecked(0))
        t->setXTextConverter(&ModulatorTableTexts::noteName);
}

KeyModulator::~KeyModulator() = default;

float KeyModulator::calculateVoiceStartValue(const RunaEvent& e)
{
    // Note 0 gives 0.0, note 60 about 0.472 and note 127 exactly 1.0, so the position spans the
    // whole table.
    const float n = static_cast<float>(e.getNoteNumber()) / 127.0f;

    if (auto* t = dynamic_cast<SampleLookupTable*>(getTableUnchecked(0)))
        return t->getInterpolatedValue(n, juce::sendNotificationAsync);

    // Without a table of the expected type the result is linear in the note number.
    return n;
}

juce::ValueTree KeyModulator::saveToValueTree() const
{
    auto v = VoiceStartModulator::saveToValueTree();

    if (auto* t = getTableUnchecked(0))
        v.setProperty("MidiTableData", t->toBase64String(), nullptr);

    return v;
}

void KeyModulator::loadFromValueTree(const juce::ValueTree& v)
{
    VoiceStartModulator::loadFromValueTree(v);

    // A tree without the property leaves the current curve as it is.
    if (auto* t = getTableUnchecked(0); t != nullptr && v.hasProperty("MidiTableData"))
        t->fromBase64String(v.getProperty("MidiTableData").toString());
}

} // namespace runa
