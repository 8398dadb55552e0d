// Renders the note-tracking test set: short guitar phrases played by General
// MIDI guitars through the fluidsynth program with its reverb and chorus on.
// Five guitars play overlapping notes, re-picks, slides and bends, low E notes
// and a run at 100 ms a note; two or three others each play fast runs (60 to
// 75 ms a note), same-note tremolo, palm-muted riffs, a scale whose notes the
// detector can read an octave low, and strummed chords; two to four play
// fingerpicked arpeggios over ringing strings, chord melody (the melody on
// top of a strummed voicing), quiet notes right after loud ones and notes
// up to G#6, the pitches of natural harmonics among them. Phrases drawn from a
// seeded generator add melodies with octave and two-octave leaps, pairs of a
// loud pick and a quiet one (often on a partial of the loud note), and chord
// melody with an ordinary accent on the top string. Every phrase is rendered
// with three General MIDI sound fonts, each into a folder of its own
// (fluidr3, timgm6mb, musescore). Into a folder of its own (pluck) it renders
// phrases without a sound font, on a plucked-string model (a Karplus-Strong
// string per note with its own decay, a comb at the pick's place, the body's
// modes of a nylon or steel guitar, or a pickup, and for the overdriven one an
// amplifier's drive; a little hiss): slow scales, a legato melody of
// hammer-ons, pull-offs and slides, leaps of octaves and twelfths, arpeggios,
// chord melody with an ordinary accent and quiet notes after loud ones, on
// four guitars. Into two more folders it renders slow picked scales, a legato
// melody, leaps down (the lower note picked after the upper) and arpeggios on
// two other string models: waveguide, a string in two polarisations coupled
// to the body's modes and plucked at its place (an acoustic and an archtop
// guitar), and stiff, a string whose all-pass loop puts its upper partials
// sharp, struck by a short pulse and heard at a pickup (a clean and a driven
// electric). For every phrase and guitar it writes
// NAME.mid, NAME.wav (48 kHz stereo float) and NAME.truth, the notes as they
// sound:
//
//   # start end pitchStart pitchEnd picked
//   0.500000 0.900000 55.000 55.000 1
//
// one line per stretch of constant or linearly moving pitch (MIDI note
// numbers, fractional during bends), times in seconds; picked is 1 where a
// stretch starts with a pick. A note's stretch ends at the next note's start
// (the line is monophonic even where the previous note rings on) or at its
// key release. A strummed chord is one line, its bass note from the strum on.
// The name before the first "_" is the kind of playing. The scorer bench
// (runa_tracking_score_bench) reads the folder. --held-out renders only the
// drawn phrases, from other seeds: phrases to check on that nothing was tuned
// on; --seed N (1 or more) draws them, and the string models' strings, from
// the Nth seed set after those, for a held-out set never looked at before.
//
// A developer tool: nothing in the build runs it. The set shows in the folder
// only once every file of it is made: an interrupted or failed run leaves the
// folder as it was.
//
//   runa_tracking_set_maker [output-folder] [--held-out] [--seed N]
//                           [--fonts a,b,...] [--fluidsynth program]
//
// --fonts takes pluck, waveguide and stiff for the string models.

#include "tools/FluidSynthRender.h"
#include "tools/OutputFile.h"
#include "tools/RenderFiles.h"
#include "tools/SignalCleanup.h"
#include "tools/StagedFolder.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <complex>
#include <cstdint>
#include <iostream>
#include <random>
#include <thread>
#include <vector>

#ifndef RUNA_TRACKING_SET_DIR
#define RUNA_TRACKING_SET_DIR "build/tracking-set"
#endif

namespace
{

constexpr int sampleRate = 48000;
/** Added to every seed: the seed set --seed chose, 0 for the first. */
std::uint32_t seedSet = 0;
constexpr int bendRange = 12; // semitones of a full pitch-bend swing

struct Guitar
{
    const char* name;
    int program; ///< General MIDI program, 0-based
    int bank = 0;
};

const Guitar nylon{"nylon", 24}, steel{"steel", 25}, jazz{"jazz", 26}, clean{"clean", 27}, palmMuted{"palm", 28},
    overdriven{"overdriven", 29}, distortion{"distortion", 30}, ukulele{"ukulele", 24, 8}, funk{"funk", 28, 8};

const std::vector<Guitar> fiveGuitars = {nylon, steel, jazz, clean, overdriven};

/** A point of a note's pitch-bend curve: semitones above the key from a time
    on (seconds after the note's start), reached linearly from the previous
    point when ramp is set, else at once. */
struct BendPoint
{
    double time;
    double semitones;
    bool ramp;
};

struct Note
{
    double start;
    double end; ///< key release
    int key;
    int velocity;
    std::vector<BendPoint> bends;
    int channel = 1;      ///< MIDI channel, 1 or 2 (both play the guitar)
    int expression = 127; ///< controller 11, sent before the note
    bool damped = false;  ///< its channel's sound is cut at its release
};

struct Phrase
{
    const char* name;
    std::vector<Note> notes;
    std::vector<Guitar> guitars = fiveGuitars;
    std::vector<Note> line = {}; ///< the notes the truth holds, when not the played ones
};

/** A line of notes that each ring on under the next one for a given time. */
std::vector<Note> overlappingLine(double start, double step, double overlap, const std::vector<int>& keys, int velocity)
{
    std::vector<Note> notes;
    double t = start;

    for (std::size_t i = 0; i < keys.size(); ++i)
    {
        const double ring = i + 1 < keys.size() ? step + overlap : 2.0 * step;
        notes.push_back({t, t + ring, keys[i], velocity + static_cast<int>(i % 3) * 12, {}});
        t += step;
    }

    return notes;
}

void append(std::vector<Note>& to, const std::vector<Note>& notes)
{
    to.insert(to.end(), notes.begin(), notes.end());
}

/** Draws phrases from a seed: the same seed gives the same notes. */
class Draw
{
public:
    explicit Draw(std::uint32_t seed) : engine(seed) {}

    double uniform(double low, double high) { return low + (high - low) * (engine() / 4294967296.0); }

    /** A whole number from low to high, both included. */
    int between(int low, int high)
    {
        return low + static_cast<int>(engine() % static_cast<std::uint32_t>(high - low + 1));
    }

