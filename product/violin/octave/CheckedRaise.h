#pragma once

namespace quarnorvel
{

/** Whether a note that the octave check raised above what the estimates
    read, over another sounding note, still keeps the estimates an octave or
    two below it. The check reads only the energy that came with the pick;
    over a chord still ringing, the new bass's odd partials can fall on the
    old chord's strings and look absent, so the bass is raised an octave. A
    long run of estimates on that lower octave, of a note other than the one
    still ringing, reads the note that was picked. */
class CheckedRaise
{
public:
    /** Estimates in a row on the same octave below after which the raised
        note gives way. */
    static constexpr int longRun = 32;

    /** A note starts; raised whether the octave check alone raised it above
        the estimate (not read straight on an octave of the sounding note). */
    void start(bool raised) noexcept;

    /** For an estimate away semitones from the note played (0 when near
        it), onRinging whether it reads an octave of the note that rang when
        the played one was picked: true while the raised note still keeps
        the estimate, false once the run below is long enough or when the
        note was not raised by the check. */
    bool holds(double away, bool onRinging) noexcept;

    bool isRaised() const noexcept { return raised; }

private:
    bool raised = false;
    int run = 0;
    double runOffset = 0.0;
};

} // namespace quarnorvel
