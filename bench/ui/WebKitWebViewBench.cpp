// The WebKitGTK web view under an X display: from making a view to the page's first bound call, closing a
// view, and a page awaiting one bound call after another. Run under xvfb-run.

#include "bench/BenchMain.h"
#include "ui/data/webkit/WebKitWebView.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <dirent.h>
#include <dlfcn.h>
#include <fstream>
#include <sstream>

namespace
{

using Clock = std::chrono::steady_clock;

// The inline script calls ready(1) while the page loads, so it is the page's first bound call.
// run(n) awaits each ping before sending the next, so calls never overlap: run(3) sends ping(0),
// ping(1), ping(2), then done(3).
const char* const page = R"(<html><body><script>
async function run(n) { for (let i = 0; i < n; i++) await ping(i); done(n); }
ready(1);
</script></body></html>)";

// Polls the condition between 1 ms slices of the message loop, so call it on the message thread. A
// condition that already holds returns true without dispatching anything; false means the timeout
// passed first. A flag set during a slice is noticed only when that slice ends, which adds a
// little to measured times.
bool runUntil(const std::function<bool()>& done, int timeoutMs = 20000)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

    while (!done())
    {
        if (juce::Time::getMillisecondCounterHiRes() > end)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
    }

    return true;
}

/** A file of /proc (whose size reads 0, so the toolkit's readers see nothing). */
juce::String readProc(const juce::String& path)
{
    // Streams to end of file instead of asking for a size. A process that ended after its
    // directory entry was read gives an empty string here.
    std::ifstream in(path.toStdString());
    std::stringstream text;
    text << in.rdbuf();
    return juce::String(text.str());
}

/** Resident memory of a process and its children, in megabytes. */
double residentMegabytes(int pid)
{
    double kb = 0.0;
    auto* dir = ::opendir("/proc");

    // If /proc can't be opened the loop doesn't run and the result is 0.
    while (auto* e = dir != nullptr ? ::readdir(dir) : nullptr)
    {
        const juce::String name(e->d_name);

        if (!name.containsOnly("0123456789"))
            continue;

        const auto stat = readProc("/proc/" + name + "/stat");
        // The process name sits in parentheses and may itself hold spaces or brackets, so
        // splitting starts after the last ")". "42 (a b) S 7 1" leaves "S", "7", "1", and field 1
        // is the parent's id, 7.
        const auto fields = juce::StringArray::fromTokens(stat.fromLastOccurrenceOf(")", false, false).trim(), " ", "");

        // Keeps the process itself and its direct children; grandchildren are not counted. A stat
        // line that came back empty has too few fields and is skipped.
        if (name.getIntValue() != pid && (fields.size() < 2 || fields[1].getIntValue() != pid))
            continue;

        // getDoubleValue stops at the unit: "51200 kB" adds 51200, which the return turns into 50
        // MB.
        for (auto line : juce::StringArray::fromLines(readProc("/proc/" + name + "/status")))
            if (line.startsWith("VmRSS:"))
                kb += line.fromFirstOccurrenceOf(":", false, false).trim().getDoubleValue();
    }

    if (dir != nullptr)
        ::closedir(dir);

    return kb / 1024.0;
}

// The bound callbacks capture this, so a View has to stay where it was built. The window is
// declared before the view and is therefore destroyed after it.
struct View
{
    View()
    {
        window.setBounds(0, 0, 400, 300);
        window.addToDesktop(juce::ComponentPeer::windowIsTemporary);
        window.setVisible(true);

        runa::NativeWebView::Options o;
        // Whatever path is asked for, the answer is the same HTML page.
        o.fetchResource = [](const juce::String&)
        {
            const juce::String text(page);
            runa::NativeWebView::Resource r;
            r.mimeType = "text/html";
            // The byte count leaves out the terminating null, so the resource holds just the text.
            r.data.assign(text.toRawUTF8(), text.toRawUTF8() + text.getNumBytesAsUTF8());
            return std::optional<runa::NativeWebView::Resource>(r);
        };

        view = std::make_unique<runa::WebKitWebView>(o, juce::File(RUNA_WEBVIEW_HOST));
        view->bind("ready",
                   [this](const juce::String&)
                   {
                       ready = true;
                       return juce::var(0);
                   });
        view->bind("ping", [](const juce::String&) { return juce::var(1); });
        view->bind("done",
                   [this](const juce::String&)
                   {
                       done = true;
                       return juce::var(0);
                   });
        window.addAndMakeVisible(view->getNativeWindow());
        view->getNativeWindow().setBounds(window.getLocalBounds());
    }

    juce::Component window;
    std::unique_ptr<runa::WebKitWebView> view;
    bool ready = false, done = false;
};

// Each iteration builds a fresh View, and the reported time runs from before its constructor to
// the noticed ready call. Reading memory and closing the view fall outside that time.
void FirstCallAfterStart(benchmark::State& state)
{
    double closeMs = 0.0, rss = 0.0;

    for (auto _ : state)
    {
        const auto start = Clock::now();
        View v;

        if (!runUntil([&] { return v.ready; }))
        {
            state.SkipWithError("the page never called");
            break;
        }

        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        // Must come before the view is reset, as it needs the process id. Each iteration
        // overwrites the value, so the counter shows the last one.
        rss = residentMegabytes(v.view->getProcessId());

        const auto closing = Clock::now();
        // Resetting the view by itself keeps the window's destruction out of the closing time.
        v.view = nullptr;
        closeMs += std::chrono::duration<double, std::milli>(Clock::now() - closing).count();
    }

    state.counters["close_ms"] = closeMs / static_cast<double>(state.iterations());
    state.counters["resident_MB"] = rss;
}

void BoundCallRoundTrip(benchmark::State& state)
{
    View v;

    // Waiting for ready keeps page start-up out of the first measured iteration.
    if (!runUntil([&] { return v.ready; }))
    {
        state.SkipWithError("the page never called");
        return;
    }

    constexpr int calls = 200;

    for (auto _ : state)
    {
        // Has to be cleared before the script starts, or the previous iteration's true would end
        // the wait at once.
        v.done = false;
        const auto start = Clock::now();
        v.view->evaluateJavascript("run(" + juce::String(calls) + ");");

        if (!runUntil([&] { return v.done; }))
        {
            state.SkipWithError("the calls never ended");
            break;
        }

        // Reports the mean per call: 100 ms for 200 calls becomes 0.5 ms. Starting the script and
        // the closing done call are spread over the calls too.
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count() / calls);
    }
}

} // namespace

// Both benchmarks report their own times through SetIterationTime, which counts only with
// UseManualTime.
BENCHMARK(FirstCallAfterStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BoundCallRoundTrip)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(20);

int main(int argc, char** argv)
{
    // Xvfb has no window manager: its missing atoms must not end the program
    using Handler = int (*)(void*, void*);

    // Installed before JUCE starts, since Xlib's default handler exits the process on an error. If
    // the library or symbol is not found, the program goes on without it.
    if (auto* lib = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL))
        if (auto* set = reinterpret_cast<Handler (*)(Handler)>(::dlsym(lib, "XSetErrorHandler")))
            set([](void*, void*) { return 0; });

    // Sets up the message manager that runUntil dispatches through, so it must live until the
    // benchmarks have finished.
    juce::ScopedJuceInitialiser_GUI gui;
    return runa::BenchMain::run(argc, argv);
}
