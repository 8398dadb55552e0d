/*
 * Checks how a 16 by 16 pixel help button places itself against a component, renders its help text
 * and opens or closes a popup on a click. The geometry is tested first through a static function,
 * then through a live button that has to follow its component's bounds, visibility and
 * destruction. Setting a help text is what creates the renderer, so the tests set style and font
 * size before it and look at providers on both sides of it. The click tests call buttonClicked
 * directly, and the one that opens a real popup is skipped where there is no display.
 */
#include "markdown/MarkdownHelpButton.h"

#include "core/gui/TopLevelWindowWithOptionalOpenGL.h"
#include "markdown/MarkdownRenderer.h"
#include "tests/core/threads/MessageLoopHelpers.h"
#include "tests/resources/dialogs/ScriptedDialogPresenter.h"

#include <gtest/gtest.h>

#include <memory>

namespace runa
{
namespace
{

TEST(MarkdownHelpButtonTest, PositionsFollowTheAttachedBounds)
{
    struct Case
    {
        int position;
        juce::Rectangle<int> attached, expected;
    };

    const juce::Rectangle<int> b(100, 50, 200, 30);
    // Differs from the other expected rectangles, so a result equal to it can only mean that the
    // button was left alone.
    const juce::Rectangle<int> current(1, 2, 16, 16);

    // Centred puts the button's middle on the middle of b: (200, 65) less 8 each way is (192, 57).
    // The edge positions centre it in a 20 pixel strip: the left strip spans 100 to 120, its
    // middle is 110, so x is 102. In a component 10 wide the strip shrinks to 10, its middle is 5
    // and x becomes -3.
    const Case cases[] = {
        {MarkdownHelpButton::Centred, b, {192, 57, 16, 16}},
        {MarkdownHelpButton::LeftEdge, b, {102, 57, 16, 16}},
        {MarkdownHelpButton::RightEdge, b, {282, 57, 16, 16}},
        {MarkdownHelpButton::TopRightCorner, b, {284, 34, 16, 16}},
        {MarkdownHelpButton::OutsideLeft, b, {80, 52, 16, 16}},
        // an edge narrower than 20 pixels is used as it is
        {MarkdownHelpButton::LeftEdge, {0, 0, 10, 16}, {-3, 0, 16, 16}},
        {MarkdownHelpButton::RightEdge, {0, 0, 10, 16}, {-3, 0, 16, 16}},
        // any other value leaves the button where it is
        {7, b, current},
    };

    for (const auto& c : cases)
        EXPECT_EQ(MarkdownHelpButton::getBoundsForPosition(c.attached, c.position, current), c.expected) << c.position;
}

TEST(MarkdownHelpButtonTest, AttachedButtonFollowsTheComponentAndDiesWithIt)
{
    juce::Component parent;
    parent.setSize(400, 200);
    auto editor = std::make_unique<juce::Component>();
    parent.addAndMakeVisible(*editor);
    editor->setBounds(100, 50, 200, 30);

    // The test never owns the button. The safe pointer turns null when the button is deleted,
    // which makes its end observable after the editor is gone.
    juce::Component::SafePointer<MarkdownHelpButton> button =
        MarkdownHelpButton::createAndAttachToComponent(editor.get(), "Some **help**", 300);

    ASSERT_NE(button.getComponent(), nullptr);
    // The button is a sibling of the editor, not its child, so it can lie outside the editor's
    // bounds: its top at 34 is above the editor's top at 50.
    EXPECT_EQ(button->getParentComponent(), &parent);
    EXPECT_EQ(button->getAttachedComponent(), editor.get());
    EXPECT_EQ(button->getBounds(), juce::Rectangle<int>(284, 34, 16, 16));
    EXPECT_EQ(button->getPopupWidth(), 300);
    EXPECT_EQ(button->getHelpText(), "Some **help**");

    editor->setBounds(0, 20, 100, 30);
    // The right edge 100 less 16 gives 84, and the top 20 less 16 gives 4.
    EXPECT_EQ(button->getBounds(), juce::Rectangle<int>(84, 4, 16, 16));

    editor->setVisible(false);
    EXPECT_FALSE(button->isVisible());
    editor->setVisible(true);
    EXPECT_TRUE(button->isVisible());

    // Destroys the editor while the parent lives on. The button has to be deleted with it and
    // leave no entry among the parent's children.
    editor = nullptr;
    EXPECT_EQ(button.getComponent(), nullptr);
    EXPECT_EQ(parent.getNumChildComponents(), 0);
}

TEST(MarkdownHelpButtonTest, HelpTextIsRenderedWhiteAtTheButtonsFontSize)
{
    MarkdownHelpButton b;
    EXPECT_EQ(b.getRenderer(), nullptr);
    EXPECT_FLOAT_EQ(b.getFontSize(), 17.0f);

    b.setFontSize(15.0f);
    MarkdownStyle s;
    // Red and 30 are values the renderer must not end up with: the text colour is forced to white
    // and the button's own font size replaces the one in the style.
    s.textColour = juce::Colours::red;
    s.fontSize = 30.0f;
    b.setStyleData(s);
    b.setHelpText("# Title\n\nSome text");

    ASSERT_NE(b.getRenderer(), nullptr);
    EXPECT_EQ(b.getRenderer()->getStyleData().textColour, juce::Colour(0xffffffff));
    EXPECT_FLOAT_EQ(b.getRenderer()->getStyleData().fontSize, 15.0f);
    EXPECT_GT(b.getRenderer()->getHeightForWidth(400.0f), 0.0f);

    MarkdownHelpButton::MarkdownHelp help(*b.getRenderer(), 400);
    // The help component adds 40 pixels to the text width and to the height of the rendered image,
    // so 400 becomes 440.
    EXPECT_EQ(help.getWidth(), 440);
    EXPECT_EQ(help.getHeight(), help.getImage().getHeight() + 40);
}

TEST(MarkdownHelpButtonTest, ImageProvidersReachOnlyAnExistingRenderer)
{
    struct NamedProvider : public MarkdownParser::ImageProvider
    {
        using ImageProvider::ImageProvider;
        juce::Identifier getId() const override { return "NamedProvider"; }
        // Passes on the parser it is given, so a copy made for a new renderer reports that
        // renderer as its parent.
        ImageProvider* clone(MarkdownParser* newParent) const override { return new NamedProvider(newParent); }
    };

    MarkdownHelpButton b;

    // before a help text there is no renderer: the caller keeps the provider
    auto kept = std::make_unique<NamedProvider>(nullptr);
    // The unique_ptr still deletes the provider at the end of the test, so the button must neither
    // store nor delete it here.
    b.addImageProvider(kept.get());
    EXPECT_EQ(b.getRenderer(), nullptr);

    b.setHelpText("text");
    // Counted rather than taken as zero, so the check holds whatever providers a renderer starts
    // with.
    const auto before = b.getRenderer()->getNumImageProviders();
    b.addImageProvider(new NamedProvider(b.getRenderer()));
    EXPECT_EQ(b.getRenderer()->getNumImageProviders(), before + 1);

    // a new help text keeps the providers, now serving the new renderer
    b.setHelpText("other text");
    // Fetched again because a new help text brings a new renderer; a pointer taken before that
    // call must not be used.
    auto* r = b.getRenderer();
    ASSERT_EQ(r->getNumImageProviders(), before + 1);
    EXPECT_EQ(r->getText(), "other text");

    int named = 0;

    for (int i = 0; i < r->getNumImageProviders(); ++i)
    {
        if (r->getImageProvider(i)->getId() == juce::Identifier("NamedProvider"))
        {
            ++named;
            EXPECT_EQ(r->getImageProvider(i)->getParentParser(), r);
        }
    }

    // Exactly one, so the provider was neither lost nor doubled on its way to the new renderer.
    EXPECT_EQ(named, 1);
}

TEST(MarkdownHelpButtonTest, ClickShowsNothingWithoutTextOrWindow)
{
    juce::Component parent;
    juce::Component editor;
    parent.addAndMakeVisible(editor);

    auto* b = new MarkdownHelpButton();
    b->attachTo(&editor, MarkdownHelpButton::Centred);

    // without a help text nothing happens
    b->buttonClicked(b);
    EXPECT_EQ(b->getPopup(), nullptr);

    // without an enclosing top-level window the help is dropped
    b->setHelpText("help");
    b->buttonClicked(b);
    EXPECT_EQ(b->getPopup(), nullptr);

    delete b;
    // Only the editor is left, so a deleted button takes itself out of the parent.
    EXPECT_EQ(parent.getNumChildComponents(), 1);
}

/** A top-level window the help popup can open in. */
struct HelpTestWindow : public juce::Component, public TopLevelWindowWithOptionalOpenGL
{
    // Leaves room around a popup at its height limit of 700.
    HelpTestWindow() { setSize(1200, 1200); }
};

TEST(MarkdownHelpButtonTest, PopupScrollsOnlyTallTextAndASecondClickClosesIt)
{
    if (!test::hasWindowDisplay())
        GTEST_SKIP() << test::noDisplayMessage();

    // With 80 paragraphs the text passes the 700 pixel limit as soon as each takes more than 8.75
    // pixels.
    juce::String tall;

    for (int i = 0; i < 80; ++i)
        tall << "Paragraph " << i << " of a help text that is much taller than the popup may be.\n\n";

    struct Case
    {
        juce::String text;
        bool scrolls;
    };

    const Case cases[] = {{"A short help text.", false}, {tall, true}};

    for (const auto& c : cases)
    {
        HelpTestWindow top;
        juce::Component editor;
        top.addAndMakeVisible(editor);
        editor.setBounds(100, 100, 200, 30);

        auto* b = new MarkdownHelpButton();
        b->setHelpText(c.text);
        b->attachTo(&editor, MarkdownHelpButton::TopRightCorner);

        b->buttonClicked(b);
        auto* box = dynamic_cast<juce::CallOutBox*>(b->getPopup());
        ASSERT_NE(box, nullptr);
        // The box opens as a child of the window, not on the desktop, which is why the count at
        // the end looks through the window's children.
        ASSERT_EQ(box->getParentComponent(), &top);
        ASSERT_GT(box->getNumChildComponents(), 0);

        // The content is either the help itself or a viewport around it, so the failed cast to a
        // viewport is the expected result for short text.
        auto* content = box->getChildComponent(0);
        auto* viewport = dynamic_cast<juce::Viewport*>(content);
        EXPECT_EQ(viewport != nullptr, c.scrolls);

        if (viewport != nullptr)
        {
            auto* help = dynamic_cast<MarkdownHelpButton::MarkdownHelp*>(viewport->getViewedComponent());
            ASSERT_NE(help, nullptr);
            EXPECT_GT(help->getHeight(), 700);
            EXPECT_EQ(viewport->getHeight(), 700);
            // The scroll bar's width is added to the help's, so the bar does not cover the text.
            EXPECT_EQ(viewport->getWidth(), help->getWidth() + viewport->getScrollBarThickness());
        }
        else
        {
            auto* help = dynamic_cast<MarkdownHelpButton::MarkdownHelp*>(content);
            ASSERT_NE(help, nullptr);
            EXPECT_LE(help->getHeight(), 700);
            // No popup width was set, so this is the default text width of 400 plus the 40 pixel
            // margin.
            EXPECT_EQ(help->getWidth(), 440);
        }

        // clicking again closes the box and opens no other
        b->buttonClicked(b);
        // The box goes away through the message loop rather than inside the click, so messages
        // have to run before the popup reads as null.
        EXPECT_TRUE(test::runMessageLoopUntil([&] { return b->getPopup() == nullptr; }, 2000));

        // A null popup alone would not show a box that is still open but no longer tracked.
        int boxes = 0;

        for (auto* child : top.getChildren())
            if (dynamic_cast<juce::CallOutBox*>(child) != nullptr)
                ++boxes;

        EXPECT_EQ(boxes, 0);
        delete b;
    }
}

TEST(MarkdownHelpButtonTest, ComponentWithoutParentGetsNoButtonChild)
{
    juce::Component lonely;
    // Declared before parent and other, so it is destroyed after them. An attached button dies
    // with its component, which must not happen to one on the stack, hence the detaching at the
    // end.
    MarkdownHelpButton b;
    b.attachTo(&lonely, MarkdownHelpButton::TopRightCorner);
    // A component without a parent offers nothing to add the button to, and attaching must cope
    // with that.
    EXPECT_EQ(b.getParentComponent(), nullptr);

    // moving to another component stops following the first
    juce::Component parent, other;
    parent.addAndMakeVisible(other);
    b.attachTo(&other, MarkdownHelpButton::Centred);
    lonely.setBounds(0, 0, 500, 500);
    other.setBounds(0, 0, 32, 32);
    // The middle of the 32 pixel square is 16, less half the button's 16 gives 8.
    EXPECT_EQ(b.getBounds(), juce::Rectangle<int>(8, 8, 16, 16));

    // detached, the button outlives the component it followed
    b.attachTo(nullptr, MarkdownHelpButton::Centred);
    parent.removeChildComponent(&b);
}

} // namespace
} // namespace runa
