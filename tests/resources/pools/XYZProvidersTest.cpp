/*
 * Checks how a multichannel audio buffer loads key-mapped samples from sample-map XML and SFZ
 * references, and how the map editor shows and changes them. The fixture registers the providers
 * on a fresh buffer, and helpers write real WAV and XML files into a temporary folder. Each load
 * test then passes a reference string to fromBase64String and inspects the resulting items. Later
 * tests drive the editor through synthetic mouse and drag events, pumping the message loop where
 * an update arrives asynchronously, and one test loads while a second thread reads. Files must
 * exist before the reference that names them is loaded.
 */
#include "resources/pools/XYZSFZProvider.h"

#include "core/platform/Platform.h"
#include "frontend/MainController.h"
#include "frontend/SampleManager.h"
#include "resources/files/FrontendHandler.h"
#include "resources/pools/ModulatorSamplerSoundPool.h"
#include "resources/pools/PoolCollection.h"
#include "tests/modules/data/TestDataModules.h"
#include "tests/modules/sampler/RlacTestHelpers.h"

#include "resources/dialogs/DialogUtilities.h"
#include "tests/RenderedImage.h"
#include "tests/TemporaryFolder.h"
#include "ui/data/XYZSampleMapEditor.h"

#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <thread>

namespace runa
{
namespace
{

// The controller owns the sample pools that the providers load through, so each test starts with
// its own controller, buffer and folder and sees no audio cached by another test.
struct XYZProvidersTest : public ::testing::Test
{
    // The providers are registered per buffer and take the controller's address. A test that swaps
    // in a new buffer has to register them again.
    void SetUp() override
    {
        folder = test::uniqueTempFolder("XYZProvidersTest");
        folder.createDirectory();
        buffer = new MultiChannelAudioBuffer();
        XYZSFZProvider::registerProviders(*buffer, &mc);
    }

    // Dropping the fixture's reference first lets the items go before their files are deleted, and
    // while the controller still exists.
    void TearDown() override
    {
        buffer = nullptr;
        folder.deleteRecursively();
    }

    // A stereo ramp: sample i holds i / 10000 on the left and -i / 10000 on the right.
    juce::File writeWav(const juce::String& name, int length)
    {
        // The name may hold a subfolder such as "sub/high.wav", but that subfolder must exist
        // already. Use a new name within a test, because the stream appends to an existing file.
        auto file = folder.getChildFile(name);
        auto* out = file.createOutputStream().release();
        // The writer takes over the released stream and deletes it. It is destroyed on return,
        // which completes the WAV header before the caller can load the file.
        std::unique_ptr<juce::AudioFormatWriter> writer(
            juce::WavAudioFormat().createWriterFor(out, 44100.0, 2, 32, {}, 0));
        juce::AudioSampleBuffer audio(2, length);

        for (int i = 0; i < length; ++i)
        {
            audio.setSample(0, i, static_cast<float>(i) / 10000.0f);
            audio.setSample(1, i, -static_cast<float>(i) / 10000.0f);
        }

        writer->writeFromAudioSampleBuffer(audio, 0, length);
        return file;
    }

    // Builds a new tree on each call, which matters because a ValueTree node can have one parent
    // at most. The full path lets the map find the audio wherever the map file is stored.
    juce::ValueTree sample(const juce::File& f, std::initializer_list<std::pair<const char*, juce::var>> properties)
    {
        juce::ValueTree s("sample");
        s.setProperty("FileName", f.getFullPathName(), nullptr);

        for (const auto& p : properties)
            s.setProperty(p.first, p.second, nullptr);

        return s;
    }

    // Returns the reference string to load, made of the provider's wildcard and the full path of
    // the written XML. Save mode 0 reads the samples' own files, while the tests use 2 for maps
    // that take their audio from a monolith.
    juce::String writeMap(std::initializer_list<juce::ValueTree> samples, int saveMode = 0)
    {
        juce::ValueTree map("samplemap");
        map.setProperty("ID", "test", nullptr);
        map.setProperty("SaveMode", saveMode, nullptr);

        for (const auto& s : samples)
            map.appendChild(s, nullptr);

        // The counter gives each map of a test its own file (map1.xml, map2.xml), so an earlier
        // reference stays valid after another call.
        auto f = folder.getChildFile("map" + juce::String(++mapCount) + ".xml");
        map.createXml()->writeTo(f);
        return "{XYZ::SampleMap}" + f.getFullPathName();
    }

