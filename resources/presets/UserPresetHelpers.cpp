/*
 * Builds the user-preset tree from the running state, stores it as an XML file and turns whole
 * folders of such files into list trees and back. A save runs from the path check through
 * createUserPreset() and the XML text to a temporary file that takes the target's place. Listing
 * wraps each parsed file in an entry through createPresetEntry(); extractUserPresets() walks such
 * a list and hands its file entries to writePresetEntry(). The factory install feeds an unpacked
 * list into that same walk.
 */
#include "resources/presets/UserPresetHelpers.h"

#include "core/compression/ZCompressor.h"
#include "core/logging/DebugLogger.h"
#include "core/platform/Platform.h"
#include "core/util/SemanticVersion.h"
#include "frontend/MacroSettings.h"
#include "frontend/MainController.h"
#include "frontend/ProjectIdentity.h"
#include "frontend/UserPresetHandler.h"
#include "modules/synth/ModulatorSynthChain.h"
#include "resources/dialogs/DialogUtilities.h"
#include "resources/expansions/ExpansionHandler.h"
#include "resources/files/FrontendHandler.h"
#include "resources/support/XmlFileReader.h"

namespace runa
{

namespace userpresethelpers_detail
{

const juce::String presetExtension(".preset");

/** The text goes into a hidden temporary file next to the target, which then
    replaces the target; the target stays as it was when anything fails. */
bool replaceFileSafely(const juce::File& target, const juce::String& text)
{
    // The temporary file is created beside the target, so the folder has to exist already. Nothing
    // here creates it, and a save into a sub-folder that is not there fails.
    if (!target.getParentDirectory().isDirectory())
        return false;

    // On an early return the destructor deletes the temporary file, so a failed write leaves the
    // preset folder as it was.
    juce::TemporaryFile temp(target, juce::TemporaryFile::useHiddenFile);

    {
        // The inner scope closes the stream before the replacement below, because Windows does not
        // normally move a file that is still open.
        juce::FileOutputStream out(temp.getFile());

        if (!out.openedOk())
            return false;

        if (!out.writeText(text, false, false, "\n"))
            return false;

        // Writes are buffered: without the flush an error such as a full disk could still be
        // pending when the status is checked, and a cut-off file would replace a good one.
        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    return temp.overwriteTargetFileWithTemporary();
}

bool writeXmlSafely(const juce::XmlElement& xml, const juce::File& target)
{
    return replaceFileSafely(target, xml.toString(XmlFileReader::getWriteFormat()));
}

// Missing and malformed files both come back as null. The error text is dropped, so callers cannot
// tell the two apart.
std::unique_ptr<juce::XmlElement> readPresetXml(const juce::File& f)
{
    juce::String error;
    return XmlFileReader::read(f, error);
}

/** No component of the path is "..": the path cannot climb out of a folder
    it was built in. */
bool hasNoParentReference(const juce::String& path)
{
    // Both separators split the path, so "Bank/../x" yields "Bank", ".." and "x" and is refused,
    // while "a..b" is one token and passes.
    for (const auto& part : juce::StringArray::fromTokens(path, "/\\", ""))
        if (part == "..")
            return false;

    return true;
}

/** The target of a save: an absolute path below the user-preset folder. */
bool isInsideUserPresetFolder(const juce::String& path)
{
    // These text checks come before a juce::File is made from the path, as juce::File expects an
    // absolute path.
    if (path.isEmpty() || !path.startsWithChar('/') || !hasNoParentReference(path) || path.containsChar('\\') ||
        path.containsChar(0))
        return false;

    // isAChildOf() is false for the folder itself, so the root cannot be a target. An empty root
    // refuses every save.
    const auto root = FrontendHandler::getUserPresetDirectory();
    return root != juce::File() && juce::File(path).isAChildOf(root);
}

juce::StringArray readTags(const juce::XmlElement& root)
{
    // "warm;;pad;" gives "warm" and "pad": empty and blank pieces are dropped before the tags are
    // joined with ";" again on a save.
    auto tags = juce::StringArray::fromTokens(root.getStringAttribute("Tags"), ";", "");
    tags.removeEmptyStrings();
    return tags;
}

void appendState(MainController::UserPresetHandler& handler, juce::ValueTree& preset, const juce::Identifier& id)
{
    handler.saveStateManager(preset, id);
}

juce::ValueTree createDirectoryNode(const juce::Identifier& type, const juce::File& folder)
{
    juce::ValueTree node(type);
    node.setProperty("FileName", folder.getFileNameWithoutExtension(), nullptr);
    node.setProperty("isDirectory", true, nullptr);
    return node;
}

void addPresetEntries(juce::ValueTree& parent, const juce::File& folder)
{
    // The search stays in this one folder. Files that createPresetEntry() turns down are left out
    // without a message.
    for (const auto& f : folder.findChildFiles(juce::File::findFiles, false, "*.preset"))
    {
        auto entry = UserPresetHelpers::createPresetEntry(f);

        if (entry.isValid())
            parent.appendChild(entry, nullptr);
    }
}

juce::Array<juce::File> findFolders(const juce::File& folder)
{
    return folder.findChildFiles(juce::File::findDirectories, false, "*");
}

} // namespace userpresethelpers_detail

namespace UserPresetHelpers
{

void installPresetFileFunctions()
{
    // Both callbacks look up the main synth chain when they run, not when they are installed, so
    // no controller is needed at this point.
    MainController::UserPresetHandler::setPresetFileFunctions(
        [](MainController& mc) { return createUserPreset(mc.getMainSynthChain()); },
        [](MainController& mc, const juce::File& f, bool notify)
        {
            saveUserPreset(mc.getMainSynthChain(), f.getFullPathName(),
                           notify ? juce::sendNotification : juce::dontSendNotification);
        });
}

juce::ValueTree createUserPreset(ModulatorSynthChain* chain)
{
    using namespace userpresethelpers_detail;
    using Handler = MainController::UserPresetHandler;

    if (chain == nullptr || chain->getMainController() == nullptr)
        return {};

    auto* mc = chain->getMainController();

    // the iterator lock is held only while the tree is searched
    auto* front = Handler::FrontInterfaceContent::findFrontInterfaceProcessor(chain);
    // A search without a result and a processor of another type both end as null here, since
    // dynamic_cast passes null through. Once content is known to be valid, front is too.
    auto* content = dynamic_cast<Handler::FrontInterfaceContent*>(front);

    if (content == nullptr)
        return {};

    auto& handler = mc->getUserPresetHandler();
    juce::ValueTree preset("Preset");

    // A custom model supplies its own data in place of the interface content; the two are not
    // stored together.
    if (handler.isUsingCustomUserPresetModel())
    {
        appendState(handler, preset, Handler::idCustomJSON);
    }
    else
    {
        auto contentTree = content->exportContentAsValueTree();

        if (contentTree.isValid())
        {
            contentTree.setProperty("Processor", front->getId(), nullptr);
            preset.appendChild(contentTree, nullptr);
        }
    }

    appendState(handler, preset, Handler::idModules);
    appendState(handler, preset, Handler::idMidiAutomation);
    appendState(handler, preset, Handler::idMPEData);

    // This stamp is what checkPresetVersion() and updatePresetVersion() later compare with the
    // product version.
    preset.setProperty("Version", getCurrentPresetVersion(), nullptr);
    addRequiredExpansions(*mc, preset);

    // The chain adds its macros only while front-end macros are enabled; otherwise saveMacros() is
    // not called for the preset.
    if (mc->getMacroSettings().areFrontEndMacrosEnabled())
        chain->saveMacros(preset);

    appendState(handler, preset, Handler::idAdditionalStates);
    return preset;
}

bool saveUserPreset(ModulatorSynthChain* chain, const juce::String& targetFile, juce::NotificationType notify)
{
    using namespace userpresethelpers_detail;

    if (chain == nullptr || chain->getMainController() == nullptr)
        return false;

    auto* mc = chain->getMainController();

    // a name from outside never picks a file elsewhere
    if (!isInsideUserPresetFolder(targetFile))
    {
        if (auto* logger = mc->getDebugLoggerIfAlive())
            logger->logStringMessage("Refused to save a user preset outside the user-preset folder\n");

        return false;
    }

    const juce::File file(targetFile);

    if (file.exists() && !file.existsAsFile())
        return false; // a folder of that name

    juce::String notes;
    juce::StringArray tags;

    // Notes and tags are not set by createUserPreset(), so they have to be fetched from the old
    // file before it is replaced. An old file that does not parse yields none, and the save goes
    // on.
    if (file.existsAsFile())
    {
        // off the message thread nobody is asked: the old file is replaced
        if (!askYesNoIfOnMessageThread("Confirm overwrite",
                                       "Do you want to overwrite the preset (Press cancel to create a new user preset?",
                                       true, static_cast<int>(MessageIconType::Question)))
            return false;

        if (auto old = readPresetXml(file))
        {
            notes = old->getStringAttribute("Notes");
            tags = readTags(*old);
        }
    }

    // The state is captured after the question, so the file holds what is set once the user has
    // answered, and a refusal skips the work.
    auto preset = createUserPreset(chain);

    if (!preset.isValid())
        return false;

    if (notes.isNotEmpty())
        preset.setProperty("Notes", notes, nullptr);

    if (!tags.isEmpty())
        preset.setProperty("Tags", tags.joinIntoString(";"), nullptr);

    auto xml = preset.createXml();

    // Nothing has been announced up to here, so a failed write leaves the handler's current file
    // as it was.
    if (xml == nullptr || !writeXmlSafely(*xml, file))
    {
        if (auto* logger = mc->getDebugLoggerIfAlive())
            logger->logStringMessage("The user preset " + file.getFileNameWithoutExtension() +
                                     " could not be written\n");

        return false;
    }

    auto& handler = mc->getUserPresetHandler();

    // The current file is set before the list change is announced, so that whoever reacts to the
    // announcement already finds the new preset as the current one.
    if (notify != juce::dontSendNotification)
    {
        handler.setCurrentlyLoadedFile(file);
        handler.announcePresetListChange();
    }

    // Sent with and without notify, which governs just the current file and the list announcement.
    handler.announcePresetSaved();
    return true;
}

void loadUserPreset(ModulatorSynthChain* chain, const juce::File& fileToLoad)
{
    if (chain == nullptr || chain->getMainController() == nullptr)
        return;

    auto* mc = chain->getMainController();

    if (auto* logger = mc->getDebugLoggerIfAlive())
        logger->logStringMessage("### Loading user preset " + fileToLoad.getFileNameWithoutExtension() + "\n");

    mc->getUserPresetHandler().loadUserPreset(fileToLoad, true);
}

// The chain is not used; the expansion alone decides which folder is listed.
juce::ValueTree collectAllUserPresets(ModulatorSynthChain*, Expansion* expansion)
{
    if (expansion != nullptr)
        return collectAllUserPresetsInFolder(expansion->getSubDirectory(FileHandlerBase::UserPresets));

    return collectAllUserPresetsInFolder(FrontendHandler::getUserPresetDirectory());
}

// The depth is fixed at two folder levels: files in Bank/Category are found, but a folder below a
// category is not looked into. Empty folders still get a node, so extracting the list creates them
// again. A path that is no folder gives an empty but valid list.
juce::ValueTree collectAllUserPresetsInFolder(const juce::File& presetFolder)
{
    using namespace userpresethelpers_detail;

    juce::ValueTree list("UserPresets");

    if (!presetFolder.isDirectory())
        return list;

    for (const auto& bankFolder : findFolders(presetFolder))
    {
        auto bank = createDirectoryNode("Bank", bankFolder);

        for (const auto& categoryFolder : findFolders(bankFolder))
        {
            auto category = createDirectoryNode("Category", categoryFolder);
            addPresetEntries(category, categoryFolder);
            bank.appendChild(category, nullptr);
        }

        addPresetEntries(bank, bankFolder);
        list.appendChild(bank, nullptr);
    }

    addPresetEntries(list, presetFolder);
    return list;
}

juce::ValueTree createPresetEntry(const juce::File& presetFile)
{
    using namespace userpresethelpers_detail;

    // Turning down names with a leading dot also keeps out the hidden temporary file that
    // replaceFileSafely() puts into the same folder during a save.
    if (!presetFile.existsAsFile() || !presetFile.hasFileExtension(presetExtension) ||
        presetFile.getFileName().startsWithChar('.'))
        return {};

    auto xml = readPresetXml(presetFile);

    if (xml == nullptr)
        return {};

    auto root = juce::ValueTree::fromXml(*xml);

    if (!root.isValid())
        return {};

    juce::ValueTree entry("PresetFile");
    entry.setProperty("FileName", presetFile.getFileNameWithoutExtension(), nullptr);
    entry.setProperty("isDirectory", false, nullptr);
    // writePresetEntry() reads the preset back as child 0, so the root has to stay the first
    // child.
    entry.appendChild(root, nullptr);
    return entry;
}

juce::Result extractUserPresets(const juce::ValueTree& presetList, const juce::File& folder)
{
    juce::StringArray refused;

    // A node that fails does not stop the walk: its siblings are still written.
    for (const auto& child : presetList)
    {
        const auto name = child["FileName"].toString();

        // A node without "isDirectory" reads as false here and is handled as a preset file.
        if (static_cast<bool>(child["isDirectory"]))
        {
            if (name.isEmpty())
                continue;

            // Checked before getChildFile(), which would resolve ".." or an absolute path to a
            // place outside the folder.
            if (!Platform::isPlainFileName(name))
            {
                refused.add(name);
                continue;
            }

            auto subFolder = folder.getChildFile(name);

            // createDirectory() also succeeds for a folder that is already there, so a list can be
            // merged into existing banks.
            if (!subFolder.isAChildOf(folder) || !subFolder.createDirectory().wasOk())
            {
                refused.add(name);
                continue;
            }

            // The recursion takes subFolder as its new limit. What it skipped comes back as one
            // message and joins the list here.
            const auto r = extractUserPresets(child, subFolder);

            if (r.failed())
                refused.add(r.getErrorMessage());
        }
        else if (!writePresetEntry(child, folder))
        {
            refused.add(name);
        }
    }

    if (refused.isEmpty())
        return juce::Result::ok();

    return juce::Result::fail("Skipped user presets: " + refused.joinIntoString(", "));
}

bool writePresetEntry(const juce::ValueTree& presetEntry, const juce::File& folder)
{
    using namespace userpresethelpers_detail;

    const auto name = presetEntry["FileName"].toString();

    if (!Platform::isPlainFileName(name))
        return false;

    // The extension is appended, not exchanged, so "Pad 1.5" becomes "Pad 1.5.preset" and keeps
    // its own dot.
    const auto target = folder.getChildFile(name + presetExtension);

    if (!target.isAChildOf(folder))
        return false;

    const auto root = presetEntry.getChild(0);

    if (!root.isValid())
        return false;

    // An existing preset of that name is replaced without a question.
    return target.replaceWithText(root.toXmlString(), false, false, "\n");
}

void installFactoryPresets(const void* data, std::size_t numBytes)
{
    const auto folder = FrontendHandler::getUserPresetDirectory();

    // installed once per user: an existing folder stays as it is, even empty
    if (folder == juce::File() || folder.isDirectory())
        return;

    // The folder is created before the data is looked at, so a call without factory data still
    // leaves an empty user-preset folder, which later calls take as installed.
    if (!folder.createDirectory().wasOk())
        return;

    if (data == nullptr || numBytes == 0)
        return;

    juce::MemoryBlock block(data, numBytes);
    juce::ValueTree list;

    zstd::ZCompressor<UserPresetDictionaryProvider> compressor(1, 19);

    if (compressor.expand(block, list).failed() || !list.isValid())
        return;

    extractUserPresets(list, folder);
}

juce::String getCurrentPresetVersion()
{
    return getProductVersion();
}

bool checkPresetVersion(const juce::XmlElement& presetRoot)
{
    using namespace userpresethelpers_detail;

    const auto project = SemanticVersion::parse(getCurrentPresetVersion());
    const auto presetVersionText = presetRoot.getStringAttribute("Version");

    if (!project.valid)
    {
        showMessageWithIcon("Invalid Preset Version", "The preset Version " + presetVersionText + " is not valid",
                            static_cast<int>(MessageIconType::Error));
        return false;
    }

    // a missing or unreadable version counts as 0.0.0
    const auto preset = SemanticVersion::parse(presetVersionText);
    const int presetMajor = preset.valid ? preset.major : 0;
    const int presetMinor = preset.valid ? preset.minor : 0;

    // The third number is not compared. With project 1.2.5 a preset 1.2.0 passes (2 <= 2 and 1 <=
    // 1), while a preset 1.1.9 fails because 2 <= 1 is false.
    return project.minor <= presetMinor && project.major <= presetMajor;
}

bool updatePresetVersion(const juce::File& presetFile)
{
    using namespace userpresethelpers_detail;

    auto xml = readPresetXml(presetFile);

    if (xml == nullptr)
        return false;

    const auto current = getCurrentPresetVersion();

    // Equal versions return before the write, so an up-to-date file is not touched. False
    // therefore covers this case as well as an unreadable file and a failed write.
    if (xml->getStringAttribute("Version") == current)
        return false;

    xml->setAttribute("Version", current);
    return writeXmlSafely(*xml, presetFile);
}

void addRequiredExpansions(MainController& mc, juce::ValueTree& preset)
{
    auto* expansions = mc.getExpansionHandlerIfAlive();

    if (expansions == nullptr || !expansions->isEnabled())
        return;

    juce::String names;

    // With "A" and "B" in use the text becomes "A;B;". getMissingRequiredExpansions() drops the
    // empty piece after the last separator.
    for (int i = 0; i < expansions->getNumExpansions(); ++i)
        if (auto* e = expansions->getExpansion(i); e != nullptr && e->isInUse())
            names << e->getName() << ";";

    if (names.isNotEmpty())
        preset.setProperty("RequiredExpansions", names, nullptr);
}

juce::StringArray getMissingRequiredExpansions(MainController& mc, const juce::ValueTree& preset)
{
    auto* expansions = mc.getExpansionHandlerIfAlive();

    // without an enabled expansion handler nothing is missing
    if (expansions == nullptr || !expansions->isEnabled())
        return {};

    // A tree without the property gives an empty string and so an empty list. "A;a;;B" is cut down
    // to "A" and "B".
    auto required = juce::StringArray::fromTokens(preset.getProperty("RequiredExpansions").toString(), ";", "");
    required.removeEmptyStrings(true);
    required.removeDuplicates(true);

    juce::StringArray missing;

    for (const auto& name : required)
        if (expansions->getExpansionFromName(name) == nullptr)
            missing.add(name);

    return missing;
}

juce::StringArray getRequiredExpansionsFromFile(const juce::File& presetFile)
{
    auto xml = userpresethelpers_detail::readPresetXml(presetFile);

    if (xml == nullptr)
        return {};

    // The pieces are returned as they were split: the stored form "A;B;" gives "A", "B" and an
    // empty string at the end.
    return juce::StringArray::fromTokens(xml->getStringAttribute("RequiredExpansions"), ";", "");
}

} // namespace UserPresetHelpers

} // namespace runa
