/*
 * Drives the animation editor panel through its real buttons, the system clipboard and its
 * timeline, and checks the document text, the frame shown and the timers that result. The
 * fixture's manager is initialised before a test body runs, and the panels built on it borrow it
 * by pointer. Input follows one path: text goes to the clipboard, a click on Load brings it into
 * the document and the view, and Apply or Compress then work on the document. The last tests cover
 * the failed library and a panel created from a layout.
 */
#include "ui/data/RLottieDevComponent.h"

#include "tests/ClipboardLock.h"
#include "tests/RenderedImage.h"
#include "tests/ui/data/RLottieTestData.h"
#include "ui/data/RunaRLottieManager.h"
#include "ui/floating_tiles/FloatingTile.h"
#include "ui/floating_tiles/RLottieDevPanel.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

struct RLottieDevComponentTest : public ::testing::Test
{
    // Declared before the manager, so JUCE is running when the manager is built and shuts down
    // only after it is gone; members are destroyed in reverse order.
    juce::ScopedJuceInitialiser_GUI gui;
    RunaRLottieManager manager{nullptr};

    RLottieDevComponentTest() { manager.init(); }

    // Parses and reprints on a single line, so that two texts which differ only in white space
    // compare equal.
    static juce::String oneLine(const juce::String& json)
    {
        return juce::JSON::toString(juce::JSON::parse(json), true);
    }
};

/** Clicks go through the message loop, as the user's do. */
void click(juce::Button& b)
{
    // triggerClick only posts a message, so the handler has not run when it returns; the 20 ms of
    // dispatching deliver it. Running timers can fire in that time too, so after a click on Play
    // the frame is not exactly predictable.
    b.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
}

/** The red of the square's centre column in the view, from the left. */
int squareCentre(RLottieDevComponent& c)
{
    auto& view = c.getAnimationView();
    const auto img = view.createComponentSnapshot(view.getLocalBounds(), true, 1.0f);
    int first = -1, last = -1;

    for (int x = 0; x < img.getWidth(); ++x)
    {
        const auto p = img.getPixelAt(x, img.getHeight() / 2);

        if (p.getRed() > 200 && p.getGreen() < 60)
        {
            first = first < 0 ? x : first;
            last = x;
        }
    }

    // Middle of the outermost red pixels on the centre row: red from 100 to 140 gives 120. The
    // result is -1 when no pixel was red enough.
    return first < 0 ? -1 : (first + last) / 2;
}

TEST_F(RLottieDevComponentTest, LayoutOfThePanel)
{
    RLottieDevComponent c(&manager);
    EXPECT_EQ(c.getWidth(), 800);
    EXPECT_EQ(c.getHeight(), 600);

    EXPECT_EQ(c.getEditor().getBounds(), juce::Rectangle<int>(0, 400, 800, 200));
    EXPECT_EQ(c.getLoadButton().getBounds(), juce::Rectangle<int>(0, 372, 100, 28));
    EXPECT_EQ(c.getApplyButton().getBounds(), juce::Rectangle<int>(100, 372, 100, 28));
    EXPECT_EQ(c.getCompressButton().getBounds(), juce::Rectangle<int>(720, 372, 80, 28));
    EXPECT_EQ(c.getPlayButton().getBounds(), juce::Rectangle<int>(640, 372, 80, 28));
    // The timeline fills the gap between Apply, which ends at 200, and Play, which starts at 640,
    // less 5 px on each side: 205 + 430 = 635. It is also 2 px lower and 4 px less high than the
    // 28 px buttons.
    EXPECT_EQ(c.getTimeline().getBounds(), juce::Rectangle<int>(205, 374, 430, 24));
    EXPECT_EQ(c.getAnimationView().getBounds(), juce::Rectangle<int>(5, 0, 795, 372));
    EXPECT_EQ(c.getApplyButton().getButtonText(), "Apply changes");
    EXPECT_TRUE(c.getErrorMessage().isEmpty());
}

