// Makes demonstration model banks (".qob") for the nineteen instruments of the
// sampled voice from the General MIDI sound font, so the violin engine can be
// heard without the real recordings. For every instrument it writes a MIDI file
// with its notes over its range in three dynamic layers, renders it with the
// fluidsynth program, cuts one recording per note and layer, finds a loop in
// its sustain and writes the bank.
//
// The main job, its test and the install script run it; the build does not.
//
//   runa_demo_bank_maker [output-folder] [--step semitones] [--only stem]
//                        [--soundfont file.sf2] [--fluidsynth program]

#include "product/violin/Bank.h"
#include "product/violin/InstrumentTable.h"
#include "tests/product/violin/ModelBankWriter.h"
#include "tools/FluidSynthRender.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>
#include <limits>
#include <memory>
#include <vector>

#include <unistd.h>

#ifndef RUNA_DEMO_BANK_DIR
#define RUNA_DEMO_BANK_DIR "build/demo-banks"
#endif

namespace
{

using quarnorvel::ModelBankWriter;

struct Instrument
{
    const char* stem;
    int program; ///< General MIDI program, 0-based
    int lowest;
    int highest;
};

// Same order as the instrument table.
const Instrument instruments[] = {
    {"violin", 40, 55, 100},       {"viola", 41, 48, 88},         {"cello", 42, 36, 76},
    {"bass", 43, 28, 55},          {"vln_section", 48, 55, 96},   {"vc_section", 49, 36, 72},
    {"flute", 73, 60, 96},         {"alto_flute", 73, 55, 91},    {"oboe", 68, 58, 91},
    {"clarinet", 71, 50, 91},      {"bass_clarinet", 71, 34, 77}, {"bassoon", 70, 34, 75},
    {"soprano_sax", 64, 56, 88},   {"alto_sax", 65, 49, 81},      {"trumpet", 56, 54, 86},
    {"muted_trumpet", 59, 54, 84}, {"horn", 60, 41, 77},          {"trombone", 57, 40, 72},
    {"tuba", 58, 28, 58},
};

static_assert(sizeof(instruments) / sizeof(instruments[0]) == quarnorvel::InstrumentTable::numInstruments,
              "one entry per instrument of the table");

constexpr int sampleRate = 48000;
constexpr int velocities[3] = {40, 80, 120}; // soft, medium, strong
constexpr double holdSeconds = 1.6;
constexpr double slotSeconds = 2.4; // hold plus the release tail
constexpr double recordingSeconds = 1.3;
constexpr double loopStartSeconds = 0.45;
constexpr double loopEndSeconds = 1.25;
constexpr int crossfadeFrames = 2400;

struct Options
{
    juce::File output{juce::File::getCurrentWorkingDirectory().getChildFile(RUNA_DEMO_BANK_DIR)};
    int step = 3;
    juce::String only;
    juce::File soundFont{"/usr/share/sounds/sf2/FluidR3_GM.sf2"};
    juce::String fluidsynth{"fluidsynth"};
};

struct Slot
{
    int note;
    int layer;
    double start; ///< seconds
};

std::vector<Slot> planSlots(const Instrument& instrument, int step)
{
    std::vector<Slot> slots;
    double t = 0.5;

    for (int note = instrument.lowest; note <= instrument.highest; note += step)
    {
        for (int layer = 0; layer < 3; ++layer)
        {
            slots.push_back({note, layer, t});
            t += slotSeconds;
        }
    }

    return slots;
}

bool writeMidi(const Instrument& instrument, const std::vector<Slot>& slots, const juce::File& file)
{
    constexpr int ticksPerQuarter = 960;
    constexpr double ticksPerSecond = ticksPerQuarter * 2.0; // 120 bpm

    juce::MidiMessageSequence track;
    track.addEvent(juce::MidiMessage::tempoMetaEvent(500000), 0.0);
    track.addEvent(juce::MidiMessage::programChange(1, instrument.program), 0.0);

    for (const auto& s : slots)
    {
        const auto velocity = static_cast<juce::uint8>(velocities[s.layer]);
        track.addEvent(juce::MidiMessage::noteOn(1, s.note, velocity), s.start * ticksPerSecond);
        track.addEvent(juce::MidiMessage::noteOff(1, s.note), (s.start + holdSeconds) * ticksPerSecond);
    }

    const double end = slots.empty() ? 1.0 : slots.back().start + slotSeconds;
    track.addEvent(juce::MidiMessage::endOfTrack(), end * ticksPerSecond);
    track.updateMatchedPairs();
    return runa::FluidSynthRender::writeMidi(track, ticksPerQuarter, file);
}

/** Runs fluidsynth over the MIDI file, reverb and chorus off. */
bool render(const Options& options, const juce::File& midi, const juce::File& wav)
{
    return runa::FluidSynthRender::render(
        options.fluidsynth,
        {"-g", "0.5", "-R", "0", "-C", "0", "-r", juce::String(sampleRate), "-O", "float", "-T", "wav"},
        options.soundFont, midi, wav);
}

/** The positive-going zero crossing of the left channel nearest to a frame. */
int zeroCrossingNear(const juce::AudioBuffer<float>& audio, int from, int to, int target)
{
    const float* l = audio.getReadPointer(0);
    int best = target;
    int bestDistance = std::numeric_limits<int>::max();

    for (int i = std::max(1, from); i < to; ++i)
    {
        if (l[i - 1] < 0.0f && l[i] >= 0.0f && std::abs(i - target) < bestDistance)
        {
            best = i;
            bestDistance = std::abs(i - target);
        }
    }

    return best;
}

/** Squared difference of the frames following a and b: how well a jump from
    b back to a continues the waveform. */
double mismatch(const juce::AudioBuffer<float>& audio, int a, int b, int length)
{
    double sum = 0.0;

    for (int c = 0; c < audio.getNumChannels(); ++c)
    {
        const float* d = audio.getReadPointer(c);

        for (int i = 0; i < length; ++i)
        {
            const double diff = d[a + i] - d[b + i];
            sum += diff * diff;
        }
    }

    return sum;
}

/** Cuts a recording out of the render, puts its loop at matching zero
    crossings and crossfades the loop's end into what precedes its start. */
bool cutRecording(const juce::AudioBuffer<float>& render, int startFrame, int note, int layer, float scale,
                  ModelBankWriter::Recording& out)
{
    const int length = static_cast<int>(recordingSeconds * sampleRate);

    if (startFrame + length + 512 > render.getNumSamples())
        return false;

    juce::AudioBuffer<float> audio(2, length + 512);

    for (int c = 0; c < 2; ++c)
        audio.copyFrom(c, 0, render, std::min(c, render.getNumChannels() - 1), startFrame, length + 512);

    if (audio.getMagnitude(0, length) < 1.0e-4f)
        return false;

    const int loopStart =
        zeroCrossingNear(audio, crossfadeFrames, length / 2, static_cast<int>(loopStartSeconds * sampleRate));
    const int target = static_cast<int>(loopEndSeconds * sampleRate);
    int loopEnd = target;
    double bestMismatch = std::numeric_limits<double>::max();
    const float* l = audio.getReadPointer(0);

    for (int i = target - 1200; i < std::min(length, target + 1200); ++i)
    {
        if (!(l[i - 1] < 0.0f && l[i] >= 0.0f))
            continue;

        const double m = mismatch(audio, loopStart, i, 256);

        if (m < bestMismatch)
        {
            bestMismatch = m;
            loopEnd = i;
        }
    }

    // The frames before the loop end blend into those before the loop start,
    // so the jump back lands on a continuation.
    for (int c = 0; c < 2; ++c)
    {
        float* d = audio.getWritePointer(c);

        for (int i = 0; i < crossfadeFrames; ++i)
        {
            const float t = static_cast<float>(i + 1) / crossfadeFrames;
            const int e = loopEnd - crossfadeFrames + i;
            const int s = loopStart - crossfadeFrames + i;
            d[e] = d[e] * (1.0f - t) + d[s] * t;
        }
    }

    out.note = note;
    out.layer = layer;
    out.tune = 0.0f;
    out.length = loopEnd;
    out.loopStart = loopStart;
    out.loopEnd = loopEnd;
    out.samples.resize(2u * static_cast<std::size_t>(loopEnd));

    for (int i = 0; i < loopEnd; ++i)
    {
        for (int c = 0; c < 2; ++c)
        {
            const float v = juce::jlimit(-1.0f, 1.0f, audio.getSample(c, i) * scale);
            out.samples[2u * static_cast<std::size_t>(i) + static_cast<std::size_t>(c)] =
                static_cast<std::int16_t>(std::lround(v * 32767.0f));
        }
    }

    return out.loopEnd - out.loopStart >= quarnorvel::Bank::minLoopLength;
}

bool makeBank(const Options& options, const Instrument& instrument, const juce::File& work)
{
    const auto slots = planSlots(instrument, options.step);
    const auto midi = work.getChildFile(juce::String(instrument.stem) + ".mid");
    const auto wav = work.getChildFile(juce::String(instrument.stem) + ".wav");

    if (!writeMidi(instrument, slots, midi) || !render(options, midi, wav))
        return false;

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(wav));

    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->lengthInSamples > (1 << 30))
    {
        std::cerr << "cannot read " << wav.getFullPathName() << "\n";
        return false;
    }

    juce::AudioBuffer<float> audio(static_cast<int>(std::max(1u, reader->numChannels)),
                                   static_cast<int>(reader->lengthInSamples));
    reader->read(&audio, 0, audio.getNumSamples(), 0, true, true);
    reader.reset();

    const float peak = audio.getMagnitude(0, audio.getNumSamples());

    if (peak <= 0.0f)
    {
        std::cerr << instrument.stem << ": the render is silent\n";
        return false;
    }

    ModelBankWriter writer;
    writer.sampleRate = sampleRate;
    writer.gainDb = 0.0f;
    const float scale = 0.89f / peak;

    for (const auto& s : slots)
    {
        ModelBankWriter::Recording r;

        if (cutRecording(audio, static_cast<int>(s.start * sampleRate), s.note, s.layer, scale, r))
            writer.recordings.push_back(std::move(r));
        else
            std::cerr << instrument.stem << ": no usable recording of note " << s.note << " layer " << s.layer << "\n";
    }

    if (writer.recordings.empty())
        return false;

    const auto file = options.output.getChildFile(juce::String(instrument.stem) + ".qob");

    if (!writer.writeFile(file.getFullPathName().toStdString()))
    {
        std::cerr << "cannot write " << file.getFullPathName() << "\n";
        return false;
    }

    std::cout << file.getFullPathName() << ": " << writer.recordings.size() << " recordings, notes "
              << instrument.lowest << ".." << instrument.highest << "\n";

    midi.deleteFile();
    wav.deleteFile();
    return true;
}

