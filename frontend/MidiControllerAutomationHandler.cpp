/*
 * Routes MIDI controllers to module parameters, custom automation slots or macros, and manages the
 * modulators connected for MPE. filterMidiBuffer walks each MIDI block, completes or notes a
 * running learning, hands controllers to applyControllerEvent and drops the messages that were
 * consumed. Assignments sit in one list per controller number; edits take the main controller's
 * lock, while atomic flags let the MIDI path return early without it. beginLearning must store a
 * target before a controller can be assigned to it. The MPE part tells listeners about connections
 * through the message thread and applies a restored state in a job on the sample loading thread.
 */
#include "frontend/MidiControllerAutomationHandler.h"

#include "core/events/RunaEvent.h"
#include "core/util/CamelCase.h"
#include "core/util/FloatSanitizers.h"
#include "core/util/StoredNumber.h"
#include "frontend/AutomationRange.h"
#include "frontend/CustomAutomationData.h"
#include "frontend/KillStateHandler.h"
#include "frontend/LockFreeDispatcher.h"
#include "frontend/LockHelpers.h"
#include "frontend/MacroControlBroadcaster.h"
#include "frontend/MainController.h"
#include "frontend/UserPresetHandler.h"
#include "modules/core/Processor.h"
#include "modules/core/ProcessorIterator.h"
#include "modules/modulators/MPEModulator.h"
#include "modules/synth/ModulatorSynthChain.h"

#include <limits>

namespace runa
{

namespace midiautomation_detail
{
// The keys of the stored trees, shared by saving and loading. Changing a string here means that
// states saved before no longer deliver that value. "Controller" is both the type of a child tree
// and the name of the property with its number.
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

// A function-local static: the identifiers are built once, at the first call, and that
// construction is thread-safe in C++. Later calls just return the reference.
const Ids& ids()
{
    static const Ids i;
    return i;
}

// Saving writes an empty processor id for an assignment without a module, so an empty id is
// answered with null before any search.
Processor* findInMasterChain(MainController* mc, const juce::String& processorId)
{
    if (mc == nullptr || processorId.isEmpty())
        return nullptr;

    return MacroControlBroadcaster::findProcessorInSubtree(mc->getMainSynthChain(), processorId);
}

/** The "Controller" property (default 1), or -1 when it is no number from
    0 to 127. Checked before converting, so that no out-of-range double is
    narrowed. */
int readControllerNumber(const juce::ValueTree& child)
{
    // A missing property gives controller 1, while a present one of the wrong type is rejected
    // below instead of falling back to 1.
    const auto raw = child.getProperty(ids().controller, 1);

    if (!(raw.isInt() || raw.isInt64() || raw.isDouble() || raw.isBool() || raw.isString()))
        return -1;

    const auto d = static_cast<double>(raw);

    // Written as a negated range test so that NaN, for which both comparisons are false, is
    // rejected too. 127.5 passes and is truncated to 127 below, whereas 128 and -0.5 give -1.
    if (!(d >= 0.0 && d < 128.0))
        return -1;

    return static_cast<int>(d);
}

// Decides whether a stored attribute is an index or a name. "12" and "-5" count as integers; "-",
// "+3", "1.5" and the empty text do not. The length is not limited here, so the caller has to
// check the range.
bool isPlainInteger(const juce::String& t)
{
    const auto digits = t.startsWithChar('-') ? t.substring(1) : t;
    return digits.isNotEmpty() && digits.containsOnly("0123456789");
}
} // namespace midiautomation_detail

//==============================================================================
MidiControllerAutomationHandler::AutomationData::AutomationData() = default;

// Two assignments are equal when they drive the same attribute of the same module. Range,
// inversion, converter and macro index are ignored, so the duplicate checks with std::find keep
// the entry that is already in the list even if the new one differs in those.
bool MidiControllerAutomationHandler::AutomationData::operator==(const AutomationData& other) const noexcept
{
    return processor.get() == other.processor.get() && attribute == other.attribute;
}

// Returns the entry to the unassigned state, with -1 for the attribute, the macro and the
// controller. The mc pointer is left alone, and so is lastValue.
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

// Writes the attribute as the id of its slot or parameter, not as a number; loadFromValueTree
// turns the id back into an index. The converter and both ranges are stored beside it, but skew
// and interval only once, taken from the parameter range.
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

    // Custom slots are asked first: if the index names a slot as well as a module parameter, the
    // slot's id is stored. With neither a slot nor a module the text stays empty.
    if (auto slot = mc != nullptr ? mc->getUserPresetHandler().getCustomAutomationData(attribute) : nullptr)
        attributeText = slot->getId();
    else if (processor != nullptr)
        attributeText = processor->getParameterId(attribute).toString();

    v.setProperty(i.attribute, attributeText, nullptr);
    v.setProperty(i.inverted, inverted, nullptr);
    return v;
}

