/*
 * Binds an interface control to one attribute of a module and keeps the two in step.
 * connectToProcessor drops the former registrations, watches the attribute, joins the macro
 * broadcaster and refreshes the control. From then on attribute changes arrive through the watcher
 * and macro assignments through macroConnectionUpdated, which moves to the message thread before
 * it touches the number tag. User changes leave through setAttributeWithUndo or, when a writable
 * macro entry holds the attribute, through updateMacroValue. The module and the broadcaster are
 * held weakly, so either may be deleted before the control.
 */
#include "ui/frontend/MacroControlledObject.h"

#include "frontend/MacroSettings.h"
#include "frontend/MainController.h"
#include "frontend/UserPresetHandler.h"
#include "modules/core/Processor.h"
#include "modules/synth/ModulatorSynthChain.h"
#include "scripting/graphics/ScriptedLookAndFeelLaf.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <type_traits>

namespace runa
{

//==============================================================================
MacroControlledObject::UndoableControlEvent::UndoableControlEvent(Processor* p, int index, float oldV, float newV)
    : processor(p), parameterIndex(index), newValue(newV), oldValue(oldV)
{
}

// Runs for the first change and again on a redo. A false return tells JUCE's UndoManager that the
// action failed, so an event whose module is gone is not recorded.
bool MacroControlledObject::UndoableControlEvent::perform()
{
    if (auto* p = processor.get())
    {
        // a drag that sent its values while moving has set this one already
        if (p->getAttribute(parameterIndex) != newValue)
            p->setAttribute(parameterIndex, newValue, dispatch::DispatchType::sendNotificationAsync);

        return true;
    }

    return false;
}

// Writes the old value without comparing first, unlike perform. With the module gone it returns
// false, on which JUCE's UndoManager clears its history.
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
        // The owner's module and index are read at the time of the call, so an update for anything
        // but the present binding is ignored.
        if (p == owner.getProcessor() && (int)attributeIndex == owner.parameterIndex)
            owner.refreshFromProcessor(juce::sendNotificationSync);
    }

    // A plain reference is enough, because the control owns the watcher and removeFromProcessor
    // unregisters it before destroying it.
    MacroControlledObject& owner;
};

//==============================================================================
MacroControlledObject::MacroControlledObject()
    : numberTag(std::make_unique<NumberTag>(3.0f, 14.0f, juce::Colour(0xff90ffb1)))
{
    // Hidden until a macro holds the attribute; hideMacroIndex takes a hidden tag to mean that
    // there is nothing to clear.
    numberTag->setVisible(false);
}

MacroControlledObject::~MacroControlledObject()
{
    // The registrations end first, while the members that the callbacks use still exist.
    removeFromProcessor();
    modulationPopupData = nullptr;
    // The tag goes before the look-and-feel it may be using, since a JUCE component points to its
    // look-and-feel without owning it.
    numberTag.reset();
    numberTagLookAndFeel.reset();
}

// Undoes what connectToProcessor registered. It can run with nothing registered, as for a control
// that was never bound, because both pointers are tested.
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

// The broadcaster is the controller's main synth chain, looked up anew on each call. The result is
// null while the control has no module or the module has no controller.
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
    // Assigning attributeWatcher below would destroy an old watcher, so that one must have left
    // its module by now.
    removeFromProcessor();

    processor = p;
    name = newName;
    parameterIndex = index;

    // With an index of -1 there is no attribute to watch, but the module is still kept and the
    // macro broadcaster still joined.
    if (p != nullptr && index != -1)
    {
        attributeWatcher = std::make_unique<AttributeWatcher>(*this, p);
        const auto attribute = (std::uint16_t)index;
        p->addAttributeListener(attributeWatcher.get(), &attribute, 1, dispatch::DispatchType::sendNotificationAsync);
    }

    if (p != nullptr)
    {
        if (auto* mc = p->getMainController())
        {
            // a script look may draw the tag; one that cannot would hide it
            using ScriptLaf = ScriptingObjects::ScriptedLookAndFeel::Laf;
            // The tag lets go of the scripted look before that look is deleted in the next line,
            // so it keeps no pointer to it.
            numberTag->useDefaultLookAndFeel();
            numberTagLookAndFeel.reset();

            if constexpr (std::is_base_of_v<NumberTag::LookAndFeelMethods, ScriptLaf>)
            {
                numberTagLookAndFeel = std::make_unique<ScriptLaf>(mc);

                // installed later, if the tag still exists (the tag goes before its look)
                juce::Component::SafePointer<NumberTag> tag(numberTag.get());
                juce::WeakReference<juce::LookAndFeel> laf(numberTagLookAndFeel.get());
                juce::MessageManager::callAsync(
                    [tag, laf]()
                    {
                        if (tag != nullptr && laf != nullptr)
                            tag->setLookAndFeel(laf.get());
                    });
            }
        }
    }

    if (auto* b = getMacroBroadcaster())
    {
        b->addMacroConnectionListener(this);
        registeredBroadcaster = b;
    }

    // Comes last, so that the concrete control reads from the new module and index.
    refreshFromProcessor(juce::sendNotificationSync);
}

