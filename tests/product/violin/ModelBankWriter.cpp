/*
 * Builds model bank bytes in memory and puts them on disk. sine() and constant() make recordings,
 * toBytes() writes the header and then each recording as its fields followed by its samples, and
 * writeFile() stores those bytes under a temporary name before renaming. Nothing is validated on
 * the way, so fields that contradict each other are written as given.
 */
#include "tests/product/violin/ModelBankWriter.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

namespace quarnorvel
{

namespace
{

// Shifting the bits out from the lowest byte gives little endian order on any host. -2 becomes FE
// FF FF FF.
void putInt32(std::vector<std::uint8_t>& out, std::int32_t v)
{
    std::uint32_t u;
    std::memcpy(&u, &v, sizeof(u));

    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>((u >> (8 * i)) & 0xffu));
}

// Stores the float's bit pattern, not a rounded number: 12.25 is 0x41440000 and goes out as 00 00
// 44 41.
void putFloat32(std::vector<std::uint8_t>& out, float v)
{
    std::int32_t i;
    std::memcpy(&i, &v, sizeof(i));
    putInt32(out, i);
}

} // namespace

ModelBankWriter::Recording ModelBankWriter::sine(int note, int layer, int length, double frequency, double sampleRate,
                                                 double amplitude)
{
    Recording r;
    r.note = note;
    r.layer = layer;
    r.length = length;
    r.loopStart = length / 10;
    r.loopEnd = length;
    // A negative length would turn into a huge size when cast, so it gives no samples, while the
    // length field keeps the negative value.
    r.samples.resize(2u * static_cast<std::size_t>(length > 0 ? length : 0));

    for (int i = 0; i < length; ++i)
    {
        const double v = amplitude * std::sin(2.0 * 3.14159265358979323846 * frequency * i / sampleRate);
        // The amplitude must stay within 1 for the value to fit 16 bits; 0.5 peaks at 16384.
        const auto s = static_cast<std::int16_t>(std::lround(v * 32767.0));
        r.samples[2u * static_cast<std::size_t>(i)] = s;
        r.samples[2u * static_cast<std::size_t>(i) + 1] = s;
    }

    return r;
}

ModelBankWriter::Recording ModelBankWriter::constant(int note, int layer, int length, int loopStart, int loopEnd,
                                                     std::int16_t value)
{
    Recording r;
    r.note = note;
    r.layer = layer;
    r.length = length;
    r.loopStart = loopStart;
    r.loopEnd = loopEnd;
    r.samples.assign(2u * static_cast<std::size_t>(length > 0 ? length : 0), value);
    return r;
}

std::vector<std::uint8_t> ModelBankWriter::toBytes() const
{
    std::vector<std::uint8_t> out;
    out.insert(out.end(), magic, magic + 4);
    // The override changes this field alone; the loop below still writes the recordings that are
    // there.
    putInt32(out, countOverride ? *countOverride : static_cast<std::int32_t>(recordings.size()));
    putInt32(out, sampleRate);
    putFloat32(out, gainDb);

    for (const auto& r : recordings)
    {
        putInt32(out, r.note);
        putInt32(out, r.layer);
        putFloat32(out, r.tune);
        putInt32(out, r.length);
        putInt32(out, r.loopStart);
        putInt32(out, r.loopEnd);

        // Writes the samples held, whatever r.length claims. -1234 is 0xFB2E and goes out as 2E
        // FB.
        for (auto s : r.samples)
        {
            const auto u = static_cast<std::uint16_t>(s);
            out.push_back(static_cast<std::uint8_t>(u & 0xffu));
            out.push_back(static_cast<std::uint8_t>(u >> 8));
        }
    }

    return out;
}

bool ModelBankWriter::writeFile(const std::string& path) const
{
    // Written beside the target and renamed over it: tests and tools running
    // side by side make the same banks, and a reader must never find half of
    // one.
    static std::atomic<unsigned> written{0};
    // The process id separates programs and the counter separates calls within one, so two writers
    // never share a part file.
    const auto part = path + ".part-" + std::to_string(::getpid()) + "-" + std::to_string(written++);
    const auto bytes = toBytes();
    std::FILE* f = std::fopen(part.c_str(), "wb");

    if (f == nullptr)
        return false;

    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();

    // fclose comes first so that the file is closed even after a short write, and because buffered
    // data may fail to reach the disk only then. The rename runs only if both succeeded, so a
    // failure leaves the old target in place.
    if (std::fclose(f) != 0 || !ok || std::rename(part.c_str(), path.c_str()) != 0)
    {
        std::remove(part.c_str());
        return false;
    }

    return true;
}

} // namespace quarnorvel