// The caller must set mc first, because both the module and the custom slots are looked up through
// it. The module is resolved before the attribute, since a parameter name can be matched only
// against a known module.
void MidiControllerAutomationHandler::AutomationData::loadFromValueTree(const juce::ValueTree& v)
{
    const auto& i = midiautomation_detail::ids();

    ccNumber = midiautomation_detail::readControllerNumber(v);
    processor = midiautomation_detail::findInMasterChain(mc, v.getProperty(i.processor).toString());
    macroIndex = FloatSanitizers::toClampedInt(static_cast<double>(v.getProperty(i.macroIndex, 0)),
                                               std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 0);

    // The default is the current attribute as text, so a tree without the property passes through
    // the integer branch and keeps a valid index unchanged.
    const auto t = v.getProperty(i.attribute, juce::String(attribute)).toString();

    if (midiautomation_detail::isPlainInteger(t))
    {
        // an index that fits no attribute slot is none
        const auto index = StoredNumber::toInt64(t);
        attribute = index >= 0 && index <= std::numeric_limits<int>::max() ? static_cast<int>(index) : -1;
    }
    else if (auto* p = processor.get())
    {
        // a name: a parameter of the module, or a custom automation slot
        auto& handler = mc->getUserPresetHandler();

        // Names are matched against module parameters only while no custom slots exist; otherwise
        // only slots are searched. A name that matches nothing leaves the attribute at its
        // previous value.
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
    // Without a stored full range, the start and end of the parameter range stand in for it, so
    // both ranges come out equal.
    const double fullStart = v.getProperty(i.fullStart, start);
    const double fullEnd = v.getProperty(i.fullEnd, end);
    const double skew = v.getProperty(i.skew, parameterRange.skew);
    const double interval = v.getProperty(i.interval, parameterRange.interval);

    parameterRange = makeAutomationRange(start, end, interval, skew);
    fullRange = makeAutomationRange(fullStart, fullEnd, interval, skew);

    converter = v.getProperty(i.converter, juce::String()).toString();
    // Set even when the module was not found. Such an entry stays in its list, but
    // applyControllerEvent and the saving both skip it because its processor is null.
    used = true;
    inverted = v.getProperty(i.inverted, false);
}

//==============================================================================
MidiControllerAutomationHandler::MidiControllerAutomationHandler(MainController* mainController)
    : mc(mainController), mpeData(mainController),
      learnCompletion(*this, mainController != nullptr ? mainController->getGlobalUIUpdater() : nullptr)
{
    // Room is taken up front because filterMidiBuffer does not enlarge this buffer on the audio
    // thread.
    scratchBuffer.ensureSize(ScratchBufferBytes);
    clear(juce::sendNotification);
}

MidiControllerAutomationHandler::~MidiControllerAutomationHandler()
{
    cancelPendingChangeMessage();
}

MidiControllerAutomationHandler::LearnCompletion::LearnCompletion(MidiControllerAutomationHandler& owner,
                                                                  PooledUIUpdater* updater)
    : parent(owner)
{
    // the weak reference a post queues is made here, not on the audio thread
    const juce::WeakReference<PooledUIUpdater::Broadcaster> prepared(this);
    juce::ignoreUnused(prepared);

    // The object is broadcaster and listener in one: a change posted from the audio thread comes
    // back to this same object by way of the updater.
    setUpdater(updater);
    addListener(this);
}

MidiControllerAutomationHandler::LearnCompletion::~LearnCompletion()
{
    removeListener(this);
}

// Finishes a learning whose controller arrived on the audio thread. The exchange takes the number
// and frees the slot in one step, so a number is handled once and the next controller can be
// noted. If the learning was cancelled in between, the number is dropped.
void MidiControllerAutomationHandler::completeNotedLearning()
{
    const int number = notedController.exchange(-1);

    if (number >= 0 && isLearning())
        assignController(number, juce::sendNotification);
}

juce::ValueTree MidiControllerAutomationHandler::saveToValueTree() const
{
    // While a state is still waiting to be restored, the lists do not reflect it yet, so the
    // waiting tree itself is the answer.
    if (pendingState.isValid())
        return pendingState;

    juce::ValueTree v(midiautomation_detail::ids().midiAutomation);

    // a preset load or a learning may change the lists meanwhile
    const LockHelpers::SafeLock sl(mc, LockHelpers::Type::AudioLock);

    // an empty tree would be saved as the state and clear every assignment on restore
    if (sl.isRefused())
        return {};

    // Entries whose module no longer exists are left out, so they vanish from the state with the
    // next save.
    for (const auto& list : automationData)
        for (const auto& a : list)
            if (a.used && a.processor != nullptr)
                v.appendChild(a.saveToValueTree(), nullptr);

    return v;
}

// Replaces all assignments by those in the tree. A tree of another type is refused before anything
// is cleared, so the present assignments survive it. Clearing also ends a running learning.
void MidiControllerAutomationHandler::loadFromValueTree(const juce::ValueTree& v)
{
    if (!v.hasType(midiautomation_detail::ids().midiAutomation))
        return;

    clear(juce::sendNotification);

    {
        // The scope ends before listeners are told, so a synchronous callback does not run under
        // this lock.
        LockHelpers::SafeLock sl(mc, LockHelpers::Type::AudioLock);

        if (sl.isRefused())
            return;

        for (const auto& child : v)
        {
            const int number = midiautomation_detail::readControllerNumber(child);

            // the assignments are indexed by controller number: others are
            // skipped
            if (number < 0)
                continue;

            AutomationData a;
            // Must come before loading, which reaches the module and the custom slots through this
            // pointer.
            a.mc = mc;
            a.loadFromValueTree(child);

            auto& list = automationData[static_cast<size_t>(number)];

            // When a tree names the same module and attribute twice under one controller, the
            // first child wins. The same parameter under two different controllers is kept twice,
            // because each list is checked on its own.
            if (std::find(list.begin(), list.end(), a) == list.end())
                list.push_back(a);
        }
    }

    // listeners hear of an internal preset load before it ends
    if (mc->getUserPresetHandler().isInternalPresetLoad())
        sendSynchronousChangeMessage();
    else
        sendChangeMessage();

    // The earlier clear reset anyUsed, and with it false filterMidiBuffer returns at once unless a
    // learning runs. Without this step the restored assignments would not react.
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

// Applies one controller event to every assignment of its number and returns whether the message
// should be removed from the MIDI stream. It takes no lock itself and runs within
// filterMidiBuffer, which is why edits of the lists take the audio lock.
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

        // For a linear range from 0 to 100 with interval 1, value 32 becomes 0.252, then 25.2, and
        // snaps to 25. Inverted, it becomes 0.748, then 74.8, and snaps to 75.
        double n = static_cast<double>(e.getValue()) / 127.0;

        if (a.inverted)
            n = 1.0 - n;

        n = juce::jlimit(0.0, 1.0, n);

        auto v = static_cast<float>(a.parameterRange.snapToLegalValue(a.parameterRange.convertFrom0to1(n)));

        // a broken stored range must not reach the module as NaN
        FloatSanitizers::sanitizeFloatNumber(v);

        // A macro index of -1 means that the controller drives the attribute directly; any other
        // index goes to a macro of the main chain.
        if (a.macroIndex == -1)
        {
            // Compared after snapping, so neighbouring controller values that land on the same
            // step are sent once. With a range of 0 to 100 and interval 10, values 32 and 33 both
            // give 30 and the second is skipped.
            if (v != a.lastValue)
            {
                auto& handler = mc->getUserPresetHandler();

                // The meaning of the attribute depends on the preset model: an index of a custom
                // slot here, a parameter index of the module in the other branch.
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
                // The macro receives the raw controller value from 0 to 127. The range and
                // inversion computed above have no effect on this path.
                macro->setValue(static_cast<float>(e.getValue()));
                chain->sendChangeMessage(1, dispatch::DispatchType::sendNotificationAsync);
            }
        }

        // Independent of whether the value changed, so repeated values are removed from the stream
        // as well. The loop goes on, and the remaining assignments still get the event.
        consumed = consumed || consumeAutomatedControllers;
    }

    return consumed;
}

