#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace runa
{

class MarkdownRenderer;
class MarkdownStyle;

/** The body of the framework's modal windows: an icon on the left and the message, drawn as markdown, on
    the right, sized to the text. The look-and-feel of the enclosing alert window may restyle it. */
class MessageWithIcon : public juce::Component
{
public:
    /** Implemented by look-and-feels that restyle these messages; the defaults are the built-in look. */
    class LookAndFeelMethods
    {
    public:
        virtual ~LookAndFeelMethods();

        /** Draws the icon at the top left and the markdown to its right. */
        virtual void paintMessage(juce::Graphics& g, MessageWithIcon& message);

        /** The default markdown style at font size 14 with white text at 80 % opacity. */
        virtual MarkdownStyle getMessageStyle();

        /** The built-in icon of the type (0 info, 1 warning, 2 question, 3 error), else a null image. */
        virtual juce::Image createIcon(int iconType);
    };

    MessageWithIcon(int iconType, juce::LookAndFeel* laf, const juce::String& message);
    ~MessageWithIcon() override;

    void paint(juce::Graphics& g) override;

    int getIconType() const noexcept { return type; }
    const juce::Image& getIcon() const noexcept { return image; }
    MarkdownRenderer& getRenderer() noexcept { return *r; }

private:
    std::unique_ptr<MarkdownRenderer> r;
    int type;
    LookAndFeelMethods standaloneLaf;
    juce::Image image;

    JUCE_DECLARE_NON_COPYABLE(MessageWithIcon)
};

/** A grey image with a black frame and "Missing" written in it (in the current controller's "Lato Bold"
    when asked on the message thread and the controller has it), standing in for an image that cannot be
    found. A size below 1 gives a null image. */
juce::Image createMissingImagePlaceholder(int width, int height);

} // namespace runa
