/*
 * Edits, stores and meters a routing table whose slots hold a destination number or -1. An edit
 * takes the write lock, changes the slots and ends in refreshStereoChannels(), which copies a left
 * and a right source with their destinations into the owner's atomics for the render code, then
 * tells the owner and the change listeners. getConnectedDestination() and getSendDestination()
 * read the slots without the lock and filter them by the current channel counts, so a stored route
 * can outlast a smaller count. Meter levels take their own path: handleDisplayValues() measures
 * them, setGainValues() smooths them and getGainValue() hands them out.
 */
#include "modules/routing/RoutableProcessor.h"

#include "core/util/StoredNumber.h"
#include "frontend/MainController.h"
#include "modules/core/Processor.h"
#include "modules/synth/ModulatorSynthChain.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <limits>

namespace runa
{

namespace routable_processor_detail
{

const juce::Identifier routingMatrixId("RoutingMatrix");
const juce::Identifier numSourceChannelsId("NumSourceChannels");

juce::Identifier channelId(int i)
{
    return juce::Identifier("Channel" + juce::String(i));
}

juce::Identifier sendId(int i)
{
    return juce::Identifier("Send" + juce::String(i));
}

/** An integer stored as a number or as the text of one (trees converted from
    XML hold texts); anything else reads as missing. */
bool readInt(const juce::var& v, int& result)
{
    if (v.isInt() || v.isInt64() || v.isBool())
    {
        // A 64-bit number beyond the int range is limited to its nearest end instead of wrapping
        // to some unrelated channel.
        const auto i = StoredNumber::toInt64(v);
        result = static_cast<int>(
            juce::jlimit<juce::int64>(std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), i));
        return true;
    }

    if (v.isDouble())
    {
        const auto d = static_cast<double>(v);

        // NaN and infinity have no int value, so they count as missing; result is left untouched,
        // as in every failing case here.
        if (!std::isfinite(d))
            return false;

        // Limiting comes before the cast because casting an out-of-range double to int is
        // undefined. The cast drops the fraction: 2.9 reads as 2.
        result =
            static_cast<int>(juce::jlimit<double>(std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), d));
        return true;
    }

    if (v.isString())
    {
        const auto s = v.toString().trim();
        const auto digits = s.startsWithChar('-') ? s.substring(1) : s;

        // Nine digits at most, so the number always fits an int. A lone "-", an empty text and
        // "1.5" are refused.
        if (digits.isEmpty() || digits.length() > 9 || !digits.containsOnly("0123456789"))
            return false;

        result = StoredNumber::toInt(s);
        return true;
    }

    return false;
}

/** A channel property; negative values other than -1 mean nothing and read
    as -1. */
int readChannel(const juce::ValueTree& v, const juce::Identifier& id)
{
    int value = -1;

    // There is no upper limit here: a destination above the current count is kept in its slot and
    // filtered when it is read.
    if (!readInt(v.getProperty(id), value) || value < 0)
        return -1;

    return value;
}

} // namespace routable_processor_detail

//==============================================================================
bool RoutableProcessor::MatrixData::Snapshot::operator==(const Snapshot& other) const noexcept
{
    // Compares all 16 slots, including those past the current source count.
    for (int i = 0; i < NumMaxChannels; ++i)
    {
        if (connections[i] != other.connections[i] || sends[i] != other.sends[i])
            return false;
    }

    return true;
}

// The atomics in the arrays have no initial values in their declarations, so each gets one here
// before anything reads it.
RoutableProcessor::MatrixData::MatrixData(RoutableProcessor* o) : owner(o)
{
    for (auto& c : meterListenerCounts)
        c.store(0);

    for (auto& v : sourceGainValues)
        v.store(0.0f);

    for (auto& v : destinationGainValues)
        v.store(0.0f);

    setDefaultArrays();
    // No notification: the owner is still being constructed, so a virtual call would not reach the
    // override of its derived class.
    refreshStereoChannels(false);
}

RoutableProcessor::MatrixData::~MatrixData() = default;