// The same parameter may be assigned to several controllers, so every list is searched. The lock
// is released before the flag is refreshed and the change is announced.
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

// Empties the lists and abandons a running learning under one lock, so no learning target outlives
// the assignments. If the lock is refused, nothing is changed and no message is sent.
void MidiControllerAutomationHandler::clear(juce::NotificationType n)
{
    {
        LockHelpers::SafeLock sl(mc, LockHelpers::Type::AudioLock);

        if (sl.isRefused())
            return;

        for (auto& list : automationData)
            list.clear();

        learningData.clear();
        learning.store(false);
        notedController.store(-1);
        anyUsed.store(false);
    }

    sendAssignmentChange(n);
}

// Recomputes the flag that lets filterMidiBuffer skip a block without looking at the lists. Needed
// after removals and restores; assignController sets the flag directly.
void MidiControllerAutomationHandler::refreshUsedState()
{
    LockHelpers::SafeLock sl(mc, LockHelpers::Type::AudioLock);

    if (sl.isRefused())
        return;

    // Collected in a local and stored once at the end, so a thread reading the flag does not see a
    // false value halfway through the scan.
    bool used = false;

    for (const auto& list : automationData)
        for (const auto& a : list)
            used = used || a.used;

    anyUsed.store(used);
}

// Returns the lowest controller number when several drive the parameter. The result -1 means no
// assignment, but also that the lock was refused.
int MidiControllerAutomationHandler::getControllerForParameter(const Processor* p, int attribute) const
{
    // a learning or a restore on another thread may change the lists meanwhile
    const LockHelpers::SafeLock sl(mc, LockHelpers::Type::AudioLock);

    if (sl.isRefused())
        return -1;

    for (int c = 0; c < NumControllers; ++c)
        for (const auto& a : automationData[static_cast<size_t>(c)])
            if (a.processor.get() == p && a.attribute == attribute)
                return c;

    return -1;
}

