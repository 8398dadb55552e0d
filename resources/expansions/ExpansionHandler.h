#pragma once

#include "core/objects/ControlledObject.h"
#include "modules/sampler/RlacArchiver.h"
#include "resources/expansions/Expansion.h"
#include "resources/files/PoolReference.h"
#include "resources/pools/SharedPoolBase.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

namespace runa
{

class PoolCollection;

/** The main controller's service for expansions.

    It finds the expansion folders below the expansions folder, creates an
    expansion for each through the creation function the plug-in processor
    installs, keeps the initialised ones sorted by name, keeps apart those
    that failed, knows the current expansion, resolves references naming an
    expansion and installs expansions from packages.

    The lists and the current expansion are not locked: they are changed from
    the message thread and the script thread. An installation extracts its
    package on the sample-loading thread and hands the list changes to the
    message thread. Only the listener array has a lock.
*/
class ExpansionHandler : public rlac::RlacArchiver::Listener, public ControlledObject
{
public:
    /** Marks the mode in which no expansion exists. */
    class Disabled
    {
    public:
        virtual ~Disabled() = default;
    };

    /** Makes a new expansion for a folder (owned by the caller), or null. */
    using CreateFunction = std::function<Expansion*(const juce::File&)>;

    class Listener
    {
    public:
        virtual ~Listener();

        /** The list changed; by default the same as a current-expansion change. */
        virtual void expansionListChanged(Expansion* currentExpansion) { currentExpansionChanged(currentExpansion); }

        virtual void currentExpansionChanged(Expansion* currentExpansion) { juce::ignoreUnused(currentExpansion); }

        virtual void installFinished(Expansion* installedExpansion) { juce::ignoreUnused(installedExpansion); }

        virtual void installStarted(const juce::File& targetFolder, const juce::File& packageFile,
                                    const juce::File& sampleFolder)
        {
            juce::ignoreUnused(targetFolder, packageFile, sampleFolder);
        }

        virtual void logMessage(const juce::String& message, bool isCritical)
        {
            juce::ignoreUnused(message, isCritical);
        }

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE(Listener)
    };

    /** Carries the change messages to the listeners on the message thread.
        A pending event type is only raised until the update runs. */
    class Notifier : public juce::AsyncUpdater
    {
    public:
        enum EventType : int
        {
            Nothing = 0,
            CurrentExpansionChanged,
            ExpansionListChanged
        };

        explicit Notifier(ExpansionHandler& parent);
        ~Notifier() override;

        /** Nothing while disabled; else raises the pending type, then delivers
            asynchronously (sendNotificationAsync), at once
            (sendNotificationSync) or not yet (other values). */
        void postChange(EventType type, juce::NotificationType n);

        /** Runs the pending delivery at once on the message thread, else
            asynchronously. */
        void postChangeOnMessageThreadOrAsync(EventType type);

        void setEnabled(bool shouldBeEnabled) noexcept { enabled.store(shouldBeEnabled); }
        bool isEnabled() const noexcept { return enabled.load(); }

        int getPendingEventType() const noexcept { return pendingEventType.load(); }

        void handleAsyncUpdate() override;

    private:
        std::atomic<bool> enabled{true};
        ExpansionHandler& handler;
        std::atomic<int> pendingEventType{Nothing};

        JUCE_DECLARE_NON_COPYABLE(Notifier)
    };

    /** Starts with no expansion; ends by re-initialising (finds nothing). */
    explicit ExpansionHandler(MainController* mc);

    /** Releases the current expansion, then deletes the unloaded, failed
        and listed expansions, each list from the last to the first. */
    ~ExpansionHandler() override;

    //==========================================================================
    // Archiver messages.

    /** Becomes the sample manager's loading text and a log message. */
    void onStatusMessage(const juce::String& message) override;
    void onVerboseMessage(const juce::String& message) override;

    /** A critical log message to every listener. */
    void onCriticalError(const juce::String& message) override;

    //==========================================================================
    // Mode.

    void setCreateFunction(const CreateFunction& f) { expansionCreateFunction = f; }
    bool hasCreateFunction() const { return static_cast<bool>(expansionCreateFunction); }

    void setEnabled(bool shouldBeEnabled) noexcept { enabled = shouldBeEnabled; }
    bool isEnabled() const noexcept { return enabled; }

    Notifier& getNotifier() noexcept { return notifier; }

    //==========================================================================
    // Folder and scanning.

    /** The cached expansions folder, else the "Expansions" child of the
        project's application-data folder (created), or the folder its
        "LinkWindows" file names when that text is an absolute path. */
    juce::File getExpansionFolder();

    /** Creates expansions for the folders not yet known; true when one was
        added to the list. */
    bool scanExpansionFolder();

    /** A new, initialised expansion for the folder (also when it failed),
        or null without a creation function or when it returns null. */
    Expansion* createExpansionForFolder(const juce::File& folder);

    /** Makes an empty child folder of the expansions folder a new file-based
        expansion. */
    void addNewExpansion(const juce::File& folder);

    bool reinitialiseExpansions();
    bool retryUninitialisedExpansions();

    /** Turns a success into "Trying to load a <kind> expansion" when the
        expansion's kind is not allowed. */
    void checkExpansionType(juce::Result& r, Expansion* e) const;

    /** Back to the start state, then scans again. */
    void resetExpansions();

    /** Clears every pool of every listed expansion. */
    void clearPools();

    //==========================================================================
    // Lookup.

    int getNumExpansions() const;
    Expansion* getExpansion(int index) const;
    Expansion* getExpansionFromName(const juce::String& name) const;
    Expansion* getExpansionForRootFolder(const juce::File& folder) const;

