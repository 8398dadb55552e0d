/*
 * Keeps the settings the windows edit as a tree: one child per category, one grandchild per key,
 * with the content in a "value" property. Construction loads the device and general categories and
 * fills absent keys with defaults; project categories are added on request. Changes to the tree
 * rebuild a snapshot behind a spin lock, so getSetting() reads the tree on the message thread and
 * the snapshot on other threads, then falls back to getDefaultValue(). Checking and applying a new
 * value are separate steps: validateInput() only judges it, and applySetting() only carries it to
 * the driver, desktop or controller, neither writing it to the tree.
 */
#include "resources/settings/RunaSettings.h"

#include "core/logging/DebugLogger.h"
#include "core/objects/AutoSaver.h"
#include "core/platform/Platform.h"
#include "core/util/CamelCase.h"
#include "core/util/StoredNumber.h"
#include "core/valuetree/DeepTree.h"
#include "frontend/KillStateHandler.h"
#include "frontend/MainController.h"
#include "frontend/SampleManager.h"
#include "modules/core/Processor.h"
#include "modules/synth/ModulatorSynthChain.h"
#include "resources/dialogs/DialogUtilities.h"
#include "resources/expansions/ExpansionHandler.h"
#include "resources/files/FrontendHandler.h"
#include "resources/settings/AudioProcessorDriver.h"
#include "resources/support/XmlFileReader.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <charconv>
#include <cmath>
#include <regex>
#include <system_error>
#include <utility>

