// A 1280x760 panel paint recorded through the Graphics object and replayed
// per frame: twenty filled controls inside a layer that is blurred by 8 and
// desaturated, with a monochrome noise overlay on top; against libvips
// blurring (sigma 4) and greying an image of that size. Milliseconds per frame.

#include "bench/BenchMain.h"
#include "scripting/graphics/GraphicsObject.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vips/vips.h>

#include <cstring>

namespace
{

// Times two ways of blurring and greying a full panel in software. The first benchmark records one
// paint before timing starts and replays that same recording into one image in each iteration, so
// the cost of recording stays out of the figure. The second wraps the pixels of a plain image for
// libvips and pulls the result out to memory each time. The entry point sets up JUCE and libvips
// before either runs.
constexpr int Width = 1280;
constexpr int Height = 760;

using GO = runa::ScriptingObjects::GraphicsObject;

juce::var rect(float x, float y, float w, float h)
{
    return juce::Array<juce::var>{x, y, w, h};
}

void recordPaint(GO& g)
{
    // The fixed seed gives the same hues on every run, which keeps results comparable.
    juce::Random r(42);
    g.fillAll(static_cast<juce::int64>(0xff202020));
    g.beginLayer(false);

    for (int i = 0; i < 20; ++i)
    {
        // Five columns by four rows: i = 7 is column 2, row 1, at x = 520, y = 200. The last
        // control ends at 1250 by 720, inside the panel.
        const float x = 20.0f + static_cast<float>(i % 5) * 250.0f;
        const float y = 20.0f + static_cast<float>(i / 5) * 180.0f;
        g.setColour(static_cast<juce::int64>(juce::Colour(0xff4060a0).withRotatedHue(r.nextFloat()).getARGB()));
        g.fillRoundedRectangle(rect(x, y, 230.0f, 160.0f), 6.0);
        g.setColour(static_cast<juce::int64>(0xffe8dcc0));
        g.fillEllipse(rect(x + 80.0f, y + 40.0f, 70.0f, 70.0f));
    }

    g.gaussianBlur(8);
    g.desaturate();
    g.endLayer();

    auto* noise = new juce::DynamicObject();
    noise->setProperty("alpha", 0.08);
    noise->setProperty("monochromatic", true);
    noise->setProperty("scaleFactor", 1.0);
    noise->setProperty("area", rect(0.0f, 0.0f, Width, Height));
    g.addNoise(juce::var(noise));
    g.getDrawHandler().flush();
}

void ReplayWithLayerAndNoise(benchmark::State& state)
{
    juce::ReferenceCountedObjectPtr<GO> g = new GO(nullptr, nullptr);
    recordPaint(*g);
    juce::Component panel;
    panel.setBounds(0, 0, Width, Height);
    juce::Image img(juce::Image::ARGB, Width, Height, true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        juce::Graphics ig(img);
        runa::DrawActions::Handler::Iterator it(&g->getDrawHandler());
        it.render(ig, &panel);
        benchmark::ClobberMemory();
    }
}

void VipsBlurAndGrey(benchmark::State& state)
{
    juce::Image img(juce::Image::ARGB, Width, Height, true, juce::SoftwareImageType());
    {
        juce::Graphics ig(img);
        ig.fillAll(juce::Colours::steelblue);
    }

    for (auto _ : state)
    {
        juce::Image::BitmapData d(img, juce::Image::BitmapData::readWrite);
        // libvips reads these pixels in place without copying them, so d must outlive in.
        auto* in = vips_image_new_from_memory(d.data, d.size, d.width, d.height, 4, VIPS_FORMAT_UCHAR);
        VipsImage *blurred = nullptr, *grey = nullptr;

        if (in != nullptr && vips_gaussblur(in, &blurred, 4.0, nullptr) == 0 &&
            vips_colourspace(blurred, &grey, VIPS_INTERPRETATION_B_W, nullptr) == 0)
        {
            size_t size = 0;

            // libvips operations are lazy: the blur and greying are mostly computed here, when the
            // pixels are asked for.
            if (auto* bytes = vips_image_write_to_memory(grey, &size))
            {
                benchmark::DoNotOptimize(bytes);
                g_free(bytes);
            }
        }

        // Images a failed step never made are still null here and are skipped.
        for (auto* o : {grey, blurred, in})
            if (o != nullptr)
                g_object_unref(o);
    }
}

} // namespace

BENCHMARK(ReplayWithLayerAndNoise)->Unit(benchmark::kMillisecond)->UseRealTime();
// Wall time is used because libvips spreads its work over threads that the main thread's CPU time
// would miss.
BENCHMARK(VipsBlurAndGrey)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI gui;

    if (VIPS_INIT(argv[0]) != 0)
        return 1;

    vips_cache_set_max(0); // every frame is worked anew
    return runa::BenchMain::run(argc, argv);
}
