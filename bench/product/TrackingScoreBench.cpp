// Scores note tracking on the rendered guitar set of runa_tracking_set_maker
// (default folder build/tracking-set, or the one RUNA_TRACKING_SET names;
// each sound font's files in a folder of their own): the engine's tracked
// frequency (what the bow follows, counted while a note sounds), the voice's
// note (played note plus bend), aubio's yinfft through the aubiopitch program
// ("-p yinfft -H 256 -B 2048", its silence gate off) and the pitch detector
// alone (every estimate). For each file and method: the fraction of in-note
// frames within 50 cents, the fraction an octave or more off (within 50 cents
// of a whole number of octaves), the fraction with no value (unvoiced), the
// onset latency from a pick to the first frame within 50 cents (median and
// worst, in ms) and the picks that never got there. The engine's and the
// voice's shares are of every in-note frame (a frame where no note sounds is
// a miss); the two references' are of their voiced frames, so that they are
// compared on pitch. A frame is timed when its value is available: the
// engine's at its sample, the detector's at its estimate, aubio's at the end
// of its hop. A table of all of it is printed at the end, with the totals of
// each sound font and kind of playing (the name before the first "_"), of
// the strums' tops alone in the kinds that have them (a picked stretch of the
// truth that at least two other keys of the file's MIDI went down in the
// 0.15 s before) and of the notes picked an octave, a twelfth or two octaves
// over a key still down (a leap up over a ringing lower string). For the
// scales, legato melodies and leaps it counts last the notes the detector
// reads right and surely that the engine plays an octave, a twelfth or two
// octaves off, or loses, for most of their length, split by what the
// detector read at the engine's start decision (see NoteCount); then, per
// kind, how long the starts onto an octave, a twelfth or two octaves off a
// note sounded before the engine revised them to the note.
//
//   runa_tracking_score_bench [--jobs=N] [--only=TEXT] [--phases=P] [--list]
//
// scores the files on N threads (default 4), only those whose font/name holds
// TEXT when given (--list prints every note counted and every start revised,
// with its time in the file). Most of the set's picks lie on whole multiples
// of the detector's 2 ms estimate step, as a guitarist's do only by chance: each
// file is played P times (default 4), started a P-th of a step later each
// time (a pad of a level far under the noise wakes the engine as the first
// sample does), and the scores are of all P runs together; --phases=1 plays
// it as it is.
//
//   runa_tracking_score_bench --misses [--jobs=N] [--only=TEXT]
//
// prints instead where the engine's in-note frames go (see Split): played
// right, no note played (the gate shut, no note yet, or none after one that
// stopped) or another note, each by what its own detector reads then, on
// each file as it is.
//
//   runa_tracking_score_bench --trace=NAME [--phase=K] [--phases=P]
//
// prints the engine's steps on NAME.wav (FONT/NAME in a set of fonts)
// instead, one line per estimate: the
// true note, the detector's estimate and confidence, the gate, a pending
// note, the played note and shift, and the tracked frequency as a note, with
// the picks and note changes marked; the file is played as the score's run K
// of P plays it (default 0: as it is), in its blocks of 1 ms, at the file's
// times.

#include "product/engine/Engine.h"
#include "product/violin/PitchDetector.h"
#include "tools/RenderFiles.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#ifndef RUNA_TRACKING_SET_DIR
#define RUNA_TRACKING_SET_DIR "build/tracking-set"
#endif

namespace
{

struct Stretch
{
    double start, end, pitchStart, pitchEnd;
    bool picked;
    bool strumTop = false;    ///< the last string of a strum (see markKeys)
    bool overRinging = false; ///< picked an octave, a twelfth or two octaves over a key still down (see markKeys)

    double pitchAt(double t) const
    {
        return pitchStart + (pitchEnd - pitchStart) * (t - start) / std::max(1e-9, end - start);
    }
};

struct Frame
{
    double time;
    double frequency;        ///< 0 when there is none
    double confidence = 1.0; ///< the detector's, for its own estimates
};

/** The note the engine plays at the end of a block (-1 for none), and the
    last estimate of its own detector then. */
struct Played
{
    double time;
    double note;
    double frequency;
    double confidence;
};

struct Score
{
    long frames = 0;
    long unvoiced = 0; ///< frames with no value
    long within = 0;
    long octave = 0;
    bool voicedOnly = false;       ///< shares of the voiced frames only
    std::vector<double> latencies; ///< seconds, picks that got a correct frame
    long misses = 0;

    void add(const Score& o)
    {
        frames += o.frames;
        unvoiced += o.unvoiced;
        voicedOnly = o.voicedOnly;
        within += o.within;
        octave += o.octave;
        latencies.insert(latencies.end(), o.latencies.begin(), o.latencies.end());
        misses += o.misses;
    }

    long counted() const { return voicedOnly ? frames - unvoiced : frames; }
    double withinFraction() const { return counted() > 0 ? static_cast<double>(within) / counted() : 0.0; }
    double octaveFraction() const { return counted() > 0 ? static_cast<double>(octave) / counted() : 0.0; }
    double unvoicedFraction() const { return frames > 0 ? static_cast<double>(unvoiced) / frames : 0.0; }

    double medianMs() const
    {
        if (latencies.empty())
            return 0.0;

        auto v = latencies;
        std::sort(v.begin(), v.end());
        return 1000.0 * v[v.size() / 2];
    }

    double worstMs() const
    {
        return latencies.empty() ? 0.0 : 1000.0 * *std::max_element(latencies.begin(), latencies.end());
    }
};

struct Set
{
    juce::File wav;
    std::string name; ///< FONT/NAME, or NAME for files at the top of the folder
    std::vector<Stretch> truth;
};

juce::File folder()
{
    if (const char* named = std::getenv("RUNA_TRACKING_SET"))
        return juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(named));

    return juce::File::getCurrentWorkingDirectory().getChildFile(RUNA_TRACKING_SET_DIR);
}

std::vector<Stretch> readTruth(const juce::File& file)
{
    std::vector<Stretch> truth;
    juce::StringArray lines;
    lines.addLines(file.loadFileAsString());

    for (const auto& line : lines)
    {
        if (line.trim().isEmpty() || line.startsWith("#"))
            continue;

        auto t = juce::StringArray::fromTokens(line, " ", "");

        if (t.size() == 5)
            truth.push_back({t[0].getDoubleValue(), t[1].getDoubleValue(), t[2].getDoubleValue(), t[3].getDoubleValue(),
                             t[4].getIntValue() != 0});
    }

    return truth;
}

