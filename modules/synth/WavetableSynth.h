#pragma once

#include "modules/synth/ModulatorSynth.h"
#include "modules/synth/ModulatorSynthVoice.h"
#include "modules/synth/WavetableSound.h"
#include "ui/data/WaveformComponent.h"

#include <atomic>

namespace runa
{

class WavetableSynth;

/** The header and index of a packed bank file: a plain header with the
    product name, then (name, offset, size) entries of bank trees. */
struct WavetableMonolithHeader
{
    struct Entry
    {
        juce::String name;
        juce::int64 offset = 0;
        juce::int64 length = 0;
    };

    /** A zero flag, the name length + 1 and the name with its zero byte. */
    static void write(juce::OutputStream& out, const juce::String& productName);

    /** True for a plain header that names the product. */
    static bool checkHeader(juce::InputStream& in, const juce::String& productName);

    /** The entries up to the index end; empty for another product's file. */
    static juce::Array<Entry> readIndex(juce::InputStream& in, const juce::String& productName);
};

/** A voice that reads two neighbouring tables of its sound and morphs
    between them with the synth's table index. */
class WavetableSynthVoice : public ModulatorSynthVoice
{
public:
    explicit WavetableSynthVoice(WavetableSynth* owner);

    void startNote(int midiNoteNumber, float velocity, juce::SynthesiserSound* s, int pitchWheel) override;
    void computeBlock(int startSample, int numSamples) override;
    void resetVoice() override;

    /** Makes s current and sets the phase increment for its root note. */
    void setCurrentSound(WavetableSound* s);

    /** Picks the first sound whose frequency range holds the voice's pitch
        times the factor; keeps the current one when none does. */
    void updateSoundForPitch(double pitchFactor);

    WavetableSound* getCurrentSound() const noexcept { return currentSound.load(std::memory_order_relaxed); }
    void clearCurrentSound() noexcept { currentSound.store(nullptr, std::memory_order_relaxed); }

    void setHqMode(bool shouldBeHq) noexcept { hqMode = shouldBeHq; }
    void setRefreshMipmap(bool shouldRefresh) noexcept
    {
        refreshMipmap.store(shouldRefresh, std::memory_order_relaxed);
    }

    int getNoteNumber() const noexcept { return noteNumber; }

private:
    WavetableSynth* wavetableSynth;
    std::atomic<WavetableSound*> currentSound{nullptr};
    int tableSize = 0;
    int noteNumber = 0;
    double noteFrequency = 0.0;
    bool hqMode = true;
    std::atomic<bool> refreshMipmap{false};
};

/** A two-dimensional wavetable synthesiser: the phase inside one table and
    a table index that morphs between neighbouring tables. Banks come from
    "wavetables.rwm" in the sample folder or "*.rwt" files in the audio
    files, chosen by a 1-based index.

    A new bank is built on the sample-loading thread once the voices are
    killed, then swapped in under the audio lock and, inside it, the
    toolkit synthesiser's sound lock; displays take only the sound lock. The
    last started voice, the table position and whether voices sound are
    relaxed atomics that the displays poll. */
class WavetableSynth : public ModulatorSynth, public WaveformComponent::Broadcaster
{
public:
    enum SpecialParameters
    {
        HqMode = ModulatorSynth::numModulatorSynthParameters,
        LoadedBankIndex,
        TableIndexValue,
        RefreshMipmap,
        numSpecialParameters
    };

    enum ChainIndex
    {
        TableIndexChain = ModulatorSynth::numInternalChains,
        TableIndexBipolarChain,
        numWavetableChains
    };

    enum EditorStates
    {
        TableIndexChainShown = ModulatorSynth::numModulatorSynthEditorStates,
        numWavetableEditorStates
    };

    /** The milliseconds of the table-index ramp. */
    static constexpr double SmoothingTimeMs = 80.0;

    WavetableSynth(MainController* mc, const juce::String& id, int numVoices);
    ~WavetableSynth() override;

    static juce::Identifier getClassType() { return "WavetableSynth"; }

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Wavetable Synthesiser"; }
    juce::String getDescription() const override { return "A two-dimensional wavetable synthesiser."; }

    Processor* getChild(int processorIndex) override;
    const Processor* getChild(int processorIndex) const override;
    int getNumChildren() const override { return numWavetableChains; }
    int getNumFixedChains() const override { return numWavetableChains; }

    float getAttribute(int index) const override;
    float getDefaultAttribute(int index) const override;
    void applyAttribute(int index, float value, dispatch::DispatchType n) override;

    juce::ValueTree saveToValueTree() const override;
    void loadFromValueTree(const juce::ValueTree& v) override;

    void prepareToPlay(double sampleRate, int samplesPerBlock) override;

    /** Also publishes the started voice for the table display. */
    void beforeVoiceStart(int voiceIndex, const RunaEvent& e) override;

    /** Also publishes whether voices sound, for the display index. */
    void renderBlock(juce::AudioBuffer<float>& output, const RunaEventBuffer& inputMidiBuffer) override;

    //==========================================================================
    // Banks.

    /** The map file's entry names, else the names of the "*.rwt" files of
        the audio-files folder (sorted by path, ignoring case). */
    juce::StringArray getWavetableList() const;

    juce::File getWavetableMapFile() const;

    /** Loads the bank of the loaded bank index; no sounds when it fails. */
    void loadWavetableFromIndex();

    /** Replaces every sound by the children of a bank tree. */
    virtual void loadWaveTable(const juce::ValueTree& bank);

    //==========================================================================
    // Table index.

    /** The smoothed, modulated and reversed table index at a sample; each
        call advances the ramp. */
    float getTableIndexValue(int sampleIndex) noexcept;

    /** The display index read through the reversal. */
    float getDisplayTableValue() const noexcept;

    float getReversedValue() const noexcept { return reversed.load(std::memory_order_relaxed); }

    /** The last rendered table index (not reversed back), read by displays. */
    float getDisplayTableIndex() const noexcept { return displayTableIndex.load(std::memory_order_relaxed); }

    /** Snaps the smoothed value to the target (at a voice start). */
    void snapTableIndexToTarget() noexcept;

    int getRampLength() const noexcept { return rampLength; }

    /** The sound at the index, or null. */
    WavetableSound::Ptr getWavetableSound(int index) const;

    //==========================================================================
    // WaveformComponent::Broadcaster

    /** Table 0 of the last started voice's sound at the display index. */
    void getWaveformTableValues(int tableIndex, const float*& data, int& size, float& normalise) override;

    void setDisplayTableIndex(float v) noexcept { displayTableIndex.store(v, std::memory_order_relaxed); }

private:
    void applyPendingTarget() noexcept;
    void setTableIndexTarget(float v);

    std::atomic<bool> hqMode{true};
    std::atomic<bool> refreshMipmap{false};
    std::atomic<int> loadedBankIndex{0};
    std::atomic<float> tableIndexTarget{0.0f};
    std::atomic<bool> targetChanged{false};

    // audio thread only
    float smoothedValue = 0.0f;
    float smoothingDelta = 0.0f;
    int rampLength = 0;
    float rampLengthReciprocal = 0.0f;
    int remainingSteps = 0;

    std::atomic<bool> voicesSounding{false};
    std::atomic<WavetableSynthVoice*> displayVoice{nullptr};
    std::atomic<float> reversed{0.0f};
    std::atomic<float> displayTableIndex{1.0f};

    JUCE_DECLARE_NON_COPYABLE(WavetableSynth)
};

} // namespace runa
