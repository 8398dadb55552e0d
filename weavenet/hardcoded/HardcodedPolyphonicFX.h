#pragma once

#include "modules/effects/VoiceEffectProcessor.h"
#include "modules/routing/RoutableProcessor.h"
#include "weavenet/hardcoded/HardcodedSwappableEffect.h"
#include "weavenet/kolt/VoiceResetter.h"

#include <array>

namespace runa
{

/** A voice effect that runs one polyphonic compiled node inside each voice of
    its sound generator.

    It lists the started voices with their note-ons (at most 255), addresses
    the node's per-voice state through the voice handler and lets the node
    end voices through its voice resetter. Events other than note-ons go to
    the listed voices they concern.
*/
class HardcodedPolyphonicFX : public VoiceEffectProcessor,
                              public HardcodedSwappableEffect,
                              public RoutableProcessor,
                              public kolt::Types::VoiceResetter
{
public:
    static juce::Identifier getClassType() { return "HardcodedPolyphonicFX"; }

    /** Entries of the voice list; one less can be listed. */
    static constexpr int NumVoiceEntries = 256;
    static constexpr int MaxListedVoices = NumVoiceEntries - 1;

    /** The largest block size the node is prepared with. */
    static constexpr int MaxBlockSize = 1024;

    HardcodedPolyphonicFX(MainController* mc, const juce::String& id, int numVoices);
    ~HardcodedPolyphonicFX() override;

    //==========================================================================
    // Processor

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Hardcoded Polyphonic FX"; }
    juce::String getDescription() const override { return "A polyphonic hardcoded FX."; }

    float getAttribute(int index) const override { return getHardcodedAttribute(index); }
    void applyAttribute(int index, float value, dispatch::DispatchType) override
    {
        setHardcodedAttribute(index, value);
    }

    /** The effect's prepare with the block size limited to 1024, then the
        node's. */
    void prepareToPlay(double sampleRate, int samplesPerBlock) override;

    /** The Processor tree, the matrix's "RoutingMatrix" child, then "Network",
        the parameter values and the data children. */
    juce::ValueTree saveToValueTree() const override;
    void loadFromValueTree(const juce::ValueTree& v) override;

    //==========================================================================
    // EffectProcessor and VoiceEffectProcessor

    bool hasTail() const override { return nodeHasTail(); }
    bool canSuspendOnSilence() const override { return nodeCanBeSuspended(); }

    /** Note-offs, all-notes-off, controllers and others to the listed voices
        they address (note-ons come through startVoice()). */
    void handleEvent(RunaEvent& e) override;

    /** Lists the voice and hands the node its note-on after a reset of the
        voice's state. */
    void startVoice(int voiceIndex, const RunaEvent& e) override;

    /** Voice effects render inside the voices; nothing per block. */
    void renderBlock(juce::AudioSampleBuffer&, int, int) override {}

    /** The whole range at once (no 64-sample pieces). */
    void renderVoice(int voiceIndex, juce::AudioSampleBuffer& buffer, int startSample, int numSamples) override;
    void applyEffect(int voiceIndex, juce::AudioSampleBuffer& buffer, int startSample, int numSamples) override;

    /** The base's reset, then the voice leaves the list. */
    void reset(int voiceIndex) override;

    //==========================================================================
    // HardcodedSwappableEffect

    /** Skips the node for a voice whose input has been silent for longer than
        the limit; counts the voice's silent blocks otherwise. */
    void processData(weavenet::ProcessData& d) override;

    //==========================================================================
    // VoiceResetter

    /** all: the list is emptied; else the voice's first entry leaves it. */
    void onVoiceReset(bool allVoices, std::int32_t voiceIndex) override;

    std::int32_t getNumActiveVoices() const override { return numActiveVoices; }

    /** The node's has-tail flag: a node with a tail ends voices itself. */
    bool isVoiceResetActive() const override { return nodeHasTail(); }

    //==========================================================================
    // RoutableProcessor

    void numSourceChannelsChanged() override { channelsMatch.store(checkHardcodedChannelCount()); }
    void numDestinationChannelsChanged() override { channelsMatch.store(checkHardcodedChannelCount()); }
    void connectionChanged() override { channelsMatch.store(checkHardcodedChannelCount()); }

    //==========================================================================
    // HotswappableProcessor

    Processor* asProcessor() override { return this; }
    const Processor* asProcessor() const override { return this; }

    /** Whether the voice has an entry in the list. */
    bool isVoiceListed(int voiceIndex) const noexcept;

protected:
    juce::Array<juce::Identifier>& getParameterIdentifiers() override { return parameterNames; }

private:
    struct VoiceEntry
    {
        int voiceIndex = -1;
        RunaEvent noteOn;
    };

    /** The range through the node for one voice, under the read lock. */
    void renderNodeVoice(int voiceIndex, juce::AudioSampleBuffer& buffer, int startSample, int numSamples);

    /** The event to the node with the voice handler set to the voice (-1:
        none). Under the read lock. */
    void sendToVoice(int voiceIndex, const RunaEvent& e);

    void removeFirstEntry(int voiceIndex) noexcept;

    std::array<VoiceEntry, NumVoiceEntries> voiceList;
    int numActiveVoices = 0;

    JUCE_DECLARE_NON_COPYABLE(HardcodedPolyphonicFX)
};

} // namespace runa