//==============================================================================
juce::ValueTree RoutableProcessor::MatrixData::saveToValueTree() const
{
    using namespace routable_processor_detail;

    juce::ValueTree v(routingMatrixId);

    const auto numSources = getNumSourceChannels();
    v.setProperty(numSourceChannelsId, numSources, nullptr);

    // Saves the raw slots of the counted sources, not the filtered destinations, so a route to a
    // channel that does not exist at the moment survives saving and loading.
    for (int i = 0; i < numSources; ++i)
    {
        v.setProperty(channelId(i), connections[(size_t)i].load(), nullptr);
        v.setProperty(sendId(i), sends[(size_t)i].load(), nullptr);
    }

    return v;
}

void RoutableProcessor::MatrixData::loadFromValueTree(const juce::ValueTree& v)
{
    using namespace routable_processor_detail;

    if (!v.hasType(routingMatrixId))
        return;

    {
        // Old routes go first, so slots missing from the tree or past its count end up at -1. The
        // lock is released again before the count changes, because setNumSourceChannels() calls
        // the owner and does so outside the lock.
        ReadWriteSpinLock::ScopedWriteLock sl(lock);
        clearArrays();
    }

    int numSources = 2;

    if (!readInt(v.getProperty(numSourceChannelsId), numSources))
        numSources = 2;

    setNumSourceChannels(numSources, juce::sendNotification);

    ReadWriteSpinLock::ScopedWriteLock sl(lock);

    // Runs to the count the matrix accepted, not to the number read: a stored 40 becomes 16 and a
    // stored 0 becomes 1.
    for (int i = 0; i < getNumSourceChannels(); ++i)
    {
        connections[(size_t)i].store(readChannel(v, channelId(i)));
        sends[(size_t)i].store(readChannel(v, sendId(i)));
    }

    refreshStereoChannels(true);
}

//==============================================================================
bool RoutableProcessor::MatrixData::isSourceInRange(int source) const noexcept
{
    return source >= 0 && source < getNumSourceChannels();
}

bool RoutableProcessor::MatrixData::isDestinationInRange(int destination, bool allowMasterOutput) const noexcept
{
    if (destination >= 0 && destination < getNumDestinationChannels())
        return true;

    // The master chain always reaches the two host outputs.
    return allowMasterOutput && (destination == 0 || destination == 1) && ownerIsMasterChain();
}

// Counts stored routes as they are, even those to destinations past the current count.
int RoutableProcessor::MatrixData::countConnected(const ChannelArray& a, int numSources) noexcept
{
    int n = 0;

    for (int i = 0; i < numSources; ++i)
    {
        if (a[(size_t)i].load() >= 0)
            ++n;
    }

    return n;
}

int RoutableProcessor::MatrixData::filter(const ChannelArray& a, int source, int numSources,
                                          int numDestinations) noexcept
{
    if (source < 0 || source >= numSources)
        return -1;

    // Only the answer is filtered, the slot keeps its value. With two destinations a stored 3
    // reads as -1, and as 3 again once there are four.
    const auto d = a[(size_t)source].load(std::memory_order_relaxed);
    return (d >= 0 && d < numDestinations) ? d : -1;
}

// A source has one slot, so a new destination replaces the old one. The caller has checked the
// range and holds the write lock.
void RoutableProcessor::MatrixData::connect(ChannelArray& a, int source, int destination) noexcept
{
    a[(size_t)source].store(destination);

    const auto numSources = getNumSourceChannels();

    // With a limit of 2, a third connected source pushes out the others of its own parity.
    // Example: 0 and 1 are connected and 2 is added; the loop visits 0, 2 and so on, clears 0 and
    // leaves 1 and 2.
    if (getChannelLimit() == 2 && countConnected(a, numSources) > 2)
    {
        for (int i = source % 2; i < numSources; i += 2)
        {
            if (i != source)
                a[(size_t)i].store(-1);
        }
    }
}

void RoutableProcessor::MatrixData::disconnect(ChannelArray& a, int source, bool keepStereoPair) noexcept
{
    a[(size_t)source].store(-1);

    // With a limit of 2, a removal that leaves fewer than two sources connects the base channel of
    // the same parity to itself. Example: with 1 and 2 connected, removing 2 leaves only 1, so 0
    // -> 0 is set. Removing 1 from 0 and 1 sets 1 -> 1 again, and if that was its route, the edit
    // reports no change.
    if (keepStereoPair && getChannelLimit() == 2 && countConnected(a, getNumSourceChannels()) < 2)
    {
        const auto channel = source % 2;
        a[(size_t)channel].store(channel);
    }
}

