/*
 * Runs the built plug-in inside a test host and judges the audio it returns. A typical test makes
 * an input phrase, has the fixture prepare the host and render the phrase in place, then gives the
 * buffer to checkAudio for finiteness, peak and loudness. Behaviour that must happen mid-render
 * (transport changes, automation, bypass, a second instance) hangs on the render options, whose
 * callbacks run during the render and hold references to the test's locals. The export test drives
 * blocks directly instead, so that it controls what precedes the input, and compares the results
 * bit for bit.
 */
#include "tests/plugin/PluginTestSupport.h"

#include <algorithm>
#include <cstring>

namespace runa::plugintest
{
namespace
{

TEST_F(LoadedPlugin, ShowsItsIdentityBusesAndBypass)
{
    const auto& d = host.getDescription();
    EXPECT_EQ(d.name, "QuarnOrvel");
    EXPECT_EQ(d.manufacturerName, "Quarn Weald");
    EXPECT_EQ(d.version, "1.2.0");
    EXPECT_FALSE(d.isInstrument);
    EXPECT_TRUE(host.getInstance().hasEditor());

    ASSERT_TRUE(host.prepare(48000.0, 512, error)) << error;
    EXPECT_EQ(host.getInstance().getTotalNumInputChannels(), 2);
    EXPECT_EQ(host.getInstance().getTotalNumOutputChannels(), 2);

    const auto parameters = host.getParameters();
    // Two parameters flagged as bypass fail here just as none does.
    const auto bypass = std::count_if(parameters.begin(), parameters.end(), [](const auto& p) { return p.bypass; });
    EXPECT_EQ(bypass, 1);

    for (const auto& p : parameters)
        EXPECT_TRUE(p.name.isNotEmpty()) << "parameter " << p.index;
}

// One rate and block pattern to render with. The name ends up in the test's name, so it may hold
// only letters, digits and underscores and must differ between the patterns of one rate.
struct ProcessingCase
{
    double rate;
    std::vector<int> blocks;
    const char* name;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the namespace of ProcessingCase.
void PrintTo(const ProcessingCase& c, std::ostream* os)
{
    *os << c.rate << " Hz, " << c.name;
}

// Crosses three rates with five block patterns, which makes 15 cases.
std::vector<ProcessingCase> processingCases()
{
    const std::vector<std::pair<std::vector<int>, const char*>> blocks = {
        {{1}, "Block1"},
        {{64}, "Block64"},
        {{512}, "Block512"},
        {{4096}, "Block4096"},
        {{1, 7, 64, 513, 4096, 100, 3, 2048, 31, 512, 1000}, "Varying"}};
    std::vector<ProcessingCase> cases;

    for (double rate : {44100.0, 48000.0, 96000.0})
        for (const auto& b : blocks)
            cases.push_back({rate, b.first, b.second});

    return cases;
}

class PluginProcessing : public LoadedPlugin, public ::testing::WithParamInterface<ProcessingCase>
{
};

TEST_P(PluginProcessing, OutputIsFiniteBoundedAndSounds)
{
    const auto& c = GetParam();
    // The host is prepared for the largest block of the pattern, so no block exceeds what was
    // announced: 4096 for Varying, though that pattern starts with a block of 1.
    const int maximumBlock = *std::max_element(c.blocks.begin(), c.blocks.end());
    auto audio = phraseOpening(c.rate, 1.5);
    // Rendering overwrites audio, so the copy has to be taken first; the last check needs the
    // untouched input to tell processing from a mere pass-through.
    const auto input = audio;

    PluginHost::RenderOptions options;
    options.blockSizes = c.blocks;
    prepareAndRender(c.rate, maximumBlock, audio, options);

    const auto result = checkAudio(audio);
    EXPECT_TRUE(result.finite) << "first bad sample " << result.firstBadSample;
    EXPECT_LE(result.peak, outputBound);
    EXPECT_GT(result.rms, silenceRms) << "the plug-in gave silence for a sounding guitar";
    EXPECT_GT(differenceRms(audio, input), silenceRms) << "the guitar came back unprocessed";
}

// The rate is cast to int because std::to_string of a double writes a decimal point, which a test
// name may not contain. A name reads 44100HzBlock1.
INSTANTIATE_TEST_SUITE_P(RatesAndBlocks, PluginProcessing, ::testing::ValuesIn(processingCases()),
                         [](const auto& info)
                         { return std::to_string(static_cast<int>(info.param.rate)) + "Hz" + info.param.name; });

TEST_F(LoadedPlugin, RepreparedAtAnotherRateKeepsProcessing)
{
    // One instance is prepared three times without being reloaded. The rate goes up and then down,
    // so anything still sized or tuned for the previous rate is met in both directions.
    for (double rate : {44100.0, 96000.0, 48000.0})
    {
        auto audio = phraseOpening(rate, 0.8);
        prepareAndRender(rate, 256, audio, {{256}, {}, {}});
        const auto result = checkAudio(audio);
        EXPECT_TRUE(result.finite) << rate;
        EXPECT_LE(result.peak, outputBound) << rate;
    }
}

TEST_F(LoadedPlugin, StoppedTransportAndTempoChangesKeepOutputFinite)
{
    auto audio = phraseOpening(48000.0, 1.5);
    PluginHost::RenderOptions options;
    options.blockSizes = {480};
    options.beforeBlock = [this](juce::int64 position, int)
    {
        // alternate a stopped and a running transport every 0.25 s at changing tempi
        const auto quarter = position / 12000;
        // Position counts samples, so 12000 of them are 0.25 s at 48 kHz, or 25 blocks of 480, and
        // each change falls on a block's edge. Quarter 0 plays at 60 bpm, quarter 1 is stopped at
        // 90, quarter 4 plays at 180 and quarter 5 is stopped at 60 again.
        host.getPlayHead().playing = quarter % 2 == 0;
        host.getPlayHead().bpm = 60.0 + 30.0 * static_cast<double>(quarter % 5);
    };
    prepareAndRender(48000.0, 480, audio, options);

    const auto result = checkAudio(audio);
    EXPECT_TRUE(result.finite) << "first bad sample " << result.firstBadSample;
    EXPECT_LE(result.peak, outputBound);
}

/** Where host automation comes from. */
enum class AutomationSource
{
    AudioThread,  ///< set before each block, as a host plays back automation
    MessageThread ///< moved by the user while audio runs
};

struct AutomationCase
{
    AutomationSource source;
    const char* name;
};

void PrintTo(const AutomationCase& c, std::ostream* os)
{
    *os << c.name;
}

class PluginAutomation : public LoadedPlugin, public ::testing::WithParamInterface<AutomationCase>
{
};

TEST_P(PluginAutomation, EveryAutomatableParameterSweptWhileProcessing)
{
    const double rate = 48000.0;
    const int block = 256;
    std::vector<juce::AudioProcessorParameter*> targets;

    for (const auto& p : host.getParameters())
        if (p.automatable)
            targets.push_back(host.getParameter(p.index));

    // Without a target the sweep would do nothing and the test would pass having automated
    // nothing.
    ASSERT_FALSE(targets.empty());

    auto audio = phraseOpening(rate, 1.5);
    const auto sweep = [&targets](juce::int64 position, bool notify)
    {
        // a triangle per parameter, each with its own period
        for (std::size_t k = 0; k < targets.size(); ++k)
        {
            // For k = 0 the period is 9600 samples: position 2400 gives phase 0.25 and value 0.5,
            // 4800 gives the peak of 1.0, and 7200 is back at 0.5. The value stays within 0 to 1,
            // the normalised range that setValue takes. Unequal periods keep the parameters from
            // moving in step.
            const auto period = static_cast<juce::int64>(4800 * (k + 2));
            const auto phase = static_cast<float>(position % period) / static_cast<float>(period);
            const float value = phase < 0.5f ? 2.0f * phase : 2.0f - 2.0f * phase;

            // A user's move is reported to the host's listeners; automation played back by the
            // host comes from there already, so it sets the value alone.
            if (notify)
                targets[k]->setValueNotifyingHost(value);
            else
                targets[k]->setValue(value);
        }
    };

    PluginHost::RenderOptions options;
    options.blockSizes = {block};

    // The message-thread actions are queued beforehand, one per 2400 samples (50 ms). Each
    // captures its position by value, since the loop variable moves on before the action runs,
    // while sweep is held by reference and has to outlive the render.
    if (GetParam().source == AutomationSource::AudioThread)
        options.beforeBlock = [&sweep](juce::int64 position, int) { sweep(position, false); };
    else
        for (juce::int64 at = 0; at < audio.getNumSamples(); at += 2400)
            options.messageActions.push_back({at, [&sweep, at] { sweep(at, true); }});

    prepareAndRender(rate, block, audio, options);

    const auto result = checkAudio(audio);
    EXPECT_TRUE(result.finite) << "first bad sample " << result.firstBadSample;
    EXPECT_LE(result.peak, outputBound);
}

INSTANTIATE_TEST_SUITE_P(Sources, PluginAutomation,
                         ::testing::Values(AutomationCase{AutomationSource::AudioThread, "AudioThread"},
                                           AutomationCase{AutomationSource::MessageThread, "MessageThread"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoadedPlugin, BypassedPluginPassesItsInputThrough)
{
    const double rate = 48000.0;
    auto* bypass = host.getInstance().getBypassParameter();
    ASSERT_NE(bypass, nullptr);

    auto audio = phraseOpening(rate, 1.0);
    const auto input = audio;
    PluginHost::RenderOptions options;
    options.blockSizes = {256};
    options.beforeBlock = [bypass](juce::int64 position, int)
    {
        // Set once, ahead of the first block and after the host was prepared.
        if (position == 0)
            bypass->setValue(1.0f);
    };
    prepareAndRender(rate, 256, audio, options);

    // after a settling time the output is the input, delayed by the reported latency
    const int latency = host.getInstance().getLatencySamples();
    // Comparison starts at sample 12000. Should the latency be larger than that, the samples
    // before it are expected to be zero, which also keeps the input index from going negative.
    float largestDifference = 0.0f;

    for (int c = 0; c < 2; ++c)
        for (int i = static_cast<int>(0.25 * rate); i < audio.getNumSamples(); ++i)
            largestDifference =
                std::max(largestDifference,
                         std::abs(audio.getSample(c, i) - (i >= latency ? input.getSample(c, i - latency) : 0.0f)));

    EXPECT_LT(largestDifference, 1.0e-5f) << "latency " << latency;
}

/** As a DAW exports: offline, six settings away from their defaults (blend,
    both vibratos, room mix, tone, output), then silentBlocks silent blocks
    of a pre-roll and the input, block by block on this thread. Returns what
    came out after the pre-roll; false in silent when the pre-roll did not. */
juce::AudioBuffer<float> exportAfterPreRoll(PluginHost& host, const juce::AudioBuffer<float>& input, int silentBlocks,
                                            bool& silent)
{
    constexpr int block = 512;

    // Parameters are addressed by index with normalised values, so reordering the plug-in's
    // parameters changes what this sets.
    for (const auto& s : {std::pair<int, float>{1, 0.65f}, {8, 0.8f}, {19, 0.5f}, {21, 0.45f}, {24, 0.6f}, {25, 0.55f}})
        host.getParameter(s.first)->setValueNotifyingHost(s.second);

    juce::AudioBuffer<float> preRoll(2, block);
    silent = true;

    for (int k = 0; k < silentBlocks; ++k)
    {
        // The block is processed in place, so without clearing, any output would be fed back as
        // the next block's input.
        preRoll.clear();
        host.processBlock(preRoll, 0, block);
        silent = silent && preRoll.getMagnitude(0, block) == 0.0f;
    }

    auto audio = input;

    // The last block may be short: 144000 samples make 281 blocks of 512 and one of 128.
    for (int start = 0; start < audio.getNumSamples(); start += block)
        host.processBlock(audio, start, std::min(block, audio.getNumSamples() - start));

    return audio;
}

// Compares bits, not values, so 0.0 and -0.0 count as different. Both buffers need two channels,
// and b at least as many samples as a.
bool sameSamples(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < 2; ++c)
        if (std::memcmp(a.getReadPointer(c), b.getReadPointer(c), sizeof(float) * (size_t)a.getNumSamples()) != 0)
            return false;

    return true;
}

TEST_F(LoadedPlugin, ExportsTheSameWhateverPreRollCameFirst)
{
    const auto bundle = PluginHost::getBuiltBundle();
    const auto input = phraseOpening(48000.0, 3.0);
    host.setOffline(true);
    ASSERT_TRUE(host.prepare(48000.0, 512, error)) << error;
    bool silent = true;
    const auto reference = exportAfterPreRoll(host, input, 0, silent);
    // Two silent exports would match each other and prove nothing, so the reference has to sound.
    ASSERT_GT(checkAudio(reference).rms, silenceRms);

    // a fresh instance after a pre-roll of any length
    for (int silentBlocks : {1, 7, 200})
    {
        host.unload();
        ASSERT_TRUE(host.load(bundle, error)) << error;
        host.setOffline(true);
        ASSERT_TRUE(host.prepare(48000.0, 512, error)) << error;
        const auto audio = exportAfterPreRoll(host, input, silentBlocks, silent);
        EXPECT_TRUE(silent) << silentBlocks;
        EXPECT_TRUE(sameSamples(audio, reference)) << "fresh, " << silentBlocks << " silent blocks first";
    }

    // the instance that has played, activated again before the next export
    for (int silentBlocks : {0, 7})
    {
        // No reload here: preparing again must by itself clear whatever the previous export left
        // in the instance.
        ASSERT_TRUE(host.prepare(48000.0, 512, error)) << error;
        const auto audio = exportAfterPreRoll(host, input, silentBlocks, silent);
        EXPECT_TRUE(silent) << silentBlocks;
        EXPECT_TRUE(sameSamples(audio, reference)) << "activated again, " << silentBlocks << " silent blocks first";
    }
}

TEST_F(LoadedPlugin, InstancesComeAndGoInOneProcess)
{
    const auto bundle = PluginHost::getBuiltBundle();

    for (int round = 0; round < 3; ++round)
    {
        auto audio = phraseOpening(44100.0, 0.5);
        prepareAndRender(44100.0, 512, audio, {{512}, {}, {}});
        const auto result = checkAudio(audio);
        EXPECT_TRUE(result.finite) << "round " << round;
        EXPECT_LE(result.peak, outputBound) << "round " << round;

        host.unload();
        // Lets messages posted during the shutdown be handled before the check below looks for a
        // stop request.
        PluginHost::runMessageLoop(20);
        // a plug-in shutting down must leave the host's message loop running
        EXPECT_FALSE(juce::MessageManager::getInstance()->hasStopMessageBeenSent()) << "round " << round;
        // Gives the next round its instance, and leaves one loaded when the test ends.
        ASSERT_TRUE(host.load(bundle, error)) << error;
    }
}

TEST_F(LoadedPlugin, TwoInstancesProcessSideBySide)
{
    PluginHost second;
    ASSERT_TRUE(second.load(PluginHost::getBuiltBundle(), error)) << error;
    ASSERT_TRUE(host.prepare(48000.0, 128, error)) << error;
    ASSERT_TRUE(second.prepare(48000.0, 128, error)) << error;

    auto a = phraseOpening(48000.0, 1.0);
    auto b = a;
    // the second instance renders block by block on the first one's audio thread
    PluginHost::RenderOptions options;
    options.blockSizes = {128};
    options.beforeBlock = [&](juce::int64 position, int n)
    {
        // The second instance handles the same stretch of its own copy just before the first one
        // does, so the two alternate every 128 samples and state shared between them would be
        // disturbed mid-phrase.
        if (n > 0)
            second.processBlock(b, static_cast<int>(position), n);
    };
    ASSERT_TRUE(host.render(a, options, error)) << error;

    for (const auto* audio : {&a, &b})
    {
        const auto result = checkAudio(*audio);
        EXPECT_TRUE(result.finite);
        EXPECT_LE(result.peak, outputBound);
        EXPECT_GT(result.rms, silenceRms);
    }
}

} // namespace
} // namespace runa::plugintest
