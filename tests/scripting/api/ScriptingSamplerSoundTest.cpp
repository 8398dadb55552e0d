// The script's sample objects on a sampler with a generated sample map: one
// mono sound, one sound with two stereo mic positions, and a monolith-free
// map whose files the tests read back.

#include "scripting/api/ScriptingSamplerSound.h"

#include "frontend/SampleManager.h"
#include "modules/sampler/ModulatorSampler.h"
#include "modules/sampler/SampleMap.h"
#include "resources/files/FrontendHandler.h"
#include "tests/modules/sampler/TestSampleFiles.h"
#include "tests/scripting/api/HandleScriptFixture.h"

namespace runa
{
namespace
{

// Checks what scripts can do with single sounds of a sampler. SetUp writes three wav files into a
// temporary project, loads a sample map that refers to them and compiles a script that binds the
// mono sound to s and the stereo multi-mic sound to m. Most tests pass rows of code, expression
// and expected text to runCases; the rows run in order on the same script, so an edit in one row
// is the starting state of the next. The C++ checks after a table then look at the sampler, the
// map or the files directly.
class ScriptingSamplerSoundTest : public test::HandleScriptTest
{
protected:
    void SetUp() override
    {
        // Set before the Samples directory is looked up below, so the wav files land in the
        // temporary project that TearDown deletes.
        useGlobalSampleFolder(project.getChildFile("Samples"));
        samples = mc.getSampleManager().getProjectHandler().getSubDirectory(FileHandlerBase::Samples);
        samples.createDirectory();

        // mono: sample i is i / 1000; stereo: left +, right -, mic 2 doubled
        test::writeWav(file("Mono.wav"), 50, 48000.0, 1, [](int, int i) { return static_cast<float>(i) / 1000.0f; });
        // Sample values encode their position, so a test can tell channel, mic and frame apart.
        // Frame 10 is 0.1 on the left and -0.1 on the right here, and 0.2 and -0.2 in Far.wav. The
        // highest value of the two files is 39 / 50 = 0.78, so nothing reaches full scale.
        test::writeWav(file("Close.wav"), 40, 44100.0, 2,
                       [](int c, int i) { return (c == 0 ? 1.0f : -1.0f) * static_cast<float>(i) / 100.0f; });
        test::writeWav(file("Far.wav"), 40, 44100.0, 2,
                       [](int c, int i) { return (c == 0 ? 1.0f : -1.0f) * static_cast<float>(i) / 50.0f; });

        // The fixture keeps a plain pointer and does not delete the sampler; the chain it is added
        // to takes it over.
        sampler = new ModulatorSampler(&mc, "Sampler", 4);
        mc.getChain().getHandler()->add(sampler, nullptr);
        // Must come before the script is compiled, because the test rows also use the global
        // Sampler object and not just the handles in s and m.
        processor->setOwnerSynth(sampler);

        juce::ValueTree map("samplemap");
        map.setProperty("ID", "Generated", nullptr);
        map.setProperty("MicPositions", "Close;Far;", nullptr);

        juce::ValueTree mono("sample");
        mono.setProperty("FileName", file("Mono.wav").getFullPathName(), nullptr);
        mono.setProperty("Root", 60, nullptr);
        mono.setProperty("LoKey", 48, nullptr);
        mono.setProperty("HiKey", 72, nullptr);
        map.appendChild(mono, nullptr);

        juce::ValueTree multi("sample");
        multi.setProperty("Root", 64, nullptr);
        multi.setProperty("LoKey", 73, nullptr);
        multi.setProperty("HiKey", 90, nullptr);

        // A sound with several mic positions has one file child for each, in the order of the
        // MicPositions property, whereas the mono sound carries its FileName itself. Changing the
        // order here would swap the buffer pairs that the loading test expects.
        for (const auto* name : {"Close.wav", "Far.wav"})
        {
            juce::ValueTree mic("file");
            mic.setProperty("FileName", file(name).getFullPathName(), nullptr);
            multi.appendChild(mic, nullptr);
        }

        map.appendChild(multi, nullptr);
        sampler->getSampleMap()->load(map);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on to use
        // s or m with a map that did not load.
        ASSERT_EQ(sampler->getNumSounds(), 2);

        compileOk("const var all = Synth.getSampler(\"Sampler\").createSelection(\".*\");"
                  "const var s = all[0]; const var m = all[1];");
    }

    void TearDown() override { project.deleteRecursively(); }

    juce::File file(const char* name) const { return samples.getChildFile(name); }

