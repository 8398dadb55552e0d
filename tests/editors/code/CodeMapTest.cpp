/*
 * Opens full editors with the code map switched on and checks its marks, scrolling, hover preview
 * and context menu. Mouse events are passed straight to the map's handlers, while rebuilds, timers
 * and scrolling need the message loop, so tests run it for a short time or until a condition
 * holds. Results are read from the map's entries and state, from its painted pixels, or from the
 * line range that the document displays.
 */
#include "tests/editors/code/FullEditorFixture.h"

namespace mcl
{
namespace test
{
namespace
{

TEST(CodeMapAlpha, HashOfTheCharacterCode)
{
    EXPECT_NEAR(CodeMap::getAlphaFor(';'), 0.9272f, 1.0e-4f);
    EXPECT_NEAR(CodeMap::getAlphaFor('('), 0.7131f, 1.0e-4f);
    EXPECT_FLOAT_EQ(CodeMap::getAlphaFor('a'), 1.0f);
}

class CodeMapTest : public FullEditorTest
{
protected:
    // The map is enabled by a setting, and the loop then runs briefly so that the editor can show
    // and fill it. The returned reference belongs to the opened editor and must not outlive it.
    CodeMap& openWithMap(const juce::String& text)
    {
        auto& fe = open(text);
        FullEditor::saveSetting(&fe.editor, "EnableMap", true);
        runLoop(20);
        return fe.codeMap;
    }

