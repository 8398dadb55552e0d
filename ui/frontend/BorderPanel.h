#pragma once

#include "core/threads/SafeChangeBroadcaster.h"
#include "scripting/graphics/DrawActions.h"
#include "ui/frontend/MouseCallbackComponent.h"

#include <juce_opengl/juce_opengl.h>

namespace runa
{

class RLottieAnimation;

/** The component of a script panel. It paints a vector animation when it has
    a valid one, else the drawing its paint routine recorded, else a filled,
    bordered rectangle; shown as a popup it carries a close button. */
class BorderPanel : public MouseCallbackComponent,
                    public SafeChangeListener,
                    public juce::SettableTooltipClient,
                    public juce::Button::Listener,
                    public juce::OpenGLRenderer,
                    public DrawActions::Handler::Listener
{
public:
    /** Listens to the handler's flushes; the handler may go first. */
    explicit BorderPanel(DrawActions::Handler* handler);
    ~BorderPanel() override;

    /** Takes over the painting while it is valid; null removes it. */
    void setAnimation(RLottieAnimation* newAnimation);
    RLottieAnimation* getAnimation() const { return animation.get(); }

    void setColours(juce::Colour fill1, juce::Colour fill2, juce::Colour border);
    void setBorderRadius(float newRadius);
    void setBorderSize(float newSize);
    void setUsingCustomPaintRoutine(bool shouldUse);
    void setIsPopupPanel(bool isPopup);

    bool isUsingCustomPaintRoutine() const noexcept { return usingCustomPaintRoutine; }
    bool isPopupPanel() const noexcept { return popupPanel; }
    juce::Button& getCloseButton() noexcept { return closeButton; }

    /** The built-in close icon, 48 x 48. */
    static juce::Image createCloseIcon();

    void paint(juce::Graphics& g) override;
    void resized() override;

    void newPaintActionsAvailable() override { repaint(); }
    void buttonClicked(juce::Button* b) override;
    void changeListenerCallback(SafeChangeBroadcaster*) override {}

    void newOpenGLContextCreated() override {}
    void renderOpenGL() override {}
    void openGLContextClosing() override {}

private:
    void paintDefault(juce::Graphics& g);

    juce::Colour colour1 = juce::Colours::white;
    juce::Colour colour2 = juce::Colours::white;
    juce::Colour borderColour = juce::Colours::black;
    juce::WeakReference<RLottieAnimation> animation;
    float borderRadius = 0.0f;
    float borderSize = 1.0f;
    bool usingCustomPaintRoutine = false;
    bool popupPanel = false;
    juce::ImageButton closeButton;
    juce::WeakReference<DrawActions::Handler> handler;

    JUCE_DECLARE_NON_COPYABLE(BorderPanel)
};

} // namespace runa
