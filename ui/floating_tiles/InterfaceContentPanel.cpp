#include "ui/floating_tiles/InterfaceContentPanel.h"

#include "frontend/MainController.h"
#include "frontend/UserPresetHandler.h"
#include "modules/synth/ModulatorSynthChain.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "scripting/wrappers/ScriptContentComponent.h"
#include "ui/floating_tiles/FloatingTile.h"

namespace runa
{

InterfaceContentPanel::InterfaceContentPanel(FloatingTile& parent) : parentTile(parent)
{
    setOpaque(false);

    if (auto* mc = parentTile.getMainController())
        mc->getLockFreeDispatcher().addPresetLoadListener(this);

    updateContent();
}

InterfaceContentPanel::~InterfaceContentPanel()
{
    content = nullptr;

    if (auto* mc = parentTile.getMainController())
        mc->getLockFreeDispatcher().removePresetLoadListener(this);
}

bool InterfaceContentPanel::updateContent()
{
    auto* mc = parentTile.getMainController();
    auto* root = mc != nullptr ? static_cast<Processor*>(mc->getMainSynthChain()) : nullptr;
    auto* front = root != nullptr
                      ? MainController::UserPresetHandler::FrontInterfaceContent::findFrontInterfaceProcessor(root)
                      : nullptr;

    if (front != nullptr && front == connectedProcessor.get() && content != nullptr)
        return true;

    content = nullptr;
    connectedProcessor = front;

    if (auto* p = dynamic_cast<ProcessorWithScriptingContent*>(front))
    {
        content = std::make_unique<ScriptContentComponent>(p);
        addAndMakeVisible(*content);
        resized();
    }

    repaint();
    return content != nullptr;
}

void InterfaceContentPanel::newPresetLoaded()
{
    updateContent();
}

void InterfaceContentPanel::resized()
{
    if (content != nullptr)
        content->setBounds(getLocalBounds());
}

} // namespace runa
