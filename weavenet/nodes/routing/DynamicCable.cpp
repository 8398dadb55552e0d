#include "weavenet/nodes/routing/DynamicCable.h"

#include "weavenet/network/DspNetwork.h"
#include "weavenet/node/InterpretedNode.h"
#include "weavenet/templates/NodePropertyRegistry.h"

#include <cstring>

namespace weavenet
{
namespace cable
{

namespace dynamic_cable_cpp
{

using Receive = routing::receive<dynamic>;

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
    connection.setAdditionalCallback(
        [this](const juce::Identifier&, const juce::var&)
        {
            auto* network = node != nullptr ? node->getRootNetwork() : nullptr;
            DspNetwork::ScopedNetworkWriteLock sl(network, true);
            connectReceives();
        });
    connection.initialise(n);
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

    writePosition = (writePosition + d.numSamples) % blockSize;
}

void dynamic::writeFrame(const float* f, int numFrameChannels) noexcept
{
    const int c = juce::jmin(numFrameChannels, MaxChannels);

    for (int i = 0; i < c; ++i)
        frame[static_cast<size_t>(i)] = f[i];
}

void dynamic::addTo(ProcessData& d, float gain, int& readPosition) const noexcept
{
    if (!hasBlockBuffer())
        return;

    const int c = juce::jmin(static_cast<int>(d.numChannels), numChannels);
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

void dynamic::disconnectAll()
{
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

            receiveSpecs = r->cable.receiveSpecs;
            checkSpecs(*r);
        }
    }
}

void dynamic::checkSpecs(routing::base& receiveObject)
{
    using namespace dynamic_cable_cpp;

    auto* receiveNode = receiveObject.owner.get();
    auto* network = receiveNode != nullptr ? receiveNode->getRootNetwork() : nullptr;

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
