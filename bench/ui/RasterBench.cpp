// The raster library's per-pixel passes on a 1920 x 1080 ARGB frame, on the calling thread and spread over
// a 4-thread pool; milliseconds per frame.

#include "bench/BenchMain.h"
#include "ui/raster/BrightnessContrast.h"
#include "ui/raster/ImageColourPasses.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace
{

using Pass = std::function<void(juce::Image&, juce::ThreadPool*)>;

juce::Image frame()
{
    juce::Image img(juce::Image::ARGB, 1920, 1080, false, juce::SoftwareImageType());
    juce::Random r(7);
    juce::Image::BitmapData d(img, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < d.height; ++y)
        for (int i = 0; i < d.width * d.pixelStride; ++i)
            d.getLinePointer(y)[i] = static_cast<juce::uint8>(r.nextInt(256));

    return img;
}

void runPass(benchmark::State& state, const Pass& pass)
{
    static const auto source = frame();
    auto img = source.createCopy();
    juce::ThreadPool pool(4);
    juce::ThreadPool* p = state.range(0) != 0 ? &pool : nullptr;

    for (auto _ : state)
    {
        pass(img, p);
        benchmark::ClobberMemory();
    }
}

template <typename F>
void registerPass(const char* name, F call)
{
    benchmark::RegisterBenchmark(name, [call](benchmark::State& state) { runPass(state, call); })
        ->ArgName("pool")
        ->Arg(0)
        ->Arg(1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

} // namespace

int main(int argc, char** argv)
{
    using juce::Image;
    using juce::ThreadPool;
    registerPass("BrightnessContrast",
                 [](Image& i, ThreadPool* p) { runa::adjustBrightnessContrast(i, 10.0f, 30.0f, p); });
    registerPass("Sepia", [](Image& i, ThreadPool* p) { runa::toSepia(i, p); });
    registerPass("GreyScale", [](Image& i, ThreadPool* p) { runa::toGreyScale(i, p); });
    registerPass("Gamma", [](Image& i, ThreadPool* p) { runa::applyGammaToImage(i, 0.8f, p); });
    registerPass("Invert", [](Image& i, ThreadPool* p) { runa::invertImage(i, p); });
    registerPass("Contrast", [](Image& i, ThreadPool* p) { runa::adjustContrast(i, 20.0f, p); });
    registerPass("HueSaturationLightness",
                 [](Image& i, ThreadPool* p) { runa::adjustHueSaturationLightness(i, 30.0f, 120.0f, 10.0f, p); });
    registerPass("GradientMap", [](Image& i, ThreadPool* p)
                 { runa::applyGradientMapToImage(i, juce::Colours::navy, juce::Colours::gold, p); });
    registerPass("Fill", [](Image& i, ThreadPool* p) { runa::fillImageWithColour(i, juce::Colours::teal, p); });
    return runa::BenchMain::run(argc, argv);
}
