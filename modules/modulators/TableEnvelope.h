#pragma once

#include "core/util/RelaxedAtomic.h"
#include "modules/data/LookupTableProcessor.h"
#include "modules/modulators/EnvelopeModulator.h"
#include "modules/modulators/ModulatorChain.h"

namespace runa
{

/** "TableEnvelope": an envelope whose attack and release shapes are drawn
    in two tables. A voice plays the attack table from left to right in
    "Attack" ms and holds its last value; a stopped voice plays the release
    table, scaled by the value reached, in "Release" ms. Two voice-start
    chains scale both times per voice. */
class TableEnvelope : public EnvelopeModulator, public LookupTableProcessor
{
public:
    enum Parameters
    {
        Attack = EnvelopeModulator::numParameters,
        Release,
        numTotalParameters
    };

    enum InternalChains
    {
        AttackChain = 0,
        ReleaseChain,
        numInternalChains
    };

    enum class Phase
    {
        Attack = 0,
        Sustain,
        LegatoGlide,
        Release,
        Idle
    };

    /** Positions run along a table of this many points. */
    static constexpr double TableLength = 512.0;

    static constexpr double DisplayRate = 30.0;

    struct TableEnvelopeState : public ModulatorState
    {
        explicit TableEnvelopeState(int voiceIndex) : ModulatorState(voiceIndex) {}

        float value = 0.0f;
        float attackFactor = 1.0f;
        float releaseFactor = 1.0f;
        float releaseStartValue = 1.0f;
        double position = 0.0;
        Phase phase = Phase::Idle;
    };

    TableEnvelope(MainController* mc, const juce::String& id, int numVoices, int mode);
    ~TableEnvelope() override;

    static juce::Identifier getClassType() { return "TableEnvelope"; }

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Table Envelope"; }
    juce::String getDescription() const override
    {
        return "A Envelope that uses two Tables for the attack and release time.";
    }

    float getAttribute(int index) const override;
    float getDefaultAttribute(int index) const override;

    /** A negative time counts as 0. */
    void applyAttribute(int index, float value, dispatch::DispatchType n) override;

    Processor* getChild(int index) override;
    const Processor* getChild(int index) const override;
    int getNumChildren() const override { return numInternalChains; }
    int getNumFixedChains() const override { return numInternalChains; }

    /** The envelope base, the display interval for the block size, the
        steps for the new rate, then the chains. */
    void prepareToPlay(double sampleRate, int samplesPerBlock) override;

    void handleEvent(const RunaEvent& e) override;

    float startVoice(int voiceIndex) override;
    void stopVoice(int voiceIndex) override;
    bool isPlaying(int voiceIndex) const override;
    void reset(int voiceIndex) override;

    ModulatorState* createSubclassedState(int voiceIndex) const override { return new TableEnvelopeState(voiceIndex); }

    void calculateBlock(int startSample, int numSamples) override;

    /** The envelope base's state, "Attack", "Release" and both tables. */
    juce::ValueTree saveToValueTree() const override;
    void loadFromValueTree(const juce::ValueTree& v) override;

    /** A table linked to another object gets the time texts again. */
    void linkedDataChanged(DataType t, int index) override;

    ModulatorChain& getAttackChain() noexcept { return attackChain; }
    ModulatorChain& getReleaseChain() noexcept { return releaseChain; }

    TableEnvelopeState* getStateForVoice(int voiceIndex) const noexcept;

    /** The time texts of both chains and tables: the attribute times the
        value in ms, nothing once the envelope is gone. */
    static juce::String getTimeText(const juce::WeakReference<Processor>& envelope, int attribute, float value);

private:
    double calculateStep(float milliseconds) const;
    float getNextValue(TableEnvelopeState& s);
    void releaseState(TableEnvelopeState& s);
    void setTextConverters();
    void updateDisplay(const TableEnvelopeState& s);

    SampleLookupTable* getAttackTable() const;
    SampleLookupTable* getReleaseTable() const;

    RelaxedAtomic<float> attack{20.0f};
    RelaxedAtomic<float> release{20.0f};
    RelaxedAtomic<double> attackStep{1.0};
    RelaxedAtomic<double> releaseStep{1.0};

    // audio thread only
    int displayInterval = 1;
    int displayCounter = 0;

    ModulatorChain attackChain;
    ModulatorChain releaseChain;

    JUCE_DECLARE_NON_COPYABLE(TableEnvelope)
};

} // namespace runa
