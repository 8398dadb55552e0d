#pragma once

namespace quarnorvel
{

/** An estimate three times the frequency of a start read far below, less
    sure than a move up needs on its own, that the period of what rose reads
    on the same semitone surely: two readings of the note picked, while the
    start's own note would give what rose its own, longer period. Lets a
    flat, slowly settling high note leave its third-period start sooner. */
class ThirdPeriodRise
{
public:
    /** Least confidence of the estimate, and of the rise period's reading. */
    static constexpr double leastConfidence = 0.6;
    static constexpr double leastRiseConfidence = 0.8;
    /** Semitones within which the rise period reads the estimate's nearest
        note, and the estimate lies off it at most. */
    static constexpr double riseOnNote = 0.3;
    static constexpr double offNote = 0.45;

    /** True when estimate p (confidence c) lies within offNote of the note
        the rise period reads (riseNote, confidence riseConfidence; below 0
        when it reads none) and both are sure enough. */
    static bool confirms(double p, double c, double riseNote, double riseConfidence) noexcept;

    /** Least share of what rose, and lead over the frame, of a harmonic sum
        that names the note above the start. */
    static constexpr double namingShare = 0.9;
    static constexpr double namingLead = 0.7;

    /** True when the harmonic sum of what rose (note, below 0 for none,
        with its share and lead) names the note estimate p lies on: what
        rose is on that note's partials alone, not on the others of the
        note a twelfth under it. Only where the note above was read since
        the pick too (readAbove): a start read surely far under the
        sounding note is the note itself, and its own third partial rising
        later is read by the sum alike. */
    static bool namedByPartials(double p, double note, double share, double lead, bool readAbove) noexcept;

    /** Semitones within which an estimate still reads the start. */
    static constexpr double onStart = 0.5;

    /** True when, the estimate p still reading the start (a note number),
        the harmonic sum of what rose names the note a twelfth over it as
        namedByPartials does (readAbove likewise): what rose is the note
        played before the estimates read it. */
    static bool namesAboveStart(double p, double start, double note, double share, double lead,
                                bool readAbove) noexcept;
};

} // namespace quarnorvel
