#pragma once

#include "core/gui/PathFactory.h"
#include "ui/laf/RunaShapeButton.h"
#include "ui/laf/ScrollbarFader.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace runa
{

/** A scrolling frame for tall popup contents, with a bottom resize bar and
    a maximise button. It owns the wrapped content. */
class ResizableViewport : public juce::Component,
                          public PathFactory,
                          public juce::Button::Listener,
                          public juce::ComponentListener
{
public:
    static constexpr int ScrollbarThickness = 12;
    static constexpr int BottomBarHeight = 18;

    /** Wraps the content; maximumHeight is the top-level component's height. */
    ResizableViewport(juce::Component* content, int maximumHeight, bool startMaximised);
    ~ResizableViewport() override;

    juce::Path createPath(const juce::String& name) override;

    void setTopComponent(juce::Component* c);
    juce::Component* getContent() const { return viewport.getViewedComponent(); }

    RunaShapeButton& getMaximiseButton() noexcept { return maximiseButton; }
    juce::ResizableEdgeComponent& getResizer() noexcept { return resizer; }
    juce::Viewport& getViewport() noexcept { return viewport; }

    void maximise();

    void resized() override;
    void buttonClicked(juce::Button* b) override;
    void componentMovedOrResized(juce::Component& c, bool wasMoved, bool wasResized) override;

private:
    std::unique_ptr<juce::Component> topComponent;
    juce::ResizableEdgeComponent resizer;
    juce::Viewport viewport;
    ScrollbarFader::Laf laf;
    RunaShapeButton maximiseButton;
    int maxHeight = 0;
    int restoreHeight = 0;

    JUCE_DECLARE_NON_COPYABLE(ResizableViewport)
};

} // namespace runa