namespace runa
{

namespace runasettings_detail
{

struct CategoryKeys
{
    const char* category;
    std::initializer_list<const char*> keys;
};

// Must match the rows of the table below. A larger number would leave rows with a null category
// name, which the loops over the table would then turn into identifiers.
constexpr int numCategories = 10;

// The categories the windows know, in window order, with their keys.
const CategoryKeys& getCategoryTable(int index)
{
    // Static, because an initializer_list only refers to its array: the arrays live as long as the
    // table and the references handed out. The index is not checked and must be from 0 to
    // numCategories - 1.
    static const CategoryKeys table[numCategories] = {
        {"ProjectSettings",
         {"Name",
          "Version",
          "Description",
          "BundleIdentifier",
          "PluginCode",
          "EmbedAudioFiles",
          "EmbedImageFiles",
          "SupportFullDynamicsRLAC",
          "AdditionalDspLibraries",
          "OSXStaticLibs",
          "WindowsStaticLibFolder",
          "ExtraDefinitionsWindows",
          "ExtraDefinitionsOSX",
          "ExtraDefinitionsIOS",
          "ExtraDefinitionsLinux",
          "ExtraDefinitionsNetworkDll",
          "AppGroupID",
          "RedirectSampleFolder",
          "AAXCategoryFX",
          "VST3Category",
          "SupportMonoFX",
          "EnableMidiInputFX",
          "EnableMidiOut",
          "EnableSoundGeneratorsFX",
          "VST3Support",
          "UseRawFrontend",
          "ExpansionType",
          "EncryptionKey",
          "LinkExpansionsToProject",
          "ReadOnlyFactoryPresets",
          "ForceStereoOutput",
          "AdminPermissions",
          "EmbedUserPresets",
          "OverwriteOldUserPresets",
          "EnableGlobalPreprocessor",
          "UseGlobalAppDataFolderWindows",
          "UseGlobalAppDataFolderMacOS",
          "DefaultUserPreset",
          "CompileWithPerfetto",
          "CompileWithDebugSymbols",
          "IncludeLorisInFrontend"}},
        {"UserSettings", {"Company", "CompanyCode", "CompanyURL", "CompanyCopyright", "TeamDevelopmentID"}},
        {"CompilerSettings",
         {"RunaPath", "VisualStudioVersion", "UseIPP", "LegacyCPUSupport", "RebuildPoolFiles", "Support32BitMacOS",
          "CustomNodePath", "FaustPath", "FaustExternalEditor", "EnableLoris", "DefaultProjectFolder"}},
        {"ScriptingSettings",
         {"EnableCallstack", "EnableOptimizations", "GlobalScriptPath", "CompileTimeout", "CodeFontSize",
          "EnableDebugMode", "SaveConnectedFilesOnCompile", "EnableMousePositioning", "WarnIfUndefinedParameters"}},
        {"OtherSettings",
         {"UseOpenGL", "GlobalSamplePath", "EnableAutosave", "AutosaveInterval", "AudioThreadGuardEnabled",
          "ExternalEditorPath", "AutoShowWorkspace", "EnableShaderLineNumbers", "ShowWelcomeScreen",
          "GlobalRunaScaleFactor"}},
        {"ExpansionSettings", {"UUID", "Tags", "Description"}},
        {"DocSettings", {"DocRepository", "RefreshOnStartup"}},
        {"KoltWorkbenchSettings", {"PlayOnRecompile", "AddFade"}},
        {"AudioSettings", {"Driver", "Device", "Output", "Samplerate", "BufferSize"}},
        {"MidiSettings", {"MidiInput", "MidiChannels"}}};

    return table[index];
}

bool isOneOf(const juce::Identifier& key, std::initializer_list<const char*> names)
{
    for (auto* n : names)
        if (key.toString() == n)
            return true;

    return false;
}

// The keys that are edited as "Yes" or "No". Being listed here decides the choices in
// getValueList() and, apart from two keys handled earlier, the default in getDefaultValue().
const std::initializer_list<const char*>& getToggleKeys()
{
    static const std::initializer_list<const char*> keys = {"EmbedAudioFiles",
                                                            "EmbedImageFiles",
                                                            "EmbedUserPresets",
                                                            "OverwriteOldUserPresets",
                                                            "UseIPP",
                                                            "LegacyCPUSupport",
                                                            "EnableLoris",
                                                            "EnableCallstack",
                                                            "EnableAutosave",
                                                            "EnableDebugMode",
                                                            "EnableOptimizations",
                                                            "AudioThreadGuardEnabled",
                                                            "UseOpenGL",
                                                            "AutoShowWorkspace",
                                                            "EnableShaderLineNumbers",
                                                            "RebuildPoolFiles",
                                                            "Support32BitMacOS",
                                                            "FaustExternalEditor",
                                                            "ExportSetup",
                                                            "SupportMonoFX",
                                                            "EnableMidiInputFX",
                                                            "EnableMidiOut",
                                                            "EnableSoundGeneratorsFX",
                                                            "VST3Support",
                                                            "UseRawFrontend",
                                                            "LinkExpansionsToProject",
                                                            "SupportFullDynamicsRLAC",
                                                            "ReadOnlyFactoryPresets",
                                                            "ForceStereoOutput",
                                                            "AdminPermissions",
                                                            "EnableGlobalPreprocessor",
                                                            "UseGlobalAppDataFolderWindows",
                                                            "UseGlobalAppDataFolderMacOS",
                                                            "CompileWithPerfetto",
                                                            "CompileWithDebugSymbols",
                                                            "IncludeLorisInFrontend",
                                                            "RefreshOnStartup",
                                                            "PlayOnRecompile",
                                                            "AddFade",
                                                            "ShowWelcomeScreen",
                                                            "SaveConnectedFilesOnCompile",
                                                            "WarnIfUndefinedParameters",
                                                            "EnableMousePositioning"};
    return keys;
}

// Only asked for keys that getToggleKeys() holds, so a new toggle that starts as "Yes" has to be
// entered in both lists; in this one alone it would have no effect.
bool isToggleOnByDefault(const juce::Identifier& key)
{
    return isOneOf(key, {"EmbedAudioFiles", "EmbedImageFiles", "EmbedUserPresets", "EnableAutosave",
                         "AudioThreadGuardEnabled", "AutoShowWorkspace", "ShowWelcomeScreen", "RefreshOnStartup",
                         "EnableMousePositioning", "UseIPP", "RebuildPoolFiles", "Support32BitMacOS", "AddFade",
                         "PlayOnRecompile", "WarnIfUndefinedParameters"});
}

/** The bool a "Yes" or "No" text stands for; any other value as it is. */
juce::var yesNoAsBool(const juce::var& v)
{
    // Only the exact spelling is converted. A text such as "yes" or "1" comes back as the text it
    // was, and so does a value that is a bool already.
    if (v.isString())
    {
        const auto text = v.toString();

        if (text == "Yes")
            return true;

        if (text == "No")
            return false;
    }

    return v;
}

/** A toggle's value as a bool: "Yes"/"No" texts as well as booleans. */
bool readToggle(const juce::var& v)
{
    // Whatever yesNoAsBool() leaves alone goes through the var's own conversion, so a void value
    // reads as false.
    return static_cast<bool>(yesNoAsBool(v));
}

/** The number a value stands for; false for text that is not wholly a
    decimal number and for values that are no numbers at all. */
bool readStrictNumber(const juce::var& v, double& result)
{
    if (v.isString())
    {
        const auto text = v.toString().trim();

        // The character test also keeps out "inf" and "nan", which from_chars would accept. A text
        // such as "5 min" fails here because of its letters.
        if (text.isEmpty() || !text.containsOnly("0123456789+-.eE"))
            return false;

        // from_chars reads the same in every locale; it takes no '+' sign
        auto utf8 = text.toStdString();

        // The text is known not to be empty, so front() is valid. A lone "+" becomes empty here
        // and is then refused by from_chars.
        if (utf8.front() == '+')
            utf8.erase(0, 1);

        const auto* end = utf8.data() + utf8.size();
        const auto parsed = std::from_chars(utf8.data(), end, result);
        // Both conditions are needed: "5-3" passes the character test and parses as 5, but the
        // parser stops at the minus sign, before the end. An out-of-range text such as "1e999"
        // fails through the error code. As result may have been written by then, it only counts
        // when true is returned.
        return parsed.ec == std::errc() && parsed.ptr == end;
    }

    if (v.isInt() || v.isInt64() || v.isDouble() || v.isBool())
    {
        result = static_cast<double>(v);
        return true;
    }

    return false;
}

// Finds the pattern anywhere in the text, so a caller that needs the whole text to match has to
// anchor the pattern or check the length as well. A regex error counts as no match instead of
// leaving the function as an exception.
bool regexFound(const char* pattern, const juce::String& text)
{
    try
    {
        return std::regex_search(text.toStdString(), std::regex(pattern));
    }
    catch (const std::regex_error&)
    {
        return false;
    }
}

/** After removing every "v", exactly three parts that read as integers. */
bool isSemanticVersion(const juce::String& text)
{
    const auto cleaned = text.removeCharacters("vV");
    const auto parts = juce::StringArray::fromTokens(cleaned, ".", "");

    if (parts.size() != 3)
        return false;

    // Splitting keeps the empty token between two dots, so "1..3" has three parts and is refused
    // for the empty one; containsOnly() alone would accept an empty text. "v1.2.3" passes, while
    // "1.0.0-beta" fails on its last part.
    for (const auto& p : parts)
        if (p.isEmpty() || !p.containsOnly("0123456789"))
            return false;

    return true;
}

/** A file from a setting's text; empty unless the text is an absolute path. */
juce::File fileFromSetting(const juce::var& v)
{
    // Surrounding spaces are dropped before the path is judged. The empty File that a relative
    // path gives is no directory, so the folder checks in validateInput() refuse it.
    const auto text = v.toString().trim();

    return Platform::getAbsoluteFile(text);
}

// Has a side effect: merely asking for the default of "GlobalScriptPath" creates the folder on
// disk. The result of the creation is not checked, so the path is returned even when the folder
// could not be made.
juce::File getGlobalScriptDefaultFolder()
{
    auto folder = FrontendHandler::getAppDataDirectory().getChildFile("scripts");

    if (!folder.isDirectory())
        folder.createDirectory();

    return folder;
}

} // namespace runasettings_detail

//==============================================================================
RunaSettings::Data::Data(MainController* mc_) : SafeChangeBroadcaster("Settings"), mc(mc_)
{
    // Both pointers are further faces of the object behind mc. They stay null without a controller
    // or when it is not of that type, so their users check for null.
    if (mc != nullptr)
    {
        driver = dynamic_cast<AudioProcessorDriver*>(mc);
        manager = dynamic_cast<GlobalSettingManager*>(mc);
    }

    // Exists before anything is loaded, because getSetting() dereferences it without a null check
    // when called off the message thread.
    snapshot = std::make_unique<Snapshot>();

    data = juce::ValueTree("SettingRoot");

    for (const auto& id : getCategoryIds())
        data.addChild(juce::ValueTree(id), -1, nullptr);

    // Attached before the categories are loaded, so that each load already passes through the
    // callbacks below.
    data.addListener(this);

    for (const auto& id : getCategoryIds())
        loadCategory(id);

    updateSnapshot();
}

RunaSettings::Data::~Data()
{
    // Detaches first, so that no tree callback can reach updateSnapshot() while the members are
    // being destroyed.
    data.removeListener(this);
}

//==============================================================================
juce::Array<juce::Identifier> RunaSettings::Data::getCategoryIds()
{
    // The categories every instance loads. Keys of the other categories are absent from the tree
    // until their category is loaded, and getSetting() answers them with defaults meanwhile.
    return {"OtherSettings", "AudioSettings", "MidiSettings"};
}

juce::Array<juce::Identifier> RunaSettings::Data::getAllCategoryIds()
{
    juce::Array<juce::Identifier> ids;

    for (int i = 0; i < runasettings_detail::numCategories; ++i)
        ids.add(runasettings_detail::getCategoryTable(i).category);

    return ids;
}

juce::Array<juce::Identifier> RunaSettings::Data::getKeysForCategory(const juce::Identifier& categoryId)
{
    juce::Array<juce::Identifier> keys;

    for (int i = 0; i < runasettings_detail::numCategories; ++i)
    {
        const auto& c = runasettings_detail::getCategoryTable(i);

        if (categoryId.toString() == c.category)
            for (auto* k : c.keys)
                keys.add(k);
    }

    return keys;
}

// Gives the first category in table order that has the key. "Description" stands in two of them,
// so it gives "ProjectSettings", never "ExpansionSettings". An unknown key gives a null
// identifier.
juce::Identifier RunaSettings::Data::getCategoryForKey(const juce::Identifier& key)
{
    for (int i = 0; i < runasettings_detail::numCategories; ++i)
    {
        const auto& c = runasettings_detail::getCategoryTable(i);

        for (auto* k : c.keys)
            if (key.toString() == k)
                return c.category;
    }

    return {};
}

juce::File RunaSettings::Data::getCategoryFile(const juce::Identifier& categoryId)
{
    const auto name = categoryId.toString();

    // Two categories share the driver's file, so each of them reads it in turn;
    // convertCategoryXml() recognises the device manager's root element for both.
    if (name == "AudioSettings" || name == "MidiSettings")
        return AudioProcessorDriver::getDeviceSettingsFile();

    if (name == "GeneralSettings")
        return GlobalSettingManager::getGlobalSettingsFile();

    return {};
}

juce::ValueTree RunaSettings::Data::convertCategoryXml(const juce::XmlElement& xml,
                                                       const juce::Identifier& categoryId) const
{
    // An invalid tree tells loadCategory() that nothing usable was read, whereas the empty but
    // valid tree below counts as a loaded category.
    if (xml.isTextElement())
        return {};

    const bool isDeviceCategory = categoryId.toString() == "AudioSettings" || categoryId.toString() == "MidiSettings";

    // The device manager's own file is never read as a settings category.
    if (xml.getTagName() == "DEVICESETUP" && isDeviceCategory)
        return juce::ValueTree(categoryId);

    // A file with a foreign root keeps its content under the category's type,
    // so the next load replaces it instead of adding a second child.
    return valuetree::DeepTree::fromXml(xml, categoryId);
}

juce::ValueTree RunaSettings::Data::readCategoryFile(const juce::File& file, const juce::Identifier& categoryId) const
{
    juce::String error;

    if (auto xml = XmlFileReader::read(file, error))
        return convertCategoryXml(*xml, categoryId);

    return {};
}

// Replaces the category's subtree as a whole. When its file gives no usable tree, an empty one
// takes its place, so the category is there after the call in either case and the keys are then
// completed from the defaults.
void RunaSettings::Data::loadCategory(const juce::Identifier& categoryId)
{
    auto v = readCategoryFile(getCategoryFile(categoryId), categoryId);

    if (!v.isValid())
        v = juce::ValueTree(categoryId);

    // May be invalid when the category was not loaded before; removing an invalid child does
    // nothing. Without the removal a reload would leave two children of the same type, and lookups
    // by name would keep finding the old one.
    auto old = data.getChildWithName(categoryId);
    data.removeChild(old, nullptr);
    valuetree::DeepTree::release(old);
    // Appended at the end, so a reloaded category moves behind the others. That order decides
    // which category getSetting() finds first when two hold the same key.
    data.addChild(v, -1, nullptr);

    // v and the child in the tree are the same node, so keys added through v appear in the tree
    // and reach the listener.
    addMissingKeys(v, categoryId);
}

void RunaSettings::Data::reloadAllCategories()
{
    for (const auto& id : getCategoryIds())
        loadCategory(id);
}

void RunaSettings::Data::loadProjectCategories()
{
    // The order matters for "Description", which both the project and the expansion category hold:
    // getSetting() takes the first category with the key, and that is the project's because it is
    // appended first.
    loadCategory("ProjectSettings");
    loadCategory("UserSettings");
    loadCategory("ExpansionSettings");
}

std::unique_ptr<juce::XmlElement> RunaSettings::Data::createCategoryXml(const juce::ValueTree& categoryTree)
{
    if (!categoryTree.isValid())
        return nullptr;

    // The sample folder redirect lives in a link file, not in the settings.
    if (!categoryTree.hasType("ProjectSettings"))
        return categoryTree.createXml();

    // Works on a deep copy: removing the key from the live tree would drop the setting in use and
    // trigger the listener.
    auto copy = categoryTree.createCopy();
    copy.removeChild(copy.getChildWithName("RedirectSampleFolder"), nullptr);
    auto xml = copy.createXml();
    valuetree::DeepTree::release(copy);
    return xml;
}

void RunaSettings::Data::addMissingKeys(juce::ValueTree& categoryTree, const juce::Identifier& categoryId) const
{
    // The device categories hold no keys; their values are read live.
    if (categoryId.toString() == "AudioSettings" || categoryId.toString() == "MidiSettings")
        return;

    // A key that exists is left alone whatever its value, even an empty one; only a key with no
    // child at all gets its default.
    for (const auto& key : getKeysForCategory(categoryId))
        if (!categoryTree.getChildWithName(key).isValid())
            addMissingKey(categoryTree, key);
}

void RunaSettings::Data::addMissingKey(juce::ValueTree& categoryTree, const juce::Identifier& key) const
{
    juce::ValueTree child(key);
    // Set before the child is attached, so listeners get a single notification and never see a
    // setting without its value property.
    child.setProperty("value", getDefaultValue(key), nullptr);
    categoryTree.addChild(child, -1, nullptr);
}

//==============================================================================
void RunaSettings::Data::updateSnapshot()
{
    static const juce::Identifier valueId("value");
    // Built completely outside the lock, as readers on other threads spin while it is held. Only
    // the pointers are exchanged under it, and the old map, by then in next, is destroyed after
    // the lock is released.
    auto next = std::make_unique<Snapshot>();

    for (const auto& category : data)
        for (const auto& setting : category)
            next->emplace(setting.getType(), setting.getProperty(valueId));

    {
        const juce::SpinLock::ScopedLockType sl(snapshotLock);
        std::swap(snapshot, next);
    }
}

// This callback and the four below rebuild the whole snapshot for a single change. Filling an
// empty "OtherSettings" therefore rebuilds it once for each of its ten keys, which is worth
// knowing before changing many settings in a loop.
void RunaSettings::Data::valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier&)
{
    updateSnapshot();
}

