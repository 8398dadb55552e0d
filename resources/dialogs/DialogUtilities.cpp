/*
 * Shows the program's modal messages, questions and file choosers, and reads and writes value
 * trees and audio streams. Questions and choosers go to the current presenter, which is either one
 * installed through setCurrent or a shared default, so an installed one can answer in place of
 * real windows. Where no window can open, callers get a declining answer: false, 0, an empty
 * string or an empty file. Files are written to a temporary neighbour first, which replaces the
 * target only after the write succeeded.
 */
#include "resources/dialogs/DialogUtilities.h"

#include "core/gui/DialogServices.h"
#include "core/platform/Platform.h"
#include "core/util/CheckedAudioReader.h"
#include "core/valuetree/BinaryTreeReader.h"
#include "frontend/GlobalTypefaces.h"
#include "frontend/MainController.h"
#include "modules/sampler/RunaLosslessAudioFormat.h"
#include "resources/dialogs/MessageWithIcon.h"
#include "ui/laf/AlertWindowLookAndFeel.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <vector>

namespace runa
{

namespace dialogutilities_detail
{

/** Expanded trees larger than this are refused: a small compressed block must not fill the memory. */
constexpr size_t maxExpandedTreeSize = 128u * 1024u * 1024u;

// Not owned: it is only loaded and exchanged here, so whoever installs a presenter keeps it alive
// until it is replaced. Null selects the default one in getCurrent.
std::atomic<DialogPresenter*> installedPresenter{nullptr};

/** A process without a screen (a headless host or render farm) cannot build windows: the toolkit's alert
    window crashes without a display. */
bool hasDisplay()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

/** Installed presenters answer without a display. */
bool windowsCanOpen()
{
    return installedPresenter.load() != nullptr || hasDisplay();
}

/** What a window would have shown, for a process that cannot show it. */
void logUnshownWindow(const juce::String& title, const juce::String& message)
{
    juce::Logger::writeToLog("No display for the message \"" + title + "\": " + message);
}

// Builds the window on the calling thread, so it must run on the message thread. Both ways in see
// to that: askYesNoWithIcon calls it directly there, or sends it over through
// askYesNoOnMessageThread.
bool askYesNoNow(const juce::String& title, const juce::String& message, int iconType)
{
    // nobody can answer: the question is declined
    if (!windowsCanOpen())
    {
        logUnshownWindow(title, message);
        return false;
    }

    IconAlertWindow w(title, message, iconType);
    w.addButton("OK", 1, juce::KeyPress(juce::KeyPress::returnKey));
    w.addButton("Cancel", 0, juce::KeyPress(juce::KeyPress::escapeKey));
    // Any result but OK's counts as no, including the 0 that runModal returns without a display.
    return w.run() == 1;
}

// Carries a question to the message thread and its answer back. It lives on the stack of the
// asking thread, which works because that thread waits until the function has run.
struct YesNoCall
{
    juce::String title, message;
    int iconType;
    // Stays false when the call is never delivered, so a failed hand-over counts as no.
    bool answer = false;
};

// The signature is the one callFunctionOnMessageThread takes. The answer travels back through
// data, so the returned pointer carries nothing.
void* askYesNoOnMessageThread(void* data)
{
    auto* call = static_cast<YesNoCall*>(data);
    call->answer = askYesNoNow(call->title, call->message, call->iconType);
    return nullptr;
}

/** Writes into a temporary file next to the target and replaces the target only when that worked. */
template <typename WriteFunction>
bool replaceFileWith(const juce::File& target, WriteFunction&& write)
{
    // The temporary file is made beside the target, so the folder has to exist before it.
    if (!target.getParentDirectory().createDirectory())
        return false;

    juce::TemporaryFile temp(target);

    {
        // The inner scope closes the stream before the swap below, because some systems refuse to
        // move a file that is still open.
        juce::FileOutputStream out(temp.getFile(), 16384);

        // On an early return the destructor of temp removes the temporary file, and the target
        // keeps its old content.
        if (out.failedToOpen() || !write(out))
            return false;

        // A full disk may show only when the buffered bytes are written out, so the status is read
        // after the flush.
        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    return temp.overwriteTargetFileWithTemporary();
}

// The uncompressed path returns true whatever the stream did; for files, replaceFileWith finds a
// failed write through the stream's status.
bool writeTreeTo(juce::OutputStream& out, const juce::ValueTree& v, bool compressed)
{
    if (!compressed)
    {
        v.writeToStream(out);
        return true;
    }

    juce::MemoryOutputStream raw(256);
    v.writeToStream(raw);

    juce::GZIPCompressorOutputStream gz(out, 9);
    const bool ok = gz.write(raw.getData(), raw.getDataSize());
    // The flush finishes the compressed stream, so it has to come after the last write to gz.
    gz.flush();
    return ok;
}

} // namespace dialogutilities_detail

// Makes only the look and the body; the window itself waits for getWindow. An installed presenter
// can therefore read the title, buttons and editors and answer without a window being built.
IconAlertWindow::IconAlertWindow(const juce::String& titleToShow, const juce::String& messageToShow, int iconType)
    : title(titleToShow), message(messageToShow)
{
    laf.reset(getCurrentAlertLookAndFeel());
    body = std::make_unique<MessageWithIcon>(iconType, laf.get(), message);
}

// The order matters: the window points to both the body and the look without owning them, and the
// body was given the look as well, so the look goes last.
IconAlertWindow::~IconAlertWindow()
{
    window.reset();
    body.reset();
    laf.reset();
}

// Buttons and editors are only collected here and copied when getWindow first builds the window,
// so one added later would not appear.
void IconAlertWindow::addButton(const juce::String& text, int result, const juce::KeyPress& key)
{
    jassert(window == nullptr);
    buttons.push_back({text, result, key});
}

void IconAlertWindow::addTextEditor(const juce::String& editorName, const juce::String& text)
{
    jassert(window == nullptr);
    // Adding a name twice keeps its first place in the order and replaces its text.
    editorOrder.addIfNotAlreadyThere(editorName);
    editors.set(editorName, text);
}

juce::StringArray IconAlertWindow::getButtonTexts() const
{
    juce::StringArray texts;

    for (const auto& b : buttons)
        texts.add(b.text);

    return texts;
}

// Once the window exists, its editor holds what the user typed. Before that the initial text is
// returned, and an unknown name gives an empty string.
juce::String IconAlertWindow::getTextEditorContents(const juce::String& editorName) const
{
    if (window != nullptr)
        if (auto* editor = window->getTextEditor(editorName))
            return editor->getText();

    return editors.getValue(editorName, {});
}

juce::AlertWindow& IconAlertWindow::getWindow()
{
    if (window != nullptr)
        return *window;

    // The message is left empty because the body component was given it instead.
    window = std::make_unique<juce::AlertWindow>(title, juce::String(), juce::MessageBoxIconType::NoIcon);
    window->setLookAndFeel(laf.get());
    window->addCustomComponent(body.get());

    for (const auto& name : editorOrder)
    {
        window->addTextEditor(name, editors[name], juce::String(), false);
        auto* editor = window->getTextEditor(name);
        editor->setSelectAllWhenFocused(true);
        // Overwritten on each turn, so with several editors the last one added gets the focus.
        focusTarget = editor;
    }

    for (const auto& b : buttons)
        window->addButton(b.text, b.result, b.key);

    return *window;
}

int IconAlertWindow::run()
{
    return DialogPresenter::getCurrent().runModal(*this);
}

DialogPresenter::~DialogPresenter() = default;

int DialogPresenter::runModal(IconAlertWindow& w)
{
    // Asks for a real display rather than windowsCanOpen, which is also true for an installed
    // presenter. One that falls back on this version must still not build a window in a headless
    // process.
    if (!dialogutilities_detail::hasDisplay())
    {
        dialogutilities_detail::logUnshownWindow(w.getTitle(), w.getMessage());
        return 0;
    }

    auto& window = w.getWindow();
    // Entering the modal state shows the window and takes the focus, so the editor can be focused
    // only after it. The loop below then goes on with the state already entered.
    window.enterModalState(true);

    if (auto* target = w.getFocusTarget())
        target->grabKeyboardFocus();

    return window.runModalLoop();
}

juce::File DialogPresenter::chooseFile(ChooserKind kind, const juce::String& title, const juce::String& wildcard)
{
    return chooseFileIn(kind, title, juce::File(), wildcard);
}

juce::File DialogPresenter::chooseFileIn(ChooserKind kind, const juce::String& title, const juce::File& start,
                                         const juce::String& wildcard)
{
    // An empty file stands for a cancelled dialog as well as for a process without windows, so
    // callers test for one value only.
    if (!dialogutilities_detail::windowsCanOpen())
        return {};

    juce::FileChooser chooser(title, start, wildcard, true);

    switch (kind)
    {
    case ChooserKind::LoadFile:
        return chooser.browseForFileToOpen() ? chooser.getResult() : juce::File();
    case ChooserKind::SaveFile:
        // The true makes the dialog ask before an existing file is accepted for overwriting.
        return chooser.browseForFileToSave(true) ? chooser.getResult() : juce::File();
    case ChooserKind::Folder:
        return chooser.browseForDirectory() ? chooser.getResult() : juce::File();
    }

    return {};
}

juce::String DialogPresenter::askForText(const juce::String& title, const juce::String& message,
                                         const juce::String& initialText)
{
    IconAlertWindow w(title, message, static_cast<int>(MessageIconType::Question));
    w.addTextEditor("Name", initialText);
    w.addButton("OK", 1, juce::KeyPress(juce::KeyPress::returnKey));
    w.addButton("Cancel", 0, juce::KeyPress(juce::KeyPress::escapeKey));

    // Runs on this presenter, not through w.run, which would go to the current one. An empty
    // string means a cancel, but also an OK on an empty field; callers can't tell them apart.
    return runModal(w) != 0 ? w.getTextEditorContents("Name") : juce::String();
}

bool DialogPresenter::askOkCancel(const juce::String& title, const juce::String& text)
{
    if (!dialogutilities_detail::windowsCanOpen())
    {
        dialogutilities_detail::logUnshownWindow(title, text);
        return false;
    }

    // Without a callback the box blocks until it is answered, and returns true for OK.
    return juce::NativeMessageBox::showOkCancelBox(juce::MessageBoxIconType::WarningIcon, title, text, nullptr,
                                                   nullptr);
}

int DialogPresenter::showMenu(const juce::PopupMenu& menu, juce::Component* target)
{
    // 0 is also what a menu returns when it is dismissed without a choice.
    if (!dialogutilities_detail::windowsCanOpen())
        return 0;

    auto options = juce::PopupMenu::Options();

    if (target != nullptr)
        options = options.withTargetComponent(target);

    // Shown from a copy, because showMenu can't be called on a const menu.
    auto shown = menu;
    return shown.showMenu(options);
}

DialogPresenter& DialogPresenter::getCurrent()
{
    // Made on the first call, once even if several threads arrive together, and kept until the
    // process ends.
    static DialogPresenter defaultPresenter;

    if (auto* p = dialogutilities_detail::installedPresenter.load())
        return *p;

    return defaultPresenter;
}

// Returns the presenter installed before, so that a caller can put it back afterwards. Passing
// null returns to the default.
DialogPresenter* DialogPresenter::setCurrent(DialogPresenter* p)
{
    return dialogutilities_detail::installedPresenter.exchange(p);
}

// The caller owns the look returned, as the constructor of IconAlertWindow does. A factory that
// returns null leads to the built-in look, so the result is never null.
juce::LookAndFeel* createAlertWindowLookAndFeel(MainController* mc)
{
    // the plug-in installs the scripted alert look, used while a script registered a global one
    if (DialogServices::hasLookAndFeelFactory())
        if (auto* laf = DialogServices::createAlertWindowLookAndFeel(mc))
            return laf;

    return new AlertWindowLookAndFeel();
}

juce::LookAndFeel* getCurrentAlertLookAndFeel()
{
    return createAlertWindowLookAndFeel(MainController::getCurrentMainController());
}

namespace
{

/** The global typeface, else the current controller's font of that name (a process that loaded no plug-in),
    else the default font. */
juce::Font getCurrentLatoFont(juce::Typeface::Ptr global, const char* name, float height, int fallbackStyle)
{
    // Only the message thread asks the controller; on another thread a missing global typeface
    // leads straight to the default font.
    if (global == nullptr && juce::MessageManager::existsAndIsCurrentThread())
        if (auto* mc = MainController::getCurrentMainController())
            global = mc->getFont(name);

    // The typeface brings its own weight, so fallbackStyle counts only for the default font below.
    if (global != nullptr)
        return juce::Font(global).withHeight(height);

    return juce::Font(height, fallbackStyle);
}

} // namespace

juce::Font getCurrentBoldFont(float height)
{
    return getCurrentLatoFont(GlobalTypefaces::globalBoldTypeface(), "Lato Bold", height, juce::Font::bold);
}

juce::Font getCurrentRegularFont(float height)
{
    return getCurrentLatoFont(GlobalTypefaces::globalRegularTypeface(), "Lato", height, juce::Font::plain);
}

// Lets code that knows only DialogServices open the error window defined here.
void installErrorBoxService()
{
    DialogServices::setErrorBoxFunction(
        [](const juce::String& title, const juce::String& text)
        { showMessageWithIcon(title, text, static_cast<int>(MessageIconType::Error)); });
}

// Blocks until the window is closed when called on the message thread; from another thread it
// posts itself there and returns at once.
void showMessageWithIcon(const juce::String& title, const juce::String& message, int iconType)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        if (!dialogutilities_detail::windowsCanOpen())
        {
            dialogutilities_detail::logUnshownWindow(title, message);
            return;
        }

