// Outside sample, instrument and MIDI files of many parts, read as the
// sampler and the MIDI player read them: an AIFF of n markers (its loop from
// its metadata), a WAV of 1, 2 and 4 MB of loops, cue points and their
// labels (its loop from its metadata), an SFZ whose sample path is n backslashes or n "x\..\"
// steps, a MIDI file of n note-ons without note-offs (read and loaded as a
// sequence), against the toolkit's own reading of it with matching
// note-offs, and a script's edit of n transposed note-ons, latest first.

#include "core/util/CheckedAudioReader.h"
#include "modules/midi/MidiFileReader.h"
#include "modules/midi/RunaMidiSequence.h"
#include "modules/sampler/ModulatorSamplerSound.h"
#include "modules/sampler/RlacMonolithInfo.h"
#include "modules/sampler/RunaLosslessAudioFormat.h"
#include "modules/sampler/SampleFileMetadata.h"
#include "modules/sampler/SfzImporter.h"

#include <benchmark/benchmark.h>

#include <juce_audio_formats/juce_audio_formats.h>

namespace
{

// Builds worst-case sample, instrument and MIDI inputs in memory or in temporary files and times
// how long the readers take over them. Each benchmark makes its input once, before the timed loop,
// and every pass then starts from a new reader, importer, stream or sequence, so no parsed result
// carries over. The byte-order helpers write the chunk fields of the AIFF and WAV builders, whose
// size fields must agree with the bytes that follow them. The registrations at the end choose the
// input sizes that the benchmarks read through state.range.
void putBigEndian(juce::MemoryOutputStream& out, std::uint32_t v, int numBytes)
{
    for (int i = numBytes; --i >= 0;)
        out.writeByte(static_cast<char>(v >> (8 * i)));
}

// The markers are collected in their own stream first, because the sizes of the MARK chunk and of
// the whole form are written ahead of the data they cover. The marker count and the ids are 16-bit
// fields, so n may be at most 65535.
juce::MemoryBlock aiffWithMarkers(int n)
{
    juce::MemoryOutputStream marks, file;
    putBigEndian(marks, static_cast<std::uint32_t>(n), 2);

    for (int i = 0; i < n; ++i)
    {
        // Ids start at 1 and each marker takes 8 bytes: a 2-byte id, a 4-byte position and 2 zero
        // bytes for an empty name with its padding. Marker 3 (i = 2) gets position 20.
        putBigEndian(marks, static_cast<std::uint32_t>(i + 1), 2);
        putBigEndian(marks, static_cast<std::uint32_t>(i * 10), 4);
        putBigEndian(marks, 0, 2);
    }

    const std::uint8_t inst[20] = {60, 0, 0, 127, 1, 127, 0, 0, 0, 1, 0, 1, 0, 2, 0, 0, 0, 0, 0, 0};
    const std::uint8_t rate[10] = {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
    // The sum follows the order of writing: 4 for "AIFF", 26 for COMM with its 8-byte header, 8
    // for the MARK header plus its data, 28 for INST and 8 + 208 for SSND. Adding or resizing a
    // chunk below means changing this sum as well.
    const auto formSize = 4 + 26 + 8 + marks.getDataSize() + 28 + 8 + 208;
    file << "FORM";
    putBigEndian(file, static_cast<std::uint32_t>(formSize), 4);
    file << "AIFFCOMM";
    // The 18 bytes are one channel (2), 100 frames (4), 16 bits (2) and the 10-byte sample rate.
    putBigEndian(file, 18, 4);
    putBigEndian(file, 1, 2);
    putBigEndian(file, 100, 4);
    putBigEndian(file, 16, 2);
    file.write(rate, 10);
    file << "MARK";
    putBigEndian(file, static_cast<std::uint32_t>(marks.getDataSize()), 4);
    file << marks.getMemoryBlock();
    file << "INST";
    putBigEndian(file, 20, 4);
    file.write(inst, 20);
    file << "SSND";
    // 100 mono frames of 16 bits are 200 bytes, and the two 4-byte fields that precede the samples
    // in SSND make it 208.
    putBigEndian(file, 208, 4);
    file.writeRepeatedByte(0, 208);
    return file.getMemoryBlock();
}

void BM_AiffMarkers(benchmark::State& state)
{
    const auto file = aiffWithMarkers(static_cast<int>(state.range(0)));
    juce::AiffAudioFormat aiff;

    for (auto _ : state)
    {
        // The stream is told not to copy the block, so file has to outlive each reader. Parsing
        // the markers happens in open, which is why it is inside the timed loop.
        const auto reader =
            runa::CheckedAudioReader::open(aiff, std::make_unique<juce::MemoryInputStream>(file, false));
        benchmark::DoNotOptimize(runa::createSamplePropertiesFromMetadata(reader->metadataValues));
    }

    state.counters["bytes"] = static_cast<double>(file.getSize());
}

void putLittleEndian(juce::MemoryOutputStream& out, std::uint32_t v)
{
    out.writeInt(static_cast<int>(v));
}

/** A mono WAV of about the given bytes, a third each of loops, cue points
    and labels of the cues. */
juce::MemoryBlock wavWithLoopsAndCues(int numBytes)
{
    // A loop, a cue point and a label chunk take 24 bytes each, so a third of the size divided by
    // 24 gives the count of each. For 1 MB that is 1048576 / 3 / 24 = 14563.
    const auto n = static_cast<std::uint32_t>(numBytes / 3 / 24);
    juce::MemoryOutputStream smpl, cue, labels, body, file;

    // The eighth value is the loop count and must equal the number of 24-byte loop records that
    // the loop below appends.
    for (auto v : {0u, 0u, 22675u, 60u, 0u, 0u, 0u, n, 0u})
        putLittleEndian(smpl, v);

    putLittleEndian(cue, n);
    labels << "adtl";

    for (std::uint32_t i = 0; i < n; ++i)
    {
        // Every loop runs from frame 10 to frame 90, inside the 100 frames of audio written at the
        // end.
        for (auto v : {i, 0u, 10u, 90u, 0u, 0u})
            putLittleEndian(smpl, v);

        // The cue's id is i + 1, the same id its label carries below; i % 100 keeps its position
        // within the 100 frames.
        for (auto v : {i + 1, i, 0x61746164u, 0u, 0u, i % 100})
            putLittleEndian(cue, v);

        labels << "labl";
        // 16 is the size of the four words after it: the cue id and 12 bytes of text, the last of
        // them zero to end the string. With the name and the size field this makes the 24 bytes
        // counted above.
        for (auto v : {16u, i + 1, 0x61616161u, 0x61616161u, 0x00616161u})
            putLittleEndian(labels, v);
    }

    body << "WAVEfmt ";
    // Two of the words pack a pair of 16-bit fields, low half first: format 1 with 1 channel, and
    // 2 bytes per frame with 16 bits. 88200 is 44100 frames times those 2 bytes.
    for (auto v : {16u, 0x00010001u, 44100u, 88200u, 0x00100002u})
        putLittleEndian(body, v);

    for (const auto& [name, chunk] :
         {std::pair<const char*, juce::MemoryOutputStream*>{"smpl", &smpl}, {"cue ", &cue}, {"LIST", &labels}})
    {
        body << name;
        // All three chunks have sizes that are multiples of 4, so none needs the pad byte that
        // RIFF requires after an odd size.
        putLittleEndian(body, static_cast<std::uint32_t>(chunk->getDataSize()));
        body << chunk->getMemoryBlock();
    }

    body << "data";
    putLittleEndian(body, 200);
    body.writeRepeatedByte(0, 200);

    file << "RIFF";
    // The RIFF size counts everything after itself, and body already starts with "WAVE", so its
    // length is the exact value.
    putLittleEndian(file, static_cast<std::uint32_t>(body.getDataSize()));
    file << body.getMemoryBlock();
    return file.getMemoryBlock();
}

void BM_WavLoopsAndCues(benchmark::State& state)
{
    // The argument is in megabytes; shifting by 20 turns it into bytes.
    const auto file = wavWithLoopsAndCues(static_cast<int>(state.range(0)) << 20);
    juce::WavAudioFormat wav;

    for (auto _ : state)
    {
        const auto reader = runa::CheckedAudioReader::open(wav, std::make_unique<juce::MemoryInputStream>(file, false));
        benchmark::DoNotOptimize(runa::createSamplePropertiesFromMetadata(reader->metadataValues));
    }

    state.counters["bytes"] = static_cast<double>(file.getSize());
}

// The SFZ text imported from a file, as a dropped file is.
void importSfz(benchmark::State& state, const juce::String& text)
{
    const auto folder = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("runa-sfz-bench");
    folder.createDirectory();
    const auto file = folder.getChildFile("bench.sfz");
    // The file is written once before timing, and the folder is removed after the loop. Both SFZ
    // benchmarks use this same path, one after the other.
    file.replaceWithText(text);

    for (auto _ : state)
    {
        juce::ValueTree map;
        runa::SfzImporter importer(file);
        importer.importSfzFile(map);
        benchmark::DoNotOptimize(map);
    }

    folder.deleteRecursively();
}

void BM_SfzSamplePath(benchmark::State& state)
{
    // Kind 0 repeats a single backslash and kind 1 the five characters of x\..\, so 200000 steps
    // give a path of 200000 or of 1000000 characters before "a.wav".
    const auto step = state.range(1) == 0 ? juce::String("\\") : juce::String("x\\..\\");
    importSfz(state, "<group>\n<region> sample=" + juce::String::repeatedString(step, (int)state.range(0)) + "a.wav\n");
}

// A region whose key opcode is a long text without a note name.
void BM_SfzLongKeyValue(benchmark::State& state)
{
    importSfz(state, "<region> sample=a.wav lokey=" + juce::String::repeatedString("x", (int)state.range(0)) + "\n");
}

juce::MemoryBlock noteOnsWithoutNoteOffs(int n)
{
    juce::MidiMessageSequence track;

    // The pitch runs through 0 to 127 before the channel moves on, so a pair of pitch and channel
    // comes back only after 128 * 16 = 2048 notes: event 2048 is again pitch 0 on channel 1.
    // Timestamps rise by one tick, so each event is added at the end of the track.
    for (int i = 0; i < n; ++i)
        track.addEvent(juce::MidiMessage::noteOn(1 + (i / 128) % 16, i % 128, (juce::uint8)100), (double)i);

    juce::MidiFile file;
    file.setTicksPerQuarterNote(96);
    file.addTrack(track);
    juce::MemoryOutputStream out;
    file.writeTo(out);
    return out.getMemoryBlock();
}

void BM_MidiNoteOns(benchmark::State& state, bool toolkitAlone)
{
    const auto bytes = noteOnsWithoutNoteOffs(static_cast<int>(state.range(0)));

    for (auto _ : state)
    {
        // Reading uses up the stream, so each pass opens a new one over the same bytes without
        // copying them.
        juce::MemoryInputStream in(bytes, false);
        juce::MidiFile file;

        if (toolkitAlone)
        {
            file.readFrom(in, true);
            benchmark::DoNotOptimize(file);
        }
        else
        {
            // This branch also loads the file into a sequence, so its time covers more than the
            // parsing that the other branch measures.
            runa::MidiFileReader::read(in, file);
            runa::RunaMidiSequence sequence;
            sequence.loadFrom(file);
            benchmark::DoNotOptimize(sequence.getNumEvents());
        }
    }

    state.counters["bytes"] = static_cast<double>(bytes.getSize());
}

void BM_TransposedEdit(benchmark::State& state)
{
    const auto n = static_cast<int>(state.range(0));
    juce::Array<runa::RunaEvent> edit;

    for (int i = 0; i < n; ++i)
    {
        runa::RunaEvent e(runa::RunaEvent::Type::NoteOn, 60, 100, 1);
        // Ids have 16 bits and start again at 0 with event 65536, so all the sizes registered
        // below contain repeated ids.
        e.setEventId(static_cast<std::uint16_t>(i));
        e.setTransposeAmount(1);
        // Event 0 gets the latest time n and the last event gets time 1, so the array handed to
        // setEvents is in exactly reversed order.
        e.setTimeStamp(n - i);
        edit.add(e);
    }

    for (auto _ : state)
    {
        runa::RunaMidiSequence::TimeSignature sig;
        sig.numBars = 100000.0;
        // A new empty sequence per pass keeps the previous edit from being part of the next one.
        auto sequence = runa::RunaMidiSequence::createEmpty(sig);
        sequence->setEvents(edit, 120.0, 44100.0, runa::RunaMidiSequence::TimestampFormat::Ticks);
        benchmark::DoNotOptimize(sequence->getNumEvents());
    }
}

// The sounds of a monolithic map of n samples, made in the map's order as a
// sampler loading it makes them.
void BM_MonolithMapSounds(benchmark::State& state)
{
    const auto n = static_cast<int>(state.range(0));
    constexpr int length = 16;
    const auto folder = juce::File::createTempFile("monolith-bench");
    folder.createDirectory();
    const auto file = folder.getChildFile("map.ch1");

    {
        juce::AudioBuffer<float> all(1, n * length);
        all.clear();
        runa::RunaLosslessAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer(
            format.createWriterFor(file.createOutputStream().release(), 44100.0, 1, 16, {}, 0));
        writer->writeFromAudioSampleBuffer(all, 0, all.getNumSamples());
    }

    juce::ValueTree map("samplemap");
    map.setProperty("SaveMode", 2, nullptr);

    for (int i = 0; i < n; ++i)
    {
        juce::ValueTree sample("sample");
        // No WAV files of these names are created here; each sample is found in the monolith by
        // offset and length, sample 3 at frames 48 to 63.
        sample.setProperty("FileName", "{PROJECT_FOLDER}s" + juce::String(i) + ".wav", nullptr);
        sample.setProperty("MonolithOffset", i * length, nullptr);
        sample.setProperty("MonolithLength", length, nullptr);
        sample.setProperty("SampleRate", 44100.0, nullptr);
        map.appendChild(sample, nullptr);
    }

    runa::RlacMonolithInfo::Ptr info = new runa::RlacMonolithInfo(juce::Array<juce::File>{file});
    // The info is filled once from the whole map before timing, and all sounds of all passes share
    // it.
    info->fillMetadataInfo(map);

    for (auto _ : state)
    {
        // The array is destroyed at the end of each pass, so releasing the sounds is timed along
        // with making them.
        juce::ReferenceCountedArray<runa::ModulatorSamplerSound> sounds;

        for (const auto& sample : map)
            sounds.add(new runa::ModulatorSamplerSound(nullptr, sample, info));

        benchmark::DoNotOptimize(sounds.size());
    }

    // Dropping this last local reference comes before deleting the folder, so that the info does
    // not still hold the monolith file.
    info = nullptr;
    folder.deleteRecursively();
}

} // namespace

// 65535 is the largest count that the 16-bit marker field can hold.
BENCHMARK(BM_AiffMarkers)->Arg(16000)->Arg(32000)->Arg(65535)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WavLoopsAndCues)->ArgName("MB")->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);
// The product gives six runs: each of the three step counts with both kinds of path.
BENCHMARK(BM_SfzSamplePath)
    ->ArgsProduct({{200000, 400000, 800000}, {0, 1}})
    ->ArgNames({"steps", "kind"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MidiNoteOns, checked, false)
    ->Arg(300000)
    ->Arg(600000)
    ->Arg(1200000)
    ->Unit(benchmark::kMillisecond);
// The sizes are a sixth of those above and each runs for a single pass, so compare growth per note
// and not the raw times.
BENCHMARK_CAPTURE(BM_MidiNoteOns, toolkitAlone, true)
    ->Arg(50000)
    ->Arg(100000)
    ->Arg(200000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
// Each size doubles the one before, so linear work doubles in time while quadratic work takes four
// times as long.
BENCHMARK(BM_SfzLongKeyValue)->Arg(1 << 20)->Arg(2 << 20)->Arg(4 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MonolithMapSounds)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransposedEdit)->Arg(100000)->Arg(200000)->Arg(400000)->Unit(benchmark::kMillisecond);