void RunaSettings::Data::valueTreeChildAdded(juce::ValueTree&, juce::ValueTree&)
{
    updateSnapshot();
}

void RunaSettings::Data::valueTreeChildRemoved(juce::ValueTree&, juce::ValueTree&, int)
{
    updateSnapshot();
}

void RunaSettings::Data::valueTreeChildOrderChanged(juce::ValueTree&, int, int)
{
    updateSnapshot();
}

void RunaSettings::Data::valueTreeRedirected(juce::ValueTree&)
{
    updateSnapshot();
}

// Returns toggles as bools although the tree and the defaults hold "Yes" and "No"; other values
// come back as stored. A key found with an empty value counts as found and does not get the
// default.
juce::var RunaSettings::Data::getSetting(const juce::Identifier& key) const
{
    juce::var value;
    bool found = false;

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        // The tree itself: a listener of a setting runs before the snapshot
        // is rebuilt and must see its own edit.
        for (const auto& category : data)
        {
            const auto setting = category.getChildWithName(key);

            if (setting.isValid())
            {
                value = setting.getProperty("value");
                found = true;
                break;
            }
        }
    }
    else
    {
        // Held for the lookup and the copy of the value, since updateSnapshot() may exchange the
        // map at any moment.
        const juce::SpinLock::ScopedLockType sl(snapshotLock);

        if (const auto v = snapshot->find(key); v != snapshot->end())
        {
            value = v->second;
            found = true;
        }
    }

    if (!found)
        value = getDefaultValue(key);

    return runasettings_detail::yesNoAsBool(value);
}

