#pragma once

#include "scripting/api/ScriptingApi.h"
#include "scripting/objects/ScriptingObject.h"

namespace runa
{

enum class ThreadRole : int;

/** The script namespace "Threads": the thread kinds of the controller's
    locking scheme, what the calling thread is and holds, and
    killVoicesAndCall(). The queries read the kill-state handler without a
    lock. */
class ScriptingApi::Threads : public ScriptingObject, public ApiClass
{
public:
    enum ThreadKind
    {
        UI = 0,
        Scripting = 1,
        Loading = 2,
        Audio = 4,
        Unknown = 5,
        Free = 6
    };

    explicit Threads(ProcessorWithScriptingContent* p);
    ~Threads() override;

    juce::Identifier objectTypeId() const override { return "Threads"; }

    /** The kind of a kill-state thread: audio and export threads are Audio,
        anything unknown is Unknown. */
    static int toThreadKind(ThreadRole role) noexcept;

    /** The kill-state thread of a kind; anything unknown is the unknown
        thread. */
    static ThreadRole toThreadRole(int kind) noexcept;

    /** "Message Thread" ... "Free (unlocked)"; "Unknown Thread" for any
        value without a name. */
    static juce::String toString(int kind);

    int getCurrentThread() const;
    juce::String getCurrentThreadName() const { return toString(getCurrentThread()); }
    bool isAudioRunning() const;
    bool isCurrentlyExporting() const;
    bool isLockedByCurrentThread(int lockKind) const;
    static int getLockerThread(int kind) noexcept { return toThreadKind(toThreadRole(kind)); }
    static bool isLocked(int kind) noexcept { return getLockerThread(kind) != Free; }

    /** Runs the function on the loading thread once the audio is suspended
        and the voices are killed, under the script lock. True when it ran
        during this call. */
    bool killVoicesAndCall(const juce::var& functionToExecute);

private:
    JUCE_DECLARE_NON_COPYABLE(Threads)
};

} // namespace runa
