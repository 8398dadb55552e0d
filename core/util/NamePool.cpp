#include "core/util/NamePool.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace runa
{

namespace name_pool_helpers
{

/** The members of juce::StringPool in the toolkit version this is built
    with, in their order. */
struct PoolLayout
{
    juce::Array<juce::String> strings;
    juce::CriticalSection lock;
    juce::uint32 lastGarbageCollectionTime;
};

/** The members of the toolkit's array: its block (freed with std::free),
    the elements allocated, the elements used. */
struct ArrayLayout
{
    juce::String* elements;
    int numAllocated;
    int numUsed;
};

#if JUCE_MAJOR_VERSION == 7 && JUCE_MINOR_VERSION == 0
constexpr bool layoutExpected =
    sizeof(PoolLayout) == sizeof(juce::StringPool) && std::is_standard_layout_v<juce::StringPool> &&
    std::is_standard_layout_v<PoolLayout> && sizeof(juce::Identifier) == sizeof(juce::String) &&
    std::is_standard_layout_v<juce::Identifier> && sizeof(juce::Array<juce::String>) == sizeof(ArrayLayout);
#else
constexpr bool layoutExpected = false;
#endif

// The stretches of the array are this many slots and their doublings.
constexpr int leafSize = 512;
// The most used slots in the whole array before it grows, and after.
constexpr double rootDensity = 0.75;
constexpr double spreadDensity = 0.5;
// As the toolkit's own collection.
constexpr juce::uint32 collectionInterval = 30000;

/** A text's bits: a juce::String is one pointer to its shared text, which
    the copies of the text count. Slots are moved by their bits, and the
    count of a text changed once for what a step did to all its slots. */
using Bits = const void*;
static_assert(sizeof(juce::String) == sizeof(Bits), "a text is one pointer");

Bits bitsOf(const juce::String& s) noexcept
{
    Bits bits;
    std::memcpy(&bits, static_cast<const void*>(&s), sizeof(bits));
    return bits;
}

/** Sets the slot's bits; what the old ones counted is the caller's. */
void setBits(juce::String& s, Bits bits) noexcept
{
    std::memcpy(static_cast<void*>(&s), &bits, sizeof(bits));
}

Bits emptyBits() noexcept
{
    static const Bits bits = bitsOf(juce::String());
    return bits;
}

void moveSlots(juce::String* to, const juce::String* from, int numSlots) noexcept
{
    if (numSlots > 0)
        std::memmove(static_cast<void*>(to), static_cast<const void*>(from),
                     static_cast<size_t>(numSlots) * sizeof(juce::String));
}

/** The toolkit's block of a text: its count (of the copies but one), its
    size, then the text the bits point at. */
struct HolderLayout
{
    std::atomic<int> refCount;
    std::size_t allocatedNumBytes;
    char text[1];
};

/** True once the count of a text is known to be where HolderLayout has it:
    a count then changes by any amount in one step, instead of by one copy
    at a time. */
bool countsInPlace = false;

std::atomic<int>& countOf(Bits text) noexcept
{
    auto* holder = static_cast<const char*>(text) - offsetof(HolderLayout, text);
    return *reinterpret_cast<std::atomic<int>*>(const_cast<char*>(holder));
}

bool checkCountsInPlace()
{
    const juce::String s("runa.NamePool.count." + juce::String::toHexString(juce::Time::getHighResolutionTicks()));
    const int before = s.getReferenceCount();

    if (countOf(bitsOf(s)).load() + 1 != before)
        return false;

    const juce::String copy(s);
    return countOf(bitsOf(s)).load() + 1 == before + 1 && s.getReferenceCount() == before + 1;
}

/** Adds to the count of the text whose bits those are. */
void countMore(Bits text, int n) noexcept
{
    if (n <= 0)
        return;

    if (countsInPlace)
    {
        countOf(text).fetch_add(n);
        return;
    }

    juce::String s;
    setBits(s, text);

    for (int i = 0; i < n; ++i)
    {
        juce::String copy(s);
        setBits(copy, emptyBits());
    }

    setBits(s, emptyBits());
}

/** Takes from the count of the text whose bits those are; it goes when no
    count is left. */
void countLess(Bits text, int n) noexcept
{
    if (n <= 0)
        return;

    // the last one as a copy let go of, which frees the text when it was
    // the last
    if (countsInPlace)
        countOf(text).fetch_sub(n - 1);

    for (int i = countsInPlace ? n - 1 : 0; i < n; ++i)
    {
        juce::String s;
        setBits(s, text);
    }
}

/** An identifier of a text in the pool, made without a search: the
    identifier's one member is its text. */
juce::Identifier adopt(const juce::String& pooled)
{
    juce::Identifier id;
    *reinterpret_cast<juce::String*>(&id) = pooled;
    return id;
}

/** The order of two texts as the toolkit's comparison gives it (by their
    characters' codes), read from their bytes: after the same bytes, two
    differing ASCII bytes (or the end) order them as their characters do;
    any other difference is left to the toolkit. */
int compareTexts(const juce::String& a, const juce::String& b) noexcept
{
    const auto* x = reinterpret_cast<const unsigned char*>(a.getCharPointer().getAddress());
    const auto* y = reinterpret_cast<const unsigned char*>(b.getCharPointer().getAddress());
    std::size_t i = 0;

    while (x[i] == y[i] && x[i] != 0)
        ++i;

    if (x[i] < 0x80 && y[i] < 0x80)
        return x[i] == y[i] ? 0 : (x[i] < y[i] ? -1 : 1);

    return a.compare(b);
}

/** The first slot whose text sorts after the text, or -1 - i when slot i
    holds it, by the toolkit's own comparison. */
int search(const juce::String* slots, int numSlots, const juce::String& text) noexcept
{
    int low = 0;
    int high = numSlots;

    while (low < high)
    {
        const int middle = low + (high - low) / 2;
        const int c = compareTexts(text, slots[middle]);

        if (c == 0)
            return -1 - middle;

        if (c < 0)
            high = middle;
        else
            low = middle + 1;
    }

    return low;
}

ArrayLayout& layoutOf(juce::Array<juce::String>& array) noexcept
{
    return *reinterpret_cast<ArrayLayout*>(&array);
}

/** Gives the array room for that many slots in a block of its own, as the
    toolkit would (half as much again, or just enough when that cannot be
    had); false when no block can be had. The toolkit's own growth goes on
    with a null block when the allocator refuses, and a block asked for
    first and given back is not always there for it the next time. */
bool reserveSlots(juce::Array<juce::String>& array, std::int64_t numSlots) noexcept
{
    auto& a = layoutOf(array);

    if (numSlots <= a.numAllocated)
        return true;

    if (numSlots > std::numeric_limits<int>::max() / 2)
        return false;

    for (const auto n : {numSlots + numSlots / 2 + 8, numSlots})
    {
        if (auto* block = static_cast<juce::String*>(std::malloc(static_cast<std::size_t>(n) * sizeof(juce::String))))
        {
            // the slots move by their bits, with the counts they hold
            if (a.numUsed > 0)
                std::memcpy(static_cast<void*>(block), static_cast<const void*>(a.elements),
                            static_cast<std::size_t>(a.numUsed) * sizeof(juce::String));

            std::free(a.elements);
            a.elements = block;
            a.numAllocated = static_cast<int>(n);
            return true;
        }
    }

    return false;
}

/** The texts the class put into the pool, each held once more: an
    open-addressing table of their shared texts. */
class PlacedTexts
{
public:
    bool contains(const void* text) const noexcept
    {
        if (slots.empty())
            return false;

        for (auto i = home(text);; i = (i + 1) & mask())
        {
            if (isVacant(slots[i]))
                return false;

            if (bitsOf(slots[i]) == text)
                return true;
        }
    }

    /** Makes room for one more; throws std::bad_alloc when the table cannot
        grow. */
    void reserveOneMore()
    {
        if (2 * (count + 1) <= slots.size())
            return;

        std::vector<juce::String> grown(std::max<std::size_t>(64, 2 * slots.size()));
        std::swap(grown, slots);
        bits = 0;

        while ((std::size_t(1) << bits) < slots.size())
            ++bits;

        for (auto& s : grown)
            if (!isVacant(s))
                slots[freeSlotFor(bitsOf(s))] = std::move(s);
    }

    /** Adds a text not held yet, after reserveOneMore(). */
    void add(const juce::String& text) noexcept
    {
        slots[freeSlotFor(bitsOf(text))] = text;
        ++count;
    }

    /** Lets go of the text when it is held here. */
    void remove(const void* text) noexcept
    {
        if (slots.empty())
            return;

        for (auto i = home(text); !isVacant(slots[i]); i = (i + 1) & mask())
        {
            if (bitsOf(slots[i]) == text)
            {
                erase(i);
                return;
            }
        }
    }

    /** Lets go of the texts nothing else holds. */
    void dropUnheld() noexcept
    {
        for (std::size_t i = 0; i < slots.size();)
        {
            if (!isVacant(slots[i]) && slots[i].getReferenceCount() == 1)
                erase(i); // what moves into the slot is looked at next
            else
                ++i;
        }
    }

    std::int64_t size() const noexcept { return static_cast<std::int64_t>(count); }

private:
    /** True for a slot of no text, told by its bits alone: the texts held
        here are never empty, and reading them is a cache miss each. */
    static bool isVacant(const juce::String& slot) noexcept { return bitsOf(slot) == emptyBits(); }

    std::size_t mask() const noexcept { return slots.size() - 1; }

    std::size_t home(const void* text) const noexcept
    {
        return static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(text) * 0x9e3779b97f4a7c15ull) >>
                                        (64 - bits));
    }

    std::size_t freeSlotFor(const void* text) const noexcept
    {
        auto i = home(text);

        while (!isVacant(slots[i]))
            i = (i + 1) & mask();

        return i;
    }

    /** Empties the slot, moving back the entries after it that belong
        before it. */
    void erase(std::size_t hole) noexcept
    {
        for (auto j = (hole + 1) & mask(); !isVacant(slots[j]); j = (j + 1) & mask())
        {
            const auto h = home(bitsOf(slots[j]));
            const bool staysAfterHole = hole <= j ? (hole < h && h <= j) : (hole < h || h <= j);

            if (staysAfterHole)
                continue;

            std::swap(slots[hole], slots[j]);
            hole = j;
        }

        slots[hole] = juce::String();
        --count;
    }

    std::vector<juce::String> slots;
    std::size_t count = 0;
    int bits = 0;
};

