#include "scripting/interpreter/CallScope.h"

#include <mutex>
#include <unordered_set>

namespace runa
{

std::atomic<std::uint32_t> CallScope::escapeCount{0};
std::atomic<std::uint64_t> CallScope::nameCount{0};

/** The names call scopes may hold, by their pooled text. */
struct CallScope::Registry
{
    Registry() { add(juce::Identifier("this")); }

    void add(const juce::Identifier& name)
    {
        const std::lock_guard<std::mutex> lock(mutex);

        if (names.insert(name.getCharPointer().getAddress()).second)
            CallScope::nameCount.fetch_add(1, std::memory_order_release);
    }

    bool contains(const juce::Identifier& name)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return names.count(name.getCharPointer().getAddress()) != 0;
    }

    std::mutex mutex;
    std::unordered_set<const void*> names;
};

CallScope::Registry& CallScope::registry()
{
    static Registry r;
    return r;
}

namespace call_scope_helpers
{

static const juce::Identifier& thisId()
{
    static const juce::Identifier id("this");
    return id;
}
} // namespace call_scope_helpers

void CallScope::markEscaped(const juce::var& value)
{
    // Bounded: a scope's "this" is its caller's, and the chain of calls ends.
    for (auto* s = cast(value.getObject()); s != nullptr && !s->hasEscaped();
         s = cast(s->getProperties()[call_scope_helpers::thisId()].getObject()))
    {
        s->escaped.store(true, std::memory_order_relaxed);
        escapeCount.fetch_add(1, std::memory_order_relaxed);
    }
}

void CallScope::registerName(const juce::Identifier& name)
{
    registry().add(name);
}

bool CallScope::NameState::recheck(const juce::Identifier& name) const
{
    const auto count = nameCount.load(std::memory_order_acquire);

    // Read the count before the set: a name added meanwhile bumps it, so
    // the next lookup checks again.
    const bool result = registry().contains(name);
    state.store(((count + 1) << 1) | (result ? 1u : 0u), std::memory_order_relaxed);
    return result;
}

} // namespace runa
