#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

/** The look of the framework's property panels. */
class RuPropertyPanelLookAndFeel : public juce::LookAndFeel_V3
{
public:
    RuPropertyPanelLookAndFeel();
    ~RuPropertyPanelLookAndFeel() override;
};

} // namespace runa
