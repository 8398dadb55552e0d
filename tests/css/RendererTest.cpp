/*
 * Paints a child component off screen through Renderer and compares single pixels with expected
 * ARGB values, so box model, states and pseudo elements are checked by what ends up on the image.
 * A Root is built from CSS text, its child gets the class the rules select, and paintChild then
 * looks up the sheet and draws with it. The class has to be written before that lookup, because
 * the sheet is chosen by it. Renderers also share the root's animator, whose current component is
 * checked as they are nested.
 */
#include "css/Renderer.h"
#include "css/CSSRootComponent.h"
#include "css/ComponentSelectors.h"
#include "css/Parser.h"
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
        // The child is as large as the image made in paintChild and starts at its own origin, so
        // pixel coordinates in the tests are child coordinates.
        setSize(100, 100);
        addAndMakeVisible(child);
        child.setBounds(0, 0, 40, 40);
    }

    juce::Component child;
};

juce::Image paintChild(Root& root)
{
    // The image starts out cleared, so a pixel that nothing painted reads as 0x00000000.
    juce::Image image(juce::Image::ARGB, 40, 40, true);
    juce::Graphics g(image);
    auto sheet = root.css.getForComponent(&root.child);
    Renderer r(&root.child, &root.stateWatcher);
    r.drawBackground(g, root.child.getLocalBounds().toFloat(), sheet);
    return image;
}

TEST(RendererTest, BackgroundsFollowTheBoxModel)
{
    struct Case
    {
        const char* code;
        int x, y;
        juce::uint32 expected;
    };

    // With a 10px margin, pixel 5 lies in the margin and pixel 15 in the background. A 4px border
    // covers x = 2 but not x = 6. A 20px radius turns the 40 px box into a circle around (20, 20),
    // and (1, 1) is about 26 px from that centre, so it stays clear.
    const Case cases[] = {
        {".c { background: red; }", 20, 20, 0xffff0000},
        {".c { background: red; display: none; }", 20, 20, 0x00000000},
        {".c { background: red; margin: 10px; }", 5, 5, 0x00000000},
        {".c { background: red; margin: 10px; }", 15, 15, 0xffff0000},
        {".c { background: red; opacity: 0; }", 20, 20, 0x00000000},
        {".c { background: red; border: 4px solid blue; box-sizing: border-box; }", 2, 20, 0xff0000ff},
        {".c { background: red; border: 4px solid blue; box-sizing: border-box; }", 6, 20, 0xffff0000},
        {".c { background: red; border-radius: 20px; }", 1, 1, 0x00000000},
        {".c { background: red; } .c:hover { background: blue; }", 20, 20, 0xffff0000},
        {".c::before { content: ''; width: 10px; background: lime; } .c { background: red; }", 5, 20, 0xff00ff00},
        {".c::before { content: ''; width: 10px; background: lime; } .c { background: red; }", 20, 20, 0xffff0000},
    };

    for (const auto& c : cases)
    {
        Root root(c.code);
        writeClassSelectors(root.child, {Selector(SelectorType::Class, "c")}, false);
        const auto image = paintChild(root);
        EXPECT_EQ(image.getPixelAt(c.x, c.y).getARGB(), c.expected) << c.code << " at " << c.x << ", " << c.y;
    }
}

TEST(RendererTest, ManualPseudoStatesAndForcedStatesSelectRules)
{
    Root root(".c { background: red; } .c:hover { background: blue; } .c:disabled { background: gray; }");
    writeClassSelectors(root.child, {Selector(SelectorType::Class, "c")}, false);

    setManualPseudoState(root.child, PseudoClassType::Hover);
    EXPECT_EQ(paintChild(root).getPixelAt(20, 20).getARGB(), 0xff0000ffu);

    // The manual hover is still set, so the gray pixel also shows that the disabled rule wins when
    // both states apply.
    root.child.setEnabled(false);
    EXPECT_EQ(paintChild(root).getPixelAt(20, 20).getARGB(), 0xff808080u);

    Renderer r(&root.child, &root.stateWatcher);
    // The forced value replaces what the component would report: zero comes back although the
    // child is hovered and disabled.
    r.setPseudoClassState(0, true);
    EXPECT_EQ(r.getPseudoClassState(), 0);

    Renderer free(nullptr, &root.stateWatcher);
    free.setPseudoClassState(PseudoClassType::Hover);
    EXPECT_EQ(free.getPseudoClassState(), PseudoClassType::Hover);
}

TEST(RendererTest, RenderersHandTheAnimatorBack)
{
    Root root("");
    juce::Component other;
    root.addChildComponent(other);

    {
        // The inner scopes matter: each renderer takes over the animator when constructed and
        // gives back the previous component and sub index when destroyed.
        Renderer outer(&root.child, &root.stateWatcher, 3);
        EXPECT_EQ(root.animator.currentComponent.getComponent(), &root.child);

        {
            Renderer inner(&other, &root.stateWatcher);
            EXPECT_EQ(root.animator.currentComponent.getComponent(), &other);
            EXPECT_EQ(root.animator.currentSubIndex, -1);
        }

        EXPECT_EQ(root.animator.currentComponent.getComponent(), &root.child);
        EXPECT_EQ(root.animator.currentSubIndex, 3);
    }

    // With the outermost renderer gone, the animator is back at no component at all.
    EXPECT_EQ(root.animator.currentComponent.getComponent(), nullptr);
}

TEST(RendererTest, NothingIsDrawnWithoutASheet)
{
    Root root("");
    juce::Image image(juce::Image::ARGB, 10, 10, true);
    juce::Graphics g(image);
    Renderer r(&root.child, &root.stateWatcher);
    // A null sheet is valid input for both calls and must leave the image untouched.
    r.drawBackground(g, {0, 0, 10, 10}, nullptr);
    r.renderText(g, {0, 0, 10, 10}, "x", nullptr);
    EXPECT_EQ(image.getPixelAt(5, 5).getARGB(), 0u);
}

} // namespace
} // namespace runa::simple_css
