#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>
#include <memory>
#include <vector>

namespace juce
{
class AudioFormatReader;
class FileInputStream;
class InputStream;
} // namespace juce

namespace runa
{

class MainController;
class MessageWithIcon;

/** Icons of the message body of every modal window. Any other number shows no icon. */
enum class MessageIconType : int
{
    Info = 0,
    Warning = 1,
    Question = 2,
    Error = 3
};

/** An alert window whose text is a MessageWithIcon body, styled with the alert look-and-feel of the
    current main controller. It keeps what it shows (title, body, buttons, text editors) and builds the
    toolkit window only when getWindow() is first called, which needs a display: the toolkit's window puts
    itself on the desktop when made. run() shows it modally through the presenter. */
class IconAlertWindow
{
public:
    IconAlertWindow(const juce::String& title, const juce::String& message, int iconType);

    /** Deletes the window, the body and the look-and-feel, in that order. */
    ~IconAlertWindow();

    void addButton(const juce::String& text, int result, const juce::KeyPress& key);

    /** Adds a text editor pre-filled with the text that takes the keyboard focus when shown. */
    void addTextEditor(const juce::String& editorName, const juce::String& text);

    /** Runs the window modally (or asks the installed presenter) and returns the button's result. */
    int run();

    const juce::String& getTitle() const noexcept { return title; }
    const juce::String& getMessage() const noexcept { return message; }

    /** The buttons' texts in the order they were added. */
    juce::StringArray getButtonTexts() const;

    /** The text of the editor as the window shows it, or as it was added while no window was built;
        empty for an unknown name. */
    juce::String getTextEditorContents(const juce::String& editorName) const;

    /** The toolkit window with everything added, built on the first call. Only with a display. */
    juce::AlertWindow& getWindow();

    MessageWithIcon& getBody() noexcept { return *body; }
    juce::LookAndFeel& getLookAndFeel() noexcept { return *laf; }

    /** The component that takes the keyboard focus once the window shows, or null (also before the
        window is built). */
    juce::Component* getFocusTarget() const noexcept { return focusTarget; }

private:
    struct Button
    {
        juce::String text;
        int result;
        juce::KeyPress key;
    };

    juce::String title, message;
    std::vector<Button> buttons;
    juce::StringPairArray editors;
    juce::StringArray editorOrder;

    std::unique_ptr<juce::LookAndFeel> laf;
    std::unique_ptr<MessageWithIcon> body;
    std::unique_ptr<juce::AlertWindow> window;
    juce::Component* focusTarget = nullptr;

    JUCE_DECLARE_NON_COPYABLE(IconAlertWindow)
};

/** Runs the modal steps of the dialog functions: alert windows, native file choosers and the native
    OK/Cancel box. The default one opens them for real, and none without a display (an alert window then
    answers 0, as if dismissed); another one can be installed to answer without a user (automated runs).
    All calls come on the message thread. */
class DialogPresenter
{
public:
    enum class ChooserKind
    {
        LoadFile,
        SaveFile,
        Folder
    };

    virtual ~DialogPresenter();

    /** Shows the window modally; returns the result of the button that closed it. */
    virtual int runModal(IconAlertWindow& w);

    /** The chosen file or folder, or an empty file when cancelled. Saving warns before overwriting. */
    virtual juce::File chooseFile(ChooserKind kind, const juce::String& title, const juce::String& wildcard);

    /** Asks for a line of text with "OK" and "Cancel"; the entered text, or an empty text when cancelled.
        The default one builds an alert window with a text editor "Name" and shows it through runModal(). */
    virtual juce::String askForText(const juce::String& title, const juce::String& message,
                                    const juce::String& initialText);

    /** The same, opening in the start folder (or at the start file). */
    virtual juce::File chooseFileIn(ChooserKind kind, const juce::String& title, const juce::File& start,
                                    const juce::String& wildcard);

    /** True when OK was pressed. */
    virtual bool askOkCancel(const juce::String& title, const juce::String& text);

    /** Shows the menu at the component (at the mouse without one) and returns the chosen item id, 0 when
        dismissed. */
    virtual int showMenu(const juce::PopupMenu& menu, juce::Component* target);

    /** The presenter in use. */
    static DialogPresenter& getCurrent();

    /** Installs a presenter (not owned; null restores the default one) and returns the one installed
        before, or null. */
    static DialogPresenter* setCurrent(DialogPresenter* p);
};

/** A new alert look-and-feel owned by the caller, following the controller's scripted look where it has
    one, else the plain one. */
juce::LookAndFeel* createAlertWindowLookAndFeel(MainController* mc);

/** The same for the current main controller. */
juce::LookAndFeel* getCurrentAlertLookAndFeel();

/** The global bold typeface (frontend/GlobalTypefaces) at the height. Without it, "Lato Bold" of the current
    main controller's custom fonts (asked only on the message thread, where controllers come and go), else the
    default bold font. */
juce::Font getCurrentBoldFont(float height);

/** The same with the global regular typeface or the controller's "Lato", else the default plain font. */
juce::Font getCurrentRegularFont(float height);

/** Lets the layers below the dialogs show their error boxes (core/gui/DialogServices) through
    showMessageWithIcon(), and so through the presenter in use. Message thread, at start-up. */
void installErrorBoxService();

/** Shows a message with an "OK" button. Off the message thread it is posted there and returns at once. */
void showMessageWithIcon(const juce::String& title, const juce::String& message, int iconType);

/** Asks with "OK" and "Cancel"; true when "OK" was pressed. Off the message thread the caller waits until
    the message thread has shown the window and it was answered; without a message manager, or when the
    caller holds the message manager's lock, the answer is false. */
bool askYesNoWithIcon(const juce::String& title, const juce::String& message, int iconType);

/** Asks only on the message thread; elsewhere the default answer is returned without asking. */
bool askYesNoIfOnMessageThread(const juce::String& title, const juce::String& message, bool defaultAnswer,
                               int iconType);

/** Asks for the unique name of a module; an empty text when cancelled. */
juce::String askForUniqueName(const juce::String& name, const juce::String& message = {});

/** The file the user chose to load, or an empty file. */
juce::File chooseFileToLoad(const juce::String& wildcard);

/** Lets the user choose a file and writes the text into it (no byte-order mark, "\n" line feeds).
    Returns true when a file was chosen and written. */
bool saveTextToChosenFile(const juce::String& text, const juce::String& wildcard);

/** Asks the user to locate a library's sample folder; its full path, or an empty text when cancelled. */
juce::String askForSampleFolder(const juce::String& libraryName);

/** The value tree stored in the bytes (gzip-compressed when compressed is true); an invalid tree when the
    bytes are corrupt. */
juce::ValueTree readValueTreeFromData(const void* data, std::size_t size, bool compressed);

/** Writes the tree's binary form to the file at the full path, replacing it. Returns false when the file
    could not be written. */
bool writeValueTreeToFile(const juce::ValueTree& v, const juce::String& path, bool compressed);

/** The tree's binary form (gzip-compressed when compressed is true) as a var holding a memory block. */
juce::var writeValueTreeToBlock(const juce::ValueTree& v, bool compressed);

/** A reader of the framework's lossless audio format for the stream (taken over), or null. */
std::unique_ptr<juce::AudioFormatReader> createLosslessReader(std::unique_ptr<juce::InputStream> input);

/** The same for a file input stream (taken over). */
std::unique_ptr<juce::AudioFormatReader> createLosslessReader(std::unique_ptr<juce::FileInputStream> input);

} // namespace runa