        IconAlertWindow w(title, message, iconType);
        w.addButton("OK", 1, juce::KeyPress(juce::KeyPress::returnKey));
        w.run();
        return;
    }

    // The strings are captured by value, since the caller has moved on by the time the lambda
    // runs. Without a message manager the message is dropped.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        juce::MessageManager::callAsync([title, message, iconType] { showMessageWithIcon(title, message, iconType); });
}

bool askYesNoWithIcon(const juce::String& title, const juce::String& message, int iconType)
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();

    if (mm == nullptr)
        return false;

    if (mm->isThisTheMessageThread())
        return dialogutilities_detail::askYesNoNow(title, message, iconType);

    // The window runs on the message thread while this thread waits; holding the message manager's lock
    // here instead would stop the very thread that has to run the window. A caller that already holds
    // it would wait forever, so it gets no.
    if (mm->currentThreadHasLockedMessageManager())
        return false;

    dialogutilities_detail::YesNoCall call{title, message, iconType};
    mm->callFunctionOnMessageThread(dialogutilities_detail::askYesNoOnMessageThread, &call);
    return call.answer;
}

// Unlike askYesNoWithIcon, it doesn't wait for another thread: off the message thread
// defaultAnswer comes back at once. On the message thread without any window the answer is false,
// whatever defaultAnswer says.
bool askYesNoIfOnMessageThread(const juce::String& title, const juce::String& message, bool defaultAnswer, int iconType)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        return askYesNoWithIcon(title, message, iconType);

    return defaultAnswer;
}

