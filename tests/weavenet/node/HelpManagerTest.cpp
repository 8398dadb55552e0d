/*
 * Checks how HelpManager turns a node's Comment and NodeColour properties into a tooltip, a
 * measured and rendered text and an optional button. Changes reach listeners through the message
 * loop, so the tests write a property, call deliver and only then look at the result. Most of them
 * use CommentFixture, which passes no network; the last one builds a real network on a
 * MainController to see where the documentation comes from.
 */
#include "weavenet/node/HelpManager.h"

#include "frontend/MainController.h"
#include "markdown/ProjectDocDatabaseHolder.h"
#include "tests/TemporaryFolder.h"
#include "tests/weavenet/network/WeavenetTestNodes.h"
#include "ui/laf/RunaShapeButton.h"
#include "weavenet/node/PropertyIds.h"

#include <gtest/gtest.h>

namespace weavenet
{
namespace test
{
namespace
{

// Has to run on the message thread. The 30 ms give pending updates time to arrive.
void deliver()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(30);
}

// Counts size changes and repaints apart, since a new colour must cause only the latter.
struct CountingListener : public HelpManager::Listener
{
    void helpChanged(float w, float h) override
    {
        ++changes;
        lastWidth = w;
        lastHeight = h;
    }

    void repaintHelp() override { ++repaints; }

    int changes = 0;
    int repaints = 0;
    float lastWidth = 0.0f;
    float lastHeight = 0.0f;
};

struct CommentFixture
{
    explicit CommentFixture(const juce::String& comment, const juce::var& colour = {})
    {
        // Both properties are set before the manager exists, so it starts out with them. An empty
        // comment or a void colour leaves the property out, which differs from storing a colour of
        // 0.
        if (comment.isNotEmpty())
            tree.setProperty(PropertyIds::Comment, comment, nullptr);
        if (!colour.isVoid())
            tree.setProperty(PropertyIds::NodeColour, colour, nullptr);

        manager = std::make_unique<HelpManager>(nullptr, tree);
        // Lets the initial update pass, so that a listener added afterwards counts only what its
        // test causes.
        deliver();
    }