int MidiControllerAutomationHandler::getNumAssignments() const
{
    const LockHelpers::SafeLock sl(mc, LockHelpers::Type::AudioLock);

    if (sl.isRefused())
        return 0;

    int n = 0;

    for (const auto& list : automationData)
        n += static_cast<int>(list.size());

    return n;
}

// Treats the lists as one sequence ordered by controller number. With two entries under controller
// 1 and one under controller 7, index 2 passes the first list, becomes 0 and yields the entry of
// controller 7. The pointer goes into a vector, so callers must hold the lock while using it, and
// an index is good only until assignments are added or removed.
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

// Returns a copy, so the caller can go on using it after the lock is released. An index out of
// range or a refused lock gives a default entry. The const_cast serves only to reach getDataAt;
// nothing is modified.
MidiControllerAutomationHandler::AutomationData MidiControllerAutomationHandler::getDataFromIndex(int index) const
{
    const LockHelpers::SafeLock sl(mc, LockHelpers::Type::AudioLock);

    if (sl.isRefused())
        return {};

    if (auto* a = const_cast<MidiControllerAutomationHandler*>(this)->getDataAt(index))
        return *a;

    return {};
}

void MidiControllerAutomationHandler::setParameterRangeAt(int index, juce::NormalisableRange<double> range)
{
    // the audio thread reads the range while it applies controller events
    LockHelpers::SafeLock sl(mc, LockHelpers::Type::AudioLock);

    if (sl.isRefused())
        return;

    // Only the working range is replaced; fullRange keeps the limits it was given at learning or
    // loading.
    if (auto* a = getDataAt(index))
        a->parameterRange = std::move(range);
}

// True means that the entry exists and was set, even if it already had this value. False stands
// for a bad index or a refused lock.
bool MidiControllerAutomationHandler::setInvertedAt(int index, bool shouldBeInverted)
{
    LockHelpers::SafeLock sl(mc, LockHelpers::Type::AudioLock);

    if (sl.isRefused())
        return false;

    if (auto* a = getDataAt(index))
    {
        a->inverted = shouldBeInverted;
        return true;
    }

    return false;
}

// Stores the target that the next controller will be bound to, replacing an earlier target that is
// still waiting.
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
    // A number left from an earlier learning is discarded before the flag goes up; otherwise it
    // could be bound to the new target. The flag comes last, once the target is complete.
    notedController.store(-1);
    learning.store(true);

    // the controller may arrive on the audio thread: room for it is made here
    for (auto& list : automationData)
        if (list.size() == list.capacity())
            list.reserve(list.size() + 1);
}

bool MidiControllerAutomationHandler::isLearning() const
{
    return learning.load();
}

bool MidiControllerAutomationHandler::isLearningTarget(const Processor* p, int attribute) const
{
    return learningData.processor.get() == p && learningData.attribute == attribute;
}

void MidiControllerAutomationHandler::cancelLearning()
{
    const juce::ScopedLock sl(mc->getLock());
    learningData.clear();
    learning.store(false);
    notedController.store(-1);
}

// Binds the stored learning target to a controller and ends the learning. A number that is out of
// range or absent from the popup list returns early, which leaves the learning active and waiting
// for another controller.
void MidiControllerAutomationHandler::assignController(int controllerNumber, juce::NotificationType n)
{
    if (!juce::isPositiveAndBelow(controllerNumber, NumControllers))
        return;

    if (hasPopupControllerNumbers() && !popupControllerNumbers[controllerNumber])
        return;

    {
        const juce::ScopedLock sl(mc->getLock());

        learningData.ccNumber = controllerNumber;
        auto& list = automationData[static_cast<size_t>(controllerNumber)];

        // moved, not copied: the range's functions are not reallocated
        if (exclusiveMode)
        {
            // In exclusive mode a controller drives one target, so its earlier assignments give
            // way to the new one. Clearing a vector keeps its capacity, so the entry goes into
            // existing room.
            list.clear();
            list.push_back(std::move(learningData));
        }
        else if (std::find(list.begin(), list.end(), learningData) == list.end())
        {
            // If the target is already in this list, nothing is added, but the learning ends below
            // all the same.
            list.push_back(std::move(learningData));
        }

        // Runs after the move on purpose: it brings the moved-from entry back to a defined,
        // unassigned state.
        learningData.clear();
        learning.store(false);
        anyUsed.store(true);
    }

    sendAssignmentChange(n);
}

