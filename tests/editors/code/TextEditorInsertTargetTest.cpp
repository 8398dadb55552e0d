// The pool tables' double click and the markdown editor's insert popups put
// their text into a real code editor, one undo step each.

#include "resources/pools/PoolCollection.h"
#include "tests/TemporaryFolder.h"
#include "tests/editors/code/EditorFixture.h"
#include "editors/code/MarkdownEditorPanel.h"
#include "editors/code/MarkdownEditorPopupComponents.h"
#include "ui/floating_tiles/ExternalFileTableBase.h"
#include "ui/floating_tiles/FloatingTile.h"

namespace mcl
{
namespace
{

using namespace test;

class TextEditorInsertTargetTest : public EditorTest
{
};

TEST_F(TextEditorInsertTargetTest, APoolTableDoubleClickInsertsTheReferenceAtEveryCaret)
{
    const auto folder = runa::test::uniqueTempFolder("code_editor_pool");
    folder.createDirectory();
    const auto file = folder.getChildFile("knob.png");

    {
        juce::Image img(juce::Image::ARGB, 4, 4, true);
        // The inner scope destroys the stream, so the PNG is complete on disk before the pool
        // reads it.
        juce::FileOutputStream out(file);
        ASSERT_TRUE(out.openedOk());
        juce::PNGImageFormat().writeImageToStream(img, out);
    }

    open("a = ;\nb = ;");
    caretsAt({{0, 4}, {1, 4}});

    runa::FloatingTile tile(&mc, nullptr, juce::var());
    runa::ImageFileTable table(&tile);
    const runa::PoolReference ref(&mc, file.getFullPathName(), runa::FileHandlerBase::SubDirectory::Images);
    auto handle = table.getPool()->loadFromReference(ref, runa::CacheStrong);
    runLoop();
    // Row 0 is double-clicked below, so the image has to be listed first.
    ASSERT_EQ(table.getNumRows(), 1);

    // the owner's focus callback records the editor
    editor->setFocusCallback(
        [this](bool focused, juce::Component::FocusChangeType)
        {
            if (focused)
                mc.setLastActiveEditor(editor.get());
        });
    // Focus is given away first, because grabbing it while the editor already has it would not
    // trigger the callback.
    editor->giveAwayKeyboardFocus();
    editor->grabKeyboardFocus();
    ASSERT_EQ(mc.getLastActiveEditor(), editor.get());

    juce::MouseEvent e = runa::editor_test::mouseAt(table, {5.0f, 5.0f});
    // The table has no link to this editor; the text gets there through the last active editor
    // recorded in mc.
    table.cellDoubleClicked(0, 1, e);
    const auto inserted = ref.getReferenceString();
    EXPECT_EQ(text(), "a = " + inserted + ";\nb = " + inserted + ";");

    // One undo has to take back the text at both carets.
    codeDoc->undo();
    EXPECT_EQ(text(), "a = ;\nb = ;");

    // Cleared so that mc does not keep pointing to this test's editor.
    mc.setLastActiveEditor(nullptr);
    folder.deleteRecursively();
}

struct PictureInserter : public runa::MarkdownEditorPopupComponents::Base
{
    using Base::Base;
    juce::String getTextToInsert() override { return "![pic](/images/custom/pic.png) "; }
    juce::String getTitle() const override { return "Create Image"; }
};

/** The markdown panel's editor component with the code editor as its child, as the full editor has it. */
struct EditorHolder : public juce::Component
{
};

TEST_F(TextEditorInsertTargetTest, TheMarkdownPopupInsertsAtTheCaretAsOneStep)
{
    codeDoc = std::make_unique<juce::CodeDocument>();
    codeDoc->replaceAllContent("# Page\n\ntext");
    doc = std::make_unique<TextDocument>(*codeDoc);

    runa::MarkdownEditorPanel panel;
    auto holder = std::make_unique<EditorHolder>();
    // A JUCE component does not delete its children, so neither the holder nor the panel frees
    // this editor. The test deletes it at the end, while the document it refers to still exists.
    auto* codeEditor = new TextEditor(*doc);
    holder->addAndMakeVisible(codeEditor);
    panel.setEditor(std::move(holder));
    codeDoc->newTransaction();
    // This edit leaves an undo step open just before the popup inserts. If the popup did not start
    // a step of its own, the undo below would remove the "x" as well.
    codeDoc->insertText(0, "x");
    doc->setSelections({Selection(Pos(1, 0))}, false);
    ASSERT_EQ(doc->getSelection(0).head, Pos(1, 0));

    PictureInserter popup(&panel);
    popup.buttonClicked(nullptr);
    EXPECT_EQ(codeDoc->getAllContent(), "x# Page\n![pic](/images/custom/pic.png) \ntext");

    codeDoc->undo();
    EXPECT_EQ(codeDoc->getAllContent(), "x# Page\n\ntext");
    // Pending messages are handled while the editor still exists.
    runLoop();
    delete codeEditor;
}

} // namespace
} // namespace mcl
