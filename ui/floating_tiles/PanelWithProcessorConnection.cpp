/*
 * Binds a tile to one module and an optional index, and rebuilds the tile's content when that pair
 * changes. Connecting by selector, restoring a layout and losing the module go through
 * connectWithUndo(), which runs a ProcessorConnection; its perform() sets the module, refills the
 * index list and calls rebuildContent(), which asks the subclass for a component. In both
 * selectors id 1 is "Disconnect" and entry n has id n + 2, so index -1 maps to id 1. Selectors are
 * updated without notification, so these updates do not come back through comboBoxChanged().
 */
#include "ui/floating_tiles/PanelWithProcessorConnection.h"

#include "modules/doc/ProcessorHelpers.h"
#include "modules/synth/ModulatorSynthChain.h"
#include "ui/floating_tiles/FloatingTile.h"

namespace runa
{

juce::Path PanelWithProcessorConnection::Factory::createPath(const juce::String& name)
{
    juce::Path p;
    addId("workspace");

    if (name != "workspace")
        return p;

    // a framed window with a title strip
    p.addRoundedRectangle(0.0f, 0.0f, 10.0f, 8.0f, 1.0f);
    juce::Path inner;
    inner.addRectangle(1.0f, 2.5f, 8.0f, 4.5f);
    inner.setUsingNonZeroWinding(false);
    p.addPath(inner);
    // Even-odd filling turns the inner rectangle into a hole. It spans 1 to 9 across and 2.5 to 7
    // down, which leaves a frame 1 unit wide at the sides and bottom and a 2.5 unit strip on top.
    p.setUsingNonZeroWinding(false);
    return p;
}

//==============================================================================

PanelWithProcessorConnection::ProcessorConnection::ProcessorConnection(PanelWithProcessorConnection* p,
                                                                       Processor* module, int index,
                                                                       const juce::var& extra)
    : panel(p), oldModule(p->getCurrentModule()), newModule(module), oldIndex(p->getCurrentIndex()), newIndex(index),
      extraData(extra)
{
}

// Serves the first run and each redo. The new module is held weakly, so if it has been deleted
// before a redo the panel ends up disconnected.
bool PanelWithProcessorConnection::ProcessorConnection::perform()
{
    // The action can outlive the panel in the undo history; the safe pointer is then null and the
    // step reports failure.
    auto* p = dynamic_cast<PanelWithProcessorConnection*>(panel.getComponent());

    if (p == nullptr)
        return false;

    // The module has to be set before the index list is rebuilt, because the names come from the
    // current module.
    p->setCurrentModule(newModule.get());
    p->rebuildIndexList();

    if (newIndex != -1)
        p->currentIndex = newIndex;

    p->rebuildContent();
    return true;
}

// Returns false and changes nothing if there was no module before the step or that module has
// since been deleted.
bool PanelWithProcessorConnection::ProcessorConnection::undo()
{
    auto* p = dynamic_cast<PanelWithProcessorConnection*>(panel.getComponent());

    if (p == nullptr || oldModule == nullptr)
        return false;

    p->currentIndex = oldIndex;
    p->setCurrentModule(oldModule.get());
    p->rebuildContent();
    // Comes last, so an override finds the rebuilt content in place.
    p->restoreUndoExtraData(extraData);
    return true;
}

//==============================================================================

PanelWithProcessorConnection::PanelWithProcessorConnection(FloatingTile* parent)
    : FloatingTileContent(parent), workspaceSwitch("workspace", nullptr, iconFactory)
{
    workspaceSwitch.setToggleModeWithColourChange(true);
    workspaceSwitch.setTooltip("Enables updating the content when a workspace button is clicked in the patch browser");

    // The cast gives both entries the same pointer type, which the braced list needs.
    for (auto* box : {&moduleSelector, static_cast<juce::ComboBox*>(&indexSelector)})
    {
        box->addListener(this);

        if (auto* mc = getMainController())
            mc->styleComboBox(*box);

        for (int id : {0xff123533, 0xff123534, 0xff123535})
            box->setColour(id, juce::Colours::transparentBlack);

        box->setLookAndFeel(&selectorLookAndFeel);
        box->setTextWhenNothingSelected("Disconnected");
        box->addItem("Disconnect", 1);
    }

    for (auto* c : {static_cast<juce::Component*>(&workspaceSwitch), static_cast<juce::Component*>(&moduleSelector),
                    static_cast<juce::Component*>(&indexSelector)})
    {
        // Clicking these controls leaves the keyboard focus where it was.
        c->setWantsKeyboardFocus(false);
        addAndMakeVisible(c);
    }
}

PanelWithProcessorConnection::~PanelWithProcessorConnection()
{
    // The module may outlive the panel and must not call back into it.
    if (auto* m = currentModule.get())
        m->removeDeleteListener(this);

    // Dropped while the panel's other members still exist, so the content's destructor can rely on
    // them.
    content = nullptr;
    moduleSelector.setLookAndFeel(nullptr);
    indexSelector.setLookAndFeel(nullptr);
}

juce::var PanelWithProcessorConnection::toDynamicObject() const
{
    auto object = FloatingTileContent::toDynamicObject();
    auto* connected = connectedModule.get();
    // A disconnected panel stores an empty id, which fromDynamicObject() skips.
    storePropertyInObject(object, ProcessorIdKey, connected != nullptr ? connected->getId() : juce::String());
    storePropertyInObject(object, IndexKey, currentIndex);
    storePropertyInObject(object, FollowWorkspaceKey, workspaceSwitch.getToggleState());
    return object;
}

void PanelWithProcessorConnection::fromDynamicObject(const juce::var& data)
{
    FloatingTileContent::fromDynamicObject(data);

    const auto id = getPropertyWithDefault(data, ProcessorIdKey).toString();
    const int index = getIntPropertyWithDefault(data, IndexKey);

    // An empty id, or one that no module in the tree has, leaves the present binding as it is.
    if (id.isNotEmpty())
        if (auto* module = findModule(id))
            connectWithUndo(module, index);

    workspaceSwitch.setToggleStateAndUpdateIcon((bool)getPropertyWithDefault(data, FollowWorkspaceKey));
}

juce::var PanelWithProcessorConnection::getDefaultProperty(int index) const
{
    switch (index)
    {
    case ProcessorIdKey:
        return juce::String();
    case IndexKey:
        return -1;
    case FollowWorkspaceKey:
        return false;
    default:
        return FloatingTileContent::getDefaultProperty(index);
    }
}

juce::Identifier PanelWithProcessorConnection::getDefaultablePropertyId(int index) const
{
    switch (index)
    {
    case ProcessorIdKey:
        return "ProcessorId";
    case IndexKey:
        return "Index";
    case FollowWorkspaceKey:
        return "FollowWorkspace";
    default:
        return FloatingTileContent::getDefaultablePropertyId(index);
    }
}

bool PanelWithProcessorConnection::followsWorkspace(Processor*, const juce::Identifier& typeId) const
{
    // The module itself is not examined: the switch must be on and the type must match the one the
    // subclass reports.
    return getWorkspaceSwitchState() && getModuleTypeId() == typeId;
}

void PanelWithProcessorConnection::connectWithUndo(Processor* module, int index)
{
    if (connecting)
        return;

    rebuildIndexList();

    // Blocks nested calls while the content is rebuilt, and is reset when the function returns.
    const juce::ScopedValueSetter<bool> guard(connecting, true);
    // The constructor copies the panel's present module and index as the undo state, so the action
    // must exist before anything is changed by it.
    auto action = std::make_unique<ProcessorConnection>(this, module, index, getUndoExtraData());
    auto* mc = getMainController();
    auto* um = mc != nullptr ? mc->getSecondaryUndoManager() : nullptr;

    // During an undo or redo no new step may be recorded, so the action runs directly and is freed
    // here. Otherwise the undo manager takes ownership, hence release().
    if (um == nullptr || um->isPerformingUndoRedo())
        action->perform();
    else
        um->perform(action.release());

    if (index != -1)
    {
        // Index 3 is shown by selecting id 5.
        indexSelector.setSelectedId(index + 2, juce::dontSendNotification);
        indexSelector.refreshTickedSubMenus();
    }
}

// Moves both references and drops the old registration. The listener is added to the new module
// later, in rebuildContent(), so a call to that has to follow.
void PanelWithProcessorConnection::setCurrentModule(Processor* p)
{
    if (auto* old = currentModule.get())
        old->removeDeleteListener(this);

    currentModule = p;
    connectedModule = p;
}

void PanelWithProcessorConnection::selectCurrentIndex()
{
    indexSelector.setSelectedId(currentIndex + 2, juce::dontSendNotification);
    indexSelector.refreshTickedSubMenus();
}

// Brings selectors, content, title and layout in line with the binding. It records no undo step,
// so perform() and undo() can both use it.
void PanelWithProcessorConnection::rebuildContent()
{
    if (auto* connected = connectedModule.get())
        moduleSelector.setText(connected->getId(), juce::dontSendNotification);
    else
        moduleSelector.setSelectedId(1, juce::dontSendNotification);

    selectCurrentIndex();

    auto* module = currentModule.get();

    // A panel that needs an index shows nothing until one is chosen, even with a module connected.
    if (module == nullptr || (requiresIndex() && currentIndex == -1))
    {
        content = nullptr;
    }
    else
    {
        // Removing first keeps a single registration however often the same module is rebuilt.
        module->removeDeleteListener(this);
        module->addDeleteListener(this);
        // Deletes the old content before the new one is created; reset() alone would build the new
        // component while the old one still existed.
        content = nullptr;
        content.reset(createContent(currentIndex));

        if (content != nullptr)
            addAndMakeVisible(*content);
    }

    // This ends in resized(), which gives the new content its bounds.
    updateConnectedTitle();
    contentWasRebuilt();
}

// Expects a box that the caller has already cleared, since the ids are handed out from 1 again.
void PanelWithProcessorConnection::refillSelector(juce::ComboBox& box, const juce::StringArray& items,
                                                  const juce::String& previousText)
{
    box.addItem("Disconnect", 1);
    box.addItemList(items, 2);

    if (auto* grouped = dynamic_cast<SubmenuComboBox*>(&box))
        grouped->rebuildPopupMenu();

    // If the text is found at position 0, id 2 is selected. If it is no longer listed, nothing is
    // selected and the box shows "Disconnected".
    const int p = items.indexOf(previousText);

    if (p >= 0)
        box.setSelectedId(p + 2, juce::dontSendNotification);
}

void PanelWithProcessorConnection::rebuildModuleList()
{
    // Has to be read before clear(), which also empties the text.
    const auto text = moduleSelector.getText();
    moduleSelector.clear(juce::dontSendNotification);

    juce::StringArray ids;
    fillModuleIds(ids);
    refillSelector(moduleSelector, ids, text);
}

void PanelWithProcessorConnection::rebuildIndexList()
{
    const auto text = indexSelector.getText();
    indexSelector.clear(juce::dontSendNotification);

    juce::StringArray names;
    fillIndexNames(names);
    refillSelector(indexSelector, names, text);
    indexSelector.refreshTickedSubMenus();
}

void PanelWithProcessorConnection::onProcessorDeleted(Processor*)
{
    // Clears the module and drops the content. The index of -1 leaves currentIndex untouched.
    connectWithUndo(nullptr, -1);
}

void PanelWithProcessorConnection::comboBoxChanged(juce::ComboBox* box)
{
    beforeSelectorChange();

    if (box == &moduleSelector)
    {
        // The old entries and index belong to the previous module.
        indexSelector.clear(juce::dontSendNotification);
        currentIndex = -1;

        if (moduleSelector.getSelectedId() == 1)
        {
            setCurrentModule(nullptr);
            rebuildContent();
            return;
        }

        auto* module = findModule(moduleSelector.getText());
        // Set ahead of the connection so that a subclass filling the index names from
        // getConnectedModule() already sees the new module; currentModule follows in perform().
        connectedModule = module;
        int index = -1;

        if (requiresIndex())
        {
            rebuildIndexList();
            // Types with an index start at the first one; the others pass -1.
            index = 0;
        }

        connectWithUndo(module, index);
    }
    else if (box == &indexSelector)
    {
        if (indexSelector.getSelectedId() == 1)
        {
            currentIndex = -1;
            rebuildContent();
        }
        else
        {
            // Reverses the id shift: id 5 becomes index 3.
            connectWithUndo(connectedModule.get(), indexSelector.getSelectedId() - 2);
        }

        indexSelector.refreshTickedSubMenus();
    }
}

void PanelWithProcessorConnection::resized()
{
    // The base layout hides the selectors and the switch and gives the whole area to the content.
    // The hidden controls still hold the binding's state.
    moduleSelector.setVisible(false);
    indexSelector.setVisible(false);
    workspaceSwitch.setVisible(false);

    if (content != nullptr)
    {
        content->setVisible(true);
        content->setBounds(getLocalBounds());
    }
}

void PanelWithProcessorConnection::updateConnectedTitle()
{
    auto t = getStoredTitle().isNotEmpty() ? getStoredTitle() : FloatingTileContent::getTitle();

    auto* connected = connectedModule.get();

    // A stored title is used unchanged. Without one, the base title "Table" and a module "LFO1"
    // give "Table: LFO1".
    if (currentModule != nullptr && connected != nullptr && getStoredTitle().isEmpty())
        t << ": " << connected->getId();

    setCustomTitle(t);
    resized();
    repaint();
}

Processor* PanelWithProcessorConnection::getRootModule() const
{
    auto* mc = getMainController();
    return mc != nullptr ? static_cast<Processor*>(mc->getMainSynthChain()) : nullptr;
}

Processor* PanelWithProcessorConnection::findModule(const juce::String& id) const
{
    auto* root = getRootModule();
    return root != nullptr ? ProcessorHelpers::findProcessorById(root, id) : nullptr;
}

juce::Array<juce::WeakReference<Processor>>
PanelWithProcessorConnection::collectModules(const std::function<bool(Processor*)>& test) const
{
    // Weak references let a caller use the list after the lock is gone: a module deleted meanwhile
    // reads as null.
    juce::Array<juce::WeakReference<Processor>> found;

    if (auto* mc = getMainController())
    {
        // Held for the walk only and released at the end of this block.
        LockHelpers::SafeLock sl(mc, LockHelpers::Type::IteratorLock);
        collect(getRootModule(), found, test);
    }

    return found;
}

void PanelWithProcessorConnection::collect(Processor* p, juce::Array<juce::WeakReference<Processor>>& found,
                                           const std::function<bool(Processor*)>& test)
{
    if (p == nullptr)
        return;

    // A module is added before its children, so the list runs from parent to child in tree order.
    if (test(p))
        found.add(p);

    for (int i = 0; i < p->getNumChildren(); ++i)
        collect(p->getChild(i), found, test);
}

} // namespace runa
