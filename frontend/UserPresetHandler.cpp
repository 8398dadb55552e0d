/*
 * Loads, steps through, saves and announces user presets for one controller. A load turns a file
 * into a tree, optionally wraps it in an undoable action, lets the listeners adjust it and hands
 * it to the kill-state handler, which runs the restore on the sample loading thread. There the
 * tree is dealt out by state id to the registered state managers and front interfaces, and the
 * listeners are then told on the message thread. The current file, the listeners, the state
 * managers and the tag names each have a lock of their own. Queued work holds the handler weakly,
 * so it may outlive it.
 */
#include "frontend/UserPresetHandler.h"

#include "core/objects/DelayedFunctionCaller.h"
#include "core/valuetree/VarTreeConversion.h"
#include "frontend/CustomAutomationData.h"
#include "frontend/KillStateHandler.h"
#include "frontend/LockFreeDispatcher.h"
#include "frontend/LockHelpers.h"
#include "frontend/MacroSettings.h"
#include "frontend/ProjectIdentity.h"
#include "frontend/SampleManager.h"
#include "modules/core/ProcessorIterator.h"
#include "modules/synth/ModulatorSynthChain.h"
#include "resources/expansions/ExpansionHandler.h"
#include "resources/files/FrontendHandler.h"
#include "resources/presets/PresetRootAttributeReader.h"
#include "resources/presets/UserPresetHelpers.h"
#include "resources/support/XmlFileReader.h"

#include <algorithm>

