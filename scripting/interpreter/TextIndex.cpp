#include "scripting/interpreter/TextIndex.h"

#include "scripting/interpreter/MemoryGuard.h"
#include "scripting/interpreter/VarKind.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace runa
{

namespace text_index_helpers
{
/** Characters between two kept positions of a text with longer characters. */
constexpr int positionStride = 64;

/** What a thread knows of one long text. */
struct Entry
{
    juce::String text; ///< holds the storage: empty when the entry is free
    const char* bytes = nullptr;
    int numBytes = 0;
    int numChars = -1; ///< -1 until counted
    bool oneBytePerChar = false;
    size_t capacity = 0; ///< bytes known to be allocated (the end mark included), 0 when not known

    /** Byte offsets of every positionStride-th character, as far as walked. */
    std::vector<int> positions;

    /** The last position read. */
    int cursorChar = 0, cursorByte = 0;

    void take(const juce::String& t, int byteCount)
    {
        text = t;
        bytes = t.toRawUTF8();
        numBytes = byteCount;
        numChars = -1;
        capacity = 0;
        forgetPositions();

        // one pass the compiler can vectorise
        unsigned char highBits = 0;

        for (int i = 0; i < byteCount; ++i)
            highBits |= static_cast<unsigned char>(bytes[i]);

        oneBytePerChar = highBits < 0x80;
    }

    void forgetPositions()
    {
        positions.clear();
        cursorChar = cursorByte = 0;
    }

    void release() noexcept
    {
        text = juce::String();
        bytes = nullptr;
        positions = {};
    }

    int countChars()
    {
        if (numChars < 0)
            numChars = oneBytePerChar ? numBytes : text.length();

        return numChars;
    }

    /** The byte offset of the character at an index below the count: the
        toolkit's own steps from the nearest position known before it. */
    int byteOffsetOf(int index)
    {
        if (oneBytePerChar)
            return index;

        if (positions.empty())
            positions.push_back(0);

        int fromChar = cursorChar, fromByte = cursorByte;

        if (index < cursorChar || index - cursorChar >= positionStride)
        {
            const int known = juce::jmin(index / positionStride, static_cast<int>(positions.size()) - 1);
            fromChar = known * positionStride;
            fromByte = positions[static_cast<size_t>(known)];
        }

        walk(fromChar, fromByte, [index](int c, const char*) { return c < index; });
        return cursorByte;
    }

    /** The index of the character that starts at a byte offset: counted
        from the nearest position known before it. */
    int charIndexOf(int byteOffset)
    {
        if (oneBytePerChar)
            return byteOffset;

        if (positions.empty())
            positions.push_back(0);

        const auto after = std::upper_bound(positions.begin(), positions.end(), byteOffset);
        const auto known = static_cast<int>(after - positions.begin()) - 1;
        int fromChar = known * positionStride, fromByte = positions[static_cast<size_t>(known)];

        if (cursorByte <= byteOffset && cursorByte > fromByte)
        {
            fromChar = cursorChar;
            fromByte = cursorByte;
        }

        const auto* target = bytes + byteOffset;
        walk(fromChar, fromByte, [target](int, const char* at) { return at < target; });
        return cursorChar;
    }

    /** Steps along the characters from a known one while the condition
        holds for the index and address reached, keeping every stride's
        position met for the first time, and leaves the cursor where it
        stops. */
    template <typename Condition>
    void walk(int fromChar, int fromByte, Condition goesOn)
    {
        juce::CharPointer_UTF8 p(bytes + fromByte);

        while (goesOn(fromChar, p.getAddress()))
        {
            ++p;
            ++fromChar;

            if (fromChar % positionStride == 0 && fromChar / positionStride == static_cast<int>(positions.size()))
                positions.push_back(static_cast<int>(p.getAddress() - bytes));
        }

        cursorChar = fromChar;
        cursorByte = static_cast<int>(p.getAddress() - bytes);
    }

    std::string_view view() const noexcept { return {bytes, static_cast<size_t>(numBytes)}; }
};

/** What a thread keeps: short texts in a few entries, the oldest given up
    first, and every long text until it is let go of, so that appends to any
    number of long texts in turn (the columns of a table) find what they
    measured. */
struct Cache
{
    // Enough for a table built column by column (cols[j % n] += cell) while
    // its cells are short; a miss costs a walk of fewer than
    // minimumPinnedBytes.
    static constexpr int numShortEntries = 16;

    /** Texts of at least this many bytes are kept until no other value holds them. */
    static constexpr int minimumPinnedBytes = 1024;

    using Pinned = std::unordered_map<const char*, std::unique_ptr<Entry>>;

    Entry* find(const char* bytes) noexcept
    {
        auto* e = findShort(bytes);
        return e != nullptr ? e : findPinned(bytes);
    }

    Entry* findShort(const char* bytes) noexcept
    {
        for (auto& e : shortEntries)
            if (e.bytes == bytes)
                return &e;

        return nullptr;
    }

    /** A free short entry, or the oldest one given up. */
    Entry& makeRoom()
    {
        for (auto& e : shortEntries)
            if (e.bytes == nullptr)
                return e;

        auto& e = shortEntries[next];
        next = (next + 1) % numShortEntries;
        e.release();
        return e;
    }

    Entry* findPinned(const char* bytes) noexcept
    {
        if (pinned.empty())
            return nullptr;

        const auto found = pinned.find(bytes);
        return found != pinned.end() ? found->second.get() : nullptr;
    }

    /** An empty entry for a text of that many bytes at those bytes: a short
        one, or a pinned one made anew or from the node taken out. Throws
        std::bad_alloc when the pinned texts cannot grow. */
    Entry& place(const char* bytes, int numBytes, Pinned::node_type&& node)
    {
        if (numBytes < minimumPinnedBytes)
            return makeRoom();

        if (pinned.size() >= sweepAt)
            sweep();

        if (node.empty())
        {
            auto e = std::make_unique<Entry>();
            auto* made = e.get();
            pinned.insert_or_assign(bytes, std::move(e));
            return *made;
        }

        // No other kept text has these bytes while it is held; an entry
        // left there all the same gives way.
        node.key() = bytes;
        auto* kept = node.mapped().get();

        if (auto result = pinned.insert(std::move(node)); !result.inserted)
            result.position->second = std::move(result.node.mapped());

        return *kept;
    }

    /** Lets go of the pinned texts no other value holds; looked over when
        their number has doubled since, so each costs a constant share. */
    void sweep()
    {
        for (auto i = pinned.begin(); i != pinned.end();)
        {
            if (i->second->text.getReferenceCount() <= 1)
                i = pinned.erase(i);
            else
                ++i;
        }

        sweepAt = juce::jmax(static_cast<size_t>(numShortEntries), 2 * pinned.size());
    }

    void clear() noexcept
    {
        for (auto& e : shortEntries)
            e.release();

        pinned.clear();
        sweepAt = numShortEntries;
    }

    Entry shortEntries[numShortEntries];
    int next = 0;
    Pinned pinned;
    size_t sweepAt = numShortEntries;
};

/** Set once the calling thread made its cache: a thread that never kept a
    text (the audio thread, as a rule) never makes one, which may allocate. */
thread_local bool cacheMade = false;

static Cache& cache()
{
    thread_local Cache c;
    cacheMade = true;
    return c;
}

/** The entry of a string value's text, made when the text is long; null for
    a short text or another value. */
static Entry* entryOf(const juce::var& value)
{
    const char* bytes = VarKind::textOf(value);

    if (bytes == nullptr)
        return nullptr;

    // a short text is never kept
    if (::strnlen(bytes, TextIndex::minimumKeptBytes) < static_cast<size_t>(TextIndex::minimumKeptBytes))
        return nullptr;

    auto& c = cache();

    if (auto* e = c.find(bytes))
        return e;

    const auto text = value.toString();
    const auto numBytes = static_cast<int>(std::strlen(bytes));
    auto& e = c.place(bytes, numBytes, {});
    e.take(text, numBytes);
    return &e;
}
} // namespace text_index_helpers

int TextIndex::length(const juce::var& value)
{
    if (auto* e = text_index_helpers::entryOf(value))
        return e->countChars();

    return value.toString().length();
}

juce::juce_wchar TextIndex::characterAt(const juce::var& value, int index)
{
    if (auto* e = text_index_helpers::entryOf(value))
    {
        if (!juce::isPositiveAndBelow(index, e->countChars()))
            return 0;

        if (e->oneBytePerChar)
            return static_cast<juce::juce_wchar>(static_cast<unsigned char>(e->bytes[index]));

        return *juce::CharPointer_UTF8(e->bytes + e->byteOffsetOf(index));
    }

    const auto text = value.toString();
    return juce::isPositiveAndBelow(index, text.length()) ? text[index] : 0;
}

juce::String TextIndex::substring(const juce::var& value, int start, int end)
{
    auto* e = text_index_helpers::entryOf(value);

    if (e == nullptr)
        return value.toString().substring(start, end);

    start = juce::jmax(0, start);
    const int numChars = e->countChars();

    if (end <= start || start >= numChars)
        return {};

    end = juce::jmin(end, numChars);

    if (start == 0 && end == numChars)
        return e->text;

    const auto* first = e->bytes + e->byteOffsetOf(start);
    const auto* last = e->bytes + e->byteOffsetOf(end);
    return juce::String(juce::CharPointer_UTF8(first), juce::CharPointer_UTF8(last));
}

int TextIndex::indexOf(const juce::var& value, const juce::String& piece)
{
    auto* e = text_index_helpers::entryOf(value);

    if (e == nullptr)
        return value.toString().indexOf(piece);

    if (piece.isEmpty())
        return 0;

    // In UTF-8 the first byte match is the first character match.
    const auto found = e->view().find(piece.toRawUTF8());
    return found == std::string_view::npos ? -1 : e->charIndexOf(static_cast<int>(found));
}

int TextIndex::lastIndexOf(const juce::var& value, const juce::String& piece)
{
    auto* e = text_index_helpers::entryOf(value);

    if (e == nullptr)
        return value.toString().lastIndexOf(piece);

    if (piece.isEmpty())
        return -1;

    const auto found = e->view().rfind(piece.toRawUTF8());
    return found == std::string_view::npos ? -1 : e->charIndexOf(static_cast<int>(found));
}

void TextIndex::append(juce::String& text, const juce::String& piece)
{
    using namespace text_index_helpers;

    const auto* pieceBytes = piece.toRawUTF8();
    const auto pieceSize = std::strlen(pieceBytes);

    if (pieceSize == 0)
        return;

    // What is known of the text, and the index's own reference let go of, so
    // that the caller's may be the only one; only long texts are kept.
    int numBytes = -1, numChars = -1;
    size_t capacity = 0;
    bool oneBytePerChar = false;

    auto takeKnown = [&](Entry& e)
    {
        numBytes = e.numBytes;
        numChars = e.numChars;
        capacity = e.capacity;
        oneBytePerChar = e.oneBytePerChar;
        e.release();
    };

    // A pinned entry let go of is taken back below, or leaves the cache on
    // any other way out (an error, a text another value holds).
    struct PinnedEntry
    {
        PinnedEntry() = default;
        PinnedEntry(const PinnedEntry&) = delete;
        PinnedEntry& operator=(const PinnedEntry&) = delete;

        ~PinnedEntry()
        {
            if (entry != nullptr)
                cache->pinned.erase(key);
        }

        Cache* cache = nullptr;
        Entry* entry = nullptr;
        const char* key = nullptr;
    } pinnedEntry;

    if (::strnlen(text.toRawUTF8(), minimumKeptBytes) >= static_cast<size_t>(minimumKeptBytes))
    {
        auto& c = cache();

        if (auto* e = c.findPinned(text.toRawUTF8()))
        {
            pinnedEntry.cache = &c;
            pinnedEntry.key = text.toRawUTF8();
            pinnedEntry.entry = e;
            takeKnown(*e);
        }
        else if (auto* shortEntry = c.findShort(text.toRawUTF8()))
        {
            takeKnown(*shortEntry);
        }
    }

    const bool known = numBytes >= 0;
    const auto textSize = known ? static_cast<size_t>(numBytes) : std::strlen(text.toRawUTF8());
    const auto newSize = textSize + pieceSize;

    // The allocator is asked only when the storage grows: a text of tens of
    // megabytes appended to in its room costs no system call per append.
    if (newSize > MemoryGuard::maximumTextBytes)
        throw std::bad_alloc();

    if (text.getReferenceCount() != 1 || text.isEmpty())
    {
        if (!MemoryGuard::canHoldText(newSize))
            throw std::bad_alloc();

        text += piece;
        return;
    }

    if (newSize + 1 > capacity)
    {
        // Storage in powers of two keeps a run of appends linear in the final
        // length, and a text the index no longer keeps (its room unknown)
        // finds the room it has without a copy when it asks for its own.
        size_t room = 64;

        while (room < newSize + 1)
            room *= 2;

        const auto reserved = juce::jmin(room - 1, static_cast<size_t>(MemoryGuard::maximumTextBytes));

        if (!MemoryGuard::canHoldText(reserved))
            throw std::bad_alloc();

        text.preallocateBytes(reserved);
        capacity = reserved + 1;
    }

    auto* bytes = const_cast<char*>(text.toRawUTF8());

    // The entry is placed before the text changes: placing it may fail. A
    // pinned text that stayed where it was keeps its entry where it is.
    Entry* e = nullptr;

    if (pinnedEntry.entry != nullptr && pinnedEntry.key == bytes)
    {
        e = std::exchange(pinnedEntry.entry, nullptr);
    }
    else if (newSize >= static_cast<size_t>(minimumKeptBytes))
    {
        auto& c = cache();
        Cache::Pinned::node_type node;

        if (pinnedEntry.entry != nullptr)
        {
            node = c.pinned.extract(pinnedEntry.key);
            pinnedEntry.entry = nullptr;
        }

        e = &c.place(bytes, static_cast<int>(newSize), std::move(node));
    }

    std::memcpy(bytes + textSize, pieceBytes, pieceSize);
    bytes[newSize] = 0;

    if (e == nullptr)
        return;

    if (!known)
    {
        // first met here: measured once
        e->take(text, static_cast<int>(newSize));
    }
    else
    {
        bool pieceOneBytePerChar = true;

        for (size_t i = 0; i < pieceSize; ++i)
            pieceOneBytePerChar = pieceOneBytePerChar && static_cast<unsigned char>(pieceBytes[i]) < 0x80;

        e->text = text;
        e->bytes = bytes;
        e->numBytes = static_cast<int>(newSize);
        e->oneBytePerChar = oneBytePerChar && pieceOneBytePerChar;

        // Counts add up unless the piece starts inside a character.
        const bool startsACharacter = (static_cast<unsigned char>(pieceBytes[0]) & 0xc0) != 0x80;
        e->numChars = numChars >= 0 && startsACharacter ? numChars + piece.length() : -1;

        // the last character before the piece may now reach into it
        e->forgetPositions();
    }

    e->capacity = capacity;
}

void TextIndex::clear() noexcept
{
    if (text_index_helpers::cacheMade)
        text_index_helpers::cache().clear();
}

} // namespace runa
