// The Sampler namespace on a sampler with three sounds: selections, sound
// properties, groups, mic positions, sample maps and playback options, and
// the failure results of a namespace without a sampler.

#include "scripting/api/Sampler.h"

#include "core/util/RegexSearch.h"
#include "frontend/MainController.h"
#include "frontend/SampleManager.h"
#include "modules/sampler/ModulatorSampler.h"
#include "resources/files/FrontendHandler.h"
#include "scripting/objects/ScriptingObject.h"
#include "tests/TemporaryFolder.h"
#include "tests/modules/sampler/TestSampleFiles.h"
#include "tests/scripting/api/HandleScriptFixture.h"

#include <regex>

namespace runa
{
namespace
{

// Runs the Sampler script calls against a real sampler and compares the answers with the sampler's
// own state. SetUp writes silent sample files, makes a new sampler the script's owner and compiles
// this script, which loads three sounds. The tests then execute statements with run, read
// expressions with eval or in rows of runCases, and look into the sampler directly where needed.
// State carries over from row to row inside a test, so the order of the rows matters. The last
// fixture has no sampler and checks the fallback answers.
constexpr const char* threeSounds = "const var map = ["
                                    "  {FileName: 'Piano_C3_soft.wav', RRGroup: 1},"
                                    "  {FileName: 'Piano_E3_hard.wav', RRGroup: 2, LoKey: 60, HiKey: 72},"
                                    "  {FileName: 'Strings_C3_hard.wav', RRGroup: 4, LoKey: 60, HiKey: 64}];"
                                    "Sampler.loadSampleMapFromJSON(map);";

class SamplerTest : public test::HandleScriptTest
{
protected:
    // The order counts: the sample folder is redirected before its path is read, and the sampler
    // becomes the script's owner before the compile, because the script calls Sampler while it is
    // being compiled and initialised.
    void SetUp() override
    {
        // the sounds' files exist in a sample folder of the test's own
        useGlobalSampleFolder(project.getChildFile("Samples"));
        const auto samples = mc.getSampleManager().getProjectHandler().getSubDirectory(FileHandlerBase::Samples);
        // Stops before anything is written if the redirect did not work, so that no files land in
        // a sample folder outside the test's project.
        ASSERT_TRUE(samples.isAChildOf(project)) << samples.getFullPathName();

        for (const auto* name : {"Piano_C3_soft.wav", "Piano_E3_hard.wav", "Strings_C3_hard.wav", "One.wav"})
            test::writeWav(samples.getChildFile(name), 100, 44100.0, 1, [](int, int) { return 0.0f; });

        sampler = new ModulatorSampler(&mc, "Sampler", 4);
        mc.getChain().getHandler()->add(sampler, nullptr);
        processor->setOwnerSynth(sampler);
        compileOk(threeSounds);
    }

    // Gives null for a sound of another type. The pointer holds no reference, so use it only while
    // the sampler or a script still keeps the sound.
    ModulatorSamplerSound* sound(int index) const
    {
        return dynamic_cast<ModulatorSamplerSound*>(sampler->getSound(index).get());
    }

    // GoogleTest calls this even when an assertion in SetUp or in the test body failed, so the
    // temporary project goes away then too.
    void TearDown() override { project.deleteRecursively(); }

