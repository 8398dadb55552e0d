#pragma once

#include "core/dispatch/Listener.h"
#include "core/util/ValueDisplayConverter.h"
#include "frontend/MacroControlBroadcaster.h"
#include "ui/frontend/TouchAndHoldComponent.h"
#include "ui/laf/GlobalRunaLookAndFeel.h"
#include "ui/widgets/NumberTag.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

namespace runa
{

class MainController;
class Processor;

/** Marks the controls that learning code can recognise. */
class Learnable
{
public:
    virtual ~Learnable() = default;
};

/** Base of the interface controls bound to one attribute of a module: keeps
    the module and attribute index, re-reads the attribute when the module
    changes it, writes user changes back (through the controller's undo
    manager when asked) and follows the macro assignments of the attribute.

    The concrete control shows the value (refreshFromProcessor), says the
    attribute's range and how the value reads as text. The control lives on
    the message thread: module changes made elsewhere reach it through the
    asynchronous dispatch, macro connection changes told on another thread
    are passed on to the message thread. */
class MacroControlledObject : public MacroControlBroadcaster::MacroConnectionListener,
                              public dispatch::ListenerOwner,
                              public Learnable
{
public:
    /** One undoable attribute change; does nothing once the module is gone. */
    class UndoableControlEvent : public juce::UndoableAction
    {
    public:
        UndoableControlEvent(Processor* p, int parameterIndex, float oldValue, float newValue);

        bool perform() override;
        bool undo() override;

    private:
        juce::WeakReference<Processor> processor;
        const int parameterIndex;
        const float newValue;
        const float oldValue;
    };

    /** Modulation display data that the component wrappers hand the control. */
    struct ModulationPopupData : public juce::ReferenceCountedObject
    {
        using Ptr = juce::ReferenceCountedObjectPtr<ModulationPopupData>;

        juce::String targetId;
        juce::StringArray sourceNames;

        /** (source index, flag): flag set asks whether that source is connected,
            flag clear whether it may be connected. */
        std::function<bool(int, bool)> queryFunction;

        /** (source index, add) connects or disconnects the source. */
        std::function<void(int, bool)> toggleFunction;

        std::function<void(double)> valueFunction;
        std::function<void(const juce::String&)> editFunction;
    };

    /** Colour ids the bound controls share with the scripted look-and-feel. */
    enum ColourIds
    {
        bgColour = 0xff123535,
        itemColour1 = 0xff123533,
        itemColour2 = 0xff123534,
        textColour = 0xff123536
    };

    MacroControlledObject();
    ~MacroControlledObject() override;

    void macroConnectionUpdated(int macroIndex, Processor* p, int attributeIndex, bool wasAdded) override;

    /** Binds the control; an index of -1 binds to no attribute. Subclasses
        extend it and call this first. Ends with a synchronous refresh. */
    virtual void connectToProcessor(Processor* p, int parameterIndex, const juce::String& name);

    /** Binds the control to a custom automation slot of the user-preset
        handler (an invalid id: the attribute itself) and shows the macro
        that holds it. */
    void connectToCustomAutomation(const juce::Identifier& id);

    /** Shows the macro's number (index + 1) on the tag, in the control's
        colours; hiding clears it. */
    virtual void showMacroIndex(int macroIndex);
    virtual void hideMacroIndex();

    /** Reads the attribute and shows it. */
    virtual void refreshFromProcessor(juce::NotificationType n) = 0;

    /** The attribute's range as a macro scales it. */
    virtual juce::NormalisableRange<double> getControlRange() const = 0;

    /** How a macro or MIDI learn shows the value as text. */
    virtual ValueDisplayConverter getValueConverter() const = 0;

    /** With a macro in learn mode the attribute is added to it (read-only,
        so the control follows the macro from then on) and true is returned:
        the caller drops the value write. */
    bool assignToLearningMacro();

    /** Writes a user change: through an undoable event of the controller's
        undo manager (old value: the custom one or the attribute's current
        value), or, without undo, silently. */
    void setAttributeWithUndo(float newValue, bool useCustomOldValue = false, float customOldValue = 0.0f);

    Processor* getProcessor() noexcept;
    const Processor* getProcessor() const noexcept;

    /** The attribute index, or the custom automation slot's index (-1 when
        the slot is unknown). */
    int getAutomationIndex() const;
    const juce::String& getName() const noexcept { return name; }

    /** The macro that holds the attribute, or -1. */
    int getMacroIndex() const;

    /** True for a disabled control, and for an attribute a macro holds
        read-only. */
    bool isLockedByMacro() const;

    /** The read-only flag of the macro's entry; false without a macro, true
        for a macro without an entry. */
    bool isMacroParameterReadOnly() const;

    /** Whether a global modulator drives the attribute. The module tree has
        no global modulator container, so this is always false. */
    bool isTargetOfGlobalModulator() const;

    int getShownMacroIndex() const noexcept { return shownMacroIndex; }

    void setUseUndoManager(bool shouldUse) noexcept { useUndoManager = shouldUse; }
    void setControlEnabled(bool shouldBeEnabled) noexcept { controlEnabled = shouldBeEnabled; }
    void setCanBeMidiLearned(bool shouldBe) noexcept { canBeMidiLearned = shouldBe; }
    bool canBeMidiLearnedByUser() const noexcept { return canBeMidiLearned; }

    void setModulationPopupData(ModulationPopupData::Ptr data) { modulationPopupData = data; }
    ModulationPopupData::Ptr getModulationPopupData() const { return modulationPopupData; }

    const juce::Identifier& getCustomAutomationId() const noexcept { return customAutomationId; }
    NumberTag& getNumberTag() noexcept { return *numberTag; }

    /** Right-clicking a module-bound control opens no menu. */
    void showContextMenu() {}

protected:
    /** A user change of a control whose attribute a writable macro holds
        moves the macro (normalised 0..1 times 127) and tells the host. */
    void updateMacroValue(double normalisedValue);

    /** The tag over the whole control; the controls call it when resized. */
    void resizeNumberTag();

    /** Gives the control the main controller's framework-wide look (it
        follows a script's global look from then on); without a controller
        the framework's own look. Controls call it when connected. */
    void installGlobalLookAndFeel(juce::Component& c);

private:
    struct AttributeWatcher;

    MacroControlBroadcaster* getMacroBroadcaster() const;
    MacroControlBroadcaster::MacroControlledParameterData* findEntry(int macroIndex) const;
    void removeFromProcessor();

    std::unique_ptr<AttributeWatcher> attributeWatcher;
    juce::SharedResourcePointer<GlobalRunaLookAndFeel> globalLookAndFeel;
    std::unique_ptr<juce::LookAndFeel> numberTagLookAndFeel;
    std::unique_ptr<NumberTag> numberTag;
    ModulationPopupData::Ptr modulationPopupData;
    juce::Identifier customAutomationId;
    bool canBeMidiLearned = true;
    int parameterIndex = -1;
    bool useUndoManager = true;
    juce::WeakReference<Processor> processor;
    int shownMacroIndex = -1;
    juce::String name;
    bool controlEnabled = true;
    juce::WeakReference<MacroControlBroadcaster> registeredBroadcaster;

    JUCE_DECLARE_NON_COPYABLE(MacroControlledObject)
};

} // namespace runa
