/*
 * Turns pitch wheel events into a modulation signal in two steps. An incoming event only sets a
 * new input on the follower, together with the table and the two switches; the follower then
 * writes the signal when a block is calculated. The follower needs the sample rate and the
 * smoothing time first, which the constructor, preparation and attribute changes supply.
 */
#include "modules/modulators/PitchwheelModulator.h"

#include "modules/modulators/ModulatorTableTexts.h"

namespace runa
{

PitchwheelModulator::PitchwheelModulator(MainController* mc, const juce::String& id, int mode)
    : Modulation(mode), TimeVariantModulator(mc, id, mode), LookupTableProcessor(mc, 1)
{
    // The names are added in the order of the Parameters enum, since a parameter's index selects
    // its name.
    for (const char* p : {"Inverted", "UseTable", "SmoothTime"})
        parameterNames.add(juce::Identifier(p));

    updateParameterSlots();
    // Called by hand so that the table present at construction gets its pitch wheel text too.
    linkedDataChanged(DataType::Table, 0);
    follower.setSmoothingTime(smoothTime);

    if (auto* mpe = MidiValueFollower::getMPEData(mc))
        mpe->addListener(this);
}

PitchwheelModulator::~PitchwheelModulator()
{
    if (auto* mpe = MidiValueFollower::getMPEData(getMainController()))
        mpe->removeListener(this);
}

void PitchwheelModulator::linkedDataChanged(DataType, int)
{
    if (auto* t = getTableUnchecked(0))
        t->setXTextConverter(&ModulatorTableTexts::pitchWheelValue);
}

float PitchwheelModulator::getAttribute(int index) const
{
    switch (index)
    {
    case Inverted:
        return inverted.get() ? 1.0f : 0.0f;
    case UseTable:
        return useTable.get() ? 1.0f : 0.0f;
    case SmoothTime:
        return smoothTime;
    default:
        return -1.0f;
    }
}

void PitchwheelModulator::applyAttribute(int index, float value, dispatch::DispatchType)
{
    switch (index)
    {
    case Inverted:
        inverted = value != 0.0f;
        break;
    case UseTable:
        useTable = value != 0.0f;
        break;
    case SmoothTime:
        smoothTime = value;
        follower.setSmoothingTime(value);
        break;
    default:
        break;
    }
}

void PitchwheelModulator::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    TimeVariantModulator::prepareToPlay(sampleRate, samplesPerBlock);
    follower.prepareToPlay(sampleRate);

    // Applies the stored time again now that the follower has the new sample rate; a rate of -1.0
    // skips this.
    if (sampleRate != -1.0)
        setAttribute(SmoothTime, smoothTime, dispatch::DispatchType::dontSendNotification);
}

void PitchwheelModulator::handleEvent(const RunaEvent& e)
{
    // In MPE the other channels carry the bends of single notes, which must not move this
    // monophonic signal.
    if ((mpeEnabled.get() && e.getChannel() != 1) || !e.isPitchWheel())
        return;

    // 16383 is the largest 14-bit value, so the input spans exactly 0 to 1 and the centre, 8192,
    // gives about 0.50003. The table pointer is null if the cast fails.
    follower.setInput(static_cast<float>(e.getPitchWheelValue()) / 16383.0f,
                      dynamic_cast<SampleLookupTable*>(getTableUnchecked(0)), useTable, inverted);
}

void PitchwheelModulator::calculateBlock(int startSample, int numSamples)
{
    follower.calculateBlock(getCalculatedValues() + startSample, numSamples);
}

juce::ValueTree PitchwheelModulator::saveToValueTree() const
{
    auto v = TimeVariantModulator::saveToValueTree();

    for (int i : {UseTable, Inverted, SmoothTime})
        v.setProperty(getParameterId(i), getAttribute(i), nullptr);

    if (auto* t = getTableUnchecked(0))
        v.setProperty("PitchwheelTableData", t->toBase64String(), nullptr);

    return v;
}

void PitchwheelModulator::loadFromValueTree(const juce::ValueTree& v)
{
    TimeVariantModulator::loadFromValueTree(v);

    // Going through setAttribute also passes the loaded smoothing time to the follower. A property
    // the tree lacks counts as 0.
    for (int i : {UseTable, Inverted, SmoothTime})
        setAttribute(i, static_cast<float>(v.getProperty(getParameterId(i), 0.0f)),
                     dispatch::DispatchType::dontSendNotification);

    // Without stored table data the current table stays as it is.
    if (auto* t = getTableUnchecked(0); t != nullptr && v.hasProperty("PitchwheelTableData"))
        t->fromBase64String(v.getProperty("PitchwheelTableData").toString());
}

} // namespace runa
