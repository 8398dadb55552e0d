// Makes demonstration model banks (".qob") for the nineteen instruments of the
// sampled voice from the General MIDI sound font, so the violin engine can be
// heard without the real recordings. For every instrument it writes a MIDI file
// with its notes over its range in three dynamic layers, renders it with the
// fluidsynth program, cuts one recording per note and layer, finds a loop in
// its sustain and writes the bank.
//
// The main job, its test and the install script run it; the build does not.
//
//   runa_demo_bank_maker <output-folder> [--step semitones] [--only stem]...
//                        [--soundfont file.sf2] [--fluidsynth program]
//
// The banks show in the folder only once every one of them is whole: a run
// that fails (a render cut short among them) or is interrupted leaves the
// folder as it was, and no work file nor folder of its own.

#include "product/violin/Bank.h"
#include "product/violin/InstrumentTable.h"
#include "tests/product/violin/ModelBankWriter.h"
#include "tools/ArgumentText.h"
#include "tools/FluidSynthRender.h"
#include "tools/OutputFile.h"
#include "tools/SignalCleanup.h"
#include "tools/StagedFolder.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include <unistd.h>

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
constexpr int velocities[3] = {40, 80, 120};
const char* const layerNames[3] = {"soft", "medium", "strong"};
constexpr double holdSeconds = 1.6;
constexpr double slotSeconds = 2.4; // hold plus the release tail
constexpr double recordingSeconds = 1.3;
constexpr double loopStartSeconds = 0.45;
constexpr double loopEndSeconds = 1.25;
constexpr int crossfadeFrames = 2400;

struct Options
{
    juce::File output;
    int step = 3;
    juce::StringArray only;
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

bool writeMidi(const Instrument& instrument, const std::vector<Slot>& slots, const juce::File& file,
               juce::String& error)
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
    return runa::FluidSynthRender::writeMidi(track, ticksPerQuarter, file, error);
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
    crossings and crossfades the loop's end into what precedes its start.
    Returns why the render gives no recording there; empty when it does. */
juce::String cutRecording(const juce::AudioBuffer<float>& render, int startFrame, int note, int layer, float scale,
                          ModelBankWriter::Recording& out)
{
    const int length = static_cast<int>(recordingSeconds * sampleRate);

    if (startFrame + length + 512 > render.getNumSamples())
        return "the render ends before it";

    juce::AudioBuffer<float> audio(2, length + 512);

    for (int c = 0; c < 2; ++c)
        audio.copyFrom(c, 0, render, std::min(c, render.getNumChannels() - 1), startFrame, length + 512);

    if (audio.getMagnitude(0, length) < 1.0e-4f)
        return "the sound font plays it silent (below -80 dB)";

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

    if (out.loopEnd - out.loopStart < quarnorvel::Bank::minLoopLength)
        return "its sustain gives no loop of " + juce::String(quarnorvel::Bank::minLoopLength) + " frames or more";

    return {};
}

/** Renders the instrument's bank into the folder; says on stderr why
    when it cannot, and on success gives what it holds. */
bool makeBank(const Options& options, const Instrument& instrument, const juce::File& work,
              const runa::StagedFolder& output, juce::String& summary)
{
    const auto slots = planSlots(instrument, options.step);
    const auto midi = work.getChildFile(juce::String(instrument.stem) + ".mid");
    const auto wav = work.getChildFile(juce::String(instrument.stem) + ".wav");

    juce::String error;

    if (!writeMidi(instrument, slots, midi, error))
    {
        std::cerr << "error: " << error << "\n";
        return false;
    }

    // a render that is not whole fails here, with its cause
    if (!render(options, midi, wav))
        return false;

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(wav));

    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->lengthInSamples > (1 << 30))
    {
        std::cerr << "error: cannot read fluidsynth's render " << wav.getFullPathName() << "\n";
        return false;
    }

    juce::AudioBuffer<float> audio(static_cast<int>(std::max(1u, reader->numChannels)),
                                   static_cast<int>(reader->lengthInSamples));

    if (!reader->read(&audio, 0, audio.getNumSamples(), 0, true, true))
    {
        std::cerr << "error: cannot read fluidsynth's render " << wav.getFullPathName() << "\n";
        return false;
    }

    reader.reset();
    midi.deleteFile();
    wav.deleteFile();

    const float peak = audio.getMagnitude(0, audio.getNumSamples());

    if (peak <= 0.0f)
    {
        std::cerr << "error: " << instrument.stem << ": the render is silent\n";
        return false;
    }

    ModelBankWriter writer;
    writer.sampleRate = sampleRate;
    writer.gainDb = 0.0f;
    const float scale = 0.89f / peak;
    std::vector<std::pair<Slot, juce::String>> skipped;

    for (const auto& s : slots)
    {
        ModelBankWriter::Recording r;

        if (const auto why = cutRecording(audio, static_cast<int>(s.start * sampleRate), s.note, s.layer, scale, r);
            why.isEmpty())
            writer.recordings.push_back(std::move(r));
        else
            skipped.push_back({s, why});
    }

    // the bank is made without them: the engine plays the nearest recording in their place
    for (const auto& [slot, why] : skipped)
        std::cerr << instrument.stem << ": no recording of note " << slot.note << ", " << layerNames[slot.layer]
                  << " layer: " << why << "; the bank is made without it, and the engine plays the nearest "
                  << "recording there\n";

    if (writer.recordings.empty())
    {
        std::cerr << "error: " << instrument.stem << ": no usable recording at all\n";
        return false;
    }

    const auto name = juce::String(instrument.stem) + ".qob";
    const auto bytes = writer.toBytes();

    if (!runa::OutputFile::writeWhole(output.getStaging().getChildFile(name), bytes.data(), bytes.size(), error))
    {
        std::cerr << "error: " << output.asInTarget(error) << "\n";
        return false;
    }

    summary = juce::String(static_cast<int>(writer.recordings.size())) + " recordings, notes " +
              juce::String(instrument.lowest) + ".." + juce::String(instrument.highest);
    std::cout << instrument.stem << ": rendered, " << writer.recordings.size() << " recordings\n" << std::flush;
    return true;
}

