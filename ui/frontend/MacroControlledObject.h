#pragma once

#include "core/dispatch/Listener.h"
#include "frontend/MacroControlBroadcaster.h"
#include "ui/frontend/ValueDisplayConverter.h"

#include <juce_data_structures/juce_data_structures.h>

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

    MacroControlledObject();
    ~MacroControlledObject() override;

    void macroConnectionUpdated(int macroIndex, Processor* p, int attributeIndex, bool wasAdded) override;

    /** Binds the control; an index of -1 binds to no attribute. Subclasses
        extend it and call this first. Ends with a synchronous refresh. */
    virtual void connectToProcessor(Processor* p, int parameterIndex, const juce::String& name);

    /** Remembers the macro that holds the attribute (-1 after hiding);
        controls that draw the macro's number override these. */
    virtual void showMacroIndex(int macroIndex);
    virtual void hideMacroIndex();

    /** Reads the attribute and shows it. */
    virtual void refreshFromProcessor(juce::NotificationType n) = 0;

    /** The attribute's range as a macro scales it. */
    virtual juce::NormalisableRange<double> getControlRange() const = 0;

    /** How a macro or MIDI learn shows the value as text. */
    virtual ValueDisplayConverter getValueDisplayConverter() const = 0;

    /** Writes a user change: through an undoable event of the controller's
        undo manager (old value: the custom one or the attribute's current
        value), or, without undo, silently. */
    void setAttributeWithUndo(float newValue, bool useCustomOldValue = false, float customOldValue = 0.0f);

    Processor* getProcessor() noexcept;
    const Processor* getProcessor() const noexcept;

    int getAutomationIndex() const noexcept { return parameterIndex; }
    const juce::String& getName() const noexcept { return name; }

    /** The macro that holds the attribute, or -1. */
    int getMacroIndex() const;

    /** True for a disabled control, and for an attribute a macro holds
        read-only. */
    bool isLockedByMacro() const;

    int getShownMacroIndex() const noexcept { return shownMacroIndex; }

    void setUseUndoManager(bool shouldUse) noexcept { useUndoManager = shouldUse; }
    void setControlEnabled(bool shouldBeEnabled) noexcept { controlEnabled = shouldBeEnabled; }
    bool isControlEnabled() const noexcept { return controlEnabled; }

    /** Right-clicking a module-bound control opens no menu. */
    void showContextMenu() {}

private:
    struct AttributeWatcher;

    MacroControlBroadcaster* getMacroBroadcaster() const;
    void removeFromProcessor();

    std::unique_ptr<AttributeWatcher> attributeWatcher;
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
