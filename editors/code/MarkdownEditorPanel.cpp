/*
 * Hosts a code editor on one code document, with a toolbar above it for files, links, images,
 * tables and settings. Loading replaces the content of that document, and currentFile records
 * where saveFile writes; while it is empty, a name has still to be chosen. Toolbar clicks and
 * Ctrl+S meet in buttonClicked, which calls the file methods or opens a popup through showCreator.
 * A syncer is built from the editor and a preview, so setEditor, setPreview and the destructor
 * drop it before either one is replaced or destroyed.
 */
#include "editors/code/MarkdownEditorPanel.h"

#include "core/util/Utf8.h"
#include "editors/code/MarkdownEditorPopupComponents.h"
#include "editors/code/MarkdownLanguageManager.h"
#include "frontend/MainController.h"
#include "markdown/MarkdownDataBase.h"
#include "markdown/MarkdownLink.h"
#include "markdown/ProjectDocDatabaseHolder.h"
#include "resources/dialogs/DialogUtilities.h"
#include "resources/settings/GlobalSettingManager.h"
#include "resources/settings/SettingWindows.h"
#include "ui/floating_tiles/FloatingTile.h"
#include "ui/floating_tiles/FloatingTilePopup.h"

#include <functional>

namespace runa
{

MarkdownEditorPanel::MarkdownEditorPanel(FloatingTile* parent)
    : FloatingTileContent(parent), document(codeDocument), livePreviewButton("Live Preview", this, factory),
      newFileButton("New File", this, factory), openFileButton("Open File", this, factory),
      saveFileButton("Save File", this, factory), createLinkButton("Create Link", this, factory),
      createImageButton("Create image", this, factory), createTableButton("Create Table", this, factory),
      settingsButton("Show Settings", this, factory)
{
    setLookAndFeel(&laf);

    auto fullEditor = std::make_unique<mcl::FullEditor>(document);
    fullEditor->editor.setLanguageManager(new mcl::MarkdownLanguageManager());
    setEditor(std::move(fullEditor));

    livePreviewButton.setToggleModeWithColourChange(true);

    const std::pair<RunaShapeButton*, const char*> tips[] = {
        {&livePreviewButton, "Enable live preview of the editor's content"},
        {&newFileButton, "Create new file"},
        {&openFileButton, "Open a file"},
        {&saveFileButton, "Save a file"},
        {&createLinkButton, "Create a link"},
        {&createImageButton, "Create a image link"},
        {&createTableButton, "Create a table"},
        {&settingsButton, "Show settings"},
    };

    for (const auto& [b, tip] : tips)
    {
        b->setTooltip(tip);
        addAndMakeVisible(b);
    }

    setWantsKeyboardFocus(true);
}

MarkdownEditorPanel::~MarkdownEditorPanel()
{
    // The syncer goes first because it was built on the editor. The look and feel is a member, so
    // it must be detached before the members are destroyed.
    syncer = nullptr;
    editor = nullptr;
    setLookAndFeel(nullptr);
}

void MarkdownEditorPanel::registerPanelType()
{
    // The flag lets callers repeat this call; without it each one would add the same registration
    // again.
    static bool registered = false;

    if (registered)
        return;

    registered = true;
    FloatingTileContent::Factory::addExtraRegistration([](FloatingTileContent::Factory& f)
                                                       { f.registerType<MarkdownEditorPanel>(74); });
}

void MarkdownEditorPanel::setEditor(std::unique_ptr<juce::Component> newEditor)
{
    // Replacing the editor ends the syncing with the preview, and it takes a call of setPreview to
    // start it again.
    syncer = nullptr;

    if (editor != nullptr)
        removeChildComponent(editor.get());

    editor = std::move(newEditor);

    if (editor != nullptr)
    {
        addAndMakeVisible(editor.get());
        // The new editor has no bounds yet, and the panel's own size may not change, so the layout
        // is run by hand.
        resized();
    }
}

juce::Button* MarkdownEditorPanel::getToolbarButton(const juce::String& name) const
{
    // The name must match exactly the one given in the constructor, such as "Save File". The cast
    // skips children that are not buttons, such as the editor.
    for (auto* c : getChildren())
        if (auto* b = dynamic_cast<juce::Button*>(c); b != nullptr && b->getName() == name)
            return b;

    return nullptr;
}

void MarkdownEditorPanel::setPanelTitle(const juce::String& t)
{
    setCustomTitle(t);

    if (auto* tile = getParentShell())
        tile->refreshRootLayout();
}

bool MarkdownEditorPanel::loadFile(const juce::File& file)
{
    juce::MemoryBlock bytes;
    juce::String text;

    // All checks come before any change, so a missing, unreadable or wrongly encoded file leaves
    // the present text, title and currentFile as they are.
    if (!file.existsAsFile() || !file.loadFileAsData(bytes) || !Utf8::toText(bytes.getData(), bytes.getSize(), text))
    {
        showMessageWithIcon("Can't open file",
                            "The file " + file.getFullPathName() + " could not be read as UTF-8 text.",
                            (int)MessageIconType::Error);
        return false;
    }

    currentFile = file;
    codeDocument.replaceAllContent(text);
    setPanelTitle("Editor - " + file.getFileName());
    return true;
}

void MarkdownEditorPanel::loadText(const juce::String& text)
{
    // An empty currentFile makes the next saveFile ask for a name instead of offering to overwrite
    // the file that was open before.
    currentFile = juce::File();
    codeDocument.replaceAllContent(text);
    setPanelTitle("Editor");
}

juce::File MarkdownEditorPanel::getRootDirectory() const
{
    // Without a controller or a holder the result is an empty File, which the file dialogs then
    // get as their start directory.
    if (auto* mc = getMainController())
        if (auto* holder = mc->getProjectDocHolder())
            return holder->getDocumentationRootFolder();

    return {};
}

bool MarkdownEditorPanel::findPreview()
{
    // A preview that is already set wins; the controller is asked only while there is none.
    if (preview != nullptr)
        return true;

    if (auto* mc = getMainController())
        if (auto* p = dynamic_cast<MarkdownPreview*>(mc->getCurrentMarkdownPreview()))
        {
            setPreview(p);
            return true;
        }

    return false;
}

void MarkdownEditorPanel::setPreview(MarkdownPreview* newPreview)
{
    syncer = nullptr;
    preview = newPreview;

    auto* fullEditor = getFullEditor();

    // With a null preview or no FullEditor the panel stays without a syncer, so passing null is
    // the way to stop syncing.
    if (newPreview != nullptr && fullEditor != nullptr)
    {
        syncer = std::make_unique<mcl::MarkdownPreviewSyncer>(*fullEditor, *newPreview);
        syncer->enableSync(true);
    }
}

void MarkdownEditorPanel::buttonClicked(juce::Button* b)
{
    // Buttons are told apart by address, so their names can change without touching this chain.
    // Each creator is a new component handed over to showCreator. The image creator also opens
    // when no preview is found and then gets null for it.
    if (b == &newFileButton)
        createNewFile();
    else if (b == &openFileButton)
        openFile();
    else if (b == &saveFileButton)
        saveFile();
    else if (b == &settingsButton)
        showSettings();
    else if (b == &createLinkButton)
        showCreator(new MarkdownEditorPopupComponents::LinkCreator(this), b);
    else if (b == &createTableButton)
        showCreator(new MarkdownEditorPopupComponents::TableCreator(this), b);
    else if (b == &createImageButton)
        showCreator(new MarkdownEditorPopupComponents::ImageCreator(
                        this, findPreview() ? getPreview() : nullptr,
                        MarkdownEditorPopupComponents::findIconFactories(findPreview() ? getPreview() : nullptr)),
                    b);
}

void MarkdownEditorPanel::createNewFile()
{
    const auto f = DialogPresenter::getCurrent().chooseFileIn(DialogPresenter::ChooserKind::SaveFile, "Create new file",
                                                              getRootDirectory(), "*.md");

    if (f == juce::File())
        return;

    const auto name = f.getFileNameWithoutExtension();

    // The file name becomes part of a page's URL, so it has to pass through sanitizeUrl unchanged.
    // "My Page" is refused here, before any file is made.
    if (MarkdownLink::sanitizeUrl(name) != name)
    {
        showMessageWithIcon("No valid URL",
                            "You need to use a valid URL for the file name\nNo whitespace, no uppercase",
                            (int)MessageIconType::Error);
        return;
    }

    currentFile = f;
    const auto page = MarkdownDataBase::createPlaceholderPage(f.getParentDirectory(), name, "New file");

    // loadFile sets currentFile again, now to the file that createPlaceholderPage returned, and
    // puts its text into the editor.
    if (!loadFile(page))
        return;

    // The rebuild comes last, when the page has been read back from disk and so is there to be
    // found.
    if (findPreview())
        getPreview()->getHolder().rebuildDatabase();
}

void MarkdownEditorPanel::openFile()
{
    const auto f = DialogPresenter::getCurrent().chooseFileIn(DialogPresenter::ChooserKind::LoadFile, "Load file",
                                                              getRootDirectory(), "*.md");

    if (f != juce::File())
        loadFile(f);
}

void MarkdownEditorPanel::saveFile()
{
    const auto writeTo = [this](const juce::File& f)
    {
        // The text is written as UTF-8 without a byte order mark and with plain line feeds,
        // whatever line ends it had before.
        if (!f.replaceWithText(codeDocument.getAllContent(), false, false, "\n"))
            showMessageWithIcon("Can't save file", "The file " + f.getFullPathName() + " could not be written.",
                                (int)MessageIconType::Error);
    };

    // A file deleted since it was opened no longer exists and takes the path below, with its old
    // location offered in the dialog. Answering no to the overwrite question writes nothing and
    // asks for no other name.
    if (currentFile.existsAsFile())
    {
        if (askYesNoWithIcon("Overwrite file", "Do you want to overwrite " + currentFile.getFileName(),
                             (int)MessageIconType::Question))
            writeTo(currentFile);

        return;
    }

    const auto f = DialogPresenter::getCurrent().chooseFileIn(DialogPresenter::ChooserKind::SaveFile, "Save file",
                                                              currentFile, "*.md");

    if (f == juce::File())
        return;

    // The choice is kept, so the next save of the same text asks only whether to overwrite this
    // file.
    currentFile = f;
    writeTo(f);
}

void MarkdownEditorPanel::showSettings()
{
    // A dynamic_cast of a null pointer gives null, so a missing controller and one of another type
    // end in the same early return.
    auto* gm = dynamic_cast<GlobalSettingManager*>(getMainController());
    auto* data = gm != nullptr ? gm->getSettingsObject() : nullptr;

    if (data == nullptr)
        return;

    auto* window = new SettingWindows(*data);
    window->setLookAndFeel(&laf);
    window->showInModalWindow(this, 0);
    window->grabKeyboardFocus();
}

void MarkdownEditorPanel::showCreator(juce::Component* creator, juce::Button* b)
{
    // Takes over the creator: it goes to a popup of the root tile, or is deleted here when the
    // panel is not inside a tile tree.
    auto* tile = getParentShell();
    auto* root = tile != nullptr ? tile->getRootFloatingTile() : nullptr;

    if (root == nullptr)
    {
        delete creator;
        return;
    }

    // The buttons are 26 high, so their lower edge is 13 below the centre; 15 puts the popup's
    // point 2 pixels under the button.
    const auto centre = b->getBounds().getCentre().translated(0, 15);

    if (auto* popup = root->showComponentAsPopup(creator, this, centre, false, false))
        if (auto* content = popup->getContent())
            content->grabKeyboardFocus();
}

bool MarkdownEditorPanel::keyPressed(const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::F5Key)
    {
        // F5 starts the syncer's delay rather than updating at once. The key counts as handled
        // even when there is no syncer.
        if (syncer != nullptr)
            syncer->startTimer(mcl::MarkdownPreviewSyncer::updateDelayMilliseconds);

        return true;
    }

