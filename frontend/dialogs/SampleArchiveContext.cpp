/*
 * Supplies the default answers for the sample-archive dialogs: identity from the project's free
 * functions, the desktop from the platform layer, and message boxes and choosers from JUCE. An
 * implementation of the interface can override each of them.
 */
#include "frontend/dialogs/SampleArchiveContext.h"

#include "core/platform/Platform.h"
#include "frontend/ProjectIdentity.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

SampleArchiveContext::~SampleArchiveContext() = default;

juce::String SampleArchiveContext::getProductName() const
{
    // The namespace qualifier is needed: a plain getProductName() would find this member first and
    // call itself without end.
    return runa::getProductName();
}

juce::String SampleArchiveContext::getCompanyName() const
{
    return runa::getCompanyName();
}

juce::String SampleArchiveContext::getProductVersion() const
{
    return runa::getProductVersion();
}

juce::File SampleArchiveContext::getDesktopFolder() const
{
    return Platform::getSpecialFolder(Platform::SpecialFolder::UserDesktop);
}

void SampleArchiveContext::showMessage(const juce::String& title, const juce::String& text, MessageIcon icon)
{
    // JUCE has no separate error icon, so Error shares the warning icon with Warning.
    const auto type = icon == MessageIcon::Warning    ? juce::MessageBoxIconType::WarningIcon
                      : icon == MessageIcon::Question ? juce::MessageBoxIconType::QuestionIcon
                      : icon == MessageIcon::Error    ? juce::MessageBoxIconType::WarningIcon
                                                      : juce::MessageBoxIconType::InfoIcon;

    juce::AlertWindow::showMessageBox(type, title, text);
}

juce::File SampleArchiveContext::chooseFile(const juce::String& title, const juce::File& startFolder,
                                            const juce::String& pattern)
{
    juce::FileChooser chooser(title, startFolder, pattern);

    // Blocks in a modal loop until the user closes the chooser; cancelling falls through to the
    // null File.
    if (chooser.browseForFileToOpen())
        return chooser.getResult();

    return {};
}

juce::File SampleArchiveContext::chooseFolder(const juce::String& title, const juce::File& startFolder)
{
    juce::FileChooser chooser(title, startFolder);

    if (chooser.browseForDirectory())
        return chooser.getResult();

    return {};
}

} // namespace runa
