/*
 * Processes audio on the test's own thread while a second thread changes settings, delivers
 * recordings or swaps files. No output values are checked: a test passes when both sides finish
 * without a crash or a deadlock. The second thread sets the length of a run, and the audio side
 * repeats until it is done.
 */
#include "weavenet/core/FilePlayer.h"
#include "weavenet/core/Gain.h"
#include "weavenet/core/Recorder.h"
#include "weavenet/core/Smoother.h"

#include "ui/data/MultiChannelAudioBuffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace weavenet
{
namespace core
{
namespace
{

PrepareSpecs threadSpecs()
{
    PrepareSpecs ps;
    ps.sampleRate = 48000.0;
    ps.blockSize = 256;
    ps.numChannels = 2;
    return ps;
}

/** Runs audio on one thread while f changes things on another. */
template <class Audio, class Other>
void runBeside(Audio&& audio, Other&& other)
{
    std::atomic<bool> done{false};
    std::thread t(
        [&]
        {
            for (int i = 0; i < 400 && !done.load(); ++i)
                other(i);

            done = true;
        });

    while (!done.load())
        audio();

    // The thread uses done and both callables by reference, so it must end before they go out of
    // scope. Destroying a thread that was not joined would also terminate the program.
    t.join();
}

// The vectors are declared before p because members are initialised in that order and p takes
// their addresses. A copy would point into the original.
struct Stereo
{
    std::vector<float> l = std::vector<float>(256, 0.1f), r = std::vector<float>(256, 0.1f);
    float* p[2] = {l.data(), r.data()};

    // Each call hands out the same memory, so one pass works on what the last one left there.
    ProcessData data()
    {
        ProcessData d;
        d.data = p;
        d.numChannels = 2;
        d.numSamples = 256;
        return d;
    }
};

TEST(CoreThreading, TheRecorderRecordsWhileItsTimerResizesAndDelivers)
{
    runa::MultiChannelAudioBuffer::Ptr file = new runa::MultiChannelAudioBuffer();
    recorder r;
    r.setExternalData(kolt::ExternalData(file.get(), 0), 0);
    r.prepare(threadSpecs());
    Stereo s;

    runBeside(
        [&]
        {
            auto d = s.data();
            r.process(d);
        },
        [&](int i)
        {
            // The lengths run through 0, 3 and so on up to 18, and the state is off in every third
            // round, so resizing meets both running and stopped recordings.
            r.setRecordingLength(static_cast<double>(i % 7) * 3.0);
            r.setState(i % 3 == 0 ? 0.0 : 1.0);
            r.handlePendingWork();
        });

    SUCCEED();
}

TEST(CoreThreading, PlayersAndGainTakeParametersAndNewFilesWhileProcessing)
{
    runa::MultiChannelAudioBuffer::Ptr file = new runa::MultiChannelAudioBuffer();
    juce::AudioSampleBuffer audio(2, 500);
    audio.clear();
    file->loadBuffer(audio, 48000.0);

    file_player<1> p;
    gain<1> g;
    smoother<1> sm;
    p.prepare(threadSpecs());
    g.prepare(threadSpecs());
    sm.prepare(threadSpecs());

    {
        // The inner scope releases the lock before the two threads start.
        runa::ReadWriteSpinLock::ScopedWriteLock sl(file->getDataLock());
        p.setExternalData(kolt::ExternalData(file.get(), 0), 0);
    }

    Stereo s;

    runBeside(
        [&]
        {
            auto d = s.data();
            p.process(d);
            g.process(d);
            sm.process(d);
        },
        [&](int i)
        {
            sm.setSmoothingTime(static_cast<double>(i % 50));

            // a new file arrives under the data object's write lock
            runa::ReadWriteSpinLock::ScopedWriteLock sl(file->getDataLock());
            p.setExternalData(kolt::ExternalData(file.get(), 0), 0);
        });

    SUCCEED();
}

} // namespace
} // namespace core
} // namespace weavenet