    const juce::File project = test::uniqueTempFolder("sampler_project");
    ModulatorSampler* sampler = nullptr;
};

TEST_F(SamplerTest, SelectionStrings)
{
    // The first pattern sets the selection, the second one changes it, and names lists the outcome
    // in selection order, separated by spaces.
    struct Row
    {
        const char* first;
        const char* then;
        const char* names;
    };

    // A sub: pattern takes its matches away, add: appends those not selected yet, and & asks for
    // both parts. So 'Strings' followed by 'add:Piano&soft' keeps Strings_C3_hard.wav in front and
    // appends only Piano_C3_soft.wav, as the E3 sound lacks 'soft'. Without a prefix the old
    // selection is replaced, and the unclosed bracket leaves it empty without a script error.
    const Row rows[] = {
        {"Piano", "", "Piano_C3_soft.wav Piano_E3_hard.wav"},
        {"Piano", "sub:.*", ""},
        {"Piano", "sub:soft", "Piano_E3_hard.wav"},
        {"Piano", "add:Strings", "Piano_C3_soft.wav Piano_E3_hard.wav Strings_C3_hard.wav"},
        {"Piano", "add:Piano", "Piano_C3_soft.wav Piano_E3_hard.wav"},
        {"Strings", "C3&hard", "Strings_C3_hard.wav"},
        {"Strings", "add:Piano&soft", "Strings_C3_hard.wav Piano_C3_soft.wav"},
        {"Piano", "E3&soft", ""},
        {"Piano", "[", ""},
        {"_C3_", "", "Piano_C3_soft.wav Strings_C3_hard.wav"},
    };

    for (const auto& r : rows)
    {
        SCOPED_TRACE(juce::String(r.first) + " then " + r.then);
        ASSERT_EQ(run(juce::String("Sampler.selectSounds('") + r.first + "');"), "");

        // An empty second pattern means that no second call is made, not a call with an empty
        // pattern.
        if (*r.then != 0)
        {
            ASSERT_EQ(run(juce::String("Sampler.selectSounds('") + r.then + "');"), "");
        }

        const auto names = eval("Sampler.getNumSelectedSounds() == 0 ? '' : Sampler.createListFromScriptSelection()"
                                ".map(function(s) { return s.get(Sampler.FileName); }).join(' ')");
        EXPECT_EQ(names, r.names);
        // The expected count comes from the names column: an empty text splits into 0 tokens, two
        // names into 2. This works because the file names contain no spaces.
        EXPECT_EQ(eval("Sampler.getNumSelectedSounds()"),
                  juce::String(juce::StringArray::fromTokens(names, " ", "").size()));
    }

    // a pattern whose search stops at its limit on the long file paths (no
    // answer without backtracking either, for its lookahead) is an error,
    // and the selection stays
    ASSERT_EQ(run("Sampler.selectSounds('Strings');"), "");
    EXPECT_TRUE(run("Sampler.selectSounds('(?=.)(?:.*){30}#|@');").contains(RegexSearch::limitMessage));
    EXPECT_EQ(eval("Sampler.createListFromScriptSelection()[0].get(Sampler.FileName)"), "Strings_C3_hard.wav");
}

TEST_F(SamplerTest, JsonMapsFillTheMappingDefaults)
{
    // A row runs its statement, if it has one, and then compares the text of its expression. The
    // selection from the second row serves the property rows after it: index 1 is the E3 sound
    // with its own LoKey of 60, index 0 has only defaults. An unknown index or property answers
    // undefined. Loading a text instead of an array leaves the three sounds in place, while a
    // valid array replaces them.
    runCases({
        {"", "Sampler.getCurrentSampleMapId()", "CustomJSON"},
        {"Sampler.selectSounds('.*');", "Sampler.getSoundProperty(Sampler.Root, 0)", "64"},
        {"", "Sampler.getSoundProperty(Sampler.LoKey, 0)", "0"},
        {"", "Sampler.getSoundProperty(Sampler.HiKey, 0)", "127"},
        {"", "Sampler.getSoundProperty(Sampler.HiVel, 0)", "127"},
        {"", "Sampler.getSoundProperty(Sampler.LoKey, 1)", "60"},
        {"", "typeof Sampler.getSoundProperty(Sampler.Root, 99)", "undefined"},
        {"", "typeof Sampler.getSoundProperty(99, 0)", "undefined"},
        // a bare file name names no file: its sound answers no key
        {"", "Sampler.isNoteNumberMapped(10)", "0"},
        {"Sampler.loadSampleMapFromJSON('no array');", "Sampler.createSelection('.*').length", "3"},
        {"Sampler.loadSampleMapFromJSON([{FileName: 'One.wav'}]);", "Sampler.createSelection('.*').length", "1"},
    });

    // The next line dereferences the first sound, so the test must stop here if the load failed.
    ASSERT_EQ(sampler->getNumSounds(), 1);
    const auto& d = sound(0)->getData();

    // Reads the sound's own data instead of asking through the script, so the defaults for an
    // entry with nothing but a file name have to be present there too.
    for (const auto& [id, expected] : std::initializer_list<std::pair<const char*, int>>{
             {"LoKey", 0}, {"HiKey", 127}, {"LoVel", 0}, {"HiVel", 127}, {"Root", 64}, {"RRGroup", 1}})
        EXPECT_EQ(static_cast<int>(d.getProperty(id)), expected) << id;

    const auto& map = sampler->getSampleMap()->getValueTree();
    EXPECT_EQ(map.getProperty("SaveMode").toString(), "0");
    EXPECT_EQ(map.getProperty("MicPositions").toString(), ";");
    EXPECT_FALSE(sampler->isNoteNumberMapped(128));

    // the defaults map every key for a sound whose file exists
    const auto file =
        mc.getSampleManager().getProjectHandler().getSubDirectory(FileHandlerBase::Samples).getChildFile("One.wav");
    ASSERT_EQ(run("Sampler.loadSampleMapFromJSON([{FileName: '" + file.getFullPathName() + "'}]);"), "");
    EXPECT_TRUE(sampler->isNoteNumberMapped(10));
}

TEST_F(SamplerTest, Base64RoundTripAndBrokenTexts)
{
    const auto b64 = eval("Sampler.getSampleMapAsBase64()");
    // Digits and a dot come first. Some of the broken texts below imitate this form, so they get
    // past a check of the beginning alone.
    EXPECT_TRUE(std::regex_search(b64.toStdString(), std::regex("^[0-9]+\\.")));
    // A ValueTree is only a handle to shared data, so a deep copy is needed. A plain copy could
    // change along with the map when it is cleared and reloaded.
    const auto before = sampler->getSampleMap()->getValueTree().createCopy();

    runCases({
        {"Sampler.clearSampleMap();", "Sampler.createSelection('.*').length", "0"},
        {"", "Sampler.getCurrentSampleMapId()", ""},
    });

    ASSERT_EQ(run("Sampler.loadSampleMapFromBase64('" + b64 + "');"), "");
    EXPECT_TRUE(sampler->getSampleMap()->getValueTree().isEquivalentTo(before));
    EXPECT_EQ(sampler->getNumSounds(), 3);

    // outside texts that do not decode or expand load nothing
    for (const auto* broken : {"", "12.abc", "garbage", "3.AAAA", "100000000000.x"})
    {
        SCOPED_TRACE(broken);
        // A text that cannot be loaded is no script error. The map restored above also has to
        // survive, so a failed load may not clear it first.
        ASSERT_EQ(run(juce::String("Sampler.loadSampleMapFromBase64('") + broken + "');"), "");
        EXPECT_EQ(sampler->getNumSounds(), 3);
    }
}

TEST_F(SamplerTest, SelectionsKeepTheirSoundsAlive)
{
    // Clearing the map removes the sounds from the sampler, yet the list in kept still reads their
    // properties, so the handles must hold references of their own. The script selection is empty,
    // as this test never calls selectSounds.
    runCases({
        {"const var kept = Sampler.createSelection('Piano'); Sampler.clearSampleMap();", "kept.length", "2"},
        {"", "kept[1].get(Sampler.FileName)", "Piano_E3_hard.wav"},
        {"", "Sampler.createListFromScriptSelection().length", "0"},
    });
}

TEST_F(SamplerTest, HandlesByIndexAndFilter)
{
    // An index of -1 stands for all sounds, and an array gives one handle per entry even where no
    // sound exists: [2, 0, 7] has length 3, and the handle for 7 answers undefined. A text gives
    // an empty list. The filter function sees the sound as this, and two of the three sounds start
    // at key 60.
    runCases({
        {"", "Sampler.createSelectionFromIndexes(-1).length", "3"},
        {"", "Sampler.createSelectionFromIndexes(2)[0].get(Sampler.FileName)", "Strings_C3_hard.wav"},
        {"", "Sampler.createSelectionFromIndexes([2, 0, 7]).length", "3"},
        {"", "typeof Sampler.createSelectionFromIndexes([7])[0].get(Sampler.FileName)", "undefined"},
        {"", "Sampler.createSelectionFromIndexes('x').length", "0"},
        {"", "Sampler.createSelectionWithFilter(function() { return this.get(Sampler.LoKey) == 60; }).length", "2"},
        {"Sampler.selectSounds('hard');", "Sampler.createListFromScriptSelection()[0].get(Sampler.FileName)",
         "Piano_E3_hard.wav"},
        {"", "typeof Sampler.createListFromGUISelection()", "void"},
    });
}

TEST_F(SamplerTest, PropertySetters)
{
    // The selection holds sounds 0 and 1, so only these get the volume, while the pan reaches all
    // three. The last call names a sound that does not exist: run still returns an empty text, and
    // the failure shows up only in the last object error.
    ASSERT_EQ(run("Sampler.selectSounds('Piano'); Sampler.setSoundPropertyForSelection(Sampler.Volume, -6);"
                  "Sampler.setSoundPropertyForAllSamples(Sampler.Pan, 20);"
                  "Sampler.setSoundProperty(1, Sampler.Root, 70);"
                  "Sampler.setSoundProperty(5, Sampler.Root, 70);"),
              "");
    EXPECT_EQ(getLastObjectError(), "no sound with index 5");

    // The third value is an empty var, because the Strings sound was not selected and its volume
    // was never set.
    const juce::var volumes[] = {-6, -6, {}};

    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(sound(i)->getSampleProperty("Volume"), volumes[i]);
        EXPECT_EQ(static_cast<int>(sound(i)->getSampleProperty("Pan")), 20);
    }

