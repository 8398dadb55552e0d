// The module displays together: a tab container read from layout JSON over
// real modules, painted tab by tab into one picture.

#include "modules/effects/CurveEq.h"
#include "modules/effects/EffectProcessorChain.h"
#include "modules/midi/MidiPlayer.h"
#include "modules/midi/MidiProcessorChain.h"
#include "modules/sampler/ModulatorSampler.h"
#include "modules/synth/WavetableSynth.h"
#include "resources/files/PoolReference.h"
#include "ui/data/SamplerDisplayWithTimeline.h"
#include "ui/display_panels/FilterDragOverlay.h"
#include "ui/display_panels/MatrixPeakMeter.h"
#include "ui/display_panels/MidiOverlayPanel.h"
#include "ui/display_panels/SimpleMidiViewer.h"
#include "ui/display_panels/WaterfallComponent.h"
#include "ui/floating_tiles/FloatingTabComponent.h"
#include "ui/floating_tiles/FloatingTile.h"
#include "ui/floating_tiles/ResizableFloatingTileContainer.h"

#include "tests/core/threads/MessageLoopHelpers.h"
#include "tests/modules/synth/TestMasterChain.h"
#include "tests/modules/synth/TestWavetableBank.h"
#include "tests/ui/laf/LookPictures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace runa
{
namespace
{

// The ids must match the names given in Modules, and the test reaches the tiles by their position
// in each row. The negative sizes in a row are shares that add up to one, for example 0.5 + 0.12 +
// 0.38. The Spacer has no module and later serves as the place for the sample display.
const char* layout = R"({"Type": "Tabs", "CurrentTab": 0, "Content": [
  {"Type": "HorizontalTile", "Title": "Mix", "Content": [
    {"Type": "DraggableFilterPanel", "ProcessorId": "EQ", "LayoutData": {"Size": -0.5}},
    {"Type": "MatrixPeakMeter", "ProcessorId": "Master Chain", "SegmentLedSize": 6, "PaddingSize": 2,
     "LayoutData": {"Size": -0.12}},
    {"Type": "WavetableWaterfall", "ProcessorId": "Wavetable", "Index": 0, "LayoutData": {"Size": -0.38}}]},
  {"Type": "HorizontalTile", "Title": "Notes", "Content": [
    {"Type": "MidiOverlayPanel", "ProcessorId": "Player", "Index": 1, "LayoutData": {"Size": -0.3}},
    {"Type": "MidiOverlayPanel", "ProcessorId": "Player", "Index": 2, "LayoutData": {"Size": -0.3}},
    {"Type": "Spacer", "Title": "Sample", "LayoutData": {"Size": -0.4}}]}]})";

/** An equaliser with three bands fed a tone, a wavetable synth with a
    generated 64-table bank, a MIDI player with a small ".mid" file and a
    sampler, all in one master chain. */
struct Modules
{
    // Each module is added to its chain and kept as a plain pointer for the test. The files are
    // written last, when the modules already exist.
    Modules()
    {
        auto& chain = mc.getChain();

        eq = new CurveEq(&mc, "EQ");
        chain.getEffectChain()->getHandler()->add(eq, nullptr);
        eq->prepareToPlay(44100.0, 512);
        // Three bands, which the test finds again as three drag handles on the overlay.
        eq->addFilterBand(120.0, 2.0);
        eq->addFilterBand(900.0, 0.5);
        eq->addFilterBand(6000.0, 1.5);

        synth = new WavetableSynth(&mc, "Wavetable", 8);
        chain.getHandler()->add(synth, nullptr);
        juce::ValueTree bank("bank");
        // The first argument is the number of tables, and the waterfall is later expected to hold
        // 64 line tables.
        bank.appendChild(test::makeWavetableChild(64, 256, true, 60), nullptr);
        synth->loadWaveTable(bank);
        synth->setAttribute(WavetableSynth::TableIndexValue, 0.4f, dispatch::DispatchType::dontSendNotification);

        player = new MidiPlayer(&mc, "Player");
        player->setOwnerSynth(&chain);
        chain.getMidiProcessorChain()->getHandler()->add(player, nullptr);
        chain.getMidiProcessorChain()->prepareToPlay(44100.0, 512);

        sampler = new ModulatorSampler(&mc, "Sampler", 4);
        chain.getHandler()->add(sampler, nullptr);

        writeMidiFile();
        writeSample();
    }

