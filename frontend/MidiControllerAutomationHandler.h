#pragma once

#include "core/objects/ControlledObject.h"
#include "core/threads/SafeChangeBroadcaster.h"
#include "frontend/Dispatchable.h"
#include "modules/core/RestorableObject.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>

#include <array>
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
class MidiControllerAutomationHandler : public RestorableObject, public SafeChangeBroadcaster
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

    /** Whether MPE is on, and the MPE modulators connected to the gestures. */
    class MPEData : public ControlledObject, public RestorableObject, public Dispatchable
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
            keyboard state (once it exists) and, when the mode changes, tells
            every listener synchronously. */
        void setMpeEnabled(bool shouldBeEnabled);

        /** Appends the listener once, then calls its onMpeModeChange with the
            current mode before returning. */
        void addListener(Listener* l);
        void removeListener(Listener* l);

        /** Every listener's onModulatorListChange. */
        void notifyModulatorListChange();

        int getNumConnectedModulators() const noexcept { return 0; }

        /** Removes every "MPE", then puts a space before each upper-case
            letter that follows a character that is not upper case. */
        static juce::String makeDisplayName(const juce::String& id);

        /** An "MPEData" tree: "Enabled" and one child per connected
            modulator. */
        juce::ValueTree saveToValueTree() const override;

        /** Applies the tree through the kill-voices-then-call step. */
        void loadFromValueTree(const juce::ValueTree& v) override;

        juce::Identifier getUserPresetStateId() const { return "MPEData"; }

        /** Disconnects everything, switches MPE off without telling listeners
            directly and posts a mode-changed notification. */
        void resetUserPresetState();

        /** Tells the listeners (but m) on the message thread, outside
            suspension. */
        void postNotification(MPEModulator* m, NotificationKind kind);

    private:
        void applyPendingData();
        void disconnectAll();

        template <typename F>
        void callListeners(F&& f);

        juce::ValueTree pendingData;
        std::atomic<bool> mpeEnabled{false};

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
        (other trees are ignored); equal assignments are added once. */
    void loadFromValueTree(const juce::ValueTree& v) override;

    juce::Identifier getUserPresetStateId() const { return "MidiAutomation"; }
    void resetUserPresetState() { clear(juce::sendNotification); }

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

    void setExclusiveMode(bool shouldBeExclusive) noexcept { exclusiveMode = shouldBeExclusive; }
    void setConsumeAutomatedControllers(bool shouldConsume) noexcept { consumeAutomatedControllers = shouldConsume; }

    MPEData& getMPEData() noexcept { return mpeData; }
    const MPEData& getMPEData() const noexcept { return mpeData; }

private:
    AutomationData* getDataAt(int index);
    void sendAssignmentChange(juce::NotificationType n);

    bool exclusiveMode = false;
    bool consumeAutomatedControllers = true;
    juce::ValueTree pendingState;
    MainController* const mc;
    MPEData mpeData;
    std::atomic<bool> anyUsed{false};
    std::array<std::vector<AutomationData>, NumControllers> automationData;
    AutomationData learningData;
};

} // namespace runa