    EXPECT_EQ(static_cast<int>(sound(1)->getSampleProperty("Root")), 70);
    EXPECT_EQ(eval("Sampler.getNumSelectedSounds()"), "2");
}

TEST_F(SamplerTest, Groups)
{
    // The highest RRGroup in the map is 4, which makes four groups although no sound uses group 3.
    EXPECT_EQ(sampler->getNumGroups(), 4);

    // With round robin still on, setActiveGroup(2) is ignored and group 1 stays. Once it is off, 5
    // is ignored as beyond the four groups and 3 is accepted. Event id -1 sets the group without a
    // note, whereas id 12 is refused outside the note-on callback, so 2 remains. Key 62 lies in
    // the ranges 0-127, 60-72 and 60-64, which gives 3 groups; key 10 lies only in the first. A
    // key or velocity of 128 is out of range and answers -1.
    runCases({
        {"Sampler.setActiveGroup(2);", "Sampler.getActiveRRGroup()", "1"},
        {"Sampler.enableRoundRobin(false); Sampler.setActiveGroup(5);", "Sampler.getActiveRRGroup()", "1"},
        {"Sampler.setActiveGroup(3);", "Sampler.getActiveRRGroup()", "3"},
        {"Sampler.setActiveGroupForEventId(-1, 2);", "Sampler.getActiveRRGroupForEventId(-1)", "2"},
        {"Sampler.setActiveGroupForEventId(12, 4);", "Sampler.getActiveRRGroupForEventId(12)", "2"},
        {"", "Sampler.getRRGroupsForMessage(62, 100)", "3"},
        {"", "Sampler.getRRGroupsForMessage(10, 100)", "1"},
        {"", "Sampler.getRRGroupsForMessage(62, 128)", "-1"},
        {"", "Sampler.getRRGroupsForMessage(128, 0)", "-1"},
    });

    EXPECT_EQ(getLastObjectError(), "This method is only available in the onNoteOnCallback");

    // Group -1 addresses all groups, so the call for group 1 has to come second or its value would
    // be overwritten. At -100 dB the gain is exactly 0, and -6 dB is 10^(-6/20), about 0.501.
    ASSERT_EQ(run("Sampler.setRRGroupVolume(-1, -100); Sampler.setRRGroupVolume(1, -6);"), "");
    EXPECT_TRUE(sampler->isGroupGainEnabled());
    EXPECT_EQ(sampler->getRRGroupGain(2), 0.0f);
    EXPECT_NEAR(sampler->getRRGroupGain(1), 0.501f, 0.001f);

    // decibels are whole numbers
    ASSERT_EQ(run("Sampler.setRRGroupVolume(2, -6.5);"), "");
    // The fraction is dropped: -6.5 acts like -6, a gain of about 0.501, where the exact value
    // would give about 0.473.
    EXPECT_NEAR(sampler->getRRGroupGain(2), juce::Decibels::decibelsToGain(-6.0f), 1e-6f);

    // Bit 0 of the mask belongs to group 1. The count is what the sampler reports as enabled
    // groups and can differ from the number of set bits.
    struct Row
    {
        const char* statement;
        std::uint64_t mask;
        int count;
    };

    // Each row starts from the mask the previous one left. Enabling group 2 gives 0b10, adding 1
    // and 3 gives 0b111, and removing 3 leaves 0b11, where group 9 was not set and changes
    // nothing. Removing group 1 from an empty mask must keep the count at 0. In the MIDI list,
    // slots other than -1 enable their group, so slots 0 and 3 give 0b1001 although the flag
    // passed is false.
    const Row rows[] = {
        {"Sampler.setMultiGroupIndex(-1, false);", 0, 0},
        {"Sampler.setMultiGroupIndex(2, true);", 0b10, 1},
        {"Sampler.setMultiGroupIndex([1, 3], true);", 0b111, 3},
        {"Sampler.setMultiGroupIndex([3, 9], false);", 0b11, 2},
        {"Sampler.setMultiGroupIndex(-1, true);", ~std::uint64_t(0), 0},
        {"Sampler.setMultiGroupIndex(-1, false); Sampler.setMultiGroupIndex(1, false);", 0, 0},
        {"var l = Engine.createMidiList(); l.fill(-1); l.setValue(0, 1); l.setValue(3, 5); l.setValue(100, 1);"
         "Sampler.setMultiGroupIndex(l, false);",
         0b1001, 3},
    };

    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.statement);
        ASSERT_EQ(run(r.statement), "");
        // Mask and count are checked separately because they part in two rows: enabling all groups
        // sets all 64 bits but reports 0, and slot 100 of the MIDI list has no bit in the mask yet
        // is counted, giving 3.
        EXPECT_EQ(sampler->getMultiGroupMask(), r.mask);
        EXPECT_EQ(sampler->getNumEnabledGroups(), r.count);
    }

    // with round robin on the group calls change nothing
    ASSERT_EQ(run("Sampler.enableRoundRobin(true); Sampler.setMultiGroupIndex(-1, true); Sampler.setActiveGroup(1);"),
              "");
    // These are the mask from the MIDI list row and the group set earlier for event id -1. With
    // round robin on, the same message that matched 3 groups before now answers 0.
    EXPECT_EQ(sampler->getMultiGroupMask(), 0b1001u);
    EXPECT_EQ(sampler->getCurrentRRGroup(), 2);
    EXPECT_EQ(eval("Sampler.getRRGroupsForMessage(62, 100)"), "0");
}