class Pool
{
public:
    /** The pool, or null when its layout is not the expected one. */
    static Pool* get()
    {
        // never destroyed: names may be asked for while statics go
        static Pool* const pool = create();
        return pool;
    }

    juce::Identifier find(const juce::String& text)
    {
        const juce::ScopedLock sl(layout.lock);
        auto& strings = layout.strings;
        const int at = search(strings.data(), strings.size(), text);

        if (at < 0)
            return adopt(strings.getReference(-1 - at));

        // its own copy: the text may be a part of a larger block
        const juce::String placed(text.getCharPointer());
        placedTexts.reserveOneMore();
        place(placed, at);
        placedTexts.add(placed);
        return adopt(placed);
    }

    void collectGarbage()
    {
        const juce::ScopedLock sl(layout.lock);
        rebuild(nullptr, 0);
    }

    NamePool::Statistics getStatistics()
    {
        const juce::ScopedLock sl(layout.lock);
        return {slotsMoved, slotsRebuilt, placedTexts.size(), layout.strings.size()};
    }

private:
    explicit Pool(PoolLayout& l) : layout(l), lastCollection(juce::Time::getApproximateMillisecondCounter()) {}

    static Pool* create()
    {
        if constexpr (!layoutExpected)
        {
            return nullptr;
        }
        else
        {
            auto& pool = *reinterpret_cast<PoolLayout*>(&juce::StringPool::getGlobalPool());

            // A text the toolkit puts into the pool must be found in the
            // array, which must be sorted as its search reads it, and an
            // identifier made of it must equal the toolkit's.
            const auto probeText = "runa.NamePool." + juce::String::toHexString(juce::Time::getHighResolutionTicks());
            const juce::Identifier probe(probeText);
            const juce::ScopedLock sl(pool.lock);
            const auto* slots = pool.strings.data();
            const int numSlots = pool.strings.size();

            for (int i = 1; i < numSlots; ++i)
                if (slots[i - 1].compare(slots[i]) > 0)
                    return nullptr;

            const int at = search(slots, numSlots, probeText);

            if (at >= 0 || bitsOf(slots[-1 - at]) != bitsOf(probe.toString()) || adopt(slots[-1 - at]) != probe ||
                bitsOf(probe.toString()) != probe.getCharPointer().getAddress())
                return nullptr;

            // the array's block and counts where it is grown
            const auto& array = layoutOf(pool.strings);

            if (array.elements != slots || array.numUsed != numSlots || array.numAllocated < numSlots)
                return nullptr;

            countsInPlace = checkCountsInPlace();

            return new Pool(pool);
        }
    }

