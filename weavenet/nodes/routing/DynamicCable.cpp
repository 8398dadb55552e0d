/*
 * Passes the signal of a send node to the receives listed in its "Connection" property. The signal
 * is written into a ring of one block, or into a single frame at block size 1, and is added from
 * there to a receive's buffer with a gain and, for blocks, a read position. Connecting or
 * disconnecting first switches the receive's source and then stores the new id list, whose
 * callback rebuilds the links. The specs of both ends are compared later, and differences become
 * errors on the receive node.
 */
#include "weavenet/nodes/routing/DynamicCable.h"

#include "weavenet/network/DspNetwork.h"
#include "weavenet/node/InterpretedNode.h"
#include "weavenet/node/PropertyIds.h"
#include "weavenet/templates/NodePropertyRegistry.h"

#include <cstring>

namespace weavenet
{
namespace cable
{

namespace dynamic_cable_cpp
{

using Receive = routing::receive<dynamic>;

// Gives null for a missing node, another kind of node or one without an object. The object pointer
// is untyped, so it must have been stored as a mothernode for the checked cast to work.
Receive* asReceive(NodeBase* n)
{
    auto* i = dynamic_cast<InterpretedNodeBase*>(n);

    if (i == nullptr || i->getOpaqueNode().auxObject == nullptr)
        return nullptr;

    return dynamic_cast<Receive*>(static_cast<mothernode*>(i->getOpaqueNode().auxObject));
}

bool isComplete(const PrepareSpecs& ps)
{
    return ps.sampleRate > 0.0 && ps.blockSize > 0 && ps.numChannels > 0;
}

/** Copies or adds between a channel and the ring at position, in pieces
    up to the ring's end. */
template <class F>
void walkRing(int ringSize, int position, int numSamples, F&& f)
{
    // A ring of 512 at position 500 with 20 samples gives the pieces (0, 500, 12) and (12, 0, 8).
    // The ring size has to be above zero and the position below it, or the loop can't advance.
    int done = 0;

    while (done < numSamples)
    {
        const int piece = juce::jmin(numSamples - done, ringSize - position);
        f(done, position, piece);
        done += piece;
        position = (position + piece) % ringSize;
    }
}

/** Error 3, 7 or 4 when the receive's specs differ from the send's. */
Error compareSpecs(const PrepareSpecs& send, const PrepareSpecs& receive)
{
    // A side that isn't prepared yet has nothing to compare and counts as a match. After that only
    // the first difference is reported: channels, then sample rate, then block size.
    if (!isComplete(send) || !isComplete(receive))
        return {};

    if (send.numChannels != receive.numChannels)
        return {Error::ChannelMismatch, send.numChannels, receive.numChannels};

    if (send.sampleRate != receive.sampleRate)
        return {Error::SampleRateMismatch, static_cast<int>(send.sampleRate), static_cast<int>(receive.sampleRate)};

    if (send.blockSize != receive.blockSize)
        return {Error::BlockSizeMismatch, send.blockSize, receive.blockSize};

    return {};
}

} // namespace dynamic_cable_cpp

dynamic::dynamic() : connection("Connection", juce::String()) {}

dynamic::~dynamic() = default;

void dynamic::initialise(NodeBase* n)
{
    node = n;
    connection.initialise(n);
    connection.setAdditionalCallback(
        [this](const juce::Identifier&, const juce::var&)
        {
            auto* network = node != nullptr ? node->getRootNetwork() : nullptr;
            // Held because rebuilding the list changes the source pointers that tell receives
            // which cable to read.
            DspNetwork::ScopedNetworkWriteLock sl(network, true);
            connectReceives();
        });
}

void dynamic::prepareSend(const PrepareSpecs& ps)
{
    sendSpecs = ps;
    numChannels = ps.numChannels < 0 ? MaxChannels : juce::jmin(static_cast<int>(ps.numChannels), MaxChannels);
    blockSize = juce::jmax(0, static_cast<int>(ps.blockSize));
    frameMode = blockSize == 1;
    writePosition = 0;
    frame.fill(0.0f);
    channels.fill(nullptr);

    if (frameMode || blockSize == 0)
        return;

    const auto needed = static_cast<size_t>(numChannels) * static_cast<size_t>(blockSize);

    // The buffer only grows, so preparing with a smaller size allocates nothing. Growing can move
    // the memory, which is why the channel pointers are set after this.
    if (blockBuffer.size() < needed)
        blockBuffer.resize(needed);

    std::fill(blockBuffer.begin(), blockBuffer.end(), 0.0f);

    for (int c = 0; c < numChannels; ++c)
        channels[static_cast<size_t>(c)] = blockBuffer.data() + c * blockSize;
}

void dynamic::clear() noexcept
{
    frame.fill(0.0f);

    if (hasBlockBuffer())
        juce::FloatVectorOperations::clear(blockBuffer.data(), numChannels * blockSize);
}

void dynamic::write(const ProcessData& d) noexcept
{
    if (frameMode && d.numSamples > 0)
    {
        // a network at block size 1 hands its frames as blocks of one sample
        const int c = juce::jmin(static_cast<int>(d.numChannels), numChannels);

        // Only the last sample is kept, because the frame holds one value per channel.
        for (int ch = 0; ch < c; ++ch)
            frame[static_cast<size_t>(ch)] = d.data[ch][d.numSamples - 1];

        for (int ch = 0; ch < juce::jmin(c, 2); ++ch)
            displayValues[static_cast<size_t>(ch)] = frame[static_cast<size_t>(ch)];

        return;
    }

    if (!hasBlockBuffer())
        return;

    const int c = juce::jmin(static_cast<int>(d.numChannels), numChannels);

    for (int ch = 0; ch < c; ++ch)
    {
        auto* ring = channels[static_cast<size_t>(ch)];
        const auto* in = d.data[ch];
        dynamic_cable_cpp::walkRing(blockSize, writePosition, d.numSamples,
                                    [&](int offset, int pos, int n)
                                    { std::memcpy(ring + pos, in + offset, sizeof(float) * static_cast<size_t>(n)); });
    }

    // Moved on once after the loop, because each channel has to be written from the same position.
    // Blocks of 128 in a ring of 512 step through 0, 128, 256, 384 and back to 0.
    writePosition = (writePosition + d.numSamples) % blockSize;

    for (int ch = 0; ch < juce::jmin(c, 2); ++ch)
    {
        const auto r = juce::FloatVectorOperations::findMinAndMax(d.data[ch], d.numSamples);
        displayValues[static_cast<size_t>(ch)] = juce::jmax(std::abs(r.getStart()), std::abs(r.getEnd()));
    }
}

void dynamic::writeFrame(const float* f, int numFrameChannels) noexcept
{
    const int c = juce::jmin(numFrameChannels, MaxChannels);

    for (int i = 0; i < c; ++i)
        frame[static_cast<size_t>(i)] = f[i];

    for (int i = 0; i < juce::jmin(c, 2); ++i)
        displayValues[static_cast<size_t>(i)] = f[i];
}

void dynamic::addTo(ProcessData& d, float gain, int& readPosition) const noexcept
{
    if (!hasBlockBuffer())
        return;

    const int c = juce::jmin(static_cast<int>(d.numChannels), numChannels);
    // The caller keeps the position between blocks, and it may stem from a larger ring, so it is
    // wrapped into the current one first.
    const int start = readPosition % blockSize;

    for (int ch = 0; ch < c; ++ch)
    {
        const auto* ring = channels[static_cast<size_t>(ch)];
        auto* out = d.data[ch];
        dynamic_cable_cpp::walkRing(blockSize, start, d.numSamples,
                                    [&](int offset, int pos, int n) {
                                        juce::FloatVectorOperations::addWithMultiply(out + offset, ring + pos, gain, n);
                                    });
    }

    readPosition = (start + d.numSamples) % blockSize;
}

void dynamic::addFrameTo(float* f, int numFrameChannels, float gain) const noexcept
{
    const int c = juce::jmin(numFrameChannels, MaxChannels);

    for (int i = 0; i < c; ++i)
        f[i] += gain * frame[static_cast<size_t>(i)];
}

void dynamic::addFrameToBlock(ProcessData& d, float gain) const noexcept
{
    const int c = juce::jmin(static_cast<int>(d.numChannels), numChannels);

    // Lets block processing read a cable that runs in frames: the last frame is held and added to
    // every sample of the block.
    for (int ch = 0; ch < c; ++ch)
        for (int i = 0; i < d.numSamples; ++i)
            d.data[ch][i] += gain * frame[static_cast<size_t>(ch)];
}

void dynamic::disconnectAll()
{
    // Each receive falls back to its own cable, so that none keeps a pointer to this one. Receives
    // that are gone or already read from another cable are skipped.
    for (auto& r : receives)
        if (auto* rec = dynamic_cast<dynamic_cable_cpp::Receive*>(r.get()); rec != nullptr && rec->source == this)
            rec->source = &rec->cable;

    receives.clear();
}

void dynamic::connectReceives()
{
    disconnectAll();

    auto* network = node != nullptr ? node->getRootNetwork() : nullptr;

    if (network == nullptr)
        return;

    for (const auto& id : juce::StringArray::fromTokens(connection.getValue(), ";", ""))
    {
        auto* n = network->getNodeWithId(id.trim());

        if (auto* r = dynamic_cable_cpp::asReceive(n); r != nullptr)
        {
            r->source = this;
            r->owner = n;
            receives.add(r);

            // checkSpecs looks at this copy to see whether the receive side is prepared, so it has
            // to be set before the call.
            receiveSpecs = r->cable.receiveSpecs;
            checkSpecs(*r);
        }
    }
}

// Adding "c" to "b; a;b" gives "a;b;c": trimming, removing duplicates and sorting make the text
// independent of the order in which connections were made.
juce::String dynamic::updateConnectionText(const juce::String& text, const juce::String& id, bool add)
{
    auto ids = juce::StringArray::fromTokens(text, ";", "");
    ids.trim();
    ids.removeEmptyStrings();
    ids.removeDuplicates(false);

    if (add && id.isNotEmpty())
        ids.addIfNotAlreadyThere(id);
    else
        ids.removeString(id);

    ids.sort(false);
    return ids.joinIntoString(";");
}

void dynamic::connect(routing::base& receiveObject, bool add)
{
    auto* r = dynamic_cast<dynamic_cable_cpp::Receive*>(&receiveObject);

    if (r == nullptr)
        return;

    auto* network = node != nullptr ? node->getRootNetwork() : nullptr;

    {
        DspNetwork::ScopedNetworkWriteLock sl(network, true);
        r->source = add ? this : &r->cable;

        // Preparing again clears the ring and sets the write position to 0, so a new receive
        // starts on silence and not on old audio.
        if (dynamic_cable_cpp::isComplete(sendSpecs))
            prepareSend(sendSpecs);
    }

    if (network == nullptr)
        return;

    // The property stores node ids, so the tree is searched for the node that holds this object.
    // Setting the text triggers the connection callback, which rebuilds the list of receives under
    // its own lock.
    for (auto* n : network->getNodesInRootTree())
    {
        if (dynamic_cable_cpp::asReceive(n) != r)
            continue;

        const auto text = updateConnectionText(connection.getValue(), n->getId(), add);

        if (auto tree = connection.getPropertyTree(); tree.isValid())
            tree.setProperty(PropertyIds::Value, text, network->getUndoManager());
    }
}

void dynamic::checkSpecs(routing::base& receiveObject)
{
    using namespace dynamic_cable_cpp;

    auto* receiveNode = receiveObject.owner.get();
    auto* network = receiveNode != nullptr ? receiveNode->getRootNetwork() : nullptr;

    // One pending check is enough, as it goes through the whole list of receives when it runs.
    if (network == nullptr || !isComplete(sendSpecs) || !isComplete(receiveSpecs) || mismatchPending.load())
        return;

    mismatchPending = true;

    // compared once the whole network is prepared, for every receive, with
    // the specs both sides have then
    juce::WeakReference<NodeBase> sendNode(node.get());
    auto* self = this;

    network->addPostInitFunction(
        [sendNode, self, network]
        {
            // the cable lives as long as its send node
            if (sendNode == nullptr)
                return true;

            self->mismatchPending = false;

            for (auto& weak : self->receives)
            {
                auto* r = dynamic_cast<Receive*>(weak.get());

                // The list may have changed since the check was queued, so a receive that now
                // reads from another cable is left out.
                if (r == nullptr || r->source != self || r->owner == nullptr)
                    continue;

                if (auto e = compareSpecs(self->sendSpecs, r->cable.receiveSpecs); !e.isOk())
                    network->getErrorHandler().addError(r->owner.get(), e);
            }

            return true;
        });
}

} // namespace cable

namespace routing
{

base::~base() = default;

template <class CableType>
send<CableType>::send()
{
    NodePropertyRegistry::addNodeId("send", "IsRoutingNode");
}

template <class CableType>
receive<CableType>::receive()
{
    NodePropertyRegistry::addNodeId("receive", "IsRoutingNode");
}

template struct send<cable::dynamic>;
template struct receive<cable::dynamic>;

} // namespace routing
} // namespace weavenet
