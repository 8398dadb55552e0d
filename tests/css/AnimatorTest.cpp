#include "css/ComponentSelectors.h"
#include "css/Renderer.h"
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

} // namespace
} // namespace runa::simple_css
