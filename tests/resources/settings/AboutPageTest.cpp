#include "resources/settings/AboutPage.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

TEST(AboutPageTest, PaintsItsBackgroundAndKeepsTheButtonUnsized)
{
    AboutPage page;
    page.setSize(400, 300);

    auto& b = page.getCheckUpdatesButton();
    EXPECT_EQ(b.getParentComponent(), &page);
    EXPECT_EQ(b.getButtonText(), "Check Updates");
    EXPECT_TRUE(b.getBounds().isEmpty());

    // a click has no action
    b.triggerClick();

    const auto img = page.createComponentSnapshot(page.getLocalBounds(), true, 1.0f);
    EXPECT_EQ(img.getPixelAt(5, 5).getARGB(), 0xff252525u);
    EXPECT_EQ(img.getPixelAt(200, 200).getARGB(), 0xff252525u);
    EXPECT_TRUE(page.getText().getText().isEmpty());

    // a page too small for the text area still paints
    page.setSize(50, 100);
    const auto small = page.createComponentSnapshot(page.getLocalBounds(), true, 1.0f);
    EXPECT_EQ(small.getPixelAt(1, 1).getARGB(), 0xff252525u);
}

} // namespace
} // namespace runa
