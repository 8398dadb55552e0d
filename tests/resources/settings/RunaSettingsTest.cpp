/*
 * Tests the settings tree from its files to the objects that its values control. A root holds
 * category nodes, these hold one child per key, and a reader gets the stored value, a default or a
 * value read live from the audio device. Applying a setting hands a value on to the autosaver, the
 * MIDI channel filter, the script processors or the audio driver. Tests of the tree alone use a
 * Data object without a controller, and the others use a controller or a processor over fake
 * devices. The settings files lie at fixed places shared by all tests, so the fixture removes them
 * before and after each one.
 */
#include "resources/settings/RunaSettings.h"

#include "core/logging/DebugLogger.h"
#include "core/objects/AutoSaver.h"
#include "core/platform/Platform.h"
#include "frontend/KillStateHandler.h"
#include "frontend/SampleManager.h"
#include "modules/midi/MidiProcessorChain.h"
#include "resources/expansions/ExpansionHandler.h"
#include "resources/files/FrontendHandler.h"
#include "resources/settings/AudioProcessorDriver.h"
#include "resources/settings/GlobalSettingManager.h"
#include "scripting/objects/JavascriptProcessor.h"
#include "scripting/objects/ScriptBaseMidiProcessor.h"
#include "tests/CostGrowth.h"
#include "tests/TemporaryFolder.h"
#include "tests/core/threads/MessageLoopHelpers.h"
#include "tests/modules/synth/TestMasterChain.h"
#include "tests/resources/dialogs/ScriptedDialogPresenter.h"
#include "tests/resources/settings/FakeAudioDevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace runa
{
namespace
{

using Data = RunaSettings::Data;

// Lists the child types in tree order, so a comparison with the result checks the order of the
// children as well as their names. An invalid tree gives an empty list.
juce::StringArray childTypes(const juce::ValueTree& v)
{
    juce::StringArray types;

    for (const auto& c : v)
        types.add(c.getType().toString());

    return types;
}

/** Sets the stored value of a key in whichever category of the root holds it. */
void storeValue(Data& d, const juce::Identifier& key, const juce::var& value)
{
    // The first category that holds the key takes the value and ends the search. A key held by two
    // categories, such as "Description", is therefore changed in the first one alone.
    for (auto category : d.data)
    {
        auto child = category.getChildWithName(key);

        if (child.isValid())
        {
            child.setProperty("value", value, nullptr);
            return;
        }
    }

    // FAIL returns from this helper only, which is why it must return void. The calling test is
    // marked as failed but runs on.
    FAIL() << "no category holds " << key.toString();
}

//==============================================================================
/** "Quad Out" (four outputs, the default) and "Stereo Out"; with devicesFail
    none opens. */
std::unique_ptr<test::FakeAudioDeviceType> makeSettingsDeviceType(const juce::String& typeName, bool devicesFail)
{
    // Both devices exist in either mode. The flag decides whether opening them works, which lets a
    // test choose a type that is listed but cannot be used.
    return std::make_unique<test::FakeAudioDeviceType>(
        typeName,
        std::vector<test::FakeAudioDeviceType::Device>{{"Quad Out", {"Out 1", "Out 2", "Out 3", "Out 4"}},
                                                       {"Stereo Out", {"Left", "Right"}}},
        devicesFail);
}

//==============================================================================
/** The settings manager and the controller as one object, as in the plug-in. */
class SettingsTestController : public GlobalSettingManager, public test::MasterChainController
{
public:
    // Runs in the constructor body, when both base classes are complete, because the object passes
    // itself on as the controller of its own settings.
    SettingsTestController() { initialiseSettingsData(this); }

    // Dereferences the object without a check, which relies on the constructor having set up the
    // settings data.
    Data& settings() { return *getSettingsObject(); }

    // the compile broadcaster's reads through the tree
    using GlobalScriptCompileBroadcaster::getGlobalSetting;
};

/** A processor that is its own driver and controller, over a device manager. */
class SettingsDriverProcessor : public test::DriverProcessorWith<test::MasterChainController>
{
public:
    SettingsDriverProcessor(juce::AudioDeviceManager* dm, juce::AudioProcessorPlayer* player)
        : DriverProcessorWith(dm, player)
    {
        // Done here and not in a base class, since the settings need this object as their
        // controller and the bases must be complete first.
        initialiseSettingsData(this);
    }

    Data& settings() { return *getSettingsObject(); }
};

class RunaSettingsTest : public ::testing::Test
{
protected:
    // Files left by an earlier run would be read when a Data object is built and would replace the
    // defaults that the tests expect, so they are removed on both sides of each test.
    void SetUp() override { test::removeDriverSettingsFiles(); }
    void TearDown() override { test::removeDriverSettingsFiles(); }
};

//==============================================================================
TEST_F(RunaSettingsTest, RootHoldsTheThreeFrontEndCategoriesWithTheirKeysAndDefaults)
{
    // Without a controller nothing live can be asked, so what is read below comes from the files
    // and the built-in defaults.
    Data d(nullptr);

    EXPECT_TRUE(d.data.hasType("SettingRoot"));
    EXPECT_EQ(childTypes(d.data), juce::StringArray({"OtherSettings", "AudioSettings", "MidiSettings"}));

    const auto other = d.data.getChildWithName("OtherSettings");
    EXPECT_EQ(childTypes(other),
              juce::StringArray({"UseOpenGL", "GlobalSamplePath", "EnableAutosave", "AutosaveInterval",
                                 "AudioThreadGuardEnabled", "ExternalEditorPath", "AutoShowWorkspace",
                                 "EnableShaderLineNumbers", "ShowWelcomeScreen", "GlobalRunaScaleFactor"}));

    EXPECT_EQ(other.getChildWithName("UseOpenGL")["value"], juce::var("No"));
    EXPECT_EQ(other.getChildWithName("EnableAutosave")["value"], juce::var("Yes"));
    EXPECT_EQ(other.getChildWithName("GlobalRunaScaleFactor")["value"], juce::var("100%"));
    // This key has no default, so its node exists in the tree while its value stays void.
    EXPECT_TRUE(other.getChildWithName("EnableShaderLineNumbers")["value"].isVoid());

    // the device categories never receive keys: their values are read live
    EXPECT_EQ(d.data.getChildWithName("AudioSettings").getNumChildren(), 0);
    EXPECT_EQ(d.data.getChildWithName("MidiSettings").getNumChildren(), 0);
}

TEST_F(RunaSettingsTest, FrontEndSettingsFilesKeepOnlyTheNamedGroups)
{
    // a device file that is not the device manager's own format is read into
    // the device categories; nothing else reaches the root
    ASSERT_TRUE(AudioProcessorDriver::getDeviceSettingsFile().replaceWithText(
        "<AudioSettings><Driver value=\"Stored Driver\"/></AudioSettings>"));
    // A general settings file is present on purpose: the reloads below must not bring in a
    // "GeneralSettings" category because of it.
    ASSERT_TRUE(GlobalSettingManager::getGlobalSettingsFile().replaceWithText("<GLOBAL_SETTINGS DISK_MODE=\"1\"/>"));

    Data d(nullptr);
    d.reloadAllCategories();
    // The second reload would show a category that is appended again instead of being replaced.
    d.reloadAllCategories();

    EXPECT_EQ(Data::getCategoryIds(),
              juce::Array<juce::Identifier>({"OtherSettings", "AudioSettings", "MidiSettings"}));
    EXPECT_EQ(childTypes(d.data), juce::StringArray({"OtherSettings", "AudioSettings", "MidiSettings"}))
        << "reloading replaces each category in place";

    // There is no device manager here, so the value from the file is what a reader gets.
    EXPECT_EQ(d.getSetting("Driver"), juce::var("Stored Driver"));

    // of the groups only the device ones have a file; "OtherSettings" has none
    EXPECT_EQ(Data::getCategoryFile("AudioSettings"), AudioProcessorDriver::getDeviceSettingsFile());
    EXPECT_EQ(Data::getCategoryFile("MidiSettings"), AudioProcessorDriver::getDeviceSettingsFile());
    EXPECT_EQ(Data::getCategoryFile("OtherSettings"), juce::File());
}

TEST_F(RunaSettingsTest, CategoryFilesFollowTheTable)
{
    struct Case
    {
        const char* category;
        juce::File expected;
    };

    const Case cases[] = {
        {"AudioSettings", AudioProcessorDriver::getDeviceSettingsFile()},
        {"MidiSettings", AudioProcessorDriver::getDeviceSettingsFile()},
        {"GeneralSettings", GlobalSettingManager::getGlobalSettingsFile()},
        {"OtherSettings", {}},
        {"ProjectSettings", {}},
        {"UserSettings", {}},
        {"CompilerSettings", {}},
        {"ScriptingSettings", {}},
        {"ExpansionSettings", {}},
        {"DocSettings", {}},
        {"KoltWorkbenchSettings", {}},
        {"NoSuchCategory", {}},
    };

    // An unknown category gives an empty File, the same answer as a known category that has no
    // file of its own.
    for (const auto& c : cases)
        EXPECT_EQ(Data::getCategoryFile(c.category), c.expected) << c.category;

    // The table above takes its expected files from the same classes that define them, so the
    // plain file names are checked separately here.
    EXPECT_EQ(Data::getCategoryFile("AudioSettings").getFileName(), "DeviceSettings.xml");
    EXPECT_EQ(Data::getCategoryFile("GeneralSettings").getFileName(), "GeneralSettings.xml");
}

TEST_F(RunaSettingsTest, DeviceSetupFileLeavesTheDeviceCategoriesEmpty)
{
    // DEVICESETUP is the root tag that juce::AudioDeviceManager uses for its own saved state. The
    // names in it differ from the fake device, so a value taken from the file would show up below.
    ASSERT_TRUE(AudioProcessorDriver::getDeviceSettingsFile().replaceWithText(
        "<DEVICESETUP deviceType=\"Other Type\" audioOutputDeviceName=\"X\"/>"));

    juce::AudioDeviceManager dm;
    dm.addAudioDeviceType(makeSettingsDeviceType("Settings Fake Audio", false));
    juce::AudioProcessorPlayer player(false);

    {
        // The processor is built while the file exists, so its settings have already read that
        // file when the checks start.
        SettingsDriverProcessor p(&dm, &player);
        // An empty string means that the device opened. Two outputs are asked for, so of the four
        // on "Quad Out" the first pair is active.
        ASSERT_TRUE(dm.initialiseWithDefaultDevices(0, 2).isEmpty());

        auto& d = p.settings();
        EXPECT_EQ(d.data.getChildWithName("AudioSettings").getNumChildren(), 0);
        EXPECT_EQ(d.data.getChildWithName("MidiSettings").getNumChildren(), 0);

        EXPECT_EQ(d.getSetting("Driver"), juce::var("Settings Fake Audio")) << "the live device type";
        EXPECT_EQ(d.getSetting("Device"), juce::var("Quad Out"));
        EXPECT_EQ(d.getSetting("Output"), juce::var("Out 1 + 2"));

        // for another category a device file stays that category's content
        auto general = d.convertCategoryXml(*juce::parseXML("<DEVICESETUP deviceType=\"X\"/>"), "GeneralSettings");
        // The root tag is replaced by the name of the category, and the attributes stay as
        // properties of the new node.
        EXPECT_TRUE(general.hasType("GeneralSettings"));
        EXPECT_EQ(general["deviceType"], juce::var("X"));

        // Closes the device while the processor still exists, since the processor goes at the end
        // of this block and the manager and player live longer.
        dm.closeAudioDevice();
    }
}

TEST_F(RunaSettingsTest, UnreadableOrMissingFilesGiveDefaults)
{
    // The text breaks off inside a tag, so it cannot be parsed as XML.
    ASSERT_TRUE(AudioProcessorDriver::getDeviceSettingsFile().replaceWithText("<AudioSettings><Driver"));

    Data d(nullptr);
    EXPECT_FALSE(d.readCategoryFile(AudioProcessorDriver::getDeviceSettingsFile(), "AudioSettings").isValid());
    // A category without a file gives an empty File, and reading that yields an invalid tree
    // rather than an empty category.
    EXPECT_FALSE(d.readCategoryFile({}, "OtherSettings").isValid());
    EXPECT_EQ(d.data.getChildWithName("AudioSettings").getNumChildren(), 0);
    EXPECT_EQ(d.getSetting("Device"), juce::var("No Device")) << "no driver: no device";
    EXPECT_EQ(d.getSetting("Driver"), juce::var(""));
}

TEST_F(RunaSettingsTest, GeneralSettingsFileLoadsAsItsOwnCategoryOnce)
{
    ASSERT_TRUE(GlobalSettingManager::getGlobalSettingsFile().replaceWithText(
        "<GLOBAL_SETTINGS DISK_MODE=\"1\" SCALE_FACTOR=\"1.25\"/>"));

    Data d(nullptr);
    // Loading the same category twice must replace the first copy, so the list below still ends in
    // a single "GeneralSettings".
    d.loadCategory("GeneralSettings");
    d.loadCategory("GeneralSettings");

    EXPECT_EQ(childTypes(d.data),
              juce::StringArray({"OtherSettings", "AudioSettings", "MidiSettings", "GeneralSettings"}));
    // The attributes of the file become properties of the category node itself, not child nodes
    // with a "value" as in the other categories. They come from XML and so are text.
    EXPECT_EQ(d.data.getChildWithName("GeneralSettings")["DISK_MODE"], juce::var("1"));
}

//==============================================================================
TEST_F(RunaSettingsTest, GetSettingTurnsYesAndNoIntoBooleans)
{
    Data d(nullptr);

    // without any stored value: the defaults
    EXPECT_EQ(d.getSetting("EmbedAudioFiles"), juce::var(true));
    EXPECT_EQ(d.getSetting("OverwriteOldUserPresets"), juce::var(false));
    EXPECT_EQ(d.getSetting("AutosaveInterval"), juce::var(5));
    // juce::var compares across types, so 5 would also equal the text "5". The type is checked on
    // its own for that reason.
    EXPECT_TRUE(d.getSetting("AutosaveInterval").isInt());
    EXPECT_TRUE(d.getSetting("CodeFontSize").isDouble());
    EXPECT_EQ(static_cast<double>(d.getSetting("CodeFontSize")), 17.0);
    EXPECT_EQ(static_cast<double>(d.getSetting("CompileTimeout")), 5.0);
    EXPECT_TRUE(d.getSetting("EnableShaderLineNumbers").isVoid());
    // An unknown key gives void, the same as a known key without a default, and is not an error.
    EXPECT_TRUE(d.getSetting("NoSuchKey").isVoid());
    EXPECT_EQ(d.getSetting("MidiChannels"), juce::var("")) << "no settings manager: no mask";

    d.loadProjectCategories();
    EXPECT_EQ(childTypes(d.data), juce::StringArray({"OtherSettings", "AudioSettings", "MidiSettings",
                                                     "ProjectSettings", "UserSettings", "ExpansionSettings"}));

    struct Case
    {
        juce::var stored;
        juce::var expected;
    };

    // The match is exact: "Yes" becomes true, while "yes" and "Maybe" stay text. An empty stored
    // text counts as a value, so it does not fall back to the default "Yes".
    const Case cases[] = {
        {"Yes", true}, {"No", false}, {"yes", "yes"}, {"Maybe", "Maybe"}, {true, true}, {"", ""},
    };

    for (const auto& c : cases)
    {
        storeValue(d, "EmbedAudioFiles", c.stored);
        const auto v = d.getSetting("EmbedAudioFiles");
        EXPECT_EQ(v, c.expected) << c.stored.toString();
        // Equality alone could hide a text that was left unconverted, so whether the result is a
        // boolean is compared too.
        EXPECT_EQ(v.isBool(), c.expected.isBool()) << c.stored.toString();
    }

    // "Description" is in two categories: the first one in the root wins
    storeValue(d, "Description", "project text");
    // Reaches into the expansion category directly, because storeValue stops at the project
    // category, which comes earlier in the root.
    d.data.getChildWithName("ExpansionSettings").getChildWithName("Description").setProperty("value", "exp", nullptr);
    EXPECT_EQ(d.getSetting("Description"), juce::var("project text"));
}

TEST_F(RunaSettingsTest, DefaultsOfTextsPathsAndChoices)
{
    Data d(nullptr);

    struct Case
    {
        const char* key;
        juce::var expected;
    };

    // These are the raw defaults. A toggle is still "Yes" or "No" here, and getSetting is what
    // turns it into a boolean.
    const Case cases[] = {
        {"Version", "1.0.0"},
        {"BundleIdentifier", "com.myCompany.product"},
        {"PluginCode", "Abcd"},
        {"CompanyCode", "Abcd"},
        {"Company", "My Company"},
        {"VisualStudioVersion", "Visual Studio 2017"},
        {"GlobalRunaScaleFactor", "100%"},
        {"ExpansionType", "Disabled"},
        {"VST3Category", ""},
        {"AAXCategoryFX", "AAX_ePlugInCategory_Modulation"},
        {"ExternalEditorPath", ""},
        {"DocRepository", ""},
        {"GlobalSamplePath", ""},
        {"EnableDebugMode", "No"},
        {"ExportSetup", "No"},
        {"PlayOnRecompile", "Yes"},
    };

    for (const auto& c : cases)
        EXPECT_EQ(d.getDefaultValue(c.key), c.expected) << c.key;

    // Void tells "no default" apart from the keys above whose default is an empty text, such as
    // "GlobalSamplePath".
    for (const auto* key : {"Name", "Description", "RedirectSampleFolder", "ExtraDefinitionsLinux", "UUID", "RunaPath",
                            "FaustPath", "EncryptionKey"})
        EXPECT_TRUE(d.getDefaultValue(key).isVoid()) << key;

    // The content of these two is left open; they just have to hold something.
    EXPECT_TRUE(d.getDefaultValue("CompanyURL").toString().isNotEmpty());
    EXPECT_TRUE(d.getDefaultValue("CompanyCopyright").toString().isNotEmpty());

    // Asking for this default has a side effect, as the folder is created if it does not exist.
    const juce::File scripts(d.getDefaultValue("GlobalScriptPath").toString());
    EXPECT_TRUE(scripts.isDirectory()) << "created when asked for";
    EXPECT_EQ(scripts, FrontendHandler::getAppDataDirectory().getChildFile("scripts"));

    EXPECT_EQ(juce::File(d.getDefaultValue("DefaultProjectFolder").toString()).getFileName(), "RUNA Projects");
}

TEST_F(RunaSettingsTest, KindsAndValueLists)
{
    int numToggles = 0;

    // Counts the toggles through the categories, so a toggle that is added or removed changes the
    // total below.
    for (const auto& category : Data::getAllCategoryIds())
        for (const auto& key : Data::getKeysForCategory(category))
            numToggles += Data::isToggleSetting(key) ? 1 : 0;

    // ExportSetup belongs to no category
    EXPECT_TRUE(Data::isToggleSetting("ExportSetup"));
    // The walk finds 42 toggles, and the one for "ExportSetup", which the walk cannot reach, makes
    // 43. Adding a toggle setting means raising this number.
    EXPECT_EQ(numToggles + 1, 43);

    EXPECT_EQ(Data::getValueList("UseIPP"), juce::StringArray({"Yes", "No"}));
    EXPECT_EQ(Data::getValueList("GlobalRunaScaleFactor"), juce::StringArray({"75%", "85%", "100%", "125%", "150%"}));
    EXPECT_EQ(Data::getValueList("VST3Category").size(), 18);
    // Index 10 is the last of the eleven AAX values.
    EXPECT_EQ(Data::getValueList("AAXCategoryFX")[10], "AAX_EPlugInCategory_Effect");
    // Sixteen channels and the entry for all channels.
    EXPECT_EQ(Data::getValueList("MidiChannels").size(), 17);
    EXPECT_TRUE(Data::getValueList("MidiInput").isEmpty());
    EXPECT_TRUE(Data::getValueList("RunaPath").isEmpty());
    EXPECT_TRUE(Data::getValueList("Name").isEmpty());

    // "MidiInput" lets several entries be switched on together, but its choices are not in the
    // fixed value lists. "MidiChannels" is the reverse: a fixed list from which one entry is
    // chosen.
    EXPECT_TRUE(Data::isToggleListSetting("MidiInput"));
    EXPECT_FALSE(Data::isToggleListSetting("MidiChannels"));

    for (const auto* key : {"RunaPath", "GlobalScriptPath", "RedirectSampleFolder", "CustomNodePath", "FaustPath",
                            "DefaultProjectFolder", "GlobalSamplePath", "ExternalEditorPath", "DocRepository"})
        EXPECT_TRUE(Data::isPathSetting(key)) << key;

    EXPECT_FALSE(Data::isPathSetting("Name"));
    EXPECT_TRUE(Data::isMultiLineSetting("ExtraDefinitionsWindows"));
    // A description is edited as a single line, unlike the extra definitions.
    EXPECT_FALSE(Data::isMultiLineSetting("Description"));

    EXPECT_EQ(Data::getKeysForCategory("NoSuchCategory").size(), 0);
    EXPECT_EQ(Data::getKeysForCategory("ProjectSettings").size(), 41);
    EXPECT_EQ(Data::getCategoryForKey("CodeFontSize"), juce::Identifier("ScriptingSettings"));
}

TEST_F(RunaSettingsTest, ReadableNames)
{
    // A space goes in where a capital follows a small letter or a digit, and a run of capitals
    // stays together. "Support32BitMacOS" therefore splits after "32", "Bit" and "Mac", while
    // "UUID" is left as it is.
    const std::pair<const char*, const char*> cases[] = {
        {"EmbedAudioFiles", "Embed Audio Files"},      {"UseIPP", "Use IPP"}, {"AAXCategoryFX", "AAXCategory FX"},
        {"Support32BitMacOS", "Support32 Bit Mac OS"}, {"UUID", "UUID"},      {"Name", "Name"},
    };

    for (const auto& [id, readable] : cases)
        EXPECT_EQ(Data::makeReadableName(id), readable) << id;
}

//==============================================================================
TEST_F(RunaSettingsTest, ValidateInputAnswersWithTheMessagesOfItsTable)
{
    const auto tmp = test::uniqueTempFolder("runa_settings_paths");
    // Two folders that differ in one point: "plain" exists but has no "ru_core" inside, and
    // "source" has one. The RUNA path accepts the second alone, whereas the script folder only has
    // to exist.
    ASSERT_TRUE(tmp.getChildFile("plain").createDirectory());
    ASSERT_TRUE(tmp.getChildFile("source/ru_core").createDirectory());

    const juce::String autosave = "The autosave interval must be between 1 and 30 minutes";
    const juce::String version =
        "The version number is not a valid semantic version number. Use something like 1.0.0.\n This is required for "
        "the user presets to detect whether it should ask for updating the presets after a version bump.";
    const juce::String code = "The code doesn't match the required formula. Use something like 'Abcd'\nThis is "
                              "required for exported AU plugins to pass the AU validation.";
    const juce::String illegal = "Illegal Project name\nThe Project name must not contain exotic characters";
    const juce::String empty = "The project name / company name must not be empty";

    struct Case
    {
        const char* key;
        juce::var value;
        juce::String message; // empty: passes
    };

    // Numbers may come as text, with spaces around them, a sign or an exponent, so " 2e1 " is read
    // as 20 and passes. Text left over after the number, as in "5abc" or "1e", fails. The interval
    // excludes 30 but takes 29.5. A version needs three numeric parts and may start with "v" or
    // "V". The plug-in and company codes need one capital followed by three small letters. Keys
    // without a rule, such as "Description", accept what they are given.
    const Case cases[] = {
        {"AutosaveInterval", 30, autosave},
        {"AutosaveInterval", "30", autosave},
        {"AutosaveInterval", 29.5, {}},
        {"AutosaveInterval", "29.5", {}},
        {"AutosaveInterval", 1, {}},
        {"AutosaveInterval", 0.5, autosave},
        {"AutosaveInterval", "abc", autosave},
        {"AutosaveInterval", "5abc", autosave},
        {"AutosaveInterval", "inf", autosave},
        {"AutosaveInterval", "+5", {}},
        {"AutosaveInterval", " 2e1 ", {}},
        {"AutosaveInterval", "-", autosave},
        {"AutosaveInterval", "+", autosave},
        {"AutosaveInterval", "1e", autosave},
        {"AutosaveInterval", "5.", {}},
        {"AutosaveInterval", "1.2.3", autosave},
        {"AutosaveInterval", juce::var(), autosave},
        {"Version", "1.2.3", {}},
        {"Version", "v1.2.3", {}},
        {"Version", "V1.2.3", {}},
        {"Version", "1.2", version},
        {"Version", "1.2.3.4", version},
        {"Version", "1.x.3", version},
        {"BundleIdentifier", "com.myCompany.product", {}},
        {"BundleIdentifier", "org.myCompany.product", "BundleIdentifier doesn't match the required format."},
        {"BundleIdentifier", "com.myCompany", "BundleIdentifier doesn't match the required format."},
        {"AppGroupID", "group.my_company.product", {}},
        {"AppGroupID", "com.my.product", "AppGroupID doesn't match the required format."},
        {"PluginCode", "Abcd", {}},
        {"PluginCode", "abcd", code},
        {"PluginCode", "Abcde", code},
        {"CompanyCode", "ABcd", code},
        {"CompanyCode", "Qwvx", {}},
        {"Name", "My Project_1-2", {}},
        {"Name", "Bad/Name", illegal},
        {"Name", "", empty},
        {"Company", "Caf\xc3\xa9", illegal},
        {"Company", "", empty},
        {"RunaPath", tmp.getChildFile("missing").getFullPathName(), "The RUNA path is not a valid directory"},
        {"RunaPath", "relative/folder", "The RUNA path is not a valid directory"},
        {"RunaPath", tmp.getChildFile("plain").getFullPathName(),
         "The RUNA path does not contain the RUNA source code"},
        {"RunaPath", tmp.getChildFile("source").getFullPathName(), {}},
        {"GlobalScriptPath", tmp.getChildFile("missing").getFullPathName(),
         "The global script folder is not a valid directory"},
        {"GlobalScriptPath", tmp.getChildFile("plain").getFullPathName(), {}},
        {"Description", "anything / at all", {}},
        {"ExternalEditorPath", "not checked", {}},
    };

    for (const auto& c : cases)
    {
        const auto r = Data::validateInput(c.key, c.value);
        // Both the verdict and the message are compared, so a value refused for a different reason
        // also fails the test.
        EXPECT_EQ(r.wasOk(), c.message.isEmpty()) << c.key << " = " << c.value.toString();
        EXPECT_EQ(r.getErrorMessage(), c.message) << c.key << " = " << c.value.toString();
    }

    // The loop uses EXPECT checks, which do not leave the test, so the folder is removed even when
    // a case fails.
    tmp.deleteRecursively();
}

TEST_F(RunaSettingsTest, FloatRangeIsHalfOpen)
{
    // The lower limit belongs to the range and the upper one does not.
    EXPECT_TRUE(Data::isFloatInRange(1.0, 1.0, 30.0));
    EXPECT_FALSE(Data::isFloatInRange(30.0, 1.0, 30.0));
    // Text is converted to a number before the comparison.
    EXPECT_TRUE(Data::isFloatInRange("-0.5", -1.0, 0.0));
    // NaN compares false with any limit, so it lies outside even the widest range.
    EXPECT_FALSE(Data::isFloatInRange(std::numeric_limits<double>::quiet_NaN(), -1e300, 1e300));
    // HUGE_VAL is itself infinity here, and the upper limit is excluded, so infinity does not
    // pass.
    EXPECT_FALSE(Data::isFloatInRange(std::numeric_limits<double>::infinity(), 0.0, HUGE_VAL));
}

//==============================================================================
TEST_F(RunaSettingsTest, CategoryXmlOfProjectSettingsDropsTheSampleFolderRedirect)
{
    Data d(nullptr);
    d.loadProjectCategories();

    auto project = d.data.getChildWithName("ProjectSettings");
    // Gives the redirect a value, so that its absence from the XML cannot be explained by the
    // setting being empty.
    project.getChildWithName("RedirectSampleFolder").setProperty("value", "/somewhere/samples", nullptr);

    auto xml = Data::createCategoryXml(project);
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getTagName(), "ProjectSettings");
    EXPECT_EQ(xml->getChildByName("RedirectSampleFolder"), nullptr);
    EXPECT_NE(xml->getChildByName("Name"), nullptr);
    // Exactly one child fewer than the tree shows that the redirect is the sole key left out.
    EXPECT_EQ(xml->getNumChildElements(), project.getNumChildren() - 1);

    EXPECT_TRUE(project.getChildWithName("RedirectSampleFolder").isValid()) << "the tree itself keeps it";

    auto other = Data::createCategoryXml(d.data.getChildWithName("OtherSettings"));
    ASSERT_NE(other, nullptr);
    // The ten keys of this category all go into the XML, as none of them is a special case.
    EXPECT_EQ(other->getNumChildElements(), 10);

    // An invalid tree gives a null pointer, so a caller has to check the result before using it.
    EXPECT_EQ(Data::createCategoryXml({}), nullptr);
}

TEST_F(RunaSettingsTest, AddMissingKeysKeepsStoredValuesAndAppendsTheRest)
{
    Data d(nullptr);

    juce::ValueTree scripting("ScriptingSettings");
    juce::ValueTree stored("CodeFontSize");
    // Differs from the default of 17, so overwriting it with the default would be noticed.
    stored.setProperty("value", 21.0, nullptr);
    scripting.addChild(stored, -1, nullptr);

    d.addMissingKeys(scripting, "ScriptingSettings");

    // The stored key keeps its place at the front, and the missing ones are added behind it in the
    // order of the category's key list.
    EXPECT_EQ(childTypes(scripting),
              juce::StringArray({"CodeFontSize", "EnableCallstack", "EnableOptimizations", "GlobalScriptPath",
                                 "CompileTimeout", "EnableDebugMode", "SaveConnectedFilesOnCompile",
                                 "EnableMousePositioning", "WarnIfUndefinedParameters"}));
    EXPECT_EQ(static_cast<double>(scripting.getChildWithName("CodeFontSize")["value"]), 21.0);

    juce::ValueTree audio("AudioSettings");
    d.addMissingKeys(audio, "AudioSettings");
    // Neither category has keys to add, so the node stays empty, also when the name given is not
    // the type of the node.
    d.addMissingKeys(audio, "GeneralSettings");
    EXPECT_EQ(audio.getNumChildren(), 0);
}

//==============================================================================
TEST_F(RunaSettingsTest, ChannelPairNames)
{
    // The words that both names start with are written once, without regard to case. The cut falls
    // between words, so "Input 11" and "Input 12" give "11 + 12" and not "11 + 2". Identical names
    // keep their last word. The leading space in " Out 2" stops the match, so that name appears in
    // full, and the outer spaces are trimmed from the result.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"Output 1", "Output 2", "Output 1 + 2"}, {"Input 11", "Input 12", "Input 11 + 12"},
        {"Left", "Right", "Left + Right"},        {"OUT 1", "out 2", "OUT 1 + 2"},
        {"Out 1", "Out 1", "Out 1 + 1"},          {"Main L", "Main R", "Main L + R"},
        {"Out 1 ", " Out 2", "Out 1 + Out 2"},    {"A", "", "A + "},
    };

    for (const auto& [first, second, expected] : cases)
        EXPECT_EQ(Data::getChannelPairName(first, second), expected) << first << " / " << second;
}