    // Counts pixels with any opacity, so 0 means that the map painted nothing at all.
    int countPainted(CodeMap& map)
    {
        const auto img = runa::editor_test::paintOf(map);
        int n = 0;

        for (int y = 0; y < img.getHeight(); ++y)
            for (int x = 0; x < img.getWidth(); ++x)
                n += img.getPixelAt(x, y).getAlpha() > 0 ? 1 : 0;

        return n;
    }
};

TEST_F(CodeMapTest, MarksInTokenColoursWithAtMostEightyColumns)
{
    auto& map = openWithMap("int x = 1;\n" + juce::String::repeatedString("a", 120) + "\n");
    ASSERT_TRUE(map.isVisible());
    ASSERT_FALSE(map.isDirty());
    ASSERT_FALSE(map.getEntries().empty());

    // Three pixels are kept free on each side and the rest is split into 80 columns. At a width of
    // 150 a column is (150 - 6) / 80 = 1.8 pixels, which puts the 100th character at 3 + 99 * 1.8
    // = 181.2, past the right edge.
    const float column = (float)(map.getWidth() - 6) / 80.0f;
    const auto& first = map.getEntries().front();
    EXPECT_FLOAT_EQ(first.area.getWidth(), column);
    EXPECT_FLOAT_EQ(first.area.getX(), 3.0f);

    // the 100th character of the long line lies right of the map
    auto& e = map.getEntries()[11 + 99];
    EXPECT_EQ(e.line, 1);
    EXPECT_GT(e.area.getX(), (float)map.getWidth());

    // white space is transparent, a letter is coloured with its hash alpha
    EXPECT_TRUE(map.getEntries()[3].colour.isTransparent());
    // Passing the expected alpha through a Colour gives it the same 8-bit rounding as the stored
    // one; the raw float would not match exactly.
    EXPECT_FLOAT_EQ(map.getEntries()[4].colour.getFloatAlpha(),
                    juce::Colour().withAlpha(CodeMap::getAlphaFor('x')).getFloatAlpha());
}

TEST_F(CodeMapTest, TenThousandLinesAreNeitherScannedNorDrawn)
{
    auto& map = openWithMap(script(CodeMap::maxLines));
    // The limit is exclusive: a document with exactly maxLines lines is already too long. The map
    // then stays dirty because no scan takes place.
    EXPECT_FALSE(map.isActive());
    EXPECT_TRUE(map.isDirty());
    EXPECT_TRUE(map.getEntries().empty());
    EXPECT_EQ(countPainted(map), 0);

    // one line less: the next rebuild draws it
    codeDoc->deleteSection(codeDoc->getNumCharacters() - codeDoc->getLine(codeDoc->getNumLines() - 1).length() - 1,
                           codeDoc->getNumCharacters());
    // The deletion starts one character before the last line and so takes the preceding line break
    // too. Without that character an empty last line would remain and the count would still be at
    // the limit.
    ASSERT_EQ(codeDoc->getNumLines(), CodeMap::maxLines - 1);
    ASSERT_TRUE(loopUntil([&] { return !map.isDirty(); }));
    EXPECT_FALSE(map.getEntries().empty());
    EXPECT_GT(countPainted(map), 0);
}

TEST_F(CodeMapTest, EmptyTextZeroWidthAndFlatMapDrawNothing)
{
    auto& map = openWithMap("");
    EXPECT_TRUE(map.getEntries().empty());
    EXPECT_EQ(countPainted(map), 0);

    // There is text to draw from here on, so the empty results below come from the size alone.
    codeDoc->replaceAllContent("int x;\nint y;\n");

    for (auto size : {juce::Point<int>(0, 400), juce::Point<int>(150, 1), juce::Point<int>(150, 0)})
    {
        map.setSize(size.x, size.y);
        map.rebuild();
        EXPECT_TRUE(map.getEntries().empty()) << size.toString();
        EXPECT_EQ(countPainted(map), 0) << size.toString();
    }
}

TEST_F(CodeMapTest, ClickAnimatesByHalvingEverySixtyMilliseconds)
{
    auto& map = openWithMap(script(600));
    // The starting line is computed from the displayed range, which has to be filled first.
    ASSERT_TRUE(loopUntil([&] { return !map.getDisplayedLines().isEmpty(); }));

    const auto centre = map.getLocalBounds().getCentre().toFloat();
    const float start = (float)map.getDisplayedLines().getStart() + (float)map.getDisplayedLines().getLength() * 0.5f;
    // the clock starts before the click: a descheduled test thread can only make the wait look longer
    const auto t0 = juce::Time::getMillisecondCounterHiRes();
    map.mouseDown(runa::editor_test::mouseAt(map, centre));

    const float target = map.getTargetLine();
    EXPECT_EQ(target, (float)map.lineAtY(centre.y));
    EXPECT_EQ(map.getCurrentLine(), start);
    EXPECT_EQ(map.getTimerInterval(), CodeMap::animationIntervalMilliseconds);

    // the timer may fire a tick early: only "not at once" is checked
    ASSERT_TRUE(loopUntil([&] { return map.getCurrentLine() != start; }));
    EXPECT_GE(juce::Time::getMillisecondCounterHiRes() - t0, 20.0);
    EXPECT_NEAR(map.getCurrentLine(), (start + target) * 0.5f, 1.0e-3f);

    ASSERT_TRUE(loopUntil([&] { return !map.isTimerRunning(); }, 4000));
    // Halving alone only approaches the target, so exact equality shows that the animation ends by
    // landing on it.
    EXPECT_EQ(map.getCurrentLine(), target);
    const auto shown = doc->getDisplayedLineRange();
    // the editor snaps the view to whole rows
    EXPECT_NEAR((float)shown.getStart() + (float)shown.getLength() * 0.5f, target, 2.5f);
}

TEST_F(CodeMapTest, DragOverTheWholeHeightScrollsTheWholeDocument)
{
    auto& map = openWithMap(script(2000));
    ASSERT_TRUE(loopUntil([&] { return !map.getDisplayedLines().isEmpty(); }));
    const auto top = juce::Point<float>(10.0f, 0.0f);
    const auto bottom = juce::Point<float>(10.0f, (float)map.getHeight());

    map.mouseDown(runa::editor_test::mouseAt(map, top));
    map.mouseDrag(runa::editor_test::mouseAt(map, bottom, runa::editor_test::leftButton, top));
    EXPECT_TRUE(map.isDragging());
    // Lets the scroll reach the document before its range is read.
    runLoop(20);
    EXPECT_GE(doc->getDisplayedLineRange().getEnd(), 1990);

    map.mouseDrag(runa::editor_test::mouseAt(map, top, runa::editor_test::leftButton, bottom));
    runLoop(20);
    // Still the same drag, as the button has not been released: moving back to the top returns to
    // the first line.
    EXPECT_EQ(doc->getDisplayedLineRange().getStart(), 0);

    map.mouseUp(runa::editor_test::mouseAt(map, top, 0, top));
    EXPECT_FALSE(map.isDragging());
}

TEST_F(CodeMapTest, HoverPreviewSitsLeftOfTheMap)
{
    auto& map = openWithMap(script(300));
    const auto at = juce::Point<float>(20.0f, (float)map.getHeight() * 0.5f);
    map.mouseMove(runa::editor_test::mouseAt(map, at, 0));

    auto* preview = map.getHoverPreview();
    ASSERT_NE(preview, nullptr);
    const int W = full->getWidth(), H = full->getHeight(), M = map.getWidth();
    // The smallest of three limits: the room left of the map, a third of the editor, and 600. With
    // W = 1200, H = 800 and M = 150 that is min(1050, 400, 600) = 400, and keeping the editor's
    // proportions gives a height of 267.
    const int w = juce::jmin(W - M, W / 3, 600);
    const int h = juce::roundToInt((double)w * H / W);
    // The pointer is at half the map's height, so half of the free vertical space lies above the
    // preview.
    EXPECT_EQ(preview->getBounds(), juce::Rectangle<int>(W - M - w, juce::roundToInt(0.5 * (H - h)), w, h));
    EXPECT_EQ(preview->getParentComponent(), full.get());
    EXPECT_EQ(preview->getCentreLine(), map.lineAtY(at.y));

    // Stops a running fade and forces full opacity, so the saved picture doesn't depend on timing.
    juce::Desktop::getInstance().getAnimator().cancelAnimation(preview, false);
    preview->setAlpha(1.0f);
    runa::editor_test::savePicture(*full, "code_map_preview.png");

    map.mouseExit(runa::editor_test::mouseAt(map, at, 0));
    EXPECT_EQ(map.getHoverPreview(), nullptr);
}

TEST_F(CodeMapTest, TheRightButtonMenuStoresWidthAndHoverWithoutScrolling)
{
    auto& map = openWithMap(script(600));
    runa::test::ScriptedDialogPresenter presenter;
    const auto shown = doc->getDisplayedLineRange();
    // Low on the map, far from the lines shown at first, so a press handled as a normal click
    // would visibly scroll.
    const auto at = juce::Point<float>(20.0f, (float)map.getHeight() * 0.8f);
    const auto right = runa::editor_test::rightButton;

    // Answers count from 1 in menu order and must be set before the press, because the menu is
    // answered inside mouseDown().
    presenter.menuAnswer = 1;
    map.mouseDown(runa::editor_test::mouseAt(map, at, right));
    ASSERT_EQ(presenter.menus.size(), 1u);
    EXPECT_EQ(presenter.menus[0], juce::StringArray({"Small Width", "Normal Width", "Enable Hover Preview"}));
    EXPECT_EQ(map.getWidth(), 75);
    EXPECT_FALSE(map.isTimerRunning());
    map.mouseUp(runa::editor_test::mouseAt(map, at, 0));
    EXPECT_EQ(doc->getDisplayedLineRange(), shown);

    presenter.menuAnswer = 3;
    map.mouseDown(runa::editor_test::mouseAt(map, at, right));
    // The third entry is a toggle, and the preview was on before this choice.
    EXPECT_FALSE(map.isHoverPreviewEnabled());

    presenter.menuAnswer = 2;
    map.mouseDown(runa::editor_test::mouseAt(map, at, right));
    EXPECT_EQ(map.getWidth(), 150);
}

} // namespace
} // namespace test
} // namespace mcl
