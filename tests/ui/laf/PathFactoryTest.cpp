/*
 * Checks that icon and key records derive their ids from readable names, and that two icon
 * factories return a shape for known ids and an empty path for an unknown one.
 */
#include "core/gui/PathFactory.h"
#include "ui/laf/BroadcasterPathFactory.h"
#include "ui/laf/SamplerLaf.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

TEST(PathFactory, RecordsKeepTheirNamesAsUrlIds)
{
    // The id is in lower case, with dashes for spaces and without brackets, as "Zoom (Fit)" gives
    // "zoom-fit"; the description keeps its text as written.
    const PathFactory::Description d("Voice Start Modulator", "Starts (once)");
    EXPECT_EQ(d.url, "voice-start-modulator");
    EXPECT_EQ(d.description, "Starts (once)");

    const PathFactory::KeyMapping k("Zoom (Fit)", 'F', juce::ModifierKeys::commandModifier);
    EXPECT_EQ(k.url, "zoom-fit");
    EXPECT_EQ(k.key.getKeyCode(), 'F');
    EXPECT_EQ(k.key.getModifiers().getRawFlags(), juce::ModifierKeys::commandModifier);
    EXPECT_EQ(k.key.getTextCharacter(), 0);
}

TEST(PathFactory, ScriptDisplayIconsHaveShapesAndUnknownIdsNone)
{
    BroadcasterPathFactory broadcaster;
    SamplerLaf sampler;

    const struct
    {
        PathFactory& factory;
        std::initializer_list<const char*> ids;
    } cases[] = {{broadcaster, {"workspace", "reset", "breakpoint", "enable", "delay"}},
                 {sampler, {"loop", "samplestart", "xfade"}}};

    for (const auto& c : cases)
    {
        for (auto* id : c.ids)
            EXPECT_FALSE(c.factory.createPath(id).isEmpty()) << id;

        EXPECT_TRUE(c.factory.createPath("no such icon").isEmpty());
    }
}

} // namespace
} // namespace runa
