/*
 * Connects nodes, runtime targets and OSC through named slots: a cable carries one control value,
 * a signal carries audio blocks. getSlotBase finds or creates a slot, removeUnusedSlots drops
 * those that report themselves unused, and both announce the new id list after releasing the slot
 * lock. Values from nodes, OSC messages and runtime connections go through Cable::sendValue to the
 * targets in its list. A signal has one send node pushing into a buffer that receive nodes pull
 * from. New lists and buffers are built aside and swapped in under a write lock.
 */
#include "weavenet/routing/GlobalRoutingManager.h"

#include "core/util/ScopedReentrancyGuard.h"
#include "core/util/StoredNumber.h"
#include "core/util/Utf8.h"
#include "frontend/MainController.h"
#include "frontend/ProcessorChangeHandler.h"
#include "modules/synth/ModulatorSynthChain.h"
#include "resources/dialogs/DialogUtilities.h"
#include "ui/laf/RunaShapeButton.h"
#include "ui/laf/WeavenetComboBoxLookAndFeel.h"
#include "weavenet/network/NetworkErrorHandler.h"
#include "weavenet/node/NodeBase.h"
#include "weavenet/routing/GlobalRoutingNodeBase.h"
#include "weavenet/routing/RunaOSCReceiver.h"
#include "weavenet/routing/RunaOSCSender.h"

#include <cmath>
#include <functional>