// Gives the value in the form the tree stores, so toggles are "Yes" or "No" texts here and not
// bools. The order of the tests matters: keys with a special default come before the general
// toggle rule. A key that no branch knows gives a void value.
juce::var RunaSettings::Data::getDefaultValue(const juce::Identifier& key) const
{
    using namespace runasettings_detail;

    const auto name = key.toString();

    // The default mirrors the running logger instead of being fixed, so it can differ from one
    // call to the next. Without a logger, or while the controller is being destroyed, it is "No".
    if (name == "EnableDebugMode")
    {
        bool logging = false;

        if (mc != nullptr && !mc->isBeingDestroyed())
            if (auto* logger = mc->getDebugLoggerIfAlive())
                logging = logger->isLogging();

        return logging ? "Yes" : "No";
    }

    // Has to come before the toggle rule, which would answer "No". The void value given here still
    // reads as false in readToggle().
    if (name == "EnableShaderLineNumbers")
        return {};

    if (isOneOf(key, getToggleKeys()))
        return isToggleOnByDefault(key) ? "Yes" : "No";

    static constexpr std::pair<const char*, const char*> fixedTexts[] = {
        {"VisualStudioVersion", "Visual Studio 2017"},
        {"GlobalRunaScaleFactor", "100%"},
        {"ExpansionType", "Disabled"},
        {"VST3Category", ""},
        {"AAXCategoryFX", "AAX_ePlugInCategory_Modulation"},
        {"Version", "1.0.0"},
        {"BundleIdentifier", "com.myCompany.product"},
        {"PluginCode", "Abcd"},
        {"CompanyCode", "Abcd"},
        {"Company", "My Company"},
        {"CompanyURL", "https://www.mycompany.com"},
        {"CompanyCopyright", "(c) 2026, My Company"},
        {"ExternalEditorPath", ""},
        {"DocRepository", ""},
        {"GlobalSamplePath", ""},
    };

    // Keys whose default is an empty text are listed as well, so they give a text and not the void
    // value at the end of the function.
    for (const auto& [fixedKey, text] : fixedTexts)
        if (name == fixedKey)
            return text;

    if (name == "AutosaveInterval")
        return 5;
    if (name == "CodeFontSize")
        return 17.0;
    if (name == "CompileTimeout")
        return 5.0;
    if (name == "DefaultProjectFolder")
        return Platform::getSpecialFolder(Platform::SpecialFolder::UserDocuments)
            .getChildFile("RUNA Projects")
            .getFullPathName();
    if (name == "GlobalScriptPath")
        return getGlobalScriptDefaultFolder().getFullPathName();

    // The device keys are read live from the driver.
    auto* dm = getDeviceManager();
    // The device categories get no keys from addMissingKeys(), so getSetting() ends up here for
    // them and reports the present state of the driver. Without a driver both pointers are null,
    // and the answers are an empty text, "No Device" or zero.
    auto* device = dm != nullptr ? dm->getCurrentAudioDevice() : nullptr;

    if (name == "Driver")
        return dm != nullptr ? dm->getCurrentAudioDeviceType() : juce::String();
    if (name == "Device")
        return device != nullptr ? device->getName() : juce::String("No Device");
    if (name == "Output")
        return getCurrentChannelPair(device);
    if (name == "Samplerate")
        return driver != nullptr ? driver->getCurrentSampleRate() : 0.0;
    if (name == "BufferSize")
        return driver != nullptr ? driver->getCurrentBlockSize() : 0;
    if (name == "MidiInput")
        return driver != nullptr ? driver->getMidiInputState().toInt64() : static_cast<juce::int64>(0);
    if (name == "MidiChannels")
    {
        if (manager == nullptr)
            return "";

        // the stored mask's own bits: -1 (none) has no entry
        juce::BigInteger mask(static_cast<juce::uint32>(manager->getChannelData()));
        // The position in the name list equals the bit in the mask: 1 has bit 0 and gives "All
        // channels", 32 has bit 5 and gives "Channel 5". With several channels set only the
        // highest is named. A mask of 0 has no highest bit, and -1 has bit 31, so both fall
        // outside the list and give an empty text.
        return getMidiChannelNames()[mask.getHighestBit()];
    }

    return {};
}

