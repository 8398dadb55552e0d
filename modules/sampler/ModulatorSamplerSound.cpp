#include "modules/sampler/ModulatorSamplerSound.h"

namespace runa
{

const juce::Array<juce::Identifier>& ModulatorSamplerSound::getSamplePropertyIds()
{
    static const juce::Array<juce::Identifier> ids = []
    {
        juce::Array<juce::Identifier> a;

        for (const auto* n : {"ID",
                              "FileName",
                              "Root",
                              "HiKey",
                              "LoKey",
                              "LoVel",
                              "HiVel",
                              "RRGroup",
                              "Volume",
                              "Pan",
                              "Normalized",
                              "Pitch",
                              "SampleStart",
                              "SampleEnd",
                              "SampleStartMod",
                              "LoopStart",
                              "LoopEnd",
                              "LoopXFade",
                              "LoopEnabled",
                              "ReleaseStart",
                              "LowerVelocityXFade",
                              "UpperVelocityXFade",
                              "SampleState",
                              "Reversed",
                              "NumQuarters"})
            a.add(juce::Identifier(n));

        return a;
    }();

    return ids;
}

juce::Identifier ModulatorSamplerSound::getSamplePropertyId(int index)
{
    const auto& ids = getSamplePropertyIds();
    return juce::isPositiveAndBelow(index, ids.size()) ? ids[index] : juce::Identifier();
}

ModulatorSamplerSound::ModulatorSamplerSound(const juce::ValueTree& sampleData) : data(sampleData) {}

ModulatorSamplerSound::~ModulatorSamplerSound() = default;

int ModulatorSamplerSound::getInt(const char* id, int defaultValue) const
{
    return static_cast<int>(data.getProperty(juce::Identifier(id), defaultValue));
}

bool ModulatorSamplerSound::appliesToNote(int midiNoteNumber)
{
    return !purged && midiNoteNumber >= getInt("LoKey", 0) && midiNoteNumber <= getInt("HiKey", 127);
}

bool ModulatorSamplerSound::appliesToVelocity(int velocity)
{
    return velocity >= getInt("LoVel", 0) && velocity <= getInt("HiVel", 127);
}

int ModulatorSamplerSound::getRRGroup() const
{
    return getInt("RRGroup", 1);
}

juce::var ModulatorSamplerSound::getSampleProperty(const juce::Identifier& id) const
{
    if (!id.isValid() || !data.hasProperty(id))
        return juce::var::undefined();

    return data.getProperty(id);
}

void ModulatorSamplerSound::setSampleProperty(const juce::Identifier& id, const juce::var& newValue,
                                              juce::UndoManager* undoManager)
{
    if (id.isValid())
        data.setProperty(id, newValue, undoManager);
}

juce::String ModulatorSamplerSound::getPropertyAsString(const juce::Identifier& id) const
{
    return getSampleProperty(id).toString();
}

} // namespace runa
