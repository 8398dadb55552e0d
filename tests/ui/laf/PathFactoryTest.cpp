#include "ui/laf/PathFactory.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

TEST(PathFactory, RecordsKeepTheirNamesAsUrlIds)
{
    const PathFactory::Description d("Voice Start Modulator", "Starts (once)");
    EXPECT_EQ(d.url, "voice-start-modulator");
    EXPECT_EQ(d.description, "Starts (once)");

    const PathFactory::KeyMapping k("Zoom (Fit)", 'F', juce::ModifierKeys::commandModifier);
    EXPECT_EQ(k.url, "zoom-fit");
    EXPECT_EQ(k.key.getKeyCode(), 'F');
    EXPECT_EQ(k.key.getModifiers().getRawFlags(), juce::ModifierKeys::commandModifier);
    EXPECT_EQ(k.key.getTextCharacter(), 0);
}

} // namespace
} // namespace runa
