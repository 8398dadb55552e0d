#pragma once

namespace quarnorvel
{
/** A melody top taken from what rose over the strings (see SteadyTop),
    watched for a while after it was taken. A string struck there rings on;
    the resonance of a pick's attack (a guitar body's) dies away within
    tens of milliseconds: where the energy at the top falls to fadedShare
    of what it was when taken, while the detector reads another note
    surely, nothing sounds there and the note played is the one read. So
    it is where the detector reads a note as sounding alone and the period
    of what rose is that note's own: the top was that note's attack. Not
    for a top on a multiple of that note's period, as a leap up over a
    string still ringing is. */
class FadingTop
{
public:
    /** The share of the top's energy when taken under which it has gone
        (15 dB down). */
    static constexpr double fadedShare = 0.03;
    /** Estimates after it was taken for which the top is watched (0.1 s):
        a top that still sounds then is a string. */
    static constexpr int watchEstimates = 50;
    static constexpr double sureConfidence = 0.86;
    /** The detector's confidence, and that of the period of what rose, from
        which the note read is one sounding alone that rose itself. */
    static constexpr double aloneConfidence = 0.95;
    static constexpr double risenConfidence = 0.86;

    /** The top `note` was taken with `energy` at its frequency. */
    void take(double note, double energy) noexcept;

    /** Forgets the top. */
    void reset() noexcept { top = -1.0; }

    /** The top watched, -1 for none. */
    double watched() const noexcept { return top; }

    /** At an estimate, with the note played, the detector's estimate as a
        note (heard, -1 for none) and its confidence: true when the watch
        goes on and the estimate reads another note surely, so that the top
        may have faded or been that note's attack (see faded, attackOf).
        Ends the watch once the note played is another or watchEstimates
        passed. */
    bool watch(double played, double heard, double confidence) noexcept;

    /** Given the energy at the top now, true when it faded: the watch ends. */
    bool faded(double energy) noexcept;

    /** Given the estimate watch was given, with its confidence, and the
        note the period of what rose reads (-1 for none) with its
        confidence: true when the top was the attack of the note read: the
        watch ends. */
    bool attackOf(double heard, double confidence, double risen, double risenSure) noexcept;

private:
    double top = -1.0;
    double takenEnergy = 0.0;
    int age = 0;
};
} // namespace quarnorvel
