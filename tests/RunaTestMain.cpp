// Entry point of every test program: JUCE's message manager exists on the
// main thread for the whole run, so timers, async updates and message loops
// can be driven from tests.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