/** Marks the picked stretches that start the last string of a strum: at
    least two other keys of the file's MIDI went down in the strumWindow
    seconds before and still ring; and those picked an octave, a twelfth or
    two octaves over a key down since before them that is still down
    ringWindow seconds after (a leap up over a ringing lower string). */
void markKeys(const juce::File& mid, std::vector<Stretch>& truth)
{
    constexpr double strumWindow = 0.15;
    constexpr double ringWindow = 0.1;
    juce::FileInputStream in(mid);
    juce::MidiFile file;

    if (!in.openedOk() || !file.readFrom(in))
        return;

    file.convertTimestampTicksToSeconds();
    struct Key
    {
        double down, up;
        int number;
    };
    std::vector<Key> keys;

    for (int t = 0; t < file.getNumTracks(); ++t)
    {
        juce::MidiMessageSequence track(*file.getTrack(t));
        track.updateMatchedPairs();

        for (int e = 0; e < track.getNumEvents(); ++e)
            if (track.getEventPointer(e)->message.isNoteOn())
                keys.push_back({track.getEventTime(e), track.getTimeOfMatchingKeyUp(e),
                                track.getEventPointer(e)->message.getNoteNumber()});
    }

    for (auto& st : truth)
    {
        const auto before = std::count_if(keys.begin(), keys.end(),
                                          [&](const Key& k) {
                                              return k.down >= st.start - strumWindow && k.down < st.start - 1e-3 &&
                                                     k.up > st.start + 0.05;
                                          });
        st.strumTop = st.picked && before >= 2;
        st.overRinging =
            st.picked && std::any_of(keys.begin(), keys.end(),
                                     [&](const Key& k)
                                     {
                                         const double under = st.pitchStart - k.number;
                                         return k.down < st.start - 1e-3 && k.up > st.start + ringWindow &&
                                                (std::abs(under - 12.0) < 0.01 || std::abs(under - 19.0) < 0.01 ||
                                                 std::abs(under - 24.0) < 0.01);
                                     });
    }
}

std::vector<Set> sets()
{
    std::vector<Set> found;

    const auto top = folder();

    for (const auto& truth : top.findChildFiles(juce::File::findFiles, true, "*.truth"))
    {
        const auto wav = truth.withFileExtension("wav");

        if (wav.existsAsFile())
        {
            found.push_back(
                {wav, wav.withFileExtension("").getRelativePathFrom(top).replaceCharacter('\\', '/').toStdString(),
                 readTruth(truth)});
            markKeys(wav.withFileExtension("mid"), found.back().truth);
        }
    }

    std::sort(found.begin(), found.end(), [](const Set& a, const Set& b) { return a.name < b.name; });
    return found;
}

/** The sets whose font/name holds only (all when it is empty). */
std::vector<Set> setsHolding(const juce::String& only)
{
    std::vector<Set> found;

    for (auto& set : sets())
        if (only.isEmpty() || juce::String(set.name).contains(only))
            found.push_back(std::move(set));

    return found;
}

/** Runs work(0) to work(count - 1) on jobs threads. */
void onThreads(std::size_t count, int jobs, const std::function<void(std::size_t)>& work)
{
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;

    for (int w = 0; w < jobs; ++w)
        workers.emplace_back(
            [&]
            {
                for (std::size_t k = next++; k < count; k = next++)
                    work(k);
            });

    for (auto& w : workers)
        w.join();
}

/** FONT/KIND of a file FONT/NAME: files of one kind of playing share the
    name before the first "_". */
std::string kindOf(const std::string& name)
{
    const auto slash = name.rfind('/');
    const std::string font = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
    const std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
    return font + file.substr(0, file.find('_'));
}

double cents(double f, double pitch)
{
    return 1200.0 * std::log2(f / (440.0 * std::pow(2.0, (pitch - 69.0) / 12.0)));
}

/** Parts of the truth scored on their own besides the whole: the strums'
    tops, the notes picked over a ringing lower string. */
enum Subset
{
    StrumTops,
    OverRinging,
    numSubsets
};

bool inSubset(const Stretch& st, int subset)
{
    return subset < 0 || (subset == StrumTops ? st.strumTop : st.overRinging);
}

/** The score of the frames against the truth, or of a subset of it alone
    (-1 for the whole). */
Score score(const std::vector<Frame>& frames, const std::vector<Stretch>& truth, int subset = -1)
{
    Score s;
    std::size_t k = 0;

    for (const auto& f : frames)
    {
        while (k < truth.size() && truth[k].end <= f.time)
            ++k;

        if (k == truth.size() || f.time < truth[k].start || !inSubset(truth[k], subset))
            continue;

        ++s.frames;

        if (!(f.frequency > 0.0))
        {
            ++s.unvoiced;
            continue;
        }

        const double c = cents(f.frequency, truth[k].pitchAt(f.time));
        const double octaves = std::round(c / 1200.0);

        if (std::abs(c - 1200.0 * octaves) <= 50.0)
            ++(octaves == 0.0 ? s.within : s.octave);
    }

    // Latency: from a pick to the first correct frame before the next pick.
    for (std::size_t i = 0; i < truth.size(); ++i)
    {
        if (!truth[i].picked || !inSubset(truth[i], subset))
            continue;

        std::size_t last = i;

        while (last + 1 < truth.size() && !truth[last + 1].picked && truth[last + 1].start <= truth[last].end + 1e-6)
            ++last;

        bool found = false;

        for (const auto& f : frames)
        {
            if (f.time < truth[i].start || !(f.frequency > 0.0))
                continue;

            if (f.time >= truth[last].end)
                break;

            const auto& st = *std::find_if(truth.begin() + static_cast<std::ptrdiff_t>(i),
                                           truth.begin() + static_cast<std::ptrdiff_t>(last) + 1,
                                           [&](const Stretch& x) { return f.time < x.end; });

            if (std::abs(cents(f.frequency, st.pitchAt(f.time))) <= 50.0)
            {
                s.latencies.push_back(f.time - truth[i].start);
                found = true;
                break;
            }
        }

        if (!found)
            ++s.misses;
    }

    return s;
}

/** The notes of a scale, legato melody or leap phrase that the detector
    reads right and surely for most of their length (within 50 cents at a
    confidence of sureConfidence or more on over half of its estimates in
    the note): those the engine plays an octave, a twelfth or two octaves
    off (on a whole number of octaves from the note, or from three times or
    a third of its frequency) for over half of the note's frames, and those
    it loses for most of their length otherwise (right on under half of
    their frames: silent or on another note), of which some on no frame at
    all. Each is split by what the engine's own detector read at the
    engine's start decision in the note (its first change of the played
    note there): the note right and surely, right less surely, or not
    right, or no decision in the note at all. A note is a stretch of the
    truth of steady pitch and at least minimumLength seconds. */
