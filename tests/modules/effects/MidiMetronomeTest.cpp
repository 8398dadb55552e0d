/*
 * Checks the metronome against a real MIDI player: the player advances its position, and the
 * metronome turns that position into clicks in an audio buffer. The fixture puts both into one
 * module tree, and advance runs them for one block in the order they need, player first. The tests
 * cover beat numbering and accents, the conditions for any sound, allocation on the audio path and
 * the saved link to the player. A test has to add a sequence, connect the player and start it
 * before it can expect a click.
 */
#include "modules/effects/MidiMetronome.h"

#include "modules/midi/MidiPlayer.h"
#include "modules/midi/MidiProcessorChain.h"
#include "tests/AllocationCounting.h"
#include "tests/modules/doc/ModuleTreeFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace runa
{
namespace
{

// Both pointers refer to modules handed to the module tree, so the fixture does not delete them.
class MidiMetronomeTest : public test::ModuleTreeTest
{
protected:
    MidiMetronomeTest()
    {
        player = new MidiPlayer(mc.get(), "Player");
        // The player is told its synth before it joins that synth's MIDI chain. It is then
        // prepared with the same rate and block size as the metronome, so that both measure a
        // block alike.
        player->setOwnerSynth(&root());
        root().getMidiProcessorChain()->getHandler()->add(player, nullptr);
        player->prepareToPlay(44100.0, 512);

        metronome = make<MidiMetronome>("Metronome");
        metronome->prepareToPlay(44100.0, 512);
    }

    /** A sequence of numBars bars in nominator / denominator. */
    void addSequence(int nominator, int denominator, double numBars)
    {
        RunaMidiSequence::TimeSignature sig;
        sig.nominator = nominator;
        sig.denominator = denominator;
        sig.numBars = numBars;
        player->addSequence(RunaMidiSequence::createEmpty(sig), true);
    }

    /** Moves the player on by one block; the metronome's block after it. */
    juce::AudioBuffer<float> advance()
    {
        RunaEventBuffer events;
        player->addEventsToBuffer(events, 512);

        juce::AudioBuffer<float> out(2, 512);
        // Starts from silence, so that a sample other than zero afterwards comes from the
        // metronome.
        out.clear();
        metronome->applyEffect(out, 0, 512);
        return out;
    }

    MidiPlayer* player = nullptr;
    MidiMetronome* metronome = nullptr;
};

TEST_F(MidiMetronomeTest, BeatsOfASixEightPass)
{
    // The metronome counts the denominator's notes, here eighths: two bars of six give beats 0 to
    // 11.
    addSequence(6, 8, 2.0);
    metronome->connectToPlayer(player);
    metronome->setAttribute(MidiMetronome::Enabled, 1.0f, dispatch::DispatchType::dontSendNotification);
    metronome->setAttribute(MidiMetronome::Volume, 0.0f, dispatch::DispatchType::dontSendNotification);
    metronome->setAttribute(MidiMetronome::NoiseAmount, 0.0f, dispatch::DispatchType::dontSendNotification);
    EXPECT_EQ(metronome->getBeatIndex(), -1);

    player->play(0);
    juce::Array<int> beats, accents;
    // Equals the index reported before playback, so that beat 0 already counts as a change.
    int lastBeat = -1;

    // 6 quarter notes at 120 BPM: 132300 samples
    for (int b = 0; b < 132300 / 512; ++b)
    {
        // An eighth lasts 11025 samples, about 21 blocks, so no beat can fall between two looks.
        // The loop runs 258 whole blocks, 132096 samples, and so ends before the sequence's end at
        // 132300.
        const auto out = advance();
        const int beat = metronome->getBeatIndex();

        if (beat == lastBeat)
            continue;

        // a click starts at the block: its second sample is sin(increment),
        // 0.1 rad per sample for a beat and 0.2 for the first of a bar
        beats.add(beat);
        lastBeat = beat;
        const float second = out.getSample(0, 1);
        EXPECT_NEAR(second, out.getSample(1, 1), 1e-6f);

        // The limit lies between the two click pitches: sin(0.1) is about 0.100, sin(0.15) about
        // 0.149 and sin(0.2) about 0.199.
        if (second > std::sin(0.15f))
            accents.add(beat);
        else
            EXPECT_NEAR(second, std::sin(0.1f) * 0.9988f * 0.9988f, 1e-3f) << beat;
    }

    ASSERT_EQ(beats.size(), 12);

    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(beats[i], i);

    EXPECT_EQ(accents, juce::Array<int>({0, 6}));
}

TEST_F(MidiMetronomeTest, ClicksStartOnBeatsAndNeedEnabledVolumeAndAPlayer)
{
    struct Case
    {
        const char* name;
        bool connect;
        float enabled;
        float volumeDb;
        bool sounds;
    };

    // The first row sounds, and each later row changes one condition of it, so a failure points to
    // that condition.
    const Case cases[] = {
        {"on", true, 1.0f, -12.0f, true},
        {"off", true, 0.0f, -12.0f, false},
        {"silent volume", true, 1.0f, -100.0f, false},
        {"no player", false, 1.0f, -12.0f, false},
    };

    addSequence(4, 4, 1.0);

    for (const auto& c : cases)
    {
        metronome->connectToPlayer(c.connect ? player : nullptr);
        metronome->setAttribute(MidiMetronome::Enabled, c.enabled, dispatch::DispatchType::dontSendNotification);
        metronome->setAttribute(MidiMetronome::Volume, c.volumeDb, dispatch::DispatchType::dontSendNotification);
        player->play(0);

        // Beat 0 falls at the start of playback, so a single block is enough to hear a click.
        const auto out = advance();
        EXPECT_EQ(out.getMagnitude(0, 512) > 0.0f, c.sounds) << c.name;
        player->stop(0);
        // One more block runs with the player stopped, so that the next case starts from rest.
        advance();
    }

    // -150 comes after -12, so reading -100 shows that the value was limited and not that the
    // write was ignored.
    for (const float dB : {-100.0f, -12.0f, -150.0f})
    {
        metronome->setAttribute(MidiMetronome::Volume, dB, dispatch::DispatchType::dontSendNotification);
        EXPECT_NEAR(metronome->getAttribute(MidiMetronome::Volume), juce::jmax(dB, -100.0f), 1e-3f) << dB;
    }
}

TEST_F(MidiMetronomeTest, ClickBlocksAllocateNothing)
{
    addSequence(4, 4, 1.0);
    metronome->connectToPlayer(player);
    metronome->setAttribute(MidiMetronome::Enabled, 1.0f, dispatch::DispatchType::dontSendNotification);
    player->play(0);

    RunaEventBuffer events;
    juce::AudioBuffer<float> out(2, 512);
    long allocations = 0;

    {
        // The buffers are built before the counter and the assertion comes after its scope, so
        // just the player and the metronome are counted. At 120 BPM the 100 blocks, 51200 samples,
        // cover the beats at 0, 22050 and 44100.
        test::ScopedAllocationCounter counter;

        for (int b = 0; b < 100; ++b)
        {
            events.clear();
            player->addEventsToBuffer(events, 512);
            metronome->applyEffect(out, 0, 512);
        }

        allocations = counter.getNumAllocations();
    }

    EXPECT_EQ(allocations, 0);
    EXPECT_GT(out.getMagnitude(0, 512), 0.0f);
}

TEST_F(MidiMetronomeTest, StateNamesThePlayer)
{
    metronome->connectToPlayer(player);
    metronome->setAttribute(MidiMetronome::Enabled, 1.0f, dispatch::DispatchType::dontSendNotification);
    auto state = metronome->saveToValueTree();
    EXPECT_EQ(state.getProperty("PlayerID").toString(), "Player");

    auto* other = make<MidiMetronome>("Other");
    other->loadFromValueTree(state);
    // The state holds the player's id, not a pointer, so loading has to find the module with that
    // id in the tree.
    EXPECT_EQ(other->getPlayer(), player);
    EXPECT_EQ(other->getAttribute(MidiMetronome::Enabled), 1.0f);

    // a missing id or volume: no player, 0 dB
    state.removeProperty("PlayerID", nullptr);
    state.removeProperty("Volume", nullptr);
    // Loads into a metronome that is already connected, so the missing id must actively clear the
    // link.
    other->loadFromValueTree(state);
    EXPECT_EQ(other->getPlayer(), nullptr);
    EXPECT_NEAR(other->getAttribute(MidiMetronome::Volume), 0.0f, 1e-4f);
}

} // namespace
} // namespace runa
