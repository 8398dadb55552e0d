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

    /** The voice index of the last access (-1: all voices). */
    int getVoiceIndex() const noexcept { return voiceIndex.load(std::memory_order_relaxed); }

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

    T* end() noexcept
    {
        const auto index = getVoiceIndex();
        return index == -1 ? data.data() + NV : data.data() + elementIndex(index) + 1;
    }

private:
    static int elementIndex(int index) noexcept { return juce::jlimit(0, NV - 1, index); }

    int updateVoiceIndex() noexcept
    {
        const auto index = runa::PolyHandler::getVoiceIndex(handler.load(std::memory_order_relaxed));
        voiceIndex.store(index, std::memory_order_relaxed);
        return index;
    }

    std::atomic<runa::PolyHandler*> handler{nullptr};
    // parameter callbacks on other threads and the audio thread both record it
    std::atomic<int> voiceIndex{-1};
    std::array<T, NV> data{};
};

} // namespace weavenet