    // Goes through the current buffer pointer, so it also works after a test has replaced the
    // buffer. Fetch items again after each load instead of keeping references to them.
    const juce::Array<MultiChannelAudioBuffer::XYZItem>& items() const { return buffer->getXYZItems(); }

    // Declared before the buffer, so that it is destroyed after it.
    MainController mc;
    juce::File folder;
    MultiChannelAudioBuffer::Ptr buffer;
    int mapCount = 0;
};

TEST_F(XYZProvidersTest, BothProvidersAreOffered)
{
    // No load has happened here: registration alone makes the IDs available.
    const auto ids = buffer->getAvailableXYZProviders();
    EXPECT_TRUE(ids.contains("SampleMap"));
    EXPECT_TRUE(ids.contains("SFZ"));
}

TEST_F(XYZProvidersTest, SampleMapItemsShareUnchangedAudio)
{
    const auto wav = writeWav("a.wav", 1000);
    // Keys, velocities, root, pitch and group are mapping data and leave the audio alone. Volume
    // has to be applied to the samples, so the third entry needs its own copy.
    const auto ref = writeMap({sample(wav, {{"LoKey", 60}, {"HiKey", 64}, {"LoVel", 0}, {"HiVel", 127}, {"Root", 62}}),
                               sample(wav, {{"LoKey", 70}, {"HiKey", 65}, {"Root", 70}, {"Pitch", 50}, {"RRGroup", 2}}),
                               sample(wav, {{"Volume", -100}})});

    ASSERT_TRUE(buffer->fromBase64String(ref));
    EXPECT_EQ(buffer->getCurrentXYZId(), juce::Identifier("SampleMap"));
    ASSERT_EQ(items().size(), 3);

    const auto& a = items().getReference(0);
    const auto& b = items().getReference(1);
    // HiKey is inclusive while the range's end is exclusive, so 60 to 64 becomes [60, 65). The
    // velocities 0 to 127 become [0, 128) in the same way.
    EXPECT_EQ(a.keyRange, juce::Range<int>(60, 65));
    EXPECT_EQ(a.veloRange, juce::Range<int>(0, 128));
    EXPECT_DOUBLE_EQ(a.root, 62.0);
    // HiKey 65 would end the range at 66, below its start of 70. The range becomes empty at LoKey
    // instead of being swapped.
    EXPECT_EQ(b.keyRange, juce::Range<int>(70, 70)) << "HiKey below LoKey";
    // Pitch is in cents and lowers the root: 70 - 50 / 100 = 69.5. A lower root makes the same key
    // play higher.
    EXPECT_DOUBLE_EQ(b.root, 69.5);
    EXPECT_EQ(b.rrGroup, 2);

    // the file was read once, and only the muted sample has audio of its own
    EXPECT_EQ(a.data.get(), b.data.get());
    EXPECT_NE(items().getReference(2).data.get(), a.data.get());
    EXPECT_FLOAT_EQ(a.data->buffer.getSample(0, 500), 0.05f);
    // A volume of -100 dB counts as full silence, so the magnitude is exactly zero and not merely
    // small.
    EXPECT_FLOAT_EQ(items().getReference(2).data->buffer.getMagnitude(0, 1000), 0.0f);
    EXPECT_EQ(a.data->buffer.getNumSamples(), 1000);
}

TEST_F(XYZProvidersTest, RangeLoopAndCrossfadeAreBakedIn)
{
    const auto wav = writeWav("b.wav", 2000);
    // The first sample combines a cut, a loop, a fade and a pan. The second has a loop without a
    // cut, and the third has values far beyond the file's 2000 samples.
    const auto ref = writeMap({sample(wav, {{"SampleStart", 100},
                                            {"SampleEnd", 1100},
                                            {"LoopEnabled", true},
                                            {"LoopStart", 600},
                                            {"LoopEnd", 1000},
                                            {"LoopXFade", 100},
                                            {"Pan", 100}}),
                               sample(wav, {{"LoopEnabled", true}, {"LoopStart", 10}, {"LoopEnd", 20}}),
                               sample(wav, {{"SampleStart", 5000}, {"SampleEnd", 90000}, {"LoopXFade", 99999}})});

    ASSERT_TRUE(buffer->fromBase64String(ref));
    ASSERT_EQ(items().size(), 3);

    const auto& a = *items().getReference(0).data;
    // SampleEnd is exclusive: 1100 - 100 = 1000 samples remain.
    ASSERT_EQ(a.buffer.getNumSamples(), 1000);
    // Loop points count from the file's start, so the cut moves them by SampleStart: 600 - 100 =
    // 500 and 1000 - 100 = 900.
    EXPECT_EQ(a.loopRange, juce::Range<int>(500, 900));
    EXPECT_NEAR(a.buffer.getMagnitude(0, 0, 1000), 0.0f, 1.0e-6f) << "panned hard right";

    // before the fade the right channel is the ramp, times sqrt 2 for the pan
    const float g = std::sqrt(2.0f);
    // Sample 700 of the cut is sample 800 of the file, which holds -0.08 on the right. The fade
    // covers the 100 samples before the loop end, 800 to 900, so 700 is still untouched.
    EXPECT_NEAR(a.buffer.getSample(1, 700), -0.08f * g, 1.0e-5f);

    // at the fade's middle: half the loop-end audio plus half the audio before the loop start
    const int i = 850;
    const float fadeOut = 1.0f - 50.0f / 100.0f;
    // In numbers, the file's samples 950 and 550 hold 0.095 and 0.055 in size. Half of each gives
    // 0.075, and the pan gain makes that about -0.106.
    const float expected =
        -g * (0.01f * (100 + i) / 100.0f * fadeOut + 0.01f * (100 + 450) / 100.0f * (50.0f / 100.0f));
    EXPECT_NEAR(a.buffer.getSample(1, i), expected, 1.0e-4f);

    // an unset end keeps all audio; loop points stay relative to the file start
    const auto& b = *items().getReference(1).data;
    EXPECT_EQ(b.buffer.getNumSamples(), 2000);
    EXPECT_EQ(b.loopRange, juce::Range<int>(10, 20));

    // ranges past the audio are clamped instead of read
    EXPECT_EQ(items().getReference(2).data->buffer.getNumSamples(), 2000);

    // the pooled audio is the file's own
    auto pooled = mc.getSampleManager().getXYZPool()->loadFile(wav.getFullPathName());
    ASSERT_TRUE(pooled->result.wasOk());
    EXPECT_EQ(pooled->buffer.getNumSamples(), 2000);
    EXPECT_FLOAT_EQ(pooled->buffer.getSample(1, 700), -0.07f);
}

TEST_F(XYZProvidersTest, MonolithMapsLoadThroughTheSoundPoolsIndex)
{
    // two mono samples one after another in one RLAC file of the project's samples
    const int length = 1000;
    // The first half is a ramp and the second a constant 0.5, so one value tells which sample was
    // read. A constant also survives a crossfade whose two weights add up to one.
    juce::AudioBuffer<float> all(1, 2 * length);

    for (int i = 0; i < length; ++i)
    {
        all.setSample(0, i, static_cast<float>(i) / 10000.0f);
        all.setSample(0, length + i, 0.5f);
    }

    const auto samples = folder.getChildFile("Samples");
    samples.createDirectory();
    FrontendHandler::setGlobalSampleFolder(samples);
    const auto link = FrontendHandler::getAppDataDirectory().getChildFile(Platform::getLinkFileName());
    // Confirms that the project resolves its sample folder to the test's own before anything is
    // loaded from it.
    ASSERT_EQ(mc.getSampleManager().getProjectHandler().getSubDirectory(FileHandlerBase::Samples), samples);

    const auto data = test::writeRlac(all);
    // The slash in the map's ID becomes an underscore in the file name, and the audio sits in a
    // single .ch1 file.
    ASSERT_TRUE(samples.getChildFile("Strings_Mono.ch1").replaceWithData(data.getData(), data.getSize()));

    juce::ValueTree map("samplemap");
    map.setProperty("ID", "Strings/Mono", nullptr);
    map.setProperty("SaveMode", 2, nullptr);

    for (int i = 0; i < 2; ++i)
    {
        juce::ValueTree s("sample");
        // s0.wav and s1.wav are not written to disk, so the audio can come from nowhere but the
        // monolith.
        s.setProperty("FileName", "{PROJECT_FOLDER}s" + juce::String(i) + ".wav", nullptr);
        // The offsets count samples within the joined file: 0 for the first and 1000 for the
        // second.
        s.setProperty("MonolithOffset", i * length, nullptr);
        s.setProperty("MonolithLength", length, nullptr);
        s.setProperty("SampleRate", 44100.0, nullptr);
        map.appendChild(s, nullptr);
    }

    // the second sample's range, loop and crossfade are relative to its own start
    auto second = map.getChild(1);
    second.setProperty("SampleStart", 100, nullptr);
    second.setProperty("SampleEnd", 900, nullptr);
    second.setProperty("LoopEnabled", true, nullptr);
    second.setProperty("LoopStart", 300, nullptr);
    second.setProperty("LoopEnd", 800, nullptr);
    second.setProperty("LoopXFade", 5000, nullptr);

    const auto f = folder.getChildFile("mono.xml");
    map.createXml()->writeTo(f);
    ASSERT_TRUE(buffer->fromBase64String("{XYZ::SampleMap}" + f.getFullPathName()));
    ASSERT_EQ(items().size(), 2);

    const auto& a = *items().getReference(0).data;
    EXPECT_EQ(a.buffer.getNumChannels(), 1) << "one channel stays one";
    ASSERT_EQ(a.buffer.getNumSamples(), length);
    EXPECT_NEAR(a.buffer.getSample(0, 500), 0.05f, 1e-4f);

    const auto& b = *items().getReference(1).data;
    // 900 - 100 = 800 samples. Applying SampleStart a second time to the audio already cut would
    // leave fewer.
    ASSERT_EQ(b.buffer.getNumSamples(), 800) << "cut once";
    // Moved by SampleStart as with plain files: 300 - 100 = 200 and 800 - 100 = 700.
    EXPECT_EQ(b.loopRange, juce::Range<int>(200, 700));
    // If the monolith offset were ignored, this would read the first sample's ramp, about 0.011.
    EXPECT_NEAR(b.buffer.getSample(0, 10), 0.5f, 1e-4f);
    EXPECT_NEAR(b.buffer.getSample(0, 650), 0.5f, 1e-4f) << "a long fade is limited to the loop";

    auto* pool = mc.getSampleManager().getProjectHandler().getPoolCollection()->getSamplerSoundPool();
    // The index keeps the map's ID with its slash, unlike the file name.
    EXPECT_NE(pool->findMonolithInfo("Strings/Mono"), nullptr);

    // without its files the map loads nothing
    buffer = new MultiChannelAudioBuffer();
    XYZSFZProvider::registerProviders(*buffer, &mc);
    pool->releaseUnusedMonolithInfos();
    samples.getChildFile("Strings_Mono.ch1").deleteFile();
    auto xyz = mc.getSampleManager().getXYZPool();

    // Cached audio could satisfy the next load although the file is gone, so the pool is emptied
    // too. Index 0 is taken each time because the list shrinks.
    while (xyz->getNumSamples() > 0)
        xyz->removeSample(xyz->getSample(0));

    EXPECT_FALSE(buffer->fromBase64String("{XYZ::SampleMap}" + f.getFullPathName()));
    EXPECT_EQ(items().size(), 0);
    // The link file is in the app data directory, which TearDown doesn't clear, so the test
    // deletes it here.
    link.deleteFile();
}

TEST_F(XYZProvidersTest, UnresolvedReferencesLoadNothing)
{
    const auto missing = folder.getChildFile("missing.wav");

    // In order: a map file that doesn't exist, a map whose sample is missing, a monolith map
    // without a monolith although its WAV exists, and an SFZ path that isn't absolute.
    const juce::String refs[] = {"{XYZ::SampleMap}" + folder.getChildFile("nomap.xml").getFullPathName(),
                                 writeMap({sample(missing, {})}), writeMap({sample(writeWav("c.wav", 10), {})}, 2),
                                 "{XYZ::SFZ}relative/file.sfz"};

    for (const auto& ref : refs)
    {
        EXPECT_FALSE(buffer->fromBase64String(ref)) << ref;
        EXPECT_TRUE(items().isEmpty()) << ref;
    }
}

TEST_F(XYZProvidersTest, SfzFilesMapTheirRegions)
{
    writeWav("low.wav", 300);
    // The folder must exist before the WAV is written, since creating the output stream doesn't
    // create parent folders.
    folder.getChildFile("sub").createDirectory();
    writeWav("sub/high.wav", 400);

    auto sfz = folder.getChildFile("inst.sfz");
    // Sample paths are relative to the SFZ file, and a backslash works as a separator. The doubled
    // one is a C++ escape, so the file holds a single backslash.
    sfz.replaceWithText("<group>\n<region> sample=low.wav lokey=36 hikey=47 pitch_keycenter=40\n"
                        "<region> sample=sub\\high.wav key=60 offset=100 volume=-6\n");

    ASSERT_TRUE(buffer->fromBase64String("{XYZ::SFZ}" + sfz.getFullPathName()));
    EXPECT_EQ(buffer->getCurrentXYZId(), juce::Identifier("SFZ"));
    ASSERT_EQ(items().size(), 2);
    EXPECT_EQ(items().getReference(0).keyRange, juce::Range<int>(36, 48));
    EXPECT_DOUBLE_EQ(items().getReference(0).root, 40.0);
    EXPECT_EQ(items().getReference(0).data->buffer.getNumSamples(), 300);
    // A single key opcode sets both ends, so key 60 gives [60, 61).
    EXPECT_EQ(items().getReference(1).keyRange, juce::Range<int>(60, 61));
    // The offset skips the first 100 of 400 samples, which leaves 300.
    EXPECT_EQ(items().getReference(1).data->buffer.getNumSamples(), 300);
    // The first remaining sample is the file's sample 100, which holds 0.01. At -6 dB the gain is
    // about 0.501, giving roughly 0.00501.
    EXPECT_NEAR(items().getReference(1).data->buffer.getSample(0, 0), 0.01f * std::pow(10.0f, -6.0f / 20.0f), 1.0e-6f);

    // a parsing error or a missing sample leaves the host running and reports no load
    auto invalid = folder.getChildFile("invalid.sfz");
    // The low.wav region alone would load, so the failure comes from the #define line.
    invalid.replaceWithText("<group>\n<region> sample=low.wav\n#define $X 1\n");
    EXPECT_FALSE(buffer->fromBase64String("{XYZ::SFZ}" + invalid.getFullPathName()));

    auto broken = folder.getChildFile("broken.sfz");
    broken.replaceWithText("<region> sample=nothing.wav\n");
    EXPECT_FALSE(buffer->fromBase64String("{XYZ::SFZ}" + broken.getFullPathName()));
}

// A loading thread switches the buffer between a sample map and an SFZ file
// while an audio thread reads the items under the data lock, as a node does.
TEST_F(XYZProvidersTest, LoadsOnOneThreadWhileAnotherReadsTheItems)
{
    const auto wav = writeWav("t.wav", 400);
    // Both references lead to 400 samples of audio, so index 100 exists whichever of them the
    // reader meets.
    const auto map = writeMap({sample(wav, {{"LoKey", 0}, {"HiKey", 60}}), sample(wav, {{"LoKey", 61}})});
    const auto sfz = folder.getChildFile("t.sfz");
    sfz.replaceWithText("<region> sample=t.wav lokey=10 hikey=20 pitch_keycenter=15\n");
    const juce::String references[] = {map, "{XYZ::SFZ}" + sfz.getFullPathName()};

    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    // Needs no atomic: the audio thread alone writes it, and this thread reads it after join.
    double sum = 0.0;

    // The lambda captures by reference, so the buffer pointer must not be replaced until the
    // thread has been joined.
    std::thread audio(
        [&]
        {
            while (!done.load())
            {
                // A try-lock lets the reader skip a turn during a load instead of waiting. It is
                // held until the end of this pass, so the items cannot be swapped during the loop
                // below.
                const ReadWriteSpinLock::ScopedTryReadLock sl(buffer->getDataLock());

                if (!sl.isLocked())
                    continue;

                for (const auto& item : buffer->getXYZItems())
                    if (item.data != nullptr && item.data->buffer.getNumSamples() > 100)
                        sum += item.data->buffer.getSample(0, 100) + item.root;

                // Counts passes that got the lock, not failed attempts, so the wait further down
                // proves real reads.
                reads.fetch_add(1);
            }
        });

    int loaded = 0;

    // Even passes load the map and odd ones the SFZ file. The last pass is 39, which is why the
    // buffer ends on SFZ.
    for (int i = 0; i < 40; ++i)
        loaded += buffer->fromBase64String(references[i % 2]) ? 1 : 0;

    // All 40 loads may finish before the reader has had a turn. Waiting for ten reads keeps the
    // test from passing without any reading.
    while (reads.load() < 10)
        std::this_thread::yield();

    // Must be set before join, or the reader would loop forever.
    done = true;
    audio.join();
    EXPECT_EQ(loaded, 40);
    EXPECT_EQ(buffer->getCurrentXYZId(), juce::Identifier("SFZ"));
    EXPECT_GT(sum, 0.0);
}

/** Answers the file chooser with a given file. */
struct ChooserAnswer : public DialogPresenter
{
    // Opens no window. It records what the caller asked for and returns the prepared file at once.
    juce::File chooseFile(ChooserKind, const juce::String& t, const juce::String& w) override
    {
        title = t;
        wildcard = w;
        return answer;
    }

