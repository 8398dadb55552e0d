// Tables, slider packs, images and viewports: their data binding through the
// interpreter and what their widgets show.

#include "modules/data/ProcessorWithDynamicExternalData.h"
#include "modules/modulators/VelocityModulator.h"
#include "modules/sampler/ModulatorSampler.h"
#include "modules/synth/ModulatorSynthChain.h"
#include "scripting/api/ScriptTableData.h"
#include "scripting/components/ScriptAudioWaveform.h"
#include "scripting/components/ScriptImage.h"
#include "scripting/components/ScriptSliderPack.h"
#include "scripting/components/ScriptTable.h"
#include "scripting/components/ScriptedViewport.h"
#include "scripting/graphics/ScriptedLookAndFeelLaf.h"
#include "scripting/wrappers/AudioWaveformWrapper.h"
#include "scripting/wrappers/ImageWrapper.h"
#include "scripting/wrappers/SliderPackWrapper.h"
#include "scripting/wrappers/TableWrapper.h"
#include "scripting/wrappers/ViewportWrapper.h"
#include "tests/AllocationCounting.h"
#include "tests/RenderedImage.h"
#include "tests/modules/modulators/TestModulators.h"
#include "tests/scripting/wrappers/WidgetTestHelpers.h"
#include "tests/ui/laf/LookPictures.h"
#include "ui/data/MultiChannelAudioBuffer.h"
#include "ui/data/MultiChannelAudioBufferDisplay.h"
#include "ui/data/SamplerSoundWaveform.h"
#include "ui/data/SliderPack.h"
#include "ui/data/SliderPackData.h"
#include "ui/data/Table.h"
#include "ui/frontend/ImageComponentWithMouseCallback.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace runa
{
namespace
{

using ScriptTableType = ScriptingApi::Content::ScriptTable;
using ScriptSliderPackType = ScriptingApi::Content::ScriptSliderPack;
using ScriptImageType = ScriptingApi::Content::ScriptImage;
using ScriptViewportType = ScriptingApi::Content::ScriptedViewport;
namespace W = ScriptCreatedComponentWrappers;

// Adds what the data widgets need: typed access to components and wrappers, modules in the
// processor tree for them to connect to, and picture and tone files in a folder of the test's own.
class DataWrapperTest : public test::WidgetWrapperTest
{
protected:
    // The body runs before the base fixture is torn down, so the files go while the content and
    // the modules still exist.
    ~DataWrapperTest() override { folder.deleteRecursively(); }

    // Null for an unknown name as well as for a component of another type.
    template <typename T>
    T* typed(const char* name)
    {
        return dynamic_cast<T*>(component(name));
    }

    // Finds the wrapper that is both of type T and built for the named component. Null means that
    // the component has no wrapper of that type. The content must be open, since the wrappers are
    // read from it.
    template <typename T>
    T* wrapperOf(const char* name)
    {
        auto* sc = component(name);

        for (int i = 0; i < contentComponent->getNumWrappers(); ++i)
            if (auto* w = dynamic_cast<T*>(contentComponent->getWrapper(i));
                w != nullptr && w->getScriptComponent() == sc)
                return w;

        return nullptr;
    }

    // Makes later compiles and lookups use a fresh processor. The counter keeps the names apart:
    // Interface1, Interface2 and so on. A content component opened earlier still shows the old
    // processor, so open() has to follow if widgets are wanted.
    void useNewProcessor()
    {
        processor = new JavascriptMidiProcessor(&mc, "Interface" + juce::String(++numProcessors));
        mc.getChain().getMidiProcessorChain()->getHandler()->add(processor, nullptr);
    }

    // Scripts reach this module by its name, 'Vel', as a processorId.
    VelocityModulator* addVelocityModulator()
    {
        auto* m = new VelocityModulator(&mc, "Vel", 256, Modulation::GainMode);
        mc.getChain().getGainChain()->getHandler()->add(m, nullptr);
        return m;
    }

    /** A widget painted alone over an opaque background. */
    static juce::Image paintOver(juce::Component& c, juce::Colour background)
    {
        juce::Image img(juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
        juce::Graphics g(img);
        // The background goes in first, so translucent parts blend with a known colour and pixels
        // can be compared exactly.
        g.fillAll(background);
        // Passing false keeps the component's own alpha in effect, which the fading test for
        // images relies on.
        c.paintEntireComponent(g, false);
        return img;
    }

    juce::File writeImage(const juce::String& name, juce::Colour colour, int w, int h)
    {
        juce::Image img(juce::Image::ARGB, w, h, true);
        juce::Graphics(img).fillAll(colour);
        folder.createDirectory();
        auto f = folder.getChildFile(name);
        // A JUCE file stream appends to an existing file, so an old picture of that name has to go
        // first.
        f.deleteFile();
        juce::FileOutputStream out(f);
        juce::PNGImageFormat().writeImageToStream(img, out);
        return f;
    }

    /** A tiny mono sine file of 4000 samples at 44.1 kHz. */
    juce::File writeTone(const juce::String& name, int numSamples = 4000)
    {
        folder.createDirectory();
        const auto wav = folder.getChildFile(name);
        juce::AudioBuffer<float> audio(1, numSamples);

        // One cycle takes 2 pi / 0.05, about 126 samples, which is roughly 351 Hz at 44.1 kHz,
        // with a peak of 0.5.
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample(0, i, 0.5f * std::sin(0.05f * static_cast<float>(i)));

        std::unique_ptr<juce::OutputStream> out(wav.createOutputStream());
        std::unique_ptr<juce::AudioFormatWriter> writer(
            juce::WavAudioFormat().createWriterFor(out.get(), 44100.0, 1, 16, {}, 0));

        if (writer != nullptr)
        {
            // A writer that was created owns the stream from then on, so the pointer gives it up
            // here; otherwise both would delete it. Without a writer the pointer keeps it and
            // closes the file.
            out.release();
            writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples());
        }

        return wav;
    }

    /** A sampler "Sampler" in the tree with one sound per file name. */
    ModulatorSampler* addSampler(const juce::StringArray& files)
    {
        // The sampler joins the tree before its map is loaded, and its name is what the scripts
        // set as processorId.
        auto* s = new ModulatorSampler(&mc, "Sampler", 4);
        mc.getChain().getHandler()->add(s, nullptr);
        s->getSampleMap()->load(makeMap(files));
        return s;
    }

    /** Sound i answers key 60 + i at its own pitch (so its short tone
        outlasts a block); a gate in the gain chain lets voices start. */
    ModulatorSampler* addPlayableSampler(const juce::StringArray& files)
    {
        // Starts with an empty map, because the key properties have to be in the tree before it is
        // loaded.
        auto* s = addSampler({});
        auto map = makeMap(files);

        for (int i = 0; i < map.getNumChildren(); ++i)
        {
            map.getChild(i).setProperty("LoKey", 60 + i, nullptr);
            map.getChild(i).setProperty("HiKey", 60 + i, nullptr);
            map.getChild(i).setProperty("Root", 60 + i, nullptr);
        }

        s->getSampleMap()->load(map);
        s->getGainChain()->getHandler()->add(new test::TestEnvelope(&mc, "Gate", 4, Modulation::GainMode), nullptr);
        // The block size of 512 matches the buffer that playNote renders. A 4000 sample tone lasts
        // about 4350 samples at 48 kHz, so it runs well past one block.
        s->prepareToPlay(48000.0, 512);
        return s;
    }

    /** Renders one block with a note-on; the block allocates nothing. */
    static void playNote(ModulatorSampler& s, int note, int eventId)
    {
        // The note is narrowed to 8 bits and the event id to 16, so callers must stay within those
        // ranges.
        RunaEvent e(RunaEvent::Type::NoteOn, static_cast<std::uint8_t>(note), 100, 1);
        e.setEventId(static_cast<std::uint16_t>(eventId));
        RunaEventBuffer events;
        events.addEvent(e);
        juce::AudioBuffer<float> out(2, 512);
        out.clear();

        // Created after the event and the output buffer, so that what they allocate isn't counted
        // and the figure belongs to renderBlock.
        test::ScopedAllocationCounter counter;
        s.renderBlock(out, events);
        EXPECT_EQ(counter.getNumAllocations(), 0);
    }

    /** A bare file name becomes a tone file in the test folder: sounds of missing files show nothing. */
    juce::ValueTree makeMap(const juce::StringArray& files)
    {
        juce::ValueTree map("samplemap");

        for (const auto& f : files)
        {
            juce::ValueTree sample("sample");
            sample.setProperty("FileName", juce::File::isAbsolutePath(f) ? f : writeTone(f).getFullPathName(), nullptr);
            sample.setProperty("SampleStart", 0, nullptr);
            // Covers a whole tone of the default length. A longer file, such as the one with 50000
            // samples, starts with its first 4000 in range.
            sample.setProperty("SampleEnd", 4000, nullptr);
            map.appendChild(sample, nullptr);
        }

        return map;
    }

    juce::File folder = test::uniqueTempFolder("data_wrappers");
    int numProcessors = 0;
};

TEST_F(DataWrapperTest, ATableFindsItsDataInOrder)
{
    auto* vel = addVelocityModulator();
    compileUi("const var T = Content.addTable('T', 0, 0); const var U = Content.addTable('U', 0, 100); var ref;");

    auto* t = typed<ScriptTableType>("T");
    auto* u = typed<ScriptTableType>("U");
    ASSERT_NE(t, nullptr);
    ASSERT_NE(u, nullptr);
    auto* moduleTable = vel->getTable(0);
    ASSERT_NE(moduleTable, nullptr);

    // One step: code to run, the component to look at afterwards and the data it should then use.
    struct Case
    {
        const char* code;
        ScriptTableType* component;
        ComplexDataUIBase* expected;
    };

    // The steps build on each other. Index 1 names no table of the module, so T has no data until
    // index 0 brings it back. A blank processorId returns T to its own table, referring to a text
    // leaves U's connection alone, and -1 cuts it.
    const Case cases[] = {
        {"", t, t->getOwnDataObject()},
        {"T.set('processorId', 'Vel')", t, moduleTable},
        {"T.set('tableIndex', 1)", t, nullptr},
        {"T.set('tableIndex', 0)", t, moduleTable},
        {"T.set('processorId', ' ')", t, t->getOwnDataObject()},
        {"T.connectToOtherTable('Vel', 0)", t, moduleTable},
        {"U.referToData(T)", u, moduleTable},
        {"U.referToData('x')", u, moduleTable},
        {"U.referToData(-1)", u, u->getOwnDataObject()},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.code);
        run(c.code);
        EXPECT_EQ(c.component->getCachedDataObject(), c.expected);
    }

    // the editor follows a replaced source
    open();
    run("U.referToData(T)");
    auto* w = wrapperOf<W::TableWrapper>("U");
    ASSERT_NE(w, nullptr);
    // U took over the module's table through T, so its editor shows that table and not one
    // belonging to T.
    EXPECT_EQ(w->getEditor()->getAttachedTable(), moduleTable);
    run("U.referToData(-1)");
    EXPECT_EQ(w->getEditor()->getAttachedTable(), u->getOwnDataObject());

    // the interface processor's slot 2 takes T's own table, and a reference to it follows
    run("ref = T.registerAtParent(2)");
    auto* ref = dynamic_cast<ScriptingObjects::ScriptTableData*>(evalVar("ref").getObject());
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(ref->getIndex(), 2);
    auto* slots = dynamic_cast<ProcessorWithDynamicExternalData*>(processor);
    ASSERT_NE(slots, nullptr);
    // The slot holds T's table object itself, not a copy, as the comparison of pointers shows.
    EXPECT_EQ(slots->getTable(2), t->getOwnDataObject());
    auto viaEngine = evalVar("Engine.createAndRegisterTableData(2)");
    auto* engineRef = dynamic_cast<ScriptingObjects::ScriptTableData*>(viaEngine.getObject());
    ASSERT_NE(engineRef, nullptr);
    EXPECT_EQ(engineRef->getDataObject(), t->getOwnDataObject()) << "the engine's references share the slot";
    // Registering also writes the slot's number into the component's own property.
    EXPECT_EQ(eval("T.get('tableIndex')"), "2");
    EXPECT_EQ(t->getCachedDataObject(), t->getOwnDataObject());
    run("U.referToData(ref)");
    EXPECT_EQ(u->getCachedDataObject(), t->getOwnDataObject());
    EXPECT_EQ(w->getEditor()->getAttachedTable(), t->getOwnDataObject());

    // a negative slot registers nothing
    const auto none = evalVar("T.registerAtParent(-1)");
    EXPECT_TRUE(none.isUndefined() || none.isVoid());
}

TEST_F(DataWrapperTest, TableContentTravelsAsDataAndResets)
{
    compileUi("const var T = Content.addTable('T', 0, 0); const var U = Content.addTable('U', 0, 100);");
    auto* t = typed<ScriptTableType>("T");
    auto* own = dynamic_cast<Table*>(t->getOwnDataObject());
    ASSERT_NE(own, nullptr);
    // A fresh table has two points, so these two make the four expected after the restore.
    own->addTablePoint(0.3f, 0.8f, 0.2f);
    own->addTablePoint(0.6f, 0.1f, 0.7f);

    const auto tree = t->exportAsValueTree();
    ASSERT_TRUE(tree.hasProperty("data"));

    auto* u = typed<ScriptTableType>("U");
    u->restoreFromValueTree(tree);
    auto* restored = dynamic_cast<Table*>(u->getOwnDataObject());
    EXPECT_EQ(restored->getNumPoints(), 4);
    EXPECT_EQ(restored->toBase64String(), own->toBase64String());
    // Compares between the points as well, at 0.45, so the curve has to match and not just the
    // number of points.
    EXPECT_FLOAT_EQ(u->getTableValue(0.45), t->getTableValue(0.45));

    // broken text from a preset leaves the curve as it was
    auto broken = tree.createCopy();
    broken.setProperty("data", "!!not base64", nullptr);
    u->restoreFromValueTree(broken);
    // Still the four points of the first restore, so a failed decode must not clear the table
    // before it gives up.
    EXPECT_EQ(restored->getNumPoints(), 4);

    // Back to the two points of a fresh table.
    u->resetValueToDefault();
    EXPECT_EQ(restored->getNumPoints(), 2);
}

TEST_F(DataWrapperTest, TheTableEditorFollowsItsComponent)
{
    compileUi("const var T = Content.addTable('T', 10, 10); T.set('width', 200); T.set('height', 100);"
              "T.set('bgColour', 0xFF204060); T.set('customColours', true);");
    open();
    auto* w = wrapperOf<W::TableWrapper>("T");
    ASSERT_NE(w, nullptr);
    auto* editor = w->getEditor();
    ASSERT_NE(editor, nullptr);

    // The flat design follows customColours, as switching that off further down shows.
    EXPECT_TRUE(editor->isUsingFlatDesign());
    EXPECT_FALSE(editor->showsValueLabel()) << "the wrapper shows the values in popups";
    EXPECT_EQ(editor->findColour(TableEditor::bgColour), juce::Colour(0xFF204060));
    EXPECT_EQ(paintOver(*editor, juce::Colours::white).getPixelAt(100, 4), juce::Colour(0xFF204060))
        << "the flat background in bgColour";

    run("T.set('customColours', false)");
    EXPECT_FALSE(editor->isUsingFlatDesign());

    // snap values arrive without another property change
    EXPECT_EQ(editor->snapX(96), 96);
    run("T.setSnapValues([0.5])");
    // The editor is 200 pixels wide, so the snap value 0.5 lies at x = 100 and draws in 96, four
    // pixels away.
    EXPECT_EQ(editor->snapX(96), 100);

    // a grabbed point shows its popup 20 pixels above it
    w->handleGrabbed({50, 40}, 0.25f, 0.5f);
    // The component's corner is added and the height taken off: x = 10 + 50 = 60 and y = 10 + 40 -
    // 20 = 30.
    EXPECT_EQ(w->getValuePopupPosition({10, 10, 200, 100}), juce::Point<int>(60, 30));
    EXPECT_EQ(w->getTextForValuePopup(), editor->defaultValueLabelText(0.25f, 0.5f));
    w->handleDragged({80, 70}, 0.4f, 0.3f);
    // With the corner at (0, 0) just the lift remains: 70 - 20 = 50.
    EXPECT_EQ(w->getValuePopupPosition({0, 0, 200, 100}), juce::Point<int>(80, 50));
    w->handleReleased();

    w->curveBent({30, 30}, 0.356f);
    // The text is the curve rounded to whole percents, 35.6 to 36, and unlike a grabbed point the
    // popup isn't lifted: it stays at (30, 30).
    EXPECT_EQ(w->getTextForValuePopup(), "36%");
    EXPECT_EQ(w->getValuePopupPosition({0, 0, 200, 100}), juce::Point<int>(30, 30));

    // The script function replaces the default text and gets both coordinates.
    run("T.setTablePopupFunction(function(x, y) { return 'at ' + x })");
    EXPECT_EQ(w->getTextFor(0.5f, 0.25f), "at 0.5");
}

TEST_F(DataWrapperTest, SliderPackCallsFollowTheirFlags)
{
    // The callback appends each value it gets and a semicolon, so the log shows the number of
    // calls as well as their values.
    struct Case
    {
        const char* code;
        const char* expectedCalls;
        const char* expectedValues;
    };

    // A change to the whole pack reports -1 in place of a slider index. An array shorter than the
    // pack leaves the remaining sliders as they were, so the third value stays at 1.0. Setting
    // slider 3 touches none of the three values read here and logs nothing.
    const Case cases[] = {
        {"S.setAllValues(0.5)", "-1;", "0.5 0.5 0.5"},
        {"S.setAllValueChangeCausesCallback(false); S.setAllValues(0.5)", "", "0.5 0.5 0.5"},
        {"S.setAllValues([0.1, 0.2])", "-1;", "0.1 0.2 1.0"},
        {"S.setSliderAtIndex(3, 0.7)", "", "1.0 1.0 1.0"},
        {"S.setAllValuesWithUndo([0.3, 0.4])", "-1;", "0.3 0.4 1.0"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.code);
        // a new component each time: packs keep their data over a recompile
        useNewProcessor();
        compileUi("const var S = Content.addSliderPack('S', 0, 0); S.set('saveInPreset', false); var calls = '';"
                  "inline function onS(c, v) { calls += v + ';'; } S.setControlCallback(onS);");
        run(c.code);
        EXPECT_EQ(eval("calls"), c.expectedCalls);
        // The first two values are rounded to one decimal, since 0.1 or 0.7 stored as a float
        // would print with a long tail. The third is 0.5 or 1.0 in these cases, which a float
        // holds exactly.
        EXPECT_EQ(eval("Math.round(S.getSliderValueAt(0) * 10) / 10 + ' ' + Math.round(S.getSliderValueAt(1) * 10) / 10"
                       " + ' ' + S.getSliderValueAt(2)"),
                  c.expectedValues);
    }

    // the pack's own slider change runs the callback directly with its index
    compileUi("const var S = Content.addSliderPack('S', 0, 0); var calls = '';"
              "inline function onS(c, v) { calls += v + ';'; } S.setControlCallback(onS);");
    auto* data = typed<ScriptSliderPackType>("S")->getSliderPackData();
    // The notification is asynchronous, so the callback runs while the message loop is pumped
    // below.
    data->setValue(5, 0.25f, juce::sendNotificationAsync, true);
    runMessageLoop(300);
    EXPECT_EQ(eval("calls"), "5;");
}

TEST_F(DataWrapperTest, TheSliderPackEditorShowsItsData)
{
    compileUi("const var S = Content.addSliderPack('S', 0, 0); S.set('sliderAmount', 4); S.set('width', 200);"
              "S.set('height', 100); S.set('itemColour', 0xFFFF0000); S.set('saveInPreset', false);"
              "S.setAllValues([0.25, 0.5, 0.75, 1.0]);");
    open();
    auto* w = wrapperOf<W::SliderPackWrapper>("S");
    ASSERT_NE(w, nullptr);
    auto* editor = w->getEditor();
    ASSERT_NE(editor, nullptr);
    // Gives pending updates time to reach the editor before its sliders are counted.
    runMessageLoop(200);
    ASSERT_EQ(editor->getNumSliders(), 4);

    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(editor->getSlider(i)->findColour(juce::Slider::thumbColourId), juce::Colour(0xFFFF0000)) << i;
        // Multiples of 0.25 are exact in floating point, so no tolerance is needed.
        EXPECT_DOUBLE_EQ(editor->getSlider(i)->getValue(), 0.25 * (i + 1)) << i;
    }

    run("S.set('itemColour', 0xFF00FF00)");

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(editor->getSlider(i)->findColour(juce::Slider::thumbColourId), juce::Colour(0xFF00FF00)) << i;

    // the full slider is drawn in itemColour at its foot
    const auto img = paintOver(*editor, juce::Colours::black);
    // Four sliders share 200 pixels, so the last one covers x from 150 to 200 and 175 is its
    // middle. Its value is 1.0, so the bar reaches from top to foot.
    const auto bar = img.getPixelAt(175, 95);
    // Limits instead of an exact colour leave room for the shading of the bar.
    EXPECT_GT(bar.getGreen(), 100) << bar.toDisplayString(true);
    EXPECT_LT(bar.getRed(), 60) << bar.toDisplayString(true);

    // a width array reaches the editor through the value update
    run("S.setWidthArray([0.0, 0.1, 0.2, 0.5, 1.0])");
    EXPECT_NEAR(editor->getSlider(3)->getWidth(), 100, 2);
    EXPECT_NEAR(editor->getSlider(0)->getWidth(), 20, 2);

    // one of another length is taken as well, without a word
    run("S.setWidthArray([0.0, 0.5, 1.0])");
    EXPECT_EQ(typed<ScriptSliderPackType>("S")->getWidthArray().size(), 3);
    EXPECT_TRUE(typed<ScriptSliderPackType>("S")->getParentContent()->getLastReportedError().isEmpty());

    // a range on its own data reaches the editor; min above max still gives a range
    run("S.set('min', 2); S.set('max', 1)");
    const auto range = typed<ScriptSliderPackType>("S")->getSliderPackData()->getRange();
    EXPECT_EQ(range.getStart(), 2.0);
    // The start is kept at 2 and the end has to give way, so the range never runs backwards.
    EXPECT_GE(range.getEnd(), 2.0);
}

