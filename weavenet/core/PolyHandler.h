#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>

namespace kolt
{
namespace Types
{
class VoiceResetter;
class DllBoundaryTempoSyncer;
} // namespace Types
} // namespace kolt

namespace runa
{

/** The voice handler a network or a hardcoded host hands its nodes through
    weavenet::PrepareSpecs.

    It tells the per-voice state of a node which voice is being rendered: the
    voice index (-1 when none), whether the host is polyphonic at all, and the
    thread that currently addresses all voices at once. It also carries the
    host's voice resetter and tempo syncer to the nodes.

    The voice index and the all-voices thread are written with atomic
    exchanges, so the audio thread and other threads may read them at any
    time.
*/
class PolyHandler
{
public:
    explicit PolyHandler(bool isEnabled = false) noexcept : enabled(isEnabled ? 1 : 0) {}

    /** The voice the calling thread addresses: -1 without a handler; on the
        all-voices thread, or on any thread but the one that set the voice
        index, -1 when enabled (0 otherwise); else the voice index times
        enabled. A parameter change from another thread thus reaches every
        voice, not the one that happens to render. */
    static int getVoiceIndex(const PolyHandler* handler) noexcept;

    /** getVoiceIndex(this). */
    int getVoiceIndex() const noexcept { return getVoiceIndex(this); }

    /** The stored voice index, whatever thread asks. */
    int getRawVoiceIndex() const noexcept { return voiceIndex.load(); }

    /** Stores the voice index, set by the calling thread, and returns the
        previous one. */
    int setVoiceIndex(int newIndex) noexcept
    {
        voiceThread.store(juce::Thread::getCurrentThreadId());
        return voiceIndex.exchange(newIndex);
    }

    bool isEnabled() const noexcept { return enabled != 0; }
    void setEnabled(bool shouldBeEnabled) noexcept { enabled = shouldBeEnabled ? 1 : 0; }

    /** The thread that addresses all voices, null when none. */
    juce::Thread::ThreadID getAllVoicesThread() const noexcept { return allVoicesThread.load(); }

    /** Makes a thread (null: none) the all-voices thread; returns the previous one. */
    juce::Thread::ThreadID setAllVoicesThread(juce::Thread::ThreadID t) noexcept { return allVoicesThread.exchange(t); }

    kolt::Types::VoiceResetter* getVoiceResetter() const noexcept { return voiceResetter.get(); }
    void setVoiceResetter(const juce::WeakReference<kolt::Types::VoiceResetter>& resetter) { voiceResetter = resetter; }

    /** Whether the host renders offline (faster or slower than real time),
        as the module that hosts the nodes was last told; any thread. */
    bool isNonRealtime() const noexcept { return nonRealtime.load(std::memory_order_relaxed); }
    void setNonRealtime(bool isNonRealtime) noexcept { nonRealtime.store(isNonRealtime, std::memory_order_relaxed); }

    kolt::Types::DllBoundaryTempoSyncer* getTempoSyncer() const noexcept { return tempoSyncer; }
    void setTempoSyncer(kolt::Types::DllBoundaryTempoSyncer* syncer) noexcept { tempoSyncer = syncer; }

    /** Sets the voice index while it lives when the handler is enabled, and
        restores the previous index (and the thread that set it) afterwards.
        A null handler is allowed. */
    class ScopedVoiceSetter
    {
    public:
        ScopedVoiceSetter(PolyHandler* h, int voice) noexcept;
        ~ScopedVoiceSetter();

    private:
        PolyHandler* handler;
        int previous = -1;
        juce::Thread::ThreadID previousThread = nullptr;

        JUCE_DECLARE_NON_COPYABLE(ScopedVoiceSetter)
    };

    /** Makes the calling thread the all-voices thread while it lives. A null
        handler is allowed. */
    class ScopedAllVoiceSetter
    {
    public:
        explicit ScopedAllVoiceSetter(PolyHandler* h) noexcept;
        ~ScopedAllVoiceSetter();

    private:
        PolyHandler* handler;
        juce::Thread::ThreadID previous = nullptr;

        JUCE_DECLARE_NON_COPYABLE(ScopedAllVoiceSetter)
    };

private:
    std::atomic<juce::Thread::ThreadID> allVoicesThread{nullptr};
    std::atomic<std::int32_t> voiceIndex{-1};
    std::int32_t enabled = 0;
    juce::WeakReference<kolt::Types::VoiceResetter> voiceResetter;
    kolt::Types::DllBoundaryTempoSyncer* tempoSyncer = nullptr;
    // after the fields a compiled network reads
    std::atomic<juce::Thread::ThreadID> voiceThread{nullptr};
    std::atomic<bool> nonRealtime{false};

    JUCE_DECLARE_NON_COPYABLE(PolyHandler)
};

} // namespace runa