struct NoteCount
{
    static constexpr double sureConfidence = 0.86;
    static constexpr double minimumLength = 0.1;

    enum Start
    {
        ReadSurely,
        ReadLessSurely,
        NotRead,
        NoDecision,
        numStarts
    };

    long notes = 0; ///< read right and surely by the detector
    std::array<long, numStarts> off{};
    std::array<long, numStarts> lost{};
    long lostWhole = 0; ///< of lost, right on no frame

    static long sum(const std::array<long, numStarts>& a) { return a[0] + a[1] + a[2] + a[3]; }
    long counted() const { return sum(off) + sum(lost); }

    void add(const NoteCount& o)
    {
        notes += o.notes;
        lostWhole += o.lostWhole;
        revised.insert(revised.end(), o.revised.begin(), o.revised.end());
        revisedSure.insert(revisedSure.end(), o.revisedSure.begin(), o.revisedSure.end());
        listed.insert(listed.end(), o.listed.begin(), o.listed.end());

        for (std::size_t i = 0; i < numStarts; ++i)
        {
            off[i] += o.off[i];
            lost[i] += o.lost[i];
        }
    }

    /** Seconds each start onto an octave, a twelfth or two octaves off a
        note (of any kind, see revisedStarts) sounded before the engine
        revised it to the note; of those, the notes the detector reads right
        and surely. */
    std::vector<double> revised, revisedSure;

    /** A note counted or a start revised, for --list. */
    struct Listed
    {
        double time;   ///< the note's start in the file
        double truth;  ///< its pitch
        double played; ///< the note the engine played most, or started wrong on
        double length; ///< seconds of a revised start, -1 for a counted note
        bool lost;     ///< counted as lost rather than off
        bool sure;     ///< the detector reads the note right and surely
        double read;   ///< seconds from the note's start to the detector's first sure, right estimate, -1 for none
        int phase = 0; ///< the run of the file (see --phases)
    };
    std::vector<Listed> listed;

    /** True for the files of the kinds counted. */
    static bool counts(const std::string& name)
    {
        const auto slash = name.rfind('/');
        const std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
        const std::string kind = file.substr(0, file.find('_'));
        return kind == "scale" || kind == "legato" || kind == "leap";
    }
};

/** True when cents c from the note lie on a whole number of octaves off
    it, or on three times or a third of its frequency moved by octaves. */
bool octaveOrTwelfthOff(double c)
{
    auto onOctaves = [](double d) { return std::abs(d - 1200.0 * std::round(d / 1200.0)) <= 50.0; };
    constexpr double twelfth = 1901.955;
    return (onOctaves(c) && std::abs(c) > 600.0) || onOctaves(c - twelfth) || onOctaves(c + twelfth);
}

/** True when the detector reads the stretch right and surely for most of
    it: within 50 cents at NoteCount::sureConfidence or more on over half of
    its estimates there. */
bool readSurely(const std::vector<Frame>& detected, const Stretch& st)
{
    long estimates = 0, sure = 0;

    for (const auto& f : detected)
        if (f.time >= st.start && f.time < st.end)
        {
            ++estimates;
            sure += f.frequency > 0.0 && f.confidence >= NoteCount::sureConfidence &&
                            std::abs(cents(f.frequency, st.pitchStart)) <= 50.0
                        ? 1
                        : 0;
        }

    return estimates > 0 && 2 * sure > estimates;
}

/** Seconds from time on to the detector's first estimate in the stretch
    that reads it right and surely, -1 for none. */
double firstSureReading(const std::vector<Frame>& detected, const Stretch& st, double from)
{
    for (const auto& f : detected)
        if (f.time >= std::max(from, st.start) && f.time < st.end && f.frequency > 0.0 &&
            f.confidence >= NoteCount::sureConfidence && std::abs(cents(f.frequency, st.pitchStart)) <= 50.0)
            return f.time - from;

    return -1.0;
}

/** The note the engine played on most of the stretch's blocks, -1 for none. */
double mostPlayed(const std::vector<Played>& played, const Stretch& st)
{
    std::map<double, int> blocks;

    for (const auto& b : played)
        if (b.time >= st.start && b.time < st.end)
            ++blocks[b.note];

    double most = -1.0;
    int count = 0;

    for (const auto& [note, c] : blocks)
        if (c > count)
        {
            most = note;
            count = c;
        }

    return most;
}

NoteCount countNotes(const std::vector<Frame>& tracked, const std::vector<Frame>& detected,
                     const std::vector<Played>& played, const std::vector<Stretch>& truth)
{
    NoteCount n;

    for (const auto& st : truth)
    {
        if (std::abs(st.pitchEnd - st.pitchStart) > 0.01 || st.end - st.start < NoteCount::minimumLength)
            continue;

        auto inNote = [&](double t) { return t >= st.start && t < st.end; };

        if (!readSurely(detected, st))
            continue;

        long frames = 0, off = 0, right = 0;

        for (const auto& f : tracked)
            if (inNote(f.time))
            {
                ++frames;

                if (f.frequency > 0.0)
                {
                    const double c = cents(f.frequency, st.pitchStart);
                    right += std::abs(c) <= 50.0 ? 1 : 0;
                    off += octaveOrTwelfthOff(c) ? 1 : 0;
                }
            }

        ++n.notes;
        const bool isOff = 2 * off > frames;
        const bool isLost = !isOff && 2 * right < frames;

        if (!isOff && !isLost)
            continue;

        // The engine's first change of the played note in the note.
        auto start = NoteCount::NoDecision;

        for (std::size_t k = 1; k < played.size(); ++k)
            if (inNote(played[k].time) && played[k].note >= 0.0 && played[k].note != played[k - 1].note)
            {
                const bool read =
                    played[k].frequency > 0.0 && std::abs(cents(played[k].frequency, st.pitchStart)) <= 50.0;
                start = !read                                               ? NoteCount::NotRead
                        : played[k].confidence >= NoteCount::sureConfidence ? NoteCount::ReadSurely
                                                                            : NoteCount::ReadLessSurely;
                break;
            }

        ++(isOff ? n.off : n.lost)[static_cast<std::size_t>(start)];
        n.lostWhole += isLost && right == 0 ? 1 : 0;
        n.listed.push_back({st.start, st.pitchStart, mostPlayed(played, st), -1.0, isLost, true,
                            firstSureReading(detected, st, st.start)});
    }

    return n;
}

