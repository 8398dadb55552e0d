// Every method of the built-in namespaces is registered under its name with
// its argument count, checked on the real namespace objects.

#include "scripting/api/Colours.h"
#include "scripting/api/Console.h"
#include "scripting/api/Date.h"
#include "scripting/api/Engine.h"
#include "scripting/api/FileSystem.h"
#include "scripting/api/Message.h"
#include "scripting/api/ModulatorApi.h"
#include "scripting/api/Sampler.h"
#include "scripting/api/ScriptedMidiPlayer.h"
#include "scripting/api/Server.h"
#include "scripting/api/Settings.h"
#include "scripting/api/Synth.h"
#include "scripting/api/Threads.h"
#include "scripting/api/TransportHandler.h"
#include "tests/scripting/modules/ScriptModuleFixture.h"

namespace runa
{
namespace
{

// One expected row: a script method name and the argument count it has to be registered with. Each
// test writes its rows as a braced list of name and count pairs, and expectRegistered turns a row
// into one lookup on a live namespace object. The struct stays an aggregate so that {"playNote",
// 2} converts to it directly; adding a constructor or reordering the two fields would affect every
// table below.
struct Registration
{
    // Plain pointer to a string literal, which lives for the whole program, so rows can be copied
    // freely without owning anything. It must not be empty, because juce::Identifier asserts on an
    // empty string.
    const char* name;
    // Zero or more. A negative value must not be used here, since -1 is what the lookup starts
    // from and would hide a count that was not filled in.
    int numArgs;
};

// Shared base of the tests below. Google Test builds a new instance for each TEST_F, so the
// constructor runs again every time and no namespace object or processor state passes from one
// test to the next. Each test creates one namespace object and hands it to expectRegistered
// together with its table.
class ApiRegistrationTest : public test::ScriptModuleTest
{
protected:
    // Runs before each test body, so the script has gone through compile by the time a test
    // creates its namespace object from the inherited processor.
    ApiRegistrationTest()
    {
        // The smallest useful script: it declares one variable and calls nothing from the API, so
        // a failure here points at the fixture or the compiler and not at a namespace under test.
        const auto r = compile("var out;");
        // EXPECT is required in a constructor, as the ASSERT macros return from the enclosing
        // function with a value expression and do not compile there. The failure is non-fatal, so
        // the test body still runs and reports its own lookups after this message.
        EXPECT_TRUE(r.r.wasOk()) << r.r.getErrorMessage();
    }

