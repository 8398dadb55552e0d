// The File object's audio, MIDI and zip methods through the interpreter:
// written audio read back by libsndfile, written MIDI files by mido, and zip
// archives made by Python's zipfile with hostile names and a link.

#include "scripting/api/ScriptFile.h"

#include "tests/TemporaryFolder.h"
#include "tests/modules/sampler/TestSampleFiles.h"
#include "tests/scripting/api/HandleScriptFixture.h"

#include <sndfile.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstring>
#include <thread>
#include <vector>

namespace runa
{
namespace
{

/** What libsndfile reads of a file. */
struct SndInfo
{
    // The zeros remain when the file cannot be opened, so the comparisons in a test fail instead
    // of reading invalid data.
    int channels = 0, rate = 0, format = 0;
    std::vector<float> samples; // interleaved
};

SndInfo readWithSndfile(const juce::File& f)
{
    SndInfo result;
    SF_INFO info{};

    if (auto* snd = sf_open(f.getFullPathName().toRawUTF8(), SFM_READ, &info))
    {
        result.channels = info.channels;
        result.rate = info.samplerate;
        result.format = info.format;
        // sf_readf_float counts in frames, not single values, so the buffer needs frames times
        // channels: 2 stereo frames take 4 floats.
        result.samples.resize(static_cast<size_t>(info.frames * info.channels));
        sf_readf_float(snd, result.samples.data(), info.frames);
        sf_close(snd);
    }

    return result;
}

/** Runs /usr/bin/python3 with the code and the arguments; its output. */
juce::String python(const juce::String& code, const juce::StringArray& args, const juce::File& scriptFolder)
{
    // Each call overwrites helper.py and leaves it in the folder, so a test that counts the files
    // directly in that folder must not run Python before.
    const auto script = scriptFolder.getChildFile("helper.py");
    script.replaceWithText(code);

    juce::StringArray command{"/usr/bin/python3", script.getFullPathName()};
    command.addArray(args);

    juce::ChildProcess p;

    // This text matches no expected output, so a Python that cannot be started shows up as a plain
    // mismatch in the test.
    if (!p.start(command))
        return "not started";

    // Reading comes before waiting, because a child that fills its output pipe would otherwise
    // block and never exit. Error output is captured as well, so a Python traceback ends up in the
    // returned text.
    const auto out = p.readAllProcessOutput();
    p.waitForProcessToFinish(20000);
    return out.trim();
}

// args: archive path, then (name, kind) pairs; kind "file", "dir", "link" or "big"
constexpr const char* zipMaker = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    args = sys.argv[2:]
    for name, kind in zip(args[0::2], args[1::2]):
        if kind == 'link':
            info = zipfile.ZipInfo(name)
            info.create_system = 3
            info.external_attr = (0o120777 << 16)
            z.writestr(info, '/etc')
        elif kind == 'dir':
            z.writestr(zipfile.ZipInfo(name), '')
        elif kind == 'big':
            z.writestr(name, b'\0' * (48 * 1024 * 1024))
        else:
            z.writestr(name, 'content of ' + name)
)";

// args: MIDI file; prints ticks per beat, type, and "type note time" per note message
constexpr const char* midiReader = R"(
import sys, mido
m = mido.MidiFile(sys.argv[1])
out = [str(m.ticks_per_beat), str(m.type)]
for track in m.tracks:
    t = 0
    for msg in track:
        t += msg.time
        if msg.type in ('note_on', 'note_off'):
            out.append('%s %d %d %d' % (msg.type, msg.note, t, msg.channel))
        if msg.type == 'end_of_track':
            out.append('end %d' % t)
print(' | '.join(out))
)";

// Gives each test its own folder and a script with dir, pointing at that folder, and handler,
// which records each progress object in calls. Tests build files from C++ or Python, act on them
// through dir, and judge the outcome from script expressions or from the disk.
class ScriptFileMediaTest : public test::HandleScriptTest
{
protected:
    void SetUp() override
    {
        folder.createDirectory();
        // The folder path is pasted between single quotes, so it must not contain one. handler
        // sets Cancel before it stores the object. While cancelAt is empty it also matches reports
        // without a file name, such as the opening one, so Cancel is set there too.
        compileOk("var calls = []; var cancelAt = ''; const var dir = FileSystem.fromAbsolutePath('" +
                  folder.getFullPathName() +
                  "'); function handler(p) { if (p.CurrentFile == cancelAt) p.Cancel = true; calls.push(p); }");
    }

