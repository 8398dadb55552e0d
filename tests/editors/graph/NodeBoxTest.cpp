// The node-shaped boxes of the clone display and the rename key of node
// components.

#include "editors/graph/DuplicateComponent.h"
#include "editors/graph/NodeComponent.h"
#include "tests/weavenet/network/WeavenetTestNodes.h"

#include <gtest/gtest.h>

namespace weavenet
{
namespace test
{
namespace
{

// Checks the box drawing by reading pixels back and comparing them with opacities worked out by
// hand. The alpha falls by 0.1 per index and stops at 0.2, so index 7 gives 0.9 - 0.7 = 0.2 and
// index 20 still gives 0.2.
TEST(DuplicateBoxes, FadeFromPointNineDownToPointTwo)
{
    const std::pair<int, float> alphas[] = {{0, 0.9f}, {1, 0.8f}, {3, 0.6f}, {6, 0.3f},
                                            {7, 0.2f}, {8, 0.2f}, {20, 0.2f}};

    for (auto [index, alpha] : alphas)
        EXPECT_NEAR(DuplicateComponent::getBoxAlpha(index), alpha, 1e-6f) << index;

    // each box over black: body, outline, dark header and the shadow below it
    for (float alpha : {0.9f, 0.5f, 0.2f})
    {
        SCOPED_TRACE(alpha);
        juce::Image img(juce::Image::ARGB, 100, 80, true);
        {
            // The graphics context lives in its own scope so that it is gone before the pixels are
            // read.
            juce::Graphics g(img);
            // Opaque black underneath makes the red channel equal to grey times opacity.
            g.fillAll(juce::Colours::black);
            DuplicateComponent::drawDuplicateBox(g, {0.0f, 0.0f, 100.0f, 80.0f}, alpha);
        }

        const auto level = [&img](int x, int y) { return static_cast<int>(img.getPixelAt(x, y).getRed()); };

        // grey g at opacity a painted over the level below
        const auto over = [](float grey, float a, float below) { return grey * a + below * (1.0f - a); };
        const float body = over(0x35, alpha, 0.0f);
        const float outline = over(0x55, alpha, body);
        // The header is black at 43/255 over the outline grey, so the outline level feeds into it.
        // At alpha 0.5 the body is 26.5, the outline 42.5 + 13.25 = 55.75 and the header about
        // 46.4.
        const float header = over(0.0f, 0x2b / 255.0f, outline);

        EXPECT_NEAR(level(50, 70), body, 2.0f) << "body";
        EXPECT_NEAR(level(0, 50), outline, 2.0f) << "outline";
        EXPECT_NEAR(level(50, 12), header, 2.0f) << "header";
        EXPECT_NEAR(level(0, 12), over(0x55, alpha, outline), 2.0f) << "the header's left edge stays light";
        EXPECT_LT(level(50, 25), level(50, 45)) << "shadow below the header";
        EXPECT_EQ(level(50, 45), level(50, 70)) << "the shadow ends 15 pixels below it";
    }

    // a box lower than the header is all header
    juce::Image flat(juce::Image::ARGB, 40, 10, true);
    {
        juce::Graphics g(flat);
        g.fillAll(juce::Colours::black);
        DuplicateComponent::drawDuplicateBox(g, {0.0f, 0.0f, 40.0f, 10.0f}, 1.0f);
    }
    // At alpha 1 the outline grey hides the body, which leaves 85 * (1 - 43/255), rounded to 71.
    EXPECT_NEAR(static_cast<int>(flat.getPixelAt(20, 5).getRed()), juce::roundToInt(0x55 * (1.0f - 0x2b / 255.0f)), 2);
}

class NodeRenameKeyTest : public NetworkTest
{
};

TEST_F(NodeRenameKeyTest, OnlyAPlainF2StartsTheRename)
{
    auto* n = make(network("net", node("container.chain", "net", {node("test.gain", "g")})));
    NodeComponent nc(n->getNodeWithId("g"));
    nc.setSize(200, 100);

    // The plain F2 has to stay last: it opens the rename editor, and isRenaming() would then be
    // true for any case after it.
    const struct
    {
        juce::KeyPress key;
        bool consumed;
    } cases[] = {
        {juce::KeyPress(juce::KeyPress::F2Key, juce::ModifierKeys::shiftModifier, 0), false},
        {juce::KeyPress(juce::KeyPress::F2Key, juce::ModifierKeys::ctrlModifier, 0), false},
        {juce::KeyPress(juce::KeyPress::F2Key, juce::ModifierKeys::altModifier, 0), false},
        {juce::KeyPress(juce::KeyPress::F3Key), false},
        {juce::KeyPress('r'), false},
        {juce::KeyPress(juce::KeyPress::F2Key), true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.key.getTextDescription());
        EXPECT_EQ(nc.keyPressed(c.key), c.consumed);
        EXPECT_EQ(nc.getHeader().isRenaming(), c.consumed);
    }

    // The editor opened by the last case is still there and starts with the node's id.
    auto* editor = nc.getHeader().getRenameEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->getText(), "g");
    EXPECT_FLOAT_EQ(editor->getFont().getHeight(), 14.0f);
}

} // namespace
} // namespace test
} // namespace weavenet