TEST_F(SamplerTest, MicPositions)
{
    // The map loaded in SetUp has one mic position without a name, so the count is 1 and the name
    // is empty. Purging by an empty name is refused, which keeps that position from being matched
    // by accident.
    runCases({
        {"", "Sampler.getNumMicPositions()", "1"},
        {"", "Sampler.getMicPositionName(0)", ""},
        {"Sampler.purgeMicPosition('', true);", "Sampler.isMicPositionPurged(0)", "0"},
    });
    EXPECT_EQ(getLastObjectError(), "Mic position name must not be empty.");

    // Builds a map with named positions and loads it directly into the sampler. A semicolon ends
    // each name, so 'Close;Room;' means two positions and not three.
    juce::ValueTree map("samplemap");
    map.setProperty("MicPositions", "Close;Room;", nullptr);
    map.appendChild(juce::ValueTree("sample"), nullptr);
    sampler->getSampleMap()->load(map);

    // Purging goes by name, the query by index. An unknown name such as 'Far' changes nothing, a
    // name index out of range falls back to the first position, and a purge query out of range
    // answers 0.
    runCases({
        {"", "Sampler.getNumMicPositions()", "2"},
        {"", "Sampler.getMicPositionName(1)", "Room"},
        {"", "Sampler.getMicPositionName(5)", "Close"},
        {"Sampler.purgeMicPosition('Far', true);", "Sampler.isMicPositionPurged(1)", "0"},
        {"Sampler.purgeMicPosition('Room', true);", "Sampler.isMicPositionPurged(1)", "1"},
        {"", "Sampler.isMicPositionPurged(7)", "0"},
        {"Sampler.purgeMicPosition('Room', false);", "Sampler.isMicPositionPurged(1)", "0"},
    });
}