TEST_F(RunaSettingsTest, DeviceListsOfAFakeDevice)
{
    // A null device is allowed and gives empty lists, which covers the time when no device is
    // open.
    EXPECT_TRUE(Data::getBufferSizesForDevice(nullptr).isEmpty());
    EXPECT_TRUE(Data::getSampleRatesForDevice(nullptr).isEmpty());
    EXPECT_TRUE(Data::getChannelPairs(nullptr).isEmpty());
    EXPECT_TRUE(Data::getCurrentChannelPair(nullptr).isEmpty());

    // Five outputs make two pairs and a single channel, whose name carries spaces that have to be
    // trimmed.
    test::FakeAudioDevice device("Fake", "Settings Fake Audio", {"Out 1", "Out 2", "Out 3", "Out 4", " Mono "});

    // many sizes: only the common ones, plus the current and the default size
    device.bufferSizes = {16, 32, 48, 64, 96, 128, 192, 256, 384, 512, 768, 1024, 1536, 2048, 3072, 4096};
    device.currentBufferSize = 480;
    device.defaultBufferSize = 4096;
    // The common sizes kept here are 64, 128, 256, 512 and 1024. The current 480 is added although
    // the device does not list it, and 4096 stays because it is the default, whereas 2048 is
    // dropped.
    EXPECT_EQ(Data::getBufferSizesForDevice(&device), juce::Array<int>({64, 128, 256, 480, 512, 1024, 4096}));

    // fewer than three common sizes: the whole list stays
    device.bufferSizes = {16, 32, 48, 64, 96, 128, 192, 200};
    device.currentBufferSize = 128;
    device.defaultBufferSize = 128;
    // Eight sizes are enough to be filtered, but only 64 and 128 are common ones. Two choices
    // would be too few, so nothing is removed.
    EXPECT_EQ(Data::getBufferSizesForDevice(&device), juce::Array<int>({16, 32, 48, 64, 96, 128, 192, 200}));

    // up to seven sizes are taken as they are
    device.bufferSizes = {1024, 100, 64};
    device.currentBufferSize = 100;
    device.defaultBufferSize = 333;
    // The default of 333 is missing from the device's list and is added, the current 100 is not
    // repeated, and the result is sorted.
    EXPECT_EQ(Data::getBufferSizesForDevice(&device), juce::Array<int>({64, 100, 333, 1024}));

    device.sampleRates = {192000.0, 22050.0, 48000.0, 44100.0, 88200.0};
    // 22050 is left out and the remaining rates are sorted upwards.
    EXPECT_EQ(Data::getSampleRatesForDevice(&device), juce::Array<double>({44100.0, 48000.0, 88200.0, 192000.0}));

    EXPECT_EQ(Data::getChannelPairs(&device), juce::StringArray({"Out 1 + 2", "Out 3 + 4", "Mono"}));

    struct Case
    {
        std::initializer_list<int> active;
        const char* expected;
    };

    // a last single channel names its own entry, not the pair before it
    const Case cases[] = {
        {{0, 1}, "Out 1 + 2"}, {{2, 3}, "Out 3 + 4"}, {{0}, "Out 1 + 2"}, {{4}, "Mono"}, {{}, ""}, {{9}, ""}};

    for (const auto& c : cases)
    {
        device.activeOutputs.clear();

        for (int bit : c.active)
            device.activeOutputs.setBit(bit);

        // One active channel is enough to name its pair, so bit 0 gives "Out 1 + 2". No active
        // channel, or bit 9 on a device with five outputs, gives an empty name.
        EXPECT_EQ(Data::getCurrentChannelPair(&device), c.expected) << device.activeOutputs.toString(2);
    }

    const auto names = Data::getMidiChannelNames();
    ASSERT_EQ(names.size(), 17);
    // With the entry for all channels at index 0, the index of each other name equals its channel
    // number. The channel masks use the same numbering for their bits.
    EXPECT_EQ(names[0], "All channels");
    EXPECT_EQ(names[1], "Channel 1");
    EXPECT_EQ(names[16], "Channel 16");
}