bool MidiControllerAutomationHandler::isControllerInPopup(int controllerNumber) const
{
    return !hasPopupControllerNumbers() || (controllerNumber >= 0 && popupControllerNumbers[controllerNumber]);
}

// A popup list decides alone when there is one; exclusive mode is not consulted then. Without it,
// exclusive mode turns down a controller that already has an assignment, and otherwise sharing is
// allowed.
bool MidiControllerAutomationHandler::canAssignController(int controllerNumber) const
{
    if (controllerNumber >= NumControllers)
        return false;

    if (hasPopupControllerNumbers())
        return controllerNumber >= 0 && popupControllerNumbers[controllerNumber];

    if (!exclusiveMode)
        return true;

    return !juce::isPositiveAndBelow(controllerNumber, NumControllers) ||
           automationData[static_cast<size_t>(controllerNumber)].empty();
}

// Numbers beyond the list of given names fall back to the plain form, for example "CC#74".
juce::String MidiControllerAutomationHandler::getControllerName(int controllerNumber) const
{
    if (juce::isPositiveAndBelow(controllerNumber, controllerNames.size()))
        return controllerNames[controllerNumber];

    return "CC#" + juce::String(controllerNumber);
}

// Works on one block in place: consumed controllers are left out and the remaining messages keep
// their order and sample positions. With no assignment and no learning the buffer is not touched.
void MidiControllerAutomationHandler::filterMidiBuffer(juce::MidiBuffer& buffer)
{
    if (buffer.isEmpty() || (!anyUsed.load() && !isLearning()))
        return;

    // completing a learning takes locks, allocates and tells listeners: on
    // an audio thread the controller is only noted for the message thread
    const bool onAudioThread = mc->getKillStateHandler().getCurrentThread() == ThreadRole::AudioThread;

    // the kept messages never need more room than the buffer holds now; the
    // scratch grows only off the audio thread
    const int bufferBytes = buffer.data.size();

    if (!onAudioThread && scratchCapacity < bufferBytes)
    {
        scratchBuffer.ensureSize(static_cast<size_t>(bufferBytes));
        scratchCapacity = bufferBytes;
    }

    // without the room the controllers are still applied, but every message
    // stays in the buffer
    const bool canRemove = scratchCapacity >= bufferBytes;

    // Clearing a juce::MidiBuffer keeps its storage, so the room ensured before is still there for
    // the messages added below.
    scratchBuffer.clear();

    // read from the raw bytes: a juce::MidiMessage may allocate (SysEx)
    for (const auto metadata : buffer)
    {
        const auto* raw = metadata.data;
        const int numBytes = metadata.numBytes;

        // The upper four bits 0xb0 mark a control change and the lower four hold the channel, so
        // controllers of all channels are accepted. The three bytes are status, controller number
        // and value.
        if (numBytes >= 3 && (raw[0] & 0xf0) == 0xb0)
        {
            if (isLearning())
            {
                const int number = raw[1] & 0x7f;

                if (!onAudioThread)
                {
                    // The assignment is made before the event is applied below, so the very
                    // message that taught the controller already moves its new target.
                    assignController(number, juce::sendNotification);
                }
                else
                {
                    // Only the first controller is noted: the exchange succeeds while the slot
                    // holds -1, and later ones are ignored until completeNotedLearning has emptied
                    // it. If 7 arrives and then 10 in the same block, 7 is learned.
                    int none = -1;

                    if (notedController.compare_exchange_strong(none, number))
                        learnCompletion.postChangeMessage();
                }
            }

            // Skipping the rest of the loop body is what removes a consumed message, since it is
            // then not copied to the scratch buffer.
            if (applyControllerEvent(RunaEvent::fromRawMidi(raw, numBytes, metadata.samplePosition)))
                continue;
        }

        if (canRemove)
            scratchBuffer.addEvent(raw, numBytes, metadata.samplePosition);
    }

    if (!canRemove)
        return;

    // copying back fits into the buffer's own storage
    buffer.clear();
    // Start 0, length -1 and offset 0 mean all events, with their positions unchanged.
    buffer.addEvents(scratchBuffer, 0, -1, 0);
}

// Any value except dontSendNotification leads to the same sendChangeMessage; a request for a
// synchronous notification is not treated specially.
void MidiControllerAutomationHandler::sendAssignmentChange(juce::NotificationType n)
{
    if (n != juce::dontSendNotification)
        sendChangeMessage();
}

//==============================================================================
class MidiControllerAutomationHandler::MPEData::Data : public Processor::DeleteListener
{
public:
    explicit Data(MPEData& owner) : parent(owner) {}

