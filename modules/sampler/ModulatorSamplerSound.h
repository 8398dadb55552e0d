#pragma once

#include "core/objects/ControlledObject.h"
#include "core/util/RelaxedAtomic.h"
#include "modules/sampler/StreamingSamplerSound.h"
#include "modules/synth/ModulatorSynthSound.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <memory>
#include <utility>

namespace runa
{

class SampleMap;
class ModulatorSamplerSoundPool;
class ModulatorSampler;
class SamplerSoundWaveform;

/** One mapped sample of a sampler: its mapping and playback properties live
    in a "sample" tree shared with the sample map, and it holds one
    StreamingSamplerSound per microphone position. The tree is the source of
    truth; the sound turns its properties into the values voices read. */
class ModulatorSamplerSound : public ModulatorSynthSound, public ControlledObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<ModulatorSamplerSound>;

    /** The property identifiers in index order; index 0 is "ID". */
    static const juce::Array<juce::Identifier>& getSamplePropertyIds();

    /** The identifier of an index, the empty one outside the list. */
    static juce::Identifier getSamplePropertyId(int index);

    /** Properties that change the streaming sounds' buffers. */
    static bool isAsyncProperty(const juce::Identifier& id);

    /** The owner may be null: then there is no pool, controller or undo
        manager. With a monolith index the streaming sounds read their sample
        from the map's monolith files. */
    ModulatorSamplerSound(SampleMap* owner, const juce::ValueTree& sampleData,
                          RlacMonolithInfo::Ptr monolith = nullptr);
    ~ModulatorSamplerSound() override;

    /** Not purged, every file there and the key mapped. */
    bool appliesToNote(int midiNoteNumber) override;
    bool appliesToChannel(int) override { return true; }
    bool appliesToVelocity(int velocity) override;

    //==========================================================================
    // Properties.

    /** The property, its default when the tree lacks it; the mapping
        properties are clamped to 0..127. */
    juce::var getSampleProperty(const juce::Identifier& id) const;

    /** Limits the value to its range after applying the sample-range
        dependencies; the envelope tables are stored as text. */
    void setSampleProperty(const juce::Identifier& id, const juce::var& newValue, bool useUndo = true);

    /** The inclusive range of valid values, end never below start. */
    std::pair<int, int> getPropertyRange(const juce::Identifier& id) const;

    juce::String getPropertyAsString(const juce::Identifier& id) const;

    /** "SampleEnd" defaults to the sample's length, "LoopEnd" to "SampleEnd",
        others to 0. */
    int getPropertyValueWithDefault(const juce::Identifier& id) const;

    /** Applies a changed property; range properties go to the sample-loading
        thread once the sound is constructed. */
    void updateInternalData(const juce::Identifier& id, const juce::var& newValue);

    /** Applies a range property to every streaming sound. */
    void updateAsyncInternalData(const juce::Identifier& id, int newValue);

    juce::UndoManager* getUndoManager() const noexcept { return undoManager; }
    const juce::ValueTree& getData() const noexcept { return data; }

    //==========================================================================
    // Values of the voices.

    /** Half-open ranges "LoKey".."HiKey" + 1 and "LoVel".."HiVel" + 1. */
    juce::Range<int> getNoteRange() const;
    juce::Range<int> getVelocityRange() const;

    float getPropertyVolume() const noexcept { return gain.load(); }
    double getPropertyPitch() const noexcept { return pitchFactor.load(); }
    float getBalance(bool getRightChannelGain) const noexcept;
    int getRRGroup() const noexcept { return rrGroup; }
    int getRootNote() const noexcept { return rootNote; }
    double getNumQuarters() const noexcept { return numQuarters; }

    /** The normalisation gain, 1 while off or not computed. */
    float getNormalizedPeak() const noexcept;

    /** "Normalized" off and "NormalizedPeak" removed. */
    void removeNormalisationInfo(juce::UndoManager* um);

    /** Falls to 0 at the top and rises from 0 at the bottom of the velocity range. */
    float getGainValueForVelocityXFade(int velocity) const;

    /** Sets the crossfade width without touching the tree. */
    void setVelocityXFade(int width, bool isLowerXFade);

    /** The group becomes min(n, the tree's "RRGroup"). */
    void setMaxRRGroupIndex(int n);

    /** 2^((HiKey - Root) / 12); 1 without streaming sounds. */
    double getMaxPitchRatio() const;

    //==========================================================================
    // Streaming sounds.

    int getNumMultiMicSamples() const noexcept { return soundArray.size(); }

    /** The sound of a microphone; null outside. */
    StreamingSamplerSound* getReferenceToSound(int multiMicIndex = 0) const;

    void setPurged(bool shouldBePurged);
    bool isPurged() const noexcept { return purged; }