    // Initialised with the fixture object itself, so TearDown has a valid path even when SetUp
    // stops at an assertion.
    const juce::File project = test::uniqueTempFolder("sampler_sound_project");
    juce::File samples;
    ModulatorSampler* sampler = nullptr;
};

TEST_F(ScriptingSamplerSoundTest, PropertiesByIndexAndByName)
{
    // The constants such as s.Reversed are property indices (22), while s["HiKey"] reads the
    // value. HiKey goes from 72 to 70 through set and to 71 through setFromJSON; Root goes from 60
    // to 62 and stays there when setFromJSON gets a number instead of an object.
    runCases({
        {"", "s.get(s.FileName) == all[0].get(1)", "1"},
        {"", "s.get(s.Root)", "60"},
        {"", "typeof s.get(s.Root)", "number"},
        {"", "typeof s.get(s.FileName)", "string"},
        {"", "s[\"HiKey\"] == s.get(3)", "1"},
        {"", "s[\"HiKey\"]", "72"},
        {"", "s.Reversed", "22"},
        {"", "typeof s.ID", "undefined"},
        {"s.set(s.HiKey, 70);", "s.get(s.HiKey)", "70"},
        {"s[\"LoKey\"] = 50;", "s.get(s.LoKey)", "50"},
        {"s.setFromJSON({\"Root\": 62, \"HiKey\": 71});", "s.get(s.Root) + ' ' + s.get(s.HiKey)", "62 71"},
        {"s.setFromJSON(12);", "s.get(s.Root)", "62"},
        {"", "s.getRange(s.HiKey)[1]", "127"},
        {"", "s.getRange(s.HiKey).length", "2"},
        {"", "s.refersToSameSample(all[0])", "1"},
        {"", "s.refersToSameSample(m)", "0"},
        {"", "s.refersToSameSample(5)", "0"},
        {"", "s.getSampleRate()", "48000.0"},
        {"", "m.getSampleRate()", "44100.0"},
        {"s.deleteSample();", "Sampler.createSelection(\".*\").length", "2"},
    });

    // Note 71 lies exactly on the HiKey set by the JSON row, so this shows that the edits reached
    // the sound itself and that the upper key is inclusive. With the earlier HiKey of 70 it would
    // fail.
    EXPECT_EQ(static_cast<int>(sampler->getSound(0)->appliesToNote(71)), 1);
    EXPECT_TRUE(mc.getControlUndoManager()->canUndo());
}

TEST_F(ScriptingSamplerSoundTest, CustomPropertiesBelongToTheObject)
{
    // One handle returns the same object on each call, which is why the tag survives. A new
    // selection creates another handle for the same sound, and that one has its own object, so the
    // last comparison is false.
    runCases({
        {"s.getCustomProperties().tag = 'x';", "s.getCustomProperties().tag", "x"},
        {"", "s.getCustomProperties() == s.getCustomProperties()", "1"},
        {"",
         "Sampler.createSelection(\".*\")[0].getCustomProperties() == "
         "s.getCustomProperties()",
         "0"},
    });

    // The var holds a reference to the handle, so it has to stay in scope for as long as the raw
    // pointer below is used.
    auto obj = value("s");
    auto* sound = dynamic_cast<ScriptingObjects::ScriptingSamplerSound*>(obj.getObject());
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->debugChildCount(), ScriptingObjects::ScriptingSamplerSound::NumProperties + 1);
    EXPECT_EQ(sound->debugValueText(), file("Mono.wav").getFullPathName());
    // The debug children use the same numbering as get, where 2 is Root. The parent's name is left
    // as a placeholder in the text.
    EXPECT_EQ(sound->debugChildAt(2)->nameText(), "%PARENT%.Root");
    EXPECT_EQ(sound->debugChildAt(2)->valueText(), "60");
}

TEST_F(ScriptingSamplerSoundTest, BuffersOfEveryMicPosition)
{
    // Two mics with two channels each give four buffers: Close left and right, then Far left and
    // right. Frame 10 therefore reads 10, -10, 20 and -20 after scaling; the rounding absorbs the
    // loss of precision from the wav format. loadSampleForAnalysis takes an index into the current
    // selection, so selectSounds has to run first, and index 5 is past its two sounds.
    runCases({
        {"const var b = m.loadIntoBufferArray();", "b.length", "4"},
        {"", "Math.round(b[0][10] * 100)", "10"},
        {"", "Math.round(b[1][10] * 100)", "-10"},
        {"", "Math.round(b[2][10] * 100)", "20"},
        {"", "Math.round(b[3][10] * 100)", "-20"},
        {"", "b[0].length", "40"},
        {"const var one = s.loadIntoBufferArray();", "one.length", "1"},
        {"", "Math.round(one[0][7] * 1000)", "7"},
        {"Sampler.selectSounds(\".*\");", "Sampler.loadSampleForAnalysis(0).length", "1"},
        {"", "Math.round(Sampler.loadSampleForAnalysis(0)[0][20] * 1000)", "20"},
        {"", "Sampler.loadSampleForAnalysis(1).length", "4"},
        {"", "typeof Sampler.loadSampleForAnalysis(5)", "undefined"},
    });
}

TEST_F(ScriptingSamplerSoundTest, ReplacingAudioChecksEveryEntryFirst)
{
    // The raw bytes are compared instead of the audio, so even a rewrite of the header by a
    // refused call would show up.
    juce::MemoryBlock before;
    file("Mono.wav").loadFileAsData(before);

    // A replacement needs an array with exactly one buffer per channel over all mics: one for s,
    // four for m. A bare buffer, a wrong count, an entry that is no buffer or a buffer shorter
    // than the others is refused.
    runCases({
        {"const var half = Buffer.create(30); half[3] = 0.5;", "s.replaceAudioFile([])", "0"},
        {"", "s.replaceAudioFile(half)", "0"},
        {"", "s.replaceAudioFile([half, half])", "0"},
        {"", "s.replaceAudioFile([3])", "0"},
        {"", "m.replaceAudioFile([half, half, half])", "0"},
        {"", "m.replaceAudioFile([half, half, half, 4])", "0"},
        {"", "m.replaceAudioFile([half, half, half, Buffer.create(10)])", "0"},
    });

    juce::MemoryBlock after;
    file("Mono.wav").loadFileAsData(after);
    EXPECT_EQ(after, before);

    // A new length is allowed: 30 samples replace the 50 of the mono file. In the stereo row the
    // last buffer has 25 samples against 20 in the others; it is accepted and reads back as 20, so
    // a longer buffer is cut where a shorter one was refused.
    runCases({
        {"", "s.replaceAudioFile([half])", "1"},
        {"", "s.loadIntoBufferArray()[0].length", "30"},
        {"", "Math.round(s.loadIntoBufferArray()[0][3] * 10)", "5"},
        {"const var l = Buffer.create(20); l[1] = 0.25; const var r = Buffer.create(20); r[1] = -0.25;",
         "m.replaceAudioFile([l, r, l, Buffer.create(25)])", "1"},
        {"", "Math.round(m.loadIntoBufferArray()[1][1] * 100)", "-25"},
        {"", "m.loadIntoBufferArray()[3].length", "20"},
    });
}

TEST_F(ScriptingSamplerSoundTest, DuplicatingAddsTheCopyAsTheLastSound)
{
    // The copy takes over the properties but is a sound of its own: setting its Root to 61 leaves
    // the source at 60.
    runCases({
        {"const var copy = s.duplicateSample();", "copy.get(copy.Root)", "60"},
        {"", "copy.refersToSameSample(s)", "0"},
        {"", "Sampler.createSelection(\".*\").length", "3"},
        {"copy.set(copy.Root, 61);", "s.get(s.Root)", "60"},
    });

    // The sampler's sound list and the map's value tree have to agree on the new count, and the
    // edit mode must be off once the script call has returned.
    EXPECT_EQ(sampler->getNumSounds(), 3);
    EXPECT_EQ(sampler->getSampleMap()->getValueTree().getNumChildren(), 3);
    EXPECT_FALSE(sampler->getSampleMap()->isSyncEditMode());
}

TEST_F(ScriptingSamplerSoundTest, NeutralResultsWithoutASound)
{
    ScriptingObjects::ScriptingSamplerSound empty(processor, nullptr, nullptr);

    EXPECT_TRUE(empty.get(2).isUndefined());
    EXPECT_TRUE(empty.getRange(2).isUndefined());
    EXPECT_TRUE(empty.getSampleRate().isUndefined());
    EXPECT_TRUE(empty.duplicateSample().isUndefined());
    EXPECT_EQ(empty.loadIntoBufferArray().size(), 0);
    EXPECT_FALSE(empty.replaceAudioFile(juce::Array<juce::var>()));
    EXPECT_FALSE(empty.refersToSameSample(value("s")));
    // Turning a name into an index does not need a sound. An unknown name gives -1, and a number
    // is passed through unchanged.
    EXPECT_EQ(empty.resolveIndex("HiKey"), 3);
    EXPECT_EQ(empty.resolveIndex("Nothing"), -1);
    EXPECT_EQ(empty.resolveIndex(7), 7);
}

TEST_F(ScriptingSamplerSoundTest, SfzErrorsNameTheirLine)
{
    juce::TemporaryFile sfz(".sfz");
    ASSERT_TRUE(sfz.getFile().replaceWithText("// one\n// two\nlokey=60\n"));
    EXPECT_EQ(
        eval("Sampler.loadSfzFile('" + sfz.getFile().getFullPathName() + "')").upToFirstOccurrenceOf(":", true, false),
        "Line 3:");
    // The failed import must leave the map from SetUp in place.
    EXPECT_EQ(sampler->getNumSounds(), 2);
}

} // namespace
} // namespace runa
