#pragma once

namespace quarnorvel
{

class NewPartials;
class PlainStart;

/** A plain run of estimates under a ringing note that the partials that
    came in read on the same semitone: two readings of the new note, so the
    run need not wait for its last estimate. */
class PartialsRun
{
public:
    /** Least new share and lead of the partials' reading. */
    static constexpr double leastShare = 0.6;
    static constexpr double leastLead = 0.8;
    /** Semitones the run must lie off every octave of the sounding note. */
    static constexpr double offSounding = 0.7;

    /** True when run reads estimate p plainly, the partials read p's
        semitone as the note that rose, and p lies off the octaves of the
        sounding note. */
    static bool agrees(const NewPartials& partials, const PlainStart& run, double p, double sounding) noexcept;

    /** True when the partials read another semitone than p's as the note
        that rose, with at least leastShare and leastLead. */
    static bool namesOther(const NewPartials& partials, double p) noexcept;
};

} // namespace quarnorvel