/** Of every note (a stretch of the truth of steady pitch and at least
    NoteCount::minimumLength seconds) whose first change of the played note
    inside it starts an octave, a twelfth or two octaves off it, and that the
    engine later moves to the note before the note ends: how long that start
    sounded, in n.revised. */
void revisedStarts(const std::vector<Frame>& detected, const std::vector<Played>& played,
                   const std::vector<Stretch>& truth, NoteCount& n)
{
    for (const auto& st : truth)
    {
        if (std::abs(st.pitchEnd - st.pitchStart) > 0.01 || st.end - st.start < NoteCount::minimumLength)
            continue;

        std::size_t k = 1;

        while (k < played.size() && played[k].time < st.start)
            ++k;

        // The engine's first change of the played note in the note.
        for (; k < played.size() && played[k].time < st.end; ++k)
            if (played[k].note >= 0.0 && played[k].note != played[k - 1].note)
                break;

        if (k >= played.size() || played[k].time >= st.end ||
            !octaveOrTwelfthOff(100.0 * (played[k].note - st.pitchStart)))
            continue;

        for (std::size_t j = k + 1; j < played.size() && played[j].time < st.end; ++j)
            if (std::abs(played[j].note - st.pitchStart) < 0.5)
            {
                const double length = played[j].time - played[k].time;
                const bool sure = readSurely(detected, st);
                n.revised.push_back(length);

                if (sure)
                    n.revisedSure.push_back(length);

                n.listed.push_back({st.start, st.pitchStart, played[k].note, length, false, sure,
                                    firstSureReading(detected, st, played[k].time)});
                break;
            }
    }
}

bool readAudio(const juce::File& wav, juce::AudioBuffer<float>& audio, double& rate)
{
    juce::String error;

    if (runa::RenderFiles::read(wav, audio, rate, error))
        return true;

    std::fprintf(stderr, "%s: %s\n", wav.getFullPathName().toRawUTF8(), error.toRawUTF8());
    return false;
}

/** The audio with offset samples of a level far under any noise before it,
    so that the engine wakes there and its estimates fall offset samples
    earlier against the picks. */
juce::AudioBuffer<float> delayed(const juce::AudioBuffer<float>& audio, int offset)
{
    constexpr float pad = 1.0e-7f;
    juce::AudioBuffer<float> out(audio.getNumChannels(), audio.getNumSamples() + offset);

    for (int c = 0; c < audio.getNumChannels(); ++c)
    {
        std::fill_n(out.getWritePointer(c), offset, pad);
        out.copyFrom(c, offset, audio, c, 0, audio.getNumSamples());
    }

    return out;
}

/** Moves frames of audio delayed by offset samples back to the file's time. */
void undelay(std::vector<Frame>& frames, int offset, double rate)
{
    for (auto& f : frames)
        f.time -= offset / rate;
}

/** The scores' block: 1 ms of audio at rate. */
int blockOf(double rate)
{
    return std::max(1, static_cast<int>(rate / 1000.0));
}

/** Plays audio through engine, prepared at rate for blocks of blockOf(rate)
    (before its player is read: preparing builds it), in such blocks, as the
    scores do; after each block, onBlock(end, m): the samples played so far
    and the block's length. */
template <typename OnBlock>
void playInBlocks(quarnorvel::Engine& engine, const juce::AudioBuffer<float>& audio, double rate, OnBlock&& onBlock)
{
    const int block = blockOf(rate);
    std::vector<float> l(static_cast<std::size_t>(block)), r(static_cast<std::size_t>(block));
    const int n = audio.getNumSamples();

    for (int start = 0; start < n; start += block)
    {
        const int m = std::min(block, n - start);
        std::copy_n(audio.getReadPointer(0, start), m, l.data());
        std::copy_n(audio.getReadPointer(1, start), m, r.data());
        engine.processBlock(l.data(), r.data(), m);
        onBlock(start + m, m);
    }
}

/** The engine's tracked frequency and the voice's note, both only while a
    note sounds, in blocks of 1 ms. */
void runEngine(const juce::AudioBuffer<float>& audio, double rate, std::vector<Frame>& tracked,
               std::vector<Frame>& voice, std::vector<Played>& played)
{
    auto owned = std::make_unique<quarnorvel::Engine>();
    auto& engine = *owned;
    engine.prepare(rate, blockOf(rate));
    const auto& player = engine.getPlayer();

    playInBlocks(engine, audio, rate,
                 [&](int end, int m)
                 {
                     const double t = end / rate;
                     const bool sounding = player.getCurrentNote() >= 0.0;
                     tracked.push_back({t, sounding ? player.getTrackedFrequencies()[m - 1] : 0.0});
                     const double note = player.getCurrentNote() - player.getShift() + player.getBend();
                     voice.push_back({t, sounding ? 440.0 * std::pow(2.0, (note - 69.0) / 12.0) : 0.0});
                     const auto& detector = player.getPitchDetector();
                     played.push_back({t, sounding ? player.getCurrentNote() - player.getShift() : -1.0,
                                       detector.getFrequency(), detector.getConfidence()});
                 });
}

std::vector<Frame> runDetector(const juce::AudioBuffer<float>& audio, double rate)
{
    quarnorvel::PitchDetector detector;
    detector.prepare(rate);
    std::vector<Frame> frames;
    const float* l = audio.getReadPointer(0);
    const float* r = audio.getReadPointer(1);

    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        detector.process(0.5 * (static_cast<double>(l[i]) + r[i]));

        if (detector.hasNewEstimate())
            frames.push_back({(i + 1) / rate, detector.getConfidence() > 0.0 ? detector.getFrequency() : 0.0,
                              detector.getConfidence()});
    }

    return frames;
}

/** The aubiopitch program's yinfft with its silence gate off; the arguments
    go to it without a shell. */
std::vector<Frame> runYinFft(const juce::File& wav, double rate, bool& ok)
{
    constexpr int hop = 256;
    juce::ChildProcess process;
    std::vector<Frame> frames;
    ok = process.start(juce::StringArray{"aubiopitch", "-i", wav.getFullPathName(), "-p", "yinfft", "-H",
                                         juce::String(hop), "-B", "2048", "-s", "-100"},
                       juce::ChildProcess::wantStdOut);

    if (!ok)
        return frames;

    juce::StringArray lines;
    lines.addLines(process.readAllProcessOutput());
    ok = process.waitForProcessToFinish(60000) && process.getExitCode() == 0;

    for (const auto& line : lines)
    {
        auto t = juce::StringArray::fromTokens(line, " ", "");

        if (t.size() == 2)
            frames.push_back({t[0].getDoubleValue() + hop / rate, t[1].getDoubleValue()});
    }

    return frames;
}