TEST_F(DataWrapperTest, AnImageShowsItsPooledPictureBlendedAndFaded)
{
    const auto file = writeImage("blue.png", juce::Colour(0xFF3060C0), 40, 40);
    compileUi("const var I = Content.addImage('I', 0, 0); I.set('width', 40); I.set('height', 40);"
              "I.setImageFile('" +
              file.getFullPathName() + "', true);");
    open();
    auto* w = wrapperOf<W::ImageWrapper>("I");
    ASSERT_NE(w, nullptr);
    auto* ic = w->getImageComponent();
    ASSERT_NE(ic, nullptr);
    auto* si = typed<ScriptImageType>("I");
    ASSERT_TRUE(si->hasImage());

    const auto normal = paintOver(*ic, juce::Colours::white).getPixelAt(20, 20);
    // The picture is opaque, so nothing of the white background shows in its colour.
    EXPECT_EQ(normal, juce::Colour(0xFF3060C0));

    run("I.set('blendMode', 'Multiply')");
    const auto multiplied = paintOver(*ic, juce::Colours::white).getPixelAt(20, 20);
    EXPECT_NE(multiplied, normal);
    EXPECT_EQ(multiplied.getAlpha(), 255) << "the blended picture covers what the image covers";

    // an unknown mode never blends: the placeholder shows
    run("I.set('blendMode', 'Nope')");
    EXPECT_EQ(si->getBlendModeIndex(), -1);
    EXPECT_FALSE(si->hasImage());
    // The placeholder has the component's size, which here is also the picture's, so the bounds
    // alone don't tell the two apart; hasImage() above does.
    EXPECT_EQ(ic->getImage().getBounds(), juce::Rectangle<int>(0, 0, 40, 40));

    // Going back to a known mode restores the picture without setting the file again.
    run("I.set('blendMode', 'Normal'); I.setAlpha(0.5)");
    const auto faded = paintOver(*ic, juce::Colours::white).getPixelAt(20, 20);
    // Half white and half 0xFF3060C0 gives a red near 151 and a blue near 223. The tolerance of 3
    // takes up rounding in the renderer.
    const auto expected = juce::Colours::white.interpolatedWith(juce::Colour(0xFF3060C0), 0.5f);
    EXPECT_NEAR(faded.getRed(), expected.getRed(), 3);
    EXPECT_NEAR(faded.getBlue(), expected.getBlue(), 3);

    run("I.set('scale', 0.05)");
    // 0.05 is below the smallest scale, so the component ends up at 0.1.
    EXPECT_DOUBLE_EQ(ic->getScale(), 0.1);
}

