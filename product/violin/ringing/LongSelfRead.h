#pragma once

namespace quarnorvel
{

/** Whether the note played was read on itself, surely, for long. The
    newest note read on the bass's partials (an estimate on a multiple of
    its period below it) stands for a top whose estimates never left the
    bass. A note the estimates read on itself for that long held the frame
    alone: once the newest reading has gone stale, the estimates leaving it
    for a multiple of its period below read a lower note picked after it. */
class LongSelfRead
{
public:
    /** Forgets the run (a new note plays). */
    void reset() noexcept { count = 0; }

    /** Takes estimate p (a note) read with confidence c while played is
        the note played (-1 while none plays or a pick is pending). */
    void watch(double p, double c, double played) noexcept;

    /** True when an estimate below the note played must not be taken for
        the newest note on its multiple: the note was read on itself long
        enough and the newest reading is not fresh. */
    bool keepsEstimate(bool newestFresh) const noexcept { return !newestFresh && readLong(); }

    /** True once the note was read on itself long enough to have held the
        frame alone. */
    bool readLong() const noexcept { return count >= longRun; }

    /** The least confidence of an estimate on the note itself that counts. */
    static constexpr double sureConfidence = 0.95;
    /** Estimates on itself (about 0.2 s) after which the note held the
        frame alone. */
    static constexpr int longRun = 100;

private:
    int count = 0; ///< sure estimates on the note played since it started
};

} // namespace quarnorvel
