/*
 * Checks that editing the matrix of a dynamic_matrix updates its two channel lookups and its
 * base64 state text at once, with no further call in between.
 */
#include "weavenet/routing/DynamicMatrix.h"

#include "modules/core/Processor.h"

#include <gtest/gtest.h>

namespace weavenet
{
namespace routing
{
namespace
{

std::vector<int> channels(const dynamic_matrix& m, bool sends)
{
    std::vector<int> v;

    for (int i = 0; i < dynamic_matrix::NumChannels; ++i)
        v.push_back(sends ? m.getSendChannel(i) : m.getChannel(i));

    return v;
}

TEST(DynamicMatrix, EveryChangeRewritesTheTablesAndTheStateText)
{
    dynamic_matrix m;
    EXPECT_EQ(channels(m, false), std::vector<int>(16, 0)) << "zero before the first change";
    EXPECT_TRUE(m.getEmbeddedData().isEmpty());

    auto& matrix = m.getMatrix();
    matrix.clearAllConnections();
    matrix.addConnection(0, 0);
    matrix.addConnection(1, 1);

    // Clearing turns the initial zeros into -1, the mark of an unconnected channel, so channel 0
    // mapped to target 0 can be told from no connection.
    auto expected = std::vector<int>(16, -1);
    expected[0] = 0;
    expected[1] = 1;
    EXPECT_EQ(channels(m, false), expected);
    EXPECT_EQ(channels(m, true), std::vector<int>(16, -1));

    const auto before = m.getEmbeddedData();
    EXPECT_TRUE(runa::valueTreeFromBase64(before).isEquivalentTo(matrix.saveToValueTree()));

    matrix.removeConnection(1, 1);
    expected[1] = -1;
    EXPECT_EQ(channels(m, false), expected);
    EXPECT_NE(m.getEmbeddedData(), before);
    EXPECT_TRUE(runa::valueTreeFromBase64(m.getEmbeddedData()).isEquivalentTo(matrix.saveToValueTree()));

    matrix.addSendConnection(0, 1);
    EXPECT_EQ(m.getSendChannel(0), 1);
    // 99 lies beyond the 16 channels, and the lookup answers -1 as for an unconnected one.
    EXPECT_EQ(m.getSendChannel(99), -1);
}

} // namespace
} // namespace routing
} // namespace weavenet
