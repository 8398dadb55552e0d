/*
 * Links a modulator to a source modulator in a container elsewhere in the tree and shapes the
 * values read from it. connectToGlobalModulator resolves the text into a pair that is kept twice:
 * weak references for ownership questions and raw atomic pointers that the getters test first.
 * Removal of a source arrives through handlerChanged and deletion of a container through
 * containerDeleted; both null the raw pointers, which ends reading at once. A text that cannot be
 * resolved while loading waits in pendingConnection until a retry succeeds. The derived modulators
 * then pass values through applyTableAndInversion or whole blocks through writeSourceBlock.
 */
#include "modules/modulators/GlobalModulator.h"

#include "core/objects/DelayedFunctionCaller.h"
#include "frontend/LockHelpers.h"
#include "frontend/MainController.h"
#include "modules/core/ProcessorIterator.h"
#include "modules/doc/ProcessorHelpers.h"
#include "modules/modulators/ModulatorChain.h"
#include "modules/synth/GlobalModulatorContainer.h"
#include "modules/synth/ModulatorSynthChain.h"

namespace runa
{

namespace global_modulator_cpp
{

/** The containers of the tree in tree order, listed under the iterator
    lock. */
juce::Array<juce::WeakReference<Processor>> collectContainers(MainController* mc)
{
    // Weak references are returned because the list is used after the iterator has gone; a
    // container may be deleted in between, so callers test each entry for null.
    juce::Array<juce::WeakReference<Processor>> result;

    if (mc == nullptr || mc->getMainSynthChain() == nullptr)
        return result;

    ProcessorIterator<GlobalModulatorContainer> it(mc->getMainSynthChain());

    while (auto* c = it.getNextProcessor())
        result.add(c);

    return result;
}

} // namespace global_modulator_cpp

GlobalModulator::GlobalModulator(MainController* mc, Modulator* selfModulator)
    : LookupTableProcessor(mc, 1), self(selfModulator)
{
    table = dynamic_cast<SampleLookupTable*>(getTableUnchecked(0));

    // Each container found now is recorded along with the listener registration, so the destructor
    // can undo exactly these. Containers added later are picked up when a connection names them.
    for (auto& w : global_modulator_cpp::collectContainers(mc))
    {
        if (auto* c = dynamic_cast<GlobalModulatorContainer*>(w.get()))
        {
            c->getGlobalModulatorChain()->getHandler()->addListener(this);
            watchedContainers.add(w);
        }
    }
}

GlobalModulator::~GlobalModulator()
{
    for (auto& w : watchedContainers)
        if (auto* c = dynamic_cast<GlobalModulatorContainer*>(w.get()))
            c->getGlobalModulatorChain()->getHandler()->removeListener(this);

    // This still needs self for the controller and its lock. It works because the derived classes
    // list their modulator base first, and bases are destroyed in reverse order.
    disconnect();
}

bool GlobalModulator::connectToGlobalModulator(const juce::String& text)
{
    // Returning true here also means that loadGlobalState keeps no pending text for a modulator
    // saved without a connection.
    if (text.isEmpty())
        return true;

    // "Container1:LFO1" splits into the container id "Container1" and the source id "LFO1".
    // Without a colon the second token is an empty string, as StringArray returns that for an
    // index past its end.
    const auto tokens = juce::StringArray::fromTokens(text, ":", "");
    const auto containerId = tokens[0];
    const auto modulatorId = tokens[1];

    // Starting from the current pair means that a text naming no container in the tree leaves the
    // connection as it was.
    juce::WeakReference<Processor> newContainer = connectedContainer;
    juce::WeakReference<Processor> newSource = sourceModulator;

    for (auto& w : global_modulator_cpp::collectContainers(self->getMainController()))
    {
        auto* c = w.get();

        // The loop does not stop at a match, so with duplicate container ids the last one in tree
        // order wins.
        if (c == nullptr || c->getId() != containerId)
            continue;

        newContainer = c;

        // a container made after this modulator is watched from now on, so
        // that the removal of its sources reaches this modulator
        if (!watchedContainers.contains(w))
        {
            dynamic_cast<GlobalModulatorContainer*>(c)->getGlobalModulatorChain()->getHandler()->addListener(this);
            watchedContainers.add(w);
        }

        auto* source = dynamic_cast<Modulator*>(ProcessorHelpers::findProcessorById(c, modulatorId));
        // This is null when the container has no modulator of that id. The old source is then
        // dropped, and the false result lets a restored text be tried again later.
        newSource = source;

        if (auto* ltp = dynamic_cast<LookupTableProcessor*>(source))
        {
            auto* chain = dynamic_cast<ModulatorChain*>(self->getParentProcessor(false));

            if (chain != nullptr && chain->getTableValueConverter())
                ltp->registerTextConverter(chain->getTableValueConverter(), self);
        }
    }

    {
        // the audio thread reads the pair under this lock
        LockHelpers::SafeLock sl(self->getMainController(), LockHelpers::Type::AudioLock);
        // All four members change under one lock, so no block is calculated with the container of
        // one connection and the source of another.
        connectedContainer = newContainer;
        sourceModulator = newSource;
        setLiveContainer(dynamic_cast<GlobalModulatorContainer*>(newContainer.get()));
        liveSource.store(dynamic_cast<Modulator*>(newSource.get()));
    }

    return getConnectedContainer() != nullptr && getSourceModulator() != nullptr;
}

void GlobalModulator::disconnect()
{
    if (auto* ltp = dynamic_cast<LookupTableProcessor*>(sourceModulator.get()))
    {
        if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        {
            // The pruning runs later, when the source may already be deleted, so the lambda holds
            // a weak reference and does nothing once that is null.
            juce::WeakReference<Processor> source = sourceModulator;

            new DelayedFunctionCaller(
                [source]()
                {
                    if (auto* l = dynamic_cast<LookupTableProcessor*>(source.get()))
                        l->pruneTextConverters();
                },
                300);
        }

        juce::ignoreUnused(ltp);
    }

    LockHelpers::SafeLock sl(self->getMainController(), LockHelpers::Type::AudioLock);
    liveSource.store(nullptr);
    // Going through setLiveContainer, not a plain store, also takes this modulator off the
    // container's list of readers.
    setLiveContainer(nullptr);
    sourceModulator = nullptr;
    connectedContainer = nullptr;
}

void GlobalModulator::setLiveContainer(GlobalModulatorContainer* c)
{
    // a container still in liveContainer is alive: it lets go of its readers
    // under the audio lock before it is deleted
    auto* old = liveContainer.load();

    // Reconnecting to the same container must not add this modulator as a reader a second time.
    if (old == c)
        return;

    if (old != nullptr)
        old->removeReader(this);

    if (c != nullptr)
        c->addReader(this);

    liveContainer.store(c);
}

void GlobalModulator::containerDeleted(GlobalModulatorContainer* c) noexcept
{
    // A call from a container this modulator no longer reads is ignored, so a newer connection
    // survives. removeReader is not called here, as the container itself is letting go of its
    // readers.
    if (liveContainer.load() != c)
        return;

    liveSource.store(nullptr);
    liveContainer.store(nullptr);
}

void GlobalModulator::retryPendingConnection()
{
    // The text is cleared only after success, so a failed attempt leaves it in place for the next
    // one.
    if (pendingConnection.isNotEmpty() && connectToGlobalModulator(pendingConnection))
        pendingConnection = {};
}

void GlobalModulator::retryPendingConnections(Processor* root)
{
    ProcessorIterator<GlobalModulator> it(root);

    while (auto* g = it.getNextProcessor())
        g->retryPendingConnection();
}

GlobalModulatorContainer* GlobalModulator::getConnectedContainer() const
{
    auto* c = liveContainer.load();
    // The order matters: the weak reference is looked at only while the raw pointer is set. Once
    // containerDeleted has nulled that pointer, the weak reference is not touched.
    return c != nullptr && connectedContainer.get() != nullptr ? c : nullptr;
}

Modulator* GlobalModulator::getSourceModulator() const
{
    auto* s = liveSource.load();
    return s != nullptr && sourceModulator.get() != nullptr ? s : nullptr;
}

juce::String GlobalModulator::getConnectionText(const Processor* container, const Processor* source)
{
    if (container == nullptr || source == nullptr)
        return {};

    return container->getId() + ":" + source->getId();
}

juce::String GlobalModulator::getConnectionText() const
{
    return getConnectionText(getConnectedContainer(), getSourceModulator());
}

void GlobalModulator::linkedDataChanged(DataType, int)
{
    // The cached pointer belongs to the previous data object, so it is fetched again whenever the
    // linked data changes.
    table = dynamic_cast<SampleLookupTable*>(getTableUnchecked(0));
}

void GlobalModulator::handlerChanged(EventType t, Processor* p)
{
    // the chain deletes it once the audio thread is out of its block
    if (t == ProcessorDeleted && p != nullptr && p == liveSource.load())
        liveSource.store(nullptr);

    self->sendChangeMessage(0, dispatch::DispatchType::sendNotificationAsync);
}

float GlobalModulator::getGlobalAttribute(int index) const
{
    switch (index)
    {
    case UseTable:
        return useTable ? 1.0f : 0.0f;
    case Inverted:
        return inverted ? 1.0f : 0.0f;
    default:
        return -1.0f;
    }
}

// A value of 0.3 turns UseTable on without strictThreshold but leaves it off with it; Inverted
// ignores the flag and needs more than 0.5. Other indexes change nothing.
void GlobalModulator::setGlobalAttribute(int index, float value, bool strictThreshold)
{
    if (index == UseTable)
        useTable = strictThreshold ? value > 0.5f : value != 0.0f;
    else if (index == Inverted)
        inverted = value > 0.5f;
}

void GlobalModulator::saveGlobalState(juce::ValueTree& v) const
{
    v.setProperty("UseTable", useTable, nullptr);
    v.setProperty("Inverted", inverted, nullptr);
    v.setProperty("TableData", table != nullptr ? table->exportData() : juce::String(), nullptr);
    v.setProperty("Connection", getConnectionText(), nullptr);
}

void GlobalModulator::loadGlobalState(const juce::ValueTree& v)
{
    useTable = static_cast<bool>(v.getProperty("UseTable", false));
    inverted = static_cast<bool>(v.getProperty("Inverted", false));

    if (table != nullptr)
        table->restoreData(v.getProperty("TableData").toString());

    const auto text = v.getProperty("Connection").toString();
    // The source may not have been built yet while a tree is being restored, so a text that fails
    // is kept for retryPendingConnection.
    pendingConnection = connectToGlobalModulator(text) ? juce::String() : text;
}

float GlobalModulator::applyTableAndInversion(float value)
{
    // The table comes first and the inversion acts on its result: if the table gives 0.25, an
    // inverted modulator returns 0.75.
    if (useTable && table != nullptr)
        value = table->getInterpolatedValue(static_cast<double>(value), juce::sendNotificationAsync);

    return inverted ? 1.0f - value : value;
}

float GlobalModulator::writeSourceBlock(const float* source, float* destination, int numSamples, float neutral,
                                        bool invertCopy) const
{
    // An empty block must leave before the end of the method, which reads destination[0].
    if (numSamples <= 0)
        return neutral;

    if (source == nullptr)
    {
        juce::FloatVectorOperations::fill(destination, neutral, numSamples);
        return neutral;
    }

    if (useTable)
    {
        applyTable(source, destination, numSamples);
    }
    else
    {
        juce::FloatVectorOperations::copy(destination, source, numSamples);

        if (invertCopy && inverted)
        {
            // Two vector operations give 1 - x: 0.25 becomes -0.25 and then 0.75.
            juce::FloatVectorOperations::multiply(destination, -1.0f, numSamples);
            juce::FloatVectorOperations::add(destination, 1.0f, numSamples);
        }
    }

    return destination[0];
}

void GlobalModulator::applyTable(const float* source, float* destination, int numSamples) const
{
    if (table == nullptr || numSamples <= 0)
        return;

    const float* values = table->readData();
    constexpr int last = SampleLookupTable::TableSize - 1;

    for (int i = 0; i < numSamples; ++i)
    {
        // The clamp keeps the index inside the table for sources outside 0..1. A position of 10.25
        // gives index 10 and alpha 0.25, so the result lies a quarter of the way from values[10]
        // to values[11].
        const float pos = juce::jlimit(0.0f, 1.0f, source[i]) * static_cast<float>(last);
        const int index = static_cast<int>(pos);

        // An input of 1.0 lands exactly on the last entry; interpolating there would read one
        // entry past the end.
        if (index >= last)
        {
            destination[i] = values[last];
            continue;
        }

        const float alpha = pos - static_cast<float>(index);
        destination[i] = values[index] + alpha * (values[index + 1] - values[index]);
    }

    table->postDisplayValue(source[0]);
}

} // namespace runa