TEST_F(DataWrapperTest, AnImageUnderAStyleSheetIsDrawnByItsImgSheet)
{
    struct SheetCase
    {
        const char* sheet;
        juce::Colour margin, centre;
    };

    const juce::Colour blue(0xFF3060C0);
    // A margin of 15 on each side leaves the middle 10 of the 40 pixels for the picture. (5, 5) is
    // then in the margin and (20, 20) inside the picture. With opacity 0 both show the white
    // background.
    const SheetCase cases[] = {
        {"img { margin: 15px; }", juce::Colours::white, blue},
        {"img { margin: 15px; opacity: 0.0; }", juce::Colours::white, juce::Colours::white},
        // no sheet for the image: drawn as without a style sheet
        {"label { color: red; }", blue, blue},
    };

    const auto file = writeImage("blue.png", blue, 40, 40);

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.sheet);
        // The sheet goes between single quotes in the script, so a case must not contain one.
        compileUi(juce::String("const var laf = Content.createLocalLookAndFeel(); laf.setInlineStyleSheet('") +
                  c.sheet +
                  "');"
                  "const var I = Content.addImage('I', 0, 0); I.set('width', 40); I.set('height', 40);"
                  "I.setImageFile('" +
                  file.getFullPathName() + "', true); I.setLocalLookAndFeel(laf);");
        // Opened anew for each case, so the wrapper is built from the script just compiled.
        open();
        auto* w = wrapperOf<W::ImageWrapper>("I");
        ASSERT_NE(w, nullptr);

        const auto img = paintOver(*w->getImageComponent(), juce::Colours::white);
        EXPECT_EQ(img.getPixelAt(5, 5), c.margin);
        EXPECT_EQ(img.getPixelAt(20, 20), c.centre);
    }
}