void printUsage(std::ostream& out)
{
    out << "usage: runa_demo_bank_maker <output-folder> [--step semitones] [--only stem]...\n"
           "                            [--soundfont file.sf2] [--fluidsynth program]\n\n"
           "  <output-folder>  where the banks (\"<stem>.qob\") go; made when missing\n"
           "  --step           semitones between the notes recorded, 1 .. 24 (default 3)\n"
           "  --only           only this instrument (repeatable; default: all nineteen)\n"
           "  --soundfont      the General MIDI sound font (default /usr/share/sounds/sf2/FluidR3_GM.sf2)\n"
           "  --fluidsynth     the fluidsynth program (default: fluidsynth on the PATH)\n\n"
           "instruments:";

    for (const auto& instrument : instruments)
        out << " " << instrument.stem;

    out << "\n";
}

enum class Parsed
{
    ok,
    help,
    wrong
};

Parsed parseArguments(int argc, char** argv, Options& options)
{
    const auto cwd = juce::File::getCurrentWorkingDirectory();

    for (int i = 1; i < argc; ++i)
    {
        juce::String a, value;

        if (!runa::ArgumentText::read(argv[i], a))
            return Parsed::wrong;

        if (a == "--help" || a == "-h")
            return Parsed::help;

        if (a == "--step" || a == "--only" || a == "--soundfont" || a == "--fluidsynth")
        {
            if (i + 1 >= argc)
            {
                std::cerr << "error: " << a << " needs a value\n";
                return Parsed::wrong;
            }

            if (!runa::ArgumentText::read(argv[++i], value))
                return Parsed::wrong;
        }

        if (a == "--step")
        {
            options.step = value.containsOnly("0123456789") && value.length() <= 2 ? value.getIntValue() : 0;

            if (options.step < 1 || options.step > 24)
            {
                std::cerr << "error: --step takes 1 to 24 semitones, not \"" << value << "\"\n";
                return Parsed::wrong;
            }
        }
        else if (a == "--only")
        {
            const bool known = std::any_of(std::begin(instruments), std::end(instruments),
                                           [&](const Instrument& instrument) { return value == instrument.stem; });

            if (!known)
            {
                std::cerr << "error: there is no instrument \"" << value << "\"\n";
                return Parsed::wrong;
            }

            options.only.addIfNotAlreadyThere(value);
        }
        else if (a == "--soundfont")
            options.soundFont = cwd.getChildFile(value);
        else if (a == "--fluidsynth")
            options.fluidsynth = value;
        else if (a.startsWith("-"))
        {
            std::cerr << "error: unknown option \"" << a << "\"\n";
            return Parsed::wrong;
        }
        else if (options.output != juce::File())
        {
            std::cerr << "error: a second output folder \"" << a << "\"\n";
            return Parsed::wrong;
        }
        else
            options.output = cwd.getChildFile(a);
    }

    if (options.output == juce::File())
    {
        std::cerr << "error: no output folder given\n";
        return Parsed::wrong;
    }

    return Parsed::ok;
}

