/*
 * Keeps a sampler's sounds, its change listeners and its value tree in step. Edits arrive as value
 * tree callbacks: a new "sample" child leads to a sound, and a changed property is first written
 * to its sound and then queued in the notifier. The notifier merges queued changes under two
 * locks, one for range properties and one for everything else, and passes them on through
 * sendToListeners(), which takes the script lock before the listener lock. Loading or clearing
 * swaps the whole tree, rebuilds the sounds, restarts the edit tracking and posts a map message,
 * in that order. Maps with "SaveMode" 2 also need a monolith index, which is looked up before
 * their sounds are built.
 */
#include "modules/sampler/SampleMap.h"

#include "core/gui/DialogServices.h"
#include "core/platform/Platform.h"
#include "frontend/LockFreeDispatcher.h"
#include "frontend/LockHelpers.h"
#include "frontend/MainController.h"
#include "frontend/SampleManager.h"
#include "modules/sampler/ModulatorSampler.h"
#include "modules/sampler/MonolithFileLocator.h"
#include "modules/sampler/StreamingHelpers.h"
#include "resources/files/FrontendHandler.h"
#include "resources/pools/ModulatorSamplerSoundPool.h"
#include "resources/pools/PoolCollection.h"

#include <set>

namespace runa
{

//==============================================================================
SampleMap::ChangeWatcher::ChangeWatcher(const juce::ValueTree& tree) : data(tree)
{
    // JUCE ties listeners to one ValueTree object, not to the node it refers to. The watcher
    // therefore registers on its own member, which shares the node with the map's tree, and keeps
    // following that node when the map is given another one.
    data.addListener(this);
}

SampleMap::ChangeWatcher::~ChangeWatcher()
{
    data.removeListener(this);
}

//==============================================================================
SampleMap::Notifier::Notifier(SampleMap& p) : collector(*this), parent(p) {}

SampleMap::Notifier::~Notifier()
{
    // The collector is the first member and so is destroyed last, after the pending lists and
    // their locks. Cancelling here keeps a late poll from reaching lists that are already gone.
    collector.cancelPendingUpdate();
}

// Queues one change for later delivery, merged with what is already waiting. An index outside the
// sampler's list, such as the -1 of indexOfSound(), gives a null sound and is dropped.
void SampleMap::Notifier::addPropertyChange(int soundIndex, const juce::Identifier& id, const juce::var& newValue)
{
    // A copy of the array, which holds a reference to each sound, so the raw pointer below stays
    // valid even if the sampler drops the sound meanwhile.
    const auto sounds = parent.sampler.getSounds();
    auto* sound = sounds[soundIndex].get();

    if (sound == nullptr)
        return;

    // range properties change the sounds' buffers and are batched
    if (ModulatorSamplerSound::isAsyncProperty(id))
    {
        {
            const juce::ScopedLock sl(rangeLock);
            // There is one batch entry per property, with sounds and values as parallel arrays.
            // Setting a property to 10 for sound A, 20 for B and then 30 for A leaves the sounds
            // [A, B] with the values [30, 20].
            auto entry = std::find_if(pendingRangeChanges.begin(), pendingRangeChanges.end(),
                                      [&id](const RangeChange& r) { return r.id == id; });

            if (entry == pendingRangeChanges.end())
            {
                pendingRangeChanges.push_back({});
                entry = std::prev(pendingRangeChanges.end());
                entry->id = id;
            }

            const int pos = entry->sounds.indexOf(sound);

            if (pos >= 0)
                entry->values.set(pos, newValue);
            else
            {
                entry->sounds.add(sound);
                entry->values.add(newValue);
            }
        }

        collector.triggerAsyncUpdate();
        return;
    }

    {
        const juce::ScopedLock sl(propertyLock);
        PropertyChange* entry = nullptr;

        // Here the grouping is per sound instead: one entry for each index, holding a set of
        // properties. Setting the same property again replaces its value in the set, so listeners
        // get only the newest one.
        for (auto* e : pendingPropertyChanges)
            if (e->index == soundIndex)
                entry = e;

        if (entry == nullptr)
        {
            entry = pendingPropertyChanges.add(new PropertyChange());
            entry->index = soundIndex;
        }

        entry->set.set(id, newValue);
    }

    // outside the lock: on the message thread the delivery runs at once and
    // takes the script lock, under which scripts change samples
    triggerHeavyweightUpdate();
}

void SampleMap::Notifier::setFlag(bool mapChange, dispatch::DispatchType n)
{
    // Returns before a flag is touched, so a silent change is not reported by some later delivery
    // either.
    if (n == dispatch::DispatchType::dontSendNotification)
        return;

    {
        const juce::ScopedLock sl(propertyLock);

        if (mapChange)
        {
            // the reference as it was sent; the loading thread may set the next one meanwhile
            pendingReference = parent.reference;
            // A map message makes a waiting count message redundant, because listeners have to
            // look at the whole map again anyway.
            mapWasChanged = true;
            sampleAmountWasChanged = false;
        }
        else
            sampleAmountWasChanged = true;
    }

    // The lock is already released here. A synchronous delivery calls the listeners from inside
    // this call and takes propertyLock itself.
    if (n == dispatch::DispatchType::sendNotificationAsync)
        triggerHeavyweightUpdate();
    else
        handleHeavyweightUpdate();
}

void SampleMap::Notifier::sendMapChangeMessage(dispatch::DispatchType n)
{
    setFlag(true, n);
}

void SampleMap::Notifier::sendSampleAmountChangeMessage(dispatch::DispatchType n)
{
    setFlag(false, n);
}

void SampleMap::Notifier::triggerHeavyweightUpdate()
{
    // exchange() returns the previous value, so of several threads arriving together just one sees
    // false and queues the delivery. The others rely on that one to pick up what they have stored.
    if (asyncPending.exchange(true))
        return;

    auto* mc = parent.sampler.getMainController();

    if (mc == nullptr)
    {
        // Nothing was queued, so the flag is reset. Left at true, it would block every later
        // trigger.
        asyncPending = false;
        return;
    }

    mc->getLockFreeDispatcher().callOnMessageThreadOutsideSuspension(this,
                                                                     [](Dispatchable* d)
                                                                     {
                                                                         auto* n = static_cast<Notifier*>(d);
                                                                         // cleared first, so a change made while this
                                                                         // delivers queues its own delivery
                                                                         n->asyncPending = false;
                                                                         n->handleHeavyweightUpdate();
                                                                         return Status::OK;
                                                                     });
}

void SampleMap::Notifier::handleHeavyweightUpdate()
{
    bool mapChanged = false;
    bool countChanged = false;
    PoolReference ref;

    {
        // Flags and reference are read and reset in one locked step, so a change arriving during
        // the delivery sets them afresh and is not lost.
        const juce::ScopedLock sl(propertyLock);
        mapChanged = mapWasChanged;
        ref = pendingReference;
        // A count change that arrives while a map message is waiting is absorbed by it: with both
        // flags set, only the map message goes out and both flags end up false.
        countChanged = !mapChanged && sampleAmountWasChanged;
        mapWasChanged = false;

        if (mapChanged || countChanged)
            sampleAmountWasChanged = false;
    }

    if (mapChanged)
    {
        parent.sendToListeners([&ref](Listener& l) { l.onSampleMapChanged(ref); });
        return;
    }

    if (countChanged)
    {
        parent.sendToListeners([](Listener& l) { l.onSampleCountChanged(); });
        return;
    }

    // Takes one entry at a time and lets go of the lock before calling listeners, so a listener
    // may change further properties. Those are appended to the queue and picked up by this same
    // loop.
    for (;;)
    {
        std::unique_ptr<PropertyChange> entry;

        {
            const juce::ScopedLock sl(propertyLock);

            if (pendingPropertyChanges.isEmpty())
                return;

            // removeAndReturn() hands over ownership, so the entry is deleted at the end of this
            // pass. Taking index 0 keeps the order in which the sounds were first changed.
            entry.reset(pendingPropertyChanges.removeAndReturn(0));
            pendingPropertyChanges.minimiseStorageOverheads();
        }

        const auto sounds = parent.sampler.getSounds();

        // The entry stores an index and no pointer, so the sound is looked up at delivery time. An
        // index that is past the end by now gives null and the entry is dropped.
        if (auto* sound = sounds[entry->index].get())
            parent.sendToListeners(
                [&](Listener& l)
                {
                    for (const auto& nv : entry->set)
                        l.onSamplePropertyChanged(sound, nv.name, nv.value);
                });
    }
}

void SampleMap::Notifier::Collector::handleAsyncUpdate()
{
    notifier.deliverRangeChanges();
}

void SampleMap::Notifier::deliverRangeChanges()
{
    std::vector<RangeChange> changes;

    {
        const juce::ScopedLock sl(rangeLock);
        // Swapping empties the list in one short step, so threads that add changes never wait for
        // the listeners. Whatever they add from here on belongs to the next batch.
        changes.swap(pendingRangeChanges);
    }

    // sounds the sampler dropped meanwhile are skipped
    const auto current = parent.sampler.getSounds();

    parent.sendToListeners(
        [&](Listener& l)
        {
            for (const auto& c : changes)
                for (int k = 0; k < c.sounds.size(); ++k)
                    if (current.contains(c.sounds[k]))
                        l.onSamplePropertyChanged(c.sounds[k].get(), c.id, c.values[k]);
        });
}

//==============================================================================
/** Reloads the map when the pool reads the map's reference again. */
class SampleMap::PoolFollower : public PoolBase::Listener
{
public:
    // The registration lasts exactly as long as this object, so creating or resetting the follower
    // is all that followPool() has to do.
    PoolFollower(SampleMap& m, PoolBase& p) : map(m), pool(p) { pool.addListener(this); }
    ~PoolFollower() override { pool.removeListener(this); }