// The fixed choices for a key. An empty list means that none are defined here, as for free texts,
// paths and the device keys.
juce::StringArray RunaSettings::Data::getValueList(const juce::Identifier& key)
{
    const auto name = key.toString();

    if (isToggleSetting(key))
        return {"Yes", "No"};

    if (name == "VisualStudioVersion")
        return {"Visual Studio 2017", "Visual Studio 2022"};
    if (name == "GlobalRunaScaleFactor")
        return {"75%", "85%", "100%", "125%", "150%"};
    if (name == "ExpansionType")
        return {"Disabled", "FilesOnly", "Encrypted", "Full", "Custom"};
    if (name == "VST3Category")
        return {"Analyzer",  "Delay",     "Distortion", "Dynamics",    "EQ",          "Filter",
                "Generator", "Mastering", "Modulation", "Pitch Shift", "Restoration", "Reverb",
                "Spatial",   "Surround",  "Tools",      "Drum",        "Synth",       "Sampler"};
    if (name == "AAXCategoryFX")
        return {
            "AAX_ePlugInCategory_EQ",         "AAX_ePlugInCategory_Dynamics",       "AAX_ePlugInCategory_PitchShift",
            "AAX_ePlugInCategory_Reverb",     "AAX_ePlugInCategory_Delay",          "AAX_ePlugInCategory_Modulation",
            "AAX_ePlugInCategory_Harmonic",   "AAX_ePlugInCategory_NoiseReduction", "AAX_ePlugInCategory_Dither",
            "AAX_ePlugInCategory_SoundField", "AAX_EPlugInCategory_Effect"};
    if (name == "MidiChannels")
        return getMidiChannelNames();

    return {};
}

bool RunaSettings::Data::isToggleSetting(const juce::Identifier& key)
{
    return runasettings_detail::isOneOf(key, runasettings_detail::getToggleKeys());
}

bool RunaSettings::Data::isPathSetting(const juce::Identifier& key)
{
    return runasettings_detail::isOneOf(key, {"RunaPath", "GlobalScriptPath", "RedirectSampleFolder", "CustomNodePath",
                                              "FaustPath", "DefaultProjectFolder", "GlobalSamplePath",
                                              "ExternalEditorPath", "DocRepository"});
}

bool RunaSettings::Data::isFileSetting(const juce::Identifier& key)
{
    return key.toString() == "ExternalEditorPath";
}

bool RunaSettings::Data::isToggleListSetting(const juce::Identifier& key)
{
    return key.toString() == "MidiInput";
}

bool RunaSettings::Data::isMultiLineSetting(const juce::Identifier& key)
{
    // Judged by the readable name rather than by a list. Among the keys in the table only the
    // "ExtraDefinitions" ones contain the word, but a new key containing it would become
    // multi-line too.
    return makeReadableName(key).contains("Extra");
}

//==============================================================================
bool RunaSettings::Data::isFloatInRange(const juce::var& value, double lower, double upper)
{
    double v = 0.0;

    if (!runasettings_detail::readStrictNumber(value, v))
        return false;

    // The range is half-open: lower itself is accepted, upper is not. The finite test matters for
    // values that arrive as doubles, as the text reader already refuses "inf" and "nan".
    return std::isfinite(v) && lower <= v && v < upper;
}

