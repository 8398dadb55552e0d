#pragma once

namespace quarnorvel
{

class NewPartials;

/** Readings of a melody note picked over the chord it sits on, from the
    partials that came in with it (see NewPartials). */
class MelodyOnTop
{
public:
    /** True when estimate p reads the newest note, read clearly and twice
        running within its first newestSeconds, while the note played lies
        an octave over it (one the reading could have taken): the octave a
        pick's first estimates read, which the tracking would keep. played
        is the note played, -1 for none. */
    static bool readsOctaveUnderPlayed(const NewPartials& partials, double p, double played) noexcept;

    /** True when the newest note, read clearly and twice running just now,
        is the note meant while estimate p still reads a string ringing
        under it: p lies more than a run's step below it, off its period's
        multiples (NewPartials::onNewest reads those), and p's own partials
        did not rise with it. False when that note is the one played, or
        the octave of a note a run's step from it, or an octave under a
        note played over NewPartials::highestNote (that note read in range),
        and when it is off tune over the note played (see inTuneOver). */
    static bool takesNewest(const NewPartials& partials, double p, double played) noexcept;

    /** True when the newest note, its partials nearly all new and leading
        the frame, read twice running just now, lies an octave or more over
        estimate p on a multiple of p's period while p is the note played:
        a strum's top on its bass's partials, the estimates still on the
        bass. Its partials less new (down to shareFloor) while p's own
        partials neither rose with it (ownRise) nor changed as a string
        struck again does (NewPartials::overOctaveRingShare): a note picked
        over a string ringing loud. Not when what rose (rose: the note of its
        period, -1 for none) repeats at p's period: p itself was picked, and
        the newest note is its own partial. Nor when it is off tune over the
        note played (see inTuneOver). */
    static bool takesClearNewestOnMultiple(const NewPartials& partials, double p, double played,
                                           double rose = -1.0) noexcept;

    /** What the quick reading (a window falling late in the frame) makes of
        an estimate p that the reading left as it was (held): p on a
        multiple of the period of the newest note it read clearly is that
        note; else held. */
    static double onQuickNewest(const NewPartials& quick, double p, double held, double played) noexcept;

    /** True when the quick reading takes a note picked over the estimate p
        of confidence c (see NewPartials::pickedOver) that the full reading's
        last analysis names too, before that has read it alike in enough
        analyses. An estimate read with less than soonerLeastConfidence reads
        no note ringing under the new one (a note picked again, its attack
        sharp): that waits for the full reading. So does any over a held note
        that was damped lately (heldDamped): it rings under no new note, and
        its own attack, picked again, reads sharp at any confidence. */
    static bool readsPickedOverSooner(const NewPartials& full, const NewPartials& quick, double p, double c,
                                      double played, bool heldDamped) noexcept;

    /** False when the newest note lies more than an octave over the note
        played (-1 for none) and more than outOfTune off the nearest note:
        up there lie the upper partials of the notes under it, the fifth
        and seventh flat of the tempered notes, while a melody note reads
        in tune. */
    static bool inTuneOver(double newest, double played) noexcept;

    static constexpr double soonerLeastConfidence = 0.2;
    static constexpr double outOfTune = 0.3;

    /** The least new share and lead of the newest note's reading. */
    static constexpr double shareFloor = 0.65;
    static constexpr double leadFloor = 0.9;
    /** The same for the newest note taken over p. */
    static constexpr double takenShareFloor = 0.7;
    static constexpr double takenLeadFloor = 0.85;
    /** The same for the newest note taken over p on p's period. */
    static constexpr double clearShareFloor = 0.85;
    static constexpr double clearLeadFloor = 0.95;
    /** Seconds since the newest note's last reading, at most, for it to be
        taken over p: a reading still coming in, not one a run left. */
    static constexpr double takenAge = 0.04;
    /** Semitones p lies under the newest note, at least. */
    static constexpr double below = 4.5;
    /** The rise at p's own partials against the newest note's over which p
        counts as picked with it. */
    static constexpr double ownRise = 0.15;
    /** The least share and lead of the quick reading's newest note. */
    static constexpr double quickShareFloor = 0.8;
    static constexpr double quickLeadFloor = 0.9;
};

} // namespace quarnorvel
