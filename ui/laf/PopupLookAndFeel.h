#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

/** The root of the framework's own looks: dark popup menus, menu bars, combo boxes and tooltips. */
class PopupLookAndFeel : public juce::LookAndFeel_V3
{
public:
    PopupLookAndFeel();
    ~PopupLookAndFeel() override;
};

} // namespace runa