    void TearDown() override
    {
        // This limit is static and outlives the fixture, so it is put back whatever a test did to
        // it. zipDirectReportBytes is not restored here; a test that changes it has to do so
        // itself.
        ScriptingObjects::ScriptFile::zipDirectReportEntries.store(500);
        folder.deleteRecursively();
    }

    juce::String path(const juce::String& name) const { return folder.getChildFile(name).getFullPathName(); }

    juce::File makeZip(const juce::String& name, const juce::StringArray& entries)
    {
        // The caller passes only name and kind pairs, and the archive path goes in front of them.
        // The helper prints nothing on success, so any output is an error.
        auto args = entries;
        args.insert(0, path(name));
        EXPECT_EQ(python(zipMaker, args, folder), "");
        return folder.getChildFile(name);
    }

    /** Extracts the archive into the target (from the script, or from a
        worker while the callbacks run) and waits for the last callback. */
    juce::String extract(const juce::String& archive, const juce::String& target, bool overwrite = false,
                         bool onWorker = false)
    {
        // Emptied first, so that the returned list holds only the reports of this extraction.
        run("calls = [];");

        if (onWorker)
        {
            // Both values are fetched here, before the worker starts, so the interpreter is not
            // entered from two threads for them. fileValue must stay alive until the join, since f
            // is a bare pointer taken from it and the lambda captures by reference.
            const auto fileValue = value("dir.getChildFile('" + archive + "')");
            const auto callback = value("handler");
            auto* f = dynamic_cast<ScriptingObjects::ScriptFile*>(fileValue.getObject());
            std::thread worker([&] { f->extractZipFile(target, overwrite, callback); });
            // Waiting comes before the join: this thread has to keep looping to receive the
            // callbacks while the worker unpacks. Joining first would hold them back until the
            // extraction is over.
            waitForTheLastCall();
            worker.join();
        }
        else
        {
            EXPECT_EQ(run("dir.getChildFile('" + archive + "').extractZipFile('" + target + "', " +
                          (overwrite ? "true" : "false") + ", handler);"),
                      "");
            waitForTheLastCall();
        }

        // Each report becomes Status:CurrentFile:Error. A good run reads like "0::,1:a.txt:,2::",
        // with 0 at the start, 1 for an entry and 2 at the end; a failed run ends in a report with
        // an error text instead.
        return eval("calls.map(function(p) { return p.Status + ':' + p.CurrentFile + ':' + p.Error; }).join(',')");
    }

    // A failed extraction never reaches Status 2, so an error text also counts as the end. The
    // length check keeps the index from becoming -1 while no report has arrived. A timeout is
    // recorded but does not stop the test.
    void waitForTheLastCall()
    {
        EXPECT_TRUE(loopUntil(
            [this]
            {
                return eval("calls.length > 0 && (calls[calls.length - 1].Status == 2 || "
                            "calls[calls.length - 1].Error != '')") == "1";
            }));
    }

    // GoogleTest builds a new fixture object for each test, so every test gets a different folder.
    const juce::File folder = test::uniqueTempFolder("script_file_media");
};