TEST_F(SamplerTest, PurgeSampleSelectionKeepsOnlyTheListedSounds)
{
    // Sounds missing from the list are purged. The text entry is skipped, and the repeated sound
    // is reported as an object error but stays loaded, while the script itself runs on.
    ASSERT_EQ(run("var list = Sampler.createSelection('Strings');"
                  "Sampler.purgeSampleSelection([list[0], 'no sound', list[0]]);"),
              "");
    EXPECT_TRUE(sound(0)->isPurged());
    EXPECT_TRUE(sound(1)->isPurged());
    EXPECT_FALSE(sound(2)->isPurged());
    EXPECT_EQ(getLastObjectError(), "the sound Strings_C3_hard.wav exists more than once in the selection");
}

TEST_F(SamplerTest, SampleMapFiles)
{
    // the map is written inside the project's folder only
    const auto folder = mc.getSampleManager().getProjectHandler().getRootFolder().getChildFile("SampleMaps");
    // The rows below really write files, so the test stops here unless the project lies in the
    // temporary folder.
    ASSERT_TRUE(folder.isAChildOf(juce::File::getSpecialLocation(juce::File::tempDirectory)));
    // The file exists beforehand with a map that has no samples. Finding a sample element in it
    // after the save shows that the old content was replaced.
    const auto existing = folder.getChildFile("Sub/Keep.xml");
    existing.getParentDirectory().createDirectory();
    ASSERT_TRUE(existing.replaceWithText("<samplemap ID=\"Keep\"/>"));

    // The path '../Out/Map' would leave the SampleMaps folder, so saving answers 0 and no Out
    // folder may appear beside it. An empty map name leaves the current map loaded. A missing file
    // and a value that is no path both answer the same error text.
    runCases({
        {"", "Sampler.saveCurrentSampleMap('Sub/Keep')", "1"},
        {"", "Sampler.saveCurrentSampleMap('../Out/Map')", "0"},
        {"Sampler.loadSampleMap('');", "Sampler.getCurrentSampleMapId()", "CustomJSON"},
        {"", "Sampler.loadSfzFile('/no/such/file.sfz')", "Unknown error"},
        {"", "Sampler.loadSfzFile(42)", "Unknown error"},
    });
    EXPECT_TRUE(existing.loadFileAsString().contains("<sample "));
    EXPECT_FALSE(folder.getSiblingFile("Out").exists());

    // JUCE deletes these two temporary files when the objects go out of scope. The sample written
    // beside them is not covered by that and is deleted at the end of the test.
    juce::TemporaryFile empty(".sfz"), sfz(".sfz");
    ASSERT_TRUE(empty.getFile().replaceWithText("// nothing\n"));
    ASSERT_TRUE(sfz.getFile().replaceWithText("<region> sample=a.wav lokey=60 hikey=62\n"));
    // The region names its sample by a relative path, so the file has to lie next to the SFZ file.
    const auto sfzSample = sfz.getFile().getSiblingFile("a.wav");
    ASSERT_TRUE(test::writeWav(sfzSample, 100, 44100.0, 1, [](int, int) { return 0.0f; }));

    EXPECT_EQ(eval("Sampler.loadSfzFile('" + empty.getFile().getFullPathName() + "')"), "No sample content");

    ASSERT_EQ(run("Sampler.loadSfzFile('" + sfz.getFile().getFullPathName() + "');"), "");
    // The region spans the keys 60 to 62, so 61 is mapped and 63, just above it, is not.
    runCases({
        {"", "Sampler.getCurrentSampleMapId()", "CustomSFZ"},
        {"", "Sampler.isNoteNumberMapped(61)", "1"},
        {"", "Sampler.isNoteNumberMapped(63)", "0"},
    });
    sfzSample.deleteFile();
}

