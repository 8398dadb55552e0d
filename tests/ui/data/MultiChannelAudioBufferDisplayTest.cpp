/*
 * Drives the audio buffer display and the editor that wraps it the way a user would: dropping
 * files, double-clicking, trimming the range and picking a provider, with real WAV files in a
 * temporary folder. The results are read back from the shared MultiChannelAudioBuffer, its undo
 * manager, component bounds and rendered pixels. Because the display updates partly through the
 * message loop, some tests run that loop before they look.
 */
#include "ui/data/MultiChannelAudioBufferDisplay.h"

#include "tests/ui/data/EditorTestEvents.h"

#include <gtest/gtest.h>

#include <cmath>

namespace runa
{
namespace
{

using SampleReference = MultiChannelAudioBuffer::SampleReference;

/** Plain file paths as references. */
struct FileProvider : public MultiChannelAudioBuffer::DataProvider
{
    FileProvider() { formatManager.registerBasicFormats(); }

    SampleReference::Ptr loadFile(const juce::String& ref) override
    {
        if (ref.isEmpty())
            return nullptr;

        return loadAbsoluteFile(juce::File(ref), ref);
    }

    // A relative path gives an empty File, since a JUCE File has to be built from an absolute one.
    juce::File parseFileReference(const juce::String& ref) const override
    {
        return juce::File::isAbsolutePath(ref) ? juce::File(ref) : juce::File();
    }
};

// Writes a 16-bit sine that fades to zero, with a different pitch for each channel so that the
// channels can be told apart in a picture. The writer takes over the released stream and completes
// the file when it is destroyed at the end of the function.
void writeWav(const juce::File& f, int numSamples, int numChannels)
{
    f.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> w(
        wav.createWriterFor(f.createOutputStream().release(), 44100.0, (unsigned)numChannels, 16, {}, 0));
    juce::AudioSampleBuffer b(numChannels, numSamples);

    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            b.setSample(c, i,
                        0.7f * std::sin((float)i * (0.002f + 0.001f * (float)c)) * (1.0f - (float)i / numSamples));

    w->writeFromAudioSampleBuffer(b, 0, numSamples);
}

// Gives each test a folder with two audio files of different length and channel count, so that a
// sample count alone tells which one is loaded: 2000 for the first, 3000 for the second. Members
// are destroyed in reverse order, so the display goes before the fixture's reference to the
// buffer, and that before the undo manager the buffer was given.
struct DisplayFixture : public ::testing::Test
{
    void SetUp() override
    {
        // The temporary file's unique path serves as a directory name, which is why TearDown
        // deletes it recursively.
        folder = tmp.getFile();
        folder.createDirectory();
        first = folder.getChildFile("first.WAV");
        second = folder.getChildFile("second.wav");
        writeWav(first, 2000, 2);
        writeWav(second, 3000, 1);
        folder.getChildFile("notes.txt").replaceWithText("x");

        buffer = new MultiChannelAudioBuffer();
        buffer->setProvider(new FileProvider());
        buffer->setUndoManager(&um);
        display.setSize(600, 150);
        display.setAudioFile(buffer.get());
    }

    void TearDown() override { folder.deleteRecursively(); }

