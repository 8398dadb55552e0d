/*
 * Runs a native interface module along two paths. Parameter changes go through setValue(), which
 * calls synchronous connections on the calling thread and leaves asynchronous ones to a later tick
 * on the message thread. Events pass through onEvent() and then a lock-free queue, which the
 * message thread empties into the registered listeners. Modules, listeners and the processor refer
 * to each other weakly, so either side may go first. Saving and loading a preset uses the same
 * parameter objects, and loading ends in setValue().
 */
#include "frontend/RawMainProcessor.h"

#include "core/util/StoredNumber.h"
#include "core/util/WeakListenerList.h"
#include "frontend/MainController.h"
#include "modules/core/ProcessorIterator.h"
#include "modules/synth/ModulatorSynthChain.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <regex>

namespace runa
{
namespace raw
{

//==============================================================================
MainProcessor::AsyncRunaEventListener::AsyncRunaEventListener(MainController* mc)
{
    if (mc == nullptr)
        return;

    ProcessorIterator<MainProcessor> iter(mc->getMainSynthChain());

    if (auto* mp = iter.getNextProcessor())
    {
        connectedProcessor = mp;
        mp->addAsyncListener(this);
    }
}

MainProcessor::AsyncRunaEventListener::~AsyncRunaEventListener()
{
    // Null when the processor died first; then there is no list left to unregister from.
    if (auto* mp = connectedProcessor.get())
        mp->removeAsyncListener(this);

    masterReference.clear();
}

//==============================================================================
MainProcessor::ParameterBase::ParameterBase(MainProcessor* owner, const juce::Identifier& id)
    : SuspendableAsyncUpdater(owner != nullptr ? owner->getMainController() : nullptr), LambdaStorage<float>(id, owner),
      parameterId(id)
{
    // Capturing this is sound because a parameter is non-copyable and so stays at one address.
    saveFunction = [this]() { return value.load(); };
    loadFunction = [this](float v) { setValue(v); };
}

MainProcessor::ParameterBase::~ParameterBase() = default;

void MainProcessor::ParameterBase::setValue(float newValue)
{
    // The exchange stores and compares in one step, so of two threads setting the same new value
    // only one notifies. With 0.0 stored, setting 0.5 twice runs the connections once.
    if (value.exchange(newValue) == newValue)
        return;

    for (const auto& c : syncConnections)
        if (c->processor.get() != nullptr)
            c->function(newValue);

    if (!asyncConnections.empty())
        triggerAsyncUpdate();
}

void MainProcessor::ParameterBase::addConnection(Processor* module, const std::function<void(float)>& f, int mode)
{
    // an empty function would throw when the value changes, maybe on the audio thread
    if (!f)
        return;

    auto c = std::make_unique<Connection>();
    // Kept weakly, so a connection made with a null module is stored but its function is not
    // called.
    c->processor = module;
    c->function = f;

    // setValue() walks these vectors without a lock, so connections must be in place before
    // another thread sets values.
    if (mode == 1)
        asyncConnections.push_back(std::move(c));
    else
        syncConnections.push_back(std::move(c));
}

void MainProcessor::ParameterBase::handleAsyncUpdate()
{
    // Read at delivery, not at the trigger: after 0.2 and then 0.7 within one tick, synchronous
    // connections ran twice, while these run once with 0.7.
    const auto v = value.load();

    for (const auto& c : asyncConnections)
        if (c->processor.get() != nullptr)
            c->function(v);
}

//==============================================================================
MainProcessor::AsyncMessageHandler::AsyncMessageHandler(MainProcessor& p) : owner(p), eventQueue(QueueSize)
{
    // The owner is still under construction here, so only what its finished base provides may be
    // used.
    setUpdater(p.getMainController() != nullptr ? p.getMainController()->getGlobalUIUpdater() : nullptr);
    PooledUIUpdater::Broadcaster::addListener(this);

    // the weak reference a post queues is made here, so the audio thread
    // allocates nothing when it posts
    const juce::WeakReference<PooledUIUpdater::Broadcaster> primed(this);
    juce::ignoreUnused(primed);
}

MainProcessor::AsyncMessageHandler::~AsyncMessageHandler()
{
    PooledUIUpdater::Broadcaster::removeListener(this);
}

void MainProcessor::AsyncMessageHandler::pushEvent(const RunaEvent& e)
{
    if (owner.getNumAsyncListeners() == 0)
        return;

    // a full queue drops the event
    eventQueue.push(e);

    // The queued event must be visible before the post reads the pending
    // flag: a delivery that has just cleared the flag would otherwise find
    // the queue empty while this post, seeing the flag still set, queues no
    // new delivery, and the event would wait for the next one.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    sendPooledChangeMessage();
}

void MainProcessor::AsyncMessageHandler::changeListenerCallback(SafeChangeBroadcaster* b)
{
    juce::ignoreUnused(b);

    // pairs with the fence in pushEvent(): the pending flag is cleared by now
    std::atomic_thread_fence(std::memory_order_seq_cst);

    RunaEvent e;

    while (eventQueue.pop(e))
    {
        // a listener may unregister itself (or others) while it is called
        for (int i = 0; i < owner.asyncListeners.size(); ++i)
        {
            if (auto* l = owner.asyncListeners.getReference(i).get())
            {
                const RunaEvent copy(e);
                l->onAsyncEvent(copy);
            }
        }
    }
}

//==============================================================================
MainProcessor::MainProcessor(MainController* mc) : MidiProcessor(mc, "Interface"), messageHandler(*this) {}

MainProcessor::~MainProcessor()
{
    // Parameters go while the module's other members still exist. Clearing the master reference
    // then turns a surviving listener's connectedProcessor null, so its destructor skips the
    // unregistering.
    parameters.clear();
    masterReference.clear();
}

juce::Identifier MainProcessor::getType() const
{
    static const juce::Identifier type("Interface");
    return type;
}

float MainProcessor::getAttribute(int index) const
{
    if (auto* p = getParameter(index))
        return p->getValue();

    return 0.0f;
}

juce::String MainProcessor::getDescription() const
{
    return "the main interface";
}

juce::String MainProcessor::getName() const
{
    return "Interface";
}

juce::Identifier MainProcessor::getParameterId(int index) const
{
    if (auto* p = getParameter(index))
        return p->getId();

    return {};
}

void MainProcessor::applyAttribute(int index, float value, dispatch::DispatchType n)
{
    // The dispatch type has no influence: setValue() alone decides who is notified.
    juce::ignoreUnused(n);

    if (auto* p = getParameter(index))
        p->setValue(value);
}

juce::ValueTree MainProcessor::saveToValueTree() const
{
    juce::ValueTree v("Preset");

    // Ids must be unique, as parameters sharing one would write the same property and the last
    // value would replace the others.
    for (const auto& p : parameters)
        v.setProperty(p->getStorageId(), p->save(), nullptr);

    return v;
}

void MainProcessor::loadFromValueTree(const juce::ValueTree& v)
{
    for (const auto& p : parameters)
        p->load(v.getProperty(p->getStorageId()));
}

void MainProcessor::processEvent(RunaEvent& e)
{
    // onEvent() may modify the event, and it runs first so that the listeners receive the event as
    // it left it.
    onEvent(e);
    messageHandler.pushEvent(e);
}

MainProcessor::ParameterBase* MainProcessor::addParameter(const juce::Identifier& parameterId)
{
    // Each parameter has its own heap allocation, so the pointer returned here survives later
    // growth of the vector and stays valid until the module is destroyed.
    parameters.push_back(std::make_unique<ParameterBase>(this, parameterId));

    // the attribute index is the position in the list
    parameterNames.add(parameterId);
    updateParameterSlots();

    return parameters.back().get();
}

MainProcessor::ParameterBase* MainProcessor::getParameter(int index) const noexcept
{
    if (index < 0 || index >= static_cast<int>(parameters.size()))
        return nullptr;

    return parameters[static_cast<size_t>(index)].get();
}

void MainProcessor::addParameterConnection(Processor* module, int parameterIndex, const std::function<void(float)>& f,
                                           int mode)
{
    if (auto* p = getParameter(parameterIndex))
        p->addConnection(module, f, mode);
}

void MainProcessor::addAsyncListener(AsyncRunaEventListener* l)
{
    // The audio thread checks this count instead of the list, so it has to follow each change of
    // the list.
    if (WeakListenerList::addOnce(asyncListeners, l))
        numAsyncListeners.store(asyncListeners.size());
}

void MainProcessor::removeAsyncListener(AsyncRunaEventListener* l)
{
    WeakListenerList::remove(asyncListeners, l);
    numAsyncListeners.store(asyncListeners.size());
}

//==============================================================================
int parseNoteNumber(const juce::String& text)
{
    static const std::regex noteName("[A-Ga-g]#?-?[0-9]", std::regex::ECMAScript);

    // Only decides whether the text is treated as a note name; which note it is comes from the
    // comparison below.
    if (std::regex_search(text.toStdString(), noteName))
    {
        // The generated names use capital letters, while the pattern also accepts small ones.
        const auto upper = text.toUpperCase();

        // Numbers are tried upwards, so a text with several names gives the lowest note, not the
        // first written: "D4 C3" gives 60. "c#3" becomes "C#3" and gives 61.
        for (int i = 0; i < 128; ++i)
            if (upper.contains(juce::MidiMessage::getMidiNoteName(i, true, true, 3)))
                return i;

        // Reached by names outside the range or never generated: "A8" would be 129, and "E#3" has
        // no entry because that note is named F.
        return -1;
    }

    // Plain numbers end up here: "64" has no note letter and gives 64.
    return StoredNumber::toInt(text);
}

} // namespace raw
} // namespace runa
