#include "scripting/api/ScriptedMidiPlayer.h"

#include "frontend/SampleManager.h"
#include "modules/midi/MidiPlayer.h"
#include "resources/files/FrontendHandler.h"
#include "tests/TemporaryFolder.h"
#include "tests/modules/synth/TestSynths.h"
#include "tests/scripting/modules/ScriptModuleFixture.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

class ScriptedMidiPlayerTest : public test::ScriptModuleTest
{
protected:
    ScriptedMidiPlayerTest()
    {
        player = new MidiPlayer(&mc, "Player");
        player->setOwnerSynth(&mc.getChain());
        mc.getChain().getMidiProcessorChain()->getHandler()->add(player, nullptr);
        mc.getChain().getMidiProcessorChain()->prepareToPlay(44100.0, 512);
    }

    void compileWithPlayer(const juce::String& more = {})
    {
        const auto r = compile("const var mp = Synth.getMidiPlayer(\"Player\");\n" + more);
        ASSERT_TRUE(r.r.wasOk()) << r.r.getErrorMessage();
    }

    void processBlock(std::initializer_list<RunaEvent> events)
    {
        RunaEventBuffer b;

        for (const auto& e : events)
            b.addEvent(e);

        mc.getChain().getMidiProcessorChain()->processBlockEvents(b, 512);
    }

    MidiPlayer* player = nullptr;
};

TEST_F(ScriptedMidiPlayerTest, CallsThroughTheInterpreter)
{
    compileWithPlayer(R"(
mp.create(4, 4, 2);
mp.create(3, 4, 1);
)");

    struct Case
    {
        const char* code;
        const char* expected;
    };

    const Case cases[] = {
        {"mp.getTicksPerQuarter()", "960"},
        {"mp.getNumSequences()", "2"},
        {"mp.getNumTracks()", "1"},
        {"mp.isEmpty()", "0"},
        {"mp.isSequenceEmpty(1)", "1"},
        {"mp.isSequenceEmpty(9)", "1"},
        {"mp.getTimeSignature().Nominator == 3", "1"},
        {"mp.getTimeSignatureFromSequence(1).NumBars == 2", "1"},
        {"typeof mp.getTimeSignatureFromSequence(3)", "void"},
        {"mp.setSequence(1)", nullptr},
        {"Synth.getMidiPlayer(\"Player\").getTimeSignature().Nominator == 4", "1"},
        {"mp.getPlayState()", "0"},
        {"mp.getLastPlayedNotePosition() == -1", "1"},
        {"mp.play(0)", "1"},
        {"mp.getPlayState()", "1"},
        {"mp.stop(0)", "1"},
        {"mp.setTimeSignature({\"NumBars\": 4, \"Nominator\": 4, \"Denominator\": 4})", "1"},
        {"mp.getTimeSignature().NumBars == 4", "1"},
        {"mp.setTimeSignature(5)", "0"},
        {"mp.getEventList().length", "0"},
        {"mp.getEventListFromSequence(0).length", "0"},
        {"mp.asMidiProcessor().getId()", "Player"},
        {"mp.asMidiProcessor().asMidiPlayer().getNumSequences()", "2"},
        {"mp.setTrack(1)", nullptr},
        {"mp.getNumTracks()", "1"},
    };

    for (const auto& c : cases)
    {
        const auto result = eval(c.code);

        if (c.expected != nullptr)
        {
            EXPECT_EQ(result, c.expected) << c.code;
        }
    }

    EXPECT_EQ(player->getAttribute(MidiPlayer::CurrentSequence), 1.0f);
}

TEST_F(ScriptedMidiPlayerTest, EventListsRoundTripInSamplesAndTicks)
{
    compileWithPlayer(R"(
mp.create(4, 4, 1);
const var on = Engine.createMessageHolder();
on.setType(1); on.setNoteNumber(64); on.setVelocity(90); on.setChannel(1); on.setTimestamp(22050);
const var off = Engine.createMessageHolder();
off.setType(2); off.setNoteNumber(64); off.setChannel(1); off.setTimestamp(44100);
mp.flushMessageList([on, off, 42]);
)");

    const std::pair<const char*, const char*> cases[] = {
        {"mp.getEventList().length", "2"},
        {"mp.getEventList()[0].getTimestamp()", "22050"},
        {"mp.getEventList()[0].getNoteNumber()", "64"},
        {"mp.setUseTimestampInTicks(true)", nullptr},
        {"mp.getEventList()[1].getTimestamp()", "1920"},
        {"mp.getNoteRectangleList([0, 0, 100, 128])[0][0] == 25", "1"},
        {"mp.isSequenceEmpty(1)", "0"},
    };

    for (const auto& [code, expected] : cases)
    {
        const auto result = eval(code);

        if (expected != nullptr)
        {
            EXPECT_EQ(result, expected) << code;
        }
    }
}