//==============================================================================
TEST_F(RunaSettingsTest, ExtraDefinitionsSplitAtCommasSemicolonsOrLines)
{
    Data d(nullptr);
    d.loadProjectCategories();

    struct Case
    {
        const char* text;
        std::vector<std::pair<const char*, const char*>> expected;
    };

    // Items are separated by commas, semicolons or line breaks, and spaces around names and values
    // are removed. The first equals sign splits an item, so "B=x=y" gives B the value "x=y". An
    // item without one gets an empty value, and blank lines are skipped.
    const Case cases[] = {
        {"A=1, B = two", {{"A", "1"}, {"B", "two"}}},
        {"A=1;B=x=y", {{"A", "1"}, {"B", "x=y"}}},
        {"A=1\n\nFLAG\nC = 3", {{"A", "1"}, {"FLAG", ""}, {"C", "3"}}},
        {"", {}},
    };

    for (const auto& c : cases)
    {
        storeValue(d, "ExtraDefinitionsWindows", c.text);
        const auto obj = d.getExtraDefinitionsObject();
        // Stops the test before the pointer is used below. An empty text still gives an object,
        // one without properties.
        ASSERT_NE(obj.getDynamicObject(), nullptr);

        // Comparing the count catches extra entries, for example one made from a blank line, which
        // the loop over the expected names would miss.
        EXPECT_EQ(obj.getDynamicObject()->getProperties().size(), static_cast<int>(c.expected.size())) << c.text;

        for (const auto& [name, value] : c.expected)
            EXPECT_EQ(obj[name], juce::var(value)) << c.text << ": " << name;
    }

    // No additional definition has been set so far, so the text is empty.
    EXPECT_EQ(d.getExtraDefinitionsText(), "");

    d.setAdditionalDefinition("X", "1");
    d.setAdditionalDefinition("A", "override");
    storeValue(d, "ExtraDefinitionsWindows", "A=1");

    // The text lists the additional definitions in the order they were set, each after a line
    // break. The object merges them with the stored ones instead, and there the additional value
    // of A replaces the stored 1.
    EXPECT_EQ(d.getExtraDefinitionsText(), "\nX=1\nA=override");
    EXPECT_EQ(d.getExtraDefinitionsObject()["A"], juce::var("override"));
    EXPECT_EQ(d.getExtraDefinitionsObject()["X"], juce::var("1"));
}

