// The script faces of the expansion manager and of single expansions, on
// expansion folders in a temporary application-data folder.

#include "core/compression/DictionaryProviderBase.h"
#include "core/compression/ZCompressor.h"
#include "resources/files/FrontendHandler.h"
#include "scripting/api/ScriptExpansionHandler.h"
#include "scripting/api/ScriptExpansionReference.h"
#include "tests/resources/expansions/ExpansionTestSupport.h"
#include "tests/scripting/api/ScriptCodeFixture.h"

#include <filesystem>

namespace runa
{
namespace
{

/** An expansion installed from a package: its data tree carries the
    package's user presets. */
struct PackagedExpansion : public Expansion
{
    using Expansion::Expansion;

    // The script sees this type as 1 and a file-based expansion as 0.
    ExpansionType getExpansionType() const override { return Intermediate; }

    juce::Result loadPackageDataTree(juce::ValueTree& tree) const override
    {
        // The tree is handed over even when a failure is set, so the caller has to go by the
        // result.
        tree = packageTree;
        return failure.isEmpty() ? juce::Result::ok() : juce::Result::fail(failure);
    }

    // Static because the handler creates the expansions through the create function, so tests have
    // no instance to prepare. TearDown() resets both values to keep them from reaching the next
    // test.
    static inline juce::ValueTree packageTree;
    static inline juce::String failure;
};

// Works on real folders: expansions live below the application data folder, everything else in a
// scratch folder. A test calls useExpansions() and fills the folders before its script calls
// refreshExpansions().
class ScriptExpansionTest : public test::ScriptCodeTest
{
protected:
    void SetUp() override
    {
        // The folder has a fixed place, so leftovers of an earlier run are removed first; only
        // then is the handler told to forget its expansions.
        defaultFolder().deleteRecursively();
        // createTempFile() merely picks an unused name, so the folder itself has to be made here.
        ASSERT_TRUE(scratch.createDirectory().wasOk());
        handler().resetExpansions();
    }

    void TearDown() override
    {
        PackagedExpansion::packageTree = {};
        PackagedExpansion::failure = {};
        defaultFolder().deleteRecursively();
        scratch.deleteRecursively();
    }

    static juce::File defaultFolder() { return FrontendHandler::getAppDataDirectory().getChildFile("Expansions"); }

    ExpansionHandler& handler() { return mc.getExpansionHandler(); }

    /** Plain expansions, or packaged ones for folders with "info.rxi". */
    void useExpansions()
    {
        // Decides anew for each folder which class represents it. The new object is not kept here,
        // only returned to the handler.
        handler().setCreateFunction(
            [this](const juce::File& f) -> Expansion*
            {
                if (f.getChildFile("info.rxi").existsAsFile())
                    return new PackagedExpansion(&mc, f);

                return new Expansion(&mc, f);
            });
    }

    juce::File expansionsFolder() { return handler().getExpansionFolder(); }

    /** "Strings" with a sample map, a data file and two user presets. */
    juce::File makeStrings()
    {
        const auto root = test::makeExpansionFolder(expansionsFolder(), "Strings", "Strings");
        root.getChildFile("SampleMaps").createDirectory();
        root.getChildFile("SampleMaps/Pad.xml").replaceWithText("<samplemap ID=\"Pad\"/>");
        // create() also makes the missing parent folders, so it has to run before text is written
        // to a file in a new folder.
        root.getChildFile("AdditionalSourceCode/data.json").create();
        root.getChildFile("AdditionalSourceCode/data.json").replaceWithText("{\"a\": 1}");
        root.getChildFile("UserPresets/Top.preset").create();
        root.getChildFile("UserPresets/Sub/Warm.preset").create();
        return root;
    }