TEST_F(ScriptedMidiPlayerTest, ARecordFunctionTransposesWhatThePlayerRecords)
{
    compileWithPlayer(R"(
mp.create(4, 4, 1);
mp.setRecordEventCallback(function(e)
{
    e.setNoteNumber(e.getNoteNumber() + 12);
});
mp.record(0);
)");

    ASSERT_EQ(player->getPlayState(), MidiPlayer::PlayState::Record);

    processBlock({});
    processBlock({test::makeNote(true, 60, 5, 10)});
    processBlock({test::makeNote(false, 60, 5, 30)});

    // what was played went through untransposed; what is recorded is moved
    player->updateOverdub();

    EXPECT_EQ(eval("mp.getEventList().length"), "2");
    EXPECT_EQ(eval("mp.getEventList()[0].getNoteNumber()"), "72");
    EXPECT_EQ(eval("mp.getEventList()[1].getNoteNumber()"), "72");

    // a second callback replaces the first: one record processor
    compileWithPlayer(R"(
mp.setRecordEventCallback(function(e) { e.setNoteNumber(e.getNoteNumber() - 1); });
mp.setRecordEventCallback(function(e) { e.setNoteNumber(e.getNoteNumber() + 1); });
mp.record(0);
)");

    processBlock({test::makeNote(true, 50, 6, 10)});
    processBlock({test::makeNote(false, 50, 6, 30)});
    player->updateOverdub();

    EXPECT_EQ(eval("mp.getEventList().length"), "4");
    EXPECT_EQ(eval("mp.getEventList()[2].getNoteNumber()"), "51");
}

TEST_F(ScriptedMidiPlayerTest, FilesLoadThroughTheMidiFilePool)
{
    const auto folder = test::uniqueTempFolder("scripted_midi_player");
    folder.createDirectory();
    const auto file = folder.getChildFile("Loop.mid");

    {
        juce::MidiFile midi;
        midi.setTicksPerQuarterNote(960);
        juce::MidiMessageSequence t;
        t.addEvent(juce::MidiMessage::noteOn(1, 67, static_cast<std::uint8_t>(100)), 0.0);
        t.addEvent(juce::MidiMessage::noteOff(1, 67), 960.0);
        midi.addTrack(t);
        juce::FileOutputStream out(file);
        ASSERT_TRUE(midi.writeTo(out, 1));
    }

    compileWithPlayer("mp.create(4, 4, 1);\nconst var path = \"" + file.getFullPathName() + "\";");

    const std::pair<const char*, const char*> cases[] = {
        {"mp.setFile(path, true, true)", "1"},
        {"mp.getNumSequences()", "1"},
        {"mp.getEventList()[0].getNoteNumber()", "67"},
        {"mp.setFile(path, false, false)", "1"},
        {"mp.getNumSequences()", "2"},
        // a loaded file is always selected
        {"mp.flushMessageList([])", nullptr},
        {"mp.isSequenceEmpty(2)", "1"},
        {"mp.isSequenceEmpty(1)", "0"},
        {"mp.reset()", nullptr},
        {"mp.isSequenceEmpty(2)", "0"},
        {"mp.setFile(\"\", false, true)", "1"},
        {"Array.isArray(mp.getMidiFileList())", "1"},
    };

    for (const auto& [code, expected] : cases)
    {
        const auto result = eval(code);

        if (expected != nullptr)
        {
            EXPECT_EQ(result, expected) << code;
        }
    }

    folder.deleteRecursively();
}

