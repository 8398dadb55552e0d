#pragma once

#include "core/broadcasters/LambdaBroadcaster.h"
#include "css/StyleSheetCollection.h"
#include "modules/sampler/RlacArchiver.h"
#include "scripting/interpreter/ApiProviderBase.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <map>

namespace runa::multipage
{

class Asset;
class Dialog;

/** The kind of a message sent through the state's event logger. */
enum class MessageType
{
    Clear = 0,
    ValueChange = 1,
    Navigation = 2,
    ActionEvent = 4,
    Network = 8,
    ArchiveDecoder = 15,
    ProgressMessage = 16,
    FileOperation = 32,
    Javascript = 64
};

/** What one or more dialogs showing the same document share: the values of
    all elements by id (the global state), the current page, the shown
    dialogs, the assets, the event logger and log file, the script engine
    with its listeners and native callbacks, the written and temporary
    files, and the "Tasks" thread that runs queued jobs.

    Jobs, the job lists, the event logger, the native callbacks and the
    written-file list may be used from the Tasks thread; everything else
    belongs to the message thread. */
class State : public juce::ReferenceCountedObject,
              public juce::Thread,
              public ApiProviderBase::Holder,
              public rlac::RlacArchiver::Listener
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<State>;
    using CustomFunction = std::function<juce::var(const juce::var::NativeFunctionArgs&)>;

    static constexpr int StopTimeoutMs = 1000;
    /** Priority 6 of the 0 to 10 scale: just above normal. */
    static constexpr auto TaskThreadPriority = juce::Thread::Priority::high;
    static constexpr int MessageQueueSize = 512;

    /** How deep dialog documents and asset objects may nest (objects and
        arrays together); it also bounds the depth of nested containers. */
    static constexpr int MaxNestingDepth = 128;

    /** Parses a dialog document or asset text; text nested deeper than the
        bound fails like a parse error, before the parser recurses into it. */
    static juce::Result parseJSON(const juce::String& text, juce::var& result);

    /** The unit of background work. Its work runs on the Tasks thread; its
        progress and message are read by progress bars on the message thread. */
    class Job : public juce::ReferenceCountedObject
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<Job>;

        Job(State& parent, const juce::var& infoObject);
        ~Job() override;

        /** Stores and sends the text as a progress message (always queued)
            and repaints the dialogs; nothing while the job is disabled. */
        virtual void setMessage(const juce::String& text);

        /** The job's work. A thrown juce::Result counts as a returned one. */
        virtual juce::Result run() = 0;

        /** Runs the work, catching a thrown result, and repaints the dialogs. */
        juce::Result runJob();

        /** The progress (the scratch value while disabled); any thread. */
        double getProgress() const noexcept;
        void setProgress(double p) noexcept;

        /** A message-thread copy of the progress for a juce::ProgressBar,
            refreshed on each call. */
        double& getProgressForDisplay();

        /** Shows the message in the bar when there is one. */
        void updateProgressBar(juce::ProgressBar& bar) const;

        juce::String getMessage() const;

        /** Whether the "ID" of the job's info object equals that of obj. */
        bool matches(const juce::var& obj) const;

        const juce::var& getInfoObject() const noexcept { return info; }
        State& getState() const noexcept { return state; }

        std::atomic<bool> enabled{true};

    private:
        mutable juce::SpinLock messageLock;
        juce::String message;
        State& state;
        std::atomic<double> progress{0.0};
        std::atomic<double> scratchProgress{0.0};
        double displayedProgress = 0.0;
        juce::var info;

