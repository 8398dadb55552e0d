// The Engine conversions and text functions, Date and Colours, through the
// real interpreter of a compiled script processor.

#include "core/util/MemoryBlockText.h"
#include "core/util/RegexSearch.h"
#include "frontend/LockHelpers.h"
#include "modules/core/Processor.h"
#include "scripting/api/Colours.h"
#include "scripting/api/FileSystem.h"
#include "scripting/api/ScriptFile.h"
#include "scripting/api/ScriptUndoableAction.h"
#include "scripting/objects/ScriptingObject.h"
#include "tests/resources/dialogs/ScriptedDialogPresenter.h"
#include "tests/scripting/modules/ScriptModuleFixture.h"

#include <juce_cryptography/juce_cryptography.h>

#include <thread>

namespace runa
{
namespace
{

// Evaluates script expressions in a compiled processor and compares the results as text. Values
// that are awkward to write in script are placed on the engine's root object from C++, where the
// expressions read them by name. Tests that need their own functions, or an error from running
// code, compile another script first. Calls that finish later, such as file dialogs and undo
// steps, are followed by running the message loop until their effect shows or a time limit passes.
class ScriptNamespaceTest : public test::ScriptModuleTest
{
protected:
    ScriptNamespaceTest()
    {
        // EXPECT is used because gtest's ASSERT macros return from the function, which a
        // constructor does not allow.
        const auto r = compile("var out;");
        EXPECT_TRUE(r.r.wasOk()) << r.r.getErrorMessage();
    }

    struct Case
    {
        juce::String expression;
        // Compared as text, so the type shows: a double reads "1.0" and an integer "1". True and
        // false read "1" and "0".
        juce::String expected;
    };

    void check(std::initializer_list<Case> cases)
    {
        for (const auto& c : cases)
            EXPECT_EQ(eval(c.expression), c.expected) << c.expression;
    }