//==============================================================================
TEST_F(RunaSettingsTest, ScaleFactorAppliesOnlyWithinItsLimits)
{
    Data d(nullptr);
    auto& desktop = juce::Desktop::getInstance();
    // The scale factor belongs to the whole process, so it is set to a known start here and put
    // back at the end for the tests that follow.
    desktop.setGlobalScaleFactor(1.0f);

    // The order of the rows matters, because a value that is not applied leaves the factor of the
    // row before. "200%" leaves the starting 1.0, and "abc" leaves the 1.5 set by "150%".
    const std::pair<const char*, float> cases[] = {
        {"200%", 1.0f}, {"75%", 0.75f}, {"50%", 0.75f}, {"150%", 1.5f}, {"abc", 1.5f}, {"125%", 1.25f},
    };

    for (const auto& [text, expected] : cases)
    {
        d.applySetting("GlobalRunaScaleFactor", text);
        EXPECT_FLOAT_EQ(desktop.getGlobalScaleFactor(), expected) << text;
    }

    desktop.setGlobalScaleFactor(1.0f);
}

TEST_F(RunaSettingsTest, AutosaveTimerFollowsTheSettings)
{
    SettingsTestController mc;
    auto& d = mc.settings();
    auto& saver = mc.getAutoSaver();

    // Autosaving is enabled with five minutes from the start, but the timer does not run until a
    // setting is applied.
    EXPECT_FALSE(saver.isTimerRunning());
    EXPECT_TRUE(saver.isEnabled());
    EXPECT_EQ(saver.getIntervalMinutes(), 5);

    struct Case
    {
        juce::var interval;
        int expectedMinutes;
    };

    // An interval outside 1 to 30 falls back to the default of 5 and not to the previous one, so
    // 45 gives 5 although 10 was set just before. Here 30 itself is accepted. Fractions are cut
    // off, so 29.5 becomes 29.
    const Case cases[] = {{10, 10}, {45, 5}, {30, 30}, {0, 5}, {-3, 5}, {"12", 12}, {29.5, 29}};

    for (const auto& c : cases)
    {
        // Writes the tree before applying, so that the saver finds the same value whether it is
        // handed over or read back from the settings.
        storeValue(d, "AutosaveInterval", c.interval);
        d.applySetting("AutosaveInterval", c.interval);
        EXPECT_TRUE(saver.isTimerRunning()) << c.interval.toString();
        // The timer counts in milliseconds, so 10 minutes are 600000.
        EXPECT_EQ(saver.getTimerInterval(), c.expectedMinutes * 60000) << c.interval.toString();
        EXPECT_EQ(saver.getIntervalMinutes(), c.expectedMinutes) << c.interval.toString();
    }

    storeValue(d, "EnableAutosave", false);
    d.applySetting("EnableAutosave", false);
    EXPECT_FALSE(saver.isTimerRunning());

    // Applying the settings again must not start a timer that has been switched off.
    saver.applySettings();
    EXPECT_FALSE(saver.isTimerRunning());

    storeValue(d, "EnableAutosave", "Yes");
    d.applySetting("EnableAutosave", "Yes");
    EXPECT_TRUE(saver.isTimerRunning());
}