bool RoutableProcessor::MatrixData::addTo(ChannelArray& a, int source, int destination, bool allowMasterOutput)
{
    ReadWriteSpinLock::ScopedWriteLock sl(lock);

    if (!isSourceInRange(source) || !isDestinationInRange(destination, allowMasterOutput))
        return false;

    // The snapshot covers both arrays in full, so side effects of connect() on other sources count
    // as a change too. Adding a route that already exists returns false, though the owner and the
    // listeners are still told.
    const auto before = takeSnapshot();
    connect(a, source, destination);
    refreshStereoChannels(true);
    return !(before == takeSnapshot());
}

bool RoutableProcessor::MatrixData::removeFrom(ChannelArray& a, int source, int destination, bool keepStereoPair)
{
    ReadWriteSpinLock::ScopedWriteLock sl(lock);

    // Only the connections array gets the exception for the master chain, which is why the array
    // is recognised by its address. The destination is checked for range only; the source loses
    // its route whichever destination it has.
    if (!isSourceInRange(source) || !isDestinationInRange(destination, &a == &connections))
        return false;

    const auto before = takeSnapshot();
    disconnect(a, source, keepStereoPair);
    refreshStereoChannels(true);
    return !(before == takeSnapshot());
}

bool RoutableProcessor::MatrixData::addConnection(int source, int destination)
{
    return addTo(connections, source, destination, true);
}

bool RoutableProcessor::MatrixData::removeConnection(int source, int destination)
{
    return removeFrom(connections, source, destination, true);
}

bool RoutableProcessor::MatrixData::toggleConnection(int source, int destination)
{
    // Held across the test and the edit so that no other edit falls between them. The edit locks
    // again, which works because the lock is re-entrant for its writer.
    ReadWriteSpinLock::ScopedWriteLock sl(lock);

    // The range test guards the array access. A source out of range falls through to
    // addConnection(), which refuses it; a source connected elsewhere moves to the new
    // destination.
    if (isSourceInRange(source) && connections[(size_t)source].load() == destination)
        return removeConnection(source, destination);

    return addConnection(source, destination);
}

bool RoutableProcessor::MatrixData::toggleEnabling(int source)
{
    return toggleConnection(source, source);
}

bool RoutableProcessor::MatrixData::addSendConnection(int source, int destination)
{
    return addTo(sends, source, destination, false);
}

bool RoutableProcessor::MatrixData::removeSendConnection(int source, int destination)
{
    // Sends have no pair to keep: restoring one here would undo the removal.
    return removeFrom(sends, source, destination, false);
}

bool RoutableProcessor::MatrixData::toggleSendConnection(int source, int destination)
{
    ReadWriteSpinLock::ScopedWriteLock sl(lock);

    if (isSourceInRange(source) && sends[(size_t)source].load() == destination)
        return removeSendConnection(source, destination);

    return addSendConnection(source, destination);
}

bool RoutableProcessor::MatrixData::toggleSendEnabling(int source)
{
    // The send goes to the destination numbered like the source, so it is refused when there is no
    // such destination channel.
    return toggleSendConnection(source, source);
}

int RoutableProcessor::MatrixData::getConnectedDestination(int source) const noexcept
{
    return filter(connections, source, getNumSourceChannels(), getNumDestinationChannels());
}

int RoutableProcessor::MatrixData::getSendDestination(int source) const noexcept
{
    return filter(sends, source, getNumSourceChannels(), getNumDestinationChannels());
}

bool RoutableProcessor::MatrixData::isSourceConnected(int source) const noexcept
{
    if (!isSourceInRange(source))
        return false;

    // Tests the raw slots, so a route to a destination past the count makes this true while
    // getConnectedDestination() returns -1.
    return connections[(size_t)source].load() >= 0 || sends[(size_t)source].load() >= 0;
}