    juce::TemporaryFile tmp;
    juce::File folder, first, second;
    juce::UndoManager um;
    MultiChannelAudioBuffer::Ptr buffer;
    MultiChannelAudioBufferDisplay display;
};

TEST_F(DisplayFixture, OnlySingleAbsoluteAudioFilesAreAccepted)
{
    const auto lossless = folder.getChildFile("third.rlac");
    const auto monolith = folder.getChildFile("Piano.ch2");
    lossless.replaceWithText("x");
    monolith.replaceWithText("x");
    const auto unknown = folder.getChildFile("Piano.ch6");
    unknown.replaceWithText("x");

    // A drag is accepted for one existing file, given by its absolute path, with a known audio
    // extension. The content doesn't count, as the .rlac and .ch2 files hold just a letter; .ch6
    // is refused although .ch2 is accepted.
    const std::pair<juce::StringArray, bool> cases[] = {
        {{first.getFullPathName()}, true},
        {{lossless.getFullPathName()}, true},
        {{monolith.getFullPathName()}, true},
        {{unknown.getFullPathName()}, false},
        {{first.getFullPathName(), second.getFullPathName()}, false},
        {{folder.getChildFile("notes.txt").getFullPathName()}, false},
        {{"first.WAV"}, false},
        {{folder.getChildFile("gone.wav").getFullPathName()}, false},
    };

    for (const auto& [files, accepted] : cases)
        EXPECT_EQ(display.isInterestedInFileDrag(files), accepted) << files.joinIntoString(",");
}

TEST(MultiChannelAudioBufferDisplay, FileNameIsTheLastPart)
{
    // The name starts after the last slash, or after the closing brace of a wildcard when no slash
    // follows.
    const std::pair<const char*, const char*> cases[] = {
        {"{XYZ::SampleMap}a\\b/c.wav", "c.wav"},
        {"{PROJECT_FOLDER}loop.wav", "loop.wav"},
        {"/abs/path/file.aif", "file.aif"},
        {"plain.wav", "plain.wav"},
    };

    for (const auto& [ref, shown] : cases)
        EXPECT_EQ(MultiChannelAudioBufferDisplay::getFileNameToShow(ref), shown) << ref;
}

TEST_F(DisplayFixture, DropChooserAndClearAreUndoSteps)
{
    um.beginNewTransaction();
    display.filesDropped({first.getFullPathName()}, 0, 0);
    EXPECT_EQ(buffer->getBuffer().getNumSamples(), 2000);
    EXPECT_FALSE(buffer->isLoadWithUndo()) << "undo only for the load itself";

    // A new transaction before each action keeps the steps apart; otherwise the undo manager would
    // join them and one undo would revert several.
    um.beginNewTransaction();
    display.filesDropped({second.getFullPathName()}, 0, 0);
    um.beginNewTransaction();
    display.mouseDoubleClick(editor_test::mouseAt(display, {10.0f, 10.0f}));
    EXPECT_TRUE(buffer->isEmpty());

    // The first undo takes back the clearing and brings the second file again, the next one
    // returns to the first file.
    ASSERT_TRUE(um.undo());
    EXPECT_EQ(buffer->getBuffer().getNumSamples(), 3000);
    ASSERT_TRUE(um.undo());
    EXPECT_EQ(buffer->toBase64String(), first.getFullPathName());
    EXPECT_EQ(buffer->getBuffer().getNumSamples(), 2000);
}

TEST_F(DisplayFixture, AreaFollowsTheUsedRangeAndTrimsIt)
{
    display.filesDropped({first.getFullPathName()}, 0, 0);
    // Lets pending updates arrive before the sample area is looked up.
    editor_test::runMessageLoop(20);
    auto* area = display.getSampleArea(0);
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->getSampleRange(), juce::Range<int>(0, 2000));
    EXPECT_EQ(area->getBounds(), juce::Rectangle<int>(0, 0, 600, 150));

    area->setSampleRange({500, 1500});
    // The test calls the callback itself, as a finished drag would: the area's range becomes the
    // buffer's, and 500 to 1500 leaves 1000 samples.
    display.rangeChanged(&display, 0);
    EXPECT_EQ(buffer->getCurrentRange(), juce::Range<int>(500, 1500));
    EXPECT_EQ(buffer->getBuffer().getNumSamples(), 1000);
}

TEST_F(DisplayFixture, LoopMarkersOnlyForAShorterLoop)
{
    display.filesDropped({first.getFullPathName()}, 0, 0);
    EXPECT_FALSE(display.isShowingLoop());

    buffer->setLoopRange({200, 800}, true);
    // Called by hand so that the markers are worked out again with the new loop.
    display.bufferWasLoaded();
    EXPECT_TRUE(display.isShowingLoop());
}

TEST(MultiChannelAudioBufferDisplay, LoopMarkersNeedALoopThatIsAStrictPartOfTheRange)
{
    using R = juce::Range<int>;
    // A loop counts when the part of it inside the range is neither empty nor the whole range. So
    // 500..2000 in 0..1000 passes, as 500..1000 remains, while -50..2000 covers everything and
    // 1000..1200 leaves nothing.
    const std::tuple<R, R, bool> cases[] = {
        {{100, 200}, {0, 1000}, true},    {{0, 1000}, {0, 1000}, false},   {{300, 300}, {0, 1000}, false},
        {{1000, 1200}, {0, 1000}, false}, {{-50, 2000}, {0, 1000}, false}, {{500, 2000}, {0, 1000}, true},
        {{-50, 500}, {0, 1000}, true},
    };

    for (const auto& [loop, range, expected] : cases)
        EXPECT_EQ(MultiChannelAudioBufferDisplay::isStrictPartOf(loop, range), expected)
            << loop.getStart() << ".." << loop.getEnd();
}

TEST_F(DisplayFixture, HintOnlyWhenEmptyAndWideEnough)
{
    // The image starts fully transparent, so alpha at its centre can only come from what
    // paintOverChildren draws.
    const auto hintPixels = [this](int width)
    {
        display.setSize(width, 150);
        juce::Image img(juce::Image::ARGB, width, 150, true);
        juce::Graphics g(img);
        display.paintOverChildren(g);
        return img.getPixelAt(width / 2, 75).getAlpha();
    };

    EXPECT_GT(hintPixels(600), 0);
    EXPECT_EQ(hintPixels(200), 0) << "narrower than the text";

    display.filesDropped({first.getFullPathName()}, 0, 0);
    EXPECT_EQ(hintPixels(600), 0);
}

/** A provider of the given id; "Map" brings its own editor. */
struct NamedProvider : public MultiChannelAudioBuffer::XYZProviderBase
{
    struct Editor : public juce::Component, public ComplexDataUIBase::EditorBase
    {
        void setComplexDataUIBase(ComplexDataUIBase*) override {}
    };