TEST_F(ScriptedMidiPlayerTest, MissingPlayersAndBadArgumentsAnswerQuietly)
{
    compileWithPlayer(R"(
const var none = Synth.getMidiPlayer("Nothing");
)");

    EXPECT_EQ(eval("typeof none"), "undefined");

    juce::ReferenceCountedObjectPtr<ScriptingObjects::ScriptedMidiPlayer> gone(
        new ScriptingObjects::ScriptedMidiPlayer(processor, nullptr));

    EXPECT_FALSE(gone->play(0));
    EXPECT_FALSE(gone->record(0));
    EXPECT_EQ(gone->getNumSequences(), 0);
    EXPECT_EQ(gone->getPlaybackPosition(), 0.0);
    EXPECT_EQ(gone->getLastPlayedNotePosition(), -1.0);
    EXPECT_TRUE(gone->asMidiProcessor().isVoid());
    EXPECT_TRUE(gone->getTimeSignatureFromSequence(-1).isVoid());
    gone->create(4, 4, 1);
    gone->setRecordEventCallback(juce::var(3));

    // soft reports: a record callback that is no function, a signature that
    // would divide by zero
    compileWithPlayer("mp.create(4, 4, 1);");

    const std::pair<const char*, const char*> reports[] = {
        {"mp.setRecordEventCallback(5)", "You need to pass in an inline function"},
        {"mp.create(0, 4, 1)", "Invalid time signature"},
        {"mp.getEventListFromSequence(0)", "Nope. One based!!!"},
    };

    for (const auto& [code, text] : reports)
    {
        clearLastObjectError();
        eval(code);
        EXPECT_EQ(getLastObjectError(), text) << code;
    }

    EXPECT_EQ(player->getNumSequences(), 1);
}

TEST_F(ScriptedMidiPlayerTest, EveryMethodAnswersNeutrallyWithoutASequenceOrAPlayer)
{
    compileWithPlayer("const var panel = Content.addPanel('P', 0, 0);");

    // every method, then the values that must read neutral
    const char* const calls[] = {"mp.play(0)",
                                 "mp.stop(0)",
                                 "mp.record(0)",
                                 "mp.setSequence(1)",
                                 "mp.setTrack(1)",
                                 "mp.getNumSequences()",
                                 "mp.getNumTracks()",
                                 "mp.getPlayState()",
                                 "mp.getPlaybackPosition()",
                                 "mp.setPlaybackPosition(0.5)",
                                 "mp.getLastPlayedNotePosition()",
                                 "mp.isEmpty()",
                                 "mp.isSequenceEmpty(1)",
                                 "mp.clearAllSequences()",
                                 "mp.getEventList()",
                                 "mp.getEventListFromSequence(1)",
                                 "mp.flushMessageList([])",
                                 "mp.flushMessageListToSequence([], 1)",
                                 "mp.getTimeSignature()",
                                 "mp.getTimeSignatureFromSequence(1)",
                                 "mp.setTimeSignature({})",
                                 "mp.setTimeSignatureToSequence(1, {})",
                                 "mp.getNoteRectangleList([0, 0, 10, 10])",
                                 "mp.convertEventListToNoteRectangles([], [0, 0, 10, 10])",
                                 "mp.setPlaybackCallback(function(a, b) {}, false)",
                                 "mp.setSequenceCallback(function(p) {})",
                                 "mp.setFile('', false, false)",
                                 "mp.getMidiFileList()",
                                 "mp.reset()",
                                 "mp.undo()",
                                 "mp.redo()",
                                 "mp.setUseGlobalUndoManager(true)",
                                 "mp.setSyncToMasterClock(false)",
                                 "mp.setUseTimestampInTicks(true)",
                                 "mp.getTicksPerQuarter()",
                                 "mp.setGlobalPlaybackRatio(1.0)",
                                 "mp.setAutomationHandlerConsumesControllerEvents(false)",
                                 "mp.connectToMetronome('None')",
                                 "mp.asMidiProcessor()",
                                 "mp.saveAsMidiFile('x', 0)",
                                 "mp.connectToPanel(panel)",
                                 "mp.setRepaintOnPositionChange(true)"};

    const std::pair<const char*, const char*> neutral[] = {
        {"mp.getNumSequences()", "0"},
        {"mp.isEmpty()", "1"},
        {"mp.play(0)", "0"},
        {"mp.getEventList().length", "0"},
        {"mp.getTicksPerQuarter()", "960"},
        {"mp.saveAsMidiFile('x', 0)", "0"},
        {"mp.getLastPlayedNotePosition() <= 0", "1"},
        {"typeof mp.getTimeSignature()", "void"},
    };

    const auto sweep = [&](const char* when)
    {
        for (const auto* code : calls)
        {
            const LockHelpers::SafeLock sl(&mc, LockHelpers::Type::ScriptLock);
            const auto r = processor->getScriptEngine()->runCode(juce::String(code) + ";");
            EXPECT_TRUE(r.wasOk()) << when << ": " << code << " " << r.getErrorMessage();
        }

        for (const auto& [code, expected] : neutral)
            EXPECT_EQ(eval(code), expected) << when << ": " << code;
    };

    sweep("no sequence");

    mc.getChain().getMidiProcessorChain()->getHandler()->remove(player, true);
    player = nullptr;
    sweep("player gone");
    eval("mp.create(4, 4, 1)");
    EXPECT_EQ(eval("mp.getNumSequences()"), "0");
}