    juce::File answer;
    juce::String title, wildcard;
};

// Editors follow a buffer load through the message loop, so tests call this between a load and a
// check of the display. It needs the JUCE GUI to be initialised.
void pumpMessages(int ms = 30)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(ms);
}

TEST_F(XYZProvidersTest, TheSampleMapEditorMapsTheSamplesAndListsTheLoadedMaps)
{
    // Declared first so that it is destroyed last, after the editor that depends on it.
    const juce::ScopedJuceInitialiser_GUI gui;
    const auto wav = writeWav("a.wav", 100);
    const auto whole = writeMap({sample(wav, {{"LoKey", 0}, {"HiKey", 127}, {"LoVel", 0}, {"HiVel", 127}})});
    const auto split = writeMap({sample(wav, {{"LoKey", 0}, {"HiKey", 63}, {"LoVel", 64}, {"HiVel", 127}}),
                                 sample(wav, {{"LoKey", 64}, {"HiKey", 64}, {"LoVel", 0}, {"HiVel", 127}})});
    // Loading comes before createEditor, because the buffer's current provider decides whether the
    // editor shows the map list or the SFZ drop target.
    ASSERT_TRUE(buffer->fromBase64String(whole));

    // The base pointer owns the editor, and the cast below merely borrows it.
    std::unique_ptr<ComplexDataUIBase::EditorBase> base(buffer->createEditor());
    auto* editor = dynamic_cast<XYZSampleMapEditor*>(base.get());
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(editor->acceptsSfzFiles());
    EXPECT_FALSE(editor->getDropTarget().isVisible());
    editor->setSize(262, 172);

    // the list takes the bottom 28 less 10 at its right, the map the rest less 10 above and below
    EXPECT_EQ(editor->getMapSelector().getBounds(), juce::Rectangle<int>(0, 144, 252, 28));
    EXPECT_EQ(editor->getDisplay().getBounds(), juce::Rectangle<int>(0, 10, 262, 124));
    EXPECT_EQ(editor->getMapSelector().findColour(juce::ComboBox::textColourId), juce::Colour(0xffaaaaaa));

    // a sample over all keys and velocities fills the area but a pixel on each side
    auto& display = editor->getDisplay();
    // The map is 262 by 124, less 3 on each side. The width of 256 gives each of the 128 keys two
    // pixels.
    EXPECT_EQ(display.getArea(), juce::Rectangle<float>(3.0f, 3.0f, 256.0f, 118.0f));
    EXPECT_EQ(display.getMapPath().getBounds(), juce::Rectangle<float>(4.0f, 4.0f, 254.0f, 116.0f));

    // a load reaches the map and the list's text without a second load
    ASSERT_TRUE(buffer->fromBase64String(split));
    pumpMessages();
    ASSERT_EQ(items().size(), 2);
    // Key 64 starts at 3 + 64 * 2 = 131, and the one-pixel gap moves it to 132. Two pixels less
    // one on each side leave a width of 0.
    EXPECT_EQ(display.getItemBounds(items()[1]), juce::Rectangle<float>(3.0f + 64.0f * 2.0f + 1.0f, 4.0f, 0.0f, 116.0f))
        << "one key is two pixels wide, less two";
    EXPECT_EQ(editor->getMapSelector().getText(), split.fromFirstOccurrenceOf("{XYZ::SampleMap}", false, false));
    test::renderOnBlack(*editor, "sample_map_editor.png");

    // a reference of another kind leaves the list's text
    const auto shown = editor->getMapSelector().getText();
    buffer->fromBase64String("{XYZ::SFZ}" + folder.getChildFile("none.sfz").getFullPathName());
    pumpMessages();
    EXPECT_EQ(editor->getMapSelector().getText(), shown);

    // choosing an entry loads it through the provider's wildcard
    editor->getMapSelector().clear(juce::dontSendNotification);
    editor->getMapSelector().addItem(whole.fromFirstOccurrenceOf("}", false, false), 1);
    // The synchronous notification completes the load before the next line. The entry is a bare
    // path, yet the buffer's reference carries the wildcard again.
    editor->getMapSelector().setSelectedId(1, juce::sendNotificationSync);
    EXPECT_EQ(buffer->toBase64String(), whole);
    EXPECT_EQ(items().size(), 1);

    // a double click on the map unloads the buffer
    display.mouseDoubleClick(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f,
                                              0.0f, 0.0f, 0.0f, &display, &display, juce::Time(), {}, juce::Time(), 2,
                                              false));
    pumpMessages();
    EXPECT_EQ(buffer->toBase64String(), "");
    EXPECT_TRUE(display.getMapPath().isEmpty());
}