    // Declared before the manager and so destroyed after it. Writes through this handle reach the
    // tree that the manager was given.
    juce::ValueTree tree{"Node"};
    std::unique_ptr<HelpManager> manager;
};

float widthOf(const juce::String& comment)
{
    // The help size includes a fixed 30 beside the text; without the subtraction the limit of 300
    // would show up as 330.
    CommentFixture f(comment);
    return f.manager->getHelpSize().getWidth() - 30.0f;
}

TEST(HelpManager, TooltipIsTheFirstLineWithAHintWhenThereIsMore)
{
    // The line break alone brings the hint: "first\n" gets it although no text follows.
    const struct
    {
        const char* comment;
        const char* tooltip;
    } cases[] = {
        {"one line", "one line"},
        {"first\nsecond", "first [...] (click to show full content)"},
        {"first\n", "first [...] (click to show full content)"},
        {"", ""},
    };

    for (const auto& c : cases)
    {
        CommentFixture f(c.comment);
        EXPECT_EQ(f.manager->getTooltip(), juce::String(c.tooltip)) << c.comment;
    }
}

TEST(HelpManager, WidthFollowsTheWidestLineUpTo300)
{
    const auto shortWidth = widthOf("short");
    EXPECT_GT(shortWidth, 10.0f);
    EXPECT_LT(shortWidth, 300.0f);

    // The widest line counts, wherever it is.
    EXPECT_FLOAT_EQ(widthOf("a\nshort\nab"), shortWidth);
    // 40 repeats of 15 characters make one line of 600, far wider than the limit.
    EXPECT_FLOAT_EQ(widthOf(juce::String::repeatedString("very long line ", 40)), 300.0f);
}

TEST(HelpManager, LongTextWrapsAtTheWidth)
{
    CommentFixture oneLine("word");
    CommentFixture wrapped(juce::String::repeatedString("word ", 200));

    // A factor of 3 cannot come from margins or spacing alone; the 200 words must have been broken
    // into several lines.
    EXPECT_GT(wrapped.manager->getHelpSize().getHeight(), 3.0f * oneLine.manager->getHelpSize().getHeight());
}

TEST(HelpManager, EmptyCommentNeedsNoRoomAndGetsNoButton)
{
    CommentFixture f("something");
    CountingListener l;
    f.manager->addHelpListener(&l);
    // Added twice on purpose of the count below: one change must still be reported once.
    f.manager->addHelpListener(&l);

    f.tree.setProperty(PropertyIds::Comment, "", nullptr);
    deliver();

    EXPECT_FALSE(f.manager->hasRenderer());
    EXPECT_TRUE(f.manager->getHelpSize().isEmpty());
    EXPECT_EQ(l.changes, 1);
    // With no text only the fixed 30 of width is left, and the height drops to 0.
    EXPECT_FLOAT_EQ(l.lastWidth, 30.0f);
    EXPECT_FLOAT_EQ(l.lastHeight, 0.0f);

    juce::Component node;
    // No text means no renderer, and then the call leaves the component without a child.
    f.manager->addHelpButton(&node);
    EXPECT_EQ(f.manager->getButton(), nullptr);
    EXPECT_EQ(node.getNumChildComponents(), 0);
    EXPECT_TRUE(f.manager->getHelpSize().isEmpty());
}

TEST(HelpManager, HiddenCommentsShowOnlyTheButtonUntilClicked)
{
    CommentFixture f("line one\nline two");
    // Read before a button is added, because adding one collapses the comment and the size becomes
    // that of the button.
    const auto expanded = f.manager->getHelpSize();
    EXPECT_GT(expanded.getHeight(), 20.0f);

    // Without a network "ShowComments" reads as off.
    juce::Component node;
    f.manager->addHelpButton(&node);

    ASSERT_NE(f.manager->getButton(), nullptr);
    EXPECT_TRUE(f.manager->isCollapsed());
    EXPECT_EQ(f.manager->getHelpSize(), juce::Rectangle<float>(0.0f, 0.0f, 30.0f, 30.0f));
    EXPECT_EQ(f.manager->getButton()->getName(), "comment");
    EXPECT_EQ(f.manager->getButton()->getTooltip(), "line one [...] (click to show full content)");
    EXPECT_TRUE(f.manager->getButton()->isVisible());
    EXPECT_EQ(f.manager->getButton()->getParentComponent(), &node);

    // The image only provides a Graphics context: it is the render call that positions the button.
    // The 30 by 30 area less 3 on each side gives 24 by 24 at (3, 3).
    juce::Image img(juce::Image::ARGB, 40, 40, true);
    juce::Graphics g(img);
    f.manager->render(g, {0.0f, 0.0f, 30.0f, 30.0f});
    EXPECT_EQ(f.manager->getButton()->getBounds(), juce::Rectangle<int>(3, 3, 24, 24));

    CountingListener l;
    f.manager->addHelpListener(&l);
    // triggerClick posts a message instead of calling the handler directly, so the loop has to run
    // before the new state can be seen.
    f.manager->getButton()->triggerClick();
    deliver();

    EXPECT_FALSE(f.manager->isCollapsed());
    EXPECT_FALSE(f.manager->getButton()->isVisible());
    // Clicking brings back exactly the size measured before, and the listener hears of it as one
    // size change.
    EXPECT_EQ(f.manager->getHelpSize(), expanded);
    EXPECT_EQ(l.changes, 1);

    // A new component moves the button and collapses again.
    juce::Component otherNode;
    f.manager->addHelpButton(&otherNode);
    EXPECT_EQ(node.getNumChildComponents(), 0);
    EXPECT_EQ(f.manager->getButton()->getParentComponent(), &otherNode);
    EXPECT_TRUE(f.manager->isCollapsed());
}

TEST(HelpManager, TheIconIsTheSameForEveryName)
{
    CommentFixture f("x");
    const auto icon = f.manager->createPath("comment");
    EXPECT_FALSE(icon.isEmpty());
    // The path is compared by its bounds only.
    EXPECT_EQ(f.manager->createPath("anything").getBounds(), icon.getBounds());
}

TEST(HelpManager, BackgroundIsTintedWithTheNodeColour)
{
    // A colour given as hex text is used for both the highlight and the background. A colour of 0
    // and no colour at all fall back alike: the default highlight over a black tint.
    const struct
    {
        juce::var colour;
        juce::uint32 highlight;
        juce::Colour tint;
    } cases[] = {
        {"0xffff0000", 0xffff0000, juce::Colours::red},
        {0, HelpManager::defaultColour, juce::Colours::black},
        {juce::var(), HelpManager::defaultColour, juce::Colours::black},
    };

    for (const auto& c : cases)
    {
        CommentFixture f("A **commented** node.", c.colour);
        EXPECT_EQ(f.manager->getHighlightColour(), juce::Colour(c.highlight)) << c.colour.toString();

        const auto area = f.manager->getHelpSize();
        juce::Image img(juce::Image::ARGB, juce::roundToInt(area.getWidth()), juce::roundToInt(area.getHeight()), true);
        {
            // The Graphics object ends with this block, so drawing is complete before the image is
            // saved and its pixels are read.
            juce::Graphics g(img);
            f.manager->render(g, area);
        }

        auto png = runa::test::pictureFile("node_comment_" + juce::String::toHexString((int)c.highlight) + ".png");
        juce::FileOutputStream out(png);
        juce::PNGImageFormat().writeImageToStream(img, out);
        std::cout << "comment image: " << png.getFullPathName() << "\n";

        // Inside the left margin of the text area: background only.
        const auto pixel = img.getPixelAt(15, img.getHeight() - 4);
        // An alpha of 0.1 is about 26 of 255. ARGB images hold premultiplied colour, so one stored
        // step is about 255 / 26, or 10, after conversion back; hence the tolerance of 12 for the
        // colours against 1 for alpha.
        const auto expected = c.tint.withAlpha(0.1f);
        EXPECT_NEAR(pixel.getAlpha(), expected.getAlpha(), 1) << c.colour.toString();
        EXPECT_NEAR(pixel.getRed(), expected.getRed(), 12);
        EXPECT_NEAR(pixel.getGreen(), expected.getGreen(), 12);
        EXPECT_NEAR(pixel.getBlue(), expected.getBlue(), 12);

        // The node side margin stays clear.
        EXPECT_EQ(img.getPixelAt(5, img.getHeight() / 2).getAlpha(), 0);
    }
}

TEST(HelpManager, ColourChangeRepaintsListeners)
{
    CommentFixture f("text");
    CountingListener l;
    f.manager->addHelpListener(&l);

    f.tree.setProperty(PropertyIds::NodeColour, "0xff00ff00", nullptr);
    // Both writes come before the loop runs. They are merged into a single repaint, and the later
    // colour counts.
    f.tree.setProperty(PropertyIds::NodeColour, "0xff0000ff", nullptr);
    deliver();

    EXPECT_EQ(f.manager->getHighlightColour(), juce::Colour(0xff0000ff));
    EXPECT_EQ(l.repaints, 1);
    EXPECT_EQ(l.changes, 0);

    f.manager->removeHelpListener(&l);
    f.tree.setProperty(PropertyIds::NodeColour, "0xffff0000", nullptr);
    deliver();
    // The count stands still after removal, although the colour has changed again.
    EXPECT_EQ(l.repaints, 1);
}

/** A network holder bound to a main controller. */
class ControllerHolder : public runa::ProcessorWithScriptingContent, public DspNetwork::Holder
{
public:
    explicit ControllerHolder(runa::MainController* mc) : runa::ProcessorWithScriptingContent(mc) {}