    /** Nothing while the whole sound is purged. */
    void setChannelPurged(int channelIndex, bool shouldBePurged);
    bool isChannelPurged(int channelIndex) const { return purgedChannels[channelIndex]; }

    void setReversed(bool shouldBeReversed);
    bool isReversed() const noexcept { return reversed; }

    /** Checks every file; false when one is missing. */
    void checkFileReference();
    bool allFilesFound() const noexcept { return allFilesExist; }

    /** A new, caller-owned reader of a microphone (index clamped); null
        without streaming sounds or a readable file. */
    juce::AudioFormatReader* createAudioReader(int micIndex) const;

    void openFileHandles();
    void closeFileHandles();

    /** Set by the sampler when it drops the sound; its pending changes are then skipped. */
    void setRemovedFromSampler() noexcept { removedFromSampler = true; }
    bool isRemovedFromSampler() const noexcept { return removedFromSampler.load(); }

    //==========================================================================
    // Envelopes.

    class EnvelopeTable;

    /** The envelope of a slot (0 gain, 1 pitch, 2 low pass); null when the
        sample has none. */
    EnvelopeTable* getEnvelope(int slot) const;

    /** The waveform draws the first microphone with the gain and low-pass
        envelopes applied to its preview. */
    void connectToWaveform(SamplerSoundWaveform* waveform);

    //==========================================================================
    // Selection and editing.

    using Selection = juce::SelectedItemSet<Ptr>;

    /** Changes the selection by a pattern: "sub:" removes the matches, "add:"
        adds them, no prefix selects only them; parts joined by "&" pick the
        sounds every part picks (always added). A part is an ECMAScript
        search in the first microphone's file path; an invalid expression
        picks nothing. Finds nothing while another thread changes the
        sampler's sound list. False, with the selection as it was, when a
        search hit its limit before it could tell which sounds match. */
    static bool selectSoundsBasedOnRegex(const juce::String& pattern, const ModulatorSampler& sampler,
                                         Selection& selection);

    /** Flips "Normalized" or "LoopEnabled" with undo; other ids do nothing. */
    void toggleBoolProperty(const juce::Identifier& id);

    /** Writes every property of the tree into the sound's, with undo. */
    void restoreFromValueTree(const juce::ValueTree& properties);

    /** A "sample" tree with its mapping and group set. */
    static juce::ValueTree createSampleTree(int root, int loKey, int hiKey, int loVel, int hiVel, int group);

    /** Copies the sound's volume, pan, pitch and sample range, and its loop
        when the loop is on, into the target (properties the sound's tree
        has only). */
    static void copyPropertiesTo(juce::ValueTree& target, const ModulatorSamplerSound& sound);

private:
    void updateEnvelope(int slot, const juce::String& text);

    void loadSound(const juce::ValueTree& tree, ModulatorSamplerSoundPool* pool, RlacMonolithInfo* monolith);
    void rebuildSet(juce::BigInteger& set, const juce::Identifier& id, int value);
    void refreshNormalisation(bool shouldBeNormalized);
    void applySampleRangeDependencies(const juce::Identifier& id, int v, bool useUndo);
    int getInt(const juce::Identifier& id) const;

    juce::WeakReference<SampleMap> parentMap;
    juce::ValueTree data;
    juce::UndoManager* undoManager = nullptr;

    RelaxedAtomic<float> normalizedGain{-1.0f};
    RelaxedAtomic<bool> isNormalized{false};
    bool purged = false;
    bool reversed = false;
    // written on the message or loading thread, read by the voices
    RelaxedAtomic<double> numQuarters{0.0};
    RelaxedAtomic<int> upperVeloXFade{0};
    RelaxedAtomic<int> lowerVeloXFade{0};
    RelaxedAtomic<int> rrGroup{1};
    RelaxedAtomic<int> rootNote{0};
    int maxRRGroup = 1;

    juce::BigInteger velocitySet, keySet;
    std::atomic<float> gain{1.0f};
    std::atomic<double> pitchFactor{1.0};
    RelaxedAtomic<float> leftBalance{1.0f};
    RelaxedAtomic<float> rightBalance{1.0f};
    juce::BigInteger purgedChannels;

    bool allFilesExist = true;
    bool isMultiMicSound = false;
    std::atomic<bool> removedFromSampler{false};

    juce::ReferenceCountedArray<StreamingSamplerSound> soundArray;
    bool enableAsyncPropertyChange = true;

    // gain, pitch, low pass; the fourth slot stays empty
    std::array<std::unique_ptr<EnvelopeTable>, 4> envelopes;

    JUCE_DECLARE_WEAK_REFERENCEABLE(ModulatorSamplerSound)
    JUCE_DECLARE_NON_COPYABLE(ModulatorSamplerSound)
};

} // namespace runa
