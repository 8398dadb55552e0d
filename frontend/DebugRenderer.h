#pragma once

#include "core/events/RunaEventBuffer.h"
#include "core/objects/ControlledObject.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>

namespace runa
{

class ModulatorSynthChain;

/** Renders a recorded event buffer offline through the master chain, on a
    thread of its own ("AudioExportThread"), and hands the rendered stereo
    audio to a function on that thread. The debug logger uses it for its MIDI
    captures; the caller starts the thread and owns the renderer.

    It renders through the master chain the controller had when the renderer
    was made; whoever deletes that chain first deletes the renderer (the
    chain's destructor does so through the debug logger).

    While it renders, audio processing is suspended and the thread counts as
    the export thread, so the master chain starts voices for it; every voice
    it started is reset at the end. It never waits for the audio lock: it
    polls it, so a thread that stops the renderer while holding that lock is
    not deadlocked.
*/
class DebugRenderer : public juce::Thread, public ControlledObject
{
public:
    using Callback = std::function<void(const juce::AudioSampleBuffer&)>;

    /** Copies the events. numSamples is the length to render; 0 renders up
        to the last event's timestamp, raised to whole blocks. */
    DebugRenderer(MainController* mc, const RunaEventBuffer* eventsToRender, int numSamples, Callback onRendered);

    /** Stops the thread; no result is handed over then. A render stopped
        half-way is undone here (voices reset, processing resumed). */
    ~DebugRenderer() override;

    void run() override;

private:
    /** Polls the audio lock until it is entered (true) or the thread
        should exit (false). */
    bool enterAudioLock();

    void renderInto(juce::AudioSampleBuffer& result);

    /** Resets the voices, gives up the export-thread role and resumes
        processing; the caller holds the audio lock. */
    void finishRendering();

    ModulatorSynthChain* const chain;
    RunaEventBuffer events;
    const int numSamplesToRender;
    Callback onRendered;

    bool wasSuspended = false;
    std::atomic<bool> finishPending{false};

    JUCE_DECLARE_NON_COPYABLE(DebugRenderer)
};

} // namespace runa