TEST_F(RLottieDevComponentTest, CompressThenLoadThroughTheClipboardKeepsTheAnimation)
{
    // The clipboard belongs to the whole desktop session. The lock is held to the end of the body,
    // since a foreign write between a copy and its click would change what Load reads.
    const runa::test::ClipboardLock clipboard;
    RLottieDevComponent c(&manager);

    // compressed text on the clipboard becomes readable JSON
    juce::SystemClipboard::copyTextToClipboard(test::slidingSquareCompressed);
    click(c.getLoadButton());

    const auto loaded = c.getDocument().getAllContent();
    // The source is a single line, so more than 10 lines show that Load reprinted it with
    // indentation. The comparison below goes through oneLine for the same reason.
    EXPECT_GT(c.getDocument().getNumLines(), 10);
    EXPECT_EQ(oneLine(loaded), oneLine(test::slidingSquareJson));
    ASSERT_NE(c.getAnimationView().getAnimation(), nullptr);
    EXPECT_EQ(c.getAnimationView().getAnimation()->getNumFrames(), 60);

    click(c.getCompressButton());
    const auto compressed = c.getDocument().getAllContent();
    EXPECT_FALSE(compressed.startsWithChar('{'));
    // The document held the indented text, yet it must compress to the same result as the one-line
    // source: layout does not reach the compressed form.
    EXPECT_EQ(compressed, RLottieDevComponent::compressAnimation(test::slidingSquareJson));
    EXPECT_EQ(RLottieComponent::decodeAnimationText(compressed), oneLine(test::slidingSquareJson)) << compressed;

    juce::SystemClipboard::copyTextToClipboard(compressed);
    // Emptied so that the text checked after the click can only have come from the clipboard.
    c.getDocument().replaceAllContent({});
    click(c.getLoadButton());
    EXPECT_EQ(c.getDocument().getAllContent(), loaded);

    // JSON on the clipboard loads as it is
    juce::SystemClipboard::copyTextToClipboard(test::slidingSquareJson);
    click(c.getLoadButton());
    EXPECT_EQ(c.getDocument().getAllContent(), loaded);

    // text that is neither stays as it came
    juce::SystemClipboard::copyTextToClipboard("no animation");
    click(c.getLoadButton());
    EXPECT_EQ(c.getDocument().getAllContent(), "no animation");
}

TEST_F(RLottieDevComponentTest, ApplyChangesPlaysTheEditedJson)
{
    const runa::test::ClipboardLock clipboard;
    RLottieDevComponent c(&manager);
    juce::SystemClipboard::copyTextToClipboard(test::slidingSquareJson);
    click(c.getLoadButton());
    c.getTimeline().setValue(0.5, juce::sendNotificationSync);

    // the square moves to the right half of its path: start at 100 instead of 20
    auto edited = juce::String(test::slidingSquareJson).replace("\"s\":[20,50]", "\"s\":[100,50]");
    // String::replace returns the text unchanged when nothing matches; the test would then compare
    // the animation with itself.
    ASSERT_NE(edited, juce::String(test::slidingSquareJson));
    c.getDocument().replaceAllContent(edited);
    click(c.getApplyButton());

    c.getTimeline().setValue(0.0, juce::sendNotificationSync);
    // A slider sends nothing for a value it already holds, so the extra step makes sure of a seek.
    // 0.001 of 60 frames is 0.06, still the first frame.
    c.getTimeline().setValue(0.001, juce::sendNotificationSync);
    const auto after = squareCentre(c);

    ASSERT_GT(after, 0);
    EXPECT_EQ(c.getAnimationView().getAnimation()->getNumFrames(), 60);

    // at the start the edited square sits half way, the original one at the left
    RLottieDevComponent original(&manager);
    juce::SystemClipboard::copyTextToClipboard(test::slidingSquareJson);
    click(original.getLoadButton());
    original.getTimeline().setValue(0.001, juce::sendNotificationSync);
    // The centres lie 80 animation units apart, which would be 80 px at scale 1. The margin of 100
    // px therefore also needs the view to enlarge the 200 x 100 picture.
    EXPECT_GT(after, squareCentre(original) + 100);
}