    PoolBase& getPool() const noexcept { return pool; }

    void onEntryReloaded(PoolReference r) override
    {
        // The pool reports each entry it reads again, so those belonging to other maps are
        // filtered out by comparing the hash codes of the references.
        if (r.getHashCode() != map.getReference().getHashCode())
            return;

        // the pool calls this inside its delivery: the reload, which lets go
        // of this follower, runs after a hop to the message thread
        juce::MessageManager::callAsync(
            [safe = juce::WeakReference<SampleMap>(&map), r]
            {
                // The weak reference is null if the map was deleted before this message ran, and
                // the reload is then skipped.
                if (auto* m = safe.get())
                    m->sampler.killAllVoicesAndCall(
                        [r](Processor* p)
                        {
                            if (auto* s = dynamic_cast<ModulatorSampler*>(p))
                            {
                                // Clearing also resets the map's reference. The reload depends on
                                // the copy of the reference captured by the lambda.
                                s->getSampleMap()->clear(false);
                                s->loadSampleMap(r);
                            }

                            return SafeFunctionCall::done;
                        },
                        true);
            });
    }

private:
    SampleMap& map;
    PoolBase& pool;
};

SampleMap::SampleMap(ModulatorSampler& owner)
    : sampler(owner), releaseStart(new ReleaseStartOptions()), changeWatcher(std::make_unique<ChangeWatcher>(data)),
      notifier(*this)
{
    // The map registers on the same tree as its watcher, but as a separate listener: the watcher
    // only records that something was edited, while the map turns the edits into sounds and
    // messages.
    data.addListener(this);
}

SampleMap::~SampleMap()
{
    // The follower goes first, so the pool cannot call into a map that is being taken apart.
    // Clearing the weak references then turns queued jobs and messages that still point here into
    // no-ops.
    poolFollower = nullptr;
    data.removeListener(this);
    masterReference.clear();
    // The map gives up its own handle before asking the pool to release unused infos, since it
    // would otherwise still be a user of its monolith.
    currentMonolith = nullptr;

    if (auto* pool = getSamplePool())
        pool->releaseUnusedMonolithInfos();
}

// Null without a controller or a pool collection, so callers have to check the result.
ModulatorSamplerSoundPool* SampleMap::getSamplePool() const
{
    auto* mc = sampler.getMainController();

    if (mc == nullptr)
        return nullptr;

    auto* pools = mc->getSampleManager().getProjectHandler().getPoolCollection();
    return pools != nullptr ? pools->getSamplerSoundPool() : nullptr;
}

juce::String SampleMap::getMonolithId() const
{
    return MonolithFileLocator::getIdFromValueTree(data);
}

// Expects currentMonolith to be null on entry, as load() leaves it. The paths that find no files
// or fail do not touch it, so null afterwards means that there is no index.
void SampleMap::loadMonolith()
{
    auto* pool = getSamplePool();
    auto* mc = sampler.getMainController();

    if (pool == nullptr || mc == nullptr)
        return;

    // Maps with the same monolith id share one info. The files are searched only when the pool
    // does not hold it yet.
    if (auto existing = pool->findMonolithInfo(getMonolithId()))
    {
        currentMonolith = existing;
        return;
    }

    try
    {
        MonolithFileLocator locator(data);

        if (auto* owner = pool->getFileHandler())
            locator.addSampleDirectory(owner->getSubDirectory(FileHandlerBase::Samples));

        const auto projectSamples =
            mc->getSampleManager().getProjectHandler().getSubDirectory(FileHandlerBase::Samples);
        locator.addSampleDirectory(projectSamples);

        // Thrown as a juce::Result so that it ends in the handler below, which shows its text to
        // the user. No exception of the two handled types leaves this method.
        if (!projectSamples.isDirectory())
            throw juce::Result::fail("The sample directory does not exist");

        const auto files = locator.getAllFiles();

        // Finding no files is not reported here. The map keeps a null index, and addSoundForTree()
        // then throws when a sound is to be made.
        if (!files.isEmpty())
            currentMonolith = pool->createMonolithInfo(data, files);
    }
    catch (const juce::Result& r)
    {
        mc->sendOverlayMessage(OverlayMessageBroadcaster::CustomErrorMessage, r.getErrorMessage());
    }
    catch (const StreamingSamplerSound::LoadingError& e)
    {
        mc->sendOverlayMessage(OverlayMessageBroadcaster::CustomErrorMessage, e.fileName + ": " + e.errorDescription);
    }
}

// Following the same pool again keeps the existing follower, while a different pool replaces it.
void SampleMap::followPool(PoolBase* pool)
{
    if (pool == nullptr)
        poolFollower = nullptr;
    else if (poolFollower == nullptr || &poolFollower->getPool() != pool)
        poolFollower = std::make_unique<PoolFollower>(*this, *pool);
}

// The map message copies the reference during this call, so setReference() has to come before
// load() for listeners to receive the right one.
void SampleMap::load(const juce::ValueTree& v)
{
    followPool(nullptr);
    // Assigning to a ValueTree that has listeners moves them to the new node, so the map does not
    // register again. An invalid tree is replaced by an empty "samplemap", because an invalid one
    // could hold neither properties nor children.
    data = v.isValid() ? v : juce::ValueTree("samplemap");
    currentMonolith = nullptr;

    if (StreamingHelpers::toWholeNumber(data.getProperty("SaveMode", 0)) == 2)
        loadMonolith();

    sampler.rebuildSounds(data);
    // A new watcher is needed because the old one still follows the previous tree. Making it after
    // the rebuild means that edits made to the tree during the rebuild do not count as unsaved
    // changes.
    changeWatcher = std::make_unique<ChangeWatcher>(data);
    notifier.sendMapChangeMessage(dispatch::DispatchType::sendNotificationAsync);
}

void SampleMap::clear(bool sendNotification)
{
    data = juce::ValueTree("samplemap");
    // Reset before the message is sent, since the notifier copies the reference at that moment.
    // The empty reference is how listeners tell a cleared map from a loaded one.
    reference = {};
    currentMonolith = nullptr;
    sampler.rebuildSounds(data);
    changeWatcher = std::make_unique<ChangeWatcher>(data);
    notifier.sendMapChangeMessage(dispatch::DispatchType::sendNotificationAsync);

    if (sendNotification)
        sampler.sendChangeMessage(4, dispatch::DispatchType::sendNotificationAsync);
}

void SampleMap::addListener(Listener* l)
{
    const juce::ScopedLock sl(listenerLock);

    // Checked under the same lock as the insertion, so two threads adding the same listener still
    // leave a single entry.
    for (auto& existing : listeners)
        if (existing.get() == l)
            return;

    listeners.add(l);
}

void SampleMap::removeListener(Listener* l)
{
    const juce::ScopedLock sl(listenerLock);
    // Also sweeps out entries whose listener was deleted without being removed.
    listeners.removeIf([l](const juce::WeakReference<Listener>& existing)
                       { return existing.get() == l || existing.get() == nullptr; });
}

// Entries of deleted listeners count until removeListener() sweeps them out, so true does not
// promise that anyone is left to be told.
bool SampleMap::hasListeners() const
{
    const juce::ScopedLock sl(listenerLock);
    return !listeners.isEmpty();
}

bool SampleMap::save(const juce::File& target) const
{
    auto xml = data.createXml();

    // createXml() gives null for an invalid tree, and a default File names no target.
    if (xml == nullptr || target == juce::File())
        return false;

    // UTF-8 without a DTD, wrapped at 60 columns
    juce::XmlElement::TextFormat format;
    format.lineWrapLength = 60;
    return xml->writeTo(target, format);
}

bool SampleMap::saveAsMonolith()
{
    reference = PoolReference();
    data.setProperty("MonolithReference", data.getProperty("ID"), nullptr);
    return false;
}

juce::String SampleMap::checkReferences(const MainController* mc, const juce::ValueTree& v,
                                        const juce::File& sampleRootFolder, const juce::Array<juce::File>& sampleList)
{
    // Comes before the folder check, so a map without samples passes even when the folder does not
    // exist.
    if (v.getNumChildren() == 0)
        return {};

    if (!sampleRootFolder.isDirectory())
        return "Sample Root folder does not exist";

    // Counts the semicolons, not the names between them: "Close;Room;" keeps ";;" and gives 2, so
    // each position is expected to end with its own separator.
    const int numSeparators = v.getProperty("MicPositions").toString().retainCharacters(";").length();

    if (StreamingHelpers::toWholeNumber(v.getProperty("SaveMode", 0)) == 2)
    {
        // Slashes in the id become underscores, so the files lie directly in the root folder. The
        // id "Keys/Soft" with two mic positions is looked up as "Keys_Soft.ch1" and
        // "Keys_Soft.ch2".
        const auto base = v.getProperty("ID").toString().replaceCharacter('/', '_');
        // Without separators the number of mic children of the first sample is used, and at least
        // 1, so a map without mic positions still has its ".ch1" file checked.
        const int numMics = numSeparators > 0 ? numSeparators : juce::jmax(1, v.getChild(0).getNumChildren());

        for (int i = 1; i <= numMics; ++i)
        {
            const auto name = base + ".ch" + juce::String(i);

            // the name comes from the map: it must stay a plain file name
            if (!PoolReference::isContainedRemainder(name))
                return name;

            const auto monolith = Platform::getChildFile(sampleRootFolder, name);

            // Monolith files are checked on disk. The given file list is used only for maps with
            // separate sample files.
            if (!monolith.existsAsFile())
                return monolith.getFullPathName();
        }

        return {};
    }

    std::set<juce::String> listed;

    // Collected into a set of full paths, so each sample needs a quick lookup instead of a pass
    // over the whole list.
    for (const auto& f : sampleList)
        listed.insert(f.getFullPathName());

    const bool onMessageThread = juce::MessageManager::existsAndIsCurrentThread();

    for (const auto& sample : v)
    {
        // one text per mic position child, or the sample's own without children
        juce::StringArray names;

        for (const auto& mic : sample)
            names.add(mic.getProperty("FileName").toString());

        const bool perMic = !names.isEmpty();

        if (!perMic)
            names.add(sample.getProperty("FileName").toString());

        for (const auto& text : names)
        {
            if (text.isEmpty())
                continue;

            const PoolReference ref(mc, text, FileHandlerBase::Samples);
            const auto file = ref.getFile();

            // Tested before the kind of reference, so an absolute path passes as long as its file
            // is in the list.
            if (file != juce::File() && listed.count(file.getFullPathName()) > 0)
                continue;

            if (ref.isAbsoluteFile())
            {
                if (perMic && onMessageThread)
                    DialogServices::showErrorBox("Absolute File path detected",
                                                 "The sample " + text +
                                                     " is a absolute path which will not be resolved when using the "
                                                     "library on another system");

                return text;
            }

            // Without a file there is no path to report, so the text of the reference is returned
            // to tell the user which entry is meant.
            if (file == juce::File())
                return text;

            return file.getFullPathName();
        }
    }

    return {};
}

std::vector<juce::Array<juce::File>> SampleMap::collectMicFiles() const
{
    // At least one array is made, so a sampler that reports 0 mic positions still has its first
    // position collected.
    std::vector<juce::Array<juce::File>> files(static_cast<size_t>(juce::jmax(1, sampler.getNumMicPositions())));
    juce::String missing;

    for (auto* sound : sampler.getSounds())
    {
        for (size_t m = 0; m < files.size(); ++m)
        {
            auto* s = sound->getReferenceToSound(static_cast<int>(m));

            if (s == nullptr)
                continue;

            const auto f = s->getFile();
            files[m].add(f);

            // Collecting goes on after a missing file, so that the error names all of them at
            // once.
            if (!f.existsAsFile())
                missing << f.getFullPathName() << "\n";
        }
    }

    // Thrown as a juce::String, which is what callers have to catch. The collected arrays are
    // discarded in this case.
    if (missing.isNotEmpty())
    {
        const auto text = "Missing files:\n" + missing;

        if (juce::MessageManager::existsAndIsCurrentThread() &&
            juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr)
            juce::SystemClipboard::copyTextToClipboard(text);

        throw text + "This message was also copied to the clipboard";
    }

    return files;
}

juce::String SampleMap::getId() const
{
    return data.getProperty("ID").toString();
}

template <typename F>
void SampleMap::sendToListeners(F&& f)
{
    // Script listeners take the script lock, and scripts add and remove
    // listeners under it: taking it first keeps the order script < listener.
    const LockHelpers::SafeLock scriptLock(sampler.getMainController(), LockHelpers::Type::ScriptLock);
    // Held during the calls. The lock is re-entrant, so a listener may remove itself from inside
    // its callback, while removeListener() on another thread waits until the delivery is over.
    const juce::ScopedLock sl(listenerLock);

    // a copy, so a listener may leave while it is told
    const auto copy = listeners;

    // Works on the copy, so a listener that another one removes during this loop is still told,
    // unless it has been deleted and its weak reference is null.
    for (const auto& l : copy)
        if (auto* listener = l.get())
            f(*listener);
}

int SampleMap::indexOfSound(const juce::ReferenceCountedArray<ModulatorSamplerSound>& sounds,
                            const juce::ValueTree& sample)
{
    // ValueTree's == compares the node and not the content, so two samples with identical
    // properties are still told apart.
    for (int i = 0; i < sounds.size(); ++i)
        if (sounds[i]->getData() == sample)
            return i;

    return -1;
}

void SampleMap::valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& id)
{
    // JUCE reports changes from the whole subtree. Properties of the map itself and of the mic
    // children inside a sample are ignored here.
    if (!tree.hasType("sample") || tree.getParent() != data)
        return;

    const auto sounds = sampler.getSounds();
    // The index is -1 while a sample has no sound yet. The array then gives null, and the notifier
    // drops the change as well.
    const int index = indexOfSound(sounds, tree);

    // the sound follows its tree
    if (auto* sound = sounds[index].get())
        sound->updateInternalData(id, tree.getProperty(id));

    if (hasListeners())
        notifier.addPropertyChange(index, id, tree.getProperty(id));
}

