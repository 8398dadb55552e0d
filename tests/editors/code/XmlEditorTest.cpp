#include "editors/code/XmlEditor.h"
#include "editors/code/MarkdownPreviewSyncer.h"
#include "editors/code/XmlLanguageManager.h"
#include "markdown/MarkdownDatabaseHolder.h"
#include "tests/editors/code/FullEditorFixture.h"

namespace mcl
{
namespace test
{
namespace
{

TEST_F(FullEditorTest, XmlEditorShowsAFileAndWritesItBack)
{
    const auto file = juce::File(RUNA_CODE_FIXTURES).getChildFile("patch.xml");
    XmlEditor xml(file, {});

    EXPECT_EQ(xml.getName(), "patch.xml");
    EXPECT_EQ(xml.getCodeDocument().getAllContent(), file.loadFileAsString());
    EXPECT_FALSE(xml.getCodeDocument().getUndoManager().canUndo());
    EXPECT_NE(dynamic_cast<XmlLanguageManager*>(xml.getEditor().editor.getLanguageManager()), nullptr);

    EXPECT_EQ(xml.getBounds(), juce::Rectangle<int>(0, 0, 600, 400));
    EXPECT_EQ(xml.getEditor().getBounds(), juce::Rectangle<int>(0, 24, 600, 376));

    // the fold map outlines the elements
    xml.getEditor().foldMap.rebuild();
    EXPECT_FALSE(xml.getEditor().foldMap.getItems().isEmpty());

    // an edit goes back out as the same XML with the change
    xml.getEditor().editor.getCodeDocument().replaceSection(0, 0, "");
    auto parsed = juce::parseXML(xml.getCodeDocument().getAllContent());
    ASSERT_NE(parsed, nullptr);
    EXPECT_TRUE(parsed->isEquivalentTo(juce::parseXML(file).get(), false));

    window.setSize(600, 400);
    window.addAndMakeVisible(xml);

    if (!window.isOnDesktop())
        window.addToDesktop(0);

    window.setVisible(true);
    runLoop(30);
    runa::editor_test::savePicture(xml, "xml_editor.png");
    window.removeChildComponent(&xml);

    // given content wins over the file, and the name stays
    XmlEditor given(file, "<A/>");
    EXPECT_EQ(given.getCodeDocument().getAllContent(), "<A/>");
    EXPECT_TRUE(given.getName().isEmpty());

    // a narrow or flat editor lays out without negative sizes
    given.setSize(10, 10);
    EXPECT_EQ(given.getEditor().getHeight(), 0);
}

/** Pages from nowhere: the preview only shows the text it is handed. */
struct NoPages : public runa::MarkdownDatabaseHolder
{
    juce::URL getDocumentationBaseUrl() const override { return {}; }
    void registerDocumentationProviders(runa::MarkdownContentProcessor&) override {}
    void registerDocumentationGenerators() override {}
    juce::File getDocumentationCacheFolder() const override { return {}; }
    juce::File getDocumentationRootFolder() const override { return {}; }
};

/** Counts the moves of a scroll bar. */
struct MoveCounter : public juce::ScrollBar::Listener
{
    void scrollBarMoved(juce::ScrollBar*, double) override { ++moves; }
    int moves = 0;
};

class MarkdownSyncTest : public FullEditorTest
{
protected:
    static juce::String page()
    {
        juce::String s;

        for (int i = 0; i < 40; ++i)
            s << "## Heading " << i << "\n\nSome words of section " << i << ".\n\nMore words.\n\n";

        return s;
    }

    void openBoth()
    {
        open(page(), 500, 500);
        full->setBounds(0, 0, 500, 500);
        window.setSize(1000, 500);
        preview = std::make_unique<runa::MarkdownPreview>(holder);
        preview->setShownParts(0);
        preview->setBounds(500, 0, 500, 500);
        window.addAndMakeVisible(*preview);
        preview->setNewText(codeDoc->getAllContent(), true);
        syncer = std::make_unique<MarkdownPreviewSyncer>(*full, *preview);
        syncer->enableSync(true);
        full->editor.grabKeyboardFocus();
        runLoop(50);
    }