TEST_F(DataWrapperTest, AnImageWithoutAPictureShowsThePlaceholderAtItsSize)
{
    compileUi("const var I = Content.addImage('I', 0, 0); const var J = Content.addImage('J', 0, 0);"
              "J.set('width', 120); J.set('height', 30); J.setImageFile('{PROJECT_FOLDER}missing.png', false);");
    open();

    for (const auto& [name, size] : {std::pair<const char*, juce::Rectangle<int>>{"I", {0, 0, 50, 50}},
                                     std::pair<const char*, juce::Rectangle<int>>{"J", {0, 0, 120, 30}}})
    {
        auto* w = wrapperOf<W::ImageWrapper>(name);
        ASSERT_NE(w, nullptr) << name;
        EXPECT_EQ(w->getImageComponent()->getImage().getBounds(), size) << name;
    }

    run("J.set('height', 60)");
    // The placeholder is made again when the size changes, not stretched from the old one.
    EXPECT_EQ(wrapperOf<W::ImageWrapper>("J")->getImageComponent()->getImage().getHeight(), 60);

    run("I.setImageFile('', false)");
    EXPECT_EQ(eval("I.get('fileName')"), "");
}

TEST_F(DataWrapperTest, AListViewportShowsItsItemsAndSelects)
{
    compileUi("const var V = Content.addViewport('V', 0, 0); V.set('useList', true); V.set('width', 200);"
              "V.set('height', 150); V.set('items', 'a\\nb\\nc'); V.set('itemColour', 0xFFFF8000);"
              "V.set('bgColour', 0xFF101010); var calls = 0;"
              "inline function onV(c, v) { calls++; } V.setControlCallback(onV);");
    open();
    auto* w = wrapperOf<W::ViewportWrapper>("V");
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->getMode(), W::ViewportWrapper::Mode::List);
    auto* box = w->getListBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getModel()->getNumRows(), 3);
    // The row height is the font's height plus 15, so 13 + 15 = 28 here and 15 + 15 = 30 after the
    // font size changes.
    EXPECT_EQ(box->getRowHeight(), static_cast<int>(juce::Font(13.0f).getHeight()) + 15);

    run("V.set('fontSize', 15)");
    EXPECT_EQ(box->getRowHeight(), 30);

    // Compiling and opening may already have run the callback, so the calls are counted from here.
    const auto callsBefore = static_cast<int>(evalVar("calls"));
    // Rows are 30 pixels high now, so row 1 covers y from 30 to 59 and 45 is its middle.
    const auto e = test::widgetMouseEvent(box, {20.0f, 45.0f}, {20.0f, 45.0f});
    // Goes to the model directly, with the row given, instead of through a real click on the list
    // box.
    w->getListModel()->listBoxItemClicked(1, e);
    runMessageLoop(200);
    EXPECT_EQ(eval("V.getValue()"), "1");
    EXPECT_EQ(static_cast<int>(evalVar("calls")), callsBefore + 1);
    EXPECT_EQ(box->getSelectedRow(), 1);

    const auto img = paintOver(*box, juce::Colours::black);
    // Pixels at y = 45 and y = 75 are the middles of rows 1 and 2.
    EXPECT_EQ(img.getPixelAt(20, 45), juce::Colour(0xFFFF8000)) << "the selected row";
    EXPECT_EQ(img.getPixelAt(20, 75), juce::Colour(0xFF101010)) << "an unselected row";

    // The return key sets the value just as a click does.
    w->getListModel()->returnKeyPressed(2);
    EXPECT_EQ(eval("V.getValue()"), "2");

    // the same lines keep the selection, new ones drop it
    run("V.set('items', 'a\\nb\\nc')");
    EXPECT_EQ(box->getSelectedRow(), 2);
    // Each of the three kinds of line end separates items, and a pair of carriage return and
    // newline counts once. Two newlines in a row leave an empty item between z and w, which makes
    // five.
    run("V.set('items', 'x\\r\\ny\\rz\\n\\nw')");
    EXPECT_EQ(box->getSelectedRow(), -1);
    EXPECT_EQ(typed<ScriptViewportType>("V")->getItemList(), juce::StringArray({"x", "y", "z", "", "w"}));

    run("V.setValue(3)");
    // Row 3 is the empty item, which can be selected like the others.
    EXPECT_EQ(box->getSelectedRow(), 3);
}