    // The key code of a letter can arrive in either case, so both are accepted.
    if (key.getModifiers().isCtrlDown() && (key.getKeyCode() == 's' || key.getKeyCode() == 'S'))
    {
        // triggerClick posts the click, so saveFile and its dialogs run after this handler has
        // returned, by the same route as a mouse click.
        saveFileButton.triggerClick();
        return true;
    }

    return false;
}

void MarkdownEditorPanel::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xff1d1d1d));
}

void MarkdownEditorPanel::resized()
{
    // Inside a tile the shell decides how much room the content has; on its own the panel uses all
    // of its bounds.
    auto area = getParentShell() != nullptr ? getParentContentBounds() : getLocalBounds();

    auto toolbar = area.removeFromTop(46);

    // Each call cuts a slot of 46 from the left and leaves a button of 26 by 26, so the order of
    // the calls is the order on screen. With the area at 0, the first button starts at x = 10 and
    // the second, after the gap of 20, at 76.
    const auto place = [&](juce::Button& b) { b.setBounds(toolbar.removeFromLeft(46).reduced(10)); };

    place(livePreviewButton);
    toolbar.removeFromLeft(20);
    place(newFileButton);
    place(openFileButton);
    place(saveFileButton);
    toolbar.removeFromLeft(20);
    place(createLinkButton);
    place(createImageButton);
    place(createTableButton);
    settingsButton.setBounds(toolbar.removeFromRight(46).reduced(10));

    if (editor != nullptr)
    {
        // The editor is capped at 2000 and centred: an area 2600 wide leaves 300 free on each
        // side.
        const auto w = juce::jmin(2000, area.getWidth());
        editor->setBounds(area.withSizeKeepingCentre(w, area.getHeight()));
    }
}