TEST_F(XYZProvidersTest, TheSampleMapListOffersThePoolsMaps)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const auto wav = writeWav("b.wav", 100);
    auto& pool = mc.getSampleManager().getProjectHandler().getPoolCollection()->getSampleMapPool();
    juce::StringArray loaded;
    // Holds the pool's items for the whole test, so that both maps are still in the pool when the
    // editor builds its list.
    std::vector<SampleMapPool::ItemRef> kept;
    juce::String reference;

    for (int i = 0; i < 2; ++i)
    {
        reference = writeMap({sample(wav, {})});
        const auto path = reference.fromFirstOccurrenceOf("}", false, false);
        kept.push_back(pool.loadFromReference(PoolReference(&mc, path, FileHandlerBase::SampleMaps), CacheStrong));
        ASSERT_NE(kept.back().get(), nullptr) << path;
        loaded.add(kept.back().getReference().getReferenceString());
    }

    // The loop leaves the second map's reference here. Loading it gives the buffer a sample map,
    // which selects the editor's list mode.
    ASSERT_TRUE(buffer->fromBase64String(reference));

    std::unique_ptr<ComplexDataUIBase::EditorBase> base(buffer->createEditor());
    auto* editor = dynamic_cast<XYZSampleMapEditor*>(base.get());
    ASSERT_NE(editor, nullptr);
    juce::StringArray listed;

    for (int i = 0; i < editor->getMapSelector().getNumItems(); ++i)
        listed.add(editor->getMapSelector().getItemText(i));

    for (const auto& l : loaded)
        EXPECT_TRUE(listed.contains(l)) << l << " in " << listed.joinIntoString(", ");

    // IDs start at 1 because a ComboBox uses 0 for "nothing selected".
    EXPECT_EQ(editor->getMapSelector().getItemId(0), 1);
}

