/*
 * Paints a script panel and manages its popup close button. The setters store a value and ask for
 * a repaint, and paint() then picks the first source that applies: a valid animation, the recorded
 * draw actions, a style sheet, or the plain rectangle of paintDefault. Animation and handler are
 * weak references, checked on each use because either may be deleted before the panel. The
 * button's visibility follows the popup flag through resized().
 */
#include "ui/frontend/BorderPanel.h"

#include "ui/data/RLottieAnimation.h"
#include "ui/laf/StyleSheetPanelPainter.h"

namespace runa
{

namespace border_panel_detail
{
constexpr int closeIconSize = 48;
constexpr int closeButtonSize = 24;
constexpr float popupInset = 12.0f;
} // namespace border_panel_detail

BorderPanel::BorderPanel(DrawActions::Handler* h) : closeButton(juce::String()), handler(h)
{
    // drawn once per process: every panel's button shows the same pixels and none draws into them
    static const juce::Image sharedIcon = createCloseIcon();
    const auto& icon = sharedIcon;
    const auto white = juce::Colours::white;

    // The first flag keeps the button from taking on the icon's size of 48; the next two scale the
    // icon into the bounds set in resized() and keep its proportions.
    closeButton.setImages(false, true, true, icon, 1.0f, juce::Colours::transparentBlack, icon, 1.0f,
                          white.withAlpha(0.05f), icon, 1.0f, white.withAlpha(0.1f));
    closeButton.addListener(this);
    // Added without being made visible, as a panel doesn't start as a popup.
    addChildComponent(closeButton);

    if (h != nullptr)
        h->addDrawActionListener(this);
}

BorderPanel::~BorderPanel()
{
    closeButton.removeListener(this);

    // A handler that was deleted first has nothing left to unregister from.
    if (auto* h = handler.get())
        h->removeDrawActionListener(this);
}

juce::Image BorderPanel::createCloseIcon()
{
    const auto size = static_cast<float>(border_panel_detail::closeIconSize);
    juce::Image icon(juce::Image::ARGB, border_panel_detail::closeIconSize, border_panel_detail::closeIconSize, true);
    juce::Graphics g(icon);

    // The inset of 3 leaves room for the outline, which reaches 1.25 beyond the ring. The ring is
    // 42 wide, so the cross below is inset by another 12.6 and spans 15.6 to 32.4.
    const auto ring = juce::Rectangle<float>(size, size).reduced(3.0f);
    g.setColour(juce::Colours::black.withAlpha(0.6f));
    g.fillEllipse(ring);
    g.setColour(juce::Colours::white.withAlpha(0.85f));
    g.drawEllipse(ring, 2.5f);

    juce::Path cross;
    const auto c = ring.reduced(ring.getWidth() * 0.3f);
    cross.startNewSubPath(c.getTopLeft());
    cross.lineTo(c.getBottomRight());
    cross.startNewSubPath(c.getTopRight());
    cross.lineTo(c.getBottomLeft());
    g.strokePath(cross, juce::PathStrokeType(4.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    return icon;
}

void BorderPanel::setAnimation(RLottieAnimation* newAnimation)
{
    animation = newAnimation;
    repaint();
}

void BorderPanel::setColours(juce::Colour fill1, juce::Colour fill2, juce::Colour border)
{
    colour1 = fill1;
    colour2 = fill2;
    borderColour = border;
    repaint();
}

void BorderPanel::setBorderRadius(float newRadius)
{
    borderRadius = newRadius;
    repaint();
}

void BorderPanel::setBorderSize(float newSize)
{
    borderSize = newSize;
    repaint();
}

void BorderPanel::setUsingCustomPaintRoutine(bool shouldUse)
{
    usingCustomPaintRoutine = shouldUse;
    repaint();
}

void BorderPanel::setIsPopupPanel(bool isPopup)
{
    popupPanel = isPopup;
    // Changing the flag doesn't change the size, so the button has to be placed and shown or
    // hidden by an explicit call.
    resized();
    repaint();
}

void BorderPanel::resized()
{
    if (popupPanel)
    {
        // Sits in the top right corner: a panel 400 wide puts it at x = 376.
        closeButton.setBounds(getWidth() - border_panel_detail::closeButtonSize, 0,
                              border_panel_detail::closeButtonSize, border_panel_detail::closeButtonSize);
        closeButton.setVisible(true);
    }
    else
    {
        closeButton.setVisible(false);
    }
}

void BorderPanel::paint(juce::Graphics& g)
{
    if (auto* a = animation.get(); a != nullptr && a->isValid())
    {
        a->render(g, {});
        return;
    }

    if (usingCustomPaintRoutine)
    {
        // An opaque component promises to cover its whole area, and the recorded actions may leave
        // gaps.
        if (isOpaque())
            g.fillAll(juce::Colours::black);

        if (auto* h = handler.get())
            DrawActions::Handler::Iterator(h).render(g, this);

        return;
    }

    // The painter returns false when it has drawn nothing for this panel, and the default look
    // takes over.
    if (auto* styled = dynamic_cast<StyleSheetPanelPainter*>(&getLookAndFeel()))
        if (styled->paintPanelFromStyleSheet(g, *this))
            return;

    paintDefault(g);
}

void BorderPanel::paintDefault(juce::Graphics& g)
{
    const float b = borderSize;
    const float inset = popupPanel ? border_panel_detail::popupInset : 0.0f;

    // The outline is centred on the rectangle's edge, so half its thickness is kept free on each
    // side. A width of 200 with a border of 4 gives x = 2 and w = 196, and the stroke ends exactly
    // at 0 and 200. As a popup the same panel gets x = 14 and w = 172.
    const float x = b * 0.5f + inset;
    const float y = b * 0.5f + inset;
    const float w = juce::jmax(0.0f, juce::jmax(0.0f, static_cast<float>(getWidth()) - b) - 2.0f * inset);
    const float h = juce::jmax(0.0f, juce::jmax(0.0f, static_cast<float>(getHeight()) - b) - 2.0f * inset);

    // Nothing is drawn when border and inset use up the panel.
    if (w <= 0.0f || h <= 0.0f || x < 0.0f || y < 0.0f)
        return;

    const juce::Rectangle<float> r(x, y, w, h);

    if (colour1 == colour2)
        g.setColour(colour1);
    else
        g.setGradientFill(
            juce::ColourGradient(colour1, 0.0f, 0.0f, colour2, 0.0f, static_cast<float>(getHeight()), false));

    if (b > 0.0f)
    {
        if (borderRadius != 0.0f)
            g.fillRoundedRectangle(r, borderRadius);
        else
            g.fillRect(r);

        // The border comes after the fill, which would otherwise cover its inner half.
        g.setColour(borderColour);
        g.drawRoundedRectangle(r, borderRadius, b);
    }
    else if (borderRadius != 0.0f)
    {
        g.fillRoundedRectangle(r, borderRadius);
    }
    else
    {
        g.fillAll();
    }
}

void BorderPanel::buttonClicked(juce::Button*)
{
    // Closing the popup is the script panel's: the content component that
    // shows the panel knows which one that is.
}

} // namespace runa