//==============================================================================
void RoutableProcessor::MatrixData::clearArrays() noexcept
{
    // Clears all 16 slots rather than the counted ones; otherwise old routes would reappear when
    // the source count grows.
    for (int i = 0; i < NumMaxChannels; ++i)
    {
        connections[(size_t)i].store(-1);
        sends[(size_t)i].store(-1);
    }
}

void RoutableProcessor::MatrixData::setDefaultArrays() noexcept
{
    clearArrays();
    connections[0].store(0);
    connections[1].store(1);
}

void RoutableProcessor::MatrixData::resetToDefault()
{
    ReadWriteSpinLock::ScopedWriteLock sl(lock);

    setDefaultArrays();

    // Only the levels return to 0; the listener counts, the smoothing and the channel counts stay.
    for (int i = 0; i < NumMaxChannels; ++i)
    {
        sourceGainValues[(size_t)i].store(0.0f);
        destinationGainValues[(size_t)i].store(0.0f);
    }

    refreshStereoChannels(true);
}

void RoutableProcessor::MatrixData::clearAllConnections()
{
    ReadWriteSpinLock::ScopedWriteLock sl(lock);
    clearArrays();
    refreshStereoChannels(true);
}

void RoutableProcessor::MatrixData::loadPreset(int presetId)
{
    ReadWriteSpinLock::ScopedWriteLock sl(lock);

    // Sends are cleared as well, and no preset sets them again.
    clearArrays();

    const auto numSources = getNumSourceChannels();

    // Channels a preset names but the matrix lacks are skipped. connect() still applies the
    // channel limit: with a limit of 2 and four channels each way, AllChannels ends with just 2 ->
    // 2 and 3 -> 3.
    auto connectChecked = [&](int source, int destination)
    {
        if (isSourceInRange(source) && isDestinationInRange(destination, true))
            connect(connections, source, destination);
    };

    switch (presetId)
    {
    case AllChannels:
        for (int i = 0; i < numSources; ++i)
            connectChecked(i, i);
        break;
    case FirstStereo:
    case SecondStereo:
    case ThirdStereo:
    {
        // The preset numbers are consecutive, so SecondStereo gives (10002 - 10001) * 2 = 2 and
        // connects 2 -> 2 and 3 -> 3.
        const auto first = (presetId - FirstStereo) * 2;
        connectChecked(first, first);
        connectChecked(first + 1, first + 1);
        break;
    }
    case AllChannelsToStereo:
        // Even sources go to 0 and odd ones to 1, so several sources can share a destination: 0
        // and 2 both reach 0.
        for (int i = 0; i < numSources; ++i)
            connectChecked(i, i % 2);
        break;
    // An unknown number leaves the matrix without any route, and the change is still announced
    // below.
    default:
        break;
    }

    refreshStereoChannels(true);
}

//==============================================================================
void RoutableProcessor::MatrixData::setNumSourceChannels(int count, juce::NotificationType n)
{
    // compared before the lower limit: asking a one-channel matrix for none
    // still tells the owner
    const auto limited = juce::jmin(count, (int)NumMaxChannels);

    if (limited == getNumSourceChannels())
        return;

    {
        ReadWriteSpinLock::ScopedWriteLock sl(lock);
        // Routes past a smaller count stay in their slots: going from 4 sources to 2 and back to 4
        // brings back those of 2 and 3.
        numSourceChannels.store(limited < 2 ? 1 : limited);
        refreshStereoChannels(true);
    }

    // Called after the lock is released, unlike connectionChanged(), which runs inside it.
    if (n != juce::dontSendNotification && owner != nullptr)
        owner->numSourceChannelsChanged();
}

void RoutableProcessor::MatrixData::setNumDestinationChannels(int count, juce::NotificationType n)
{
    // compared before the lower limit: asking a one-channel matrix for none
    // still tells the owner
    const auto limited = juce::jmin(count, (int)NumMaxChannels);

    if (limited == getNumDestinationChannels())
        return;

    {
        ReadWriteSpinLock::ScopedWriteLock sl(lock);
        numDestinationChannels.store(limited < 2 ? 1 : limited);
        // The recomputation does not read the destination count; listeners are told because the
        // filtered destinations may differ now.
        refreshStereoChannels(true);
    }

    if (n != juce::dontSendNotification && owner != nullptr)
        owner->numDestinationChannelsChanged();
}