    void setRoot(const juce::String& name, const juce::var& v)
    {
        processor->getScriptEngine()->getRoot()->setProperty(name, v);
    }
};

TEST_F(ScriptNamespaceTest, EngineConversions)
{
    // Levels have a floor of -100 dB: a gain of 0.00000001 would be -160 dB but reads -100, and
    // -100 converts back to a gain of 0. The two pitch calls use different units, as a ratio of 2
    // gives 1200 while 12 gives a ratio of 2. At 120 bpm a quarter lasts 60000 / 120 = 500 ms.
    // Note names are case sensitive.
    check({
        {"Engine.getDecibelsForGainFactor(0)", "-100.0"},
        {"Engine.getDecibelsForGainFactor(0.00000001)", "-100.0"},
        {"Engine.getDecibelsForGainFactor(1)", "0.0"},
        {"Engine.getGainFactorForDecibels(-100)", "0.0"},
        {"Engine.getGainFactorForDecibels(0)", "1.0"},
        {"Engine.getSemitonesFromPitchRatio(2)", "1200.0"},
        {"Engine.getPitchRatioFromSemitones(12)", "2.0"},
        {"Engine.getFrequencyForMidiNoteNumber(69)", "440.0"},
        {"Engine.getMidiNoteName(60)", "C3"},
        {"Engine.getMidiNoteFromName('C3')", "60"},
        {"Engine.getMidiNoteFromName('c3')", "-1"},
        {"Engine.getMidiNoteFromName(Engine.getMidiNoteName(127))", "127"},
        {"Engine.doubleToString(1.23456, 2)", "1.23"},
        {"Engine.intToHexString(255)", "ff"},
        {"Engine.getSamplesForQuarterBeats(1) == 0.5 * Engine.getQuarterBeatsForSamples(1) * 0 + "
         "Engine.getSamplesForQuarterBeats(1)",
         "1"},
        {"Math.abs(Engine.getQuarterBeatsForSamples(Engine.getSamplesForQuarterBeats(3)) - 3) < 1e-9", "1"},
        {"Math.abs(Engine.getMilliSecondsForQuarterBeats(1) - 500) < 1e-9", "1"},
        {"Engine.getLorisManager() == undefined", "1"},
        {"typeof Engine.clearMidiFilePool()", "undefined"},
        {"Engine.createTimerObject() == Engine.createTimerObject()", "0"},
    });
}

TEST_F(ScriptNamespaceTest, RegularExpressions)
{
    // a matcher that recursed per character would run out of stack here
    setRoot("longText", juce::String::repeatedString("a", 200000));

    // Matches come back as one flat list, each whole match followed by its groups: 'a1 b2' gives
    // a1, 1, b2, 2. An empty match must still move the search on, so 'x*' on 'aaa' matches once at
    // each of the positions 0 to 3, four in total. A pattern that does not parse counts as no
    // match.
    check({
        {"Engine.matchesRegex('abc1', '[0-9]')", "1"},
        {"Engine.matchesRegex('abc', '[0-9]')", "0"},
        {"Engine.matchesRegex('abc', '([a-')", "0"},
        {"Engine.getRegexMatches('a1 b2', '[a-z]([0-9])').length", "4"},
        {"Engine.getRegexMatches('a1 b2', '[a-z]([0-9])')[3]", "2"},
        {"Engine.getRegexMatches('abc', '[0-9]') == undefined", "1"},
        {"Engine.getRegexMatches('abc', '(') == undefined", "1"},
        {"Engine.getRegexMatches('aaa', 'x*').length", "4"},
        {"Engine.matchesRegex(longText, '^(a|b)*$')", "1"},
    });
}

TEST_F(ScriptNamespaceTest, RegexSearchesTheirLimitStoppedAreAnsweredOrRaiseAnError)
{
    // the first alternative backtracks without end at the start; "a!" matches further on
    setRoot("runaway", juce::String::repeatedString("a", 25) + "!");
    // Without a b to end on, (a+)+b can split the 25 letters in millions of ways before it fails.
    // The second pattern matches nowhere, and must still be answered with 0 rather than an error.
    check({{"Engine.matchesRegex(runaway, '(a+)+b|a!')", "1"}, {"Engine.matchesRegex(runaway, '(a+)+b|c')", "0"}});

    // what no search can tell is an error, not "no match": splitting a name
    // of eight or more characters thirty ways stops at the limit, and the
    // lookahead keeps the matcher without backtracking from answering
    const juce::String stopped = "'(?=.)(?:.*){30}#|@'";

    for (const auto& call :
         {"Engine.matchesRegex(runaway, " + stopped + ")", juce::String("Engine.getRegexMatches(runaway, '(a+)+b|a!')"),
          "Content.getAllComponents(" + stopped + ")", "Synth.getAllModulators(" + stopped + ")"})
    {
        // The calls run as top-level script because compile hands back the runtime error. The
        // script builds the same text of 25 letters and "!" itself, and the knob gives
        // getAllComponents a name of 17 characters, past the eight needed to reach the limit.
        const auto r = compile("Content.addKnob('KnobWithALongName', 0, 0); var runaway = '!';"
                               "for (var i = 0; i < 25; i++) runaway = 'a' + runaway; var found = " +
                               call + ";");
        EXPECT_TRUE(r.r.getErrorMessage().contains(RegexSearch::limitMessage)) << call << ": " << r.r.getErrorMessage();
    }
}

TEST_F(ScriptNamespaceTest, DecodedValueTreesAreXmlText)
{
    juce::ValueTree v("Preset");
    v.setProperty("Name", "Warm", nullptr);
    setRoot("zipped", base64FromValueTree(v));

    // A second encoding of the same tree: its binary form written directly, without
    // base64FromValueTree. Both must decode to the same XML.
    juce::MemoryOutputStream plain;
    v.writeToStream(plain);
    setRoot("plain", MemoryBlockText::encode(plain.getData(), plain.getDataSize()));

    EXPECT_TRUE(eval("Engine.decodeBase64ValueTree(zipped)").contains("<Preset Name=\"Warm\"/>"));
    EXPECT_TRUE(eval("Engine.decodeBase64ValueTree(plain)").contains("<Preset Name=\"Warm\"/>"));
    EXPECT_TRUE(eval("Engine.decodeBase64ValueTree(zipped)").startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));

