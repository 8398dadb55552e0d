/*
 * Hosts one node, made by name from a factory, inside a host module and keeps its parameter
 * values, data objects and routing in step with it. Loading builds and prepares the new node
 * outside the lock, then moves it in under the write lock, and the old node is destroyed after
 * that lock is released. Processing hands the node a set of channel pointers and refuses to run
 * while channel counts differ or the last prepare failed. Saving and restoring turn the same
 * values and data objects into a tree and back, and two modules can exchange everything they hold.
 * The functions at the end register the module types and choose which factory new modules get.
 */
#include "weavenet/hardcoded/HardcodedSwappableEffect.h"

#include "core/events/RunaEventBuffer.h"
#include "core/util/StoredNumber.h"
#include "frontend/MainController.h"
#include "frontend/SampleManager.h"
#include "modules/core/ModuleCreatorRegistry.h"
#include "modules/core/Processor.h"
#include "modules/routing/RoutableProcessor.h"
#include "resources/pools/PooledAudioFileDataProvider.h"
#include "ui/data/FilterDataObject.h"
#include "ui/data/MultiChannelAudioBuffer.h"
#include "ui/data/SimpleRingBuffer.h"
#include "ui/data/SliderPackData.h"
#include "ui/data/Table.h"
#include "weavenet/core/Error.h"
#include "weavenet/hardcoded/HardcodedMasterFX.h"
#include "weavenet/hardcoded/HardcodedPolyphonicFX.h"
#include "weavenet/hardcoded/HardcodedTimeVariantModulator.h"
#include "weavenet/routing/GlobalRoutingManager.h"
#include "weavenet/templates/DeferredBusCalls.h"

#include <climits>
#include <cmath>
#include <functional>
#include <utility>

