// A note damped or fading out, and a quieter note picked in its release.

#include "product/violin/ModelPlayer.h"

namespace quarnorvel
{

using namespace notes;

bool ModelPlayer::dampedBeforeRise() const noexcept
{
    return currentNote >= 0.0 && !dampedAtPick && sinceNote >= dampedWindow * sampleRate && fallRatio <= dampedFall;
}

void ModelPlayer::releaseDampedNote() noexcept
{
    releaseAll();
    dampedAtPick = true;

    if (notePending)
        return;

    notePending = true;
    sinceOnset = 0.0;
    stableCount = 0;
    recentCount = 0;
    noteStart = detector.getWriteIndex();
    pickRun.start(heardBeforePick());
    heardRunCount = 0;
    heardRun = -1.0;
}

bool ModelPlayer::movesOnReleaseRise(double p) noexcept
{
    // The estimate reads the falling note and a new one together; what rose
    // reads the new one alone.
    const double base = currentNote - shift;

    if (bendFollowing || confidenceBefore >= 0.86 || !inHeldRelease())
        return false;

    const double n = releaseRise.noteOver(p, base);

    if (n < 0.0)
        return false;

    changeNote(nearestInt(n), n, true);
    return true;
}

bool ModelPlayer::movesOnConfirmedReleaseRise(double c) noexcept
{
    // The estimates lose their confidence on the mix; what rose, read alike
    // twice, is the new note.
    if (notePending || currentNote < 0.0 || bendFollowing || c >= ringingConfidence || !inHeldRelease())
        return false;

    const double n = releaseRise.confirmedNote(currentNote - shift);

    if (n < 0.0)
        return false;

    changeNote(nearestInt(n), n, true);
    return true;
}

bool ModelPlayer::inHeldRelease() const noexcept
{
    // A note held a while, now falling: a run's next note comes sooner.
    return sinceNote >= heldReleaseTime * sampleRate && onset.getFastLevel() < onset.getSlowLevel();
}

} // namespace quarnorvel