    bool chance(double p) { return uniform(0.0, 1.0) < p; }

private:
    std::mt19937 engine;
};

// Controller 11 attenuates by about 40 log10(value / 127) dB.
int expressionFor(double db)
{
    return std::clamp(static_cast<int>(std::lround(127.0 * std::pow(10.0, db / 40.0))), 1, 127);
}

/** A melody of notes from MIDI 50 to 79, 0.2 to 0.7 s each, about half of
    them an octave or two octaves from the note before. */
Phrase leapMelody(std::uint32_t seed)
{
    Draw draw(seed);
    Phrase p{"leap", {}, {overdriven, clean, steel, nylon}};
    double t = 0.5;
    int key = draw.between(50, 79);

    for (int i = 0; i < 36; ++i)
    {
        const double length = draw.uniform(0.2, 0.7);
        p.notes.push_back({t, t + length, key, draw.between(80, 110), {}});
        t += length;

        std::vector<int> leaps;

        for (int step : {-24, -12, 12, 24})
            if (key + step >= 50 && key + step <= 79)
                leaps.push_back(key + step);

        int next = key;

        if (!leaps.empty() && draw.chance(0.5))
            next = leaps[static_cast<std::size_t>(draw.between(0, static_cast<int>(leaps.size()) - 1))];
        else
            while (next == key)
                next = draw.between(50, 79);

        key = next;
    }

    return p;
}

/** Pairs of a loud pick (velocity 116 to 127) and a quiet one (18 to 34,
    further attenuated), the quiet note often on the loud one's octave or
    twelfth above or an octave below, else a semitone to a fifth away. In
    every other pair the loud note rings 0.25 to 0.3 s under the quiet one;
    in the others it is damped as the quiet one is picked. */
Phrase quietPairs(std::uint32_t seed)
{
    Draw draw(seed);
    Phrase p{"quietpair", {}, {nylon, steel, clean}};
    double t = 0.5;

    for (int i = 0; i < 14; ++i)
    {
        const int loud = draw.between(45, 69);
        int quiet = loud;

        if (draw.chance(0.6))
        {
            const int partials[] = {12, 19, -12};
            quiet = loud + partials[draw.between(0, 2)];
        }
        else
            quiet = loud + (draw.chance(0.5) ? 1 : -1) * draw.between(1, 7);

        const bool ringing = i % 2 == 1;
        const double loudLength = draw.uniform(0.45, 0.7);
        const double quietLength = draw.uniform(0.5, 0.8);
        const double at = t + loudLength;
        const double ring = ringing ? draw.uniform(0.25, 0.3) : 0.0;
        p.notes.push_back({t, at + ring, loud, draw.between(116, 127), {}, 1, 127, !ringing});
        p.notes.push_back(
            {at, at + quietLength, quiet, draw.between(18, 34), {}, 2, expressionFor(draw.uniform(-16.0, -2.0))});
        p.line.push_back({t, at, loud, 120, {}});
        p.line.push_back({at, at + quietLength, quiet, 26, {}});
        t = at + quietLength + 0.3;
    }

    return p;
}

/** Chord melody with an ordinary accent: voicings of four to six notes
    strummed low to high at 10 to 20 ms a string, the top 10 to 16 velocity
    steps over the strings under it, and one to three single melody notes
    picked as loud as the top while the voicing rings on. */
Phrase accentedTop(std::uint32_t seed)
{
    Draw draw(seed);
    Phrase p{"chordaccent", {}, {nylon, steel, jazz, clean}};

    struct Event
    {
        double time;
        std::vector<int> keys; ///< low to high; the last is the melody
        double strum;          ///< seconds a string
        int velocity;          ///< of the strings under the top
        int accent;            ///< velocity steps the melody is louder
    };

    const std::vector<std::vector<int>> qualities = {{0, 4, 7}, {0, 3, 7}, {0, 4, 7, 10}, {0, 4, 7, 11}, {0, 3, 7, 10}};
    std::vector<Event> events;
    double t = 0.5;

    for (int c = 0; c < 12; ++c)
    {
        const int root = draw.between(40, 50);
        const auto& quality = qualities[static_cast<std::size_t>(draw.between(0, 4))];
        const int count = draw.between(4, 6);
        std::vector<int> keys = {root};

        // Each string takes the next chord tone at least three semitones over
        // the one under it, the top in the melody's range.
        while (static_cast<int>(keys.size()) < count)
        {
            int k = keys.back() + 3;

            while (std::find(quality.begin(), quality.end(), (k - root) % 12) == quality.end())
                ++k;

            keys.push_back(k);
        }

        while (keys.back() < 60)
            for (std::size_t k = 1; k < keys.size(); ++k)
                keys[k] += 12;

        while (keys.back() > 79 && keys.size() > 4)
            keys.pop_back();

        while (keys.back() > 79)
            for (std::size_t k = 1; k < keys.size(); ++k)
                keys[k] -= 12;
        const int velocity = draw.between(60, 85);
        const int accent = draw.between(10, 16);
        const double strum = draw.uniform(0.01, 0.02);
        events.push_back({t, keys, strum, velocity, accent});
        t += strum * static_cast<double>(keys.size() - 1) + draw.uniform(0.5, 0.7);

        int melody = keys.back();
        const int singles = draw.between(1, 3);

        for (int s = 0; s < singles; ++s)
        {
            melody = std::clamp(melody + draw.between(-5, 5), 60, 81);
            events.push_back({t, {melody}, 0.0, velocity, accent});
            t += draw.uniform(0.3, 0.45);
        }
    }

    for (std::size_t e = 0; e < events.size(); ++e)
    {
        const auto& ev = events[e];
        const double next = e + 1 < events.size() ? events[e + 1].time : ev.time + 1.0;
        const std::size_t n = ev.keys.size();
        const int top = std::min(127, ev.velocity + ev.accent);

        if (n == 1)
        {
            p.notes.push_back({ev.time, next - 0.01, ev.keys[0], top, {}});
            p.line.push_back({ev.time, next, ev.keys[0], top, {}});
            continue;
        }

        // The strings under the top ring until the next voicing.
        double end = ev.time + 2.0;

        for (std::size_t f = e + 1; f < events.size(); ++f)
            if (events[f].keys.size() > 1)
            {
                end = events[f].time - 0.02;
                break;
            }

        for (std::size_t k = 0; k < n; ++k)
        {
            const double at = ev.time + ev.strum * static_cast<double>(k);
            const bool isTop = k + 1 == n;
            p.notes.push_back({at,
                               isTop ? next - 0.01 : end,
                               ev.keys[k],
                               isTop ? top : ev.velocity - 3 * static_cast<int>(k % 2),
                               {}});
        }

        const double topAt = ev.time + ev.strum * static_cast<double>(n - 1);
        p.line.push_back({topAt, next, ev.keys.back(), top, {}});
    }

    return p;
}

/** The drawn phrases: one seed set for the set, another held out. */
std::vector<Phrase> drawnPhrases(bool heldOut)
{
    const std::uint32_t base = (heldOut ? 1000u : 0u) + seedSet;
    return {leapMelody(base + 1), quietPairs(base + 2), accentedTop(base + 3)};
}

/** A guitar of the plucked-string model: the string's ring and brightness,
    where it is picked and, for an electric one, where its pickup sits and
    how hard the amplifier is driven (0 for a clean one). */
struct PluckedGuitar
{
    const char* name;
    double ring;                             ///< seconds a 110 Hz note rings down 60 dB
    double pickAt;                           ///< the pick's place on the string, a share of its length
    double pickupAt;                         ///< the pickup's, 0 for an acoustic guitar
    double drive;                            ///< gain before the clipping, 0 for none
    double brightness;                       ///< the pick's excitation through a one-pole low-pass, 0..1
    std::vector<std::array<double, 3>> body; ///< body modes: Hz, Q, gain
    double lowPass;                          ///< Hz of the output's last low-pass
};

const std::vector<PluckedGuitar> pluckedGuitars = {
    {"nylon", 2.2, 0.2, 0.0, 0.0, 0.45, {{98.0, 12.0, 0.7}, {205.0, 9.0, 0.9}, {390.0, 6.0, 0.4}}, 3500.0},
    {"steel", 3.5, 0.13, 0.0, 0.0, 0.7, {{102.0, 14.0, 0.6}, {190.0, 10.0, 0.8}, {420.0, 6.0, 0.5}}, 7000.0},
    {"clean", 4.5, 0.1, 0.2, 0.0, 0.65, {}, 4500.0},
    {"overdriven", 4.5, 0.1, 0.12, 14.0, 0.6, {}, 4000.0}};

/** The notes of a scale over two octaves from root, up and back, each picked
    and length seconds long, the one before cut by the next pick. */
void appendScale(Phrase& p, Draw& draw, double& t, int root, const std::vector<int>& steps, double length)
{
    std::vector<int> keys;

    for (int octave = 0; octave < 2; ++octave)
        for (int s : steps)
            keys.push_back(root + 12 * octave + s);

    keys.push_back(root + 24);

    for (int i = static_cast<int>(keys.size()) - 2; i >= 0; --i)
        keys.push_back(keys[static_cast<std::size_t>(i)]);

    for (int key : keys)
    {
        p.notes.push_back({t, t + length + 0.01, key, draw.between(72, 100), {}});
        t += length;
    }

    t += 0.6;
}

const std::vector<int> majorSteps = {0, 2, 4, 5, 7, 9, 11}, minorSteps = {0, 2, 3, 5, 7, 8, 10};

/** Slow scales, every note picked: in the set G major from G2 at 0.3 s a
    note first, then a drawn one; held out, two drawn ones. */
Phrase pluckedScales(std::uint32_t seed, bool heldOut)
{
    Draw draw(seed);
    Phrase p{"scale", {}};
    double t = 0.5;

    if (!heldOut)
        appendScale(p, draw, t, 43, majorSteps, 0.3);

    for (int k = heldOut ? 0 : 1; k < 2; ++k)
        appendScale(p, draw, t, draw.between(40, 50), draw.chance(0.5) ? majorSteps : minorSteps,
                    draw.uniform(0.22, 0.4));

    return p;
}

/** A legato melody: groups of a picked note and one to three hammer-ons or
    pull-offs (1 to 3 semitones, 0.12 to 0.3 s apart), now and then a slide
    of 2 to 5 frets at 35 to 50 ms a fret. */
Phrase legatoMelody(std::uint32_t seed)
{
    Draw draw(seed);
    Phrase p{"legato", {}};
    double t = 0.5;

    for (int g = 0; g < 28; ++g)
    {
        int key = draw.between(45, 76);
        Note n{t, t, key, draw.between(75, 105), {}};
        double at = draw.uniform(0.15, 0.35);
        int offset = 0;
        const int moves = draw.between(1, 3);

        for (int m = 0; m < moves; ++m)
        {
            if (draw.chance(0.25))
            {
                const int frets = draw.between(2, 5) * (draw.chance(0.5) ? 1 : -1);
                const double fret = draw.uniform(0.035, 0.05);

                for (int f = 1; f <= std::abs(frets); ++f)
                    n.bends.push_back(
                        {at + fret * (f - 1), static_cast<double>(offset + f * (frets > 0 ? 1 : -1)), false});

                offset += frets;
                at += fret * (std::abs(frets) - 1);
            }
            else
            {
                offset += draw.between(1, 3) * (draw.chance(0.5) ? 1 : -1);
                n.bends.push_back({at, static_cast<double>(offset), false});
            }

            at += draw.uniform(0.12, 0.3);
        }

        n.end = t + at;
        p.notes.push_back(n);
        t += at - 0.01;
    }

    return p;
}

/** Leaps of an octave, a twelfth or two octaves, up or down, between notes
    of 0.25 to 0.6 s from E2 to C6; a third of the notes ring 0.1 to 0.25 s
    under the next one, the others are cut by its pick. */
Phrase twelfthLeaps(std::uint32_t seed)
{
    Draw draw(seed);
    Phrase p{"leap", {}};
    double t = 0.5;
    int key = draw.between(45, 64);

    for (int i = 0; i < 40; ++i)
    {
        const double length = draw.uniform(0.25, 0.6);
        const double ring = draw.chance(0.33) ? draw.uniform(0.1, 0.25) : 0.01;
        p.notes.push_back({t, t + length + ring, key, draw.between(70, 110), {}});
        t += length;

        std::vector<int> leaps;

        for (int step : {-24, -19, -12, 12, 19, 24})
            if (key + step >= 40 && key + step <= 84)
                leaps.push_back(key + step);

        if (draw.chance(0.75) && !leaps.empty())
            key = leaps[static_cast<std::size_t>(draw.between(0, static_cast<int>(leaps.size()) - 1))];
        else
            key = std::clamp(key + draw.between(1, 7) * (draw.chance(0.5) ? 1 : -1), 40, 84);
    }

    return p;
}

/** Leaps down of an octave, a twelfth or two octaves, the lower note picked
    after the upper (notes of 0.3 to 0.6 s from E2 to C6), with a leap or a
    step back up now and then; a quarter of the notes ring 0.1 to 0.2 s
    under the next one, the others are cut by its pick. */
Phrase fallingLeaps(std::uint32_t seed)
{
    Draw draw(seed);
    Phrase p{"leap", {}};
    double t = 0.5;
    int key = draw.between(62, 76);

    for (int i = 0; i < 36; ++i)
    {
        const double length = draw.uniform(0.3, 0.6);
        const double ring = draw.chance(0.25) ? draw.uniform(0.1, 0.2) : 0.01;
        p.notes.push_back({t, t + length + ring, key, draw.between(70, 110), {}});
        t += length;

        std::vector<int> down;

        for (int step : {-24, -19, -12})
            if (key + step >= 40)
                down.push_back(key + step);

        if (draw.chance(0.65) && !down.empty())
            key = down[static_cast<std::size_t>(draw.between(0, static_cast<int>(down.size()) - 1))];
        else if (key + 12 <= 84 && draw.chance(0.5))
            key += draw.chance(0.5) || key + 19 > 84 ? 12 : 19;
        else
            key = std::clamp(key + draw.between(3, 14), 40, 84);
    }

    return p;
}

/** Fingerpicked arpeggios over drawn chords: the bass on the beat and seven
    treble notes after it, each ringing until the bar ends. */
Phrase pluckedArpeggios(std::uint32_t seed)
{
    Draw draw(seed);
    Phrase p{"arpeggio", {}};
    const std::vector<std::vector<int>> qualities = {{0, 4, 7}, {0, 3, 7}, {0, 4, 7, 10}, {0, 3, 7, 10}};
    double t = 0.5;

    for (int b = 0; b < 8; ++b)
    {
        const int root = draw.between(40, 50);
        const auto& q = qualities[static_cast<std::size_t>(draw.between(0, 3))];
        std::vector<int> tones;

        for (int octave = 1; octave <= 2; ++octave)
            for (int s : q)
                tones.push_back(root + 12 * octave + s);

        const double step = draw.uniform(0.14, 0.2);
        const double bar = 8.0 * step;
        p.notes.push_back({t, t + bar - 0.01, root, draw.between(85, 100), {}});

        for (int i = 1; i < 8; ++i)
            p.notes.push_back({t + step * i,
                               t + bar - 0.01,
                               tones[static_cast<std::size_t>(draw.between(0, static_cast<int>(tones.size()) - 1))],
                               draw.between(65, 90),
                               {}});

        t += bar;
    }

    return p;
}

/** The phrases of the plucked-string model: one seed set for the set,
    another held out. */
std::vector<Phrase> pluckedPhrases(bool heldOut)
{
    const std::uint32_t base = (heldOut ? 2000u : 100u) + seedSet;
    return {pluckedScales(base + 1, heldOut), legatoMelody(base + 2), twelfthLeaps(base + 3),
            pluckedArpeggios(base + 4),       accentedTop(base + 5),  quietPairs(base + 6)};
}

/** The phrases of the waveguide and stiff-string models: slow picked
    scales, a legato melody, leaps down and arpeggios; one seed set for the
    set, another held out. */
std::vector<Phrase> modelPhrases(bool heldOut)
{
    const std::uint32_t base = (heldOut ? 3000u : 300u) + seedSet;
    Phrase scales{"scale", {}};
    Draw draw(base + 1);
    double t = 0.5;

    for (int k = 0; k < 3; ++k)
        appendScale(scales, draw, t, draw.between(40, 52), draw.chance(0.5) ? majorSteps : minorSteps,
                    draw.uniform(0.25, 0.45));

    return {scales, legatoMelody(base + 2), fallingLeaps(base + 3), pluckedArpeggios(base + 4)};
}

std::vector<Phrase> phrases(bool heldOut)
{
    if (heldOut)
        return drawnPhrases(true);

    std::vector<Phrase> set;

    // Melody notes that ring 100 to 300 ms under the next one, fourths and
    // fifths among them.
    {
        Phrase p{"overlap", {}};
        append(p.notes, overlappingLine(0.5, 0.45, 0.1, {55, 62, 64, 59, 57, 55, 52, 50}, 80));
        append(p.notes, overlappingLine(4.4, 0.6, 0.3, {55, 62, 67, 64, 60, 57}, 90));
        set.push_back(p);
    }

    // The same note picked again while it rings, then a note an octave above
    // a ringing one and back.
    {
        Phrase p{"repick", {}};
        double t = 0.5;

        for (int key : {57, 57, 57, 57, 62, 62, 62})
        {
            p.notes.push_back({t, t + 0.4, key, 85, {}});
            t += 0.4;
        }

        t += 0.4;

        for (int key : {52, 64, 52, 64, 45, 57})
        {
            p.notes.push_back({t, t + 0.7, key, 90, {}});
            t += 0.5;
        }

        set.push_back(p);
    }

    // Fret slides (one semitone every 45 ms), a bend up a whole tone and back
    // and a slow quarter-tone vibrato.
    {
        Phrase p{"slide", {}};
        p.notes.push_back(
            {0.5,
             1.6,
             57,
             90,
             {{0.4, 1, false}, {0.445, 2, false}, {0.49, 3, false}, {0.535, 4, false}, {0.58, 5, false}}});
        p.notes.push_back({1.8, 2.9, 64, 90, {{0.5, -1, false}, {0.545, -2, false}, {0.59, -3, false}}});
        p.notes.push_back({3.1, 4.6, 59, 95, {{0.3, 0, false}, {0.55, 2, true}, {0.95, 2, true}, {1.2, 0, true}}});
        p.notes.push_back({4.8,
                           6.4,
                           62,
                           85,
                           {{0.3, 0, false},
                            {0.5, 0.25, true},
                            {0.7, -0.25, true},
                            {0.9, 0.25, true},
                            {1.1, -0.25, true},
                            {1.3, 0, true}}});
        p.notes.push_back(
            {6.6, 8.0, 50, 90, {{0.5, 2, false}, {0.545, 4, false}, {0.59, 5, false}, {0.635, 7, false}}});
        set.push_back(p);
    }

    // The low E string: open E2, F2, G2, A2 and re-picked E2, with E3 between.
    {
        Phrase p{"lowe", {}};
        append(p.notes, overlappingLine(0.5, 0.6, 0.2, {40, 40, 41, 43, 45, 40, 52, 40}, 95));
        p.notes.push_back({5.6, 7.4, 40, 110, {}});
        set.push_back(p);
    }

    // A fast run of sixteenths at 150 bpm up and down an A minor pentatonic
    // scale over two octaves, each note ringing 30 ms into the next.
    {
        Phrase p{"run", {}};
        std::vector<int> keys = {45, 48, 50, 52, 55, 57, 60, 62, 64, 67, 69};

        for (int i = static_cast<int>(keys.size()) - 2; i >= 0; --i)
            keys.push_back(keys[static_cast<std::size_t>(i)]);

        append(p.notes, overlappingLine(0.5, 0.1, 0.03, keys, 85));
        set.push_back(p);
    }

    // Fast runs on driven guitars: 16 notes a second up and down an A minor
    // scale over an octave and a half, then 13.3 a second in a pattern of
    // three notes a string, each note ringing 20 ms into the next.
    {
        Phrase p{"fastrun", {}, {distortion, overdriven, clean}};
        std::vector<int> keys = {57, 59, 60, 62, 64, 65, 67, 69, 71, 72, 74, 76};

        for (int i = static_cast<int>(keys.size()) - 2; i >= 0; --i)
            keys.push_back(keys[static_cast<std::size_t>(i)]);

        append(p.notes, overlappingLine(0.5, 0.0625, 0.02, keys, 80));
        append(p.notes, overlappingLine(3.0, 0.075, 0.02, {52, 54, 55, 54, 55, 57, 55, 57, 59, 57, 59, 60, 59, 60, 62,
                                                           60, 62, 64, 64, 62, 60, 59, 57, 55, 54, 52, 50, 48, 47, 45},
                                        80));
        set.push_back(p);
    }

    // Tremolo: one note re-picked 9 to 12 times a second, accented every
    // other stroke, moving to another note every group.
    {
        Phrase p{"tremolo", {}, {ukulele, nylon}};
        double t = 0.5;

        struct Group
        {
            int key, picks;
            double step;
        };

        const Group groups[] = {{69, 8, 0.1},  {72, 8, 0.09}, {67, 8, 0.08}, {64, 10, 0.1},
                                {65, 8, 0.09}, {60, 8, 0.11}, {62, 8, 0.08}, {69, 6, 0.1}};

        for (const auto& g : groups)
        {
            for (int i = 0; i < g.picks; ++i)
            {
                p.notes.push_back({t, t + g.step, g.key, 70 + (i % 2) * 20, {}});
                t += g.step;
            }
        }

        set.push_back(p);
    }

    // Palm-muted riffs: chugs on the low E with riff notes, then a line on
    // the A and D strings, every note short.
    {
        Phrase p{"muted", {}, {palmMuted, funk}};
        double t = 0.5;

        for (int key : {40, 40, 40, 43, 40, 40, 45, 43, 40, 40, 40, 47, 45, 43, 42, 40})
        {
            p.notes.push_back({t, t + 0.1, key, 100, {}});
            t += 0.15;
        }

        t += 0.3;

        for (int key : {45, 45, 48, 45, 50, 48, 45, 43, 52, 52, 55, 57, 52, 55, 58, 57})
        {
            p.notes.push_back({t, t + 0.13, key, 95, {}});
            t += 0.2;
        }

        set.push_back(p);
    }

    // A G major scale from D3 to G4 and back, each note ringing 80 ms into
    // the next, then D3, G3 and D4 held.
    {
        Phrase p{"scale", {}, {steel, jazz}};
        append(p.notes, overlappingLine(
                            0.5, 0.35, 0.08,
                            {50, 52, 54, 55, 57, 59, 60, 62, 64, 66, 67, 66, 64, 62, 60, 59, 57, 55, 54, 52, 50}, 85));
        append(p.notes, overlappingLine(8.4, 0.8, 0.1, {50, 55, 62, 55, 50, 62}, 90));
        set.push_back(p);
    }

    // Strummed open chords, downstrokes 15 ms a string, the bass first; the
    // true note is the bass. Some chords are strummed twice.
    {
        Phrase p{"chord", {}, {steel, nylon, clean}};
        double t = 0.5;

        struct Chord
        {
            std::vector<int> keys;
            int strums;
        };

        const Chord chords[] = {
            {{43, 47, 50, 55, 59, 67}, 1}, {{48, 52, 55, 60, 64}, 1}, {{50, 57, 62, 66}, 2},
            {{40, 47, 52, 55, 59, 64}, 1}, {{45, 52, 57, 61, 64}, 2}, {{40, 47, 52, 56, 59, 64}, 1},
            {{45, 52, 57, 60, 64}, 1},     {{50, 57, 62, 66}, 1},     {{43, 47, 50, 55, 59, 67}, 1}};

        for (const auto& c : chords)
        {
            const double step = 1.0 / c.strums;

            for (int s = 0; s < c.strums; ++s)
            {
                for (std::size_t k = 0; k < c.keys.size(); ++k)
                    p.notes.push_back({t + 0.015 * k, t + step - 0.03, c.keys[k], 95 - 5 * static_cast<int>(k), {}});

                p.line.push_back({t, t + step - 0.03, c.keys[0], 95, {}});
                t += step;
            }
        }

        set.push_back(p);
    }

    // Fingerpicked arpeggios: the bass on the beat and the treble notes after
    // it, every note ringing until the bar ends (the bass the whole bar), so
    // each new note sounds over the earlier ones.
    {
        Phrase p{"arpeggio", {}, {nylon, steel, jazz, clean}};
        double t = 0.5;
        const std::vector<std::vector<int>> bars = {{45, 52, 57, 60, 64, 60, 57, 52}, {48, 55, 60, 64, 67, 64, 60, 55},
                                                    {43, 50, 55, 59, 62, 59, 55, 50}, {40, 47, 52, 56, 59, 64, 59, 56},
                                                    {45, 57, 52, 60, 57, 64, 60, 69}, {50, 57, 62, 65, 69, 65, 62, 57}};

        for (std::size_t b = 0; b < bars.size(); ++b)
        {
            const double step = b % 2 == 0 ? 0.18 : 0.15;
            const double bar = step * static_cast<double>(bars[b].size());

            for (std::size_t i = 0; i < bars[b].size(); ++i)
                p.notes.push_back({t + step * static_cast<double>(i),
                                   t + bar - 0.01,
                                   bars[b][i],
                                   i == 0 ? 95 : 75 + static_cast<int>(i % 3) * 8,
                                   {}});

            t += bar;
        }

        set.push_back(p);
    }

    // Chord melody: voicings of three to five notes strummed low to high in
    // 60 to 80 ms, the melody on top and louder, single melody notes between
    // while the chord rings; the true note is the melody from its own string.
    {
        Phrase p{"chordmelody", {}, {nylon, steel, jazz, clean}};

        struct Event
        {
            double time;
            std::vector<int> keys; ///< low to high; the last is the melody
            double strum;          ///< seconds from the first string to the last
        };

        const Event events[] = {{0.5, {48, 55, 64, 67}, 0.07},
                                {1.2, {69}, 0.0},
                                {1.55, {67}, 0.0},
                                {1.9, {45, 52, 60, 64, 69}, 0.08},
                                {2.6, {71}, 0.0},
                                {2.95, {72}, 0.0},
                                {3.3, {41, 57, 64, 69}, 0.06},
                                {4.0, {67}, 0.0},
                                {4.35, {65}, 0.0},
                                {4.7, {43, 53, 59, 67}, 0.075},
                                {5.4, {62, 64}, 0.0},
                                {5.75, {48, 52, 55, 60, 72}, 0.08},
                                {6.45, {71}, 0.0},
                                {6.8, {69}, 0.0},
                                {7.15, {50, 57, 60, 65}, 0.065},
                                {7.85, {64}, 0.0},
                                {8.2, {43, 50, 59, 65, 67}, 0.07},
                                {8.9, {48, 55, 64, 72}, 0.06}};
        const std::size_t count = sizeof events / sizeof events[0];

        for (std::size_t e = 0; e < count; ++e)
        {
            const auto& ev = events[e];
            const double next = e + 1 < count ? events[e + 1].time : ev.time + 1.0;
            const std::size_t n = ev.keys.size();

            if (n > 2)
            {
                // The chord rings until the next chord.
                double end = ev.time + 1.0;

                for (std::size_t f = e + 1; f < count; ++f)
                    if (events[f].keys.size() > 2)
                    {
                        end = events[f].time - 0.02;
                        break;
                    }

                for (std::size_t k = 0; k < n; ++k)
                {
                    const double at = ev.time + ev.strum * static_cast<double>(k) / static_cast<double>(n - 1);
                    const bool top = k + 1 == n;
                    p.notes.push_back(
                        {at, top ? next - 0.01 : end, ev.keys[k], top ? 105 : 62 + 4 * static_cast<int>(k % 2), {}});
                }

                p.line.push_back({ev.time + ev.strum, next, ev.keys.back(), 105, {}});
            }
            else
            {
                // A single melody note (two in a row when two are given).
                const double half = (next - ev.time) / static_cast<double>(n);

                for (std::size_t k = 0; k < n; ++k)
                {
                    const double at = ev.time + half * static_cast<double>(k);
                    p.notes.push_back({at, at + half - 0.01, ev.keys[k], 100, {}});
                    p.line.push_back({at, at + half, ev.keys[k], 100, {}});
                }
            }
        }

        set.push_back(p);
    }

    // A quiet note right after a loud one: the loud note damped (its sound
    // cut) as the quiet one is picked, or ringing on 0.3 s under it.
    {
        Phrase p{"quiet", {}, {nylon, steel, clean}};
        double t = 0.5;

        struct Pair
        {
            int loud, quiet;
            double loudDb, quietDb; ///< controller-11 attenuation of each note
            bool ringing;
        };

        const Pair pairs[] = {{57, 60, -4, -22, false}, {64, 62, -8, -30, true},  {52, 59, -2, -34, false},
                              {60, 67, -6, -20, true},  {55, 57, -3, -38, false}, {62, 55, -9, -26, true},
                              {59, 64, -1, -28, false}, {50, 62, -5, -36, true},  {64, 65, -7, -24, false},
                              {57, 52, -4, -32, true}};

        // Controller 11 attenuates by about 40 log10(value / 127) dB.
        auto expression = [](double db) { return static_cast<int>(std::lround(127.0 * std::pow(10.0, db / 40.0))); };

        for (const auto& pr : pairs)
        {
            p.notes.push_back(
                {t, t + 0.5 + (pr.ringing ? 0.3 : 0.0), pr.loud, 110, {}, 1, expression(pr.loudDb), !pr.ringing});
            p.notes.push_back({t + 0.5, t + 1.1, pr.quiet, 90, {}, 2, expression(pr.quietDb)});
            p.line.push_back({t, t + 0.5, pr.loud, 110, {}});
            p.line.push_back({t + 0.5, t + 1.1, pr.quiet, 90, {}});
            t += 1.3;
        }

        set.push_back(p);
    }

    // High notes: a line from C6 to G#6 and back, and the notes natural
    // harmonics sound (12th, 7th, 5th and 4th fret, up to G#6). The General
    // MIDI harmonics program is not used: its samples do not sound at their
    // keys (key 76 sounds E6, keys 83 to 90 sound E6 as well).
    {
        Phrase p{"high", {}, {nylon, steel, clean}};
        append(p.notes, overlappingLine(0.5, 0.35, 0.05, {84, 86, 88, 89, 91, 92, 91, 89, 88, 86, 88, 92, 90, 88}, 90));
        set.push_back(p);

        Phrase h{"high", {}, {jazz, overdriven}};
        append(h.notes, overlappingLine(0.5, 0.45, 0.15, {76, 83, 88, 71, 79, 86, 91, 92, 88, 81, 76, 90, 85, 92}, 95));

        set.push_back(h);
    }

    const auto drawn = drawnPhrases(false);
    set.insert(set.end(), drawn.begin(), drawn.end());
    return set;
}

double bendAt(const Note& n, double t)
{
    double value = 0.0;
    double fromTime = 0.0;

    for (const auto& b : n.bends)
    {
        if (t < b.time)
            return b.ramp ? value + (b.semitones - value) * (t - fromTime) / (b.time - fromTime) : value;

        value = b.semitones;
        fromTime = b.time;
    }

    return value;
}

int bendValue(double semitones)
{
    return std::clamp(8192 + static_cast<int>(std::lround(semitones / bendRange * 8192.0)), 0, 16383);
}

bool writeMidi(const Guitar& guitar, const std::vector<Note>& notes, const juce::File& file, juce::String& error)
{
    constexpr int ticksPerQuarter = 960;
    constexpr double ticksPerSecond = ticksPerQuarter * 2.0; // 120 bpm
    constexpr double bendStep = 0.005;

    juce::MidiMessageSequence track;
    track.addEvent(juce::MidiMessage::tempoMetaEvent(500000), 0.0);
    const bool second = std::any_of(notes.begin(), notes.end(), [](const Note& n) { return n.channel == 2; });

    for (int channel = 1; channel <= (second ? 2 : 1); ++channel)
    {
        if (guitar.bank != 0)
            track.addEvent(juce::MidiMessage::controllerEvent(channel, 0, guitar.bank), 0.0);

        track.addEvent(juce::MidiMessage::programChange(channel, guitar.program), 0.0);

        // Pitch-bend range: registered parameter 0.
        track.addEvent(juce::MidiMessage::controllerEvent(channel, 101, 0), 0.0);
        track.addEvent(juce::MidiMessage::controllerEvent(channel, 100, 0), 0.0);
        track.addEvent(juce::MidiMessage::controllerEvent(channel, 6, bendRange), 0.0);
        track.addEvent(juce::MidiMessage::controllerEvent(channel, 38, 0), 0.0);
        track.addEvent(juce::MidiMessage::pitchWheel(channel, 8192), 0.0);
    }

    double end = 1.0;

    for (const auto& n : notes)
    {
        // The key is released a tick early, so a re-pick of the same key
        // releases the old note before the new one starts.
        // Sent a tick before the note, after the previous note's release.
        if (n.expression != 127)
            track.addEvent(juce::MidiMessage::controllerEvent(n.channel, 11, n.expression),
                           n.start * ticksPerSecond - 1.0);
        track.addEvent(juce::MidiMessage::noteOn(n.channel, n.key, static_cast<juce::uint8>(n.velocity)),
                       n.start * ticksPerSecond);
        track.addEvent(juce::MidiMessage::noteOff(n.channel, n.key), n.end * ticksPerSecond - 1.0);

        if (n.damped)
            track.addEvent(juce::MidiMessage::allSoundOff(n.channel), n.end * ticksPerSecond - 1.0);
        end = std::max(end, n.end + 1.5);

        if (!n.bends.empty())
        {
            for (double t = 0.0; t < n.end - n.start; t += bendStep)
                track.addEvent(juce::MidiMessage::pitchWheel(n.channel, bendValue(bendAt(n, t))),
                               (n.start + t) * ticksPerSecond);

            track.addEvent(juce::MidiMessage::pitchWheel(n.channel, 8192), n.end * ticksPerSecond);
        }
    }

    track.addEvent(juce::MidiMessage::endOfTrack(), end * ticksPerSecond);
    track.sort();
    track.updateMatchedPairs();
    return runa::FluidSynthRender::writeMidi(track, ticksPerQuarter, file, error);
}

/** The stretches of the monophonic line, as described at the top. */
juce::String truth(const std::vector<Note>& notes)
{
    juce::String text = "# start end pitchStart pitchEnd picked\n";

    for (std::size_t i = 0; i < notes.size(); ++i)
    {
        const auto& n = notes[i];
        const double stop = (i + 1 < notes.size() ? std::min(n.end, notes[i + 1].start) : n.end) - n.start;

        // Cut at every bend point so each stretch is linear.
        std::vector<double> cuts = {0.0};

        for (const auto& b : n.bends)
            if (b.time > 0.0 && b.time < stop)
                cuts.push_back(b.time);

        cuts.push_back(stop);

        for (std::size_t k = 0; k + 1 < cuts.size(); ++k)
        {
            const double a = cuts[k];
            const double b = cuts[k + 1];
            text << juce::String(n.start + a, 6) << " " << juce::String(n.start + b, 6) << " "
                 << juce::String(n.key + bendAt(n, a), 3) << " " << juce::String(n.key + bendAt(n, b - 1e-9), 3) << " "
                 << (k == 0 ? 1 : 0) << "\n";
        }
    }

    return text;
}

/** A two-pole filter (RBJ forms), direct form I. */
struct Biquad
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;