    // Modulators that still exist must forget this listener, or they would call a destroyed object
    // when they are deleted later.
    ~Data() override
    {
        for (auto& c : connections)
            if (auto* p = c.get())
                p->removeDeleteListener(this);
    }

    // May be called with the lock already held, as juce::CriticalSection can be entered again by
    // the same thread. Null is never found, although entries of deleted modulators read as null.
    int indexOf(const Processor* p) const
    {
        const juce::ScopedLock sl(lock);

        for (int i = 0; i < connections.size(); ++i)
            if (p != nullptr && connections.getReference(i).get() == p)
                return i;

        return -1;
    }

    // The entry is removed under the lock, and the notification is posted after it is released. A
    // module that is not in the list is ignored.
    void onProcessorDeleted(Processor* p) override
    {
        {
            const juce::ScopedLock sl(lock);
            const int i = indexOf(p);

            if (i == -1)
                return;

            connections.remove(i);
        }

        parent.postNotification(dynamic_cast<MPEModulator*>(p), NotificationKind::ModulatorDisconnected);
    }

    void refreshChildEditors(bool) override {}

    MPEData& parent;

    // guards the list against a save or a restore on other threads; the
    // audio thread never reads it
    juce::CriticalSection lock;
    juce::Array<juce::WeakReference<Processor>> connections;
};

MidiControllerAutomationHandler::MPEData::Listener::~Listener()
{
    // Turns the weak references to this listener into null, so callListeners drops the entry
    // instead of calling a destroyed object.
    masterReference.clear();
}

MidiControllerAutomationHandler::MPEData::MPEData(MainController* mainController)
    : ControlledObject(mainController), data(std::make_unique<Data>(*this))
{
}

MidiControllerAutomationHandler::MPEData::~MPEData()
{
    // Comes first, so that a restore job still queued finds its weak reference empty and does
    // nothing. Then the connection data goes, which unregisters it from the remaining modulators.
    masterReference.clear();
    data.reset();
}

template <typename F>
void MidiControllerAutomationHandler::MPEData::callListeners(F&& f)
{
    // Held during the callbacks too, so a callback must not wait for another thread that is adding
    // or removing a listener.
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
            // The index is not advanced here, because the next entry has moved into this place.
            listeners.remove(i);
        }
    }
}

void MidiControllerAutomationHandler::MPEData::setMpeEnabled(bool shouldBeEnabled)
{
    // brings slide and bend back to their centres
    auto& keys = getMainController()->getKeyboardState();
    // Queued on every call, even when the mode stays the same. 64 is the middle of the controller
    // range 0 to 127, and 8192 that of the pitch wheel range 0 to 16383.
    keys.addPendingMessage(juce::MidiMessage::controllerEvent(1, 74, 64));
    keys.addPendingMessage(juce::MidiMessage::pitchWheel(1, 8192));

    // The exchange returns the former mode, so listeners are called only on a real change,
    // directly on the calling thread.
    if (mpeEnabled.exchange(shouldBeEnabled) != shouldBeEnabled)
        callListeners([shouldBeEnabled](Listener& l) { l.onMpeModeChange(shouldBeEnabled); });
}

// The modulator itself is told at once on the calling thread; the other listeners hear of it later
// through postNotification. Null and modulators already connected are ignored without any
// callback.
void MidiControllerAutomationHandler::MPEData::connectModulator(MPEModulator* m, juce::NotificationType n)
{
    {
        const juce::ScopedLock sl(data->lock);

        if (m == nullptr || isConnected(m))
            return;

        data->connections.removeIf([](const juce::WeakReference<Processor>& c) { return c.get() == nullptr; });
        // The check above ensures one registration per connection, matching the single removal
        // when it is disconnected.
        m->addDeleteListener(data.get());
        data->connections.add(m);
    }

    m->onModulatorConnectionChange(m, true);

    if (n == juce::sendNotification)
        postNotification(m, NotificationKind::ModulatorConnected);
}

// Reverses connectModulator. The list is changed under the lock, while the callbacks run after it
// is released.
void MidiControllerAutomationHandler::MPEData::disconnectModulator(MPEModulator* m, juce::NotificationType n)
{
    if (m == nullptr)
        return;

    bool wasConnected = false;

    {
        const juce::ScopedLock sl(data->lock);
        const int i = data->indexOf(m);

        if (i != -1)
        {
            m->removeDeleteListener(data.get());
            data->connections.remove(i);
            wasConnected = true;
        }
    }

    if (!wasConnected)
    {
        // a modulator that leaves the tree unconnected: panels refresh
        callListeners([](Listener& l) { l.onModulatorListChange(); });
        return;
    }

    // A modulator without a parent has left the module tree and is not called back; the other
    // listeners are still notified below.
    if (m->getParentProcessor(false) != nullptr)
        m->onModulatorConnectionChange(m, false);

    if (n == juce::sendNotification)
        postNotification(m, NotificationKind::ModulatorDisconnected);
}

