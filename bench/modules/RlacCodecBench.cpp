// RLAC against libFLAC (levels 5 and 8, 16 bits) on the same stereo audio at
// 44.1 kHz: instrument notes rendered by fluidsynth, full-scale noise and
// silence. Each row encodes or decodes the whole signal; "ratio" is the
// compressed size over the 16-bit size and bytes_per_second counts 16-bit
// audio (4 bytes a frame).
//
//   build/bench/modules/runa_rlac_codec_bench

#include "bench/BenchMain.h"
#include "modules/sampler/RunaLosslessAudioFormat.h"
#include "tools/InstrumentNotes.h"

#include <FLAC/stream_decoder.h>
#include <FLAC/stream_encoder.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{

constexpr int sampleRate = 44100;

enum Signal
{
    notes,
    noise,
    silence
};

const juce::AudioBuffer<float>& getSignal(int which)
{
    static const auto signals = []
    {
        std::vector<juce::AudioBuffer<float>> s;
        s.push_back(runa::InstrumentNotes::get());

        const int frames = std::max(s[0].getNumSamples(), 10 * sampleRate);
        juce::AudioBuffer<float> n(2, frames), quiet(2, frames);
        juce::Random rng(1);
        quiet.clear();

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < frames; ++i)
                n.setSample(c, i, rng.nextFloat() * 2.0f - 1.0f);

        s.push_back(std::move(n));
        s.push_back(std::move(quiet));
        return s;
    }();

    return signals[static_cast<size_t>(which)];
}

/** The signal as interleaved 16-bit values in 32-bit ints, as libFLAC takes them. */
std::vector<FLAC__int32> interleaved(const juce::AudioBuffer<float>& b)
{
    std::vector<FLAC__int32> v(static_cast<size_t>(2 * b.getNumSamples()));

    for (int i = 0; i < b.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            v[static_cast<size_t>(2 * i + c)] = juce::roundToInt(
                juce::jlimit(-32767.0, 32767.0, 32767.0 * static_cast<double>(b.getSample(c % b.getNumChannels(), i))));

    return v;
}

double rawBytes(const juce::AudioBuffer<float>& b)
{
    return 4.0 * b.getNumSamples();
}

juce::MemoryBlock encodeRlac(const juce::AudioBuffer<float>& signal)
{
    runa::RunaLosslessAudioFormat format;
    juce::MemoryBlock data;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        format.createWriterFor(new juce::MemoryOutputStream(data, false), sampleRate, 2, 16, {}, 0));
    writer->writeFromAudioSampleBuffer(signal, 0, signal.getNumSamples());
    writer.reset();
    return data;
}

std::vector<FLAC__byte> encodeFlac(const std::vector<FLAC__int32>& samples, int level)
{
    std::vector<FLAC__byte> out;
    auto* encoder = FLAC__stream_encoder_new();
    FLAC__stream_encoder_set_channels(encoder, 2);
    FLAC__stream_encoder_set_bits_per_sample(encoder, 16);
    FLAC__stream_encoder_set_sample_rate(encoder, sampleRate);
    FLAC__stream_encoder_set_compression_level(encoder, static_cast<unsigned>(level));

    const auto write =
        [](const FLAC__StreamEncoder*, const FLAC__byte buffer[], size_t bytes, uint32_t, uint32_t, void* client)
    {
        auto& o = *static_cast<std::vector<FLAC__byte>*>(client);
        o.insert(o.end(), buffer, buffer + bytes);
        return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
    };

    FLAC__stream_encoder_init_stream(encoder, write, nullptr, nullptr, nullptr, &out);
    FLAC__stream_encoder_process_interleaved(encoder, samples.data(), static_cast<unsigned>(samples.size() / 2));
    FLAC__stream_encoder_finish(encoder);
    FLAC__stream_encoder_delete(encoder);
    return out;
}

struct FlacSource
{
    const std::vector<FLAC__byte>* data;
    size_t position = 0;
    std::vector<int16_t>* decoded;
};

