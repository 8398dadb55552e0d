#include "dialogs/Constants.h"

#include "core/platform/Platform.h"
#include "dialogs/FileAction.h"
#include "tests/ScopedConfigHome.h"
#include "tests/TemporaryFolder.h"
#include "tests/dialogs/DialogFixture.h"

namespace runa::multipage::test
{

class ConstantsTest : public DialogFixture
{
protected:
    void TearDown() override
    {
        DialogFixture::TearDown();
        Platform::setOperatingSystemForTesting(Platform::OperatingSystem::Linux);
    }

    Dialog& withProperties(const juce::String& elements, const juce::String& properties,
                           const juce::String& globalState = "{}")
    {
        return makeDialog(R"({"Properties": )" + properties + R"(, "Children": [{"Type": "List", "Children": )" +
                              elements + "}]}",
                          globalState);
    }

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

    Platform::setOperatingSystemForTesting(Platform::OperatingSystem::Windows);
    auto& w = makePage(R"([{"Type": "OperatingSystem"}])");
    EXPECT_EQ(factory::resolveStateVariables(w, "$OS_String"), "WIN");
    EXPECT_EQ(static_cast<int>(value("OS")), 1);
}

TEST_F(ConstantsTest, ProjectInfoAndFolderListings)
{
    const auto folder = runa::test::uniqueTempFolder("scanner");

    for (const auto* name : {"c.wav", "a.wav", "b.txt", ".hidden"})
        folder.getChildFile(name).create();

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
        EXPECT_EQ(value("gain").toString(), "3") << c.extra;

        state->globalState.getDynamicObject()->setProperty("gain", "-6");
        EXPECT_TRUE(dialog->checkCurrentPage().wasOk()) << c.extra;

        const auto f = appData.getChildFile(c.file);
        EXPECT_TRUE(f.loadFileAsString().contains(c.stored)) << f.getFullPathName() << "\n" << f.loadFileAsString();

        withProperties(page, props);
        EXPECT_EQ(value("gain").toString(), "-6") << c.extra;
    }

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
    EXPECT_FALSE(appData.getChildFile("escape.xml").exists());
}

} // namespace runa::multipage::test
