#pragma once

#include "scripting/interpreter/ApiProviderBase.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <deque>
#include <functional>
#include <map>

namespace runa::multipage
{

class Dialog;

/** What a multi-page dialog keeps between rebuilds: the values of all
    elements by id (the global state), the current page, the shown dialogs,
    the named native functions and the assets. Its thread, "Tasks", runs
    queued jobs and starts when the first job arrives.

    It is a provider holder for the script tools; a dialog has no script
    engine of its own in this build, so it hands out no provider. */
class State : public juce::ReferenceCountedObject, public juce::Thread, public ApiProviderBase::Holder
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<State>;
    using CustomFunction = std::function<juce::var(const juce::var::NativeFunctionArgs&)>;
    using Job = std::function<void(State&)>;

    static constexpr int StopTimeoutMs = 1000;

    State(const juce::var& initialData, const juce::File& rootFolder = {});
    ~State() override;

    /** Stops the jobs, clears the message and takes "GlobalState" and
        "Assets" from the data (an empty object and none when absent). */
    void reset(const juce::var& data);

    /** Null: there is no dialog script engine. */
    ApiProviderBase* getProviderBase() override { return nullptr; }

    /** Stops the thread, drops the jobs and calls "onFinish" if it is set. */
    void finish();

    /** An empty function removes the name; any thread. */
    void setCustomFunction(const juce::Identifier& name, CustomFunction f);
    bool hasCustomFunction(const juce::Identifier& name) const;

    /** Calls the function of that name; undefined when there is none. */
    juce::var callCustomFunction(const juce::Identifier& name, const juce::var::NativeFunctionArgs& args);

    /** Queues a job for the task thread, starting it when needed. */
    void addJob(Job job);
    int getNumPendingJobs() const;

    /** The first shown dialog that still exists, or none; message thread only,
        like the list of shown dialogs. */
    Dialog* getFirstDialog() const;

    /** Whether a dialog is shown; any thread. */
    bool hasDialogs() const noexcept { return numDialogs.load() > 0; }

    /** The document of the dialog built last, which the installer writer
        uses off the message thread; any thread. */
    juce::var getDocument() const;
    void setDocument(const juce::var& d);

    juce::var globalState;
    int currentPageIndex = 0;
    juce::String currentMessage;
    juce::Array<juce::var> assets;
    juce::File rootFolder;
    juce::Array<juce::Component::SafePointer<Dialog>> currentDialogs;
    std::atomic<int> numDialogs{0};

private:
    void run() override;
    void stopJobs();

    mutable juce::CriticalSection jobLock, documentLock, functionLock;
    juce::var document;
    std::deque<Job> jobs;
    std::map<juce::String, CustomFunction> customFunctions;

    JUCE_DECLARE_NON_COPYABLE(State)
};

} // namespace runa::multipage
