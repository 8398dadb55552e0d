#pragma once

namespace quarnorvel
{

/** An estimate pulled from the note played towards the one picked before
    it, still ringing: two notes a few semitones apart read together as a
    point between them, as sure as a bend of the note played. When the
    frame without the ringing note reads the note played, the frame holds
    those two notes alone: the tracked frequency follows that reading, and
    the ringing note read without the played one is no new note. */
class RingingPull
{
public:
    /** Semitones the estimate lies from the note played at least, and
        short of the ringing note at least. */
    static constexpr double leastPull = 0.2;
    static constexpr double shortOfRinging = 0.5;
    /** The widest interval between the two notes so read. */
    static constexpr double widestInterval = 4.5;
    /** Least confidence of the estimate and of the reading without the
        ringing note. */
    static constexpr double leastConfidence = 0.8;

    /** True when estimate p lies between the note played and the ringing
        note (-1 for none) as a reading of the two together. */
    static bool between(double p, double played, double ringing) noexcept;

    /** True when the reading without the ringing note (without, -1 for
        none, at confidence) is the note played. */
    static bool readsPlayed(double without, double confidence, double played) noexcept;
};

} // namespace quarnorvel
