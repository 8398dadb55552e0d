#pragma once

#include "modules/effects/MasterEffectProcessor.h"
#include "modules/midi/MidiProcessor.h"

#include <atomic>

namespace runa
{

class MidiPlayer;

/** Adds a click on every beat of a connected MIDI player's current sequence
    while the player plays; the first beat of a bar sounds an octave higher.
*/
class MidiMetronome : public MasterEffectProcessor
{
public:
    enum Attributes
    {
        Enabled = 0,
        Volume,
        NoiseAmount,
        numAttributes
    };

    MidiMetronome(MainController* mc, const juce::String& id);
    ~MidiMetronome() override;

    static juce::Identifier getClassType() { return "MidiMetronome"; }

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "MidiMetronome"; }
    juce::String getDescription() const override { return "A simple metronome that connects to a MIDI player."; }

    float getAttribute(int index) const override;
    void applyAttribute(int index, float value, dispatch::DispatchType n) override;

    bool hasTail() const override { return false; }

    void applyEffect(juce::AudioSampleBuffer& buffer, int startSample, int numSamples) override;

    /** Adds "PlayerID" and the three attributes. */
    juce::ValueTree saveToValueTree() const override;

    /** Connects to the player named by "PlayerID" when it is one. */
    void loadFromValueTree(const juce::ValueTree& v) override;

    /** Keeps a weak reference to the player (null disconnects). */
    void connectToPlayer(MidiPlayer* player);

    MidiPlayer* getPlayer() const;

    /** -1 without a playing player with a sequence; else the floor of the
        position in beats. */
    int getBeatIndex();

private:
    juce::WeakReference<MidiProcessor> player;
    std::atomic<bool> enabled{false};
    std::atomic<float> gain{0.25f};
    std::atomic<float> noiseAmount{0.5f};

    int nominator = 4;
    int denominator = 4;
    int lastBeat = -1;
    float amplitude = 0.0f;
    double phase = 0.0;
    double phaseIncrement = 0.0;
    juce::Random random;
};

} // namespace runa