TEST_F(ScriptFileMediaTest, AudioWrittenByExtensionReadsBackInLibsndfile)
{
    struct Row
    {
        const char* name;
        const char* data;
        int rate, depth, channels;
        std::vector<float> samples;
        int majorFormat;
    };

    // Script data is a list of channels, while the expected samples are interleaved: [[0.25,
    // -0.25], [0.5, -0.5]] reads back as 0.25, 0.5, -0.25, -0.5. A flat list is one channel, and
    // buffers and lists may be mixed. In the first row 2 is clipped to 1 and the NaN from
    // Math.sqrt(-1) becomes 0.
    const Row rows[] = {
        {"mono.wav", "[0.5, 2, Math.sqrt(-1)]", 44100, 16, 1, {0.5f, 1.0f, 0.0f}, SF_FORMAT_WAV},
        {"stereo.wav", "[[0.25, -0.25], [0.5, -0.5]]", 48000, 24, 2, {0.25f, 0.5f, -0.25f, -0.5f}, SF_FORMAT_WAV},
        {"buffers.aiff", "[Buffer.create(2), Buffer.create(2)]", 44100, 16, 2, {0, 0, 0, 0}, SF_FORMAT_AIFF},
        {"mixed.flac", "[Buffer.create(2), [0.5, 0.25]]", 96000, 24, 2, {0, 0.5f, 0, 0.25f}, SF_FORMAT_FLAC},
        {"quiet.ogg", "[0, 0, 0, 0]", 44100, 16, 1, {0, 0, 0, 0}, SF_FORMAT_OGG},
    };

    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(eval(juce::String("dir.getChildFile('") + r.name + "').writeAudioFile(" + r.data + ", " +
                       juce::String(r.rate) + ", " + juce::String(r.depth) + ")"),
                  "1");

        const auto info = readWithSndfile(folder.getChildFile(r.name));
        EXPECT_EQ(info.channels, r.channels);
        EXPECT_EQ(info.rate, r.rate);
        // The format value packs container and sample encoding together; the mask keeps the
        // container, which is what the file extension chooses.
        EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, r.majorFormat);
        // Has to be fatal, because the loop below indexes both lists by the expected size. It also
        // demands the exact length from the compressed formats.
        ASSERT_EQ(info.samples.size(), r.samples.size());

        for (size_t i = 0; i < r.samples.size(); ++i)
            EXPECT_NEAR(info.samples[i], r.samples[i], 0.02f) << i;
    }

    // The row asked for a depth of 24, and only the encoding part of the format shows that it was
    // used.
    EXPECT_EQ(readWithSndfile(folder.getChildFile("stereo.wav")).format & SF_FORMAT_SUBMASK, SF_FORMAT_PCM_24);
}

TEST_F(ScriptFileMediaTest, AFailedAudioWriteLeavesTheOldFile)
{
    // Both targets hold known content first, so a write that fails halfway would show as a changed
    // file.
    const auto target = folder.getChildFile("keep.wav");
    ASSERT_TRUE(test::writeWav(target, 10, 44100.0, 1, [](int, int) { return 0.5f; }));
    const auto before = target.loadFileAsString();
    ASSERT_TRUE(folder.getChildFile("keep.xyz").replaceWithText("old"));

    // In order: an extension without a writer, channels of unequal length, no channels, a number
    // as data, a number among the channels, a bit depth of 13, a rate of 0, and a folder as the
    // target.
    const char* failing[] = {
        "dir.getChildFile('keep.xyz').writeAudioFile(Buffer.create(4), 44100, 16)",
        "dir.getChildFile('keep.wav').writeAudioFile([[1, 2], [1]], 44100, 16)",
        "dir.getChildFile('keep.wav').writeAudioFile([], 44100, 16)",
        "dir.getChildFile('keep.wav').writeAudioFile(5, 44100, 16)",
        "dir.getChildFile('keep.wav').writeAudioFile([[1, 2], 7], 44100, 16)",
        "dir.getChildFile('keep.wav').writeAudioFile([0.5], 44100, 13)",
        "dir.getChildFile('keep.wav').writeAudioFile([0.5], 0, 16)",
        "dir.writeAudioFile([0.5], 44100, 16)",
    };

    for (const auto* code : failing)
        EXPECT_EQ(eval(code), "0") << code;

    EXPECT_EQ(target.loadFileAsString(), before);
    EXPECT_EQ(folder.getChildFile("keep.xyz").loadFileAsString(), "old");
    // Only keep.wav and keep.xyz may remain, which also rules out a file left half written beside
    // the target.
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFiles, "*"), 2) << "no temporary file left";
}

