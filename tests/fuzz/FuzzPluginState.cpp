// Untrusted plug-in states as a host hands them back: whatever the bytes are,
// the processor keeps rendering, saves a "ControlData" tree, and restoring that
// save saves the same bytes again.

#include "frontend/KillStateHandler.h"
#include "frontend/plugin/FrontendFactory.h"
#include "frontend/plugin/FrontendProcessor.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzFolder.h"

#include <juce_events/juce_events.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{

runa::FrontendProcessor& getProcessor()
{
    // settings files go to a home folder of this process, never the real one
    static const bool homeSet = fuzzfolder::useProcessHome();

    // Kept alive to the end: JUCE's shutdown must not race the processor.
    static auto* gui = new juce::ScopedJuceInitialiser_GUI();
    static auto* fp = []
    {
        auto* p = dynamic_cast<runa::FrontendProcessor*>(runa::createFrontendProcessor(nullptr, nullptr));
        p->prepareToPlay(44100.0, 128);
        return p;
    }();
#if defined(__SANITIZE_ADDRESS__)
    static const bool ignored = (__lsan_ignore_object(gui), __lsan_ignore_object(fp), true);
    juce::ignoreUnused(ignored);
#endif

    // Torn down before the toolkit's own statics go, so none of the processor's
    // threads still runs while they are destroyed.
    static const bool teardown = std::atexit(
                                     []
                                     {
                                         delete fp;
                                         delete gui;
                                     }) == 0;

    juce::ignoreUnused(homeSet, gui, teardown);
    return *fp;
}

juce::MemoryBlock save(runa::FrontendProcessor& fp)
{
    juce::MemoryBlock block;
    fp.getStateInformation(block);
    return block;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto& fp = getProcessor();

    fp.setStateInformation(data, static_cast<int>(size));
    FUZZ_CHECK(!fp.getKillStateHandler().isRestoringState());

    juce::AudioBuffer<float> buffer(2, 128);
    juce::MidiBuffer midi;

    for (int i = 0; i < 128; ++i)
    {
        const auto x = 0.25f * std::sin(0.07f * static_cast<float>(i));
        buffer.setSample(0, i, x);
        buffer.setSample(1, i, x);
    }

    fp.processBlock(buffer, midi);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 128; ++i)
            FUZZ_CHECK(std::isfinite(buffer.getSample(c, i)));

    const auto saved = save(fp);
    FUZZ_CHECK(juce::ValueTree::readFromData(saved.getData(), saved.getSize()).hasType("ControlData"));

    fp.setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
    FUZZ_CHECK(save(fp) == saved);
    return 0;
}
