// The plug-in processor creates the settings tree with its controller and
// answers the controller's settings from it; inside a host it has no devices.

#include "frontend/plugin/FrontendFactory.h"
#include "frontend/plugin/FrontendProcessor.h"
#include "resources/settings/RunaSettings.h"

#include <gtest/gtest.h>

#include <memory>

namespace runa
{
namespace
{

TEST(FrontendProcessorSettingsTest, ProcessorOwnsTheTreeWithoutDevices)
{
    std::unique_ptr<juce::AudioProcessor> p(createFrontendProcessor(nullptr, nullptr));
    auto* fp = dynamic_cast<FrontendProcessor*>(p.get());
    ASSERT_NE(fp, nullptr);

    auto* d = fp->getSettingsObject();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->getMainController(), static_cast<MainController*>(fp));
    juce::StringArray categories;

    for (const auto& c : d->data)
        categories.add(c.getType().toString());

    EXPECT_EQ(categories, juce::StringArray({"OtherSettings", "AudioSettings", "MidiSettings"}));

    // no device manager inside a host: the device keys answer empty
    EXPECT_EQ(d->getDeviceManager(), nullptr);
    EXPECT_EQ(d->getSetting("Driver"), juce::var(""));
    EXPECT_EQ(d->getSetting("Device"), juce::var("No Device"));
    EXPECT_EQ(d->getSetting("Output"), juce::var(""));
    EXPECT_EQ(static_cast<int>(d->getSetting("BufferSize")), 0);

    // the channel default follows the settings manager's stored mask
    fp->setChannelData(1);
    EXPECT_EQ(d->getSetting("MidiChannels"), juce::var("All channels"));
    fp->setChannelData(1 << 4);
    EXPECT_EQ(d->getSetting("MidiChannels"), juce::var("Channel 4"));

    d->applySetting("Driver", "Anything");
    d->applySetting("Samplerate", 48000.0);
    d->applySetting("Output", "Out 1 + 2");

    EXPECT_DOUBLE_EQ(fp->getCompileTimeout(), 5.0);
    EXPECT_FLOAT_EQ(fp->getCodeFontSize(), 17.0f);
}

} // namespace
} // namespace runa
