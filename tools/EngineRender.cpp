// Offline run of the bowed-string engine: reads a mono or stereo audio file
// (or synthesizes a short guitar phrase), runs it through quarnorvel::Engine
// block by block, writes the result as a 32-bit float WAV file and prints the
// 14 display values at the end.
//
//   runa_engine_render [--input in.wav | --phrase] [--output out.wav]
//                      [--banks folder] [--block n] [--rate hz] [--tail s]
//                      [name=value ...] [--set name=value ...]
//
// Settings are given by their table names in their own units, for example
// bw_attack=500 vn_inst=2 room_mix=0.5; values are clamped to the table's
// range (switches and lists are rounded to whole numbers).

#include "product/engine/Engine.h"
#include "product/engine/ParameterTable.h"
#include "product/violin/InstrumentTable.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

using quarnorvel::Engine;
using quarnorvel::ParameterTable;

const char* const displayNames[Engine::numDisplayValues] = {"in_db", "out_db", "note",   "conf",  "dyn",
                                                            "swell", "bank",   "bow_db", "vn_db", "voices",
                                                            "cents", "lo",     "hi",     "inst"};

const char* const bankStateNames[4] = {"NOT FOUND", "LOADING", "READY", "ERROR"};

struct Options
{
    juce::String input;
    juce::String output = "engine_render.wav";
    juce::String banks;
    int blockSize = 512;
    double phraseRate = 48000.0;
    double tailSeconds = 1.5;
    std::vector<std::pair<int, double>> settings;
};

void printUsage()
{
    std::printf("usage: runa_engine_render [--input in.wav | --phrase] [--output out.wav] [--banks folder]\n"
                "                          [--block n] [--rate hz] [--tail seconds] [name=value ...]\n\n"
                "settings (default, range):\n");

    for (const auto& row : ParameterTable::rows)
        std::printf("  %-11s %8g  %g .. %g\n", row.name, row.defaultValue, row.min, row.max);
}

bool parseSetting(const juce::String& text, Options& options)
{
    const auto name = text.upToFirstOccurrenceOf("=", false, false).trim();
    const auto valueText = text.fromFirstOccurrenceOf("=", false, false).trim();
    const int index = ParameterTable::indexOf(name.toRawUTF8());

    if (index < 0 || !text.containsChar('=') || valueText.isEmpty() || !valueText.containsOnly("0123456789.-+eE"))
    {
        std::fprintf(stderr, "error: not a setting: \"%s\" (expected name=value)\n", text.toRawUTF8());
        return false;
    }

    const auto& row = ParameterTable::rows[index];
    double value = valueText.getDoubleValue();

    if (!std::isfinite(value))
    {
        std::fprintf(stderr, "error: \"%s\" is not a number\n", valueText.toRawUTF8());
        return false;
    }

    if (row.mode == ParameterTable::Integer)
        value = std::round(value);

    const double clamped = juce::jlimit(row.min, row.max, value);

    if (clamped != value)
        std::printf("note: %s = %g is outside %g .. %g, using %g\n", row.name, value, row.min, row.max, clamped);

    options.settings.emplace_back(index, clamped);
    return true;
}

bool parseArguments(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg(juce::CharPointer_UTF8(argv[i]));
        auto next = [&](juce::String& target)
        {
            if (i + 1 >= argc)
            {
                std::fprintf(stderr, "error: %s needs a value\n", arg.toRawUTF8());
                return false;
            }

            target = juce::String(juce::CharPointer_UTF8(argv[++i]));
            return true;
        };
        juce::String value;

        if (arg == "--help" || arg == "-h")
        {
            printUsage();
            std::exit(0);
        }
        else if (arg == "--input" || arg == "-i")
        {
            if (!next(options.input))
                return false;
        }
        else if (arg == "--phrase")
        {
            options.input = {};
        }
        else if (arg == "--output" || arg == "-o")
        {
            if (!next(options.output))
                return false;
        }
        else if (arg == "--banks")
        {
            if (!next(options.banks))
                return false;
        }
        else if (arg == "--block" || arg == "--rate" || arg == "--tail")
        {
            if (!next(value))
                return false;

            const double v = value.getDoubleValue();

            if (arg == "--block" && v >= 1 && v <= 65536)
                options.blockSize = static_cast<int>(v);
            else if (arg == "--rate" && v >= 8000 && v <= 384000)
                options.phraseRate = v;
            else if (arg == "--tail" && v >= 0 && v <= 60)
                options.tailSeconds = v;
            else
            {
                std::fprintf(stderr, "error: bad value for %s: %s\n", arg.toRawUTF8(), value.toRawUTF8());
                return false;
            }
        }
        else if (arg == "--set")
        {
            if (!next(value) || !parseSetting(value, options))
                return false;
        }
        else if (arg.containsChar('=') && !arg.startsWith("-"))
        {
            if (!parseSetting(arg, options))
                return false;
        }
        else
        {
            std::fprintf(stderr, "error: unknown argument \"%s\"\n", arg.toRawUTF8());
            return false;
        }
    }

    return true;
}

