#pragma once

#include "frontend/LockFreeDispatcher.h"
#include "ui/floating_tiles/FloatingTile.h"
#include "ui/floating_tiles/FloatingTileContainer.h"
#include "ui/floating_tiles/PanelWithProcessorConnection.h"

namespace runa
{

/** An invisible panel that binds itself to the first module of class T after
    every preset load and hands its binding on to the module-bound panels of
    its container that show modules of T's type. */
template <class T>
class GlobalConnectorPanel : public PanelWithProcessorConnection,
                             public MainController::LockFreeDispatcher::PresetLoadListener
{
public:
    explicit GlobalConnectorPanel(FloatingTile* parent) : PanelWithProcessorConnection(parent)
    {
        if (auto* mc = getMainController())
            mc->getLockFreeDispatcher().addPresetLoadListener(this);
    }

    ~GlobalConnectorPanel() override
    {
        if (auto* mc = getMainController())
            mc->getLockFreeDispatcher().removePresetLoadListener(this);
    }

    static juce::Identifier getPanelId() { return juce::String("GlobalConnector") + T::getClassType().toString(); }
    juce::Identifier getTypeId() const override { return getPanelId(); }

    bool wantsTitleBar() const override { return false; }
    int getFixedHeight() const override { return 18; }
    juce::Identifier getModuleTypeId() const override { return "Skip"; }

    juce::Component* createContent(int) override { return new juce::Component(); }
    void fillModuleIds(juce::StringArray& ids) override { fillModuleIdsOfType<T>(ids); }

    bool followsWorkspace(Processor* module, const juce::Identifier&) const override
    {
        return getWorkspaceSwitchState() && dynamic_cast<T*>(module) != nullptr;
    }

    void newPresetLoaded() override
    {
        const auto found = collectModules([](Processor* p) { return dynamic_cast<T*>(p) != nullptr; });

        if (!found.isEmpty() && found.getFirst() != nullptr)
            connectWithUndo(found.getFirst().get(), getCurrentIndex());
    }

    void contentWasRebuilt() override
    {
        auto* tile = getParentShell();
        auto* container = tile != nullptr ? tile->getParentContainer() : nullptr;

        if (container == nullptr)
            return;

        for (auto* other : FloatingTile::collectPanels<PanelWithProcessorConnection>(container->getParentShell()))
            if (other != this && other->getModuleTypeId() == T::getClassType())
                other->connectWithUndo(getCurrentModule(), juce::jmax(other->getCurrentIndex(), 0));
    }
};

} // namespace runa