    static bool isFree(const juce::String* slots, int i) noexcept
    {
        return i > 0 && bitsOf(slots[i]) == bitsOf(slots[i - 1]);
    }

    /** Puts the text, new to the pool, before slot at, the first whose text
        sorts after it. */
    void place(const juce::String& text, int at)
    {
        const auto now = juce::Time::getApproximateMillisecondCounter();

        ++numPuts;

        if (!(now - lastCollection < collectionInterval &&
              (placeInLeaf(text, at) || (collectInLeaf(text, at) && placeInLeaf(text, at)) ||
               placeInStretch(text, at))))
            rebuild(&text, at);

        lastPlaced = bitsOf(text);
    }

    /** Lets go of the texts of the leaf around the place that nothing
        outside the pool holds, where their runs lie whole in it: their slots
        join the run next to them on the side of the place, so that the room
        gathers where the text goes (names made in rising order and let go at
        once are put where the last ones were), and those at the array's end
        leave it. Sets at anew. False when nothing was let go, or when the
        scans so far have cost more than a few slots a put. */
    bool collectInLeaf(const juce::String& text, int& at)
    {
        auto& strings = layout.strings;
        auto* slots = strings.data();
        const int numSlots = strings.size();
        const int begin = std::max(0, at - 1) / leafSize * leafSize;
        const int end = std::min(begin + leafSize, numSlots);

        if (numSlots == 0 || slotsScanned > scannedPerPut * numPuts)
            return false;

        slotsScanned += static_cast<std::uint64_t>(end - begin);

        // the blocks of runs whose texts are let go, each [first, last)
        auto& blocks = deadBlocks;
        blocks.clear();
        int i = begin > 0 && bitsOf(slots[begin]) == bitsOf(slots[begin - 1]) ? runEnd(begin, numSlots) : begin;

        while (i < end)
        {
            const int j = runEnd(i, std::min(numSlots, end + 1));

            if (j > end)
                break;

            if (!isHeld(slots[i], j - i))
            {
                if (!blocks.empty() && blocks.back().second == i)
                    blocks.back().second = j;
                else
                    blocks.emplace_back(i, j);
            }

            i = j;
        }

        if (blocks.empty())
            return false;

        int numUsed = numSlots;

        for (const auto& [first, last] : blocks)
        {
            // before the place a block joins the text after it, after the
            // place the text before it; one the place splits goes to the side
            // it lies more on
            const bool toNext = last <= at || (first < at && at - first >= last - at);
            const bool hasNext = last < numSlots;
            const bool hasPrevious = first > 0;

            for (int k = first; k < last;)
            {
                const int runTo = runEnd(k, last);
                const auto dead = bitsOf(slots[k]);
                placedTexts.remove(dead);
                countLess(dead, runTo - k);
                k = runTo;
            }

            if (!hasNext)
            {
                for (int k = first; k < last; ++k)
                    setBits(slots[k], emptyBits());

                numUsed = first;
                continue;
            }

            const auto into = toNext || !hasPrevious ? bitsOf(slots[last]) : bitsOf(slots[first - 1]);

            for (int k = first; k < last; ++k)
                setBits(slots[k], into);

            countMore(into, last - first);
            slotsMoved += static_cast<std::uint64_t>(last - first);
        }

        layoutOf(strings).numUsed = numUsed;

        const int found = search(strings.data(), numUsed, text);
        jassert(found >= 0);
        at = found;
        return true;
    }

