/*
 * Plays a prepared list of events through the engine on a background thread and collects the
 * output in one buffer per channel. Events are added first; prepareRender() then fixes lengths and
 * buffers and starts the thread as its last step, because run() reads those members without a
 * lock. renderAudio() suspends the host's audio, switches modes, renders under the audio lock and
 * switches back on each way out after the switch. The buffers are handed on during the finished
 * report, and cleanUp() empties them right after it.
 */
#include "frontend/AudioRendererBase.h"

#include "frontend/KillStateHandler.h"
#include "frontend/LockHelpers.h"
#include "frontend/MainController.h"
#include "frontend/SampleManager.h"
#include "frontend/SuspendHelpers.h"
#include "modules/dsp/VariantBuffer.h"
#include "modules/synth/ModulatorSynthChain.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace runa
{

AudioRendererBase::AudioRendererBase(MainController* mc) : juce::Thread("AudioExportThread"), ControlledObject(mc) {}

AudioRendererBase::~AudioRendererBase()
{
    // The thread uses the channel and event arrays without a lock, so it has to end before they
    // are emptied.
    stopRendering();
    cleanUp();
}

void AudioRendererBase::stopRendering()
{
    // the render checks for the stop once per block and the waits wake on it
    stopThread(StopTimeoutMilliseconds);
}

void AudioRendererBase::addEvent(const RunaEvent& e)
{
    if (eventBuffers.isEmpty() || eventBuffers.getLast()->getNumUsed() >= MaxEventsPerBuffer)
        eventBuffers.add(new RunaEventBuffer());

    eventBuffers.getLast()->addEvent(e);
}

void AudioRendererBase::prepareRender()
{
    // The length is read from the last event of the last buffer, so that buffer must hold at least
    // one.
    if (eventBuffers.isEmpty() || eventBuffers.getLast()->isEmpty())
        return;

    auto* chain = getMainController()->getMainSynthChain();

    if (chain == nullptr)
        return;

    blockSize = chain->getBlockSize();

    if (blockSize <= 0)
        return;

    // At 44100 Hz and 512 samples, 80 ms is about 7 blocks, so the minimum of 12 applies; at 96000
    // Hz and 256 samples it is 30.
    numPrerollBlocks =
        juce::jmax(MinPrerollBlocks, juce::roundToInt(chain->getSampleRate() * PrerollSeconds / blockSize));

    const auto& lastBuffer = *eventBuffers.getLast();
    // The last event added sets the length, so events have to be added in time order. With blocks
    // of 512, a last event at 1000 gives an actual length of 1000 and a render length of 1024.
    actualLength = juce::jmax(0, lastBuffer.getEvent(lastBuffer.getNumUsed() - 1).getTimeStamp());
    renderLength = (actualLength + blockSize - 1) / blockSize * blockSize;

    numChannels = juce::jlimit(0, MaxChannels, chain->getMatrix().getNumDestinationChannels());

    if (numChannels == 0)
        return;

    const int prerollSamples = numPrerollBlocks * blockSize;

    for (auto* b : eventBuffers)
    {
        for (auto& e : *b)
        {
            // The shift is undone block by block during the pre-roll. With 12 blocks of 512 and a
            // render length of 1024, an event at 1024 moves to 7168, is pulled back to 7167 and
            // ends up at 1023.
            e.setTimeStamp(e.getTimeStamp() + prerollSamples);

            // an event at the very end would fall behind the last block
            if (e.getTimeStamp() >= renderLength + prerollSamples)
                e.setTimeStamp(e.getTimeStamp() - 1);
        }
    }

    for (int i = 0; i < numChannels; ++i)
    {
        channels.add(new juce::VariantBuffer(renderLength));

        // storage that could not be had leaves the buffer empty: no render
        if (channels.getLast()->getNumSamples() != renderLength)
        {
            channels.clear();
            eventBuffers.clear();
            return;
        }
    }

    startThread(juce::Thread::Priority::high);
}

void AudioRendererBase::run()
{
    // A subclass must take its references to the channel buffers inside this report, since
    // cleanUp() drops them next.
    if (renderAudio())
        reportProgress(true, 1.0);

    cleanUp();
}

bool AudioRendererBase::renderAudio()
{
    auto* mc = getMainController();
    auto& ksh = mc->getKillStateHandler();

    mc->getMasterClock().changeState(0, true, false);
    mc->getMasterClock().changeState(0, false, false);

    // Held until the function returns, so the modes are also restored while the suspension lasts.
    const SuspendHelpers::ScopedTicket ticket(mc);
    reportProgress(false, 0.0);

    while (ksh.isAudioRunning())
    {
        if (threadShouldExit())
            return false;

        wait(SuspensionWaitMilliseconds);
    }

    if (threadShouldExit())
        return false;

    ksh.setExportThread(juce::Thread::getCurrentThreadId());
    exporting.store(true);

    setProcessorNonRealtime(true);
    nonRealtimeSet.store(true);
    mc->getSampleManager().applyNonRealtimeChange();

    bool stopped = false;

    {
        const LockHelpers::SafeLock sl(mc, LockHelpers::Type::AudioLock);

        if (sl.isRefused())
        {
            restoreRealtimeMode();
            return false;
        }

        juce::AudioSampleBuffer scratch(numChannels, blockSize);
        scratch.clear();

        RunaEventBuffer blockEvents;
        // room for a full block of events, so no block grows it
        juce::MidiBuffer midi;
        midi.ensureSize(static_cast<size_t>(RunaEventBuffer::BufferSize) * 16);

        int position = 0;
        int remaining = renderLength;
        int silentBlocks = numPrerollBlocks;
        auto lastReport = juce::Time::getMillisecondCounter();

        while (remaining > 0)
        {
            // the realtime mode goes back once the lock is released: its
            // change takes the audio lock the host's block waits for
            if (threadShouldExit())
            {
                stopped = true;
                break;
            }

            // The render length is a multiple of the block size, so each pass covers a full block.
            const int n = juce::jmin(remaining, blockSize);

            for (int c = 0; c < numChannels; ++c)
                channelPointers[static_cast<size_t>(c)] = channels[c]->getWritePointer() + position;

            juce::AudioSampleBuffer output(channelPointers.data(), numChannels, n);

            blockEvents.clear();

            // Takes the events before the end of this block and makes them relative to its start:
            // at position 512 an event at 1000 gets offset 488.
            for (auto* b : eventBuffers)
                b->moveEventsBelow(blockEvents, position + n);

            blockEvents.subtractFromTimeStamps(position);

            midi.clear();

            for (const auto& e : blockEvents)
                midi.addEvent(e.toMidiMessage(), e.getTimeStamp());

            // Pre-roll output goes to the scratch buffer, and position and remaining stand still,
            // so progress stays at 0. Taking n off the waiting events each time brings them back
            // to their own times when the last silent block is done.
            if (silentBlocks > 0)
            {
                juce::AudioSampleBuffer silent(scratch.getArrayOfWritePointers(), numChannels, n);
                silent.clear();
                mc->processBlockCommon(silent, midi);
                --silentBlocks;

                for (auto* b : eventBuffers)
                    b->subtractFromTimeStamps(n);
            }
            else
            {
                mc->processBlockCommon(output, midi);
                position += n;
                remaining -= n;
            }

            const auto now = juce::Time::getMillisecondCounter();

            // The unsigned difference stays right when the millisecond counter wraps.
            if (now - lastReport > static_cast<juce::uint32>(ReportIntervalMilliseconds))
            {
                lastReport = now;
                reportProgress(false, 1.0 - static_cast<double>(remaining) / renderLength);
                wait(WaitAfterReportMilliseconds);
            }
        }

        // The tail runs without events into the scratch buffer, so it adds nothing to the result.
        if (!stopped)
        {
            juce::MidiBuffer empty;

            for (int i = 0; i < NumTailBlocks; ++i)
            {
                scratch.clear();
                mc->processBlockCommon(scratch, empty);
            }
        }
    }

    if (stopped)
    {
        // These point into the channel buffers, so they are reset before the buffers can go.
        channelPointers.fill(nullptr);
        restoreRealtimeMode();
        return false;
    }

    // the buffers keep their samples; each is seen through a view of the
    // length before the raise to whole blocks
    for (int c = 0; c < channels.size(); ++c)
        channels.set(c, new juce::VariantBuffer(channels[c].get(), 0, actualLength));

    channelPointers.fill(nullptr);
    restoreRealtimeMode();
    return true;
}

void AudioRendererBase::setProcessorNonRealtime(bool shouldBeNonRealtime)
{
    auto* mc = getMainController();

    // the plug-in processor passes the mode on to the controller
    if (auto* processor = dynamic_cast<juce::AudioProcessor*>(mc))
        processor->setNonRealtime(shouldBeNonRealtime);
    else
        mc->setNonRealtime(shouldBeNonRealtime);
}

void AudioRendererBase::restoreRealtimeMode()
{
    auto* mc = getMainController();

    // The exchange lets each mode be undone once, and only if it was set, so a later cleanUp()
    // doesn't release the export thread again.
    if (exporting.exchange(false))
        mc->getKillStateHandler().setExportThread(nullptr);

    if (nonRealtimeSet.exchange(false))
    {
        setProcessorNonRealtime(false);
        mc->getSampleManager().applyNonRealtimeChange();
    }
}

void AudioRendererBase::cleanUp()
{
    // Still set here only if the render ended without reaching restoreRealtimeMode(). A second
    // call, as from the destructor after a finished run, finds nothing left to do.
    if (exporting.exchange(false))
        getMainController()->getKillStateHandler().setExportThread(nullptr);

    channels.clear();
    channelPointers.fill(nullptr);
    eventBuffers.clear();
}

} // namespace runa