bool parseArguments(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i)
    {
        const juce::String a(argv[i]);
        const bool hasValue = i + 1 < argc;

        if (a == "--step" && hasValue)
            options.step = juce::jlimit(1, 24, juce::String(argv[++i]).getIntValue());
        else if (a == "--only" && hasValue)
            options.only = argv[++i];
        else if (a == "--soundfont" && hasValue)
            options.soundFont = juce::File::getCurrentWorkingDirectory().getChildFile(argv[++i]);
        else if (a == "--fluidsynth" && hasValue)
            options.fluidsynth = argv[++i];
        else if (!a.startsWith("-"))
            options.output = juce::File::getCurrentWorkingDirectory().getChildFile(a);
        else
            return false;
    }

    return true;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;

    for (int i = 0; i < quarnorvel::InstrumentTable::numInstruments; ++i)
    {
        if (std::strcmp(instruments[i].stem, quarnorvel::InstrumentTable::stems[i]) != 0)
        {
            std::cerr << "instrument " << i << " is out of step with the instrument table\n";
            return 1;
        }
    }

    if (!parseArguments(argc, argv, options))
    {
        std::cerr << "usage: runa_demo_bank_maker [output-folder] [--step semitones] [--only stem]\n"
                     "                            [--soundfont file.sf2] [--fluidsynth program]\n";
        return 2;
    }

    if (!options.soundFont.existsAsFile())
    {
        std::cerr << "sound font not found: " << options.soundFont.getFullPathName() << "\n";
        return 1;
    }

    if (!options.output.createDirectory())
    {
        std::cerr << "cannot create " << options.output.getFullPathName() << "\n";
        return 1;
    }

    // one folder per process: makers running side by side must not share or delete each other's files
    const auto work = juce::File::getSpecialLocation(juce::File::tempDirectory)
                          .getNonexistentChildFile("runa_demo_bank_maker_" + juce::String(::getpid()) + "_" +
                                                       juce::String::toHexString(juce::Random().nextInt64()),
                                                   "", false);

    if (!work.createDirectory())
    {
        std::cerr << "cannot create " << work.getFullPathName() << "\n";
        return 1;
    }

    int failures = 0;
    int made = 0;

    for (const auto& instrument : instruments)
    {
        if (options.only.isNotEmpty() && options.only != instrument.stem)
            continue;

        if (makeBank(options, instrument, work))
            ++made;
        else
            ++failures;
    }

    work.deleteRecursively();

    if (made == 0 && failures == 0)
    {
        std::cerr << "no instrument named " << options.only << "\n";
        return 2;
    }

    return failures == 0 ? 0 : 1;
}