TEST_F(RLottieDevComponentTest, PlayDisablesTheTimelineWhichThenFollows)
{
    const runa::test::ClipboardLock clipboard;
    RLottieDevComponent c(&manager);
    juce::SystemClipboard::copyTextToClipboard(test::slidingSquareJson);
    click(c.getLoadButton());

    // moving the timeline while stopped only seeks
    c.getTimeline().setValue(0.5, juce::sendNotificationSync);
    EXPECT_EQ(c.getAnimationView().getCurrentFrame(), 30);
    EXPECT_FALSE(c.getPlayButton().getToggleState());
    EXPECT_FALSE(c.isTimerRunning());

    click(c.getPlayButton());
    EXPECT_TRUE(c.getPlayButton().getToggleState());
    EXPECT_EQ(c.getPlayButton().getButtonText(), "Stop");
    EXPECT_FALSE(c.getTimeline().isEnabled());
    EXPECT_TRUE(c.isTimerRunning());
    // Two timers run during playback: the view's own advances the frame, and the panel's, every 50
    // ms, copies the position to the timeline.
    EXPECT_EQ(c.getTimerInterval(), 50);
    EXPECT_TRUE(c.getAnimationView().isTimerRunning());

    // Six ticks by hand from frame 30 must reach at least 36. The check allows more because the
    // view's timer may also have fired during the click.
    for (int i = 0; i < 6; ++i)
        c.getAnimationView().timerCallback();

    c.timerCallback();
    EXPECT_GE(c.getAnimationView().getCurrentFrame(), 36);
    EXPECT_NEAR(c.getTimeline().getValue(), c.getAnimationView().getFrameNormalised(), 0.0005);

    click(c.getPlayButton());
    EXPECT_EQ(c.getPlayButton().getButtonText(), "Play");
    EXPECT_TRUE(c.getTimeline().isEnabled());
    EXPECT_FALSE(c.isTimerRunning());
    EXPECT_FALSE(c.getAnimationView().isTimerRunning());

    // a move while playing stops playback
    click(c.getPlayButton());
    // The timeline is disabled for the user while playing, but a value set from code still
    // notifies. Playback has to end with this move, so that the frame stays exactly at 0.25 x 60 =
    // 15.
    c.getTimeline().setValue(0.25, juce::sendNotificationSync);
    EXPECT_FALSE(c.getPlayButton().getToggleState());
    EXPECT_EQ(c.getPlayButton().getButtonText(), "Play");
    EXPECT_EQ(c.getAnimationView().getCurrentFrame(), 15);

    test::renderOnBlack(c, "animation_panel.png");
}

TEST_F(RLottieDevComponentTest, AFailedLibraryHidesTheControlsAndShowsItsError)
{
    // A non-empty status text marks the library as failed. It is set before the panel is built, so
    // the panel finds the error on construction.
    manager.setStatusText("The animation library could not be loaded");
    RLottieDevComponent c(&manager);

    for (auto* child : c.getChildren())
        EXPECT_FALSE(child->isVisible());

    const auto img = test::renderOnBlack(c, "animation_panel_error.png");
    EXPECT_EQ(img.getPixelAt(5, 5), juce::Colour(0xff555555));

    bool hasText = false;
    // Row 300 is the middle of the panel. The grey background has a brightness of only 0.33, so a
    // pixel above 0.8 has to belong to the message.
    for (int x = 200; x < 600 && !hasText; ++x)
        hasText = img.getPixelAt(x, 300).getBrightness() > 0.8f;

    EXPECT_TRUE(hasText);
}

TEST_F(RLottieDevComponentTest, ALayoutNamingThePanelShowsIt)
{
    FloatingTile tile(nullptr, nullptr, juce::var());
    tile.setSize(800, 600);
    ASSERT_TRUE(tile.loadFromJSON(R"({"Type": "RLottieDevPanel", "StyleData": {}, "Font": "", "FontSize": 14.0,
        "LayoutData": {"ID": "anim", "Size": -0.5}, "ColourData": {}})"));

    EXPECT_EQ(tile.getCurrentContentType(), "RLottieDevPanel");
    auto* panel = dynamic_cast<RLottieDevPanel*>(tile.getContent());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getDevComponent().getParentComponent(), panel);
    EXPECT_EQ(panel->getDevComponent().getBounds(), panel->getLocalBounds());
}

} // namespace
} // namespace runa
