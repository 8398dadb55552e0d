#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>

namespace runa
{

class Expansion;
class MainController;
class ModulatorSynthChain;

/** The user-preset files: ".preset" XML files below the user-preset folder,
    the list tree of a folder of them and the factory-preset install.

    Preset file names and the "FileName" values of preset list trees come
    from outside: none of them may lead out of the folder they are meant for.
*/
namespace UserPresetHelpers
{

/** Lets the user-preset handler build and save presets through this toolbox
    (its undoable load and its delayed save). */
void installPresetFileFunctions();

/** The "Preset" tree of the current state; invalid without a front
    interface script processor. */
juce::ValueTree createUserPreset(ModulatorSynthChain* chain);

/** Writes the current state as a preset file. The target must lie inside the
    user-preset folder. An existing file is replaced only after the question
    on the message thread was answered with yes (elsewhere without asking),
    keeping its notes and tags; the new text goes into a temporary file in the
    same folder that replaces the old file only once it was written
    completely. With notify the file becomes the current one and the preset
    list change is announced. onPresetSaved is told only when a file was
    written. Returns whether it was. */
bool saveUserPreset(ModulatorSynthChain* chain, const juce::String& targetFile,
                    juce::NotificationType notify = juce::sendNotification);

/** Logs the load and asks the user-preset handler to load the file with undo. */
void loadUserPreset(ModulatorSynthChain* chain, const juce::File& fileToLoad);

/** The list tree of the user-preset folder (or of the expansion's, when one
    is given): "UserPresets" with a "Bank" per sub-folder (its "Category"
    folders, then its presets), then the presets directly in the folder. */
juce::ValueTree collectAllUserPresets(ModulatorSynthChain* chain, Expansion* expansion = nullptr);

/** The same for any folder. */
juce::ValueTree collectAllUserPresetsInFolder(const juce::File& presetFolder);

/** A "PresetFile" entry of the file: "FileName", "isDirectory" false and the
    file's root tree; invalid for hidden files, other extensions and files
    that do not parse. */
juce::ValueTree createPresetEntry(const juce::File& presetFile);

/** Writes a list tree out as folders and ".preset" files below folder. A node
    whose "FileName" is no plain single name (empty, "." or "..", a
    separator, a drive or a control character) is skipped with everything
    below it; the result names the skipped ones. */
juce::Result extractUserPresets(const juce::ValueTree& presetList, const juce::File& folder);

/** Writes one entry's preset file into folder; false when its name is
    refused or the file could not be written. */
bool writePresetEntry(const juce::ValueTree& presetEntry, const juce::File& folder);

/** Creates the user-preset folder and extracts the factory presets (a zstd
    frame of a list tree) into it, only when that folder does not exist yet. */
void installFactoryPresets(const void* data, std::size_t numBytes);

/** The product version. */
juce::String getCurrentPresetVersion();

/** Whether a preset of this version can be loaded: neither the project's
    major nor its minor number is greater than the preset's. A missing or
    unreadable preset version fails. */
bool checkPresetVersion(const juce::XmlElement& presetRoot);

/** Sets the file's "Version" to the product version when it differs and
    writes it back; true when it did. */
bool updatePresetVersion(const juce::File& presetFile);

/** Sets "RequiredExpansions" as createUserPreset() does: the names of the
    listed expansions in use, each followed by ";"; nothing when none is in
    use or the expansion handler is disabled. */
void addRequiredExpansions(MainController& mc, juce::ValueTree& preset);

/** The required expansions of the tree that are not installed (blank names
    and duplicates, without regard to case, dropped); empty while the
    expansion handler is disabled. */
juce::StringArray getMissingRequiredExpansions(MainController& mc, const juce::ValueTree& preset);

/** The file's "RequiredExpansions" split at ";"; empty when it does not parse. */
juce::StringArray getRequiredExpansionsFromFile(const juce::File& presetFile);

} // namespace UserPresetHelpers

} // namespace runa