/** A sequence of one 4/4 bar (3840 ticks) with one note of the number at
    tick 960, a quarter long. */
RunaMidiSequence::Ptr oneNoteBar(int noteNumber)
{
    RunaMidiSequence::TimeSignature sig;
    sig.numBars = 1.0;
    sig.nominator = 3.0;
    auto s = RunaMidiSequence::createEmpty(sig);
    auto t = std::make_unique<juce::MidiMessageSequence>();
    t->addEvent(juce::MidiMessage::noteOn(1, noteNumber, static_cast<std::uint8_t>(100)), 960.0);
    t->addEvent(juce::MidiMessage::noteOff(1, noteNumber), 1920.0);
    t->updateMatchedPairs();
    s->swapCurrentTrack(std::move(t));
    return s;
}

juce::MidiFile readFile(const juce::File& f)
{
    juce::MidiFile m;
    juce::FileInputStream in(f);
    EXPECT_TRUE(in.openedOk() && m.readFrom(in)) << f.getFullPathName();
    return m;
}

int countNotes(const juce::MidiMessageSequence& t, int noteNumber, double tick)
{
    int n = 0;

    for (const auto* e : t)
        n += e->message.isNoteOn() && e->message.getNoteNumber() == noteNumber && e->message.getTimeStamp() == tick;

    return n;
}

TEST_F(ScriptedMidiPlayerTest, SavesTheCurrentTrackIntoMidiFiles)
{
    const auto folder = MidiPlayer::getMidiFileFolder(&mc).getNonexistentChildFile("scripted_midi_player_save", "");
    const auto project = test::uniqueTempFolder("scripted_midi_player_outside");
    project.createDirectory();
    compileWithPlayer("const var folder = \"" + folder.getFullPathName() + "/\";");

    EXPECT_EQ(eval("mp.saveAsMidiFile(folder + \"none.mid\", 0)"), "0") << "no current sequence";
    player->addSequence(oneNoteBar(64), true);

    // an existing file of two tracks at 480 ticks per quarter note
    const auto existing = folder.getChildFile("sub/existing.mid");
    {
        existing.getParentDirectory().createDirectory();
        juce::MidiFile m;
        m.setTicksPerQuarterNote(480);

        for (int note : {50, 51})
        {
            juce::MidiMessageSequence t;
            t.addEvent(juce::MidiMessage::noteOn(1, note, static_cast<std::uint8_t>(90)), 480.0);
            t.addEvent(juce::MidiMessage::noteOff(1, note), 960.0);
            m.addTrack(t);
        }

        juce::FileOutputStream out(existing);
        ASSERT_TRUE(m.writeTo(out, 1));
    }

    EXPECT_EQ(eval("mp.saveAsMidiFile(\"\", 0)"), "0");
    EXPECT_EQ(eval("mp.saveAsMidiFile(folder + \"x.mid\", -1)"), "0");
    EXPECT_EQ(eval("mp.saveAsMidiFile(folder + \"x.mid\", 100000)"), "0") << "the track index is bounded";
    EXPECT_FALSE(folder.getChildFile("x.mid").exists());

    // outside the MIDI-file folder nothing is written
    const auto outside = project.getChildFile("outside.mid");
    EXPECT_EQ(eval("mp.saveAsMidiFile(\"" + outside.getFullPathName() + "\", 0)"), "0");
    EXPECT_EQ(eval("mp.saveAsMidiFile(folder + \"../../outside.mid\", 0)"), "0");
    EXPECT_FALSE(folder.getParentDirectory().getSiblingFile("outside.mid").exists()) << "steps out of the folder";
    EXPECT_FALSE(outside.exists());

    // a file that is no MIDI file is left as it was
    const auto broken = folder.getChildFile("broken.mid");
    ASSERT_TRUE(broken.replaceWithText("not a MIDI file"));
    EXPECT_EQ(eval("mp.saveAsMidiFile(folder + \"broken.mid\", 0)"), "0");
    EXPECT_EQ(broken.loadFileAsString(), "not a MIDI file");

    // an absolute path inside the folder is accepted
    const auto absolute = folder.getChildFile("absolute.mid");
    EXPECT_EQ(eval("mp.saveAsMidiFile(\"" + absolute.getFullPathName() + "\", 0)"), "1");
    EXPECT_TRUE(absolute.existsAsFile());
    EXPECT_EQ(absolute.getParentDirectory().findChildFiles(juce::File::findFiles, false, "*temp*").size(), 0)
        << "no temporary sibling is left";

    struct Case
    {
        const char* file;
        int track;
        int expectedTracks;
    };

    // in order: the second replace sees the file the first one wrote
    const Case cases[] = {
        {"new/fresh.mid", 0, 1}, {"padded.mid", 2, 3}, {"sub/existing.mid", 0, 2}, {"sub/existing.mid", 4, 5}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.file) + " " + juce::String(c.track));
        const auto f = folder.getChildFile(c.file);
        const bool existed = f.existsAsFile();

        EXPECT_EQ(eval("mp.saveAsMidiFile(folder + \"" + juce::String(c.file) + "\", " + juce::String(c.track) + ")"),
                  "1");

        const auto m = readFile(f);
        ASSERT_EQ(m.getNumTracks(), c.expectedTracks);
        EXPECT_EQ(m.getTimeFormat(), 960);

        const auto& written = *m.getTrack(c.track);
        EXPECT_EQ(countNotes(written, 64, 960.0), 1);
        EXPECT_EQ(written.getEndTime(), 2880.0) << "end of the 3/4 bar";

        bool hasSignature = false;

        for (const auto* e : written)
            hasSignature |= e->message.isTimeSignatureMetaEvent();

        EXPECT_TRUE(hasSignature);

        // new files are padded with tracks holding a tempo event only
        for (int i = 0; i < c.track && !existed; ++i)
        {
            const auto& filler = *m.getTrack(i);
            ASSERT_GE(filler.getNumEvents(), 1);
            EXPECT_TRUE(filler.getEventPointer(0)->message.isTempoMetaEvent());
            EXPECT_NEAR(filler.getEventPointer(0)->message.getTempoSecondsPerQuarterNote(), 0.5, 1e-9) << "120 bpm";

            for (const auto* e : filler)
                EXPECT_TRUE(e->message.isTempoMetaEvent() || e->message.isEndOfTrackMetaEvent());
        }
    }

    // the kept track of the existing file went from 480 to 960 ticks per
    // quarter note; the padding tracks hold a centred pitch wheel
    const auto m = readFile(existing);
    EXPECT_EQ(countNotes(*m.getTrack(1), 51, 960.0), 1);
    EXPECT_TRUE(m.getTrack(2)->getEventPointer(0)->message.isPitchWheel());
    EXPECT_EQ(m.getTrack(2)->getEventPointer(0)->message.getPitchWheelValue(), 8192);

    // the pool reads the new content
    EXPECT_EQ(eval("mp.setFile(folder + \"new/fresh.mid\", true, true)"), "1");
    EXPECT_EQ(eval("mp.getEventList()[0].getNoteNumber()"), "64");

    folder.deleteRecursively();
    project.deleteRecursively();
}

