// Hostile SVG documents read through the checked reader and drawn fitted to
// 16 pixels: n sibling paths in one group (the toolkit's reader refits a
// group for each child it adds), and groups of 2000 paths, as many as the
// checked reader lets a group hold, up to as many elements as it reads
// (refused once their strokes cross the drawing too often); and one stroked
// path of many segments (up to 4 MB) drawn at 16, 512 and 2048 pixels, its
// reading and drawing timed apart ("read" 0: refused). Then n class rules
// and as many classed shapes in groups of 2000, as drawing programs write
// them, read through the checked reader and by the toolkit's reader alone,
// which searches all the rules for each shape's class at each property; and n
// shapes filled by a gradient defined after them, which the toolkit's reader
// walks the document to for each shape.

#include "bench/BenchMain.h"
#include "core/gui/CheckedSvgReader.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

namespace
{

juce::String document(std::int64_t numShapes, std::int64_t perGroup)
{
    juce::MemoryOutputStream out;
    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\"><g>";

    for (std::int64_t i = 0; i < numShapes; ++i)
    {
        if (i > 0 && i % perGroup == 0)
            out << "</g><g>";

        out << "<path d=\"M" << (int)(i % 97) << " 0L50 50\" stroke=\"black\"/>";
    }

    out << "</g></svg>";
    return out.toString();
}

void readAndDraw(benchmark::State& state, std::int64_t perGroup)
{
    const auto text = document(state.range(0), perGroup > 0 ? perGroup : state.range(0));
    juce::Image img(juce::Image::ARGB, 16, 16, true);
    bool read = false;

    for (auto _ : state)
    {
        auto d = runa::CheckedSvgReader::createDrawable(text);
        read = d != nullptr;

        if (d != nullptr)
        {
            juce::Graphics g(img);
            d->setTransformToFit({0.0f, 0.0f, 16.0f, 16.0f}, juce::RectanglePlacement::centred);
            d->draw(g, 1.0f);
        }
    }

    state.counters["bytes"] = (double)text.getNumBytesAsUTF8();
    state.counters["read"] = read ? 1.0 : 0.0;
}

/** One stroked path of n segments, read and drawn to a square of the side given, the two timed apart. */
void longPath(benchmark::State& state)
{
    juce::MemoryOutputStream out;
    out << "<svg xmlns=\"http://www.w3.org/2000/svg\"><path stroke=\"black\" d=\"M0 0 ";

    for (std::int64_t i = 0; i < state.range(0); ++i)
        out << "L1 1 L2 0 ";

    out << "\"/></svg>";
    const auto text = out.toString();
    const auto side = (int)state.range(1);
    juce::Image img(juce::Image::ARGB, side, side, true);
    double read = 0.0, draw = 0.0;
    bool wasRead = false;

    for (auto _ : state)
    {
        auto t = juce::Time::getMillisecondCounterHiRes();
        auto d = runa::CheckedSvgReader::createDrawable(text);
        read += juce::Time::getMillisecondCounterHiRes() - t;
        wasRead = d != nullptr;
        t = juce::Time::getMillisecondCounterHiRes();

        if (d != nullptr)
        {
            juce::Graphics g(img);
            d->setTransformToFit(img.getBounds().toFloat(), juce::RectanglePlacement::centred);
            d->draw(g, 1.0f);
        }

        draw += juce::Time::getMillisecondCounterHiRes() - t;
    }

    const auto n = (double)state.iterations();
    state.counters["bytes"] = (double)text.getNumBytesAsUTF8();
    state.counters["read"] = wasRead ? 1.0 : 0.0;
    state.counters["read_ms"] = read / n;
    state.counters["draw_ms"] = draw / n;
}

juce::String classRulesDocument(std::int64_t n)
{
    juce::MemoryOutputStream out;
    out << R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 200 200"><defs><style>)";

    for (std::int64_t i = 0; i < n; ++i)
        out << ".cls-" << (int)i << "{fill:#" << juce::String::toHexString(0x100000 + (int)i) << ";stroke:none;}";

    out << "</style></defs><g>";

    for (std::int64_t i = 0; i < n; ++i)
    {
        if (i > 0 && i % 2000 == 0)
            out << "</g><g>";

        out << R"(<rect class="cls-)" << (int)i << R"(" x=")" << (int)(i % 200) << R"(" y=")" << (int)(i / 200 % 200)
            << R"(" width="1" height="1"/>)";
    }

    out << "</g></svg>";
    return out.toString();
}

void classRules(benchmark::State& state, bool toolkitAlone)
{
    const auto text = classRulesDocument(state.range(0));
    const auto xml = juce::parseXML(text);

    for (auto _ : state)
        benchmark::DoNotOptimize(toolkitAlone ? juce::Drawable::createFromSVG(*xml)
                                              : runa::CheckedSvgReader::createDrawable(*xml));

    state.counters["bytes"] = (double)text.getNumBytesAsUTF8();
}

juce::String lateGradientDocument(std::int64_t n)
{
    juce::MemoryOutputStream out;
    out << R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 200 250"><g>)";

    for (std::int64_t i = 0; i < n; ++i)
        out << (i > 0 && i % 2000 == 0 ? "</g><g>" : "") << R"svg(<rect fill="url(#g)" x=")svg" << (int)(i % 200)
            << R"svg(" y=")svg" << (int)(i / 200) << R"svg(" width="1" height="1"/>)svg";

    out << R"(</g><defs><linearGradient id="g"><stop offset="0" stop-color="red"/></linearGradient></defs></svg>)";
    return out.toString();
}

void lateGradient(benchmark::State& state, bool toolkitAlone)
{
    const auto xml = juce::parseXML(lateGradientDocument(state.range(0)));

    for (auto _ : state)
        benchmark::DoNotOptimize(toolkitAlone ? juce::Drawable::createFromSVG(*xml)
                                              : runa::CheckedSvgReader::createDrawable(*xml));
}

} // namespace

BENCHMARK_CAPTURE(lateGradient, checked, false)->Arg(11250)->Arg(22500)->Arg(45000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(lateGradient, toolkitAlone, true)
    ->Arg(11250)
    ->Arg(22500)
    ->Arg(45000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(classRules, checked, false)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(classRules, toolkitAlone, true)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(longPath)->ArgsProduct({{3000, 40000, 400000}, {16, 512, 2048}})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(readAndDraw, siblings, 0)->Arg(2000)->Arg(20000)->Arg(80000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(readAndDraw, groupsOf2000, 2000)->Arg(20000)->Arg(49000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    return runa::BenchMain::run(argc, argv);
}
