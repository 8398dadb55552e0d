#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>

namespace weavenet
{
namespace core
{

/** The one random source of the core nodes' noise, grains and random
    choices. Each node draws from its own juce::Random (the audio threads of
    several nodes never share one), whose seed this source hands out at
    construction; seeding the source makes every node built afterwards
    repeat its sequence. Unseeded, the seeds come from the system clock. */
struct RandomSource
{
    /** Nodes built from now on draw from seeds derived from s. */
    static void setSeed(std::int64_t s) noexcept
    {
        state().store(static_cast<std::uint64_t>(s), std::memory_order_relaxed);
        seeded().store(true, std::memory_order_relaxed);
    }

    /** Back to clock-based seeds. */
    static void clearSeed() noexcept { seeded().store(false, std::memory_order_relaxed); }

    /** The seed of the next node's generator. */
    static std::int64_t nextSeed() noexcept
    {
        if (!seeded().load(std::memory_order_relaxed))
            return juce::Random::getSystemRandom().nextInt64();

        // splitmix64: distinct, well-mixed seeds from one counter
        auto z = state().fetch_add(0x9e3779b97f4a7c15ull, std::memory_order_relaxed) + 0x9e3779b97f4a7c15ull;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return static_cast<std::int64_t>(z ^ (z >> 31));
    }

    /** A generator seeded from the source. */
    static juce::Random create() noexcept { return juce::Random(nextSeed()); }

private:
    static std::atomic<std::uint64_t>& state() noexcept
    {
        static std::atomic<std::uint64_t> s{0};
        return s;
    }

    static std::atomic<bool>& seeded() noexcept
    {
        static std::atomic<bool> b{false};
        return b;
    }
};

} // namespace core
} // namespace weavenet