/** Collects the code font sizes the controller announces. */
struct SettingsFontSizeRecorder
{
    // Holds the sizes as they were announced, in order, which may differ from the size that the
    // controller reports afterwards.
    std::vector<float> sizes;
    JUCE_DECLARE_WEAK_REFERENCEABLE(SettingsFontSizeRecorder)
};

/** Whether the kill-state handler composes a report for an illegal call. */
bool settingsGuardReports(MainController& mc)
{
    // Provokes a report and then looks for its text. The cases below that expect no report each
    // use a controller that has not made one before, so an older text cannot be mistaken for a new
    // one.
    mc.getKillStateHandler().warn(0);
    return mc.getKillStateHandler().getLastWarning().isNotEmpty();
}

TEST_F(RunaSettingsTest, ControllerCopiesGuardFlagAndCodeFontSize)
{
    {
        SettingsTestController mc;
        EXPECT_TRUE(settingsGuardReports(mc)) << "on by default";
    }

    {
        SettingsTestController mc;
        // The flag is switched by a boolean here and by the text "Yes" below; both forms have to
        // work.
        mc.settings().applySetting("AudioThreadGuardEnabled", false);
        EXPECT_FALSE(settingsGuardReports(mc));

        mc.settings().applySetting("AudioThreadGuardEnabled", "Yes");
        EXPECT_TRUE(settingsGuardReports(mc));
    }

    {
        // the controller takes the stored value when it reads the tree
        SettingsTestController mc;
        storeValue(mc.settings(), "AudioThreadGuardEnabled", "No");
        // The value was written to the tree and not applied, so the controller is made to fetch
        // it.
        mc.readSettingsFromTree();
        EXPECT_FALSE(settingsGuardReports(mc));
    }

    SettingsTestController mc;
    auto& d = mc.settings();
    EXPECT_FLOAT_EQ(mc.getCodeFontSize(), 17.0f);

    SettingsFontSizeRecorder recorder;
    // The recorder expects exactly two sizes at the end, so registering must not announce the
    // current 17.
    mc.getFontSizeChangeBroadcaster().addListener(
        recorder, [](SettingsFontSizeRecorder& r, float size) { r.sizes.push_back(size); }, false);

    d.applySetting("CodeFontSize", 20.0);
    EXPECT_FLOAT_EQ(mc.getCodeFontSize(), 20.0f);
    d.applySetting("CodeFontSize", "10");
    // The lower limit affects what the controller returns. Listeners still receive the 10 that was
    // applied, as the next check shows.
    EXPECT_FLOAT_EQ(mc.getCodeFontSize(), 14.0f) << "at least 14";
    EXPECT_EQ(recorder.sizes, std::vector<float>({20.0f, 10.0f}));

    // The recorder was declared after the controller and is destroyed before it, so it is taken
    // off the list first.
    mc.getFontSizeChangeBroadcaster().removeListener(&recorder);

    // the front end's root has no scripting category; a tree that has one
    d.loadCategory("ScriptingSettings");
    storeValue(d, "CodeFontSize", 23.0);
    mc.readSettingsFromTree();
    EXPECT_FLOAT_EQ(mc.getCodeFontSize(), 23.0f);
}