juce::String askForUniqueName(const juce::String& name, const juce::String& message)
{
    if (!juce::MessageManager::existsAndIsCurrentThread() || !dialogutilities_detail::windowsCanOpen())
        return {};

    // An empty message selects the built-in prompt. For the name "Filter" the title is then "Enter
    // name for Filter", and with a message it is "Enter Filter"; either way the editor starts with
    // "Filter".
    const bool hasMessage = message.isNotEmpty();
    const auto text = hasMessage ? message : "Enter the unique Name for the " + name + ".\nCamelCase is recommended.";
    const auto title = hasMessage ? "Enter " + name : "Enter name for " + name;

    return DialogPresenter::getCurrent().askForText(title, text, name);
}

juce::File chooseFileToLoad(const juce::String& wildcard)
{
    if (!juce::MessageManager::existsAndIsCurrentThread())
        return {};

    return DialogPresenter::getCurrent().chooseFile(DialogPresenter::ChooserKind::LoadFile, "Load File", wildcard);
}

bool saveTextToChosenFile(const juce::String& text, const juce::String& wildcard)
{
    if (!juce::MessageManager::existsAndIsCurrentThread())
        return false;

    const auto f =
        DialogPresenter::getCurrent().chooseFile(DialogPresenter::ChooserKind::SaveFile, "Save File", wildcard);

    // A cancelled chooser returns false like a failed write does, so the result only tells whether
    // the text was saved.
    if (f == juce::File())
        return false;

    // no byte-order mark, "\n" line feeds
    return dialogutilities_detail::replaceFileWith(f, [&text](juce::OutputStream& out)
                                                   { return out.writeText(text, false, false, "\n"); });
}

