#pragma once

#include "core/objects/ControlledObject.h"
#include "core/objects/Dispatchable.h"
#include "core/threads/PooledUIUpdater.h"
#include "core/threads/SafeChangeBroadcaster.h"
#include "frontend/UserPresetStateManager.h"
#include "modules/core/RestorableObject.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <memory>
#include <vector>

namespace runa
{

class MainController;
class MPEModulator;
class Processor;
class RunaEvent;

/** MIDI learn: continuous controllers that drive module attributes, custom
    automation slots or macros. Saved as the "MidiAutomation" tree; owns the
    MPE data ("MPEData").

    Converters are kept in their string form until the value-to-text
    converter type exists.
*/
class MidiControllerAutomationHandler : public UserPresetStateManager, public SafeChangeBroadcaster
{
public:
    static constexpr int NumControllers = 128;

    /** One assignment of a controller number to a target. */
    class AutomationData : public RestorableObject
    {
    public:
        AutomationData();

        /** Same processor and attribute. */
        bool operator==(const AutomationData& other) const noexcept;

        /** Back to the defaults; the last value stays. */
        void clear();

        /** A "Controller" tree. */
        juce::ValueTree saveToValueTree() const override;

        /** Reads a "Controller" tree; the main controller must be set. */
        void loadFromValueTree(const juce::ValueTree& v) override;

        MainController* mc = nullptr;
        juce::WeakReference<Processor> processor;
        int attribute = -1;
        juce::NormalisableRange<double> parameterRange;
        juce::NormalisableRange<double> fullRange;
        float lastValue = -1.0f;
        int macroIndex = -1;
        int ccNumber = -1;
        bool inverted = false;
        bool used = false;
        juce::String converter;
    };

    /** Whether MPE is on, and the MPE modulators connected to the gestures.
        Saved as the "MPEData" tree. */
    class MPEData : public ControlledObject, public UserPresetStateManager, public Dispatchable
    {
    public:
        class Listener
        {
        public:
            virtual ~Listener();

            virtual void onMpeModeChange(bool isEnabled) = 0;
            virtual void onModulatorConnectionChange(MPEModulator* m, bool wasAdded) = 0;
            virtual void onMpeDataRestored() = 0;
            virtual void onModulatorListChange() {}

        private:
            JUCE_DECLARE_WEAK_REFERENCEABLE(Listener)
        };

        /** Kinds of postNotification(). */
        enum class NotificationKind : int
        {
            ModeChanged = 0,
            ModulatorConnected = 1,
            ModulatorDisconnected = 2,
            DataRestored = 3
        };

        explicit MPEData(MainController* mc);
        ~MPEData() override;

        bool isMpeEnabled() const noexcept { return mpeEnabled.load(); }

        /** Queues controller 74 = 64 and pitch wheel 8192 on channel 1 in the
            keyboard state and, when the mode changes, tells every listener
            synchronously. */
        void setMpeEnabled(bool shouldBeEnabled);

        /** Nothing for a connected modulator; else it is connected, told at
            once, and with sendNotification the other listeners are told on
            the message thread. */
        void connectModulator(MPEModulator* m, juce::NotificationType n);

        /** Disconnects a connected modulator (told at once while it is still
            in the module tree); an unconnected one makes every listener
            refresh its modulator list. */
        void disconnectModulator(MPEModulator* m, juce::NotificationType n);

        bool isConnected(const MPEModulator* m) const;
        int getNumConnectedModulators() const;

        /** The connected modulator, or null outside the list or when it is
            gone. */
        MPEModulator* getConnectedModulator(int index) const;

        /** The MPE modulator of that ID in the master chain, or null. */
        MPEModulator* findModulatorById(const juce::String& id) const;

        /** The IDs (or display names) of the master chain's MPE modulators
            that are not connected, in tree order. */
        juce::StringArray getUnconnectedModulatorNames(bool useDisplayNames) const;

        /** Appends the listener once, then calls its onMpeModeChange with the
            current mode before returning. */
        void addListener(Listener* l);
        void removeListener(Listener* l);

        /** Every listener's onModulatorListChange. */
        void notifyModulatorListChange();

        /** Removes every "MPE", then puts a space before each upper-case
            letter that follows a character that is not upper case. */
        static juce::String makeDisplayName(const juce::String& id);

        /** An "MPEData" tree: "Enabled" and one child per connected
            modulator (its module state without "Type", "Intensity" and its
            first two children). */
        juce::ValueTree saveToValueTree() const override;

        /** Applies the tree through the kill-voices-then-call step. */
        void loadFromValueTree(const juce::ValueTree& v) override;

        juce::Identifier getUserPresetStateId() const override { return "MPEData"; }

        /** Disconnects everything, switches MPE off without telling listeners
            directly and posts a mode-changed notification. */
        void resetUserPresetState() override;

        /** Tells the listeners (but m) on the message thread, outside
            suspension; a modulator gone by then cancels kinds 1 and 2. */
        void postNotification(MPEModulator* m, NotificationKind kind);

        /** Bypasses and forgets every connected modulator, then resets every
            MPE modulator of the tree. */
        void disconnectAll();

    private:
        /** The connected modulators; told when one of them is deleted. */
        class Data;

        void applyPendingData(const juce::ValueTree& tree);

        template <typename F>
        void callListeners(F&& f);

        juce::ValueTree pendingData;
        std::atomic<bool> mpeEnabled{false};
        std::unique_ptr<Data> data;

