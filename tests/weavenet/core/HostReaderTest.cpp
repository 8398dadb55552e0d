#include "weavenet/core/RunaModBase.h"

#include "ui/data/ModPlotter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace weavenet
{
namespace core
{
namespace
{

TEST(HostReader, ABlockSizeNoticeChangesTheLengthAndKeepsTheRate)
{
    pitch_mod p;
    p.setSourceRate(44100.0, 512, 88200.0);
    EXPECT_DOUBLE_EQ(p.uptimeDelta.load(), 0.5);
    EXPECT_DOUBLE_EQ(p.uptimeLength.load(), 512.0);

    p.blockSizeChanged(128);
    EXPECT_DOUBLE_EQ(p.uptimeLength.load(), 128.0);
    EXPECT_DOUBLE_EQ(p.uptimeDelta.load(), 0.5) << "reading goes on";

    p.blockSizeChanged(0);
    EXPECT_DOUBLE_EQ(p.uptimeLength.load(), 128.0) << "no block is no length";
}

TEST(HostReader, ThePitchDisplayShowsOctavesFromZeroToOne)
{
    pitch_mod p;
    runa::SimpleRingBuffer::Ptr rb = new runa::SimpleRingBuffer();
    p.registerPropertyObject(rb);

    auto* plotter = dynamic_cast<runa::ModPlotter::ModPlotterPropertyObject*>(rb->getPropertyObject().get());
    ASSERT_NE(plotter, nullptr);
    ASSERT_TRUE(plotter->transformFunction);

    float ratios[] = {0.5f, 1.0f, 2.0f, 2.0f, std::sqrt(2.0f), 0.0f, 1.0f};
    const float shown[] = {0.0f, 0.5f, 1.0f, 1.0f, 0.75f, 0.0f, 0.5f};
    plotter->transformFunction(ratios, 7);

    for (int i = 0; i < 7; ++i)
        EXPECT_NEAR(ratios[i], shown[i], 1e-6f) << i;
}

} // namespace
} // namespace core
} // namespace weavenet
