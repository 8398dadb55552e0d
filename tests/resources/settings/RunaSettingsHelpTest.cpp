/*
 * Checks the Markdown help texts of the settings keys against two fixed lists, one of keys that
 * have a text and one of keys that have none. The first tests take keys from those lists and check
 * the general form of a text and the empty answer. Two more compare chosen texts word for word and
 * check the AAX table against the value list of the same key. The last walks the categories
 * themselves, so that a key found there but missing from the texts is noticed.
 */
#include "resources/settings/RunaSettings.h"

#include <gtest/gtest.h>

#include <map>

namespace runa
{
namespace
{

using Help = RunaSettings::Data;

// Every key that carries a help text, in the table's order.
const char* const keysWithHelp[] = {
    "Name",
    "Version",
    "BundleIdentifier",
    "PluginCode",
    "EmbedAudioFiles",
    "CompileWithPerfetto",
    "CompileWithDebugSymbols",
    "EmbedImageFiles",
    "SupportFullDynamicsRLAC",
    "AdditionalDspLibraries",
    "WindowsStaticLibFolder",
    "OSXStaticLibs",
    "ExtraDefinitionsWindows",
    "ExtraDefinitionsLinux",
    "ExtraDefinitionsOSX",
    "ExtraDefinitionsIOS",
    "EmbedUserPresets",
    "OverwriteOldUserPresets",
    "AppGroupID",
    "ExpansionType",
    "EncryptionKey",
    "LinkExpansionsToProject",
    "IncludeLorisInFrontend",
    "RedirectSampleFolder",
    "EnableGlobalPreprocessor",
    "VST3Category",
    "AAXCategoryFX",
    "SupportMonoFX",
    "EnableMidiInputFX",
    "EnableMidiOut",
    "EnableSoundGeneratorsFX",
    "ReadOnlyFactoryPresets",
    "WarnIfUndefinedParameters",
    "VST3Support",
    "UseRawFrontend",
    "ForceStereoOutput",
    "AdminPermissions",
    "UseGlobalAppDataFolderWindows",
    "UseGlobalAppDataFolderMacOS",
    "DefaultUserPreset",
    "Company",
    "CompanyCode",
    "TeamDevelopmentID",
    "VisualStudioVersion",
    "RunaPath",
    "CustomNodePath",
    "DefaultProjectFolder",
    "UseIPP",
    "FaustPath",
    "ExportSetup",
    "FaustExternalEditor",
    "EnableLoris",
    "LegacyCPUSupport",
    "ShowWelcomeScreen",
    "RebuildPoolFiles",
    "CodeFontSize",
    "EnableOptimizations",
    "EnableMousePositioning",
    "Support32BitMacOS",
    "EnableCallstack",
    "CompileTimeout",
    "SaveConnectedFilesOnCompile",
    "UUID",
    "Tags",
    "Description",
    "GlobalScriptPath",
    "EnableDebugMode",
    "UseOpenGL",
    "GlobalSamplePath",
    "ExternalEditorPath",
    "EnableAutosave",
    "AutosaveInterval",
    "GlobalRunaScaleFactor",
    "AutoShowWorkspace",
    "AudioThreadGuardEnabled",
    "EnableShaderLineNumbers",
    "DocRepository",
    "RefreshOnStartup",
    "BufferSize",
    "Device",
    "Driver",
    "Output",
    "Samplerate",
    "MidiChannels",
    "MidiInput",
    "PlayOnRecompile",
};

// The last test expects a text for each key it finds in a category unless the key is listed here,
// so a new key without help has to be added to this array.
const char* const keysWithoutHelp[] = {"ExtraDefinitionsNetworkDll", "CompanyURL", "CompanyCopyright", "AddFade"};

// Compares whole strings with case, by a linear search, so a key that differs in one letter counts
// as a key with help.
bool isKeyWithoutHelp(const juce::Identifier& key)
{
    for (auto* k : keysWithoutHelp)
        if (key.toString() == k)
            return true;

    return false;
}

TEST(RunaSettingsHelpTest, EveryKeyWithATextHasHeadingAndBody)
{
    // Pins the length of the list, since a row deleted by accident would otherwise just shrink the
    // loop below and still pass.
    EXPECT_EQ(86u, sizeof(keysWithHelp) / sizeof(keysWithHelp[0]));

    for (auto* k : keysWithHelp)
    {
        SCOPED_TRACE(k);
        const juce::Identifier key(k);
        const auto text = Help::getHelpMarkdown(key);
        // The heading is built from the readable name, so "AutosaveInterval" must start with "###
        // Autosave Interval" and a line break.
        const auto heading = "### " + Help::makeReadableName(key) + "\n";

        EXPECT_TRUE(text.startsWith(heading));
        // Asks for at least two characters after the heading, so a lone line break does not count
        // as a body. For "Name" the heading has 9 characters, and the text needs 11 or more.
        EXPECT_GT(text.length(), heading.length() + 1);
        EXPECT_TRUE(text.endsWith("\n"));

        // Fenced examples are always closed.
        auto lines = juce::StringArray::fromLines(text);
        // Opening and closing fences both start with three backticks and are counted alike, so an
        // odd total means that one block was left open.
        int fences = 0;
        for (auto& l : lines)
            if (l.startsWith("```"))
                ++fences;
        EXPECT_EQ(0, fences % 2);
    }
}

TEST(RunaSettingsHelpTest, KeysWithoutTextAndUnknownIdsGiveNothing)
{
    for (auto* k : keysWithoutHelp)
        EXPECT_TRUE(Help::getHelpMarkdown(juce::Identifier(k)).isEmpty()) << k;

    // Near misses of real keys: other case, a trailing space, and the type names of a category and
    // of the root. The lookup has to match the whole key exactly.
    for (auto* k : {"NotASetting", "name", "ProjectSettings", "SettingRoot", "Name "})
        EXPECT_TRUE(Help::getHelpMarkdown(juce::Identifier(k)).isEmpty()) << k;

    // A default-constructed Identifier is null, and asking for its help gives an empty text too.
    EXPECT_TRUE(Help::getHelpMarkdown(juce::Identifier()).isEmpty());
}

TEST(RunaSettingsHelpTest, QuotedRowsComeOutExactly)
{
    // The texts are compared in full, so trailing line breaks, the two spaces before a line break
    // that Markdown reads as a forced break, and the blank lines around lists and code blocks all
    // count. Changing the wording of one of these rows means changing it here as well.
    const std::map<juce::String, juce::String> expected = {
        {"Name", "### Name\n"
                 "The name of the project. This will be also the name of the plugin binaries\n"},
        {"AutosaveInterval",
         "### Autosave Interval\n"
         "The interval for the autosaver in minutes. This must be a number between `1` and `30`.\n"},
        {"CompileTimeout",
         "### Compile Timeout\n"
         "Sets the timeout for the compilation of a script in **seconds**. Whenever the compilation takes longer, it "
         "will abort and show a error message.\n"
         "This prevents hanging if you accidentally create endless loops like this:\n\n"
         "```javascript\n"
         "while(true)\n"
         " x++;\n"
         "```\n\n"},
        {"Version", "### Version\n"
                    "The version number of the project. Try using semantic versioning (`1.0.0`) for this.  \n"
                    "The version number will be used to handle the user preset backward compatibility.\n"
                    "> Be aware that some hosts (eg. Logic) are very picky when they detect different plugin "
                    "binaries with the same version.\n"},
        {"ExpansionType",
         "### Expansion Type\n"
         "Sets the expansion type you want to use for this project. You can choose between:  \n\n"
         "- Disabled / no expansions (default)\n"
         "- Unencrypted file-based expansions (just creates a mini-project-folder inside the expansion)\n"
         "- Script-encrypted expansions\n"
         "- Full expansions that contain the entire instrument\n"
         "- Custom expansions that uses a custom C++ class\n"
         "> If you use a custom expansion, you will need to implement `ExpansionHandler::createCustomExpansion()` "
         "in your project's C++ code\n"},
        {"RedirectSampleFolder",
         "### Redirect Sample Folder\n"
         "You can use another location for your sample files. This is useful if you have limited space on your "
         "hard drive and need to separate the samples.\n"
         "> RUNA will create a file called `LinkWindows` / `LinkOSX` in the samples folder that contains the link "
         "to the real folder.\n"},
        {"GlobalScriptPath",
         "### Global Script Path\n"
         "There is a folder that can be used to store global script files like additional API functions or generic "
         "UI Component definitions.\n"
         "By default, this folder is stored in the application data folder, but you can choose to redirect it to "
         "another location, which may be useful if you want to put it under source control.\n"
         "You can include scripts that are stored in this location by using the `{GLOBAL_SCRIPT_FOLDER}` "
         "wildcard:\n\n"
         "```javascript\n"
         "// Includes 'File.js'\n"
         "include(\"{GLOBAL_SCRIPT_FOLDER}File.js\");\n"
         "```\n\n"},
        {"EnableAutosave", "### Enable Autosave\n"
                           "The autosave function will store up to 5 archive files called `AutosaveXXX.rip` in the "
                           "archive folder of the project.\n"
                           "In a rare and almost never occuring event of a crash, this might be your saviour...\n"},
        {"GlobalRunaScaleFactor",
         "### Global Runa Scale Factor\n"
         "This changes the global scale factor for all UI elements in RUNA. Beware that this might result in a few "
         "glitches under certain conditions so if you experience some UI funkiness, revert it back to 100%.\n"
         "> Note that this setting cannot be used in combination with the OpenGL renderer.\n"},
        {"MidiChannels", "### Midi Channels\n"
                         "A list of all MIDI channels that should be processed. By default all channels are "
                         "processed, but you might want to filter out some channels depending on your setup.\n"},
    };

    for (auto& [key, text] : expected)
        EXPECT_EQ(text, Help::getHelpMarkdown(juce::Identifier(key))) << key;
}

TEST(RunaSettingsHelpTest, AaxCategoryTableListsEveryValue)
{
    const auto text = Help::getHelpMarkdown(juce::Identifier("AAXCategoryFX"));
    const auto lines = juce::StringArray::fromLines(text);

    // The readable name leaves a run of capitals joined to the word after it, so "AAXCategoryFX"
    // is shown as "AAXCategory FX" and not as "AAX Category FX".
    EXPECT_EQ(juce::String("### AAXCategory FX"), lines[0]);
    EXPECT_EQ(
        juce::String("If you export an effect plugin, you can specify the category it will show up in ProTools here"),
        lines[1]);
    EXPECT_TRUE(lines.contains("| ID | Description |"));
    // The leading line break in the expected ending makes sure that the quote starts on a line of
    // its own after the table.
    EXPECT_TRUE(text.endsWith("\n> This setting will have no effect for virtual instruments.\n"));

    const auto values = Help::getValueList(juce::Identifier("AAXCategoryFX"));
    EXPECT_EQ(11, values.size());
    EXPECT_TRUE(values.contains("AAX_EPlugInCategory_Effect"));

    // Collects the value rows alone. Their first cell opens with a backtick, which the header row
    // does not have.
    juce::StringArray rows;
    for (auto& l : lines)
        if (l.startsWith("| `"))
            rows.add(l);

    // Stops the test when the counts differ, because the loop below pairs values and rows by
    // index.
    ASSERT_EQ(values.size(), rows.size());
    for (int i = 0; i < values.size(); ++i)
    {
        // The rows must follow the order of the value list, not merely contain the same values.
        EXPECT_TRUE(rows[i].startsWith("| `" + values[i] + "` | ")) << rows[i];
        EXPECT_TRUE(rows[i].endsWith(" |")) << rows[i];
    }
}

TEST(RunaSettingsHelpTest, EveryCategoryKeyIsCovered)
{
    // Catches rows whose key is misspelt: every key of the settings tree has a
    // text unless it is one of the four without.
    std::map<juce::String, juce::String> seen;

    for (auto& category : Help::getAllCategoryIds())
    {
        for (auto& key : Help::getKeysForCategory(category))
        {
            SCOPED_TRACE(category.toString() + "/" + key.toString());
            const auto text = Help::getHelpMarkdown(key);

            // A key from the second list must give an empty text here as well, and it is not
            // recorded in the map.
            if (isKeyWithoutHelp(key))
            {
                EXPECT_TRUE(text.isEmpty());
                continue;
            }

            EXPECT_TRUE(text.startsWith("### "));

            // A key held by two categories (Description) has one text.
            auto it = seen.find(key.toString());
            // The first visit stores the text, and a later visit of the same key from another
            // category compares against it.
            if (it != seen.end())
                EXPECT_EQ(it->second, text);
            else
                seen[key.toString()] = text;
        }
    }

    // Proves that the walk did reach "Description"; with no categories returned, the loops above
    // would pass without checking anything.
    EXPECT_NE(seen.end(), seen.find("Description"));

    // These keys are asked for by name, so their check does not depend on a category listing them.
    // "ExportSetup", for one, is in no category.
    for (auto* k :
         {"ExportSetup", "Driver", "Device", "Output", "Samplerate", "BufferSize", "MidiInput", "MidiChannels"})
        EXPECT_TRUE(Help::getHelpMarkdown(juce::Identifier(k)).startsWith("### ")) << k;
}

} // namespace
} // namespace runa