bool MidiControllerAutomationHandler::MPEData::isConnected(const MPEModulator* m) const
{
    return data->indexOf(m) != -1;
}

int MidiControllerAutomationHandler::MPEData::getNumConnectedModulators() const
{
    int n = 0;
    const juce::ScopedLock sl(data->lock);

    // a modulator deleted without telling its delete listeners is gone too
    for (const auto& c : data->connections)
        n += c.get() != nullptr ? 1 : 0;

    return n;
}

// Counts live entries only, just as getNumConnectedModulators does, so indices from 0 up to that
// number minus one fit. With a deleted entry followed by A and B, index 1 gives B.
MPEModulator* MidiControllerAutomationHandler::MPEData::getConnectedModulator(int index) const
{
    const juce::ScopedLock sl(data->lock);

    for (const auto& c : data->connections)
        if (auto* p = c.get())
            if (index-- == 0)
                return dynamic_cast<MPEModulator*>(p);

    return nullptr;
}

// The id may belong to a module of another type; the cast then gives null, the same result as an
// unknown id.
MPEModulator* MidiControllerAutomationHandler::MPEData::findModulatorById(const juce::String& id) const
{
    auto* mc = const_cast<MPEData*>(this)->getMainController();
    return dynamic_cast<MPEModulator*>(midiautomation_detail::findInMasterChain(mc, id));
}

juce::StringArray MidiControllerAutomationHandler::MPEData::getUnconnectedModulatorNames(bool useDisplayNames) const
{
    juce::StringArray names;
    auto* mc = const_cast<MPEData*>(this)->getMainController();
    ProcessorIterator<MPEModulator> it(mc->getMainSynthChain());

    while (auto* m = it.getNextProcessor())
        if (!isConnected(m))
            names.add(useDisplayNames ? makeDisplayName(m->getId()) : m->getId());

    return names;
}

// A listener already in the list is not added again, but it still receives the current mode at
// once. That call is made outside the lock, so a new listener starts with the right state without
// waiting for a change.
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

    // Runs backwards, so removing an entry does not shift those that have yet to be checked.
    for (int i = listeners.size(); --i >= 0;)
        if (listeners.getReference(i).get() == l)
            listeners.remove(i);
}

void MidiControllerAutomationHandler::MPEData::notifyModulatorListChange()
{
    callListeners([](Listener& l) { l.onModulatorListChange(); });
}

// Drops every "MPE" from the id before the words are spaced out, so "MPEPitch" enters that step as
// "Pitch".
juce::String MidiControllerAutomationHandler::MPEData::makeDisplayName(const juce::String& id)
{
    return CamelCase::spaceOutWords(id.replace("MPE", ""));
}

// Writes the mode and one child for each connected modulator that still exists. Being present as a
// child is what marks a modulator as connected when the tree is restored.
juce::ValueTree MidiControllerAutomationHandler::MPEData::saveToValueTree() const
{
    const auto& i = midiautomation_detail::ids();
    juce::ValueTree v(i.mpeData);
    v.setProperty(i.enabled, isMpeEnabled(), nullptr);

    // a restore on the loading thread may change the list meanwhile
    const juce::ScopedLock sl(data->lock);

    for (const auto& c : data->connections)
    {
        if (auto* m = c.get())
        {
            auto child = m->saveToValueTree();

            // the editor states and the child list
            for (int n = 0; n < 2 && child.getNumChildren() > 0; ++n)
                child.removeChild(0, nullptr);

            // applyPendingData puts both properties back with fixed values before the module reads
            // the child, so an intensity other than 1 is not carried through a restore.
            child.removeProperty("Type", nullptr);
            child.removeProperty("Intensity", nullptr);
            v.appendChild(child, nullptr);
        }
    }

    return v;
}

// Returns before the state is applied; the work is passed on to the sample loading thread. The
// deep copy is needed because a juce::ValueTree shares its content, so later changes by the caller
// would otherwise reach the job.
void MidiControllerAutomationHandler::MPEData::loadFromValueTree(const juce::ValueTree& v)
{
    pendingData = v.createCopy();

    auto* mc = getMainController();
    juce::WeakReference<MPEData> safeThis(this);

    // the job keeps its own reference: a later restore may replace the
    // member on another thread while this one is applied
    mc->getKillStateHandler().killVoicesAndCall(
        mc->getMainSynthChain(),
        [safeThis, tree = pendingData](Processor*)
        {
            // If this object is gone by the time the job runs, the restore is silently dropped.
            if (auto* d = safeThis.get())
                d->applyPendingData(tree);

            return SafeFunctionCall::done;
        },
        ThreadRole::SampleLoadingThread);
}

