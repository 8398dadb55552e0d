/*
 * Checks the page elements that put values into the global state instead of showing something:
 * system flags, plugin folders, project details, folder listings and stored settings. Building a
 * page is enough to make the elements write their values, so anything they depend on, such as the
 * pinned system or a prepared file, has to be in place beforehand. Settings also go the other way:
 * checkCurrentPage() writes the current values to a file, and the next dialog reads them back.
 */
#include "dialogs/Constants.h"

#include "core/platform/Platform.h"
#include "dialogs/FileAction.h"
#include "tests/ScopedConfigHome.h"
#include "tests/TemporaryFolder.h"
#include "tests/dialogs/DialogFixture.h"
#include "tests/dialogs/EventRecorder.h"

namespace runa::multipage::test
{

class ConstantsTest : public DialogFixture
{
protected:
    // The pinned system is process-wide and would leak into later tests. Resetting it here and not
    // at the end of the test also covers a test that stops early.
    void TearDown() override
    {
        DialogFixture::TearDown();
        Platform::setOperatingSystemForTesting(Platform::OperatingSystem::Linux);
    }

    // Builds a single-page dialog with a "Properties" object, from which the elements take the
    // company, project name and version. Both arguments are inserted as raw JSON, an array and an
    // object.
    Dialog& withProperties(const juce::String& elements, const juce::String& properties,
                           const juce::String& globalState = "{}")
    {
        return makeDialog(R"({"Properties": )" + properties + R"(, "Children": [{"Type": "List", "Children": )" +
                              elements + "}]}",
                          globalState);
    }

    // As a member it outlives TearDown, so it still applies while the dialog is being destroyed.
    runa::test::ScopedConfigHome configHome;
};

TEST_F(ConstantsTest, TheSystemFlagsAndPluginFoldersOfThisPlatform)
{
    auto& d = makePage(R"([{"Type": "OperatingSystem"}, {"Type": "PluginDirectories"}])");
    const auto home = juce::File::getSpecialLocation(juce::File::userHomeDirectory);

    const std::pair<const char*, juce::var> expected[] = {
        {"WINDOWS", false},
        {"MAC_OS", false},
        {"LINUX", true},
        {"NOT_WINDOWS", true},
        {"NOT_MAC_OS", true},
        {"NOT_LINUX", false},
        {"OS", 3},
        {"OS_String", "LINUX"},
        {"LINK_FILENAME", "LinkWindows"},
        {"vstDirectory", home.getChildFile(".vst").getFullPathName()},
        {"vst3Directory", home.getChildFile(".vst3").getFullPathName()},
        {"aaxDirectory", ""}};

    for (const auto& [name, v] : expected)
        EXPECT_EQ(value(name), v) << name;

    EXPECT_EQ(factory::resolveStateVariables(d, "os: $OS_String"), "os: LINUX");

    // Has to come before the page is built, since the flags are computed then and not when they
    // are read.
    Platform::setOperatingSystemForTesting(Platform::OperatingSystem::Windows);
    auto& w = makePage(R"([{"Type": "OperatingSystem"}, {"Type": "PluginDirectories"}])");
    EXPECT_EQ(factory::resolveStateVariables(w, "$OS_String"), "WIN");
    // juce::var treats the number 1 and the text "1" as equal, so the comparison in the table
    // below would not notice a wrong type.
    EXPECT_TRUE(value("OS").isInt());

    // Comes from the machine running the test, whatever system is pinned. Only the part below this
    // folder shows that the Windows paths were chosen.
    const auto programs = juce::File::getSpecialLocation(juce::File::globalApplicationsDirectory);
    const std::pair<const char*, juce::var> windows[] = {
        {"WINDOWS", true},
        {"MAC_OS", false},
        {"LINUX", false},
        {"NOT_WINDOWS", false},
        {"NOT_MAC_OS", true},
        {"NOT_LINUX", true},
        {"OS", 1},
        {"OS_String", "WIN"},
        {"LINK_FILENAME", "LinkWindows"},
        {"vstDirectory", programs.getChildFile("VSTPlugins").getFullPathName()},
        {"vst3Directory", programs.getChildFile("Common Files/VST3").getFullPathName()},
        {"aaxDirectory", programs.getChildFile("Common Files/Avid/Audio/Plug-Ins").getFullPathName()}};

    for (const auto& [name, v] : windows)
        EXPECT_EQ(value(name), v) << name;
}

TEST_F(ConstantsTest, ProjectInfoAndFolderListings)
{
    const auto folder = runa::test::uniqueTempFolder("scanner");

    // Created out of order on purpose, so that a sorted listing can't come about by chance. The
    // hidden file must not turn up in the results.
    for (const auto* name : {"c.wav", "a.wav", "b.txt", ".hidden"})
        folder.getChildFile(name).create();

    // "$root" is replaced from the global state before scanning. The relative path of the last
    // scanner isn't resolved against the working folder but gives an empty array, so scripts can
    // still loop over it.
    withProperties(R"([{"Type": "ProjectInfo"},
                       {"Type": "DirectoryScanner", "ID": "files", "Source": "$root"},
                       {"Type": "DirectoryScanner", "ID": "wavs", "Source": "$root", "Wildcard": "*.wav", "RelativePath": true},
                       {"Type": "DirectoryScanner", "ID": "none", "Source": "relative/path"}])",
                   R"({"Company": "Acme", "ProjectName": "Tool", "Version": "2.1.0"})",
                   R"({"root": ")" + folder.getFullPathName() + "\"}");

    EXPECT_EQ(value("company").toString(), "Acme");
    EXPECT_EQ(value("product").toString(), "Tool");
    EXPECT_EQ(value("version").toString(), "2.1.0");

    juce::StringArray files;

    for (const auto& v : *value("files").getArray())
        files.add(v.toString());

    juce::StringArray sorted;

    for (const auto* name : {"a.wav", "b.txt", "c.wav"})
        sorted.add(folder.getChildFile(name).getFullPathName());

    EXPECT_EQ(files, sorted);
    EXPECT_EQ(juce::JSON::toString(value("wavs"), true), R"(["a.wav", "c.wav"])");
    EXPECT_EQ(value("none").getArray()->size(), 0);
    folder.deleteRecursively();
}

