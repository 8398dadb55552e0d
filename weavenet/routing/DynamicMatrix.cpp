/*
 * Routes audio through a matrix and keeps that matrix, its stored text and two lookup tables in
 * step. A matrix change goes through updateData, which writes the text and rebuilds the tables; a
 * new text goes the other way through restoreFromText. The updating flag breaks the circle, since
 * either direction could set off the other. Processing takes its channel targets from the tables,
 * not from the matrix.
 */
#include "weavenet/routing/DynamicMatrix.h"

#include "core/valuetree/VarTreeConversion.h"
#include "modules/core/Processor.h"
#include "scripting/objects/ProcessorWithScriptingContent.h"
#include "weavenet/network/DspNetwork.h"
#include "weavenet/node/NodeBase.h"

#include <cmath>

namespace weavenet
{
namespace routing
{

dynamic_matrix::dynamic_matrix() : embeddedData("EmbeddedData", juce::String()) {}

dynamic_matrix::~dynamic_matrix() = default;

void dynamic_matrix::initialise(NodeBase* n)
{
    if (auto* network = n != nullptr ? n->getRootNetwork() : nullptr)
    {
        if (network->isUndoEnabled())
            undoManager = network->getUndoManager();

        // the hosting module names the matrix's source and destination; taking
        // it resets the matrix, which the stored text then restores
        {
            // With the flag set, a change callback during the reset leaves updateData at once, so
            // the emptied matrix does not overwrite the stored text.
            const juce::ScopedValueSetter<bool> svs(updating, true);
            getMatrix().setOwnerProcessor(dynamic_cast<runa::Processor*>(network->getScriptProcessor()));
        }

        refreshTables();
    }

    embeddedData.initialise(n);
    embeddedData.setAdditionalCallback([this](const juce::Identifier&, const juce::var& v)
                                       { restoreFromText(v.toString()); });
}

bool dynamic_matrix::restoreFromText(const juce::String& text)
{
    // While updateData stores its own text, a property callback ends here instead of loading the
    // matrix again.
    if (updating || text.isEmpty())
        return false;

    auto tree = runa::base64ToValueTree(text, true);

    if (!tree.hasType("RoutingMatrix"))
        return false;

    {
        const juce::ScopedValueSetter<bool> svs(updating, true);
        getMatrix().loadFromValueTree(tree);
    }

    // updateData was held off during the load, so the tables are rebuilt here.
    refreshTables();
    return true;
}

void dynamic_matrix::prepare(const PrepareSpecs& ps)
{
    auto& m = getMatrix();
    m.setNumSourceChannels(ps.numChannels);
    m.setNumDestinationChannels(ps.numChannels);
}

void dynamic_matrix::route(float* frame, int c) const noexcept
{
    float x[NumChannels];

    // The inputs are saved before outputs are summed: swapping channels 0 and 1 needs both old
    // values.
    for (int i = 0; i < c; ++i)
    {
        x[i] = frame[i];
        frame[i] = 0.0f;
    }

    for (int i = 0; i < c; ++i)
    {
        const int target = getChannel(i);
        const int send = getSendChannel(i);

        // Drops -1 and targets beyond the frame; adding lets several inputs share one output.
        if (juce::isPositiveAndBelow(target, c))
            frame[target] += x[i];

        if (juce::isPositiveAndBelow(send, c))
            frame[send] += x[i];
    }
}

void dynamic_matrix::process(ProcessData& d) noexcept
{
    const int c = d.numChannels;

    // The local frame below holds 8 samples, so a wider block must not reach it.
    if (c < 1 || c > 8)
        return;

    auto& m = getMatrix();
    float peaks[NumChannels] = {};

    auto peaksOf = [&]
    {
        for (int i = 0; i < c; ++i)
        {
            const auto r = juce::FloatVectorOperations::findMinAndMax(d.data[i], d.numSamples);
            peaks[i] = juce::jmax(std::abs(r.getStart()), std::abs(r.getEnd()));
        }
    };

    peaksOf();
    m.setGainValues(peaks, true);

    float frame[8];

    for (int s = 0; s < d.numSamples; ++s)
    {
        for (int i = 0; i < c; ++i)
            frame[i] = d.data[i][s];

        route(frame, c);

        for (int i = 0; i < c; ++i)
            d.data[i][s] = frame[i];
    }

    peaksOf();
    m.setGainValues(peaks, false);
}

void dynamic_matrix::updateData()
{
    if (updating)
        return;

    const juce::ScopedValueSetter<bool> svs(updating, true);

    embeddedData.storeValue(runa::base64FromValueTree(getMatrix().saveToValueTree()), undoManager);
    refreshTables();
}

void dynamic_matrix::refreshTables()
{
    auto& m = getMatrix();

    for (int i = 0; i < NumChannels; ++i)
    {
        // Sources past the current count get -1, which clears entries left from a wider setup.
        const bool inRange = i < m.getNumSourceChannels();
        channelTable[static_cast<size_t>(i)].store(
            static_cast<std::int8_t>(inRange ? m.getConnectedDestination(i) : -1));
        sendTable[static_cast<size_t>(i)].store(static_cast<std::int8_t>(inRange ? m.getSendDestination(i) : -1));
    }
}

} // namespace routing
} // namespace weavenet