TEST_F(RunaSettingsTest, ScriptSettingsComeFromTheTree)
{
    SettingsTestController mc;

    // The scripting category is not in this root, so these values are the defaults, reached
    // through the controller's settings.
    EXPECT_EQ(static_cast<double>(mc.getGlobalSetting("CompileTimeout")), 5.0);
    EXPECT_EQ(mc.getGlobalSetting("EnableCallstack"), juce::var(false));
    EXPECT_DOUBLE_EQ(mc.getCompileTimeout(), 5.0);
    EXPECT_FALSE(mc.isCallstackEnabled());

    // a plain controller keeps no settings
    test::MasterChainController plain;
    // Without a settings object the controller answers with the same values as the defaults, so
    // scripts still have a timeout.
    EXPECT_DOUBLE_EQ(plain.getCompileTimeout(), 5.0);
    EXPECT_FALSE(plain.isCallstackEnabled());

    // The folder is found through the controller of the given processor. A controller without
    // settings, or a null processor, gives an empty File.
    EXPECT_EQ(Data::getGlobalScriptFolder(&mc.getChain()),
              FrontendHandler::getAppDataDirectory().getChildFile("scripts"));
    EXPECT_EQ(Data::getGlobalScriptFolder(&plain.getChain()), juce::File());
    EXPECT_EQ(Data::getGlobalScriptFolder(nullptr), juce::File());
}

TEST_F(RunaSettingsTest, MidiChannelsDefaultAndApply)
{
    SettingsTestController mc;
    auto& d = mc.settings();

    // Bit 0 stands for all channels and bit n for channel n. With channels 2 and 9 both set, the
    // higher one is shown, since the setting can name just one. The masks 0 and -1 give an empty
    // text.
    const std::pair<int, const char*> defaults[] = {
        {1, "All channels"}, {1 << 5, "Channel 5"}, {(1 << 2) | (1 << 9), "Channel 9"}, {0, ""}, {-1, ""}};

    for (const auto& [mask, expected] : defaults)
    {
        mc.setChannelData(mask);
        EXPECT_EQ(d.getSetting("MidiChannels"), juce::var(expected)) << mask;
    }

    const std::pair<const char*, int> applied[] = {{"Channel 3", 1 << 3}, {"All channels", 1}, {"Channel 16", 1 << 16}};

    // Each value replaces the whole mask. After "All channels", choosing "Channel 16" leaves bit
    // 16 alone, with bit 0 cleared.
    for (const auto& [value, mask] : applied)
    {
        d.applySetting("MidiChannels", value);
        EXPECT_EQ(mc.getChain().getChannelFilter().exportData(), mask) << value;
    }

    d.applySetting("MidiChannels", "Channel 17");
    EXPECT_FALSE(mc.getChain().getChannelFilter().isAllChannels()) << "a value not in the list sets no bit";
    // The mask covers bits 0 to 16, which are the flag for all channels and the sixteen channels.
    EXPECT_EQ(mc.getChain().getChannelFilter().exportData() & ((1 << 17) - 1), 0);
}