TEST_F(DataWrapperTest, AListViewportTracksTheHoveredRow)
{
    compileUi("const var V = Content.addViewport('V', 0, 0); V.set('useList', true); V.set('width', 200);"
              "V.set('height', 60); V.set('items', 'a\\nb\\nc\\nd\\ne\\nf');");
    open();
    auto* w = wrapperOf<W::ViewportWrapper>("V");
    ASSERT_NE(w, nullptr);
    auto* box = w->getListBox();
    auto* model = w->getListModel();
    ASSERT_NE(box, nullptr);

    // One and a half row heights down is the middle of row 1, whatever the font size.
    const float y = 1.5f * static_cast<float>(box->getRowHeight());
    model->mouseMove(test::widgetMouseEvent(box, {20.0f, y}, {20.0f, y}));
    EXPECT_EQ(model->getHoverRow(), 1);

    // the hovered row is drawn apart from the others
    const auto picture = test::renderOnBlack(*box, "viewport_hovered_row.png");
    const int rowHeight = box->getRowHeight();
    // Both pixels have the same x and the same place within their row, so the hover is what sets
    // them apart.
    EXPECT_NE(picture.getPixelAt(100, rowHeight + rowHeight / 2), picture.getPixelAt(100, rowHeight / 2));

    // the rows carry a repainter that lets clicks through to the row
    auto* repainter =
        dynamic_cast<W::ViewportWrapper::ColumnListBoxModel::Repainter*>(box->getComponentForRowNumber(1));
    ASSERT_NE(repainter, nullptr);
    EXPECT_EQ(repainter->row, 1);
    // Both flags start as true, so the call has to clear them for the test to pass.
    bool childClicks = true, selfClicks = true;
    repainter->getInterceptsMouseClicks(selfClicks, childClicks);
    EXPECT_FALSE(selfClicks);
    EXPECT_FALSE(childClicks);

    // over the scroll bar, and after leaving, no row is hovered
    auto& bar = box->getVerticalScrollBar();
    // The event comes from the scroll bar, so its position mustn't be read as one over the rows.
    model->mouseMove(test::widgetMouseEvent(&bar, {2.0f, 2.0f}, {2.0f, 2.0f}));
    EXPECT_EQ(model->getHoverRow(), -1);

    // Hovers row 1 again first, so that it is leaving which clears the row and not the step
    // before.
    model->mouseMove(test::widgetMouseEvent(box, {20.0f, y}, {20.0f, y}));
    model->mouseExit(test::widgetMouseEvent(box, {20.0f, y}, {20.0f, y}));
    EXPECT_EQ(model->getHoverRow(), -1);
}

TEST_F(DataWrapperTest, APlainViewportKeepsItsPositionInStep)
{
    compileUi("const var V = Content.addViewport('V', 0, 0); V.set('width', 300); V.set('height', 400);"
              "var calls = 0; inline function onV(c, v) { calls++; } V.setControlCallback(onV);");
    open(600, 600);
    auto* w = wrapperOf<W::ViewportWrapper>("V");
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->getMode(), W::ViewportWrapper::Mode::Plain);
    auto* vp = w->getObservedViewport();
    ASSERT_NE(vp, nullptr);

    const auto callsBefore = static_cast<int>(evalVar("calls"));
    vp->setViewPosition(0, 1800);
    runMessageLoop(200);
    // The stored position is a fraction of the distance that can be scrolled: the content's height
    // of 4000 less the visible part. With 400 pixels visible it would be 1800 / 3600 = 0.5. The
    // height is read from the viewport, since scroll bars may take some of it.
    EXPECT_DOUBLE_EQ(static_cast<double>(evalVar("V.get('viewPositionY')")), 1800.0 / (4000.0 - vp->getViewHeight()));
    // Scrolling changes a property, not the value, so the control callback stays quiet.
    EXPECT_EQ(static_cast<int>(evalVar("calls")), callsBefore);
    EXPECT_EQ(vp->getViewPositionY(), 1800) << "no feedback from the stored position";

    run("V.set('viewPositionX', 1)");
    EXPECT_GE(vp->getViewPositionX(), 4000 - vp->getWidth()) << "the right end";
    // Setting x applies the stored y as well. That has been through a fraction and back, so a few
    // pixels of rounding are allowed.
    EXPECT_NEAR(vp->getViewPositionY(), 1800, 10);
}

TEST_F(DataWrapperTest, AWaveformLoadsItsFileAndKeepsItsRange)
{
    const auto wav = writeTone("tone.wav");

    compileUi("const var W = Content.addAudioWaveform('W', 0, 0); const var X = Content.addAudioWaveform('X', 0, 0);");
    auto* w = typed<ScriptingApi::Content::ScriptAudioWaveform>("W");
    ASSERT_NE(w, nullptr);
    // Without a file the range is empty.
    EXPECT_EQ(w->getRangeEnd(), 0);

    // the older form names the file instead of carrying "data"
    auto legacy = w->exportAsValueTree();
    // With 'data' still in the tree the file name wouldn't be what is tested.
    legacy.removeProperty("data", nullptr);
    legacy.setProperty("fileName", wav.getFullPathName(), nullptr);
    legacy.setProperty("rangeStart", 1000, nullptr);
    legacy.setProperty("rangeEnd", 3000, nullptr);
    w->restoreFromValueTree(legacy);
    auto* buffer = w->getBuffer();
    ASSERT_NE(buffer, nullptr);
    ASSERT_EQ(buffer->getTotalRange().getEnd(), 4000);
    EXPECT_EQ(eval("W.getRangeStart() + ' ' + W.getRangeEnd()"), "1000 3000");

    // Keeps the last display position sent to the listeners. It starts at -1, which the test never
    // sends, so a missing event shows.
    struct Positions : public ComplexDataUIUpdaterBase::EventListener
    {
        void onComplexDataEvent(ComplexDataUIUpdaterBase::EventType t, juce::var v) override
        {
            if (t == ComplexDataUIUpdaterBase::EventType::DisplayValue)
                last = static_cast<double>(v);
        }

        double last = -1.0;
    } positions;

    buffer->getUpdater().addEventListener(&positions);
    run("W.setPlaybackPosition(0.5)");
    // The range is 1000 to 3000, so 0.5 of its 2000 samples is 1000. The value counts from the
    // range's start; from the file's start it would be 2000.
    EXPECT_EQ(positions.last, 1000.0) << "half the range length, from the range start";
    // The listener is a local object and the buffer outlives it, so it has to be taken off.
    buffer->getUpdater().removeEventListener(&positions);

    // export and restore into another waveform; a reversed range is empty at its start
    auto tree = w->exportAsValueTree();
    tree.setProperty("rangeStart", 500, nullptr);
    tree.setProperty("rangeEnd", 100, nullptr);
    auto* x = typed<ScriptingApi::Content::ScriptAudioWaveform>("X");
    x->restoreFromValueTree(tree);
    EXPECT_EQ(x->getBuffer()->getTotalRange().getEnd(), 4000);
    // An end of 100 before a start of 500 is moved up to the start, which gives the empty range
    // 500 to 500.
    EXPECT_EQ(x->getBuffer()->getCurrentRange(), juce::Range<int>(500, 500));

    // broken text loads nothing and never crashes
    tree.setProperty("data", "\x01\x02 not a file", nullptr);
    tree.setProperty("rangeStart", -7, nullptr);
    // A text where a number is expected, together with the negative start, must still leave a
    // usable range.
    tree.setProperty("rangeEnd", "lots", nullptr);
    x->restoreFromValueTree(tree);
    EXPECT_GE(x->getRangeStart(), 0);
}

TEST_F(DataWrapperTest, ATableViewportSendsItsSelectionsWithoutUndoSteps)
{
    // Three columns and six rows. The callback logs the type, the column's ID and the row of each
    // event, so a single text shows which events came and in what order.
    compileUi("const var V = Content.addViewport('V', 0, 0); V.set('width', 300); V.set('height', 200);"
              "V.set('useUndoManager', true); V.setTableMode({'MultiColumnMode': true});"
              "V.setTableColumns([{'ID': 'a'}, {'ID': 'b'}, {'ID': 'c'}]);"
              "V.setTableRowData([{'a': 1}, {'a': 2}, {'a': 3}, {'a': 4}, {'a': 5}, {'a': 6}]);"
              "var log = ''; V.setTableCallback(function(e) { log += e.Type + ':' + e.columnID + e.rowIndex + ' '; });"
              "V.setTableSortFunction(function(a, b) { return b - a; });"
              "var lateMode = 0; const var B = Content.addButton('B', 0, 0);");
    open();
    auto* w = wrapperOf<W::ViewportWrapper>("V");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->getMode(), W::ViewportWrapper::Mode::Table);
    ASSERT_NE(w->getTableListBox(), nullptr);
    EXPECT_EQ(w->getTableListBox()->getNumRows(), 6);

    // Emptied so that canUndo() below speaks about the two selections and nothing earlier.
    mc.getControlUndoManager()->clearUndoHistory();
    const int selectedBefore = w->getTableListBox()->getSelectedRow();
    run("V.setValue([0, 1])");
    run("V.setValue([2, 5])");
    // A value is a pair of column and row: [0, 1] is column a in row 1, and [2, 5] is column c in
    // row 5.
    EXPECT_EQ(eval("log"), "SetValue:a1 SetValue:c5 ");
    EXPECT_EQ(w->getTableListBox()->getSelectedRow(), selectedBefore) << "a pair leaves the box's selection";

    // a selection is performed once and never enters the undo history
    EXPECT_FALSE(mc.getControlUndoManager()->canUndo());
    // There is nothing to undo, so the log mustn't grow even after the message loop has run.
    mc.getControlUndoManager()->undo();
    runMessageLoop(300);
    EXPECT_EQ(eval("log"), "SetValue:a1 SetValue:c5 ");

    // shown rows map back to the rows as passed; past the end gives -1
    EXPECT_EQ(eval("V.getOriginalRowIndex(0) + ' ' + V.getOriginalRowIndex(9)"), "0 -1");

    // after onInit the table calls change nothing
    auto* model = typed<ScriptViewportType>("V")->getTableModel();
    run("V.setTableMode({})");
    // The same model object as before shows that the call didn't build a new table.
    EXPECT_EQ(typed<ScriptViewportType>("V")->getTableModel(), model);
}

