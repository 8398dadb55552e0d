// Entry point of every test program: JUCE's message manager exists on the
// main thread for the whole run, so timers, async updates and message loops
// can be driven from tests.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#if defined(RUNA_TEST_LINKS_FRAMEWORK)
#include "css/TableStyle.h"
#include "editors/code/FullEditor.h"
#include "editors/graph/GraphEditorSetup.h"
#include "frontend/MainController.h"
#include "resources/pools/PooledAudioFileDataProvider.h"
#include "scripting/graphics/ScriptedLookAndFeel.h"
#include "ui/frontend/JSONEditor.h"
#include "ui/laf/GlobalRunaLookAndFeel.h"
#endif

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

namespace
{

/** JUCE installs tolerant X error handlers only in standalone apps, so a test
    program keeps Xlib's default one, which ends the process on the first
    error. On an X server without a window manager (Xvfb) creating a desktop
    window sends such errors (BadAtom for the missing window-manager atoms),
    so the tolerant handler goes in before any window exists. */
void tolerateXErrors()
{
    using Handler = int (*)(void*, void*);
    using SetHandler = Handler (*)(Handler);

    if (auto* lib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL))
        if (auto* set = reinterpret_cast<SetHandler>(dlsym(lib, "XSetErrorHandler")))
            set([](void*, void*) { return 0; });
}

/** Settings and log files go below the user's home folder; each test process
    gets its own in the temporary folder, so parallel runs never share (or
    touch the real) files. A death test's child runs in its parent's, which
    removes it. Returns the folder this process made, to remove at its end. */
std::string isolateHomeFolder()
{
    const char* const inherited = std::getenv("RUNA_TEST_HOME");

    if (inherited != nullptr && *inherited != 0 && juce::File(inherited).isDirectory())
    {
        ::setenv("HOME", inherited, 1);
        return {};
    }

    const auto folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                            .getChildFile("runa-test-home-" + juce::String(static_cast<int>(::getpid())));

    if (!folder.createDirectory())
        return {};

    const auto path = folder.getFullPathName().toStdString();
    ::setenv("HOME", path.c_str(), 1);
    ::setenv("RUNA_TEST_HOME", path.c_str(), 1);

    // the toolkit's gsettings children would leave a settings cache in the
    // home, sometimes after it is removed
    ::setenv("GSETTINGS_BACKEND", "memory", 1);
    return path;
}

} // namespace

#if defined(__SANITIZE_ADDRESS__)
#define RUNA_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RUNA_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(RUNA_ADDRESS_SANITIZER) && defined(RUNA_TEST_SOURCE_DIR)
// The sanitizer runtimes look these up in the program, so they are exported
// even where symbols are hidden by default.
#define RUNA_SANITIZER_HOOK extern "C" __attribute__((visibility("default")))

/** Undefined-behaviour reports end the test program, except the anchored
    toolkit entries of the suppression file. */
RUNA_SANITIZER_HOOK const char* __ubsan_default_options()
{
    return "halt_on_error=1:print_stacktrace=1:suppressions=" RUNA_TEST_SOURCE_DIR "/fuzz/ubsan-juce.supp";
}

/** Leaks inside third-party libraries the tests reach: fontconfig's caches
    (every test that measures text), and the toolkit's delayed calls, timers
    that delete themselves when they fire: a test program that ends sooner
    (a popup or web view handing focus back 100 ms later) leaves them behind.
    One library and one toolkit function, exactly. */
RUNA_SANITIZER_HOOK const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n"
           "leak:^juce::Timer::callAfterDelay(int, std::function<void ()>)$\n";
}

namespace
{
/** Mesa unloads its driver when the last OpenGL context goes; what the driver
    still held then reads as leaked. Loaded once more and never unloaded, the
    driver keeps its memory reachable (Xvfb renders with the software one). */
void keepOpenGLDriverLoaded()
{
    auto* glx = dlopen("libGLX_mesa.so.0", RTLD_LAZY | RTLD_NODELETE);
    char folder[PATH_MAX] = {};

    if (glx != nullptr && dlinfo(glx, RTLD_DI_ORIGIN, folder) == 0)
        dlopen((std::string(folder) + "/dri/swrast_dri.so").c_str(), RTLD_LAZY | RTLD_NODELETE);
}
} // namespace
#else
namespace
{
void keepOpenGLDriverLoaded() {}
} // namespace
#endif

#if defined(__SANITIZE_THREAD__)
#define RUNA_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define RUNA_THREAD_SANITIZER 1
#endif
#endif

namespace
{
/** Mesa's software renderer (Xvfb's) hands each frame to llvmpipe worker
    threads and tears down the fences they signalled in an order
    ThreadSanitizer cannot see, the driver not being instrumented. Without
    workers it renders on the thread that draws, so nothing of the driver's
    needs suppressing. Read when the driver makes its screen. */
void renderOpenGLWithoutWorkerThreads()
{
#if defined(RUNA_THREAD_SANITIZER)
    ::setenv("LP_NUM_THREADS", "0", 0);
#endif
}
} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    const auto home = isolateHomeFolder();
    renderOpenGLWithoutWorkerThreads();
    tolerateXErrors();
    keepOpenGLDriverLoaded();
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
#if defined(RUNA_TEST_LINKS_FRAMEWORK)
        // the process set-up of the plug-in: nodes get their editor components,
        // controllers the framework's look (or a script's global one), the
        // debugger's value rows their JSON editors, the tables their sheets,
        // the modules' audio files their pool loaders
        weavenet::GraphEditorSetup::install();
        mcl::FullEditor::installCreator();
        runa::MainController::setGlobalLookAndFeelFactory([](runa::MainController&)
                                                          { return std::make_unique<runa::GlobalRunaLookAndFeel>(); });
        runa::MainController::setScriptLookAndFeelFactory(
            runa::ScriptingObjects::ScriptedLookAndFeel::createGlobalLookAndFeel);
        runa::JSONEditor::installAsValuePopup();
        runa::simple_css::TableStyle::install();
        runa::PooledAudioFileDataProvider::installForModules();
#endif
        result = RUN_ALL_TESTS();
    }
    if (!home.empty())
        juce::File(home).deleteRecursively();
    return result;
}
