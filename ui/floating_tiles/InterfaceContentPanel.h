#pragma once

#include "frontend/GlobalScriptCompileBroadcaster.h"
#include "frontend/LockFreeDispatcher.h"
#include "modules/core/Processor.h"
#include "resources/expansions/ExpansionHandler.h"
#include "resources/settings/GlobalSettingManager.h"
#include "ui/floating_tiles/FloatingTileContent.h"
#include "ui/laf/BlackTextButtonLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace runa
{

class FloatingTile;
class ScriptContentComponent;

/** The panel type "InterfacePanel": the content of the front interface
    script, shown by a ScriptContentComponent over the whole panel. Without
    an interface it shows "No interface found" and, when the first attempt
    failed, a "Refresh" button that tries again. */
class InterfaceContentPanel : public FloatingTileContent,
                              public juce::Component,
                              public GlobalScriptCompileListener,
                              public juce::Button::Listener,
                              public Processor::DeleteListener,
                              public GlobalSettingManager::ScaleFactorListener,
                              public ExpansionHandler::Listener,
                              public MainController::LockFreeDispatcher::PresetLoadListener
{
public:
    explicit InterfaceContentPanel(FloatingTile* parent);
    ~InterfaceContentPanel() override;

    static juce::Identifier getPanelId() { return "InterfacePanel"; }
    juce::Identifier getTypeId() const override { return getPanelId(); }

    /** Shows the front interface's content unless it shows already; false without an interface. */
    bool connectToScript();

    /** Kept for callers of the earlier name. */
    bool updateContent() { return connectToScript(); }

    ScriptContentComponent* getContentComponent() const noexcept { return content.get(); }
    juce::TextButton* getRefreshButton() const noexcept { return refreshButton.get(); }

    void paint(juce::Graphics& g) override;
    void resized() override;

    void buttonClicked(juce::Button* b) override;
    void scriptCompiled(JavascriptProcessor*) override {}
    void onProcessorDeleted(Processor* p) override;
    void refreshChildEditors(bool) override {}
    void scaleFactorChanged(float) override {}
    void newPresetLoaded() override;

private:
    static bool fullExpansionsEnabled();

    BlackTextButtonLookAndFeel buttonLookAndFeel;
    std::unique_ptr<juce::TextButton> refreshButton;
    juce::WeakReference<Processor> connectedProcessor;
    std::unique_ptr<ScriptContentComponent> content;

    JUCE_DECLARE_NON_COPYABLE(InterfaceContentPanel)
};

} // namespace runa