    /** The listed expansions' names in list order. */
    juce::var getExpansionNames() const;

    Expansion* getCurrentExpansion() const { return currentExpansion.get(); }
    bool hasCurrentExpansion() const { return currentExpansion.get() != nullptr; }

    /** The expansion a reference names by its listed name, or null. */
    Expansion* getExpansionForWildcardReference(const juce::String& reference) const;

    /** The audio-file pool of the owning expansion, else the project's. */
    AudioSampleBufferPool* getAudioFilePoolForReference(const juce::String& reference);

    /** The pools of the project's front-end file handler. */
    PoolCollection& getProjectPoolCollection();

    PoolItemRef<juce::AudioSampleBuffer> loadAudioFileReference(const PoolReference& reference);
    PoolItemRef<juce::Image> loadImageReference(const PoolReference& reference, PoolLoadMode mode = CacheWeak);
    PoolItemRef<juce::ValueTree> loadSampleMapReference(const PoolReference& reference);

    juce::var getMetadataForFileReference(const PoolReference& reference);

    /** The "SampleRate" of the audio entry's metadata, 0 when absent. */
    double getSampleRateForFileReference(const PoolReference& reference);

    // The expansions whose initialisation failed.
    int getNumUninitialisedExpansions() const { return uninitialisedExpansions.size(); }
    Expansion* getUninitialisedExpansion(int index) const { return uninitialisedExpansions[index]; }

    /** The stored failure message of an expansion, empty when there is none. */
    juce::String getInitialisationError(const Expansion* e) const;

    int getNumUnloadedExpansions() const { return unloadedExpansions.size(); }

    //==========================================================================
    // Current expansion.

    /** Makes the listed expansion of that name current; the empty name
        clears it. False (and cleared, silently) for an unknown name. */
    bool setCurrentExpansion(const juce::String& name);

    void setCurrentExpansion(Expansion* e, juce::NotificationType n = juce::sendNotificationAsync);

    /** Takes the expansion out of the list (kept alive until the handler
        ends); clears it when it was the current one. */
    void unloadExpansion(Expansion* e);

    /** The upgrade message for an expansion made with a newer framework
        version than the player's, or an empty text. */
    static juce::String getVersionUpgradeMessage(const juce::String& expansionName,
                                                 const juce::String& expansionVersion,
                                                 const juce::String& playerVersion);

    //==========================================================================
    // Settings.

    juce::Array<int> getAllowedExpansionTypes() const { return allowedExpansionTypes; }

    /** Replaces the allowed kinds and re-initialises. */
    bool setAllowedExpansionTypes(const juce::Array<int>& newTypes);

    void setEncryptionKey(const juce::String& newKey, bool reinitialise = true);
    juce::String getEncryptionKey() const { return encryptionKey; }

    /** Package installs encode their monoliths with a gain shift per
        1024-sample chunk, which keeps the detail of quiet passages. */
    void setInstallFullDynamics(bool shouldInstall) noexcept { installFullDynamics = shouldInstall; }
    bool getInstallFullDynamics() const noexcept { return installFullDynamics; }

    double getInstallProgress() const noexcept;

    //==========================================================================
    // Listeners.

    void addListener(Listener* l);
    void removeListener(Listener* l);

    /** logMessage on every listener. Off the message thread the listener
        lock is held during each call. */
    void reportMessage(const juce::String& message, bool isCritical);

    //==========================================================================
    // Installation.

    /** False when the package names no valid target folder; otherwise the
        installation is scheduled and true is returned. installStarted and
        the extraction's messages come from the sample-loading thread; the
        list changes and installFinished follow on the message thread. */
    bool installExpansionFromPackage(const juce::File& packageFile, const juce::File& sampleFolder);

    /** The expansions folder's child named by the package's "RxiName", when
        that is one plain folder name; an empty File otherwise. */
    juce::File getTargetFolderForPackage(const juce::File& packageFile);

    /** Whether a text can name a folder directly below another: no
        separators, not "." or "..", no drive or absolute form, no control
        characters. */
    static bool isPlainFolderName(const juce::String& name);

private:
    struct ErrorRecord
    {
        juce::WeakReference<Expansion> expansion;
        juce::String message;
    };

    void addErrorRecord(Expansion* e, const juce::String& message);
    void setErrorMessage(Expansion* e, const juce::String& message);
    void removeErrorRecords(Expansion* e);
    void sortList();
    bool isAllowedType(int type) const;
    void runInstallation(const juce::File& target, const juce::File& packageFile, const juce::File& sampleFolder,
                         bool fullDynamics);
    void finishInstallation(const juce::File& target, const juce::File& samplesFolder, bool extracted);

    template <typename Fn>
    void callListeners(Fn&& f);

    juce::Array<ErrorRecord> initialisationErrors;
    juce::File expansionFolder;
    juce::Array<int> allowedExpansionTypes;
    bool enabled = true;
    juce::String encryptionKey;
    bool installFullDynamics = false;
    double installProgress = 0.0;
    CreateFunction expansionCreateFunction;
    Notifier notifier;

    juce::CriticalSection listenerLock;
    juce::Array<juce::WeakReference<Listener>> listeners;

    juce::OwnedArray<Expansion> expansionList;
    juce::OwnedArray<Expansion> uninitialisedExpansions;
    juce::OwnedArray<Expansion> unloadedExpansions;

    juce::WeakReference<Expansion> currentExpansion;

    JUCE_DECLARE_WEAK_REFERENCEABLE(ExpansionHandler)
    JUCE_DECLARE_NON_COPYABLE(ExpansionHandler)
};

} // namespace runa