/** The note number of a frequency, 0 for none. */
double noteOf(double f)
{
    return f > 0.0 ? 69.0 + 12.0 * std::log2(f / 440.0) : 0.0;
}

/** The engine on one file sample by sample, a line per estimate, played as
    the score's run phase of phases plays it. */
int trace(const juce::String& name, int phase, int phases)
{
    const auto wav = folder().getChildFile(name + ".wav");
    const auto truth = readTruth(wav.withFileExtension("truth"));
    juce::AudioBuffer<float> file;
    double rate = 0.0;

    if (!readAudio(wav, file, rate))
        return 1;

    quarnorvel::PitchDetector rates;
    rates.prepare(rate);
    const int offset = phase * quarnorvel::PitchDetector::hopSize * rates.getDecimation() / phases;
    const auto audio = offset > 0 ? delayed(file, offset) : file;

    auto owned = std::make_unique<quarnorvel::Engine>();
    auto& engine = *owned;
    engine.prepare(rate, blockOf(rate));
    const auto& player = engine.getPlayer();
    const auto& detector = player.getPitchDetector();
    const auto& levels = player.getOnsetDetector();
    double holdOff = 0.0;
    bool pending = false;
    double note = -1.0;
    double playedBefore = -1.0;
    double pickedOver = -1.0;
    std::size_t k = 0;
    std::printf("# time truth | estimate conf | gate pending | note shift | tracked | rise dB fast dB | new note share "
                "lead rise newest | rise period note conf taken\n");

    // in blocks of 1 ms, as the scores play it
    playInBlocks(
        engine, audio, rate,
        [&](int end, int m)
        {
            const double t = (end - offset) / rate;

            while (k < truth.size() && truth[k].end <= t)
                ++k;

            const bool inNote = k < truth.size() && t >= truth[k].start;
            const bool picked = inNote && truth[k].picked && t - truth[k].start < m / rate;

            if (picked)
                std::printf("%8.4f  ---- pick %.2f\n", truth[k].start, truth[k].pitchAt(t));

            if (levels.getHoldOff() > holdOff)
                std::printf("%8.4f  ---- level onset\n", t);

            if (levels.hasLaterRise())
                std::printf("%8.4f  ---- later rise\n", t);

            if (player.isNotePending() && !pending)
                std::printf("%8.4f  ---- onset\n", t);

            // A change of octave within the bank's range changes the shift alone.
            const double played = player.getCurrentNote() >= 0.0 ? player.getCurrentNote() - player.getShift() : -1.0;

            if (player.getCurrentNote() != note || played != playedBefore)
                std::printf("%8.4f  ---- note %.0f (shift %.0f)\n", t, player.getCurrentNote(), player.getShift());

            if (player.getPickedOverNote() != pickedOver && player.getPickedOverNote() >= 0.0)
                std::printf("%8.4f  ---- picked over %.2f\n", t, player.getPickedOverNote());

            pickedOver = player.getPickedOverNote();
            pending = player.isNotePending();
            note = player.getCurrentNote();
            playedBefore = played;
            holdOff = levels.getHoldOff();

            if (!detector.hasNewEstimate() || (!player.isGateOpen() && !inNote))
                return;

            const auto& fresh = player.getNewPartials();
            const auto& rising = player.getRisePeriod();
            std::printf(
                "%8.4f %6.2f | %6.2f %.3f | %d %d | %3.0f %3.0f | %6.2f | %5.1f %6.1f | %5.2f %.2f %.2f %.2f %5.2f "
                "| %6.2f %.3f "
                "%6.2f\n",
                t, inNote ? truth[k].pitchAt(t) : 0.0, noteOf(detector.getFrequency()), detector.getConfidence(),
                player.isGateOpen() ? 1 : 0, pending ? 1 : 0, note, player.getShift(),
                noteOf(player.getTrackedFrequencies()[0]),
                20.0 * std::log10((levels.getFastLevel() + 1e-9) / (levels.getSlowLevel() + 1e-9)),
                20.0 * std::log10(levels.getFastLevel() + 1e-9), fresh.getNote(), fresh.getNewShare(), fresh.getLead(),
                fresh.getRise(), fresh.getNewest(), rising.getPeriod() > 0.0 ? noteOf(rising.getFrequency()) : -1.0,
                rising.getConfidence(), rising.getTaken());
        });

    return 0;
}

/** Where the engine's in-note frames go (one file, or the files of a font
    and kind): right, or no note played (the gate shut; open with no note yet
    since it opened; open after a note stopped) or another note, each split
    by what its own detector's newest estimate reads then (nothing, the note,
    something else; the note surely and steadily: three estimates in a row
    within 50 cents, the newest of at least 0.86). With, per 8 ms since the
    pick the frame follows (200 ms and later in one), the frames the engine
    has right less those the detector and yinfft have right. */
struct Split
{
    enum Part
    {
        Right,
        ShutSilent,
        ShutRead,
        ShutOther,
        StartRead,
        StartOther,
        StoppedRead,
        StoppedOther,
        WrongSure,
        WrongRead,
        WrongOther,
        numParts
    };

    static constexpr int bins = 26;

    long frames = 0;
    std::array<long, numParts> parts{};
    long wrongSureOctave = 0; ///< of WrongSure, the engine a whole number of octaves off
    long detectorVoiced = 0;  ///< frames the detector reads something in
    long rightWhereVoiced = 0;
    std::array<std::array<long, 3>, bins> sincePick{}; ///< engine, detector, yinfft right

    void add(const Split& o)
    {
        frames += o.frames;
        wrongSureOctave += o.wrongSureOctave;
        detectorVoiced += o.detectorVoiced;
        rightWhereVoiced += o.rightWhereVoiced;

        for (std::size_t i = 0; i < parts.size(); ++i)
            parts[i] += o.parts[i];

        for (std::size_t i = 0; i < sincePick.size(); ++i)
            for (std::size_t j = 0; j < 3; ++j)
                sincePick[i][j] += o.sincePick[i][j];
    }
};

/** The engine in blocks of 1 ms, as runEngine runs it, against its own
    detector and yinfft's frames. */