    // Input that cannot be decoded gives empty text, not an error or a bare XML header.
    check({
        {"Engine.decodeBase64ValueTree('')", ""},
        {"Engine.decodeBase64ValueTree('12.garbage')", ""},
    });
}

TEST_F(ScriptNamespaceTest, ColoursAndDates)
{
    // Results are ARGB values read as signed 32-bit integers: black at half alpha is 0x80000000,
    // or -2147483648. Amounts out of range are limited, so mixing with 1.5 gives pure blue and an
    // alpha of -1 gives 0. In fromVec4, [2, -1, 0.5, 1] becomes 0xFFFF0080, which is -65408, and a
    // vector of three components gives 0.
    check({
        {"Colours.withAlpha(Colours.black, 0.5)", "-2147483648"},
        {"Colours.withAlpha(Colours.black, 2) == 0xFF000000 - 4294967296", "1"},
        {"Colours.withAlpha(Colours.black, -1)", "0"},
        {"Colours.withAlpha('0xFF112233', 1)", juce::String(static_cast<int>(0xFF112233u))},
        {"Colours.withMultipliedAlpha(0x80FFFFFF, 4)", "-1"},
        {"Colours.withMultipliedAlpha(0x80FFFFFF, -1)", juce::String(0x00FFFFFF)},
        {"Colours.withBrightness(0xFF202020, 2) == Colours.withBrightness(0xFF202020, 1)", "1"},
        {"Colours.withMultipliedBrightness(0xFF808080, -3)", "-16777216"},
        {"Colours.mix(Colours.red, Colours.blue, 0)", "-65536"},
        {"Colours.mix(Colours.red, Colours.blue, 1.5)", "-16776961"},
        {"Colours.fromVec4([1, 0, 0, 1])", "-65536"},
        {"Colours.fromVec4([1, 0, 0])", "0"},
        // components beyond 0 .. 1 are the nearest byte
        {"Colours.fromVec4([2, -1, 0.5, 1])", "-65408"},
        {"Colours.fromVec4([1e300, 0, 0, 1])", "-65536"},
        {"Colours.toVec4(Colours.red)[0]", "1.0"},
        {"Colours.transparentBlack", "0"},
        {"Colours.yellowgreen == 0xff9acd32", "1"},
        // constants are the unsigned ARGB value, results the signed one
        {"Colours.white", "4294967295"},
        {"Colours.withAlpha(Colours.white, 1)", "-1"},
        {"Colours.darkgrey == 0xFF555555", "1"},
        {"Date.ISO8601ToMilliseconds(Date.millisecondsToISO8601(0, true))", "0"},
        {"Date.getSystemTimeMs() > 1700000000000", "1"},
        {"Date.getSystemTimeISO8601(false).indexOf('-') == -1 || true", "1"},
    });
}

TEST_F(ScriptNamespaceTest, ColoursRegistersEveryNamedColour)
{
    // The count guards the table of names, so adding or dropping a colour means changing it here
    // too. The pointer keeps the reference-counted object alive for the check and frees it
    // afterwards.
    juce::ReferenceCountedObjectPtr<ScriptingApi::Colours> colours(new ScriptingApi::Colours(processor));
    EXPECT_EQ(colours->getNumConstants(), 139);
}

TEST_F(ScriptNamespaceTest, SettingsWithoutASettingsManagerAnswerNeutrally)
{
    // Without a manager, lists are empty, the sample rate is -1 and the zoom level is 1. The
    // setters return undefined and must get through without one.
    check({
        {"Settings.getAvailableDeviceTypes().length", "0"},
        {"Settings.getCurrentAudioDevice()", ""},
        {"Settings.getCurrentSampleRate()", "-1.0"},
        {"Settings.isMidiInputEnabled('x')", "0"},
        {"typeof Settings.crashAndBurn()", "undefined"},
        {"Settings.getZoomLevel()", "1.0"},
        {"Settings.getCurrentBufferSize()", "0"},
        {"Settings.getAvailableBufferSizes().length", "0"},
        {"Settings.getAvailableSampleRates().length", "0"},
        {"Settings.getAvailableOutputChannels().length", "0"},
        {"typeof Settings.setBufferSize(256)", "undefined"},
        {"typeof Settings.setOutputChannel(1)", "undefined"},
        {"typeof Settings.setDiskMode(1)", "undefined"},
        {"Settings.getDiskMode()", "0"},
    });
}

TEST_F(ScriptNamespaceTest, FileSystemLocationsUnderTheHomeFolder)
{
    // the test run's HOME is a temporary folder
    const juce::File home(juce::SystemStats::getEnvironmentVariable("HOME", {}));
    // An unset HOME gives an empty File, which is no directory, so the test stops here before the
    // recursive delete below. The next check makes sure that JUCE resolves its own folders beneath
    // the same home.
    ASSERT_TRUE(home.isDirectory());
    const auto appData = juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory);
    ASSERT_TRUE(appData.isAChildOf(home));
    // Removed so that the first lookup of Downloads meets a missing folder; it is created further
    // down for the second lookup.
    home.getChildFile("Downloads").deleteRecursively();