TEST_F(RunaSettingsTest, DebugModeFollowsTheLogger)
{
    SettingsTestController mc;
    auto& d = mc.settings();

    // Nothing is stored for this key here, so the answer is the default, which follows the state
    // of the logger.
    EXPECT_EQ(d.getSetting("EnableDebugMode"), juce::var(false));

    d.applySetting("EnableDebugMode", true);
    EXPECT_TRUE(mc.getDebugLogger().isLogging());
    // The default itself changes with the logger, so a reader sees "Yes" while logging runs
    // although the tree was not edited.
    EXPECT_EQ(d.getDefaultValue("EnableDebugMode"), juce::var("Yes"));

    d.applySetting("EnableDebugMode", "No");
    EXPECT_FALSE(mc.getDebugLogger().isLogging());
    EXPECT_EQ(d.getDefaultValue("EnableDebugMode"), juce::var("No"));

    // Logging leaves a file on disk, which is removed so that the test leaves nothing behind.
    mc.getDebugLogger().getLogFile().deleteFile();
}

TEST_F(RunaSettingsTest, LinkExpansionsToProjectWritesAndRemovesTheLink)
{
    SettingsTestController mc;
    auto& d = mc.settings();
    // Company and name live in project categories that the front end does not load by itself, and
    // storeValue fails for a key that no category holds.
    d.loadProjectCategories();

    storeValue(d, "Company", "Settings Test Co");
    storeValue(d, "Name", "LinkedProject");

    // The place of the link is made up of the company and project names, so both have to be stored
    // before the setting is applied.
    const auto folder = Platform::getSpecialFolder(Platform::SpecialFolder::UserApplicationData)
                            .getChildFile("Settings Test Co/LinkedProject/Expansions");
    const auto link = folder.getChildFile(Platform::getLinkFileName());
    const auto target = mc.getExpansionHandler().getExpansionFolder();
    ASSERT_TRUE(target.isDirectory());

    d.applySetting("LinkExpansionsToProject", true);
    ASSERT_TRUE(link.existsAsFile());
    // The link file is plain text holding the full path of the expansion folder.
    EXPECT_EQ(link.loadFileAsString().trim(), target.getFullPathName());

    // Switching the setting off deletes the link, and the text "No" works like false.
    d.applySetting("LinkExpansionsToProject", "No");
    EXPECT_FALSE(link.exists());

    // names that would leave the application data folder write nothing
    for (const auto* bad : {"..", "a/b", "", ".", "~", "~root", "  ", "a\\b", "C:"})
    {
        // The names are parent and current folder steps, home folder forms, separators of both
        // kinds, a drive prefix, and blank or empty text. Each could point the path somewhere
        // other than a project folder.
        storeValue(d, "Name", bad);
        d.applySetting("LinkExpansionsToProject", true);
        EXPECT_FALSE(link.exists()) << bad;
    }

    // Two levels up from the expansions folder is the company folder, so this removes all that the
    // test created below the application data folder.
    folder.getParentDirectory().getParentDirectory().deleteRecursively();
}

/** A script processor whose call-stack flag the settings reach. */
class SettingsScriptModule : public ScriptBaseMidiProcessor, public JavascriptProcessor
{
public:
    SettingsScriptModule(MainController* mc, const juce::String& id)
        : ScriptBaseMidiProcessor(mc, id), JavascriptProcessor(mc)
    {
    }

    // The remaining overrides are the least needed to create an object; the test looks at the
    // call-stack flag alone.
    juce::Identifier getType() const override { return "SettingsScriptModule"; }
    juce::String getDescription() const override { return "a script module"; }
    float getAttribute(int) const override { return 0.0f; }
    void applyAttribute(int, float, dispatch::DispatchType) override {}
    void processEvent(RunaEvent&) override {}
};

TEST_F(RunaSettingsTest, CallstackChangeReachesEveryScriptProcessor)
{
    // the front end's root has no scripting category: the new value itself
    // must reach the processors, not the (unchanged) default
    SettingsTestController mc;
    // The raw pointers are kept to read the flags after the modules have been added to the chain,
    // and the test does not delete them itself.
    auto* first = new SettingsScriptModule(&mc, "First");
    auto* second = new SettingsScriptModule(&mc, "Second");
    mc.getChain().getMidiProcessorChain()->getHandler()->add(first, nullptr);
    mc.getChain().getMidiProcessorChain()->getHandler()->add(second, nullptr);

    // The values alternate, so each step has to change the flag, and they mix booleans with texts
    // to cover both forms.
    const std::pair<juce::var, bool> cases[] = {{true, true}, {"No", false}, {"Yes", true}, {false, false}};

    for (const auto& [value, expected] : cases)
    {
        mc.settings().applySetting("EnableCallstack", value);
        EXPECT_EQ(first->isCallStackEnabled(), expected) << value.toString();
        // The second processor shows that the change goes through the whole chain and does not
        // stop at the first script found.
        EXPECT_EQ(second->isCallStackEnabled(), expected) << value.toString();
    }
}

TEST_F(RunaSettingsTest, ListenersOfASettingReadTheirOwnEdit)
{
    Data d(nullptr);
    auto setting = d.data.getChildWithName("OtherSettings").getChildWithName("ExternalEditorPath");

    // registered on the setting itself, so told before the root's listeners
    struct Reader : public juce::ValueTree::Listener
    {
        explicit Reader(Data& s) : settings(s) {}

        void valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier&) override
        {
            // Reads through the settings while the change is still being announced. A copy
            // refreshed only by a listener on the root would still hold the old value at this
            // moment.
            seen.add(settings.getSetting("ExternalEditorPath").toString());
        }

        Data& settings;
        juce::StringArray seen;
    } reader(d);

    setting.addListener(&reader);
    setting.setProperty("value", "/first/editor", nullptr);
    setting.setProperty("value", "/second/editor", nullptr);
    // The reader is destroyed before the tree, so it has to be taken off the list first.
    setting.removeListener(&reader);

    // Each callback saw its own new value. A reader one step behind would have recorded an empty
    // text and then the first path.
    EXPECT_EQ(reader.seen, juce::StringArray({"/first/editor", "/second/editor"}));
}

//==============================================================================
/** A standalone set-up over fake device types; torn down as the wrapper does. */
class RunaSettingsDeviceTest : public RunaSettingsTest, protected test::FakeStandaloneSetup<SettingsDriverProcessor>
{
protected:
    void SetUp() override
    {
        // The stored files are cleared before the processor starts, so no saved device can
        // influence which one is opened.
        RunaSettingsTest::SetUp();
        // The first type works and the second is listed but cannot open its devices, which the
        // failure test relies on.
        startProcessor(test::makeDeviceTypes(makeSettingsDeviceType("Settings Fake Audio", false),
                                             makeSettingsDeviceType("Settings Broken Audio", true)));
        processor->initialiseAudioDriver(nullptr);
    }

    void TearDown() override
    {
        // The processor is stopped first, so that a settings file written on the way down is also
        // removed by the base class.
        stopProcessor();
        RunaSettingsTest::TearDown();
    }
};

