#include "ui/raster/PostEffectComponent.h"

#include "RasterTestImages.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

using namespace raster_test;

/** Paints a blue left half, then desaturates; counts the scratch slots. */
struct HalfBlue : PostEffectComponent
{
    void paintContent(juce::Graphics& g) override
    {
        ++contentPaints;
        g.setColour(juce::Colour(0xff0000ff));
        g.fillRect(0, 0, getWidth() / 2, getHeight());
    }

    void applyPostEffects(PostActionRenderer& r) override
    {
        slotsSeen = &r.nextScratchSlot();
        r.desaturate();
    }

    int contentPaints = 0;
    PostActionRenderer::ScratchSlot* slotsSeen = nullptr;
};

/** An opaque red parent. */
struct RedParent : juce::Component
{
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::red); }
};

juce::Image paintOf(juce::Component& c)
{
    juce::Image img(juce::Image::ARGB, c.getWidth(), c.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g(img);
    c.paint(g);
    return img;
}

TEST(PostEffectComponent, PaintsPostProcessedContent)
{
    HalfBlue c;
    c.setSize(4, 2);
    c.setNumScratchSlots(3);
    c.setUseParentSnapshot(true); // no parent: a cleared transparent image

    for (int pass = 0; pass < 2; ++pass)
    {
        const auto img = paintOf(c);
        EXPECT_EQ(getBytes(img, 0, 0), (Bytes{85, 85, 85, 255})) << pass; // 255 / 3 in each colour byte
        EXPECT_EQ(getBytes(img, 3, 1), (Bytes{0, 0, 0, 0})) << pass;
    }

    EXPECT_EQ(c.contentPaints, 2);
    ASSERT_NE(c.slotsSeen, nullptr);
}

TEST(PostEffectComponent, ParentSnapshotIsPaintedUnderTheContent)
{
    RedParent parent;
    parent.setSize(10, 10);
    HalfBlue c;
    parent.addAndMakeVisible(c);
    c.setBounds(6, 2, 8, 4); // half outside the parent
    c.setUseParentSnapshot(true);

    const auto img = paintOf(c);

    // the snapshot covers the part inside the parent; red desaturates to 85
    EXPECT_EQ(img.getPixelAt(0, 0), juce::Colour(85, 85, 85)) << "blue content";
    EXPECT_EQ(img.getPixelAt(3, 0), juce::Colour(85, 85, 85)) << "red under the content's right half";
    EXPECT_EQ(img.getPixelAt(5, 3).getAlpha(), 0) << "outside the parent";
    EXPECT_EQ(c.contentPaints, 1);
}

} // namespace
} // namespace runa