    /** Takes a free slot in the leaf around the place, shifting what lies
        between. */
    bool placeInLeaf(const juce::String& text, int at)
    {
        auto* slots = layout.strings.data();
        const int numSlots = layout.strings.size();
        const int begin = std::max(0, at - 1) / leafSize * leafSize;
        const int end = std::min(begin + leafSize, numSlots);

        auto take = [&](int free, int from, int to, int into)
        {
            const auto copy = bitsOf(slots[free]);
            moveSlots(slots + to, slots + from, std::abs(free - into));
            setBits(slots[into], bitsOf(text));
            countMore(bitsOf(text), 1);
            countLess(copy, 1);
            slotsMoved += static_cast<std::uint64_t>(std::abs(free - into) + 1);
            return true;
        };

        // at the array's end, into its block's room
        if (at == numSlots && numSlots < layoutOf(layout.strings).numAllocated)
        {
            setBits(slots[numSlots], bitsOf(text));
            countMore(bitsOf(text), 1);
            layoutOf(layout.strings).numUsed = numSlots + 1;
            slotsMoved += 1;
            return true;
        }

        // The nearest free slots after and before the place within a short
        // shift (slot at is never free: the text before it sorts before the
        // text).
        int after = -1;
        int before = -1;

        for (int free = at + 1; free < std::min(numSlots, at + 1 + gatheredFrom) && after < 0; ++free)
            after = isFree(slots, free) ? free : -1;

        for (int free = at - 1; free >= std::max(1, at - 1 - gatheredFrom) && before < 0; --free)
            before = isFree(slots, free) ? free : -1;

        // Names that come in rising order go after the last one put, falling
        // ones before it: they take the room on that side, and where it lies
        // farther the leaf's room is gathered there, so that the next ones
        // take a slot each without a shift.
        const bool rising = at > 0 && bitsOf(slots[at - 1]) == lastPlaced;
        const bool falling = !rising && at < numSlots && bitsOf(slots[at]) == lastPlaced;
        flow = rising ? Flow::rising : (falling ? Flow::falling : Flow::none);

        auto hasRoom = [&]
        {
            for (int free = std::max(begin, 1); free < end; ++free)
                if (isFree(slots, free))
                    return true;

            return false;
        };

        if (rising || falling)
        {
            if (rising && after >= 0)
                return take(after, at, at + 1, at);

            if (falling && before >= 0)
                return take(before, before + 1, before, at - 1);

            if (!hasRoom())
                return false;

            gather(text, begin, at, end, rising);
            return true;
        }

        if (after >= 0 && (before < 0 || after - at <= at - 1 - before))
            return take(after, at, at + 1, at);

        if (before >= 0)
            return take(before, before + 1, before, at - 1);

        for (int free = at + 1; free < end; ++free)
            if (isFree(slots, free))
                return take(free, at, at + 1, at);

        for (int free = at - 1; free >= std::max(begin, 1); --free)
            if (isFree(slots, free))
                return take(free, free + 1, free, at - 1);

        return false;
    }

