#include "css/ComponentSelectors.h"
#include "css/Renderer.h"
#include "css/StyleSheetLookAndFeel.h"
#include "tests/css/StyledRoot.h"

#include <gtest/gtest.h>

namespace runa::simple_css
{
namespace
{

struct Root : public test::StyledRoot
{
    explicit Root(const juce::String& code) : StyledRoot(code)
    {
        addAndMakeVisible(child);
        child.setBounds(0, 0, 100, 20);
        writeClassSelectors(child, {Selector(SelectorType::Class, "c")}, false);
    }

    float widthNow()
    {
        auto sheet = css.getForComponent(&child);
        Renderer r(&child, &stateWatcher);
        return sheet->getPixelValue({0, 0, 100, 20}, {"width", stateWatcher.getLastState(&child)}, 0.0f);
    }

    void paintWith(int state)
    {
        Renderer r(&child, &stateWatcher);
        stateWatcher.checkChanges(&child, css.getForComponent(&child), state);
    }

    juce::Component child;
};

TEST(AnimatorTest, StateChangesStartTransitionsThatRunToTheEnd)
{
    Root root(".c { width: 10px; transition: width 1s; } .c:hover { width: 30px; }");

    root.paintWith(0);
    EXPECT_TRUE(root.animator.items.isEmpty());

    root.paintWith(PseudoClassType::Hover);
    ASSERT_EQ(root.animator.items.size(), 1);
    EXPECT_FLOAT_EQ(root.widthNow(), 10.0f);

    root.animator.advance(0.5);
    EXPECT_FLOAT_EQ(root.widthNow(), 20.0f);

    root.animator.advance(0.6);
    EXPECT_TRUE(root.animator.items.isEmpty());
    EXPECT_FLOAT_EQ(root.widthNow(), 30.0f);
}

TEST(AnimatorTest, ARunningTransitionIsRedirectedFromWhereItStood)
{
    Root root(".c { width: 10px; transition: width 1s; } .c:hover { width: 30px; }");

    root.paintWith(0);
    root.paintWith(PseudoClassType::Hover);
    root.animator.advance(0.5);
    root.paintWith(0);

    ASSERT_EQ(root.animator.items.size(), 1);
    EXPECT_EQ(root.animator.items[0]->intermediateValue, "10px~30px~0.500");
    EXPECT_FLOAT_EQ(root.widthNow(), 20.0f);

    root.animator.advance(0.5);
    EXPECT_FLOAT_EQ(root.widthNow(), 15.0f);
}

TEST(AnimatorTest, DelaysWaitAndUnanimatedValuesJump)
{
    Root delayed(".c { width: 10px; transition: width 1s linear 500ms; } .c:hover { width: 30px; }");
    delayed.paintWith(0);
    delayed.paintWith(PseudoClassType::Hover);
    delayed.animator.advance(0.25);
    EXPECT_FLOAT_EQ(delayed.widthNow(), 10.0f);
    // the tick in which the wait runs out advances by its whole step
    delayed.animator.advance(0.5);
    EXPECT_FLOAT_EQ(delayed.widthNow(), 20.0f);

    Root plain(".c { width: 10px; } .c:hover { width: 30px; }");
    plain.paintWith(0);
    plain.paintWith(PseudoClassType::Hover);
    EXPECT_TRUE(plain.animator.items.isEmpty());
    EXPECT_FLOAT_EQ(plain.widthNow(), 30.0f);
}

TEST(AnimatorTest, TransitionsOfDeletedComponentsEnd)
{
    Root root(".c { width: 10px; transition: width 1s; } .c:hover { width: 30px; }");
    auto other = std::make_unique<juce::Component>();
    root.addAndMakeVisible(*other);
    writeClassSelectors(*other, {Selector(SelectorType::Class, "c")}, false);

    auto sheet = root.css.getForComponent(other.get());
    root.stateWatcher.checkChanges(other.get(), sheet, 0);
    root.stateWatcher.checkChanges(other.get(), sheet, PseudoClassType::Hover);
    ASSERT_EQ(root.animator.items.size(), 1);

    other.reset();
    root.animator.advance(0.1);
    EXPECT_TRUE(root.animator.items.isEmpty());
}

TEST(AnimatorTest, ManualHoverRunsOnTheTimerAndRedirectsWhenLeft)
{
    Root root(".c { width: 10px; transition: all 0.3s; } .c:hover { width: 30px; }");
    auto* mm = juce::MessageManager::getInstance();

    auto paintNow = [&root]()
    {
        Renderer r(&root.child, &root.stateWatcher);
        root.stateWatcher.checkChanges(&root.child, root.css.getForComponent(&root.child), r.getPseudoClassState());
    };

    // a first paint starts nothing
    paintNow();
    EXPECT_TRUE(root.animator.items.isEmpty());

    setManualPseudoState(root.child, PseudoClassType::Hover);
    paintNow();
    ASSERT_EQ(root.animator.items.size(), 1);

    const auto start = juce::Time::getMillisecondCounterHiRes();

    while (!root.animator.items.isEmpty() && juce::Time::getMillisecondCounterHiRes() - start < 3000.0)
        mm->runDispatchLoopUntil(15);

    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;
    EXPECT_TRUE(root.animator.items.isEmpty());
    EXPECT_GE(elapsed, 280.0);
    EXPECT_FLOAT_EQ(root.widthNow(), 30.0f);

    // leaving half way turns the transition back from where it stood
    setManualPseudoState(root.child, 0);
    paintNow();
    ASSERT_EQ(root.animator.items.size(), 1);

    while (root.animator.items.size() == 1 && root.animator.items[0]->progress < 0.5)
        mm->runDispatchLoopUntil(15);

    ASSERT_EQ(root.animator.items.size(), 1);
    const auto halfWay = root.widthNow();
    EXPECT_LT(halfWay, 30.0f);
    EXPECT_GT(halfWay, 10.0f);

    setManualPseudoState(root.child, PseudoClassType::Hover);
    paintNow();
    ASSERT_EQ(root.animator.items.size(), 1);
    EXPECT_TRUE(root.animator.items[0]->intermediateValue.startsWith("30px~10px~0."))
        << root.animator.items[0]->intermediateValue;
    EXPECT_EQ(root.animator.items[0]->progress, 0.0);
    EXPECT_NEAR(root.widthNow(), halfWay, 2.0f);
    // the first frame after the redirect stores where it started as plain text
    EXPECT_FALSE(root.animator.items[0]->intermediateValue.containsChar('~'));
}

TEST(AnimatorTest, ColoursShadowsAndTransformsAreInterpolated)
{
    Root root(R"(.c { background-color: #000000; box-shadow: 0px 0px 0px black; transform: translate(0px);
                   transition: all 1s; }
                 .c:hover { background-color: #ff0000; box-shadow: 4px 8px 2px red; transform: translate(20px); })");
    root.paintWith(0);
    root.paintWith(PseudoClassType::Hover);
    ASSERT_EQ(root.animator.items.size(), 3);
    root.animator.advance(0.5);

    Renderer r(&root.child, &root.stateWatcher);
    auto sheet = root.css.getForComponent(&root.child);
    const juce::Rectangle<float> area(0.0f, 0.0f, 100.0f, 20.0f);
    const auto state = PseudoClassType::Hover;

    const auto colour = sheet->getColourOrGradient(area, {"background-color", state}).first;
    EXPECT_NEAR(colour.getRed(), 128, 2);
    EXPECT_EQ(colour.getGreen(), 0);

    const auto shadows = sheet->getShadow(area, {"box-shadow", state}, false);
    ASSERT_EQ(shadows.size(), 1u);
    EXPECT_EQ(shadows[0].offset, juce::Point<int>(2, 4));
    EXPECT_EQ(shadows[0].radius, 1);

    const auto t = sheet->getTransform(area, {"transform", state});
    EXPECT_FLOAT_EQ(t.getTranslationX(), 10.0f);
}

TEST(AnimatorTest, InBetweenValuesPrintAsTextTheyReadBackFrom)
{
    EXPECT_EQ(printColourOrGradient({}, {juce::Colour(0xff102030), {}}), "ff102030");

    ShadowParameters s;
    s.colour = juce::Colour(0x80ff0000);
    s.radius = 3;
    s.offset = {1, 2};
    s.inner = true;
    const auto text = printShadows({s});
    EXPECT_EQ(text, "t:inset;c:80ff0000;p:[ 1 2 3 0 ]|");
    const auto back = ShadowParser(text, {}).getShadowParameters(true);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].offset, s.offset);
    EXPECT_EQ(back[0].colour, s.colour);