TEST_F(ScriptFileMediaTest, AudioFilesReadIntoBuffersAndMetadata)
{
    // Sample i holds i / 100, so index 10 reads as 0.1 and the check can tell positions apart.
    ASSERT_TRUE(test::writeWav(folder.getChildFile("one.wav"), 20, 48000.0, 1,
                               [](int, int i) { return static_cast<float>(i) / 100.0f; }));
    ASSERT_TRUE(test::writeWav(folder.getChildFile("two.wav"), 5, 44100.0, 2,
                               [](int c, int) { return c == 0 ? 0.25f : -0.25f; }));
    ASSERT_TRUE(test::writeWav(folder.getChildFile("empty.wav"), 0, 44100.0, 2, [](int, int) { return 0.0f; }));
    // A RIFF header that claims a huge size and breaks off right after the "fmt " tag, so it looks
    // like a WAV file but carries no format.
    ASSERT_TRUE(folder.getChildFile("broken.wav").replaceWithText("RIFF\xff\xff\xff\x7fWAVEfmt "));

    // Rows run in order and later ones use the constants declared earlier. A mono file loads as
    // one buffer, so its length is 20 samples; a stereo file loads as a list, so its length is 2
    // channels, and even an empty stereo file yields buffers of length 0. loadAudioMetadata
    // answers undefined for a file it cannot read.
    runCases({
        {"const var one = dir.getChildFile('one.wav').loadAsAudioFile();", "one.length", "20"},
        {"", "Math.round(one[10] * 100)", "10"},
        {"const var two = dir.getChildFile('two.wav').loadAsAudioFile();", "two.length", "2"},
        {"", "Math.round(two[1][4] * 100)", "-25"},
        {"", "dir.getChildFile('empty.wav').loadAsAudioFile()[0].length", "0"},
        {"const var meta = dir.getChildFile('one.wav').loadAudioMetadata();",
         "meta.SampleRate + ' ' + meta.NumChannels + ' ' + meta.NumSamples + ' ' + meta.BitDepth", "48000.0 1 20 16"},
        {"", "meta.Format", "WAV file"},
        {"", "meta.File == dir.getChildFile('one.wav').toString(0)", "1"},
        {"", "typeof meta.Metadata", "object"},
        {"", "typeof dir.getChildFile('broken.wav').loadAudioMetadata()", "void"},
        {"", "typeof dir.getChildFile('missing.wav').loadAudioMetadata()", "void"},
    });

    // Unlike the metadata call, loadAsAudioFile raises a script error. The text gives the full
    // path when the file does not exist, but only the name when it cannot be opened.
    EXPECT_EQ(run("dir.getChildFile('missing.wav').loadAsAudioFile();"),
              "File " + path("missing.wav") + " does not exist");
    EXPECT_EQ(run("dir.getChildFile('broken.wav').loadAsAudioFile();"), "File broken.wav can not be opened");
}

TEST_F(ScriptFileMediaTest, MidiFilesWrittenReadBackInMidoAndTheFileObject)
{
    ASSERT_EQ(run(R"(
inline function note(type, number, tick)
{
    local m = Engine.createMessageHolder();
    m.setType(type); m.setNoteNumber(number); m.setVelocity(100); m.setChannel(0);
    m.setTimestamp(tick);
    return m;
}
const var on = note(1, 60, 0); const var off = note(2, 60, 4000);
)"),
              "");

    // The list entries 5 and 'x' are no events and are skipped without failing the write, whereas
    // a value that is no list, or a folder as the target, returns false. On loading, the note-on
    // and its note-off share one event ID. Track number 9, far beyond what was written, still
    // returns both events.
    runCases({
        {"", "dir.getChildFile('out.mid').writeMidiFile([on, off, 5, 'x'], {})", "1"},
        {"", "dir.getChildFile('out.mid').writeMidiFile('no list', {})", "0"},
        {"", "dir.writeMidiFile([on, off], {})", "0"},
        {"const var back = dir.getChildFile('out.mid').loadAsMidiFile(0);", "back.TimeSignature.NumBars", "5.0"},
        {"", "back.TimeSignature.Nominator", "4.0"},
        {"", "back.Events.length", "2"},
        {"", "back.Events[0].getNoteNumber() + ' ' + back.Events[1].getTimestamp()", "60 4000"},
        {"", "back.Events[0].getEventId() == back.Events[1].getEventId()", "1"},
        {"", "dir.getChildFile('out.mid').loadMidiMetadata().NumBars", "5.0"},
        {"", "dir.getChildFile('out.mid').loadAsMidiFile(9).Events.length", "2"},
    });

    // type 1, 960 ticks, channel 0 written as the first channel, ended at 20 quarters
    EXPECT_EQ(python(midiReader, {path("out.mid")}, folder),
              "960 | 1 | note_on 60 0 0 | note_off 60 4000 0 | end 19200");

    ASSERT_TRUE(folder.getChildFile("upper.MID").replaceWithData("MThd", 4));
    ASSERT_TRUE(folder.getChildFile("text.mid").replaceWithText("not a MIDI file"));
    // A .mid file with foreign content still loads as an object, with no events and the defaults
    // of 4 beats at tempo 120, while its metadata is undefined.
    runCases({
        {"", "typeof dir.getChildFile('upper.MID').loadAsMidiFile(0)", "void"},
        {"const var bad = dir.getChildFile('text.mid').loadAsMidiFile(0);", "bad.Events.length", "0"},
        {"", "bad.TimeSignature.Nominator + ' ' + bad.TimeSignature.Tempo", "4.0 120.0"},
        {"", "typeof dir.getChildFile('text.mid').loadMidiMetadata()", "void"},
    });
}