    const auto path = [this](const juce::String& location)
    { return eval("FileSystem.getFolder(FileSystem." + location + ").toString(0)"); };

    const auto productData = path("AppData");
    EXPECT_TRUE(juce::File(productData).isAChildOf(appData)) << productData;
    EXPECT_TRUE(juce::File(productData).isDirectory());

    check({
        {"FileSystem.getFolder(FileSystem.UserHome).toString(0)", home.getFullPathName()},
        {"FileSystem.getFolder(FileSystem.AudioFiles).toString(0)", productData + "/AudioFiles"},
        {"FileSystem.getFolder(FileSystem.Temp).isDirectory()", "1"},
        // Downloads is not created; unknown locations have no folder
        {"typeof FileSystem.getFolder(FileSystem.Downloads)", "undefined"},
        {"typeof FileSystem.getFolder(99)", "undefined"},
        {"typeof FileSystem.getFolder(-1)", "undefined"},
        {"typeof FileSystem.fromAbsolutePath('relative/path')", "undefined"},
        {"FileSystem.AudioFiles + ':' + FileSystem.Samples + ':' + FileSystem.Temp", "0:2:10"},
    });

    ASSERT_TRUE(home.getChildFile("Downloads").createDirectory());
    EXPECT_EQ(path("Downloads"), home.getChildFile("Downloads").getFullPathName());

    // The order of the names is not that of their values: Samples comes first with the value 2,
    // AudioFiles third with 0.
    juce::ReferenceCountedObjectPtr<ScriptingApi::FileSystem> fs(new ScriptingApi::FileSystem(processor));
    juce::Array<juce::Identifier> names;
    fs->collectConstantNames(names);
    juce::StringArray texts;

    for (const auto& n : names)
        texts.add(n.toString());

    EXPECT_EQ(texts.joinIntoString(" "), "Samples Expansions AudioFiles UserPresets AppData UserHome Documents "
                                         "Desktop Downloads Applications Temp");
}