    // files outside the expansions folder
    const juce::File scratch = juce::File::createTempFile("expansionScripts");
};

TEST_F(ScriptExpansionTest, WithoutExpansionsEveryCallGivesItsEmptyResult)
{
    compileOk("const var eh = Engine.createExpansionHandler();");

    // The results are joined into one text per row. The empty string in the first row forces that:
    // 0 and 1 give "01", where plain addition would give 1. An empty name returns 0 here because
    // no expansion is current; with a current one it clears it and returns 1.
    const CodeCase cases[] = {
        {"", "eh.FileBased + '' + eh.Intermediate", "01"},
        {"", "eh.getExpansionList().length + Engine.getExpansionList().length", "0"},
        {"", "typeof eh.getExpansion('Strings') + typeof eh.getCurrentExpansion()", "voidvoid"},
        {"", "eh.setCurrentExpansion('Strings')", "0"},
        {"", "eh.setCurrentExpansion('')", "0"},
        {"", "eh.setCurrentExpansion(5)", "0"},
        {"", "eh.refreshExpansions()", "0"},
        {"", "eh.installExpansionFromPackage(5, 1)", "0"},
        {"", "typeof eh.getExpansionForInstallPackage(3)", "void"},
        {"eh.setAllowedExpansionTypes(3); eh.setInstallFullDynamics(true);", "typeof eh", "object"},
    };

    // The reset does nothing, so the rows build on each other. The last row has to run without a
    // script error, although it passes a number where a list belongs.
    runCases([] {}, cases);
    EXPECT_EQ(handler().getAllowedExpansionTypes().size(), 3) << "a non-list changes nothing";
    EXPECT_TRUE(handler().getInstallFullDynamics());

    EXPECT_TRUE(run("eh.setAllowedExpansionTypes([eh.FileBased]);").isEmpty());
    // FileBased is 0, so a list with that single type replaces the three allowed before.
    EXPECT_EQ(handler().getAllowedExpansionTypes(), juce::Array<int>{0});
}

TEST_F(ScriptExpansionTest, AFileBasedExpansionListsItsContent)
{
    useExpansions();
    const auto root = makeStrings();
    compileOk("const var eh = Engine.createExpansionHandler(); var found = eh.refreshExpansions();"
              "const var e = eh.getExpansion('Strings');");

    // Rows share their state: the last one reads the expansion that the row before it made
    // current. The preset list is sorted so that the order of the folder listing doesn't matter.
    // getWildcardReference() puts its prefix before any text, even one that already has it, hence
    // the doubled prefix. A file-based expansion has no package to rebuild presets from, so that
    // call gives 0.
    const CodeCase cases[] = {
        {"", "found + ':' + eh.getExpansionList().length", "1:1"},
        {"", "e.getProperties().Name + e.getExpansionType()", "Strings0"},
        {"", "e.getSampleMapList().join(',')", "{EXP::Strings}Pad"},
        {"var p = e.getUserPresetList(); p.sort();", "p.join(',')", "Sub/Warm,Top"},
        {"", "e.getWildcardReference('x.png')", "{EXP::Strings}x.png"},
        {"", "e.getWildcardReference('{EXP::Strings}x.png')", "{EXP::Strings}{EXP::Strings}x.png"},
        {"", "e.loadDataFile('data.json').a", "1"},
        {"", "typeof e.loadDataFile('missing.json')", "void"},
        {"", "e.rebuildUserPresets()", "0"},
        {"", "eh.setCurrentExpansion(e)", "1"},
        {"", "eh.getCurrentExpansion().getProperties().Name", "Strings"},
    };

    runCases([] {}, cases);
    EXPECT_EQ(eval("e.getRootFolder().toString(0)"), root.getFullPathName());
}

TEST_F(ScriptExpansionTest, DataFilesAreMultiLineJsonInsideTheirFolderOnly)
{
    useExpansions();
    const auto root = makeStrings();
    const auto outside = scratch.getChildFile("outside");
    outside.getChildFile("secret.json").create();
    outside.getChildFile("secret.json").replaceWithText("{\"secret\": 1}");

    const auto sourceFolder = root.getChildFile("AdditionalSourceCode");
    std::error_code ec;
    // Puts a link inside the data folder that leads out of the expansion, so a path can look local
    // and still end elsewhere. The error code overload reports a failure without throwing.
    std::filesystem::create_directory_symlink(outside.getFullPathName().toStdString(),
                                              sourceFolder.getChildFile("out").getFullPathName().toStdString(), ec);
    ASSERT_FALSE(ec) << ec.message();

    compileOk("const var eh = Engine.createExpansionHandler(); eh.refreshExpansions();"
              "const var e = eh.getExpansion('Strings');");

    // The folder sub doesn't exist yet; writing the file has to create it.
    EXPECT_EQ(eval("e.writeDataFile('sub/new.json', {a: 1, list: [1, 2]})"), "1");
    const auto written = sourceFolder.getChildFile("sub/new.json");
    juce::MemoryBlock bytes;
    // Reads raw bytes, since loading the file as text could hide a byte-order mark.
    ASSERT_TRUE(written.loadFileAsData(bytes));
    const auto text = bytes.toString();
    EXPECT_TRUE(text.startsWith("{")) << "no byte-order mark";
    EXPECT_TRUE(text.contains("\n")) << text;
    EXPECT_FALSE(text.contains("\r"));
    EXPECT_EQ(eval("e.loadDataFile('sub/new.json').list[1]"), "2");

    // Two paths climb out with dots, one is absolute, two go through the link to an existing and
    // to a new file, and the last is empty. The first would land at the expansion's root, so the
    // limit is the data folder, not the expansion.
    for (const juce::String path :
         {"../escape.json", "sub/../../escape.json", "/tmp/abs.json", "out/secret.json", "out/new.json", ""})
    {
        EXPECT_EQ(eval("e.writeDataFile('" + path + "', {b: 2})"), "0") << path;
        EXPECT_EQ(eval("typeof e.loadDataFile('" + path + "')"), "void") << path;
    }

    // text that would exhaust the parser's stack, or that is no UTF-8, reads as nothing
    sourceFolder.getChildFile("deep.json").replaceWithText(juce::String::repeatedString("[", 100000));
    // 0xC3 opens a two-byte UTF-8 sequence, but a quote follows instead of a continuation byte.
    // The array has no terminating zero, so sizeof gives the exact length.
    const char broken[] = {'[', '"', static_cast<char>(0xC3), '"', ']'};
    sourceFolder.getChildFile("broken.json").replaceWithData(broken, sizeof(broken));
    EXPECT_EQ(eval("typeof e.loadDataFile('deep.json')"), "void");
    EXPECT_EQ(eval("typeof e.loadDataFile('broken.json')"), "void");

    // A return value of 0 alone doesn't prove that nothing was written, so the disk is checked
    // too.
    EXPECT_FALSE(root.getChildFile("escape.json").exists());
    EXPECT_FALSE(outside.getChildFile("new.json").exists());
    EXPECT_EQ(outside.getChildFile("secret.json").loadFileAsString(), "{\"secret\": 1}");
}

TEST_F(ScriptExpansionTest, SampleFolderMovesThroughItsLinkFile)
{
    useExpansions();
    const auto root = makeStrings();
    const auto elsewhere = scratch.getChildFile("StringSamples");
    ASSERT_TRUE(elsewhere.createDirectory().wasOk());

    compileOk("const var eh = Engine.createExpansionHandler(); eh.refreshExpansions();"
              "const var e = eh.getExpansion('Strings');"
              "const var target = FileSystem.fromAbsolutePath('" +
              elsewhere.getFullPathName() + "');");

    // A value that is no File is refused.
    EXPECT_EQ(eval("e.setSampleFolder(5)"), "0");
    EXPECT_EQ(eval("e.setSampleFolder(target)"), "1");
    const auto link = root.getChildFile("Samples/LinkWindows");
    ASSERT_TRUE(link.existsAsFile());
    // The link file holds nothing but the path of the new folder, apart from white space around
    // it.
    EXPECT_EQ(link.loadFileAsString().trim(), elsewhere.getFullPathName());
    EXPECT_EQ(eval("e.getSampleFolder().toString(0)"), elsewhere.getFullPathName());

    // With the link file gone, a second write would be noticed: choosing the folder already in use
    // must return 0 before it touches the disk.
    ASSERT_TRUE(link.deleteFile());
    EXPECT_EQ(eval("e.setSampleFolder(target)"), "0") << "already in use";
    EXPECT_FALSE(link.exists()) << "no link written";

    clearLastObjectError();
    // Returns 1 for a missing folder as well, so the object error is what reveals the problem. It
    // is cleared first so that the text can only come from this call.
    EXPECT_EQ(eval("e.setSampleFolder(FileSystem.fromAbsolutePath('/no/such/folder'))"), "1");
    EXPECT_EQ(getLastObjectError(), "/no/such/folder is not an existing directory");
}

TEST_F(ScriptExpansionTest, ADeletedExpansionGivesEmptyResults)
{
    useExpansions();
    const auto root = makeStrings();
    compileOk("const var eh = Engine.createExpansionHandler(); eh.refreshExpansions();"
              "const var e = eh.getExpansion('Strings');");

    // The script still holds e while its expansion goes away. The folder is deleted before the
    // reset, so the handler can't find the expansion again.
    ASSERT_TRUE(root.deleteRecursively());
    handler().resetExpansions();
    ASSERT_EQ(handler().getNumExpansions(), 0);

    // Each call on the stale reference must give its neutral result: -1, an empty text, 0 or no
    // value. The statements in the last row must also pass without a script error, as runCases()
    // expects none.
    const CodeCase cases[] = {
        {"", "e.getExpansionType()", "-1"},
        {"", "e.getWildcardReference('x')", ""},
        {"", "e.writeDataFile('a.json', {})", "0"},
        {"", "e.setSampleFolder(FileSystem.fromAbsolutePath('/tmp'))", "0"},
        {"", "e.rebuildUserPresets()", "0"},
        {"", "typeof e.getProperties() + typeof e.getSampleFolder() + typeof e.loadDataFile('a.json')", "voidvoidvoid"},
        {"", "eh.setCurrentExpansion(e)", "0"},
        {"e.setAllowDuplicateSamples(true); e.unloadExpansion();", "typeof e", "object"},
    };

    runCases([] {}, cases);

    for (const auto* list : {"getSampleMapList", "getImageList", "getAudioFileList", "getMidiFileList",
                             "getDataFileList", "getUserPresetList", "getRootFolder"})
    {
        // Cleared in every round, otherwise the text of the previous call would satisfy the check
        // for this one.
        clearLastObjectError();
        EXPECT_EQ(eval(juce::String("typeof e.") + list + "()"), "void") << list;
        EXPECT_EQ(getLastObjectError(), "Expansion was deleted") << list;
    }
}

TEST_F(ScriptExpansionTest, CallbacksHearTheCurrentExpansionAndTheMessages)
{
    useExpansions();
    makeStrings();
    // The callback gets an object when an expansion becomes current and something else when none
    // is; the script notes the latter as "none".
    compileOk(
        "const var eh = Engine.createExpansionHandler(); eh.refreshExpansions();"
        "var loaded = []; var messages = [];"
        "eh.setExpansionCallback(function(e) { loaded.push(typeof e == 'object' ? e.getProperties().Name : 'none'); });"
        "eh.setErrorFunction(function(m, critical) { messages.push(m + ':' + critical); });");

    EXPECT_EQ(eval("eh.setCurrentExpansion('Strings')"), "1");
    // setCurrentExpansion() returns before the callback has run, so the test runs the message loop
    // until the entry appears.
    EXPECT_TRUE(loopUntil([&] { return eval("loaded.length") == "1"; }));
    EXPECT_EQ(eval("loaded[0]"), "Strings");

    // An empty name returns 1 this time, because there is a current expansion to leave.
    EXPECT_EQ(eval("eh.setCurrentExpansion('')"), "1");
    EXPECT_TRUE(loopUntil([&] { return eval("loaded.length") == "2"; }));
    EXPECT_EQ(eval("loaded[1]"), "none");

    EXPECT_TRUE(run("eh.setErrorMessage('hello');").isEmpty());
    handler().reportMessage("broken", true);
    EXPECT_TRUE(loopUntil([&] { return eval("messages.length") == "2"; }));
    // The number after the colon is the critical flag: a message set by the script counts as not
    // critical, while the second was reported with true.
    EXPECT_EQ(eval("messages.join(',')"), "hello:0,broken:1");

    // a package whose metadata can't be read
    const auto package = scratch.getChildFile("broken.rr1");
    package.replaceWithText("not a package");
    // The unreadable package gives no value, and its reason arrives through the error function as
    // a message that is not critical.
    EXPECT_EQ(eval("typeof eh.getExpansionForInstallPackage(FileSystem.fromAbsolutePath('" + package.getFullPathName() +
                   "'))"),
              "void");
    EXPECT_TRUE(loopUntil([&] { return eval("messages.length") == "3"; }));
    EXPECT_EQ(eval("messages[2]"), "Can't read metadata of package:0");
}

TEST_F(ScriptExpansionTest, InstallsReportTheirProgressAndFindThePackagedExpansion)
{
    useExpansions();
    const auto package = scratch.getChildFile("pkg/Strings.rr1");
    test::writePackage(package, "{\"RxiName\": \"Strings\"}", "<ExpansionInfo Name=\"Strings\"/>");
    const auto samples = scratch.getChildFile("StringSamples");
    ASSERT_TRUE(samples.createDirectory().wasOk());

    // Each entry reads "status:file name:type of Expansion", for example "0:Strings.rr1:void", so
    // one comparison covers all three.
    compileOk("var eh = Engine.createExpansionHandler();"
              "var states = [];"
              "eh.setInstallCallback(function(s) {"
              "  states.push(s.Status + ':' + s.SourceFile.toString(3) + ':' + (typeof s.Expansion)); });"
              "const var pkg = FileSystem.fromAbsolutePath('" +
              package.getFullPathName() +
              "');"
              "const var samples = FileSystem.fromAbsolutePath('" +
              samples.getFullPathName() + "');");

    EXPECT_EQ(eval("eh.installExpansionFromPackage(pkg, samples)"), "1");
    EXPECT_TRUE(loopUntil([&] { return eval("states.length") == "2"; }));
    // Status 0 marks the start, when there is no expansion yet, and 2 the end, when the new one is
    // passed along.
    EXPECT_EQ(eval("states.join(',')"), "0:Strings.rr1:void,2:Strings.rr1:object");

    EXPECT_EQ(eval("eh.getExpansionForInstallPackage(pkg).getProperties().Name"), "Strings");

    // a running install is polled every 300 ms until it ends
    auto* h = dynamic_cast<ScriptExpansionHandler*>(rootValue("eh").getObject());
    ASSERT_NE(h, nullptr);
    // The test drives the install state by hand, without a real install, so it decides how long
    // the running phase lasts.
    auto* state = h->getInstallState();
    ASSERT_NE(state, nullptr);

    EXPECT_TRUE(run("states = [];").isEmpty());
    state->installStarted(expansionsFolder().getChildFile("Other"), package, samples);
    // 700 ms leave room for polls at about 300 and 600 ms, so entries with status 1 should appear
    // between start and end.
    runMessageLoop(700);
    // No expansion is passed, which is why the last entry ends in void.
    state->installFinished(nullptr);
    // Longer than one polling interval, so a poll that went on after the end would add an entry
    // and break the last check.
    runMessageLoop(400);
    EXPECT_TRUE(loopUntil([&] { return eval("states[states.length - 1]").startsWith("2"); }));

    const auto all = juce::StringArray::fromTokens(eval("states.join(',')"), ",", "");
    // One start, at least one poll and one end. The exact number of polls depends on timing and is
    // left open.
    ASSERT_GE(all.size(), 3) << all.joinIntoString(",");
    EXPECT_TRUE(all[0].startsWith("0"));
    for (int i = 1; i < all.size() - 1; ++i)
        EXPECT_TRUE(all[i].startsWith("1")) << all[i];
    EXPECT_EQ(all[all.size() - 1], "2:Strings.rr1:void") << "once, and nothing after it";
}

// Wraps presets the way a package carries them: the tree is compressed with the user preset
// dictionary, encoded as Base64 and stored as the property Data of a UserPresets child.
juce::ValueTree packageWithPresets(const juce::ValueTree& presets)
{
    juce::MemoryBlock block;
    zstd::ZCompressor<UserPresetDictionaryProvider> compressor(2, 19);
    EXPECT_TRUE(compressor.compress(presets, block).wasOk());

    juce::ValueTree embedded("UserPresets");
    embedded.setProperty("Data", block.toBase64Encoding(), nullptr);
    juce::ValueTree tree("Package");
    tree.appendChild(embedded, nullptr);
    return tree;
}

juce::ValueTree presetEntry(const juce::String& name)
{
    // The name has no extension; rebuilding turns "Warm" into the file Warm.preset.
    juce::ValueTree entry("PresetFile");
    entry.setProperty("FileName", name, nullptr);
    entry.appendChild(juce::ValueTree("Preset"), nullptr);
    return entry;
}

TEST_F(ScriptExpansionTest, PackagedExpansionsRebuildTheirUserPresetsInsideTheirFolder)
{
    useExpansions();
    const auto root = expansionsFolder().getChildFile("Packed");
    ASSERT_TRUE(root.createDirectory().wasOk());
    // This file makes the create function choose PackagedExpansion for the folder.
    root.getChildFile("info.rxi").replaceWithText("<ExpansionInfo Name=\"Packed\"/>");

    juce::ValueTree presets("UserPresets");
    presets.appendChild(presetEntry("Warm"), nullptr);
    // A directory entry holds its presets as children, so Soft must end up as Pads/Soft.preset.
    juce::ValueTree folder("PresetFile");
    folder.setProperty("FileName", "Pads", nullptr);
    folder.setProperty("isDirectory", true, nullptr);
    folder.appendChild(presetEntry("Soft"), nullptr);
    presets.appendChild(folder, nullptr);
    // Taken literally, this name would land beside the UserPresets folder, at the expansion's
    // root. The rebuild still returns 1 and writes the other presets, but not this one.
    presets.appendChild(presetEntry("../Escaped"), nullptr);
    PackagedExpansion::packageTree = packageWithPresets(presets);

    compileOk("const var eh = Engine.createExpansionHandler(); eh.refreshExpansions();"
              "const var e = eh.getExpansion('Packed');");
    ASSERT_EQ(eval("e.getExpansionType()"), "1");

    EXPECT_EQ(eval("e.rebuildUserPresets()"), "1");
    EXPECT_TRUE(root.getChildFile("UserPresets/Warm.preset").existsAsFile());
    EXPECT_TRUE(root.getChildFile("UserPresets/Pads/Soft.preset").existsAsFile());
    EXPECT_FALSE(root.getChildFile("Escaped.preset").exists());
    EXPECT_EQ(valueAfter("var l = e.getUserPresetList(); l.sort();", "l.join(',')"), "Pads/Soft,Warm");

    // The tree stays valid here, so the 0 below can only come from the failed result, whose text
    // must reach the object error.
    PackagedExpansion::failure = "package unreadable";
    clearLastObjectError();
    EXPECT_EQ(eval("e.rebuildUserPresets()"), "0");
    EXPECT_EQ(getLastObjectError(), "package unreadable");

    // bad data in the package is a failure, not a crash
    PackagedExpansion::failure = {};
    juce::ValueTree broken("Package");
    // The text is no Base64 of a compressed tree, so the loading succeeds and unpacking the data
    // has to fail.
    broken.appendChild(juce::ValueTree("UserPresets").setProperty("Data", "nonsense!", nullptr), nullptr);
    PackagedExpansion::packageTree = broken;
    EXPECT_EQ(eval("e.rebuildUserPresets()"), "0");
}

} // namespace
} // namespace runa