void SampleMap::valueTreeChildAdded(juce::ValueTree& parent, juce::ValueTree& child)
{
    if (parent != data)
        return;

    if (child.hasType("sample"))
    {
        if (syncEditMode.load())
        {
            // Runs inside the call that added the child, so an exception from building the sound
            // reaches the code that made the edit.
            addSoundForTree(child);
        }
        else
        {
            juce::WeakReference<SampleMap> weakThis(this);
            auto sample = child;

            sampler.killAllVoicesAndCall(
                [weakThis, sample](Processor*)
                {
                    // By the time the job runs, the map may have been deleted, the sample removed
                    // or another tree loaded. The sound is made only if the sample still belongs
                    // to the current tree.
                    if (auto* m = weakThis.get(); m != nullptr && sample.getParent() == m->data)
                    {
                        try
                        {
                            m->addSoundForTree(sample);
                        }
                        catch (const juce::String&)
                        {
                            // a monolithic map without its files plays nothing new
                        }
                        catch (const StreamingSamplerSound::LoadingError&)
                        {
                            // the sample stays in the map without a sound
                        }
                    }

                    return SafeFunctionCall::done;
                });
        }
    }

    notifier.sendSampleAmountChangeMessage(dispatch::DispatchType::sendNotificationAsync);
}

