#include "ui/frontend/MacroControlledObject.h"

#include "frontend/MainController.h"
#include "modules/core/Processor.h"
#include "modules/synth/ModulatorSynthChain.h"

namespace runa
{

//==============================================================================
MacroControlledObject::UndoableControlEvent::UndoableControlEvent(Processor* p, int index, float oldV, float newV)
    : processor(p), parameterIndex(index), newValue(newV), oldValue(oldV)
{
}

bool MacroControlledObject::UndoableControlEvent::perform()
{
    if (auto* p = processor.get())
    {
        p->setAttribute(parameterIndex, newValue, dispatch::DispatchType::sendNotificationAsync);
        return true;
    }

    return false;
}

bool MacroControlledObject::UndoableControlEvent::undo()
{
    if (auto* p = processor.get())
    {
        p->setAttribute(parameterIndex, oldValue, dispatch::DispatchType::sendNotificationAsync);
        return true;
    }

    return false;
}

//==============================================================================
struct MacroControlledObject::AttributeWatcher : public Processor::AttributeListener
{
    AttributeWatcher(MacroControlledObject& o, Processor* p) : Processor::AttributeListener(p), owner(o) {}

    void onAttributeUpdate(Processor* p, std::uint16_t attributeIndex) override
    {
        if (p == owner.getProcessor() && (int)attributeIndex == owner.parameterIndex)
            owner.refreshFromProcessor(juce::sendNotificationSync);
    }

    MacroControlledObject& owner;
};

MacroControlledObject::MacroControlledObject() = default;

MacroControlledObject::~MacroControlledObject()
{
    removeFromProcessor();
}

void MacroControlledObject::removeFromProcessor()
{
    if (attributeWatcher != nullptr)
    {
        if (auto* p = attributeWatcher->getWatchedProcessor())
            p->removeAttributeListener(attributeWatcher.get());

        attributeWatcher.reset();
    }

    // the broadcaster is remembered, so the control leaves it even when the
    // module went first
    if (auto* b = registeredBroadcaster.get())
        b->removeMacroConnectionListener(this);

    registeredBroadcaster = nullptr;
}

MacroControlBroadcaster* MacroControlledObject::getMacroBroadcaster() const
{
    if (auto* p = processor.get())
        if (auto* mc = const_cast<Processor*>(p)->getMainController())
            return mc->getMainSynthChain();

    return nullptr;
}

Processor* MacroControlledObject::getProcessor() noexcept
{
    return processor.get();
}

const Processor* MacroControlledObject::getProcessor() const noexcept
{
    return processor.get();
}

void MacroControlledObject::connectToProcessor(Processor* p, int index, const juce::String& newName)
{
    removeFromProcessor();

    processor = p;
    name = newName;
    parameterIndex = index;

    if (p != nullptr && index != -1)
    {
        attributeWatcher = std::make_unique<AttributeWatcher>(*this, p);
        const auto attribute = (std::uint16_t)index;
        p->addAttributeListener(attributeWatcher.get(), &attribute, 1, dispatch::DispatchType::sendNotificationAsync);
    }

    if (auto* b = getMacroBroadcaster())
    {
        b->addMacroConnectionListener(this);
        registeredBroadcaster = b;
    }

    refreshFromProcessor(juce::sendNotificationSync);
}

void MacroControlledObject::macroConnectionUpdated(int macroIndex, Processor* p, int attributeIndex, bool wasAdded)
{
    // connections made on another thread (a preset loading) reach the
    // control later on the message thread, if it and the module still exist
    if (!juce::MessageManager::existsAndIsCurrentThread())
    {
        juce::WeakReference<MacroConnectionListener> safeThis(this);
        juce::WeakReference<Processor> safeProcessor(p);

        juce::MessageManager::callAsync(
            [safeThis, safeProcessor, macroIndex, attributeIndex, wasAdded]()
            {
                auto* processor = safeProcessor.get();

                if (auto* l = safeThis.get(); l != nullptr && processor != nullptr)
                    l->macroConnectionUpdated(macroIndex, processor, attributeIndex, wasAdded);
            });

        return;
    }

    if (p == nullptr || p != getProcessor() || attributeIndex != parameterIndex)
        return;

    // a custom automation slot of the same index is another control's
    if (auto* b = getMacroBroadcaster())
    {
        if (auto* macro = b->getMacroControlData(macroIndex))
        {
            // the connections may change on a loading thread meanwhile
            ReadWriteSpinLock::ScopedReadLock sl(macro->getConnectionLock());

            if (auto* entry = macro->getParameterWithProcessor(p, attributeIndex))
                if (entry->isCustomAutomation())
                    return;
        }
    }

    if (wasAdded)
        showMacroIndex(macroIndex);
    else
        hideMacroIndex();

    if (auto* c = dynamic_cast<juce::Component*>(this))
        c->repaint();

    refreshFromProcessor(juce::dontSendNotification);
}

void MacroControlledObject::showMacroIndex(int macroIndex)
{
    shownMacroIndex = macroIndex;
}

void MacroControlledObject::hideMacroIndex()
{
    shownMacroIndex = -1;
}

int MacroControlledObject::getMacroIndex() const
{
    auto* p = processor.get();
    auto* b = getMacroBroadcaster();

    if (p == nullptr || b == nullptr)
        return -1;

    const auto index = b->findMacroForAttribute(p, parameterIndex);
    return juce::isPositiveAndBelow(index, MacroControlBroadcaster::NumMacros) ? index : -1;
}

bool MacroControlledObject::isLockedByMacro() const
{
    if (!controlEnabled)
        return true;

    const auto macroIndex = getMacroIndex();

    if (macroIndex == -1)
        return false;

    if (auto* macro = getMacroBroadcaster()->getMacroControlData(macroIndex))
    {
        ReadWriteSpinLock::ScopedReadLock sl(macro->getConnectionLock());

        if (auto* entry = macro->getParameterWithProcessor(processor.get(), parameterIndex))
            return entry->isReadOnly();
    }

    // a macro holds it without an entry: read-only
    return true;
}

void MacroControlledObject::setAttributeWithUndo(float newValue, bool useCustomOldValue, float customOldValue)
{
    auto* p = processor.get();

    if (p == nullptr || parameterIndex == -1)
        return;

    auto* mc = p->getMainController();

    if (useUndoManager && mc != nullptr)
    {
        const auto oldValue = useCustomOldValue ? customOldValue : p->getAttribute(parameterIndex);
        mc->getControlUndoManager()->perform(new UndoableControlEvent(p, parameterIndex, oldValue, newValue));
    }
    else
    {
        p->setAttribute(parameterIndex, newValue, dispatch::DispatchType::dontSendNotification);
    }
}

} // namespace runa
