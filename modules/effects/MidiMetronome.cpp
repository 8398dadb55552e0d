/*
 * Synthesizes a decaying click into at most two channels whenever the beat derived from a MIDI
 * player's position changes. Once per call, applyEffect() refreshes the time signature, asks
 * getBeatIndex() for the beat, restarts the click on a change and renders its decay. Phase,
 * amplitude and last beat carry over between calls, so a click can span many blocks. Saving and
 * loading use the attribute values, with the player stored by its ID.
 */
#include "modules/effects/MidiMetronome.h"

#include "frontend/MainController.h"
#include "modules/doc/ProcessorHelpers.h"
#include "modules/midi/MidiPlayer.h"
#include "modules/synth/ModulatorSynthChain.h"

#include <cmath>

namespace runa
{

MidiMetronome::MidiMetronome(MainController* mc, const juce::String& id) : MasterEffectProcessor(mc, id)
{
    // The names follow the order of the Attributes enum.
    for (const char* name : {"Enabled", "Volume", "NoiseAmount"})
        parameterNames.add(juce::Identifier(name));

    updateParameterSlots();
    finishChainSetup();
}

MidiMetronome::~MidiMetronome() = default;

float MidiMetronome::getAttribute(int index) const
{
    switch (index)
    {
    case Enabled:
        return enabled.load() ? 1.0f : 0.0f;
    case Volume:
    {
        const float g = gain.load();
        // The gain is held linear and reported in decibels: the initial 0.25 reads as about -12
        // dB. Zero gain has no logarithm and reads as -100.
        return g > 0.0f ? juce::jmax(-100.0f, 20.0f * std::log10(g)) : -100.0f;
    }
    case NoiseAmount:
        return noiseAmount.load();
    default:
        return 0.0f;
    }
}

void MidiMetronome::applyAttribute(int index, float value, dispatch::DispatchType)
{
    if (!std::isfinite(value))
        return;

    switch (index)
    {
    case Enabled:
        enabled = value > 0.5f;
        break;
    case Volume:
        // The inverse of getAttribute(): -6 dB becomes about 0.5, and -100 dB or less becomes true
        // silence.
        gain = value > -100.0f ? std::pow(10.0f, value / 20.0f) : 0.0f;
        break;
    case NoiseAmount:
        noiseAmount = juce::jlimit(0.0f, 1.0f, value);
        break;
    default:
        break;
    }
}

void MidiMetronome::connectToPlayer(MidiPlayer* newPlayer)
{
    player = newPlayer;
    sendChangeMessage(4, dispatch::DispatchType::sendNotificationAsync);
}

MidiPlayer* MidiMetronome::getPlayer() const
{
    return dynamic_cast<MidiPlayer*>(player.get());
}

int MidiMetronome::getBeatIndex()
{
    auto* p = getPlayer();

    if (p == nullptr || p->getPlayState() == MidiPlayer::PlayState::Stop)
        return -1;

    auto s = p->getCurrentSequence();

    if (s == nullptr)
        return -1;

    // The position scales the sequence length, and the denominator turns quarters into beats: 8
    // quarters at position 0.5 with denominator 8 give 8 x 0.5 x 8 / 4 = beat 8.
    const double beats = s->getLengthInQuarters() * p->getPlaybackPosition() * denominator / 4.0;
    return static_cast<int>(std::floor(beats));
}

void MidiMetronome::applyEffect(juce::AudioSampleBuffer& buffer, int startSample, int numSamples)
{
    auto* p = getPlayer();

    if (!enabled.load() || p == nullptr)
        return;

    if (auto s = p->getCurrentSequence())
    {
        const auto sig = s->getTimeSignature();
        // Kept at 1 or more because the nominator is the divisor of the bar check below. Both
        // values are set before getBeatIndex(), which reads the denominator.
        nominator = juce::jmax(1, static_cast<int>(sig.nominator));
        denominator = juce::jmax(1, static_cast<int>(sig.denominator));
    }

    const int beat = getBeatIndex();

    if (beat == -1)
    {
        // Forgetting the beat makes the next start click even when it lands on the same beat
        // index.
        lastBeat = -1;
        phaseIncrement = 0.0;
        return;
    }

    if (beat != lastBeat)
    {
        amplitude = 1.0f;
        phase = 0.0;
        // Radians per sample, so the pitch follows the sample rate: 0.1 is about 702 Hz at 44100
        // Hz. With a nominator of 3, beats 0, 3 and 6 get the higher tone.
        phaseIncrement = beat % nominator == 0 ? 0.2 : 0.1;
        lastBeat = beat;
    }

    if (amplitude == 0.0f)
        return;

    const float noiseShare = noiseAmount.load();
    const float g = gain.load();
    const int numChannels = juce::jmin(2, buffer.getNumChannels());

    for (int i = startSample; i < startSample + numSamples; ++i)
    {
        // The click loses half its level about every 577 samples.
        amplitude *= 0.9988f;
        const float noise = (random.nextFloat() * 0.5f - 0.5f) * amplitude;
        const float tone = static_cast<float>(std::sin(phase)) * amplitude;
        phase += phaseIncrement;
        const float out = (tone * (1.0f - noiseShare) + noise * noiseShare) * g;

        for (int c = 0; c < numChannels; ++c)
            buffer.addSample(c, i, out);
    }
}

juce::ValueTree MidiMetronome::saveToValueTree() const
{
    auto v = MasterEffectProcessor::saveToValueTree();
    auto* p = getPlayer();
    v.setProperty("PlayerID", p != nullptr ? p->getId() : juce::String(), nullptr);
    v.setProperty("Enabled", getAttribute(Enabled), nullptr);
    v.setProperty("Volume", getAttribute(Volume), nullptr);
    v.setProperty("NoiseAmount", getAttribute(NoiseAmount), nullptr);
    return v;
}

void MidiMetronome::loadFromValueTree(const juce::ValueTree& v)
{
    MasterEffectProcessor::loadFromValueTree(v);

    const auto id = v.getProperty("PlayerID", "").toString();
    auto* root = getMainController()->getMainSynthChain();
    auto* found = id.isNotEmpty() && root != nullptr ? ProcessorHelpers::findProcessorById(root, id) : nullptr;
    // The cast of a null or of another module type gives null, so an empty or unknown ID
    // disconnects the player.
    connectToPlayer(dynamic_cast<MidiPlayer*>(found));

    for (const auto index : {Enabled, Volume, NoiseAmount})
    {
        const double d = static_cast<double>(v.getProperty(getParameterId(index), 0.0));
        setAttribute(index, static_cast<float>(std::isfinite(d) ? d : 0.0),
                     dispatch::DispatchType::dontSendNotification);
    }
}

} // namespace runa
