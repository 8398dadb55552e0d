// Entry point of every test program: JUCE's message manager exists on the
// main thread for the whole run, so timers, async updates and message loops
// can be driven from tests.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <dlfcn.h>
#include <unistd.h>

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
    gets its own, so parallel runs never share (or touch the real) files. */
std::string isolateHomeFolder()
{
    std::string path = "/tmp/runa-test-home-" + std::to_string(::getpid());
    const std::string command = "mkdir -p '" + path + "'";
    if (std::system(command.c_str()) != 0)
        return {};
    ::setenv("HOME", path.c_str(), 1);
    return path;
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    const auto home = isolateHomeFolder();
    tolerateXErrors();
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        result = RUN_ALL_TESTS();
    }
    if (!home.empty())
        juce::File(home).deleteRecursively();
    return result;
}
