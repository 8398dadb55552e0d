/*
 * Puts a small question mark button beside another component and shows markdown help in a call-out
 * box when it is clicked. The first setHelpText() creates the renderer; a click lets it draw the
 * text into an image, and the popup then works from that image alone. As a listener of the
 * attached component, the button copies its moves and visibility and deletes itself when that
 * component goes. DialogHelpButton instead holds a button as a plain member and sizes it itself,
 * so that one is never attached.
 */
#include "markdown/MarkdownHelpButton.h"

#include "core/gui/DialogServices.h"
#include "core/gui/TopLevelWindowWithOptionalOpenGL.h"
#include "markdown/MarkdownRenderer.h"

namespace runa
{
namespace helpbutton_detail
{

/** A question mark inside a ring. */
juce::Path createHelpIcon()
{
    juce::Path p;
    p.addEllipse(0.0f, 0.0f, 16.0f, 16.0f);
    // Even-odd filling lets nested shapes alternate: the outer disc is filled, the inner one cuts
    // a hole, and the mark inside the hole is filled again. Shapes within the mark must not
    // overlap, or they would cancel out: the hook's round end reaches y = 10.8, the dot starts at
    // 11.2.
    p.setUsingNonZeroWinding(false);
    p.addEllipse(1.5f, 1.5f, 13.0f, 13.0f);

    juce::Path q;
    q.startNewSubPath(5.5f, 6.0f);
    q.cubicTo(5.5f, 3.5f, 10.5f, 3.5f, 10.5f, 6.0f);
    q.cubicTo(10.5f, 7.8f, 8.0f, 8.0f, 8.0f, 10.0f);

    juce::Path stroked;
    juce::PathStrokeType(1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath(stroked, q);
    p.addPath(stroked);
    p.addEllipse(7.1f, 11.2f, 1.8f, 1.8f);
    return p;
}

} // namespace helpbutton_detail

// The renderer is used only during construction, so an open popup does not depend on the button's
// renderer. A width of 400 and a text height of 312.4 give a 400 x 313 image and a 440 x 353
// component.
MarkdownHelpButton::MarkdownHelp::MarkdownHelp(MarkdownRenderer& r, int width)
{
    const auto w = juce::jmax(1, width);
    // Rounded up so that the last row of pixels is not cut off; at least 1 because an image needs
    // a positive size.
    const auto h = juce::jmax(1, (int)std::ceil(r.getHeightForWidth((float)w)));
    img = juce::Image(juce::Image::ARGB, w, h, true);

    {
        juce::Graphics g(img);
        r.draw(g, {0.0f, 0.0f, (float)w, (float)h});
    }

    // 20 pixels of margin on each side, matching the offset used in paint().
    setSize(w + 40, h + 40);
}

void MarkdownHelpButton::MarkdownHelp::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xff333333));
    g.drawImageAt(img, 20, 20);
}

void MarkdownHelpButton::MarkdownHelp::mouseDown(const juce::MouseEvent&)
{
    // The box is not always the direct parent: tall help sits inside a viewport, so the whole
    // parent chain is searched.
    for (auto* p = getParentComponent(); p != nullptr; p = p->getParentComponent())
    {
        if (auto* box = dynamic_cast<juce::CallOutBox*>(p))
        {
            box->dismiss();
            return;
        }
    }
}

MarkdownHelpButton::MarkdownHelpButton()
    : juce::ShapeButton("?", juce::Colours::white.withAlpha(0.7f), juce::Colours::white, juce::Colours::white)
{
    setWantsKeyboardFocus(false);
    setShape(helpbutton_detail::createHelpIcon(), false, true, true);
    setSize(16, 16);
    addListener(this);
}

MarkdownHelpButton::~MarkdownHelpButton()
{
    // A component that outlives the button must not keep calling it. The weak reference is null
    // when the component has already gone.
    if (auto* c = attachedComponent.get())
        c->removeComponentListener(this);

    removeListener(this);
    renderer = nullptr;
}