    NamedProvider(const juce::Identifier& i) : XYZProviderBase(new MultiChannelAudioBuffer::XYZPool()), id(i) {}

    juce::Identifier getId() const override { return id; }
    bool parse(const juce::String&, juce::Array<MultiChannelAudioBuffer::XYZItem>&) override { return true; }
    MultiChannelAudioBuffer::DataProvider::Ptr getDataProvider() override { return nullptr; }

    // A null result means the provider has no editor of its own, and the surrounding editor then
    // has to fall back to another one.
    ComplexDataUIBase::EditorBase* createEditor(MultiChannelAudioBuffer*) override
    {
        return id == juce::Identifier("Map") ? new Editor() : nullptr;
    }

    juce::Identifier id;
};

TEST_F(DisplayFixture, ProviderChoiceSwapsTheInnerEditor)
{
    for (const auto* id : {"Map", "List"})
        buffer->registerXYZProvider(id, [id]() { return new NamedProvider(id); });

    XYZMultiChannelAudioBufferEditor e;
    e.setSize(300, 150);
    e.setComplexDataUIBase(buffer.get());

    const auto& buttons = e.getButtons();
    // One button for the plain sample comes before the two registered providers. They share the
    // 300 pixels equally, 100 each, in a strip 24 high that leaves 126 of the 150 for the inner
    // editor.
    ASSERT_EQ(buttons.size(), 3);
    EXPECT_EQ(buttons[0]->getButtonText(), "Single Sample");
    EXPECT_TRUE(buttons[0]->getToggleState());
    EXPECT_EQ(buttons[1]->getBounds(), juce::Rectangle<int>(100, 0, 100, 24));
    EXPECT_NE(dynamic_cast<MultiChannelAudioBufferDisplay*>(e.getInnerEditor()), nullptr);
    EXPECT_EQ(e.getInnerEditor()->getBounds(), juce::Rectangle<int>(0, 24, 300, 126));

    // Index 1 is "Map" with its own editor, 2 is "List" without one, and 0 goes back to the plain
    // sample, which must also end the XYZ mode.
    const std::pair<int, bool> choices[] = {{1, true}, {2, false}, {0, false}};

    for (const auto& [index, ownEditor] : choices)
    {
        e.buttonClicked(buttons[index]);
        EXPECT_EQ(dynamic_cast<NamedProvider::Editor*>(e.getInnerEditor()) != nullptr, ownEditor) << index;
        EXPECT_EQ(buffer->isXYZ(), index != 0) << index;
    }

    editor_test::savePicture(e, "xyz_strip.png");
}

/** Pictures to look at, written to the pictures folder (test::pictureFile). */
TEST_F(DisplayFixture, PicturesOfTheDisplay)
{
    // Replaces the fixture's short file with a longer one before it is loaded.
    writeWav(first, 100000, 2);
    display.filesDropped({first.getFullPathName()}, 0, 0);
    buffer->setLoopRange({20000, 70000}, true);
    display.bufferWasLoaded();
    display.setPlaybackPosition(0.4);

    // The waveform isn't ready right after loading, so this polls for it; the limit of 300 rounds
    // keeps a failed load from hanging the test.
    for (int i = 0; i < 300 && display.getThumbnail().getWaveform(false).isEmpty(); ++i)
        editor_test::runMessageLoop(10);

    editor_test::runMessageLoop(20);
    const auto img = editor_test::savePicture(display, "buffer_display.png");
    EXPECT_EQ(img.getWidth(), 600);

    MultiChannelAudioBufferDisplay empty;
    empty.setSize(600, 150);
    editor_test::savePicture(empty, "buffer_display_empty.png");
}

} // namespace
} // namespace runa