// Asks first whether to search and only then for the folder. Declining either step gives an empty
// string, otherwise the folder's full path is returned.
juce::String askForSampleFolder(const juce::String& libraryName)
{
    if (!juce::MessageManager::existsAndIsCurrentThread())
        return {};

    auto& presenter = DialogPresenter::getCurrent();
    const auto text =
        "The sample folder for " + libraryName + "can't be found. Press OK to search or Cancel to abort loading";

    if (!presenter.askOkCancel("Sample Folder can't be found", text))
        return {};

    const auto folder =
        presenter.chooseFile(DialogPresenter::ChooserKind::Folder, "Searching Sample Folder", juce::String());

    return folder == juce::File() ? juce::String() : folder.getFullPathName();
}

// Null or empty data, and data that expands to nothing or past the limit, give an invalid tree.
juce::ValueTree readValueTreeFromData(const void* data, std::size_t size, bool compressed)
{
    if (data == nullptr || size == 0)
        return {};

    if (!compressed)
        return valuetree::BinaryTreeReader::read(data, size);

    // The false means that the stream reads the caller's memory without copying it, so data must
    // stay valid during the call.
    juce::MemoryInputStream source(data, size, false);
    juce::GZIPDecompressorInputStream gz(source);
    std::vector<char> expanded; // grows geometrically, unlike appending to a memory block
    char buffer[8192];

    for (;;)
    {
        const int numRead = gz.read(buffer, static_cast<int>(sizeof(buffer)));

        // Zero marks the end and a negative count an error; both end the loop with what was
        // expanded so far.
        if (numRead <= 0)
            break;

        // Tested before the insert, so the vector never holds more than the limit. 16384 full
        // buffers of 8192 bytes make exactly 134217728 and pass; a single byte more is refused.
        if (expanded.size() + static_cast<size_t>(numRead) > dialogutilities_detail::maxExpandedTreeSize)
            return {};

        expanded.insert(expanded.end(), buffer, buffer + numRead);
    }

    if (expanded.empty())
        return {};

    // a truncated or corrupt stream ends early; what came out is checked by the tree reader
    return valuetree::BinaryTreeReader::read(expanded.data(), expanded.size());
}

