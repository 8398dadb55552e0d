#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quarnorvel
{

/** One instrument's recordings, read from a ".qob" model-bank file, with the
    map that picks the recording for every MIDI note and dynamic layer.

    File layout (little-endian, packed): "QOB1", int32 entry count (1..999),
    int32 sample rate (> 8000), float32 gain dB, then per entry int32 note
    (1..127), int32 layer (0..2), float32 tune cents, int32 length (17..1322999),
    int32 loop start (>= 0), int32 loop end (<= length, more than 64 after the
    loop start) and 2 x length int16 samples, stereo interleaved. Bytes after
    the last entry are ignored.

    A bank is immutable once it has been handed to the audio thread. */
struct Bank
{
    static constexpr int numNotes = 128;
    static constexpr int numLayers = 3;
    static constexpr int maxEntries = 999;
    static constexpr int minLength = 17;
    static constexpr int maxLength = 1322999;
    static constexpr int minLoopLength = 65;
    static constexpr std::size_t headerSize = 16;
    static constexpr std::size_t entryHeaderSize = 24;

    struct Entry
    {
        std::int32_t note = 60;
        std::int32_t layer = 0;
        double tune = 0.0; ///< cents
        std::int32_t length = 0;
        std::int32_t loopStart = 0;
        std::int32_t loopEnd = 0;
        std::vector<std::int16_t> samples; ///< 2 x length, left/right interleaved
    };

    Bank();
    Bank(const Bank&) = delete;
    Bank& operator=(const Bank&) = delete;

    /** Fills this fresh bank from the file at a UTF-8 path. On any failure the
        entries and the map are emptied and false is returned. Claimed sizes
        are checked against the file's real size before anything is sized for
        them, so a broken or hostile header never causes a large allocation.
        When abandon is given and set, the read stops before the next
        recording and fails as well. */
    bool read(const std::string& utf8Path, const std::atomic<bool>* abandon = nullptr);

    /** The same from bytes in memory. */
    bool readFromMemory(const void* data, std::size_t size);

    /** The entry to play for a note (0..127) and layer (0..2); null when
        there is none or the arguments are outside the map. */
    const Entry* getEntry(int note, int layer) const noexcept
    {
        if (note < 0 || note >= numNotes || layer < 0 || layer >= numLayers)
            return nullptr;

        return map[static_cast<std::size_t>(note)][static_cast<std::size_t>(layer)];
    }

    std::vector<Entry> entries;
    double sampleRate = 44100.0;
    double gain = 0.0; ///< dB
    std::int32_t lowestNote = 55;
    std::int32_t highestNote = 100;
    std::array<std::array<const Entry*, numLayers>, numNotes> map{};

    /** Unique for every bank made in this process, so a reader can tell a new
        bank from an old one even when the new one reuses the old address. */
    const std::uint64_t serial;

private:
    /** Fills the map from the entries (the layer fallback and the nearest
        recording, the one above winning at equal distance). */
    void buildMap() noexcept;

    template <class Source>
    bool parse(Source& source, const std::atomic<bool>* abandon);

    void clearContent() noexcept;
};

} // namespace quarnorvel