    const auto transforms = TransformParser::parse("translate(10px, 5px)rotate(90deg)", {0, 0, 100, 100}, 16.0f);
    const auto printed = printTransforms(transforms);
    EXPECT_TRUE(printed.startsWith("translate(10,5)\nrotate(1.57")) << printed;
    const auto reread = TransformParser::parse(printed, {0, 0, 100, 100}, 16.0f);
    ASSERT_EQ(reread.size(), 2u);
    EXPECT_NEAR(reread[1].values[0], transforms[1].values[0], 1.0e-4);

    // a list that grows starts the new function from its neutral value
    const auto grown = interpolateTransforms({}, reread, 0.5f);
    ASSERT_EQ(grown.size(), 2u);
    EXPECT_FLOAT_EQ(grown[0].values[0], 5.0f);
}

TEST(AnimatorTest, RowsOfOneComponentKeepTheirOwnStatesAndShadowSlots)
{
    Root root(".c { width: 10px; }");
    auto sheet = root.css.getForComponent(&root.child);

    root.stateWatcher.checkChanges(&root.child, sheet, 0, 3);
    root.stateWatcher.checkChanges(&root.child, sheet, PseudoClassType::Hover, 4);
    EXPECT_EQ(root.stateWatcher.getLastState(&root.child, 3), 0);
    EXPECT_EQ(root.stateWatcher.getLastState(&root.child, 4), PseudoClassType::Hover);

    ShadowParameters s;
    s.radius = 4;
    s.colour = juce::Colours::black;
    juce::Image img(juce::Image::ARGB, 20, 20, true);
    juce::Graphics g(img);
    juce::Path p;
    p.addRectangle(5.0f, 5.0f, 10.0f, 10.0f);

    auto& row3 = root.stateWatcher.getEntry(&root.child, 3);
    auto& row4 = root.stateWatcher.getEntry(&root.child, 4);
    ASSERT_NE(&row3, &row4);
    row3.renderShadow(g, p, {s}, false);
    EXPECT_EQ(row3.shadows[StateWatcher::Entry::OuterBox].shadows.size(), 1u);
    EXPECT_TRUE(row4.shadows[StateWatcher::Entry::OuterBox].shadows.empty());
    EXPECT_FALSE(row3.shadows[StateWatcher::Entry::OuterBox].set({s})) << "the same list changes nothing";

    // drawing for no component goes to the default entry
    EXPECT_EQ(&root.stateWatcher.getEntry(nullptr), &root.stateWatcher.getEntry(&root, 9));
}

} // namespace
} // namespace runa::simple_css