TEST_F(ScriptedMidiPlayerTest, AConnectedPanelRepaintsWhileThePositionMoves)
{
    compileWithPlayer(R"(
var paints = 0;
const var P = Content.addPanel("P", 0, 0);
P.setPaintRoutine(function(g) { paints++; });
mp.create(4, 4, 1);
)");

    auto handle = dynamic_cast<ScriptingObjects::ScriptedMidiPlayer*>(
        processor->getScriptEngine()->evaluateExpression("mp").getObject());
    ASSERT_NE(handle, nullptr);

    clearLastObjectError();
    eval("mp.connectToPanel(5)");
    EXPECT_EQ(getLastObjectError(), "Invalid panel");
    EXPECT_EQ(handle->getConnectedPanel(), nullptr);

    eval("mp.connectToPanel(P)");
    ASSERT_NE(handle->getConnectedPanel(), nullptr);
    eval("mp.connectToPanel(\"P\")");
    EXPECT_NE(handle->getConnectedPanel(), nullptr) << "a bad value keeps the panel";

    const auto paints = [this] { return eval("paints").getIntValue(); };

    eval("mp.setRepaintOnPositionChange(true)");
    eval("mp.setRepaintOnPositionChange(true)");
    EXPECT_TRUE(handle->isRepaintingOnPositionChange());
    eval("mp.play(0)");

    int before = paints();
    processBlock({});
    processBlock({});
    EXPECT_TRUE(loopUntil([&] { return paints() > before; }));

    // a position that does not move draws nothing
    runMessageLoop(120);
    before = paints();
    runMessageLoop(120);
    EXPECT_EQ(paints(), before);

    eval("mp.setRepaintOnPositionChange(false)");
    processBlock({});
    runMessageLoop(150);
    EXPECT_EQ(paints(), before);
}

} // namespace
} // namespace runa