        juce::CriticalSection listenerLock;
        juce::Array<juce::WeakReference<Listener>> listeners;

        JUCE_DECLARE_WEAK_REFERENCEABLE(MPEData)
    };

    explicit MidiControllerAutomationHandler(MainController* mc);
    ~MidiControllerAutomationHandler() override;

    //==========================================================================
    // State.

    /** The pending state when one is set; else a "MidiAutomation" tree with
        one "Controller" child per used assignment whose module exists, in
        controller order. */
    juce::ValueTree saveToValueTree() const override;

    /** Replaces every assignment with those of a "MidiAutomation" tree
        (other trees are ignored); equal assignments are added once and a
        "Controller" that is no number from 0 to 127 is skipped. */
    void loadFromValueTree(const juce::ValueTree& v) override;

    juce::Identifier getUserPresetStateId() const override { return "MidiAutomation"; }
    void resetUserPresetState() override { clear(juce::sendNotification); }

    /** Kept while the controller loads a module tree; restored (and
        dropped) once the modules exist. */
    void setPendingState(const juce::ValueTree& v) { pendingState = v; }
    void restorePendingState();

    //==========================================================================
    // Assignments.

    /** Drives the targets of the event's controller number; returns whether
        the event is consumed. Audio thread, no lock. */
    bool applyControllerEvent(const RunaEvent& e);

    void removeAssignment(Processor* p, int attribute, juce::NotificationType n);
    void clear(juce::NotificationType n);
    void refreshUsedState();

    int getControllerForParameter(const Processor* p, int attribute) const;
    int getNumAssignments() const;

    /** A copy of the i-th assignment in controller order, or a default one. */
    AutomationData getDataFromIndex(int index) const;

    void setParameterRangeAt(int index, juce::NormalisableRange<double> range);
    bool setInvertedAt(int index, bool shouldBeInverted);

    bool isAnyUsed() const noexcept { return anyUsed.load(); }

    //==========================================================================
    // Learning.

    void beginLearning(Processor* p, int attribute, juce::NormalisableRange<double> range,
                       const juce::String& converter, int macroIndex);
    bool isLearning() const;
    bool isLearningTarget(const Processor* p, int attribute) const;
    void cancelLearning();
    void assignController(int controllerNumber, juce::NotificationType n);

    //==========================================================================
    // Configuration.

    void setExclusiveMode(bool shouldBeExclusive) noexcept { exclusiveMode = shouldBeExclusive; }
    void setConsumeAutomatedControllers(bool shouldConsume) noexcept { consumeAutomatedControllers = shouldConsume; }

    /** The controllers the learn popup offers; empty offers every one. */
    void setPopupControllerNumbers(const juce::BigInteger& numbers) { popupControllerNumbers = numbers; }
    bool hasPopupControllerNumbers() const noexcept { return !popupControllerNumbers.isZero(); }

    /** True without popup numbers, else whether the number's bit is set. */
    bool isControllerInPopup(int controllerNumber) const;

    /** False above 127; with popup numbers whether the bit is set; else true,
        but in exclusive mode only while no assignment uses the controller. */
    bool canAssignController(int controllerNumber) const;

    void setControllerNames(const juce::StringArray& names) { controllerNames = names; }
    void setPopupTitle(const juce::String& title) { popupTitle = title; }
    const juce::String& getPopupTitle() const noexcept { return popupTitle; }

    /** The name given for the number, else "CC#" and the number. */
    juce::String getControllerName(int controllerNumber) const;

    /** Completes a pending learning with the first controller message, drives
        the assignments and removes the consumed controller messages; every
        other message keeps its order and position, however many there are.
        On an audio thread the learning is completed on the message thread by
        the next UI-updater tick, and nothing is allocated: when the scratch
        buffer (2048 bytes at first, grown on other threads to the largest
        buffer filtered) cannot hold the buffer, the controllers are applied
        and every message stays. */
    void filterMidiBuffer(juce::MidiBuffer& buffer);

    static constexpr int ScratchBufferBytes = 2048;

    MPEData& getMPEData() noexcept { return mpeData; }
    const MPEData& getMPEData() const noexcept { return mpeData; }

private:
    AutomationData* getDataAt(int index);
    void sendAssignmentChange(juce::NotificationType n);
    void completeNotedLearning();

    /** Posts from the audio thread, runs the learning on the message thread. */
    struct LearnCompletion : public PooledUIUpdater::Broadcaster, public PooledUIUpdater::Listener
    {
        LearnCompletion(MidiControllerAutomationHandler& owner, PooledUIUpdater* updater);
        ~LearnCompletion() override;

        void changeCallback(PooledUIUpdater::Broadcaster*) override { parent.completeNotedLearning(); }

        MidiControllerAutomationHandler& parent;
    };

    bool exclusiveMode = false;
    bool consumeAutomatedControllers = true;
    juce::StringArray controllerNames;
    juce::String popupTitle{"MIDI CC"};
    juce::BigInteger popupControllerNumbers;
    juce::ValueTree pendingState;
    MainController* const mc;
    MPEData mpeData;
    std::atomic<bool> anyUsed{false};
    juce::MidiBuffer scratchBuffer;
    int scratchCapacity = ScratchBufferBytes;
    std::array<std::vector<AutomationData>, NumControllers> automationData;
    AutomationData learningData;
    std::atomic<bool> learning{false};
    std::atomic<int> notedController{-1};
    LearnCompletion learnCompletion;
};

} // namespace runa
