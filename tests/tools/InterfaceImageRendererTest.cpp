/*
 * Renders the interface's images and checks them pixel by pixel, then sets them out on one sheet
 * for a person to look at. The tests share one cached render and only read from it; one of them
 * renders again to compare. Knobs and switch are strips of frames stacked vertically, frame i
 * starting at row i times the frame height, and the helpers cut, compare or draw frames by that
 * rule.
 */
#include "tools/InterfaceImageRenderer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

namespace runa
{
namespace
{

using R = InterfaceImageRenderer;

// Renders on the first call and hands out the same map afterwards. Entries are keyed by file name,
// so two with one name would collapse into one and the count checks would fail.
const std::map<juce::String, juce::Image>& rendered()
{
    static const auto images = []
    {
        std::map<juce::String, juce::Image> m;

        for (auto& entry : R::renderAll())
            m[entry.fileName] = entry.image;

        return m;
    }();

    return images;
}

// The result refers to the strip's own pixels rather than a copy. Frame 2 of a strip with 72-pixel
// frames covers rows 144 to 215.
juce::Image frameOf(const juce::Image& strip, int frameHeight, int index)
{
    return strip.getClippedImage({0, index * frameHeight, strip.getWidth(), frameHeight});
}

/** Opaque pixels in the amber family of the value arc and the lit switch. */
int countWarmPixels(const juce::Image& image)
{
    int warm = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt(x, y);
            // The conditional takes the whole && chain as its test. An opaque (200, 120, 40)
            // counts, as red exceeds blue by 160; a light grey does not, its difference being 0.
            warm += c.getAlpha() > 200 && c.getRed() > 120 && c.getRed() - c.getBlue() > 60 ? 1 : 0;
        }