TEST_F(ConstantsTest, PersistentSettingsSurviveBetweenRuns)
{
    const auto appData = juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory);

    // ParseJSON chooses between a .json and an .xml file. UseProject adds a folder named after the
    // project, and UseChildState stores an element per setting where an attribute would be used
    // otherwise. The three rows write to different files, so none of them finds the values of
    // another.
    struct Case
    {
        const char* extra;
        const char* file;
        const char* stored;
    };

    const Case cases[] = {
        {R"("ParseJSON": true)", "Acme/prefs.json", "\"gain\": \"-6\""},
        {R"("ParseJSON": false)", "Acme/prefs.xml", "gain=\"-6\""},
        {R"("ParseJSON": false, "UseChildState": true, "UseProject": true)", "Acme/Tool/prefs.xml",
         "<gain value=\"-6\"/>"},
    };

    for (const auto& c : cases)
    {
        const auto page =
            R"([{"Type": "PersistentSettings", "ID": "Settings", "Filename": "prefs", "Items": "gain: \"3\"", )" +
            juce::String(c.extra) + "}]";
        const auto props = R"({"Company": "Acme", "ProjectName": "Tool"})";

        withProperties(page, props);
        // No file exists yet, so the default from "Items" applies.
        EXPECT_EQ(value("gain").toString(), "3") << c.extra;

        state->globalState.getDynamicObject()->setProperty("gain", "-6");
        EXPECT_TRUE(dialog->checkCurrentPage().wasOk()) << c.extra;

        const auto f = appData.getChildFile(c.file);
        EXPECT_TRUE(f.loadFileAsString().contains(c.stored)) << f.getFullPathName() << "\n" << f.loadFileAsString();

        // A new dialog starts with a fresh state, so "-6" can only have come from the file.
        withProperties(page, props);
        EXPECT_EQ(value("gain").toString(), "-6") << c.extra;
    }

    // The company becomes a folder name, so an empty one or one that climbs upwards is refused.
    // Not even the defaults are set then, and the page reports an error instead of writing.
    for (const auto* props : {R"({"Company": ""})", R"({"Company": "../up"})"})
    {
        withProperties(R"([{"Type": "PersistentSettings", "ID": "S", "Filename": "prefs", "Items": "gain: 1"}])",
                       props);
        EXPECT_FALSE(state->globalState.hasProperty("gain")) << props;
        EXPECT_EQ(dialog->checkCurrentPage().getErrorMessage(), "Can't write setting file") << props;
    }

    withProperties(R"([{"Type": "PersistentSettings", "ID": "S", "Filename": "../escape", "Items": "gain: 1"}])",
                   R"({"Company": "Acme"})");
    EXPECT_EQ(dialog->checkCurrentPage().getErrorMessage(), "Can't write setting file");
    // Seen from the company folder "Acme", "../escape" would end up directly in the application
    // data folder, so that is where the file must not appear. Without ParseJSON the extension
    // would be .xml.
    EXPECT_FALSE(appData.getChildFile("escape.xml").exists());
}

