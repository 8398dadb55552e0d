#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quarnorvel
{

/** Writes ".qob" model banks: fixture banks for the tests and the demo banks
    of the bank maker. Every header field can be set freely, so invalid files
    can be made as well. */
class ModelBankWriter
{
public:
    struct Recording
    {
        std::int32_t note = 60;
        std::int32_t layer = 0;
        float tune = 0.0f; ///< cents
        std::int32_t length = 0;
        std::int32_t loopStart = 0;
        std::int32_t loopEnd = 0;
        std::vector<std::int16_t> samples; ///< stereo interleaved; written as they are
    };

    /** A looped stereo sine of a frequency at a sample rate (loop over the
        whole recording after the first tenth). */
    static Recording sine(int note, int layer, int length, double frequency, double sampleRate, double amplitude = 0.5);

    /** A recording of a constant value, loop from..to; sized to length frames. */
    static Recording constant(int note, int layer, int length, int loopStart, int loopEnd, std::int16_t value = 0);

    /** The file bytes; the count field holds countOverride when it is set,
        else the number of recordings. */
    std::vector<std::uint8_t> toBytes() const;

    /** Writes toBytes() to a file, which shows only once it is whole;
        false on a write failure. */
    bool writeFile(const std::string& path) const;

    std::int32_t sampleRate = 48000;
    float gainDb = 0.0f;
    std::optional<std::int32_t> countOverride;
    char magic[4] = {'Q', 'O', 'B', '1'};
    std::vector<Recording> recordings;
};

} // namespace quarnorvel