namespace weavenet
{
namespace routing
{

namespace routing_manager_cpp
{
// An empty type that makes this guard a type of its own, apart from guards with other tags.
struct CableSendTag
{
};

/** The cables the calling thread is sending on. */
using ScopedCableSend = runa::ScopedReentrancyGuard<CableSendTag>;
} // namespace routing_manager_cpp

GlobalRoutingManager::SelectableTargetBase::~SelectableTargetBase()
{
    // Weak references to this object turn null here, before its memory goes, so their holders can
    // tell that the target is gone.
    masterReference.clear();
}

GlobalRoutingManager::WeakErrorHandler::~WeakErrorHandler()
{
    masterReference.clear();
}

GlobalRoutingManager::SlotBase::~SlotBase() = default;

//==============================================================================
GlobalRoutingManager::Cable::~Cable() = default;

runtime_target::connection GlobalRoutingManager::Cable::createConnection()
{
    // Starts from the base connection and replaces three of its functions. The lambdas capture
    // nothing; they recover the cable by casting the source they are handed.
    auto c = source_base::createConnection();

    c.connectFunction = [](runtime_target::source_base* s, void* target)
    {
        auto* cable = dynamic_cast<Cable*>(s);

        if (cable == nullptr || target == nullptr)
            return false;

        // The target arrives as an untyped pointer and must have been made from a Receiver
        // pointer, as this cast cannot check it. A receiver connected twice still gives true,
        // though it is listed once.
        cable->getRuntimeTarget()->addReceiver(static_cast<RuntimeTarget::Receiver*>(target));
        return true;
    };

    c.disconnectFunction = [](runtime_target::source_base* s, void* target)
    {
        auto* cable = dynamic_cast<Cable*>(s);
        // True if the receiver was really in the list, so a second disconnect returns false.
        return cable != nullptr && target != nullptr &&
               cable->getRuntimeTarget()->removeReceiver(static_cast<RuntimeTarget::Receiver*>(target));
    };

    c.sendBackFunction = [](runtime_target::source_base* s, double value)
    {
        // A null source excludes nobody, so the value also comes back to the cable's runtime
        // receivers.
        if (auto* cable = dynamic_cast<Cable*>(s))
            cable->sendValue(nullptr, value);
    };

    return c;
}

GlobalRoutingManager::Cable::RuntimeTarget* GlobalRoutingManager::Cable::getRuntimeTarget()
{
    // The lock spans test and creation, so two threads cannot make two targets. addTarget takes it
    // again, which a juce::CriticalSection allows on the same thread.
    const juce::ScopedLock sl(changeLock);

    if (runtimeTarget == nullptr)
    {
        runtimeTarget = std::make_unique<RuntimeTarget>();
        // The cable sees one target here, however many receivers are attached behind it.
        addTarget(runtimeTarget.get());
    }

    return runtimeTarget.get();
}

GlobalRoutingManager::Cable::RuntimeTarget::Receiver::~Receiver() = default;

GlobalRoutingManager::Cable::RuntimeTarget::~RuntimeTarget() = default;

bool GlobalRoutingManager::Cable::RuntimeTarget::addReceiver(Receiver* r)
{
    return changeReceivers(r, true);
}

bool GlobalRoutingManager::Cable::RuntimeTarget::removeReceiver(Receiver* r)
{
    return changeReceivers(r, false);
}

bool GlobalRoutingManager::Cable::RuntimeTarget::changeReceivers(Receiver* r, bool add)
{
    const juce::ScopedLock sl(changeLock);

    // Leaves early if the receiver is already in the wanted state: adding a listed one or removing
    // an unlisted one changes nothing and returns false.
    if (receivers.contains(r) == add)
        return false;

    // The change is made on a copy, so allocation and searching happen while sends can still read
    // the old list.
    auto copy = receivers;

    if (add)
        copy.add(r);
    else
        copy.removeAllInstancesOf(r);

    {
        // The write lock covers just the swap. Afterwards copy holds the old array, which is freed
        // when the function returns, with this lock already released.
        runa::ReadWriteSpinLock::ScopedWriteLock wl(receiverLock);
        receivers.swapWith(copy);
    }

    return true;
}

int GlobalRoutingManager::Cable::RuntimeTarget::getNumReceivers() const
{
    runa::ReadWriteSpinLock::ScopedReadLock sl(receiverLock);
    return receivers.size();
}

juce::String GlobalRoutingManager::Cable::RuntimeTarget::getTargetId() const
{
    // With three receivers this reads "RuntimeTargets (3)".
    return "RuntimeTargets (" + juce::String(getNumReceivers()) + ")";
}

juce::Path GlobalRoutingManager::Cable::RuntimeTarget::getTargetIcon() const
{
    // a chip: a body with two pins on each side
    juce::Path p;
    p.addRoundedRectangle(2.0f, 1.0f, 6.0f, 8.0f, 1.0f);

    for (float y : {3.0f, 6.0f})
    {
        p.addRectangle(0.0f, y, 2.0f, 1.0f);
        p.addRectangle(8.0f, y, 2.0f, 1.0f);
    }

    return p;
}

void GlobalRoutingManager::Cable::RuntimeTarget::sendValue(double normalisedValue)
{
    // Held during the calls, so the swap in changeReceivers waits for this loop. Once
    // removeReceiver has returned, no send is still using that receiver.
    runa::ReadWriteSpinLock::ScopedReadLock sl(receiverLock);

    for (auto* r : receivers)
        r->setRuntimeValue(normalisedValue);
}

GlobalRoutingManager::Cable::TargetList GlobalRoutingManager::Cable::copyLiveTargets() const
{
    // only list changes, which hold the change lock, write the list
    TargetList copy;
    // Leaves room for one more entry, so addTarget can append to the copy without another
    // allocation. The caller must hold the change lock.
    copy.ensureStorageAllocated(targets.size() + 1);

    for (auto* e : targets)
        if (e->isLive())
            copy.add(e);

    return copy;
}

void GlobalRoutingManager::Cable::swapTargets(TargetList& newList)
{
    // Waits for running sends to finish. newList then holds the old entries, and the caller lets
    // go of them after this write lock is released.
    runa::ReadWriteSpinLock::ScopedWriteLock sl(lock);
    targets.swapWith(newList);
}

void GlobalRoutingManager::Cable::addTarget(CableTargetBase* t)
{
    if (t == nullptr)
        return;

    {
        const juce::ScopedLock cl(changeLock);

        // A live entry for the same target ends the call without sending the value again. The
        // isLive test matters because a dead entry may carry the address of a freed target that a
        // new one now occupies.
        for (auto* e : targets)
            if (e->raw == t && e->isLive())
                return;

        auto newList = copyLiveTargets();
        newList.add(new TargetEntry(t));
        swapTargets(newList);
    }

    // Gives the new target the cable's current value at once. The change lock is already released,
    // as the target may run code of its own here.
    t->sendValue(lastValue.load());
}

void GlobalRoutingManager::Cable::addOwnedTarget(std::unique_ptr<CableTargetBase> t)
{
    if (t == nullptr)
        return;

    // Taken before the move below empties t. The cable owns the target from then on, and raw is
    // what the target list stores.
    auto* raw = t.get();

    {
        const juce::ScopedLock sl(ownedLock);
        ownedTargets.push_back(std::move(t));
    }

    addTarget(raw);
}

void GlobalRoutingManager::Cable::removeOwnedTargets(const std::function<bool(CableTargetBase&)>& pick)
{
    // Picked targets move here first and are destroyed when the function returns. That way
    // removeTarget can run without the owned lock, and the targets outlive their entries in the
    // send list.
    std::vector<std::unique_ptr<CableTargetBase>> removed;

    {
        const juce::ScopedLock sl(ownedLock);

        for (auto it = ownedTargets.begin(); it != ownedTargets.end();)
        {
            // pick runs under the owned lock and decides target by target; true means the target
            // is taken out and freed.
            if (pick(**it))
            {
                // The pointer is moved out before erase, which would otherwise destroy the target
                // here while the send list may still name it.
                removed.push_back(std::move(*it));
                it = ownedTargets.erase(it);
            }
            else
                ++it;
        }
    }

    // off the list (no send reads them any more) before they are freed
    for (auto& t : removed)
        removeTarget(t.get());
}

void GlobalRoutingManager::Cable::removeTarget(CableTargetBase* t)
{
    // This happens when a target removes itself or another one from inside its sendValue. Waiting
    // for the write side here would mean waiting for this very send.
    if (routing_manager_cpp::ScopedCableSend::isInside(this))
    {
        // this thread holds the read side: switch the entry off, the next
        // change of the list drops it
        for (auto* e : targets)
            if (e->raw == t)
                e->active.store(false);

        return;
    }

    // From another thread the entry is first switched off, so a running send skips it if it has
    // not reached it yet. The swap then waits for that send, and after the return other threads no
    // longer call the target through this cable.
    const juce::ScopedLock cl(changeLock);

    for (auto* e : targets)
        if (e->raw == t)
            e->active.store(false);

    auto newList = copyLiveTargets();
    swapTargets(newList);
}

bool GlobalRoutingManager::Cable::containsTarget(CableTargetBase* t) const
{
    runa::ReadWriteSpinLock::ScopedReadLock sl(lock);

    for (auto* e : targets)
        if (t != nullptr && e->raw == t && e->isLive())
            return true;

    return false;
}

int GlobalRoutingManager::Cable::getNumTargets() const
{
    runa::ReadWriteSpinLock::ScopedReadLock sl(lock);
    int n = 0;

    // Counts live entries, so a target that was switched off during a send is left out even while
    // its entry is still in the list.
    for (auto* e : targets)
        n += e->isLive() ? 1 : 0;

    return n;
}

bool GlobalRoutingManager::Cable::cleanup()
{
    {
        // Copying the live entries and swapping them in is what drops the dead ones; no target is
        // added or called.
        const juce::ScopedLock cl(changeLock);
        auto newList = copyLiveTargets();
        swapTargets(newList);
    }

    // True means that no live target is left after the sweep.
    return getNumTargets() == 0;
}

juce::Array<juce::WeakReference<GlobalRoutingManager::SelectableTargetBase>>
GlobalRoutingManager::Cable::getTargetList() const
{
    juce::Array<juce::WeakReference<SelectableTargetBase>> list;
    runa::ReadWriteSpinLock::ScopedReadLock sl(lock);

    for (auto* e : targets)
        if (e->active.load())
            list.add(e->target);

    return list;
}

void GlobalRoutingManager::Cable::sendValue(CableTargetBase* source, double value)
{
    // a value coming back round to a cable that is still sending (a loop of
    // targets) is dropped: a nested read lock could deadlock with a waiting
    // writer, and the loop would never end
    const routing_manager_cpp::ScopedCableSend guard(this);

    // The guard counts per cable: if cable A drives B and B drives A, the value passes A and B
    // once and stops on its second arrival at A. The dropped value is not stored either.
    if (!guard.entered)
        return;

    // Brings the value into 0..1: 1.3 becomes 1 and -0.2 becomes 0, while NaN and both infinities
    // become 0.
    value = juce::jlimit(0.0, 1.0, std::isfinite(value) ? value : 0.0);
    // Stored before the targets are called, so addTarget can hand it to targets that join later.
    lastValue.store(value);

    // writers hold the write side only to swap the list
    runa::ReadWriteSpinLock::ScopedReadLock sl(lock);

    // The sender is left out, which keeps a node from getting its own value back. isLive is tested
    // per entry, as a target called earlier in this loop may have switched off a later one.
    for (auto* e : targets)
        if (e->raw != source && e->isLive())
            e->raw->sendValue(value);
}

//==============================================================================
GlobalRoutingManager::Signal::Signal(const juce::String& signalId) : SlotBase(signalId, SlotType::Signal) {}

GlobalRoutingManager::Signal::~Signal() = default;

bool GlobalRoutingManager::Signal::isActive() const noexcept
{
    // pull takes positions modulo the block size, so it relies on this test to rule out zero.
    return specs.numChannels > 0 && specs.sampleRate > 0.0 && specs.blockSize > 0;
}

float GlobalRoutingManager::Signal::getChannelLevel(int channel) const noexcept
{
    // An index outside the table gives silence instead of reading past the array.
    return juce::isPositiveAndBelow(channel, MaxChannels) ? levels[static_cast<size_t>(channel)].load() : 0.0f;
}

int GlobalRoutingManager::Signal::getChannelOffset(int channel) const noexcept
{
    if (!juce::isPositiveAndBelow(channel, MaxChannels) || channels[static_cast<size_t>(channel)] == nullptr)
        return -1;

    // The difference of two float pointers is a count of samples: with two channels in a buffer of
    // 1024, channel 1 gives 512.
    return static_cast<int>(channels[static_cast<size_t>(channel)] - buffer.get());
}

NodeBase* GlobalRoutingManager::Signal::getSendNode() const
{
    return sendNode.get();
}

void GlobalRoutingManager::Signal::rebuildChannelTable()
{
    // Cleared first, so channels above the new count do not keep pointers into an old buffer.
    // setSendNode calls this under the write lock, as push and pull read the table.
    channels.fill(nullptr);

    const int numChannels = juce::jlimit(0, MaxChannels, specs.numChannels);

    if (buffer == nullptr || numChannels == 0)
        return;

    // The spacing comes from the whole buffer, not the block size. A buffer of 1024 samples with
    // two channels puts them at 0 and 512, even if blocks now have 256 samples.
    for (int i = 0; i < numChannels; ++i)
        channels[static_cast<size_t>(i)] = buffer.get() + i * (bufferSize / numChannels);
}

juce::String GlobalRoutingManager::Signal::setSendNode(NodeBase* n, PrepareSpecs ps)
{
    // Another live node is refused before anything changes. The same node may come again with new
    // specs, and null releases the slot.
    if (auto* existing = sendNode.get(); existing != nullptr && n != nullptr && existing != n)
        return "Slot already has a send node";

    ps.numChannels = juce::jlimit(0, MaxChannels, ps.numChannels);
    ps.blockSize = juce::jmax(0, ps.blockSize);

    // The same test as isActive, but on the new specs, which are not stored yet.
    const bool active = ps.numChannels > 0 && ps.sampleRate > 0.0 && ps.blockSize > 0;
    // Multiplied in 64 bits, as the product of two ints could overflow before it is compared.
    const juce::int64 needed = active ? static_cast<juce::int64>(ps.blockSize) * ps.numChannels : 0;

    // the new buffer is made before and the old one freed after the write lock
    juce::HeapBlock<float> newBuffer;
    int newSize = bufferSize;

    // A block size of 1 gives the buffer up, and push and pull then return early. Otherwise the
    // buffer grows when needed and is kept for smaller blocks: after 512 by 2, a change to 256 by
    // 2 allocates nothing.
    if (active && ps.blockSize == 1)
        newSize = 0;
    else if (active && needed > bufferSize && needed <= std::numeric_limits<int>::max())
    {
        newSize = static_cast<int>(needed);
        newBuffer.calloc(static_cast<size_t>(newSize));
    }

    {
        runa::ReadWriteSpinLock::ScopedWriteLock sl(lock);
        sendNode = n;
        specs = ps;

        // With a block size of 1 newBuffer is still empty, so the swap leaves the slot without a
        // buffer. The size must change together with it, as the channel table is computed from
        // both.
        if (newSize != bufferSize)
        {
            buffer.swapWith(newBuffer);
            bufferSize = newSize;
        }

        // Needed even if the buffer stayed, as a new channel count changes the spacing.
        rebuildChannelTable();

        // cleared by the writer: readers on other threads may be pulling
        if (buffer != nullptr)
            juce::FloatVectorOperations::clear(buffer.get(), bufferSize);
    }

    return {};
}

Error GlobalRoutingManager::Signal::checkSpecs(PrepareSpecs ps) const
{
    Error e;

    // A later test overwrites an earlier result, so with several mismatches the block size is
    // reported before the channels, and the channels before the sample rate.
    if (ps.sampleRate != specs.sampleRate)
        e = Error(Error::SampleRateMismatch, static_cast<int>(specs.sampleRate), static_cast<int>(ps.sampleRate));

    if (ps.numChannels != specs.numChannels)
        e = Error(Error::ChannelMismatch, specs.numChannels, ps.numChannels);

    // A longer block on the sending side is accepted, since pull can read it in parts: a sender
    // with 512 suits a receiver with 256, but not the reverse.
    if (specs.blockSize < ps.blockSize)
        e = Error(Error::BlockSizeMismatch, specs.blockSize, ps.blockSize);

    return e;
}

juce::String GlobalRoutingManager::Signal::addReceiveNode(NodeBase* n, PrepareSpecs ps)
{
    // The node is listed even if the answer below is "Unconnected" or a mismatch. A null node adds
    // nothing and just gets the status text.
    if (n != nullptr && !receiveNodes.contains(n))
        receiveNodes.add(n);

    if (sendNode.get() == nullptr)
        return "Unconnected";

    return NetworkErrorHandler::getErrorMessage(checkSpecs(ps));
}

void GlobalRoutingManager::Signal::removeReceiveNode(NodeBase* n)
{
    receiveNodes.removeAllInstancesOf(n);
}

juce::String GlobalRoutingManager::Signal::connect(NodeBase* n, bool add, PrepareSpecs ps, bool isSend)
{
    // add is not looked at for a send node: it lets go of the slot by passing null for n.
    if (isSend)
        return setSendNode(n, ps);

    if (add)
        return addReceiveNode(n, ps);

    removeReceiveNode(n);
    return {};
}

void GlobalRoutingManager::Signal::clear()
{
    runa::ReadWriteSpinLock::ScopedTryReadLock sl(lock);

    if (!sl.isLocked() || !isActive() || buffer == nullptr)
        return;

    juce::FloatVectorOperations::clear(buffer.get(), bufferSize);
}

void GlobalRoutingManager::Signal::push(const ProcessData& d, float gain)
{
    // A try-lock, so the audio thread does not wait while setSendNode changes the buffer; the
    // block is then not sent.
    runa::ReadWriteSpinLock::ScopedTryReadLock sl(lock);

    if (!sl.isLocked() || !isActive() || buffer == nullptr || d.data == nullptr)
        return;

    // The smaller channel count wins, so no pointer beyond the block or the table is used.
    const int numChannels = juce::jmin(d.numChannels, specs.numChannels, MaxChannels);
    // Cuts a block longer than the one prepared: 600 samples into a block of 512 stores 512, which
    // keeps a channel from running into the next.
    const int numSamples = juce::jlimit(0, static_cast<int>(specs.blockSize), static_cast<int>(d.numSamples));

    for (int i = 0; i < numChannels; ++i)
    {
        auto* dst = channels[static_cast<size_t>(i)];
        juce::FloatVectorOperations::copyWithMultiply(dst, d.data[i], gain, numSamples);
        // Measured on the stored samples, so the level includes the gain.
        const auto range = juce::FloatVectorOperations::findMinAndMax(dst, numSamples);
        levels[static_cast<size_t>(i)].store(juce::jmax(std::abs(range.getStart()), std::abs(range.getEnd())));
    }
}

int GlobalRoutingManager::Signal::pull(ProcessData& d, float gain, int position) const
{
    runa::ReadWriteSpinLock::ScopedTryReadLock sl(lock);

    // Returns position 0 when nothing can be read, so the caller's next read begins at the start
    // of the block.
    if (!sl.isLocked() || !isActive() || buffer == nullptr || d.data == nullptr)
        return 0;

    const int size = specs.blockSize;
    const int numSamples = juce::jmax(0, static_cast<int>(d.numSamples));
    // Equal block sizes read from the start. Otherwise the position is wrapped into the block,
    // also from below zero: with a size of 512, position 700 becomes 188 and -10 becomes 502.
    const int start = numSamples == size ? 0 : ((position % size) + size) % size;
    const int numChannels = juce::jmin(d.numChannels, specs.numChannels, MaxChannels);

    for (int i = 0; i < numChannels; ++i)
    {
        const auto* src = channels[static_cast<size_t>(i)];
        int readPos = start;
        int done = 0;

        // a read past the end of the sender's block goes on from its start
        while (done < numSamples)
        {
            // Reads up to the end of the sender's block at most. With a size of 512, start 448 and
            // 128 samples, the first pass takes 64 from 448 and the second 64 from 0. readPos
            // stays below size, so n is at least 1 and the loop ends.
            const int n = juce::jmin(numSamples - done, size - readPos);
            // Adds to what is in the block already, so the receiver's own audio is kept.
            juce::FloatVectorOperations::addWithMultiply(d.data[i] + done, src + readPos, gain, n);
            done += n;
            readPos = (readPos + n) % size;
        }
    }

    // The example above ends at (448 + 128) % 512 = 64, where the next read goes on. The sum is
    // made in 64 bits so that it cannot overflow.
    return static_cast<int>((static_cast<juce::int64>(start) + numSamples) % size);
}

bool GlobalRoutingManager::Signal::isUnused()
{
    // Also drops receivers that no longer exist. The loop runs backwards, so a removal does not
    // shift entries still to be visited.
    for (int i = receiveNodes.size(); --i >= 0;)
        if (receiveNodes.getReference(i).get() == nullptr)
            receiveNodes.remove(i);

    return receiveNodes.isEmpty() && sendNode.get() == nullptr;
}

bool GlobalRoutingManager::Signal::isConnected() const
{
    // Needs both ends: a send node and at least one receiver that still exists.
    if (sendNode.get() == nullptr)
        return false;

    for (const auto& r : receiveNodes)
        if (r.get() != nullptr)
            return true;

    return false;
}

juce::Array<juce::WeakReference<GlobalRoutingManager::SelectableTargetBase>>
GlobalRoutingManager::Signal::getTargetList() const
{
    // Live receivers come first and the send node last. A label that counts this list therefore
    // shows 3 connections for one sender with two receivers.
    juce::Array<juce::WeakReference<SelectableTargetBase>> list;

    for (const auto& r : receiveNodes)
        if (auto* n = r.get())
            list.add(dynamic_cast<SelectableTargetBase*>(n));

    if (auto* s = sendNode.get())
        list.add(dynamic_cast<SelectableTargetBase*>(s));

    return list;
}

//==============================================================================
void GlobalRoutingManager::EventDataBlock::setValue(std::uint16_t eventId, std::uint8_t slot, double value)
{
    // Different events can map to the same entry. The newest write then wins, and the stored event
    // id lets a reader notice it.
    auto& e = table[static_cast<size_t>(getIndex(eventId, slot))];
    // An odd sequence marks a write in progress. Clearing the lowest bit makes the exchange expect
    // an even number, so it fails and retries while another writer holds the entry.
    auto s = e.sequence.load(std::memory_order_relaxed);

    // take the entry: from an even sequence to the odd one after it
    do
        s &= ~1u;
    while (!e.sequence.compare_exchange_weak(s, s + 1, std::memory_order_acquire, std::memory_order_relaxed));

    e.eventId.store(eventId, std::memory_order_relaxed);
    e.value.store(value, std::memory_order_relaxed);
    // Frees the entry: a write that found 6 set it to 7 and now stores 8. The release order puts
    // the id and value in place before the even number appears.
    e.sequence.store(s + 2, std::memory_order_release);
    // Sent after the entry is complete, so a listener that looks the value up does not meet this
    // write half done.
    broadcaster.sendMessage(juce::sendNotificationAsync, eventId, slot, value);
}

std::optional<double> GlobalRoutingManager::EventDataBlock::getValue(std::uint16_t eventId,
                                                                     std::uint8_t slot) const noexcept
{
    // Event id 0 counts as no event and has no value.
    if (eventId == 0)
        return std::nullopt;

    const auto& e = table[static_cast<size_t>(getIndex(eventId, slot))];

    // a pair read while no write went on; a reader never waits for long
    for (int attempt = 0; attempt < 256; ++attempt)
    {
        // The sequence is read before and after the pair. An odd number means a writer is busy,
        // and this attempt is given up.
        const auto before = e.sequence.load(std::memory_order_acquire);

        if ((before & 1u) != 0)
            continue;

        const auto id = e.eventId.load(std::memory_order_relaxed);
        const auto v = e.value.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);

        // An unchanged sequence means that no write came between the two reads. If the pair
        // belongs to another event that took the same entry, the result is empty rather than that
        // event's value.
        if (e.sequence.load(std::memory_order_relaxed) == before)
            return id == eventId ? std::optional<double>(v) : std::nullopt;
    }

