// Input above full scale through the bundle: the instance goes on as it
// would after the same input limited to full scale.
#include "tests/plugin/PluginTestSupport.h"
#include "tests/product/engine/HotInputCases.h"

namespace runa::plugintest
{
namespace
{

juce::AudioBuffer<float> stereo(const std::vector<double>& mono)
{
    juce::AudioBuffer<float> audio(2, static_cast<int>(mono.size()));

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample(c, i, static_cast<float>(mono[static_cast<std::size_t>(i)]));

    return audio;
}

TEST_F(LoadedPlugin, HotInputLeavesItAsTheSameInputLimitedToFullScale)
{
    constexpr double rate = 48000.0;
    host.setOffline(true);

    for (const auto& c : quarnorvel::test::hotInputCases(rate))
    {
        SCOPED_TRACE(c.name);
        // each render from a fresh start, as an export after a new activation
        auto hot = stereo(c.input);
        prepareAndRender(rate, 512, hot, {});
        auto limited = stereo(quarnorvel::test::limitedToFullScale(c.input));
        prepareAndRender(rate, 512, limited, {});

        const int from = static_cast<int>(c.compareFrom * rate);

        for (int channel = 0; channel < 2; ++channel)
            EXPECT_LE(quarnorvel::test::worstLevelDifferenceDb(hot.getReadPointer(channel),
                                                               limited.getReadPointer(channel), hot.getNumSamples(),
                                                               from, rate),
                      quarnorvel::test::sameLevelDb)
                << "channel " << channel;
    }
}

} // namespace
} // namespace runa::plugintest
