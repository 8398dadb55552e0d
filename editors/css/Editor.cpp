/*
 * Shows a style sheet editor beside a read-only result pane and sends each compile down one path:
 * parse, save, mark errors and warnings, call the callback, print the collection. The constructor
 * loads the saved file and compiles at once, so the callback first runs before showEditor()
 * returns. F5 repeats the same path. The window has no outside owner: closing it, or compiling
 * once the target component is gone, posts its own deletion to the message loop.
 */
#include "editors/css/Editor.h"

#include "core/platform/Platform.h"
#include "css/HeaderContentFooter.h"
#include "css/Parser.h"
#include "editors/code/CssLanguageManager.h"

namespace runa
{
namespace simple_css
{

namespace
{
// task-bar entry, title bar, resizable, maximise and close buttons, drop shadow
constexpr int windowStyleFlags = juce::ComponentPeer::windowAppearsOnTaskbar | juce::ComponentPeer::windowHasTitleBar |
                                 juce::ComponentPeer::windowIsResizable | juce::ComponentPeer::windowHasMaximiseButton |
                                 juce::ComponentPeer::windowHasCloseButton | juce::ComponentPeer::windowHasDropShadow;

juce::File getDesktopFile(const juce::String& name)
{
    return Platform::getSpecialFolder(Platform::SpecialFolder::UserDesktop).getChildFile(name);
}
} // namespace

Editor::Editor(juce::Component* targetComponent, CompileCallback callback)
    : compileCallback(std::move(callback)), tokenCollection(new mcl::TokenCollection("CSS")),
      textDocument(codeDocument), target(targetComponent)
{
    tokenCollection->useBackgroundThread = false;
    // The editor refers to textDocument, which wraps codeDocument. Both are declared before it in
    // the class, so they are destroyed after it.
    editor = std::make_unique<mcl::TextEditor>(textDocument);

    loadKeyPressMap();
    setWantsKeyboardFocus(true);
    // Calls resized(), which dereferences the editor, so the editor has to exist by this point.
    setSize(1600, 800);
    setOpaque(true);

    addAndMakeVisible(*editor);
    addAndMakeVisible(output);
    editor->setLanguageManager(new LanguageManager(&codeDocument));
    mcl::TextEditor::setTokenCollectionForEditors(*editor, "CSS", tokenCollection);

    output.setMultiLine(true, true);
    output.setReadOnly(true);
    output.setFont(juce::Font("Consolas", 14.0f, juce::Font::plain));
    output.setColour(juce::TextEditor::backgroundColourId, juce::Colour(0xff262626));
    output.setColour(juce::TextEditor::textColourId, juce::Colour(0xffcccccc));

    // a missing or unreadable file starts empty
    codeDocument.replaceAllContent(getCurrentFile().loadFileAsString());
    compile();
}

Editor::~Editor() = default;

Editor* Editor::showEditor(juce::Component* target, CompileCallback callback)
{
    // The caller gets a plain pointer and no ownership. The window ends through deleteAsync(), or
    // at shutdown as a DeletedAtShutdown object.
    auto* e = new Editor(target, std::move(callback));
    e->setVisible(true);
    e->setName("Live CSS Editor");
    e->addToDesktop(windowStyleFlags);
    e->centreWithSize(900, 600);
    return e;
}

void Editor::installAsLiveEditor()
{
    HeaderContentFooter::setEditorOpener([](juce::Component* target, CompileCallback callback)
                                         { showEditor(target, std::move(callback)); });
}

juce::File Editor::getCurrentFile()
{
    return getDesktopFile("current.css");
}

juce::File Editor::getKeyPressSettingFile() const
{
    return getDesktopFile("something.js");
}

void Editor::compile()
{
    // the styled component is gone: the window closes, the text is still saved
    if (target == nullptr)
        deleteAsync();

    const auto code = codeDocument.getAllContent();
    Parser parser(code);
    const auto result = parser.parse();

    // Written whatever the parse result was, so a text with errors is still there when the window
    // next opens.
    getCurrentFile().replaceWithText(code, false, false, "\n");

    editor->clearErrorLines();
    editor->showError(result.getErrorMessage());

    for (const auto& w : parser.getWarnings())
        editor->addWarningLine(w, 1);

    auto collection = parser.getCSSValues();

    // Also reached after a failed parse, so the callback can receive the values of a faulty text.
    if (compileCallback)
        compileCallback(collection);

    output.setText(collection.toString(), juce::dontSendNotification);
    repaint();
}

bool Editor::keyPressed(const juce::KeyPress& key)
{
    // Compares the key code alone, so F5 compiles with modifier keys held as well.
    if (key.getKeyCode() == juce::KeyPress::F5Key)
    {
        compile();
        return true;
    }

    return false;
}

void Editor::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::black);
}

void Editor::resized()
{
    auto b = getLocalBounds();
    // The output takes a quarter of the width: at 900 pixels it gets 225 and the code 675.
    output.setBounds(b.removeFromRight(getWidth() / 4));
    editor->setBounds(b);
}

void Editor::userTriedToCloseWindow()
{
    deleteAsync();
}

void Editor::deleteAsync()
{
    // Deletion waits for the message loop because compile() goes on using members after asking for
    // it. Several requests may queue up; the first deletes the window and the later ones find a
    // null pointer.
    juce::Component::SafePointer<Editor> safeThis(this);
    juce::MessageManager::callAsync(
        [safeThis]()
        {
            if (auto* e = safeThis.getComponent())
                delete e;
        });
}

} // namespace simple_css
} // namespace runa
