// A restored state (a reopened project) must sound as the saved plug-in did:
// the renders after a restore are compared with a render of the original,
// for new instances and the same one, in the orders hosts restore in.

#include "tests/plugin/PluginTestSupport.h"

#include <atomic>
#include <thread>

namespace runa::plugintest
{
namespace
{

constexpr double rate = 48000.0;
constexpr int block = 256;

// the switches that keep the two engines playing
constexpr int bowSwitch = 2;
constexpr int violinSwitch = 10;

/** Silent blocks before every render, the same number every time (the room's
    modulation runs freely), with time for the bank loader in the first ones. */
void settle(PluginHost& host)
{
    juce::AudioBuffer<float> silence(2, block);

    for (int i = 0; i < 400; ++i)
    {
        silence.clear();
        host.processBlock(silence, 0, block);

        if (i < 100)
            PluginHost::runMessageLoop(5);
    }
}

/** Two seconds of the phrase after the settling blocks. */
juce::AudioBuffer<float> renderPhrase(PluginHost& host)
{
    settle(host);
    auto audio = phraseOpening(rate, 2.0);

    for (int pos = 0; pos + block <= audio.getNumSamples(); pos += block)
        host.processBlock(audio, pos, block);

    return audio;
}

std::vector<float> parameterValues(const PluginHost& host)
{
    std::vector<float> values;

    for (int i = 0; i < 28; ++i)
        values.push_back(host.getParameter(i)->getValue());

    return values;
}

/** An instance whose 28 settings were moved away from their defaults (some
    kept), rendered once; its state is what the other instances restore. */
struct Original
{
    explicit Original(const std::vector<int>& keep)
    {
        writeTestBank();
        writeTestBank("viola");
        juce::String error;

        if (!host.load(PluginHost::getBuiltBundle(), error) || !host.prepare(rate, block, error))
        {
            ADD_FAILURE() << error;
            return;
        }

        host.moveParametersAway(keep);
        PluginHost::runMessageLoop(200);
        values = parameterValues(host);
        state = host.saveState();
        audio = renderPhrase(host);
    }

    PluginHost host;
    std::vector<float> values;
    juce::MemoryBlock state;
    juce::AudioBuffer<float> audio;
};

/** Which settings a case leaves at their defaults. */
struct SettingsCase
{
    const char* name;
    std::vector<int> keep;
};

void PrintTo(const SettingsCase& c, std::ostream* os)
{
    *os << c.name;
}

const SettingsCase settingsCases[] = {
    {"EverySetting", {}},
    {"EngineSettingsWithBothEnginesOn", {bowSwitch, violinSwitch}},
};

void expectSameSound(const juce::AudioBuffer<float>& restored, const Original& original, const char* what)
{
    const auto check = checkAudio(restored);
    ASSERT_TRUE(check.finite) << what;
    EXPECT_GT(check.rms, silenceRms) << what;
    // a setting that did not reach the engine differs by far more than the
    // rounding of a value restored by another road: a smoother that glided to
    // its target settles up to a few hundred ulps from it, one set straight
    // at it before prepare sits on it, so a few samples may differ in their
    // last bit (about -250 dB)
    EXPECT_LT(differenceRms(restored, original.audio), 1.0e-10)
        << what << ": restored at " << juce::Decibels::gainToDecibels(check.rms) << " dB RMS, the original at "
        << juce::Decibels::gainToDecibels(checkAudio(original.audio).rms) << " dB";
}

/** The interface values a saved state holds. */
juce::String interfaceData(const juce::MemoryBlock& hostState)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary(hostState.getData(), static_cast<int>(hostState.getSize()));
    juce::MemoryBlock bytes;

    if (xml != nullptr)
        if (auto* component = xml->getChildByName("IComponent"))
            bytes.fromBase64Encoding(component->getAllSubText());