    // Gives up after 256 disturbed attempts, so a caller cannot tell a missing value from a very
    // busy entry.
    return std::nullopt;
}

//==============================================================================
GlobalRoutingManager::EditorBase::~EditorBase() = default;

juce::String GlobalRoutingManager::getConnectionText(int numConnections)
{
    if (numConnections == 0)
        return "(no connection)";

    if (numConnections == 1)
        return "(1 connection)";

    return "(" + juce::String(numConnections) + " connections)";
}

GlobalRoutingManager::DebugComponent::Item::Item(SlotBase::Ptr s) : slot(std::move(s))
{
    gotoButton = std::make_unique<runa::RunaShapeButton>("goto", nullptr, icons);
    addAndMakeVisible(*gotoButton);
}

GlobalRoutingManager::DebugComponent::Item::~Item() = default;

juce::String GlobalRoutingManager::DebugComponent::Item::getLabel() const
{
    // Gives the slot name and its count, such as "/volume (2 connections)"; without a slot the
    // name is empty and the count is 0.
    const int n = slot != nullptr ? slot->getTargetList().size() : 0;
    return (slot != nullptr ? slot->id : juce::String()) + " " + getConnectionText(n);
}

void GlobalRoutingManager::DebugComponent::Item::resized()
{
    auto b = getLocalBounds();
    // The button takes a square at the right end: in a row of 500 by 28 that is 28 by 28, and 18
    // by 18 after the margin.
    const int side = juce::jmin(b.getWidth(), b.getHeight());
    gotoButton->setBounds(b.removeFromRight(side).reduced(5));
}

void GlobalRoutingManager::DebugComponent::Item::paintItem(juce::Graphics& g)
{
    const auto b = getLocalBounds().toFloat();
    const float s = juce::jmin(b.getWidth(), b.getHeight());

    g.saveState();
    g.setColour(juce::Colour(static_cast<juce::uint32>(getSlotColour(slot != nullptr ? slot->id : juce::String()))));
    // The dot keeps 7 pixels to the row's edges: 14 by 14 in a row 28 high. jmax keeps the size
    // from going negative in a very small row.
    const juce::Rectangle<float> dot(b.getX() + 7.0f, b.getY() + 7.0f, juce::jmax(0.0f, s - 14.0f),
                                     juce::jmax(0.0f, b.getHeight() - 14.0f));
    g.drawEllipse(dot, 1.0f);
    g.fillEllipse(dot.reduced(3.0f));
    g.restoreState();

    g.drawText(getLabel(), juce::Rectangle<float>(b.getX() + s, b.getY(), b.getWidth() - s, b.getHeight()),
               juce::Justification::left, true);
}

juce::Rectangle<float> GlobalRoutingManager::DebugComponent::CableItem::getMeterArea() const
{
    auto b = getLocalBounds().toFloat();
    const float h = b.getHeight();
    // Leaves out the squares of the dot and the button, then takes up to 100 pixels on the right.
    // A row of 500 by 28 gives a meter 82 wide and 10 high.
    b.removeFromLeft(h);
    b.removeFromRight(h);
    b = b.removeFromRight(juce::jmin(100.0f, b.getWidth()));
    return b.reduced(9.0f);
}

void GlobalRoutingManager::DebugComponent::CableItem::paint(juce::Graphics& g)
{
    runa::WeavenetComboBoxLookAndFeel::drawNodeBackground(g, getLocalBounds().toFloat().reduced(1.0f), true);
    g.setFont(runa::getCurrentBoldFont(14.0f));
    g.setColour(juce::Colours::white);
    paintItem(g);

    const auto m = getMeterArea();

    if (m.isEmpty())
        return;

    g.setColour(juce::Colours::white.withAlpha(0.8f));
    g.drawRoundedRectangle(m, m.getHeight() / 2.0f, 1.0f);

    const auto f = m.reduced(3.0f);
    auto* cable = dynamic_cast<Cable*>(slot.get());
    const float v = cable != nullptr ? static_cast<float>(cable->getValue()) : 0.0f;
    // The bar is at least as wide as it is high, so its round ends keep their shape at low values.
    // With a bar area of 76 by 4, value 0 gives 4 and 0.5 gives 38.
    const float w = juce::jmin(f.getWidth(), juce::jmax(f.getHeight(), f.getWidth() * v));
    g.fillRoundedRectangle(f.withWidth(w), f.getHeight() / 2.0f);
}

void GlobalRoutingManager::DebugComponent::SignalItem::paint(juce::Graphics& g)
{
    runa::WeavenetComboBoxLookAndFeel::drawNodeBackground(g, getLocalBounds().toFloat().reduced(1.0f), true);
    g.setColour(juce::Colours::white);
    paintItem(g);
}

GlobalRoutingManager::DebugComponent::DebugComponent(runa::MainController* mc)
    : EditorBase(getOrCreate(mc)), SimpleTimer(mc != nullptr ? mc->getGlobalUIUpdater() : nullptr), ControlledObject(mc)
{
    start();
    setName("Global Routing Viewer");
    setSize(500, 300);

    // Without a main controller there is no manager, and the component stays empty.
    if (manager == nullptr)
        return;

    // both kinds at once: the broadcaster keeps only the kind sent last
    onSlotListChange(SlotBase::SlotType::Cable, manager->getIdList(SlotBase::SlotType::Cable));
    onSlotListChange(SlotBase::SlotType::Signal, manager->getIdList(SlotBase::SlotType::Signal));

    // The listener goes through postSlotList, as lists may be sent from a thread that must not
    // touch components.
    manager->slotListBroadcaster.addListener(
        *this, [](DebugComponent& c, SlotBase::SlotType t, const juce::StringArray& ids) { c.postSlotList(t, ids); },
        false);
}

GlobalRoutingManager::DebugComponent::~DebugComponent()
{
    // waits for a delivery running on another thread
    if (manager != nullptr)
        manager->slotListBroadcaster.removeListener(this);

    masterReference.clear();
    // Comes after the listener is removed, since a delivery still running could have queued
    // another update.
    cancelPendingUpdate();
    cableItems.clear();
    signalItems.clear();
    stop();
}

void GlobalRoutingManager::DebugComponent::postSlotList(SlotBase::SlotType type, const juce::StringArray& ids)
{
    // On the message thread the rows can be rebuilt at once; other threads leave the list for
    // handleAsyncUpdate.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        onSlotListChange(type, ids);
        return;
    }