    bool isPolyphonic() const override { return false; }
    // Supplies no embedded network; the test hands its tree to getOrCreate itself.
    juce::ValueTree getEmbeddedNetworkTree(const juce::String&) override { return {}; }
};

TEST(HelpManager, CommentsResolveThroughTheControllersDocumentation)
{
    // Declared first and so destroyed last: the holder keeps using the controller until it is
    // reset at the end.
    runa::MainController mc;
    auto holder = std::make_unique<ControllerHolder>(&mc);

    juce::ValueTree root(PropertyIds::Node);
    root.setProperty(PropertyIds::FactoryPath, "container.chain", nullptr);
    root.setProperty(PropertyIds::ID, "root", nullptr);
    juce::ValueTree net(PropertyIds::Network);
    net.setProperty(PropertyIds::ID, "net", nullptr);
    net.addChild(root, -1, nullptr);

    auto* n = holder->getOrCreate(net);
    ASSERT_NE(n, nullptr);
    auto* rootNode = n->getRootNode();
    ASSERT_NE(rootNode, nullptr);

    // The node was created without a comment, so the renderer has to come from this change, once
    // the loop has run.
    rootNode->getValueTree().setProperty(PropertyIds::Comment, "see the **manual**", nullptr);
    deliver();

    auto& help = rootNode->getHelpManager();
    ASSERT_TRUE(help.hasRenderer());
    EXPECT_EQ(help.getDocumentationHolder(), mc.getProjectDocHolder());

    // Takes the network with it, so n, rootNode and help must not be used from here on.
    holder = nullptr;
}

} // namespace
} // namespace test
} // namespace weavenet
