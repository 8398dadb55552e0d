#include "dialogs/FileSelector.h"

#include "core/platform/Platform.h"
#include "css/ComponentSelectors.h"
#include "dialogs/MarkdownText.h"
#include "resources/dialogs/DialogUtilities.h"

namespace runa::multipage::factory
{

BetterFileSelector::BetterFileSelector(const juce::String& t, const juce::File& initialFile, bool directory, bool save,
                                       const juce::String& w)
    : FlexboxComponent(simple_css::Selector(simple_css::SelectorType::Class, "fileselector")), currentFile(initialFile),
      startFile(initialFile), title(t), wildcard(w), directoryMode(directory), saveMode(save)
{
    simple_css::writeInlineStyleDefault(*this, "display: flex; gap: 10px; height: auto; flex-grow: 1;");
    simple_css::writeInlineStyleDefault(editor, "flex-grow: 1; height: 100%;");
    editor.setTextToShowWhenEmpty(directory ? "No folder selected" : "No file selected",
                                  editor.findColour(juce::TextEditor::textColourId).withAlpha(0.3f));

    if (initialFile != juce::File())
        editor.setText(initialFile.getFullPathName(), juce::dontSendNotification);

    addFlexItem(editor);
    addFlexItem(browseButton);
    browseButton.onClick = [this] { browse(); };
}

BetterFileSelector::~BetterFileSelector() = default;

void BetterFileSelector::browse()
{
    using Kind = DialogPresenter::ChooserKind;
    const auto kind = directoryMode ? Kind::Folder : (saveMode ? Kind::SaveFile : Kind::LoadFile);
    auto& presenter = DialogPresenter::getCurrent();

    const auto f = startFile != juce::File() ? presenter.chooseFileIn(kind, title, startFile, wildcard)
                                             : presenter.chooseFile(kind, title, wildcard);

    if (f == juce::File())
        return;

    setCurrentFile(f);
    startFile = f;
    fileBroadcaster.sendMessage(juce::sendNotificationSync, f);
}

void BetterFileSelector::setCurrentFile(const juce::File& f)
{
    currentFile = f;
    editor.setText(f.getFullPathName(), juce::dontSendNotification);
}

//==============================================================================

BetterFileSelector* FileSelector::createFileComponent(const juce::var& obj)
{
    const bool directory = static_cast<bool>(obj.getProperty("Directory", false));
    auto title = obj.getProperty("Text", "").toString();

    if (title.isEmpty())
        title = directory ? "Directory" : "File";

    return new BetterFileSelector(title, {}, directory, static_cast<bool>(obj.getProperty("SaveFile", false)),
                                  obj.getProperty("Wildcard", "").toString());
}

juce::File FileSelector::getSpecialLocation(int index)
{
    using L = juce::File::SpecialLocationType;

    // the numbering holds the Windows-only folders, which are missing here
    static const std::pair<int, L> locations[] = {{0, L::userHomeDirectory},
                                                  {1, L::userDocumentsDirectory},
                                                  {2, L::userDesktopDirectory},
                                                  {3, L::userMusicDirectory},
                                                  {4, L::userMoviesDirectory},
                                                  {5, L::userPicturesDirectory},
                                                  {6, L::userApplicationDataDirectory},
                                                  {7, L::commonApplicationDataDirectory},
                                                  {8, L::commonDocumentsDirectory},
                                                  {9, L::tempDirectory},
                                                  {10, L::currentExecutableFile},
                                                  {11, L::currentApplicationFile},
                                                  {12, L::invokedExecutableFile},
                                                  {13, L::hostApplicationPath},
                                                  {15, L::globalApplicationsDirectory}};

    for (const auto& [number, location] : locations)
        if (number == index)
            return juce::File::getSpecialLocation(location);

    return {};
}

juce::File FileSelector::getInitialFile(const juce::var& value) const
{
    if (value.isString())
        return Platform::getAbsoluteFile(MarkdownText::replaceVariables(value.toString(), rootDialog.getState()));

    if (value.isInt() || value.isInt64())
        return getSpecialLocation(static_cast<int>(value));

    return {};
}

FileSelector::FileSelector(Dialog& d, int width, const juce::var& obj)
    : LabelledComponent(d, width, obj, createFileComponent(obj)), fileSelector(getComponent<BetterFileSelector>())
{
    d.stateWatcher.registerComponentToUpdate(&fileSelector.editor);

    fileSelector.fileBroadcaster.addListener(
        *this,
        [](FileSelector& fs, const juce::File& f)
        {
            fs.writeState(f.getFullPathName());
            fs.callOnValueChange("submit");
        },
        false);

    isDirectory = static_cast<bool>(obj.getProperty("Directory", false));
    setSize(width, 32);
    resized();
}

FileSelector::~FileSelector()
{
    fileSelector.fileBroadcaster.removeListener(this);
    masterReference.clear();
}

void FileSelector::postInit()
{
    LabelledComponent::postInit();

    fileSelector.editor.setFont(Dialog::getDefaultFontAndColour(this).first);
    fileSelector.editor.setIndents(8, 8);
    loadValue();
}

void FileSelector::loadValue()
{
    const auto f = getInitialFile(getValueFromGlobalState());

    if (f != fileSelector.currentFile)
    {
        fileSelector.setCurrentFile(f);
        fileSelector.startFile = f;
    }
}

juce::Result FileSelector::checkGlobalState(const juce::var&)
{
    auto f = fileSelector.currentFile;
    const auto typed = fileSelector.editor.getText().trim();

    // a path typed over the chosen one wins
    if (typed.isNotEmpty() && typed != f.getFullPathName())
        f = Platform::getAbsoluteFile(typed);

    if (isDirectory && f != juce::File() && !f.isDirectory() && !f.isRoot())
        f.createDirectory();

    const bool valid = f != juce::File() && !f.isRoot() && f.exists();

    if (valid)
    {
        writeState(f.getFullPathName());
        return juce::Result::ok();
    }

    if (!required)
        return juce::Result::ok();

    if (static_cast<bool>(infoObject.getProperty("SaveFile", false)) && f != juce::File())
        return juce::Result::ok();

    return juce::Result::fail(juce::String("You need to select a ") + (isDirectory ? "directory" : "file"));
}

} // namespace runa::multipage::factory