    return juce::ValueTree::readFromData(bytes.getData(), bytes.getSize())
        .getChildWithName("InterfaceData")
        .toXmlString();
}

/** The host keeps the values it set; the plug-in holds them on its steps,
    which a restore reports: the two may differ by less than a step. */
constexpr float offTheStep = 0.005f;

/** The largest difference of the level of quarter seconds of two renders, in
    dB, over the quarters that are not silent in both. */
double envelopeDeviationDb(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    const int window = static_cast<int>(rate / 4);
    double worst = 0.0;

    for (int start = 0; start + window <= a.getNumSamples(); start += window)
    {
        const auto ra = checkAudio(a, start, start + window).rms;
        const auto rb = checkAudio(b, start, start + window).rms;

        if (std::max(ra, rb) < 3.0e-4)
            continue;

        worst = std::max(
            worst, std::abs(juce::Decibels::gainToDecibels(ra, -100.0) - juce::Decibels::gainToDecibels(rb, -100.0)));
    }

    return worst;
}

/** A running instance's room modulation, noise and trackers run on from
    where they were: even unchanged, its next render differs by up to 2 dB
    in some quarters, where the defaults give some 30 dB. */
void expectSameLevels(const juce::AudioBuffer<float>& restored, const Original& original, const char* what)
{
    const auto check = checkAudio(restored);
    ASSERT_TRUE(check.finite) << what;
    EXPECT_LT(envelopeDeviationDb(restored, original.audio), 6.0)
        << what << ": restored at " << juce::Decibels::gainToDecibels(check.rms) << " dB RMS, the original at "
        << juce::Decibels::gainToDecibels(checkAudio(original.audio).rms) << " dB";
}

void expectSameValues(PluginHost& host, const Original& original, const char* what)
{
    const auto values = parameterValues(host);

    for (int i = 0; i < 28; ++i)
        EXPECT_NEAR(values[static_cast<size_t>(i)], original.values[static_cast<size_t>(i)], offTheStep)
            << what << ": " << host.getParameter(i)->getName(64);

    EXPECT_EQ(interfaceData(host.saveState()), interfaceData(original.state)) << what;
}

/** When a new instance gets the state, relative to preparing and its editor. */
enum class Order
{
    BeforePrepare,
    AfterPrepare,
    WithTheEditorOpen,
    BeforeTheEditorOpens
};

struct RestoreCase
{
    const char* name;
    Order order;
};

void PrintTo(const RestoreCase& c, std::ostream* os)
{
    *os << c.name;
}

const RestoreCase restoreCases[] = {
    {"BeforePrepare", Order::BeforePrepare},
    {"AfterPrepare", Order::AfterPrepare},
    {"WithTheEditorOpen", Order::WithTheEditorOpen},
    {"BeforeTheEditorOpens", Order::BeforeTheEditorOpens},
};

class PluginRestore : public ::testing::TestWithParam<std::tuple<SettingsCase, RestoreCase>>
{
};

TEST_P(PluginRestore, ANewInstanceSoundsAsTheSavedOne)
{
    const auto& [settings, restore] = GetParam();
    const bool editor = restore.order == Order::WithTheEditorOpen || restore.order == Order::BeforeTheEditorOpens;

    if (editor && !PluginHost::hasDisplay())
        GTEST_SKIP() << "no X display";

    Original original(settings.keep);
    ASSERT_FALSE(original.state.isEmpty());

    PluginHost reopened;
    juce::String error;
    ASSERT_TRUE(reopened.load(PluginHost::getBuiltBundle(), error)) << error;

    if (restore.order == Order::BeforePrepare)
        reopened.restoreState(original.state);

    ASSERT_TRUE(reopened.prepare(rate, block, error)) << error;

    if (restore.order == Order::WithTheEditorOpen)
    {
        ASSERT_TRUE(reopened.openEditor(error)) << error;
        PluginHost::runMessageLoop(200);
    }

    if (restore.order != Order::BeforePrepare)
        reopened.restoreState(original.state);

    if (restore.order == Order::BeforeTheEditorOpens)
    {
        ASSERT_TRUE(reopened.openEditor(error)) << error;
    }

    PluginHost::runMessageLoop(200);
    expectSameValues(reopened, original, restore.name);
    expectSameSound(renderPhrase(reopened), original, restore.name);
    reopened.unload();
}

INSTANTIATE_TEST_SUITE_P(Orders, PluginRestore,
                         ::testing::Combine(::testing::ValuesIn(settingsCases), ::testing::ValuesIn(restoreCases)),
                         [](const auto& info)
                         { return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name; });

TEST(PluginRestoreRunning, TheSameInstanceSoundsAsBeforeAfterOtherSettingsAndARestore)
{
    Original original({bowSwitch, violinSwitch});
    auto& host = original.host;

    // other values, heard for a while, then the saved state while audio runs
    host.moveParametersAway({bowSwitch, violinSwitch});
    PluginHost::runMessageLoop(100);
    auto audio = phraseOpening(rate, 1.0);
    PluginHost::RenderOptions options;
    options.blockSizes = {block};
    options.messageActions.push_back({static_cast<juce::int64>(rate / 2), [&] { host.restoreState(original.state); }});
    juce::String error;
    ASSERT_TRUE(host.render(audio, options, error)) << error;

    PluginHost::runMessageLoop(100);
    expectSameValues(host, original, "restored while audio ran");
    expectSameLevels(renderPhrase(host), original, "restored while audio ran");
}

TEST(PluginRestoreRunning, ChangesWaitingForTheScriptThreadDoNotOutliveARestore)
{
    Original original({bowSwitch, violinSwitch});
    auto& host = original.host;

    // Host changes that the poll, the script thread and the audio thread
    // still have to pass on when the state arrives: the host's changes reach
    // the plug-in in the next blocks (a host queues them for the audio
    // thread), the automation of block 35 as well; the audio thread waits
    // at block 40 until the restore begins.
    auto audio = phraseOpening(rate, 0.5);
    PluginHost::RenderOptions options;
    options.blockSizes = {block};
    options.beforeBlock = [&](juce::int64 position, int)
    {
        if (position == 35 * block)
            host.getParameter(0)->setValue(0.9f);
    };
    options.messageActions.push_back({static_cast<juce::int64>(30 * block), [&] {
                                          host.moveParametersAway({bowSwitch, violinSwitch});
                                      }});
    options.messageActions.push_back(
        {static_cast<juce::int64>(40 * block), [&] { host.restoreState(original.state); }});
    juce::String error;
    ASSERT_TRUE(host.render(audio, options, error)) << error;

    PluginHost::runMessageLoop(300);
    expectSameValues(host, original, "restored over waiting changes");
    expectSameLevels(renderPhrase(host), original, "restored over waiting changes");
}

/** Keeps some cores busy while it lives. */
class Load
{
public:
    explicit Load(int threads)
    {
        for (int i = 0; i < threads; ++i)
            workers.emplace_back(
                [this]
                {
                    double x = 1.0;

                    while (!done.load(std::memory_order_relaxed))
                        x = x * 1.0000001 + 1.0e-9;

                    sink.store(x);
                });
    }