bool writeValueTreeToFile(const juce::ValueTree& v, const juce::String& path, bool compressed)
{
    const auto file = Platform::getAbsoluteFile(path);

    // Refused here, before replaceFileWith starts to create folders and a temporary file for a
    // target that doesn't exist.
    if (file == juce::File())
        return false;

    return dialogutilities_detail::replaceFileWith(file, [&](juce::OutputStream& out)
                                                   { return dialogutilities_detail::writeTreeTo(out, v, compressed); });
}

juce::var writeValueTreeToBlock(const juce::ValueTree& v, bool compressed)
{
    juce::MemoryBlock mb;

    {
        // The inner scope ends the stream before mb is handed on, because the stream grows the
        // block ahead of need and trims it to the bytes written when it is destroyed.
        juce::MemoryOutputStream out(mb, false);
        dialogutilities_detail::writeTreeTo(out, v, compressed);
    }

    return juce::var(std::move(mb));
}

std::unique_ptr<juce::AudioFormatReader> createLosslessReader(std::unique_ptr<juce::InputStream> input)
{
    // a stream whose header is broken opens without channels, which the checks refuse
    RunaLosslessAudioFormat format;
    return CheckedAudioReader::open(format, std::move(input));
}

std::unique_ptr<juce::AudioFormatReader> createLosslessReader(std::unique_ptr<juce::FileInputStream> input)
{
    // The conversion to the base stream type selects the overload above; without it this function
    // would match best and call itself without end.
    return createLosslessReader(std::unique_ptr<juce::InputStream>(std::move(input)));
}

} // namespace runa
