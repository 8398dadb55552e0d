// A 1280 x 760 panel of 40 vector knobs and 40 film-strip knobs, painted by the framework's looks, against
// the same panel of 80 knobs painted by JUCE's LookAndFeel_V4.

#include "bench/BenchMain.h"
#include "ui/laf/FilmstripLookAndFeel.h"

#include <memory>
#include <vector>

namespace
{

// Ten columns of 128 pixels fill the 1280-pixel width exactly, so columns, knobW and panelW have
// to change together.
constexpr int panelW = 1280, panelH = 760, columns = 10;
constexpr int knobW = 128, knobH = 48, frameSize = 64, frames = 128;

// Builds the looks and the 80 sliders once, outside the timed loops, so that a benchmark measures
// paint() alone. Both benchmarks use the same layout, sizes and values.
struct Panel
{
    Panel()
    {
        // The frames are stacked vertically, which makes the strip 64 x 8192 pixels.
        juce::Image strip(juce::Image::ARGB, frameSize, frameSize * frames, true);
        {
            runa::GlobalRunaLookAndFeel vector;
            juce::Graphics g(strip);
            // Frame i shows the value i / 127, so frame 0 is the minimum and frame 127 is exactly
            // 1.0.
            for (int i = 0; i < frames; ++i)
                vector.drawVectorKnob(g, {0.0f, (float)(i * frameSize), (float)frameSize, (float)frameSize},
                                      i / (double)(frames - 1), false, false, false, true, i / (float)(frames - 1));
        }

        film.setFilmstripImage(strip, frames, true);

        for (int i = 0; i < 80; ++i)
        {
            auto s =
                std::make_unique<juce::Slider>(juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
            s->setName("Knob " + juce::String(i));
            s->setRange(0.0, 1.0);
            // Spreads the values over 17 steps: knob 0 gets 0.0, knob 8 gets 0.5, knob 16 gets 1.0
            // and knob 17 starts again at 0.0.
            s->setValue((i % 17) / 16.0, juce::dontSendNotification);
            s->setSize(i < 40 ? knobW : frameSize, i < 40 ? knobH : frameSize);
            knobs.push_back(std::move(s));
        }
    }

    /** Knob i's top left: vector knobs in the upper half, film strips in the lower one. */
    static juce::Point<int> position(int i)
    {
        const auto row = i / columns, column = i % columns;
        // Knob 47 is in row 4, column 7, and so lands at (896, 380). The last row starts at 650
        // and ends at 714, inside the panel.
        return {column * knobW, row < 4 ? row * 90 : 380 + (row - 4) * 90};
    }

    // With only set, that look draws all 80 knobs; with nullptr, the first 40 go to global and the
    // rest to film.
    void paint(juce::Image& img, juce::LookAndFeel_V2* only)
    {
        juce::Graphics g(img);
        g.fillAll(juce::Colour(0xFF202020));

        for (int i = 0; i < (int)knobs.size(); ++i)
        {
            auto& s = *knobs[(size_t)i];
            auto& laf = only != nullptr ? *only : (i < 40 ? (juce::LookAndFeel_V2&)global : film);
            const auto p = position(i);
            // Restores origin and clip after each knob; without it the setOrigin() offsets would
            // add up.
            juce::Graphics::ScopedSaveState st(g);
            g.setOrigin(p);
            g.reduceClipRegion(0, 0, s.getWidth(), s.getHeight());
            // Calls the look directly, so no component tree or repaint handling is part of the
            // measured time.
            laf.drawRotarySlider(g, 0, 0, s.getWidth(), s.getHeight(), (float)s.valueToProportionOfLength(s.getValue()),
                                 -2.4f, 2.4f, s);
        }
    }

    runa::GlobalRunaLookAndFeel global;
    runa::FilmstripLookAndFeel film;
    std::vector<std::unique_ptr<juce::Slider>> knobs;
};

void frameworkLooks(benchmark::State& state)
{
    Panel panel;
    juce::Image img(juce::Image::ARGB, panelW, panelH, true);

    for (auto _ : state)
    {
        panel.paint(img, nullptr);
        benchmark::DoNotOptimize(img.getPixelAt(10, 10));
    }
}

void juceLookV4(benchmark::State& state)
{
    Panel panel;
    juce::LookAndFeel_V4 v4;
    juce::Image img(juce::Image::ARGB, panelW, panelH, true);

    for (auto _ : state)
    {
        panel.paint(img, &v4);
        benchmark::DoNotOptimize(img.getPixelAt(10, 10));
    }
}

} // namespace

BENCHMARK(frameworkLooks)->Unit(benchmark::kMillisecond);
BENCHMARK(juceLookV4)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    return runa::BenchMain::run(argc, argv);
}
