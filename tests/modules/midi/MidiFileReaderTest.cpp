// MIDI files read with their notes paired in one pass, as the toolkit's
// matching pairs them.

#include "modules/midi/MidiFileReader.h"
#include "modules/midi/RunaMidiSequence.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace runa
{
namespace
{

/** The events as text, each with the place of its pairing ("-" for none). */
std::string describe(const juce::MidiMessageSequence& s)
{
    std::string out;

    for (int i = 0; i < s.getNumEvents(); ++i)
    {
        const auto* e = s.getEventPointer(i);
        const auto* d = e->message.getRawData();
        out += juce::String::toHexString(d, e->message.getRawDataSize()).toStdString() + "@" +
               std::to_string(e->message.getTimeStamp());

        int pair = -1;

        for (int k = 0; k < s.getNumEvents(); ++k)
            if (s.getEventPointer(k) == e->noteOffObject)
                pair = k;

        out += (pair < 0 ? std::string(" -") : " " + std::to_string(pair)) + "\n";
    }

    return out;
}

void expectPairedAsTheToolkitPairs(const juce::MidiMessageSequence& s, const std::string& name)
{
    auto ours = s, theirs = s;
    MidiFileReader::matchNoteOffs(ours);
    theirs.updateMatchedPairs();
    EXPECT_EQ(describe(ours), describe(theirs)) << name;
}

juce::MidiMessage at(juce::MidiMessage m, double time)
{
    m.setTimeStamp(time);
    return m;
}

TEST(MidiFileReader, PairsNotesAsTheToolkitDoes)
{
    using M = juce::MidiMessage;
    const struct
    {
        const char* name;
        std::vector<juce::MidiMessage> events;
    } cases[] = {
        {"a note and its note-off", {at(M::noteOn(1, 60, 0.5f), 0), at(M::noteOff(1, 60), 4)}},
        {"a note without a note-off", {at(M::noteOn(1, 60, 0.5f), 0), at(M::noteOn(1, 61, 0.5f), 1)}},
        {"a repeated note gets a note-off before it",
         {at(M::noteOn(1, 60, 0.5f), 0), at(M::controllerEvent(1, 60, 1), 1), at(M::noteOn(1, 60, 0.5f), 2),
          at(M::noteOff(1, 60), 3)}},
        {"a note-on of velocity 0 ends a note",
         {at(M::noteOn(1, 60, 0.5f), 0), at(M::noteOn(1, 60, (juce::uint8)0), 1)}},
        {"other channels and notes pass by",
         {at(M::noteOn(1, 60, 0.5f), 0), at(M::noteOff(2, 60), 1), at(M::noteOff(1, 61), 2), at(M::noteOff(1, 60), 3)}},
        {"a note-off without a note", {at(M::noteOff(1, 60), 0), at(M::noteOn(1, 60, 0.5f), 1)}},
        {"events of one time",
         {at(M::noteOn(3, 10, 0.5f), 5), at(M::noteOn(3, 10, 0.5f), 5), at(M::noteOn(3, 10, 0.5f), 5)}},
    };

    for (const auto& c : cases)
    {
        juce::MidiMessageSequence s;

        for (const auto& m : c.events)
            s.addEvent(m);

        expectPairedAsTheToolkitPairs(s, c.name);
    }

    // random tracks of few notes and channels, with times out of order too
    std::mt19937 random(7);

    for (int round = 0; round < 300; ++round)
    {
        juce::MidiMessageSequence s;

        for (int i = 0; i < 40; ++i)
        {
            const int channel = 1 + (int)(random() % 2), note = 60 + (int)(random() % 3);
            const auto kind = random() % 4;
            const auto m = kind == 0   ? M::noteOff(channel, note)
                           : kind == 1 ? M::controllerEvent(channel, note, 1)
                                       : M::noteOn(channel, note, (juce::uint8)(random() % 3 == 0 ? 0 : 100));
            s.addEvent(at(m, (double)(random() % 20)));
        }

        if (round % 2 == 1)
            s.getEventPointer(3)->message.setTimeStamp(-1.0);

        expectPairedAsTheToolkitPairs(s, "round " + std::to_string(round));
    }
}

TEST(MidiFileReader, AFileOfNoteOnsWithoutNoteOffsIsReadInOnePass)
{
    // 1.2 million note-ons over 2,048 channels and notes (3.6 MB): the
    // toolkit searches on from each note-on and inserts a note-off before the
    // next of its note into the middle of the track, which takes minutes here
    constexpr int n = 1200000;
    juce::MidiMessageSequence track;

    for (int i = 0; i < n; ++i)
        track.addEvent(juce::MidiMessage::noteOn(1 + (i / 128) % 16, i % 128, (juce::uint8)100), (double)i);

    juce::MidiFile written;
    written.setTicksPerQuarterNote(96);
    written.addTrack(track);
    juce::MemoryOutputStream bytes;
    ASSERT_TRUE(written.writeTo(bytes));

    juce::MemoryInputStream in(bytes.getData(), bytes.getDataSize(), false);
    juce::MidiFile file;
    ASSERT_TRUE(MidiFileReader::read(in, file));
    ASSERT_EQ(file.getNumTracks(), 1);
    ASSERT_EQ(file.getTimeFormat(), 96);

    // a note-off before each note-on but the first 2,048; end of track last
    const auto& read = *file.getTrack(0);
    ASSERT_EQ(read.getNumEvents(), 2 * n - 2048 + 1);
    EXPECT_TRUE(read.getEventPointer(2048)->message.isNoteOff());
    EXPECT_TRUE(read.getEventPointer(2049)->message.isNoteOn());
    EXPECT_EQ(read.getEventPointer(0)->noteOffObject, read.getEventPointer(2048));
    EXPECT_EQ(read.getEventPointer(read.getNumEvents() - 2)->noteOffObject, nullptr);

    RunaMidiSequence sequence;
    sequence.loadFrom(file);
    EXPECT_EQ(sequence.getNumEvents(), 2 * n - 2048);
}

TEST(MidiFileReader, BrokenFilesFailAsWithTheToolkit)
{
    using namespace std::string_literals;

    // nothing, a cut header, two tracks claimed and one there
    const std::string broken[] = {""s, "MThd"s, "MThd\0\0\0\6\0\1\0\2\0\x60MTrk\0\0\0\4\0\x90\x3c\x40"s};

    for (const auto& bytes : broken)
    {
        juce::MemoryInputStream in(bytes.data(), bytes.size(), false);
        juce::MidiFile file;
        EXPECT_FALSE(MidiFileReader::read(in, file)) << bytes.size();
    }
}

} // namespace
} // namespace runa
