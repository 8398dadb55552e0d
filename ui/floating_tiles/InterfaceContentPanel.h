#pragma once

#include "frontend/LockFreeDispatcher.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace runa
{

class FloatingTile;

/** The panel type "InterfacePanel": the area of the front interface script's
    content. Told of every preset load, after which the content is looked up
    again. Paints nothing while the module tree holds no interface script. */
class InterfaceContentPanel : public juce::Component, public MainController::LockFreeDispatcher::PresetLoadListener
{
public:
    explicit InterfaceContentPanel(FloatingTile& parent);
    ~InterfaceContentPanel() override;

    static juce::String getPanelTypeName() { return "InterfacePanel"; }

    void newPresetLoaded() override;

private:
    FloatingTile& parentTile;

    JUCE_DECLARE_NON_COPYABLE(InterfaceContentPanel)
};

} // namespace runa