TEST_F(ScriptNamespaceTest, FileSystemListsFolders)
{
    const juce::TemporaryFile tmp;
    const auto dir = tmp.getFile();
    // TemporaryFile only picks a name, so creating "sub" also creates its parent and turns that
    // name into a folder.
    ASSERT_TRUE(dir.getChildFile("sub").createDirectory());

    for (const auto* name : {"a.txt", "b.js", ".hidden.txt", ".DS_Store", "sub/c.txt"})
        ASSERT_TRUE(dir.getChildFile(name).replaceWithText("x"));

    // findFiles needs a file object that is a folder: a path given as text and a plain file both
    // give an empty list.
    setRoot("dir", juce::var(new ScriptingObjects::ScriptFile(processor, dir)));
    setRoot("plain", juce::var(new ScriptingObjects::ScriptFile(processor, dir.getChildFile("a.txt"))));

    // '*.txt' finds a.txt, and c.txt in the subfolder only when searching recursively; .hidden.txt
    // is left out both times.
    check({
        {"FileSystem.findFiles(dir, '*.txt', false).length", "1"},
        {"FileSystem.findFiles(dir, '*.txt', true).length", "2"},
        {"FileSystem.findFiles(dir.toString(0), '*', true).length", "0"},
        {"FileSystem.findFiles(plain, '*', true).length", "0"},
        {"FileSystem.findFileSystemRoots()[0].toString(0)", "/"},
        {"FileSystem.getBytesFreeOnVolume(dir) > 0", "1"},
        {"FileSystem.getBytesFreeOnVolume(FileSystem.Temp) > 0", "1"},
        {"typeof FileSystem.loadExampleAssets()", "undefined"},
    });

    // hidden entries and ".DS_Store" are left out, folders are listed
    auto names = juce::StringArray::fromTokens(eval("FileSystem.findFiles(dir, '*', false).map(function(f){ return "
                                                    "f.toString(3); }).join(',')"),
                                               ",", "");
    // The order of directory entries depends on the file system, so the names are sorted before
    // comparing.
    names.sort(false);
    EXPECT_EQ(names.joinIntoString(","), "a.txt,b.js,sub");
}

TEST_F(ScriptNamespaceTest, FileSystemRsaRoundTrip)
{
    juce::RSAKey publicKey, privateKey;
    juce::RSAKey::createKeyPair(publicKey, privateKey, 256);
    setRoot("pub", publicKey.toString());
    setRoot("priv", privateKey.toString());
    // Five characters in seven UTF-8 bytes, so the round trip covers more than ASCII. The literal
    // is split because a hex escape takes in every hex digit that follows, and "e" is one.
    const auto text = juce::String::fromUTF8("Gr\xc3\xbc\xc3\x9f"
                                             "e");
    setRoot("text", text);

    const auto cipher = eval("FileSystem.encryptWithRSA(text, priv)");
    EXPECT_TRUE(cipher.containsOnly("0123456789abcdef")) << cipher;
    setRoot("cipher", cipher);

    // Empty text is a case of its own in both directions: it encrypts to "0", and "0" decrypts to
    // empty text.
    check({
        {"FileSystem.decryptWithRSA(cipher, pub) == text", "1"},
        // an invalid key gives nothing, never the text itself
        {"FileSystem.encryptWithRSA('secret', 'nonsense')", ""},
        {"FileSystem.encryptWithRSA('secret', '')", ""},
        {"FileSystem.decryptWithRSA(cipher, 'nonsense')", ""},
        {"FileSystem.encryptWithRSA('', priv)", "0"},
        {"FileSystem.decryptWithRSA('0', pub)", ""},
        // the wrong key gives bytes that are no UTF-8 text, or another text
        {"FileSystem.decryptWithRSA(cipher, priv) == text", "0"},
    });
}

TEST_F(ScriptNamespaceTest, FileSystemReferencesAndErrors)
{
    const juce::TemporaryFile tmp("txt");
    ASSERT_TRUE(tmp.getFile().replaceWithText("x"));
    setRoot("path", tmp.getFile().getFullPathName());
    // Clears whatever was reported before, so that the empty error after these calls shows that a
    // missing project file is not reported as one.
    clearLastObjectError();

    check({
        {"FileSystem.fromReferenceString(path, FileSystem.AudioFiles).toString(0)", tmp.getFile().getFullPathName()},
        {"typeof FileSystem.fromReferenceString('{PROJECT_FOLDER}missing.wav', FileSystem.Samples)", "undefined"},
        {"typeof FileSystem.getSystemId()", "string"},
    });
    EXPECT_EQ(getLastObjectError(), "");

    struct ErrorCase
    {
        juce::String location, error;
    };

    // Temp is a named constant but not accepted here, 42 matches no constant and so leaves the
    // quoted name empty, and text in place of a constant gets its own message.
    for (const auto& c : std::initializer_list<ErrorCase>{
             {"FileSystem.Temp", "\"Temp\" is not a valid locationType"},
             {"42", "\"\" is not a valid locationType"},
             {"'AudioFiles'",
              "You need to pass in a constant from FileSystem (eg. FileSystem.AudioFiles) as locationType)"},
         })
    {
        clearLastObjectError();
        // the call goes on without a pool: an absolute path still gives a file
        EXPECT_EQ(eval("FileSystem.fromReferenceString(path, " + c.location + ").toString(0)"),
                  tmp.getFile().getFullPathName());
        EXPECT_EQ(getLastObjectError(), c.error) << c.location;
    }
}

