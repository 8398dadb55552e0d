// The code editor on a 50,000-line script against a plain
// juce::CodeEditorComponent with the C++ tokeniser, same font and size, both
// in windows on the desktop (run under xvfb-run). Each step is one key press,
// wheel step or caret move followed by a paint of the whole editor into an
// image; the two editors take their steps interleaved. Steps: 200 characters
// typed at one caret mid-document, 100 wheel steps, 1000 caret moves down,
// and typing at 50 carets (the code editor alone). The counters give the
// median and 99th percentile of a step in milliseconds and their ratios.

#include "bench/BenchMain.h"
#include "bench/editors/BenchScript.h"
#include "editors/code/TextEditor.h"
#include "frontend/GlobalTypefaces.h"
#include "frontend/MainController.h"
#include "tests/ProductFonts.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <dlfcn.h>
#include <functional>
#include <vector>

namespace
{

constexpr int width = 900, height = 700;

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0.0;

    std::sort(v.begin(), v.end());
    return v[juce::jmin(v.size() - 1, (size_t)(p * (double)v.size()))];
}

/** The two editors, each alone in a window on the desktop, over the same script. */
struct Editors
{
    Editors()
    {
        const auto script = runa::bench::makeBenchScript();
        ourCode.replaceAllContent(script);
        theirCode.replaceAllContent(script);

        ours = std::make_unique<mcl::TextEditor>(document);
        theirs = std::make_unique<juce::CodeEditorComponent>(theirCode, &tokeniser);
        theirs->setFont(ours->getFont());

        for (auto* c : {(juce::Component*)ours.get(), (juce::Component*)theirs.get()})
        {
            c->setBounds(0, 0, width, height);
            c->addToDesktop(0);
            c->setVisible(true);
        }

        pump();
    }

    ~Editors()
    {
        ours->removeFromDesktop();
        theirs->removeFromDesktop();
    }

    static void pump() { juce::MessageManager::getInstance()->runDispatchLoopUntil(1); }

    /** A caret at the line in both editors. */
    void caretAt(int line, int column)
    {
        document.setSelections({mcl::Selection(juce::Point<int>(line, column))}, false);
        ours->centreOnLine((float)line, true);
        theirs->moveCaretTo(juce::CodeDocument::Position(theirCode, line, column), false);
        theirs->scrollToLine(line - 10);
        pump();
    }

    juce::CodeDocument ourCode, theirCode;
    mcl::TextDocument document{ourCode};
    juce::CPlusPlusCodeTokeniser tokeniser;
    std::unique_ptr<mcl::TextEditor> ours;
    std::unique_ptr<juce::CodeEditorComponent> theirs;
    juce::Image image{juce::Image::ARGB, width, height, true};
};