Split split(const juce::AudioBuffer<float>& audio, double rate, const std::vector<Stretch>& truth,
            const std::vector<Frame>& yin)
{
    auto owned = std::make_unique<quarnorvel::Engine>();
    auto& engine = *owned;
    engine.prepare(rate, blockOf(rate));
    const auto& player = engine.getPlayer();
    const auto& detector = player.getPitchDetector();
    Split s;
    std::size_t k = 0;
    std::size_t y = 0;
    bool playedSinceGate = false;
    std::array<double, 3> cents3{1e9, 1e9, 1e9}; ///< the detector's newest estimates against the truth
    double frequency = -1.0;
    double confidence = -1.0;
    auto within = [](double c) { return std::abs(c) <= 50.0; };

    playInBlocks(
        engine, audio, rate,
        [&](int end, int m)
        {
            const double t = end / rate;

            while (k < truth.size() && truth[k].end <= t)
                ++k;

            const bool inNote = k < truth.size() && t >= truth[k].start;
            const bool voiced = detector.getConfidence() > 0.0 && detector.getFrequency() > 0.0;

            if (detector.getFrequency() != frequency || detector.getConfidence() != confidence)
            {
                frequency = detector.getFrequency();
                confidence = detector.getConfidence();
                cents3 = {inNote && voiced ? cents(frequency, truth[k].pitchAt(t)) : 1e9, cents3[0], cents3[1]};
            }

            playedSinceGate = player.isGateOpen() && (playedSinceGate || player.getCurrentNote() >= 0.0);

            if (!inNote)
                return;

            const double pitch = truth[k].pitchAt(t);
            const bool sounding = player.getCurrentNote() >= 0.0;
            const double e = sounding ? cents(player.getTrackedFrequencies()[m - 1], pitch) : 1e9;
            const bool right = within(e);
            const bool read = voiced && within(cents(frequency, pitch));
            const bool sure = read && confidence >= 0.86 && within(cents3[1]) && within(cents3[2]);
            Split::Part part;

            if (right)
                part = Split::Right;
            else if (!player.isGateOpen())
                part = !voiced ? Split::ShutSilent : read ? Split::ShutRead : Split::ShutOther;
            else if (!sounding)
                part = playedSinceGate ? (read ? Split::StoppedRead : Split::StoppedOther)
                                       : (read ? Split::StartRead : Split::StartOther);
            else
                part = sure ? Split::WrongSure : read ? Split::WrongRead : Split::WrongOther;

            ++s.frames;
            ++s.parts[static_cast<std::size_t>(part)];
            s.wrongSureOctave += part == Split::WrongSure && within(e - 1200.0 * std::round(e / 1200.0)) ? 1 : 0;
            s.detectorVoiced += voiced ? 1 : 0;
            s.rightWhereVoiced += voiced && right ? 1 : 0;

            std::size_t pick = k;

            while (pick > 0 && !truth[pick].picked && truth[pick - 1].end >= truth[pick].start - 1e-6)
                --pick;

            while (y + 1 < yin.size() && yin[y + 1].time <= t)
                ++y;

            const bool yinRight =
                y < yin.size() && yin[y].time <= t && yin[y].frequency > 0.0 && within(cents(yin[y].frequency, pitch));
            auto& bin = s.sincePick[std::min<std::size_t>(Split::bins - 1,
                                                          static_cast<std::size_t>((t - truth[pick].start) / 0.008))];
            bin[0] += right ? 1 : 0;
            bin[1] += read ? 1 : 0;
            bin[2] += yinRight ? 1 : 0;
        });

    return s;
}

/** The split of every file whose font/name holds only (all when empty), by
    file and by font and kind. */
int splitMisses(const juce::String& only, int jobs)
{
    const auto found = setsHolding(only);
    std::vector<Split> splits(found.size());
    std::vector<char> ok(found.size(), 0);

    onThreads(found.size(), jobs,
              [&](std::size_t k)
              {
                  juce::AudioBuffer<float> audio;
                  double rate = 0.0;
                  bool ran = false;

                  if (!readAudio(found[k].wav, audio, rate))
                      return;

                  const auto yin = runYinFft(found[k].wav, rate, ran);

                  if (ran)
                  {
                      splits[k] = split(audio, rate, found[k].truth, yin);
                      ok[k] = 1;
                  }
              });

    std::map<std::string, Split> files, kinds;

    for (std::size_t k = 0; k < found.size(); ++k)
    {
        if (!ok[k])
        {
            std::fprintf(stderr, "%s: not scored (aubiopitch, Debian: aubio-tools)\n", found[k].name.c_str());
            continue;
        }

        files[found[k].name].add(splits[k]);
        kinds[kindOf(found[k].name)].add(splits[k]);
    }

    std::printf("%% of in-note frames | right | gate shut: detector silent, on the note, elsewhere | no note yet: on, "
                "elsewhere | stopped: on, elsewhere | another note: detector on it surely (octave off), on it, "
                "elsewhere | right of the frames the detector reads\n");

    auto row = [](const std::string& name, const Split& s)
    {
        auto pc = [&](long n) { return 100.0 * n / std::max(1L, s.frames); };
        const auto& p = s.parts;
        std::printf("%-32s %5.1f | %4.1f %4.1f %4.1f | %4.1f %4.1f | %4.1f %4.1f | %4.1f (%4.1f) %4.1f %5.1f | %5.1f\n",
                    name.c_str(), pc(p[Split::Right]), pc(p[Split::ShutSilent]), pc(p[Split::ShutRead]),
                    pc(p[Split::ShutOther]), pc(p[Split::StartRead]), pc(p[Split::StartOther]),
                    pc(p[Split::StoppedRead]), pc(p[Split::StoppedOther]), pc(p[Split::WrongSure]),
                    pc(s.wrongSureOctave), pc(p[Split::WrongRead]), pc(p[Split::WrongOther]),
                    100.0 * s.rightWhereVoiced / std::max(1L, s.detectorVoiced));
    };

    for (const auto& [name, s] : files)
        row(name, s);

    for (const auto& [name, s] : kinds)
    {
        row("kind " + name, s);

        for (std::size_t other = 1; other <= 2; ++other)
        {
            std::printf("    less %-8s by 8 ms since the pick:", other == 1 ? "detector" : "yinfft");

            for (const auto& bin : s.sincePick)
                std::printf(" %+4.1f", 100.0 * (bin[0] - bin[other]) / std::max(1L, s.frames));

            std::printf("\n");
        }
    }

    return 0;
}

