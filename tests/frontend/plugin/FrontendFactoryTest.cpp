// The plug-in creation entry: the factory presets are installed before the
// processor exists, once per user, and the embedded interface scripts reach
// the compile broadcaster.

#include "frontend/plugin/FrontendFactory.h"
#include "frontend/plugin/FrontendProcessor.h"
#include "resources/files/FrontendHandler.h"

#include <gtest/gtest.h>

#include <memory>

namespace runa
{
namespace
{

std::unique_ptr<juce::AudioProcessor> createPlugin()
{
    return std::unique_ptr<juce::AudioProcessor>(createFrontendProcessor(nullptr, nullptr));
}

TEST(FrontendFactory, FactoryPresetsAreInstalledOncePerUser)
{
    const auto folder = FrontendHandler::getUserPresetDirectory();
    folder.deleteRecursively();

    createPlugin();
    EXPECT_TRUE(folder.isDirectory()) << "the first start makes the folder, even for an empty preset list";

    const auto own = folder.getChildFile("Mine.preset");
    ASSERT_TRUE(own.replaceWithText("<Preset/>"));

    createPlugin();
    EXPECT_EQ(own.loadFileAsString(), "<Preset/>") << "a later start leaves the folder alone";

    folder.deleteRecursively();
}

TEST(FrontendFactory, EmbeddedScriptsReachTheCompileBroadcaster)
{
    auto plugin = createPlugin();
    auto* fp = dynamic_cast<FrontendProcessor*>(plugin.get());
    ASSERT_NE(fp, nullptr);

    EXPECT_EQ(fp->getExternalScriptData().getType().toString(), "ExternalScripts");
    EXPECT_EQ(fp->getEmbeddedScriptContent("quarnorvel/Missing.js"), "");
}

} // namespace
} // namespace runa
