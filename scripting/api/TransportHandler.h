#pragma once

#include "core/objects/ControlledObject.h"
#include "core/objects/TempoListener.h"
#include "core/threads/PooledUIUpdater.h"
#include "scripting/api/ScriptingApi.h"
#include "scripting/objects/ScriptingObject.h"
#include "scripting/objects/WeakCallbackHolder.h"

#include <array>
#include <atomic>
#include <memory>

namespace runa
{

/** Follows the host's (or the master clock's) tempo, play state, time
    signature, beats and grid, and the plug-in's bypass state, for a script.
    A callback runs synchronously on the reporting thread (an inline function
    with the right parameter count) or asynchronously: coalesced per UI tick
    with the latest values, then queued on the script thread. It also drives
    the master clock: sync mode, internal start and stop, the grid.

    The reported state is written by the audio thread and read by
    registrations on the script thread, so it is kept in atomics; a
    callback's arguments are atomics too. */
class ScriptingApi::TransportHandler : public ConstScriptingObject,
                                       public TempoListener,
                                       public ControlledObject,
                                       public PooledUIUpdater::Listener
{
public:
    explicit TransportHandler(ProcessorWithScriptingContent* p);
    ~TransportHandler() override;

    juce::Identifier objectTypeId() const override { return "TransportHandler"; }
    bool wrappedObjectExists() const override { return true; }

    void setOnTempoChange(const juce::var& sync, const juce::var& f);
    void setOnTransportChange(const juce::var& sync, const juce::var& f);
    void setOnSignatureChange(const juce::var& sync, const juce::var& f);
    void setOnBeatChange(const juce::var& sync, const juce::var& f);
    void setOnGridChange(const juce::var& sync, const juce::var& f);
    void setOnBypass(const juce::var& f);

    void setSyncMode(int syncMode);
    void startInternalClock(int timestamp);
    void stopInternalClock(int timestamp);
    void stopInternalClockOnExternalStop(bool shouldStop);
    void setLinkBpmToSyncMode(bool shouldPrefer);

    /** Factors 0 to 18 index the tempo divisions; a larger one changes
        nothing. */
    void setEnableGrid(bool shouldBeEnabled, int tempoFactor);
    void sendGridSyncOnNextCallback();
    bool isNonRealtime() const;

    void tempoChanged(double newTempo) override;
    void onTransportChange(bool isPlaying, double ppqPosition) override;
    void onBeatChange(int beatIndex, bool isNewBar) override;
    void onGridChange(int gridIndex, std::uint16_t timestamp, bool firstGridEventInPlayback) override;
    void onSignatureChange(int numerator, int denominator) override;

    void changeCallback(PooledUIUpdater::Broadcaster* b) override;

    /** One registered script function and the values of its last call. */
    class Callback : public PooledUIUpdater::Broadcaster
    {
    public:
        enum class Kind
        {
            Number,
            Integer,
            Boolean
        };

        /** Throws the script error of a synchronous function that is no
            inline function or takes another number of parameters. */
        Callback(TransportHandler& owner, const juce::Identifier& eventName, const juce::var& f, bool synchronous,
                 std::initializer_list<Kind> argumentKinds);

        /** Stores the values; a synchronous or forced call runs now on this
            thread, any other is posted to the next UI tick. */
        void call(double a, double b = 0.0, double c = 0.0, bool forceSynchronous = false);

        /** Queues the function with the values stored now. */
        void callAsync();

        bool matches(const juce::var& f) const { return holder.matches(f); }
        bool isSynchronous() const noexcept { return synchronous; }

    private:
        void fillArguments(juce::var* args) const;

        const bool synchronous;
        const int numArgs;
        std::array<Kind, 3> kinds{};
        std::array<std::atomic<double>, 3> values;

        // declared last, so the function is let go of first
        WeakCallbackHolder holder;
    };

private:
    enum Slot
    {
        TempoSync,
        TempoAsync,
        TransportSync,
        TransportAsync,
        SignatureSync,
        SignatureAsync,
        BeatSync,
        BeatAsync,
        GridSync,
        GridAsync,
        Bypass,
        NumSlots
    };

    using Kinds = std::initializer_list<Callback::Kind>;

    /** Puts a new callback into the slot of the mode and clears the other
        mode's slot when it holds the same function. */
    std::shared_ptr<Callback> registerCallback(Slot syncSlot, const juce::Identifier& eventName, const juce::var& sync,
                                               const juce::var& f, Kinds kinds);

    /** A copy of the slot, for threads that may race a registration. */
    std::shared_ptr<Callback> getCallback(size_t slot) const;

    /** Swaps under the audio lock, so the audio thread may read the slots
        while it holds it; returns the previous one. */
    std::shared_ptr<Callback> replaceCallback(size_t slot, std::shared_ptr<Callback> c);

    void callBoth(Slot syncSlot, double a, double b = 0.0, double c = 0.0);
    void subscribeToMusicalUpdates(bool shouldSubscribe);
    void changeInternalClock(int timestamp, bool startPlaying);

    std::atomic<double> tempo{120.0};
    std::atomic<bool> playing{false};
    std::atomic<int> nominator{4};
    std::atomic<int> denominator{4};
    std::atomic<int> beatIndex{0};
    std::atomic<bool> newBar{true};
    std::atomic<int> gridIndex{0};
    std::atomic<int> gridTimestamp{0};
    std::atomic<bool> firstGridEventInPlayback{false};
    bool subscribedToMusicalUpdates = false;

    mutable juce::SpinLock slotLock;
    std::array<std::shared_ptr<Callback>, NumSlots> callbacks;

    JUCE_DECLARE_WEAK_REFERENCEABLE(TransportHandler)
    JUCE_DECLARE_NON_COPYABLE(TransportHandler)
};

} // namespace runa
