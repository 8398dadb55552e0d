#pragma once

#include "modules/routing/RoutableProcessor.h"
#include "weavenet/hosting/PrepareSpecs.h"
#include "weavenet/hosting/ProcessData.h"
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

    static const char* getDescription() { return "A dynamic routing matrix for any arbitrary channel routing"; }

    dynamic_matrix();
    ~dynamic_matrix() override;

    /** Binds "EmbeddedData" to the node's properties: a text set there
        restores the matrix; one that does not decode keeps the matrix. */
    void initialise(NodeBase* n);

    /** Source and destination counts follow the channel count. */
    void prepare(const PrepareSpecs& ps);

    /** Every output channel is the sum of the inputs routed or sent to it;
        an input with no target is silenced. Blocks of 1 to 8 channels are
        routed, others pass unchanged. The peaks before and after go to the
        matrix's meters. */
    void process(ProcessData& d) noexcept;

    template <size_t C>
    void processFrame(std::array<float, C>& f) noexcept
    {
        route(f.data(), static_cast<int>(C));
    }

    /** Restores the matrix from a state text; false (nothing changed) when
        it is not a matrix state. */
    bool restoreFromText(const juce::String& text);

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
    /** Routes one frame of c samples in place. */
    void route(float* frame, int c) const noexcept;
    void refreshTables();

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