juce::Path MarkdownEditorPanel::Factory::createPath(const juce::String& name)
{
    // Button names and icon ids meet here: "Save File" has to become "save-file" to find its
    // drawing. Renaming a button therefore means changing its id below as well.
    const auto url = MarkdownLink::sanitizeUrl(name);
    juce::Path lines;
    bool found = false;

    const auto icon = [&](const char* id, const std::function<void()>& draw)
    {
        // The id is passed on before the test, so one call of createPath reports the ids of all
        // icons, whichever one it draws.
        addId(id);

        if (!found && url == id)
        {
            found = true;
            draw();
        }
    };

    const auto sheet = [&]()
    {
        // A page with its upper right corner cut off, in the box of 100 by 100 that the icons
        // share.
        lines.startNewSubPath(20.0f, 0.0f);
        lines.lineTo(60.0f, 0.0f);
        lines.lineTo(80.0f, 20.0f);
        lines.lineTo(80.0f, 100.0f);
        lines.lineTo(20.0f, 100.0f);
        lines.closeSubPath();
    };

    icon("live-preview",
         [&]()
         {
             // an eye
             lines.startNewSubPath(0.0f, 50.0f);
             lines.quadraticTo(50.0f, 0.0f, 100.0f, 50.0f);
             lines.quadraticTo(50.0f, 100.0f, 0.0f, 50.0f);
             lines.addEllipse(38.0f, 38.0f, 24.0f, 24.0f);
         });
    icon("new-file",
         [&]()
         {
             sheet();
             // The plus sign is centred at (50, 60) with arms of 20, which keeps it below the cut
             // corner.
             lines.startNewSubPath(50.0f, 40.0f);
             lines.lineTo(50.0f, 80.0f);
             lines.startNewSubPath(30.0f, 60.0f);
             lines.lineTo(70.0f, 60.0f);
         });
    icon("open-file",
         [&]()
         {
             // a folder
             lines.startNewSubPath(0.0f, 20.0f);
             lines.lineTo(35.0f, 20.0f);
             lines.lineTo(45.0f, 30.0f);
             lines.lineTo(100.0f, 30.0f);
             lines.lineTo(100.0f, 90.0f);
             lines.lineTo(0.0f, 90.0f);
             lines.closeSubPath();
         });
    icon("save-file",
         [&]()
         {
             // a disk
             lines.addRoundedRectangle(0.0f, 0.0f, 100.0f, 100.0f, 10.0f);
             lines.addRectangle(25.0f, 0.0f, 50.0f, 30.0f);
             lines.addRectangle(20.0f, 55.0f, 60.0f, 45.0f);
         });
    icon("create-link",
         [&]()
         {
             // two chain links
             lines.addRoundedRectangle(0.0f, 35.0f, 55.0f, 30.0f, 15.0f);
             lines.addRoundedRectangle(45.0f, 35.0f, 55.0f, 30.0f, 15.0f);
         });
    icon("create-image",
         [&]()
         {
             // a framed mountain with a sun
             lines.addRectangle(0.0f, 10.0f, 100.0f, 80.0f);
             lines.startNewSubPath(10.0f, 80.0f);
             lines.lineTo(40.0f, 40.0f);
             lines.lineTo(60.0f, 65.0f);
             lines.lineTo(72.0f, 52.0f);
             lines.lineTo(90.0f, 80.0f);
             lines.addEllipse(65.0f, 20.0f, 14.0f, 14.0f);
         });
    icon("create-table",
         [&]()
         {
             lines.addRectangle(0.0f, 10.0f, 100.0f, 80.0f);
             // The lines at 36 and 63 split the frame from 10 to 90 into rows of 26, 27 and 27.
             for (float y : {36.0f, 63.0f})
             {
                 lines.startNewSubPath(0.0f, y);
                 lines.lineTo(100.0f, y);
             }
             lines.startNewSubPath(50.0f, 10.0f);
             lines.lineTo(50.0f, 90.0f);
         });

    // An unknown name gives an empty path. The drawings contain open lines, such as the plus sign,
    // which have no area to fill until they are outlined.
    return found ? createOutline(lines, 8.0f) : juce::Path();
}

} // namespace runa