    /** Puts the text in the leaf [begin, end), which has room, by moving
        the texts before the place to its start and those after it to its
        end, a slot each: the text goes next to the one after it and the
        slots between go to that one (toNext) or to the text before it. */
    void gather(const juce::String& text, int begin, int at, int end, bool toNext)
    {
        auto* slots = layout.strings.data();
        int left = begin;
        int runFrom = begin;

        // a run that starts before the leaf gives its slots here up
        if (begin > 0 && bitsOf(slots[begin]) == bitsOf(slots[begin - 1]))
        {
            const auto bits = bitsOf(slots[begin]);

            while (runFrom < at && bitsOf(slots[runFrom]) == bits)
                ++runFrom;

            countLess(bits, runFrom - begin);
        }

        while (runFrom < at)
        {
            const auto bits = bitsOf(slots[runFrom]);
            int runTo = runFrom + 1;

            while (runTo < at && bitsOf(slots[runTo]) == bits)
                ++runTo;

            setBits(slots[left++], bits);
            countLess(bits, runTo - runFrom - 1);
            runFrom = runTo;
        }

        int right = end;

        for (int runTo = end; runTo > at;)
        {
            const auto bits = bitsOf(slots[runTo - 1]);
            int from = runTo - 1;

            while (from > at && bitsOf(slots[from - 1]) == bits)
                --from;

            setBits(slots[--right], bits);
            countLess(bits, runTo - from - 1);
            runTo = from;
        }

        jassert(left < right);
        const int numSlots = layout.strings.size();
        const bool hasNext = right < numSlots;
        const bool hasPrevious = left > 0;
        toNext = hasNext && (toNext || !hasPrevious);
        const int into = toNext ? left : right - 1;
        const auto room = toNext ? bitsOf(slots[right]) : bitsOf(slots[left - 1]);

        for (int k = left; k < right; ++k)
            setBits(slots[k], room);

        setBits(slots[into], bitsOf(text));
        countMore(bitsOf(text), 1);
        countMore(room, right - left - 1);
        slotsMoved += static_cast<std::uint64_t>(end - begin);
    }

