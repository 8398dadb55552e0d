// The waveform display: sampling a module's table per pixel column, the
// broadcaster's coalesced refreshes and its ring-buffer property object.

#include "ui/data/WaveformComponent.h"

#include "frontend/MainController.h"
#include "modules/synth/WaveSynth.h"
#include "tests/RenderedImage.h"
#include "tests/modules/core/TestModules.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace runa
{
namespace
{

/** A module that hands out one table of its own. */
class TableModule : public test::TestProcessor, public WaveformComponent::Broadcaster
{
public:
    explicit TableModule(MainController* mc) : TestProcessor(mc, "Tables") {}

    void getWaveformTableValues(int, const float*& data, int& size, float& normalise) override
    {
        ++numRequests;
        data = table.empty() ? nullptr : table.data();
        size = static_cast<int>(table.size());
        normalise = normalisation;
    }

    std::vector<float> table;
    float normalisation = 1.0f;
    int numRequests = 0;
};

std::vector<juce::Point<float>> pathPoints(const juce::Path& p)
{
    std::vector<juce::Point<float>> points;
    juce::Path::Iterator it(p);

    while (it.next())
        if (it.elementType == juce::Path::Iterator::lineTo || it.elementType == juce::Path::Iterator::startNewSubPath)
            points.emplace_back(it.x1, it.y1);

    return points;
}

class WaveformComponentTest : public ::testing::Test
{
protected:
    std::unique_ptr<WaveformComponent> show(int width, int height)
    {
        auto c = std::make_unique<WaveformComponent>(&module, 0);
        c->setSize(width, height);
        return c;
    }

    MainController mc;
    TableModule module{&mc};
};

TEST_F(WaveformComponentTest, SamplesOneValuePerPixelColumn)
{
    module.table.resize(512);

    for (size_t i = 0; i < module.table.size(); ++i)
        module.table[i] = static_cast<float>(i % 7) / 7.0f - 0.5f;

    auto c = show(256, 102);
    const auto points = pathPoints(c->getPath());

    // start, one point per column, end
    ASSERT_EQ(points.size(), 258u);
    EXPECT_EQ(points.front(), juce::Point<float>(0.0f, 51.0f));
    EXPECT_EQ(points.back(), juce::Point<float>(256.0f, 51.0f));

    for (int x : {0, 1, 100, 255})
        EXPECT_FLOAT_EQ(points[static_cast<size_t>(x + 1)].y, 51.0f - module.table[static_cast<size_t>(2 * x)] * 50.0f)
            << x;
}

TEST_F(WaveformComponentTest, InterpolatesAcrossTheWrap)
{
    module.table.assign(128, 0.0f);
    module.table[0] = 1.0f;
    module.table[127] = -1.0f;
    module.normalisation = 0.5f;

    struct Case
    {
        int interpolationMode;
        float values[3];
    };

    // the columns 509 to 511 lie between table[127] and table[0]
    const Case cases[] = {{1, {-0.5f, 0.0f, 0.5f}}, {0, {-1.0f, -1.0f, -1.0f}}};

    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.interpolationMode);
        module.setInterpolationMode(k.interpolationMode);
        auto c = show(512, 42);
        const auto points = pathPoints(c->getPath());
        ASSERT_EQ(points.size(), 514u);

        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(points[static_cast<size_t>(510 + i)].y, 21.0f - k.values[i] * 0.5f * 20.0f);
    }
}

TEST_F(WaveformComponentTest, FlatEmptyAndBypassedLines)
{
    module.table.assign(64, 1.0f);

    auto flat = show(100, 2);
    for (const auto& p : pathPoints(flat->getPath()))
        EXPECT_EQ(p.y, 1.0f);

    // no width: nothing to sample
    auto narrow = show(0, 50);
    EXPECT_TRUE(narrow->getPath().isEmpty());

    auto c = show(100, 50);
    EXPECT_FALSE(c->getPath().isEmpty());
    c->setBypassedState(true);
    EXPECT_TRUE(c->getPath().isEmpty());
    c->setBypassedState(false);
    EXPECT_FALSE(c->getPath().isEmpty());

    // a null table with a size draws a flat line at half height
    c->setTable(nullptr, 10, 1.0f);
    c->refreshPath();
    const auto points = pathPoints(c->getPath());
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[1], juce::Point<float>(100.0f, 25.0f));
}

TEST_F(WaveformComponentTest, DataEventsWithinATickGiveOneRefresh)
{
    module.table.assign(32, 0.5f);
    auto c = show(64, 20);
    EXPECT_EQ(module.getNumDisplays(), 1);

    // wait for a tick to pass, then two events before the next one (the
    // message loop does not run between them, so no tick can fall between)
    juce::MessageManager::getInstance()->runDispatchLoopUntil(40);
    const int before = module.numRequests;
    module.getUpdater().onComplexDataEvent(ComplexDataUIUpdaterBase::EventType::ContentChange, {});
    EXPECT_TRUE(module.getUpdater().isPending());
    module.getUpdater().onComplexDataEvent(ComplexDataUIUpdaterBase::EventType::IndexChange, {});
    juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
    EXPECT_EQ(module.numRequests, before + 1);

    // display values do not refresh
    module.getUpdater().onComplexDataEvent(ComplexDataUIUpdaterBase::EventType::DisplayValue, {});
    EXPECT_FALSE(module.getUpdater().isPending());

    c = nullptr;
    EXPECT_EQ(module.getNumDisplays(), 0);
}