TEST_F(XYZProvidersTest, TheSfzEditorTakesOneSfzFileAsAnUndoStep)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const auto wav = writeWav("a.wav", 100);
    // The upper-case extension checks that the drop target ignores case when it matches SFZ files.
    auto sfz = folder.getChildFile("inst.SFZ");
    sfz.replaceWithText("<region> sample=a.wav lokey=36 hikey=47\n");
    const auto text = folder.getChildFile("notes.txt");
    text.replaceWithText("x");

    juce::UndoManager um;
    buffer->setUndoManager(&um);
    ASSERT_TRUE(buffer->fromBase64String("{XYZ::SFZ}" + sfz.getFullPathName()));
    std::unique_ptr<ComplexDataUIBase::EditorBase> base(buffer->createEditor());
    auto* editor = dynamic_cast<XYZSampleMapEditor*>(base.get());
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->acceptsSfzFiles());
    EXPECT_FALSE(editor->getMapSelector().isVisible());
    editor->setSize(256, 156);
    EXPECT_EQ(editor->getDropTarget().getBounds(), juce::Rectangle<int>(0, 128, 256, 28));

    struct Drop
    {
        juce::StringArray files;
        bool accepted;
    };

    // The accepted case is one existing SFZ file with a full path. The others each break one
    // condition: two files, a relative path, another extension, and a file that doesn't exist.
    const Drop drops[] = {
        {{sfz.getFullPathName()}, true},
        {{sfz.getFullPathName(), sfz.getFullPathName()}, false},
        {{"inst.sfz"}, false},
        {{text.getFullPathName()}, false},
        {{folder.getChildFile("missing.sfz").getFullPathName()}, false},
    };

    auto& target = editor->getDropTarget();

    for (const auto& d : drops)
        EXPECT_EQ(target.isInterestedInFileDrag(d.files), d.accepted) << d.files.joinIntoString(" ");

    // a drop is one undo step; the map follows the load
    buffer->fromBase64String({});
    pumpMessages();
    EXPECT_TRUE(editor->getDisplay().getMapPath().isEmpty());
    um.clearUndoHistory();
    target.fileDragEnter({sfz.getFullPathName()}, 0, 0);
    EXPECT_TRUE(target.isOver);
    target.filesDropped({sfz.getFullPathName()}, 0, 0);
    EXPECT_FALSE(target.isOver);
    EXPECT_EQ(buffer->toBase64String(), "{XYZ::SFZ}" + sfz.getFullPathName());
    pumpMessages();
    EXPECT_FALSE(editor->getDisplay().getMapPath().isEmpty());
    const auto img = test::renderOnBlack(*editor, "sfz_editor.png");
    // At about two pixels per key, x = 80 is near key 40, inside the mapped range, and x = 200 is
    // near key 100, outside it.
    EXPECT_NE(img.getPixelAt(80, 80), img.getPixelAt(200, 80)) << "the mapped keys 36 to 47 show a box";
    um.undo();
    EXPECT_EQ(buffer->toBase64String(), "");

    // a click opens the chooser; its file loads
    ChooserAnswer answer;
    answer.answer = sfz;
    // The answer is a local object, so the previous presenter must be put back before it goes out
    // of scope. The pump in between gives the click's work time to run.
    auto* previous = DialogPresenter::setCurrent(&answer);
    target.mouseDown(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f,
                                      0.0f, &target, &target, juce::Time(), {}, juce::Time(), 1, false));
    pumpMessages();
    DialogPresenter::setCurrent(previous);
    EXPECT_EQ(answer.title, "Load SFZ file");
    EXPECT_EQ(answer.wildcard, "*.sfz");
    EXPECT_EQ(buffer->toBase64String(), "{XYZ::SFZ}" + sfz.getFullPathName());
}

