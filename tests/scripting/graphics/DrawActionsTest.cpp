#include "scripting/graphics/DrawActions.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

using namespace DrawActions;

/** Fills its area in a colour; can ask for an image of its own. */
struct FillAction : public ActionBase
{
    FillAction(juce::Colour c, bool cached = false) : colour(c), cachedImage(cached) {}

    void perform(juce::Graphics& g) override
    {
        g.setColour(colour);
        g.fillRect(0, 0, 4, 4);
        ++numPerformed;
    }

    bool wantsCachedImage() const override { return cachedImage; }
    dispatch::HashedCharPtr getActionId() const override { return "fill"; }

    juce::Image getActionImage() const { return actionImage; }
    juce::Image getMainImage() const { return mainImage; }

    juce::Colour colour;
    bool cachedImage;
    int numPerformed = 0;
};

TEST(DrawActions, ActionsNameThemselves)
{
    const ActionLayer layer(false);
    const BlendingLayer blend(3, 0.5f);
    const MarkdownAction markdown;

    struct Case
    {
        const ActionBase* action;
        const char* id;
    };

    for (const auto& tc : {Case{&layer, "layer"}, Case{&blend, "blendLayer"}, Case{&markdown, "renderMarkdown"}})
    {
        const auto id = tc.action->getActionId();
        EXPECT_STREQ(id.get(), tc.id);
        EXPECT_TRUE(id.matches(dispatch::HashedCharPtr(tc.id)));
    }

    EXPECT_FALSE(layer.getActionId().matches(blend.getActionId()));
}

TEST(DrawActions, LayersDrawTheirChildrenInOrderAndPassImagesAndScaleOn)
{
    ActionLayer layer(true);
    auto* red = new FillAction(juce::Colours::red);
    auto* blue = new FillAction(juce::Colours::blue);
    layer.addDrawAction(red);
    layer.addDrawAction(blue);
    layer.addDrawAction(nullptr);

    EXPECT_EQ(layer.getChildren().size(), 2);
    EXPECT_TRUE(layer.wantsToDrawOnParent());
    EXPECT_FALSE(ActionLayer(false).wantsToDrawOnParent());
    EXPECT_FALSE(layer.wantsCachedImage());

    juce::Image img(juce::Image::ARGB, 4, 4, true);
    {
        juce::Graphics g(img);
        layer.perform(g);
    }
    EXPECT_EQ(img.getPixelAt(1, 1), juce::Colour(juce::Colours::blue)) << "the later child draws last";
    EXPECT_EQ(red->numPerformed, 1);

    juce::Image action(juce::Image::ARGB, 4, 4, true), main(juce::Image::ARGB, 8, 8, true);
    layer.setCachedImage(action, main);
    layer.setScaleFactor(2.0f);
    EXPECT_EQ(red->getActionImage(), action);
    EXPECT_EQ(red->getMainImage(), action) << "children get the layer's image as both";
    EXPECT_FLOAT_EQ(blue->getScaleFactor(), 2.0f);

    layer.addDrawAction(new FillAction(juce::Colours::green, true));
    EXPECT_TRUE(layer.wantsCachedImage()) << "a child with an image of its own";
}

TEST(DrawActions, BlendingLayerDrawsIntoItsOwnImageAndComposesIt)
{
    BlendingLayer blend(0, 0.5f);
    EXPECT_TRUE(blend.wantsCachedImage());
    EXPECT_TRUE(blend.wantsToDrawOnParent());
    EXPECT_EQ(blend.getBlendMode(), 0);
    EXPECT_FLOAT_EQ(blend.getAlpha(), 0.5f);

    blend.addDrawAction(new FillAction(juce::Colours::white));

    juce::Image target(juce::Image::ARGB, 4, 4, true);
    target.clear(target.getBounds(), juce::Colours::black);
    blend.setCachedImage(target, target);

    juce::Image unused(juce::Image::ARGB, 1, 1, true);
    juce::Graphics g(unused);
    blend.perform(g);

    const auto p = target.getPixelAt(2, 2);
    EXPECT_NEAR(p.getFloatRed(), 0.5f, 0.02f) << "white at half strength over black";
    EXPECT_EQ(unused.getPixelAt(0, 0).getAlpha(), 0) << "the given context is not drawn on";

    // a mode other than normal is not composed as if it were normal
    BlendingLayer multiply(3, 1.0f);
    multiply.addDrawAction(new FillAction(juce::Colours::red));
    juce::Image grey(juce::Image::ARGB, 4, 4, true);
    grey.clear(grey.getBounds(), juce::Colour(0xff808080));
    multiply.setCachedImage(grey, grey);
    multiply.perform(g);
    EXPECT_NE(grey.getPixelAt(2, 2), juce::Colour(juce::Colours::red));

    // without an image to compose onto nothing is drawn
    BlendingLayer lonely(0, 1.0f);
    auto* child = new FillAction(juce::Colours::white);
    lonely.addDrawAction(child);
    lonely.perform(g);
    EXPECT_EQ(child->numPerformed, 0);
}

TEST(DrawActions, MarkdownActionKeepsTextAndArea)
{
    MarkdownAction m;
    EXPECT_TRUE(m.getArea().isEmpty());

    m.setText("# Title\nSome text");
    m.setArea({0.0f, 0.0f, 200.0f, 100.0f});
    EXPECT_EQ(m.getArea(), juce::Rectangle<float>(0.0f, 0.0f, 200.0f, 100.0f));

    juce::Image img(juce::Image::ARGB, 200, 100, true);
    juce::Graphics g(img);
    m.perform(g);

    bool anyPixel = false;

    for (int y = 0; y < img.getHeight() && !anyPixel; ++y)
        for (int x = 0; x < img.getWidth() && !anyPixel; ++x)
            anyPixel = img.getPixelAt(x, y).getAlpha() != 0;

    EXPECT_TRUE(anyPixel) << "the text is drawn";
}

} // namespace
} // namespace runa