    /** Spreads the smallest stretch around the place that has room enough
        for its level, the text put in; false when the whole array has not. */
    bool placeInStretch(const juce::String& text, int at)
    {
        const auto* slots = layout.strings.data();
        const int numSlots = layout.strings.size();

        if (numSlots == 0)
            return false;

        const int around = std::max(0, at - 1);
        int height = 0;

        while ((static_cast<std::int64_t>(leafSize) << height) < numSlots)
            ++height;

        // the texts in the stretch, counted in the part each doubling adds
        int used = 0;
        int countedBegin = around;
        int countedEnd = around;

        auto count = [&](int from, int to)
        {
            for (int i = from; i < to; ++i)
                used += isFree(slots, i) ? 0 : 1;
        };

        for (int level = 1;; ++level)
        {
            const auto size = static_cast<std::int64_t>(leafSize) << level;
            const int begin = static_cast<int>(around / size * size);
            const int end = static_cast<int>(std::min<std::int64_t>(begin + size, numSlots));
            const bool whole = begin == 0 && end == numSlots;
            const double density =
                whole || height == 0 ? rootDensity : 1.0 - (1.0 - rootDensity) * level / static_cast<double>(height);

            count(begin, countedBegin);
            count(countedEnd, end);
            countedBegin = begin;
            countedEnd = end;

            if (used + 1 <= density * (end - begin))
            {
                spread(text, at, begin, end, used);
                return true;
            }

            if (whole)
                return false;
        }
    }