//==============================================================================
void RoutableProcessor::MatrixData::refreshStereoChannels(bool notify)
{
    if (owner != nullptr)
    {
        const auto numSources = getNumSourceChannels();
        int first = -1, second = -1, last = -1;

        // Finds the first, second and last connected source; which two are used depends on the
        // channel limit below.
        for (int i = 0; i < numSources; ++i)
        {
            if (connections[(size_t)i].load() < 0)
                continue;

            if (first == -1)
                first = i;
            else if (second == -1)
                second = i;

            last = i;
        }

        auto set = [](std::atomic<int>& channel, std::atomic<int>& destination, int source, int d)
        {
            channel.store(source, std::memory_order_relaxed);
            destination.store(d, std::memory_order_relaxed);
        };

        auto destinationOf = [this](int source) { return source >= 0 ? connections[(size_t)source].load() : -1; };

        // With a limit of 2 the right side takes the last source, so a single connection feeds
        // both sides. Otherwise it takes the second, and a single connection leaves it at -1. With
        // 0, 1 and 4 connected and no limit, left is 0 and right is 1.
        if (getChannelLimit() == 2)
        {
            // Without any connection both sides keep what they had.
            if (first != -1)
            {
                set(owner->leftSourceChannel, owner->leftDestinationChannel, first, destinationOf(first));
                set(owner->rightSourceChannel, owner->rightDestinationChannel, last, destinationOf(last));
            }
        }
        else
        {
            set(owner->leftSourceChannel, owner->leftDestinationChannel, first, destinationOf(first));
            set(owner->rightSourceChannel, owner->rightDestinationChannel, second, destinationOf(second));
        }
    }

    if (notify)
    {
        if (owner != nullptr)
            owner->connectionChanged();

        sendChangeMessage();
    }
}

RoutableProcessor::MatrixData::Snapshot RoutableProcessor::MatrixData::takeSnapshot() const noexcept
{
    Snapshot s;

    for (int i = 0; i < NumMaxChannels; ++i)
    {
        s.connections[i] = connections[(size_t)i].load();
        s.sends[i] = sends[(size_t)i].load();
    }

    return s;
}

//==============================================================================
void RoutableProcessor::MatrixData::handleDisplayValues(const juce::AudioBuffer<float>& input,
                                                        const juce::AudioBuffer<float>& output, bool includeOutput)
{
    // With no listeners the stored levels stay as they were.
    if (!metersEnabled.load())
        return;

    const auto numSamples = juce::jmin(input.getNumSamples(), output.getNumSamples());

    auto peaks = [&](const juce::AudioBuffer<float>& b, float* values)
    {
        const auto numChannels = juce::jmin((int)NumMaxChannels, b.getNumChannels());

        for (int i = 0; i < NumMaxChannels; ++i)
        {
            const auto listening = meterListenerCounts[(size_t)i].load() >= 1;
            // Channels without a listener get 0, so their meters fall instead of freezing at the
            // last peak. A buffer marked as cleared is silent and needs no scan.
            values[i] = (i < numChannels && listening && !b.hasBeenCleared() && numSamples > 0)
                            ? b.getMagnitude(i, 0, numSamples)
                            : 0.0f;
        }
    };

    float values[NumMaxChannels];

    peaks(input, values);
    setGainValues(values, true);

    if (includeOutput)
    {
        peaks(output, values);
        setGainValues(values, false);
    }
}