        JUCE_DECLARE_NON_COPYABLE(Job)
    };

    State(const juce::var& initialData, const juce::File& rootDirectory = {});
    ~State() override;

    /** Stops the jobs, clears every console, finishes and clears, then takes
        "GlobalState" and "Assets" from the data and goes to page 0. */
    void reset(const juce::var& data);

    /** Stops the thread, drops the jobs, fires "onFinish" (false, global
        state), asks every dialog to run its finish callback and clears the
        native callbacks, the dialog list and the temporary files
        (finishAndClear). */
    void finish();

    ApiProviderBase* getProviderBase() override { return provider.get(); }

    // native callbacks ------------------------------------------------------

    /** Stores f under the name, or removes the name for an empty f
        (addCustomCallback); any thread. */
    void setCustomFunction(const juce::Identifier& name, CustomFunction f);

    /** Whether a callback has that name (hasCustomCallback). */
    bool hasCustomFunction(const juce::Identifier& name) const;

    /** Calls the function of that name; undefined when there is none. */
    juce::var callCustomFunction(const juce::Identifier& name, const juce::var::NativeFunctionArgs& args);

    /** Calls the callback of that name and stores its answer in result;
        without one logs the call with its arguments and answers false. */
    bool callNativeFunction(const juce::Identifier& name, const juce::var::NativeFunctionArgs& args,
                            juce::var* result = nullptr);

    // jobs ---------------------------------------------------------------

    /** Queues a job (first when addFirst) and starts the thread when idle;
        a job that finished since the last reset is ignored. */
    void addJob(Job::Ptr job, bool addFirst = false);

    /** The pending, else the finished, else a registered job whose info
        "ID" equals obj's. */
    Job::Ptr getJob(const juce::var& obj) const;

    /** Keeps a job that is not queued yet findable by getJob() until the
        next reset, so that elements with one ID share it. */
    void registerJob(Job::Ptr job);
    Job::Ptr getCurrentJob() const;

    /** Whether the job has succeeded since the last reset. */
    bool isJobFinished(const Job* job) const;

    int getNumPendingJobs() const;
    int getNumFinishedJobs() const;

    /** Re-enables the dialogs' buttons and navigates forward when a dialog
        waited for the jobs; message thread. */
    void onJobsFinished();

    /** Fraction of the jobs of the current run done; any thread. */
    double getTotalProgress() const noexcept { return totalProgress.load(); }

    std::atomic<bool> navigateOnFinish{false};

    // messages and files -------------------------------------------------

    /** Sends the message at once on the message thread, queued otherwise. */
    void logMessage(MessageType type, const juce::String& text);

    /** Starts the file log; only the first call does something. */
    void setLogFile(const juce::File& f);
    juce::File getLogFile() const { return logFile; }

    void addWrittenFile(const juce::File& f, bool created = true);
    juce::String getWrittenFileList() const;

    /** A temporary file that lives (and is deleted) until the next reset. */
    juce::TemporaryFile& createTemporaryFile(const juce::String& suffix);
    int getNumTemporaryFiles() const noexcept { return temporaryFiles.size(); }

    void onStatusMessage(const juce::String& m) override;
    void onVerboseMessage(const juce::String& m) override;
    void onCriticalError(const juce::String& m) override;

    LambdaBroadcaster<MessageType, juce::String> eventLogger;

    // global state and assets --------------------------------------------

    /** The property of the global state under id, created as an empty
        object when missing. */
    juce::var getGlobalSubState(const juce::Identifier& id);

    /** Text of a Text or CSS asset named by a reference (or whose file name
        ends with the text), else the text itself. */
    juce::String loadText(const juce::String& text, bool reload = false) const;
    juce::Image loadImage(const juce::String& reference) const;
    juce::Font loadFont(const juce::String& reference) const;

    /** A template by name or a style-sheet asset by reference. */
    simple_css::StyleSheet::Collection getStyleSheet(const juce::String& name, const juce::String& extraCode) const;

    /** "None\n" and a reference line for every asset of the type. */
    juce::String getAssetReferenceList(int assetType) const;

    /** The asset named by a reference or an id, or none. */
    juce::ReferenceCountedObjectPtr<Asset> getAsset(const juce::String& referenceOrId) const;

    /** The first asset whose id is named by the object's property, written
        "${" + id + "}"; none for any other text. */
    juce::ReferenceCountedObjectPtr<Asset> getAssetReference(const juce::var& obj, const juce::Identifier& id) const;

    // script hooks -------------------------------------------------------

    /** The dialogs' script engine, created with "Console", "document" and
        "state" on first use; message thread. */
    juce::JavascriptEngine* getJavascriptEngine();

    /** Held around every use of the engine, from either thread. */
    juce::CriticalSection& getJavascriptEngineLock() const noexcept { return engineLock; }

    void addEventListener(const juce::String& eventType, const juce::var& function);
    void removeEventListener(const juce::String& eventType, const juce::var& function);
    void clearEventListeners(const juce::String& groupId);
    void callEventListeners(const juce::String& eventType, const juce::Array<juce::var>& args);
    int getNumEventListeners(const juce::String& groupId) const;

    // dialogs ------------------------------------------------------------

    /** The first shown dialog that still exists, or none; message thread. */
    Dialog* getFirstDialog() const;

    /** Shows the page in every dialog, later on the message thread. */
    void requestPage(int index);

    /** Checks the page before index in the first dialog and moves on to
        index (or finishes), later on the message thread. */
    void requestPageWithSubmit(int index);

    /** Whether a dialog is shown; any thread. */
    bool hasDialogs() const noexcept { return numDialogs.load() > 0; }

    /** The document of the dialog built last, which the installer writer
        uses off the message thread; any thread. */
    juce::var getDocument() const;
    void setDocument(const juce::var& d);

    juce::var globalState;
    int currentPageIndex = 0;
    juce::ReferenceCountedArray<Asset> assets;
    juce::File currentRootDirectory;
    juce::Result lastResult = juce::Result::ok();
    juce::Array<juce::Component::SafePointer<Dialog>> currentDialogs;
    std::atomic<int> numDialogs{0};

private:
    void run() override;
    void stopJobs();
    void forEachDialog(const std::function<void(Dialog&)>& f);
    void repaintDialogs();
    void ensureCurrentGroup();

    std::unique_ptr<ApiProviderBase> provider;
    juce::File logFile;

    // guards pendingJobs, finishedJobs and currentJob together
    mutable juce::CriticalSection jobLock;
    Job::Ptr currentJob;
    bool loopActive = false;
    int runIndex = 0;
    juce::ReferenceCountedArray<Job> pendingJobs, finishedJobs, registeredJobs;
    std::atomic<double> totalProgress{0.0};

    juce::String currentEventGroup;
    std::map<juce::String, juce::Array<std::pair<juce::String, juce::var>>> eventListeners;
    std::unique_ptr<juce::JavascriptEngine> javascriptEngine;

    mutable juce::CriticalSection functionLock, documentLock, fileLock, engineLock;
    std::map<juce::String, CustomFunction> customFunctions;
    juce::Array<std::pair<juce::File, bool>> writtenFiles;
    juce::OwnedArray<juce::TemporaryFile> temporaryFiles;
    juce::var document;

    JUCE_DECLARE_WEAK_REFERENCEABLE(State)
    JUCE_DECLARE_NON_COPYABLE(State)
};

} // namespace runa::multipage