    // The body runs before the members are destroyed, so the player and its chain are still alive
    // when the sequences are cleared. The MIDI file needs deleting by hand because a juce::File is
    // only a path.
    ~Modules()
    {
        midiFile.deleteFile();
        player->clearSequences(dispatch::DispatchType::dontSendNotification);
    }

    /** One bar of a rising arpeggio at 960 ticks per quarter. */
    void writeMidiFile()
    {
        juce::MidiMessageSequence t;

        for (int i = 0; i < 8; ++i)
        {
            // The remainder keeps the notes between 60 and 76. The eight notes are 60, 65, 70, 75,
            // 63, 68, 73 and 61.
            const int note = 60 + (i * 5) % 17;
            // The cast picks the overload that takes the velocity as a byte, since a plain int
            // would be ambiguous with the float one. Notes start 480 ticks apart, so eight of them
            // fill 3840 ticks or four quarters, and each ends 80 ticks before the next.
            t.addEvent(juce::MidiMessage::noteOn(1, note, static_cast<std::uint8_t>(100)), i * 480.0);
            t.addEvent(juce::MidiMessage::noteOff(1, note), i * 480.0 + 400.0);
        }

        // Links each note-on to its note-off.
        t.updateMatchedPairs();
        juce::MidiFile m;
        m.setTicksPerQuarterNote(960);
        m.addTrack(t);

        // Picks a name that is not taken yet, so an existing file in the temporary folder is not
        // overwritten.
        midiFile =
            juce::File::getSpecialLocation(juce::File::tempDirectory).getNonexistentChildFile("Arpeggio", ".mid");
        juce::FileOutputStream out(midiFile);
        m.writeTo(out, 1);
    }

    /** Two seconds of a decaying tone. */
    void writeSample()
    {
        juce::WavAudioFormat wav;
        // The writer takes over the stream and deletes it. Both are closed at the end of this
        // method, so the file is complete before a sound opens it.
        std::unique_ptr<juce::AudioFormatWriter> w(
            wav.createWriterFor(new juce::FileOutputStream(sampleFile.getFile()), 44100.0, 1, 16, {}, 0));
        juce::AudioBuffer<float> b(1, 88200);

        // The level falls from 0.8 to about 0.04 over the 88200 samples, so the waveform has a
        // clear shape.
        for (int i = 0; i < b.getNumSamples(); ++i)
            b.setSample(0, i, 0.8f * std::exp(-i / 30000.0f) * std::sin(0.02f * i));

        w->writeFromAudioSampleBuffer(b, 0, b.getNumSamples());
    }

    // All positions lie within the 88200 samples of the file, and the loop of 40000 to 70000 lies
    // within the sample range of 2000 to 80000. Start modulation, loop and crossfade all have a
    // length, which the test needs because it expects no area to be empty.
    ModulatorSamplerSound::Ptr makeSound()
    {
        juce::ValueTree v("sample");
        v.setProperty("FileName", sampleFile.getFile().getFullPathName(), nullptr);
        v.setProperty("SampleStart", 2000, nullptr);
        v.setProperty("SampleEnd", 80000, nullptr);
        v.setProperty("SampleStartMod", 8000, nullptr);
        v.setProperty("LoopEnabled", true, nullptr);
        v.setProperty("LoopStart", 40000, nullptr);
        v.setProperty("LoopEnd", 70000, nullptr);
        v.setProperty("LoopXFade", 10000, nullptr);
        return new ModulatorSamplerSound(nullptr, v);
    }