    {
        // One pending list is kept per kind. A newer one replaces the older, which is enough
        // because a list holds the complete set of ids.
        const juce::ScopedLock sl(pendingLock);
        (type == SlotBase::SlotType::Cable ? pendingCables : pendingSignals) = ids;
    }

    triggerAsyncUpdate();
}

void GlobalRoutingManager::DebugComponent::handleAsyncUpdate()
{
    // An empty optional means that no list came in, while an empty list means that the slots are
    // gone and the rows have to go too.
    std::optional<juce::StringArray> c, s;

    {
        // The lists are swapped out under the lock and used after it, so a sending thread does not
        // wait while the rows are built.
        const juce::ScopedLock sl(pendingLock);
        c.swap(pendingCables);
        s.swap(pendingSignals);
    }

    if (c)
        onSlotListChange(SlotBase::SlotType::Cable, *c);

    if (s)
        onSlotListChange(SlotBase::SlotType::Signal, *s);
}

void GlobalRoutingManager::DebugComponent::onSlotListChange(SlotBase::SlotType type, const juce::StringArray& ids)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto& items = type == SlotBase::SlotType::Signal ? signalItems : cableItems;
    // Rows are rebuilt from scratch, so pointers from getItem do not survive a list change.
    items.clear();

    for (const auto& id : ids)
    {
        // a slot removed since the list was sent is not brought back
        auto slot = manager != nullptr ? manager->findSlotBase(id, type) : nullptr;

        if (slot == nullptr)
            continue;

        // Both branches are cast to Item*, as the conditional operator needs one common type.
        Item* item = type == SlotBase::SlotType::Signal ? static_cast<Item*>(new SignalItem(slot))
                                                        : static_cast<Item*>(new CableItem(slot));
        addAndMakeVisible(item);
        items.add(item);
    }

    // The component's size has not changed, so the new rows need this explicit call to get their
    // bounds.
    resized();
}

