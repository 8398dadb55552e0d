#include "tests/plugin/PluginTestSupport.h"

#include <atomic>

namespace runa::plugintest
{
namespace
{

/** The interface values the plug-in state holds: component id to value. */
std::map<juce::String, double> interfaceValues(const juce::MemoryBlock& hostState)
{
    std::map<juce::String, double> values;
    auto xml = juce::AudioProcessor::getXmlFromBinary(hostState.getData(), static_cast<int>(hostState.getSize()));

    if (xml == nullptr)
        return values;

    juce::MemoryBlock bytes;

    if (auto* component = xml->getChildByName("IComponent"))
        bytes.fromBase64Encoding(component->getAllSubText());

    const auto tree = juce::ValueTree::readFromData(bytes.getData(), bytes.getSize());
    const auto content = tree.getChildWithName("InterfaceData").getChildWithProperty("Processor", "Interface");

    for (const auto& control : content)
        values[control["id"].toString()] = static_cast<double>(control["value"]);

    return values;
}

class PluginInterface : public LoadedPlugin
{
protected:
    static constexpr double rate = 48000.0;
    static constexpr int block = 256;

    void waitForMessages(int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil(ms); }
};

TEST_F(PluginInterface, TheInterfaceScriptMakesTheHostParameters)
{
    const auto parameters = host.getParameters();
    ASSERT_GE(parameters.size(), 3u);

    EXPECT_EQ(parameters[0].name, "Bow Pressure");
    EXPECT_EQ(parameters[0].text, "0.5");
    EXPECT_EQ(parameters[1].name, "Mute");
    EXPECT_EQ(parameters[1].text, "Off");
    EXPECT_EQ(parameters[2].name, "Model");
    EXPECT_EQ(parameters[2].text, "Violin");

    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(parameters[static_cast<size_t>(i)].automatable) << i;
}

TEST_F(PluginInterface, AutomationFromTheAudioAndMessageThreadsReachesTheInterface)
{
    ASSERT_TRUE(host.prepare(rate, block, error)) << error;
    auto* bow = host.getParameter(0);
    auto* mute = host.getParameter(1);

    auto audio = phraseOpening(rate, 1.0);
    PluginHost::RenderOptions options;
    options.blockSizes = {block};
    options.beforeBlock = [bow](juce::int64 position, int)
    {
        if (position == 10 * block)
            bow->setValue(0.8f);
    };
    options.messageActions.push_back({static_cast<juce::int64>(rate / 2), [mute] { mute->setValue(1.0f); }});
    ASSERT_TRUE(host.render(audio, options, error)) << error;

    waitForMessages(200);

    const auto values = interfaceValues(host.saveState());
    EXPECT_NEAR(values.at("Bow"), 0.8, 1.0e-6) << "the audio-thread change arrived later";
    EXPECT_EQ(values.at("Mute"), 1.0);
    EXPECT_NEAR(bow->getValue(), 0.8f, 1.0e-6f);

    const auto check = checkAudio(audio);
    EXPECT_TRUE(check.finite);
    EXPECT_LE(check.peak, outputBound);
}

/** Counts what the host hears of one parameter. */
struct HostSideListener : public juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged(int, float newValue) override
    {
        ++changes;
        lastValue = newValue;
    }
    void parameterGestureChanged(int, bool) override {}

    std::atomic<int> changes{0};
    std::atomic<float> lastValue{-1.0f};
};

TEST_F(PluginInterface, AScriptChangeReachesTheHostOnce)
{
    ASSERT_TRUE(host.prepare(rate, block, error)) << error;
    auto* mute = host.getParameter(1);
    auto* model = host.getParameter(2);
    const auto before = model->getValue();

    HostSideListener heard;
    model->addListener(&heard);

    // the mute's callback steps the model and reports the change
    mute->setValueNotifyingHost(1.0f);
    waitForMessages(300);
    model->removeListener(&heard);

    EXPECT_EQ(heard.changes.load(), 1);
    EXPECT_NE(heard.lastValue.load(), before);
    EXPECT_EQ(model->getCurrentValueAsText(), "Viola") << "one step, not two";
    EXPECT_EQ(interfaceValues(host.saveState()).at("Model"), 2.0);
}

TEST_F(PluginInterface, InterfaceDataRoundTripsWhileAudioRuns)
{
    ASSERT_TRUE(host.prepare(rate, block, error)) << error;
    host.getParameter(0)->setValueNotifyingHost(0.3f);
    host.getParameter(2)->setValueNotifyingHost(1.0f);
    waitForMessages(100);

    const auto saved = host.saveState();
    const auto before = interfaceValues(saved);
    ASSERT_EQ(before.size(), 3u) << "Bow, Mute and Model are saved";
    EXPECT_NEAR(before.at("Bow"), 0.3, 1.0e-6);
    EXPECT_EQ(before.at("Model"), 3.0);

    host.getParameter(0)->setValueNotifyingHost(0.9f);
    waitForMessages(100);

    auto audio = phraseOpening(rate, 1.0);
    PluginHost::RenderOptions options;
    options.blockSizes = {block};
    options.messageActions.push_back({static_cast<juce::int64>(rate / 2), [&] { host.restoreState(saved); }});
    ASSERT_TRUE(host.render(audio, options, error)) << error;
    waitForMessages(100);

    EXPECT_EQ(interfaceValues(host.saveState()), before);
    EXPECT_NEAR(host.getParameter(0)->getValue(), 0.3f, 1.0e-6f);
}

} // namespace
} // namespace runa::plugintest
