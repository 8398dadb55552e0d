#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

/** The look of the framework's alert windows and dialogs. */
class AlertWindowLookAndFeel : public juce::LookAndFeel_V3
{
public:
    AlertWindowLookAndFeel();
    ~AlertWindowLookAndFeel() override;
};

} // namespace runa
