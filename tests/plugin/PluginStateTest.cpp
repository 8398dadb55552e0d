#include "tests/AddressSpaceLimit.h"
#include "tests/core/valuetree/ClaimingTree.h"
#include "tests/plugin/PluginTestSupport.h"
#include "tools/RestoreCheck.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace runa::plugintest
{
namespace
{

// The host keeps a VST3 plug-in's state as XML holding the component's own
// bytes in base64 under "IComponent"; these reach the plug-in unchanged.

juce::MemoryBlock componentState(const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock bytes;

    if (auto xml = juce::AudioProcessor::getXmlFromBinary(hostState.getData(), static_cast<int>(hostState.getSize())))
        if (auto* component = xml->getChildByName("IComponent"))
            bytes.fromBase64Encoding(component->getAllSubText());

    return bytes;
}

juce::MemoryBlock withComponentState(const juce::MemoryBlock& hostState, const juce::MemoryBlock& component)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary(hostState.getData(), static_cast<int>(hostState.getSize()));
    juce::MemoryBlock result;

    if (xml == nullptr)
        return result;

    if (auto* old = xml->getChildByName("IComponent"))
        xml->removeChildElement(old, true);

    xml->createNewChildElement("IComponent")->addTextElement(component.toBase64Encoding());
    juce::AudioProcessor::copyXmlToBinary(*xml, result);
    return result;
}

/** The plug-in's own tree at the start of its component state. */
juce::ValueTree controlData(const juce::MemoryBlock& hostState)
{
    const auto bytes = componentState(hostState);
    return juce::ValueTree::readFromData(bytes.getData(), bytes.getSize());
}

class PluginState : public LoadedPlugin
{
protected:
    static constexpr double rate = 48000.0;
    static constexpr int block = 256;

    /** Renders 2 s of the phrase, restoring `state` after 1 s while audio
        runs, then 1 s more once the restore is done, and checks the audio. */
    void renderWithRestore(const juce::MemoryBlock& state)
    {
        audio = phraseOpening(rate, 2.0);
        PluginHost::RenderOptions options;
        options.blockSizes = {block};
        options.messageActions.push_back(
            {static_cast<juce::int64>(rate), [this, &state] { host.restoreState(state); }});
        ASSERT_TRUE(host.render(audio, options, error)) << error;

        const auto result = checkAudio(audio);
        EXPECT_TRUE(result.finite) << "first bad sample " << result.firstBadSample;
        EXPECT_LE(result.peak, outputBound);

        // processing goes on after the restore
        auto after = phraseOpening(rate, 1.0);
        const auto input = after;
        ASSERT_TRUE(host.render(after, {{block}, {}, {}}, error)) << error;
        const auto afterResult = checkAudio(after);
        EXPECT_TRUE(afterResult.finite);
        EXPECT_LE(afterResult.peak, outputBound);
        EXPECT_GT(afterResult.rms, silenceRms);
        EXPECT_GT(differenceRms(after, input), silenceRms) << "the guitar came back unprocessed";
    }

    juce::AudioBuffer<float> audio;
};

TEST_F(PluginState, SavedStateIsControlDataWithTheVersion)
{
    ASSERT_TRUE(host.prepare(rate, block, error)) << error;
    const auto tree = controlData(host.saveState());

    ASSERT_EQ(tree.getType().toString(), "ControlData");
    EXPECT_EQ(tree["Version"].toString(), "1.2.0");

    for (const char* name : {"MidiChannelFilterData", "Program", "HostTempo", "UserPreset"})
        EXPECT_TRUE(tree.hasProperty(name)) << name;

    EXPECT_FALSE(tree.hasProperty("CurrentExpansion"));
}

TEST_F(PluginState, StateRestoredWhileAudioRunsRoundTripsExactly)
{
    ASSERT_TRUE(host.prepare(rate, block, error)) << error;
    auto warmUp = phraseOpening(rate, 0.5);
    ASSERT_TRUE(host.render(warmUp, {{block}, {}, {}}, error)) << error;

    const auto saved = host.saveState();
    renderWithRestore(saved);
    EXPECT_EQ(componentState(host.saveState()), componentState(saved));
}

TEST_F(PluginState, StateOfOneInstanceRestoresIntoAnother)
{
    ASSERT_TRUE(host.prepare(rate, block, error)) << error;
    const auto saved = host.saveState();

    PluginHost other;
    ASSERT_TRUE(other.load(PluginHost::getBuiltBundle(), error)) << error;
    ASSERT_TRUE(other.prepare(44100.0, 512, error)) << error;
    other.restoreState(saved);
    EXPECT_EQ(componentState(other.saveState()), componentState(saved));
}

/** How a host meets the restore of a whole render. */
enum class RestoreWhile
{
    OfflineBetweenBlocks, // an export: the render waits for the restore
    Playback              // paced at real time while the restore runs
};

struct RestoreRenderCase
{
    RestoreWhile when;
    const char* name;
};

void PrintTo(const RestoreRenderCase& c, std::ostream* os)
{
    *os << c.name;
}

class PluginWholeRender : public ::testing::TestWithParam<RestoreRenderCase>
{
protected:
    static constexpr double rate = 48000.0;
    static constexpr int block = 512;

    void SetUp() override { writeTestBank(); }

    bool offline() const { return GetParam().when == RestoreWhile::OfflineBetweenBlocks; }

    /** The input through a new instance; with restoreAt >= 0 the instance's
        own state is saved and restored there while it renders. */
    juce::AudioBuffer<float> render(const juce::AudioBuffer<float>& input, juce::int64 restoreAt,
                                    RestoreCheck::Timing* timing = nullptr)
    {
        PluginHost host;
        juce::String error;
        host.setOffline(offline());
        auto audio = input;

        if (!host.load(PluginHost::getBuiltBundle(), error) || !host.prepare(rate, block, error))
        {
            ADD_FAILURE() << error;
            return audio;
        }

        // offline the engine waits for its bank; in real time it loads meanwhile
        PluginHost::runMessageLoop(offline() ? 100 : 1000);

        PluginHost::RenderOptions options;
        options.blockSizes = {block};
        std::atomic<bool> restored{false};
        juce::MemoryBlock state;

        if (restoreAt >= 0)
        {
            options.messageActions.push_back({restoreAt / 2, [&] { state = host.saveState(); }});
            options.messageActions.push_back({restoreAt, [&]
                                              {
                                                  timing->restoreStart = host.getPlayHead().getSamplePosition();
                                                  host.restoreState(state);
                                                  timing->restoreEnd = host.getPlayHead().getSamplePosition();
                                                  restored.store(true);
                                              }});

            if (offline())
                options.beforeBlock = [&](juce::int64 position, int)
                {
                    while (position >= restoreAt && !restored.load())
                        std::this_thread::sleep_for(std::chrono::microseconds(100));
                };
            else
                options.realTime = true;
        }

        EXPECT_TRUE(host.render(audio, options, error)) << error;
        return audio;
    }
};

// The render around a restore against plain renders of the same input (up
// to the restore the whole input, after it the rest of it in a new
// instance): no input passed through unprocessed, no silence but the
// restore's, no voice held from before the restore. An offline render with
// a restore is the same every time.
TEST_P(PluginWholeRender, ARestoreSoundsAsPlainRendersOfTheSameInput)
{
    const auto input = phraseOpening(rate, 3.0);
    const auto restoreAt = static_cast<juce::int64>(1.75 * rate);

    RestoreCheck::Timing timing;
    timing.sampleRate = rate;
    timing.blockSize = block;
    const auto restored = render(input, restoreAt, &timing);
    const auto plain = render(input, -1);

    const auto resumption = RestoreCheck::findResumption(restored, timing);
    juce::AudioBuffer<float> fresh;
    const auto restart = RestoreCheck::findRestart(
        restored, timing, resumption,
        [&](juce::int64 start, juce::AudioBuffer<float>& rest)
        {
            rest = render(RestoreCheck::restOf(input, start), -1);
            return true;
        },
        fresh);
    const auto faults = RestoreCheck::check(input, plain, restored, fresh, timing, resumption, restart);
    EXPECT_TRUE(faults.isEmpty()) << faults.joinIntoString("\n");

    if (offline())
    {
        RestoreCheck::Timing again = timing;
        EXPECT_EQ(differenceRms(render(input, restoreAt, &again), restored), 0.0) << "a second export differs";
    }
}

INSTANTIATE_TEST_SUITE_P(Hosts, PluginWholeRender,
                         ::testing::Values(RestoreRenderCase{RestoreWhile::OfflineBetweenBlocks,
                                                             "OfflineBetweenBlocks"},
                                           RestoreRenderCase{RestoreWhile::Playback, "Playback"}),
                         [](const auto& info) { return std::string(info.param.name); });

/** A stored value the plug-in must take over from a restored state. */
struct StoredValueCase
{
    const char* property;
    juce::var value;
};

void PrintTo(const StoredValueCase& c, std::ostream* os)
{
    *os << c.property << " = " << c.value.toString();
}

class PluginStoredValue : public PluginState, public ::testing::WithParamInterface<StoredValueCase>
{
protected:
    // The instances of a process share the settings file, which keeps the
    // MIDI channels an instance restored: each run starts and ends without it.
    void SetUp() override
    {
        removeSettingsFile();
        PluginState::SetUp();
    }

    void TearDown() override
    {
        PluginState::TearDown();
        removeSettingsFile();
    }

    static void removeSettingsFile()
    {
        const auto home = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
        PluginHost::getModelFolderForHome(home).getChildFile("GeneralSettings.xml").deleteFile();
    }
};

TEST_P(PluginStoredValue, RestoredValueIsSavedAgain)
{
    const auto& c = GetParam();
    ASSERT_TRUE(host.prepare(rate, block, error)) << error;
    const auto defaults = host.saveState();

    auto tree = controlData(defaults);
    ASSERT_TRUE(tree.isValid());
    ASSERT_NE(tree[c.property], c.value) << "pick a value that differs from the default";
    tree.setProperty(c.property, c.value, nullptr);

    juce::MemoryBlock bytes;
    {
        juce::MemoryOutputStream out(bytes, false);
        tree.writeToStream(out);
    }

    renderWithRestore(withComponentState(defaults, bytes));
    EXPECT_EQ(controlData(host.saveState())[c.property], c.value);
}

INSTANTIATE_TEST_SUITE_P(Values, PluginStoredValue,
                         ::testing::Values(StoredValueCase{"HostTempo", 95.5},
                                           StoredValueCase{"UserPreset", "/tmp/Some Preset.preset"},
                                           StoredValueCase{"MidiChannelFilterData", 10}),
                         [](const auto& info) { return std::string(info.param.property); });

/** Ways a stored state can be broken; each must restore nothing. */
enum class Damage
{
    Empty,
    FirstBytesOnly,
    TruncatedToHalf,
    ForeignTree,
    Garbage,
    FlippedBytes
};

struct DamageCase
{
    Damage damage;
    const char* name;
};

void PrintTo(const DamageCase& c, std::ostream* os)
{
    *os << c.name;
}

juce::MemoryBlock damaged(const juce::MemoryBlock& good, Damage damage)
{
    juce::MemoryBlock bytes;

    switch (damage)
    {
    case Damage::Empty:
        break;
    case Damage::FirstBytesOnly:
        bytes.append(good.getData(), std::min<std::size_t>(5, good.getSize()));
        break;
    case Damage::TruncatedToHalf:
        bytes.append(good.getData(), good.getSize() / 2);
        break;
    case Damage::ForeignTree:
    {
        juce::ValueTree foreign("PluginState");
        foreign.setProperty("Version", "9.9.9", nullptr);
        foreign.setProperty("Program", 7, nullptr);
        juce::MemoryOutputStream out(bytes, false);
        foreign.writeToStream(out);
        break;
    }
    case Damage::Garbage:
    {
        juce::Random random(1234);

        for (int i = 0; i < 600; ++i)
        {
            const auto b = static_cast<char>(random.nextInt(256));
            bytes.append(&b, 1);
        }

        break;
    }
    case Damage::FlippedBytes:
        bytes = good;

        for (std::size_t i = 1; i < bytes.getSize(); i += 3)
            bytes[i] = static_cast<char>(bytes[i] ^ 0x5a);

        break;
    }

    return bytes;
}

class PluginDamagedState : public PluginState, public ::testing::WithParamInterface<DamageCase>
{
};

TEST_P(PluginDamagedState, RestoresNothingAndKeepsRunning)
{
    ASSERT_TRUE(host.prepare(rate, block, error)) << error;
    const auto defaults = host.saveState();
    const auto broken = withComponentState(defaults, damaged(componentState(defaults), GetParam().damage));
    ASSERT_GT(broken.getSize(), 0u);

    renderWithRestore(broken);

    const auto after = controlData(host.saveState());
    EXPECT_TRUE(after.isEquivalentTo(controlData(defaults))) << after.toXmlString();
}

INSTANTIATE_TEST_SUITE_P(Damages, PluginDamagedState,
                         ::testing::Values(DamageCase{Damage::Empty, "Empty"},
                                           DamageCase{Damage::FirstBytesOnly, "FirstBytesOnly"},
                                           DamageCase{Damage::TruncatedToHalf, "TruncatedToHalf"},
                                           DamageCase{Damage::ForeignTree, "ForeignTree"},
                                           DamageCase{Damage::Garbage, "Garbage"},
                                           DamageCase{Damage::FlippedBytes, "FlippedBytes"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A project state of 512 KB whose arrays claim the bytes left at every level,
// restored as a DAW restores it into a prepared instance whose process may
// map at most 3 GB: the state is refused and the instance goes on as it was.
// Read as claimed, it asked for 3.2 GB and the host crashed.
TEST(PluginStateUnderALimit, AStateThatClaimsMoreThanTheMemoryLeftIsRefused)
{
    if (test::sanitizersReserveAddressSpace)
        GTEST_SKIP() << "the sanitizers reserve more address space than any limit leaves";

    // a new program for the child, which loads the plug-in itself
    GTEST_FLAG_SET(death_test_style, "threadsafe");

    const auto restoreUnderTheLimit = []
    {
        writeTestBank();
        PluginHost host;
        juce::String error;

        if (!host.load(PluginHost::getBuiltBundle(), error) || !host.prepare(48000.0, 256, error))
            std::_Exit(4);

        const auto defaults = host.saveState();
        const auto hostile =
            withComponentState(defaults, test::nestedArraysClaimingTheBytesLeft(512 << 10, "ControlData"));
        const std::uint64_t limit = 3ull << 30;
        const auto inUse = test::addressSpaceInUse();
        std::fprintf(stderr, "in use %llu MB\n", static_cast<unsigned long long>(inUse >> 20));

        if (inUse + test::spareAddressSpace > limit)
            std::_Exit(5);

        test::limitAddressSpace(limit);
        host.restoreState(hostile);

        auto audio = phraseOpening(48000.0, 0.25);

        if (!host.render(audio, {{256}, {}, {}}, error))
            std::_Exit(6);

        std::_Exit(controlData(host.saveState()).isEquivalentTo(controlData(defaults)) ? 0 : 1);
    };

    EXPECT_EXIT(restoreUnderTheLimit(), ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace runa::plugintest