namespace runa
{

namespace user_preset_handler_helpers
{

// Guards sharedTagCache, both when a handler takes the cache and when one gives it back.
juce::SpinLock tagCacheLock;
// Weak, so that the handlers alone keep the cache alive: it goes with the last owner and a later
// handler starts with a new one.
std::weak_ptr<PresetTagCache> sharedTagCache;

// Guards the two functions below, which all handlers share. Users copy a function out under the
// lock and call it after release, because a spin lock must not be held for the length of a preset
// build or save.
juce::SpinLock presetFunctionLock;
MainController::UserPresetHandler::PresetTreeBuilder presetTreeBuilder;
MainController::UserPresetHandler::PresetSaver presetSaver;

// Hands out the one shared cache. The lock spans both the check and the creation, so two handlers
// constructed at the same time can't end up with a cache each.
std::shared_ptr<PresetTagCache> acquireTagCache()
{
    const juce::SpinLock::ScopedLockType sl(tagCacheLock);

    auto cache = sharedTagCache.lock();

    if (cache == nullptr)
    {
        cache = std::make_shared<PresetTagCache>();
        sharedTagCache = cache;
    }

    return cache;
}

// Tells the four ids that are restored by name from all others. The others are reached through
// idAdditionalStates, so an id added here also needs its own restore call in runPresetLoad.
bool isFixedStateId(const juce::Identifier& id)
{
    using H = MainController::UserPresetHandler;
    return id == H::idMidiAutomation || id == H::idMPEData || id == H::idCustomJSON || id == H::idModules;
}

/** Calls fn for each live manager whose state id is id; "AdditionalStates" stands for every
    manager without one of the fixed ids. */
template <typename Fn>
void forEachMatchingStateManager(const juce::Array<juce::WeakReference<UserPresetStateManager>>& managers,
                                 const juce::Identifier& id, Fn&& fn)
{
    using H = MainController::UserPresetHandler;

    for (const auto& ref : managers)
    {
        // The list is a copy made earlier, so a manager may have been deleted since, also by the
        // callback of the one before it.
        auto* m = ref.get();

        if (m == nullptr)
            continue;

        const auto managerId = m->getUserPresetStateId();
        // With idAdditionalStates, a manager whose id is "Foo" matches because it isn't fixed,
        // while one with idMPEData doesn't. With any other id only equality counts.
        const bool matches = id == H::idAdditionalStates ? !isFixedStateId(managerId) : managerId == id;

        if (matches)
            fn(*m);
    }
}

/** The controller's expansion handler while it exists and is enabled. */
ExpansionHandler* enabledExpansionsOf(MainController* mc)
{
    // Null stands for "no expansion rules apply", so callers need just one null test for a missing
    // controller, a missing handler and a disabled one.
    auto* handler = mc != nullptr ? mc->getExpansionHandlerIfAlive() : nullptr;
    return handler != nullptr && handler->isEnabled() ? handler : nullptr;
}

/** Whether every expansion the preset requires is installed. */
bool hasRequiredExpansions(const ExpansionHandler& expansions, const juce::File& presetFile)
{
    // Blank names in the requirement list are skipped rather than looked up. One missing expansion
    // is enough to reject the preset.
    for (const auto& name : UserPresetHelpers::getRequiredExpansionsFromFile(presetFile))
        if (!name.trim().isEmpty() && expansions.getExpansionFromName(name) == nullptr)
            return false;

    return true;
}

/** Drops hidden files, names beginning with "." and other extensions; with
    a controller whose expansions are enabled, also the presets that require
    an expansion that is not installed. */
void filterPresetList(juce::Array<juce::File>& list, MainController* mc = nullptr)
{
    // Looked up once for the whole list. When it is null, the requirement check is left out and
    // presets with missing expansions stay in.
    auto* expansions = enabledExpansionsOf(mc);

    // in one pass: removing files one at a time moves the rest of the list down for each
    const auto kept =
        std::remove_if(list.begin(), list.end(),
                       [expansions](const juce::File& f)
                       {
                           if (f.isDirectory())
                               return false;

                           // These checks come before the expansion check, so a file rejected here
                           // doesn't have its requirements looked up.
                           if (f.isHidden() || f.getFileName().startsWithChar('.') || !f.hasFileExtension(".preset"))
                               return true;

                           return expansions != nullptr && !hasRequiredExpansions(*expansions, f);
                       });
    // remove_if only moves the kept files to the front; the tail still has to be cut. The count
    // may be too large because removeRange clips it to the end: with 5 files and 3 kept, it starts
    // at 3, asks for 5 and removes 2.
    list.removeRange(static_cast<int>(kept - list.begin()), list.size());
}

// Gives the presets of a folder in path order. A folder that doesn't exist yields an empty list,
// not an error.
juce::Array<juce::File> findPresets(const juce::File& folder, bool recursive, MainController* mc = nullptr)
{
    juce::Array<juce::File> list;

    if (folder.isDirectory())
        list = folder.findChildFiles(juce::File::findFiles, recursive, "*.preset");

    filterPresetList(list, mc);
    // findChildFiles promises no useful order, and stepping needs the same neighbours each time
    // the list is built.
    list.sort();
    return list;
}

/** Earlier custom states listed array elements as "Item" children. A list
    node (no properties, only "Item" children) below the top gets children of
    its own type, which is how arrays are written now; lists of two or more
    read the same either way, a list of one would read as an object. */
juce::ValueTree withLegacyItemListsRenamed(const juce::ValueTree& v, bool isTop)
{
    // Static, so the recursion doesn't look up the identifier name again for each node.
    static const juce::Identifier legacyItem("Item");

    // The top node is left out because its type is the id of the state itself. A node already
    // called "Item" needs no change, since its children carry its own type.
    bool isLegacyList = !isTop && v.getNumChildren() > 0 && v.getNumProperties() == 0 && v.getType() != legacyItem;

    // A single child of another type makes the node an ordinary object, and its children then keep
    // their names.
    for (const auto& c : v)
        isLegacyList = isLegacyList && c.getType() == legacyItem;

    // Works on a copy because a ValueTree is a shared handle: renaming in place would change the
    // preset tree that other holders, such as an undo action, still use.
    juce::ValueTree copy(v.getType());
    copy.copyPropertiesFrom(v, nullptr);

    for (const auto& c : v)
    {
        // Children are converted before they are renamed, so lists inside list elements are
        // handled as well. Below the top, a Steps node holding one Item becomes a Steps node
        // holding one Steps.
        auto child = withLegacyItemListsRenamed(c, false);

        if (isLegacyList)
        {
            // The type of a ValueTree is fixed when it is created, so a rename means a new node
            // that takes over the properties and children.
            juce::ValueTree renamed(v.getType());
            renamed.copyPropertiesAndChildrenFrom(child, nullptr);
            child = renamed;
        }

        copy.appendChild(child, nullptr);
    }

    return copy;
}

} // namespace user_preset_handler_helpers

//==============================================================================
void PresetTagCache::setRootDirectory(const juce::File& folder)
{
    // Only marks the cache as stale. The old entries stay in place until the next buildIfNeeded,
    // and setting the same folder again costs nothing.
    if (folder != root)
    {
        root = folder;
        dirty = true;
    }
}

void PresetTagCache::buildIfNeeded(bool force)
{
    // The dirty flag only notices a new root folder. Presets added, removed or retagged inside the
    // same folder need force.
    if (force || dirty)
        rebuild();
}

juce::StringArray PresetTagCache::readTags(const juce::File& presetFile)
{
    juce::StringArray tags;
    juce::String value;

    // The tags sit in one attribute separated by semicolons. "Bass;;Lead" splits into "Bass", an
    // empty string and "Lead", and the empty one is removed below. Without the attribute the list
    // is empty.
    if (PresetRootAttributeReader::readFile(presetFile, "Tags", value))
        tags.addTokens(value, ";", "");

    tags.removeEmptyStrings();
    return tags;
}

void PresetTagCache::rebuild()
{
    entries.clear();

    // No controller is passed, so presets that need an expansion which isn't installed are cached
    // too. The cache is shared between handlers and can't depend on the expansions of one of them.
    for (const auto& f : user_preset_handler_helpers::findPresets(root, true))
    {
        Entry e;
        // The key is the hash of the full path, so a lookup has to hash the same form, and a moved
        // preset isn't found until the next rebuild.
        e.hash = f.getFullPathName().hashCode64();

        // Tags that can't form a juce::Identifier are left out. The preset still gets its entry,
        // possibly with no tags.
        for (const auto& t : readTags(f))
            if (juce::Identifier::isValidIdentifier(t))
                e.tags.add(juce::Identifier(t));

        entries.add(std::move(e));
    }

    dirty = false;
}

//==============================================================================
MainController::UserPresetHandler::Listener::~Listener()
{
    // Nulls the weak references to this listener, so entries left in a handler's list are skipped
    // instead of called.
    masterReference.clear();
}

// Sets the flag and remembers what it was in one atomic step. Nested setters work because the
// inner one finds true and puts true back, and only the outermost restores false.
MainController::UserPresetHandler::ScopedInternalPresetLoadSetter::ScopedInternalPresetLoadSetter(MainController* m)
    : ControlledObject(m), previousValue(m->getUserPresetHandler().internalPresetLoad.exchange(true))
{
}

MainController::UserPresetHandler::ScopedInternalPresetLoadSetter::~ScopedInternalPresetLoadSetter()
{
    getMainController()->getUserPresetHandler().internalPresetLoad.store(previousValue);
}

//==============================================================================
juce::ValueTree MainController::UserPresetHandler::PresetSnapshot::get() const
{
    // The lock protects the handle, not the nodes behind it: the returned tree shares its data
    // with the stored one.
    const juce::ScopedLock sl(lock);
    return tree;
}

void MainController::UserPresetHandler::PresetSnapshot::set(const juce::ValueTree& v)
{
    const juce::ScopedLock sl(lock);
    tree = v;
    // Set even for an invalid tree. That keeps "tried, but nothing could be built" apart from "not
    // taken yet", and only the latter lets a later load fill the snapshot.
    taken = true;
}

bool MainController::UserPresetHandler::PresetSnapshot::isTaken() const
{
    const juce::ScopedLock sl(lock);
    return taken;
}

//==============================================================================
MainController::UserPresetHandler::UndoableUserPresetLoad::UndoableUserPresetLoad(MainController* m,
                                                                                  const juce::File& oldF,
                                                                                  const juce::File& newF,
                                                                                  const juce::ValueTree& newTree,
                                                                                  const juce::ValueTree& oldTree)
    : UndoableUserPresetLoad(m, oldF, newF, newTree, std::make_shared<PresetSnapshot>())
{
    // An invalid old tree leaves the snapshot untaken, which asks runPresetLoad to take it just
    // before the modules change.
    if (oldTree.isValid())
        oldPreset->set(oldTree);
}

// Shares the snapshot instead of copying it, so a load that is still waiting can fill it in for
// each action that refers to it.
MainController::UserPresetHandler::UndoableUserPresetLoad::UndoableUserPresetLoad(MainController* m,
                                                                                  const juce::File& oldF,
                                                                                  const juce::File& newF,
                                                                                  const juce::ValueTree& newTree,
                                                                                  PresetSnapshotPtr oldTree)
    : ControlledObject(m), oldPreset(std::move(oldTree)), newPreset(newTree), oldFile(oldF), newFile(newF)
{
}

bool MainController::UserPresetHandler::UndoableUserPresetLoad::perform()
{
    // Also runs on redo. The snapshot is already taken by then, so it keeps the state from before
    // the first load.
    getMainController()->getUserPresetHandler().loadPresetTreeTakingSnapshot(newPreset, oldFile, newFile, oldPreset);
    return true;
}

bool MainController::UserPresetHandler::UndoableUserPresetLoad::undo()
{
    // undoing to a state nobody could build (or that was not taken yet,
    // because the load still waits) loads nothing
    const auto old = oldPreset->get();

    // The files are swapped, since going back makes oldFile the current one. The undo manager is
    // bypassed because it is running this action and must not get a new transaction from it.
    if (old.isValid())
        getMainController()->getUserPresetHandler().loadPresetTree(old, newFile, oldFile, false);

    return true;
}

juce::UndoableAction*
MainController::UserPresetHandler::UndoableUserPresetLoad::createCoalescedAction(juce::UndoableAction* next)
{
    // Merges A to B and B to C into A to C: file and tree come from the next action, the snapshot
    // from this one. The intermediate state B is dropped.
    if (auto* n = dynamic_cast<UndoableUserPresetLoad*>(next))
        return new UndoableUserPresetLoad(getMainController(), oldFile, n->newFile, n->newPreset, oldPreset);

    return nullptr;
}

//==============================================================================
void MainController::UserPresetHandler::setPresetFileFunctions(PresetTreeBuilder builder, PresetSaver saver)
{
    // Replaces both functions under one lock. A load or save that copied the earlier function
    // still finishes with it.
    const juce::SpinLock::ScopedLockType sl(user_preset_handler_helpers::presetFunctionLock);
    user_preset_handler_helpers::presetTreeBuilder = std::move(builder);
    user_preset_handler_helpers::presetSaver = std::move(saver);
}

// The time starts at construction, so before the first load getSecondsSinceLastPresetLoad counts
// from the creation of the handler.
MainController::UserPresetHandler::UserPresetHandler(MainController& mainController)
    : tagCache(user_preset_handler_helpers::acquireTagCache()), mc(mainController),
      timeOfLastPresetLoad(juce::Time::getMillisecondCounter())
{
}

MainController::UserPresetHandler::~UserPresetHandler()
{
    // Comes first, so queued loads and delayed saves that check their weak reference from here on
    // find null and don't enter a handler that is being taken apart.
    masterReference.clear();

    customAutomationData.clear();
    usingCustomModel.store(false);
    customStateManager = nullptr;
    pendingPreset = {};
    currentlyLoadedFile = juce::File();
    listeners.clear();

    {
        const juce::SpinLock::ScopedLockType sl(user_preset_handler_helpers::tagCacheLock);
        // Dropped under the lock that acquireTagCache takes, so giving up the last reference can't
        // overlap with another handler fetching the cache.
        tagCache = nullptr;
    }

    defaultPresetManager = nullptr;
    stateManagers.clear();
}

//==============================================================================
void MainController::UserPresetHandler::loadUserPreset(const juce::File& file, bool useUndoManager)
{
    juce::String error;
    const auto xml = XmlFileReader::read(file, error);

    // A file that can't be read or parsed ends the load quietly. The current file and all states
    // stay as they were, as they do for XML that yields no valid tree.
    if (xml == nullptr)
        return;

    const auto v = juce::ValueTree::fromXml(*xml);

    if (v.isValid())
        loadPresetTree(v, getCurrentlyLoadedFile(), file, useUndoManager);
}

bool MainController::UserPresetHandler::loadPresetTree(const juce::ValueTree& v, const juce::File& oldFile,
                                                       const juce::File& newFile, bool useUndoManager)
{
    // Both the caller and the handler's own setting must ask for undo; otherwise the load runs
    // directly and leaves no history.
    if (useUndoManager && useUndoForPresetLoads)
    {
        auto* um = mc.getControlUndoManager();
        // Gives each load its own undo step. Without it, a load could merge with the one before or
        // join an unrelated change.
        um->beginNewTransaction();
        // The undo manager takes ownership of the action and calls its perform at once, which
        // leads back to loadPresetTreeTakingSnapshot. The empty old tree defers the snapshot to
        // the loading thread.
        return um->perform(new UndoableUserPresetLoad(&mc, oldFile, newFile, v, juce::ValueTree()));
    }

    return loadPresetTreeTakingSnapshot(v, oldFile, newFile, nullptr);
}

bool MainController::UserPresetHandler::loadPresetTreeTakingSnapshot(const juce::ValueTree& v, const juce::File&,
                                                                     const juce::File& newFile,
                                                                     PresetSnapshotPtr snapshot)
{
    // Set before the listeners and the queued load run, so whoever asks for the current file
    // during the load gets the new one.
    setCurrentlyLoadedFile(newFile);

    auto adjusted = v;

    // The listeners form a chain: each receives the tree returned by the one before, so their
    // order in the list matters.
    for (const auto& l : getListenersCopy())
        if (auto* listener = l.get())
            adjusted = listener->adjustPresetTree(adjusted, newFile);

    {
        const juce::ScopedLock sl(fileLock);
        pendingPreset = adjusted;
    }

    juce::WeakReference<UserPresetHandler> safeThis(this);

    // each queued load applies its own tree: a second load queued before the
    // first ran must not make the first apply the second's tree
    auto f = [safeThis, adjusted, snapshot](Processor*)
    {
        if (auto* h = safeThis.get())
            h->runPresetLoad(adjusted, snapshot);

        return SafeFunctionCall::done;
    };

    // Everything the job needs is captured by value, since this call may return before it has run.
    // The result is that of the kill-state handler and says nothing about the restored states.
    return mc.getKillStateHandler().killVoicesAndCall(mc.getMainSynthChain(), f, ThreadRole::SampleLoadingThread);
}

void MainController::UserPresetHandler::runPresetLoad(const juce::ValueTree& preset, const PresetSnapshotPtr& snapshot)
{
    // Marks the current thread as the loading one for isCurrentlyLoadingPreset. The destructor
    // puts the earlier value back, so an early exit, an exception or a nested load leaves the
    // marker right.
    struct ScopedLoadingThread
    {
        explicit ScopedLoadingThread(std::atomic<void*>& t)
            : thread(t), previous(t.exchange(LockHelpers::currentThreadIdentity()))
        {
        }

        ~ScopedLoadingThread() { thread.store(previous); }

        std::atomic<void*>& thread;
        void* previous;
    };

    const ScopedLoadingThread slt(loadingThread);

    // Taken when the restore begins, not when it was requested, so time spent waiting in the queue
    // isn't counted.
    timeOfLastPresetLoad.store(juce::Time::getMillisecondCounter());

    // the state an undo goes back to, read where the modules change
    if (snapshot != nullptr && !snapshot->isTaken())
    {
        PresetTreeBuilder builder;

        {
            const juce::SpinLock::ScopedLockType sl(user_preset_handler_helpers::presetFunctionLock);
            builder = user_preset_handler_helpers::presetTreeBuilder;
        }

        // Without a builder an invalid tree is stored. The snapshot then counts as taken, and an
        // undo loads nothing.
        snapshot->set(builder ? builder(mc) : juce::ValueTree());
    }

    auto& sampleManager = mc.getSampleManager();
    // Set ahead of the restores. Its counterpart is refreshWaitingSamplers at the very end, when
    // all states are in place.
    sampleManager.setSkipPreloading(true);

    auto* chain = mc.getMainSynthChain();
    // Read once, so that the two macro steps around the control restore can't disagree if the
    // setting changes in between.
    const bool macrosEnabled = mc.getMacroSettings().areFrontEndMacrosEnabled();

    if (macrosEnabled && chain != nullptr)
        chain->loadMacros(preset, false);

    // held weakly: restoring the module states may rebuild a chain
    juce::Array<juce::WeakReference<Processor>> interfaces;

    // The interfaces are collected before anything is restored, so the iterator doesn't walk the
    // processor tree while it may be changing.
    if (chain != nullptr)
    {
        ProcessorIterator<Processor> it(chain);

        while (auto* p = it.getNextProcessor())
            if (auto* content = dynamic_cast<FrontInterfaceContent*>(p))
                if (content->isFrontInterface())
                    interfaces.add(p);
    }

    // A juce::String thrown by a restore ends the whole loop, so the interfaces after it are left
    // out too. Other exception types aren't caught here.
    try
    {
        for (const auto& ref : interfaces)
        {
            auto* p = ref.get();

            if (p == nullptr)
                continue;

            // Module states go first, so the controls are restored onto modules that are already
            // in their preset state.
            restoreStateManager(preset, idModules);

            // The module restore may have deleted this interface. Without the second check, p
            // would dangle in the code below.
            if (ref.get() == nullptr)
                continue;

            // The two models exclude each other: either the controls of each interface are
            // restored from the preset, or the custom state goes to the listeners.
            if (!isUsingCustomUserPresetModel())
            {
                // The preset keeps one child for each interface, matched by processor id. An
                // interface without one keeps its current control values.
                const auto child = preset.getChildWithProperty("Processor", p->getId());

                // The cast needs no check because only processors that passed it were put in the
                // list.
                if (child.isValid())
                    dynamic_cast<FrontInterfaceContent*>(p)->restoreAllControlsFromPreset(child);
            }
            else
            {
                restoreStateManager(preset, idCustomJSON);
            }
        }
    }
    catch (const juce::String&)
    {
        // the other states are still restored
    }

    restoreStateManager(preset, idMidiAutomation);
    restoreStateManager(preset, idMPEData);

    // The second macro step waits until modules and controls have been restored.
    if (macrosEnabled && chain != nullptr)
        chain->loadMacroValues(preset);

    // Reaches all managers without a fixed id in one call, after the fixed states are in.
    restoreStateManager(preset, idAdditionalStates);

    announcePresetLoad();

    sampleManager.refreshWaitingSamplers();
}

void MainController::UserPresetHandler::stepUserPreset(bool forward, bool stayInDirectory)
{
    using namespace user_preset_handler_helpers;

    // Null when expansions are disabled, in which case stepping is confined to the user preset
    // folder.
    auto* expansions = enabledExpansionsOf(&mc);
    const bool isFullExpansion = getExpansionType() == "Full";

    auto root = FrontendHandler::getUserPresetDirectory();

    // A "Full" expansion brings its own preset folder, which replaces the user's. Without a
    // current expansion the user folder remains.
    if (isFullExpansion && expansions != nullptr)
        if (auto* e = expansions->getCurrentExpansion())
            root = e->getSubDirectory(FileHandlerBase::UserPresets);

    auto current = getCurrentlyLoadedFile();

    auto list = findPresets(root, true, &mc);

    const auto expansionFolder = expansions != nullptr ? expansions->getExpansionFolder() : juce::File();
    // Noted before current changes, because leaving an expansion can only be detected from where
    // the step began.
    const bool wasInsideExpansion = expansionFolder != juce::File() && current.isAChildOf(expansionFolder);

    // With no current file, or one that has been deleted, either direction starts at the first
    // preset. An empty list leaves no file, and nothing is loaded.
    if (!current.existsAsFile())
    {
        current = list.isEmpty() ? juce::File() : list.getFirst();
    }
    else
    {
        if (stayInDirectory)
        {
            // Replaces the recursive list with the direct contents of the current folder, so
            // subfolders aren't visited.
            list = findPresets(current.getParentDirectory(), false, &mc);
        }
        else if (!isFullExpansion && expansions != nullptr)
        {
            // Expansion presets are appended after the user's own. The list isn't sorted again, so
            // stepping goes through the user folder first and then each expansion in turn.
            for (int i = 0; i < expansions->getNumExpansions(); ++i)
                if (auto* e = expansions->getExpansion(i))
                    list.addArray(findPresets(e->getSubDirectory(FileHandlerBase::UserPresets), true, &mc));
        }

        const int n = list.size();

        // one candidate, or none at all: nothing to step to
        if (n <= 1)
            return;

        const int i = list.indexOf(current);
        // Wraps at both ends. With n = 4, forward from 3 gives (3 + 1) % 4 = 0, and backward from
        // 0 gives 3.
        const int j = forward ? (i + 1) % n : (i == 0 ? n - 1 : i - 1);

        current = juce::isPositiveAndBelow(j, n) ? list[j] : juce::File();
    }

    // a preset of an expansion makes that expansion current; leaving them clears it
    if (!isFullExpansion && expansions != nullptr)
    {
        if (expansionFolder != juce::File() && current.isAChildOf(expansionFolder))
        {
            for (int i = 0; i < expansions->getNumExpansions(); ++i)
            {
                auto* e = expansions->getExpansion(i);

                // The first expansion whose root folder contains the preset wins. If none does,
                // the current expansion is left alone.
                if (e != nullptr && current.isAChildOf(e->getRootFolder()))
                {
                    expansions->setCurrentExpansion(e, juce::sendNotificationAsync);
                    break;
                }
            }
        }
        else if (wasInsideExpansion)
        {
            // Reached only when the step began inside the expansion folder, so moving between two
            // user presets doesn't touch the current expansion.
            expansions->setCurrentExpansion(nullptr, juce::sendNotificationAsync);
        }
    }

    setCurrentlyLoadedFile(current);

    if (current.existsAsFile())
        loadUserPreset(current, true);
}

void MainController::UserPresetHandler::setTagList(const juce::StringArray& newTags)
{
    {
        // The inner scope releases the lock before the change is announced. An equal list, with
        // the same names in the same order, returns early and announces nothing.
        const juce::ScopedLock sl(tagListLock);

        if (tagList == newTags)
            return;

        tagList = newTags;
    }

    // shown tag lists rebuild from the new names
    announcePresetListChange();
}

juce::StringArray MainController::UserPresetHandler::getTagList() const
{
    const juce::ScopedLock sl(tagListLock);
    return tagList;
}

void MainController::UserPresetHandler::scheduleSave(const juce::String& name)
{
    juce::WeakReference<UserPresetHandler> safeThis(this);

    // The body runs after the delay and looks up the current file then, so a preset loaded in the
    // meantime becomes the target. Each call queues a save of its own.
    new DelayedFunctionCaller(
        [safeThis, name]()
        {
            auto* h = safeThis.get();

            if (h == nullptr)
                return;

            auto target = h->getCurrentlyLoadedFile();

            if (name.isNotEmpty())
            {
                // a name from a script names a file next to the current one
                const auto fileName = juce::File::createLegalFileName(name);

                // A name that createLegalFileName has to alter is refused rather than saved under
                // another name: "a/b" would become "ab". Without a current file there is no folder
                // to put the new one in.
                if (fileName.isEmpty() || fileName != name || target == juce::File())
                    return;

                // With Bass.preset loaded, the name "Pad" gives Pad.preset in the same folder.
                target = target.getSiblingFile(fileName + ".preset");
            }

            if (target == juce::File())
                return;

            PresetSaver saver;

            {
                const juce::SpinLock::ScopedLockType sl(user_preset_handler_helpers::presetFunctionLock);
                saver = user_preset_handler_helpers::presetSaver;
            }

            // If no saver has been set, the request is dropped.
            if (saver)
                saver(h->getMainController(), target, true);
        },
        300);
}

juce::File MainController::UserPresetHandler::getCurrentlyLoadedFile() const
{
    const juce::ScopedLock sl(fileLock);
    return currentlyLoadedFile;
}

void MainController::UserPresetHandler::setCurrentlyLoadedFile(const juce::File& f)
{
    const juce::ScopedLock sl(fileLock);
    currentlyLoadedFile = f;
}

double MainController::UserPresetHandler::getSecondsSinceLastPresetLoad() const
{
    const juce::uint32 now = juce::Time::getMillisecondCounter();
    // The subtraction stays in 32 unsigned bits, so it survives the counter's wrap after about
    // 49.7 days. A load at 4294967290 and a now of 4 give 10 ms, or 0.01 seconds.
    return static_cast<double>(static_cast<juce::uint32>(now - timeOfLastPresetLoad.load())) / 1000.0;
}

bool MainController::UserPresetHandler::isCurrentlyLoadingPreset() const
{
    // Answers for the calling thread only. Another thread gets false even while a preset is being
    // restored, so this can't be used to wait for a load.
    const auto t = loadingThread.load();
    return t != nullptr && t == LockHelpers::currentThreadIdentity();
}

//==============================================================================
void MainController::UserPresetHandler::addListener(Listener* l)
{
    const juce::ScopedLock sl(listenerLock);
    // Duplicates aren't filtered: a listener added twice is called twice, and one removeListener
    // takes out both entries.
    listeners.add(l);
}

void MainController::UserPresetHandler::removeListener(Listener* l)
{
    const juce::ScopedLock sl(listenerLock);

    // Runs backwards so that a removal doesn't shift entries still to be checked. Entries whose
    // listener is gone are cleared along the way.
    for (int i = listeners.size(); --i >= 0;)
    {
        auto* entry = listeners.getReference(i).get();

        if (entry == l || entry == nullptr)
            listeners.remove(i);
    }
}

int MainController::UserPresetHandler::getNumListeners() const
{
    const juce::ScopedLock sl(listenerLock);
    // Counts entries, which may include listeners that were deleted without being removed.
    return listeners.size();
}

juce::Array<juce::WeakReference<MainController::UserPresetHandler::Listener>>
MainController::UserPresetHandler::getListenersCopy() const
{
    // a copy, so that a listener may change the list while it is told
    const juce::ScopedLock sl(listenerLock);
    return listeners;
}

void MainController::UserPresetHandler::preprocessPresetTree(juce::ValueTree& v)
{
    // Offers the same listener chain that a load goes through, but for a tree the caller holds,
    // and replaces that tree with the result. It neither loads anything nor changes the current
    // file.
    const auto file = getCurrentlyLoadedFile();

    for (const auto& l : getListenersCopy())
        if (auto* listener = l.get())
            v = listener->adjustPresetTree(v, file);
}

void MainController::UserPresetHandler::announcePresetLoad()
{
    // The callback captures nothing and gets the handler back through its Dispatchable argument,
    // hence the cast.
    mc.getLockFreeDispatcher().callOnMessageThreadOutsideSuspension(this,
                                                                    [](Dispatchable* d)
                                                                    {
                                                                        auto* h = static_cast<UserPresetHandler*>(d);
                                                                        // Read when the callback runs. If another load was
                                                                        // started since, the listeners are told the newer
                                                                        // file.
                                                                        const auto file = h->getCurrentlyLoadedFile();
                                                                        // Held during the calls, so removeListener on
                                                                        // another thread waits until the round is over. The
                                                                        // lock is re-entrant, so a listener may still add or
                                                                        // remove entries from its own callback.
                                                                        const juce::ScopedLock sl(h->listenerLock);

                                                                        for (int i = 0; i < h->listeners.size(); ++i)
                                                                            if (auto* l =
                                                                                    h->listeners.getReference(i).get())
                                                                                l->onPresetLoaded(file);

                                                                        return Dispatchable::Status::OK;
                                                                    });
}

void MainController::UserPresetHandler::announcePresetListChange()
{
    mc.getLockFreeDispatcher().callOnMessageThreadOutsideSuspension(this,
                                                                    [](Dispatchable* d)
                                                                    {
                                                                        auto* h = static_cast<UserPresetHandler*>(d);
                                                                        const juce::ScopedLock sl(h->listenerLock);

                                                                        // the count is read again after each call: a
                                                                        // listener may change the list
                                                                        for (int i = 0; i < h->listeners.size(); ++i)
                                                                            if (auto* l =
                                                                                    h->listeners.getReference(i).get())
                                                                                l->onPresetListChanged();

                                                                        return Dispatchable::Status::OK;
                                                                    });
}

void MainController::UserPresetHandler::announcePresetSaved()
{
    // Runs at once on the calling thread, unlike the two announcements above, and holds no lock
    // while the listeners are called.
    const auto file = getCurrentlyLoadedFile();

    for (const auto& l : getListenersCopy())
        if (auto* listener = l.get())
            listener->onPresetSaved(file);
}

//==============================================================================
void MainController::UserPresetHandler::addStateManager(UserPresetStateManager* manager)
{
    const juce::ScopedLock sl(stateManagerLock);

    // Null and repeated registrations are ignored, so a manager is restored once for each matching
    // request.
    if (manager != nullptr && !stateManagers.contains(manager))
        stateManagers.add(manager);
}

void MainController::UserPresetHandler::removeStateManager(UserPresetStateManager* manager)
{
    const juce::ScopedLock sl(stateManagerLock);

    // Entries whose manager has already been deleted stay behind here; purgeAndCopyStateManagers
    // drops them.
    for (int i = stateManagers.size(); --i >= 0;)
        if (stateManagers.getReference(i).get() == manager)
            stateManagers.remove(i);
}

int MainController::UserPresetHandler::getNumStateManagers() const
{
    const juce::ScopedLock sl(stateManagerLock);
    return stateManagers.size();
}

juce::Array<juce::WeakReference<UserPresetStateManager>> MainController::UserPresetHandler::purgeAndCopyStateManagers()
{
    const juce::ScopedLock sl(stateManagerLock);

    for (int i = stateManagers.size(); --i >= 0;)
        if (stateManagers.getReference(i).get() == nullptr)
            stateManagers.remove(i);

    // a manager may unregister itself while it is called
    return stateManagers;
}

bool MainController::UserPresetHandler::restoreStateManager(const juce::ValueTree& presetRoot,
                                                            const juce::Identifier& id)
{
    // The lock is released once the copy is made, so managers are called without it and may take
    // their time. The method returns true even if no manager matched.
    user_preset_handler_helpers::forEachMatchingStateManager(
        purgeAndCopyStateManagers(), id, [&](UserPresetStateManager& m) { m.restoreUserPresetState(presetRoot); });

    return true;
}

bool MainController::UserPresetHandler::saveStateManager(juce::ValueTree& presetRoot, const juce::Identifier& id)
{
    // The managers write into the caller's tree one after another, in the order in which they were
    // registered.
    user_preset_handler_helpers::forEachMatchingStateManager(
        purgeAndCopyStateManagers(), id, [&](UserPresetStateManager& m) { m.saveUserPresetState(presetRoot); });

    return true;
}

//==============================================================================
void MainController::UserPresetHandler::initDefaultPresetManager(const juce::ValueTree& defaultPreset)
{
    // Created even if the project has no default preset. Later calls keep the same object and only
    // update its contents.
    if (defaultPresetManager == nullptr)
        defaultPresetManager = std::make_unique<DefaultPresetManager>(&mc);

    if (mc.getSampleManager().getProjectHandler().getDefaultUserPreset().isEmpty())
        return;

    defaultPresetManager->setFrontInterface(FrontInterfaceContent::findFrontInterfaceProcessor(mc.getMainSynthChain()));
    defaultPresetManager->setDefaultPreset(defaultPreset);
    // Has to come last, since it loads the tree set just above. If that tree was invalid, the
    // default set earlier is loaded again.
    defaultPresetManager->resetToDefault();
}

//==============================================================================
void MainController::UserPresetHandler::setUseCustomUserPresetModel(bool shouldUse, bool usePersistent)
{
    if (shouldUse != isUsingCustomUserPresetModel())
    {
        if (shouldUse)
        {
            // The manager registers itself with this handler on construction and is in place
            // before the flag goes up, so a load that sees the flag finds it.
            customStateManager = std::make_unique<CustomStateManager>(*this);
            usingCustomModel.store(true);
        }
        else
        {
            // Undoes the set-up in reverse: the flag goes down first, so new loads take the
            // control path, then the manager is unregistered and destroyed.
            usingCustomModel.store(false);
            removeStateManager(customStateManager.get());
            customStateManager = nullptr;
        }
    }

    // Updated on each call, even when the model itself doesn't change.
    usePersistentObject = usePersistent;
}

bool MainController::UserPresetHandler::setCustomAutomationData(CustomAutomationDataList newList)
{
    if (!isUsingCustomUserPresetModel())
        return false;

    {
        // the audio thread reads the list under the audio lock
        const LockHelpers::SafeLock sl(&mc, LockHelpers::Type::AudioLock);

        // The lock can be refused. The old list and the waiting listeners are then left untouched,
        // and the caller learns it from the false result.
        if (sl.isRefused())
            return false;

        // A swap keeps the time under the audio lock short. Afterwards newList holds the old
        // slots.
        customAutomationData.swapWith(newList);
    }

    // the old slots are released here, on the calling thread, never inside
    // an audio block
    newList.clear();

    // Sent after the swap, so listeners that look up slots find the new ones. They are removed
    // right after, so each hears of one definition only and must register again for the next.
    automationDefinedBroadcaster.sendMessage(juce::sendNotificationSync, true);
    automationDefinedBroadcaster.removeAllListeners();
    return true;
}

MainController::UserPresetHandler::CustomAutomationDataPtr
MainController::UserPresetHandler::getCustomAutomationData(int index) const
{
    return customAutomationData[index];
}

MainController::UserPresetHandler::CustomAutomationDataPtr
MainController::UserPresetHandler::getCustomAutomationData(const juce::String& id) const
{
    // A linear search in which the first slot with the id wins, as in getCustomAutomationIndex, so
    // both agree if an id occurs twice.
    for (auto* d : customAutomationData)
        if (d->getId() == id)
            return d;

    return nullptr;
}

juce::StringArray MainController::UserPresetHandler::getCustomAutomationIds() const
{
    juce::StringArray ids;

    for (auto* d : customAutomationData)
        ids.add(d->getId());

    return ids;
}

int MainController::UserPresetHandler::getCustomAutomationIndex(const juce::String& id) const
{
    for (int i = 0; i < customAutomationData.size(); ++i)
        if (customAutomationData.getUnchecked(i)->getId() == id)
            return i;

    // Returned for an unknown id; check for it before using the result as an index.
    return -1;
}

//==============================================================================
Processor* MainController::UserPresetHandler::FrontInterfaceContent::findFrontInterfaceProcessor(Processor* root)
{
    // Returns the first match in iteration order, or null if no processor is a front interface,
    // whereas runPresetLoad restores all of them.
    ProcessorIterator<Processor> it(root);

    while (auto* p = it.getNextProcessor())
        if (auto* content = dynamic_cast<FrontInterfaceContent*>(p))
            if (content->isFrontInterface())
                return p;

    return nullptr;
}

//==============================================================================
MainController::UserPresetHandler::CustomStateManager::CustomStateManager(UserPresetHandler& h) : parent(h)
{
    // Registration makes the custom state reachable through restoreStateManager and
    // saveStateManager like any other state.
    parent.addStateManager(this);
}

juce::ValueTree MainController::UserPresetHandler::CustomStateManager::exportAsValueTree() const
{
    // The first listener that returns an object or an array supplies the state, and those after it
    // aren't asked. Plain values and empty results are passed over.
    for (const auto& l : parent.getListenersCopy())
    {
        if (auto* listener = l.get())
        {
            const auto state = listener->saveCustomState("Unused");

            if (state.getDynamicObject() != nullptr || state.isArray())
                return valueTreeFromVar(state, idCustomJSON);
        }
    }

    // With no state to save, an empty node of the same type is returned, so the caller still gets
    // a valid tree.
    return juce::ValueTree(idCustomJSON);
}

void MainController::UserPresetHandler::CustomStateManager::restoreFromValueTree(const juce::ValueTree& v)
{
    // Trees in the earlier list form are converted first, so one reading path serves both. v is
    // passed as the top node, which keeps its own children from being renamed.
    const auto state = varFromValueTree(user_preset_handler_helpers::withLegacyItemListsRenamed(v, true));

    if (state.getDynamicObject() == nullptr && !state.isArray())
        return;

    // Unlike the export, which stops at the first answer, this hands the state to each live
    // listener.
    for (const auto& l : parent.getListenersCopy())
        if (auto* listener = l.get())
            listener->loadCustomState(state);
}

//==============================================================================
MainController::UserPresetHandler::DefaultPresetManager::DefaultPresetManager(MainController* m) : ControlledObject(m)
{
}

void MainController::UserPresetHandler::DefaultPresetManager::setDefaultPreset(const juce::ValueTree& v)
{
    // An invalid tree is ignored, so a default that was set before stays in use.
    if (v.isValid())
        defaultPreset = v;
}

void MainController::UserPresetHandler::DefaultPresetManager::setFrontInterface(Processor* p)
{
    frontInterface = p;
}

void MainController::UserPresetHandler::DefaultPresetManager::resetToDefault()
{
    if (!defaultPreset.isValid())
        return;

    auto& h = getMainController()->getUserPresetHandler();
    // Loads without undo, so going back to the default adds no history entry. It takes the same
    // path as any other load.
    h.loadPresetTree(defaultPreset, h.getCurrentlyLoadedFile(), defaultFile, false);
}

juce::var MainController::UserPresetHandler::DefaultPresetManager::getDefaultValue(const juce::String& id) const
{
    if (!defaultPreset.isValid())
        return {};

    // Searches only the direct children of the first child, which is where the control values are
    // expected. If that child or the id is missing, the lookups yield invalid trees and the result
    // is a void var.
    const auto child = defaultPreset.getChild(0).getChildWithProperty("id", id);
    return child.isValid() ? child.getProperty("value") : juce::var();
}

juce::var MainController::UserPresetHandler::DefaultPresetManager::getDefaultValue(int componentIndex) const
{
    // The cast gives null both when no interface was set and when the processor isn't one, and
    // then no default value is known.
    auto* content = dynamic_cast<FrontInterfaceContent*>(frontInterface.get());

    if (content == nullptr)
        return {};

    // Translates the index into an id, because the preset stores values by id. A component without
    // an id has no default.
    const auto id = content->getComponentId(componentIndex);
    return id.isEmpty() ? juce::var() : getDefaultValue(id);
}

} // namespace runa
