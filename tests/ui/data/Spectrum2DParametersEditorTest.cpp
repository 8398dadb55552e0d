/*
 * Checks the settings panel of the spectrogram in both directions: a choice in a combo box must
 * reach the shared parameter object, and values already in that object must show when an editor is
 * built on it. The legend below the rows has no component to ask, so it is rendered to an image
 * and searched for pixels that differ from the background.
 */
#include "ui/data/Spectrum2DParametersEditor.h"

#include "tests/RenderedImage.h"

#include <gtest/gtest.h>

namespace runa
{
namespace
{

using Editor = Spectrum2D::Parameters::Editor;

struct Spectrum2DParametersEditorTest : public ::testing::Test
{
    // Components need a running JUCE. As a fixture member this outlives the editors, which are
    // locals of the test bodies.
    juce::ScopedJuceInitialiser_GUI gui;
};

// Picks an entry by its visible text. The synchronous notification makes the parameter change
// before this returns, so callers can check it right away. A failed assertion leaves this helper,
// not the test that called it.
void choose(Editor& e, const char* id, const juce::String& text)
{
    auto* box = e.getComboBox(id);
    ASSERT_NE(box, nullptr) << id;

    for (int i = 0; i < box->getNumItems(); ++i)
        if (box->getItemText(i) == text)
            return box->setSelectedItemIndex(i, juce::sendNotificationSync);

    FAIL() << "no entry " << text << " in " << id;
}

/** True when the strip holds a pixel other than the editor's background. */
bool hasDrawing(const juce::Image& img, juce::Rectangle<int> area)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (img.getPixelAt(x, y) != juce::Colour(0xff222222))
                return true;

    return false;
}

TEST_F(Spectrum2DParametersEditorTest, RowsAndSize)
{
    Spectrum2D::Parameters::Ptr p = new Spectrum2D::Parameters();
    Editor e(p);

    EXPECT_EQ(e.getName(), "Spectrogram Properties");
    EXPECT_EQ(e.getWidth(), 450);
    // Eight rows of 32 pixels take 256; the other 60 hold the legend.
    EXPECT_EQ(e.getHeight(), 316);

    int row = 0;

    for (const auto& id : Editor::getRowIds())
    {
        auto* box = e.getComboBox(id);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->getBounds(), juce::Rectangle<int>(140, row * 32, 310, 32)) << id.toString();
        ++row;
    }

    EXPECT_EQ(row, 8);
    EXPECT_EQ(e.getComboBox("FFTSize")->getItemText(0), "128");
    EXPECT_EQ(e.getComboBox("WindowType")->getItemText(6), "FlatTop");
}

TEST_F(Spectrum2DParametersEditorTest, ChoicesAreStored)
{
    struct Case
    {
        const char* id;
        const char* text;
        juce::var expected;
    };

    const Case cases[] = {
        {"FFTSize", "4096", 12},
        {"Oversampling", "8x", 8},
        {"WindowType", "Hann", 3},
        {"DynamicRange", "60dB", 60},
        {"ColourScheme", "Rainbow", 1},
        {"Gamma", "125%", 125},
        {"ResamplingQuality", "High", "High"},
        {"GainFactor", "+18dB", 18},
        {"GainFactor", "Auto", 1000},
        {"GainFactor", "0dB", 0},
    };

    for (const auto& c : cases)
    {
        Spectrum2D::Parameters::Ptr p = new Spectrum2D::Parameters();
        // Starts from 6, which differs from the gains chosen below. A new object already shows
        // Auto, and selecting the entry a combo box already has sends no change.
        p->set("GainFactor", 6, juce::dontSendNotification);
        Editor e(p);
        choose(e, c.id, c.text);
        EXPECT_EQ(p->get(c.id), c.expected) << c.id << " " << c.text;
    }
}

TEST_F(Spectrum2DParametersEditorTest, ShowsTheCurrentValues)
{
    Spectrum2D::Parameters::Ptr p = new Spectrum2D::Parameters();

    {
        Editor e(p);
        choose(e, "ResamplingQuality", "High");
    }

    // The box shows a word, but the field holds a number: High is stored as 2.
    EXPECT_EQ(p->resamplingQuality, 2);

    Editor e(p);
    EXPECT_EQ(e.getComboBox("ResamplingQuality")->getText(), "High");
    EXPECT_EQ(e.getComboBox("DynamicRange")->getText(), "110dB");
    EXPECT_EQ(e.getComboBox("GainFactor")->getText(), "Auto");

    // the default gamma of 60 and an unset FFT order have no entry
    EXPECT_EQ(e.getComboBox("Gamma")->getSelectedId(), 0);
    EXPECT_EQ(e.getComboBox("FFTSize")->getSelectedId(), 0);
}

TEST_F(Spectrum2DParametersEditorTest, LegendLabelsFollowTheDynamicRange)
{
    struct Case
    {
        int range;
        bool labels;
    };

    const Case cases[] = {{110, true}, {0, false}, {-20, false}, {5, false}};

    for (const auto& c : cases)
    {
        Spectrum2D::Parameters::Ptr p = new Spectrum2D::Parameters();
        p->dynamicRange = c.range;
        Editor e(p);

        // With the rows hidden, the image holds just what the editor paints itself.
        for (auto* child : e.getChildren())
            child->setVisible(false);

        const auto img = test::renderOnBlack(e, c.range == 110 ? "spectrogram_settings_legend.png"
                                                               : "spectrogram_settings_other_range.png");
        // Both areas lie below the rows, which end at y 256, and keep 12 pixels from the sides.
        // The colour strip must be there for every range, the text above it for 110 alone.
        const juce::Rectangle<int> textRow(12, 268, 426, 13);
        const juce::Rectangle<int> strip(12, 289, 426, 15);

        EXPECT_EQ(hasDrawing(img, textRow), c.labels) << c.range;
        EXPECT_TRUE(hasDrawing(img, strip)) << c.range;
        EXPECT_EQ(img.getPixelAt(12, 296).getAlpha(), 255);
    }
}

TEST_F(Spectrum2DParametersEditorTest, Picture)
{
    Spectrum2D::Parameters::Ptr p = new Spectrum2D::Parameters();
    p->set("FFTSize", 11, juce::dontSendNotification);
    p->set("ColourScheme", 2, juce::dontSendNotification);
    Editor e(p);
    const auto img = test::renderOnBlack(e, "spectrogram_settings.png");
    EXPECT_TRUE(hasDrawing(img, {140, 0, 310, 32}));
}

} // namespace
} // namespace runa