    // Methods of the table not built yet must be absent, so that adding one
    // moves it out of the list and its argument count gets checked.
    static void expectRegistered(const ApiClass& api, std::initializer_list<Registration> table,
                                 std::initializer_list<const char*> notYetBuilt)
    {
        // Working copy of the expected gaps. Names are struck off as their table rows are met, so
        // whatever is left at the end was never in the table.
        juce::StringArray pending;

        // The list is copied because an initializer_list cannot be changed, and the loop below
        // needs to remove names from it.
        for (const auto* name : notYetBuilt)
            pending.add(name);

        // Goes from the table to the object, not the other way round: a method that is registered
        // but has no row here causes no failure. That is what lets the Engine methods be split
        // over two tests, each holding part of the list. The EXPECT checks do not stop the loop,
        // so one run reports every wrong row.
        for (const auto& entry : table)
        {
            // Reset for every row, so a result from the previous method cannot leak into this one.
            // With -1 as the start value, a lookup that leaves numArgs untouched cannot equal a
            // real count, not even 0 for a method without arguments.
            int index = -1, numArgs = -1;
            // Exact, case-sensitive match, because Identifier compares interned strings. The call
            // only asks for the entry and never invokes the method, which is why rows such as
            // quit, crashAndBurn or openWebsite can be listed without any effect. The index is
            // needed for the signature but is not checked, so the order of registration is free.
            const auto found = api.findFunction(juce::Identifier(entry.name), index, numArgs);

            // A pending name has to appear in both lists: in the table with its future argument
            // count, and in the pending list to say that it is still absent. StringArray compares
            // with case here, so the two spellings must be identical.
            if (pending.contains(entry.name))
            {
                // Fails as soon as the method gets registered. Taking the name out of the pending
                // list is then enough to have the count in its existing row checked.
                EXPECT_FALSE(found) << entry.name << " is registered: take it out of the pending list";
                // Marks the name as seen for the check after the loop. It also means that a second
                // row with the same name would no longer count as pending and would be expected to
                // exist.
                pending.removeString(entry.name);
                // Skips the two checks below, which demand that the method is present and would
                // contradict the one just made.
                continue;
            }

            // A missing method fails here and usually on the next line too, so two messages for
            // the same name often have one cause.
            EXPECT_TRUE(found) << entry.name;
            // Compares the count the lookup reported with the table. If playNote were registered
            // with three arguments, this would print 3 against the expected 2, followed by the
            // name. Changing the parameters of an API method therefore means changing its row as
            // well.
            EXPECT_EQ(numArgs, entry.numArgs) << entry.name;
        }

        // Catches a pending name that matched no row, for example after a typing error or after
        // its row was deleted. Without this, such an entry would be ignored and the gap it was
        // meant to record would go unchecked.
        EXPECT_TRUE(pending.isEmpty()) << "not in the table: " << pending.joinIntoString(" ");

        // no name is registered twice
        juce::Array<juce::Identifier> names;
        // Takes the complete list from the object and not just the names in the table, so a method
        // without a row is still covered by the duplicate check.
        api.collectMethodNames(names);
        // Holds the distinct names as text, to be compared by number with the full list.
        juce::StringArray texts;

        // Adds a name just the first time it occurs, with case taken into account, so two names
        // that differ in case count as different methods.
        for (const auto& n : names)
            texts.addIfNotAlreadyThere(n.toString());

        // The sizes agree exactly when no name was repeated. With print, clear, print as input,
        // names holds 3 entries and texts 2, and the check fails. The message shows the two
        // numbers but not the name, so the duplicate has to be looked for in the registrations of
        // that class.
        EXPECT_EQ(texts.size(), names.size());
    }
};

// Covers playing and ending notes, building events, timers, module lookup and key state. Similar
// names differ in their counts, so they are easy to mix up when a row is edited: addNoteOn takes 4
// and addNoteOff 3, addVolumeFade takes 3 and addPitchFade 4.
TEST_F(ApiRegistrationTest, Synth)
{
    // Null stands in for the second constructor argument. Registration is all that is examined and
    // no Synth method is called, so the test needs nothing behind that pointer. The smart pointer
    // is local to the body and lets go of the object before the fixture and its processor are
    // destroyed.
    juce::ReferenceCountedObjectPtr<ScriptingApi::Synth> synth(new ScriptingApi::Synth(processor, nullptr));

    // The empty second list states that no row is pending, so every name in this table must be
    // found. The object is passed as its ApiClass base, which is where the lookup functions live.
    expectRegistered(*synth,
                     {
                         {"getNumChildSynths", 0},
                         {"addToFront", 1},
                         {"deferCallbacks", 1},
                         {"noteOff", 1},
                         {"noteOffByEventId", 1},
                         {"noteOffDelayedByEventId", 2},
                         {"playNote", 2},
                         {"playNoteWithStartOffset", 4},
                         {"playNoteFromUI", 3},
                         {"attachNote", 2},
                         {"noteOffFromUI", 2},
                         {"setFixNoteOnAfterNoteOff", 1},
                         {"setAttribute", 2},
                         {"getAttribute", 1},
                         {"addNoteOn", 4},
                         {"addNoteOff", 3},
                         {"addVolumeFade", 3},
                         {"addPitchFade", 4},
                         {"addController", 4},
                         {"addMessageFromHolder", 1},
                         {"setVoiceGainValue", 2},
                         {"setVoicePitchValue", 2},
                         {"startTimer", 1},
                         {"stopTimer", 0},
                         {"isTimerRunning", 0},
                         {"getTimerInterval", 0},
                         {"setMacroControl", 2},
                         {"sendController", 2},
                         {"sendControllerToChildSynths", 2},
                         {"setModulatorAttribute", 4},
                         {"setUseUniformVoiceHandler", 2},
                         {"addModulator", 3},
                         {"addEffect", 3},
                         {"getMidiPlayer", 1},
                         {"removeEffect", 1},
                         {"removeModulator", 1},
                         {"getModulator", 1},
                         {"getAudioSampleProcessor", 1},
                         {"getDisplayBufferSource", 1},
                         {"getTableProcessor", 1},
                         {"getSliderPackProcessor", 1},
                         {"getSampler", 1},
                         {"getSlotFX", 1},
                         {"getEffect", 1},
                         {"getAllEffects", 1},
                         {"getRoutingMatrix", 1},
                         {"getMidiProcessor", 1},
                         {"getChildSynth", 1},
                         {"getChildSynthByIndex", 1},
                         {"getIdList", 1},
                         {"getModulatorIndex", 2},
                         {"getAllModulators", 1},
                         {"getNumPressedKeys", 0},
                         {"isLegatoInterval", 0},
                         {"isSustainPedalDown", 0},
                         {"isKeyDown", 1},
                         {"isArtificialEventActive", 1},
                         {"setClockSpeed", 1},
                         {"setShouldKillRetriggeredNote", 1},
                         {"createBuilder", 0},
                     },
                     {});
}

// Reading methods take no argument and the set methods take one, with
// setPolyAfterTouchNoteNumberAndPressureValue as the exception, because it receives both values in
// one call.
TEST_F(ApiRegistrationTest, Message)
{
    // No event is set up for the object. Names and counts can be read without a current message,
    // so the test does not have to run a MIDI callback.
    juce::ReferenceCountedObjectPtr<ScriptingApi::Message> message(new ScriptingApi::Message(processor));

    // makeArtificial and makeArtificialOrLocal are separate registrations with the same count, so
    // both need a row; finding one says nothing about the other.
    expectRegistered(*message,
                     {
                         {"getNoteNumber", 0},
                         {"getVelocity", 0},
                         {"getChannel", 0},
                         {"getControllerNumber", 0},
                         {"getControllerValue", 0},
                         {"isProgramChange", 0},
                         {"getProgramChangeNumber", 0},
                         {"isMonophonicAfterTouch", 0},
                         {"isPolyAftertouch", 0},
                         {"getMonophonicAftertouchPressure", 0},
                         {"getPolyAfterTouchNoteNumber", 0},
                         {"getPolyAfterTouchPressureValue", 0},
                         {"getEventId", 0},
                         {"getGain", 0},
                         {"getTransposeAmount", 0},
                         {"getCoarseDetune", 0},
                         {"getFineDetune", 0},
                         {"getTimestamp", 0},
                         {"getStartOffset", 0},
                         {"isArtificial", 0},
                         {"setNoteNumber", 1},
                         {"setVelocity", 1},
                         {"setControllerNumber", 1},
                         {"setControllerValue", 1},
                         {"setMonophonicAfterTouchPressure", 1},
                         {"setPolyAfterTouchNoteNumberAndPressureValue", 2},
                         {"setChannel", 1},
                         {"setGain", 1},
                         {"setTransposeAmount", 1},
                         {"setCoarseDetune", 1},
                         {"setFineDetune", 1},
                         {"setStartOffset", 1},
                         {"delayEvent", 1},
                         {"ignoreEvent", 1},
                         {"makeArtificial", 0},
                         {"makeArtificialOrLocal", 0},
                         {"sendToMidiOut", 0},
                         {"store", 1},
                         {"setAllNotesOffCallback", 1},
                     },
                     {});
}

// First part of the Engine methods: object factories, fonts, tempo and unit conversion, and host
// and system queries. The rest is in EnginePresetsJsonAndDialogs. A new Engine method belongs in
// one of the two tables, and neither test notices if it is left out of both.
TEST_F(ApiRegistrationTest, Engine)
{
    // A fresh Engine made for this test. The second Engine test builds its own, so the two can run
    // alone or in any order.
    juce::ReferenceCountedObjectPtr<ScriptingApi::Engine> engine(new ScriptingApi::Engine(processor));

    // The conversions come in two forms: getSamplesForQuarterBeats takes 1 argument, while
    // getSamplesForQuarterBeatsWithTempo takes the tempo as well and so has 2. getPlayHead is the
    // one pending name: its lookup must fail, the name is struck off, and its count of 0 is not
    // compared until it leaves the pending list.
    expectRegistered(*engine,
                     {
                         {"createTimerObject", 0},
                         {"createMidiList", 0},
                         {"createUnorderedStack", 0},
                         {"createMessageHolder", 0},
                         {"createThreadSafeStorage", 0},
                         {"createFFT", 0},
                         {"createErrorHandler", 0},
                         {"createBackgroundTask", 1},
                         {"createNeuralNetwork", 1},
                         {"createFixObjectFactory", 1},
                         {"createAndRegisterSliderPackData", 1},
                         {"createAndRegisterTableData", 1},
                         {"createAndRegisterAudioFile", 1},
                         {"createAndRegisterRingBuffer", 1},
                         {"createBroadcaster", 1},
                         {"createModulationMatrix", 1},
                         {"createMidiAutomationHandler", 0},
                         {"createMacroHandler", 0},
                         {"getGlobalRoutingManager", 0},
                         {"getFilterModeList", 0},
                         {"createUserPresetHandler", 0},
                         {"createExpansionHandler", 0},
                         {"getExpansionList", 0},
                         {"createTransportHandler", 0},
                         {"createGlobalScriptLookAndFeel", 0},
                         {"getPlayHead", 0},
                         {"createDspNetwork", 1},
                         {"getDspNetworkReference", 2},
                         {"getComplexDataReference", 3},
                         {"getLorisManager", 0},
                         {"getExtraDefinitionsInBackend", 0},
                         {"loadFontAs", 2},
                         {"loadFont", 1},
                         {"setGlobalFont", 1},
                         {"getStringWidth", 4},
                         {"getHostBpm", 0},
                         {"setHostBpm", 1},
                         {"getTempoName", 1},
                         {"getMilliSecondsForTempo", 1},
                         {"getSamplesForMilliSeconds", 1},
                         {"getMilliSecondsForSamples", 1},
                         {"getQuarterBeatsForSamples", 1},
                         {"getQuarterBeatsForMilliSeconds", 1},
                         {"getSamplesForQuarterBeats", 1},
                         {"getMilliSecondsForQuarterBeats", 1},
                         {"getQuarterBeatsForSamplesWithTempo", 2},
                         {"getQuarterBeatsForMilliSecondsWithTempo", 2},
                         {"getSamplesForQuarterBeatsWithTempo", 2},
                         {"getMilliSecondsForQuarterBeatsWithTempo", 2},
                         {"getUptime", 0},
                         {"getSystemTime", 1},
                         {"getGainFactorForDecibels", 1},
                         {"getDecibelsForGainFactor", 1},
                         {"getFrequencyForMidiNoteNumber", 1},
                         {"getPitchRatioFromSemitones", 1},
                         {"getSemitonesFromPitchRatio", 1},
                         {"getMidiNoteName", 1},
                         {"getMidiNoteFromName", 1},
                         {"getGlobalPitchFactor", 0},
                         {"setGlobalPitchFactor", 1},
                         {"getSampleRate", 0},
                         {"getBufferSize", 0},
                         {"getNumPluginChannels", 0},
                         {"getControlRateDownsamplingFactor", 0},
                         {"setMinimumSampleRate", 1},
                         {"setMaximumBlockSize", 1},
                         {"getLatencySamples", 0},
                         {"setLatencySamples", 1},
                         {"getCpuUsage", 0},
                         {"getNumVoices", 0},
                         {"getMemoryUsage", 0},
                         {"getMasterPeakLevel", 1},
                         {"getOS", 0},
                         {"getDeviceType", 0},
                         {"getDeviceResolution", 0},
                         {"isPlugin", 0},
                         {"isRUNA", 0},
                         {"getName", 0},
                         {"getVersion", 0},
                         {"getProjectInfo", 0},
                         {"getSystemStats", 0},
                     },
                     {"getPlayHead"});
}

// Files and folders are not touched, since browse, findFiles and the others are looked up and not
// run. The test therefore gives the same result whatever is on the disk.
TEST_F(ApiRegistrationTest, FileSystem)
{
    // Built from the processor alone, with no folder or project prepared by the test.
    juce::ReferenceCountedObjectPtr<ScriptingApi::FileSystem> fs(new ScriptingApi::FileSystem(processor));

    // browse takes 4 arguments and browseForDirectory 2, so the shorter one cannot be treated as
    // the same call with another name. The two RSA methods mirror each other with 2 each.
    expectRegistered(*fs,
                     {
                         {"getFolder", 1},
                         {"findFiles", 3},
                         {"getSystemId", 0},
                         {"descriptionOfSizeInBytes", 1},
                         {"browse", 4},
                         {"browseForDirectory", 2},
                         {"fromAbsolutePath", 1},
                         {"fromReferenceString", 2},
                         {"getBytesFreeOnVolume", 1},
                         {"encryptWithRSA", 2},
                         {"decryptWithRSA", 2},
                         {"findFileSystemRoots", 0},
                         {"loadExampleAssets", 0},
                     },
                     {});
}

// The with... methods all take 2 arguments, mix takes 3, and the two Vec4 conversions take 1 each.
TEST_F(ApiRegistrationTest, Colours)
{
    // The colour functions are registered on an object like those of the other namespaces, so an
    // instance is needed even though no colour is computed here.
    juce::ReferenceCountedObjectPtr<ScriptingApi::Colours> colours(new ScriptingApi::Colours(processor));

    // A row checks the number of arguments but not their order or type. Swapping the two
    // parameters of withAlpha would still pass, so such a change needs a test that calls the
    // method.
    expectRegistered(*colours,
                     {
                         {"withAlpha", 2},
                         {"withHue", 2},
                         {"withSaturation", 2},
                         {"withBrightness", 2},
                         {"withMultipliedAlpha", 2},
                         {"withMultipliedSaturation", 2},
                         {"withMultipliedBrightness", 2},
                         {"mix", 3},
                         {"toVec4", 1},
                         {"fromVec4", 1},
                     },
                     {});
}

// Does not depend on the clock or the time zone, because no time is read or converted.
TEST_F(ApiRegistrationTest, Date)
{
    // The object is used for its method list only; the conversions themselves give no result in
    // this test.
    juce::ReferenceCountedObjectPtr<ScriptingApi::Date> date(new ScriptingApi::Date(processor));

    // The two directions are not symmetrical: millisecondsToISO8601 takes 2 arguments and
    // ISO8601ToMilliseconds just 1. The capitals in ISO8601 are part of the name and must match
    // exactly.
    expectRegistered(*date,
                     {
                         {"getSystemTimeISO8601", 1},
                         {"getSystemTimeMs", 0},
                         {"millisecondsToISO8601", 2},
                         {"ISO8601ToMilliseconds", 1},
                     },
                     {});
}

// The get methods take no argument and the set methods take one, while the toggle methods take 2
// and their matching isMidi...Enabled queries 1.
TEST_F(ApiRegistrationTest, Settings)
{
    // Audio devices, MIDI inputs and the zoom level of the machine stay as they are, because
    // nothing in the table is invoked.
    juce::ReferenceCountedObjectPtr<ScriptingApi::Settings> settings(new ScriptingApi::Settings(processor));

    // getZoomLevel, setZoomLevel and setDiskMode are registered on Engine too, with the same
    // counts. The lookups here go to the Settings object, so a change to one class does not show
    // up in the test of the other. Starting the Perfetto trace takes no argument, but stopping it
    // takes 1.
    expectRegistered(*settings,
                     {
                         {"getZoomLevel", 0},
                         {"setZoomLevel", 1},
                         {"isOpenGLEnabled", 0},
                         {"setEnableOpenGL", 1},
                         {"getDiskMode", 0},
                         {"setDiskMode", 1},
                         {"getCurrentVoiceMultiplier", 0},
                         {"setVoiceMultiplier", 1},
                         {"clearMidiLearn", 0},
                         {"setSampleFolder", 1},
                         {"setEnableDebugMode", 1},
                         {"getUserDesktopSize", 0},
                         {"getMidiInputDevices", 0},
                         {"toggleMidiInput", 2},
                         {"isMidiInputEnabled", 1},
                         {"toggleMidiChannel", 2},
                         {"isMidiChannelEnabled", 1},
                         {"getAvailableDeviceTypes", 0},
                         {"getCurrentAudioDeviceType", 0},
                         {"setAudioDeviceType", 1},
                         {"getAvailableDeviceNames", 0},
                         {"getCurrentAudioDevice", 0},
                         {"setAudioDevice", 1},
                         {"getAvailableOutputChannels", 0},
                         {"getCurrentOutputChannel", 0},
                         {"setOutputChannel", 1},
                         {"getAvailableBufferSizes", 0},
                         {"getCurrentBufferSize", 0},
                         {"setBufferSize", 1},
                         {"getAvailableSampleRates", 0},
                         {"getCurrentSampleRate", 0},
                         {"setSampleRate", 1},
                         {"startPerfettoTracing", 0},
                         {"stopPerfettoTracing", 1},
                         {"crashAndBurn", 0},
                     },
                     {});
}

// Among the callback setters, setOnBypass takes 1 argument and the others 2. Bringing them into
// line by editing the table alone would make this test fail.
TEST_F(ApiRegistrationTest, TransportHandler)
{
    // No transport is running and no callback is set; the handler is created just to be asked for
    // its methods.
    juce::ReferenceCountedObjectPtr<ScriptingApi::TransportHandler> th(new ScriptingApi::TransportHandler(processor));

    // Both startInternalClock and stopInternalClock take 1 argument, unlike
    // sendGridSyncOnNextCallback, which takes none.
    expectRegistered(*th,
                     {
                         {"setOnTempoChange", 2},
                         {"setOnTransportChange", 2},
                         {"setOnSignatureChange", 2},
                         {"setOnBeatChange", 2},
                         {"setOnGridChange", 2},
                         {"setOnBypass", 1},
                         {"setSyncMode", 1},
                         {"startInternalClock", 1},
                         {"stopInternalClock", 1},
                         {"stopInternalClockOnExternalStop", 1},
                         {"setLinkBpmToSyncMode", 1},
                         {"setEnableGrid", 2},
                         {"sendGridSyncOnNextCallback", 0},
                         {"isNonRealtime", 0},
                     },
                     {});
}

// Second part of the Engine methods, on the same class as the Engine test. None of the names here
// is repeated from the first table, so each count has one place where it is kept. The duplicate
// check still runs over the complete method list of the object, so a name registered twice makes
// both tests fail.
TEST_F(ApiRegistrationTest, EnginePresetsJsonAndDialogs)
{
    // A separate instance from the one in the first Engine test, so neither relies on what the
    // other did.
    juce::ReferenceCountedObjectPtr<ScriptingApi::Engine> engine(new ScriptingApi::Engine(processor));

    // Every row must be found, as nothing is pending in this half. No dialog opens, no preset is
    // loaded and the clipboard is left alone, since the rows are compared and not executed.
    expectRegistered(*engine,
                     {
                         {"loadUserPreset", 1},
                         {"saveUserPreset", 1},
                         {"getUserPresetList", 0},
                         {"getCurrentUserPresetName", 0},
                         {"loadNextUserPreset", 1},
                         {"loadPreviousUserPreset", 1},
                         {"isUserPresetReadOnly", 1},
                         {"setUserPresetTagList", 1},
                         {"addModuleStateToUserPreset", 1},
                         {"setCurrentExpansion", 1},
                         {"getMacroName", 1},
                         {"setFrontendMacros", 1},
                         {"isControllerUsedByAutomation", 1},
                         {"isMpeEnabled", 0},
                         {"allNotesOff", 0},
                         {"setKeyColour", 2},
                         {"setLowestKeyToDisplay", 1},
                         {"setAllowDuplicateSamples", 1},
                         {"reloadAllSamples", 0},
                         {"getPreloadProgress", 0},
                         {"getPreloadMessage", 0},
                         {"loadAudioFilesIntoPool", 0},
                         {"loadAudioFileIntoBufferArray", 1},
                         {"getWavetableList", 0},
                         {"getSampleFilesFromDirectory", 2},
                         {"loadImageIntoPool", 1},
                         {"clearMidiFilePool", 0},
                         {"clearSampleMapPool", 0},
                         {"rebuildCachedPools", 0},
                         {"getZoomLevel", 0},
                         {"setZoomLevel", 1},
                         {"setDiskMode", 1},
                         {"getSettingsWindowObject", 0},
                         {"setCompileProgress", 1},
                         {"extendTimeOut", 1},
                         {"quit", 0},
                         {"dumpAsJSON", 2},
                         {"loadFromJSON", 1},
                         {"compressJSON", 1},
                         {"uncompressJSON", 1},
                         {"decodeBase64ValueTree", 1},
                         {"matchesRegex", 2},
                         {"getRegexMatches", 2},
                         {"doubleToString", 2},
                         {"intToHexString", 1},
                         {"sortWithFunction", 2},
                         {"copyToClipboard", 1},
                         {"getClipboardContent", 0},
                         {"showErrorMessage", 2},
                         {"showMessage", 1},
                         {"showMessageBox", 3},
                         {"showYesNoWindow", 3},
                         {"openWebsite", 1},
                         {"performUndoAction", 2},
                         {"undo", 0},
                         {"redo", 0},
                         {"clearUndoHistory", 0},
                         {"renderAudio", 2},
                         {"playBuffer", 3},
                     },
                     {});
}

// Several methods have a form for one event, which takes the event id on top of the usual
// arguments: setActiveGroup has 1 and setActiveGroupForEventId 2, getActiveRRGroup has 0 and its
// counterpart 1, setMultiGroupIndex has 2 and its counterpart 3. A change to one form usually
// means checking the row of the other.
TEST_F(ApiRegistrationTest, Sampler)
{
    // As with Synth, the second argument is null and no sampler is attached by the test.
    // Constructing the object this way has to remain possible for the method list to be checked.
    juce::ReferenceCountedObjectPtr<ScriptingApi::Sampler> sampler(new ScriptingApi::Sampler(processor, nullptr));

    // The sound property methods also grow by one argument for the value: getSoundProperty has 2,
    // setSoundProperty 3. The two bulk setters have 2, as they do not name a single sound.
    expectRegistered(*sampler,
                     {
                         {"enableRoundRobin", 1},
                         {"setActiveGroup", 1},
                         {"getActiveRRGroup", 0},
                         {"setActiveGroupForEventId", 2},
                         {"getActiveRRGroupForEventId", 1},
                         {"setMultiGroupIndexForEventId", 3},
                         {"setRRGroupVolume", 2},
                         {"setMultiGroupIndex", 2},
                         {"getRRGroupsForMessage", 2},
                         {"refreshRRMap", 0},
                         {"selectSounds", 1},
                         {"getNumSelectedSounds", 0},
                         {"setSoundPropertyForSelection", 2},
                         {"setSoundPropertyForAllSamples", 2},
                         {"getSoundProperty", 2},
                         {"setSoundProperty", 3},
                         {"purgeMicPosition", 2},
                         {"purgeSampleSelection", 1},
                         {"getMicPositionName", 1},
                         {"getNumMicPositions", 0},
                         {"isMicPositionPurged", 1},
                         {"refreshInterface", 0},
                         {"loadSampleMap", 1},
                         {"getCurrentSampleMapId", 0},
                         {"getSampleMapList", 0},
                         {"getNumAttributes", 0},
                         {"getAttribute", 1},
                         {"getAttributeId", 1},
                         {"getAttributeIndex", 1},
                         {"setAttribute", 2},
                         {"isNoteNumberMapped", 1},
                         {"loadSampleForAnalysis", 1},
                         {"loadSfzFile", 1},
                         {"setUseStaticMatrix", 1},
                         {"setSortByRRGroup", 1},
                         {"createSelection", 1},
                         {"createSelectionFromIndexes", 1},
                         {"createSelectionWithFilter", 1},
                         {"createListFromGUISelection", 0},
                         {"createListFromScriptSelection", 0},
                         {"saveCurrentSampleMap", 1},
                         {"parseSampleFile", 1},
                         {"importSamples", 2},
                         {"clearSampleMap", 0},
                         {"setGUISelection", 2},
                         {"loadSampleMapFromJSON", 1},
                         {"loadSampleMapFromBase64", 1},
                         {"getSampleMapAsBase64", 0},
                         {"getAudioWaveformContentAsBase64", 1},
                         {"setTimestretchRatio", 1},
                         {"setTimestretchOptions", 1},
                         {"getTimestretchOptions", 0},
                         {"getReleaseStartOptions", 0},
                         {"setReleaseStartOptions", 1},
                     },
                     {});
}

// assertEqual takes the 2 values it compares, whereas the other assert methods take 1.
TEST_F(ApiRegistrationTest, Console)
{
    // Nothing is printed and no assertion of the script API is triggered; even breakInDebugger is
    // just a name to find here.
    juce::ReferenceCountedObjectPtr<ScriptingApi::Console> console(new ScriptingApi::Console(processor));

    // The two benchmark methods have a count of 0, while stop takes 1, so stop and stopBenchmark
    // must not be confused when a row is edited.
    expectRegistered(*console,
                     {
                         {"print", 1},
                         {"startBenchmark", 0},
                         {"stopBenchmark", 0},
                         {"stop", 1},
                         {"clear", 0},
                         {"blink", 0},
                         {"breakInDebugger", 0},
                         {"assertTrue", 1},
                         {"assertEqual", 2},
                         {"assertIsDefined", 1},
                         {"assertIsObjectOrArray", 1},
                         {"assertLegalNumber", 1},
                         {"assertNoString", 1},
                     },
                     {});
}

// Queries about the calling thread or the audio state take no argument, while the lock queries,
// toString and killVoicesAndCall take 1.
TEST_F(ApiRegistrationTest, Threads)
{
    // Created and examined on the test's own thread, without taking a lock or starting another
    // thread.
    juce::ReferenceCountedObjectPtr<ScriptingApi::Threads> threads(new ScriptingApi::Threads(processor));

    expectRegistered(*threads,
                     {
                         {"getCurrentThread", 0},
                         {"getCurrentThreadName", 0},
                         {"isAudioRunning", 0},
                         {"isCurrentlyExporting", 0},
                         {"isLockedByCurrentThread", 1},
                         {"getLockerThread", 1},
                         {"isLocked", 1},
                         {"killVoicesAndCall", 1},
                         {"toString", 1},
                     },
                     {});
}

// The class behind this test is ModulatorApi, so a failure in the test named Modulator leads to
// ModulatorApi.h.
TEST_F(ApiRegistrationTest, Modulator)
{
    // Unlike the other objects, this one gets no processor: its single argument is a null pointer.
    // Both rows can be checked that way, because neither setter is called.
    juce::ReferenceCountedObjectPtr<ScriptingApi::ModulatorApi> modulator(new ScriptingApi::ModulatorApi(nullptr));

    // A short table does not limit the class to these two methods; further ones need their own
    // rows before their counts are checked.
    expectRegistered(*modulator,
                     {
                         {"setIntensity", 1},
                         {"setBypassed", 1},
                     },
                     {});
}

// Needs no network and sends no request, so it gives the same result offline.
TEST_F(ApiRegistrationTest, Server)
{
    // No base URL is set, as no call is made that would use one.
    juce::ReferenceCountedObjectPtr<ScriptingApi::Server> server(new ScriptingApi::Server(processor));

    // GET and POST calls share a count of 3, and downloadFile has 4. The capitals in callWithGET,
    // callWithPOST and setBaseURL belong to the names, since the lookup is case-sensitive.
    expectRegistered(*server,
                     {
                         {"setBaseURL", 1},
                         {"callWithGET", 3},
                         {"callWithPOST", 3},
                         {"setHttpHeader", 1},
                         {"downloadFile", 4},
                         {"getPendingDownloads", 0},
                         {"getPendingCalls", 0},
                         {"isOnline", 0},
                         {"resendLastCall", 0},
                         {"setNumAllowedDownloads", 1},
                         {"setServerCallback", 1},
                         {"cleanFinishedDownloads", 0},
                         {"isEmailAddress", 1},
                         {"setTimeoutMessageString", 1},
                         {"setEnforceTrailingSlash", 1},
                     },
                     {});
}

// The player comes from ScriptingObjects and not from ScriptingApi, but it offers the same
// ApiClass lookup, so the shared check works on it unchanged.
TEST_F(ApiRegistrationTest, MidiPlayer)
{
    // Null takes the place of the second constructor argument, and no MIDI file or sequence is
    // loaded. The rows for playing, recording and editing are still valid, because they are looked
    // up by name only.
    juce::ReferenceCountedObjectPtr<ScriptingObjects::ScriptedMidiPlayer> player(
        new ScriptingObjects::ScriptedMidiPlayer(processor, nullptr));

    // The forms that name a sequence take one argument more than the plain ones: getEventList has
    // 0 and getEventListFromSequence 1, flushMessageList has 1 and flushMessageListToSequence 2,
    // setTimeSignature has 1 and setTimeSignatureToSequence 2. The rows for undo and redo belong
    // to the player and are independent of the Engine methods with the same names.
    expectRegistered(*player,
                     {
                         {"getPlaybackPosition", 0},
                         {"setPlaybackPosition", 1},
                         {"getNoteRectangleList", 1},
                         {"connectToPanel", 1},
                         {"setRepaintOnPositionChange", 1},
                         {"getEventList", 0},
                         {"getEventListFromSequence", 1},
                         {"flushMessageList", 1},
                         {"flushMessageListToSequence", 2},
                         {"reset", 0},
                         {"undo", 0},
                         {"redo", 0},
                         {"play", 1},
                         {"stop", 1},
                         {"record", 1},
                         {"convertEventListToNoteRectangles", 2},
                         {"setFile", 3},
                         {"saveAsMidiFile", 2},
                         {"getMidiFileList", 0},
                         {"setTrack", 1},
                         {"setSequence", 1},
                         {"isEmpty", 0},
                         {"create", 3},
                         {"getNumTracks", 0},
                         {"getNumSequences", 0},
                         {"getPlayState", 0},
                         {"getTimeSignature", 0},
                         {"setTimeSignature", 1},
                         {"getTimeSignatureFromSequence", 1},
                         {"setTimeSignatureToSequence", 2},
                         {"setSyncToMasterClock", 1},
                         {"setUseTimestampInTicks", 1},
                         {"getTicksPerQuarter", 0},
                         {"getLastPlayedNotePosition", 0},
                         {"setAutomationHandlerConsumesControllerEvents", 1},
                         {"setSequenceCallback", 1},
                         {"asMidiProcessor", 0},
                         {"setGlobalPlaybackRatio", 1},
                         {"setPlaybackCallback", 2},
                         {"setRecordEventCallback", 1},
                         {"setUseGlobalUndoManager", 1},
                         {"connectToMetronome", 1},
                         {"isSequenceEmpty", 1},
                         {"clearAllSequences", 0},
                     },
                     {});
}

} // namespace
} // namespace runa
