#pragma once

namespace quarnorvel
{

/** Two notes a few semitones apart, the one picked last played and the one
    it replaced still ringing, beat: their sum swings the level in small
    rises, and the estimates read now one note, now the other. A run on the
    ringing note after such a rise is no new pick of it where the estimates
    read that note among the played one's before the rise too, while the
    played note already sounded, and what rose at the played note's pick
    named that note. */
class RingingPairBeat
{
public:
    /** Semitones between the two notes at least, for the estimates of each
        to lie apart from the other's; below an octave (further down, a
        reading is a period the two share). */
    static constexpr double leastInterval = 2.5;
    static constexpr double widestInterval = 11.5;
    /** Semitones within which an estimate or what rose names a note. */
    static constexpr double within = 0.5;

    /** True when estimate p, read after a smaller rise, is the ringing note
        (-1 for none) beating with the played one. readBefore: the estimates
        read p before the rise; heldThrough: the played note sounded through
        those estimates; risen: the note of what rose at its pick (-1 for
        none). */
    static bool beats(double p, double played, double ringing, double risen, bool readBefore,
                      bool heldThrough) noexcept;
};

} // namespace quarnorvel