/** A plucked string: harmonics with their own decays, a short pick noise
    and an optional slide or bend, added into the buffer from a start time. */
void addPluck(std::vector<double>& out, double rate, double start, double duration, double note, double bendTo,
              double bendStart, double amplitude, std::uint32_t& seed)
{
    const auto first = static_cast<std::size_t>(start * rate);
    const auto count = static_cast<std::size_t>(duration * rate);
    double phase = 0.0;

    for (std::size_t i = 0; i < count && first + i < out.size(); ++i)
    {
        const double t = static_cast<double>(i) / rate;
        const double bend = t < bendStart ? 0.0 : std::min(1.0, (t - bendStart) / 0.15) * (bendTo - note);
        const double f = 440.0 * std::pow(2.0, (note + bend - 69.0) / 12.0);
        double v = 0.0;

        for (int h = 1; h <= 10; ++h)
            v += std::sin(2.0 * juce::MathConstants<double>::pi * h * phase) * std::exp(-t * (0.8 + 0.5 * h)) / h;

        seed = seed * 1664525u + 1013904223u;
        const double noise = ((seed >> 8) / 8388608.0 - 1.0) * std::exp(-t / 0.004) * 0.3;
        const double release = t > duration - 0.03 ? (duration - t) / 0.03 : 1.0;

        out[first + i] += amplitude * (v + noise) * release;
        phase += f / rate;
        phase -= std::floor(phase);
    }
}

std::vector<double> guitarPhrase(double rate)
{
    struct Pluck
    {
        double start, duration, note, bendTo, bendStart, amplitude;
    };

    // a slow E minor line: single notes, a bend up a whole tone, a pair of quick notes and a held low note
    const Pluck plucks[] = {{0.2, 0.9, 52, 52, 9, 0.30},  {1.1, 0.9, 55, 55, 9, 0.26},   {2.0, 1.4, 59, 61, 0.5, 0.28},
                            {3.4, 0.35, 62, 62, 9, 0.24}, {3.75, 0.35, 64, 64, 9, 0.24}, {4.1, 1.2, 67, 67, 9, 0.26},
                            {5.3, 2.0, 40, 40, 9, 0.34}};

    std::vector<double> out(static_cast<std::size_t>(7.5 * rate), 0.0);
    std::uint32_t seed = 12345;

    for (const auto& p : plucks)
        addPluck(out, rate, p.start, p.duration, p.note, p.bendTo, p.bendStart, p.amplitude, seed);

    return out;
}

bool readInput(const juce::File& file, juce::AudioBuffer<float>& buffer, double& rate)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));

    if (reader == nullptr)
    {
        std::fprintf(stderr, "error: cannot read \"%s\" as audio\n", file.getFullPathName().toRawUTF8());
        return false;
    }

    const auto channels = static_cast<int>(reader->numChannels);

    if (channels < 1 || channels > 2 || reader->lengthInSamples <= 0 || reader->sampleRate < 8000.0 ||
        reader->lengthInSamples > static_cast<juce::int64>(reader->sampleRate * 3600.0))
    {
        std::fprintf(stderr, "error: \"%s\" must be mono or stereo, 8 kHz or more and at most an hour long\n",
                     file.getFullPathName().toRawUTF8());
        return false;
    }

    const auto length = static_cast<int>(reader->lengthInSamples);
    buffer.setSize(2, length);
    reader->read(&buffer, 0, length, 0, true, true);

    if (channels == 1)
        buffer.copyFrom(1, 0, buffer, 0, 0, length);

    rate = reader->sampleRate;
    return true;
}