enum Method
{
    EngineTracked = 0,
    EngineVoice,
    YinFft,
    DetectorAlone,
    numMethods
};

const char* const methodNames[numMethods] = {"engine", "voice", "yinfft", "detector"};

using Scores = std::array<Score, numMethods>;

using SubsetScores = std::array<Scores, numSubsets>;

/** Every method on one file, on all its notes and on each subset alone,
    over phases starts a fraction of an estimate step apart; false when the
    file or aubiopitch failed. */
bool scoreFile(const Set& set, int phases, Scores& scores, SubsetScores& parts, NoteCount& notes, std::string& error)
{
    juce::AudioBuffer<float> audio;
    double rate = 0.0;

    if (!readAudio(set.wav, audio, rate))
    {
        error = "cannot read the file";
        return false;
    }

    bool ok = true;
    const auto yin = runYinFft(set.wav, rate, ok);

    if (!ok)
    {
        error = "aubiopitch did not run (Debian: aubio-tools)";
        return false;
    }

    quarnorvel::PitchDetector rates;
    rates.prepare(rate);
    const int step = quarnorvel::PitchDetector::hopSize * rates.getDecimation();
    scores = Scores{};
    parts = SubsetScores{};
    notes = NoteCount{};

    for (int phase = 0; phase < phases; ++phase)
    {
        // aubio's hops fall at many phases of the picks already; it is read once
        const int offset = phase * step / phases;
        const auto played = offset > 0 ? delayed(audio, offset) : audio;
        std::vector<Frame> tracked, voice;
        std::vector<Played> notesPlayed;
        runEngine(played, rate, tracked, voice, notesPlayed);
        auto detected = runDetector(played, rate);
        undelay(tracked, offset, rate);
        undelay(voice, offset, rate);
        undelay(detected, offset, rate);

        for (auto& n : notesPlayed)
            n.time -= offset / rate;

        NoteCount counted;

        if (NoteCount::counts(set.name))
            counted = countNotes(tracked, detected, notesPlayed, set.truth);

        revisedStarts(detected, notesPlayed, set.truth, counted);

        for (auto& l : counted.listed)
            l.phase = phase;

        notes.add(counted);

        for (int subset = -1; subset < numSubsets; ++subset)
        {
            auto& s = subset < 0 ? scores : parts[static_cast<std::size_t>(subset)];
            s[EngineTracked].add(score(tracked, set.truth, subset));
            s[EngineVoice].add(score(voice, set.truth, subset));
            s[YinFft].add(score(yin, set.truth, subset));
            auto alone = score(detected, set.truth, subset);
            alone.voicedOnly = true;
            s[DetectorAlone].add(alone);
            s[YinFft].voicedOnly = true;
        }
    }

    return true;
}

void report(benchmark::State& state, const Score& s, const char* method)
{
    const std::string m = method;
    state.counters[m + "_within50"] = s.withinFraction();
    state.counters[m + "_octave"] = s.octaveFraction();
    state.counters[m + "_unvoiced"] = s.unvoicedFraction();
    state.counters[m + "_latency_median_ms"] = s.medianMs();
}

void printTable(const std::map<std::string, Scores>& results, const std::map<std::string, SubsetScores>& partResults)
{
    if (results.empty())
    {
        std::printf("no files in %s: run runa_tracking_set_maker first\n", folder().getFullPathName().toRawUTF8());
        return;
    }

    std::printf("\nwithin 50 cents / octave off / unvoiced / onset latency median, worst ms (misses)\n");
    std::printf("%-28s", "file");

    for (const char* m : methodNames)
        std::printf(" | %-39s", m);

    std::printf("\n");

    auto row = [](const std::string& name, const Scores& scores)
    {
        std::printf("%-28s", name.c_str());

        for (const auto& s : scores)
        {
            char cell[64];
            std::snprintf(cell, sizeof cell, "%6.2f%% %5.1f%% %5.1f%% %5.1f %4.0f (%ld)", 100.0 * s.withinFraction(),
                          100.0 * s.octaveFraction(), 100.0 * s.unvoicedFraction(), s.medianMs(), s.worstMs(),
                          s.misses);
            std::printf(" | %-39s", cell);
        }

        std::printf("\n");
    };

    // Files of one kind of playing share the name before the first "_";
    // each font's files are in a folder of their own.
    std::map<std::string, Scores> kinds, fonts;
    std::array<std::map<std::string, Scores>, numSubsets> parts;

    for (const auto& [name, scores] : results)
    {
        row(name, scores);
        const auto slash = name.rfind('/');
        auto& kind = kinds[kindOf(name)];
        auto& all = fonts[slash == std::string::npos ? std::string() : name.substr(0, slash + 1)];
        const auto& fileParts = partResults.at(name);

        for (std::size_t m = 0; m < numMethods; ++m)
        {
            kind[m].add(scores[m]);
            all[m].add(scores[m]);
        }

        for (std::size_t p = 0; p < numSubsets; ++p)
            if (fileParts[p][EngineTracked].frames > 0)
                for (std::size_t m = 0; m < numMethods; ++m)
                    parts[p][kindOf(name)][m].add(fileParts[p][m]);
    }

    for (const auto& [name, scores] : kinds)
        row("kind " + name, scores);

    // The frames of the strums' tops alone, and of the notes picked over a
    // ringing lower string, in the kinds that have them.
    for (const auto& [name, scores] : parts[StrumTops])
        row("tops " + name, scores);

    for (const auto& [name, scores] : parts[OverRinging])
        row("over " + name, scores);

    for (const auto& [name, scores] : fonts)
        row("all " + name, scores);
}

/** The notes counted (see NoteCount) of each file and kind that has them. */
void printNoteCounts(const std::map<std::string, NoteCount>& counts)
{
    if (counts.empty())
        return;

    std::printf("\nnotes the detector reads right surely, that the engine plays an octave, a twelfth or two octaves "
                "off for most of the note / loses for most of it (of which for all of it), each split by the "
                "detector at the engine's start decision: [right surely, right less surely, not right, no "
                "decision] (of notes)\n");
    std::map<std::string, NoteCount> kinds;
    NoteCount total;

    auto row = [](const std::string& name, const NoteCount& n)
    {
        std::printf("%-28s %4ld [%ld %ld %ld %ld] %4ld [%ld %ld %ld %ld] (%ld) (%ld)\n", name.c_str(),
                    NoteCount::sum(n.off), n.off[0], n.off[1], n.off[2], n.off[3], NoteCount::sum(n.lost), n.lost[0],
                    n.lost[1], n.lost[2], n.lost[3], n.lostWhole, n.notes);
    };

    for (const auto& [name, n] : counts)
        if (NoteCount::counts(name))
        {
            row(name, n);
            kinds[kindOf(name)].add(n);
            total.add(n);
        }

    for (const auto& [name, n] : kinds)
        row("kind " + name, n);

    row("total", total);
}

