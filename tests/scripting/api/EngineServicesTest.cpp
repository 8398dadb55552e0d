// The Engine methods of presets, macros, compressed JSON, overlay messages,
// websites, rendering and preview, run through compiled scripts.

#include "scripting/api/Engine.h"

#include "core/util/MemoryBlockText.h"
#include "frontend/MacroSettings.h"
#include "frontend/UserPresetHandler.h"
#include "resources/files/FrontendHandler.h"
#include "resources/presets/ModuleStateManager.h"
#include "tests/frontend/FrontendTestHelpers.h"
#include "tests/scripting/modules/ScriptModuleFixture.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <regex>

namespace runa
{
namespace
{

class EngineServicesTest : public test::ScriptModuleTest
{
protected:
    // Puts the expression into a script of its own, so it runs while that script compiles, and
    // then reads the constant back. Effects on the main controller, such as macro names or tags,
    // last from one call to the next.
    juce::var run(const juce::String& expression)
    {
        const auto r = compile("const var result = " + expression + ";");
        EXPECT_TRUE(r.r.wasOk()) << expression << ": " << r.r.getErrorMessage();
        // The engine is used directly from the test's thread here, so the script lock is held
        // until the result has been read.
        const LockHelpers::SafeLock sl(&mc, LockHelpers::Type::ScriptLock);
        return processor->getScriptEngine()->evaluateExpression("result");
    }
};

/** Records every file a load is asked for. */
struct LoadRecorder : public MainController::UserPresetHandler::Listener
{
    // Registers itself for its whole lifetime, so it has to be destroyed before the main
    // controller.
    explicit LoadRecorder(MainController& m) : mc(m) { mc.getUserPresetHandler().addListener(this); }
    ~LoadRecorder() override { mc.getUserPresetHandler().removeListener(this); }

    void onPresetLoaded(const juce::File&) override {}
    void onPresetListChanged() override {}

    // Used only to see which file is being loaded; the preset tree passes through unchanged.
    juce::ValueTree adjustPresetTree(const juce::ValueTree& v, const juce::File& f) override
    {
        files.add(f);
        return v;
    }

    MainController& mc;
    // filled on the loading thread, read by the test
    juce::Array<juce::File, juce::CriticalSection> files;
};

// Fills the user preset folder with a known set of files and deletes it again at the end. The set
// has presets at the top level and in subfolders, and one file that is no preset.
class UserPresetFolder
{
public:
    UserPresetFolder() : folder(FrontendHandler::getUserPresetDirectory())
    {
        // Starts from an empty folder, because the list test compares the complete contents.
        folder.deleteRecursively();
        folder.createDirectory();

        for (const auto* name : {"A.preset", "Sub/B.preset", "Bass/Warm.preset", "notes.txt"})
        {
            const auto f = folder.getChildFile(name);
            // Creates Sub and Bass on the way; for the files at the top level the parent is the
            // folder itself.
            f.getParentDirectory().createDirectory();
            f.replaceWithText("<Preset Version=\"1.0\"/>");
        }

        // Lies beside the folder, so a path such as ../x leads to a file that does exist. When it
        // does not load, the reason is its place and not a missing file.
        outside = folder.getParentDirectory().getChildFile("x.preset");
        outside.replaceWithText("<Preset Version=\"1.0\"/>");
    }

    ~UserPresetFolder()
    {
        folder.deleteRecursively();
        outside.deleteFile();
    }