juce::StringArray GlobalRoutingManager::DebugComponent::getIds(SlotBase::SlotType type) const
{
    juce::StringArray ids;

    for (auto* item : (type == SlotBase::SlotType::Signal ? signalItems : cableItems))
        ids.add(item->getSlot()->id);

    return ids;
}

int GlobalRoutingManager::DebugComponent::getNumItems(SlotBase::SlotType type) const
{
    return (type == SlotBase::SlotType::Signal ? signalItems : cableItems).size();
}

GlobalRoutingManager::DebugComponent::Item* GlobalRoutingManager::DebugComponent::getItem(SlotBase::SlotType type,
                                                                                          int index) const
{
    return (type == SlotBase::SlotType::Signal ? signalItems : cableItems)[index];
}

void GlobalRoutingManager::DebugComponent::resized()
{
    auto b = getLocalBounds();
    // Reset first, so a kind without rows leaves no old header area behind.
    cableHeaderArea = {};
    signalHeaderArea = {};

    if (!cableItems.isEmpty())
    {
        // removeFromTop takes the strip off b, so headers and rows stack downwards. Once b is used
        // up, further rows get a height of 0.
        cableHeaderArea = b.removeFromTop(HeaderHeight).toFloat();

        for (auto* item : cableItems)
            item->setBounds(b.removeFromTop(RowHeight));
    }

    if (!signalItems.isEmpty())
    {
        signalHeaderArea = b.removeFromTop(HeaderHeight).toFloat();

        for (auto* item : signalItems)
            item->setBounds(b.removeFromTop(RowHeight));
    }
}