    void TearDown() override
    {
        syncer.reset();
        preview.reset();
        FullEditorTest::TearDown();
    }

    NoPages holder;
    std::unique_ptr<runa::MarkdownPreview> preview;
    std::unique_ptr<MarkdownPreviewSyncer> syncer;
};

// The toolkit's timers may fire early by as long as their thread last slept
// (up to 100 ms, more on a loaded machine), and a loaded machine may pause
// between two keys for longer than the delay: the render is only asked to
// come later than half the delay after the last key, which a render timed
// from the first key (450 ms before the last) cannot.
TEST_F(MarkdownSyncTest, TenKeystrokesRenderOnceHalfASecondAfterTheLast)
{
    constexpr double delay = MarkdownPreviewSyncer::updateDelayMilliseconds;
    const auto now = [] { return juce::Time::getMillisecondCounterHiRes(); };
    const auto text = [this] { return preview->getRenderer().getText(); };

    openBoth();
    auto shown = text();
    double lastKey = 0.0;

    for (int i = 0; i < 10; ++i)
    {
        // taken before the key: the timer cannot have started earlier
        lastKey = now();
        ASSERT_TRUE(press('x', 0, 'x'));
        runLoop(50);

        if (text() != shown)
        {
            EXPECT_GE(now() - lastKey, delay / 2) << "a render while typing";
            shown = text();
        }
    }

    ASSERT_TRUE(loopUntil([&] { return text() != shown; }, 10000)) << "no render after the last key";
    EXPECT_GE(now() - lastKey, delay / 2);
    EXPECT_EQ(text(), codeDoc->getAllContent());
    EXPECT_FALSE(syncer->isTimerRunning());
    EXPECT_FALSE(preview->updateInProgress);

    // and no second render
    shown = text();
    runLoop(static_cast<int>(delay) + 100);
    EXPECT_EQ(text(), shown);
}

TEST_F(MarkdownSyncTest, AHiddenPreviewDropsTheUpdate)
{
    openBoth();
    const auto before = preview->getRenderer().getText();
    preview->setVisible(false);
    codeDoc->insertText(0, "Intro\n");
    runLoop(MarkdownPreviewSyncer::updateDelayMilliseconds + 150);
    EXPECT_EQ(preview->getRenderer().getText(), before);
    EXPECT_FALSE(syncer->isTimerRunning());
}

TEST_F(MarkdownSyncTest, ScrollingEitherViewMovesTheOtherOnce)
{
    openBoth();
    MoveCounter editorMoves, previewMoves;
    auto& editorBar = full->editor.getVerticalScrollBar();
    auto& previewBar = preview->getViewport().getVerticalScrollBar();
    editorBar.addListener(&editorMoves);
    previewBar.addListener(&previewMoves);

    // the editor to line 60: the preview shows the y of that source line
    full->editor.scrollToTopLine(60);
    runLoop(20);
    const int line = full->editor.getFirstVisibleLine();
    EXPECT_EQ(
        preview->getViewport().getViewPositionY(),
        juce::jmin(juce::roundToInt(preview->getRenderer().getYForLineNumber(line)),
                   preview->getViewport().getViewedComponent()->getHeight() - preview->getViewport().getViewHeight()));
    EXPECT_EQ(previewMoves.moves, 1);
    EXPECT_EQ(full->editor.getFirstVisibleLine(), line) << "no feedback into the editor";

    // the preview back to the top: the editor follows to its source line
    editorMoves.moves = previewMoves.moves = 0;
    preview->getViewport().setViewPosition(0, 0);
    runLoop(20);
    EXPECT_EQ(full->editor.getFirstVisibleLine(), 0);
    EXPECT_EQ(editorMoves.moves, 1);
    EXPECT_EQ(preview->getViewport().getViewPositionY(), 0);

    editorBar.removeListener(&editorMoves);
    previewBar.removeListener(&previewMoves);

    // gone views: nothing follows, nothing crashes
    preview.reset();
    full->editor.scrollToTopLine(10);
    syncer->synchronise(true);
}

} // namespace
} // namespace test
} // namespace mcl
