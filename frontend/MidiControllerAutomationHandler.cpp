#include "frontend/MidiControllerAutomationHandler.h"

#include "core/events/RunaEvent.h"
#include "frontend/AutomationRange.h"
#include "frontend/CustomAutomationData.h"
#include "frontend/KillStateHandler.h"
#include "frontend/LockFreeDispatcher.h"
#include "frontend/LockHelpers.h"
#include "frontend/MacroControlBroadcaster.h"
#include "frontend/MainController.h"
#include "frontend/UserPresetHandler.h"
#include "modules/core/Processor.h"
#include "modules/synth/ModulatorSynthChain.h"

namespace runa
{

namespace midiautomation_detail
{
struct Ids
{
    const juce::Identifier midiAutomation{"MidiAutomation"};
    const juce::Identifier controller{"Controller"};
    const juce::Identifier processor{"Processor"};
    const juce::Identifier macroIndex{"MacroIndex"};
    const juce::Identifier start{"Start"};
    const juce::Identifier end{"End"};
    const juce::Identifier fullStart{"FullStart"};
    const juce::Identifier fullEnd{"FullEnd"};
    const juce::Identifier skew{"Skew"};
    const juce::Identifier interval{"Interval"};
    const juce::Identifier converter{"Converter"};
    const juce::Identifier attribute{"Attribute"};
    const juce::Identifier inverted{"Inverted"};
    const juce::Identifier mpeData{"MPEData"};
    const juce::Identifier enabled{"Enabled"};
};

const Ids& ids()
{
    static const Ids i;
    return i;
}

Processor* findInMasterChain(MainController* mc, const juce::String& processorId)
{
    if (mc == nullptr || processorId.isEmpty())
        return nullptr;

    return MacroControlBroadcaster::findProcessorInSubtree(mc->getMainSynthChain(), processorId);
}

bool isPlainInteger(const juce::String& t)
{
    const auto digits = t.startsWithChar('-') ? t.substring(1) : t;
    return digits.isNotEmpty() && digits.containsOnly("0123456789");
}
} // namespace midiautomation_detail

//==============================================================================
MidiControllerAutomationHandler::AutomationData::AutomationData() = default;

bool MidiControllerAutomationHandler::AutomationData::operator==(const AutomationData& other) const noexcept
{
    return processor.get() == other.processor.get() && attribute == other.attribute;
}

void MidiControllerAutomationHandler::AutomationData::clear()
{
    processor = nullptr;
    attribute = -1;
    parameterRange = {};
    fullRange = {};
    macroIndex = -1;
    ccNumber = -1;
    inverted = false;
    used = false;
    converter = {};
}

juce::ValueTree MidiControllerAutomationHandler::AutomationData::saveToValueTree() const
{
    const auto& i = midiautomation_detail::ids();
    juce::ValueTree v(i.controller);

    v.setProperty(i.controller, ccNumber, nullptr);
    v.setProperty(i.processor, processor != nullptr ? processor->getId() : juce::String(), nullptr);
    v.setProperty(i.macroIndex, macroIndex, nullptr);
    v.setProperty(i.start, parameterRange.start, nullptr);
    v.setProperty(i.end, parameterRange.end, nullptr);
    v.setProperty(i.fullStart, fullRange.start, nullptr);
    v.setProperty(i.fullEnd, fullRange.end, nullptr);
    v.setProperty(i.skew, parameterRange.skew, nullptr);
    v.setProperty(i.interval, parameterRange.interval, nullptr);
    v.setProperty(i.converter, converter, nullptr);

    juce::String attributeText;

    if (auto slot = mc != nullptr ? mc->getUserPresetHandler().getCustomAutomationData(attribute) : nullptr)
        attributeText = slot->getId();
    else if (processor != nullptr)
        attributeText = processor->getParameterId(attribute).toString();

    v.setProperty(i.attribute, attributeText, nullptr);
    v.setProperty(i.inverted, inverted, nullptr);
    return v;
}

void MidiControllerAutomationHandler::AutomationData::loadFromValueTree(const juce::ValueTree& v)
{
    const auto& i = midiautomation_detail::ids();

    ccNumber = v.getProperty(i.controller, 1);
    processor = midiautomation_detail::findInMasterChain(mc, v.getProperty(i.processor).toString());
    macroIndex = v.getProperty(i.macroIndex, 0);

    const auto t = v.getProperty(i.attribute, juce::String(attribute)).toString();

    if (midiautomation_detail::isPlainInteger(t))
    {
        attribute = t.getIntValue();
    }
    else if (auto* p = processor.get())
    {
        // a name: a parameter of the module, or a custom automation slot
        auto& handler = mc->getUserPresetHandler();

        if (handler.getNumCustomAutomationData() == 0)
        {
            for (int pi = 0; pi < p->getNumParameters(); ++pi)
            {
                if (p->getParameterId(pi).toString() == t)
                {
                    attribute = pi;
                    break;
                }
            }
        }
        else if (t.isNotEmpty())
        {
            const int slotIndex = handler.getCustomAutomationIndex(t);

            if (slotIndex != -1)
                attribute = slotIndex;
        }
    }

    const double start = v.getProperty(i.start, 0.0);
    const double end = v.getProperty(i.end, 0.0);
    const double fullStart = v.getProperty(i.fullStart, start);
    const double fullEnd = v.getProperty(i.fullEnd, end);
    const double skew = v.getProperty(i.skew, parameterRange.skew);
    const double interval = v.getProperty(i.interval, parameterRange.interval);

    parameterRange = makeAutomationRange(start, end, interval, skew);
    fullRange = makeAutomationRange(fullStart, fullEnd, interval, skew);

    converter = v.getProperty(i.converter, juce::String()).toString();
    used = true;
    inverted = v.getProperty(i.inverted, false);
}

//==============================================================================
MidiControllerAutomationHandler::MidiControllerAutomationHandler(MainController* mainController)
    : mc(mainController), mpeData(mainController)
{
    clear(juce::sendNotification);
}

MidiControllerAutomationHandler::~MidiControllerAutomationHandler()
{
    cancelPendingChangeMessage();
}

juce::ValueTree MidiControllerAutomationHandler::saveToValueTree() const
{
    if (pendingState.isValid())
        return pendingState;

    juce::ValueTree v(midiautomation_detail::ids().midiAutomation);

    for (const auto& list : automationData)
        for (const auto& a : list)
            if (a.used && a.processor != nullptr)
                v.appendChild(a.saveToValueTree(), nullptr);

    return v;
}

void MidiControllerAutomationHandler::loadFromValueTree(const juce::ValueTree& v)
{
    if (!v.hasType(midiautomation_detail::ids().midiAutomation))
        return;

    clear(juce::sendNotification);

    {
        LockHelpers::SafeLock sl(mc, LockHelpers::Type::AudioLock);

        if (sl.isRefused())
            return;

        for (const auto& child : v)
        {
            const int number = child.getProperty(midiautomation_detail::ids().controller, 1);

            // the assignments are indexed by controller number
            if (!juce::isPositiveAndBelow(number, NumControllers))
                continue;

            AutomationData a;
            a.mc = mc;
            a.loadFromValueTree(child);

            auto& list = automationData[static_cast<size_t>(number)];

            if (std::find(list.begin(), list.end(), a) == list.end())
                list.push_back(a);
        }
    }

    sendChangeMessage();
    refreshUsedState();
}

void MidiControllerAutomationHandler::restorePendingState()
{
    if (pendingState.isValid())
    {
        // the pending tree must not answer the save that the restore is for
        auto v = pendingState;
        pendingState = {};
        loadFromValueTree(v);
    }
}

bool MidiControllerAutomationHandler::applyControllerEvent(const RunaEvent& e)
{
    const int number = e.getControllerNumber();

    if (!juce::isPositiveAndBelow(number, NumControllers))
        return false;

    bool consumed = false;

    for (auto& a : automationData[static_cast<size_t>(number)])
    {
        if (!a.used || a.processor == nullptr)
            continue;

        double n = static_cast<double>(e.getValue()) / 127.0;

        if (a.inverted)
            n = 1.0 - n;

        n = juce::jlimit(0.0, 1.0, n);

        const auto v = static_cast<float>(a.parameterRange.snapToLegalValue(a.parameterRange.convertFrom0to1(n)));

        if (a.macroIndex == -1)
        {
            if (v != a.lastValue)
            {
                auto& handler = mc->getUserPresetHandler();

                if (handler.isUsingCustomUserPresetModel())
                {
                    if (auto slot = handler.getCustomAutomationData(a.attribute))
                        slot->call(v, juce::sendNotificationSync);
                }
                else if (a.attribute != -1)
                {
                    a.processor->setAttribute(a.attribute, v, dispatch::DispatchType::sendNotificationAsync);
                }

                a.lastValue = v;
            }
        }
        else if (auto* chain = mc->getMainSynthChain())
        {
            if (auto* macro = chain->getMacroControlData(a.macroIndex))
            {
                macro->setValue(static_cast<float>(e.getValue()));
                chain->sendChangeMessage(1, dispatch::DispatchType::sendNotificationAsync);
            }
        }

        consumed = consumed || consumeAutomatedControllers;
    }

    return consumed;
}

void MidiControllerAutomationHandler::removeAssignment(Processor* p, int attribute, juce::NotificationType n)
{
    {
        LockHelpers::SafeLock sl(mc, LockHelpers::Type::AudioLock);

        if (sl.isRefused())
            return;

        for (auto& list : automationData)
        {
            list.erase(std::remove_if(list.begin(), list.end(),
                                      [&](const AutomationData& a)
                                      { return a.processor.get() == p && a.attribute == attribute; }),
                       list.end());
        }
    }

    refreshUsedState();
    sendAssignmentChange(n);
}

void MidiControllerAutomationHandler::clear(juce::NotificationType n)
{
    {
        LockHelpers::SafeLock sl(mc, LockHelpers::Type::AudioLock);

        if (sl.isRefused())
            return;

        for (auto& list : automationData)
            list.clear();

        learningData.clear();
        anyUsed.store(false);
    }

    sendAssignmentChange(n);
}

void MidiControllerAutomationHandler::refreshUsedState()
{
    LockHelpers::SafeLock sl(mc, LockHelpers::Type::AudioLock);

    if (sl.isRefused())
        return;

    bool used = false;

    for (const auto& list : automationData)
        for (const auto& a : list)
            used = used || a.used;

    anyUsed.store(used);
}

int MidiControllerAutomationHandler::getControllerForParameter(const Processor* p, int attribute) const
{
    for (int c = 0; c < NumControllers; ++c)
        for (const auto& a : automationData[static_cast<size_t>(c)])
            if (a.processor.get() == p && a.attribute == attribute)
                return c;

    return -1;
}

int MidiControllerAutomationHandler::getNumAssignments() const
{
    int n = 0;

    for (const auto& list : automationData)
        n += static_cast<int>(list.size());

    return n;
}

MidiControllerAutomationHandler::AutomationData* MidiControllerAutomationHandler::getDataAt(int index)
{
    if (index < 0)
        return nullptr;

    for (auto& list : automationData)
    {
        if (index < static_cast<int>(list.size()))
            return &list[static_cast<size_t>(index)];

        index -= static_cast<int>(list.size());
    }

    return nullptr;
}

MidiControllerAutomationHandler::AutomationData MidiControllerAutomationHandler::getDataFromIndex(int index) const
{
    if (auto* a = const_cast<MidiControllerAutomationHandler*>(this)->getDataAt(index))
        return *a;

    return {};
}

void MidiControllerAutomationHandler::setParameterRangeAt(int index, juce::NormalisableRange<double> range)
{
    if (auto* a = getDataAt(index))
        a->parameterRange = range;
}

bool MidiControllerAutomationHandler::setInvertedAt(int index, bool shouldBeInverted)
{
    if (auto* a = getDataAt(index))
    {
        a->inverted = shouldBeInverted;
        return true;
    }

    return false;
}

void MidiControllerAutomationHandler::beginLearning(Processor* p, int attribute, juce::NormalisableRange<double> range,
                                                    const juce::String& converter, int macroIndex)
{
    const juce::ScopedLock sl(mc->getLock());

    learningData.processor = p;
    learningData.attribute = attribute;
    learningData.parameterRange = range;
    learningData.fullRange = range;
    learningData.macroIndex = macroIndex;
    learningData.converter = converter;
    learningData.mc = mc;
    learningData.used = true;
}

bool MidiControllerAutomationHandler::isLearning() const
{
    return learningData.used;
}

bool MidiControllerAutomationHandler::isLearningTarget(const Processor* p, int attribute) const
{
    return learningData.processor.get() == p && learningData.attribute == attribute;
}

void MidiControllerAutomationHandler::cancelLearning()
{
    const juce::ScopedLock sl(mc->getLock());
    learningData.clear();
}

void MidiControllerAutomationHandler::assignController(int controllerNumber, juce::NotificationType n)
{
    if (!juce::isPositiveAndBelow(controllerNumber, NumControllers))
        return;

    {
        const juce::ScopedLock sl(mc->getLock());

        learningData.ccNumber = controllerNumber;
        auto& list = automationData[static_cast<size_t>(controllerNumber)];

        if (exclusiveMode)
        {
            list.clear();
            list.push_back(learningData);
        }
        else if (std::find(list.begin(), list.end(), learningData) == list.end())
        {
            list.push_back(learningData);
        }

        learningData.clear();
        anyUsed.store(true);
    }

    sendAssignmentChange(n);
}

void MidiControllerAutomationHandler::sendAssignmentChange(juce::NotificationType n)
{
    if (n != juce::dontSendNotification)
        sendChangeMessage();
}

//==============================================================================
MidiControllerAutomationHandler::MPEData::Listener::~Listener()
{
    masterReference.clear();
}

MidiControllerAutomationHandler::MPEData::MPEData(MainController* mainController) : ControlledObject(mainController) {}

MidiControllerAutomationHandler::MPEData::~MPEData()
{
    masterReference.clear();
}

template <typename F>
void MidiControllerAutomationHandler::MPEData::callListeners(F&& f)
{
    const juce::ScopedLock sl(listenerLock);

    for (int i = 0; i < listeners.size();)
    {
        if (auto* l = listeners.getReference(i).get())
        {
            f(*l);
            ++i;
        }
        else
        {
            listeners.remove(i);
        }
    }
}

void MidiControllerAutomationHandler::MPEData::setMpeEnabled(bool shouldBeEnabled)
{
    // The slide and bend centre messages go to the keyboard state once the
    // controller has one.

    if (mpeEnabled.exchange(shouldBeEnabled) != shouldBeEnabled)
        callListeners([shouldBeEnabled](Listener& l) { l.onMpeModeChange(shouldBeEnabled); });
}

void MidiControllerAutomationHandler::MPEData::addListener(Listener* l)
{
    if (l == nullptr)
        return;

    {
        const juce::ScopedLock sl(listenerLock);

        bool present = false;

        for (const auto& r : listeners)
            present = present || r.get() == l;

        if (!present)
            listeners.add(l);
    }

    l->onMpeModeChange(isMpeEnabled());
}

void MidiControllerAutomationHandler::MPEData::removeListener(Listener* l)
{
    const juce::ScopedLock sl(listenerLock);

    for (int i = listeners.size(); --i >= 0;)
        if (listeners.getReference(i).get() == l)
            listeners.remove(i);
}

void MidiControllerAutomationHandler::MPEData::notifyModulatorListChange()
{
    callListeners([](Listener& l) { l.onModulatorListChange(); });
}

juce::String MidiControllerAutomationHandler::MPEData::makeDisplayName(const juce::String& id)
{
    const auto stripped = id.replace("MPE", "");
    juce::String result;
    juce::juce_wchar previous = 0;

    for (auto p = stripped.getCharPointer(); !p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (previous != 0 && juce::CharacterFunctions::isUpperCase(c) &&
            !juce::CharacterFunctions::isUpperCase(previous))
            result << ' ';

        result << juce::String::charToString(c);
        previous = c;
    }

    return result;
}

juce::ValueTree MidiControllerAutomationHandler::MPEData::saveToValueTree() const
{
    juce::ValueTree v(midiautomation_detail::ids().mpeData);
    v.setProperty(midiautomation_detail::ids().enabled, isMpeEnabled(), nullptr);

    // connected MPE modulators add their state here once that module type
    // exists
    return v;
}

void MidiControllerAutomationHandler::MPEData::loadFromValueTree(const juce::ValueTree& v)
{
    pendingData = v.createCopy();

    auto* mc = getMainController();
    juce::WeakReference<MPEData> safeThis(this);

    mc->getKillStateHandler().killVoicesAndCall(
        mc->getMainSynthChain(),
        [safeThis](Processor*)
        {
            if (auto* d = safeThis.get())
                d->applyPendingData();

            return SafeFunctionCall::done;
        },
        ThreadRole::SampleLoadingThread);
}

void MidiControllerAutomationHandler::MPEData::applyPendingData()
{
    disconnectAll();
    setMpeEnabled(pendingData.getProperty(midiautomation_detail::ids().enabled, false));

    // children name MPE modulators of the tree; without that module type
    // there is nothing to reconnect

    postNotification(nullptr, NotificationKind::DataRestored);
}

void MidiControllerAutomationHandler::MPEData::resetUserPresetState()
{
    disconnectAll();
    mpeEnabled.store(false);
    postNotification(nullptr, NotificationKind::ModeChanged);
}

void MidiControllerAutomationHandler::MPEData::disconnectAll()
{
    // nothing is connected while no MPE modulator type exists
}

void MidiControllerAutomationHandler::MPEData::postNotification(MPEModulator* m, NotificationKind kind)
{
    // kinds 1 and 2 name a modulator, and none can exist yet
    if (m != nullptr || kind == NotificationKind::ModulatorConnected || kind == NotificationKind::ModulatorDisconnected)
        return;

    getMainController()->getLockFreeDispatcher().callOnMessageThreadOutsideSuspension(
        this,
        [kind](Dispatchable* target)
        {
            auto* d = static_cast<MPEData*>(target);

            d->callListeners(
                [d, kind](Listener& l)
                {
                    if (kind == NotificationKind::ModeChanged)
                        l.onMpeModeChange(d->isMpeEnabled());
                    else
                        l.onMpeDataRestored();
                });

            return Dispatchable::Status::OK;
        });
}

} // namespace runa
