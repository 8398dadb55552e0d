#include "frontend/DebugRenderer.h"

#include "frontend/KillStateHandler.h"
#include "frontend/LockHelpers.h"
#include "frontend/MainController.h"
#include "modules/synth/ModulatorSynthChain.h"

namespace runa
{

DebugRenderer::DebugRenderer(MainController* mc, const RunaEventBuffer* eventsToRender, int numSamples, Callback f)
    : juce::Thread("AudioExportThread"), ControlledObject(mc), chain(mc != nullptr ? mc->getMainSynthChain() : nullptr),
      numSamplesToRender(numSamples), onRendered(std::move(f))
{
    if (eventsToRender != nullptr)
        events = *eventsToRender;
}

DebugRenderer::~DebugRenderer()
{
    // the thread only polls for locks, so it ends within one block
    stopThread(10000);

    if (finishPending.load())
    {
        const LockHelpers::SafeLock sl(getMainController(), LockHelpers::Type::AudioLock);

        // the voices and the export thread must be given back even when the
        // checked lock is refused: a destructor cannot leave that for later
        if (sl.isRefused())
        {
            const juce::ScopedLock fallback(getMainController()->getLockUnchecked(LockHelpers::Type::AudioLock));
            finishRendering();
        }
        else
        {
            finishRendering();
        }
    }
}

void DebugRenderer::run()
{
    juce::AudioSampleBuffer result(2, 0);
    renderInto(result);

    if (!threadShouldExit() && onRendered)
        onRendered(result);
}

bool DebugRenderer::enterAudioLock()
{
    auto& lock = getMainController()->getLock();

    while (!lock.tryEnter())
    {
        if (threadShouldExit())
            return false;

        wait(1);
    }

    return true;
}

void DebugRenderer::renderInto(juce::AudioSampleBuffer& result)
{
    auto* mc = getMainController();
    const int blockSize = chain != nullptr ? chain->getBlockSize() : 0;

    if (blockSize <= 0)
        return;

    int length = numSamplesToRender;

    if (length <= 0 && !events.isEmpty())
    {
        const int last = juce::jmax(1, events.getEvent(events.getNumUsed() - 1).getTimeStamp());
        length = (last + blockSize - 1) / blockSize * blockSize;
    }

    if (length <= 0)
        return;

    result.setSize(2, length);
    result.clear();

    RunaEventBuffer blockEvents;
    juce::AudioSampleBuffer block(2, blockSize);

    if (!enterAudioLock())
        return;

    {
        // the host's blocks stay silent meanwhile; this thread renders instead
        wasSuspended = mc->isAudioProcessingSuspended();

        if (!wasSuspended)
            mc->setAudioProcessingSuspended(true);

        mc->getKillStateHandler().setExportThread(juce::Thread::getCurrentThreadId());
        finishPending.store(true);
        mc->getLock().exit();
    }

    for (int position = 0; position < length; position += blockSize)
    {
        if (!enterAudioLock())
            return;

        const int n = juce::jmin(blockSize, length - position);

        blockEvents.clear();
        events.moveEventsBelow(blockEvents, position + n);
        blockEvents.subtractFromTimeStamps(position);

        block.setSize(2, n, false, false, true);
        block.clear();

        {
            // re-enters the held section and records this thread as its owner
            const LockHelpers::SafeLock sl(mc, LockHelpers::Type::AudioLock);

            if (!sl.isRefused())
                chain->renderBlock(block, blockEvents);
        }

        mc->getLock().exit();

        for (int c = 0; c < 2; ++c)
            result.copyFrom(c, position, block, c, 0, n);
    }

    // a stop requested from here on leaves the rest to the destructor
    if (!enterAudioLock())
        return;

    finishRendering();
    mc->getLock().exit();
}

void DebugRenderer::finishRendering()
{
    if (!finishPending.exchange(false))
        return;

    auto* mc = getMainController();

    // nothing this render started keeps sounding in the host's output
    chain->resetAllVoices();

    mc->getKillStateHandler().setExportThread(nullptr);

    if (!wasSuspended)
        mc->setAudioProcessingSuspended(false);
}

} // namespace runa
