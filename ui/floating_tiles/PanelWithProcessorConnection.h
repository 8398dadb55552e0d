#pragma once

#include "frontend/LockHelpers.h"
#include "frontend/MainController.h"
#include "frontend/ProcessorChangeHandler.h"
#include "modules/core/Processor.h"
#include "ui/floating_tiles/FloatingTileContent.h"
#include "ui/frontend/SubmenuComboBox.h"
#include "ui/laf/GlobalRunaLookAndFeel.h"
#include "ui/laf/RunaShapeButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace runa
{

/** The base of the panels that show something of one module, and for some
    types one index inside it. The binding is stored by module id and index,
    resolved against the module tree when the layout is read, and every change
    of it is an undoable step on the controller's undo manager. The panel's
    content is rebuilt for each binding and dropped when the module goes. */
class PanelWithProcessorConnection : public FloatingTileContent,
                                     public juce::Component,
                                     public juce::ComboBox::Listener,
                                     public Processor::DeleteListener,
                                     public MainController::ProcessorChangeHandler::Listener
{
public:
    enum ConnectionProperty
    {
        ProcessorIdKey = numBaseProperties,
        IndexKey,
        FollowWorkspaceKey,
        numConnectionProperties
    };

    /** Knows the "workspace" icon. */
    class Factory : public PathFactory
    {
    public:
        juce::Path createPath(const juce::String& name) override;
    };

    /** One change of the binding. */
    class ProcessorConnection : public juce::UndoableAction
    {
    public:
        ProcessorConnection(PanelWithProcessorConnection* panel, Processor* newModule, int newIndex,
                            const juce::var& extraData);

        bool perform() override;
        bool undo() override;

    private:
        juce::Component::SafePointer<juce::Component> panel;
        juce::WeakReference<Processor> oldModule, newModule;
        int oldIndex = -1, newIndex = -1;
        juce::var extraData;
    };

    explicit PanelWithProcessorConnection(FloatingTile* parent);
    ~PanelWithProcessorConnection() override;

    juce::var toDynamicObject() const override;
    void fromDynamicObject(const juce::var& data) override;
    juce::var getDefaultProperty(int index) const override;
    int getNumDefaultableProperties() const override { return numConnectionProperties; }
    juce::Identifier getDefaultablePropertyId(int index) const override;
    bool wantsTitleBar() const override { return true; }

    virtual void beforeSelectorChange() {}
    virtual juce::Identifier getModuleTypeId() const { return "unsupported"; }
    virtual juce::var getUndoExtraData() const { return {}; }
    virtual void restoreUndoExtraData(const juce::var&) {}

    /** The content for the current module and index; null for none. */
    virtual juce::Component* createContent(int index) = 0;

    virtual void contentWasRebuilt() {}

    /** Appends the ids of the modules this panel type shows. */
    virtual void fillModuleIds(juce::StringArray& ids) = 0;

    /** Appends the names of the indexes the current module offers. */
    virtual void fillIndexNames(juce::StringArray&) {}

    /** Whether content needs an index. */
    virtual bool requiresIndex() const { return false; }

    virtual bool followsWorkspace(Processor* module, const juce::Identifier& typeId) const;

    /** The undoable change of the binding; a null module disconnects and an
        index of -1 keeps the current one. Ignored while another runs. */
    void connectWithUndo(Processor* module, int index);

    void rebuildContent();
    void rebuildIndexList();
    void rebuildModuleList();

    Processor* getCurrentModule() const { return currentModule.get(); }
    Processor* getConnectedModule() const { return connectedModule.get(); }
    int getCurrentIndex() const noexcept { return currentIndex; }
    juce::Component* getContent() const noexcept { return content.get(); }

    juce::ComboBox& getModuleSelector() noexcept { return moduleSelector; }
    IndexComboBox& getIndexSelector() noexcept { return indexSelector; }

    /** The "FollowWorkspace" setting. */
    bool getWorkspaceSwitchState() const { return workspaceSwitch.getToggleState(); }

    void onProcessorDeleted(Processor* p) override;
    void refreshChildEditors(bool) override {}
    void treeChanged(Processor*, MainController::ProcessorChangeHandler::EventType) override { rebuildModuleList(); }

    void comboBoxChanged(juce::ComboBox* box) override;

    void paint(juce::Graphics&) override {}
    void resized() override;

    /** Appends the ids of every module of the tree that is a T, walked
        depth-first from the main chain under the iteration lock; the ids are
        read after the lock is released. */
    template <class T>
    void fillModuleIdsOfType(juce::StringArray& ids)
    {
        for (auto& p : collectModules([](Processor* m) { return dynamic_cast<T*>(m) != nullptr; }))
            if (p != nullptr)
                ids.add(p->getId());
    }

    /** The modules of the tree that pass the test, walked depth-first from
        the main chain under the iteration lock. */
    juce::Array<juce::WeakReference<Processor>> collectModules(const std::function<bool(Processor*)>& test) const;

protected:
    /** The main synth chain, or null. */
    Processor* getRootModule() const;

    /** Finds the module with that id in the whole tree. */
    Processor* findModule(const juce::String& id) const;

    static void collect(Processor* p, juce::Array<juce::WeakReference<Processor>>& found,
                        const std::function<bool(Processor*)>& test);

private:
    /** "Disconnect" as item 1, the items from 2, and the previous text selected again when listed. */
    static void refillSelector(juce::ComboBox& box, const juce::StringArray& items, const juce::String& previousText);

    void selectCurrentIndex();
    void updateConnectedTitle();
    void setCurrentModule(Processor* p);

    Factory iconFactory;
    RunaShapeButton workspaceSwitch;
    bool connecting = false;
    GlobalRunaLookAndFeel selectorLookAndFeel;
    juce::ComboBox moduleSelector;
    IndexComboBox indexSelector;
    int currentIndex = -1;
    juce::WeakReference<Processor> currentModule, connectedModule;
    std::unique_ptr<juce::Component> content;

    JUCE_DECLARE_NON_COPYABLE(PanelWithProcessorConnection)
};

} // namespace runa