MarkdownHelpButton* MarkdownHelpButton::createAndAttachToComponent(juce::Component* component,
                                                                   const juce::String& helpText, int width)
{
    auto* b = new MarkdownHelpButton();
    b->setPopupWidth(width);
    b->setHelpText(helpText);
    b->attachTo(component, TopRightCorner);
    return b;
}

// The component should already have its parent, because the button is added to that parent only
// here. Passing null just stops following the old component.
void MarkdownHelpButton::attachTo(juce::Component* component, int newPosition)
{
    if (auto* old = attachedComponent.get())
        old->removeComponentListener(this);

    // Both fields are set before the componentMovedOrResized() call below, which reads the
    // position.
    attachedComponent = component;
    position = newPosition;

    if (component != nullptr)
    {
        if (auto* parent = component->getParentComponent())
        {
            parent->addAndMakeVisible(this);
            // addAndMakeVisible() has just shown the button, so a hidden component needs this to
            // hide it again.
            setVisible(component->isVisible());
        }

        component->addComponentListener(this);
        componentMovedOrResized(*component, true, false);
    }
}

// Works on a copy, so the stored style keeps its own values. White text and the button's font size
// always win over it; a new font size therefore shows after the next setHelpText() or
// setStyleData().
void MarkdownHelpButton::applyStyle()
{
    if (renderer == nullptr)
        return;

    auto s = style;
    s.textColour = juce::Colour(0xffffffff);
    s.fontSize = fontSize;
    renderer->setStyleData(s);
}

// Replaces any existing renderer, and with it the text and the image provider it held.
void MarkdownHelpButton::setup()
{
    renderer = std::make_unique<MarkdownRenderer>(juce::String());
    applyStyle();
}

void MarkdownHelpButton::setHelpText(const juce::String& markdownText)
{
    if (renderer == nullptr)
        setup();

    renderer->setNewText(markdownText);
    applyStyle();
}

namespace
{

/** The dialogs' help button: a markdown help button filling its bounds. */
class DialogHelpButton : public DialogServices::HelpButton
{
public:
    DialogHelpButton()
    {
        addAndMakeVisible(button);
        setSize(16, 16);
    }

    void resized() override { button.setBounds(getLocalBounds()); }
    void setHelpText(const juce::String& markdown) override { button.setHelpText(markdown); }

    void setHelpStyle(const juce::var& styleData) override
    {
        MarkdownStyle s;
        s.fromJSON(styleData, {});
        button.setStyleData(s);
    }

private:
    MarkdownHelpButton button;
};

} // namespace

void MarkdownHelpButton::installAsDialogHelpButton()
{
    DialogServices::setHelpButtonFactory([]() -> DialogServices::HelpButton* { return new DialogHelpButton(); });
}

juce::String MarkdownHelpButton::getHelpText() const
{
    return renderer != nullptr ? renderer->getText() : juce::String();
}

void MarkdownHelpButton::setStyleData(const MarkdownStyle& newStyle)
{
    // Kept even without a renderer; setup() applies it once there is one.
    style = newStyle;

    if (renderer != nullptr)
        applyStyle();
}

void MarkdownHelpButton::setIgnoreKeyStrokes(bool shouldIgnore)
{
    // Remembered as well as applied, because each popup takes its keyboard focus setting from it
    // when it opens.
    ignoreKeyboardFocus = shouldIgnore;
    setWantsKeyboardFocus(!shouldIgnore);
}

// Call it after setHelpText() or setup(), which create the renderer.
void MarkdownHelpButton::addImageProvider(MarkdownParser::ImageProvider* provider)
{
    if (renderer != nullptr && provider != nullptr)
        renderer->setImageProvider(provider);
}

