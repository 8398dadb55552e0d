#pragma once

namespace runa
{

/** A per-thread re-entrancy guard: entering an object the calling thread is
    already inside of (or nesting deeper than MaxDepth) is refused. Each Tag
    type keeps its own record, so unrelated guards never see each other. */
template <typename Tag>
class ScopedReentrancyGuard
{
public:
    static constexpr int MaxDepth = 32;

    explicit ScopedReentrancyGuard(const void* object) noexcept
    {
        auto& s = stack();
        entered = !s.contains(object) && s.depth < MaxDepth;

        if (entered)
            s.items[s.depth++] = object;
    }

    ~ScopedReentrancyGuard()
    {
        if (entered)
            --stack().depth;
    }

    /** Whether the calling thread is inside the object now. */
    static bool isInside(const void* object) noexcept { return stack().contains(object); }

    bool entered = false;

private:
    struct Stack
    {
        const void* items[MaxDepth] = {};
        int depth = 0;

        bool contains(const void* o) const noexcept
        {
            for (int i = 0; i < depth; ++i)
                if (items[i] == o)
                    return true;

            return false;
        }
    };

    static Stack& stack() noexcept
    {
        thread_local Stack s;
        return s;
    }

    ScopedReentrancyGuard(const ScopedReentrancyGuard&) = delete;
    ScopedReentrancyGuard& operator=(const ScopedReentrancyGuard&) = delete;
};

} // namespace runa
