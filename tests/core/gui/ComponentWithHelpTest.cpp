/*
 * Tests how components and their shared help handler work together. A component registers with the
 * handler on construction; toggling the handler repaints the registered components, and while help
 * is on paintHelp draws a veil with an icon and openHelp passes the component to showHelp. The
 * tests read this back from rendered pixels, the recorded components and repaint counters, and
 * also destroy either side first.
 */
#include "core/gui/ComponentWithHelp.h"

#include "tests/core/gui/RepaintCounter.h"

#include <gtest/gtest.h>

#include <memory>

namespace runa
{
namespace
{

struct RecordingHelpHandler : public ComponentWithHelp::GlobalHandler
{
    void showHelp(ComponentWithHelp* c) override { shown.add(c); }

    juce::Array<ComponentWithHelp*> shown;
};

struct HelpfulComponent : public juce::Component, public ComponentWithHelp
{
    explicit HelpfulComponent(GlobalHandler* h) : ComponentWithHelp(h) { setSize(60, 40); }

    juce::String getHelpReference() const override { return "help/knob"; }

    juce::Image render()
    {
        // The image starts out fully transparent, so whatever alpha the tests find was drawn by
        // paintHelp.
        juce::Image img(juce::Image::ARGB, getWidth(), getHeight(), true);
        juce::Graphics g(img);
        paintHelp(g);
        return img;
    }
};

float brightnessOfCentre(const juce::Image& img)
{
    // Sums the 30 by 30 square in the middle of the 60 by 40 component. Weighting by alpha makes
    // empty pixels count as zero, and a black veil adds nothing either, so a positive sum means
    // something bright was drawn.
    float sum = 0.0f;
    for (int y = 5; y < 35; ++y)
        for (int x = 15; x < 45; ++x)
            sum += img.getPixelAt(x, y).getBrightness() * img.getPixelAt(x, y).getFloatAlpha();
    return sum;
}

TEST(ComponentWithHelp, WithoutAHandlerNothingIsPaintedOrOpened)
{
    HelpfulComponent c(nullptr);
    c.openHelp();

    const auto img = c.render();
    EXPECT_EQ(img.getPixelAt(0, 0).getAlpha(), 0);
    EXPECT_EQ(brightnessOfCentre(img), 0.0f);
}

TEST(ComponentWithHelp, TheHelpModeVeilsComponentsAndOpensTheirHelp)
{
    RecordingHelpHandler handler;
    HelpfulComponent c(&handler);

    c.openHelp();
    EXPECT_TRUE(handler.shown.isEmpty());
    EXPECT_EQ(c.render().getPixelAt(0, 0).getAlpha(), 0);

    handler.toggleHelp();
    ASSERT_TRUE(handler.isHelpEnabled());

    const auto img = c.render();
    // Half of the full alpha of 255 is about 128; the tolerance allows for rounding.
    EXPECT_NEAR(img.getPixelAt(0, 0).getAlpha(), 128, 2);
    EXPECT_EQ(img.getPixelAt(0, 0).getBrightness(), 0.0f);
    EXPECT_GT(brightnessOfCentre(img), 1.0f); // the white icon over the veil

    c.openHelp();
    ASSERT_EQ(handler.shown.size(), 1);
    EXPECT_EQ(handler.shown[0], &c);
    EXPECT_EQ(handler.shown[0]->getHelpReference(), "help/knob");

    handler.toggleHelp();
    EXPECT_FALSE(handler.isHelpEnabled());
    EXPECT_EQ(c.render().getPixelAt(0, 0).getAlpha(), 0);
}

TEST(ComponentWithHelp, TogglingRepaintsEachRegisteredComponentOncePerToggle)
{
    RecordingHelpHandler handler;
    HelpfulComponent first(&handler);
    HelpfulComponent second(&handler);
    auto gone = std::make_unique<HelpfulComponent>(&handler);

    auto* firstCounter = new test::RepaintCounter();
    auto* secondCounter = new test::RepaintCounter();
    // setCachedComponentImage takes ownership of the counter, so the raw pointers stay valid as
    // long as the components keep them.
    first.setCachedComponentImage(firstCounter);
    second.setCachedComponentImage(secondCounter);
    first.setVisible(true); // only visible components repaint
    second.setVisible(true);
    // Showing a component can itself repaint it, so counting starts after that.
    firstCounter->repaints = secondCounter->repaints = 0;

    handler.registerComponent(&first); // no second entry
    gone.reset();

    handler.toggleHelp();
    handler.toggleHelp();

    EXPECT_FALSE(handler.isHelpEnabled());
    // Two toggles give two repaints; a duplicate entry for first would have given four.
    EXPECT_EQ(firstCounter->repaints, 2);
    EXPECT_EQ(secondCounter->repaints, 2);

    handler.deregisterComponent(&second);
    handler.toggleHelp();
    EXPECT_EQ(firstCounter->repaints, 3);
    EXPECT_EQ(secondCounter->repaints, 2);
}

TEST(ComponentWithHelp, ComponentsOutliveTheirHandler)
{
    auto handler = std::make_unique<RecordingHelpHandler>();
    HelpfulComponent c(handler.get());
    handler->toggleHelp();
    // The handler goes away with help still switched on, so the component must stop referring to
    // it.
    handler.reset();

    c.openHelp();
    EXPECT_EQ(c.render().getPixelAt(0, 0).getAlpha(), 0);
}

} // namespace
} // namespace runa