    /** Spreads the texts of slots [begin, end) and the new one evenly over
        them, each followed by its copies. A run keeps the copies it had as
        far as it can, so a text's count changes once by the difference. */
    void spread(const juce::String& text, int at, int begin, int end, int used)
    {
        auto* slots = layout.strings.data();

        // the runs of the stretch's texts, the new one in its place
        auto& runs = spreadRuns;
        runs.resize(static_cast<size_t>(used) + 1);
        size_t numRuns = 0;
        size_t newRun = 0;
        bool newPut = false;

        // slots at the start that copy the text before the stretch
        int foreign = 0;

        for (int i = begin; i < end; ++i)
        {
            if (!newPut && i >= at)
            {
                newRun = numRuns;
                runs[numRuns++] = {bitsOf(text), 0};
                newPut = true;
            }

            if (!isFree(slots, i))
                runs[numRuns++] = {bitsOf(slots[i]), 1};
            else if (numRuns == 0)
                ++foreign;
            else
                ++runs[numRuns - 1].length;
        }

        if (!newPut)
        {
            newRun = numRuns;
            runs[numRuns++] = {bitsOf(text), 0};
        }

        jassert(numRuns == runs.size());

        // Names in rising order get half the room after the new one, falling
        // ones before it, where the next ones go.
        const int size = end - begin;
        const int count = static_cast<int>(numRuns);
        size_t roomRun = numRuns;

        if (flow == Flow::rising)
            roomRun = std::min(newRun + 1, numRuns - 1);
        else if (flow == Flow::falling)
            roomRun = newRun > 0 ? newRun - 1 : 0;

        const int extra = roomRun < numRuns ? (size - count) / 2 : 0;

        // run j ends at slot begin + (j + 1) * (size - extra) / count, and
        // after the room run extra more, stepped without a division
        const int step = (size - extra) / count;
        const int carry = (size - extra) % count;
        int remainder = 0;
        int start = begin;

        for (size_t j = 0; j < numRuns; ++j)
        {
            auto& run = runs[j];
            int next = start + step + (j == roomRun ? extra : 0);
            remainder += carry;

            if (remainder >= count)
            {
                remainder -= count;
                ++next;
            }

            for (int k = start; k < next; ++k)
                setBits(slots[k], run.text);

            run.length = next - start - run.length;
            start = next;
        }

        if (foreign > 0)
            countLess(bitsOf(slots[begin - 1]), foreign);

        for (const auto& run : runs)
        {
            if (run.length > 0)
                countMore(run.text, run.length);
            else if (run.length < 0)
                countLess(run.text, -run.length);
        }

        slotsMoved += static_cast<std::uint64_t>(size);

        // the room of the large stretches, rarely spread, is given back
        if (runs.capacity() > keptRuns)
            std::vector<Run>().swap(runs);
    }

    /** True when something outside the pool holds the text whose run of
        slots is that long. */
    bool isHeld(const juce::String& s, int runLength) const noexcept
    {
        const int own = placedTexts.contains(bitsOf(s)) ? 1 : 0;
        return s.getReferenceCount() > runLength + own;
    }

    /** The end of the run of slots of one text that starts at slot i, in
        the first numSlots. */
    int runEnd(int i, int numSlots) const noexcept
    {
        const auto* slots = layout.strings.data();
        int j = i + 1;

        while (j < numSlots && bitsOf(slots[j]) == bitsOf(slots[i]))
            ++j;

        return j;
    }

