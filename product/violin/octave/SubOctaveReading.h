#pragma once

namespace quarnorvel
{

/** A sure reading of the detector an octave or two under the played note,
    where what rose at the note's start named the played note itself
    clearly: the period the note's partials share with its fifth (a power
    chord), or the difference tones of a distorted or bent note, is a
    sub-octave of the note, not a lower one. The reading's own partials are
    then the note's and its fifth's, so they do not tell it apart. */
class SubOctaveReading
{
public:
    /** The least new share and lead of a reading of what rose that names
        the note clearly. */
    static constexpr double namedShare = 0.8;
    static constexpr double namedLead = 0.95;
    static constexpr double onNote = 0.5;

    /** True when what rose, note risen (-1 for none) with its new share
        and lead, names played clearly. */
    static bool names(double risen, double share, double lead, double played) noexcept;

    /** True when reading q lies an octave or two under played, whose start
        what rose named (namedAtStart, for a reading begun with that start):
        the played note keeps its octave. */
    static bool under(double q, double played, bool namedAtStart) noexcept;
};

} // namespace quarnorvel
