#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace runa::test
{

/** Audio files whose headers claim what their bytes do not hold. */
namespace crafted_audio
{

inline juce::MemoryBlock bytes(std::initializer_list<std::vector<std::uint8_t>> parts)
{
    juce::MemoryBlock block;

    for (const auto& p : parts)
        block.append(p.data(), p.size());

    return block;
}

inline std::vector<std::uint8_t> text(const char* fourCharacters)
{
    return {fourCharacters, fourCharacters + 4};
}

inline std::vector<std::uint8_t> le(std::uint32_t v, int numBytes)
{
    std::vector<std::uint8_t> b;

    for (int i = 0; i < numBytes; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));

    return b;
}

inline std::vector<std::uint8_t> be(std::uint32_t v, int numBytes)
{
    std::vector<std::uint8_t> b;

    for (int i = numBytes; --i >= 0;)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));

    return b;
}

/** 46 bytes: a 16-bit stereo WAV whose data chunk claims 4 GB and holds two bytes. */
inline juce::MemoryBlock wavClaimingGigabytes()
{
    return bytes({text("RIFF"),
                  le(38, 4),
                  text("WAVE"),
                  text("fmt "),
                  le(16, 4),
                  le(1, 2),
                  le(2, 2),
                  le(44100, 4),
                  le(44100 * 4, 4),
                  le(4, 2),
                  le(16, 2),
                  text("data"),
                  le(0xfffffff0u, 4),
                  {0, 0}});
}

/** A WAV of the given channels and frames of 16-bit silence. */
inline juce::MemoryBlock wav(int numChannels, int numFrames)
{
    const auto dataSize = static_cast<std::uint32_t>(numChannels * numFrames * 2);
    return bytes({text("RIFF"), le(36 + dataSize, 4), text("WAVE"), text("fmt "), le(16, 4), le(1, 2),
                  le(static_cast<std::uint32_t>(numChannels), 2), le(44100, 4),
                  le(44100u * static_cast<std::uint32_t>(numChannels) * 2, 4),
                  le(static_cast<std::uint32_t>(numChannels) * 2, 2), le(16, 2), text("data"), le(dataSize, 4),
                  std::vector<std::uint8_t>(dataSize, 0)});
}

/** A mono AIFF of 100 frames with a sample size of 0 bits. */
inline juce::MemoryBlock aiffWithoutSampleSize()
{
    // 44100 Hz as an 80-bit number
    const std::vector<std::uint8_t> rate = {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
    return bytes({text("FORM"), be(4 + 26 + 8 + 208, 4), text("AIFF"), text("COMM"), be(18, 4), be(1, 2), be(100, 4),
                  be(0, 2), rate, text("SSND"), be(208, 4), std::vector<std::uint8_t>(208, 0)});
}

/** A FLAC stream of a few frames of silence whose stream info claims the
    given number of frames (of its 36 bits the toolkit reads 32). */
inline juce::MemoryBlock flacClaimingFrames(std::uint64_t claimedFrames, int numChannels = 1)
{
    juce::MemoryBlock block;

    {
        juce::FlacAudioFormat flac;
        std::unique_ptr<juce::AudioFormatWriter> w(flac.createWriterFor(
            new juce::MemoryOutputStream(block, false), 44100.0, static_cast<unsigned int>(numChannels), 16, {}, 0));
        juce::AudioBuffer<float> silence(numChannels, 16);
        silence.clear();
        w->writeFromAudioSampleBuffer(silence, 0, 16);
    }

    // the 36-bit count starts in the low half of the stream info's 14th byte
    auto* b = static_cast<std::uint8_t*>(block.getData());
    b[8 + 13] = static_cast<std::uint8_t>((b[8 + 13] & 0xf0) | ((claimedFrames >> 32) & 0x0f));

    for (int i = 0; i < 4; ++i)
        b[8 + 14 + i] = static_cast<std::uint8_t>(claimedFrames >> (8 * (3 - i)));

    return block;
}

} // namespace crafted_audio
} // namespace runa::test
