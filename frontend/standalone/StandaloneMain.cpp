// The product as a standalone application: the plug-in processor built from
// the embedded resources, played through the window's own device manager.
#include "core/platform/Platform.h"
#include "frontend/ProjectIdentity.h"
#include "frontend/plugin/FrontendFactory.h"
#include "frontend/standalone/FrontendStandaloneApplication.h"
#include "resources/settings/StandaloneProcessor.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace
{

std::atomic<int> quitSignal{0};
std::atomic<juce::int64> firstSignalAt{0};

juce::int64 monotonicMilliseconds() noexcept
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<juce::int64>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

extern "C" void askToQuit(int signal)
{
    const auto now = monotonicMilliseconds();
    juce::int64 none = 0;

    // one signal often arrives twice at once (to the process and to its
    // group); one that comes a second after the first ends the program
    if (!firstSignalAt.compare_exchange_strong(none, now) && now - none >= 1000)
    {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }

    quitSignal.store(signal);
}

/** A termination signal (a logout, Ctrl-C, kill) ends the program as its close
    button does, so that its settings are written; another one a second later
    ends it at once. The signals are caught from the start and acted on once
    the loop runs. */
void catchQuitSignals()
{
    struct sigaction action = {};
    action.sa_handler = askToQuit;
    sigemptyset(&action.sa_mask);

    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
}

class QuitOnSignal : private juce::Timer
{
public:
    QuitOnSignal()
    {
        // the toolkit's message loop takes SIGINT over when it starts
        catchQuitSignals();
        startTimer(50);
    }

private:
    void timerCallback() override
    {
        if (quitSignal.load() == 0)
            return;

        stopTimer();
        juce::JUCEApplicationBase::quit();
    }
};

class QuarnOrvelStandalone : public runa::FrontendStandaloneApplication
{
public:
    void initialise(const juce::String& commandLine) override
    {
        runa::StandaloneProcessor::setProcessorFactory(&runa::createFrontendProcessor);
        quitOnSignal = std::make_unique<QuitOnSignal>();
        FrontendStandaloneApplication::initialise(commandLine);
    }

    void shutdown() override
    {
        FrontendStandaloneApplication::shutdown();
        runa::StandaloneProcessor::setProcessorFactory(nullptr);
        quitOnSignal = nullptr;
    }

private:
    std::unique_ptr<QuitOnSignal> quitOnSignal;
};

void printUsage(std::FILE* stream)
{
    // named, not created: asking for help changes nothing on disk
    const auto folder = runa::Platform::getSpecialFolder(runa::Platform::SpecialFolder::UserApplicationData)
                            .getChildFile(runa::getCompanyName() + "/" + runa::getProductName());

    std::fprintf(stream,
                 "usage: quarnorvel_standalone [--help]\n"
                 "\n"
                 "Opens %s in a window of its own: the guitar on the default audio input\n"
                 "plays through it to the default output device. The devices are read from\n"
                 "%s\n"
                 "(written by the first run that opens a device; edit it to choose others),\n"
                 "the model banks from the same folder.\n",
                 runa::getProductName().toRawUTF8(),
                 folder.getChildFile("DeviceSettings.xml").getFullPathName().toRawUTF8());
}

} // namespace

JUCE_CREATE_APPLICATION_DEFINE(QuarnOrvelStandalone)

int main(int argc, char* argv[])
{
    // read before the toolkit starts, so that help needs no display
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
        {
            printUsage(stdout);
            return 0;
        }

        std::fprintf(stderr, "error: unknown option \"%s\"\n", argv[i]);
        printUsage(stderr);
        return 2;
    }

    catchQuitSignals();
    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main(argc, const_cast<const char**>(argv));
}
