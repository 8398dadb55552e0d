/*
 * Frames content of any height: an optional component on top, the scrolled content, and a bottom
 * strip with the drag bar and the button. The button switches between a free height and
 * maximise(), which fits the frame to the content within the limits of the top-level component.
 * While maximised, a size change of the content, heard through the component listener, fits the
 * frame again.
 */
#include "ui/floating_tiles/ResizableViewport.h"

#include "ui/floating_tiles/FloatingTilePopup.h"

namespace runa
{

ResizableViewport::ResizableViewport(juce::Component* c, int maximumHeight, bool startMaximised)
    : resizer(this, nullptr, juce::ResizableEdgeComponent::bottomEdge), maximiseButton("maximise", this, *this),
      maxHeight(maximumHeight)
{
    laf.bg = juce::Colours::transparentBlack;
    resizer.setLookAndFeel(&laf);
    maximiseButton.setToggleModeWithColourChange(true);

    addAndMakeVisible(maximiseButton);
    addAndMakeVisible(viewport);
    addAndMakeVisible(resizer);

    maximiseButton.setToggleStateAndUpdateIcon(startMaximised, true);

    setName(c->getName());
    viewport.setViewedComponent(c, true);

    // Content 1000 high with maxHeight 800 starts at 600, three quarters of the limit; shorter
    // content keeps its own height.
    const auto initial = juce::jmin(c->getHeight(), maxHeight * 3 / 4);
    restoreHeight = initial;
    c->addComponentListener(this);

    viewport.getVerticalScrollBar().setLookAndFeel(&laf);
    viewport.setScrollBarThickness(ScrollbarThickness);

    // One thickness is for the left margin that resized() cuts off, the other for the scroll bar,
    // so the content needs no sideways scrolling.
    setSize(c->getWidth() + 2 * ScrollbarThickness, initial + BottomBarHeight);

    if (maximiseButton.getToggleState())
        maximise();
}

ResizableViewport::~ResizableViewport()
{
    // The viewport deletes the content after this body has run, so the listener is removed while
    // the content still exists.
    if (auto* c = viewport.getViewedComponent())
        c->removeComponentListener(this);

    // Members are destroyed in reverse order, laf before the viewport and the resizer, so neither
    // may still point to it.
    viewport.getVerticalScrollBar().setLookAndFeel(nullptr);
    resizer.setLookAndFeel(nullptr);
}

juce::Path ResizableViewport::createPath(const juce::String&)
{
    juce::Path p;
    p.startNewSubPath(0.0f, 0.0f);
    p.lineTo(1.0f, 1.0f);
    p.lineTo(0.25f, 1.0f);
    p.lineTo(0.25f, 2.0f);
    p.lineTo(1.0f, 2.0f);
    p.lineTo(0.0f, 3.0f);
    p.lineTo(-1.0f, 2.0f);
    p.lineTo(-0.25f, 2.0f);
    p.lineTo(-0.25f, 1.0f);
    p.lineTo(-1.0f, 1.0f);
    p.closeSubPath();
    return p;
}

void ResizableViewport::setTopComponent(juce::Component* c)
{
    topComponent.reset(c);

    if (c != nullptr)
        addAndMakeVisible(c);

    resized();
}

void ResizableViewport::resized()
{
    auto b = getLocalBounds();

    if (topComponent != nullptr)
        topComponent->setBounds(b.removeFromTop(juce::jmin(b.getHeight(), topComponent->getHeight())));

    b.removeFromLeft(juce::jmin(ScrollbarThickness, b.getWidth()));

    auto strip = b.removeFromBottom(juce::jmin(b.getHeight(), BottomBarHeight));
    const auto s = juce::jmin(strip.getWidth(), strip.getHeight());
    maximiseButton.setBounds(strip.removeFromRight(s).reduced(1));
    resizer.setBounds(strip.getX() + 5, strip.getY() + 5, juce::jmax(0, strip.getWidth() - 10),
                      juce::jmax(0, strip.getHeight() - 10));

    viewport.setBounds(b);
}

void ResizableViewport::maximise()
{
    auto* c = viewport.getViewedComponent();

    if (c == nullptr)
        return;

    auto wantedHeight = c->getHeight() + BottomBarHeight + 18;

    if (topComponent != nullptr)
        wantedHeight += topComponent->getHeight();

    // Without a top component, content 600 by 1500 with maxHeight 1000 wants 636 by 920; a
    // top-level window of 1200 by 1000 then cuts the height to 800.
    wantedHeight = juce::jmin(wantedHeight, maxHeight - 80);
    const auto wantedWidth = juce::jmin(c->getWidth() + 36, 1720);

    auto* top = getTopLevelComponent();
    const auto topWidth = top != nullptr && top != this ? top->getWidth() : wantedWidth + 200;
    const auto topHeight = top != nullptr && top != this ? top->getHeight() : maxHeight;

    setSize(juce::jmax(0, juce::jmin(wantedWidth, topWidth - 200)),
            juce::jmax(0, juce::jmin(wantedHeight, topHeight - 200)));

    setName(c->getName());

    if (auto* popup = findParentComponentOfClass<FloatingTilePopup>())
    {
        popup->rebuildBoxPath();
        popup->repaint();
        popup->resized();
    }

    resizer.setVisible(false);
}

void ResizableViewport::buttonClicked(juce::Button* b)
{
    if (b != &maximiseButton)
        return;

    if (maximiseButton.getToggleState())
    {
        // Saved here and not in maximise(), which also runs when the content resizes and would
        // then store a height that is already maximised.
        restoreHeight = getHeight();
        maximise();
    }
    else
    {
        setSize(getWidth(), restoreHeight);
        resizer.setVisible(true);
    }
}

void ResizableViewport::componentMovedOrResized(juce::Component&, bool, bool wasResized)
{
    if (wasResized && maximiseButton.getToggleState())
        maximise();
}

} // namespace runa