TEST_F(ScriptFileMediaTest, AFailedMidiWriteLeavesTheOldFile)
{
    // A folder stands where the file should go. The file inside shows whether the failed write
    // removed or replaced that folder.
    const auto blocker = folder.getChildFile("folder.mid");
    ASSERT_TRUE(blocker.createDirectory());
    ASSERT_TRUE(blocker.getChildFile("inside").replaceWithText("x"));
    EXPECT_EQ(eval("dir.getChildFile('folder.mid').writeMidiFile([], {})"), "0");
    EXPECT_TRUE(blocker.getChildFile("inside").existsAsFile());
}

TEST_F(ScriptFileMediaTest, ArchivesReportTheirEntries)
{
    // Pairs of name and kind. The folder entry counts as an item, so this archive reports 3.
    juce::StringArray few{"a.txt", "file", "sub/", "dir", "sub/b.txt", "file"};
    makeZip("few.zip", few);

    juce::StringArray many;

    // 600 entries lie above the 500 of zipDirectReportEntries. Such an archive gets no report per
    // entry, only the opening and the closing one, as checked further down.
    for (int i = 0; i < 600; ++i)
        many.addArray({"e" + juce::String(i) + ".txt", "file"});

    makeZip("many.zip", many);
    ASSERT_TRUE(folder.getChildFile("junk.zip").replaceWithText("no archive"));

    runCases({
        {"", "dir.getChildFile('few.zip').getNumZippedItems()", "3"},
        {"", "dir.getChildFile('many.zip').getNumZippedItems()", "600"},
        {"", "dir.getChildFile('junk.zip').getNumZippedItems()", "0"},
        {"", "dir.getChildFile('none.zip').getNumZippedItems()", "0"},
    });

    // The last report adds up the unpacked bytes, 16 + 20 = 36, as the folder adds none.
    EXPECT_EQ(extract("few.zip", path("out")), "0::,1:a.txt:,1:sub/:,1:sub/b.txt:,2::");
    EXPECT_EQ(folder.getChildFile("out/sub/b.txt").loadFileAsString(), "content of sub/b.txt");
    EXPECT_EQ(eval("calls[4].Progress + ' ' + calls[4].TotalBytesWritten"),
              "1.0 " + juce::String(juce::String("content of a.txtcontent of sub/b.txt").length()));
    // The report for the second of three entries shows 1/3: progress counts the entries before the
    // named one.
    EXPECT_EQ(eval("calls[2].Progress"), "0.3333333333333333");

    // an existing file stays without overwrite and is replaced with it
    folder.getChildFile("out/a.txt").replaceWithText("mine");
    extract("few.zip", path("out"));
    EXPECT_EQ(folder.getChildFile("out/a.txt").loadFileAsString(), "mine");
    extract("few.zip", path("out"), true);
    EXPECT_EQ(folder.getChildFile("out/a.txt").loadFileAsString(), "content of a.txt");

    EXPECT_EQ(extract("many.zip", path("many")), "0::,2::");
    EXPECT_EQ(folder.getChildFile("many").getNumberOfChildFiles(juce::File::findFiles), 600);

    // A file that is no archive counts as one without entries, so it ends normally and without an
    // error text.
    EXPECT_EQ(extract("junk.zip", path("junk")), "0::,2::");
}

