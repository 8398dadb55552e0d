// Entry point of the module benchmarks: JUCE is initialised (message manager
// on the main thread) for the whole run, as the modules expect.

#include "bench/BenchMain.h"

#include <juce_events/juce_events.h>

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return runa::BenchMain::run(argc, argv);
}