bool writeOutput(const juce::File& file, const juce::AudioBuffer<float>& buffer, double rate)
{
    file.deleteFile();
    std::unique_ptr<juce::FileOutputStream> stream(file.createOutputStream());

    if (stream == nullptr || stream->failedToOpen())
    {
        std::fprintf(stderr, "error: cannot write \"%s\"\n", file.getFullPathName().toRawUTF8());
        return false;
    }

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(stream.get(), rate, 2, 32, {}, 0));

    if (writer == nullptr)
    {
        std::fprintf(stderr, "error: cannot write a WAV file at %g Hz\n", rate);
        return false;
    }

    stream.release(); // the writer owns the stream now
    return writer->writeFromAudioSampleBuffer(buffer, 0, buffer.getNumSamples());
}

/** Waits until the loader has finished its attempt for the requested
    instrument (or a generous time has passed). */
void waitForBank(Engine& engine)
{
    auto& loader = engine.getPlayer().getLoader();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);

    while (loader.getLoadedIndex() != loader.getRequestedIndex() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

} // namespace

int main(int argc, char** argv)
{
    Options options;

    if (!parseArguments(argc, argv, options))
    {
        printUsage();
        return 2;
    }

    juce::AudioBuffer<float> audio;
    double rate = options.phraseRate;
    const juce::File outputFile = juce::File::getCurrentWorkingDirectory().getChildFile(options.output);

    if (options.input.isNotEmpty())
    {
        const auto inputFile = juce::File::getCurrentWorkingDirectory().getChildFile(options.input);

        if (inputFile == outputFile)
        {
            std::fprintf(stderr, "error: the output would overwrite the input\n");
            return 2;
        }

        if (!readInput(inputFile, audio, rate))
            return 1;

        std::printf("input: %s, %d samples at %g Hz\n", inputFile.getFullPathName().toRawUTF8(), audio.getNumSamples(),
                    rate);
    }
    else
    {
        const auto phrase = guitarPhrase(rate);
        audio.setSize(2, static_cast<int>(phrase.size()));

        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample(0, i, static_cast<float>(phrase[static_cast<std::size_t>(i)]));

        audio.copyFrom(1, 0, audio, 0, 0, audio.getNumSamples());
        std::printf("input: built-in guitar phrase, %.1f s at %g Hz\n", audio.getNumSamples() / rate, rate);
    }

    // room for the tail
    const int inputLength = audio.getNumSamples();
    audio.setSize(2, inputLength + static_cast<int>(options.tailSeconds * rate), true, true);

    Engine engine;

    for (const auto& s : options.settings)
        engine.setParameter(s.first, s.second);

    engine.prepare(rate, options.blockSize);

    const std::string folder =
        options.banks.isNotEmpty()
            ? juce::File::getCurrentWorkingDirectory().getChildFile(options.banks).getFullPathName().toStdString()
            : quarnorvel::InstrumentTable::chooseModelFolder();

    auto& player = engine.getPlayer();
    player.setRequestedInstrument(static_cast<int>(std::lround(engine.getParameter(quarnorvel::ViolinInstrument))));

    if (!player.getLoader().start(folder, quarnorvel::InstrumentTable::stems,
                                  quarnorvel::InstrumentTable::numInstruments))
    {
        std::fprintf(stderr, "error: the bank loader could not be started\n");
        return 1;
    }

    waitForBank(engine);
    const int state = player.getLoader().getState();
    std::printf("banks: %s, \"%s\": %s\n", folder.c_str(),
                quarnorvel::InstrumentTable::getStem(player.getLoader().getRequestedIndex()),
                bankStateNames[juce::jlimit(0, 3, state)]);

    float* left = audio.getWritePointer(0);
    float* right = audio.getWritePointer(1);

    for (int start = 0; start < audio.getNumSamples(); start += options.blockSize)
    {
        const int n = std::min(options.blockSize, audio.getNumSamples() - start);
        engine.processBlock(left + start, right + start, n);
    }

    if (!writeOutput(outputFile, audio, rate))
        return 1;

    std::printf("output: %s, peak %.2f dB\n", outputFile.getFullPathName().toRawUTF8(),
                juce::Decibels::gainToDecibels(audio.getMagnitude(0, audio.getNumSamples()), -200.0f));

    std::printf("display values:\n");

    for (int slot = 0; slot < Engine::numDisplayValues; ++slot)
    {
        const float v = engine.getDisplayValue(slot);

        if (slot == Engine::BankState)
            std::printf("  %2d %-7s %g (%s)\n", slot, displayNames[slot], v,
                        bankStateNames[juce::jlimit(0, 3, static_cast<int>(v))]);
        else
            std::printf("  %2d %-7s %g\n", slot, displayNames[slot], v);
    }

    return 0;
}