// Only judges the value and changes nothing. Keys without a branch are accepted whatever they
// hold, so a new key needs its own branch to be checked.
juce::Result RunaSettings::Data::validateInput(const juce::Identifier& key, const juce::var& newValue)
{
    using namespace runasettings_detail;

    const auto name = key.toString();
    const auto text = newValue.toString();

    if (name == "AutosaveInterval")
    {
        if (!isFloatInRange(newValue, 1.0, 30.0))
            return juce::Result::fail("The autosave interval must be between 1 and 30 minutes");
    }
    else if (name == "Version")
    {
        if (!isSemanticVersion(text))
            return juce::Result::fail(
                "The version number is not a valid semantic version number. Use something like 1.0.0.\n This is "
                "required for the user presets to detect whether it should ask for updating the presets after a "
                "version bump.");
    }
    else if (name == "BundleIdentifier")
    {
        // "com.myCompany.product" passes. "com.my-company.product" fails, because the parts may
        // hold only letters, digits and underscores.
        if (!regexFound("com\\.[\\w_]+\\.[\\w_]+$", text))
            return juce::Result::fail(name + " doesn't match the required format.");
    }
    else if (name == "AppGroupID")
    {
        if (!regexFound("group\\.[\\w_]+\\.[\\w_]+$", text))
            return juce::Result::fail(name + " doesn't match the required format.");
    }
    else if (name == "PluginCode" || name == "CompanyCode")
    {
        // The pattern is exactly four characters long and is searched for anywhere, so only
        // together with the length test does it cover the whole text. "Abcd" passes, while "ABcd"
        // and "Abcde" do not.
        if (text.length() != 4 || !regexFound("[A-Z][a-z][a-z][a-z]", text))
            return juce::Result::fail("The code doesn't match the required formula. Use something like 'Abcd'\nThis is "
                                      "required for exported AU plugins to pass the AU validation.");
    }
    else if (name == "Name" || name == "Company")
    {
        if (!text.containsOnly("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890 _-"))
            return juce::Result::fail("Illegal Project name\nThe Project name must not contain exotic characters");

        // Needed besides the character test, which an empty text passes because it has no
        // character to object to.
        if (text.isEmpty())
            return juce::Result::fail("The project name / company name must not be empty");
    }
    else if (name == "RunaPath")
    {
        const auto folder = fileFromSetting(newValue);

        if (!folder.isDirectory())
            return juce::Result::fail("The RUNA path is not a valid directory");

        if (!folder.getChildFile("ru_core").isDirectory())
            return juce::Result::fail("The RUNA path does not contain the RUNA source code");
    }
    else if (name == "GlobalScriptPath")
    {
        if (!fileFromSetting(newValue).isDirectory())
            return juce::Result::fail("The global script folder is not a valid directory");
    }

    return juce::Result::ok();
}

//==============================================================================
juce::AudioDeviceManager* RunaSettings::Data::getDeviceManager() const
{
    return driver != nullptr ? driver->getDeviceManager() : nullptr;
}

// Called after a change of driver or device. When no device is open afterwards, the user is told
// and the driver goes back to its defaults. The change message is sent in either case, so that
// listeners can read the device settings again.
void RunaSettings::Data::handleDeviceChangeResult()
{
    auto* dm = getDeviceManager();

    if (dm != nullptr && dm->getCurrentAudioDevice() == nullptr)
    {
        showMessageWithIcon("Error initialising driver",
                            "The audio driver could not be opened. The default settings will be loaded.", 3);

        if (driver != nullptr)
            driver->resetToDefault();
    }

    sendChangeMessage();
}