TEST_F(ConstantsTest, PersistentSettingsLogTheirWorkAndKeepDefaultsOverBrokenFiles)
{
    const auto folder = juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory).getChildFile("Acme");
    const auto props = R"({"Company": "Acme"})";

    struct Case
    {
        const char* format;
        const char* extension;
        juce::String broken;
    };

    // A cut-off object, 300 brackets that are never closed and an element without its end tag. The
    // last one carries a gain of -1, so getting 3 shows that nothing is picked from a file that
    // fails to parse.
    const Case cases[] = {{R"("ParseJSON": true)", ".json", R"({"gain": )"},
                          {R"("ParseJSON": true)", ".json", juce::String::repeatedString("[", 300)},
                          {R"("ParseJSON": false)", ".xml", R"(<Settings gain="-1">)"}};

    for (const auto& c : cases)
    {
        const auto f = folder.getChildFile("prefs").withFileExtension(c.extension);
        folder.createDirectory();
        f.replaceWithText(c.broken);

        withProperties(R"([{"Type": "PersistentSettings", "ID": "S", "Filename": "prefs", "Items": "gain: 3", )" +
                           juce::String(c.format) + "}]",
                       props);
        EventRecorder log(*state);
        // The settings were already loaded while the dialog was built, before the recorder
        // existed. Loading them once more puts the lines into the log.
        find<factory::PersistentSettings>("S")->postInit();

        EXPECT_EQ(value("gain").toString(), "3") << c.broken;
        EXPECT_TRUE(log.contains("Loading constants from settings file " + f.getFullPathName()));
        EXPECT_TRUE(log.contains("Load constant gain = \"3\"")) << log.all().joinIntoString("\n");

        state->globalState.getDynamicObject()->setProperty("gain", "-6");
        EXPECT_TRUE(dialog->checkCurrentPage().wasOk());
        // The old value in this line is the default 3, as the broken file supplied none. Writing
        // then replaces the broken content.
        EXPECT_TRUE(log.texts(MessageType::FileOperation).contains("change setting gain in file prefs: 3 -> -6"));
        EXPECT_TRUE(f.loadFileAsString().contains("-6"));
    }

    withProperties(R"([{"Type": "PersistentSettings", "ID": "S", "Filename": "empty", "Items": ""}])", props);
    EventRecorder log(*state);
    EXPECT_TRUE(dialog->checkCurrentPage().wasOk());
    // With no items there is nothing to store, which counts as success and leaves no empty file
    // behind.
    EXPECT_TRUE(
        log.contains("Skip writing empty setting file to " + folder.getChildFile("empty.xml").getFullPathName()));
    EXPECT_FALSE(folder.getChildFile("empty.xml").exists());
}

TEST_F(ConstantsTest, DirectoryScannerListsFoldersOrFiles)
{
    const auto folder = runa::test::uniqueTempFolder("scanner_tree");

    // Creating a file also creates its parent folders, which gives the tree "a", "b" and ".hidden"
    // without further calls.
    for (const auto* name : {"b/x.wav", "a/y.wav", ".hidden/z.wav", "top.wav", "notes.txt"})
        folder.getChildFile(name).create();

    // Starts with a comma because it is appended to the options of the row.
    const auto source = R"(, "Source": ")" + folder.getFullPathName() + "\"";

    struct Case
    {
        const char* extra;
        const char* expected;
    };

    // The scan stays on the first level: "x.wav" and "y.wav" inside the folders are not listed,
    // and neither is the hidden folder. An empty wildcard still matches the folders.
    const Case cases[] = {
        {R"("Directory": true, "RelativePath": true)", R"(["a", "b"])"},
        {R"("Directory": false, "RelativePath": true)", R"(["notes.txt", "top.wav"])"},
        {R"("Directory": false, "RelativePath": true, "Wildcard": "*.wav")", R"(["top.wav"])"},
        {R"("Directory": true, "RelativePath": true, "Wildcard": "")", R"(["a", "b"])"},
    };

    for (const auto& c : cases)
    {
        makePage(R"([{"Type": "DirectoryScanner", "ID": "list", )" + juce::String(c.extra) + source + "}]");
        EXPECT_EQ(juce::JSON::toString(value("list"), true), c.expected) << c.extra;
    }

    // Without RelativePath the entries are full paths. "a" comes first although "b" was created
    // before it.
    makePage(R"([{"Type": "DirectoryScanner", "ID": "list", "Directory": true)" + source + "}]");
    EXPECT_EQ(value("list")[0].toString(), folder.getChildFile("a").getFullPathName());
    folder.deleteRecursively();
}

} // namespace runa::multipage::test
