/*
 * Lets the user type or browse for a path and keeps that path in the dialog state. One component
 * holds the current file, the editor and the button; an element wraps it and listens to its
 * broadcaster. A choice or a Return key press goes through setCurrentFile(), whose asynchronous
 * message makes the element write the state and run its callback. In the other direction
 * loadValue() turns the stored value into a file and shows it silently, so loading causes no
 * write. checkGlobalState() has the last word, because it also accepts text that was typed without
 * pressing Return.
 */
#include "dialogs/FileSelector.h"

#include "core/platform/Platform.h"
#include "core/util/StoredNumber.h"
#include "css/ComponentSelectors.h"
#include "dialogs/MarkdownText.h"
#include "dialogs/PropertyIds.h"
#include "resources/dialogs/DialogUtilities.h"

namespace runa::multipage::factory
{

namespace
{

// A folder that does not exist yet counts as empty, since isDirectory() is false for it. Hidden
// details aside, one file or one subfolder is enough to make the result true.
bool hasChildren(const juce::File& folder)
{
    return folder.isDirectory() && folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories) > 0;
}

} // namespace

BetterFileSelector::BetterFileSelector(const juce::String& name, const juce::File& initialFile, bool directory,
                                       bool save, const juce::String& w)
    : FlexboxComponent(simple_css::Selector(simple_css::SelectorType::Class, "fileselector")), currentFile(initialFile),
      wildcard(w), directoryMode(directory), saveMode(save)
{
    setName(name);
    simple_css::writeInlineStyleDefault(*this, "display: flex; gap: 10px; height: auto; flex-grow: 1;");
    simple_css::writeInlineStyleDefault(editor, "flex-grow: 1; height: 100%;");
    editor.setMultiLine(false);
    editor.setTextToShowWhenEmpty(directory ? "No folder selected" : "No file selected",
                                  juce::Colours::black.withAlpha(0.3f));

    // The initial path is shown without a notification, so constructing the component never
    // announces a file.
    if (initialFile != juce::File())
        editor.setText(initialFile.getFullPathName(), juce::dontSendNotification);

    addFlexItem(editor);
    addFlexItem(browseButton);
    editor.addListener(this);
    browseButton.onClick = [this] { browse(); };
}

BetterFileSelector::~BetterFileSelector()
{
    editor.removeListener(this);
}

// Repeats the chooser until there is an answer to return: a cancelled chooser gives an empty file,
// and opening mode takes any folder. In save mode a folder with content needs the extra
// confirmation; declining it opens the chooser again instead of cancelling the whole browse.
juce::File BetterFileSelector::chooseFolder()
{
    auto& presenter = DialogPresenter::getCurrent();

    for (;;)
    {
        // The chooser starts at the current file when there is one and otherwise leaves the
        // starting place to the presenter.
        const auto f = currentFile != juce::File()
                           ? presenter.chooseFileIn(DialogPresenter::ChooserKind::Folder, "Select directory",
                                                    currentFile, wildcard)
                           : presenter.chooseFile(DialogPresenter::ChooserKind::Folder, "Select directory", wildcard);

        // a folder that already holds something is only taken for saving when confirmed
        if (f == juce::File() || !saveMode || !hasChildren(f) ||
            presenter.askOkCancel("Use existing directory",
                                  "The directory you've selected is not empty. Press OK to continue anyway or cancel "
                                  "to choose an empty directory"))
            return f;
    }
}

void BetterFileSelector::browse()
{
    if (directoryMode)
    {
        const auto f = chooseFolder();

        // Choosing the current folder again is not announced. The file branch below has no such
        // test, so picking the same file twice announces it twice.
        if (f != juce::File() && f != currentFile)
            setCurrentFile(f, juce::sendNotificationAsync);
    }
    else
    {
        using Kind = DialogPresenter::ChooserKind;
        const auto kind = saveMode ? Kind::SaveFile : Kind::LoadFile;
        const juce::String title = saveMode ? "Select file to save" : "Select file to open";
        auto& presenter = DialogPresenter::getCurrent();

        const auto f = currentFile != juce::File() ? presenter.chooseFileIn(kind, title, currentFile, wildcard)
                                                   : presenter.chooseFile(kind, title, wildcard);

        if (f != juce::File())
            setCurrentFile(f, juce::sendNotificationAsync);
    }

    focusDialog();
}

// Any type other than dontSendNotification is delivered asynchronously, even a synchronous one, so
// listeners run after the caller has returned. The editor is updated silently because the
// broadcaster is the only channel that announces a file.
void BetterFileSelector::setCurrentFile(const juce::File& f, juce::NotificationType n)
{
    currentFile = f;
    editor.setText(f.getFullPathName(), juce::dontSendNotification);

    if (n != juce::dontSendNotification)
        fileBroadcaster.sendMessage(juce::sendNotificationAsync, f);
}