void SampleMap::addSound(const juce::ValueTree& sample)
{
    auto* mc = sampler.getMainController();
    // appendChild() calls valueTreeChildAdded() before it returns, which is where the sound comes
    // from. Without a controller there is no undo manager, and the edit cannot be undone.
    data.appendChild(sample, mc != nullptr ? mc->getControlUndoManager() : nullptr);
}

void SampleMap::addSoundForTree(const juce::ValueTree& sample)
{
    if (StreamingHelpers::toWholeNumber(data.getProperty("SaveMode", 0)) == 2 && currentMonolith == nullptr)
        throw juce::String("Can't find monolith");

    // Built before any lock is taken, so the sample lock and the sound lock are held only for the
    // short append. If the constructor throws, the sampler's list is unchanged.
    ModulatorSamplerSound::Ptr sound(new ModulatorSamplerSound(this, sample, currentMonolith));

    {
        const LockHelpers::SafeLock sl(sampler.getMainController(), LockHelpers::Type::SampleLock, sampler.isLive());
        const ReadWriteSpinLock::ScopedWriteLock wl(sampler.getSoundLock());
        sampler.addSound(sound.get());
    }

    int size = static_cast<int>(sampler.getAttribute(ModulatorSampler::PreloadSize));

    // Some mic positions may have no streaming sound, so each one is tested before it is used.
    for (int i = 0; i < sound->getNumMultiMicSamples(); ++i)
        if (auto* s = sound->getReferenceToSound(i))
            s->setPreloadSize(size, false);

    // Attributes are floats, so the switch is read against the midpoint: 1.0 is on and 0.0 is off.
    sound->setReversed(sampler.getAttribute(ModulatorSampler::Reversed) > 0.5f);
}

void SampleMap::valueTreeChildRemoved(juce::ValueTree& parent, juce::ValueTree&, int)
{
    if (parent == data)
        notifier.sendSampleAmountChangeMessage(dispatch::DispatchType::sendNotificationAsync);
}

void SampleMap::setReleaseStartOptions(ReleaseStartOptions::Ptr newOptions)
{
    // Stored before the job is queued, because sounds built from now on ask the map for its
    // options.
    releaseStart = newOptions != nullptr ? newOptions : new ReleaseStartOptions();

    // the streaming sounds rebuild their release data, which the voices read:
    // the same rule as a changed release start, so no voice plays meanwhile
    sampler.callOnLoadingThread(
        [](Processor* p)
        {
            auto* s = static_cast<ModulatorSampler*>(p);
            // Read from the map when the job runs and not captured when it was queued. If the
            // options are set twice before the first job starts, both jobs apply the newer ones.
            const auto options = s->getSampleMap()->getReleaseStartOptions();

            for (auto* sound : s->getSounds())
                for (int i = 0; i < sound->getNumMultiMicSamples(); ++i)
                    if (auto* st = sound->getReferenceToSound(i))
                        st->setReleaseStartOptions(options);

            return SafeFunctionCall::done;
        });
}

} // namespace runa