TEST_F(DataWrapperTest, TheDataWidgetsRenderToAPicture)
{
    const auto file = writeImage("green.png", juce::Colour(0xFF40A060), 80, 80);
    compileUi("const var T = Content.addTable('T', 10, 10); T.set('width', 280); T.set('height', 160);"
              "T.set('customColours', true); T.set('bgColour', 0xFF202830); T.set('itemColour', 0x8040A0FF);"
              "T.set('itemColour2', 0xFFFFFFFF);"
              "const var S = Content.addSliderPack('S', 310, 10); S.set('width', 280); S.set('height', 160);"
              "S.set('sliderAmount', 8); S.set('saveInPreset', false); S.set('itemColour', 0xFFFF8000);"
              "S.set('bgColour', 0xFF302020); S.setAllValues([0.1, 0.3, 0.5, 0.7, 0.9, 0.6, 0.4, 0.2]);"
              "const var I = Content.addImage('I', 10, 200); I.set('width', 80); I.set('height', 80);"
              "I.setImageFile('" +
              file.getFullPathName() +
              "', true);"
              "const var J = Content.addImage('J', 100, 200); J.set('width', 80); J.set('height', 80);"
              "J.setImageFile('" +
              file.getFullPathName() +
              "', true); J.set('blendMode', 'Multiply');"
              "const var M = Content.addImage('M', 190, 200); M.set('width', 80); M.set('height', 80);"
              "const var V = Content.addViewport('V', 310, 200); V.set('useList', true); V.set('width', 280);"
              "V.set('height', 180); V.set('items', 'a\\nb\\nc'); V.set('itemColour', 0xFFFF8000);"
              "V.set('bgColour', 0xFF101010); V.set('textColour', 0xFFFFFFFF);");
    open(600, 400);
    // A third point gives the curve a bend in the picture; no check below depends on it.
    dynamic_cast<Table*>(typed<ScriptTableType>("T")->getOwnDataObject())->addTablePoint(0.4f, 0.9f, 0.3f);
    run("V.setValue(1)");
    const auto img = snapshot();

    // The picture is left beside the test executable to be looked at. The old one is deleted
    // first, because the stream would append to it.
    const auto out =
        juce::File::getSpecialLocation(juce::File::currentExecutableFile).getSiblingFile("data_widgets.png");
    out.deleteFile();
    juce::FileOutputStream stream(out);
    ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(img, stream));

    EXPECT_EQ(img.getPixelAt(15, 14), juce::Colour(0xFF202830)) << "the table's flat background";
    EXPECT_EQ(img.getPixelAt(50, 240), juce::Colour(0xFF40A060)) << "the image";
    EXPECT_NE(img.getPixelAt(140, 240), juce::Colour(0xFF40A060)) << "the image multiplied";
    // The list starts at (310, 200), so this is (10, 45) within it. At the default row height of
    // 28, row 1 covers 28 to 55.
    EXPECT_EQ(img.getPixelAt(320, 245), juce::Colour(0xFFFF8000)) << "the selected list row";
}

TEST_F(DataWrapperTest, ALocalLookDrawsTheSliderPackAndItsTableList)
{
    compileUi("const var laf = Content.createLocalLookAndFeel();"
              "laf.registerFunction('drawSliderPackBackground', function(g, obj) { g.fillAll(0xFF2060C0); });"
              "laf.registerFunction('drawTableRowBackground', function(g, obj) { g.fillAll(0xFFC06020); });"
              "const var S = Content.addSliderPack('S', 0, 0); S.set('width', 200); S.set('height', 100);"
              "S.set('sliderAmount', 4); S.setLocalLookAndFeel(laf);"
              "const var V = Content.addViewport('V', 0, 120); V.set('width', 200); V.set('height', 100);"
              "V.setTableMode({}); V.setTableColumns([{'ID': 'a'}]); V.setTableRowData([{'a': 1}, {'a': 2}]);"
              "V.setLocalLookAndFeel(laf);");
    open(300, 300);
    const auto img = snapshot();
    writePicture(img, "local_look_data_widgets.png");

    // the blue background shows through the sliders drawn over it
    const auto pack = img.getPixelAt(2, 98);
    // The slider over this corner tints the blue, so the check asks for clearly more blue than red
    // and not for the exact colour.
    EXPECT_GT(pack.getBlue(), pack.getRed() + 0x30) << pack.toDisplayString(true);
    auto* t = wrapperOf<W::ViewportWrapper>("V")->getTableListBox();
    ASSERT_NE(t, nullptr);
    // The viewport starts at y = 120 and the header comes first, so this is two pixels into the
    // first row.
    EXPECT_EQ(img.getPixelAt(100, 120 + t->getHeaderHeight() + 2), juce::Colour(0xFFC06020)) << "the first row";
}

TEST_F(DataWrapperTest, TheGlobalLookDrawsTablesAndSliderPacksWithoutALocalOne)
{
    // the plug-in's editor makes the global look the default one
    ScriptingObjects::ScriptedLookAndFeel::Laf global(&mc);
    // JUCE keeps just a pointer to the default look, and global lives on the stack, so it must be
    // reset before the test returns.
    juce::LookAndFeel::setDefaultLookAndFeel(&global);

    compileUi("const var laf = Engine.createGlobalScriptLookAndFeel();"
              "laf.registerFunction('drawSliderPackBackground', function(g, obj) { g.fillAll(0xFF2060C0); });"
              "laf.registerFunction('drawTableBackground', function(g, obj) { g.fillAll(0xFFC06020); });"
              "const var S = Content.addSliderPack('S', 0, 0); S.set('width', 200); S.set('height', 100);"
              "S.set('sliderAmount', 4);"
              "const var T = Content.addTable('T', 0, 120); T.set('width', 200); T.set('height', 100);");
    open(300, 300);
    const auto img = snapshot();
    // Reset right after the snapshot and before the checks, so a failing check can't leave a
    // dangling default behind.
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    writePicture(img, "global_look_data_widgets.png");

    const auto pack = img.getPixelAt(2, 98);
    EXPECT_GT(pack.getBlue(), pack.getRed() + 0x30) << pack.toDisplayString(true);
    // Two pixels below the table's top edge at y = 120.
    EXPECT_EQ(img.getPixelAt(100, 122), juce::Colour(0xFFC06020)) << "the table's background";
}

