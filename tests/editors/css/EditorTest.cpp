/*
 * Checks the CSS language manager's comment toggling on a hand-built document, then drives the
 * live CSS editor as a real window opened from a frame. The window test puts a sheet into a
 * temporary desktop folder, registers the editor as the opener and lets the frame open it. From
 * there a sheet runs from file to code editor to compiled output to the frame's layout, and the
 * asserts follow it along that path. The opener and the folder override are set through static
 * calls and would outlive the test, so its last lines reset both.
 */
#include "editors/css/Editor.h"

#include "core/platform/Platform.h"
#include "css/HeaderContentFooter.h"
#include "editors/code/CssLanguageManager.h"
#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace runa::simple_css
{
namespace
{

struct CommentFixture
{
    explicit CommentFixture(const juce::String& text) : textDocument(codeDocument)
    {
        codeDocument.replaceAllContent(text);
        editor = std::make_unique<mcl::TextEditor>(textDocument);
        // The plain pointer lets a test call the manager directly; the fixture does not delete it.
        editor->setLanguageManager(manager = new LanguageManager(&codeDocument));
    }

    void select(int headColumn, int tailColumn)
    {
        // Both ends lie on row 0, so the fixture suits one-line texts; columns 0 to 11 cover
        // "color: red;" whole.
        textDocument.setSelections({mcl::Selection(0, headColumn, 0, tailColumn)}, false);
    }

    // The order of these members matters: textDocument is constructed from codeDocument, and the
    // editor from textDocument.
    juce::CodeDocument codeDocument;
    mcl::TextDocument textDocument;
    std::unique_ptr<mcl::TextEditor> editor;
    LanguageManager* manager = nullptr;
};

TEST(CssLanguageTest, CommentsWrapTheSelectionAndComeOffAgain)
{
    CommentFixture f("color: red;");
    EXPECT_EQ(f.manager->languageId().toString(), "CSS");
    EXPECT_FALSE(f.manager->isLineCommented(f.textDocument, f.textDocument.getSelection(0)));

    f.select(0, 11);
    f.manager->toggleLineComment(*f.editor, true);
    EXPECT_EQ(f.codeDocument.getAllContent(), "/* color: red; */");
    EXPECT_TRUE(f.manager->isLineCommented(f.textDocument, f.textDocument.getSelection(0)));

    f.select(0, 17);
    f.manager->toggleLineComment(*f.editor, false);
    EXPECT_EQ(f.codeDocument.getAllContent(), "color: red;") << "no blanks are left around it";

    // nothing lies after a missing opener
    CommentFixture plain("width: 2px;");
    plain.select(0, 11);
    plain.manager->toggleLineComment(*plain.editor, false);
    EXPECT_EQ(plain.codeDocument.getAllContent(), "");
}

TEST(LiveCssEditorTest, OpensFromTheFrameAndSavesOnF5)
{
    const auto desktop = test::uniqueTempFolder("live_css_desktop");
    ASSERT_TRUE(desktop.createDirectory());
    // Must come before the editor opens, because it looks for current.css in this folder.
    Platform::setDesktopFolderOverride(desktop);
    desktop.getChildFile("current.css").replaceWithText("#header { height: 40px; }");

    Editor::installAsLiveEditor();
    auto frame = std::make_unique<HeaderContentFooter>(false);
    frame->setSize(200, 200);
    HeaderContentFooter::showEditor(frame.get());

    Editor* editor = nullptr;

    // The opened window is not handed back, so it is looked up among the desktop's components.
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); i++)
        if (auto* e = dynamic_cast<Editor*>(juce::Desktop::getInstance().getComponent(i)))
            editor = e;

    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->getName(), "Live CSS Editor");
    EXPECT_EQ(editor->getWidth(), 900);
    EXPECT_EQ(editor->getHeight(), 600);
    EXPECT_EQ(editor->getKeyPressSettingFile(), desktop.getChildFile("something.js"));
    EXPECT_EQ(Editor::getCurrentFile(), desktop.getChildFile("current.css"));
    EXPECT_TRUE(editor->getOutput().getText().contains("#header")) << "the saved sheet is compiled at once";
    EXPECT_EQ(frame->getHeader().getHeight(), 40) << "and handed to the frame";

    if (const auto out = juce::SystemStats::getEnvironmentVariable("RUNA_LIVE_CSS_PNG", {}); out.isNotEmpty())
    {
        // A juce::FileOutputStream appends to an existing file, so an older picture has to go
        // first.
        juce::File(out).deleteFile();
        juce::FileOutputStream stream{juce::File(out)};
        juce::PNGImageFormat().writeImageToStream(editor->createComponentSnapshot(editor->getLocalBounds()), stream);
    }

    // F5 saves and recompiles; a parse error shows as the editor's error
    editor->getCodeEditor().getCodeDocument().replaceAllContent("#header { height: 25px; }\n#footer { height: 5px");
    EXPECT_TRUE(editor->keyPressed(juce::KeyPress(juce::KeyPress::F5Key)));
    EXPECT_FALSE(editor->keyPressed(juce::KeyPress('a')));
    EXPECT_TRUE(desktop.getChildFile("current.css").loadFileAsString().startsWith("#header { height: 25px; }"));
    EXPECT_NE(editor->getCodeEditor().getCurrentError(), nullptr);
    // The unclosed #footer rule raises the error, yet the complete #header rule before it still
    // reaches the frame.
    EXPECT_EQ(frame->getHeader().getHeight(), 25);

    // with the frame gone the next compile closes the window
    frame.reset();
    // Watches the window, since the plain pointer dangles once the message loop has deleted it.
    juce::Component::SafePointer<Editor> watch(editor);
    editor->compile();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_EQ(watch.getComponent(), nullptr);

    HeaderContentFooter::setEditorOpener({});
    Platform::setDesktopFolderOverride({});
    desktop.deleteRecursively();
}

} // namespace
} // namespace runa::simple_css
