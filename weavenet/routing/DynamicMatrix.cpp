#include "weavenet/routing/DynamicMatrix.h"

#include "modules/core/Processor.h"

namespace weavenet
{
namespace routing
{

dynamic_matrix::dynamic_matrix() : embeddedData("EmbeddedData", juce::String()) {}

dynamic_matrix::~dynamic_matrix() = default;

void dynamic_matrix::initialise(NodeBase* n)
{
    embeddedData.initialise(n);
}

void dynamic_matrix::updateData()
{
    if (updating)
        return;

    const juce::ScopedValueSetter<bool> svs(updating, true);

    auto& m = getMatrix();
    embeddedData.storeValue(runa::base64FromValueTree(m.saveToValueTree()), undoManager);

    for (int i = 0; i < NumChannels; ++i)
    {
        const bool inRange = i < m.getNumSourceChannels();
        channelTable[static_cast<size_t>(i)].store(
            static_cast<std::int8_t>(inRange ? m.getConnectedDestination(i) : -1));
        sendTable[static_cast<size_t>(i)].store(static_cast<std::int8_t>(inRange ? m.getSendDestination(i) : -1));
    }
}

} // namespace routing
} // namespace weavenet
