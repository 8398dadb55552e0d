/*
 * Helpers for preset trees and the sample folder. Tree edits pass a null undo manager, so none of
 * them can be undone.
 */
#include "resources/support/PresetHelpers.h"

#include "core/platform/Platform.h"
#include "frontend/ProjectIdentity.h"
#include "resources/support/XmlFileReader.h"

namespace runa
{

juce::ValueTree createPresetFileTree(const juce::File& presetFile)
{
    // The comparison is case-sensitive: "Lead.preset" is accepted, "Lead.PRESET" is not.
    if (presetFile.getFileExtension() != ".preset" || presetFile.getFileName().startsWithChar('.'))
        return {};

    juce::String error;
    auto xml = XmlFileReader::read(presetFile, error);

    // The reader's error text is dropped here; callers see only an invalid tree, whether the file
    // was absent, too large or malformed.
    if (xml == nullptr)
        return {};

    juce::ValueTree entry("PresetFile");
    entry.setProperty("FileName", presetFile.getFileNameWithoutExtension(), nullptr);

    auto preset = juce::ValueTree::fromXml(*xml);
    entry.setProperty("isDirectory", false, nullptr);
    entry.addChild(preset, -1, nullptr);

    return entry;
}

juce::File getDefaultSampleFolder()
{
    auto folder = Platform::getSpecialFolder(Platform::SpecialFolder::ProgramFiles)
                      .getChildFile(getCompanyName() + "/" + getProductName() + "/Samples");

    if (!folder.isDirectory())
        folder.createDirectory();

    return folder;
}

// parent is a handle to a shared node, so the caller's tree gains the child although it is passed
// by value.
void addChildWithValue(juce::ValueTree parent, const juce::Identifier& type, const juce::var& value)
{
    juce::ValueTree child(type);
    child.setProperty("value", value, nullptr);
    parent.addChild(child, -1, nullptr);
}

} // namespace runa