TEST_F(ScriptFileMediaTest, HostileEntriesWriteNothingOutsideTheTarget)
{
    // Both lie beside the target folder, exactly where the entry names below would lead if they
    // were followed.
    const auto outside = folder.getChildFile("outside.txt");
    const auto absolute = folder.getChildFile("absolute.txt");

    // In turn: a name that climbs out directly, one that does so after entering a subfolder, an
    // absolute path, and a symbolic link to /etc followed by a file to be written through it.
    const std::pair<const char*, juce::StringArray> rows[] = {
        {"dotdot.zip", {"ok.txt", "file", "../outside.txt", "file"}},
        {"deep.zip", {"sub/../../outside.txt", "file"}},
        {"absolute.zip", {absolute.getFullPathName(), "file"}},
        {"link.zip", {"link", "link", "link/passwd", "file"}},
    };

    for (const auto& [archive, entries] : rows)
    {
        SCOPED_TRACE(archive);
        makeZip(archive, entries);
        // All archives unpack into the same folder, so the ok.txt of the first one is still there
        // for the check after the loop.
        const auto result = extract(archive, path("target"));
        EXPECT_TRUE(result.contains("Refused zip entry")) << result;
        EXPECT_FALSE(outside.exists());
        EXPECT_FALSE(absolute.exists());
        EXPECT_FALSE(folder.getChildFile("target/link").exists());
    }

    EXPECT_TRUE(folder.getChildFile("target/ok.txt").existsAsFile()) << "entries before the refused one stay";

    // a name of broken UTF-8 bytes (written as "bad~" and patched) is refused before it is read as text
    const auto broken = makeZip("broken.zip", {"bad~.txt", "file"});
    juce::MemoryBlock bytes;
    ASSERT_TRUE(broken.loadFileAsData(bytes));

    // Every occurrence is patched, since a zip stores each name in the entry's own header and
    // again in the central directory. The replacement has the same length, so all offsets stay
    // valid. Byte C3 opens a two-byte UTF-8 sequence, but the dot after it cannot continue one.
    for (size_t i = 0; i + 4 <= bytes.getSize(); ++i)
        if (std::memcmp(static_cast<const char*>(bytes.getData()) + i, "bad~", 4) == 0)
            static_cast<char*>(bytes.getData())[i + 3] = '\xc3';

    ASSERT_TRUE(broken.replaceWithData(bytes.getData(), bytes.getSize()));
    // The refused name is not repeated in the report, so CurrentFile stays empty.
    EXPECT_EQ(extract("broken.zip", path("target")), "0::,1::,1::Refused zip entry: a name that is no UTF-8 text");

    // a target that is no absolute path unpacks nowhere
    makeZip("plain.zip", {"p.txt", "file"});
    EXPECT_EQ(extract("plain.zip", "relative/folder"), "0::,1::No target folder");
    // A relative path would resolve against the working directory, so that is where a stray folder
    // would appear.
    EXPECT_FALSE(juce::File::getCurrentWorkingDirectory().getChildFile("relative").exists());
}

TEST_F(ScriptFileMediaTest, CancelOnAnEntryStopsAfterIt)
{
    // The 48 MB entry keeps the worker busy long enough for handler to set Cancel on this thread
    // before after.txt begins.
    makeZip("big.zip", {"big.bin", "big", "after.txt", "file"});

    // the Status 0 object's Cancel changes nothing
    run("cancelAt = '';");
    EXPECT_EQ(extract("big.zip", path("first"), false, true), "0::,1:big.bin:,1:after.txt:,2::");

    run("cancelAt = 'big.bin';");
    // The closing report still names big.bin and carries the abort text instead of reaching Status
    // 2.
    const auto result = extract("big.zip", path("second"), false, true);
    EXPECT_EQ(result, "0::,1:big.bin:,1:big.bin:User abort");
    EXPECT_FALSE(folder.getChildFile("second/after.txt").exists());
}

TEST_F(ScriptFileMediaTest, LargeEntriesReportTheirPartsFromATimer)
{
    // With the limit down to 1024 bytes, the 48 MB entry counts as large and is reported in parts.
    ScriptingObjects::ScriptFile::zipDirectReportBytes.store(1024);
    makeZip("large.zip", {"big.bin", "big"});
    const auto result = extract("large.zip", path("large"));
    // The limit is static, so it is put back before the checks. Nothing in between returns early,
    // as extract() and makeZip() use only non-fatal expectations.
    ScriptingObjects::ScriptFile::zipDirectReportBytes.store(209715200);

    // How many part reports arrive depends on the speed of the machine, so only the two ends of
    // the list are fixed and a long unbroken run of reports is ruled out.
    EXPECT_TRUE(result.startsWith("0::,")) << result;
    EXPECT_TRUE(result.endsWith(",2::")) << result;
    EXPECT_FALSE(result.contains("1:big.bin:,1:big.bin:,1:big.bin:,1:big.bin:,1:big.bin:,1:big.bin:,1:big.bin:,1:big."
                                 "bin:,1:big.bin:,1:big.bin:,1:big.bin:,1:big.bin:,1:big.bin:,1:big.bin:"))
        << "at most one report per 200 ms";
}

} // namespace
} // namespace runa
