#pragma once

#include "core/threads/PooledUIUpdater.h"
#include "core/threads/ReadWriteSpinLock.h"
#include "weavenet/hosting/ParameterDescription.h"
#include "weavenet/hosting/PrepareSpecs.h"
#include "weavenet/hosting/ProcessData.h"
#include "weavenet/templates/DataBase.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <memory>

namespace weavenet
{
namespace core
{

/** Records its input into a buffer of the set length and, once it is full,
    hands it to the audio-file data object as its new content. The input
    passes unchanged. The buffer is made and delivered on the message thread
    by the node's timer; the audio thread only tries the buffer lock once and
    skips the block when the timer is swapping the buffer. */
struct recorder : public data::base
{
    enum class RecordingState
    {
        Idle = 0,
        Recording,
        Full
    };

    /** The timer that resizes and delivers the buffer. */
    struct InternalUpdater : public runa::PooledUIUpdater::SimpleTimer
    {
        InternalUpdater(recorder& r, runa::PooledUIUpdater* u);
        void timerCallback() override;

        std::atomic<bool> resizePending{false};
        std::atomic<bool> flushPending{false};
        recorder& parent;
    };

    ~recorder() override;

    static const char* getDescription() { return "Record the signal input into a audio file slot"; }

    void createParameters(ParameterDescriptionList& list);

    void prepare(PrepareSpecs ps);
    void reset() noexcept { writePosition = 0; }
    void setExternalData(const kolt::ExternalData& d, int index) override;

    void process(ProcessData& d) noexcept
    {
        if (d.numChannels != 1 && d.numChannels != 2)
            return;

        if (state.load() != static_cast<int>(RecordingState::Recording))
            return;

        runa::ReadWriteSpinLock::ScopedTryReadLock sl(bufferLock);

        if (!sl.isLocked())
            return;

        for (int i = 0; i < d.numSamples; ++i)
            recordFrame(d.data[0][i], d.numChannels == 2 ? d.data[1][i] : 0.0f, d.numChannels);
    }

    template <size_t C>
    void processFrame(std::array<float, C>& frame) noexcept
    {
        if (state.load() != static_cast<int>(RecordingState::Recording))
            return;

        runa::ReadWriteSpinLock::ScopedTryReadLock sl(bufferLock);

        if (sl.isLocked())
            recordFrame(frame[0], C == 2 ? frame[C - 1] : 0.0f, static_cast<int>(C));
    }

    void setState(double v);
    void setRecordingLength(double ms);

    /** Runs the timer's work at once (the message thread's tick). */
    void handlePendingWork();

    RecordingState getState() const noexcept { return static_cast<RecordingState>(state.load()); }
    int getBufferLength() const noexcept { return recordingBuffer.getNumSamples(); }

    std::unique_ptr<InternalUpdater> updater;
    std::atomic<int> writePosition{0};
    std::atomic<double> recordingLength{0.0};
    std::atomic<int> state{0};
    PrepareSpecs lastSpecs;
    runa::ReadWriteSpinLock bufferLock;
    juce::AudioBuffer<float> recordingBuffer;

private:
    void recordFrame(float l, float r, int numChannels) noexcept
    {
        const int length = recordingBuffer.getNumSamples();
        auto pos = writePosition.load();

        if (state.load() == static_cast<int>(RecordingState::Recording) && pos < length)
        {
            recordingBuffer.setSample(0, pos, l);

            if (numChannels == 2 && recordingBuffer.getNumChannels() > 1)
                recordingBuffer.setSample(1, pos, r);

            writePosition.store(++pos);
        }

        if (pos >= length && state.load() == static_cast<int>(RecordingState::Recording))
        {
            writePosition.store(0);
            state.store(static_cast<int>(RecordingState::Full));

            if (updater != nullptr)
                updater->flushPending.store(true);
        }
    }

    void resize();
    void flush();
};

} // namespace core
} // namespace weavenet