void GlobalRoutingManager::DebugComponent::paint(juce::Graphics& g)
{
    g.setFont(runa::getCurrentBoldFont(14.0f));
    g.setColour(juce::Colours::white.withAlpha(0.6f));

    if (!cableItems.isEmpty())
        g.drawText("Global Cables", cableHeaderArea, juce::Justification::centred, true);

    if (!signalItems.isEmpty())
        g.drawText("Global Signal Slots", signalHeaderArea, juce::Justification::centred, true);
}

void GlobalRoutingManager::DebugComponent::timerCallback()
{
    // The cable meters read their value while painting, so this regular repaint is what moves
    // them.
    repaint();
}

juce::Component* GlobalRoutingManager::createDebugComponent(runa::MainController* mc)
{
    // The caller owns the new component; without a main controller it gets null.
    return mc != nullptr ? new DebugComponent(mc) : nullptr;
}

//==============================================================================
GlobalRoutingManager::GlobalRoutingManager() = default;

GlobalRoutingManager::~GlobalRoutingManager()
{
    // the receive thread stops before anything it reaches goes
    receiver = nullptr;
    sender = nullptr;
    masterReference.clear();
}

GlobalRoutingManager::OSCBase::~OSCBase() = default;

void GlobalRoutingManager::addScriptOSCAddress(const juce::String& pattern)
{
    const juce::ScopedLock sl(scriptAddressLock);
    // Duplicates are kept on purpose of the count: a pattern added twice stays until it is removed
    // twice.
    scriptOSCAddresses.add(pattern);
}

void GlobalRoutingManager::removeScriptOSCAddress(const juce::String& pattern)
{
    const juce::ScopedLock sl(scriptAddressLock);
    const int index = scriptOSCAddresses.indexOf(pattern);

    if (index != -1)
        scriptOSCAddresses.remove(index);
}

juce::StringArray GlobalRoutingManager::getScriptOSCAddresses() const
{
    const juce::ScopedLock sl(scriptAddressLock);
    // Returns a copy made under the lock, so the caller can walk it while other threads add or
    // remove patterns.
    return scriptOSCAddresses;
}

RunaOSCReceiver* GlobalRoutingManager::getOSCReceiver() const
{
    return dynamic_cast<RunaOSCReceiver*>(receiver.get());
}

RunaOSCSender* GlobalRoutingManager::getOSCSender() const
{
    return dynamic_cast<RunaOSCSender*>(sender.get());
}