    juce::File folder, outside;
};

TEST_F(EngineServicesTest, LoadUserPresetResolvesNamesInsideTheFolder)
{
    const UserPresetFolder presets;
    LoadRecorder recorder(mc);
    auto& handler = mc.getUserPresetHandler();

    // still starting: nothing loads
    EXPECT_TRUE(run("Engine.loadUserPreset(\"A\")").isUndefined());
    runMessageLoop(50);
    EXPECT_TRUE(recorder.files.isEmpty());

    // Loading needs a running engine. The first block and the continuous ones after it bring the
    // kill-state handler to its active state, without which the cases below would load nothing, as
    // above.
    test::BlockPump pump(mc);
    pump.runBlocks(1);
    pump.startContinuous();
    ASSERT_TRUE(mc.getKillStateHandler().isActive());

    struct Case
    {
        const char* argument;
        const char* expected; // relative to the folder; empty: nothing loads
    };

    // The extension may be left out. Both climbing paths resolve to the x.preset beside the folder
    // and have to be refused, and so does an argument that is not a string.
    const Case cases[] = {
        {"\"Bass/Warm\"", "Bass/Warm.preset"},
        {"\"Bass/Warm.preset\"", "Bass/Warm.preset"},
        {"\"A\"", "A.preset"},
        {"\"Missing\"", ""},
        {"\"../x\"", ""},
        {"\"Sub/../../x\"", ""},
        {"\"/x\"", ""},
        {"42", ""},
    };

    for (const auto& c : cases)
    {
        recorder.files.clear();
        run(juce::String("Engine.loadUserPreset(") + c.argument + ")");

        // That nothing loads can only be shown by waiting a while. A load that is expected is
        // complete once the recorder has seen a file and the handler names it as the current one;
        // the first alone could be true while the load is still going on.
        if (juce::String(c.expected).isEmpty())
            runMessageLoop(100);
        else
            EXPECT_TRUE(loopUntil(
                [&] {
                    return !recorder.files.isEmpty() &&
                           handler.getCurrentlyLoadedFile() == presets.folder.getChildFile(c.expected);
                }))
                << c.argument;

        const auto expected = juce::String(c.expected).isEmpty()
                                  ? juce::String()
                                  : presets.folder.getChildFile(c.expected).getFullPathName();
        // A file that was recorded more than once counts once, but a second, different file would
        // still show up in the joined text.
        juce::StringArray loaded;

        {
            // The array locks single accesses only, so its lock is held over the whole loop to
            // keep the loading thread from changing it meanwhile.
            const juce::ScopedLock sl(recorder.files.getLock());

            for (const auto& f : recorder.files)
                loaded.addIfNotAlreadyThere(f.getFullPathName());
        }

        EXPECT_EQ(loaded.joinIntoString(","), expected) << c.argument;
    }

    // an absolute path stays as given
    recorder.files.clear();
    // The same file that ../x could not reach: leaving the folder is refused for relative names
    // only.
    run("Engine.loadUserPreset(\"" + presets.outside.getFullPathName() + "\")");
    EXPECT_TRUE(loopUntil([&] { return handler.getCurrentlyLoadedFile() == presets.outside; }));
    ASSERT_EQ(recorder.files.size(), 1);
    EXPECT_EQ(recorder.files[0], presets.outside);
}

TEST_F(EngineServicesTest, UserPresetListIsRelativeWithSlashes)
{
    const UserPresetFolder presets;
    const auto list = run("Engine.getUserPresetList()");
    ASSERT_TRUE(list.isArray());

    juce::StringArray names;

    for (const auto& v : *list.getArray())
        names.add(v.toString());

    // The order in which files are found depends on the file system, so the names are sorted
    // before comparing. notes.txt is absent from the expected list, and the presets appear without
    // their extension.
    names.sort(false);
    EXPECT_EQ(names.joinIntoString(","), "A,Bass/Warm,Sub/B");
}

TEST_F(EngineServicesTest, CompressedJsonRoundTrips)
{
    const char* values[] = {"{\"a\": [1, 2.5, \"x\"], \"b\": {\"c\": true}}", "[1, [2, [3]]]", "12.75", "\"text\"",
                            "{}"};

    for (const auto* v : values)
    {
        // Compression and decompression both run inside the script. x and y are separate objects,
        // so they are compared below through their JSON text.
        const auto r = compile(juce::String("const var x = ") + v +
                               ";\nconst var c = Engine.compressJSON(x);\nconst var y = Engine.uncompressJSON(c);");
        ASSERT_TRUE(r.r.wasOk()) << v << ": " << r.r.getErrorMessage();

        const auto c = eval("c");
        // The text starts with a decimal number and a dot, the form JUCE gives a memory block as
        // text, where the number is the size in bytes.
        EXPECT_TRUE(std::regex_search(c.toStdString(), std::regex("^[0-9]+\\."))) << c;
        EXPECT_TRUE(MemoryBlockText::isWellFormed(c)) << c;
        EXPECT_EQ(eval("JSON.stringify(y)"), eval("JSON.stringify(x)")) << v;
    }
}

TEST_F(EngineServicesTest, UncompressJsonRefusesTextsItDidNotMake)
{
    // The 11 characters without the terminating zero. Their text is well formed, so this input
    // gets past the text decoding and has to fail at decompression.
    juce::MemoryBlock notZstd("plain bytes", 11);
    const auto plainText = notZstd.toBase64Encoding();

    // a zstd frame of text that is not JSON
    const auto notJson = ScriptingApi::Engine::compressJSON("x");
    auto broken = notJson.replace("\"", "");

    // These fail in different ways: no size in front, a size with no data after it, a size far
    // larger than the data, bytes that are no compressed frame, and a text cut short at its end.
    // All have to give undefined.
    const juce::String texts[] = {"", "abc", "12.", "999999999.A", "5.ABCD", plainText, broken.dropLastCharacters(3)};

    for (const auto& t : texts)
        EXPECT_TRUE(ScriptingApi::Engine::uncompressJSON(t).isUndefined()) << t;
}

TEST_F(EngineServicesTest, JsonFilesStayInsideTheUserPresetFolder)
{
    const UserPresetFolder presets;
    const auto r = compile("Engine.dumpAsJSON({\"a\": 1}, \"Sub/data.json\");\n"
                           "const var back = Engine.loadFromJSON(\"Sub/data.json\");\n"
                           "const var missing = Engine.loadFromJSON(\"nothing.json\");\n"
                           "const var climbing = Engine.loadFromJSON(\"../x.preset\");\n"
                           "Engine.dumpAsJSON({\"a\": 2}, \"../y.json\");");
    ASSERT_TRUE(r.r.wasOk()) << r.r.getErrorMessage();

    // The relative name is resolved against the user preset folder, and the file can be read back
    // under the same name.
    EXPECT_TRUE(presets.folder.getChildFile("Sub/data.json").existsAsFile());
    EXPECT_EQ(eval("back.a"), "1");
    EXPECT_EQ(eval("typeof missing"), "undefined");
    EXPECT_EQ(eval("typeof climbing"), "undefined");
    // Where ../y.json would have ended up if the name had been followed out of the folder.
    EXPECT_FALSE(presets.folder.getSiblingFile("y.json").exists());
}

TEST_F(EngineServicesTest, MacroNamesAndFrontEndMacros)
{
    // Scripts count macros from 1 and the chain from 0, so slot 0 is macro 1 and slot 7 is macro
    // 8. Numbers outside 1 to 8 give the text Undefined.
    mc.getChain().getMacroControlData(0)->setName("Bow");
    mc.getChain().getMacroControlData(7)->setName("Room");

    EXPECT_EQ(run("Engine.getMacroName(1)").toString(), "Bow");
    EXPECT_EQ(run("Engine.getMacroName(8)").toString(), "Room");
    EXPECT_EQ(run("Engine.getMacroName(0)").toString(), "Undefined");
    EXPECT_EQ(run("Engine.getMacroName(9)").toString(), "Undefined");

    // The array replaces all the names: slots beyond its end are emptied, so Room in slot 7 is
    // gone although only two names were passed.
    run("Engine.setFrontendMacros([\"One\", \"Two\"])");
    EXPECT_TRUE(mc.getMacroSettings().areFrontEndMacrosEnabled());
    EXPECT_EQ(mc.getChain().getMacroControlData(1)->getName(), "Two");
    EXPECT_EQ(mc.getChain().getMacroControlData(7)->getName(), "");

    // not an array: off, names kept
    run("Engine.setFrontendMacros(\"x\")");
    EXPECT_FALSE(mc.getMacroSettings().areFrontEndMacrosEnabled());
    EXPECT_EQ(mc.getChain().getMacroControlData(0)->getName(), "One");

    // An empty array also turns the front-end macros off, but unlike a value that is no array it
    // clears the names.
    run("Engine.setFrontendMacros([])");
    EXPECT_FALSE(mc.getMacroSettings().areFrontEndMacrosEnabled());
    EXPECT_EQ(mc.getChain().getMacroControlData(0)->getName(), "");

    // No controller has been assigned, which is reported as -1.
    EXPECT_EQ(static_cast<int>(run("Engine.isControllerUsedByAutomation(1)")), -1);
}

TEST_F(EngineServicesTest, TagListTakesArraysOnly)
{
    auto& handler = mc.getUserPresetHandler();

    // Entries that are not strings are converted, so 5 becomes a tag. A value that is no array
    // leaves the list as it was, while an empty array clears it.
    run("Engine.setUserPresetTagList([\"Warm\", 5, \"Dark\"])");
    EXPECT_EQ(handler.getTagList().joinIntoString(","), "Warm,5,Dark");

    run("Engine.setUserPresetTagList(\"Bright\")");
    EXPECT_EQ(handler.getTagList().joinIntoString(","), "Warm,5,Dark");

    run("Engine.setUserPresetTagList([])");
    EXPECT_TRUE(handler.getTagList().isEmpty());
}

TEST_F(EngineServicesTest, ModuleStatesForUserPresets)
{
    auto& manager = mc.getModuleStateManager();

    struct Case
    {
        const char* argument;
        int expectedCount;
    };

    // The cases run in order on one manager, and the count is the total after each. The object
    // form names a module that is already listed, so the count stays at 1. The master chain is
    // refused, and an empty ID removes what was there.
    const Case cases[] = {
        {"\"Interface\"", 1},
        {"{\"ID\": \"Interface\", \"RemovedProperties\": [\"Bypassed\"]}", 1}, // replaces the entry
        {"\"Master Chain\"", 1},                                               // has chains below it
        {"\"\"", 0},
    };

    for (const auto& c : cases)
    {
        run(juce::String("Engine.addModuleStateToUserPreset(") + c.argument + ")");
        EXPECT_EQ(manager.getNumModules(), c.expectedCount) << c.argument;
    }
}

TEST_F(EngineServicesTest, AudioFilesLoadIntoBuffersOfTheirChannels)
{
    const juce::TemporaryFile temp(".wav");

    {
        juce::AudioSampleBuffer data(2, 100);

        for (int i = 0; i < 100; ++i)
        {
            data.setSample(0, i, 0.25f);
            data.setSample(1, i, -0.5f);
        }

        juce::WavAudioFormat wav;
        // The writer takes over the output stream. Leaving this block deletes the writer, which
        // completes the header and closes the file before the script opens it.
        std::unique_ptr<juce::AudioFormatWriter> writer(
            wav.createWriterFor(new juce::FileOutputStream(temp.getFile()), 44100.0, 2, 24, {}, 0));
        ASSERT_NE(writer, nullptr);
        ASSERT_TRUE(writer->writeFromAudioSampleBuffer(data, 0, 100));
    }

    const auto r = compile("const var b = Engine.loadAudioFileIntoBufferArray(\"" + temp.getFile().getFullPathName() +
                           "\");\n"
                           "const var missing = Engine.loadAudioFileIntoBufferArray(\"" +
                           temp.getFile().getSiblingFile("missing.wav").getFullPathName() +
                           "\");\n"
                           "const var list = Engine.loadAudioFilesIntoPool();");
    ASSERT_TRUE(r.r.wasOk()) << r.r.getErrorMessage();

    // The result has one buffer per channel, each as long as the file.
    EXPECT_EQ(eval("b.length"), "2");
    EXPECT_EQ(eval("b[0].length + \",\" + b[1].length"), "100,100");
    // The samples went through 24-bit integers, so they are scaled and rounded to hide small
    // conversion errors: 0.25 gives 25 and -0.5 gives -50.
    EXPECT_EQ(eval("Math.round(b[0][10] * 100) + \",\" + Math.round(b[1][99] * 100)"), "25,-50");
    EXPECT_EQ(eval("typeof missing"), "undefined");
    EXPECT_EQ(eval("Array.isArray(list)"), "1");
}

TEST_F(EngineServicesTest, CriticalMessagesStay)
{
    // The second argument marks the message as critical. The ordinary message after it must
    // replace neither the state nor the text.
    run("Engine.showErrorMessage(\"broken\", true)");
    run("Engine.showMessage(\"hello\")");
    EXPECT_EQ(mc.getCurrentOverlayState(), OverlayMessageBroadcaster::CriticalCustomErrorMessage);
    EXPECT_EQ(mc.getCurrentOverlayMessage(), "broken");
}

TEST_F(EngineServicesTest, OpenWebsiteOpensOnlyWebAddressesLater)
{
    juce::StringArray opened;
    // Takes the place of the real launcher, so no browser opens. It refers to a local variable and
    // must be reset before the test ends.
    ScriptingApi::Engine::setWebsiteLauncher([&opened](const juce::String& a) { opened.add(a); });

    struct Case
    {
        const char* address;
        bool opens;
    };

    const Case cases[] = {
        {"https://example.com/page?a=1", true}, {"http://example.com", true}, {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},         {"not a url", false},         {"", false},
    };

    for (const auto& c : cases)
    {
        opened.clear();
        run(juce::String("Engine.openWebsite(\"") + c.address + "\")");
        EXPECT_TRUE(opened.isEmpty()) << "opened before the delay: " << c.address;
        // Longer than the delay with which the launcher is called; the check before it shows that
        // nothing opens during the script call itself.
        runMessageLoop(500);
        EXPECT_EQ(opened.contains(c.address), c.opens) << c.address;
        // The size is checked as well, so that a changed address or a second launch would be
        // noticed.
        EXPECT_EQ(opened.size(), c.opens ? 1 : 0) << c.address;
    }

    // The launcher is set on the class and would outlive this test, along with its reference to
    // the list above.
    ScriptingApi::Engine::setWebsiteLauncher({});
}

TEST_F(EngineServicesTest, NothingToRenderOrPlayCallsNothing)
{
    // The inputs are an empty event list, a list without any events in it, a buffer of length 0
    // and a number in place of a buffer. Any callback would raise calls.
    const auto r = compile("var calls = 0;\n"
                           "Engine.renderAudio([], function(o) { calls++; });\n"
                           "Engine.renderAudio([1, \"x\"], function(o) { calls++; });\n"
                           "Engine.playBuffer(Buffer.create(0), function(a, b) { calls++; }, 0);\n"
                           "Engine.playBuffer(5, function(a, b) { calls++; }, 0);");
    ASSERT_TRUE(r.r.wasOk()) << r.r.getErrorMessage();
    // Gives a late callback time to arrive before the count is read.
    runMessageLoop(300);
    EXPECT_EQ(eval("calls"), "0");
    EXPECT_EQ(mc.getPreviewBufferPosition(), -1);
}

TEST_F(EngineServicesTest, ClearUndoHistory)
{
    auto* um = mc.getControlUndoManager();
    const auto r = compile("var n = 0;\n"
                           "Engine.performUndoAction({}, function(isUndo) { n++; });");
    ASSERT_TRUE(r.r.wasOk()) << r.r.getErrorMessage();
    // Shows that there is something to undo, without which the check after the clearing would
    // prove nothing.
    EXPECT_TRUE(um->canUndo());

    run("Engine.clearUndoHistory()");
    EXPECT_FALSE(um->canUndo());
}

} // namespace
} // namespace runa