    return warm;
}

/** Two frames of one strip hold the same bytes. */
bool sameFrame(const juce::Image& strip, int frameHeight, int first, int second)
{
    const juce::Image::BitmapData pixels(strip, juce::Image::BitmapData::readOnly);
    // Compares only the bytes of real pixels; a line may be padded beyond them, and the padding's
    // content means nothing.
    const auto rowBytes = static_cast<size_t>(pixels.width * pixels.pixelStride);

    for (int y = 0; y < frameHeight; ++y)
        if (std::memcmp(pixels.getLinePointer(first * frameHeight + y), pixels.getLinePointer(second * frameHeight + y),
                        rowBytes) != 0)
            return false;

    return true;
}

TEST(InterfaceImageRenderer, EachImageHasItsSize)
{
    struct Case
    {
        const char* name;
        int width;
        int height;
        bool alpha;
    };

    // The strips' heights cover all their frames: 72 * 128 is 9216 rows for the large knob, and
    // the switch's 56 rows hold both its states.
    const Case cases[] = {{"knob_large.png", 72, 72 * 128, true}, {"knob_small.png", 48, 48 * 128, true},
                          {"switch.png", 56, 56, true},           {"background.png", 1280, 760, false},
                          {"meter_back.png", 12, 120, true},      {"meter_fill.png", 12, 120, true}};

    ASSERT_EQ(rendered().size(), std::size(cases));

    for (const auto& c : cases)
    {
        const auto found = rendered().find(c.name);
        ASSERT_NE(found, rendered().end()) << c.name;
        EXPECT_EQ(found->second.getWidth(), c.width) << c.name;
        EXPECT_EQ(found->second.getHeight(), c.height) << c.name;
        EXPECT_EQ(found->second.hasAlphaChannel(), c.alpha) << c.name;
    }
}

TEST(InterfaceImageRenderer, TwoRendersGiveTheSameBytes)
{
    const auto again = R::renderAll();
    ASSERT_EQ(again.size(), rendered().size());

    for (const auto& entry : again)
    {
        // Comparing the encoded files covers the encoder as well as the drawing: both must give
        // the same result each time.
        const auto first = R::encodePng(rendered().at(entry.fileName));
        const auto second = R::encodePng(entry.image);
        EXPECT_FALSE(first.isEmpty()) << entry.fileName;
        EXPECT_TRUE(first == second) << entry.fileName;
    }
}

TEST(InterfaceImageRenderer, KnobFramesTurnFromMinimumToMaximum)
{
    // Knob frames are square, so one size serves as width and frame height.
    for (const auto& [name, size] : {std::pair{"knob_large.png", 72}, std::pair{"knob_small.png", 48}})
    {
        const auto& strip = rendered().at(name);

        for (int i = 1; i < R::numKnobFrames; ++i)
            EXPECT_FALSE(sameFrame(strip, size, i - 1, i))
                << name << ": frames " << i - 1 << " and " << i << " are the same";

        // the lit arc grows with the value: none at the minimum, most at the maximum
        int previous = -1;

        for (int i : {0, 32, 64, 96, 127})
        {
            const auto warm = countWarmPixels(frameOf(strip, size, i));

            if (i == 0)
            {
                EXPECT_EQ(warm, 0) << name;
            }

            // The count must rise strictly from sample to sample. Starting at -1 lets frame 0 pass
            // with its count of 0.
            EXPECT_GT(warm, previous) << name << ", frame " << i;
            previous = warm;
        }

        // the maximum's arc ends low on the right, where the minimum's track is dark
        const int x = size * 85 / 100;
        // Integer division puts the probe at (61, 54) in the large knob and at (40, 36) in the
        // small one.
        const int y = size * 75 / 100;
        const auto last = frameOf(strip, size, R::numKnobFrames - 1);
        const auto first = frameOf(strip, size, 0);
        EXPECT_GT(last.getPixelAt(x, y).getRed(), first.getPixelAt(x, y).getRed() + 80) << name;
    }
}

TEST(InterfaceImageRenderer, TheSwitchIsLitOnlyInItsSecondFrame)
{
    const auto& strip = rendered().at("switch.png");
    const auto off = frameOf(strip, R::switchHeight, 0);
    const auto on = frameOf(strip, R::switchHeight, 1);

    EXPECT_EQ(countWarmPixels(off), 0);
    // More than a quarter of the frame must be lit, so a small lamp or a thin outline would not
    // pass.
    EXPECT_GT(countWarmPixels(on), R::switchWidth * R::switchHeight / 4);
}

TEST(InterfaceImageRenderer, TheMeterFillRunsFromGreenToRed)
{
    const auto& fill = rendered().at("meter_fill.png");
    const auto& back = rendered().at("meter_back.png");
    const int x = R::meterWidth / 2;

    // The fill rises from the bottom, so low levels are at the high row numbers. Both probes sit a
    // few rows inside the ends, away from the edge.
    const auto bottom = fill.getPixelAt(x, R::meterHeight - 4);
    const auto top = fill.getPixelAt(x, 3);
    EXPECT_GT(bottom.getGreen(), bottom.getRed());
    EXPECT_GT(top.getRed(), top.getGreen() + 60);

    // the back is a dark recess
    EXPECT_LT(back.getPixelAt(x, R::meterHeight / 2).getBrightness(), 0.2f);
    EXPECT_EQ(back.getPixelAt(x, R::meterHeight / 2).getAlpha(), 255);
}

TEST(InterfaceImageRenderer, TheBackgroundIsDarkWoodWithGroupFrames)
{
    const auto& background = rendered().at("background.png");

    // dark and warm on average
    double r = 0.0, g = 0.0, b = 0.0;
    int n = 0;

    // Every seventh pixel both ways is enough for an average: 183 columns by 109 rows on a 1280 x
    // 760 image. The inner loop's step also counts the samples in n.
    for (int y = 0; y < background.getHeight(); y += 7)
        for (int x = 0; x < background.getWidth(); x += 7, ++n)
        {
            const auto c = background.getPixelAt(x, y);
            r += c.getRed();
            g += c.getGreen();
            b += c.getBlue();
        }

    EXPECT_LT(r / n, 45.0);
    EXPECT_GT(r / n, 15.0);
    EXPECT_GT(r / n, b / n);
    EXPECT_GE(g / n, b / n);

    // the texture is not flat, and a frame's caption band stands out from the wood beside it
    EXPECT_NE(background.getPixelAt(250, 400), background.getPixelAt(250, 403));

    for (const auto& group : R::getGroups())
    {
        if (juce::String(group.name) == "header")
            continue;

        // Both probes share a column, 12 pixels below and 12 above the group's upper edge, so only
        // the frame lies between them.
        const auto band = background.getPixelAt(group.area.getCentreX(), group.area.getY() + 12);
        const auto outside = background.getPixelAt(group.area.getCentreX(), group.area.getY() - 12);
        EXPECT_GT(band.getBrightness(), outside.getBrightness() + 0.03f) << group.name;
    }
}

//==============================================================================
// The contact sheet: the background with the controls set on it as an interface would, and the controls
// enlarged below, to be looked at (interface-images.png in the test's build folder).

void drawFrame(juce::Graphics& g, const juce::Image& strip, int frameHeight, int index, juce::Rectangle<int> target)
{
    // Source and target sizes are independent, so the same call draws a frame at its own size or
    // enlarged.
    g.drawImage(strip, target.getX(), target.getY(), target.getWidth(), target.getHeight(), 0, index * frameHeight,
                strip.getWidth(), frameHeight);
}

// Expects a level from 0 to 1. The fill is cut from its lower end and drawn at the same height
// over the back: at 0.35 of 120 rows, 42 are lit, taken from row 78 down. Level 0 leaves the back
// alone.
void drawMeter(juce::Graphics& g, int x, int y, float level, int scale = 1)
{
    const auto& back = rendered().at("meter_back.png");
    const auto& fill = rendered().at("meter_fill.png");
    const int w = R::meterWidth;
    const int h = R::meterHeight;
    const int lit = juce::roundToInt(static_cast<float>(h) * level);

    g.drawImage(back, x, y, w * scale, h * scale, 0, 0, w, h);
    g.drawImage(fill, x, y + (h - lit) * scale, w * scale, lit * scale, 0, h - lit, w, lit);
}

TEST(InterfaceImageRenderer, WritesAContactSheet)
{
    const auto& large = rendered().at("knob_large.png");
    const auto& small = rendered().at("knob_small.png");
    const auto& toggle = rendered().at("switch.png");

    // The extra 330 rows hold the enlarged controls below the window. The software image type
    // keeps the drawing in memory, independent of a native display.
    juce::Image sheet(juce::Image::RGB, R::windowWidth, R::windowHeight + 330, true, juce::SoftwareImageType());
    juce::Graphics g(sheet);
    g.fillAll(juce::Colour(0xff404040));
    g.drawImageAt(rendered().at("background.png"), 0, 0);

    int frame = 5;

    for (const auto& group : R::getGroups())
    {
        if (juce::String(group.name) == "header")
            continue;

        const auto area = group.area.withTrimmedTop(R::captionBandHeight + 16).reduced(16, 0);

        // Large knobs stop 80 pixels above the area's bottom, which leaves room for the row of
        // small knobs and the switch that starts 70 above it.
        for (int y = area.getY(); y + 72 <= area.getBottom() - 80; y += 100)
            for (int x = area.getX(); x + 72 <= area.getRight(); x += 96)
            {
                drawFrame(g, large, 72, frame, {x, y, 72, 72});
                // Stepping by 37 and wrapping shows varied positions: with 128 frames, 5, 42, 79,
                // 116, then 25.
                frame = (frame + 37) % R::numKnobFrames;
            }

        const int row = area.getBottom() - 70;

        // The last 70 pixels on the right stay free for the switch, which is 56 wide.
        for (int x = area.getX(); x + 48 <= area.getRight() - 70; x += 64)
        {
            drawFrame(g, small, 48, frame, {x, row, 48, 48});
            frame = (frame + 29) % R::numKnobFrames;
        }

        // The running frame number's parity picks off or on, so the switches' states vary with the
        // number of knobs drawn before them.
        drawFrame(g, toggle, R::switchHeight, frame % 2, {area.getRight() - 56, row + 10, 56, 28});
    }

    for (const auto& group : R::getGroups())
        if (juce::String(group.name) == "output")
        {
            // The two meters are 12 wide and 16 apart, which leaves a gap of 4 pixels.
            drawMeter(g, group.area.getRight() - 36, group.area.getY() + 44, 0.35f);
            drawMeter(g, group.area.getRight() - 20, group.area.getY() + 44, 0.8f);
        }

    // the controls enlarged
    const int top = R::windowHeight + 20;
    int x = 20;

    for (int i : {0, 32, 64, 96, 127})
    {
        // Each knob is drawn at twice its size, and the small one is shifted by 24 to centre its
        // 96 pixels under the large one's 144.
        drawFrame(g, large, 72, i, {x, top, 144, 144});
        drawFrame(g, small, 48, i, {x + 24, top + 160, 96, 96});
        x += 160;
    }

    drawFrame(g, toggle, R::switchHeight, 0, {x + 10, top + 20, 112, 56});
    drawFrame(g, toggle, R::switchHeight, 1, {x + 10, top + 100, 112, 56});
    drawFrame(g, toggle, R::switchHeight, 0, {x + 40, top + 200, 56, 28});
    drawFrame(g, toggle, R::switchHeight, 1, {x + 40, top + 240, 56, 28});

    // After five knobs x is 820, so the meters start at 980, to the right of the switches. They
    // show the empty, half and full cases.
    drawMeter(g, x + 160, top, 0.0f, 2);
    drawMeter(g, x + 200, top, 0.5f, 2);
    drawMeter(g, x + 240, top, 1.0f, 2);

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile("interface-images.png");
    const auto png = R::encodePng(sheet);
    ASSERT_FALSE(png.isEmpty());
    EXPECT_TRUE(file.replaceWithData(png.getData(), png.getSize())) << file.getFullPathName();
}

} // namespace
} // namespace runa
