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

/** The toggle button bound to a module attribute: on writes 1, off 0. */
class RuToggleButton : public MomentaryToggleButton, public juce::Button::Listener, public MacroControlledObject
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
    ValueDisplayConverter getValueDisplayConverter() const override;

    void buttonClicked(juce::Button* b) override;

    /** Only presses with the left button count. */
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;

    void setRefreshNotification(juce::NotificationType n) noexcept { refreshNotification = n; }

private:
    juce::NotificationType refreshNotification = juce::dontSendNotification;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RuToggleButton)
};

} // namespace runa