void MacroControlledObject::connectToCustomAutomation(const juce::Identifier& id)
{
    // Stored first, because getMacroIndex and getAutomationIndex choose between the slot and the
    // attribute by whether this id is valid.
    customAutomationId = id;
    refreshFromProcessor(juce::sendNotificationSync);

    const auto index = getMacroIndex();

    if (index == -1 || getProcessor() == nullptr)
        hideMacroIndex();
    else
        showMacroIndex(index);
}

// Gives the index that macro entries are compared with. While there is no module or controller to
// look the slot up, it falls back to the attribute index even if the custom id is valid.
int MacroControlledObject::getAutomationIndex() const
{
    if (!customAutomationId.isValid())
        return parameterIndex;

    auto* p = processor.get();

    if (p == nullptr || p->getMainController() == nullptr)
        return parameterIndex;

    return p->getMainController()->getUserPresetHandler().getCustomAutomationIndex(customAutomationId.toString());
}

void MacroControlledObject::macroConnectionUpdated(int macroIndex, Processor* p, int attributeIndex, bool wasAdded)
{
    // connections made on another thread (a preset loading) reach the
    // control later on the message thread, if it and the module still exist
    if (!juce::MessageManager::existsAndIsCurrentThread())
    {
        juce::WeakReference<MacroConnectionListener> safeThis(this);
        juce::WeakReference<Processor> safeProcessor(p);

        // The forwarded call enters this same method again, passes the thread test this time and
        // does the work below.
        juce::MessageManager::callAsync(
            [safeThis, safeProcessor, macroIndex, attributeIndex, wasAdded]()
            {
                auto* processor = safeProcessor.get();

                if (auto* l = safeThis.get(); l != nullptr && processor != nullptr)
                    l->macroConnectionUpdated(macroIndex, processor, attributeIndex, wasAdded);
            });

        return;
    }

    // The index is that of an attribute or of a slot, so a control for attribute 3 and one for
    // slot 3 of the same module both get past this line. The kind of the entry separates them
    // below.
    if (p == nullptr || p != getProcessor() || attributeIndex != getAutomationIndex())
        return;

    // an attribute and a custom automation slot of the same index are
    // different controls' business
    if (auto* b = getMacroBroadcaster())
    {
        if (auto* macro = b->getMacroControlData(macroIndex))
        {
            // the connections may change on a loading thread meanwhile
            ReadWriteSpinLock::ScopedReadLock sl(macro->getConnectionLock());

            // If no entry is found, as can happen once a connection is removed, the test is
            // skipped and the update goes through.
            if (auto* entry = macro->getParameterWithProcessor(p, attributeIndex))
                if (entry->isCustomAutomation() != customAutomationId.isValid())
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
    // A repeated index does no work, so the control's colours are copied only when the number
    // changes or the tag was hidden in between.
    if (shownMacroIndex == macroIndex)
        return;

    numberTag->setNumber(macroIndex + 1);
    numberTag->setVisible(true);

    // This class is no component itself, hence the cast to the concrete control. With false,
    // findColour does not ask the parent components, so the colours come from the control or its
    // look-and-feel.
    if (auto* c = dynamic_cast<juce::Component*>(this))
        for (auto id : {bgColour, itemColour1, itemColour2, textColour})
            numberTag->setColour(id, c->findColour(id, false));

    numberTag->repaint();
    shownMacroIndex = macroIndex;
}

void MacroControlledObject::hideMacroIndex()
{
    if (!numberTag->isVisible())
        return;

    numberTag->setNumber(0);
    numberTag->setVisible(false);
    // Back to -1, so that showing the same macro again gets past the early return in
    // showMacroIndex.
    shownMacroIndex = -1;
}

void MacroControlledObject::installGlobalLookAndFeel(juce::Component& c)
{
    if (auto* p = processor.get())
        if (auto* mc = p->getMainController())
        {
            mc->applyGlobalLookAndFeel(c);
            return;
        }

    // The shared look lives at least as long as this object, which holds a SharedResourcePointer
    // to it.
    c.setLookAndFeel(&globalLookAndFeel.get());
}

void MacroControlledObject::resizeNumberTag()
{
    if (auto* c = dynamic_cast<juce::Component*>(this))
        numberTag->setBounds(c->getLocalBounds());
}

int MacroControlledObject::getMacroIndex() const
{
    auto* p = processor.get();
    auto* b = getMacroBroadcaster();

    if (p == nullptr || b == nullptr)
        return -1;

    // The two searches use different keys: a custom slot is found by its id alone, an attribute by
    // module and index.
    const auto index = customAutomationId.isValid() ? b->findMacroForCustomAutomation(customAutomationId)
                                                    : b->findMacroForAttribute(p, parameterIndex);
    // Anything outside 0 to NumMacros - 1 becomes -1, the one value that callers test for.
    return juce::isPositiveAndBelow(index, MacroControlBroadcaster::NumMacros) ? index : -1;
}

bool MacroControlledObject::isMacroParameterReadOnly() const
{
    const auto macroIndex = getMacroIndex();

    if (macroIndex == -1)
        return false;

    // getMacroIndex gives -1 without a broadcaster, so the pointer needs no test of its own here.
    if (auto* macro = getMacroBroadcaster()->getMacroControlData(macroIndex))
    {
        ReadWriteSpinLock::ScopedReadLock sl(macro->getConnectionLock());

        if (auto* entry =
                macro->getParameterWithProcessor(const_cast<Processor*>(processor.get()), getAutomationIndex()))
            return entry->isReadOnly();
    }

    // a macro holds it without an entry: read-only
    return true;
}

bool MacroControlledObject::isLockedByMacro() const
{
    if (!controlEnabled)
        return true;

    return isMacroParameterReadOnly();
}

bool MacroControlledObject::isTargetOfGlobalModulator() const
{
    // global modulator containers keep no parameter connections
    return false;
}

bool MacroControlledObject::assignToLearningMacro()
{
    auto* p = processor.get();
    auto* mc = p != nullptr ? p->getMainController() : nullptr;

    if (mc == nullptr)
        return false;

    const auto learnIndex = mc->getMacroSettings().getMacroIndexForLearnMode();

    if (learnIndex == -1)
        return false;

    // The connection names the module by its id and carries the concrete control's range and its
    // value converter as text.
    if (auto* b = getMacroBroadcaster())
        b->connectParameter(learnIndex, p->getId(), parameterIndex, name, getValueConverter().toCompactString(),
                            getControlRange(), true);

    return true;
}

void MacroControlledObject::updateMacroValue(double normalisedValue)
{
    auto* p = processor.get();
    auto* b = getMacroBroadcaster();

    // a control without a usable range moves no macro
    if (p == nullptr || b == nullptr || !std::isfinite(normalisedValue))
        return;

    const auto macroIndex = b->findMacroForAttribute(p, parameterIndex);
    auto* macro = b->getMacroControlData(macroIndex);

    if (macro == nullptr)
        return;

    {
        // The inner scope ends the read lock before setValue, which therefore runs without it.
        ReadWriteSpinLock::ScopedReadLock sl(macro->getConnectionLock());
        auto* entry = macro->getParameterWithProcessor(p, parameterIndex);

        if (entry == nullptr || entry->isReadOnly())
            return;
    }

    // Scales 0..1 to 0..127 without rounding, so 0.5 sets the macro to 63.5.
    macro->setValue((float)(normalisedValue * 127.0));

    if (auto* owner = b->getOwnerProcessor())
        owner->sendChangeMessage(1, dispatch::DispatchType::sendNotificationAsync);

    // If the controller is not an audio processor the cast gives null and no host is told.
    if (auto* host = dynamic_cast<juce::AudioProcessor*>(p->getMainController()))
        host->updateHostDisplay();
}

void MacroControlledObject::setAttributeWithUndo(float newValue, bool useCustomOldValue, float customOldValue)
{
    auto* p = processor.get();

    if (p == nullptr || parameterIndex == -1)
        return;

    auto* mc = p->getMainController();

    if (useUndoManager && mc != nullptr)
    {
        // A drag that wrote its values while moving has to pass its starting value. After a drag
        // from 0.2 to 0.8 the attribute already reads 0.8, and an undo step built from that would
        // change nothing.
        const auto oldValue = useCustomOldValue ? customOldValue : p->getAttribute(parameterIndex);
        // The undo manager takes ownership of the event and calls its perform at once, which is
        // what sets the attribute.
        mc->getControlUndoManager()->perform(new UndoableControlEvent(p, parameterIndex, oldValue, newValue));
    }
    else
    {
        p->setAttribute(parameterIndex, newValue, dispatch::DispatchType::dontSendNotification);
    }
}

} // namespace runa
