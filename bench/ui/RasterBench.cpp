// The raster library's per-pixel and neighbourhood passes on a 1920 x 1080 ARGB frame, on the calling thread
// and spread over a 4-thread pool, and Stack Blur against the plain triangular sum and, where libvips is
// installed, its Gaussian blur; milliseconds per frame.

#include "bench/BenchMain.h"
#include "tests/ui/raster/RasterTestImages.h"
#include "ui/raster/BrightnessContrast.h"
#include "ui/raster/ImageColourPasses.h"
#include "ui/raster/ImageNeighbourhoodPasses.h"

#include <juce_core/juce_core.h>

#include <cstring>
#include <functional>

#if RUNA_BENCH_VIPS
#include <vips/vips.h>
#endif

namespace
{

using Pass = std::function<void(juce::Image&, juce::ThreadPool*)>;

// The fixed seed yields the same pixels in every call, which keeps runs comparable. The image
// isn't cleared on creation because the loop writes all 1920 x 4 = 7680 bytes of each row.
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

// Runs one pass on the calling thread for argument 0 and hands it the pool for argument 1.
void runPass(benchmark::State& state, const Pass& pass)
{
    static const auto source = frame();
    // juce::Image is a shared handle, so a plain assignment would let the passes change source,
    // which all later runs start from.
    auto img = source.createCopy();
    // Created for both arguments and before the loop, so starting the threads is not measured.
    juce::ThreadPool pool(4);
    juce::ThreadPool* p = state.range(0) != 0 ? &pool : nullptr;

    for (auto _ : state)
    {
        // The image is not reset between iterations: each one works on the result of the last.
        pass(img, p);
        // Makes the compiler treat the pixels as read, so their writes can't be dropped.
        benchmark::ClobberMemory();
    }
}

// The lambda holds call by value, since the benchmark runs long after this function has returned.
// Real time is reported because CPU time of the main thread would leave out the work done by the
// pool.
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

const int blurRadii[] = {4, 20, 100};

// Takes a plain function pointer, so a lambda passed here must not capture anything.
void registerBlur(const char* name, void (*blur)(juce::Image&, int))
{
    auto* b = benchmark::RegisterBenchmark(name,
                                           [blur](benchmark::State& state)
                                           {
                                               // Shared by all blurs and radii, as the lambda's
                                               // type is the same for every registration; each run
                                               // then blurs its own copy.
                                               static const auto source = frame();
                                               auto img = source.createCopy();

                                               for (auto _ : state)
                                               {
                                                   blur(img, static_cast<int>(state.range(0)));
                                                   benchmark::ClobberMemory();
                                               }
                                           });
    // The library owns the registered benchmark; b is only used to configure it. The loop below
    // adds one run per radius.
    b->ArgName("radius")->Unit(benchmark::kMillisecond)->UseRealTime();

    for (int r : blurRadii)
        b->Arg(r);
}

#if RUNA_BENCH_VIPS
// sigma about r / 2, in place of the frame's bytes
void vipsBlur(juce::Image& img, int radius)
{
    juce::Image::BitmapData d(img, juce::Image::BitmapData::readWrite);
    // libvips reads the frame's memory in place, so d must outlive in. It expects rows without
    // padding, four bytes per pixel. The channel order doesn't matter, as all four bands are
    // blurred alike.
    auto* in = vips_image_new_from_memory(d.data, d.size, d.width, d.height, 4, VIPS_FORMAT_UCHAR);
    VipsImage* out = nullptr;

    // Radius 20 gives a sigma of 10. The closing nullptr ends the list of optional arguments. On
    // failure the frame keeps its pixels.
    if (in != nullptr && vips_gaussblur(in, &out, radius * 0.5, nullptr) == 0)
    {
        size_t size = 0;

        // libvips computes lazily: the blur is mostly evaluated here, when the pixels are asked
        // for.
        if (auto* bytes = vips_image_write_to_memory(out, &size))
        {
            // The smaller of both sizes limits the copy, so it can neither read past the result
            // nor write past the frame.
            std::memcpy(d.data, bytes, juce::jmin(size, d.size));
            g_free(bytes);
        }
    }

    if (out != nullptr)
        g_object_unref(out);

    if (in != nullptr)
        g_object_unref(in);
}
#endif

} // namespace

int main(int argc, char** argv)
{
    using juce::Image;
    using juce::ThreadPool;
    // Registration has to come before BenchMain::run(), which runs what has been registered by
    // then.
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
    registerPass("Soften", [](Image& i, ThreadPool* p) { runa::softenImage(i, p); });
    registerPass("Sharpen", [](Image& i, ThreadPool* p) { runa::sharpenImage(i, p); });
    registerBlur("StackBlur", [](Image& i, int r) { runa::stackBlurImage(i, static_cast<unsigned int>(r)); });
    // The reference blur returns its result as an image, so it is assigned back to i to match the
    // in-place signature.
    registerBlur("PlainTriangularBlur", [](Image& i, int r) { i = runa::raster_test::referenceStackBlur(i, r); });
#if RUNA_BENCH_VIPS
    // Must succeed before any other libvips call.
    if (VIPS_INIT(argv[0]) != 0)
        return 1;

    vips_cache_set_max(0); // every frame is blurred anew
    registerBlur("VipsGaussBlur", vipsBlur);
#endif
    return runa::BenchMain::run(argc, argv);
}