namespace runa::simple_css
{
namespace
{

TEST(AnimatorTest, AnInterruptedStartIsBakedIntoItsItem)
{
    Root root(".c { width: 10px; transition: width 1s linear; } .c:hover { width: 40px; }");
    root.paintWith(0);
    root.paintWith(PseudoClassType::Hover);
    ASSERT_EQ(root.animator.items.size(), 1);

    struct Case
    {
        const char* start;
        float expected;
        const char* stored;
    };

    // halfway from 15 to 40; a broken text from a sheet resumes at the end value
    const Case cases[] = {
        {"10~20~0.5", 27.5f, "15"}, {"10~20", 40.0f, "40"}, {"10~20~x", 40.0f, "40"},
        {"10~20~nan", 40.0f, "40"}, {"~~", 40.0f, "40"},
    };

    for (const auto& c : cases)
    {
        auto* item = root.animator.items[0];
        item->intermediateValue = c.start;
        item->progress = 0.5;
        EXPECT_FLOAT_EQ(root.widthNow(), c.expected) << c.start;
        EXPECT_EQ(root.animator.items[0]->intermediateValue, c.stored) << c.start;
    }
}

TEST(AnimatorTest, AHoveredButtonFadesItsBackgroundMonotonically)
{
    struct Window : public test::StyledRoot
    {
        Window()
            : StyledRoot("button { background: #000000; transition: background-color 0.3s; }\n"
                         "button:hover { background: #ff0000; }"),
              laf(*this)
        {
            setLookAndFeel(&laf);
            setSize(120, 40);
            addAndMakeVisible(button);
            button.setBounds(0, 0, 120, 40);
        }

        ~Window() override { setLookAndFeel(nullptr); }

        int redNow()
        {
            const auto image = createComponentSnapshot(getLocalBounds(), true, 1.0f);
            return image.getPixelAt(60, 20).getRed();
        }

        StyleSheetLookAndFeel laf;
        juce::TextButton button;
    };

    Window w;
    w.addToDesktop(0);
    w.setVisible(true);
    auto* mm = juce::MessageManager::getInstance();
    EXPECT_EQ(w.redNow(), 0);

    mm->runDispatchLoopUntil(50);
    auto* peer = w.getPeer();
    ASSERT_NE(peer, nullptr);
    // the pointer really moves there (the hover test reads its position) and the peer hears of it
    juce::Desktop::setMousePosition(w.localPointToGlobal(juce::Point<int>(60, 20)));
    peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, {60.0f, 20.0f}, {},
                           juce::MouseInputSource::defaultPressure, 0.0f, juce::Time::currentTimeMillis());
    ASSERT_TRUE(w.button.isMouseOver());

    std::vector<int> reds{w.redNow()};
    const auto start = juce::Time::getMillisecondCounterHiRes();

    while (juce::Time::getMillisecondCounterHiRes() - start < 3000.0 &&
           (reds.size() < 2 || !w.animator.items.isEmpty()))
    {
        mm->runDispatchLoopUntil(20);
        reds.push_back(w.redNow());
    }

    EXPECT_TRUE(w.animator.items.isEmpty());
    EXPECT_EQ(reds.back(), 255);
    EXPECT_GT(std::count_if(reds.begin(), reds.end(), [](int r) { return r > 0 && r < 255; }), 2)
        << "the colour passes through in-between values";

    for (size_t i = 1; i < reds.size(); i++)
        EXPECT_GE(reds[i], reds[i - 1]) << "sample " << i;

    w.removeFromDesktop();
}

} // namespace
} // namespace runa::simple_css