TEST_F(RunaSettingsDeviceTest, DeviceKeysReadAndChangeTheDriver)
{
    auto& d = processor->settings();
    ASSERT_EQ(currentDeviceName(), "Quad Out");

    // The settings use the very manager of the set-up, so a change made through them can be
    // checked on the manager's device.
    EXPECT_EQ(d.getDeviceManager(), deviceManager.get());
    EXPECT_EQ(d.getSetting("Driver"), juce::var("Settings Fake Audio"));
    EXPECT_EQ(d.getSetting("Output"), juce::var("Out 1 + 2"));
    EXPECT_EQ(static_cast<double>(d.getSetting("Samplerate")), 44100.0);
    EXPECT_EQ(static_cast<int>(d.getSetting("BufferSize")), 512);
    EXPECT_TRUE(d.getSetting("MidiInput").isInt64());

    // The sample rate is given as text and the buffer size below as a number; both are converted
    // before they reach the driver.
    d.applySetting("Samplerate", "48000");
    EXPECT_EQ(deviceManager->getCurrentAudioDevice()->getCurrentSampleRate(), 48000.0);

    d.applySetting("BufferSize", 256);
    EXPECT_EQ(deviceManager->getCurrentAudioDevice()->getCurrentBufferSizeSamples(), 256);

    d.applySetting("Output", "Out 3 + 4");
    // The bits count from zero, so outputs 3 and 4 are bits 2 and 3, which is binary 1100.
    EXPECT_EQ(deviceManager->getCurrentAudioDevice()->getActiveOutputChannels().toInteger(), 0b1100);
    EXPECT_EQ(d.getSetting("Output"), juce::var("Out 3 + 4"));

    // A pair that the device does not have leaves the active channels unchanged.
    d.applySetting("Output", "No Such Pair");
    EXPECT_EQ(deviceManager->getCurrentAudioDevice()->getActiveOutputChannels().toInteger(), 0b1100);

    // Each change of device is checked at the manager and through the settings, because the value
    // is read live and not from the tree.
    d.applySetting("Device", "Stereo Out");
    EXPECT_EQ(currentDeviceName(), "Stereo Out");
    EXPECT_EQ(d.getSetting("Device"), juce::var("Stereo Out"));

    d.applySetting("Device", "");
    d.applySetting("Driver", "");
    EXPECT_EQ(currentDeviceName(), "Stereo Out") << "empty values are ignored";
}

TEST_F(RunaSettingsDeviceTest, DriverThatCannotOpenIsReportedAndTheDefaultsReturn)
{
    // The test is skipped where no window can be shown, because the failure is reported in a
    // dialog.
    if (!test::hasWindowDisplay())
        GTEST_SKIP() << test::noDisplayMessage();

    // Exists before the setting is applied, so that the dialog is recorded here and its text can
    // be checked.
    test::ScriptedDialogPresenter presenter;
    auto& d = processor->settings();

    struct ChangeCounter : public SafeChangeListener
    {
        void changeListenerCallback(SafeChangeBroadcaster*) override { ++count; }
        int count = 0;
    } counter;

    d.addChangeListener(&counter);

    d.applySetting("Driver", "Settings Broken Audio");

    // Stops the test unless exactly one dialog came up, because the next lines read the first
    // entry.
    ASSERT_EQ(presenter.windows.size(), 1u);
    EXPECT_EQ(presenter.windows[0].title, "Error initialising driver");
    EXPECT_EQ(presenter.windows[0].bodyText,
              "The audio driver could not be opened. The default settings will be loaded.");
    EXPECT_EQ(presenter.windows[0].iconType, 3);

    // The change message is delivered by the message loop and not during applySetting, so the loop
    // runs for up to two seconds until it arrives.
    EXPECT_TRUE(test::runMessageLoopUntil([&] { return counter.count > 0; }, 2000)) << "the windows are told";

    // a type that opens: no message, still a change message
    counter.count = 0;
    d.applySetting("Driver", "Settings Fake Audio");
    // The list still holds the dialog of the failed attempt and no second one.
    EXPECT_EQ(presenter.windows.size(), 1u);
    EXPECT_TRUE(test::runMessageLoopUntil([&] { return counter.count > 0; }, 2000));

    // The counter is local, so it leaves the list before it goes out of scope.
    d.removeChangeListener(&counter);
}

TEST_F(RunaSettingsTest, OpenGLChangeAsksForAReopen)
{
    if (!test::hasWindowDisplay())
        GTEST_SKIP() << test::noDisplayMessage();

    test::ScriptedDialogPresenter presenter;
    Data d(nullptr);

    d.applySetting("UseOpenGL", true);

    // The dialog is raised without a controller too, as this Data object has none.
    ASSERT_EQ(presenter.windows.size(), 1u);
    EXPECT_EQ(presenter.windows[0].title, "Reopen RUNA window");
    EXPECT_EQ(presenter.windows[0].bodyText,
              "Restart RUNA (or reopen this window) in order to apply the new Graphics setting");
    EXPECT_EQ(presenter.windows[0].iconType, 0);
}

//==============================================================================
TEST_F(RunaSettingsTest, ReadersOnOtherThreadsSeeWholeValuesWhileTheTreeChanges)
{
    Data d(nullptr);
    // The flag and counters are atomic because both threads use them. The settings themselves get
    // no lock from the test, so reading during a change is exactly what is tried.
    std::atomic<bool> stop{false};
    std::atomic<int> badReads{0};
    std::atomic<int> reads{0};

    std::thread reader(
        [&]
        {
            while (!stop.load())
            {
                const auto v = d.getSetting("ExternalEditorPath").toString();

                // The empty text is the default, seen before the first write and allowed again
                // after a reload. Anything else would be a value caught halfway.
                if (v != "" && v != "/first/editor" && v != "/second/editor")
                    ++badReads;

                ++reads;
            }
        });

    auto other = d.data.getChildWithName("OtherSettings");

    for (int i = 0; i < 2000; ++i)
    {
        other.getChildWithName("ExternalEditorPath")
            .setProperty("value", (i % 2) == 0 ? "/first/editor" : "/second/editor", nullptr);

        // Ten times, at 0, 200 and so on up to 1800, the categories are replaced while the reader
        // runs. The old handle then refers to a node outside the root, so it is fetched again
        // before the next write.
        if (i % 200 == 0)
            d.reloadAllCategories(), other = d.data.getChildWithName("OtherSettings");
    }

    // On a busy machine the writer could finish before the reader has done much, so the test waits
    // for at least 100 reads. Otherwise it could pass without having tested anything.
    while (reads.load() < 100)
        std::this_thread::yield();

    // The flag has to be set before joining, since the reader's loop ends on nothing else. No
    // check that leaves the test may stand between starting and joining the thread, because
    // destroying a running std::thread ends the program.
    stop.store(true);
    reader.join();

    EXPECT_EQ(badReads.load(), 0);
    // The last step, 1999, is odd and writes the second path, and the last reload came before it.
    EXPECT_EQ(d.getSetting("ExternalEditorPath"), juce::var("/second/editor"));
}

TEST_F(RunaSettingsTest, ACategoryOfManyKeysIsTakenInAtTheCostOfItsSize)
{
    // a settings file may hold keys of any names; each change of the tree
    // copies all of them for the other threads
    const auto secondsFor = [](int numKeys)
    {
        Data d(nullptr);
        juce::ValueTree category("ManyKeys");

        // The category is filled before it joins the root, so the root does not hear of the single
        // additions and they are not part of the measured time.
        for (int i = 0; i < numKeys; ++i)
            category.appendChild(juce::ValueTree("Key" + juce::String(i)).setProperty("value", i, nullptr), nullptr);

        // Times one addition and one removal of the complete category, each of which is a single
        // change of the tree.
        const auto seconds = test::threadSecondsIn(
            [&]
            {
                d.data.addChild(category, -1, nullptr);
                d.data.removeChild(category, nullptr);
            });

        // Added once more outside the measurement, to show that the last key can really be read
        // and that the work was not just skipped.
        d.data.addChild(category, -1, nullptr);
        EXPECT_EQ(d.getSetting(juce::Identifier("Key" + juce::String(numKeys - 1))), juce::var(numKeys - 1));
        return seconds;
    };

    // Four times the keys should take about four times as long, while a cost growing with the
    // square would take about sixteen times as long. Using the ratio keeps the speed of the
    // machine out of the result.
    EXPECT_LT(secondsFor(16000) / secondsFor(4000), test::linearGrowthBound);
}

} // namespace
} // namespace runa