TEST_F(DataWrapperTest, AWaveformShowsItsBufferWithTheRangeAndProperties)
{
    const auto wav = writeTone("shown.wav");
    compileUi("const var W = Content.addAudioWaveform('W', 0, 0); W.set('width', 400); W.set('height', 120);"
              "W.set('bgColour', 0xFF102030); W.set('itemColour', 0xFFFF8000); W.set('itemColour2', 0xFF00C0FF);");
    auto* w = typed<ScriptingApi::Content::ScriptAudioWaveform>("W");
    ASSERT_NE(w, nullptr);

    auto tree = w->exportAsValueTree();
    // Taking 'data' out makes the restore load the file by its name.
    tree.removeProperty("data", nullptr);
    tree.setProperty("fileName", wav.getFullPathName(), nullptr);
    tree.setProperty("rangeStart", 1000, nullptr);
    tree.setProperty("rangeEnd", 3000, nullptr);
    w->restoreFromValueTree(tree);

    open(400, 120);
    auto* wrapper = wrapperOf<W::AudioWaveformWrapper>("W");
    ASSERT_NE(wrapper, nullptr);
    auto* display = wrapper->getDisplay();
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->getName(), "W");
    EXPECT_EQ(display->getTotalSampleAmount(), 4000);

    auto* area = display->getSampleArea(0);
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->getSampleRange(), juce::Range<int>(1000, 3000));
    // 4000 samples over 400 pixels is ten samples a pixel, so the range from 1000 to 3000 runs
    // from x = 100 to 300.
    EXPECT_NEAR(area->getX(), 100, 2) << "a quarter of the width";
    EXPECT_NEAR(area->getRight(), 300, 2);

    EXPECT_EQ(display->findColour(0), juce::Colour(0xFF102030));
    EXPECT_EQ(display->getThumbnail().findColour(1), juce::Colour(0xFFFF8000));
    EXPECT_EQ(display->getThumbnail().findColour(2), juce::Colour(0xFF00C0FF));

    // Tells whether the component itself takes clicks; the flag for its children is read but not
    // used.
    const auto takesClicks = [](juce::Component& c)
    {
        bool self = false, children = false;
        c.getInterceptsMouseClicks(self, children);
        return self;
    };

    struct Case
    {
        const char* code;
        std::function<bool()> holds;
    };

    // Most switches are tested both ways, so that a property stuck in one state fails. The checks
    // read the widget after the code has run, through references to the locals above.
    const Case cases[] = {
        {"W.set('opaque', true)", [&]() { return display->isOpaque(); }},
        {"W.set('opaque', false)", [&]() { return !display->isOpaque(); }},
        {"W.set('loadWithLeftClick', true)", [&]() { return display->loadWithLeftClick; }},
        {"W.set('tooltip', 'drop here')", [&]() { return display->getTooltip() == "drop here"; }},
        {"W.set('enableRange', false)", [&]() { return !takesClicks(area->getEdge(true)); }},
        {"W.set('enableRange', true)", [&]() { return takesClicks(area->getEdge(false)); }},
        {"W.set('enabled', false)", [&]() { return !area->isAreaEnabled(); }},
        {"W.set('enabled', true)", [&]() { return area->isAreaEnabled(); }},
        {"W.set('showLines', true)", [&]() { return display->getThumbnail().getRenderOptions().drawHorizontalLines; }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.code);
        run(c.code);
        EXPECT_TRUE(c.holds());
    }

    // the range follows the buffer
    w->getBuffer()->setRange({2000, 4000});
    // Unlike the properties above, a range set on the buffer is given time on the message loop to
    // reach the display.
    runMessageLoop(100);
    EXPECT_EQ(area->getSampleRange(), juce::Range<int>(2000, 4000));
    // 2000 samples at ten a pixel.
    EXPECT_NEAR(area->getX(), 200, 2);

    const auto img = snapshot();
    const auto out = juce::File::getSpecialLocation(juce::File::currentExecutableFile).getSiblingFile("waveform.png");
    out.deleteFile();
    juce::FileOutputStream stream(out);
    ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(img, stream));
    EXPECT_EQ(img.getPixelAt(2, 2), juce::Colour(0xFF102030)) << "the display's background";
}

TEST_F(DataWrapperTest, AWaveformOnASamplerShowsTheSelectedSoundAndFollowsTheMap)
{
    const auto wav = writeTone("sound.wav");
    // Three sounds, with the file of known name in the middle, so index 1 differs from both the
    // first and the last.
    auto* sampler = addSampler({"a.wav", wav.getFullPathName(), "c.wav"});
    compileUi("const var W = Content.addAudioWaveform('W', 0, 0); W.set('width', 400); W.set('height', 100);"
              "W.set('processorId', 'Sampler'); W.set('sampleIndex', 1);");
    open(400, 100);

    auto* wrapper = wrapperOf<W::AudioWaveformWrapper>("W");
    ASSERT_NE(wrapper, nullptr);
    // Connected to a sampler, the wrapper shows a sampler waveform, and the display for plain
    // buffers doesn't exist.
    EXPECT_EQ(wrapper->getDisplay(), nullptr);
    auto* waveform = wrapper->getSamplerWaveform();
    ASSERT_NE(waveform, nullptr);
    EXPECT_EQ(waveform->getName(), "W");
    EXPECT_TRUE(waveform->isReducedInteraction());

    // Asks the sampler each time instead of keeping pointers, because loading a map changes which
    // sound sits at an index.
    const auto soundAt = [sampler](int i) { return dynamic_cast<ModulatorSamplerSound*>(sampler->getSound(i).get()); };
    EXPECT_EQ(waveform->getCurrentSound(), soundAt(1));
    EXPECT_EQ(waveform->getTotalSampleAmount(), 4000) << "the sound's file is read";

    // the shown sound's range follows its properties
    soundAt(1)->setSampleProperty("SampleStart", 1000);

    // range properties reach the listeners in a batch
    for (int i = 0; i < 200 && waveform->getSampleArea(0)->getSampleRange().getStart() != 1000; ++i)
        runMessageLoop(10);

    EXPECT_EQ(waveform->getSampleArea(0)->getSampleRange(), juce::Range<int>(1000, 4000));

    run("W.set('bgColour', 0xFF102030)");
    {
        const auto img = snapshot();
        writePicture(img, "sampler_waveform.png");
        // The range starts at 1000 of 4000 samples, which is x = 100 here, so (2, 2) lies to its
        // left.
        EXPECT_EQ(img.getPixelAt(2, 2), juce::Colour(0xFF102030)) << "the background left of the range";
    }

    struct Case
    {
        const char* step;
        std::function<void()> change;
        int expectedIndex; // -1: no sound
    };

    // The steps run in order and share their state. From the second step on the index stays at 2:
    // the map of one sound has nothing there and shows none, and loading three sounds again brings
    // the third back without touching the property.
    const Case cases[] = {
        {"beyond the sounds", [&]() { run("W.set('sampleIndex', 7)"); }, -1},
        {"back in range", [&]() { run("W.set('sampleIndex', 2)"); }, 2},
        {"a new map",
         [&]() {
             sampler->getSampleMap()->load(makeMap({"x.wav", "y.wav", "z.wav"}));
         },
         2},
        {"a map of one", [&]() { sampler->getSampleMap()->load(makeMap({"x.wav"})); }, -1},
        {"a sample added",
         [&]() {
             sampler->getSampleMap()->load(makeMap({"x.wav", "y.wav", "z.wav"}));
         },
         2},
        {"the map cleared", [&]() { sampler->getSampleMap()->clear(false); }, -1},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.step);
        c.change();
        EXPECT_EQ(waveform->getCurrentSound(), c.expectedIndex >= 0 ? soundAt(c.expectedIndex) : nullptr);
    }
}