TEST_F(SamplerTest, PlaybackOptions)
{
    // The ratio is what the script passes, stored is what the sampler keeps after limiting it.
    struct Row
    {
        double ratio, stored;
    };

    // a disabled stretch answers 1 whatever ratio is stored
    sampler->setTimestretchMode(ModulatorSampler::VoiceStart);

    // 4.0 is cut to the upper limit 2.0 and 0.0 raised to the lower limit 0.0625, while 0.5 lies
    // between them and stays.
    for (const auto& r : {Row{4.0, 2.0}, Row{0.0, 0.0625}, Row{0.5, 0.5}})
    {
        ASSERT_EQ(run("Sampler.setTimestretchRatio(" + juce::String(r.ratio) + ");"), "");
        EXPECT_DOUBLE_EQ(sampler->getTimestretchRatio(), r.stored);
    }

    // Setting options replaces the whole set: after {SkipLatency: true} the mode is Disabled again
    // and the engine empty, since both were left out. Release values are limited, FadeGamma to
    // 0.125 to 2.0 (10 becomes 2.0) and ReleaseFadeTime to 0 to 44100 (-5 becomes 0). The unknown
    // matching mode 'Loud' becomes None, but the text 'undefined' is answered as given.
    runCases({
        {"Sampler.setTimestretchOptions({Mode: 'TempoSynced', Tonality: 0.5, PreferredEngine: 'x'});",
         "Sampler.getTimestretchOptions().Mode", "TempoSynced"},
        {"", "Sampler.getTimestretchOptions().PreferredEngine", "x"},
        {"Sampler.setTimestretchOptions({SkipLatency: true});", "Sampler.getTimestretchOptions().Mode", "Disabled"},
        {"", "Sampler.getTimestretchOptions().PreferredEngine", ""},
        {"Sampler.setReleaseStartOptions({FadeGamma: 10, GainMatchingMode: 'Offset'});",
         "Sampler.getReleaseStartOptions().FadeGamma", "2.0"},
        {"", "Sampler.getReleaseStartOptions().GainMatchingMode", "Offset"},
        {"Sampler.setReleaseStartOptions({FadeGamma: 0, ReleaseFadeTime: 100000});",
         "Sampler.getReleaseStartOptions().FadeGamma + ' ' + Sampler.getReleaseStartOptions().ReleaseFadeTime",
         "0.125 44100"},
        {"Sampler.setReleaseStartOptions({ReleaseFadeTime: -5, GainMatchingMode: 'Loud'});",
         "Sampler.getReleaseStartOptions().ReleaseFadeTime + Sampler.getReleaseStartOptions().GainMatchingMode",
         "0None"},
        {"Sampler.setReleaseStartOptions({GainMatchingMode: 'undefined', UseAscendingZeroCrossing: false});",
         "Sampler.getReleaseStartOptions().GainMatchingMode", "undefined"},
        {"", "Sampler.getReleaseStartOptions().UseAscendingZeroCrossing == false", "1"},
        {"Sampler.setReleaseStartOptions({});", "Sampler.getReleaseStartOptions().GainMatchingMode", "None"},
        {"", "Sampler.getReleaseStartOptions().UseAscendingZeroCrossing == true", "1"},
    });

    // The last release row passed an empty object, so these are the plain defaults, read from the
    // options themselves and not through the script.
    const auto o = sampler->getSampleMap()->getReleaseStartOptions();
    EXPECT_EQ(o->releaseFadeTime, 4096);
    EXPECT_FLOAT_EQ(o->fadeGamma, 1.0f);
    EXPECT_TRUE(o->useAscendingZeroCrossing) << "a missing flag switches it on";
    EXPECT_FLOAT_EQ(o->peakSmoothing, 0.96f);
    // The 0.5 from the first stretch row is gone, because the second call left Tonality out.
    EXPECT_EQ(sampler->getTimestretchOptions().tonality, 0.0);
}

