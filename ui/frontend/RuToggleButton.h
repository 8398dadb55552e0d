#pragma once

#include "ui/frontend/MacroControlledObject.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

/** A toggle button that, when momentary, is on only while pressed. Right
    presses are ignored. */
class MomentaryToggleButton : public juce::ToggleButton
{
public:
    explicit MomentaryToggleButton(const juce::String& name);

    void setMomentary(bool shouldBeMomentary) noexcept { isMomentary = shouldBeMomentary; }
    bool isMomentaryButton() const noexcept { return isMomentary; }

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;

private:
    bool isMomentary = false;
};

class FloatingTilePopup;

/** The toggle button bound to a module attribute: on writes 1, off 0. With
    popup data, each left press also opens (or closes again) a floating-tile
    layout as a popup of the enclosing tile. */
class RuToggleButton : public MomentaryToggleButton,
                       public juce::Button::Listener,
                       public MacroControlledObject,
                       public TouchAndHoldComponent
{
public:
    explicit RuToggleButton(const juce::String& name);
    ~RuToggleButton() override;

    void connectToProcessor(Processor* p, int parameterIndex, const juce::String& name) override;

    /** On when the attribute is at least 0.5; a changed state is set with the
        refresh notification. */
    void refreshFromProcessor(juce::NotificationType n) override;

    /** 0 to 1, step 1. */
    juce::NormalisableRange<double> getControlRange() const override;

    /** Active, with the items "Off" and "On". */
    ValueDisplayConverter getValueConverter() const override;

    void buttonClicked(juce::Button* b) override;

    /** Only presses with the left button count. */
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent&) override {}
    void resized() override;

    void touchAndHold(juce::Point<int>) override {}

    void setRefreshNotification(juce::NotificationType n) noexcept { refreshNotification = n; }

    /** A floating-tile layout shown as popup at area's position, sized to its
        width and height; an undefined value shows none. */
    void setPopupData(const juce::var& layoutData, juce::Rectangle<int> area);

    /** Takes ownership and installs it; the earlier one is destroyed. */
    void setOwnedLookAndFeel(juce::LookAndFeel* l);

    FloatingTilePopup* getCurrentPopup() const;

private:
    void togglePopup();

    juce::var popupData;
    juce::Rectangle<int> popupArea;
    juce::Component::SafePointer<FloatingTilePopup> currentPopup;
    juce::NotificationType refreshNotification = juce::dontSendNotification;
    std::unique_ptr<juce::LookAndFeel> ownedLookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RuToggleButton)
};

} // namespace runa