TEST_F(DataWrapperTest, ADraggedSamplerAreaIsWrittenBackWithTheLoopClampedAndUndoable)
{
    addSampler({writeTone("long.wav", 50000).getFullPathName()});
    compileUi("const var W = Content.addAudioWaveform('W', 0, 0); W.set('width', 400); W.set('height', 100);"
              "W.set('processorId', 'Sampler'); W.set('sampleIndex', 0);");
    open(400, 100);

    auto* waveform = wrapperOf<W::AudioWaveformWrapper>("W")->getSamplerWaveform();
    ASSERT_NE(waveform, nullptr);
    auto* sound = waveform->getCurrentSound();
    ASSERT_NE(sound, nullptr);

    // the display shows the whole file; a sample end past it is stored as the file's length
    EXPECT_EQ(waveform->getTotalSampleAmount(), 50000);
    // The property is cut to the file's length when it is stored, not when it is read by the
    // display.
    sound->setSampleProperty("SampleEnd", 10000000);
    EXPECT_EQ(static_cast<int>(sound->getSampleProperty("SampleEnd")), 50000);

    struct Case
    {
        bool loopOn;
        juce::Range<int> loop, dragged, expectedLoop;
    };

    // Both ends of the loop are clamped to the dragged range. 500 to 30000 in 1000 to 20000
    // becomes 1000 to 20000, and a loop already inside stays as it is. 5000 to 8000 lies wholly
    // before 9000 to 9500, so both ends move to 9000 and the loop is empty.
    const Case cases[] = {
        {true, {500, 30000}, {1000, 20000}, {1000, 20000}},
        {true, {5000, 8000}, {1000, 20000}, {5000, 8000}},
        {true, {5000, 8000}, {6000, 7000}, {6000, 7000}},
        {true, {5000, 8000}, {9000, 9500}, {9000, 9000}},
        // the sound keeps even a switched-off loop inside the sample range
        {false, {500, 30000}, {1000, 20000}, {1000, 20000}},
    };

    auto* um = mc.getControlUndoManager();

    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.dragged.getStart()) + ".." + juce::String(c.dragged.getEnd()));
        // The sample range is widened before the loop is set. The sound keeps the loop inside that
        // range, so a narrow range left from the case before would cut the new loop.
        sound->setSampleProperty("SampleStart", 0);
        sound->setSampleProperty("SampleEnd", 44100);
        sound->setSampleProperty("LoopEnabled", c.loopOn);
        sound->setSampleProperty("LoopStart", c.loop.getStart());
        sound->setSampleProperty("LoopEnd", c.loop.getEnd());
        // The setup made changes too; clearing here leaves the drag as the one thing to undo.
        um->clearUndoHistory();

        auto* area = waveform->getSampleArea(0);
        // This moves the area on screen; the sound is written when the change message is sent two
        // lines below.
        area->setSampleRange(c.dragged);
        waveform->setCurrentArea(area);
        waveform->sendAreaChangeMessage();

        EXPECT_EQ(static_cast<int>(sound->getSampleProperty("SampleStart")), c.dragged.getStart());
        EXPECT_EQ(static_cast<int>(sound->getSampleProperty("SampleEnd")), c.dragged.getEnd());
        EXPECT_EQ(static_cast<int>(sound->getSampleProperty("LoopStart")), c.expectedLoop.getStart());
        EXPECT_EQ(static_cast<int>(sound->getSampleProperty("LoopEnd")), c.expectedLoop.getEnd());

        // A single undo has to bring back the sample range together with the loop, so the whole
        // drag is one step.
        um->undo();
        EXPECT_EQ(static_cast<int>(sound->getSampleProperty("SampleEnd")), 44100) << "one undo step";
        EXPECT_EQ(static_cast<int>(sound->getSampleProperty("LoopStart")), c.loop.getStart());
    }

    // an area change without a shown sound changes nothing
    run("W.set('sampleIndex', 5)");
    EXPECT_EQ(waveform->getCurrentSound(), nullptr);
    waveform->setCurrentArea(waveform->getSampleArea(0));
    waveform->sendAreaChangeMessage();
    // 44100 is what the last undo above restored.
    EXPECT_EQ(static_cast<int>(sound->getSampleProperty("SampleEnd")), 44100);
}

TEST_F(DataWrapperTest, ASamplerWaveformFollowsPropertiesChangedOnAnotherThread)
{
    addSampler({"a.wav", "b.wav"});
    compileUi("const var W = Content.addAudioWaveform('W', 0, 0); W.set('width', 400); W.set('height', 100);"
              "W.set('processorId', 'Sampler'); W.set('sampleIndex', 0);");
    open(400, 100);

    auto* waveform = wrapperOf<W::AudioWaveformWrapper>("W")->getSamplerWaveform();
    ASSERT_NE(waveform, nullptr);
    // A counted reference keeps the sound alive while the other thread writes to it.
    ModulatorSamplerSound::Ptr sound = waveform->getCurrentSound();
    ASSERT_NE(sound, nullptr);

    // the loading thread changes the shown sound; the widget hears of it on the message thread
    std::thread loader(
        [&]()
        {
            for (int i = 1; i <= 50; ++i)
                sound->setSampleProperty("SampleStart", i * 10);
        });
    // Joining before the check means all 50 changes are made, while the message loop hasn't run
    // yet.
    loader.join();
    EXPECT_EQ(waveform->getSampleArea(0)->getSampleRange().getStart(), 0) << "not from the loading thread";
    runMessageLoop(200);

    // The last of the changes, 50 * 10; the values before it need not have been shown.
    EXPECT_EQ(waveform->getSampleArea(0)->getSampleRange().getStart(), 500);
}

TEST_F(DataWrapperTest, ASamplerWaveformAtIndexMinusOneFollowsThePlayedSounds)
{
    // Sounds 0, 1 and 2 answer keys 60, 61 and 62, so the note tells which sound should be shown.
    auto* sampler = addPlayableSampler({writeTone("tone.wav").getFullPathName(), "b.wav", "c.wav"});
    compileUi("const var W = Content.addAudioWaveform('W', 0, 0); W.set('width', 400); W.set('height', 100);"
              "W.set('processorId', 'Sampler'); W.set('sampleIndex', -1);");
    open(400, 100);

    auto* waveform = wrapperOf<W::AudioWaveformWrapper>("W")->getSamplerWaveform();
    ASSERT_NE(waveform, nullptr);
    const auto soundAt = [sampler](int i) { return dynamic_cast<ModulatorSamplerSound*>(sampler->getSound(i).get()); };

    int eventId = 1;
    // Renders the note on this thread and then pumps the message loop, where the widget picks up
    // the started sound. Each note gets an event id of its own.
    const auto play = [&](int note)
    {
        playNote(*sampler, note, eventId++);
        runMessageLoop(100);
    };

    struct Case
    {
        const char* step;
        std::function<void()> action;
        int shown;
    };

    // A note without a sound leaves the last one showing. A fixed index takes over at once and
    // ignores notes, so note 61 doesn't replace sound 0. Back at -1 the next note counts again.
    // The last step returns to index 0 after following, which must switch the display although 0
    // was set before.
    const Case cases[] = {
        {"note 61", [&]() { play(61); }, 1},
        {"note 62", [&]() { play(62); }, 2},
        {"a note no sound answers", [&]() { play(80); }, 2},
        {"a fixed index", [&]() { run("W.set('sampleIndex', 0)"); }, 0},
        {"a note while the index is fixed", [&]() { play(61); }, 0},
        {"following again",
         [&]()
         {
             run("W.set('sampleIndex', -1)");
             play(62);
         },
         2},
        {"the same fixed index again", [&]() { run("W.set('sampleIndex', 0)"); }, 0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.step);
        c.action();
        EXPECT_EQ(waveform->getCurrentSound(), soundAt(c.shown));
    }

    writePicture(snapshot(), "sampler_waveform_follow.png");
}

TEST_F(DataWrapperTest, ASamplerWaveformFollowsVoicesStartedOnAnotherThread)
{
    auto* sampler = addPlayableSampler({"a.wav", "b.wav", "c.wav"});
    compileUi("const var W = Content.addAudioWaveform('W', 0, 0); W.set('width', 400); W.set('height', 100);"
              "W.set('processorId', 'Sampler'); W.set('sampleIndex', -1);");
    open(400, 100);
    auto* waveform = wrapperOf<W::AudioWaveformWrapper>("W")->getSamplerWaveform();
    ASSERT_NE(waveform, nullptr);

    // the audio thread starts voices while the message thread follows them
    std::atomic<bool> done{false};
    std::thread audio(
        [&]()
        {
            for (int i = 0; i < 40; ++i)
                playNote(*sampler, 60 + i % 3, i + 1);

            done = true;
        });

    // Pumps messages while notes are being played, so starting voices and updating the widget
    // really overlap.
    while (!done)
        runMessageLoop(5);

    audio.join();
    // The last note may have come after the final round of the loop, so its update gets time here.
    runMessageLoop(100);
    // The last pass has i = 39, and 39 % 3 = 0, so the final note is 60 and the sound is the first
    // one.
    EXPECT_EQ(waveform->getCurrentSound(), sampler->getSound(39 % 3).get()) << "the last note's sound";
}

} // namespace
} // namespace runa