TEST_F(SamplerTest, ParseSampleFileReadsTheFilesOwnMappingAndLoop)
{
    test::SampleFolder folder("ParseSampleFile");
    const auto samples = folder.dir;

    // Writes 8000 silent samples with the given metadata, enough for the loop ends at 5000 and
    // 6000 to lie inside the file. The writer closes the file when the lambda returns, so it is
    // complete before a script parses it.
    auto write = [&](juce::AudioFormat& format, const juce::String& name, const juce::StringPairArray& meta)
    {
        const auto f = samples.getChildFile(name);
        // A JUCE FileOutputStream appends to an existing file, so an old one has to go first.
        f.deleteFile();
        // The writer takes over the stream and deletes it, which is why the stream is not held
        // here.
        std::unique_ptr<juce::AudioFormatWriter> w(
            format.createWriterFor(new juce::FileOutputStream(f), 44100.0, 1, 16, meta, 0));
        juce::AudioBuffer<float> b(1, 8000);
        b.clear();
        w->writeFromAudioSampleBuffer(b, 0, 8000);
    };

    // The WAV file carries its loop points directly as sample positions and sets no key mapping.
    juce::StringPairArray wav;
    wav.set("NumSampleLoops", "1");
    wav.set("Loop0Start", "100");
    wav.set("Loop0End", "5000");
    wav.set("Loop0Type", "0");
    juce::WavAudioFormat wavFormat;
    write(wavFormat, "Looped.wav", wav);

    juce::StringPairArray aiff;
    aiff.set("MidiUnityNote", "62");
    aiff.set("LowNote", "60");
    aiff.set("HighNote", "64");
    aiff.set("LowVelocity", "1");
    aiff.set("HighVelocity", "100");
    // An AIFF loop refers to cue identifiers instead of positions. Start identifier 2 belongs to
    // Cue1 at 300 and end identifier 1 to Cue0 at 6000. The cues are listed end first on purpose
    // of the lookup: reading them by order instead of identifier would swap start and end.
    aiff.set("Loop0Type", "1");
    aiff.set("Loop0StartIdentifier", "2");
    aiff.set("Loop0EndIdentifier", "1");
    aiff.set("NumCuePoints", "2");
    aiff.set("NumCueLabels", "2");
    aiff.set("Cue0Identifier", "1");
    aiff.set("Cue0Offset", "6000");
    aiff.set("Cue1Identifier", "2");
    aiff.set("Cue1Offset", "300");
    aiff.set("CueLabel0Identifier", "1");
    aiff.set("CueLabel0Text", "end");
    aiff.set("CueLabel1Identifier", "2");
    aiff.set("CueLabel1Text", "start");
    juce::AiffAudioFormat aiffFormat;
    write(aiffFormat, "Marked.aif", aiff);

    auto path = [&](const char* name) { return "'" + samples.getChildFile(name).getFullPathName() + "'"; };
    compileOk("const var wav = Sampler.parseSampleFile(" + path("Looped.wav") + ");" +
              "const var aif = Sampler.parseSampleFile(" + path("Marked.aif") + ");");

    // The WAV object has no Root at all, instead of a default, because the file's metadata names
    // none. The AIFF object takes its root, key and velocity ranges from the file, and its loop
    // runs from 300 to 6000 as resolved through the cues.
    runCases({
        {"", "wav.LoopEnabled + ' ' + wav.LoopStart + ' ' + wav.LoopEnd", "1 100 5000"},
        {"", "typeof wav.Root", "void"},
        {"", "aif.Root + ' ' + aif.LoKey + ' ' + aif.HiKey + ' ' + aif.LoVel + ' ' + aif.HiVel", "62 60 64 1 100"},
        {"", "aif.LoopEnabled + ' ' + aif.LoopStart + ' ' + aif.LoopEnd", "1 300 6000"},
    });

    EXPECT_EQ(eval("wav.FileName"), samples.getChildFile("Looped.wav").getFullPathName());
    // A missing file answers undefined, so a script can test the result before it reads
    // properties.
    EXPECT_EQ(eval("typeof Sampler.parseSampleFile(" + path("Missing.wav") + ")"), "undefined");
}