namespace runa
{

namespace hardcoded_effect_detail
{
// the node's channel count while no node exists
constexpr int NoNode = INT_MIN;

// Turns the error thrown by a node's prepare into the text of a failed result. One code has a
// sentence of its own, the others show their three numbers.
juce::String getPrepareErrorMessage(const weavenet::ErrorC& e)
{
    if (e.error == weavenet::Error::IllegalPolyphony)
        return "Can't use this node in a polyphonic network";

    return "Node error " + juce::String(e.error) + " (expected " + juce::String(e.expected) + ", actual " +
           juce::String(e.actual) + ")";
}

/** A copy of a stored tree without numbers that are not finite, at any
    depth: they mean nothing, and the toolkit cannot write them as text. */
juce::ValueTree withoutNonFiniteNumbers(const juce::ValueTree& v)
{
    // The stripping below changes the tree in place, so it works on a deep copy and the caller's
    // tree keeps its properties.
    auto copy = v.createCopy();

    std::function<void(juce::ValueTree&)> strip = [&strip](juce::ValueTree& t)
    {
        // Runs backwards because removing a property moves the later ones down: a forward loop
        // would skip the one that follows each removal.
        for (int i = t.getNumProperties(); --i >= 0;)
        {
            const auto name = t.getPropertyName(i);
            const auto& value = t.getProperty(name);

            // Only values held as doubles are tested. A number stored as text stays in the tree,
            // which is why the readers below test the converted value again.
            if (value.isDouble() && !std::isfinite(static_cast<double>(value)))
                t.removeProperty(name, nullptr);
        }

        // The loop variable is a copy of the handle, not of the tree, so stripping it changes the
        // child inside the copied tree.
        for (auto child : t)
            strip(child);
    };

    strip(copy);
    return copy;
}

/** A stored number as an int: the fallback unless it is a number within the
    int range (the toolkit's conversion of a larger double is undefined). */
int storedInt(const juce::var& value, int fallback)
{
    if (value.isInt())
        return StoredNumber::toInt(value);

    const auto d = static_cast<double>(value);

    // The type test keeps an absent value from being read as 0. With a fallback of 0, the text
    // "12.7" gives 12, while 3000000000.0 lies above INT_MAX and gives 0.
    if (!(value.isDouble() || value.isInt64() || value.isString() || value.isBool()) || !std::isfinite(d) ||
        d < static_cast<double>(INT_MIN) || d > static_cast<double>(INT_MAX))
        return fallback;

    return static_cast<int>(d);
}

/** A stored parameter value: the default unless it is a finite number,
    which is limited to the parameter's range. */
float storedParameterValue(const juce::var& value, const weavenet::ParameterDescription& d)
{
    const auto x = static_cast<double>(value);

    if (!std::isfinite(x))
        return d.defaultValue;

    // The bounds are sorted first because jlimit needs the lower one first, also for a parameter
    // declared from high to low. With a range of 0 to 1, a stored 1.5 becomes 1.
    return static_cast<float>(juce::jlimit<double>(juce::jmin(d.min, d.max), juce::jmax(d.min, d.max), x));
}

/** The kinds whose objects the state keeps. */
bool isSavedDataType(kolt::ExternalData::DataType t)
{
    using DT = kolt::ExternalData::DataType;
    // Filter and display buffer objects answer false, so writing and restoring both pass them
    // over.
    return t == DT::Table || t == DT::SliderPack || t == DT::AudioFile;
}
} // namespace hardcoded_effect_detail

//==============================================================================
HardcodedSwappableEffect::ParameterValues::HeapBlock HardcodedSwappableEffect::ParameterValues::allocateFor(int newSize)
{
    // A null block means that the inline array is large enough. Callers can therefore call this
    // for any size ahead of taking a lock.
    if (newSize <= NumInline)
        return {};

    return HeapBlock(new std::atomic<float>[(size_t)newSize]);
}

// Changes the number of values, keeping the ones that fit, and returns the heap block that is no
// longer needed. The caller decides when that block is freed, so neither allocation nor release
// has to happen under a lock.
HardcodedSwappableEffect::ParameterValues::HeapBlock
HardcodedSwappableEffect::ParameterValues::resize(int newSize, HeapBlock newHeap)
{
    newSize = juce::jmax(0, newSize);

    // With an unchanged size nothing moves, and the block passed in goes straight back as the one
    // to free.
    if (newSize == numValues)
        return newHeap;

    auto* newValues = inlineValues;

    if (newSize > NumInline)
    {
        // Allocates here only if the caller brought no block of its own.
        if (newHeap == nullptr)
            newHeap = allocateFor(newSize);

        newValues = newHeap.get();
    }
    else
    {
        newHeap = nullptr;
    }

    // Growing from 3 to 5 keeps three values and sets two to 0; shrinking from 5 to 3 keeps the
    // first three.
    const auto numToKeep = juce::jmin(numValues, newSize);

    // Every slot is stored because a new heap block starts without defined values. If old and new
    // storage are both the inline array, the kept values are simply written onto themselves.
    for (int i = 0; i < newSize; ++i)
        newValues[i].store(i < numToKeep ? values[i].load() : 0.0f);

    // The copy above still reads through the old pointer, so the blocks may only change hands
    // after it. From here on newHeap holds the former block, or null if the values were inline.
    std::swap(heapValues, newHeap);
    values = newValues;
    numValues = newSize;
    return newHeap;
}

// Exchanges the contents of two value sets without allocating, so it can run while locks are held.
// The single values are atomic but the exchange as a whole is not: the caller must keep readers of
// both sets out.
void HardcodedSwappableEffect::ParameterValues::swapWith(ParameterValues& other)
{
    // the inline parts are copied, the heap parts change hands
    float ownInline[NumInline], otherInline[NumInline];

    for (int i = 0; i < NumInline; ++i)
    {
        ownInline[i] = inlineValues[i].load();
        otherInline[i] = other.inlineValues[i].load();
    }

    for (int i = 0; i < NumInline; ++i)
    {
        inlineValues[i].store(otherInline[i]);
        other.inlineValues[i].store(ownInline[i]);
    }

    std::swap(heapValues, other.heapValues);
    std::swap(numValues, other.numValues);

    // The pointers are worked out again instead of swapped: a swapped pointer to an inline array
    // would lead into the other object.
    values = heapValues != nullptr ? heapValues.get() : inlineValues;
    other.values = other.heapValues != nullptr ? other.heapValues.get() : other.inlineValues;
}

//==============================================================================
HardcodedSwappableEffect::DataWithListener::DataWithListener(HardcodedSwappableEffect& effect, ComplexDataUIBase* d,
                                                             int slotIndex, weavenet::OpaqueNode* n)
    : node(n), index(slotIndex), data(d)
{
    // Without data there is nothing to listen to, and the destructor makes the same test before it
    // unregisters.
    if (data == nullptr)
        return;

    if (auto* mc = effect.mainController)
        data->attachUpdater(mc->getGlobalUIUpdater());

    data->getUpdater().addEventListener(this);

    // an audio file without a loader of its own loads through the audio-file pool
    auto* audioFile = dynamic_cast<MultiChannelAudioBuffer*>(data.get());

    // The provider needs the controller to reach the pool, so without one the audio file is left
    // as it is.
    if (audioFile != nullptr && effect.mainController != nullptr)
        PooledAudioFileDataProvider::attachTo(*audioFile, effect.mainController);

    if (node != nullptr)
    {
        // The node gets its data straight away, not only at the first change. Registering comes
        // earlier, so a later change is passed on as well.
        updateData();

        // the node may have announced the kind of display it writes
        SimpleRingBuffer::refreshPropertyObject(dynamic_cast<SimpleRingBuffer*>(data.get()));
    }
}

HardcodedSwappableEffect::DataWithListener::~DataWithListener()
{
    // The data object can outlive this listener, because the module keeps it for the next node. It
    // must not go on calling a deleted listener.
    if (data != nullptr)
        data->getUpdater().removeEventListener(this);
}

// Gives the node its data again when the content or the index was changed; other events need no
// new hand-over.
void HardcodedSwappableEffect::DataWithListener::onComplexDataEvent(ComplexDataUIUpdaterBase::EventType t, juce::var)
{
    if (t == ComplexDataUIUpdaterBase::EventType::IndexChange ||
        t == ComplexDataUIUpdaterBase::EventType::ContentChange)
    {
        if (node != nullptr)
            updateData();
    }
}

// Hands the data object to the node under the data's write lock. Both node and data must exist,
// which the two callers make sure of.
void HardcodedSwappableEffect::DataWithListener::updateData()
{
    // The bus may be locked by a delivery on another thread whose listeners
    // wait for this write lock: what the node does on the bus runs after the
    // lock is released.
    weavenet::data::DeferredBusCalls busCalls;
    // Declared after the deferred calls on purpose: locals are destroyed in reverse order, so the
    // lock is released first and the deferred calls run afterwards.
    ReadWriteSpinLock::ScopedWriteLock sl(data->getDataLock());
    const kolt::ExternalData ed(data.get(), index);
    node->setExternalData(ed, index);
}

//==============================================================================
HardcodedSwappableEffect::HardcodedSwappableEffect(MainController* mc, bool isPolyphonic)
    : ProcessorWithExternalData(mc), polyphonic(isPolyphonic), polyHandler(isPolyphonic), mainController(mc)
{
    tempoSyncer.contextPointer = &contextField;
    polyHandler.setTempoSyncer(&tempoSyncer);

    if (mainController != nullptr)
    {
        // a module made while the host renders offline starts offline
        polyHandler.setNonRealtime(mainController->getSampleManager().getAppliedNonRealtime());
        // The controller now holds a pointer to a member of this object, and the callback below
        // captures this; the destructor has to take both back.
        mainController->addTempoListener(&tempoSyncer);

        // a cable made after the node was loaded reaches it too
        mainController->addRuntimeTargetHost(this,
                                             [this](bool add, const runtime_target::connection& c)
                                             {
                                                 ReadWriteSpinLock::ScopedReadLock sl(lock);

                                                 if (opaqueNode != nullptr)
                                                     opaqueNode->connectToRuntimeTarget(add, c);
                                             });
    }

    // The creator hands over a new factory which this module owns. It is read once here, so a
    // creator registered later only affects modules made after that.
    factory.reset(getStaticFactoryCreator()());
}

HardcodedSwappableEffect::~HardcodedSwappableEffect()
{
    // The controller's callbacks reach into this object, so they are removed before anything they
    // use is torn down.
    if (mainController != nullptr)
    {
        mainController->removeRuntimeTargetHost(this);
        mainController->removeTempoListener(&tempoSyncer);
    }

    // the listeners point at the node
    listeners.clear();

    if (opaqueNode != nullptr)
    {
        // The node leaves its runtime targets while it is still alive, and only then is it
        // destroyed.
        connectRuntimeTargets(opaqueNode.get(), false);
        destroyNode(std::move(opaqueNode));
    }

    // The factory goes last because destroyNode needs it to shut the node down.
    factory = nullptr;
}

//==============================================================================
bool HardcodedSwappableEffect::setEffect(const juce::String& name, bool)
{
    // An unchanged name ends here before anything is rebuilt, so values set since the load are
    // kept. An empty name with nothing loaded takes this way too.
    if (name == currentEffect)
        return true;

    {
        ReadWriteSpinLock::ScopedReadLock sl(lock);

        // The old node is disconnected while it is still in place, since it must have left its
        // targets before it is destroyed at the end.
        if (opaqueNode != nullptr)
            connectRuntimeTargets(opaqueNode.get(), false);
    }

    const auto index = getModuleList().indexOf(name);
    // The listeners hold a plain pointer to the old node. They go before it does, so that no data
    // event can reach a destroyed node.
    listeners.clear();

    if (index == -1)
    {
        // A name the factory doesn't know, the empty one included, unloads the current node and
        // returns false.
        currentEffect = {};
        std::unique_ptr<weavenet::OpaqueNode> oldNode;

        {
            ReadWriteSpinLock::ScopedWriteLock sl(lock);
            // Only the pointer moves under the lock. The node is destroyed further down, so the
            // audio thread never waits for its destructor.
            oldNode = std::move(opaqueNode);
            updateNodeInfo();
            channelsMatch.store(false);
        }

        effectBroadcaster.sendMessage(juce::sendNotificationAsync, juce::String(), 1, false);
        destroyNode(std::move(oldNode));
        return false;
    }

    currentEffect = name;
    hash = factory->getHash(index);

    auto newNode = std::make_unique<weavenet::OpaqueNode>();

    // If the factory can't set the node up, the rest runs on with none: no parameters, no
    // listeners, no matching channel count, and false at the end.
    if (!factory->initOpaqueNode(newNode.get(), index, polyphonic))
        newNode = nullptr;

    if (newNode != nullptr)
        connectRuntimeTargets(newNode.get(), true);

    bool layoutChanged = false;

    kolt::ExternalData::forEachType(
        [&](DataType t)
        {
            const auto n = newNode != nullptr ? newNode->getNumDataObjects(static_cast<int>(t)) : 0;

            // Compared before the loop below adds objects, or a grown count would go unnoticed.
            // With two tables present and a node that uses one, the layout counts as changed
            // although both tables stay.
            if (n != getNumDataObjects(t))
                layoutChanged = true;

            // Asking for the slots in rising order lets getOrCreate add the missing ones one by
            // one. Existing objects are used again with their content, and each new listener
            // passes its object to the new node at once.
            for (int i = 0; i < n; ++i)
                listeners.add(new DataWithListener(*this, getOrCreate(t, i), i, newNode.get()));
        });

    // The new node is prepared while only this call knows it. Processing can't meet it half
    // prepared, and a slow prepare holds up nobody.
    const auto prepareResult = prepareOpaqueNode(newNode.get());
    sendPrepareMessage(prepareResult);

    std::unique_ptr<weavenet::OpaqueNode> oldNode;

    // what the values need beyond their inline part is allocated out here
    const auto newNumParameters = newNode != nullptr ? static_cast<int>(newNode->getNumParameters()) : 0;
    auto parameterStorage = ParameterValues::allocateFor(newNumParameters);

    {
        ReadWriteSpinLock::ScopedWriteLock sl(lock);

        // the node starts at its defaults
        if (newNode != nullptr)
            for (const auto& p : newNode->getParameterList())
                p.call(p.defaultValue);

        oldNode = std::move(opaqueNode);
        opaqueNode = std::move(newNode);

        const auto np = newNumParameters;
        numParameters.store(np);
        // After this call the variable holds the block of the former values, which is freed below
        // once the lock is gone.
        parameterStorage = lastParameters.resize(np, std::move(parameterStorage));

        if (opaqueNode != nullptr)
        {
            // The resize keeps old values by position, and these belonged to the former node, so
            // each one is replaced by the new node's default.
            for (const auto& p : opaqueNode->getParameterList())
                if (juce::isPositiveAndBelow(p.index, np))
                    lastParameters.set(p.index, p.defaultValue);
        }

        // Must come before the channel check two lines down, which compares the routing with the
        // node channel count stored here.
        updateNodeInfo();
        prepareFailed.store(prepareResult.failed());
        channelsMatch.store(checkHardcodedChannelCount());
    }

    parameterStorage = nullptr;
    // Takes the read lock itself, so it has to stay after the block that holds the write lock.
    refreshParameterIdentifiers();

    effectBroadcaster.sendMessage(juce::sendNotificationAsync, currentEffect, layoutChanged ? 1 : 0,
                                  numParameters.load() != 0);

    const auto bpm = mainController != nullptr ? mainController->getBpm() : 0.0;
    // Announces the tempo once after the load; without a controller, or with a tempo of 0 or less,
    // 120 is used.
    tempoSyncer.tempoChanged(bpm > 0.0 ? bpm : 120.0);

    destroyNode(std::move(oldNode));

    ReadWriteSpinLock::ScopedReadLock sl(lock);
    return opaqueNode != nullptr;
}

// Exchanges node, data objects, values and stored state with another module while both write locks
// are held. It returns false and changes nothing if the other one is a different kind of module or
// differs in polyphony.
bool HardcodedSwappableEffect::swap(HotswappableProcessor* other)
{
    auto* o = dynamic_cast<HardcodedSwappableEffect*>(other);

    if (o == nullptr || o->polyphonic != polyphonic)
        return false;

    // A module swapped with itself would take its own write lock twice and wait forever, so this
    // test has to come before the locks.
    if (o == this)
        return true;

    // Always the module at the lower address first: two swaps of the same
    // pair in opposite directions would otherwise wait for each other.
    const bool thisFirst = std::less<const HardcodedSwappableEffect*>()(this, o);
    // The order comes from std::less because a plain comparison of unrelated pointers is not
    // guaranteed to be consistent.
    ReadWriteSpinLock::ScopedWriteLock l1(thisFirst ? lock : o->lock);
    ReadWriteSpinLock::ScopedWriteLock l2(thisFirst ? o->lock : lock);

    std::swap(restoredState, o->restoredState);
    std::swap(networkFound, o->networkFound);
    std::swap(currentEffect, o->currentEffect);
    getParameterIdentifiers().swapWith(o->getParameterIdentifiers());

    tables.swapWith(o->tables);
    sliderPacks.swapWith(o->sliderPacks);
    audioFiles.swapWith(o->audioFiles);
    displayBuffers.swapWith(o->displayBuffers);
    filters.swapWith(o->filters);
    // The listeners move along with the data objects and the node they point at, so each still
    // joins a matching pair and none has to be rebuilt.
    listeners.swapWith(o->listeners);

    lastParameters.swapWith(o->lastParameters);
    const auto np = numParameters.load();
    numParameters.store(o->numParameters.load());
    o->numParameters.store(np);

    // what describes the node goes with it
    std::swap(hash, o->hash);
    parameterRanges.swapWith(o->parameterRanges);
    std::swap(opaqueNode, o->opaqueNode);

    for (auto* e : {this, o})
    {
        // The routing matrix stays with its module, so the channel match is worked out afresh
        // against the node that has just arrived. The node info comes first because the check
        // reads it.
        e->updateNodeInfo();
        e->channelsMatch.store(e->checkHardcodedChannelCount());
    }

    // Each node now runs in the other module: prepare it with that module's
    // rate and voice handler (the audio thread of both waits for this). The
    // messages go out under the locks too: a swap of the same pair in the
    // other direction may run on another thread at the same time.
    for (auto* e : {this, o})
    {
        // Neither prepareOpaqueNode nor sendPrepareMessage takes this module's lock, which is what
        // allows both to be called while it is held for writing.
        const auto r = e->prepareOpaqueNode(e->opaqueNode.get());
        e->prepareFailed.store(r.failed());
        e->sendPrepareMessage(r);

        if (auto* p = e->asProcessor())
            p->updateParameterSlots();

        e->effectBroadcaster.sendMessage(juce::sendNotificationAsync, e->currentEffect, 1,
                                         e->numParameters.load() != 0);
    }

    return true;
}

// Lists the ids in factory order. setEffect uses a position in this list as the factory index, so
// no entry may be left out or sorted.
juce::StringArray HardcodedSwappableEffect::getModuleList() const
{
    juce::StringArray ids;

    if (factory != nullptr)
    {
        const auto n = factory->getNumNodes();

        for (int i = 0; i < n; ++i)
            ids.add(factory->getId(i));
    }

    return ids;
}

juce::var HardcodedSwappableEffect::getParameterProperties() const
{
    juce::Array<juce::var> list;
    ReadWriteSpinLock::ScopedReadLock sl(lock);

    if (opaqueNode != nullptr)
    {
        for (const auto& p : opaqueNode->getParameterList())
        {
            auto* o = new juce::DynamicObject();
            const auto start = static_cast<double>(p.min);
            const auto end = static_cast<double>(p.max);
            const auto skew = static_cast<double>(p.skew);
            // Finds the value at the middle of a skewed slider. With a range of 0 to 100 and a
            // skew of 0.5, 0.5 squared is 0.25 and the middle is 25; with a skew of 1 it is 50.
            const auto middle =
                skew != 1.0 ? start + (end - start) * std::exp(std::log(0.5) / skew) : (start + end) * 0.5;

            o->setProperty("text", p.getId());
            o->setProperty("min", p.min);
            o->setProperty("max", p.max);
            o->setProperty("stepSize", p.interval);
            o->setProperty("middlePosition", middle);
            o->setProperty("defaultValue", p.defaultValue);
            // The var takes a counted reference to the object, which frees it together with the
            // list.
            list.add(juce::var(o));
        }
    }

    return juce::var(list);
}

//==============================================================================
bool HardcodedSwappableEffect::checkHardcodedChannelCount()
{
    // Collects the destinations of the connected source channels without gaps, then compares their
    // number with the node's. Sources going to 0, nowhere, 3 and nowhere give the indexes 0 and 3
    // and a count of 2, which suits a node with two channels.
    int n = 0;

    if (auto* r = dynamic_cast<RoutableProcessor*>(asProcessor()))
    {
        const auto& m = r->getMatrix();
        const auto numSources = m.getNumSourceChannels();

        // The limit on n keeps the writes inside the index array, whatever the size of the matrix;
        // further connections are not counted.
        for (int i = 0; i < numSources && n < MaxChannels; ++i)
        {
            const auto d = m.getConnectedDestination(i);

            if (d != -1)
                channelIndexes[(size_t)n++].store(d, std::memory_order_relaxed);
        }
    }

    // Stored even if the counts differ, because prepareOpaqueNode passes this number to the node.
    // With no node the comparison below is false, as a count is never negative.
    numChannels.store(n);
    return nodeChannels.load() == n;
}

// Expects a node to be present, which runNode has tested. A node without a process function leaves
// the audio as it was.
void HardcodedSwappableEffect::processData(weavenet::ProcessData& d)
{
    if (opaqueNode->processFunc != nullptr)
        opaqueNode->process(d);
}

juce::Result HardcodedSwappableEffect::prepareOpaqueNode(weavenet::OpaqueNode* n)
{
    // the routing manager's event data, once there is a manager
    tempoSyncer.eventStorage = weavenet::routing::GlobalRoutingManager::findEventDataBlock(mainController);

    auto* p = asProcessor();

    // Until the module knows its sample rate and block size there is nothing to prepare with. That
    // counts as success, and a later prepareHardcoded does the work. The negated comparison also
    // turns away a rate that is not a number.
    if (n == nullptr || p == nullptr || !(p->getSampleRate() > 0.0) || p->getBlockSize() <= 0)
        return juce::Result::ok();

    weavenet::PrepareSpecs ps;
    ps.sampleRate = p->getSampleRate();
    ps.blockSize = p->getBlockSize();
    ps.numChannels = numChannels.load();
    ps.polyHandler = &polyHandler;
    return prepareNodeWithSpecs(*n, ps);
}

// Turns the node's exception into a result, so that callers can store the failure and report it.
// The reset follows a successful prepare and is skipped if the prepare throws.
juce::Result HardcodedSwappableEffect::prepareNodeWithSpecs(weavenet::OpaqueNode& n, weavenet::PrepareSpecs& specs)
{
    try
    {
        n.prepare(&specs);
        n.reset();
    }
    catch (const weavenet::ErrorC& e)
    {
        return juce::Result::fail(hardcoded_effect_detail::getPrepareErrorMessage(e));
    }

    return juce::Result::ok();
}

// Runs the node on the buffer channels that the routing matrix selects; the variant below takes
// the first channels in order instead.
bool HardcodedSwappableEffect::processHardcoded(juce::AudioSampleBuffer& b, const RunaEventBuffer* events,
                                                int startSample, int numSamples)
{
    return runNode(b, events, startSample, numSamples, false);
}

bool HardcodedSwappableEffect::processHardcodedInOrder(juce::AudioSampleBuffer& b, const RunaEventBuffer* events,
                                                       int startSample, int numSamples)
{
    return runNode(b, events, startSample, numSamples, true);
}

// Shared body of both process calls. It takes no lock, so the caller must keep the node from being
// exchanged until it returns. False means the node did not run and the buffer is unchanged.
bool HardcodedSwappableEffect::runNode(juce::AudioSampleBuffer& b, const RunaEventBuffer* events, int startSample,
                                       int numSamples, bool firstChannelsInOrder)
{
    if (opaqueNode == nullptr || !channelsMatch.load(std::memory_order_relaxed) || prepareFailed.load())
        return false;

    // Read once, so the check, the loop and the count given to the node all use the same number
    // even if the matrix changes meanwhile.
    const auto nc = numChannels.load(std::memory_order_relaxed);

    // a matrix change may be on its way: never hand the node other counts
    if (nc != opaqueNode->getNumChannels() || startSample < 0 || numSamples < 0 ||
        startSample + numSamples > b.getNumSamples())
        return false;

    float* channels[MaxChannels];

    for (int i = 0; i < nc; ++i)
    {
        const auto c = firstChannelsInOrder ? i : channelIndexes[(size_t)i].load(std::memory_order_relaxed);

        // The matrix may name a channel this buffer doesn't have. The block is then skipped as a
        // whole, before the node has touched any audio.
        if (!juce::isPositiveAndBelow(c, b.getNumChannels()))
            return false;

        // The pointers already include the offset, so the node's sample 0 is startSample in the
        // buffer.
        channels[i] = b.getWritePointer(c, startSample);
    }

    weavenet::ProcessData d;
    d.data = channels;
    d.numSamples = numSamples;
    d.numChannels = nc;

    if (events != nullptr && !events->isEmpty())
    {
        // the node gets the block's events as they are; it must not reorder them
        d.events = const_cast<RunaEvent*>(events->begin());
        d.numEvents = events->getNumUsed();
    }

    processData(d);
    return true;
}

// A read lock is enough for writing, because the values are atomic and the lock only has to keep
// the node and the array in place.
void HardcodedSwappableEffect::setHardcodedAttribute(int index, float value)
{
    ReadWriteSpinLock::ScopedReadLock sl(lock);
    setHardcodedAttributeUnlocked(index, value);
}

// For callers that already hold the lock, such as restoreHardcodedData. The value is remembered
// first and then passed to the node, if there is one with such a parameter.
void HardcodedSwappableEffect::setHardcodedAttributeUnlocked(int index, float value)
{
    if (juce::isPositiveAndBelow(index, lastParameters.size()))
        lastParameters.set(index, value);

    if (opaqueNode != nullptr && juce::isPositiveAndBelow(index, static_cast<int>(opaqueNode->getNumParameters())) &&
        index < opaqueNode->getParameterList().size())
        opaqueNode->getParameterList().getReference(index).call(value);
}

// Answers with the remembered value and does not ask the node. An index outside the array gives 0.
float HardcodedSwappableEffect::getHardcodedAttribute(int index) const
{
    ReadWriteSpinLock::ScopedReadLock sl(lock);
    return juce::isPositiveAndBelow(index, lastParameters.size()) ? lastParameters.get(index) : 0.0f;
}

juce::Result HardcodedSwappableEffect::getHardcodedError() const
{
    const auto* p = asProcessor();
    const auto prefix = (p != nullptr ? p->getId() : juce::String()) + ":  > ";

    if (!networkFound)
        return juce::Result::fail(prefix + "Can't find effect in DLL");

    ReadWriteSpinLock::ScopedReadLock sl(lock);

    // The comparison needs a restored state: a node chosen by hand in a module that never restored
    // one reports nothing here.
    if (opaqueNode != nullptr && restoredState.isValid())
    {
        for (const auto& d : opaqueNode->getParameterList())
        {
            const auto id = d.getId();

            if (id.isEmpty() || !restoredState.hasProperty(id))
                return juce::Result::fail(prefix + "Missing parameter: " + id);
        }
    }

    return juce::Result::ok();
}

ParameterRange HardcodedSwappableEffect::getParameterRange(int index) const
{
    return juce::isPositiveAndBelow(index, parameterRanges.size()) ? parameterRanges.getReference(index)
                                                                   : ParameterRange();
}

//==============================================================================
int HardcodedSwappableEffect::getNumDataObjects(DataType t) const
{
    return kolt::ExternalData::isRealDataType(t) ? getDataArray(t).size() : 0;
}

Table* HardcodedSwappableEffect::getTable(int index)
{
    // This and the four getters below can create the object they return, so asking for one may
    // lengthen the array.
    return dynamic_cast<Table*>(getOrCreate(DataType::Table, index));
}

SliderPackData* HardcodedSwappableEffect::getSliderPack(int index)
{
    return dynamic_cast<SliderPackData*>(getOrCreate(DataType::SliderPack, index));
}

MultiChannelAudioBuffer* HardcodedSwappableEffect::getAudioFile(int index)
{
    return dynamic_cast<MultiChannelAudioBuffer*>(getOrCreate(DataType::AudioFile, index));
}

FilterDataObject* HardcodedSwappableEffect::getFilterData(int index)
{
    return dynamic_cast<FilterDataObject*>(getOrCreate(DataType::Filter, index));
}

SimpleRingBuffer* HardcodedSwappableEffect::getDisplayBuffer(int index)
{
    return dynamic_cast<SimpleRingBuffer*>(getOrCreate(DataType::DisplayBuffer, index));
}

HardcodedSwappableEffect::DataArray& HardcodedSwappableEffect::getDataArray(DataType t)
{
    // Going through the const version keeps the mapping in one place. Casting the const away is
    // allowed because this object itself is not const.
    return const_cast<DataArray&>(static_cast<const HardcodedSwappableEffect&>(*this).getDataArray(t));
}

const HardcodedSwappableEffect::DataArray& HardcodedSwappableEffect::getDataArray(DataType t) const
{
    switch (t)
    {
    case DataType::Table:
        return tables;
    case DataType::SliderPack:
        return sliderPacks;
    case DataType::AudioFile:
        return audioFiles;
    case DataType::Filter:
        return filters;
    case DataType::DisplayBuffer:
    case DataType::numDataTypes:
    case DataType::ConstantLookup:
    default:
        break;
    }

    // Kinds without an array of their own end up here, so callers with an unchecked kind test it
    // with isRealDataType first.
    jassert(t == DataType::DisplayBuffer);
    return displayBuffers;
}

// Returns an existing object or adds one at the end. Only one is added per call, so missing slots
// must be asked for in rising order: with two objects present, index 2 creates the third.
ComplexDataUIBase* HardcodedSwappableEffect::getOrCreate(DataType t, int index)
{
    if (!kolt::ExternalData::isRealDataType(t))
        return nullptr;

    auto& a = getDataArray(t);

    if (juce::isPositiveAndBelow(index, a.size()))
        return a.getUnchecked(index).get();

    auto* newObject = createDataObject(t);

    if (newObject == nullptr)
        return nullptr;

    a.add(newObject);
    return a.getLast().get();
}

//==============================================================================
void HardcodedSwappableEffect::restoreHardcodedData(const juce::ValueTree& v)
{
    const auto stored = hardcoded_effect_detail::withoutNonFiniteNumbers(v);
    // Kept as a whole, so that writeHardcodedData can give it back if the network can't be loaded,
    // and getHardcodedError can look for missing parameters.
    restoredState = stored;
    const auto name = stored.getProperty("Network", juce::String()).toString();

    // With no nodes to choose from, a named network can't be found. Leaving here keeps the stored
    // state as the one to be saved.
    if ((factory == nullptr || factory->getNumNodes() == 0) && name.isNotEmpty())
    {
        networkFound = false;
        return;
    }

    // Takes the write lock itself and so must run before the read lock below is taken.
    setEffect(name, false);

    ReadWriteSpinLock::ScopedReadLock sl(lock);

    if (opaqueNode != nullptr)
    {
        restoreDataChildren(stored);

        for (const auto& d : opaqueNode->getParameterList())
        {
            const auto id = d.getId();
            auto value = static_cast<float>(d.defaultValue);

            if (id.isNotEmpty())
                value = hardcoded_effect_detail::storedParameterValue(stored.getProperty(id, d.defaultValue), d);

            // The read lock is already held, hence the variant without one. A parameter the state
            // doesn't mention gets its default.
            setHardcodedAttributeUnlocked(d.index, value);
        }

        // a state that loaded its network is found, whatever an earlier
        // restore reported
        networkFound = true;
    }
    else
    {
        // An empty name means that no effect was chosen, which is not an error; any other name
        // that gave no node is reported as missing.
        networkFound = name.isEmpty();
    }
}

juce::ValueTree HardcodedSwappableEffect::writeHardcodedData(juce::ValueTree v) const
{
    // Writing back the restored state, and not the given tree, keeps the settings of a network
    // that couldn't be loaded here through a save.
    if (!networkFound)
        return restoredState.createCopy();

    v.setProperty("Network", currentEffect, nullptr);

    ReadWriteSpinLock::ScopedReadLock sl(lock);

    if (opaqueNode != nullptr)
    {
        const auto np = numParameters.load();

        for (const auto& d : opaqueNode->getParameterList())
        {
            const auto id = d.getId();

            // A parameter without an id has no property name to be stored under, so it is left out
            // and comes back at its default.
            if (id.isNotEmpty() && juce::isPositiveAndBelow(d.index, np) && d.index < lastParameters.size())
                v.setProperty(id, lastParameters.get(d.index), nullptr);
        }

        writeDataChildren(v);
    }

    return v;
}

// Adds one list for each saved kind of data, with a child per object. It reads the node unchecked,
// so the caller must hold the lock and have tested that there is one.
void HardcodedSwappableEffect::writeDataChildren(juce::ValueTree& v) const
{
    kolt::ExternalData::forEachType(
        [&](DataType t)
        {
            if (!hardcoded_effect_detail::isSavedDataType(t))
                return;

            juce::ValueTree list(kolt::ExternalData::getDataTypeName(t, true));
            const auto& a = getDataArray(t);
            // The arrays never shrink on a load, so they may hold objects from an earlier node.
            // With three tables present and a node that uses one, only the first is written.
            const auto n = juce::jmin(static_cast<int>(opaqueNode->getNumDataObjects(static_cast<int>(t))), a.size());

            for (int i = 0; i < n; ++i)
            {
                auto* obj = a.getUnchecked(i).get();
                juce::ValueTree child(kolt::ExternalData::getDataTypeName(t, false));
                child.setProperty("EmbeddedData", obj->toBase64String(), nullptr);

                if (auto* af = dynamic_cast<const MultiChannelAudioBuffer*>(obj))
                {
                    const auto r = af->getCurrentRange();
                    child.setProperty("MinValue", r.getStart(), nullptr);
                    child.setProperty("MaxValue", r.getEnd(), nullptr);
                }

                list.addChild(child, -1, nullptr);
            }

            // A kind without objects leaves no empty list in the tree; the restore finds no
            // children for it and does nothing.
            if (list.getNumChildren() > 0)
                v.addChild(list, -1, nullptr);
        });
}

// The counterpart of writeDataChildren: a child's position is the slot it belongs to, so the order
// of the children matters.
void HardcodedSwappableEffect::restoreDataChildren(const juce::ValueTree& v)
{
    kolt::ExternalData::forEachType(
        [&](DataType t)
        {
            if (!hardcoded_effect_detail::isSavedDataType(t))
                return;

            const auto list = v.getChildWithName(kolt::ExternalData::getDataTypeName(t, true));

            for (int i = 0; i < list.getNumChildren(); ++i)
            {
                const auto child = list.getChild(i);
                auto* obj = getOrCreate(t, i);

                if (obj == nullptr)
                    continue;

                // The content is loaded before the range is set, because the range refers to the
                // audio that has just been loaded.
                obj->fromBase64String(child.getProperty("EmbeddedData").toString());

                if (auto* af = dynamic_cast<MultiChannelAudioBuffer*>(obj))
                {
                    const int start = hardcoded_effect_detail::storedInt(child.getProperty("MinValue"), 0);
                    const int end = hardcoded_effect_detail::storedInt(child.getProperty("MaxValue"), 0);
                    // The end is raised to the start if it lies below it: a stored 100 and 40
                    // become an empty range at 100.
                    af->setRange({start, juce::jmax(start, end)});
                }
            }
        });
}

//==============================================================================
void HardcodedSwappableEffect::prepareHardcoded()
{
    juce::Result r = juce::Result::ok();

    {
        ReadWriteSpinLock::ScopedReadLock sl(lock);

        if (opaqueNode != nullptr)
        {
            r = prepareOpaqueNode(opaqueNode.get());
            // Remembered for runNode, which refuses to process until a later prepare succeeds.
            prepareFailed.store(r.failed());
        }
    }

    sendPrepareMessage(r);
}

// Copies what others need to know about the node into atomics. It must be called after each change
// of opaqueNode, under the write lock, or the copies describe the former node. No node means no
// tail and free to suspend.
void HardcodedSwappableEffect::updateNodeInfo() noexcept
{
    const auto* n = opaqueNode.get();
    nodeChannels.store(n != nullptr ? static_cast<int>(n->getNumChannels()) : hardcoded_effect_detail::NoNode);
    nodeTail.store(n != nullptr && n->hasTail);
    nodeSuspendable.store(n == nullptr || n->canBeSuspended);
}

void HardcodedSwappableEffect::resetNode()
{
    ReadWriteSpinLock::ScopedReadLock sl(lock);

    if (opaqueNode != nullptr)
        opaqueNode->reset();
}

void HardcodedSwappableEffect::sendEventToNode(const RunaEvent& e)
{
    ReadWriteSpinLock::ScopedReadLock sl(lock);

    if (opaqueNode != nullptr && opaqueNode->eventFunc != nullptr)
    {
        // The handler takes an event it may change, so the node gets a copy and the caller's event
        // stays as it was.
        auto copy = e;
        opaqueNode->handleRunaEvent(copy);
    }
}

//==============================================================================
void HardcodedSwappableEffect::connectRuntimeTargets(weavenet::OpaqueNode* n, bool add)
{
    // Connects a node to the controller's runtime targets or disconnects it. Each node connected
    // on loading has to be disconnected again before it is destroyed.
    if (n == nullptr || mainController == nullptr)
        return;

    mainController->connectToRuntimeTargets(
        [n](bool shouldAdd, const runtime_target::connection& c) { n->connectToRuntimeTarget(shouldAdd, c); }, add);
}

// Takes over a node that has already been moved out of the module. The factory shuts it down
// first, then its memory is freed.
void HardcodedSwappableEffect::destroyNode(std::unique_ptr<weavenet::OpaqueNode> n)
{
    if (n == nullptr)
        return;

    if (factory != nullptr)
        factory->deInitOpaqueNode(n.get());

    n = nullptr;
}

void HardcodedSwappableEffect::refreshParameterIdentifiers()
{
    auto& ids = getParameterIdentifiers();
    ids.clear();
    parameterRanges.clearQuick();

    {
        ReadWriteSpinLock::ScopedReadLock sl(lock);

        if (opaqueNode != nullptr)
        {
            for (const auto& d : opaqueNode->getParameterList())
            {
                if (d.index >= 0)
                {
                    // The ranges are stored by parameter index, which may have gaps: with the
                    // indexes 0 and 3, the slots 1 and 2 get default ranges.
                    while (parameterRanges.size() <= d.index)
                        parameterRanges.add(ParameterRange());

                    parameterRanges.set(d.index, d.toRange());
                }

                const auto id = d.getId();
                // A parameter without an id still adds an entry, otherwise the names after it
                // would move down by one position.
                ids.add(id.isNotEmpty() ? juce::Identifier(id) : juce::Identifier());
            }
        }
    }

    if (auto* p = asProcessor())
        p->updateParameterSlots();
}

// Also sent after success: the message is then empty, which replaces the text of an earlier
// failure.
void HardcodedSwappableEffect::sendPrepareMessage(const juce::Result& r)
{
    errorBroadcaster.sendMessage(juce::sendNotificationAsync, r.getErrorMessage());
}

//==============================================================================
namespace hardcoded_effect_detail
{
// A static inside the function is created on first use, so the order in which other static objects
// start up doesn't matter.
std::atomic<StaticFactoryCreator>& getFactoryCreator() noexcept
{
    static std::atomic<StaticFactoryCreator> creator{nullptr};
    return creator;
}

Processor* createMasterFX(MainController* mc, const juce::String& id, int)
{
    return new HardcodedMasterFX(mc, id);
}

Processor* createPolyphonicFX(MainController* mc, const juce::String& id, int numVoices)
{
    return new HardcodedPolyphonicFX(mc, id, numVoices);
}

Processor* createTimeVariantModulator(MainController* mc, const juce::String& id, int mode)
{
    return new HardcodedTimeVariantModulator(mc, id, mode);
}
} // namespace hardcoded_effect_detail

void registerHardcodedModuleTypes(StaticFactoryCreator createFactory)
{
    // Stored before the types are registered, so a module made through the registry finds the
    // chosen factory in its constructor.
    hardcoded_effect_detail::getFactoryCreator().store(createFactory);

    ModuleCreatorRegistry::registerCreator(HardcodedMasterFX::getClassType(), hardcoded_effect_detail::createMasterFX);
    ModuleCreatorRegistry::registerCreator(HardcodedPolyphonicFX::getClassType(),
                                           hardcoded_effect_detail::createPolyphonicFX);
    ModuleCreatorRegistry::registerCreator(HardcodedTimeVariantModulator::getClassType(),
                                           hardcoded_effect_detail::createTimeVariantModulator);
}

// The registered creator wins. Without one, or after null was registered, the built-in function is
// used, so the result can be called without a test.
StaticFactoryCreator getStaticFactoryCreator() noexcept
{
    if (auto f = hardcoded_effect_detail::getFactoryCreator().load())
        return f;

    return createStaticFactory;
}

} // namespace runa
