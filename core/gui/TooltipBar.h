#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

/** Shows the tooltip of the control under the mouse inside the window that
    holds the bar, with an information icon, and fades the text out after the
    mouse has left. Plug-in windows use it instead of tooltip windows. */
class TooltipBar : public juce::Component, public juce::Timer
{
public:
    enum ColourIds
    {
        iconColour = 1,
        textColour = 16,
        backgroundColour = 256
    };

    class LookAndFeelMethods
    {
    public:
        LookAndFeelMethods();
        virtual ~LookAndFeelMethods();

        /** Colours have their alpha multiplied by alpha (at most opaque). */
        virtual void drawTooltipBar(juce::Graphics& g, TooltipBar& bar, float alpha, const juce::String& text);

    protected:
        juce::Path infoIcon;
    };

    class DefaultLookAndFeel : public juce::LookAndFeel_V3, public LookAndFeelMethods
    {
    };

    TooltipBar();
    ~TooltipBar() override;

    /** Follows the component under the main mouse source (none for touch). */
    void timerCallback() override;

    /** What a timer tick does with the component under the mouse: inside the
        bar's window a tooltip client shows its tooltip and anything else
        fades it; outside the window (or null) nothing changes. */
    void updateFromComponentUnderMouse(juce::Component* candidate);

    /** A non-empty text shows at once, fully opaque; an empty one clears. */
    void setTooltip(const juce::String& text);

    /** Starts the fade, or takes the next fade step; the text goes when the
        fade reaches 0. */
    void clearTooltip();

    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent&) override {}

    void setShowInfoIcon(bool shouldShow);
    bool isShowingInfoIcon() const noexcept { return showIcon; }

    void setFont(juce::Font newFont);
    const juce::Font& getFont() const noexcept { return font; }

private:
    DefaultLookAndFeel defaultLookAndFeel;
    juce::Font font;
    float fadeValue = 0.0f;
    bool showIcon = true;
    bool fading = false;
    juce::String currentText;

    JUCE_DECLARE_NON_COPYABLE(TooltipBar)
};

} // namespace runa
