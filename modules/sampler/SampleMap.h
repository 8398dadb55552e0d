#pragma once

#include "core/dispatch/DispatchTypes.h"
#include "core/objects/Dispatchable.h"
#include "core/threads/LockfreeAsyncUpdater.h"
#include "modules/sampler/RlacMonolithInfo.h"
#include "modules/sampler/StreamingHelpers.h"
#include "resources/files/PoolReference.h"

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <memory>
#include <vector>

namespace runa
{

class MainController;
class ModulatorSampler;
class PoolBase;
class ModulatorSamplerSound;
class ModulatorSamplerSoundPool;

/** The sample map of a sampler: a "samplemap" tree with one "sample" child per
    sound, its reference and the release-start options its sounds share. */
class SampleMap : private juce::ValueTree::Listener
{
public:
    /** How a voice fades into the release part of a sample. */
    using ReleaseStartOptions = StreamingHelpers::ReleaseStartOptions;

    /** Told of a map's changes on the message thread (or at once for a
        synchronous message), under the script lock and the listener lock. */
    class Listener
    {
    public:
        virtual ~Listener() { masterReference.clear(); }

        /** A map was loaded (with its reference) or cleared (empty reference). */
        virtual void onSampleMapChanged(const PoolReference& newMap) = 0;
        virtual void onSamplePropertyChanged(ModulatorSamplerSound* sound, const juce::Identifier& id,
                                             const juce::var& newValue)
        {
            juce::ignoreUnused(sound, id, newValue);
        }
        virtual void onSampleCountChanged() {}
        virtual void onSampleMapCleared() {}

        JUCE_DECLARE_WEAK_REFERENCEABLE(Listener)
    };

    /** Records whether the map's tree was edited since it was made. */
    class ChangeWatcher : private juce::ValueTree::Listener
    {
    public:
        explicit ChangeWatcher(const juce::ValueTree& tree);
        ~ChangeWatcher() override;

        bool isChanged() const noexcept { return wasChanged.load(); }

    private:
        void valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier&) override { wasChanged = true; }
        void valueTreeChildAdded(juce::ValueTree&, juce::ValueTree&) override { wasChanged = true; }
        void valueTreeChildRemoved(juce::ValueTree&, juce::ValueTree&, int) override { wasChanged = true; }

        juce::ValueTree data;
        std::atomic<bool> wasChanged{false};

        JUCE_DECLARE_NON_COPYABLE(ChangeWatcher)
    };

    /** Collects the map's changes from any thread and tells the listeners in
        few messages: map and count changes and per-sound property changes
        through the controller's dispatcher, range properties in batches
        every 30 ms. A repeated change keeps only its newest value. */
    class Notifier : public Dispatchable
    {
    public:
        explicit Notifier(SampleMap& parent);
        ~Notifier() override;

        /** A property of the sound at the index changed; dropped when there is no such sound. */
        void addPropertyChange(int soundIndex, const juce::Identifier& id, const juce::var& newValue);

        /** Asynchronous types go through the message thread, the others are delivered at once. */
        void sendMapChangeMessage(dispatch::DispatchType n);
        void sendSampleAmountChangeMessage(dispatch::DispatchType n);

        /** Queues one delivery on the message thread; nothing while one is queued. */
        void triggerHeavyweightUpdate();

        /** Delivers the map message, else the count message, else the queued
            property changes. */
        void handleHeavyweightUpdate();

        /** Polls the batched range changes. */
        class Collector : public LockfreeAsyncUpdater
        {
        public:
            explicit Collector(Notifier& n) : notifier(n) {}
            void handleAsyncUpdate() override;

        private:
            Notifier& notifier;
        };

        void suspend(bool shouldBeSuspended) { collector.suspend(shouldBeSuspended); }

    private:
        struct PropertyChange
        {
            int index = -1;
            juce::NamedValueSet set;
        };

        struct RangeChange
        {
            juce::ReferenceCountedArray<ModulatorSamplerSound> sounds;
            juce::Array<juce::var> values;
            juce::Identifier id;
        };

        void setFlag(bool mapChange, dispatch::DispatchType n);
        void deliverRangeChanges();

        Collector collector;

        juce::CriticalSection propertyLock;
        juce::OwnedArray<PropertyChange> pendingPropertyChanges;
        PoolReference pendingReference;
        bool mapWasChanged = false;
        bool sampleAmountWasChanged = false;

        juce::CriticalSection rangeLock;
        std::vector<RangeChange> pendingRangeChanges;

        std::atomic<bool> asyncPending{false};
        SampleMap& parent;

        JUCE_DECLARE_NON_COPYABLE(Notifier)
    };

    explicit SampleMap(ModulatorSampler& owner);
    ~SampleMap();

    /** Takes the tree as the map and gives the sampler one sound per sample
        child; the map no longer follows a pool (see followPool()). */
    void load(const juce::ValueTree& v);

    /** For a map loaded by reference from the pool: when the pool reads that
        reference again from its file, the sampler loads the map again, as a
        job with its voices stopped. Null stops following. The pool outlives
        the map (the project's pools live as long as the controller). */
    void followPool(PoolBase* pool);
    bool isFollowingPool() const noexcept { return poolFollower != nullptr; }