// Everything is disconnected and reset first, so modulators absent from the tree end up bypassed
// if they were connected, with their default settings.
void MidiControllerAutomationHandler::MPEData::applyPendingData(const juce::ValueTree& tree)
{
    disconnectAll();
    setMpeEnabled(tree.getProperty(midiautomation_detail::ids().enabled, false));

    for (int i = 0; i < tree.getNumChildren(); ++i)
    {
        // The child is copied because properties are added to it, and the tree shares its content
        // with pendingData.
        auto c = tree.getChild(i).createCopy();
        c.setProperty("Type", "MPEModulator", nullptr);
        c.setProperty("Intensity", 1, nullptr);
        c.appendChild(juce::ValueTree("ChildProcessors"), nullptr);

        // Children whose id matches no MPE modulator in the present tree are skipped, and the
        // remaining ones are still restored.
        if (auto* m = findModulatorById(c.getProperty("ID").toString()))
        {
            m->loadFromValueTree(c);
            // No notification per modulator: the single DataRestored at the end covers them all.
            // The modulator itself still gets its direct callback.
            connectModulator(m, juce::dontSendNotification);
        }
    }

    postNotification(nullptr, NotificationKind::DataRestored);
}

void MidiControllerAutomationHandler::MPEData::resetUserPresetState()
{
    disconnectAll();
    // Stored directly instead of through setMpeEnabled, so no controller or pitch wheel messages
    // are queued. Listeners learn the mode from the posted notification, which goes out even if
    // MPE was already off.
    mpeEnabled.store(false);
    postNotification(nullptr, NotificationKind::ModeChanged);
}

// Modulators that were connected are bypassed, while every MPE modulator in the main chain is
// reset, connected or not. No disconnect notification is posted; both callers post their own
// summary afterwards.
void MidiControllerAutomationHandler::MPEData::disconnectAll()
{
    juce::Array<juce::WeakReference<Processor>> old;

    {
        const juce::ScopedLock sl(data->lock);
        // Swapping empties the list in one short step, so the calls into the modules below run
        // without holding the lock.
        old.swapWith(data->connections);
    }

    for (auto& c : old)
    {
        if (auto* p = c.get())
        {
            p->removeDeleteListener(data.get());
            p->setBypassed(true, dispatch::DispatchType::dontSendNotification);
            p->sendChangeMessage(4, dispatch::DispatchType::sendNotificationAsync);
        }
    }

    auto* mc = getMainController();
    ProcessorIterator<MPEModulator> it(mc != nullptr ? mc->getMainSynthChain() : nullptr);

    while (auto* m = it.getNextProcessor())
        m->resetToDefault();
}

// Lets any thread report a change, because the listeners are called from the message thread. The
// modulator is held weakly, since it may be deleted before the call is delivered.
void MidiControllerAutomationHandler::MPEData::postNotification(MPEModulator* m, NotificationKind kind)
{
    auto* mc = getMainController();

    if (mc == nullptr)
        return;

    juce::WeakReference<Processor> safeModulator(m);
    // Tells a modulator that has been deleted from one that was not given. Mode changes and
    // restores pass null and must still be delivered, so only the two connection kinds are dropped
    // when the modulator is null.
    const bool namesModulator =
        kind == NotificationKind::ModulatorConnected || kind == NotificationKind::ModulatorDisconnected;

    mc->getLockFreeDispatcher().callOnMessageThreadOutsideSuspension(
        this,
        [safeModulator, namesModulator, kind](Dispatchable* target)
        {
            auto* d = static_cast<MPEData*>(target);
            auto* modulator = dynamic_cast<MPEModulator*>(safeModulator.get());

            // the modulator went meanwhile
            if (namesModulator && modulator == nullptr)
                return Dispatchable::Status::OK;

            // A modulator is a listener as well and was already told directly when it was
            // connected or disconnected, so it is left out below. For a null modulator the cast
            // stays null and nobody is skipped.
            auto* self = static_cast<Listener*>(modulator);

            d->callListeners(
                [d, kind, modulator, self](Listener& l)
                {
                    if (self != nullptr && &l == self)
                        return;

                    switch (kind)
                    {
                    case NotificationKind::ModeChanged:
                        // Reads the mode at delivery, so after two quick changes both calls report
                        // the latest state.
                        l.onMpeModeChange(d->isMpeEnabled());
                        break;
                    case NotificationKind::ModulatorConnected:
                        l.onModulatorConnectionChange(modulator, true);
                        break;
                    case NotificationKind::ModulatorDisconnected:
                        l.onModulatorConnectionChange(modulator, false);
                        break;
                    case NotificationKind::DataRestored:
                        l.onMpeDataRestored();
                        break;
                    }
                });

            return Dispatchable::Status::OK;
        });
}

} // namespace runa