bool GlobalRoutingManager::connectToOSC(OSCConnectionData::Ptr newData)
{
    if (newData == nullptr)
        return false;

    auto forEachCable = [this](const std::function<void(SlotBase*)>& f)
    {
        // The cables are copied under the lock and visited after it. The references in the copy
        // keep them alive even if they leave the slot list meanwhile.
        juce::ReferenceCountedArray<SlotBase> copy;

        {
            const juce::ScopedLock sl(slotLock);
            copy = cables;
        }

        for (auto* c : copy)
            f(c);
    };

    // Equal settings keep the running receiver and sender, and cables just get the OSC targets
    // they lack. The result then tells whether the existing connection is up.
    if (lastData != nullptr && *lastData == *newData)
    {
        if (!newData->isReadOnly)
            forEachCable([this](SlotBase* c) { addOSCTarget(c); });

        return receiver != nullptr && receiver->isConnected() && (sender == nullptr || sender->isConnected());
    }

    // the old receive thread stops before the data it reads changes
    sender = nullptr;
    receiver = nullptr;
    lastData = newData;

    // Made after lastData is set, as handleOSCMessage reads the domain and the input ranges from
    // there.
    receiver = new RunaOSCReceiver(*newData, this);

    // A target port of -1 means receiving alone; the sender stays null, and addOSCTarget and
    // sendOSCMessage then do nothing.
    if (newData->targetPort != -1)
        sender = new RunaOSCSender(*newData, this);

    forEachCable([this](SlotBase* c) { addOSCTarget(c); });

    connectionBroadcaster.sendMessage(juce::sendNotificationAsync, newData);

    // A missing sender does not count as a failure, but one that exists has to be connected as
    // well.
    return receiver->isConnected() && (sender == nullptr || sender->isConnected());
}

void GlobalRoutingManager::addOSCTarget(SlotBase* slot)
{
    auto* s = getOSCSender();
    auto* cable = dynamic_cast<Cable*>(slot);

    // Cables take part in OSC by name: the id must begin with a slash, as in "/volume". Signals
    // fail the cast and are left out.
    if (s == nullptr || cable == nullptr || !cable->id.startsWithChar('/'))
        return;

    runa::ParameterRange range;

    // A cable without an entry here keeps the default range. If several entries share its id, the
    // last one counts, as the loop does not stop at a match.
    for (const auto& r : lastData->inputRanges)
        if (r.id == cable->id)
            range = r.range;

    if (auto* t = s->getOrCreateTarget(cable, range); t != nullptr && !cable->containsTarget(t))
        cable->addTarget(t);
}

bool GlobalRoutingManager::sendOSCMessage(const juce::String& subAddress, const juce::var& data)
{
    // Returns false without a sender. A malformed address or an unsupported value type is thrown
    // as a juce::String, so callers must be ready to catch that.
    auto* s = getOSCSender();

    if (s == nullptr)
        return false;

    try
    {
        juce::OSCMessage m{juce::OSCAddressPattern(s->domain + subAddress)};

        // Picks the OSC type from the var: doubles go out as 32-bit floats, whole numbers and
        // bools as 32-bit ints, text as a string. Other types throw, among them an array inside an
        // array.
        auto add = [&m](const juce::var& v)
        {
            if (v.isDouble())
                m.addFloat32((float)(double)v);
            else if (v.isInt() || v.isInt64() || v.isBool())
                m.addInt32(runa::StoredNumber::toInt(v));
            else if (v.isString())
                m.addString(v.toString());
            else
                throw juce::String("illegal var type for OSC data");
        };

        // An array becomes one message with an argument per element; a single value becomes a
        // message with one argument.
        if (auto* a = data.getArray())
        {
            for (const auto& v : *a)
                add(v);
        }
        else
            add(data);

        return s->sendNow(m);
    }
    catch (const juce::OSCFormatError& e)
    {
        throw juce::String(e.description);
    }
}

void GlobalRoutingManager::handleParsingError(const char* data, int size)
{
    juce::String text;
    // A negative size counts as 0, since a direct cast to size_t would turn it into a huge number.
    const auto numBytes = (size_t)juce::jmax(0, size);

    // The bytes are shown as text if they are well-formed UTF-8, and as Base64 otherwise, so a
    // binary packet can still be reported.
    if (data != nullptr && runa::Utf8::isWellFormed(reinterpret_cast<const std::uint8_t*>(data), numBytes))
        text = juce::String::fromUTF8(data, static_cast<int>(numBytes)); // a byte count, not characters
    else
        text = juce::MemoryBlock(data, numBytes).toBase64Encoding() + "(converted to Base64)";

    sendErrorMessage("OSC parsing error: " + text);
}

void GlobalRoutingManager::handleOSCMessage(const juce::OSCMessage& message)
{
    // A counted copy keeps these settings alive until the message is done, even if lastData is
    // replaced meanwhile.
    auto data = lastData;

    if (data == nullptr)
        return;

    const auto address = message.getAddressPattern().toString();

    // Messages outside the domain are ignored without an error, and so are messages with no
    // arguments.
    if (!address.startsWith(data->domain) || message.isEmpty())
        return;

    const auto subAddress = address.fromFirstOccurrenceOf(data->domain, false, false);
    const auto single = message.size() == 1;

    for (int i = 0; i < message.size(); i++)
    {
        const auto& arg = message[i];
        // With the domain "/synth", the address "/synth/cutoff" looks for the cable "/cutoff" if
        // it has one argument, and for "/cutoff[0]" and "/cutoff[1]" if it has two.
        const auto id = single ? subAddress : subAddress + "[" + juce::String(i) + "]";
        double value = 0.0;

        if (arg.isInt32())
            value = arg.getInt32();
        else if (arg.isFloat32())
            value = arg.getFloat32();
        else if (!arg.isBlob())
        {
            // the type tag's character code in decimal: 115 for a string
            sendErrorMessage("Illegal OSC type: " + juce::String((int)(unsigned char)arg.getType()));
            continue;
        }

        // An input range maps the raw number to 0..1. An id without a range is expected to arrive
        // in 0..1 already.
        for (const auto& r : data->inputRanges)
            if (r.id == id)
                value = r.range.convertTo0to1(value, true);

        // Values slightly outside pass and are limited by the cable: 1.05 is accepted and becomes
        // 1, while 1.2 is reported and skipped. NaN and infinity fail the first test.
        if (!std::isfinite(value) || value < -0.1 || value > 1.1)
        {
            sendErrorMessage("OSC value outside the 0...1 range");
            continue;
        }

        // Matching cables are collected under the slot lock and called after it, as their targets
        // may run code that asks for slots. The counted references keep them alive until then.
        juce::ReferenceCountedArray<Cable> matching;
        bool toSignal = false;

        {
            const juce::ScopedLock sl(slotLock);

            for (auto* c : cables)
                if (c->id.startsWithChar('/') && c->id == id)
                    matching.add(static_cast<Cable*>(c));

            for (auto* s : signals)
                toSignal |= s->id.startsWithChar('/') && s->id == id;
        }

        if (toSignal)
            sendErrorMessage("Can't send OSC messages to signal cables");

        // compared as the cable keeps it, so 1.05 onto 1 is no change
        for (auto* c : matching)
            if (c->getValue() != juce::jlimit(0.0, 1.0, value))
                c->sendValue(nullptr, value);
    }
}

