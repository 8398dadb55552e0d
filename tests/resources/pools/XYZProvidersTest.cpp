#include "resources/pools/XYZSFZProvider.h"

#include "core/platform/Platform.h"
#include "frontend/MainController.h"
#include "frontend/SampleManager.h"
#include "resources/files/FrontendHandler.h"
#include "resources/pools/ModulatorSamplerSoundPool.h"
#include "resources/pools/PoolCollection.h"
#include "tests/modules/sampler/RlacTestHelpers.h"

#include "tests/TemporaryFolder.h"
#include "ui/data/XYZSampleMapEditor.h"

#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

namespace runa
{
namespace
{

struct XYZProvidersTest : public ::testing::Test
{
    void SetUp() override
    {
        folder = test::uniqueTempFolder("XYZProvidersTest");
        folder.createDirectory();
        buffer = new MultiChannelAudioBuffer();
        XYZSFZProvider::registerProviders(*buffer, &mc);
    }

    void TearDown() override
    {
        buffer = nullptr;
        folder.deleteRecursively();
    }

    // A stereo ramp: sample i holds i / 10000 on the left and -i / 10000 on the right.
    juce::File writeWav(const juce::String& name, int length)
    {
        auto file = folder.getChildFile(name);
        auto* out = file.createOutputStream().release();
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

    juce::ValueTree sample(const juce::File& f, std::initializer_list<std::pair<const char*, juce::var>> properties)
    {
        juce::ValueTree s("sample");
        s.setProperty("FileName", f.getFullPathName(), nullptr);

        for (const auto& p : properties)
            s.setProperty(p.first, p.second, nullptr);

        return s;
    }

    juce::String writeMap(std::initializer_list<juce::ValueTree> samples, int saveMode = 0)
    {
        juce::ValueTree map("samplemap");
        map.setProperty("ID", "test", nullptr);
        map.setProperty("SaveMode", saveMode, nullptr);

        for (const auto& s : samples)
            map.appendChild(s, nullptr);

        auto f = folder.getChildFile("map" + juce::String(++mapCount) + ".xml");
        map.createXml()->writeTo(f);
        return "{XYZ::SampleMap}" + f.getFullPathName();
    }

    const juce::Array<MultiChannelAudioBuffer::XYZItem>& items() const { return buffer->getXYZItems(); }

    MainController mc;
    juce::File folder;
    MultiChannelAudioBuffer::Ptr buffer;
    int mapCount = 0;
};

TEST_F(XYZProvidersTest, BothProvidersAreOffered)
{
    const auto ids = buffer->getAvailableXYZProviders();
    EXPECT_TRUE(ids.contains("SampleMap"));
    EXPECT_TRUE(ids.contains("SFZ"));
}

TEST_F(XYZProvidersTest, SampleMapItemsShareUnchangedAudio)
{
    const auto wav = writeWav("a.wav", 1000);
    const auto ref = writeMap({sample(wav, {{"LoKey", 60}, {"HiKey", 64}, {"LoVel", 0}, {"HiVel", 127}, {"Root", 62}}),
                               sample(wav, {{"LoKey", 70}, {"HiKey", 65}, {"Root", 70}, {"Pitch", 50}, {"RRGroup", 2}}),
                               sample(wav, {{"Volume", -100}})});

    ASSERT_TRUE(buffer->fromBase64String(ref));
    EXPECT_EQ(buffer->getCurrentXYZId(), juce::Identifier("SampleMap"));
    ASSERT_EQ(items().size(), 3);

    const auto& a = items().getReference(0);
    const auto& b = items().getReference(1);
    EXPECT_EQ(a.keyRange, juce::Range<int>(60, 65));
    EXPECT_EQ(a.veloRange, juce::Range<int>(0, 128));
    EXPECT_DOUBLE_EQ(a.root, 62.0);
    EXPECT_EQ(b.keyRange, juce::Range<int>(70, 70)) << "HiKey below LoKey";
    EXPECT_DOUBLE_EQ(b.root, 69.5);
    EXPECT_EQ(b.rrGroup, 2);

    // the file was read once, and only the muted sample has audio of its own
    EXPECT_EQ(a.data.get(), b.data.get());
    EXPECT_NE(items().getReference(2).data.get(), a.data.get());
    EXPECT_FLOAT_EQ(a.data->buffer.getSample(0, 500), 0.05f);
    EXPECT_FLOAT_EQ(items().getReference(2).data->buffer.getMagnitude(0, 1000), 0.0f);
    EXPECT_EQ(a.data->buffer.getNumSamples(), 1000);
}

TEST_F(XYZProvidersTest, RangeLoopAndCrossfadeAreBakedIn)
{
    const auto wav = writeWav("b.wav", 2000);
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
    ASSERT_EQ(a.buffer.getNumSamples(), 1000);
    EXPECT_EQ(a.loopRange, juce::Range<int>(500, 900));
    EXPECT_NEAR(a.buffer.getMagnitude(0, 0, 1000), 0.0f, 1.0e-6f) << "panned hard right";

    // before the fade the right channel is the ramp, times sqrt 2 for the pan
    const float g = std::sqrt(2.0f);
    EXPECT_NEAR(a.buffer.getSample(1, 700), -0.08f * g, 1.0e-5f);

    // at the fade's middle: half the loop-end audio plus half the audio before the loop start
    const int i = 850;
    const float fadeOut = 1.0f - 50.0f / 100.0f;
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
    ASSERT_EQ(mc.getSampleManager().getProjectHandler().getSubDirectory(FileHandlerBase::Samples), samples);

    const auto data = test::writeRlac(all);
    ASSERT_TRUE(samples.getChildFile("Strings_Mono.ch1").replaceWithData(data.getData(), data.getSize()));

    juce::ValueTree map("samplemap");
    map.setProperty("ID", "Strings/Mono", nullptr);
    map.setProperty("SaveMode", 2, nullptr);

    for (int i = 0; i < 2; ++i)
    {
        juce::ValueTree s("sample");
        s.setProperty("FileName", "{PROJECT_FOLDER}s" + juce::String(i) + ".wav", nullptr);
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
    ASSERT_EQ(b.buffer.getNumSamples(), 800) << "cut once";
    EXPECT_EQ(b.loopRange, juce::Range<int>(200, 700));
    EXPECT_NEAR(b.buffer.getSample(0, 10), 0.5f, 1e-4f);
    EXPECT_NEAR(b.buffer.getSample(0, 650), 0.5f, 1e-4f) << "a long fade is limited to the loop";

    auto* pool = mc.getSampleManager().getProjectHandler().getPoolCollection()->getSamplerSoundPool();
    EXPECT_NE(pool->findMonolithInfo("Strings/Mono"), nullptr);

    // without its files the map loads nothing
    buffer = new MultiChannelAudioBuffer();
    XYZSFZProvider::registerProviders(*buffer, &mc);
    pool->releaseUnusedMonolithInfos();
    samples.getChildFile("Strings_Mono.ch1").deleteFile();
    auto xyz = mc.getSampleManager().getXYZPool();

    while (xyz->getNumSamples() > 0)
        xyz->removeSample(xyz->getSample(0));

    EXPECT_FALSE(buffer->fromBase64String("{XYZ::SampleMap}" + f.getFullPathName()));
    EXPECT_EQ(items().size(), 0);
    link.deleteFile();
}

TEST_F(XYZProvidersTest, UnresolvedReferencesLoadNothing)
{
    const auto missing = folder.getChildFile("missing.wav");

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
    folder.getChildFile("sub").createDirectory();
    writeWav("sub/high.wav", 400);

    auto sfz = folder.getChildFile("inst.sfz");
    sfz.replaceWithText("<group>\n<region> sample=low.wav lokey=36 hikey=47 pitch_keycenter=40\n"
                        "<region> sample=sub\\high.wav key=60 offset=100 volume=-6\n");

    ASSERT_TRUE(buffer->fromBase64String("{XYZ::SFZ}" + sfz.getFullPathName()));
    EXPECT_EQ(buffer->getCurrentXYZId(), juce::Identifier("SFZ"));
    ASSERT_EQ(items().size(), 2);
    EXPECT_EQ(items().getReference(0).keyRange, juce::Range<int>(36, 48));
    EXPECT_DOUBLE_EQ(items().getReference(0).root, 40.0);
    EXPECT_EQ(items().getReference(0).data->buffer.getNumSamples(), 300);
    EXPECT_EQ(items().getReference(1).keyRange, juce::Range<int>(60, 61));
    EXPECT_EQ(items().getReference(1).data->buffer.getNumSamples(), 300);
    EXPECT_NEAR(items().getReference(1).data->buffer.getSample(0, 0), 0.01f * std::pow(10.0f, -6.0f / 20.0f), 1.0e-6f);

    // a parsing error or a missing sample leaves the host running and reports no load
    auto invalid = folder.getChildFile("invalid.sfz");
    invalid.replaceWithText("<group>\n<region> sample=low.wav\n#define $X 1\n");
    EXPECT_FALSE(buffer->fromBase64String("{XYZ::SFZ}" + invalid.getFullPathName()));

    auto broken = folder.getChildFile("broken.sfz");
    broken.replaceWithText("<region> sample=nothing.wav\n");
    EXPECT_FALSE(buffer->fromBase64String("{XYZ::SFZ}" + broken.getFullPathName()));
}

TEST_F(XYZProvidersTest, TheProvidersEditorsMapTheSamplesAndTakeSfzDrops)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const auto wav = writeWav("a.wav", 100);
    ASSERT_TRUE(buffer->fromBase64String(
        writeMap({sample(wav, {{"LoKey", 0}, {"HiKey", 63}, {"LoVel", 64}, {"HiVel", 127}}),
                  sample(wav, {{"LoKey", 64}, {"HiKey", 64}, {"LoVel", 0}, {"HiVel", 127}})})));

    std::unique_ptr<ComplexDataUIBase::EditorBase> base(buffer->createEditor());
    auto* mapEditor = dynamic_cast<XYZSampleMapEditor*>(base.get());
    ASSERT_NE(mapEditor, nullptr);
    EXPECT_FALSE(mapEditor->acceptsSfzFiles());
    mapEditor->setSize(256, 128);
    EXPECT_EQ(mapEditor->getItemBounds(0), juce::Rectangle<float>(0.0f, 0.0f, 128.0f, 64.0f));
    EXPECT_EQ(mapEditor->getItemBounds(1), juce::Rectangle<float>(128.0f, 0.0f, 2.0f, 128.0f)) << "one key";
    EXPECT_TRUE(mapEditor->getItemBounds(2).isEmpty());
    EXPECT_EQ(mapEditor->getTextToShow(), "map1.xml");

    auto sfz = folder.getChildFile("inst.SFZ");
    sfz.replaceWithText("<region> sample=a.wav lokey=36 hikey=47\n");
    const auto text = folder.getChildFile("notes.txt");
    text.replaceWithText("x");

    juce::UndoManager um;
    buffer->setUndoManager(&um);
    ASSERT_TRUE(buffer->fromBase64String("{XYZ::SFZ}" + sfz.getFullPathName()));
    base.reset(buffer->createEditor());
    auto* sfzEditor = dynamic_cast<XYZSampleMapEditor*>(base.get());
    ASSERT_NE(sfzEditor, nullptr);
    EXPECT_TRUE(sfzEditor->acceptsSfzFiles());

    struct Drop
    {
        juce::StringArray files;
        bool accepted;
    };

    const Drop drops[] = {
        {{sfz.getFullPathName()}, true},
        {{sfz.getFullPathName(), sfz.getFullPathName()}, false},
        {{"inst.sfz"}, false},
        {{text.getFullPathName()}, false},
        {{folder.getChildFile("missing.sfz").getFullPathName()}, false},
    };

    for (const auto& d : drops)
        EXPECT_EQ(sfzEditor->isInterestedInFileDrag(d.files), d.accepted) << d.files.joinIntoString(" ");

    // a drop is one undo step; the editor follows the load
    buffer->fromBase64String({});
    EXPECT_EQ(sfzEditor->getTextToShow(), "Drop SFZ file here");
    um.clearUndoHistory();
    sfzEditor->filesDropped({sfz.getFullPathName()}, 0, 0);
    EXPECT_EQ(buffer->toBase64String(), "{XYZ::SFZ}" + sfz.getFullPathName());
    EXPECT_EQ(sfzEditor->getTextToShow(), "inst.SFZ");
    um.undo();
    EXPECT_EQ(buffer->toBase64String(), "");

    sfzEditor->setSize(256, 128);
    buffer->fromBase64String("{XYZ::SFZ}" + sfz.getFullPathName());
    juce::Image img(juce::Image::ARGB, 256, 128, true);
    {
        juce::Graphics g(img);
        sfzEditor->paintEntireComponent(g, false);
    }
    const auto out = juce::File::getSpecialLocation(juce::File::currentExecutableFile).getSiblingFile("sfz_editor.png");
    out.deleteFile();
    juce::FileOutputStream stream(out);
    EXPECT_TRUE(juce::PNGImageFormat().writeImageToStream(img, stream));
    EXPECT_NE(img.getPixelAt(80, 120), img.getPixelAt(200, 120)) << "the mapped keys 36 to 47 show a box";
}

} // namespace
} // namespace runa
