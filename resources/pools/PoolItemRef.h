#pragma once

#include "resources/pools/PoolEntry.h"

#include <juce_core/juce_core.h>

#include <utility>

namespace runa
{

template <typename DataType>
class SharedPoolBase;

/** A handle to a pool entry. A strong handle keeps its entry alive and tells the pool when it lets go; a weak
    one reaches the entry while something else keeps it. The empty handle is strong and holds nothing. */
template <typename DataType>
class PoolItemRef
{
public:
    using EntryType = PoolEntry<DataType>;
    using PoolType = SharedPoolBase<DataType>;

    PoolItemRef() = default;

    PoolItemRef(PoolType* ownerPool, EntryType* entry, bool isStrongHandle) : strong(isStrongHandle), pool(ownerPool)
    {
        if (strong)
            strongEntry = entry;
        else
            weakEntry = entry;
    }

    PoolItemRef(const PoolItemRef& other)
        : strong(other.strong), pool(other.pool), strongEntry(other.strongEntry), weakEntry(other.weakEntry)
    {
    }

    // A moved-from handle is empty, so moving a strong handle (also when a container grows) tells the pool nothing.
    PoolItemRef(PoolItemRef&& other) noexcept
        : strong(other.strong), pool(std::move(other.pool)), strongEntry(std::move(other.strongEntry)),
          weakEntry(std::move(other.weakEntry))
    {
        other.strong = true;
    }

    PoolItemRef& operator=(PoolItemRef&& other)
    {
        if (this == &other)
            return *this;

        const bool otherStrong = other.strong;
        auto otherPool = std::move(other.pool);
        auto otherStrongEntry = std::move(other.strongEntry);
        auto otherWeakEntry = std::move(other.weakEntry);
        other.strong = true;

        if (strong)
            notifyPoolOfRelease();

        pool = std::move(otherPool);
        weakEntry = std::move(otherWeakEntry);
        strongEntry = std::move(otherStrongEntry);
        strong = otherStrong;
        return *this;
    }

    PoolItemRef& operator=(const PoolItemRef& other)
    {
        if (this == &other)
            return *this;

        // Taken before releasing, which may change what the other handle's parts point to.
        const bool otherStrong = other.strong;
        auto otherPool = other.pool;
        auto otherStrongEntry = other.strongEntry;
        auto otherWeakEntry = other.weakEntry;

        if (strong)
            notifyPoolOfRelease();

        pool = otherPool;
        weakEntry = otherWeakEntry;
        strongEntry = otherStrongEntry;
        strong = otherStrong;
        return *this;
    }

    ~PoolItemRef()
    {
        weakEntry = nullptr;

        if (strong)
            notifyPoolOfRelease();

        strongEntry = nullptr;
        pool = nullptr;
    }

    EntryType* get() const { return strong ? strongEntry.get() : weakEntry.get(); }
    bool isValid() const { return get() != nullptr; }
    explicit operator bool() const { return isValid(); }

    bool isStrong() const noexcept { return strong; }

    DataType* getData() const
    {
        auto* e = get();
        return e != nullptr ? &e->data : nullptr;
    }

    PoolReference getReference() const
    {
        auto* e = get();
        return e != nullptr ? e->ref : PoolReference();
    }

    juce::var getAdditionalData() const
    {
        auto* e = get();
        return e != nullptr ? e->additionalData : juce::var();
    }

    /** Reference string, size in kB with one decimal and the use count; empty when the handle holds nothing. */
    juce::StringArray getTextData() const;

    /** Lets the pool drop its list item when nothing else keeps the entry; strong handles only. */
    void notifyPoolOfRelease();

private:
    friend class SharedPoolBase<DataType>;

    bool strong = true;
    juce::WeakReference<PoolType> pool;
    typename EntryType::Ptr strongEntry;
    juce::WeakReference<EntryType> weakEntry;
};

} // namespace runa