    /** A tone through the equaliser and both matrix channels, so the
        spectrum and the meter have something to show. */
    void feed()
    {
        // Switched on before the blocks run, so the buffer is active while the tone passes.
        eq->getFFTBuffer()->setActive(true);
        juce::AudioSampleBuffer b(2, 512);

        for (int block = 0; block < 44; ++block)
        {
            for (int s = 0; s < 512; ++s)
            {
                // The phase is counted across blocks, so the tone has no clicks. A step of 0.07
                // per sample is about 491 Hz at 44100 Hz, and 44 blocks last about half a second.
                const float v = 0.5f * std::sin(static_cast<float>(block * 512 + s) * 0.07f);
                b.setSample(0, s, v);
                b.setSample(1, s, 0.5f * v);
            }

            eq->applyEffect(b, 0, 512);
        }

        // Sent synchronously, so the update is done on return and no message loop is needed.
        eq->getFFTBuffer()->getUpdater().sendDisplayValueMessage(0.0f, juce::sendNotificationSync, true);
        // Hands over what the last block left in b, with the right channel fed at half the level
        // of the left.
        mc.getChain().getMatrix().handleDisplayValues(b, b, true);
    }

    // The first member, so it is destroyed after the others.
    test::MasterChainController mc;
    CurveEq* eq = nullptr;
    WavetableSynth* synth = nullptr;
    MidiPlayer* player = nullptr;
    ModulatorSampler* sampler = nullptr;
    juce::File midiFile;
    // Deletes its file in its own destructor, unlike midiFile.
    juce::TemporaryFile sampleFile{".wav"};
};

// Null if the tile at that index holds a panel that has no processor connection.
PanelWithProcessorConnection* panelAt(ResizableFloatingTileContainer& rows, int index)
{
    return dynamic_cast<PanelWithProcessorConnection*>(rows.getComponent(index)->getCurrentPanel());
}

// Paints at once into an image of the root's size, without a window or the message loop.
juce::Image paintTile(FloatingTile& root)
{
    juce::Image image(juce::Image::ARGB, root.getWidth(), root.getHeight(), true);
    juce::Graphics g(image);
    g.fillAll(juce::Colours::black);
    root.paintEntireComponent(g, true);
    return image;
}

/** Whether some pixel of the area differs from the colour at its corner. */
bool drawsSomething(const juce::Image& image, juce::Rectangle<int> area)
{
    const auto corner = image.getPixelAt(area.getX() + 1, area.getY() + 1);

    for (int y = area.getY(); y < area.getBottom(); y += 2)
        for (int x = area.getX(); x < area.getRight(); x += 2)
            if (!coloursNear(image.getPixelAt(x, y), corner, 24))
                return true;

    return false;
}