// Makes a changed setting take effect. The first group of keys works without a controller; those
// after the controller check need one that is not being destroyed. A key without a branch has no
// immediate effect.
void RunaSettings::Data::applySetting(const juce::Identifier& key, const juce::var& newValue)
{
    using namespace runasettings_detail;

    const auto name = key.toString();

    if (name == "UseOpenGL")
    {
        showMessageWithIcon("Reopen RUNA window",
                            "Restart RUNA (or reopen this window) in order to apply the new Graphics setting", 0);
        return;
    }

    if (name == "GlobalRunaScaleFactor")
    {
        // A percentage of 125 gives 1.25. Results outside 0.75 to 1.5, the span that
        // getValueList() offers, leave the present scale as it is; an unreadable text that gives 0
        // is caught this way too.
        const auto f = static_cast<double>(StoredNumber::toInt(newValue.toString())) / 100.0;

        if (f >= 0.75 && f <= 1.5)
            juce::Desktop::getInstance().setGlobalScaleFactor(static_cast<float>(f));

        return;
    }

    auto* dm = getDeviceManager();

    // The driver does nothing of these without a device manager.
    if (name == "Samplerate")
    {
        // A device manager can only come from the driver, so this test also proves that driver is
        // not null. The branches for the driver, device and output rely on the same fact.
        if (dm != nullptr)
            driver->setCurrentSampleRate(static_cast<double>(newValue));

        return;
    }

    if (name == "BufferSize")
    {
        if (dm != nullptr)
            driver->setCurrentBlockSize(StoredNumber::toInt(newValue));

        return;
    }

    if (name == "Driver" || name == "Device")
    {
        // An empty name leaves the open device alone instead of closing it or raising the error
        // message of handleDeviceChangeResult().
        if (newValue.toString().isEmpty() || dm == nullptr)
            return;

        if (name == "Driver")
            driver->setAudioDeviceType(newValue.toString());
        else
            driver->setAudioDevice(newValue.toString());

        handleDeviceChangeResult();
        return;
    }

    if (name == "Output")
    {
        if (newValue.toString().isEmpty() || dm == nullptr)
            return;

        // Looks the name up in the list of the current device. A name from another device, or no
        // open device at all, gives -1 and changes nothing.
        const auto g = getChannelPairs(dm->getCurrentAudioDevice()).indexOf(newValue.toString());

        if (g < 0)
            return;

        auto setup = dm->getAudioDeviceSetup();
        setup.outputChannels.clear();
        // Entry g of the list stands for channels 2g and 2g + 1: the second entry, with g = 1,
        // switches on bits 2 and 3. The mask is cleared first so that the earlier pair does not
        // stay active.
        setup.outputChannels.setBit(2 * g);
        setup.outputChannels.setBit(2 * g + 1);
        // While this flag is set, the device manager ignores the channel mask and opens the
        // device's default channels.
        setup.useDefaultOutputChannels = false;
        dm->setAudioDeviceSetup(setup, true);
        return;
    }

    if (name == "MidiInput")
    {
        if (driver == nullptr)
            return;

        // Bit i of the mask belongs to device i of the current device list, so 5 switches on
        // devices 0 and 2 and switches off the others. The mask holds positions and no names, so
        // it means other devices once the list changes.
        const auto mask = StoredNumber::toInt64(newValue);
        const auto devices = juce::MidiInput::getAvailableDevices();

        for (int i = 0; i < devices.size(); ++i)
        {
            const auto& deviceName = devices.getReference(i).name;

            // A device without a name is skipped but keeps its position, so the bits of later
            // devices do not shift. The test for 64 comes first because shifting a 64-bit value by
            // that much is undefined; devices beyond it are switched off.
            if (deviceName.isNotEmpty())
                driver->toggleMidiInput(deviceName, i < 64 && ((mask >> i) & 1) != 0);
        }

        return;
    }

    if (mc == nullptr || mc->isBeingDestroyed())
        return;

    if (name == "EnableCallstack")
    {
        mc->applyCallstackSetting(readToggle(newValue));
    }
    else if (name == "CodeFontSize")
    {
        mc->setCodeFontSize(static_cast<float>(static_cast<double>(newValue)));
    }
    else if (name == "EnableAutosave" || name == "AutosaveInterval")
    {
        // Either key can be the one that changed: its value comes from the argument and its
        // partner's from the settings. Changing the interval while autosave is off therefore does
        // not start the timer.
        const bool enabled = name == "EnableAutosave" ? readToggle(newValue) : readToggle(getSetting("EnableAutosave"));
        const auto interval = name == "AutosaveInterval" ? newValue : getSetting("AutosaveInterval");

        auto& saver = mc->getAutoSaver();

        if (enabled)
            saver.startTimer(AutoSaver::getIntervalMinutes(interval) * 60000);
        else
            saver.stopTimer();
    }
    else if (name == "AudioThreadGuardEnabled")
    {
        mc->getKillStateHandler().setAudioThreadGuardEnabled(readToggle(newValue));
    }
    else if (name == "EnableOptimizations")
    {
        // The new value is not passed on; the change only makes the scripts compile again.
        mc->compileAllScripts();
    }
    else if (name == "EnableDebugMode")
    {
        if (auto* logger = mc->getDebugLoggerIfAlive())
        {
            if (readToggle(newValue))
                logger->startLogging();
            else
                logger->stopLogging();
        }
    }
    else if (name == "MidiChannels")
    {
        const auto index = getMidiChannelNames().indexOf(newValue.toString());

        if (auto* chain = mc->getMainSynthChain())
        {
            MidiChannelFilter filter;
            // The index in the name list is the bit to set, the same layout getDefaultValue()
            // reads: "Channel 3" has index 3 and gives 8, "All channels" gives 1. An unknown name
            // gives 0, no channel.
            filter.restoreFromData(index >= 0 ? (1 << index) : 0);
            chain->setChannelFilter(filter);
        }
    }
    else if (name == "LinkExpansionsToProject")
    {
        const auto company = getSetting("Company").toString();
        const auto product = getSetting("Name").toString();

        // Both names become folder names: nothing that would leave the
        // application data folder.
        if (!ExpansionHandler::isPlainFolderName(company) || !ExpansionHandler::isPlainFolderName(product))
            return;

        const auto folder = Platform::getSpecialFolder(Platform::SpecialFolder::UserApplicationData)
                                .getChildFile(company)
                                .getChildFile(product)
                                .getChildFile("Expansions");

        // Stays an empty File when the setting is off or no expansion handler exists, and is
        // handed to createLinkFile() in that form.
        juce::File target;

        if (readToggle(newValue))
            if (auto* handler = mc->getExpansionHandlerIfAlive())
                target = handler->getExpansionFolder();

        mc->getSampleManager().getProjectHandler().createLinkFile(folder, target);
    }
}

//==============================================================================
juce::File RunaSettings::Data::getGlobalScriptFolder(Processor* p)
{
    if (p == nullptr)
        return {};

    // The controller and the settings manager are the same object, reached by a cross-cast. The
    // settings are null until initialiseSettingsData() has run, so an early caller gets an empty
    // File.
    if (auto* gm = dynamic_cast<GlobalSettingManager*>(p->getMainController()))
        if (auto* settings = gm->getSettingsObject())
            return runasettings_detail::fileFromSetting(settings->getSetting("GlobalScriptPath"));

    return {};
}

juce::File RunaSettings::Data::getFaustFolder() const
{
    return runasettings_detail::fileFromSetting(getSetting("FaustPath"));
}