// The audio-file slots that modules make take sample-map and SFZ references,
// whichever storage holds the module's data.
TEST_F(XYZProvidersTest, ModuleSlotsTakeSampleMapAndSfzReferences)
{
    const auto wav = writeWav("slot.wav", 300);
    auto sfz = folder.getChildFile("slot.sfz");
    sfz.replaceWithText("<region> sample=slot.wav lokey=36 hikey=47\n");
    const juce::String refs[] = {"{XYZ::SFZ}" + sfz.getFullPathName(), writeMap({sample(wav, {{"LoKey", 36}})})};

    data_test::SampleModule single(&mc, "single");
    data_test::StaticModule fixed(&mc, "fixed", 0, 0, 1, 0);
    data_test::DynamicModule dynamic(&mc, "dynamic");

    // The pointers belong to the modules, which register the providers themselves: this test
    // doesn't register them for any slot.
    MultiChannelAudioBuffer* slots[] = {&single.getBuffer(), fixed.getAudioFile(0), dynamic.getAudioFile(0)};

    for (auto* slot : slots)
    {
        ASSERT_NE(slot, nullptr);

        for (const auto& ref : refs)
        {
            EXPECT_TRUE(slot->fromBase64String(ref)) << ref;
            // The second reference goes into the same slot, so a size of 1 also shows that a load
            // replaces the earlier items instead of adding to them.
            ASSERT_EQ(slot->getXYZItems().size(), 1) << ref;
            EXPECT_EQ(slot->getXYZItems().getReference(0).keyRange.getStart(), 36);
            EXPECT_EQ(slot->getXYZItems().getReference(0).data->buffer.getNumSamples(), 300);
        }
    }
}

} // namespace
} // namespace runa
