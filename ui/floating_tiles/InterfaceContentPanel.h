#pragma once

#include "frontend/LockFreeDispatcher.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace runa
{

class FloatingTile;
class Processor;
class ScriptContentComponent;

/** The panel type "InterfacePanel": the content of the front interface
    script, shown by a ScriptContentComponent. Told of every preset load,
    after which the front interface is looked up again. Paints nothing while
    the module tree holds no interface script. */
class InterfaceContentPanel : public juce::Component, public MainController::LockFreeDispatcher::PresetLoadListener
{
public:
    explicit InterfaceContentPanel(FloatingTile& parent);
    ~InterfaceContentPanel() override;

    static juce::String getPanelTypeName() { return "InterfacePanel"; }

    void newPresetLoaded() override;
    void resized() override;

    /** Finds the front interface processor and shows its content; true when
        there is one. */
    bool updateContent();

    ScriptContentComponent* getContentComponent() const noexcept { return content.get(); }

private:
    FloatingTile& parentTile;
    juce::WeakReference<Processor> connectedProcessor;
    std::unique_ptr<ScriptContentComponent> content;

    JUCE_DECLARE_NON_COPYABLE(InterfaceContentPanel)
};

} // namespace runa