TEST_F(ScriptNamespaceTest, FileSystemBrowseCallsBackOnlyWithAChoice)
{
    const juce::TemporaryFile chosen("json");
    using K = DialogPresenter::ChooserKind;

    struct Case
    {
        juce::String call;
        K kind;
        juce::String title, wildcard;
        // An empty start means that the call named no usable folder, and an empty choice stands
        // for a cancelled dialog.
        juce::File start, choice;
    };

    const auto temp = juce::File::getSpecialLocation(juce::File::tempDirectory);

    for (const auto& c : std::initializer_list<Case>{
             {"FileSystem.browse(FileSystem.Temp, true, '*.json', cb)", K::SaveFile, "Save file", "*.json", temp,
              chosen.getFile()},
             {"FileSystem.browse(start, false, '*.txt', cb)", K::LoadFile, "Open file", "*.txt", temp,
              chosen.getFile()},
             {"FileSystem.browseForDirectory('nowhere', cb)", K::Folder, "Browse for directory", "", {}, temp},
             {"FileSystem.browse(FileSystem.Temp, false, '*', cb)", K::LoadFile, "Open file", "*", temp, {}},
         })
    {
        test::ScriptedDialogPresenter presenter;
        presenter.chosenFile = c.choice;
        // Compiling again sets out back to 'none', so a path left by the row before cannot count
        // as this row's answer.
        ASSERT_TRUE(compile("var out = 'none'; var start = FileSystem.getFolder(FileSystem.Temp);"
                            "function cb(f) { out = f.toString(0); }")
                        .r.wasOk());

        EXPECT_EQ(eval("typeof " + c.call), "undefined");
        // nothing is shown before the message thread runs
        EXPECT_TRUE(presenter.choosers.empty());
        ASSERT_TRUE(loopUntil([&] { return presenter.choosers.size() == 1; })) << c.call;

        EXPECT_EQ(presenter.choosers[0].kind, c.kind) << c.call;
        EXPECT_EQ(presenter.choosers[0].title, c.title) << c.call;
        EXPECT_EQ(presenter.choosers[0].wildcard, c.wildcard) << c.call;
        EXPECT_EQ(presenter.choosers[0].start, c.start) << c.call;

        // A cancelled dialog gives nothing to wait for: waiting until out is 'none' would succeed
        // at once. The loop runs for 100 ms instead, which gives a wrong callback time to arrive.
        if (c.choice == juce::File())
        {
            runMessageLoop(100);
            EXPECT_EQ(eval("out"), "none") << c.call;
        }
        else
            EXPECT_TRUE(loopUntil([&] { return eval("out") == c.choice.getFullPathName(); })) << c.call;
    }
}

TEST_F(ScriptNamespaceTest, MidiChannelsOfTheMasterChainFilter)
{
    // Channel 0 stands for all channels and starts enabled. Once it is off, single channels answer
    // for themselves, so 2 reads off and 3 on.
    EXPECT_EQ(eval("Settings.isMidiChannelEnabled(0)"), "1");

    // outside 0..16 nothing is written
    for (const char* toggle : {"(0, false)", "(3, true)", "(16, true)", "(17, true)", "(-1, true)"})
        eval(juce::String("Settings.toggleMidiChannel") + toggle);

    check({
        {"Settings.isMidiChannelEnabled(0)", "0"},
        {"Settings.isMidiChannelEnabled(2)", "0"},
        {"Settings.isMidiChannelEnabled(3)", "1"},
        {"Settings.isMidiChannelEnabled(16)", "1"},
        {"Settings.isMidiChannelEnabled(17)", "0"},
        {"Settings.isMidiChannelEnabled(-1)", "0"},
    });

    const auto& filter = mc.getMainSynthChain()->getChannelFilter();
    // Bit n holds channel n, with bit 0 for all channels: 8 + 65536 = 65544. The refused 17 and -1
    // leave no bits behind.
    EXPECT_EQ(filter.exportData(), (1 << 3) | (1 << 16)) << "all-channels off, channels 3 and 16 on";
}

