#pragma once

#include "ui/laf/BlackTextButtonLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

/** A vertical list of named toggle buttons that reports clicks by index to one listener and gives it a
    periodic call from its timer (which the owner starts), so that it can rebuild the list. */
class ToggleButtonList : public juce::Component, public juce::Button::Listener, public juce::Timer
{
public:
    class Listener
    {
    public:
        virtual ~Listener();
        virtual void onToggleClicked(ToggleButtonList* list, int index, bool value) = 0;
        virtual void onPeriodicCheck(ToggleButtonList* list) = 0;
    };

    ToggleButtonList(const juce::StringArray& names, Listener* listener);
    ~ToggleButtonList() override;

    void rebuildButtons(const juce::StringArray& names);

    /** Ignored for an index outside the list. */
    void setToggleAt(int index, bool value, juce::NotificationType notification);

    int getNumButtons() const noexcept { return buttons.size(); }
    juce::ToggleButton* getButton(int index) const noexcept { return buttons[index]; }

    /** The text colour and font of the labels (of the list's own drawing). */
    void setTextColour(juce::Colour c);
    void setFont(const juce::Font& f);

    void resized() override;
    void buttonClicked(juce::Button* b) override;
    void timerCallback() override;

private:
    BlackTextButtonLookAndFeel laf;
    juce::OwnedArray<juce::ToggleButton> buttons;
    Listener* listener = nullptr;

    JUCE_DECLARE_NON_COPYABLE(ToggleButtonList)
};

} // namespace runa
