#pragma once

#include "weavenet/core/PolyHandler.h"
#include "weavenet/hosting/PrepareSpecs.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>

namespace weavenet
{

/** The per-voice state of a node: NV elements of T, of which the voice that
    the host's voice handler names is used. Without a handler, or from the
    thread that addresses all voices, the first element is used and iterating
    covers all of them. */
template <typename T, int NV>
class PolyData
{
public:
    static constexpr int NumVoices = NV;

    /** Takes the voice handler of the specs (may be null). */
    void prepare(const PrepareSpecs& ps) noexcept { handler.store(ps.polyHandler, std::memory_order_relaxed); }

    /** The element of the current voice. A voice index past the last
        element uses the last one. */
    T& get() noexcept { return data[static_cast<size_t>(elementIndex(updateVoiceIndex()))]; }

    /** The element of a voice (clamped to the elements), whatever voice is
        current; the current voice index is neither read nor changed. */
    T& getVoice(int index) noexcept { return data[static_cast<size_t>(elementIndex(index))]; }
    const T& getVoice(int index) const noexcept { return data[static_cast<size_t>(elementIndex(index))]; }

    /** The voice index of the last access (-1: all voices). Right after an
        access of the calling thread, that thread's own index, whatever
        another thread has accessed since. */
    int getVoiceIndex() const noexcept
    {
        const auto& last = lastAccess();
        return last.owner == this ? last.index : voiceIndex.load(std::memory_order_relaxed);
    }

    /** Calls f with every element a write of the calling thread reaches:
        all of them outside a voice, else the current voice's. The voice is
        read once, so another thread moving the voice cannot tear the range. */
    template <class F>
    void forEachVoice(F&& f) noexcept(noexcept(f(std::declval<T&>())))
    {
        const auto index = updateVoiceIndex();

        if (index == -1)
        {
            for (auto& e : data)
                f(e);
        }
        else
            f(data[static_cast<size_t>(elementIndex(index))]);
    }

    /** All elements when no single voice is current, else that voice's. */
    T* begin() noexcept
    {
        const auto index = updateVoiceIndex();
        return index == -1 ? data.data() : data.data() + elementIndex(index);
    }

    /** Ends the range that begin() of the same thread started: the index
        comes from that call, not from the shared field, so a render on
        another thread between the two calls cannot change the range. */
    T* end() noexcept
    {
        const auto& last = lastAccess();
        const auto index = last.owner == this ? last.index : currentVoiceIndex();
        return index == -1 ? data.data() + NV : data.data() + elementIndex(index) + 1;
    }

private:
    static int elementIndex(int index) noexcept { return juce::jlimit(0, NV - 1, index); }

    struct LastAccess
    {
        const void* owner = nullptr;
        int index = -1;
    };

    // one slot per thread: the object and index of that thread's last access
    static LastAccess& lastAccess() noexcept
    {
        static thread_local LastAccess last;
        return last;
    }

    int currentVoiceIndex() const noexcept
    {
        return runa::PolyHandler::getVoiceIndex(handler.load(std::memory_order_relaxed));
    }

    int updateVoiceIndex() noexcept
    {
        const auto index = currentVoiceIndex();
        voiceIndex.store(index, std::memory_order_relaxed);
        auto& last = lastAccess();
        last.owner = this;
        last.index = index;
        return index;
    }

    std::atomic<runa::PolyHandler*> handler{nullptr};
    // parameter callbacks on other threads and the audio thread both record it
    std::atomic<int> voiceIndex{-1};
    std::array<T, NV> data{};
};

} // namespace weavenet
