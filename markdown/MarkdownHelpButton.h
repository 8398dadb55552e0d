#pragma once

#include "markdown/MarkdownParser.h"
#include "markdown/MarkdownStyle.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace runa
{

class MarkdownRenderer;

/** A 16 x 16 "?" button that sits on or beside another component and pops up its markdown help text in a
    call-out box when clicked. It lives in the attached component's parent and deletes itself with it. */
class MarkdownHelpButton : public juce::ShapeButton, public juce::Button::Listener, public juce::ComponentListener
{
public:
    enum AttachmentType
    {
        Centred = 0,
        LeftEdge,
        RightEdge,
        TopRightCorner,
        OutsideLeft
    };

    /** The popup content: the help text drawn into an image. */
    class MarkdownHelp : public juce::Component
    {
    public:
        MarkdownHelp(MarkdownRenderer& renderer, int width);

        void paint(juce::Graphics& g) override;
        void mouseDown(const juce::MouseEvent& e) override;

        const juce::Image& getImage() const noexcept { return img; }

    private:
        juce::Image img;
    };

    MarkdownHelpButton();
    ~MarkdownHelpButton() override;

    /** A new button at the top right corner of the component. The button
        lives as long as that component and deletes itself with it: never
        put it in an owning pointer, keep a juce::Component::SafePointer. */
    static MarkdownHelpButton* createAndAttachToComponent(juce::Component* component, const juce::String& helpText,
                                                          int popupWidth = 400);

    /** Follows the component; the button deletes itself when the component
        is deleted, so a button attached this way must come from new. */
    void attachTo(juce::Component* component, int position);

    void setHelpText(const juce::String& markdownText);
    void setup();
    void setStyleData(const MarkdownStyle& newStyle);

    void setFontSize(float size) noexcept { fontSize = size; }
    void setPopupWidth(int width) noexcept { popupWidth = width; }
    void setIgnoreKeyStrokes(bool shouldIgnore);

    /** Hands the provider to the renderer, which owns it from then on. Without a renderer nothing happens
        and the caller keeps the provider. */
    void addImageProvider(MarkdownParser::ImageProvider* provider);

    /** The help text, or an empty text before one was set. */
    juce::String getHelpText() const;
    float getFontSize() const noexcept { return fontSize; }
    int getPopupWidth() const noexcept { return popupWidth; }
    MarkdownRenderer* getRenderer() const noexcept { return renderer.get(); }
    juce::Component* getAttachedComponent() const noexcept { return attachedComponent.get(); }
    juce::Component* getPopup() const noexcept { return popup.get(); }

    /** The bounds of the button for the attached component's bounds and the position. */
    static juce::Rectangle<int> getBoundsForPosition(juce::Rectangle<int> b, int position,
                                                     juce::Rectangle<int> current);

    /** Makes the dialogs' help buttons markdown help buttons. */
    static void installAsDialogHelpButton();

    void buttonClicked(juce::Button* b) override;

    void componentMovedOrResized(juce::Component& c, bool wasMoved, bool wasResized) override;
    void componentVisibilityChanged(juce::Component& c) override;
    void componentBeingDeleted(juce::Component& c) override;

private:
    void applyStyle();

    MarkdownStyle style;
    bool ignoreKeyboardFocus = false;
    float fontSize = 17.0f;
    juce::WeakReference<juce::Component> popup;
    std::unique_ptr<MarkdownRenderer> renderer;
    int popupWidth = 400;
    juce::WeakReference<juce::Component> attachedComponent;
    int position = TopRightCorner;

    JUCE_DECLARE_NON_COPYABLE(MarkdownHelpButton)
};

} // namespace runa