    /** Removes every sound and empties the tree. */
    void clear(bool sendNotification);

    /** Writes the tree as a UTF-8 XML file; false when it cannot be written. */
    bool save(const juce::File& target) const;

    /** Writes no files: forgets the pool reference, copies "ID" into
        "MonolithReference" and answers false. */
    bool saveAsMonolith();

    /** Checks that the samples of a map are present: the empty text when the
        map has no samples or all of them are among the given files, "Sample
        Root folder does not exist" when the folder is not a directory, else
        what is missing: for a map saved as monolith the full path of the
        first missing monolith file, else the full path of the first sample
        file that is not listed, or the reference text of an absolute path
        (for a sample of several mic positions also shown in the "Absolute
        File path detected" box when called on the message thread) or of a
        reference that names no file. Samples without a file name are skipped. */
    static juce::String checkReferences(const MainController* mc, const juce::ValueTree& v,
                                        const juce::File& sampleRootFolder, const juce::Array<juce::File>& sampleList);

    /** One array per mic position with the file of every sound's streaming
        sound of that position, in sound order. Throws "Missing files:\n"
        with one full path and "\n" per missing file, the text also copied to
        the clipboard where a display exists. */
    std::vector<juce::Array<juce::File>> collectMicFiles() const;

    /** "MonolithReference" when the tree has one, else its "ID". */
    juce::String getMonolithId() const;

    /** The index of the map's monolith files; null unless a monolithic map
        ("SaveMode" 2) found its files. */
    RlacMonolithInfo::Ptr getMonolithInfo() const { return currentMonolith; }

    /** The sound pool of the project, where the map's sounds are shared. */
    ModulatorSamplerSoundPool* getSamplePool() const;

    /** Whether the tree was edited since the last load or clear. */
    bool hasUnsavedChanges() const { return changeWatcher != nullptr && changeWatcher->isChanged(); }

    Notifier& getNotifier() noexcept { return notifier; }

    ModulatorSampler& getSampler() noexcept { return sampler; }

    /** Suspends or resumes the polling of batched range changes. */
    void suspendTimers(bool shouldBeSuspended) { notifier.suspend(shouldBeSuspended); }

    const juce::ValueTree& getValueTree() const noexcept { return data; }
    juce::String getId() const;
    bool isEmpty() const { return data.getNumChildren() == 0; }

    void setReference(const PoolReference& r) { reference = r; }
    const PoolReference& getReference() const noexcept { return reference; }

    /** Adding a listener twice keeps one entry; deleted listeners are skipped. */
    void addListener(Listener* l);
    void removeListener(Listener* l);

    ReleaseStartOptions::Ptr getReleaseStartOptions() const { return releaseStart; }

    /** Stores the options (the defaults for null) and hands them to every
        streaming sound of the sampler, under the sampler's loading-thread
        rule; sounds made later take them when they are built. */
    void setReleaseStartOptions(ReleaseStartOptions::Ptr newOptions);

    /** Appends a "sample" tree with the controller's undo manager; its sound
        follows as for every added child. */
    void addSound(const juce::ValueTree& sample);

    /** Sounds of added children are made at once on the adding thread (on),
        or as a job the sampler runs with its voices stopped (off, default). */
    void setSyncEditMode(bool shouldBeSync) noexcept { syncEditMode.store(shouldBeSync); }
    bool isSyncEditMode() const noexcept { return syncEditMode.load(); }

    /** Makes the sound of a sample tree of this map and appends it to the
        sampler's sounds under the sample lock. Throws "Can't find monolith"
        for a monolithic map without its files, and LoadingError. */
    void addSoundForTree(const juce::ValueTree& sample);

private:
    /** Calls every live listener under the script lock and the listener lock. */
    template <typename F>
    void sendToListeners(F&& f);

    bool hasListeners() const;
    static int indexOfSound(const juce::ReferenceCountedArray<ModulatorSamplerSound>& sounds,
                            const juce::ValueTree& sample);

    void valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& id) override;
    void valueTreeChildAdded(juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved(juce::ValueTree& parent, juce::ValueTree& child, int index) override;

    /** Finds or makes the index of a monolithic map's files; a failure is
        shown and leaves the map without one. */
    void loadMonolith();

    ModulatorSampler& sampler;
    RlacMonolithInfo::Ptr currentMonolith;
    juce::ValueTree data{"samplemap"};
    PoolReference reference;
    ReleaseStartOptions::Ptr releaseStart;

    juce::CriticalSection listenerLock;
    juce::Array<juce::WeakReference<Listener>> listeners;

    class PoolFollower;
    std::unique_ptr<PoolFollower> poolFollower;

    std::unique_ptr<ChangeWatcher> changeWatcher;
    Notifier notifier;
    std::atomic<bool> syncEditMode{false};

    JUCE_DECLARE_NON_COPYABLE(SampleMap)
    JUCE_DECLARE_WEAK_REFERENCEABLE(SampleMap)
};

} // namespace runa
