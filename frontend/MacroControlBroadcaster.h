#pragma once

#include "core/objects/ControlledObject.h"
#include "core/threads/ReadWriteSpinLock.h"
#include "modules/core/RestorableObject.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <memory>
#include <vector>

namespace runa
{

class ModulatorSynthChain;
class Processor;

/** The eight macro controls of the master chain (one of its bases).

    A macro is a named value on a 0..127 scale that drives any number of
    connections; each connection maps the macro value through its own sweep
    range (with skew and inversion) onto one attribute of one module, or onto
    one custom automation slot of the user-preset handler.

    Converters are kept in their string form until the value-to-text
    converter type exists.
*/
class MacroControlBroadcaster
{
public:
    static constexpr int NumMacros = 8;

    /** Told of every connection that is added or removed. */
    class MacroConnectionListener
    {
    public:
        virtual ~MacroConnectionListener();

        virtual void macroConnectionUpdated(int macroIndex, Processor* p, int attributeIndex, bool wasAdded) = 0;

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE(MacroConnectionListener)
    };

    /** One connection of a macro to an attribute or custom automation slot. */
    class MacroControlledParameterData : public RestorableObject, public ControlledObject
    {
    public:
        /** A new connection; both ranges are copies of the range. */
        MacroControlledParameterData(Processor* p, int attributeIndex, const juce::String& parameterName,
                                     const juce::String& converter, juce::NormalisableRange<double> range,
                                     bool readOnly);

        /** The defaults, used when loading. */
        explicit MacroControlledParameterData(MainController* mc);

        ~MacroControlledParameterData() override;

        /** Drives the attribute (or slot) from a normalised macro value. */
        void applyMacroValue(double normalisedMacroValue);

        Processor* getProcessor() const noexcept;
        int getAttributeIndex() const noexcept { return attributeIndex; }
        const juce::String& getParameterName() const noexcept { return parameterName; }
        const juce::String& getConverter() const noexcept { return converter; }

        bool isInverted() const noexcept { return inverted; }

        /** Under the owning macro's connection lock: the audio thread reads
            these while it applies the macro. */
        void setInverted(bool shouldBeInverted) noexcept;

        bool isReadOnly() const noexcept { return readOnly; }
        void setReadOnly(bool shouldBeReadOnly) noexcept { readOnly = shouldBeReadOnly; }

        bool isCustomAutomation() const noexcept { return customAutomation; }
        void setCustomAutomation(bool isCustom) noexcept { customAutomation = isCustom; }

        juce::NormalisableRange<double> getFullRange() const { return fullRange; }
        juce::NormalisableRange<double> getSweepRange() const { return sweepRange; }
        void setSweepStart(double newStart) noexcept;
        void setSweepEnd(double newEnd) noexcept;

        /** The lock of the macro that holds this connection (set by it). */
        void setOwnerLock(ReadWriteSpinLock* l) noexcept { ownerLock = l; }

        /** A "controlled_parameter" tree. */
        juce::ValueTree saveToValueTree() const override;
        void loadFromValueTree(const juce::ValueTree& v) override;

    private:
        juce::String processorId;
        int attributeIndex = -1;
        juce::String parameterName;
        juce::String converter;
        juce::WeakReference<Processor> processor;
        juce::NormalisableRange<double> fullRange;
        juce::NormalisableRange<double> sweepRange;
        bool inverted = false;
        bool readOnly = true;
        bool customAutomation = false;
        ReadWriteSpinLock* ownerLock = nullptr;

        JUCE_DECLARE_WEAK_REFERENCEABLE(MacroControlledParameterData)
    };

    /** One macro: name, value and connections. */
    class MacroControlData : public RestorableObject, public ControlledObject
    {
    public:
        MacroControlData(int index, MacroControlBroadcaster& broadcaster, MainController* mc);
        ~MacroControlData() override;

