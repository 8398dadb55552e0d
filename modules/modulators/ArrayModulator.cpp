/*
 * Answers a voice start with the slider stored for its note number, so note 60 reads slider 60.
 * The values live in a slider pack that can be linked, so each method fetches it anew and checks
 * it for null. Saving and loading carry the pack's contents along with the base state.
 */
#include "modules/modulators/ArrayModulator.h"

namespace runa
{

ArrayModulator::ArrayModulator(MainController* mc, const juce::String& id, int numVoices, int mode)
    : Modulation(mode), VoiceStartModulator(mc, id, numVoices, mode), SliderPackProcessor(mc, 1)
{
    setupPack(true);
}

ArrayModulator::~ArrayModulator() = default;

void ArrayModulator::setupPack(bool resetValues)
{
    auto* pack = getSliderPackUnchecked(0);

    if (pack == nullptr)
        return;

    pack->setNumSliders(NumSliders);
    pack->setRange(0.0, 1.0, 0.001);

    if (resetValues)
    {
        for (int i = 0; i < NumSliders; ++i)
            pack->setValue(i, 1.0f, juce::dontSendNotification);
    }
}

void ArrayModulator::linkedDataChanged(DataType t, int index)
{
    juce::ignoreUnused(t, index);
    // Only the size and range are set again; the linked pack keeps its own values.
    setupPack(false);
}

float ArrayModulator::getAttribute(int index) const
{
    if (auto* pack = getSliderPackUnchecked(0))
        return pack->getValue(index);

    return 0.0f;
}

void ArrayModulator::applyAttribute(int index, float value, dispatch::DispatchType n)
{
    juce::ignoreUnused(n);

    if (auto* pack = getSliderPackUnchecked(0))
        pack->setValue(index, value, juce::sendNotification);
}

float ArrayModulator::calculateVoiceStartValue(const RunaEvent& e)
{
    const int note = e.getNoteNumber();

    if (auto* pack = getSliderPackUnchecked(0))
    {
        pack->setDisplayedIndex(note);
        return pack->getValue(note);
    }

    // Without a pack the voice gets 1, the value a new array holds for each note.
    return 1.0f;
}

juce::ValueTree ArrayModulator::saveToValueTree() const
{
    auto v = VoiceStartModulator::saveToValueTree();

    if (auto* pack = getSliderPackUnchecked(0))
        v.setProperty("SliderPackData", pack->toBase64String(), nullptr);

    return v;
}

void ArrayModulator::loadFromValueTree(const juce::ValueTree& v)
{
    VoiceStartModulator::loadFromValueTree(v);

    // A tree without this property leaves the sliders as they are.
    if (auto* pack = getSliderPackUnchecked(0); pack != nullptr && v.hasProperty("SliderPackData"))
        pack->fromBase64String(v.getProperty("SliderPackData").toString());
}

} // namespace runa
