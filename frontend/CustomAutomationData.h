#pragma once

#include "core/dispatch/SingleValueSource.h"
#include "core/objects/ControlledObject.h"
#include "frontend/UserPresetHandler.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <functional>
#include <memory>

namespace runa
{

/** One custom automation slot: a named value with a range that forwards
    every new value to its connections (module attributes, other slots) and
    to the listeners of its value source (slot group "value", one slot) in
    the controller's "automation" manager. */
class MainController::UserPresetHandler::CustomAutomationData : public juce::ReferenceCountedObject,
                                                                public dispatch::SourceOwner,
                                                                public ControlledObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<CustomAutomationData>;
    using List = juce::ReferenceCountedArray<CustomAutomationData>;

    /** One target of a slot. */
    class ConnectionBase : public juce::ReferenceCountedObject
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<ConnectionBase>;
        using List = juce::ReferenceCountedArray<ConnectionBase>;

        ~ConnectionBase() override = default;

        virtual bool isValid() const = 0;
        virtual void call(float value, juce::NotificationType n) const = 0;
        virtual juce::String getDescription() const = 0;
        virtual float getLastValue() const = 0;
    };

    /** Drives one attribute of a module. */
    class ProcessorConnection : public ConnectionBase
    {
    public:
        ProcessorConnection(Processor* p, int attributeIndex);

        bool isValid() const override;
        void call(float value, juce::NotificationType n) const override;
        juce::String getDescription() const override;
        float getLastValue() const override;

        juce::WeakReference<Processor> connectedProcessor;
        int connectedParameterIndex = -1;
    };

    /** Drives another slot of the same list (one defined earlier). */
    class MetaConnection : public ConnectionBase
    {
    public:
        explicit MetaConnection(CustomAutomationData* targetSlot);

        bool isValid() const override { return target != nullptr; }
        void call(float value, juce::NotificationType n) const override;
        juce::String getDescription() const override;
        float getLastValue() const override;

        CustomAutomationData::Ptr target;
    };

    /** Sends the slot's values to a global cable (normalised with its own
        0..1 range) and takes the cable's values into the slot. */
    class CableConnection;

    using ConnectionFilter = std::function<bool(ConnectionBase*)>;

    /** Builds the slot from a description (an object with "ID", "min",
        "max", "middlePosition", "stepSize", "allowMidiAutomation",
        "allowHostAutomation" and "connections"). Errors end up in
        getResult(); nothing throws out. A "middlePosition" that is not
        strictly inside the range leaves the range linear. */
    CustomAutomationData(const List& slotsSoFar, MainController* mc, int index, const juce::var& description);
    ~CustomAutomationData() override;

    /** Sanitises, clamps and snaps the value, stores it, calls the
        connections (unless n is dontSendNotification; only those the filter
        accepts) and marks slot 0 of the value source with n. */
    void call(float newValue, juce::NotificationType n, const ConnectionFilter& filter = {});

    /** Takes the value of a connection (index clamped) without calling any
        connection and announces it synchronously; nothing without
        connections. */
    void updateFromConnection(int preferredIndex);

    const juce::String& getId() const noexcept { return id; }
    int getIndex() const noexcept { return index; }
    float getLastValue() const noexcept { return lastValue.load(); }

    const juce::NormalisableRange<float>& getRange() const noexcept { return range; }
    bool isMidiAutomationAllowed() const noexcept { return allowMidiAutomation; }
    bool isHostAutomationAllowed() const noexcept { return allowHostAutomation; }
    const juce::Result& getResult() const noexcept { return result; }
    const ConnectionBase::List& getConnections() const noexcept { return connectionList; }

    /** False when MIDI automation is off; otherwise whether an assignment of
        the MIDI-learn handler drives this slot's index. */
    bool isMidiLearnTarget() const;

    dispatch::SingleValueSource<float>& getValueSource() noexcept { return *valueSource; }

    /** The dispatch type a JUCE notification maps to. */
    static dispatch::DispatchType toDispatchType(juce::NotificationType n) noexcept;

private:
    const int index;
    juce::String id;
    std::atomic<float> lastValue{0.0f};
    bool allowMidiAutomation = true;
    bool allowHostAutomation = true;
    juce::NormalisableRange<float> range;
    juce::Result result;
    std::unique_ptr<dispatch::SingleValueSource<float>> valueSource;
    ConnectionBase::List connectionList;

    JUCE_DECLARE_WEAK_REFERENCEABLE(CustomAutomationData)
};

} // namespace runa
