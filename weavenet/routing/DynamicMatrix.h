#pragma once

#include "modules/routing/RoutableProcessor.h"
#include "weavenet/node/NodeProperty.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace weavenet
{
namespace routing
{

/** The channel routing of the routing matrix node: a module-style matrix
    mirrored, after every change, in the node property "EmbeddedData" (the
    matrix tree as a state text) and in two tables that processing reads per
    source channel. */
class dynamic_matrix : public runa::RoutableProcessor
{
public:
    static constexpr int NumChannels = runa::RoutableProcessor::MatrixData::NumMaxChannels;

    dynamic_matrix();
    ~dynamic_matrix() override;

    /** Binds "EmbeddedData" to the node's properties. */
    void initialise(NodeBase* n);

    void setUndoManager(juce::UndoManager* um) noexcept { undoManager = um; }

    /** Stores the state text and rebuilds both tables; a change of the
        matrix made meanwhile starts no second run. */
    void updateData();

    /** The destination of each source channel, -1 for none. */
    int getChannel(int source) const noexcept { return tableEntry(channelTable, source); }

    /** The send channel of each source channel, -1 for none. */
    int getSendChannel(int source) const noexcept { return tableEntry(sendTable, source); }

    juce::String getEmbeddedData() const { return embeddedData.getValue(); }

    void numSourceChannelsChanged() override { updateData(); }
    void numDestinationChannelsChanged() override { updateData(); }
    void connectionChanged() override { updateData(); }

private:
    using Table = std::array<std::atomic<std::int8_t>, NumChannels>;

    static int tableEntry(const Table& t, int source) noexcept
    {
        return juce::isPositiveAndBelow(source, NumChannels) ? t[static_cast<size_t>(source)].load() : -1;
    }

    bool updating = false;
    juce::UndoManager* undoManager = nullptr;
    Table channelTable{};
    Table sendTable{};
    NodePropertyT<juce::String> embeddedData;
};

} // namespace routing
} // namespace weavenet