void RoutableProcessor::MatrixData::setGainValues(const float* values, bool isSource)
{
    if (values == nullptr)
        return;

    ReadWriteSpinLock::ScopedReadLock sl(lock);

    auto& target = isSource ? sourceGainValues : destinationGainValues;
    const auto numChannels = isSource ? getNumSourceChannels() : getNumDestinationChannels();
    const auto a = attack.load();
    const auto r = release.load();

    // More than a shortcut: in the formula below a release of 1 would hold a falling level
    // forever, while here both at 1 copy the new values.
    if (a == 1.0f && r == 1.0f)
    {
        for (int i = 0; i < numChannels; ++i)
            target[(size_t)i].store(values[i], std::memory_order_relaxed);

        return;
    }

    constexpr float silenceThreshold = 3.1622776e-5f; // -90 dB

    for (int i = 0; i < numChannels; ++i)
    {
        const auto oldValue = target[(size_t)i].load(std::memory_order_relaxed);
        const auto newValue = values[i];

        // Attack is the share of the new value when rising, release the share of the old one when
        // falling. With a release of 0.97, a level of 1 followed by silence goes to 0.97, then
        // 0.9409.
        auto v = newValue > oldValue ? oldValue * (1.0f - a) + newValue * a : newValue * (1.0f - r) + oldValue * r;

        // The falling level only approaches 0, so it is cut off here; from 1 at a release of 0.97
        // this takes about 340 calls.
        if (v < silenceThreshold)
            v = 0.0f;

        target[(size_t)i].store(v, std::memory_order_relaxed);
    }
}

float RoutableProcessor::MatrixData::getGainValue(int channel, bool isSource) const noexcept
{
    const auto numChannels = isSource ? getNumSourceChannels() : getNumDestinationChannels();

    if (channel < 0 || channel >= numChannels)
        return 0.0f;

    const auto& values = isSource ? sourceGainValues : destinationGainValues;
    return values[(size_t)channel].load(std::memory_order_relaxed);
}

void RoutableProcessor::MatrixData::setMeterListeners(juce::Array<int>& channels, bool add)
{
    for (auto c : channels)
    {
        if (c < 0 || c >= NumMaxChannels)
            continue;

        auto& count = meterListenerCounts[(size_t)c];
        // A channel listed twice counts twice, and removing never goes below 0.
        count.store(add ? count.load() + 1 : juce::jmax(0, count.load() - 1));
    }

    bool anyListening = false;

    for (auto& count : meterListenerCounts)
        anyListening = anyListening || count.load() > 0;

    metersEnabled.store(anyListening);
    // The caller's list is emptied after adding too, so it has to be filled again before the same
    // channels can be removed.
    channels.clearQuick();
}

void RoutableProcessor::MatrixData::setMeterSmoothing(float newAttack, float newRelease)
{
    // Within 0..1 the smoothed level stays between the old and the new value.
    attack.store(juce::jlimit(0.0f, 1.0f, newAttack));
    release.store(juce::jlimit(0.0f, 1.0f, newRelease));
}

//==============================================================================
Processor* RoutableProcessor::MatrixData::getOwnerProcessor() const noexcept
{
    if (ownerProcessor != nullptr)
        return ownerProcessor;

    // Owner and module are sibling bases of one object, so this casts across; it gives null when
    // the owner is no module.
    return dynamic_cast<Processor*>(owner);
}

bool RoutableProcessor::MatrixData::ownerIsMasterChain() const noexcept
{
    auto* p = getOwnerProcessor();

    if (p == nullptr || p->getMainController() == nullptr)
        return false;

    const Processor* masterChain = p->getMainController()->getMainSynthChain();
    return masterChain != nullptr && masterChain == p;
}

juce::String RoutableProcessor::MatrixData::getSourceName() const
{
    if (auto* p = getOwnerProcessor())
        return p->getId();

    return "Input";
}

juce::String RoutableProcessor::MatrixData::getDestinationName() const
{
    if (getOwnerProcessor() == nullptr)
        return "Output";

    if (auto* t = targetProcessor.get())
        return t->getId();

    return "Runa Output";
}

void RoutableProcessor::MatrixData::setTargetProcessor(Processor* p)
{
    // Held weakly: once the target is deleted, getDestinationName() falls back to its default
    // text.
    targetProcessor = p;
}

void RoutableProcessor::MatrixData::setOwnerProcessor(Processor* p)
{
    // A plain pointer, unlike the target, so the module must outlive its use here or be replaced
    // first.
    ownerProcessor = p;
    resetToDefault();
}

//==============================================================================
RoutableProcessor::RoutableProcessor() : matrix(this) {}

RoutableProcessor::~RoutableProcessor() = default;

} // namespace runa