    /** Makes the array anew, in place, of the texts held from outside the
        pool and the new one (if any) before slot at, at the spread's density
        where the array can grow to it. */
    void rebuild(const juce::String* text, int at)
    {
        auto& strings = layout.strings;
        const int numSlots = strings.size();
        std::int64_t numKept = text != nullptr ? 1 : 0;

        for (int i = 0; i < numSlots;)
        {
            const int j = runEnd(i, numSlots);
            numKept += isHeld(strings.getReference(i), j - i) ? 1 : 0;
            i = j;
        }

        slotsRebuilt += static_cast<std::uint64_t>(numSlots);

        auto size = std::max<std::int64_t>(leafSize, static_cast<std::int64_t>(numKept / spreadDensity) + 1);

        if (size > numSlots && !reserveSlots(strings, size))
        {
            // In place when the array cannot grow, as long as that leaves
            // room for puts in proportion to its size before the next pass
            // (a pass per put would make the last ones quadratic); a pass
            // that only collects always stays in place.
            if (text != nullptr && numKept > static_cast<std::int64_t>((rootDensity - 0.125) * numSlots))
                throw std::bad_alloc();

            size = numSlots;
        }

        if (size > numSlots)
            strings.resize(static_cast<int>(size)); // within the room reserved

        auto* slots = strings.data();

        // One slot of each text kept, to the front; the counts of the copies
        // and of the texts let go are taken off.
        int count = 0;
        int numBefore = 0;

        for (int i = 0; i < numSlots;)
        {
            const int j = runEnd(i, numSlots);
            const auto bits = bitsOf(slots[i]);

            if (isHeld(slots[i], j - i))
            {
                numBefore += i < at ? 1 : 0;
                setBits(slots[count++], bits);
                countLess(bits, j - i - 1);
            }
            else
            {
                countLess(bits, j - i);
            }

            i = j;
        }

        if (text != nullptr)
        {
            moveSlots(slots + numBefore + 1, slots + numBefore, count - numBefore);
            setBits(slots[numBefore], bitsOf(*text));
            ++count;
        }

        // from the last, so that none is overwritten before it moves
        const auto newSize = static_cast<int>(size);
        int next = newSize;

        for (int e = count - 1; e >= 0; --e)
        {
            const int target = static_cast<int>(static_cast<std::int64_t>(e) * size / count);
            const auto bits = bitsOf(slots[e]);
            const bool isNew = text != nullptr && e == numBefore;

            for (int k = target; k < next; ++k)
                setBits(slots[k], bits);

            countMore(bits, next - target - (isNew ? 0 : 1));
            next = target;
        }

        // what lies past the texts holds no count
        const int numFilled = count > 0 ? newSize : 0;

        for (int k = numFilled; k < strings.size(); ++k)
            setBits(slots[k], emptyBits());

        // The toolkit's own shrinking would move the slots into a smaller
        // block, and on with a null one when it is refused: the block stays.
        layoutOf(strings).numUsed = numFilled;

        slotsMoved += static_cast<std::uint64_t>(numSlots + numFilled);
        placedTexts.dropUnheld();
        lastCollection = juce::Time::getApproximateMillisecondCounter();
        layout.lastGarbageCollectionTime = lastCollection;
    }

    struct Run
    {
        Bits text;
        int length;
    };

    static constexpr size_t keptRuns = 1u << 16;
    // slots a leaf's collection may look at, over all, for each put
    static constexpr std::uint64_t scannedPerPut = 8;
    // a shift of more slots gathers the leaf's room at the place instead
    static constexpr int gatheredFrom = 8;

    PoolLayout& layout;
    PlacedTexts placedTexts;
    std::vector<Run> spreadRuns;
    std::vector<std::pair<int, int>> deadBlocks;
    std::uint64_t numPuts = 0;
    // the text put last, by its bits alone (never read through), and where
    // the one being put goes from it
    Bits lastPlaced = nullptr;

    enum class Flow
    {
        none,
        rising,
        falling
    };

    Flow flow = Flow::none;
    std::uint64_t slotsScanned = 0;
    std::uint64_t slotsMoved = 0;
    std::uint64_t slotsRebuilt = 0;
    juce::uint32 lastCollection;
};

} // namespace name_pool_helpers

juce::Identifier NamePool::get(const juce::String& text)
{
    if (text.isEmpty())
        return {};

    if (auto* pool = name_pool_helpers::Pool::get())
        return pool->find(text);

    return juce::Identifier(text);
}

void NamePool::collectGarbage()
{
    if (auto* pool = name_pool_helpers::Pool::get())
        pool->collectGarbage();
    else
        juce::StringPool::getGlobalPool().garbageCollect();
}

NamePool::Statistics NamePool::getStatistics()
{
    if (auto* pool = name_pool_helpers::Pool::get())
        return pool->getStatistics();

    return {};
}

bool NamePool::isActive()
{
    return name_pool_helpers::Pool::get() != nullptr;
}

} // namespace runa
