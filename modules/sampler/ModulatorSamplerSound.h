#pragma once

#include "modules/synth/ModulatorSynthSound.h"

#include <juce_data_structures/juce_data_structures.h>

namespace runa
{

/** One sample of a sampler: its mapping and playback properties live in a
    "sample" tree. The audio itself is not streamed by this build. */
class ModulatorSamplerSound : public ModulatorSynthSound
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<ModulatorSamplerSound>;

    /** The property identifiers in index order; index 0 is "ID". */
    static const juce::Array<juce::Identifier>& getSamplePropertyIds();

    /** The identifier of an index, the empty one outside the list. */
    static juce::Identifier getSamplePropertyId(int index);

    explicit ModulatorSamplerSound(const juce::ValueTree& sampleData);
    ~ModulatorSamplerSound() override;

    bool appliesToNote(int midiNoteNumber) override;
    bool appliesToChannel(int) override { return true; }
    bool appliesToVelocity(int velocity) override;

    /** The property, undefined when the sound does not have it. */
    juce::var getSampleProperty(const juce::Identifier& id) const;

    /** Sets the property, as an undoable step when an undo manager is given;
        the empty identifier is ignored. */
    void setSampleProperty(const juce::Identifier& id, const juce::var& newValue,
                           juce::UndoManager* undoManager = nullptr);

    juce::String getPropertyAsString(const juce::Identifier& id) const;

    int getRRGroup() const;

    void setPurged(bool shouldBePurged) noexcept { purged = shouldBePurged; }
    bool isPurged() const noexcept { return purged; }

    const juce::ValueTree& getData() const noexcept { return data; }

private:
    int getInt(const char* id, int defaultValue) const;

    juce::ValueTree data;
    bool purged = false;

    JUCE_DECLARE_NON_COPYABLE(ModulatorSamplerSound)
};

} // namespace runa