    static Biquad make(double b0, double b1, double b2, double a0, double a1, double a2)
    {
        Biquad f;
        f.b0 = b0 / a0;
        f.b1 = b1 / a0;
        f.b2 = b2 / a0;
        f.a1 = a1 / a0;
        f.a2 = a2 / a0;
        return f;
    }

    static Biquad bandPass(double hz, double q)
    {
        const double w = 2.0 * juce::MathConstants<double>::pi * hz / sampleRate, alpha = std::sin(w) / (2.0 * q);
        return make(alpha, 0.0, -alpha, 1.0 + alpha, -2.0 * std::cos(w), 1.0 - alpha);
    }

    static Biquad lowPass(double hz, double q)
    {
        const double w = 2.0 * juce::MathConstants<double>::pi * hz / sampleRate, alpha = std::sin(w) / (2.0 * q);
        const double c = std::cos(w);
        return make((1.0 - c) / 2.0, 1.0 - c, (1.0 - c) / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
    }

    static Biquad highPass(double hz, double q)
    {
        const double w = 2.0 * juce::MathConstants<double>::pi * hz / sampleRate, alpha = std::sin(w) / (2.0 * q);
        const double c = std::cos(w);
        return make((1.0 + c) / 2.0, -(1.0 + c), (1.0 + c) / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
    }

    double process(double x)
    {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

/** One string of the plucked-string model (Karplus-Strong): a delay line of
    one period, fed back through a two-point average at a loss that rings
    the note down over its decay time, read with cubic interpolation so the
    period can follow bends and frets. The pick fills it with a burst of
    low-passed noise through a comb at the pick's place. */
class PluckedString
{
public:
    PluckedString(const Note& n, const PluckedGuitar& g, Draw& draw) : note(n), guitar(g)
    {
        const double f = frequencyAt(0.0);
        const double length = sampleRate / f;
        const double amplitude = std::pow(n.velocity / 127.0, 1.6) * std::pow(n.expression / 127.0, 2.0);
        const double bright = std::clamp(g.brightness * (0.6 + 0.5 * n.velocity / 127.0), 0.05, 0.95);
        // Low notes ring longer; each note a little otherwise.
        ring = g.ring * std::sqrt(110.0 / f) * draw.uniform(0.8, 1.2);
        const int burst = static_cast<int>(length);
        const int comb = std::max(1, static_cast<int>(std::lround(g.pickAt * draw.uniform(0.85, 1.15) * length)));
        std::vector<double> noise(static_cast<std::size_t>(burst));
        double lp = 0.0;

        for (auto& x : noise)
        {
            lp += bright * (draw.uniform(-1.0, 1.0) - lp);
            x = lp;
        }

        excitation.resize(noise.size());

        for (std::size_t i = 0; i < noise.size(); ++i)
            excitation[i] = amplitude * (noise[i] - (i >= static_cast<std::size_t>(comb) ? noise[i - comb] : 0.0));

        // A hammer-on or pull-off taps the string again, softly.
        for (const auto& b : n.bends)
            if (!b.ramp && b.time > 0.0)
                taps.push_back(b.time);
    }

    /** The string's output at sample i of the phrase (from the note's start). */
    double process(long i)
    {
        const double t = static_cast<double>(i) / sampleRate;
        const double f = frequencyAt(t);
        const double length = sampleRate / f;
        const double decay = t < note.end - note.start ? ring : 0.06;
        const double periodGain = std::pow(10.0, -3.0 / (f * decay));
        const double loss = std::min(0.99999, periodGain / std::cos(juce::MathConstants<double>::pi * f / sampleRate));
        // The average delays by half a sample.
        const double delayed = read(length - 0.5);
        double x = loss * 0.5 * (delayed + previous);
        previous = delayed;

        if (i < static_cast<long>(excitation.size()))
            x += excitation[static_cast<std::size_t>(i)];

        for (double tap : taps)
        {
            const long at = static_cast<long>(tap * sampleRate);

            if (i >= at && i < at + 48)
                x += 0.15 * excitation[static_cast<std::size_t>((i - at) % excitation.size())];
        }

        write(x);
        level = std::max(std::abs(x), 0.9995 * level);

        // An electric guitar's pickup hears the string's motion at its place.
        if (guitar.pickupAt > 0.0)
            return x - 0.9 * read(guitar.pickupAt * length);

        return x;
    }

    bool silent(long i) const
    {
        return i > 4800 && static_cast<double>(i) / sampleRate > note.end - note.start && level < 1e-6;
    }

private:
    double frequencyAt(double t) const { return 440.0 * std::pow(2.0, (note.key + bendAt(note, t) - 69.0) / 12.0); }

    double read(double delay) const
    {
        const double at = static_cast<double>(written) - delay;
        const long k = static_cast<long>(std::floor(at));
        const double u = at - static_cast<double>(k);
        auto s = [&](long j) { return j < 0 || j >= written ? 0.0 : line[static_cast<std::size_t>(j & mask)]; };
        const double y0 = s(k - 1), y1 = s(k), y2 = s(k + 1), y3 = s(k + 2);
        return y1 + u * (0.5 * (y2 - y0) +
                         u * (y0 - 2.5 * y1 + 2.0 * y2 - 0.5 * y3 + u * 0.5 * (y3 - y0 + 3.0 * (y1 - y2))));
    }

    void write(double x)
    {
        line[static_cast<std::size_t>(written & mask)] = x;
        ++written;
    }

    static constexpr long mask = 8191;
    const Note& note;
    const PluckedGuitar& guitar;
    std::vector<double> line = std::vector<double>(mask + 1, 0.0);
    long written = 0;
    double previous = 0.0;
    double ring = 1.0;
    double level = 1.0;
    std::vector<double> excitation;
    std::vector<double> taps;
};

/** Every note's string of the model, summed from the note's start, until
    1.5 s after the last note ends (at least 1 s). */
template <typename StringModel, typename Guitar>
std::vector<double> mixStrings(const Guitar& guitar, const std::vector<Note>& notes, Draw& draw)
{
    double end = 1.0;

    for (const auto& n : notes)
        end = std::max(end, n.end + 1.5);

    const long length = static_cast<long>(end * sampleRate);
    std::vector<double> mix(static_cast<std::size_t>(length), 0.0);

    for (const auto& n : notes)
    {
        StringModel string(n, guitar, draw);
        const long start = static_cast<long>(std::lround(n.start * sampleRate));

        for (long i = 0; start + i < length && !string.silent(i); ++i)
            mix[static_cast<std::size_t>(start + i)] += string.process(i);
    }

    return mix;
}

/** The mix brought from its peak to -6 dBFS, with hiss of the level added,
    in both channels. */
juce::AudioBuffer<float> stereoWithHiss(const std::vector<double>& mix, double peak, double hiss, Draw& draw)
{
    const auto length = static_cast<int>(mix.size());
    juce::AudioBuffer<float> out(2, length);
    const double gain = 0.5 / peak;

    for (int i = 0; i < length; ++i)
    {
        const auto v = static_cast<float>(gain * mix[static_cast<std::size_t>(i)] + hiss * draw.uniform(-1.0, 1.0));
        out.setSample(0, i, v);
        out.setSample(1, i, v);
    }

    return out;
}

/** The notes played on the plucked-string guitar: every string summed, then
    the body's modes (an acoustic guitar) or the amplifier's drive and
    cabinet (an electric one), brought to a peak of -6 dBFS, and a little hiss. */
juce::AudioBuffer<float> renderPlucked(const PluckedGuitar& guitar, const std::vector<Note>& notes, std::uint32_t seed)
{
    Draw draw(seed);
    auto mix = mixStrings<PluckedString>(guitar, notes, draw);

    std::vector<Biquad> modes;

    for (const auto& m : guitar.body)
        modes.push_back(Biquad::bandPass(m[0], m[1]));

    auto lowPass = Biquad::lowPass(guitar.lowPass, 0.9), lowPass2 = Biquad::lowPass(guitar.lowPass, 0.7);
    auto highPass = Biquad::highPass(70.0, 0.7);
    double peak = 1e-9;

    for (auto& x : mix)
    {
        double y = x;

        for (std::size_t m = 0; m < modes.size(); ++m)
            y += guitar.body[m][2] * modes[m].process(x);

        if (guitar.drive > 0.0)
            y = std::tanh(guitar.drive * y + 0.1) - std::tanh(0.1);

        x = highPass.process(lowPass2.process(lowPass.process(y)));
        peak = std::max(peak, std::abs(x));
    }

    return stereoWithHiss(mix, peak, 3.0e-4, draw);
}

/** A guitar of the waveguide or the stiff-string model. */
struct ModelGuitar
{
    const char* name;
    bool stiff;                              ///< the stiff-string model, else the waveguide
    double ring;                             ///< seconds a 110 Hz note rings down 60 dB
    double pickAt;                           ///< the pick's place on the string, a share of its length
    double pickupAt;                         ///< the pickup's, 0 to hear the body alone
    double drive;                            ///< gain before the clipping, 0 for none
    double damping;                          ///< the loop's one-pole low-pass coefficient, 0..1
    double dispersion;                       ///< the stiff string's all-pass coefficient (negative), 0 for none
    double coupling;                         ///< the share of the body's motion fed back into the string
    std::vector<std::array<double, 3>> body; ///< body modes: Hz, Q, gain
    double lowPass;                          ///< Hz of the output's last low-pass
};

const std::vector<ModelGuitar> waveguideGuitars = {
    {"acoustic",
     false,
     3.0,
     0.18,
     0.0,
     0.0,
     0.18,
     0.0,
     0.015,
     {{96.0, 10.0, 0.8}, {215.0, 8.0, 1.0}, {410.0, 5.0, 0.5}},
     6000.0},
    {"archtop", false, 2.2, 0.25, 0.3, 0.0, 0.28, 0.0, 0.01, {{130.0, 7.0, 0.7}, {260.0, 6.0, 0.6}}, 4000.0}};

const std::vector<ModelGuitar> stiffGuitars = {{"clean", true, 4.0, 0.12, 0.15, 0.0, 0.12, -0.45, 0.0, {}, 5000.0},
                                               {"driven", true, 3.5, 0.09, 0.1, 9.0, 0.15, -0.6, 0.0, {}, 3800.0}};

/** A delay line of up to 8192 samples read with cubic interpolation. */
class LoopLine
{
public:
    double read(double delay) const
    {
        const double at = static_cast<double>(written) - delay;
        const long k = static_cast<long>(std::floor(at));
        const double u = at - static_cast<double>(k);
        auto s = [&](long j) { return j < 0 || j >= written ? 0.0 : line[static_cast<std::size_t>(j & mask)]; };
        const double y0 = s(k - 1), y1 = s(k), y2 = s(k + 1), y3 = s(k + 2);
        return y1 + u * (0.5 * (y2 - y0) +
                         u * (y0 - 2.5 * y1 + 2.0 * y2 - 0.5 * y3 + u * 0.5 * (y3 - y0 + 3.0 * (y1 - y2))));
    }

    void write(double x)
    {
        line[static_cast<std::size_t>(written & mask)] = x;
        ++written;
    }

private:
    static constexpr long mask = 8191;
    std::vector<double> line = std::vector<double>(mask + 1, 0.0);
    long written = 0;
};

/** Phase delay in samples of the first-order all-pass (a + z^-1) / (1 + a z^-1) at w radians a sample. */
double allPassDelay(double a, double w)
{
    const std::complex<double> z = std::polar(1.0, -w);
    return -std::arg((a + z) / (1.0 + a * z)) / w;
}

/** Phase delay, and the gain, at w of the one-pole low-pass (1 - d) / (1 - d z^-1). */
double onePoleDelay(double d, double w)
{
    const std::complex<double> h = (1.0 - d) / (1.0 - d * std::polar(1.0, -w));
    return -std::arg(h) / w;
}

double onePoleGain(double d, double w)
{
    return std::abs((1.0 - d) / (1.0 - d * std::polar(1.0, -w)));
}

/** One string of the waveguide model or the stiff-string model. The
    waveguide is a loop of one period in two polarisations a little apart
    in tune, each through a one-pole loss filter, its bridge driving the
    body's modes whose motion feeds back into both (the coupled body);
    the pick sets one period of a string plucked at its place (partials of
    sin(n pi beta) / n^2, softer ones darker), so no noise burst. The stiff
    string is one loop through four all-pass sections that delay its upper
    partials less, so they lie sharp of the harmonics as a stiff string's
    do, struck by a short raised-cosine pulse at the pick's place. Both are
    read at the bridge, through the body, or at a pickup. */
class ModelString
{
public:
    ModelString(const Note& n, const ModelGuitar& g, Draw& draw) : note(n), guitar(g)
    {
        const double f = frequencyAt(0.0);
        const double period = sampleRate / f;
        amplitude = std::pow(n.velocity / 127.0, 1.6) * std::pow(n.expression / 127.0, 2.0);
        ring = g.ring * std::sqrt(110.0 / f) * draw.uniform(0.85, 1.15);
        detune = g.stiff ? 0.0 : draw.uniform(0.0004, 0.0012);
        const double beta = std::clamp(g.pickAt * draw.uniform(0.85, 1.15), 0.03, 0.5);
        const int length = static_cast<int>(period);
        excitation.assign(static_cast<std::size_t>(length), 0.0);

        if (g.stiff)
        {
            // A pulse 0.3 to 0.9 ms wide, shorter when picked harder, less
            // the same pulse from the pick's place reflected.
            const int width = std::max(2, static_cast<int>(sampleRate * (0.0009 - 0.0006 * n.velocity / 127.0)));
            const int reflected = std::max(1, static_cast<int>(std::lround(beta * period)));

            for (int i = 0; i < length; ++i)
            {
                auto pulse = [&](int j) {
                    return j >= 0 && j < width ? 0.5 - 0.5 * std::cos(2.0 * juce::MathConstants<double>::pi * j / width)
                                               : 0.0;
                };
                excitation[static_cast<std::size_t>(i)] = pulse(i) - pulse(i - reflected);
            }
        }
        else
        {
            const double corner = 1200.0 + 4000.0 * n.velocity / 127.0;

            for (int k = 1; k * f < 0.45 * sampleRate; ++k)
            {
                const double a = std::sin(k * juce::MathConstants<double>::pi * beta) / (k * k) /
                                 (1.0 + std::pow(k * f / corner, 2.0));

                for (int i = 0; i < length; ++i)
                    excitation[static_cast<std::size_t>(i)] +=
                        a * std::sin(2.0 * juce::MathConstants<double>::pi * k * i / period);
            }

            for (auto& x : excitation)
                x += 0.02 * draw.uniform(-1.0, 1.0);
        }

        double peak = 1e-9;

        for (double x : excitation)
            peak = std::max(peak, std::abs(x));

        for (auto& x : excitation)
            x *= amplitude / peak;

        for (const auto& b : n.bends)
            if (!b.ramp && b.time > 0.0)
                taps.push_back(b.time);

        for (const auto& m : g.body)
            modes.push_back(Biquad::bandPass(m[0], m[1]));
    }

    double process(long i)
    {
        const double t = static_cast<double>(i) / sampleRate;
        const double f = frequencyAt(t);
        const double w = 2.0 * juce::MathConstants<double>::pi * f / sampleRate;
        const double decay = t < note.end - note.start ? ring : 0.05;
        const double periodGain = std::pow(10.0, -3.0 / (f * decay));
        double kick = i < static_cast<long>(excitation.size()) ? excitation[static_cast<std::size_t>(i)] : 0.0;

        for (double tap : taps)
        {
            const long at = static_cast<long>(tap * sampleRate);

            if (i >= at && i < at + 48)
                kick += 0.15 * excitation[static_cast<std::size_t>((i - at) % excitation.size())];
        }

        double bridge = 0.0;

        if (guitar.stiff)
        {
            const double spread = 4.0 * allPassDelay(guitar.dispersion, w);
            const double lossDelay = onePoleDelay(guitar.damping, w);
            double x = lines[0].read(std::max(2.0, sampleRate / f - spread - lossDelay));

            for (auto& ap : allPasses)
            {
                const double y = guitar.dispersion * x + ap[0] - guitar.dispersion * ap[1];
                ap[0] = x;
                ap[1] = y;
                x = y;
            }

            loss[0] = (1.0 - guitar.damping) * x + guitar.damping * loss[0];
            const double gain = std::min(0.99995, periodGain / onePoleGain(guitar.damping, w));
            bridge = gain * loss[0] + kick;
            lines[0].write(bridge);
        }
        else
        {
            const double feedback = guitar.coupling * body;

            for (int k = 0; k < 2; ++k)
            {
                const double fk = f * (k == 0 ? 1.0 : 1.0 + detune);
                const double wk = 2.0 * juce::MathConstants<double>::pi * fk / sampleRate;
                const double x = lines[k].read(std::max(2.0, sampleRate / fk - onePoleDelay(guitar.damping, wk)));
                loss[k] = (1.0 - guitar.damping) * x + guitar.damping * loss[k];
                // The loop stays under unit gain with the body's share added.
                const double gain =
                    std::min(0.99995, periodGain / onePoleGain(guitar.damping, wk)) / (1.0 + 2.0 * guitar.coupling);
                const double y = gain * loss[k] + (k == 0 ? 0.75 : 0.25) * kick + feedback;
                lines[k].write(y);
                bridge += y;
            }

            double b = 0.0;

            for (std::size_t m = 0; m < modes.size(); ++m)
                b += guitar.body[m][2] * modes[m].process(bridge);

            body = b;
        }

        level = std::max(std::abs(bridge), 0.9995 * level);

        if (guitar.pickupAt > 0.0)
            return bridge - 0.9 * lines[0].read(guitar.pickupAt * sampleRate / f) + 0.5 * body;

        return 0.2 * bridge + body;
    }

    bool silent(long i) const
    {
        return i > 4800 && static_cast<double>(i) / sampleRate > note.end - note.start && level < 1e-6;
    }

private:
    double frequencyAt(double t) const { return 440.0 * std::pow(2.0, (note.key + bendAt(note, t) - 69.0) / 12.0); }

    const Note& note;
    const ModelGuitar& guitar;
    std::array<LoopLine, 2> lines;
    std::array<double, 2> loss{};
    std::array<std::array<double, 2>, 4> allPasses{};
    std::vector<Biquad> modes;
    double body = 0.0;
    double amplitude = 1.0;
    double ring = 1.0;
    double detune = 0.0;
    double level = 1.0;
    std::vector<double> excitation;
    std::vector<double> taps;
};

/** The notes played on a guitar of the waveguide or stiff-string model:
    every string summed, the amplifier's drive for a driven one, the
    output's low-pass, brought to a peak of -6 dBFS, and a little hiss. */
juce::AudioBuffer<float> renderModel(const ModelGuitar& guitar, const std::vector<Note>& notes, std::uint32_t seed)
{
    Draw draw(seed);
    auto mix = mixStrings<ModelString>(guitar, notes, draw);

    auto lowPass = Biquad::lowPass(guitar.lowPass, 0.8);
    auto highPass = Biquad::highPass(70.0, 0.7);
    double peak = 1e-9, loudest = 1e-9;

    for (double x : mix)
        loudest = std::max(loudest, std::abs(x));

    for (auto& x : mix)
    {
        double y = x / loudest;

        if (guitar.drive > 0.0)
            y = std::tanh(guitar.drive * y + 0.15) - std::tanh(0.15);

        x = highPass.process(lowPass.process(y));
        peak = std::max(peak, std::abs(x));
    }

    return stereoWithHiss(mix, peak, 2.0e-4, draw);
}

/** Runs fluidsynth over the MIDI file with its reverb and chorus on. */
bool render(const juce::String& fluidsynth, const juce::File& soundFont, const juce::File& midi, const juce::File& wav)
{
    return runa::FluidSynthRender::render(
        fluidsynth, {"-g", "0.5", "-r", juce::String(sampleRate), "-O", "float", "-T", "wav"}, soundFont, midi, wav);
}

/** A sound font the set is rendered with, into a folder of its name. */
struct SoundFont
{
    const char* name;
    const char* file;
    const char* package; ///< the Debian package that installs it
};

/** The folders, and the names for --fonts, of the string models' phrases. */
const char* const pluckedName = "pluck";
const char* const waveguideName = "waveguide";
const char* const stiffName = "stiff";

const SoundFont soundFonts[] = {
    {"fluidr3", "/usr/share/sounds/sf2/FluidR3_GM.sf2", "fluid-soundfont-gm"},
    {"timgm6mb", "/usr/share/sounds/sf2/TimGM6mb.sf2", "timgm6mb-soundfont"},
    {"musescore", "/usr/share/sounds/sf3/MuseScore_General.sf3", "musescore-general-soundfont"}};

/** Makes the staging folder the set is rendered into (SignalCleanup removes
    it on an interrupt); false after an error. */
bool stageOutput(runa::StagedFolder& staged)
{
    juce::String error;

    if (staged.create(error))
        return true;

    std::cerr << "error: " << error << "\n";
    return false;
}

/** Puts the set in place when every file was made; the exit code. */
int commitOutput(runa::StagedFolder& staged, bool failed)
{
    juce::String error;

    if (failed)
    {
        std::cerr << "error: nothing is written into " << staged.getTarget().getFullPathName() << "\n";
        return 1;
    }

    runa::SignalCleanup::holdUntilExit();

    if (!staged.commit(error))
        std::cerr << "error: " << error << "\n";
    else
    {
        std::cout << "the set is in " << staged.getTarget().getFullPathName() << "\n";
        return 0;
    }

    return 1;
}

} // namespace

/** The folder names --fonts takes, in their order. */
juce::StringArray allFontNames()
{
    juce::StringArray names;

    for (const auto& f : soundFonts)
        names.add(f.name);

    names.addArray({pluckedName, waveguideName, stiffName});
    return names;
}

/** The names of a --fonts list; empty, after an error, for a list that names
    none, one twice or one that is not there. */
juce::StringArray parseFontNames(const juce::String& list)
{
    const auto known = allFontNames();
    juce::StringArray names;

    for (const auto& token : juce::StringArray::fromTokens(list, ",", ""))
    {
        const auto name = token.trim();
        juce::String problem;

        if (name.isEmpty())
            problem = "--fonts \"" + list + "\" holds an empty name";
        else if (!known.contains(name))
            problem = "no sound font named \"" + name + "\"";
        else if (names.contains(name))
            problem = "--fonts names \"" + name + "\" twice";

        if (problem.isNotEmpty())
        {
            std::cerr << "error: " << problem << " (--fonts takes some of " << known.joinIntoString(", ")
                      << ", separated by commas)\n";
            return {};
        }

        names.add(name);
    }

    if (names.isEmpty())
        std::cerr << "error: --fonts names no sound font (it takes some of " << known.joinIntoString(", ")
                  << ", separated by commas)\n";

    return names;
}

int main(int argc, char** argv)
{
    runa::SignalCleanup::install();
    juce::File output = juce::File::getCurrentWorkingDirectory().getChildFile(RUNA_TRACKING_SET_DIR);
    juce::String fluidsynth{"fluidsynth"};
    auto fontNames = allFontNames();
    bool heldOut = false;
    const char* const usage = "usage: runa_tracking_set_maker [output-folder] [--held-out] [--seed N] "
                              "[--fonts a,b,...] [--fluidsynth program]\n";

    for (int i = 1; i < argc; ++i)
    {
        const juce::String a = juce::String::fromUTF8(argv[i]);
        const bool hasValue = i + 1 < argc;

        if (a == "--fonts" && hasValue)
        {
            fontNames = parseFontNames(juce::String::fromUTF8(argv[++i]));

            if (fontNames.isEmpty())
                return 2;
        }
        else if (a == "--fluidsynth" && hasValue)
            fluidsynth = juce::String::fromUTF8(argv[++i]);
        else if (a == "--held-out")
            heldOut = true;
        else if (a == "--seed" && hasValue && juce::String::fromUTF8(argv[i + 1]).containsOnly("0123456789") &&
                 juce::String::fromUTF8(argv[i + 1]).length() < 6)
            seedSet = 100000u * static_cast<std::uint32_t>(juce::String::fromUTF8(argv[++i]).getIntValue());
        else if (!a.startsWith("-"))
            output = juce::File::getCurrentWorkingDirectory().getChildFile(a);
        else
        {
            std::cerr << usage;
            return 2;
        }
    }

    for (const auto& name : fontNames)
        for (const auto& f : soundFonts)
            if (name == f.name && !juce::File(f.file).existsAsFile())
            {
                std::cerr << "error: no sound font at " << f.file << " (Debian: " << f.package << ")\n";
                return 1;
            }

    // the set shows in the folder only once every file of it is made
    runa::StagedFolder staged(output);

    if (!stageOutput(staged))
        return 1;

    output = staged.getStaging();
    std::vector<const SoundFont*> fonts;

    // Takes a string model's name out of the font names, its folder made.
    bool madeFolders = true;
    auto takeModel = [&](const char* model)
    {
        const int at = fontNames.indexOf(model);

        if (at < 0)
            return false;

        fontNames.remove(at);

        if (!output.getChildFile(model).createDirectory())
        {
            std::cerr << "error: cannot create " << staged.asInTarget(output.getChildFile(model).getFullPathName())
                      << "\n";
            madeFolders = false;
        }

        return true;
    };

    const bool withPlucked = takeModel(pluckedName);
    const bool withWaveguide = takeModel(waveguideName);
    const bool withStiff = takeModel(stiffName);

    if (!madeFolders)
        return 1;

    for (const auto& name : fontNames)
    {
        // the names were checked before the staging
        const auto* f = std::find_if(std::begin(soundFonts), std::end(soundFonts),
                                     [&](const SoundFont& s) { return name == s.name; });

        if (!output.getChildFile(f->name).createDirectory())
        {
            std::cerr << "error: cannot create " << staged.asInTarget(output.getChildFile(f->name).getFullPathName())
                      << "\n";
            return 1;
        }

        fonts.push_back(f);
    }

    struct Job
    {
        const Phrase* phrase;
        Guitar guitar;
        const SoundFont* font; ///< nullptr for a string model
        const PluckedGuitar* plucked = nullptr;
        std::uint32_t seed = 0;
        const ModelGuitar* model = nullptr; ///< the waveguide or stiff-string guitar
        const char* folder = nullptr;       ///< a string model's folder
    };

    const auto set = phrases(heldOut);
    const auto pluckedSet = pluckedPhrases(heldOut);
    const auto modelSet = modelPhrases(heldOut);
    std::vector<Job> jobs;

    for (const auto* font : fonts)
        for (const auto& phrase : set)
            for (const auto& guitar : phrase.guitars)
                jobs.push_back({&phrase, guitar, font});

    // Each plucked file draws its strings from a seed of its own.
    if (withPlucked)
        for (std::size_t ph = 0; ph < pluckedSet.size(); ++ph)
            for (std::size_t g = 0; g < pluckedGuitars.size(); ++g)
                jobs.push_back({&pluckedSet[ph],
                                {pluckedGuitars[g].name, 25},
                                nullptr,
                                &pluckedGuitars[g],
                                static_cast<std::uint32_t>((heldOut ? 7000 : 5000) + 16 * ph + g) + seedSet,
                                nullptr,
                                pluckedName});

    for (const bool stiff : {false, true})
        if (stiff ? withStiff : withWaveguide)
            for (std::size_t ph = 0; ph < modelSet.size(); ++ph)
            {
                const auto& guitars = stiff ? stiffGuitars : waveguideGuitars;

                for (std::size_t g = 0; g < guitars.size(); ++g)
                    jobs.push_back(
                        {&modelSet[ph],
                         {guitars[g].name, 25},
                         nullptr,
                         nullptr,
                         static_cast<std::uint32_t>((heldOut ? 11000 : 9000) + 16 * ph + g + (stiff ? 8 : 0)) + seedSet,
                         &guitars[g],
                         stiff ? stiffName : waveguideName});
            }

    // A few fluidsynth processes at a time.
    std::atomic<std::size_t> nextJob{0};
    std::atomic<bool> failed{false};
    juce::CriticalSection printing;

    auto work = [&]
    {
        for (std::size_t j = nextJob++; j < jobs.size() && !failed; j = nextJob++)
        {
            const auto& job = jobs[j];
            const auto folder = output.getChildFile(job.font != nullptr ? job.font->name : job.folder);
            const juce::String name = juce::String(job.phrase->name) + "_" + job.guitar.name;
            const auto midi = folder.getChildFile(name + ".mid");
            const auto wav = folder.getChildFile(name + ".wav");
            const auto& line = job.phrase->line.empty() ? job.phrase->notes : job.phrase->line;
            juce::String error;
            // The MIDI file of a string model's phrase is only read for its strums.
            auto renderModelled = [&]
            {
                return runa::RenderFiles::writeWav(wav,
                                                   job.model != nullptr
                                                       ? renderModel(*job.model, job.phrase->notes, job.seed)
                                                       : renderPlucked(*job.plucked, job.phrase->notes, job.seed),
                                                   sampleRate, error);
            };
            juce::MemoryOutputStream truthText;
            truthText.writeText(truth(line), false, false, "\r\n");
            const bool ok =
                writeMidi(job.guitar, job.phrase->notes, midi, error) &&
                (job.font != nullptr ? render(fluidsynth, juce::File(job.font->file), midi, wav) : renderModelled()) &&
                runa::OutputFile::writeWhole(folder.getChildFile(name + ".truth"), truthText.getData(),
                                             truthText.getDataSize(), error);
            const juce::ScopedLock lock(printing);

            if (!ok)
            {
                std::cerr << "error: " << folder.getFileName() << "/" << name << " failed"
                          << (error.isNotEmpty() ? ": " + staged.asInTarget(error) : juce::String()) << "\n";
                failed = true;
            }
            else
                std::cout << folder.getFileName() << "/" << wav.getFileName() << "\n";
        }
    };

    std::vector<std::thread> workers;

    for (int w = 0; w < 4; ++w)
        workers.emplace_back(work);

    for (auto& w : workers)
        w.join();

    return commitOutput(staged, failed);
}
