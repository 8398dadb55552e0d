/*
 * Loads a bank of looped 16-bit stereo recordings from a file or from memory and prepares a table
 * that answers which recording to play for a note and layer. Both entry points wrap their bytes in
 * a small source class and hand it to the same parse(), which checks each field before using it
 * and ends with buildMap(). The table holds pointers into entries, so the two must change
 * together: entries may not be resized after buildMap() without rebuilding or clearing the table.
 * A load that fails while parsing leaves the bank empty, never half filled.
 */
#include "product/violin/Bank.h"

#include "product/violin/BankLoader.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <sys/types.h>

namespace quarnorvel
{

namespace
{

// The counter is atomic, so banks constructed on different threads still get different numbers.
// The first is 1.
std::uint64_t nextSerial() noexcept
{
    static std::atomic<std::uint64_t> counter{0};
    return ++counter;
}

// Looks at which byte of a 16-bit 1 comes first in memory.
bool hostIsLittleEndian() noexcept
{
    const std::uint16_t one = 1;
    unsigned char first = 0;
    std::memcpy(&first, &one, 1);
    return first == 1;
}

// Assembles the bytes by shifts, lowest first, so the result doesn't depend on the host's byte
// order: 10 27 00 00 gives 10000. Copying the bits keeps negative values: FF FF FF FF gives -1.
std::int32_t decodeInt32(const unsigned char* b) noexcept
{
    const std::uint32_t u = static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
                            (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
    std::int32_t v;
    std::memcpy(&v, &u, sizeof(v));
    return v;
}

// The same byte order, with the bits taken as an IEEE float: 00 00 80 3F gives 1.0.
float decodeFloat32(const unsigned char* b) noexcept
{
    const std::uint32_t u = static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
                            (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
    float v;
    std::memcpy(&v, &u, sizeof(v));
    return v;
}

/** Bytes of an open file; knows how many are left. */
class FileSource
{
public:
    // Measures the file by seeking to its end and back. If any step fails, as it does on a pipe,
    // sized stays false and the caller gives up. The file is borrowed; Bank::read() closes it.
    explicit FileSource(std::FILE* f) : file(f)
    {
        if (fseeko(file, 0, SEEK_END) == 0)
        {
            const off_t end = ftello(file);

            if (end >= 0 && fseeko(file, 0, SEEK_SET) == 0)
            {
                total = static_cast<std::uint64_t>(end);
                sized = true;
            }
        }
    }

    bool isValid() const noexcept { return sized; }

    std::size_t read(void* destination, std::size_t numBytes) noexcept
    {
        const auto got = std::fread(destination, 1, numBytes, file);
        position += got;
        return got;
    }

    // If the file grows after it was measured, position can pass total, and the unsigned
    // difference would wrap to a huge number without this test.
    std::uint64_t remaining() const noexcept { return position < total ? total - position : 0; }

private:
    std::FILE* file;
    std::uint64_t total = 0;
    std::uint64_t position = 0;
    bool sized = false;
};

class MemorySource
{
public:
    // A null pointer counts as empty whatever size says, so parse() fails at the header. The bytes
    // are not copied and must stay in place during the call.
    MemorySource(const void* d, std::size_t s) : data(static_cast<const unsigned char*>(d)), size(d != nullptr ? s : 0)
    {
    }

    std::size_t read(void* destination, std::size_t numBytes) noexcept
    {
        // position never exceeds size, so the subtraction can't wrap. A short result tells parse()
        // that the data ran out.
        const std::size_t n = numBytes < size - position ? numBytes : size - position;

        if (n > 0)
            std::memcpy(destination, data + position, n);

        position += n;
        return n;
    }

    std::uint64_t remaining() const noexcept { return size - position; }

private:
    const unsigned char* data;
    std::size_t size;
    std::size_t position = 0;
};

} // namespace

Bank::Bank() : serial(nextSerial()) {}

// The table is emptied along with the entries because its pointers would otherwise dangle.
void Bank::clearContent() noexcept
{
    entries.clear();
    entries.shrink_to_fit();

    for (auto& row : map)
        row.fill(nullptr);
}

bool Bank::read(const std::string& utf8Path, const std::atomic<bool>* abandon)
{
    std::FILE* f = openFileUtf8(utf8Path.c_str(), "rb");

    // A file that can't be opened leaves the present content alone; any failure after this point
    // empties the bank.
    if (f == nullptr)
        return false;

    bool ok = false;

    // Catching the failed allocation here makes sure that the file is closed and the partial
    // content dropped.
    try
    {
        FileSource source(f);
        ok = source.isValid() && parse(source, abandon);
    }
    catch (const std::bad_alloc&)
    {
        ok = false;
    }

    std::fclose(f);

    if (!ok)
        clearContent();

    return ok;
}

bool Bank::readFromMemory(const void* data, std::size_t size)
{
    bool ok = false;

    try
    {
        MemorySource source(data, size);
        ok = parse(source, nullptr);
    }
    catch (const std::bad_alloc&)
    {
        ok = false;
    }

    if (!ok)
        clearContent();

    return ok;
}

template <class Source>
bool Bank::parse(Source& source, const std::atomic<bool>* abandon)
{
    unsigned char header[headerSize];

    if (source.read(header, headerSize) != headerSize)
        return false;

    if (std::memcmp(header, "QOB1", 4) != 0)
        return false;

    const std::int32_t count = decodeInt32(header + 4);
    const std::int32_t rate = decodeInt32(header + 8);
    const float gainDb = decodeFloat32(header + 12);

    // A rate of exactly 8000 is refused too. At least one entry is required, and buildMap() relies
    // on that.
    if (count < 1 || count > maxEntries || rate <= 8000)
        return false;

    // Every entry needs its header and at least the shortest recording.
    const std::uint64_t smallestEntry = entryHeaderSize + 4u * static_cast<std::uint64_t>(minLength);

    // Checked before the entries are allocated, so a tiny file with a large count is turned away
    // cheaply. A frame takes 4 bytes: two 16-bit values.
    if (source.remaining() < static_cast<std::uint64_t>(count) * smallestEntry)
        return false;

    // From here until buildMap() or clearContent(), pointers left in the table from an earlier
    // load are invalid, so nothing may look up notes meanwhile.
    entries.assign(static_cast<std::size_t>(count), Entry());

    for (auto& e : entries)
    {
        // Polled once per entry, so abandoning takes effect after the recording being read. It
        // counts as a failed load.
        if (abandon != nullptr && abandon->load())
            return false;

        unsigned char h[entryHeaderSize];

        if (source.read(h, entryHeaderSize) != entryHeaderSize)
            return false;

        e.note = decodeInt32(h);
        e.layer = decodeInt32(h + 4);
        e.tune = static_cast<double>(decodeFloat32(h + 8));
        e.length = decodeInt32(h + 12);
        e.loopStart = decodeInt32(h + 16);
        e.loopEnd = decodeInt32(h + 20);

        if (e.length < minLength || e.length > maxLength)
            return false;

        // buildMap() uses the layer as an array index without testing it again.
        if (e.layer < 0 || e.layer >= numLayers)
            return false;

        if (e.note < 1 || e.note > 127)
            return false;

        // 0 <= loopStart < loopEnd <= length, measured without wrapping.
        const std::int64_t loopStart = e.loopStart;
        const std::int64_t loopEnd = e.loopEnd;

        if (loopStart < 0 || loopEnd > e.length || loopEnd - loopStart < minLoopLength)
            return false;

        const std::size_t numValues = 2u * static_cast<std::size_t>(e.length);
        const std::size_t numBytes = numValues * sizeof(std::int16_t);

        // A truncated file is refused before its claimed samples are sized.
        if (source.remaining() < numBytes)
            return false;

        e.samples.resize(numValues);

        if (source.read(e.samples.data(), numBytes) != numBytes)
            return false;

        // The samples were read straight into 16-bit integers, so a big-endian host has to swap
        // each pair of bytes: 0x3412 becomes 0x1234.
        if (!hostIsLittleEndian())
        {
            for (auto& s : e.samples)
            {
                const auto u = static_cast<std::uint16_t>(s);
                s = static_cast<std::int16_t>(static_cast<std::uint16_t>((u >> 8) | (u << 8)));
            }
        }
    }

    // Set only after every entry has passed. Bytes left over after the last entry are ignored.
    sampleRate = static_cast<double>(rate);
    gain = static_cast<double>(gainDb);
    lowestNote = 127;
    highestNote = 0;

    for (const auto& e : entries)
    {
        if (e.note < lowestNote)
            lowestNote = e.note;

        if (e.note > highestNote)
            highestNote = e.note;
    }

    buildMap();
    return true;
}

void Bank::buildMap() noexcept
{
    bool present[numLayers] = {false, false, false};

    for (const auto& e : entries)
        present[e.layer] = true;

    for (int k = 0; k < numLayers; ++k)
    {
        // Soft falls back to medium then strong, medium to strong then soft,
        // strong to medium then soft.
        int wanted;

        // With at least one entry, the final branch is reached only for the strong layer when soft
        // is the sole layer present, and it picks 0.
        if (present[k])
            wanted = k;
        else if (k < 2 && present[k + 1])
            wanted = k + 1;
        else if (k == 0 && present[2])
            wanted = 2;
        else if (k > 0 && present[k - 1])
            wanted = k - 1;
        else
            wanted = present[0] ? 0 : 1;

        for (int j = 0; j < numNotes; ++j)
        {
            const Entry* best = nullptr;
            int bestScore = 1000;

            for (const auto& e : entries)
            {
                if (e.layer != wanted)
                    continue;

                // Nearest note wins, and at equal distance the higher one: for j = 60, note 62
                // scores 4 and note 58 scores 5, while 59 would beat both with 3. Among duplicates
                // the strict comparison keeps the first in the file.
                const int score = 2 * std::abs(e.note - j) + (e.note < j ? 1 : 0);

                if (score < bestScore)
                {
                    bestScore = score;
                    best = &e;
                }
            }

            // wanted is a layer that has entries, so best is not null here, even for notes far
            // from any recording.
            map[static_cast<std::size_t>(j)][static_cast<std::size_t>(k)] = best;
        }
    }
}

} // namespace quarnorvel