double timeOfStep(juce::Component& c, juce::Image& image, const std::function<void()>& step)
{
    using Clock = std::chrono::steady_clock;
    const auto t0 = Clock::now();
    step();
    {
        juce::Graphics g(image);
        c.paintEntireComponent(g, false);
    }
    const auto t1 = Clock::now();
    Editors::pump();
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

void report(benchmark::State& state, const std::vector<double>& ours, const std::vector<double>& theirs)
{
    state.counters["ours_median_ms"] = percentile(ours, 0.5);
    state.counters["ours_p99_ms"] = percentile(ours, 0.99);

    if (!theirs.empty())
    {
        state.counters["juce_median_ms"] = percentile(theirs, 0.5);
        state.counters["juce_p99_ms"] = percentile(theirs, 0.99);
        state.counters["ratio_median"] = state.counters["ours_median_ms"] / state.counters["juce_median_ms"];
        state.counters["ratio_p99"] = state.counters["ours_p99_ms"] / state.counters["juce_p99_ms"];
    }
}

/** Runs the step count times in each editor, interleaved; one iteration is one such run. */
void interleaved(benchmark::State& state, int count, const std::function<void(Editors&)>& setUp,
                 const std::function<void(juce::Component&, int)>& step)
{
    Editors e;
    std::vector<double> ours, theirs;

    for (auto _ : state)
    {
        setUp(e);
        double total = 0.0;

        for (int i = 0; i < count; ++i)
        {
            const double a = timeOfStep(*e.ours, e.image, [&] { step(*e.ours, i); });
            const double b = timeOfStep(*e.theirs, e.image, [&] { step(*e.theirs, i); });
            ours.push_back(a);
            theirs.push_back(b);
            total += a;
        }

        state.SetIterationTime(total * 1.0e-3);
    }

    report(state, ours, theirs);
}

void press(juce::Component& c, const juce::KeyPress& k)
{
    c.keyPressed(k);
}

void TypeAtOneCaret(benchmark::State& state)
{
    interleaved(
        state, 200, [](Editors& e) { e.caretAt(runa::bench::scriptLines / 2, 4); },
        [](juce::Component& c, int i) { press(c, juce::KeyPress('a' + i % 26, 0, (juce::juce_wchar)('a' + i % 26))); });
}

void WheelSteps(benchmark::State& state)
{
    interleaved(
        state, 100, [](Editors& e) { e.caretAt(runa::bench::scriptLines / 2, 0); },
        [](juce::Component& c, int i)
        {
            const auto now = juce::Time::getCurrentTime();
            const juce::MouseEvent ev(juce::Desktop::getInstance().getMainMouseSource(), {200.0f, 200.0f}, {}, 1.0f,
                                      0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, {200.0f, 200.0f}, now, 1, false);
            const juce::MouseWheelDetails wheel{0.0f, i % 20 < 10 ? -0.2f : 0.2f, false, false, false};
            c.mouseWheelMove(ev, wheel);
        });
}

void CaretMovesDown(benchmark::State& state)
{
    interleaved(
        state, 1000, [](Editors& e) { e.caretAt(runa::bench::scriptLines / 4, 2); },
        [](juce::Component& c, int) { press(c, juce::KeyPress(juce::KeyPress::downKey)); });
}

void TypeAtFiftyCarets(benchmark::State& state)
{
    Editors e;
    std::vector<double> ours;
    juce::Array<mcl::Selection> carets;

    for (int i = 0; i < 50; ++i)
        carets.add(mcl::Selection(juce::Point<int>(runa::bench::scriptLines / 2 + i * 2, 4)));

    for (auto _ : state)
    {
        e.document.setSelections(carets, false);
        e.ours->centreOnLine((float)(runa::bench::scriptLines / 2 + 20), true);
        double total = 0.0;

        for (int i = 0; i < 40; ++i)
        {
            const auto c = (juce::juce_wchar)('a' + i % 26);
            const double a = timeOfStep(*e.ours, e.image, [&] { press(*e.ours, juce::KeyPress(c, 0, c)); });
            ours.push_back(a);
            total += a;
        }

        state.SetIterationTime(total * 1.0e-3);
    }

    report(state, ours, {});
}

/** Xvfb has no window manager, and Xlib's default handler ends the process on
    the BadAtom errors a desktop window then meets. */
void tolerateXErrors()
{
    using Handler = int (*)(void*, void*);
    using SetHandler = Handler (*)(Handler);

    if (auto* lib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL))
        if (auto* set = reinterpret_cast<SetHandler>(dlsym(lib, "XSetErrorHandler")))
            set([](void*, void*) { return 0; });
}

} // namespace

BENCHMARK(TypeAtOneCaret)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(WheelSteps)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(CaretMovesDown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(TypeAtFiftyCarets)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    // the controller's settings go to a folder of this run, never the real home
    const auto home = juce::File::createTempFile("runa-bench-home");
    home.createDirectory();
    ::setenv("HOME", home.getFullPathName().toRawUTF8(), 1);

    tolerateXErrors();
    juce::ScopedJuceInitialiser_GUI gui;

    // the plug-in's code font for both editors
    runa::MainController mc;

    if (!runa::test::makeGlobalTypefaces(mc))
        return 1;

    const int result = runa::BenchMain::run(argc, argv);
    home.deleteRecursively();
    return result;
}