void GlobalRoutingManager::forEachConnection(const std::function<void(const runtime_target::connection&)>& f)
{
    // a copy: a connection may add or drop cables
    auto list = listOf(SlotBase::SlotType::Cable);

    for (auto* s : list)
        if (auto* c = dynamic_cast<Cable*>(s))
            f(c->createConnection());
}

GlobalRoutingManager::EventDataBlock* GlobalRoutingManager::findEventDataBlock(runa::MainController* mc)
{
    // Looks the manager up without creating one, unlike getOrCreate. The block is part of the
    // manager, so the pointer is good just as long as the manager lives.
    if (auto* m = mc != nullptr ? dynamic_cast<GlobalRoutingManager*>(mc->getGlobalRoutingManager()) : nullptr)
        return &m->getEventDataBlock();

    return nullptr;
}

GlobalRoutingManager::Ptr GlobalRoutingManager::getOrCreate(runa::MainController* mc)
{
    // Callers have to expect null here, as the nodes do when they test their manager pointer.
    if (mc == nullptr)
        return nullptr;

    if (auto* existing = dynamic_cast<GlobalRoutingManager*>(mc->getGlobalRoutingManager()))
        return existing;

    Ptr m = new GlobalRoutingManager();
    m->mainController = mc;
    m->eventData.broadcaster.enableLockFreeUpdate(mc->getGlobalUIUpdater());
    // Registered before the announcement below, so a listener that asks the main controller
    // already finds this manager.
    mc->setGlobalRoutingManager(m.get());

    // networks pick up the event-data block when the tree is announced
    mc->getProcessorChangeHandler().announceChange(
        mc->getMainSynthChain(), runa::MainController::ProcessorChangeHandler::EventType::ModulesChanged, false);

    return m;
}

juce::ReferenceCountedArray<GlobalRoutingManager::SlotBase>& GlobalRoutingManager::listOf(SlotBase::SlotType type)
{
    return type == SlotBase::SlotType::Signal ? signals : cables;
}

const juce::ReferenceCountedArray<GlobalRoutingManager::SlotBase>&
GlobalRoutingManager::listOf(SlotBase::SlotType type) const
{
    return type == SlotBase::SlotType::Signal ? signals : cables;
}

GlobalRoutingManager::SlotBase::Ptr GlobalRoutingManager::getSlotBase(const juce::String& id, SlotBase::SlotType type)
{
    SlotBase::Ptr slot;

    {
        // Search and creation share one lock, so two threads asking for the same new id get the
        // same slot. A slot that exists is returned at once, without any of the notices below.
        const juce::ScopedLock sl(slotLock);
        auto& list = listOf(type);

        for (auto* s : list)
            if (s->id == id)
                return s;

        if (type == SlotBase::SlotType::Signal)
            slot = new Signal(id);
        else
            slot = new Cable(id);

        list.add(slot);
    }

    // The steps from here on run without the slot lock, because they call into targets and
    // listeners that may ask for slots themselves.
    if (type == SlotBase::SlotType::Cable)
        addOSCTarget(slot.get());

    // Sent synchronously, so listeners have seen the list with the new id before the caller gets
    // the slot.
    slotListBroadcaster.sendMessage(juce::sendNotificationSync, type, getIdList(type));

    // nodes connected before this cable existed may be waiting for it
    if (auto* c = dynamic_cast<Cable*>(slot.get()); c != nullptr && mainController != nullptr)
        mainController->sendRuntimeTargetChange(true, c->createConnection());

    return slot;
}

void GlobalRoutingManager::removeUnusedSlots(SlotBase::SlotType type)
{
    // removed slots die after the lock, when nothing else holds them
    juce::ReferenceCountedArray<SlotBase> removed;

    {
        const juce::ScopedLock sl(slotLock);
        auto& list = listOf(type);

        // The index moves on just when nothing was removed, since a removal shifts the next slot
        // into the same place.
        for (int i = 0; i < list.size();)
        {
            if (list.getUnchecked(i)->isUnused())
            {
                // Kept here before it leaves the list, so the slot is not destroyed under the
                // lock. A slot that others still hold lives on, but can no longer be found by its
                // id.
                removed.add(list.getUnchecked(i));
                list.remove(i);
            }
            else
                ++i;
        }
    }

    // No message is sent when the list stayed the same, so a sweep without effect causes no
    // rebuild in the viewers.
    if (!removed.isEmpty())
        slotListBroadcaster.sendMessage(juce::sendNotificationSync, type, getIdList(type));
}

GlobalRoutingManager::SlotBase::Ptr GlobalRoutingManager::findSlotBase(const juce::String& id,
                                                                       SlotBase::SlotType type) const
{
    // A plain lookup: a missing id gives null and no slot is made, unlike getSlotBase.
    const juce::ScopedLock sl(slotLock);

    for (auto* s : listOf(type))
        if (s->id == id)
            return s;

    return nullptr;
}

juce::StringArray GlobalRoutingManager::getIdList(SlotBase::SlotType type) const
{
    juce::StringArray ids;
    // The ids are copied under the lock in list order, with new slots last, so the caller can use
    // them after the slots have changed.
    const juce::ScopedLock sl(slotLock);

    for (auto* s : listOf(type))
        ids.add(s->id);

    return ids;
}

void GlobalRoutingManager::sendErrorMessage(const juce::String& message)
{
    // The handler is held weakly; without one, or after it is gone, the message is dropped.
    if (auto* h = errorHandler.get())
        h->sendErrorMessage(message);
}

} // namespace routing
} // namespace weavenet