        /** Stores the value and drives every connection with value / 127
            (values outside 0..127 act like the nearer end). */
        void setValue(float newValue);
        float getCurrentValue() const noexcept { return currentValue.load(); }

        const juce::String& getName() const noexcept { return name; }
        void setName(const juce::String& newName) { name = newName; }

        int getMacroIndex() const noexcept { return macroIndex; }

        int getNumConnections() const noexcept { return static_cast<int>(connections.size()); }
        MacroControlledParameterData* getConnection(int index) const noexcept;
        MacroControlledParameterData* getParameterWithProcessor(Processor* p, int attributeIndex) const noexcept;

        void addConnection(Processor* p, int attributeIndex, const juce::String& parameterName,
                           const juce::String& converter, juce::NormalisableRange<double> range, bool readOnly,
                           bool customAutomation, juce::NotificationType n);

        void removeConnection(int index, juce::NotificationType n);
        void removeConnectionByName(const juce::String& parameterName, Processor* p, juce::NotificationType n);
        void removeConnections(const juce::Array<int>& indexes, juce::NotificationType n);
        void removeConnectionsOfProcessor(Processor* p);

        /** A "macro" tree. */
        juce::ValueTree saveToValueTree() const override;
        void loadFromValueTree(const juce::ValueTree& v) override;

        ReadWriteSpinLock& getConnectionLock() noexcept { return connectionLock; }

    private:
        MacroControlBroadcaster& broadcaster;
        const int macroIndex;
        mutable ReadWriteSpinLock connectionLock;
        juce::String name;
        std::atomic<float> currentValue{0.0f};
        int midiController = -1;
        std::vector<std::unique_ptr<MacroControlledParameterData>> connections;

        JUCE_DECLARE_WEAK_REFERENCEABLE(MacroControlData)
    };

    explicit MacroControlBroadcaster(ModulatorSynthChain* ownerChain);
    virtual ~MacroControlBroadcaster();

    /** The macro, or null outside 0..7. */
    MacroControlData* getMacroControlData(int index) const noexcept;

    /** Sets a macro value; default and asynchronous notifications make the
        owning chain send change type 1 asynchronously. */
    void setMacroControl(int macroIndex, float value, juce::NotificationType n);

    /** Moves the attribute's connection (if any macro has it) to this macro. */
    void connectParameter(int macroIndex, const juce::String& processorId, int attributeIndex,
                          const juce::String& parameterName, const juce::String& converter,
                          juce::NormalisableRange<double> range, bool readOnly);

    int findMacroForAttribute(const Processor* p, int attributeIndex) const;
    int findMacroForCustomAutomation(const juce::Identifier& id) const;

    void addMacroConnectionListener(MacroConnectionListener* l);
    void removeMacroConnectionListener(MacroConnectionListener* l);

    void notifyConnectionChange(int macroIndex, Processor* p, int attributeIndex, bool wasAdded,
                                juce::NotificationType n);
    void notifyAllConnections(bool wasAdded);

    /** Appends a "macro_controls" child with the eight macros. */
    void saveMacros(juce::ValueTree& v) const;
    void loadMacros(const juce::ValueTree& v, bool loadValues);
    void loadMacroValues(const juce::ValueTree& v);
    void resetMacro(int macroIndex);
    void resetAllMacros();

    /** The root when its ID matches, else the first depth-first match below
        it; null when none. Takes no lock. */
    static Processor* findProcessorInSubtree(Processor* root, const juce::String& id);

    /** The owning chain as a module. */
    Processor* getOwnerProcessor() const noexcept;

private:
    void sendOwnerChangeMessage();

    juce::CriticalSection listenerLock;
    juce::Array<juce::WeakReference<MacroConnectionListener>> listeners;
    std::vector<std::unique_ptr<MacroControlData>> macros;
    ModulatorSynthChain* const ownerChain;

    JUCE_DECLARE_WEAK_REFERENCEABLE(MacroControlBroadcaster)
};

} // namespace runa