/** The starts onto an octave, a twelfth or two octaves off a note that the
    engine revised to the note, per kind: how many, and how long they
    sounded (median and longest, ms). */
void printRevisedStarts(const std::map<std::string, NoteCount>& counts)
{
    std::map<std::string, NoteCount> kinds;
    NoteCount all;

    for (const auto& [name, n] : counts)
    {
        kinds[kindOf(name)].add(n);
        all.add(n);
    }

    std::printf("\nstarts an octave, a twelfth or two octaves off the note that the engine revised to it: on the "
                "notes the detector reads right surely (as counted above) | on every note: count, how long they "
                "sounded (median, longest ms)\n");

    auto cells = [](std::vector<double> v)
    {
        std::sort(v.begin(), v.end());
        std::printf(" %4zu %6.1f %6.1f", v.size(), v.empty() ? 0.0 : 1000.0 * v[v.size() / 2],
                    v.empty() ? 0.0 : 1000.0 * v.back());
    };

    auto row = [&](const std::string& name, const NoteCount& n)
    {
        std::printf("%-28s", name.c_str());
        cells(n.revisedSure);
        std::printf(" |");
        cells(n.revised);
        std::printf("\n");
    };

    for (const auto& [name, n] : kinds)
        if (!n.revised.empty())
            row("kind " + name, n);

    row("total", all);
}

/** Every note counted and every start revised, by file (--list). */
void printListed(const std::map<std::string, NoteCount>& counts)
{
    std::printf("\nfile phase time truth | played: off, lost, or a revised start (\"sure\" where the detector "
                "reads the note right surely), how long it sounded, and the detector's first right, sure estimate "
                "after the note's start or the revised one (ms, -1 for none)\n");

    for (const auto& [name, n] : counts)
        for (const auto& l : n.listed)
            std::printf("%-28s %d %8.3f %6.2f | %-7s %6.2f %6.1f %6.1f\n", name.c_str(), l.phase, l.time, l.truth,
                        l.length < 0.0 ? (l.lost ? "lost" : "off") : (l.sure ? "sure" : "revised"), l.played,
                        l.length >= 0.0 ? 1000.0 * l.length : 0.0, l.read >= 0.0 ? 1000.0 * l.read : -1.0);
}

} // namespace

int main(int argc, char** argv)
{
    int jobs = 4;
    int phases = 4;
    int phase = 0;
    bool list = false;
    juce::String only, traced;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String a = juce::String::fromUTF8(argv[i]);

        if (a.startsWith("--trace="))
            traced = a.fromFirstOccurrenceOf("=", false, false);

        if (a.startsWith("--phase="))
            phase = std::max(0, a.fromFirstOccurrenceOf("=", false, false).getIntValue());

        if (a.startsWith("--jobs="))
            jobs = std::clamp(a.fromFirstOccurrenceOf("=", false, false).getIntValue(), 1, 64);

        if (a.startsWith("--only="))
            only = a.fromFirstOccurrenceOf("=", false, false);

        if (a.startsWith("--phases="))
            phases = std::clamp(a.fromFirstOccurrenceOf("=", false, false).getIntValue(), 1, 16);

        if (a == "--list")
            list = true;
    }

    if (traced.isNotEmpty())
        return trace(traced, std::min(phase, phases - 1), phases);

    for (int i = 1; i < argc; ++i)
        if (juce::String::fromUTF8(argv[i]) == "--misses")
            return splitMisses(only, jobs);

    std::vector<char*> rest;

    for (int i = 0; i < argc; ++i)
        if (i == 0 ||
            !(juce::String::fromUTF8(argv[i]).startsWith("--jobs=") ||
              juce::String::fromUTF8(argv[i]).startsWith("--only=") ||
              juce::String::fromUTF8(argv[i]).startsWith("--phases=") || juce::String::fromUTF8(argv[i]) == "--list"))
            rest.push_back(argv[i]);

    int restCount = static_cast<int>(rest.size());
    benchmark::Initialize(&restCount, rest.data());

    if (benchmark::ReportUnrecognizedArguments(restCount, rest.data()))
        return 1;

    const auto found = setsHolding(only);

    // Every file is scored up front, on a few threads; the benchmarks report
    // the scores.
    std::vector<Scores> scores(found.size());
    std::vector<SubsetScores> parts(found.size());
    std::vector<NoteCount> notes(found.size());
    std::vector<std::string> errors(found.size());
    std::vector<char> ok(found.size(), 0);
    onThreads(found.size(), jobs,
              [&](std::size_t k)
              { ok[k] = scoreFile(found[k], phases, scores[k], parts[k], notes[k], errors[k]) ? 1 : 0; });

    std::map<std::string, Scores> results;
    std::map<std::string, SubsetScores> partResults;
    std::map<std::string, NoteCount> noteCounts;

    for (std::size_t k = 0; k < found.size(); ++k)
    {
        benchmark::RegisterBenchmark(found[k].name.c_str(),
                                     [&, k](benchmark::State& state)
                                     {
                                         for (auto _ : state)
                                         {
                                         }

                                         if (!ok[k])
                                         {
                                             state.SkipWithError(errors[k].c_str());
                                             return;
                                         }

                                         for (int m = 0; m < numMethods; ++m)
                                             report(state, scores[k][static_cast<std::size_t>(m)], methodNames[m]);
                                     })
            ->Iterations(1);

        if (ok[k])
        {
            results[found[k].name] = scores[k];
            partResults[found[k].name] = parts[k];

            noteCounts[found[k].name] = notes[k];
        }
    }

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printTable(results, partResults);
    printNoteCounts(noteCounts);
    printRevisedStarts(noteCounts);

    if (list)
        printListed(noteCounts);

    // A file not scored is missing from its kind's lines: the table is not the set's.
    int failed = 0;

    for (std::size_t k = 0; k < found.size(); ++k)
        if (!ok[k])
        {
            std::printf("not scored, left out of the table: %s: %s\n", found[k].name.c_str(), errors[k].c_str());
            ++failed;
        }

    return failed == 0 ? 0 : 1;
}