TEST_F(SamplerTest, AttributesAndHandles)
{
    EXPECT_EQ(eval("Sampler.getAttributeId(0)"), sampler->getParameterId(0).toString());

    runCases({
        {"", "Sampler.getNumAttributes() > 0", "1"},
        {"", "Sampler.getAttributeIndex(Sampler.getAttributeId(1))", "1"},
        {"", "typeof Sampler.getAttribute(999)", "void"},
        {"Sampler.setAttribute(0, 0.5);", "Sampler.getAttribute(0)", "0.5"},
    });

    // Compiling anew starts a fresh script, so the map is loaded again in front. The two constants
    // fetch the sampler during initialisation, while later() does so only when it is called
    // afterwards.
    compileOk(juce::String(threeSounds) + "const var viaSynth = Synth.getSampler('Sampler');"
                                          "const var viaHandle = Synth.getChildSynth('Sampler').asSampler();"
                                          "function later() { return Synth.getSampler('Sampler'); }");
    // A selection belongs to the script object and not to the sampler: selecting through viaSynth
    // leaves viaHandle at 0, though both see the same three sounds. The object fetched after
    // initialisation is bound to no sampler and answers -1.
    runCases({
        {"viaSynth.selectSounds('Piano');", "viaHandle.getNumSelectedSounds()", "0"},
        {"", "viaSynth.getNumSelectedSounds()", "2"},
        {"", "viaHandle.createSelection('.*').length", "3"},
        {"", "later().getNumSelectedSounds()", "-1"},
    });
}

// A script processor whose owner is no sampler.
class UnboundSamplerTest : public test::HandleScriptTest
{
};

TEST_F(UnboundSamplerTest, EveryCallAnswersItsFailureResult)
{
    // An unknown name does not stop the compile. The call returns an object without a sampler,
    // whose answers match those of the unbound namespace.
    compileOk("const var later = Synth.getSampler('Nobody');");

    // The fallback depends on the call: counts, flags and indexes give 0 or -1, names an empty
    // text, and objects undefined or void. Scripts can tell -1 selected sounds, which means no
    // sampler, from 0, an empty selection.
    runCases({
        {"", "Sampler.getActiveRRGroup()", "0"},
        {"", "Sampler.getNumSelectedSounds()", "-1"},
        {"", "typeof Sampler.createSelection('.*')", "undefined"},
        {"", "typeof Sampler.getSoundProperty(1, 0)", "undefined"},
        {"", "Sampler.getNumMicPositions()", "0"},
        {"", "Sampler.getMicPositionName(0)", ""},
        {"", "Sampler.getAttributeIndex('Gain')", "-1"},
        {"", "Sampler.getNumAttributes()", "0"},
        {"", "Sampler.clearSampleMap()", "0"},
        {"", "Sampler.saveCurrentSampleMap('x')", "0"},
        {"", "Sampler.loadSfzFile('/x.sfz')", "Unknown error"},
        {"", "Sampler.getSampleMapAsBase64()", ""},
        {"", "typeof Sampler.getReleaseStartOptions()", "void"},
        {"", "later.getActiveRRGroup()", "0"},
        {"", "Sampler.isNoteNumberMapped(60)", "0"},
    });

    // Neither call stops the script, so run returns an empty text and the reason is found in the
    // last object error. Some calls name themselves in the message, others use a general one.
    ASSERT_EQ(run("Sampler.setActiveGroup(1);"), "");
    EXPECT_EQ(getLastObjectError(), "setActiveGroup() only works with Samplers.");
    ASSERT_EQ(run("Sampler.setTimestretchRatio(1);"), "");
    EXPECT_EQ(getLastObjectError(), "Invalid sampler call");
}

} // namespace
} // namespace runa