void BetterFileSelector::textEditorReturnKeyPressed(juce::TextEditor&)
{
    const auto text = editor.getText().trim();

    // Clearing the text and pressing Return announces an empty file, which makes the owning
    // element store an empty path. Text that gives no absolute file changes nothing here and stays
    // visible in the editor.
    if (text.isEmpty())
        setCurrentFile({}, juce::sendNotificationAsync);
    else if (const auto f = Platform::getAbsoluteFile(text); f != juce::File())
        setCurrentFile(f, juce::sendNotificationAsync);

    focusDialog();
}

void BetterFileSelector::focusDialog()
{
    if (auto* d = findParentComponentOfClass<Dialog>(); d != nullptr && d->isShowing())
        d->grabKeyboardFocus();
}

//==============================================================================

BetterFileSelector* FileSelector::createFileComponent(const juce::var& obj)
{
    const bool directory = static_cast<bool>(obj.getProperty("Directory", false));
    auto title = obj.getProperty("Text", "").toString();

    // The title becomes the component name, so an element without text is still named after what
    // it picks.
    if (title.isEmpty())
        title = directory ? "Directory" : "File";

    return new BetterFileSelector(title, {}, directory, static_cast<bool>(obj.getProperty("SaveFile", false)),
                                  obj.getProperty("Wildcard", "").toString());
}

// The numbers are spelled out instead of casting the index to the enum, so a stored number means
// the same folder on each platform. Index 9 gives the temporary folder, while 14 is not in the
// table and gives an empty file, as does -1.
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

// The type of the value decides, not its look: the number 2 gives the desktop folder, but the text
// "2" is handled as a path. Variables are replaced before the path is tested, so a path may begin
// with one.
juce::File FileSelector::getInitialFile(const juce::var& value) const
{
    if (value.isString())
        return Platform::getAbsoluteFile(MarkdownText::replaceVariables(value.toString(), rootDialog.getState()));

    if (value.isInt() || value.isInt64())
        return getSpecialLocation(StoredNumber::toInt(value));

    return {};
}

FileSelector::FileSelector(Dialog& d, int width, const juce::var& obj)
    : LabelledComponent(d, width, obj, createFileComponent(obj)), fileSelector(getComponent<BetterFileSelector>())
{
    // The base class receives the new component before this class's members are set up, so the
    // reference is fetched from the base and the creating function is static.
    d.stateWatcher.registerComponentToUpdate(&fileSelector.editor);

    fileSelector.fileBroadcaster.addListener(
        *this,
        [](FileSelector& fs, const juce::File& f)
        {
            // The state is written before the callback runs, so the callback already finds the new
            // path there.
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
    // The listener goes first, then the weak references are cleared, while the element's own
    // members still exist.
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

    // An unchanged file is not shown again, which leaves text that is still being typed in place
    // when the state reloads.
    if (f != fileSelector.currentFile)
    {
        fileSelector.setCurrentFile(f);
    }
}

juce::Result FileSelector::checkGlobalState(const juce::var&)
{
    auto f = fileSelector.currentFile;
    const auto typed = fileSelector.editor.getText().trim();

    // a path typed over the chosen one wins
    if (typed.isNotEmpty() && typed != f.getFullPathName())
        f = Platform::getAbsoluteFile(typed);

    // In directory mode a missing folder is created on the spot. The result of the creation is not
    // needed, because the exists() test below also covers a failed attempt.
    if (isDirectory && f != juce::File() && !f.isDirectory() && !f.isRoot())
        f.createDirectory();

    // A drive or file system root is not accepted as a selection, even though it exists.
    const bool valid = f != juce::File() && !f.isRoot() && f.exists();

    if (valid)
    {
        writeState(f.getFullPathName());
        return juce::Result::ok();
    }

    if (!required)
        return juce::Result::ok();

    // A file to be saved need not exist yet, so for a required element in save mode a named path
    // is enough.
    if (static_cast<bool>(infoObject.getProperty("SaveFile", false)) && f != juce::File())
        return juce::Result::ok();

    return juce::Result::fail(juce::String("You need to select a ") + (isDirectory ? "directory" : "file"));
}

Dialog::PageBase::DefaultProperties FileSelector::getDefaultProperties() const
{
    return {{PropertyIds::Directory, true},
            {PropertyIds::ID, "fileId"},
            {PropertyIds::Wildcard, "*.*"},
            {PropertyIds::SaveFile, true}};
}

} // namespace runa::multipage::factory