TEST_F(WaveformComponentTest, ADeletedModuleEndsTheRefreshes)
{
    auto owned = std::make_unique<TableModule>(&mc);
    owned->table.assign(16, 0.25f);
    WaveformComponent c(owned.get(), 0);
    c.setSize(50, 50);
    const auto before = c.getPath();

    ASSERT_FALSE(before.isEmpty());

    // the next refresh finds no broadcaster and builds nothing
    owned = nullptr;
    c.setSize(80, 50);
    EXPECT_TRUE(c.getPath().isEmpty());
}

TEST_F(WaveformComponentTest, RingBuffersShowTableZero)
{
    module.table.assign(128, 0.0f);
    module.table[5] = 0.75f;

    auto rb = new SimpleRingBuffer();
    SimpleRingBuffer::Ptr holder(rb);
    module.attachToDataObject(rb, true);
    rb->setRingBufferSize(2, 4096);

    EXPECT_EQ(rb->getReadBuffer().getNumSamples(), 128);
    EXPECT_EQ(rb->getReadBuffer().getNumChannels(), 1);

    auto* properties =
        dynamic_cast<WaveformComponent::Broadcaster::BroadcasterPropertyObject*>(rb->getPropertyObject().get());
    ASSERT_NE(properties, nullptr);

    juce::AudioSampleBuffer b(1, 128);
    b.clear();
    properties->transformReadBuffer(b);
    EXPECT_EQ(b.getSample(0, 5), 0.75f);

    // a table of another length leaves the buffer alone
    module.table.assign(64, 1.0f);
    b.clear();
    properties->transformReadBuffer(b);
    EXPECT_EQ(b.getMagnitude(0, 128), 0.0f);

    const auto path = properties->createPath({}, {}, {0.0f, 0.0f, 100.0f, 40.0f}, 0.0);
    EXPECT_EQ(path.getBounds(), juce::Rectangle<float>(0.0f, 0.0f, 100.0f, 40.0f));

    module.attachToDataObject(rb, false);
    module.attachToDataObject(nullptr, true);
}

TEST(WaveformComponent, BasicWaveformIcons)
{
    for (int type = 0; type <= 6; ++type)
        EXPECT_EQ(WaveformComponent::makeBasicWaveformPath(type).isEmpty(), type < 1 || type > 5) << type;
}

// The waveform generator's two displays: a saw for oscillator 1 and a
// rectangle for oscillator 2, from the 0..1 tables mapped to -1..1.
TEST(WaveformComponent, ShowsTheWaveformGeneratorsOscillators)
{
    MainController mc;
    WaveSynth synth(&mc, "WaveSynth", 4);
    synth.setAttribute(WaveSynth::WaveForm1, 3.0f, dispatch::DispatchType::dontSendNotification);
    synth.setAttribute(WaveSynth::WaveForm2, 4.0f, dispatch::DispatchType::dontSendNotification);

    juce::Component both;
    both.setSize(256, 204);
    WaveformComponent osc1(&synth, 0), osc2(&synth, 1);
    osc1.setBounds(0, 0, 256, 102);
    osc2.setBounds(0, 102, 256, 102);
    both.addAndMakeVisible(osc1);
    both.addAndMakeVisible(osc2);
    test::renderOnBlack(both, "wavesynth_waveforms.png");

    const auto levels = [](const WaveformComponent& c)
    {
        juce::Array<float> ys;

        for (const auto& p : pathPoints(c.getPath()))
            ys.addIfNotAlreadyThere(std::round(p.y));

        return ys;
    };

    // the rectangle sits at the top and the bottom, besides its start and end
    const auto rectangle = levels(osc2);
    EXPECT_LE(rectangle.size(), 6);
    EXPECT_TRUE(rectangle.contains(1.0f) || rectangle.contains(0.0f));
    EXPECT_TRUE(rectangle.contains(101.0f) || rectangle.contains(100.0f));

    // the saw ramps through every height once per cycle
    const auto saw = pathPoints(osc1.getPath());
    ASSERT_EQ(saw.size(), 258u);
    EXPECT_GT(levels(osc1).size(), 60);
    int numJumps = 0;

    for (size_t i = 2; i + 1 < saw.size(); ++i)
        numJumps += std::abs(saw[i].y - saw[i - 1].y) > 50.0f ? 1 : 0;

    EXPECT_LE(numJumps, 2);
}

} // namespace
} // namespace runa