TEST(DisplayPanelsScreenshot, ATabContainerOfModuleDisplaysPaintsEachDisplay)
{
    Modules m;
    // The file is loaded before the tiles exist, so the MIDI panels connect to a player that
    // already has a sequence.
    ASSERT_TRUE(m.player->loadMidiFile(PoolReference(&m.mc, m.midiFile.getFullPathName(), FileHandlerBase::MidiFiles)));
    m.player->sendSequenceUpdateMessage(dispatch::DispatchType::sendNotificationSync);

    FloatingTile root(&m.mc, nullptr, juce::var());
    root.setSize(640, 560);
    ASSERT_TRUE(root.loadFromJSON(layout));

    auto* tabs = dynamic_cast<FloatingTabComponent*>(root.getCurrentPanel());
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->getNumComponents(), 2);
    // Lays out the tiles now, so the displays have their sizes before they are fed and painted.
    root.resized();

    // the mixing tab: overlay with one handle per band, the meter, the waterfall
    auto* mix = dynamic_cast<ResizableFloatingTileContainer*>(tabs->getComponent(0)->getCurrentPanel());
    ASSERT_NE(mix, nullptr);

    auto* overlay = dynamic_cast<FilterDragOverlay*>(panelAt(*mix, 0)->getContent());
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->getNumDragComponents(), 3);

    auto* meter = dynamic_cast<MatrixPeakMeter::InternalComp*>(panelAt(*mix, 1)->getContent());
    ASSERT_NE(meter, nullptr);

    auto* waterfall = dynamic_cast<WaterfallComponent*>(panelAt(*mix, 2)->getContent());
    ASSERT_NE(waterfall, nullptr);
    EXPECT_EQ(waterfall->getLineTables().size(), 64);

    // Feeding comes after the panels are built, and the three calls below refresh the displays by
    // hand because no message loop runs at this point.
    m.feed();
    overlay->updateCoefficients();
    meter->refreshPeaks();
    waterfall->timerCallback();

    // Has to be painted before the tab changes, since an image shows only the current tab.
    const auto mixImage = paintTile(root);

    // the notes tab: piano roll and looper over the file, the sample display
    tabs->setCurrentTabIndex(1);
    root.resized();
    auto* notes = dynamic_cast<ResizableFloatingTileContainer*>(tabs->getComponent(1)->getCurrentPanel());
    ASSERT_NE(notes, nullptr);

    auto* viewer = dynamic_cast<SimpleMidiViewer*>(panelAt(*notes, 0)->getContent());
    ASSERT_NE(viewer, nullptr);
    ASSERT_NE(panelAt(*notes, 1)->getContent(), nullptr);

    auto* sampleTile = notes->getComponent(2);
    auto owned = std::make_unique<SamplerSoundWaveform>(m.sampler);
    // Keeps access to the waveform after its ownership moves into the display.
    auto* waveform = owned.get();
    SamplerDisplayWithTimeline sampleDisplay(std::move(owned));
    // Adding a child does not pass on ownership: the display is a local object and is taken out of
    // the tile again below.
    sampleTile->addAndMakeVisible(sampleDisplay);
    sampleDisplay.setBounds(sampleTile->getLocalBounds().withTrimmedTop(20));

    auto sound = m.makeSound();
    waveform->showSound(sound.get(), 0);
    waveform->applySamplerStyle();
    waveform->setClickArea(SamplerSoundWaveform::PlayArea, false);

    // The thumbnail is filled while the message loop runs. Painting without this wait could catch
    // an empty waveform, and the test gives up after 5 seconds.
    ASSERT_TRUE(test::runMessageLoopUntil([waveform] { return !waveform->getThumbnail().isEmpty(); }, 5000));

    for (int i = 0; i < SamplerSoundWaveform::numAreas; ++i)
        EXPECT_FALSE(waveform->getSampleArea(i)->getBounds().isEmpty()) << "area " << i;

    const auto notesImage = paintTile(root);
    // Worked out while the display is still in the tile, because the conversion to root
    // coordinates goes through its parents.
    const auto waveformArea = root.getLocalArea(waveform, waveform->getLocalBounds());
    sampleTile->removeChildComponent(&sampleDisplay);

    // Two pictures of 640 x 560 with a gap of 8 give 1288 x 560, and the second one starts at x =
    // 648.
    juce::Image both(juce::Image::ARGB, root.getWidth() * 2 + 8, root.getHeight(), true);
    {
        juce::Graphics g(both);
        g.fillAll(juce::Colours::darkgrey);
        g.drawImageAt(mixImage, 0, 0);
        g.drawImageAt(notesImage, root.getWidth() + 8, 0);
    }

    // Written before the checks below, so the picture is there to look at when one of them fails.
    writePicture(both, "display-panels.png");

    // Gives a component's area in the root's coordinates, which are also the pixels of the images.
    // Clipping to the root keeps the search inside the picture.
    const auto inRoot = [&root](juce::Component& c)
    { return root.getLocalArea(&c, c.getLocalBounds()).getIntersection(root.getLocalBounds()); };

    EXPECT_TRUE(drawsSomething(mixImage, inRoot(*overlay))) << "the curve and handles";
    EXPECT_TRUE(drawsSomething(mixImage, inRoot(*meter))) << "lit segments";
    EXPECT_TRUE(drawsSomething(mixImage, inRoot(*waterfall))) << "the table lines";
    EXPECT_TRUE(drawsSomething(notesImage, inRoot(*viewer))) << "the notes";
    EXPECT_TRUE(drawsSomething(notesImage, waveformArea)) << "the sample";
}

} // namespace
} // namespace runa