// For bounds of x 100, y 50, 200 x 30, the button's x is 192 when centred, 102 at the left edge
// and 282 at the right edge, with y 57. The top right corner gives (284, 34), outside left (80,
// 52). An unknown position leaves the current bounds.
juce::Rectangle<int> MarkdownHelpButton::getBoundsForPosition(juce::Rectangle<int> b, int pos,
                                                              juce::Rectangle<int> current)
{
    const auto centredY = b.getY() + (b.getHeight() - 16) / 2;

    switch (pos)
    {
    case Centred:
        return {b.getX() + (b.getWidth() - 16) / 2, centredY, 16, 16};
    case LeftEdge:
    {
        // The edge strip is 20 pixels wide, or the whole width of a narrower component; at width
        // 10 the button is centred on it and sticks out 3 pixels on both sides.
        const auto m = juce::jmin(b.getWidth(), 20);
        return {b.getX() + (m - 16) / 2, centredY, 16, 16};
    }
    case RightEdge:
    {
        const auto m = juce::jmin(b.getWidth(), 20);
        return {b.getX() + b.getWidth() - m + (m - 16) / 2, centredY, 16, 16};
    }
    case TopRightCorner:
        return {b.getRight() - 16, b.getY() - 16, 16, 16};
    case OutsideLeft:
        return {b.getX() - 20, b.getY() + 2, 16, 16};
    default:
        return current;
    }
}

void MarkdownHelpButton::buttonClicked(juce::Button*)
{
    if (renderer == nullptr)
        return;

    // A click while the popup is open closes it. The weak reference turns null when the box is
    // deleted, so the next click opens a new one.
    if (auto* box = dynamic_cast<juce::CallOutBox*>(popup.get()))
    {
        box->dismiss();
        return;
    }

    auto help = std::make_unique<MarkdownHelp>(*renderer, popupWidth);

    juce::Component* top = nullptr;

    for (auto* p = getParentComponent(); p != nullptr; p = p->getParentComponent())
    {
        if (dynamic_cast<TopLevelWindowWithOptionalOpenGL*>(p) != nullptr)
        {
            top = p;
            break;
        }
    }

    if (top == nullptr)
        return;

    // The box becomes a child of the top window, so the button's area is converted to that
    // window's coordinates.
    const auto area = top->getLocalArea(this, getLocalBounds());
    std::unique_ptr<juce::Component> content;

    // The limit includes the 40 pixels of margin: a text 660 high is shown directly, one of 661
    // goes into a viewport.
    if (help->getHeight() <= 700)
    {
        content = std::move(help);
    }
    else
    {
        auto vp = std::make_unique<juce::Viewport>();
        // Read before release(), which leaves the pointer null. The viewport then owns the help,
        // and the scroll bar's width is added so that it does not cover the content.
        const auto w = help->getWidth();
        vp->setViewedComponent(help.release(), true);
        vp->setScrollBarsShown(true, false);
        vp->setSize(w + vp->getScrollBarThickness(), 700);
        content = std::move(vp);
    }

    auto& box = juce::CallOutBox::launchAsynchronously(std::move(content), area, top);
    popup = &box;
    box.setAlwaysOnTop(true);
    box.setWantsKeyboardFocus(!ignoreKeyboardFocus);
}

void MarkdownHelpButton::componentMovedOrResized(juce::Component& c, bool, bool)
{
    // The component's bounds are relative to its parent, which is also the button's parent, so
    // they need no conversion.
    setBounds(getBoundsForPosition(c.getBounds(), position, getBounds()));
}

void MarkdownHelpButton::componentVisibilityChanged(juce::Component& c)
{
    setVisible(c.isVisible());
}

void MarkdownHelpButton::componentBeingDeleted(juce::Component& c)
{
    c.removeComponentListener(this);
    // Cleared so that the destructor does not unregister a second time. Nothing may touch the
    // button after the delete below.
    attachedComponent = nullptr;

    if (auto* parent = getParentComponent())
        parent->removeChildComponent(this);

    delete this;
}

} // namespace runa