std::uint32_t littleEndian32(const unsigned char* b)
{
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

/** Why fluidsynth would not load the file as a sound font (it would render
    with its default font instead); empty when it is a whole SoundFont 2
    file. */
juce::String checkSoundFont(const juce::File& file)
{
    const auto name = "\"" + file.getFullPathName() + "\"";

    if (!file.existsAsFile())
        return "there is no sound font " + name;

    juce::FileInputStream in(file);

    if (in.failedToOpen())
        return "cannot read the sound font " + name + ": " + in.getStatus().getErrorMessage();

    unsigned char head[12] = {};

    if (in.read(head, 12) != 12 || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "sfbk", 4) != 0)
        return name + " is no SoundFont 2 file";

    const auto claimed = static_cast<juce::int64>(littleEndian32(head + 4)) + 8;

    if (claimed != file.getSize())
        return "the sound font " + name + " is broken: its header gives " + juce::String(claimed) +
               " bytes, the file holds " + juce::String(file.getSize());

    return {};
}

} // namespace

int main(int argc, char** argv)
{
    runa::SignalCleanup::install();
    Options options;

    for (int i = 0; i < quarnorvel::InstrumentTable::numInstruments; ++i)
    {
        if (std::strcmp(instruments[i].stem, quarnorvel::InstrumentTable::stems[i]) != 0)
        {
            std::cerr << "instrument " << i << " is out of step with the instrument table\n";
            return 1;
        }
    }

    switch (parseArguments(argc, argv, options))
    {
    case Parsed::help:
        printUsage(std::cout);
        return 0;
    case Parsed::wrong:
        printUsage(std::cerr);
        return 2;
    case Parsed::ok:
        break;
    }

    if (const auto problem = checkSoundFont(options.soundFont); problem.isNotEmpty())
    {
        std::cerr << "error: " << problem << "\n";
        return 1;
    }

    // the banks show in the folder only once every one is made
    runa::StagedFolder output(options.output);
    juce::String error;

    if (!output.create(error))
    {
        std::cerr << "error: " << error << "\n";
        return 1;
    }

    // one folder per process: makers running side by side must not share or delete each other's files
    const auto work = juce::File::getSpecialLocation(juce::File::tempDirectory)
                          .getNonexistentChildFile("runa_demo_bank_maker_" + juce::String(::getpid()) + "_" +
                                                       juce::String::toHexString(juce::Random().nextInt64()),
                                                   "", false);
    const runa::SignalCleanup::Remove workOnSignal(work, runa::SignalCleanup::Kind::folderTree);

    if (!work.createDirectory())
    {
        std::cerr << "error: cannot create " << work.getFullPathName() << "\n";
        return 1;
    }

    std::vector<std::pair<juce::String, juce::String>> made; // file name, summary
    bool failed = false;

    for (const auto& instrument : instruments)
    {
        if (!options.only.isEmpty() && !options.only.contains(instrument.stem))
            continue;

        juce::String summary;

        if (!makeBank(options, instrument, work, output, summary))
        {
            failed = true;
            break;
        }

        made.emplace_back(juce::String(instrument.stem) + ".qob", summary);
    }

    work.deleteRecursively();

    if (failed)
    {
        std::cerr << "error: no bank is written into " << options.output.getFullPathName() << "\n";
        return 1;
    }

    runa::SignalCleanup::holdUntilExit();

    if (!output.commit(error))
    {
        std::cerr << "error: " << error << "\n";
        return 1;
    }

    for (const auto& [name, summary] : made)
        std::cout << options.output.getChildFile(name).getFullPathName() << ": " << summary << "\n";

    return 0;
}
