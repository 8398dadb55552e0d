/*
 * Keeps the expansions found below one root folder, moving each between a list of usable ones and
 * a list of those that failed to initialise, and turns file references into the pools of the
 * matching expansion or of the project. Scans and retries fill these lists, and changes to them or
 * to the current expansion go to weakly held listeners through a coalescing notifier. Package
 * installation extracts on the sample loading thread, then hands over to the message thread,
 * because the lists have no lock of their own. The listener list does have one, so messages can be
 * reported from either thread.
 */
#include "resources/expansions/ExpansionHandler.h"

#include "core/platform/Platform.h"
#include "core/util/VersionChecker.h"
#include "frontend/KillStateHandler.h"
#include "frontend/MainController.h"
#include "frontend/ProjectIdentity.h"
#include "frontend/SampleManager.h"
#include "modules/core/Processor.h"
#include "modules/synth/ModulatorSynthChain.h"
#include "resources/dialogs/DialogUtilities.h"
#include "resources/files/FrontendHandler.h"
#include "resources/pools/PoolCollection.h"
#include "scripting/interpreter/JsonReader.h"

#include <atomic>

namespace runa
{

//==============================================================================

ExpansionHandler::Listener::~Listener()
{
    // Turns every weak reference to this listener null, so the loops over the handler's listeners
    // skip it even if it was never removed explicitly.
    masterReference.clear();
}

//==============================================================================

ExpansionHandler::Notifier::Notifier(ExpansionHandler& parent) : handler(parent) {}

ExpansionHandler::Notifier::~Notifier()
{
    // An update still queued would otherwise call back into a destroyed object.
    cancelPendingUpdate();
}

// Several changes posted before delivery collapse into one callback, that of the numerically
// largest event type. Posting a smaller type while a larger one is pending leaves the pending
// value as it is, and the listeners hear about the larger one.
void ExpansionHandler::Notifier::postChange(EventType type, juce::NotificationType n)
{
    if (!enabled.load())
        return;

    auto current = pendingEventType.load();

    // An atomic maximum: a failed exchange reloads current, so the comparison is repeated against
    // whatever another thread has just stored. The loop ends once this type is stored or an equal
    // or larger one is already there.
    while (current < static_cast<int>(type) && !pendingEventType.compare_exchange_weak(current, type))
    {
    }

    if (n == juce::sendNotificationAsync)
    {
        triggerAsyncUpdate();
    }
    else if (n == juce::sendNotificationSync)
    {
        // The direct call below delivers the pending type itself, so an update already queued
        // would have nothing left to do.
        cancelPendingUpdate();
        handleAsyncUpdate();
    }
}

// Delivers before returning when called on the message thread, otherwise queues. Callers must
// therefore have their state complete before they call it, since listeners may read the lists at
// once.
void ExpansionHandler::Notifier::postChangeOnMessageThreadOrAsync(EventType type)
{
    postChange(type, juce::MessageManager::existsAndIsCurrentThread() ? juce::sendNotificationSync
                                                                      : juce::sendNotificationAsync);
}

void ExpansionHandler::Notifier::handleAsyncUpdate()
{
    // taken at the start, so a change raised by a listener is delivered by
    // the update it triggers
    const auto type = pendingEventType.exchange(Nothing);

    // A synchronous delivery may have taken the event already, in which case there is nothing to
    // pass on.
    if (type == Nothing)
        return;

    for (int i = 0;; ++i)
    {
        Listener* l = nullptr;

        {
            // The lock covers just the lookup, and the callback runs outside it, so a listener may
            // add or remove listeners. For the same reason the size is checked again in each
            // round.
            const juce::ScopedLock sl(handler.listenerLock);

            if (i >= handler.listeners.size())
                break;

            l = handler.listeners.getReference(i).get();
        }

        if (l == nullptr)
            continue;

        // Read anew for each listener, so if one of them switches the expansion, those after it
        // receive the new one and not a stale pointer.
        auto* current = handler.getCurrentExpansion();

        if (type == CurrentExpansionChanged)
            l->currentExpansionChanged(current);
        else
            l->expansionListChanged(current);
    }
}

//==============================================================================

ExpansionHandler::ExpansionHandler(MainController* mc)
    : ControlledObject(mc),
      allowedExpansionTypes({Expansion::FileBased, Expansion::Intermediate, Expansion::Encrypted}), notifier(*this)
{
    reinitialiseExpansions();
}

ExpansionHandler::~ExpansionHandler()
{
    // a queued installation finds the handler gone before its lists go
    masterReference.clear();

    // Disabled before cancelling: in the opposite order, a change posted between the two calls
    // could queue an update again.
    notifier.setEnabled(false);
    notifier.cancelPendingUpdate();

    // Dropped before the lists below delete the expansions they own.
    currentExpansion = nullptr;

    unloadedExpansions.clear();
    uninitialisedExpansions.clear();
    expansionList.clear();
}

//==============================================================================

void ExpansionHandler::onStatusMessage(const juce::String& message)
{
    // Progress text from the archiver is shown as the sample manager's loading message as well as
    // being sent to the listeners as a non-critical message.
    if (auto* mc = getMainController())
        mc->getSampleManager().setLoadingMessage(message);

    reportMessage(message, false);
}

void ExpansionHandler::onVerboseMessage(const juce::String&) {}

void ExpansionHandler::onCriticalError(const juce::String& message)
{
    reportMessage(message, true);
}

//==============================================================================

juce::File ExpansionHandler::getExpansionFolder()
{
    // The resolved folder is cached, and resetExpansions clears the cache. If the cached folder no
    // longer exists, the whole lookup runs again, including the link file.
    if (expansionFolder.isDirectory())
        return expansionFolder;

    auto* mc = getMainController();
    // Without a main controller there is no project to ask, so the application data directory
    // serves as the base.
    const auto appData = mc != nullptr ? mc->getSampleManager().getProjectHandler().getRootFolder()
                                       : FrontendHandler::getAppDataDirectory();

    auto folder = appData.getChildFile("Expansions");

    if (!folder.isDirectory())
        folder.createDirectory();

    const auto link = folder.getChildFile(Platform::getLinkFileName());

    if (link.existsAsFile())
    {
        // only a full path moves the folder; other text leaves it where it is
        const auto text = link.loadFileAsString().trim();

        if (const auto f = Platform::getAbsoluteFile(text); f != juce::File())
            folder = f;
    }

    expansionFolder = folder;
    return folder;
}

// Adds folders that are not listed yet and returns whether at least one became usable. Expansions
// already in the list are neither initialised again nor removed, even if their folder has gone;
// reinitialiseExpansions is the method that checks them again.
bool ExpansionHandler::scanExpansionFolder()
{
    const auto folders = getExpansionFolder().findChildFiles(juce::File::findDirectories, false, "*");

    bool added = false;

    for (const auto& folder : folders)
    {
        if (getExpansionForRootFolder(folder) != nullptr)
            continue;

        // The end value of the type enum stands for a folder without a recognised expansion, so
        // ordinary subfolders are passed over.
        if (Expansion::getExpansionTypeFromFolder(folder) == Expansion::numExpansionType)
            continue;

        // a folder that failed before is tried with a new object; the old
        // attempt goes so the folder is never held twice, without writing its
        // stale info over a file that may have been edited since
        for (int i = uninitialisedExpansions.size(); --i >= 0;)
        {
            // The loop counts down so that a removal does not shift entries still to be visited.
            // The order inside matters too: the error record is found through the object, and the
            // data must be released before remove deletes it.
            if (auto* old = uninitialisedExpansions[i]; old->getRootFolder() == folder)
            {
                removeErrorRecords(old);
                old->data.reset();
                uninitialisedExpansions.remove(i);
            }
        }

        auto* e = createExpansionForFolder(folder);

        // A failed expansion is returned as well, but uninitialisedExpansions owns it by then.
        // Adding it here too would give it two owners and delete it twice.
        if (e != nullptr && !uninitialisedExpansions.contains(e))
        {
            expansionList.add(e);
            added = true;
        }
    }

    if (added)
    {
        // Sorted before the notification, because on the message thread the listeners run inside
        // that call and would otherwise see the new entries unsorted.
        sortList();
        notifier.postChangeOnMessageThreadOrAsync(Notifier::ExpansionListChanged);
    }

    return added;
}

// Returns null when there is no create function or it yields nothing. On failure the object is
// already owned by uninitialisedExpansions; on success it belongs to no list yet and the caller
// must add it to expansionList. Callers tell the two apart by asking whether
// uninitialisedExpansions contains the result.
Expansion* ExpansionHandler::createExpansionForFolder(const juce::File& folder)
{
    if (!expansionCreateFunction)
        return nullptr;

    auto* e = expansionCreateFunction(folder);

    if (e == nullptr)
        return nullptr;

    auto r = e->initialise();
    // Has to come after initialise and before the result is tested, as it can turn a success into
    // a failure for a type that is not allowed.
    checkExpansionType(r, e);

    if (r.failed())
    {
        addErrorRecord(e, r.getErrorMessage());
        uninitialisedExpansions.add(e);
        reportMessage(r.getErrorMessage(), false);
    }

    return e;
}

void ExpansionHandler::addNewExpansion(const juce::File& folder)
{
    // The folder already holds an expansion, so its info file is left untouched;
    // scanExpansionFolder is the way to pick it up.
    if (Expansion::getExpansionTypeFromFolder(folder) != Expansion::numExpansionType)
        return;

    if (folder.getParentDirectory() != getExpansionFolder())
    {
        showMessageWithIcon("Invalid location", "An expansion must be a child folder of the expansion folder",
                            static_cast<int>(MessageIconType::Error));
        return;
    }

    // The empty info file is what marks the folder as a file-based expansion, so it must exist
    // before the expansion object is created and initialised.
    Expansion::getExpansionInfoFile(folder, Expansion::FileBased).create();

    auto* e = createExpansionForFolder(folder);

    if (e != nullptr && !uninitialisedExpansions.contains(e))
    {
        expansionList.add(e);
        notifier.postChange(Notifier::ExpansionListChanged, juce::sendNotificationAsync);
    }
}

// Initialises every known expansion again and moves it to the list that fits the result. Returns
// true if one changed lists. An expansion failing in the first loop gets a second attempt straight
// away in retryUninitialisedExpansions, and a lasting failure is reported to the listeners there.
bool ExpansionHandler::reinitialiseExpansions()
{
    bool removed = false;

    for (int i = 0; i < expansionList.size();)
    {
        auto* e = expansionList[i];
        auto r = e->initialise();
        checkExpansionType(r, e);

        if (r.failed())
        {
            // The false argument takes the pointer out without deleting it, since ownership passes
            // to uninitialisedExpansions. The index stays put because the next entry slides into
            // this place: with A, B, C and a failing B at index 1, C is at index 1 in the next
            // round.
            expansionList.removeObject(e, false);
            addErrorRecord(e, r.getErrorMessage());
            uninitialisedExpansions.add(e);
            removed = true;
        }
        else
        {
            ++i;
        }
    }

    const bool moved = retryUninitialisedExpansions();

    if (!removed && !moved)
        return false;

    // listeners that show the list must learn that expansions left it
    if (removed)
        notifier.postChange(Notifier::ExpansionListChanged, juce::sendNotificationAsync);

    // Any move between the lists resets the selection, even if the current expansion itself was
    // not affected. The user of this class has to select it again.
    if (currentExpansion.get() != nullptr)
    {
        currentExpansion = nullptr;
        notifier.postChange(Notifier::CurrentExpansionChanged, juce::sendNotificationAsync);
    }

    return true;
}

// Gives each failed expansion another attempt, for example after the allowed types or the key have
// changed. Those that now succeed are moved to expansionList, which takes over ownership.
bool ExpansionHandler::retryUninitialisedExpansions()
{
    bool moved = false;

    for (int i = 0; i < uninitialisedExpansions.size();)
    {
        auto* e = uninitialisedExpansions[i];
        auto r = e->initialise();
        checkExpansionType(r, e);

        if (r.wasOk())
        {
            removeErrorRecords(e);
            uninitialisedExpansions.removeObject(e, false);
            expansionList.add(e);
            moved = true;
        }
        else
        {
            // Replaces the stored text, because the reason may differ from that of the previous
            // attempt, such as a type that was rejected earlier but is allowed now while something
            // else fails.
            setErrorMessage(e, r.getErrorMessage());
            reportMessage(r.getErrorMessage(), false);
            ++i;
        }
    }

    if (moved)
    {
        sortList();
        notifier.postChange(Notifier::ExpansionListChanged, juce::sendNotificationAsync);
    }

    return moved;
}

// Changes a successful result into a failure when the type is not allowed. A result that has
// already failed keeps its own, more specific message.
void ExpansionHandler::checkExpansionType(juce::Result& r, Expansion* e) const
{
    if (e == nullptr || !r.wasOk())
        return;

    const auto type = static_cast<int>(e->getExpansionType());

    if (!isAllowedType(type))
        r = juce::Result::fail("Trying to load a " + Expansion::getExpansionTypeName(type) + " expansion");
}

// Returns to the default types, drops the loaded and failed expansions and scans afresh. Expansion
// pointers held elsewhere from those two lists are invalid afterwards, while expansions set aside
// by unloadExpansion stay alive.
void ExpansionHandler::resetExpansions()
{
    allowedExpansionTypes = {Expansion::FileBased, Expansion::Intermediate, Expansion::Encrypted};
    initialisationErrors.clear();
    currentExpansion = nullptr;

    uninitialisedExpansions.clear();
    expansionList.clear();

    // Clearing the cached path makes the scan below resolve the folder again, so a changed project
    // root or link file takes effect.
    expansionFolder = juce::File();

    bool added = false;

    if (expansionCreateFunction)
        added = scanExpansionFolder();

    // A scan that added something has posted this event already. In the other case the listeners
    // still need to hear that the list is now empty.
    if (!added)
        notifier.postChangeOnMessageThreadOrAsync(Notifier::ExpansionListChanged);
}

// Affects the pools of listed expansions; the project's own pools keep their content.
void ExpansionHandler::clearPools()
{
    for (auto* e : expansionList)
        if (auto* pools = e->getPoolCollection())
            pools->clear();
}

//==============================================================================

int ExpansionHandler::getNumExpansions() const
{
    // Disabling hides the expansions from callers that count them, but the list itself stays
    // loaded.
    return enabled ? expansionList.size() : 0;
}

Expansion* ExpansionHandler::getExpansion(int index) const
{
    // The array's index operator checks the range, so an index below zero or past the end gives
    // null.
    return expansionList[index];
}

Expansion* ExpansionHandler::getExpansionFromName(const juce::String& name) const
{
    for (auto* e : expansionList)
        if (e->getName() == name)
            return e;

    return nullptr;
}

Expansion* ExpansionHandler::getExpansionForRootFolder(const juce::File& folder) const
{
    for (auto* e : expansionList)
        if (e->getRootFolder() == folder)
            return e;

    return nullptr;
}

juce::var ExpansionHandler::getExpansionNames() const
{
    juce::Array<juce::var> names;

    for (auto* e : expansionList)
        names.add(e->getName());

    return juce::var(names);
}

// Finds the expansion that should resolve a reference. Null means the project's own pools are to
// be used, which is also the outcome when expansions are disabled or the named one is not listed.
Expansion* ExpansionHandler::getExpansionForWildcardReference(const juce::String& reference) const
{
    if (!enabled)
        return nullptr;

    // With the "Full" type, project references belong to the current expansion:
    // "{PROJECT_FOLDER}kick.wav" resolves to it and not to the project.
    if (getExpansionType() == "Full" && currentExpansion.get() != nullptr && reference.startsWith("{PROJECT_FOLDER}"))
        return currentExpansion.get();

    // by listed name only: the name never reaches the file system
    const auto name = Expansion::getExpansionNameFromWildcard(reference);

    if (name.isNotEmpty())
        return getExpansionFromName(name);

    return nullptr;
}

AudioSampleBufferPool* ExpansionHandler::getAudioFilePoolForReference(const juce::String& reference)
{
    if (auto* e = getExpansionForWildcardReference(reference))
        return &e->getPoolCollection()->getAudioFilePool();

    return &getProjectPoolCollection().getAudioFilePool();
}

PoolCollection& ExpansionHandler::getProjectPoolCollection()
{
    auto* mc = getMainController();
    jassert(mc != nullptr);
    return *mc->getSampleManager().getProjectHandler().getPoolCollection();
}

// The expansion is chosen from the reference string, then the pool loads the item. The same two
// steps serve images and sample maps, each with its own kind of pool.
PoolItemRef<juce::AudioSampleBuffer> ExpansionHandler::loadAudioFileReference(const PoolReference& reference)
{
    return getAudioFilePoolForReference(reference.getReferenceString())->loadFromReference(reference, CacheWeak);
}

PoolItemRef<juce::Image> ExpansionHandler::loadImageReference(const PoolReference& reference, PoolLoadMode mode)
{
    if (auto* e = getExpansionForWildcardReference(reference.getReferenceString()))
        return e->getPoolCollection()->getImagePool().loadFromReference(reference, mode);

    return getProjectPoolCollection().getImagePool().loadFromReference(reference, mode);
}

PoolItemRef<juce::ValueTree> ExpansionHandler::loadSampleMapReference(const PoolReference& reference)
{
    if (auto* e = getExpansionForWildcardReference(reference.getReferenceString()))
        return e->getPoolCollection()->getSampleMapPool().loadFromReference(reference, CacheWeak);

    return getProjectPoolCollection().getSampleMapPool().loadFromReference(reference, CacheWeak);
}

juce::var ExpansionHandler::getMetadataForFileReference(const PoolReference& reference)
{
    return getAudioFilePoolForReference(reference.getReferenceString())->getEntryMetadata(reference);
}

double ExpansionHandler::getSampleRateForFileReference(const PoolReference& reference)
{
    // Gives 0.0 when the metadata has no sample rate, so callers must check before dividing by it.
    return static_cast<double>(getMetadataForFileReference(reference).getProperty("SampleRate", 0.0));
}

juce::String ExpansionHandler::getInitialisationError(const Expansion* e) const
{
    for (const auto& record : initialisationErrors)
        if (record.expansion.get() == e)
            return record.message;

    return {};
}

//==============================================================================

bool ExpansionHandler::setCurrentExpansion(const juce::String& name)
{
    // An empty name deselects, and the event is posted just when there was a selection to drop.
    if (currentExpansion.get() != nullptr && name.isEmpty())
    {
        currentExpansion = nullptr;
        notifier.postChange(Notifier::CurrentExpansionChanged, juce::sendNotificationAsync);
        return true;
    }

    currentExpansion = nullptr;

    for (auto* e : expansionList)
    {
        if (e->getProperty("Name") == name)
        {
            // The selection was cleared above, so the overload called here does not take its early
            // exit for an unchanged expansion. Selecting the same name twice therefore notifies
            // twice.
            setCurrentExpansion(e, juce::sendNotificationAsync);
            return true;
        }
    }

    return false;
}

void ExpansionHandler::setCurrentExpansion(Expansion* e, juce::NotificationType n)
{
    if (e == currentExpansion.get())
        return;

    // the current expansion is always a listed one
    if (e != nullptr && !expansionList.contains(e))
        return;

    // (the full-instrument kind would keep the master chain's state here; this
    // build never has it)

    if (e != nullptr)
    {
        // An expansion made with a newer version than the player's is still selected; the
        // listeners merely get a non-critical message.
        const auto message =
            getVersionUpgradeMessage(e->getName(), e->getProperty("RunaVersion"), getFrameworkVersion());

        if (message.isNotEmpty())
            reportMessage(message, false);
    }

    // Set before posting, because a synchronous notification reads the current expansion while
    // this call is still running.
    currentExpansion = e;
    notifier.postChange(Notifier::CurrentExpansionChanged, n);
}

// Takes the expansion out of use without deleting it. It moves to unloadedExpansions, which keeps
// pointers held elsewhere valid until the handler is destroyed.
void ExpansionHandler::unloadExpansion(Expansion* e)
{
    if (e == nullptr || !expansionList.contains(e))
        return;

    expansionList.removeObject(e, false);
    unloadedExpansions.add(e);

    if (e == currentExpansion.get())
    {
        currentExpansion = nullptr;
        notifier.postChangeOnMessageThreadOrAsync(Notifier::CurrentExpansionChanged);
    }
}

juce::String ExpansionHandler::getVersionUpgradeMessage(const juce::String& expansionName,
                                                        const juce::String& expansionVersion,
                                                        const juce::String& playerVersion)
{
    // The player's version is the base and the expansion's the candidate. An empty result means
    // that no upgrade is needed, and callers test for that.
    if (!VersionChecker(playerVersion, expansionVersion).isUpdate())
        return {};

    return "The expansion " + expansionName + " was made with RUNA version " + expansionVersion +
           " but the player was compiled with the RUNA version " + playerVersion +
           ". Please upgrade the player to ensure full compatibility.";
}

//==============================================================================

bool ExpansionHandler::setAllowedExpansionTypes(const juce::Array<int>& newTypes)
{
    allowedExpansionTypes = newTypes;
    // Works in both directions: listed expansions whose type is no longer allowed leave the list,
    // and ones rejected earlier return if their type is allowed now. The result tells whether
    // something moved.
    return reinitialiseExpansions();
}

// An unchanged key costs nothing. Passing false for reinitialise lets a caller set the key first
// and trigger the new attempt later.
void ExpansionHandler::setEncryptionKey(const juce::String& newKey, bool reinitialise)
{
    if (newKey == encryptionKey)
        return;

    encryptionKey = newKey;

    if (reinitialise)
        reinitialiseExpansions();
}

double ExpansionHandler::getInstallProgress() const noexcept
{
    // written by the extraction on the loading thread with atomic stores
    double value = 0.0;
    // Another thread may be writing the value, so a plain read would be a data race. Relaxed order
    // is enough because the number stands alone and no other data are read on the strength of it.
    __atomic_load(const_cast<double*>(&installProgress), &value, __ATOMIC_RELAXED);
    return value;
}

//==============================================================================

template <typename Fn>
void ExpansionHandler::callListeners(Fn&& f)
{
    // Off the message thread a listener could be destroyed there while it is
    // being called, so the (re-entrant) lock stays held during each call and
    // removeListener waits for it. On the message thread, listeners are
    // fetched under the lock and called outside it.
    const bool holdDuringCall = !juce::MessageManager::existsAndIsCurrentThread();

    for (int i = 0;; ++i)
    {
        const juce::ScopedLock sl(listenerLock);

        if (i >= listeners.size())
            break;

        auto* l = listeners.getReference(i).get();

        if (l == nullptr)
            continue;

        if (holdDuringCall)
        {
            f(*l);
            continue;
        }

        // Releases the lock for the length of the call and takes it again at the end of this
        // round, before the outer scoped lock gives it up for good.
        const juce::ScopedUnlock su(listenerLock);
        f(*l);
    }
}

void ExpansionHandler::addListener(Listener* l)
{
    if (l == nullptr)
        return;

    const juce::ScopedLock sl(listenerLock);

    // Entries of listeners that were destroyed without being removed are purged here, which keeps
    // the list from growing. Adding the same listener twice has no effect.
    listeners.removeIf([](const juce::WeakReference<Listener>& r) { return r.get() == nullptr; });

    for (const auto& r : listeners)
        if (r.get() == l)
            return;

    listeners.add(l);
}

void ExpansionHandler::removeListener(Listener* l)
{
    // Waits for a callback running on another thread under this lock, so once this returns the
    // listener can be destroyed without that call still using it.
    const juce::ScopedLock sl(listenerLock);
    listeners.removeIf([l](const juce::WeakReference<Listener>& r) { return r.get() == l || r.get() == nullptr; });
}

void ExpansionHandler::reportMessage(const juce::String& message, bool isCritical)
{
    // messages also come from the loading thread while the message thread may
    // add or remove listeners
    callListeners([&message, isCritical](Listener& l) { l.logMessage(message, isCritical); });
}

//==============================================================================

bool ExpansionHandler::isPlainFolderName(const juce::String& name)
{
    return Platform::isPlainFileName(name);
}

// Reads the folder name from the package's metadata and returns the matching direct child of the
// expansion folder. An empty file signals failure: nesting that is too deep, unreadable JSON, or a
// missing or unsuitable name.
juce::File ExpansionHandler::getTargetFolderForPackage(const juce::File& packageFile)
{
    // the metadata are a flat object: deeper text would only end the reader's stack
    constexpr int maximumMetadataDepth = 64;
    const auto json = rlac::RlacArchiver::getMetadataJSON(packageFile);
    juce::var metadata;

    if (JsonReader::nestsDeeperThan(json, maximumMetadataDepth) || JsonReader::parse(json, metadata).failed())
        return {};

    const auto name = metadata.getProperty("RxiName", "").toString();

    if (!isPlainFolderName(name))
        return {};

    const auto folder = getExpansionFolder();
    const auto target = folder.getChildFile(name);

    // A second check on the resolved path: a name such as "a/b" would end one level too deep, with
    // "a" as its parent, and be refused.
    if (target.getParentDirectory() != folder)
        return {};

    return target;
}

// Returns true once the job is handed over, which says nothing about its success. The outcome
// reaches the listeners through installFinished, with null for a failure.
bool ExpansionHandler::installExpansionFromPackage(const juce::File& packageFile, const juce::File& sampleFolder)
{
    const auto target = getTargetFolderForPackage(packageFile);

    if (target == juce::File())
        return false;

    auto* mc = getMainController();

    if (mc == nullptr)
        return false;

    // The handler may be destroyed while the job waits, so the job holds a weak reference and does
    // nothing if it finds it empty. The files are captured by value for the same reason.
    juce::WeakReference<ExpansionHandler> safeThis(this);

    // the flag as it stands now, not as a script may set it while the job runs
    auto job = [safeThis, target, packageFile, sampleFolder, fullDynamics = installFullDynamics](Processor*)
    {
        if (auto* h = safeThis.get())
            h->runInstallation(target, packageFile, sampleFolder, fullDynamics);

        return SafeFunctionCall::done;
    };

    mc->getKillStateHandler().killVoicesAndCall(mc->getMainSynthChain(), job, ThreadRole::SampleLoadingThread);
    return true;
}

// The part of the installation that does the slow file work. It leaves the expansion lists alone
// and passes everything that touches them to finishInstallation.
void ExpansionHandler::runInstallation(const juce::File& target, const juce::File& packageFile,
                                       const juce::File& sampleFolder, bool fullDynamics)
{
    auto* mc = getMainController();
    auto& projectHandler = mc->getSampleManager().getProjectHandler();

    target.createDirectory();
    const auto targetSamples = target.getChildFile("Samples");
    targetSamples.createDirectory();

    // no sample folder given: the samples stay inside the expansion
    const auto samplesFolder = sampleFolder == juce::File() ? targetSamples : sampleFolder;

    if (samplesFolder != targetSamples && samplesFolder != getExpansionFolder() &&
        samplesFolder != projectHandler.getSubDirectory(FileHandlerBase::Samples))
    {
        // a redirect is only written to an existing folder
        samplesFolder.createDirectory();
        projectHandler.createLinkFile(targetSamples, samplesFolder);
    }
    else
        FileHandlerBase::getLinkFile(targetSamples).deleteFile();

    callListeners([&](Listener& l) { l.installStarted(target, packageFile, samplesFolder); });

    double jobProgress = 0.0;

    // These conditions back the pointer cast below: the atomic must have the size of a plain
    // double and need no lock, so that the archiver's writes land directly in its value.
    static_assert(sizeof(std::atomic<double>) == sizeof(double) && std::atomic<double>::is_always_lock_free,
                  "the loading progress is written through a plain double pointer");

    rlac::RlacArchiver::DecompressData data;
    data.option = rlac::RlacArchiver::ForceOverwrite;
    data.sourceFile = packageFile;
    data.targetDirectory = samplesFolder;
    data.progress = reinterpret_cast<double*>(&mc->getSampleManager().getLoadingProgressRef());
    data.totalProgress = &jobProgress;
    // This is the value that getInstallProgress reads from other threads.
    data.partProgress = &installProgress;
    data.normalise = fullDynamics;

    // a header left by an earlier installation is not this package's
    samplesFolder.getChildFile("header.dat").deleteFile();

    rlac::RlacArchiver archiver(juce::Thread::getCurrentThread());
    archiver.setListener(this);
    const bool extracted = archiver.extractSampleData(data);

    if (!extracted)
        reportMessage("The expansion " + target.getFileName() + " could not be installed: extracting " +
                          packageFile.getFileName() + " failed",
                      true);

    // The message thread reads the lists at any time (state restores, preset
    // stepping) and they have no lock, so everything that changes them, and
    // the end of the installation, runs there.
    juce::WeakReference<ExpansionHandler> safeThis(this);

    // Everything is captured by value, because this function and its locals may be gone by the
    // time the message thread runs the call.
    auto finish = [safeThis, target, samplesFolder, extracted]
    {
        if (auto* h = safeThis.get())
            h->finishInstallation(target, samplesFolder, extracted);
    };

    // (without a message manager there is no other thread to reach the lists)
    if (juce::MessageManager::existsAndIsCurrentThread() ||
        juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        finish();
    else
        juce::MessageManager::callAsync(std::move(finish));
}

// Puts the extracted header in place as the expansion's info file, brings the lists up to date and
// tells the listeners the outcome.
void ExpansionHandler::finishInstallation(const juce::File& target, const juce::File& samplesFolder, bool extracted)
{
    // a failed extraction leaves the expansion (and its info file) as it was
    if (!extracted)
    {
        callListeners([](Listener& l) { l.installFinished(nullptr); });
        return;
    }

    // The archive's header was extracted next to the samples, which may lie outside the expansion,
    // so it has to be moved into the target folder under the info file's name.
    const auto infoFile = Expansion::getExpansionInfoFile(target, Expansion::Intermediate);
    const auto header = samplesFolder.getChildFile("header.dat");

    // the move replaces the old info file, which stays when there is no header
    if (header.existsAsFile() && header.moveFileTo(infoFile))
        scanExpansionFolder();
    else
        callListeners([](Listener& l) { l.logMessage("Can't override expansion metadata file", false); });

    // The scan skips a folder that is already listed, so an update of an existing expansion takes
    // effect through this call, which initialises it again with the new info file.
    reinitialiseExpansions();

    auto* installed = getExpansionForRootFolder(target);

    if (installed != nullptr)
        installed->initialise();

    // The pointer is null if the expansion did not make it into the list, so listeners must be
    // ready for that even after a successful extraction.
    callListeners([installed](Listener& l) { l.installFinished(installed); });
}

//==============================================================================

void ExpansionHandler::addErrorRecord(Expansion* e, const juce::String& message)
{
    // The first message recorded for an expansion stays; setErrorMessage is the variant that
    // replaces it.
    for (const auto& record : initialisationErrors)
        if (record.expansion.get() == e)
            return;

    initialisationErrors.add({e, message});
}

void ExpansionHandler::setErrorMessage(Expansion* e, const juce::String& message)
{
    for (auto& record : initialisationErrors)
    {
        if (record.expansion.get() == e)
        {
            record.message = message;
            return;
        }
    }

    initialisationErrors.add({e, message});
}

void ExpansionHandler::removeErrorRecords(Expansion* e)
{
    // Records whose expansion has been deleted go as well, since their weak reference is null and
    // they can no longer be matched to anything.
    initialisationErrors.removeIf([e](const ErrorRecord& r)
                                  { return r.expansion.get() == e || r.expansion.get() == nullptr; });
}

void ExpansionHandler::sortList()
{
    Expansion::Sorter sorter;
    // The true argument makes the sort stable, so expansions that compare as equal keep their
    // relative order.
    expansionList.sort(sorter, true);
}

bool ExpansionHandler::isAllowedType(int type) const
{
    return allowedExpansionTypes.contains(type);
}

} // namespace runa