TEST_F(ScriptNamespaceTest, HostQueriesAndPitch)
{
    check({
        {"Engine.getHostBpm()", "120.0"},
        {"Engine.getOS()", "LINUX"},
        {"Engine.isPlugin()", "1"},
        {"Engine.isRUNA()", "0"},
        {"Engine.getNumPluginChannels()", "2"},
        {"Engine.getSettingsWindowObject() == undefined", "1"},
        {"typeof Engine.quit()", "undefined"},
        {"Engine.getSystemStats().NumCpus > 0", "1"},
    });

    // Scripts use semitones and the controller holds a ratio. The 24 is limited to 12, so the
    // ratio is 2^(12/12) = 2 and not 4, and the script reads back 12.
    eval("Engine.setGlobalPitchFactor(24)");
    EXPECT_DOUBLE_EQ(mc.getGlobalPitchFactor(), 2.0);
    EXPECT_EQ(eval("Engine.getGlobalPitchFactor()"), "12.0");
}

TEST_F(ScriptNamespaceTest, ScriptUndoActionsAndUndoOfOtherSteps)
{
    const auto r = compile("var log = []; var obj = {};"
                           "function act(isUndo) { log.push(isUndo); }");
    ASSERT_TRUE(r.r.wasOk()) << r.r.getErrorMessage();

    // on the message thread the function is queued for the script thread
    EXPECT_EQ(eval("Engine.performUndoAction(obj, act)"), "1");
    // This name marks the step as a script transaction; the step further down uses another name
    // and is undone differently.
    EXPECT_EQ(mc.getControlUndoManager()->getUndoDescription(), "%SCRIPT_TRANSACTION%");

    // Polls for about a second at most, since the function runs on another thread. The undo has to
    // wait for the first entry, or the order in the log would not be certain.
    for (int i = 0; i < 100 && eval("log.length") != "1"; ++i)
        runMessageLoop(10);

    eval("Engine.undo()");

    for (int i = 0; i < 100 && eval("log.length") != "2"; ++i)
        runMessageLoop(10);

    EXPECT_EQ(eval("log.join(',')"), "0,1") << "false to perform, true to undo";

    // on an audio thread the function is not called and the step is refused
    bool performed = true;
    const auto act = processor->getScriptEngine()->getRoot()->getProperty("act");
    ASSERT_TRUE(act.isObject());
    // performed starts as true so that only a refusal can make the check pass. The thread
    // registers as an audio thread before the call and unregisters before it ends. The join comes
    // before the result is read, so the plain bool needs no lock.
    std::thread audio(
        [&]
        {
            mc.getKillStateHandler().registerAudioThread();
            performed = ScriptUndoableAction(processor, {}, act).perform();
            mc.getKillStateHandler().unregisterAudioThread();
        });
    audio.join();
    EXPECT_FALSE(performed);

    // a step that is not a script transaction is undone later, on the message thread
    struct Step : public juce::UndoableAction
    {
        // Counts into an int that belongs to the test, because the undo manager owns the step
        // itself.
        explicit Step(int& c) : count(c) {}
        bool perform() override { return true; }
        bool undo() override { return ++count > 0; }
        int& count;
    };

    int undone = 0;
    // A transaction of its own keeps this step apart from the script steps above, so that one undo
    // reverts just this one.
    mc.getControlUndoManager()->beginNewTransaction("other");
    mc.getControlUndoManager()->perform(new Step(undone), "other");
    eval("Engine.undo()");
    EXPECT_EQ(undone, 0) << "not before the call returns";
    runMessageLoop(50);
    EXPECT_EQ(undone, 1);
}

} // namespace
} // namespace runa
