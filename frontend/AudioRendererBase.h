#pragma once

#include "core/events/RunaEventBuffer.h"
#include "core/objects/ControlledObject.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <array>
#include <atomic>

namespace juce
{
class VariantBuffer;
}

namespace runa
{

/** Renders a list of events offline through the whole engine on a thread of
    its own ("AudioExportThread"), into one buffer per output channel of the
    master chain.

    While it renders it holds a suspension ticket, so the host's blocks stay
    silent, counts as the export thread (so the block path renders for it in
    the suspended state), switches the engine to non-realtime mode and runs
    the controller's block processing itself under the audio lock. A number
    of silent pre-roll blocks (80 ms, at least 12 blocks) runs before the
    events start, and 50 discarded blocks after the end.

    A subclass adds the events with addEvent(), calls prepareRender() at the
    end of its constructor (which starts the thread when there is something
    to render) and calls stopRendering() first in its destructor, so no
    report reaches a half-destroyed object.
*/
class AudioRendererBase : public juce::Thread, public ControlledObject
{
public:
    static constexpr int MaxEventsPerBuffer = 256;
    static constexpr int MaxChannels = 16;
    static constexpr int MinPrerollBlocks = 12;
    static constexpr double PrerollSeconds = 0.08;
    static constexpr int NumTailBlocks = 50;
    static constexpr int SuspensionWaitMilliseconds = 400;
    static constexpr int ReportIntervalMilliseconds = 90;
    static constexpr int WaitAfterReportMilliseconds = 60;
    static constexpr int StopTimeoutMilliseconds = 1000;

    explicit AudioRendererBase(MainController* mc);

    /** Stops the thread (1000 ms time-out) and cleans up. */
    ~AudioRendererBase() override;

    /** Renders; a completed render reports progress 1 as finished. */
    void run() override;

    /** Progress from 0 to 1; finished is reported once, after the last
        block. Called on the render thread. */
    virtual void reportProgress(bool finished, double progress) = 0;

    /** Stops the thread (1000 ms time-out); subclasses call it first in
        their destructors. */
    void stopRendering();

    //==========================================================================
    int getNumPrerollBlocks() const noexcept { return numPrerollBlocks; }

    /** The rendered length, a whole number of blocks. */
    int getRenderLength() const noexcept { return renderLength; }

    /** The length the channel buffers have once rendered: the last event's
        timestamp. */
    int getActualLength() const noexcept { return actualLength; }

    int getNumChannels() const noexcept { return numChannels; }
    int getBlockSize() const noexcept { return blockSize; }
    int getNumEventBuffers() const noexcept { return eventBuffers.size(); }
    const RunaEventBuffer* getEventBuffer(int index) const noexcept { return eventBuffers[index]; }

protected:
    /** Appends an event, starting a new event buffer when the last one holds
        256. Before prepareRender() only. */
    void addEvent(const RunaEvent& e);

    /** Computes the lengths, shifts the events behind the pre-roll, makes the
        channel buffers and starts the thread. Nothing happens without
        events, with an empty last event buffer or a block size of 0. */
    void prepareRender();

    /** The render; false when the thread was told to stop. */
    bool renderAudio();

    /** Gives up the export thread, releases the channel buffers and deletes
        the events. */
    void cleanUp();

    /** The channel buffers; the finished report hands them on. */
    const juce::ReferenceCountedArray<juce::VariantBuffer>& getChannels() const noexcept { return channels; }

private:
    void setProcessorNonRealtime(bool shouldBeNonRealtime);
    void restoreRealtimeMode();

    juce::ReferenceCountedArray<juce::VariantBuffer> channels;
    juce::OwnedArray<RunaEventBuffer> eventBuffers;
    int numPrerollBlocks = 0;
    int renderLength = 0;
    int numChannels = 0;
    int actualLength = 0;
    std::array<float*, MaxChannels> channelPointers{};
    int blockSize = 0;

    std::atomic<bool> exporting{false};
    std::atomic<bool> nonRealtimeSet{false};

    JUCE_DECLARE_NON_COPYABLE(AudioRendererBase)
};

} // namespace runa