void decodeFlac(const std::vector<FLAC__byte>& data, std::vector<int16_t>& decoded)
{
    decoded.clear();
    FlacSource source{&data, 0, &decoded};
    auto* decoder = FLAC__stream_decoder_new();

    const auto read = [](const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* client)
    {
        auto& s = *static_cast<FlacSource*>(client);
        *bytes = std::min(*bytes, s.data->size() - s.position);
        std::memcpy(buffer, s.data->data() + s.position, *bytes);
        s.position += *bytes;
        return *bytes > 0 ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    };

    const auto write =
        [](const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const channels[], void* client)
    {
        auto& out = *static_cast<FlacSource*>(client)->decoded;

        for (unsigned i = 0; i < frame->header.blocksize; ++i)
            for (unsigned c = 0; c < frame->header.channels; ++c)
                out.push_back(static_cast<int16_t>(channels[c][i]));

        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    };

    const auto error = [](const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {};

    FLAC__stream_decoder_init_stream(decoder, read, nullptr, nullptr, nullptr, nullptr, write, nullptr, error, &source);
    FLAC__stream_decoder_process_until_end_of_stream(decoder);
    FLAC__stream_decoder_finish(decoder);
    FLAC__stream_decoder_delete(decoder);
}

void report(benchmark::State& state, double compressedBytes, const juce::AudioBuffer<float>& signal)
{
    if (signal.getNumSamples() == 0)
    {
        state.SkipWithError("fluidsynth did not render the instrument notes");
        return;
    }

    state.counters["ratio"] = compressedBytes / rawBytes(signal);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * rawBytes(signal)));
}

void rlacEncode(benchmark::State& state)
{
    const auto& signal = getSignal(static_cast<int>(state.range(0)));
    size_t bytes = 0;

    for (auto _ : state)
    {
        auto data = encodeRlac(signal);
        bytes = data.getSize();
        benchmark::DoNotOptimize(data.getData());
    }

    report(state, static_cast<double>(bytes), signal);
}

/** Decoding to floats (the reader's default) or to 16-bit values (what the
    streaming sampler keeps). */
void rlacDecode(benchmark::State& state)
{
    const auto& signal = getSignal(static_cast<int>(state.range(0)));
    const bool toInt16 = state.range(1) != 0;
    const auto data = encodeRlac(signal);
    runa::RunaLosslessAudioFormat format;
    juce::AudioBuffer<float> out(2, signal.getNumSamples());

    for (auto _ : state)
    {
        std::unique_ptr<juce::AudioFormatReader> reader(
            format.createReaderFor(new juce::MemoryInputStream(data, false), true));

        if (toInt16)
        {
            dynamic_cast<runa::RunaLosslessAudioFormatReader&>(*reader).setTargetDataFormat(
                runa::rlac::TargetFormat::int16);
            int* channels[2] = {reinterpret_cast<int*>(out.getWritePointer(0)),
                                reinterpret_cast<int*>(out.getWritePointer(1))};
            reader->readSamples(channels, 2, 0, 0, signal.getNumSamples());
        }
        else
        {
            reader->read(&out, 0, signal.getNumSamples(), 0, true, true);
        }

        benchmark::DoNotOptimize(out.getReadPointer(0));
    }

    report(state, static_cast<double>(data.getSize()), signal);
}

void flacEncode(benchmark::State& state)
{
    const auto& signal = getSignal(static_cast<int>(state.range(0)));
    const auto samples = interleaved(signal);
    size_t bytes = 0;

    for (auto _ : state)
    {
        auto data = encodeFlac(samples, static_cast<int>(state.range(1)));
        bytes = data.size();
        benchmark::DoNotOptimize(data.data());
    }

    report(state, static_cast<double>(bytes), signal);
}

void flacDecode(benchmark::State& state)
{
    const auto& signal = getSignal(static_cast<int>(state.range(0)));
    const auto data = encodeFlac(interleaved(signal), static_cast<int>(state.range(1)));
    std::vector<int16_t> decoded;
    decoded.reserve(static_cast<size_t>(2 * signal.getNumSamples()));

    for (auto _ : state)
    {
        decodeFlac(data, decoded);
        benchmark::DoNotOptimize(decoded.data());
    }

    report(state, static_cast<double>(data.size()), signal);
}

void signals(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"signal"})->Arg(notes)->Arg(noise)->Arg(silence)->Unit(benchmark::kMillisecond);
}

void signalsAndOption(benchmark::internal::Benchmark* b, const char* option, std::initializer_list<int> values)
{
    b->ArgNames({"signal", option})->Unit(benchmark::kMillisecond);

    for (int s : {notes, noise, silence})
        for (int v : values)
            b->Args({s, v});
}

BENCHMARK(rlacEncode)->Apply(signals);
BENCHMARK(rlacDecode)->Apply([](auto* b) { signalsAndOption(b, "int16", {0, 1}); });
BENCHMARK(flacEncode)->Apply([](auto* b) { signalsAndOption(b, "level", {5, 8}); });
BENCHMARK(flacDecode)->Apply([](auto* b) { signalsAndOption(b, "level", {5, 8}); });

} // namespace

int main(int argc, char** argv)
{
    return runa::BenchMain::run(argc, argv);
}