juce::var RunaSettings::Data::getExtraDefinitionsObject() const
{
    auto* obj = new juce::DynamicObject();
    // Takes ownership of the object by reference counting; the raw pointer stays usable below
    // because result lives until the return.
    juce::var result(obj);

    const auto text = getSetting("ExtraDefinitionsWindows").toString();

    juce::StringArray entries;

    // One separator is chosen for the whole text: commas first, then semicolons, and line breaks
    // only when there is neither. "A=1;B=2" gives two entries, but in "A=1;B=2,C=3" the semicolon
    // stays part of the first value.
    if (text.contains(","))
        entries = juce::StringArray::fromTokens(text, ",", "");
    else if (text.contains(";"))
        entries = juce::StringArray::fromTokens(text, ";", "");
    else
        entries = juce::StringArray::fromLines(text);

    for (const auto& entry : entries)
    {
        if (entry.trim().isEmpty())
            continue;

        // Splits at the first "=" only, so "X=a=b" sets X to "a=b". An entry without "=" becomes a
        // name with an empty value, and one that starts with it has no name and is dropped.
        const auto defName = entry.upToFirstOccurrenceOf("=", false, false).trim();
        const auto value = entry.fromFirstOccurrenceOf("=", false, false).trim();

        if (defName.isNotEmpty())
            obj->setProperty(defName, value);
    }

    // Comes after the entries of the setting, so a definition added through
    // setAdditionalDefinition() replaces one of the same name.
    for (int i = 0; i < additionalDefinitions.size(); ++i)
        obj->setProperty(additionalDefinitions.getAllKeys()[i], additionalDefinitions.getAllValues()[i]);

    return result;
}

juce::String RunaSettings::Data::getExtraDefinitionsText() const
{
    juce::String s;

    // Each entry starts with its own line break, so the result can be appended to existing text as
    // it is; with no definitions it is empty.
    for (int i = 0; i < additionalDefinitions.size(); ++i)
        s << "\n" << additionalDefinitions.getAllKeys()[i] << "=" << additionalDefinitions.getAllValues()[i];

    return s;
}

void RunaSettings::Data::setAdditionalDefinition(const juce::String& name, const juce::String& value)
{
    // Kept beside the settings tree, so neither getSetting() nor the tree's listeners learn of it.
    // Setting the same name again replaces its value.
    additionalDefinitions.set(name, value);
}

juce::String RunaSettings::Data::makeReadableName(const juce::Identifier& id)
{
    return CamelCase::spaceOutWords(id.toString());
}

//==============================================================================
juce::Array<int> RunaSettings::Data::getBufferSizesForDevice(juce::AudioIODevice* device)
{
    if (device == nullptr)
        return {};

    auto sizes = device->getAvailableBufferSizes();

    // A long list is thinned to the common powers of two, but only when the device offers at least
    // three of them; otherwise the full list stays.
    if (sizes.size() > 7)
    {
        juce::Array<int> common;

        for (int s : {64, 128, 256, 512, 1024})
            if (sizes.contains(s))
                common.add(s);

        if (common.size() > 2)
            sizes = common;
    }

    // The thinning may have dropped the size in use or the default, so both are put back before
    // sorting. With 480 samples in use, the thinned list would read 64, 128, 256, 480, 512, 1024.
    sizes.addIfNotAlreadyThere(device->getCurrentBufferSizeSamples());
    sizes.addIfNotAlreadyThere(device->getDefaultBufferSize());
    sizes.sort();

    return sizes;
}

juce::Array<double> RunaSettings::Data::getSampleRatesForDevice(juce::AudioIODevice* device)
{
    if (device == nullptr)
        return {};

    const auto offered = device->getAvailableSampleRates();
    juce::Array<double> rates;

    // Only these rates can be chosen, in rising order. A device that offers none of them gives an
    // empty list, as the rate in use is not added here.
    for (double r : {44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0})
        if (offered.contains(r))
            rates.add(r);

    return rates;
}

juce::String RunaSettings::Data::getChannelPairName(const juce::String& first, const juce::String& second)
{
    // One less than the first name, so the shared start never swallows all of it. An empty first
    // name gives -1 and the search does not run.
    const int maxLength = juce::jmin(first.length() - 1, second.length());
    int common = 0;

    for (int n = maxLength; n > 0; --n)
    {
        if (first.substring(0, n).equalsIgnoreCase(second.substring(0, n)))
        {
            common = n;
            break;
        }
    }

    // Goes back to the last space, so that numbers are not cut apart. "Output 10" and "Output 11"
    // share "Output 1", which shrinks to "Output " and gives "Output 10 + 11" instead of "Output
    // 10 + 1". Names without a shared first word are both kept in full.
    while (common > 0 && !juce::CharacterFunctions::isWhitespace(first[common - 1]))
        --common;

    return first.trim() + " + " + second.substring(common).trim();
}

juce::StringArray RunaSettings::Data::getChannelPairs(juce::AudioIODevice* device)
{
    if (device == nullptr)
        return {};

    const auto names = device->getOutputChannelNames();
    juce::StringArray pairs;

    // Entry n covers channels 2n and 2n + 1, and a last channel without a partner stands alone.
    // applySetting() and getCurrentChannelPair() calculate with these positions, so no entry may
    // be left out or moved.
    for (int i = 0; i < names.size(); i += 2)
    {
        if (i + 1 < names.size())
            pairs.add(getChannelPairName(names[i], names[i + 1]));
        else
            pairs.add(names[i].trim());
    }

    return pairs;
}

juce::String RunaSettings::Data::getCurrentChannelPair(juce::AudioIODevice* device)
{
    if (device == nullptr)
        return {};

    // A pair's higher channel or a last single channel both give its entry.
    const auto highest = device->getActiveOutputChannels().getHighestBit();

    if (highest < 0)
        return {};

    // The division maps both channels of a pair to one entry: bits 2 and 3 give 1, the second
    // pair. When more pairs are active, the highest one is named.
    return getChannelPairs(device)[highest / 2];
}

juce::StringArray RunaSettings::Data::getMidiChannelNames()
{
    // The position of each name is its bit in the channel mask, with "All channels" at 0 and
    // channel n at n. getDefaultValue() and applySetting() both depend on this order.
    juce::StringArray names("All channels");

    for (int i = 1; i <= 16; ++i)
        names.add("Channel " + juce::String(i));

    return names;
}

} // namespace runa
