#include "core/valuetree/BinaryTreeReader.h"

#include "core/util/ArrayRoom.h"
#include "core/util/NamePool.h"
#include "core/valuetree/DeepTree.h"

#include <juce_data_structures/juce_data_structures.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace runa::valuetree
{

namespace
{

// Markers of juce::var's binary form.
enum VarMarker
{
    intMarker = 1,
    boolTrueMarker = 2,
    boolFalseMarker = 3,
    doubleMarker = 4,
    stringMarker = 5,
    int64Marker = 6,
    arrayMarker = 7,
    binaryMarker = 8,
    undefinedMarker = 9
};

struct Corrupt
{
};

struct TooDeep
{
};

// deeper trees are not built by appending finished children
constexpr int shallowDepth = DeepTree::shallowDepth;

class TreeParser
{
public:
    TreeParser(const std::uint8_t* data, std::size_t size) : start(data), pos(data), end(data + size) {}

    juce::ValueTree readDocument()
    {
        // A shallow document is built as it is read. Appending a finished
        // child tells every node below it, so a deep one would cost the sum
        // of its nodes' depths: it is checked whole and built by the
        // toolkit's reader of this form, which puts each child in place
        // without a message, where that makes the same tree (no tree repeats
        // a property name, no value is undefined, which it reads as void).
        // Its names are pooled by then.
        try
        {
            auto tree = readTree(1);
            check(pos == end);
            return tree;
        }
        catch (const TooDeep&)
        {
        }

        pos = start;
        arrayBytes = largestArrayBytes = 0;
        checkTree(1);
        check(pos == end);

        if (toolkitReadsTheSame)
        {
            // The toolkit grows its arrays unchecked: the blocks they end in
            // and the largest one's growth are asked for first.
            if (!ArrayRoom::canReserve(arrayBytes + largestArrayBytes))
                throw std::bad_alloc();

            juce::MemoryInputStream in(start, static_cast<std::size_t>(end - start), false);
            return juce::ValueTree::readFromStream(in);
        }

        pos = start;
        buildDeep = true;
        auto tree = readTree(1);
        check(pos == end);
        return tree;
    }

private:
    const std::uint8_t* const start;
    const std::uint8_t* pos;
    const std::uint8_t* end;
    std::unordered_set<std::string_view> distinctNames;
    std::vector<juce::Identifier> pooledNames; // held until the tree is read
    std::unordered_set<const void*> namesOfTree;
    bool toolkitReadsTheSame = true;
    bool buildDeep = false;
    std::uint64_t arrayBytes = 0;        // the blocks of the checked document's arrays
    std::uint64_t largestArrayBytes = 0; // and the largest of them

    static void check(bool condition)
    {
        if (!condition)
            throw Corrupt();
    }

    std::size_t bytesLeft() const noexcept { return static_cast<std::size_t>(end - pos); }

    std::uint8_t readByte()
    {
        check(pos < end);
        return *pos++;
    }

    std::uint64_t readLittleEndian(int numBytes)
    {
        check(bytesLeft() >= static_cast<std::size_t>(numBytes));
        std::uint64_t value = 0;

        for (int i = 0; i < numBytes; ++i)
            value |= static_cast<std::uint64_t>(pos[i]) << (8 * i);

        pos += numBytes;
        return value;
    }

    // A count or size as OutputStream::writeCompressedInt writes it; never negative, never more than the bytes left.
    std::size_t readCount()
    {
        auto sizeByte = readByte();

        if (sizeByte == 0)
            return 0;

        auto numBytes = sizeByte & 0x7f;
        check((sizeByte & 0x80) == 0 && numBytes <= 4);
        auto value = readLittleEndian(numBytes);
        check(value <= 0x7fffffffu && value <= bytesLeft());
        return static_cast<std::size_t>(value);
    }

    // Shortest-form UTF-8 of code points up to U+10FFFF, as JUCE's writer makes it. juce::String keeps other
    // bytes as they are but compares them by what they decode to, so e.g. an overlong "@" would pass for "@".
    static bool isWellFormedUtf8(const std::uint8_t* text, const std::uint8_t* textEnd)
    {
        while (text < textEnd)
        {
            auto lead = *text++;

            if (lead < 0x80)
                continue;

            int numExtra = lead >= 0xf0 ? 3 : (lead >= 0xe0 ? 2 : 1);

            if (lead < 0xc2 || lead > 0xf4 || textEnd - text < numExtra)
                return false;

            std::uint32_t codePoint = lead & (0x3f >> numExtra);

            for (int i = 0; i < numExtra; ++i)
            {
                if ((text[i] & 0xc0) != 0x80)
                    return false;

                codePoint = (codePoint << 6) | (text[i] & 0x3f);
            }

            static const std::uint32_t smallest[] = {0, 0x80, 0x800, 0x10000};

            if (codePoint < smallest[numExtra] || codePoint > 0x10ffff)
                return false;

            text += numExtra;
        }

        return true;
    }

    static juce::String makeText(const std::uint8_t* start, const std::uint8_t* zero)
    {
        check(isWellFormedUtf8(start, zero));
        return juce::String(juce::CharPointer_UTF8(reinterpret_cast<const char*>(start)),
                            juce::CharPointer_UTF8(reinterpret_cast<const char*>(zero)));
    }

    // Text up to a zero byte that must lie inside the data.
    juce::String readString()
    {
        auto* zero = static_cast<const std::uint8_t*>(std::memchr(pos, 0, bytesLeft()));
        check(zero != nullptr);
        auto text = makeText(pos, zero);
        pos = zero + 1;
        return text;
    }

    // A type or property name, counted among the document's distinct names and pooled at a cost that does
    // not grow with the pool.
    juce::Identifier readName()
    {
        const auto* nameStart = pos;
        auto text = readString();
        check(text.isNotEmpty());

        const bool isNew =
            distinctNames
                .emplace(reinterpret_cast<const char*>(nameStart), static_cast<std::size_t>(pos - 1 - nameStart))
                .second;

        if (isNew)
            check(distinctNames.size() <= static_cast<std::size_t>(BinaryTreeReader::maxDistinctNames));

        auto name = NamePool::get(text);

        if (isNew)
            pooledNames.push_back(name);

        return name;
    }

    // readTree's checks without the tree, noting whether the toolkit's reader makes the same one
    void checkTree(int depth)
    {
        check(depth <= BinaryTreeReader::maxDepth);

        readName();
        auto numProperties = readCount();
        check(numProperties <= static_cast<std::size_t>(BinaryTreeReader::maxPropertiesPerTree));
        namesOfTree.clear();

        for (; numProperties > 0; --numProperties)
        {
            const auto id = readName();
            toolkitReadsTheSame = namesOfTree.insert(id.getCharPointer().getAddress()).second && toolkitReadsTheSame;
            readVar(1);
        }

        const auto numChildren = readCount();
        countArray(numChildren, sizeof(void*));

        for (auto n = numChildren; n > 0; --n)
            checkTree(depth + 1);
    }

    // the block the toolkit's array of that many elements ends in
    void countArray(std::size_t numElements, std::size_t elementSize)
    {
        if (numElements == 0)
            return;

        const auto bytes =
            static_cast<std::uint64_t>(ArrayRoom::grownCapacity(static_cast<std::int64_t>(numElements))) * elementSize;
        arrayBytes += bytes;
        largestArrayBytes = std::max(largestArrayBytes, bytes);
    }

    juce::ValueTree readTree(int depth)
    {
        check(depth <= BinaryTreeReader::maxDepth);

        if (depth > shallowDepth && !buildDeep)
            throw TooDeep();

        juce::ValueTree tree{readName()};
        auto numProperties = readCount();
        check(numProperties <= static_cast<std::size_t>(BinaryTreeReader::maxPropertiesPerTree));

        for (; numProperties > 0; --numProperties)
        {
            const auto id = readName();
            auto value = readVar(1);

            // the last of a repeated name wins; removed first, since the toolkit's
            // comparison of two empty binary values passes null to memcmp
            tree.removeProperty(id, nullptr);
            tree.setProperty(id, value, nullptr);
        }

        // each child is read before it is added: a count is never reserved
        ArrayRoom room(sizeof(void*));

        for (auto numChildren = readCount(); numChildren > 0; --numChildren)
        {
            auto child = readTree(depth + 1);
            room.beforeAdd(tree.getNumChildren());
            tree.appendChild(child, nullptr);
        }

        return tree;
    }

    juce::var readVar(int depth)
    {
        check(depth <= BinaryTreeReader::maxDepth);

        auto numBytes = readCount();

        if (numBytes == 0)
            return {};

        auto marker = readByte();
        auto payloadSize = numBytes - 1;
        auto* payloadEnd = pos + payloadSize;

        switch (marker)
        {
        case intMarker:
            check(payloadSize == 4);
            return static_cast<int>(static_cast<std::uint32_t>(readLittleEndian(4)));
        case int64Marker:
            check(payloadSize == 8);
            return static_cast<juce::int64>(readLittleEndian(8));
        case doubleMarker:
        {
            check(payloadSize == 8);
            auto bits = readLittleEndian(8);
            double value;
            std::memcpy(&value, &bits, sizeof(value));
            return value;
        }
        case boolTrueMarker:
        case boolFalseMarker:
            check(payloadSize == 0);
            return marker == boolTrueMarker;
        case undefinedMarker:
            check(payloadSize == 0);
            toolkitReadsTheSame = false;
            return juce::var::undefined();
        case stringMarker:
        {
            // The zero byte ends the payload; juce::String never holds one inside.
            check(payloadSize > 0 && std::memchr(pos, 0, payloadSize) == payloadEnd - 1);
            auto text = makeText(pos, payloadEnd - 1);
            pos = payloadEnd;
            return text;
        }
        case binaryMarker:
        {
            juce::MemoryBlock block(pos, payloadSize);
            pos = payloadEnd;
            return block;
        }
        case arrayMarker:
        {
            // The elements must fill the payload exactly.
            auto* outerEnd = end;
            end = payloadEnd;

            // Nothing is reserved for the count: nested arrays would each ask
            // for the bytes left, the same bytes counted at every level.
            juce::Array<juce::var> elements;
            ArrayRoom room(sizeof(juce::var));
            auto numElements = readCount();

            for (; numElements > 0; --numElements)
            {
                auto element = readVar(depth + 1);
                room.beforeAdd(elements.size());
                elements.add(std::move(element));
            }

            check(pos == end);
            countArray(static_cast<std::size_t>(elements.size()), sizeof(juce::var));
            end = outerEnd;
            return elements;
        }
        default:
            throw Corrupt();
        }
    }
};

} // namespace

juce::ValueTree BinaryTreeReader::read(const void* data, std::size_t numBytes)
{
    if (data == nullptr || numBytes == 0)
        return {};

    try
    {
        return TreeParser(static_cast<const std::uint8_t*>(data), numBytes).readDocument();
    }
    catch (const Corrupt&)
    {
        return {};
    }
    catch (const std::bad_alloc&)
    {
        // no room for a name in the pool or for the tree
        return {};
    }
}

} // namespace runa::valuetree