    ~Load()
    {
        done.store(true);

        for (auto& w : workers)
            w.join();
    }

private:
    std::atomic<bool> done{false};
    std::atomic<double> sink{0.0};
    std::vector<std::thread> workers;
};

TEST(PluginRestoreRunning, RestoresUnderLoadGiveBackEveryValueAndTheSound)
{
    Original original({bowSwitch, violinSwitch});
    auto& host = original.host;
    const Load load(3);
    juce::Random random(73);

    // as a validator does: other values from a thread of its own, the saved
    // state, the values read back at once
    for (int round = 0; round < 40; ++round)
    {
        std::thread setter(
            [&]
            {
                for (int i = 0; i < 28; ++i)
                    host.getParameter(i)->setValue(random.nextFloat());
            });
        setter.join();

        if (round % 2 == 1)
            PluginHost::runMessageLoop(random.nextInt(40));

        host.restoreState(original.state);

        const auto values = parameterValues(host);

        for (int i = 0; i < 28; ++i)
            ASSERT_NEAR(values[static_cast<size_t>(i)], original.values[static_cast<size_t>(i)], offTheStep)
                << "round " << round << ": " << host.getParameter(i)->getName(64);
    }

    PluginHost::runMessageLoop(200);
    expectSameValues(host, original, "after the last restore");
    expectSameLevels(renderPhrase(host), original, "after the last restore");
}

} // namespace
} // namespace runa::plugintest
